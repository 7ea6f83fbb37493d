// libcurl reached through dlopen rather than linked: it and the two dozen libraries only it
// needs (TLS, SSH, LDAP, Kerberos, HTTP/2, IDN) load when a transfer first needs them instead
// of with the program. No Windows header here.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string>

namespace pavoke::app::detail {

// The libcurl functions this program calls.
struct CurlApi {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_global_cleanup) global_cleanup = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

class CurlLibrary {
 public:
  // `file`: the library as the dynamic loader looks it up.
  explicit CurlLibrary(std::string file);
  // The library stays loaded: its TLS libraries keep process-wide state.
  ~CurlLibrary() = default;
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  // The first call loads the library, resolves the functions and runs curl_global_init;
  // calls meanwhile on other threads wait for it, later ones return its result at once.
  // Null when a step failed: that is logged once, and failure() says which.
  const CurlApi* Get();
  // curl_global_cleanup, when Get() has been called and succeeded.
  void Cleanup();
  // Empty unless Get() failed.
  const std::string& failure() const { return failure_; }

 private:
  bool Load();

  std::string file_;
  std::once_flag once_;
  std::atomic<bool> asked_{false};
  bool ready_ = false;
  CurlApi api_;
  std::string failure_;
};

// The program's libcurl, "libcurl.so.4".
CurlLibrary& ProgramCurl();

}  // namespace pavoke::app::detail
