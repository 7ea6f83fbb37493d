/*
 * Tests the resource package format from both ends: packages are built in memory by PackageWriter
 * or by hand, opened through Package, and compared with the input or with exact byte offsets. The
 * usual path is AddFile, Finish, Open, then OpenFile, Read and CloseFile. The damage tests patch
 * finished bytes in the header, the tables or the file data, and check at which stage the refusal
 * comes: on opening, in OpenFile or in Read. A memory package is handed a bare pointer, so the
 * byte vector has to stay alive and in place while the package is in use.
 */
#include "ui/UiLib/Core/resources/res_package.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "testing/test_support.h"
#include "ui/UiLib/Core/resources/detail/package_codec.h"
#include "ui/UiLib/Core/resources/res_package_writer.h"

namespace zp {
namespace {

using Bytes = std::vector<uint8_t>;

// Header and entry fields are read by byte offset. The offset is not checked here, so the caller
// must leave four bytes after it, or eight for At64.
uint32_t At32(const Bytes& b, size_t at) { return detail::Le32(b.data() + at); }
uint64_t At64(const Bytes& b, size_t at) { return detail::Le64(b.data() + at); }

std::unique_ptr<Package> Open(const Bytes& bytes) {
  return std::make_unique<Package>(
      PackageSource{PackageSource::Kind::kMemory, bytes.data(), nullptr, bytes.size()});
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::u16string Name(const char* s) { return pavoke::platform::Utf8ToUtf16(s); }

// The standard fixes the output of mt19937, so a size and a seed give the same bytes on every
// platform. Tests rely on that to generate the expected data again instead of keeping it.
Bytes Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Compressible, but not so much that it fits a few bytes.
Bytes Prose(size_t n) {
  // The text has 13 characters and the added number cycles through 7, so the pattern repeats every
  // 91 bytes. The highest value is 'y' + 6 = 127, which still fits a byte.
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>("layout theme "[i % 13] + i % 7);
  return b;
}

// A missing file and a failed read both come back empty, so a test that must tell them apart opens
// the file itself. The result is cut to what Read reported, so a short read shows up as a
// difference from the expected bytes.
Bytes ReadAll(Package& p, const char16_t* name) {
  IReadFile* f = p.OpenFile(name);
  if (f == nullptr) return {};
  Bytes out(f->Size());
  const uint32_t got = f->Read(out.data(), f->Size());
  p.CloseFile(f);
  out.resize(got);
  return out;
}

// The expected size is the room given to zlib: a longer stream fails the check, and a shorter one
// comes back shorter because the result is cut to the real length. EXPECT is used since gtest's
// ASSERT macros need a function that returns void.
Bytes Inflate(const uint8_t* data, size_t size, size_t expected) {
  Bytes out(expected);
  uLongf length = expected;
  EXPECT_EQ(uncompress(out.data(), &length, data, size), Z_OK);
  out.resize(length);
  return out;
}

// A small package of the shape the program ships: one stored and one compressed file,
// and tables that zlib shrinks.
Bytes SmallPackage() {
  // Other tests depend on this order and count: entry 0 is the 3000-byte theme, entry 1 the icon,
  // and the buttons "a" to "t" bring the total to 22. The icon asks for compression too, but its
  // random bytes do not shrink, so it is the stored one.
  PackageWriter w;
  EXPECT_TRUE(w.AddFile(u"Theme\\default\\theme_default.xml", Prose(3000), true));
  EXPECT_TRUE(w.AddFile(u"icons\\a.png", Random(200, 1), true));
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(w.AddFile(u"Buttons\\button_" + std::u16string(1, u'a' + i) + u".xml",
                          Prose(100 + i), true));
  }
  return w.Finish();
}

// The expected positions follow from the sizes: the header takes 128 bytes, the 300 stored bytes
// end at 428, and the compressed file starts right there. Any padding, or a field that moves,
// breaks these numbers.
TEST(ResPackage, HeaderEntriesAndNamesAreByteExact) {
  PackageWriter w;
  const Bytes stored = Random(300, 2);
  const Bytes text = Prose(5000);
  ASSERT_TRUE(w.AddFile(u"a\\b.png", stored, true));  // random bytes do not shrink: stored
  ASSERT_TRUE(w.AddFile(u"Theme/x.xml", text, true));
  const Bytes pkg = w.Finish();

  EXPECT_EQ(std::string(pkg.begin(), pkg.begin() + 8), "zkmt1000");
  EXPECT_EQ(At32(pkg, 8), 128u);
  EXPECT_EQ(At32(pkg, 12), 2u);
  EXPECT_EQ(At32(pkg, 44), 262144u);
  EXPECT_EQ(At32(pkg, 48), 1u);
  EXPECT_EQ(At32(pkg, 52), 48u);
  for (size_t i = 56; i < 128; ++i) EXPECT_EQ(pkg[i], 0) << i;

  const uint64_t entry_offset = At64(pkg, 16), name_offset = At64(pkg, 24);
  const uint32_t entry_packed = At32(pkg, 32), name_packed = At32(pkg, 36);
  const uint32_t name_size = At32(pkg, 40);
  // The tables come last: entries right after the data, names right after the entries.
  EXPECT_EQ(name_offset, entry_offset + entry_packed);
  EXPECT_EQ(name_offset + name_packed, pkg.size());
  // A raw table would take exactly 2 * 48 = 96 bytes, so a smaller packed size means the table
  // went through zlib. Were it not smaller, inflating it below would make no sense, hence the
  // ASSERT.
  ASSERT_LT(entry_packed, 2u * 48);  // zlib-compressed
  const Bytes entries = Inflate(pkg.data() + entry_offset, entry_packed, 2 * 48);
  ASSERT_EQ(entries.size(), 96u);

  EXPECT_EQ(At64(entries, 0), 128u);
  EXPECT_EQ(At64(entries, 8), NameHash(u"a/b.png"));
  EXPECT_EQ(At32(entries, 16), 300u);
  EXPECT_EQ(At32(entries, 20), 300u);
  EXPECT_EQ(At32(entries, 24), 0u);  // stored
  EXPECT_EQ(At32(entries, 28), 0u);  // the default chunk size
  EXPECT_EQ(At32(entries, 40), 300u);
  EXPECT_EQ(At32(entries, 44), 0u);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), pkg.begin() + 128));

  EXPECT_EQ(At64(entries, 48), 128u + 300);
  EXPECT_EQ(At32(entries, 48 + 20), 5000u);
  EXPECT_EQ(At32(entries, 48 + 24), 2u);  // compressed, one chunk
  const uint32_t packed = At32(entries, 48 + 16);
  EXPECT_LT(packed, 5000u);
  // The file data ends exactly where the entry table begins, with nothing in between.
  EXPECT_EQ(428u + packed, entry_offset);
  EXPECT_EQ(At32(entries, 48 + 40), packed);
  // The one stream is stored transformed: undone, zlib reads it.
  Bytes stream(pkg.begin() + 428, pkg.begin() + 428 + packed);
  // Transform changes the buffer in place, which is why the stream was copied out of the package
  // first. It has to run before zlib sees the bytes.
  detail::Transform(stream.data(), stream.size());
  EXPECT_EQ(Inflate(stream.data(), stream.size(), 5000), text);

  const std::u16string expected_names = u"a\\b.png\nTheme/x.xml\n";
  // The size counts bytes, not characters: 8 + 12 characters with their newlines make 40 bytes.
  // The names keep their own slashes and case here; folding affects just the hash.
  EXPECT_EQ(name_size, expected_names.size() * 2);
  // A packed size equal to the full size means the table was stored raw. The name table is the
  // last thing in the package, so the raw form runs to the end.
  const Bytes names = name_packed == name_size
                          ? Bytes(pkg.begin() + name_offset, pkg.end())
                          : Inflate(pkg.data() + name_offset, name_packed, name_size);
  ASSERT_EQ(names.size(), name_size);
  for (size_t i = 0; i < expected_names.size(); ++i) {
    EXPECT_EQ(names[2 * i] | names[2 * i + 1] << 8, expected_names[i]);
  }
}

