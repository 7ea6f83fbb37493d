// Bridges that bring foreign log sources into the companion's logger. Their texts are logged
// as they stand and are never used as format strings.
#pragma once

#include <string>

#if defined(PAVOKE_WINELIB)
// ms_abi under Winelib: the business library is a Windows DLL.
#define PV_LIBRARY_CALLBACK __cdecl
#else
#define PV_LIBRARY_CALLBACK
#endif

namespace pavoke::app {

// The key-value store's log handler. Store levels 0 debug (not logged), 1 info, 2 warning,
// 3 error become Info, Warning and Error lines "<file:line::function> message" under the module
// "QVKV"; any other level an Info line "level N <file:line::function> message".
void QVKVLogHandler(int level, const char* file, int line, const char* function,
                    const std::string& message);

// The IME code base's log sink (sorq::Logging::OpenStream): every finished line becomes an
// Info line of the module "PavokeUpdate". Runs under that code base's stream mutex.
void SorqLogSink(const std::string& line);

// The business library's log callback: " : " + text at Info under the module "UtilWindow".
// Called on the library's threads; a null text logs as empty.
void PV_LIBRARY_CALLBACK log_callback(void* context, const char* text);

}  // namespace pavoke::app
