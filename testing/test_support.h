// Test helpers shared by every test program.
#pragma once

#include <filesystem>
#include <string>

namespace pavoke::testing {

// A fresh folder for one test, removed when the object goes. Each test owns its own so
// tests can run in parallel.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as Windows code sees it (under Wine: "Z:\..." with backslashes).
  std::u16string win() const;

 private:
  std::filesystem::path path_;
};

// A Unix path as a Windows path under Wine's Z: drive; unchanged text in the native build.
std::u16string WinPath(const std::filesystem::path& unix_path);

// The folder of the installed programs (build/install/bin).
std::filesystem::path InstallBin();
std::filesystem::path SourceDir();

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace pavoke::testing