// The hash starts at 0 and takes each folded character as h * 131 + c, so "ab" gives 97 * 131 + 98
// = 12805. The second half checks that lookups by name fold in the same way as the hash.
TEST(ResPackage, NameHashFoldsCaseAndSlashes) {
  EXPECT_EQ(NameHash(u""), 0u);
  EXPECT_EQ(NameHash(u"ab"), uint64_t{'a'} * 131 + 'b');
  EXPECT_EQ(NameHash(u"A\\B"), NameHash(u"a/b"));
  // Wraps modulo 2^64.
  std::u16string long_name(40, u'z');
  uint64_t h = 0;
  for (int i = 0; i < 40; ++i) h = h * 131 + 'z';
  // For a run of 'z' the tenth character is the first to overflow 64 bits. Unsigned arithmetic
  // wraps by definition, so both sides must agree on the low 64 bits.
  EXPECT_EQ(NameHash(long_name), h);

  const Bytes pkg = SmallPackage();
  auto p = Open(pkg);
  ASSERT_TRUE(p->IsOpen());
  EXPECT_TRUE(p->HasFile(u"Theme\\default\\theme_default.xml"));
  EXPECT_TRUE(p->HasFile(u"theme/DEFAULT/theme_default.xml"));
  EXPECT_EQ(ReadAll(*p, u"theme/DEFAULT/theme_default.xml"), Prose(3000));
  // The front part of a stored name is not a file: directories have no entries of their own.
  EXPECT_FALSE(p->HasFile(u"Theme\\default"));
  EXPECT_FALSE(p->HasFile(u""));
  EXPECT_EQ(p->OpenFile(u"missing.xml"), nullptr);
}

