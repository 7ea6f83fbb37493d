/*
 * Loads libcurl with dlopen on first use and hands out a table of its functions. Get runs Load
 * once, whichever thread comes first, and answers from ready_ afterwards. Load stops at the first
 * step that fails and leaves the reason in failure_, which Get logs.
 */
#include "app/http_client/detail/curl_library.h"

#include <dlfcn.h>

#include <utility>

#include "app/base/log.h"

namespace pavoke::app::detail {

namespace {

constexpr char kModule[] = "CurlHttpClient";

// The one typed look-up of a libcurl function; false when the library lacks it.
template <typename Fn>
bool Resolve(void* library, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(dlsym(library, name));
  return out != nullptr;
}

}  // namespace

CurlLibrary::CurlLibrary(std::string file) : file_(std::move(file)) {}

const CurlApi* CurlLibrary::Get() {
  // Set before the load, so that a Cleanup arriving during it sees the flag and waits in its own
  // Get for the result.
  asked_.store(true);
  std::call_once(once_, [this] {
    ready_ = Load();
    if (!ready_) {
      PV_LOG(kLogError, kModule, "CurlHttpClient::init",
             "libcurl not available, {}; every transfer fails", failure_);
    }
  });
  return ready_ ? &api_ : nullptr;
}

void CurlLibrary::Cleanup() {
  // asked_ is tested first because Get alone would load libcurl at shut-down just to clean it up.
  if (asked_.load() && Get() != nullptr) api_.global_cleanup();
}

bool CurlLibrary::Load() {
  // RTLD_NOW makes an unresolved function symbol fail here rather than in the middle of a
  // transfer; RTLD_LOCAL keeps libcurl's symbols out of the look-ups of libraries loaded later.
  void* library = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror may return null, which must not be appended to a string.
    const char* why = dlerror();
    failure_ = "cannot load " + file_ + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  const struct {
    const char* name;
    bool found;
  } functions[] = {
      {"curl_global_init", Resolve(library, "curl_global_init", api_.global_init)},
      {"curl_global_cleanup", Resolve(library, "curl_global_cleanup", api_.global_cleanup)},
      {"curl_easy_init", Resolve(library, "curl_easy_init", api_.easy_init)},
      {"curl_easy_cleanup", Resolve(library, "curl_easy_cleanup", api_.easy_cleanup)},
      {"curl_easy_setopt", Resolve(library, "curl_easy_setopt", api_.easy_setopt)},
      {"curl_easy_perform", Resolve(library, "curl_easy_perform", api_.easy_perform)},
      {"curl_easy_getinfo", Resolve(library, "curl_easy_getinfo", api_.easy_getinfo)},
      {"curl_slist_append", Resolve(library, "curl_slist_append", api_.slist_append)},
      {"curl_slist_free_all", Resolve(library, "curl_slist_free_all", api_.slist_free_all)},
  };
  // global_init may be called only once this loop has found every pointer set.
  for (const auto& f : functions) {
    if (!f.found) {
      failure_ = file_ + " has no " + f.name;
      return false;
    }
  }
  const CURLcode rc = api_.global_init(CURL_GLOBAL_ALL);
  if (rc != CURLE_OK) {
    failure_ = "curl_global_init failed: " + std::to_string(static_cast<int>(rc));
    return false;
  }
  return true;
}

CurlLibrary& ProgramCurl() {
  static CurlLibrary library("libcurl.so.4");
  return library;
}

}  // namespace pavoke::app::detail
