// What the converter-server client asks of the system besides the pipe and the launcher:
// whether an update is being installed, the caller's ids, the profile folder, the run level,
// and starting the tool and the browser. Tests give their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sorq {

class ClientPlatform {
 public:
  virtual ~ClientPlatform() = default;
  // True while the installer's marker "setup\setup.ini" is younger than 60 s.
  virtual bool IsUpdating() = 0;
  virtual uint32_t CurrentProcessId() = 0;
  virtual uint32_t CurrentThreadId() = 0;
  // Empty when there is none.
  virtual std::string ProfileFolder() = 0;
  virtual int GetRunLevel() = 0;
  virtual std::string ToolPath() = 0;
  virtual std::string ServerFolder() = 0;
  // All UTF-8; ShellExecute in the system folder.
  virtual bool ShellOpenInSystemFolder(const std::string& verb, const std::string& file,
                                       const std::string& parameters) = 0;
  virtual bool SpawnProcess(const std::string& path, const std::string& arguments) = 0;
  virtual bool OpenBrowser(const std::string& url) = 0;
};

// The system's answers. Windows build only.
std::unique_ptr<ClientPlatform> NewSystemClientPlatform();

}  // namespace sorq