// Both names hash to 12960: 98 * 131 + 122 and 97 * 131 + 253. An equal hash alone must therefore
// not count as a match; the stored name has to be compared as well, or a caller would get the
// contents of another file.
TEST(ResPackage, AHashCollisionNeverAnswersWithAnotherFile) {
  // 'b' * 131 + 'z' == 'a' * 131 + 0xFD.
  ASSERT_EQ(NameHash(u"bz"), NameHash(u"a\u00FD"));
  PackageWriter w;
  ASSERT_TRUE(w.AddFile(u"bz", Text("bz"), false));
  const Bytes pkg = w.Finish();
  auto p = Open(pkg);
  ASSERT_TRUE(p->IsOpen());
  EXPECT_TRUE(p->HasFile(u"BZ"));
  EXPECT_FALSE(p->HasFile(u"a\u00FD"));
  EXPECT_FALSE(p->GetFileInfo(u"a\u00FD", nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(ResPackage, OpeningRefusesDamagedHeadersAndTables) {
  const Bytes good = SmallPackage();
  ASSERT_TRUE(Open(good)->IsOpen());
  const uint64_t entry_offset = At64(good, 16);
  // Each case changes one thing in a fresh copy of a good package, and "opens" tells whether it
  // must still open. The cases on either side of a limit belong together, such as chunk sizes 4095
  // and 4096. The name table sizes move by 2, one whole UTF-16 character, so an odd size cannot be
  // the cause of the refusal. The entry count also sets the length expected of the entry table: 22
  // entries make 1056 bytes, 23 would need 1104.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    bool opens;
  } cases[] = {
      {"127 bytes", [](Bytes& b) { b.resize(127); }, false},
      {"wrong magic", [](Bytes& b) { b[0] = 'Z'; }, false},
      {"any version", [](Bytes& b) { b[4] = '2'; }, true},
      {"header size 129", [](Bytes& b) { detail::Put32(&b[8], 129); }, false},
      {"chunk size 4095", [](Bytes& b) { detail::Put32(&b[44], 4095); }, false},
      {"chunk size 4096", [](Bytes& b) { detail::Put32(&b[44], 4096); }, true},
      {"entry size 40", [](Bytes& b) { detail::Put32(&b[52], 40); }, false},
      {"entry size 0 is 48", [](Bytes& b) { detail::Put32(&b[52], 0); }, true},
      {"entry table before the header end", [](Bytes& b) { detail::Put64(&b[16], 127); }, false},
      {"entry table past the end",
       [](Bytes& b) { detail::Put32(&b[32], static_cast<uint32_t>(b.size())); }, false},
      {"name table past the end", [](Bytes& b) { detail::Put64(&b[24], b.size() - 1); }, false},
      {"name table before the entry table's end",
       [=](Bytes& b) { detail::Put64(&b[24], entry_offset); }, false},
      {"name table inflates short", [](Bytes& b) { detail::Put32(&b[40], At32(b, 40) + 2); },
       false},
      {"name table inflates long", [](Bytes& b) { detail::Put32(&b[40], At32(b, 40) - 2); }, false},
      {"one entry more than names", [](Bytes& b) { detail::Put32(&b[12], At32(b, 12) + 1); },
       false},
      {"one name more than entries", [](Bytes& b) { detail::Put32(&b[12], At32(b, 12) - 1); },
       false},
      {"no name table with entries", [](Bytes& b) { detail::Put32(&b[36], 0); }, false},
      {"more than 262,144 entries", [](Bytes& b) { detail::Put32(&b[12], 262145); }, false},
      {"entry table damaged", [=](Bytes& b) { b[entry_offset + 3] ^= 0xFF; }, false},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.damage(b);
    auto p = Open(b);
    EXPECT_EQ(p->IsOpen(), c.opens) << c.what;
    if (!c.opens) {
      // A refused package must not expose tables it had partly read.
      EXPECT_EQ(p->GetFileCount(), 0u) << c.what;
    }
  }
}

TEST(ResPackage, TwoLiveEntriesWithOneHashMakeThePackageInvalid) {
  // Raw tables (an empty writer's tables are raw) are patched by hand: two entries named
  // "a" and "A" hash alike.
  auto make = [](uint32_t second_flags) {
    Bytes b(128, 0);
    // The result is 232 bytes: the header, two entries of 48 bytes from 128, and 8 bytes of names
    // from 224. Both tables give a packed size equal to their full size, which marks them as raw.
    std::memcpy(b.data(), "zkmt1000", 8);
    detail::Put32(&b[8], 128);
    detail::Put32(&b[12], 2);
    detail::Put64(&b[16], 128);
    detail::Put64(&b[24], 128 + 96);
    detail::Put32(&b[32], 96);
    detail::Put32(&b[36], 8);
    detail::Put32(&b[40], 8);
    detail::Put32(&b[44], 4096);
    detail::Put32(&b[52], 48);
    Bytes e(96, 0);
    // Both entries get the hash of "a", which is also right for "A" because the hash folds case.
    // Their sizes stay 0, so no file data is needed.
    for (int i = 0; i < 2; ++i) {
      detail::Put64(&e[48 * i], 128);
      detail::Put64(&e[48 * i + 8], NameHash(u"a"));
    }
    detail::Put32(&e[48 + 24], second_flags);
    b.insert(b.end(), e.begin(), e.end());
    for (char x : {'a', '\0', '\n', '\0', 'A', '\0', '\n', '\0'}) b.push_back(x);
    return b;
  };
  EXPECT_FALSE(Open(make(0))->IsOpen());
  const Bytes with_deleted = make(kFlagDeleted);
  auto p = Open(with_deleted);
  ASSERT_TRUE(p->IsOpen());
  // A deleted entry still takes its place in the count, but it no longer competes for the name, so
  // the lookup finds the live "a".
  EXPECT_EQ(p->GetFileCount(), 2u);
  EXPECT_TRUE(p->HasFile(u"a"));
}

TEST(ResPackage, ChunkedFilesRoundTripAcrossChunkBoundaries) {
  // The label doubles as the file's name in the package. Labels must stay distinct even after case
  // folding, since the writer replaces a file of the same name.
  struct Case {
    const char* what;
    Bytes data;
    uint32_t chunk;
  } cases[] = {
      {"empty", {}, 4096},
      {"one byte", Text("x"), 4096},
      {"one chunk less a byte", Prose(4095), 4096},
      {"exactly one chunk", Prose(4096), 4096},
      {"one byte into the second chunk", Prose(4097), 4096},
      {"exact multiple of the chunk", Prose(4096 * 4), 4096},
      {"ragged last chunk", Prose(4096 * 3 + 17), 4096},
      {"incompressible chunks", Random(4096 * 3 + 5, 3), 4096},
      {"mixed raw and compressed",
       [] {
         // The random block goes in at offset 4096, on a chunk boundary, so the middle one of the
         // three chunks is wholly random and its neighbours wholly compressible.
         Bytes b = Prose(8192);
         Bytes r = Random(4096, 4);
         b.insert(b.begin() + 4096, r.begin(), r.end());
         return b;
       }(),
       4096},
      {"the default chunk size", Prose(262144 + 1000), 0},
  };
  PackageWriter w(4096);
  for (const Case& c : cases) {
    ASSERT_TRUE(w.AddFile(Name(c.what), c.data, true, c.chunk)) << c.what;
  }
  const Bytes pkg = w.Finish();
  auto p = Open(pkg);
  ASSERT_TRUE(p->IsOpen());
  for (const Case& c : cases) {
    const std::u16string name = Name(c.what);
    EXPECT_EQ(ReadAll(*p, name.c_str()), c.data) << c.what;
    uint32_t size = 0, available = 0, flags = 0;
    ASSERT_TRUE(p->GetFileInfo(name.c_str(), &size, nullptr, &flags, &available, nullptr));
    EXPECT_EQ(size, c.data.size()) << c.what;
    IReadFile* f = p->OpenFile(name.c_str());
    ASSERT_NE(f, nullptr) << c.what;
    EXPECT_EQ(f->AvailableSize(), c.data.size()) << c.what;
    // Reads in odd pieces give the same bytes.
    Bytes pieces;
    // 1000 does not divide 4096, so some reads straddle two chunks: the fifth covers bytes 4000 to
    // 4999 and crosses the boundary at 4096.
    uint8_t buffer[1000];
    // Read returns 0 both at the end and on failure; a failure halfway shows up in the comparison
    // below as missing bytes.
    for (uint32_t got; (got = f->Read(buffer, sizeof buffer)) > 0;) {
      pieces.insert(pieces.end(), buffer, buffer + got);
    }
    EXPECT_EQ(pieces, c.data) << c.what;
    p->CloseFile(f);
  }
}

// The read covers bytes 6144 to 14335 of 20480. It takes the second half of chunk 1, all of chunk
// 2 and the first half of chunk 3, so just the two cut chunks have bytes left over that are worth
// keeping.
TEST(ResPackage, APartialReadCachesTheChunksItCuts) {
  const Bytes data = Prose(4096 * 5);
  PackageWriter w(4096);
  ASSERT_TRUE(w.AddFile(u"big.xml", data, true));
  const Bytes pkg = w.Finish();
  auto p = Open(pkg);
  IReadFile* f = p->OpenFile(u"big.xml");
  ASSERT_NE(f, nullptr);
  // OpenFile returns the plain interface; the chunk count and the cache state are reachable
  // through the concrete class alone.
  auto* c = dynamic_cast<CompressedFile*>(f);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ChunkCount(), 5u);
  // From the middle of the second chunk to the middle of the fourth.
  f->Seek(4096 + 2048);
  Bytes out(8192);
  ASSERT_EQ(f->Read(out.data(), 8192), 8192u);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 4096 + 2048));
  EXPECT_FALSE(c->IsChunkCached(0));
  EXPECT_TRUE(c->IsChunkCached(1));
  EXPECT_FALSE(c->IsChunkCached(2));  // read whole, straight into the caller's buffer
  EXPECT_TRUE(c->IsChunkCached(3));
  EXPECT_EQ(f->Tell(), 4096u * 3 + 2048);
  // Seeking past the end clamps to the size.
  f->Seek(100000);
  EXPECT_EQ(f->Tell(), data.size());
  EXPECT_EQ(f->Read(out.data(), 1), 0u);
  p->CloseFile(f);
}

