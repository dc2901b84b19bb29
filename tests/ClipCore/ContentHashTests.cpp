#include <gtest/gtest.h>

#include <set>

#include "ClipCore/ContentHash.h"
#include "ClipCore/UUIDv7.h"
#include "Platform/Base/Crypto.h"

using namespace morvelt::clip;
namespace crypto = morvelt::crypto;

namespace {

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

crypto::Digest digestOf(std::string_view s) { return crypto::sha256(s); }

}  // namespace

TEST(ContentHash, TextClassHashesDomainZeroAndText) {
  using namespace std::string_literals;
  EXPECT_EQ(ContentHash::canonical(CapturedContent(ClipKind::text, {}, "abc")), digestOf("text\0abc"s));
  // Same words as plain text, rich text or HTML make one item.
  const CapturedContent plain(ClipKind::text, {{"public.utf8-plain-text", 0, bytes("abc")}}, "abc");
  const CapturedContent rich(ClipKind::rtf, {{"public.rtf", 0, bytes("{\\rtf1 abc}")}}, "abc");
  EXPECT_EQ(ContentHash::canonical(plain), ContentHash::canonical(rich));
  // Empty canonical text and no text with no representation hash alike.
  EXPECT_EQ(ContentHash::canonical(CapturedContent(ClipKind::text, {}, "")),
            ContentHash::canonical(CapturedContent(ClipKind::html, {}, std::nullopt)));
  EXPECT_EQ(ContentHash::canonical(CapturedContent(ClipKind::text, {}, "")), digestOf("text\0"s));
  // Equal payload bytes of another class differ.
  const CapturedContent image(ClipKind::image, {{"public.png", 0, bytes("abc")}}, std::nullopt);
  EXPECT_NE(ContentHash::canonical(image), ContentHash::canonical(CapturedContent(ClipKind::text, {}, "abc")));
  EXPECT_EQ(ContentHash::canonical(image), digestOf("image\0abc"s));
}

TEST(ContentHash, ImageAndFilePayloads) {
  using namespace std::string_literals;
  const CapturedContent both(ClipKind::image, {{"public.tiff", 0, bytes("TIFF")}, {"public.png", 1, bytes("PNG")}},
                             std::nullopt);
  EXPECT_EQ(ContentHash::canonical(both), digestOf("image\0PNG"s));
  const CapturedContent tiffOnly(ClipKind::image, {{"public.tiff", 0, bytes("TIFF")}}, std::nullopt);
  EXPECT_EQ(ContentHash::canonical(tiffOnly), digestOf("image\0TIFF"s));

  const CapturedRep a{"public.file-url", 0, bytes("file:///b.txt")};
  const CapturedRep b{"public.file-url", 1, bytes("file:///a.txt")};
  const auto ab = ContentHash::canonical(CapturedContent(ClipKind::fileURL, {a, b}, std::nullopt));
  EXPECT_EQ(ab, ContentHash::canonical(CapturedContent(ClipKind::fileURL, {b, a}, std::nullopt)));
  EXPECT_EQ(ab, digestOf("file\0file:///a.txt\nfile:///b.txt"s));

  // No file address: the first representation by item index, then type.
  const CapturedContent promise(
      ClipKind::filePromise,
      {{"public.zzz", 1, bytes("late")}, {"public.bbb", 0, bytes("second")}, {"public.aaa", 0, bytes("first")}},
      std::nullopt);
  EXPECT_EQ(ContentHash::canonical(promise), digestOf("file\0first"s));

  // Ill-formed UTF-8 in an address becomes U+FFFD (EF BF BD).
  const CapturedRep bad{"public.file-url", 0, Bytes{'f', 0xFF, 'x'}};
  EXPECT_EQ(ContentHash::canonical(CapturedContent(ClipKind::fileURL, {bad}, std::nullopt)),
            digestOf("file\0f\xEF\xBF\xBDx"s));
}

TEST(ContentHash, RedactionNoncesDiffer) { EXPECT_NE(ContentHash::redactionNonce(), ContentHash::redactionNonce()); }

TEST(UUIDv7, TimestampCounterAndLayout) {
  UUIDv7::Generator gen(0);
  const std::uint64_t t = 1'700'000'000'000;
  EXPECT_EQ(UUIDv7::text(gen.next(t)).substr(0, 18), "018bcfe5-6800-7000");
  EXPECT_EQ(UUIDv7::text(gen.next(t)).substr(0, 18), "018bcfe5-6800-7001");
  // The clock went back: the timestamp stays, the counter rises.
  const auto back = gen.next(1'699'999'999'000);
  EXPECT_EQ(UUIDv7::text(back).substr(0, 18), "018bcfe5-6800-7002");
  EXPECT_EQ(UUIDv7::milliseconds(back), gen.lastMilliseconds());

  UUIDv7::Generator burst;
  std::string previous;
  std::set<std::string> seen;
  for (int i = 0; i < 4096; ++i) {
    const auto text = UUIDv7::text(burst.next(t));
    EXPECT_GT(text, previous);
    previous = text;
    seen.insert(text);
    const char variant = text[19];
    EXPECT_TRUE(variant == '8' || variant == '9' || variant == 'a' || variant == 'b') << text;
  }
  EXPECT_EQ(seen.size(), 4096u);
  EXPECT_EQ(previous.substr(0, 18), "018bcfe5-6800-7fff");
  const auto next = UUIDv7::text(burst.next(t));
  EXPECT_EQ(next.substr(0, 18), "018bcfe5-6801-7000");
  EXPECT_EQ(next.size(), 36u);
  EXPECT_EQ(next[14], '7');
}
