# Winelib: Win32 code compiled by wineg++ into ELF modules that run under Wine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER winegcc)
set(CMAKE_CXX_COMPILER wineg++)
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)
# wineg++ writes foo.exe (a launcher script) and foo.exe.so; without the suffix CMake's ABI
# detection fails quietly.
set(CMAKE_EXECUTABLE_SUFFIX_C ".exe")
set(CMAKE_EXECUTABLE_SUFFIX_CXX ".exe")
# Debian's headers are Linux builds: they must never see the Windows target macros that
# winegcc predefines. platform/win32.h defines them around the Windows headers only.
set(_pavoke_unwin "-fPIC -fno-short-wchar -UWINE_UNICODE_NATIVE -U_WIN32 -UWIN32 -U__WIN32 -U__WIN32__ -UWIN64 -U_WIN64 -U__WIN64 -U__WIN64__ -U__WINNT -U__WINNT__")
set(CMAKE_C_FLAGS_INIT "${_pavoke_unwin}")
set(CMAKE_CXX_FLAGS_INIT "${_pavoke_unwin}")
# CTest runs each test's launcher script, which execs `wine foo.exe.so`, so exit codes come
# through (`wine foo.exe` on the script would always exit 0); wine-test-run.sh keeps CTest's
# pipes away from the processes Wine starts for the program.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-test-run.sh)
set(PAVOKE_WINELIB ON CACHE BOOL "Winelib build" FORCE)
