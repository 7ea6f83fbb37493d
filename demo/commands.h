// The commands of pavoke_demo.exe, the Win32 half of the dictionary road (demo/run_road.py
// drives it). Each prints tab-separated lines for the script and returns the exit code.
#pragma once

#include <string>
#include <vector>

namespace pavoke::demo {

// Starts PavokeUpdate.exe from this program's folder, waits for its hub window, shows that a
// second instance exits at once with 0, prints "ready", then reads lines on standard input:
// "ping <ms>" times the hub window's answers to WM_NULL for that long ("pong" lines, then
// "ping_done"); "about" prints the about window's screen frame ("about" left top right
// bottom shown|hidden, "about none", or "about gone" once the program ended); any other line, or
// the end of input, ends the program as a session does (WM_QUIT to its thread) and
// prints its full exit code, or the code it ended with by itself. 0 when every step held.
int RunProgram();

// Starts PavokeUpdate.exe as RunProgram does, prints "ready" once its hub window is up, posts
// it the crash message of builds with test hooks and waits for the program to end; prints
// "exit\tcode=<code>" with its full exit code. 0 when it ended with an access violation.
int RunCrash();

// The folders and files of the prefix that the road touches, Windows and Unix forms:
// "profile", "data", "tip", the crash reporter's "reports" folder and its log "reporter_log".
int PrintPaths();

// HKCU "Software\Veltrix\Pavoke" "InstallPath": get (prints "absent" or the value),
// set <Windows path>, delete.
int InstallPath(const std::vector<std::u16string>& args);

// Ends the converter server when the program at `server_path` (Windows path) serves the
// pipe; 0 also when none runs, 1 when another program serves it.
int StopServer(const std::u16string& server_path);

// The due times in the dictionary store, and the installed text service's version.
int PrintState();

// The decoded lines of every ".qlog" file of a folder (Unix paths), with the private key in
// `key_file`; faults go to standard error and give exit code 1.
int PrintLog(const std::string& folder, const std::string& key_file);

// The message texts of the records of a ".tlg" log (Unix path), one a line, as far as they
// read soundly; the count of records read on standard error. 1 when the file cannot be read.
int PrintTlg(const std::string& file);

// The input method's side of the menu road beside a running PavokeUpdate: a window in front
// and a "StatusBarWnd" status bar of its own, then lines on standard input: "open" sends the
// menu command (WM_COPYDATA 0 with a ShowMenuWndReq from the status bar), "press <x> <y>"
// presses and releases the left button there with SendInput, "shown <class>" and "gone
// <class>" wait for a visible window of PavokeUpdate's, "close <class>" closes one, "owner
// <class>" names the class of its owner, "foreground" names the foreground window and
// "renderer" lists the renderer messages the status bar received. Anything else ends it.
int RunMenuRoad();

}  // namespace pavoke::demo
