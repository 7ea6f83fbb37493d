// One WinInet exchange (connect, send, reply header and body) under one deadline, kept from
// outside the blocked call: WinInet's own time-outs are per operation, so a server that
// answers one byte at a time would otherwise hold the caller as long as it likes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32.h"

#ifdef PAVOKE_MINGW
#include <psapi.h>
#include <wininet.h>
#endif

namespace pavoke::reporter {

// The work of one exchange. It runs on a thread of its own and may outlive the caller's wait,
// so it owns everything it touches (no references to the caller, no logging).
class InternetExchange {
 public:
  virtual ~InternetExchange() = default;
  // Runs on the exchange's thread.
  virtual void Run() = 0;
  // Whether the exchange may still be waiting for a reply's header: WinInet keeps every header
  // line it reads, so a server that sends lines without end grows the process as long as it
  // likes. Watched by default, from the start until Run calls HeaderRead.
  bool AwaitsReplyHeader() const { return !header_read_.load(); }
  // Run has the reply's header: what grows the process from here is the body, which Run bounds.
  void HeaderRead() { header_read_.store(true); }
  // HeaderRead, and the reply's HTTP status from `request`'s header; 0 when WinInet has none.
  uint32_t ReplyStatus(HINTERNET request);
  // What the exchange itself may add to the process while it waits, beside the header: the
  // copies of its request that WinInet makes.
  virtual uint64_t RequestBytes() const { return 0; }

  // Records a handle Run opened; false once the deadline has passed (the handle is then closed
  // at once and Run should stop).
  bool Keep(HINTERNET handle);
  // Closes the handles Run kept, the last first, unless the deadline took them. Only for a
  // request whose reply was read to its end or never came: closing one with reply bytes left
  // makes WinInet read all the rest first.
  void CloseAll();
  // Leaves the kept handles open to the end of the process (a reply cut off).
  void LeaveOpen();
  bool given_up() const { return given_up_.load(); }
  bool left_open() const { return left_open_.load(); }
  // The exchange was given up because the process grew past kReplyHeaderMemoryLimit while it
  // waited for the reply's header.
  bool header_over_limit() const { return header_over_limit_.load(); }

 private:
  friend bool RunWithDeadline(const std::shared_ptr<InternetExchange>& exchange, DWORD deadline_ms);
  // At the deadline: the handles are taken from Run and closed from outside, on a thread of
  // their own so that whatever the close waits for holds nobody.
  void GiveUp();

  // (MinGW's win32 thread model has no std::mutex.)
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<HINTERNET> handles_;
  std::atomic<bool> given_up_{false};
  std::atomic<bool> left_open_{false};
  std::atomic<bool> header_over_limit_{false};
  std::atomic<bool> header_read_{false};
};

// How much the process may grow while an exchange waits for its reply's header, beyond twice
// its request's bytes: past it the exchange is given up. A sound header is a few hundred bytes.
inline constexpr uint64_t kReplyHeaderMemoryLimit = 64u << 20;
// How often the growth is looked at.
inline constexpr DWORD kReplyHeaderWatchMs = 20;

// Runs the exchange on a thread of its own and waits for it at most `deadline_ms`, and while
// it awaits its reply's header, only until the process has grown kReplyHeaderMemoryLimit. False
// when it was stopped (or no thread started): the exchange is then given up and left to end by
// itself, and nothing it wrote may be read.
bool RunWithDeadline(const std::shared_ptr<InternetExchange>& exchange, DWORD deadline_ms);

}  // namespace pavoke::reporter
