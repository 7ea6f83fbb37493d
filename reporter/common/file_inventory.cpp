/*
 * Writes a text inventory of an application's install folders. LogFilesMd5ToFile asks the
 * InventorySystem for the folders, opens the output and starts ListFilesRecursive on each folder,
 * which hands its files to FormatFileLine through the callback. They share one InventoryContext,
 * whose line count runs on across all folders and ends up in the footer; it only borrows the
 * output, which LogFilesMd5ToFile owns. The stop flag is tested before each folder and entry, so a
 * stop shortens the listing but the footer still follows.
 */
#include "reporter/common/file_inventory.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "reporter/common/text_helpers.h"

namespace pavoke::reporter {
namespace {

// Written by the detail package's thread, read by the inventory thread: a stale read costs at
// most one more entry.
std::atomic<int> g_stop{0};

// Folds A to Z only, so other letters in an excluded name must match exactly.
std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

void Write(InventoryFile* out, const std::string& text) { out->Write(text); }

}  // namespace

// Relaxed order is enough, because no other data is published through the flag.
void SetInventoryStop(int value) { g_stop.store(value, std::memory_order_relaxed); }
int InventoryStop() { return g_stop.load(std::memory_order_relaxed); }

void ListFilesRecursive(const std::u16string& folder, bool recurse, bool files_only,
                        const InventoryCallback& callback, InventoryContext& context,
                        const std::vector<std::u16string>& excluded) {
  if (InventoryStop() != 0) return;
  Write(context.out, "\r\n" + ToUtf8(folder) + "\r\n\r\n");
  const std::u16string base = !folder.empty() && folder.back() == u'\\' ? folder : folder + u'\\';
  std::vector<InventoryEntry> entries;
  // The header is already written here, so a folder that cannot be listed still appears by name.
  if (!context.system->List(folder, entries)) return;

  std::vector<std::u16string> lowered;
  for (const auto& name : excluded) lowered.push_back(Lower(name));
  std::vector<std::u16string> subfolders;
  for (const InventoryEntry& entry : entries) {
    if (InventoryStop() != 0) break;
    if (entry.directory && (entry.name == u"." || entry.name == u"..")) continue;
    const std::u16string path = base + entry.name;
    if (!entry.directory) {
      callback(path, entry.name, entry.write_time, context);
      continue;
    }
    if (!lowered.empty()) {
      const std::u16string name = Lower(entry.name);
      bool skip = false;
      // Compares the entry's own name, not its path: an excluded "Logs" drops "LOGS" at any depth.
      for (const auto& ex : lowered) skip = skip || ex == name;
      if (skip) continue;
    }
    subfolders.push_back(path);
  }
  if (!recurse) return;
  // Subfolders wait until the loop is over, so a folder's files stay together under its header.
  // After a stop these calls return at their first test and write nothing.
  for (const auto& sub : subfolders) {
    ListFilesRecursive(sub, recurse, files_only, callback, context, excluded);
  }
}

int FormatFileLine(const std::u16string& path, const std::u16string& name, uint64_t write_time,
                   InventoryContext& context) {
  if (path.empty() || name.empty() || name[0] == u'~' || context.out == nullptr ||
      context.system == nullptr) {
    return 0;
  }
  ++context.lines;
  const LocalStamp t = context.system->LocalTime(write_time);
  const std::u16string md5 = context.system->Md5Text(path);
  const uint64_t size = context.system->FileSize(path);
  char head[64];
  std::snprintf(head, sizeof head, "[%04d-%02d-%02d %02d-%02d-%02d] ", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  // A 64-bit size has at most 20 digits, so the tail needs 26 of the 40 bytes, terminator
  // included.
  char tail[40];
  std::snprintf(tail, sizeof tail, "] [%" PRIu64 "]\t", size);
  // Only the name is written; the folder is found in the header above the line.
  Write(context.out, head + ("[" + ToUtf8(md5)) + tail + ToUtf8(name) + "\r\n");
  return 1;
}

bool LogFilesMd5ToFile(const std::u16string& output, const std::u16string& application,
                       InventorySystem& system) {
  system.Log(u"开始创建MD5文件, file=" + output + u", app=" + application);
  std::vector<std::u16string> folders;
  std::vector<std::u16string> excluded;
  if (!system.ReadInstallDirs(application, folders, excluded) || folders.empty()) {
    system.Log(u"LogFilesMd5ToFile failed, MD5=" + application);
    return false;
  }
  std::unique_ptr<InventoryFile> file = system.OpenAppend(output);
  InventoryFile* out = file.get();
  if (out == nullptr) {
    system.Log(u"open file (" + output + u") failed");
    return false;
  }
  if (out->Empty()) Write(out, "\xEF\xBB\xBF");

  InventoryContext context{&system, out, 0};
  for (std::u16string folder : folders) {
    while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    // A bare drive ("C:") is never listed.
    if (folder.size() <= 2) continue;
    // Must come before FolderExists, since asking for the attributes of a share would already
    // reach out to it.
    if (!system.IsLocalFolder(folder)) {
      system.Log(u"install folder off the local drives, not listed: " + folder);
      continue;
    }
    if (system.FolderExists(folder)) {
      ListFilesRecursive(folder, true, true, FormatFileLine, context, excluded);
    }
  }
  char footer[80];
  std::snprintf(footer, sizeof footer,
                "----------------------------------------\r\nTotal Files: %d", context.lines);
  Write(out, footer);
  return true;
}

}  // namespace pavoke::reporter
