// Pieces of the system utilities that need no system call, kept apart for tests.
#pragma once

#include <string>

namespace sorq::detail {

// Inside an AppContainer the low-integrity folder is the local application-data path cut
// before "\Packages\" plus "Low"; empty when the path has no "\Packages\".
std::u16string LocalLowFromPackagedLocalAppData(const std::u16string& local_app_data);

}  // namespace sorq::detail
