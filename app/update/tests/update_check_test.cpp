/*
 * Tests the path of an update offer from reply bytes to the state of the update check. Features
 * and Config build the two nested JSON texts, which go straight to ParseUpdateOffer, inside a
 * serialised reply to ParseFeaturesReply, or through the fixture to UpdateCheck::OnReply. The
 * parser tests cover types, duplicates, depth and length limits. The fixture tests cover the sync
 * key, the badge and the about window, with callbacks that record calls in place of the real
 * environment.
 */
#include "app/update/update_check.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace pavoke::app {
namespace {

using Words = std::array<uint32_t, 4>;

// A features text whose "win_config" string holds `config`.
std::string Features(const std::string& config) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("win_config");
  // The writer escapes the quotes in config, so the inner JSON travels as one string value and is
  // parsed separately after the outer text.
  writer.String(config.c_str(), static_cast<rapidjson::SizeType>(config.size()));
  writer.EndObject();
  return buffer.GetString();
}

// `extra` lands after the closing brace of version_new, among the inner root's members, so it has
// to begin with a comma.
std::string Config(Words w, const std::string& extra = "") {
  return "{\"version_new\":{\"version_desc\":\"d\",\"version_joint\":\"j\","
         "\"FileVersionMSHigh\":" +
         std::to_string(w[0]) + ",\"FileVersionMSLow\":" + std::to_string(w[1]) +
         ",\"FileVersionLSHigh\":" + std::to_string(w[2]) +
         ",\"FileVersionLSLow\":" + std::to_string(w[3]) + "}" + extra + "}";
}

// A value of the wrong type leaves its field at the default without spoiling the rest: -1 and
// 4294967296 are not 32-bit unsigned values, so those words stay 0 while the offer is still
// returned. Broken JSON, or a missing or mistyped win_config or version_new, gives no offer at
// all.
TEST(UpdateOffer, ParsesMembersAndKeepsDefaultsForWrongTypes) {
  struct Case {
    const char* name;
    std::string features;
    bool has_offer;
    Words words;
    bool force, reboot;
    std::string url;
  } cases[] = {
      {"full",
       Features(Config({2, 0, 0, 0},
                       ",\"url\":\"http://x/s.exe\",\"md5\":\"ab\","
                       "\"need_force_remind\":true,\"need_reboot\":true")),
       true,
       {2, 0, 0, 0},
       true,
       true,
       "http://x/s.exe"},
      {"negative and text words",
       Features("{\"version_new\":{\"FileVersionMSHigh\":1,\"FileVersionLSLow\":-1,"
                "\"FileVersionLSHigh\":\"3\"}}"),
       true,
       {1, 0, 0, 0},
       false,
       false,
       ""},
      {"largest word",
       Features(Config({4294967295u, 0, 0, 1})),
       true,
       {4294967295u, 0, 0, 1},
       false,
       false,
       ""},
      {"word past 32 bits",
       Features("{\"version_new\":{\"FileVersionMSHigh\":4294967296}}"),
       true,
       {0, 0, 0, 0},
       false,
       false,
       ""},
      {"reboot as a number",
       Features(Config({1, 0, 0, 0}, ",\"need_reboot\":1")),
       true,
       {1, 0, 0, 0},
       false,
       false,
       ""},
      {"url as a number",
       Features(Config({1, 0, 0, 0}, ",\"url\":5")),
       true,
       {1, 0, 0, 0},
       false,
       false,
       ""},
      {"win_config as an object", "{\"win_config\":" + Config({2, 0, 0, 0}) + "}", false},
      {"version_new missing", Features("{\"url\":\"u\"}"), false},
      {"version_new as a string", Features("{\"version_new\":\"2.0\"}"), false},
      {"inner text not JSON", Features("{version_new:"), false},
      {"outer not an object", "[1,2]", false},
      {"empty", "", false},
      {"trailing comma", "{\"win_config\":\"{}\",}", false},
      {"truncated", Features(Config({2, 0, 0, 0})).substr(0, 30), false},
  };
  for (const Case& c : cases) {
    const auto offer = ParseUpdateOffer(c.features);
    ASSERT_EQ(offer.has_value(), c.has_offer) << c.name;
    // Cases without an offer leave their remaining members unset, and these are not compared.
    if (!offer) continue;
    EXPECT_EQ(offer->words(), c.words) << c.name;
    EXPECT_EQ(offer->need_force_remind, c.force) << c.name;
    EXPECT_EQ(offer->need_reboot, c.reboot) << c.name;
    EXPECT_EQ(offer->url, c.url) << c.name;
  }
}

