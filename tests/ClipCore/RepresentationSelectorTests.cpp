/*
 * Puts items on an in-memory pasteboard and checks what the selector makes of them: the kind, the
 * stored representations with their item index, the search text, the preview, the thumbnail and
 * the size. The fixture's select() declares the items and hands the board's live handles to the
 * selector, so the data is read only when the selector asks for it. The board logs those reads,
 * which lets tests prove that a losing type was never fetched. Kind and text are chosen
 * separately, so one capture can take its kind from one type and its text from another.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ClipCore/RepresentationSelector.h"
#include "ImageFixtures.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"
#include "support/TempHome.h"

namespace morvelt::clip {
namespace {

using Pair = std::pair<std::string, Bytes>;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
Pair pair(const char* type, std::string_view data) { return {type, bytes(data)}; }

class Selector : public ::testing::Test {
 protected:
  // The items go through the board and not straight to the selector, so that each fetch of data is
  // logged for readTypes().
  std::optional<CapturedContent> select(std::vector<PasteboardWriteItem> items) {
    board.declare(std::move(items));
    return selector.select(board.items());
  }
  std::vector<std::string> readTypes() const {
    std::vector<std::string> types;
    for (const auto& r : board.reads()) types.push_back(r.type);
    return types;
  }
  // Reduces a capture to type and item index, for tests where the stored bytes are long or
  // produced by a conversion.
  static std::vector<std::pair<std::string, std::int64_t>> shape(const CapturedContent& c) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& rep : c.reps) out.emplace_back(rep.uti, rep.itemIndex);
    return out;
  }

  // Must stay above selector: members are built in declaration order, and the selector is built
  // from this one.
  RichTextExtractor decoder;
  RepresentationSelector selector{decoder};
  InMemoryPasteboard board;
};

TEST_F(Selector, NothingWorthStoring) {
  EXPECT_EQ(select({}), std::nullopt);
  EXPECT_EQ(select({{pair("dyn.ah62d4rv4gu8y", "x"), pair("CorePasteboardFlavorType 0x54455854", "x"),
                     pair("com.microsoft.ole.source.foo", "x"), pair("NSStringPboardType", "x")}}),
            std::nullopt);
  // Unwanted types are dropped by name alone, before any data is fetched.
  EXPECT_TRUE(readTypes().empty());
}

TEST_F(Selector, PlainText) {
  auto c = select({{pair("public.utf8-plain-text", "hello")}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ClipKind::text);
  EXPECT_EQ(c->reps, (std::vector<CapturedRep>{{"public.utf8-plain-text", 0, bytes("hello")}}));
  EXPECT_EQ(c->canonicalText, "hello");
  EXPECT_EQ(c->previewText, "hello");
  EXPECT_EQ(c->byteSize, 5);

  // Another plain-text type is found by conformance; bytes that are not UTF-8 give no text
  // but are still stored.
  c = select({{pair("public.utf16-plain-text", "abc")}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->canonicalText, "abc");
  // The three bytes ff fe 61 are not valid UTF-8, because ff never occurs in it.
  c = select({{pair("public.utf16-plain-text", "\xff\xfe\x61")}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->reps.size(), 1u);
  EXPECT_EQ(c->canonicalText, std::nullopt);
}

TEST_F(Selector, RichTextWinsAndLosersAreNeverRead) {
  // HTML comes first on the item, yet RTF sets the kind. The plain text differs from the RTF by
  // its "!", which shows that the search text comes from the plain type when there is one.
  auto c = select({{pair("public.html", "<b>bold</b>"), pair("public.rtf", R"({\rtf1 bold})"),
                    pair("public.utf8-plain-text", "bold!")}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ClipKind::rtf);
  EXPECT_EQ(shape(*c),
            (std::vector<std::pair<std::string, std::int64_t>>{{"public.rtf", 0}, {"public.utf8-plain-text", 0}}));
  EXPECT_EQ(c->canonicalText, "bold!");
  EXPECT_EQ(readTypes(), (std::vector<std::string>{"public.rtf", "public.utf8-plain-text"}));

  // With no plain type beside it, the text has to come from decoding the rich data.
  c = select({{pair("com.apple.flat-rtfd", R"(rtfd{\rtf1 flat})")}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ClipKind::rtf);
  EXPECT_EQ(c->canonicalText, "flat");
}

TEST_F(Selector, HTMLIsParsedUpToItsLimit) {
  const std::string body = "<p>text</p>";
  // Pads the 11 bytes of markup with spaces to exactly htmlLimit, which is still parsed. One more
  // space takes it over the limit: the HTML is kept and sets the kind, but gives no text.
  std::string limit = body + std::string(RepresentationSelector::htmlLimit - body.size(), ' ');
  auto c = select({{pair("public.html", limit)}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ClipKind::html);
  EXPECT_EQ(c->canonicalText, "text");
  limit.push_back(' ');
  c = select({{pair("public.html", limit)}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ClipKind::html);
  EXPECT_EQ(c->canonicalText, std::nullopt);
}

TEST_F(Selector, Images) {
  // A TIFF that decodes is stored as PNG, and originalImageUTI remembers what it was. That field
  // stays empty when no conversion took place, as the broken TIFF below shows.
  const auto tiff = testing::encodedImage(640, 480, "tiff");
  auto c = select({{{"public.tiff", tiff}}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ClipKind::image);
  EXPECT_EQ(shape(*c), (std::vector<std::pair<std::string, std::int64_t>>{{"public.png", 0}}));
  EXPECT_EQ(testing::decoded(c->reps[0].data).format, "png");
  EXPECT_EQ(c->originalImageUTI, "public.tiff");
  ASSERT_TRUE(c->thumbnail);
  EXPECT_FALSE(c->thumbnail->empty());

  // A TIFF that does not decode is kept as it came.
  c = select({{pair("public.tiff", "broken")}});
  ASSERT_TRUE(c);
  EXPECT_EQ(shape(*c), (std::vector<std::pair<std::string, std::int64_t>>{{"public.tiff", 0}}));
  EXPECT_EQ(c->originalImageUTI, std::nullopt);
  EXPECT_EQ(c->thumbnail, std::nullopt);

  // The thumbnail comes from the first image that makes one; the source address is not stored.
  const auto png = testing::encodedImage(64, 48, "png");
  // Both items keep their image, even the broken one at index 0. The caption is stored as HTML and
  // also gives the search text.
  c = select({{pair("public.png", "broken")},
              {{"public.png", png},
               pair("public.html", "<p>caption</p>"),
               pair("org.chromium.source-url", "https://example.org/pic")}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ClipKind::image);
  EXPECT_EQ(shape(*c), (std::vector<std::pair<std::string, std::int64_t>>{
                           {"public.png", 0}, {"public.png", 1}, {"public.html", 1}}));
  EXPECT_TRUE(c->thumbnail);
  EXPECT_EQ(c->canonicalText, "caption");
  EXPECT_EQ(c->sourceURL, "https://example.org/pic");
  // An image slot also takes any other image type by conformance.
  c = select({{pair("com.compuserve.gif", "GIF89a")}});
  ASSERT_TRUE(c);
  EXPECT_EQ(shape(*c), (std::vector<std::pair<std::string, std::int64_t>>{{"com.compuserve.gif", 0}}));
}

TEST_F(Selector, Files) {
  morvelt::testing::TempHome home;
  const auto folder = home.root() / "Documents";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "notes one.txt") << "x";
  std::ofstream(folder / "b.txt") << "y";
  // The space is percent-encoded in the address but plain in the file's name on disk, so the
  // selector must decode the path before it can find the file and before it makes the text.
  auto c = select({{pair("public.file-url", "file://" + (folder / "notes%20one.txt").string())},
                   {pair("public.file-url", "file://" + (folder / "b.txt").string())}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ClipKind::fileURL);
  EXPECT_EQ(shape(*c), (std::vector<std::pair<std::string, std::int64_t>>{{"public.file-url", 0},
                                                                          {"com.morvelt.file-bookmark", 0},
                                                                          {"public.file-url", 1},
                                                                          {"com.morvelt.file-bookmark", 1}}));
  // Each file gives its name and the name of its folder, one line per item.
  EXPECT_EQ(c->canonicalText, "notes one.txt Documents\nb.txt Documents");
  // Only the two addresses, representations 0 and 2, count towards the size; the bookmarks added
  // by the selector do not.
  EXPECT_EQ(c->byteSize, static_cast<std::int64_t>(c->reps[0].data.size() + c->reps[2].data.size()));

  // A missing file has no reference but is still a file.
  c = select({{pair("public.file-url", "file:///no/such/file.txt")}});
  ASSERT_TRUE(c);
  EXPECT_EQ(shape(*c), (std::vector<std::pair<std::string, std::int64_t>>{{"public.file-url", 0}}));
  // The text is made from the address alone, so it does not need the file to exist.
  EXPECT_EQ(c->canonicalText, "file.txt such");
}

TEST_F(Selector, TextIsAlwaysValidUTF8WithoutNUL) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::vector<PasteboardWriteItem> items;
    ClipKind kind;
    std::optional<std::string> text;
  };
  // The byte ed opens a three-byte sequence and ff never occurs in UTF-8, so neither name can
  // become text. The s suffix on the literals with \0 keeps the whole string; without it the text
  // would end at the NUL.
  const Case cases[] = {
      // A file address whose names percent-decode to bytes that are no text gives none, and
      // the next source of the item gives it instead.
      {"undecodable name", {{pair("public.file-url", "r:%ed")}}, ClipKind::fileURL, std::nullopt},
      {"NUL in a name", {{pair("public.file-url", "file:///tmp/a%00b")}}, ClipKind::fileURL, std::nullopt},
      {"address after an undecodable file",
       {{pair("public.file-url", "file:///tmp/%ff"), pair("public.url", "https://example.org")}},
       ClipKind::fileURL,
       "https://example.org"},
      {"plain text with NUL", {{pair("public.utf8-plain-text", "a\0b"s)}}, ClipKind::text, std::nullopt},
      {"plain text with NUL, then HTML",
       {{pair("public.html", "<p>shown</p>"), pair("public.utf8-plain-text", "a\0b"s)}},
       ClipKind::html,
       "shown"},
      {"an address with NUL", {{pair("public.url", "https://a\0b"s)}}, ClipKind::url, std::nullopt},
  };
  for (const auto& c : cases) {
    auto content = select(c.items);
    ASSERT_TRUE(content) << c.name;
    EXPECT_EQ(content->kind, c.kind) << c.name;
    EXPECT_EQ(content->canonicalText, c.text) << c.name;
    // Preview and search text must be present or absent together.
    EXPECT_EQ(content->previewText.has_value(), c.text.has_value()) << c.name;
  }
  // The decoded path holds a NUL. As a C string it would end there and name /etc, another path
  // than the one in the address, so no reference may be made.
  EXPECT_EQ(RepresentationSelector::fileReference("file:///etc%00/passwd"), std::nullopt);
}

TEST_F(Selector, KindsOfTheRemainingTypes) {
  struct Case {
    const char* name;
    std::vector<PasteboardWriteItem> items;
    ClipKind kind;
    std::optional<std::string> text;
  };
  // Kind and text follow different orders. An address with text beside it is of kind url, but its
  // text is "Example". In the last case the second item's image sets the kind, while the text "x
  // tmp" comes from the file in the first item.
  const Case cases[] = {
      {"address with text",
       {{pair("public.url", "https://example.org"), pair("public.utf8-plain-text", "Example")}},
       ClipKind::url,
       "Example"},
      {"address alone", {{pair("public.url", "https://example.org")}}, ClipKind::url, "https://example.org"},
      {"colour", {{pair("com.apple.cocoa.pasteboard.color", "rgb")}}, ClipKind::color, std::nullopt},
      {"promise",
       {{pair("com.apple.pasteboard.promised-file-content-type", "public.jpeg")}},
       ClipKind::filePromise,
       std::nullopt},
      {"file beats promise",
       {{pair("public.file-url", "file:///tmp/x"), pair("com.apple.pasteboard.promised-file-content-type", "x")}},
       ClipKind::fileURL,
       "x tmp"},
      {"image beats file",
       {{pair("public.file-url", "file:///tmp/x")}, {pair("public.jpeg", "jpeg")}},
       ClipKind::image,
       "x tmp"},
  };
  for (const auto& c : cases) {
    auto content = select(c.items);
    ASSERT_TRUE(content) << c.name;
    EXPECT_EQ(content->kind, c.kind) << c.name;
    EXPECT_EQ(content->canonicalText, c.text) << c.name;
    EXPECT_EQ(content->previewText.has_value(), c.text.has_value()) << c.name;
  }
}

TEST_F(Selector, Candidates) {
  using V = std::vector<std::string>;
  // Both link types are present here, and then they and the PDF are dropped. With only ObjectLink,
  // as in the next list, the link and the PDF stay and just the dyn. type goes.
  const V word{"public.utf8-plain-text", "com.microsoft.ObjectLink", "com.microsoft.Link-Source", "com.adobe.pdf",
               "public.rtf"};
  EXPECT_EQ(RepresentationSelector::candidates(word), (V{"public.utf8-plain-text", "public.rtf"}));
  const V oneLink{"com.microsoft.ObjectLink", "com.adobe.pdf", "dyn.x", "public.rtf"};
  EXPECT_EQ(RepresentationSelector::candidates(oneLink),
            (V{"com.microsoft.ObjectLink", "com.adobe.pdf", "public.rtf"}));
  // Priority order decides, not the item's order; unknown types never win by conformance.
  EXPECT_EQ(RepresentationSelector::winner(RepresentationSelector::imagePriority, V{"public.tiff", "public.png"}, true,
                                           std::nullopt),
            "public.png");
  // The last argument is the type to conform to. The unknown type comes first and is passed over
  // for the one that is known to conform.
  EXPECT_EQ(RepresentationSelector::winner(RepresentationSelector::plainPriority,
                                           V{"image/x-unknown", "public.plain-text"}, false, "public.plain-text"),
            "public.plain-text");
  // A web address must not fill the file slot, and without a type to conform to only listed types
  // can win.
  EXPECT_EQ(RepresentationSelector::winner(RepresentationSelector::filePriority, V{"public.url"}, false, std::nullopt),
            std::nullopt);
}

TEST_F(Selector, LongTextsAreCappedAndPreviewed) {
  // Each "слово " takes 11 bytes, five two-byte letters and a space, so the loop stops at 23,832
  // words or 262,152 bytes. A cut at exactly 262,144 would fall inside the second letter of the
  // last word; the bounds below leave room to step back to a whole character.
  std::string text;
  while (text.size() < 262'144) text += "слово ";
  auto c = select({{pair("public.utf8-plain-text", text)}, {pair("public.utf8-plain-text", "tail")}});
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->canonicalText);
  EXPECT_LE(c->canonicalText->size(), 262'144u);
  EXPECT_GT(c->canonicalText->size(), 262'140u);
  ASSERT_TRUE(c->previewText);
  // The preview is measured in graphemes and not in bytes, so Cyrillic text gets as many visible
  // characters as Latin text.
  EXPECT_EQ(unicode::graphemeCount(*c->previewText), 512u);
}

TEST_F(Selector, AListOfAddressesKeepsItsFirstItemsAndTheRestAsText) {
  // 20,000 addresses, one item each: the first thousand are kept as addresses, the rest give
  // their text until it is full, and the items past that are not even read.
  std::vector<PasteboardWriteItem> items;
  // Joined by newlines, all the addresses would take 508,889 bytes. A text of 262,144 bytes is
  // full soon after item 10,500, so item 5000 is still found in it, while the last thousands need
  // no read.
  for (int i = 0; i < 20'000; ++i) items.push_back({pair("public.url", "https://example.org/" + std::to_string(i))});
  auto c = select(std::move(items));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->kind, ClipKind::url);
  ASSERT_EQ(c->reps.size(), RepresentationSelector::itemLimit);
  // Index 999 is the last of the first thousand, so the items kept are the leading ones and their
  // indexes are unchanged.
  EXPECT_EQ(c->reps.back(), (CapturedRep{"public.url", 999, bytes("https://example.org/999")}));
  ASSERT_TRUE(c->canonicalText);
  EXPECT_TRUE(c->canonicalText->starts_with("https://example.org/0\nhttps://example.org/1\n"));
  EXPECT_NE(c->canonicalText->find("\nhttps://example.org/5000\n"), std::string::npos);
  EXPECT_LE(c->canonicalText->size(), static_cast<std::size_t>(RepresentationSelector::textCapBytes));
  EXPECT_LT(board.reads().size(), 20'000u);
}

}  // namespace
}  // namespace morvelt::clip