TEST(ResPackage, RawChunksAreReadWithoutInflating) {
  const Bytes data = Random(4096 * 2, 5);
  PackageWriter w(4096);
  ASSERT_TRUE(w.AddFile(u"noise.png", data, true));
  Bytes pkg = w.Finish();
  // The stored layout: an offset table of two, then both chunks raw.
  EXPECT_EQ(At32(pkg, 128), 8u);
  EXPECT_EQ(At32(pkg, 132), 8u + 4096);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), pkg.begin() + 136));
  auto p = Open(pkg);
  EXPECT_EQ(ReadAll(*p, u"noise.png"), data);
}

TEST(ResPackage, DamagedEntriesMissOrReadNothing) {
  PackageWriter w(4096);
  ASSERT_TRUE(w.AddFile(u"one.xml", Prose(3000), true));
  ASSERT_TRUE(w.AddFile(u"chunks.xml", Prose(4096 * 3), true));
  ASSERT_TRUE(w.AddFile(u"stored.bin", Random(100, 6), false));
  const Bytes good = w.Finish();
  // Returns the entry by value because the package it comes from is destroyed on return.
  auto locate = [](const Bytes& pkg, const char16_t* name) {
    auto p = Open(pkg);
    for (uint32_t i = 0; i < p->GetFileCount(); ++i) {
      if (SameName(p->FileName(i), name)) return *p->Entry(i);
    }
    return FileEntry{};
  };
  const FileEntry one = locate(good, u"one.xml");
  const FileEntry chunks = locate(good, u"chunks.xml");

  // The entry table is compressed: rebuild packages whose table says something else.
  auto with_entries = [&](const std::function<void(Bytes&)>& patch) {
    Bytes pkg = good;
    const uint64_t offset = At64(pkg, 16);
    Bytes entries = Inflate(pkg.data() + offset, At32(pkg, 32), 3 * 48);
    patch(entries);
    // Cuts off both tables, then appends the patched entries raw and the old name table as it was
    // stored. The header must follow: the packed size becomes the full 144 bytes, which marks the
    // table as raw, and the name table gets its new offset.
    pkg.resize(offset);
    pkg.insert(pkg.end(), entries.begin(), entries.end());
    const uint64_t names = pkg.size();
    const Bytes old = good;
    pkg.insert(pkg.end(), old.begin() + At64(old, 24), old.end());
    detail::Put32(&pkg[32], 3 * 48);
    detail::Put64(&pkg[24], names);
    return pkg;
  };
  {
    // An unpatched rebuild must work, so that the refusals below can be put down to the patch and
    // not to the rebuilding.
    const Bytes pkg = with_entries([](Bytes&) {});
    auto p = Open(pkg);
    ASSERT_TRUE(p->IsOpen());  // a raw entry table opens too
    EXPECT_EQ(ReadAll(*p, u"chunks.xml"), Prose(4096 * 3));
  }
  {
    const Bytes pkg = with_entries([&](Bytes& e) { detail::Put64(&e[48 * 2], 1u << 30); });
    auto p = Open(pkg);
    ASSERT_TRUE(p->IsOpen());
    // Where an entry's data lies is checked in OpenFile, not when the package opens, so one bad
    // entry leaves the package usable and its name still listed.
    EXPECT_TRUE(p->HasFile(u"stored.bin"));
    EXPECT_EQ(p->OpenFile(u"stored.bin"), nullptr) << "data offset past the package";
  }
  {
    // Found by the fuzz target: a stored entry whose size is far past its bytes.
    const Bytes pkg = with_entries([&](Bytes& e) { detail::Put32(&e[48 * 2 + 20], 0xFE000000u); });
    // The packed size still says 100 bytes. In a stored entry those bytes are the file itself, so
    // a larger size would have Read run past them.
    auto p = Open(pkg);
    EXPECT_EQ(p->OpenFile(u"stored.bin"), nullptr) << "a stored entry larger than its bytes";
  }
  {
    const Bytes pkg =
        with_entries([&](Bytes& e) { detail::Put32(&e[16], one.packed_size + 100000); });
    auto p = Open(pkg);
    EXPECT_EQ(p->OpenFile(u"one.xml"), nullptr) << "packed size past the package";
  }
  {
    // A chunk size of 1 would need an offset table far larger than the entry.
    const Bytes pkg = with_entries([&](Bytes& e) { detail::Put32(&e[48 + 28], 1); });
    // 12288 bytes in chunks of 1 would need 12288 offsets, a table of 49152 bytes.
    auto p = Open(pkg);
    EXPECT_EQ(p->OpenFile(u"chunks.xml"), nullptr) << "a table past the entry";
  }
  {
    // A first chunk of one stored byte cannot inflate to a whole chunk.
    Bytes pkg = good;
    // With three chunks the table takes 12 bytes and the first chunk starts at 12. A second offset
    // of 13 leaves that chunk a single byte.
    detail::Put32(&pkg[chunks.byte_offset + 4], 13);
    auto p = Open(pkg);
    EXPECT_EQ(p->OpenFile(u"chunks.xml"), nullptr) << "an impossible chunk";
  }
  {
    // The chunk offset table of "chunks.xml" does not start with its own size.
    Bytes pkg = good;
    detail::Put32(&pkg[chunks.byte_offset], 8);
    auto p = Open(pkg);
    EXPECT_EQ(p->OpenFile(u"chunks.xml"), nullptr);
    // Puts the right first offset back, so that the second one is the sole fault left. At the
    // packed size it leaves no bytes for the chunks after the first.
    detail::Put32(&pkg[chunks.byte_offset], 12);
    detail::Put32(&pkg[chunks.byte_offset + 4], chunks.packed_size);
    auto q = Open(pkg);
    EXPECT_EQ(q->OpenFile(u"chunks.xml"), nullptr) << "an offset at the packed size";
  }
  {
    // A damaged stream reads nothing.
    Bytes pkg = good;
    pkg[one.byte_offset + one.packed_size / 2] ^= 0x55;
    // Skips the 12-byte offset table and hits the first chunk's stream. The offsets stay valid, so
    // OpenFile succeeds and the damage comes out in Read, which must not hand over the two intact
    // chunks as a partial result.
    pkg[chunks.byte_offset + 12 + 5] ^= 0x55;
    auto p = Open(pkg);
    IReadFile* f = p->OpenFile(u"one.xml");
    ASSERT_NE(f, nullptr);
    Bytes out(3000);
    EXPECT_EQ(f->Read(out.data(), 3000), 0u);
    p->CloseFile(f);
    f = p->OpenFile(u"chunks.xml");
    ASSERT_NE(f, nullptr);
    out.resize(4096 * 3);
    EXPECT_EQ(f->Read(out.data(), 4096 * 3), 0u) << "a failing chunk fails the whole read";
    p->CloseFile(f);
  }
}