// The first call passes a view that ends before the garbage, so the parser must respect the view's
// length and not read on in the buffer. The second passes the whole string, and text after the
// root object is a parse error.
TEST(UpdateOffer, FeaturesAreReadOnlyWithinTheirLength) {
  const std::string text = Features(Config({3, 1, 0, 0}));
  std::string padded = text + "garbage";
  EXPECT_TRUE(ParseUpdateOffer(std::string_view(padded.data(), text.size())).has_value());
  EXPECT_FALSE(ParseUpdateOffer(padded).has_value());
}

// The reader stores members with emplace, so a later duplicate is ignored even when the first
// value has the wrong type. Here "x" blocks the 7, and the second version_new is not entered, so
// its 3 is not read either.
TEST(UpdateOffer, FirstMemberOfANameCounts) {
  const auto offer = ParseUpdateOffer(
      Features("{\"version_new\":{\"FileVersionMSHigh\":\"x\",\"FileVersionMSHigh\":7},"
               "\"md5\":\"a\",\"md5\":\"b\",\"version_new\":{\"FileVersionMSLow\":3}}"));
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->words(), (Words{0, 0, 0, 0}));
  EXPECT_EQ(offer->md5, "a");
  EXPECT_FALSE(
      ParseUpdateOffer("{\"win_config\":5,\"win_config\":\"" + Config({2, 0, 0, 0}) + "\"}")
          .has_value());
  // Members of the same names deeper down are not the offer's.
  const auto nested = ParseUpdateOffer(
      Features("{\"x\":{\"version_new\":{\"FileVersionMSHigh\":9}},\"version_new\":{\"y\":"
               "{\"FileVersionMSHigh\":8}},\"z\":[{\"md5\":\"c\"}]}"));
  // Only depth 1 and the inside of the root's own version_new are recorded. The 9, the 8 and the
  // "c" all sit at depth 3, so the words stay 0 and md5 stays empty.
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->words(), (Words{0, 0, 0, 0}));
  EXPECT_EQ(nested->md5, "");
}

// The reader stops once the depth passes 64, wherever the nesting sits. In the third text,
// substr(14) strips the opening brace, the win_config key and its colon from Features(offer),
// leaving the quoted value and the final brace to follow the deep member.
TEST(UpdateOffer, DeepOrNulFilledTextIsNoOffer) {
  const std::string open(100000, '['), close(100000, ']');
  const std::string offer = Config({2, 0, 0, 0});
  // Deep where the offer would be, and deep beside a valid offer: the whole text is refused
  // before its nesting can reach the stack.
  const std::string refused[] = {
      open,
      open + close,
      "{\"a\":" + open + close + ",\"win_config\":" + Features(offer).substr(14),
      Features(open),
      Features(open + close),
      Features(offer.substr(0, offer.size() - 1) + ",\"a\":" + open + close + "}"),
      std::string("0\0\0", 3),
      std::string("{\0}", 3),
  };
  for (const std::string& text : refused) {
    EXPECT_FALSE(ParseUpdateOffer(text).has_value()) << text.substr(0, 40);
  }
  // Nesting that real replies could carry is read.
  const std::string deep60 = std::string(60, '[') + std::string(60, ']');
  // The root object and 60 arrays make a depth of 61, within the limit of 64. Dropping the last
  // brace of the offer lets the extra member be added before the object is closed again.
  EXPECT_TRUE(
      ParseUpdateOffer(Features(offer.substr(0, offer.size() - 1) + ",\"a\":" + deep60 + "}"))
          .has_value());
}

