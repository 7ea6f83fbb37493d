// The resource package tool of the build machine:
//   zkmt_pack pack <package> <folder>   packs every file under the folder
//   zkmt_pack list <package>            one line per entry: stored|compressed, size,
//                                        packed size, name
// Names are the paths below the folder with '\' between parts, in byte order of the path.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "ui/UiLib/Core/resources/res_package.h"
#include "ui/UiLib/Core/resources/res_package_writer.h"

namespace fs = std::filesystem;
using pavoke::platform::Utf16ToUtf8;
using pavoke::platform::Utf8ToUtf16;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zkmt_pack pack <package> <folder>\n"
               "       zkmt_pack list <package>\n");
  return 2;
}

// Builds the whole package in memory and touches the disk only at the end, so a folder or file
// that can't be read returns 1 with any existing package unchanged.
int Pack(const fs::path& out, const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code, construction and increment report failure through ec instead of throwing.
  // A failed step also ends the walk, so ec must be tested after the loop to tell a partial list
  // from a complete one.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) names.push_back(fs::relative(it->path(), folder).generic_string());
  }
  if (ec) {
    std::fprintf(stderr, "zkmt_pack: cannot read %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  // Directory order is unspecified, so sorting makes the entry order repeatable. It must come
  // before the separators change: '/' (0x2F) puts "a/b" ahead of "a0", while '\' (0x5C) would put
  // it after.
  std::sort(names.begin(), names.end());
  zp::PackageWriter writer;
  for (const std::string& name : names) {
    std::ifstream in(folder / name, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    std::u16string packed_name = Utf8ToUtf16(name);
    std::replace(packed_name.begin(), packed_name.end(), u'/', u'\\');
    // The iterators read the stream buffer directly and don't set the stream's state, so what
    // shows here is a failed open, which would otherwise pass as an empty file.
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "zkmt_pack: cannot read %s\n", name.c_str());
      return 1;
    }
    if (!writer.AddFile(packed_name, data, true)) {
      std::fprintf(stderr, "zkmt_pack: cannot pack %s\n", name.c_str());
      return 1;
    }
  }
  const std::vector<uint8_t> bytes = writer.Finish();
  // Written beside and renamed, so that a failed run leaves no half package behind.
  const fs::path temp = out.string() + ".part";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file.good()) {
      std::fprintf(stderr, "zkmt_pack: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  // The inner block has closed the stream by now, so its buffered bytes are written out before the
  // file takes its final name. The rename replaces an existing package.
  fs::rename(temp, out, ec);
  if (ec) {
    std::fprintf(stderr, "zkmt_pack: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}

int List(const fs::path& path) {
  // Kept in a named variable because the package source is given a bare pointer into it.
  const std::u16string wide = Utf8ToUtf16(path.string());
  zp::Package package(zp::PackageSource{zp::PackageSource::Kind::kFile, nullptr, wide.c_str(), 0});
  if (!package.IsOpen()) {
    std::fprintf(stderr, "zkmt_pack: %s is not a resource package\n", path.c_str());
    return 1;
  }
  for (uint32_t i = 0; i < package.GetFileCount(); ++i) {
    const zp::FileEntry& e = *package.Entry(i);
    // Only the compressed bit is tested, so other flag bits don't affect the word printed.
    std::printf("%s %u %u %s\n", (e.flag & zp::kFlagCompressed) ? "compressed" : "stored",
                e.original_size, e.packed_size, Utf16ToUtf8(package.FileName(i)).c_str());
  }
  return 0;
}

}  // namespace

// The argument count must match exactly. Wrong usage exits with 2, a failed pack or list with 1.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "pack") return Pack(args[1], args[2]);
  if (args.size() == 2 && args[0] == "list") return List(args[1]);
  return Usage();
}