TEST(ResPackage, InfoByIndexCutsTheNameToTheBuffer) {
  const Bytes pkg = SmallPackage();
  auto p = Open(pkg);
  ASSERT_TRUE(p->IsOpen());
  EXPECT_EQ(p->GetFileCount(), 22u);
  char16_t name[10];
  // The odd starting value proves that the call really writes the flags.
  uint32_t size = 0, flags = 99;
  ASSERT_TRUE(p->GetFileInfoByIndex(0u, name, 10, &size, nullptr, &flags, nullptr, nullptr));
  // A buffer of 10 holds 9 characters and the terminating zero.
  EXPECT_EQ(std::u16string(name), u"Theme\\def");
  EXPECT_EQ(size, 3000u);
  EXPECT_EQ(flags, kFlagCompressed);
  char16_t whole[64];
  ASSERT_TRUE(p->GetFileInfoByIndex(1u, whole, 64, nullptr, nullptr, &flags, nullptr, nullptr));
  EXPECT_EQ(std::u16string(whole), u"icons\\a.png");
  EXPECT_EQ(flags, 0u);
  EXPECT_FALSE(p->GetFileInfoByIndex(22u, whole, 64, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(ResPackage, AMemoryPackageRefusesEveryWrite) {
  const Bytes pkg = SmallPackage();
  Package p(PackageSource{PackageSource::Kind::kMemory, pkg.data(), nullptr, pkg.size()});
  ASSERT_TRUE(p.IsOpen());
  EXPECT_TRUE(p.IsReadOnly());
  EXPECT_EQ(std::u16string(p.GetPackageName()), u"");
  // The name exists in the package, so the refusals below cannot come from a missing file, and the
  // last two checks can confirm that nothing was changed.
  const char16_t* name = u"icons\\a.png";
  uint32_t packed = 0, flags = 0;
  EXPECT_FALSE(p.AddFile(u"new.xml", u"/nonexistent", 1, 0, &packed, &flags, 0));
  EXPECT_EQ(p.CreateFileForWrite(u"new.xml", 1, 1, 0, 0, 0), nullptr);
  EXPECT_EQ(p.OpenFileToWrite(name), nullptr);
  EXPECT_FALSE(p.RemoveFile(name));
  EXPECT_FALSE(p.IsDirty());
  p.Flush();
  EXPECT_FALSE(p.Defrag(nullptr, nullptr));
  const uint8_t data[1] = {1};
  // The package has no user data, so even a write of zero bytes is refused, while a read of zero
  // bytes succeeds and a read of one fails.
  EXPECT_FALSE(p.WriteFileUserData(name, data, 0));
  EXPECT_EQ(p.GetFileUserDataSize(), 0u);
  uint8_t user[1];
  EXPECT_TRUE(p.ReadFileUserData(name, user, 0));
  EXPECT_FALSE(p.ReadFileUserData(name, user, 1));
  EXPECT_TRUE(p.HasFile(name));
  EXPECT_EQ(ReadAll(p, name), Random(200, 1));
}

TEST(ResPackage, AFilePackageOpensByPathAndNamesIt) {
  // Declared first and so destroyed last, after the package that reads from the directory.
  pavoke::testing::TempDir dir;
  const auto path = dir.path() / "ui.zkmt";
  const Bytes pkg = SmallPackage();
  pavoke::testing::WriteFile(path, std::string(pkg.begin(), pkg.end()));
  const std::u16string wide = pavoke::platform::Utf8ToUtf16(path.string());
  Package p(PackageSource{PackageSource::Kind::kFile, nullptr, wide.c_str(), 0});
  ASSERT_TRUE(p.IsOpen());
  EXPECT_EQ(std::u16string(p.GetPackageName()), wide);
  EXPECT_EQ(ReadAll(p, u"theme\\default\\THEME_DEFAULT.XML"), Prose(3000));
  // A path that does not exist leaves a package that is not open; the constructor itself does not
  // report it.
  const std::u16string missing = wide + u".none";
  EXPECT_FALSE(
      Package(PackageSource{PackageSource::Kind::kFile, nullptr, missing.c_str(), 0}).IsOpen());
}

TEST(ResPackage, TheWriterReplacesAFileOfTheSameNameAndRefusesBadNames) {
  PackageWriter w;
  ASSERT_TRUE(w.AddFile(u"Theme\\a.xml", Text("old"), false));
  ASSERT_TRUE(w.AddFile(u"theme/A.XML", Text("new"), false));
  // A newline ends each name in the name table, so a name containing one would be read back as two
  // and no longer match the entry count.
  EXPECT_FALSE(w.AddFile(u"two\nlines", Text("x"), false));
  EXPECT_FALSE(w.AddFile(u"", Text("x"), false));
  EXPECT_EQ(w.FileCount(), 1u);
  const Bytes pkg = w.Finish();
  auto p = Open(pkg);
  EXPECT_EQ(ReadAll(*p, u"Theme\\a.xml"), Text("new"));
  EXPECT_EQ(std::u16string(p->GetPackageName()), u"");
  // The replacement brings its own spelling along, and lookups by the old one still work because
  // names are folded.
  EXPECT_EQ(p->FileName(0), u"theme/A.XML");
}

}  // namespace
}  // namespace zp
