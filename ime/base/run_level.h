// Whether the current process may talk to the converter server at all. Windows build only.
#pragma once

namespace sorq {

class RunLevel {
 public:
  enum Level { NORMAL = 0, DENY = 2 };

  // DENY inside a service, for a thread that impersonates a service account, and for a fully
  // elevated process while the per-user policy "elevated_process_disabled" is set; NORMAL
  // otherwise. Every error answers DENY. Callers treat anything below DENY as allowed.
  static int GetRunLevel();

  // True for a fully elevated token above medium integrity, and when the token cannot be
  // read.
  static bool IsElevatedToken(void* token);
};

}  // namespace sorq