// Each text is bounded where it is read: description and version texts cut at the last whole
// character within their limit, an over-long URL or MD5 dropped; swept across each edge.
TEST(UpdateOffer, TextsAreBoundedAtTheirLimits) {
  const std::string cjk = "\xe6\x9b\xb4";        // one 3-byte character
  const std::string emoji = "\xf0\x9f\x98\x80";  // 4 bytes, a surrogate pair in UTF-16
  // Joins whole units for as long as they fit in `bytes`, so the result may be shorter but never
  // ends inside a character. With a limit of 10, the 3-byte character sent as repeat(cjk, 12) is
  // 12 bytes long; the cut at 10 falls inside the fourth character and moves back to 9, which is
  // what repeat(cjk, 10) gives.
  const auto repeat = [](const std::string& unit, size_t bytes) {
    std::string out;
    while (out.size() + unit.size() <= bytes) out += unit;
    return out;
  };
  const size_t desc = kMaxUpdateDescBytes;
  const size_t version = kMaxVersionTextBytes;
  const struct Case {
    const char* member;
    bool nested;
    std::string sent;
    std::string kept;
  } cases[] = {
      {"update_desc", false, std::string(desc - 1, 'a'), std::string(desc - 1, 'a')},
      {"update_desc", false, std::string(desc, 'a'), std::string(desc, 'a')},
      {"update_desc", false, std::string(desc + 1, 'a'), std::string(desc, 'a')},
      {"update_desc", false, std::string(10 << 20, 'a'), std::string(desc, 'a')},
      {"update_desc", false, repeat(cjk, desc + 2), repeat(cjk, desc)},
      {"update_desc", false, "a" + repeat(emoji, desc), "a" + repeat(emoji, desc - 1)},
      {"version_desc", true, std::string(version, 'v'), std::string(version, 'v')},
      {"version_desc", true, std::string(version + 1, 'v'), std::string(version, 'v')},
      // Past the limit, which falls inside a character.
      {"version_joint", true, "12" + repeat(cjk, version), "12" + repeat(cjk, version - 2)},
      {"url", false, std::string(kMaxUpdateUrlBytes, 'u'), std::string(kMaxUpdateUrlBytes, 'u')},
      {"url", false, std::string(kMaxUpdateUrlBytes + 1, 'u'), ""},
      {"md5", false, std::string(kMaxUpdateMd5Bytes, 'f'), std::string(kMaxUpdateMd5Bytes, 'f')},
      {"md5", false, std::string(kMaxUpdateMd5Bytes + 1, 'f'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " of " + std::to_string(c.sent.size()) + " bytes");
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("version_new");
    writer.StartObject();
    writer.Key("FileVersionMSHigh");
    writer.Uint(2);
    // The version texts are read only inside version_new and the other texts only beside it, so
    // each case writes its member at the level where the parser looks for it.
    if (c.nested) {
      writer.Key(c.member);
      writer.String(c.sent.c_str(), static_cast<rapidjson::SizeType>(c.sent.size()));
    }
    writer.EndObject();
    if (!c.nested) {
      writer.Key(c.member);
      writer.String(c.sent.c_str(), static_cast<rapidjson::SizeType>(c.sent.size()));
    }
    writer.EndObject();
    size_t desc_bytes = 0;
    const auto offer = ParseUpdateOffer(Features(buffer.GetString()), &desc_bytes);
    ASSERT_TRUE(offer.has_value());
    // Cutting or dropping a text must not cost the offer its version words.
    EXPECT_EQ(offer->FileVersionMSHigh, 2u);
    const std::map<std::string, std::string> texts = {{"update_desc", offer->update_desc},
                                                      {"version_desc", offer->version_desc},
                                                      {"version_joint", offer->version_joint},
                                                      {"url", offer->url},
                                                      {"md5", offer->md5}};
    // Compared with == inside EXPECT_TRUE so that a failure prints a size and not texts of up to
    // 10 MiB.
    EXPECT_TRUE(texts.at(c.member) == c.kept) << texts.at(c.member).size() << " bytes kept";
    // The size reported is that of the text as sent, before the cut: the 10 MiB case gives
    // 10485760 although far less is kept. Without an update_desc it is 0.
    EXPECT_EQ(desc_bytes, std::string(c.member) == "update_desc" ? c.sent.size() : 0u);
  }
}

// The reply's bytes are read where they arrive: the event then holds the offer, not the text.
TEST(UpdateOffer, TheRepliesEventHoldsTheOfferWithoutTheFeaturesText) {
  pavoke::update::GetKBFeaturesRsp rsp;
  rsp.set_synckey(3);
  rsp.set_features(Features(Config(
      {4, 0, 0, 0}, ",\"update_desc\":\"" + std::string(kMaxUpdateDescBytes * 4, 'x') + "\"")));
  const std::string bytes = rsp.SerializeAsString();
  // ParseFeaturesReply returns an object made with new, which the caller has to own.
  std::unique_ptr<QueryUpdateInfoResp> reply(
      ParseFeaturesReply(bytes.data(), static_cast<int32_t>(bytes.size())));
  EXPECT_EQ(reply->rsp.synckey(), 3u);
  EXPECT_FALSE(reply->rsp.has_features());
  // Marks the features as already examined, so that OnReply takes the stored offer and does not
  // parse the cleared field.
  ASSERT_TRUE(reply->offer_read);
  ASSERT_TRUE(reply->offer.has_value());
  EXPECT_EQ(reply->offer->update_desc.size(), kMaxUpdateDescBytes);
  EXPECT_EQ(reply->offer->FileVersionMSHigh, 4u);
}

TEST(UpdateOffer, VersionsCompareAsTuples) {
  struct Case {
    Words offered, installed;
    bool newer;
  } cases[] = {
      {{1, 1, 5, 0}, {1, 2, 0, 0}, false},  // no downgrade offered as an update
      {{2, 0, 0, 0}, {1, 9, 9, 9}, true},  {{1, 2, 0, 0}, {1, 2, 0, 0}, false},
      {{1, 2, 0, 1}, {1, 2, 0, 0}, true},  {{0, 0, 0, 1}, {0, 0, 0, 0}, true},
      {{1, 0, 0, 0}, {1, 0, 0, 1}, false}, {{4294967295u, 0, 0, 0}, {1, 0, 0, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.offered, c.installed), c.newer);
}

// Drives an UpdateCheck whose callbacks write to the fixture's own members. Those members are
// declared before `check`, so they exist before it is built and outlive it.
class UpdateCheckTest : public ::testing::Test {
 protected:
  UpdateCheckTest()
      : check({[this](const std::string& r) { requests.push_back(r); },
               [this] { return installed; }, [this] { ++about_shown; }}) {
    // The badge is a static shared by the whole process, so a value left by an earlier test would
    // otherwise show up here.
    UpdateCheck::Badge() = false;
  }
  // offer_read stays false, so OnReply parses the features itself. The reply lives on the stack,
  // which works because OnReply does not take ownership of its parameter.
  void Reply(const std::string& features, uint64_t synckey) {
    QueryUpdateInfoResp reply;
    reply.rsp.set_features(features);
    reply.rsp.set_synckey(synckey);
    check.OnReply(&reply);
  }

  std::vector<std::string> requests;
  Words installed{1, 9, 9, 9};
  int about_shown = 0;
  UpdateCheck check;
};

TEST_F(UpdateCheckTest, QueryCarriesTypeAndSyncKeyOnlyWhenReady) {
  check.Query(false);
  EXPECT_TRUE(requests.empty());
  check.Query(true);
  // The expected string below needs its explicit length of 4, since it ends in a zero byte that
  // would otherwise end the literal early.
  ASSERT_EQ(requests.size(), 1u);
  // type = Keyboard (2), synckey = 0.
  EXPECT_EQ(requests[0], std::string("\x08\x02\x10\x00", 4));
  // The text holds no offer, yet the key 77 must appear in the next request, because OnReply
  // stores the key before it looks at the offer.
  Reply("not json", 77);
  check.Query(true);
  pavoke::update::GetKBFeaturesReq req;
  ASSERT_TRUE(req.ParseFromString(requests[1]));
  EXPECT_EQ(req.synckey(), 77u);
  check.ResetSyncKey();
  check.Query(true);
  ASSERT_TRUE(req.ParseFromString(requests[2]));
  EXPECT_EQ(req.synckey(), 0u);
}

TEST_F(UpdateCheckTest, ForcedNewerOfferOpensAboutAndSetsBadgeOnce) {
  const std::string features = Features(Config({2, 0, 0, 0}, ",\"need_force_remind\":true"));
  Reply(features, 5);
  EXPECT_TRUE(check.update_available());
  EXPECT_TRUE(UpdateCheck::Badge());
  EXPECT_EQ(about_shown, 1);
  EXPECT_EQ(check.info().words(), (Words{2, 0, 0, 0}));

  UpdateCheck::Badge() = false;  // the user opened the about entry
  Reply(features, 6);
  EXPECT_TRUE(check.update_available());
  EXPECT_FALSE(UpdateCheck::Badge());  // same offer: the badge stays cleared
  EXPECT_EQ(about_shown, 2);
}

TEST_F(UpdateCheckTest, OfferEqualToInstalledIsNoUpdateAndLeavesBadge) {
  // The callback reads this when the reply is handled, so it has to be set before Reply.
  installed = {2, 0, 0, 0};
  Reply(Features(Config({2, 0, 0, 0})), 1);
  EXPECT_FALSE(check.update_available());
  EXPECT_FALSE(UpdateCheck::Badge());
  EXPECT_EQ(about_shown, 0);
}

TEST_F(UpdateCheckTest, ReplyWithoutOfferChangesOnlyTheSyncKey) {
  Reply(Features(Config({2, 0, 0, 0})), 3);
  ASSERT_TRUE(check.update_available());
  Reply("{\"win_config\":{}}", 9);
  EXPECT_EQ(check.sync_key(), 9u);
  EXPECT_TRUE(check.update_available());
  EXPECT_EQ(check.info().words(), (Words{2, 0, 0, 0}));
}

// The first reply is too deep in the outer text, the second in the inner one. Both are refused as
// offers, but their sync keys are still taken, ending at 5.
TEST_F(UpdateCheckTest, DeepRepliesKeepTheDefaults) {
  const std::string open(100000, '[');
  Reply(open, 4);
  Reply(Features(open), 5);
  EXPECT_EQ(check.sync_key(), 5u);
  EXPECT_FALSE(check.update_available());
  EXPECT_FALSE(UpdateCheck::Badge());
  EXPECT_EQ(check.info().words(), (Words{0, 0, 0, 0}));
  EXPECT_EQ(check.info().url, "");
}

TEST_F(UpdateCheckTest, BrokenReplyBytesKeepWhatParsed) {
  // synckey 42 followed by a truncated length-delimited field.
  const char bytes[] = {0x10, 42, 0x0a, 0x7f, 'x'};
  // The last field announces 0x7f, that is 127 bytes, but only one follows. Parsing fails there,
  // and the key read before it is kept.
  std::unique_ptr<QueryUpdateInfoResp> reply(ParseFeaturesReply(bytes, sizeof(bytes)));
  EXPECT_EQ(reply->rsp.synckey(), 42u);
  // Null data skips the parse and still gives a valid parameter, whose default key of 0 replaces
  // the stored one.
  std::unique_ptr<QueryUpdateInfoResp> empty(ParseFeaturesReply(nullptr, 0));
  check.OnReply(empty.get());
  EXPECT_EQ(check.sync_key(), 0u);
  // A null parameter fails the cast and is ignored.
  check.OnReply(nullptr);
}

}  // namespace
}  // namespace pavoke::app
