/*
 * Pins the binary model format, first with bytes assembled by hand and then with trained models
 * sent through encode, decode and a file on disk. A file holds the magic "MVTM", a version and a
 * language count, then one block for each language with a four-byte tag, the alphabet size, the
 * entry count and the entries. Content the format does not allow comes back as an error value
 * whose printed text is compared exactly, while file system failures are thrown. Changing the byte
 * layout or a message therefore breaks tests here.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "LayoutCore/NGramModelSet.h"
#include "support/TempFolder.h"

using namespace morvelt::layout;

namespace {

// Builds model-file bytes field by field.
struct Bytes {
  // The builder calls return a reference to the same object, so reading data at the end of a chain
  // copies the bytes out before the temporary builder goes away.
  std::string data;
  Bytes& raw(std::string_view s) {
    data += s;
    return *this;
  }
  // Little-endian, independent of the machine's own byte order: 258 is written as 02 01 00 00.
  Bytes& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Bytes& header(std::uint32_t languages) { return raw("MVTM").u32(1).u32(languages); }
  // The tag is written as given, without padding, so callers must pass four bytes. They build it
  // with an explicit length because a string made from a plain literal would stop at the first
  // zero.
  Bytes& block(std::string_view tag4, std::uint32_t alphabet, std::uint32_t entries) {
    return raw(tag4).u32(alphabet).u32(entries);
  }
  Bytes& entry(std::string_view key, std::uint32_t count) {
    // The length prefix is one byte and counts bytes, not characters, so a key can have at most
    // 255 of them.
    data.push_back(static_cast<char>(key.size()));
    return raw(key).u32(count);
  }
};

std::string decodeError(const std::string& bytes) {
  const auto result = NGramModelSet::decode(bytes);
  // Wrongly accepted bytes give "decoded", which no row expects, so the row fails with a readable
  // text instead of reading an error that is not there.
  return result ? "decoded" : result.error().describe();
}

NGramModelSet trainedSet() {
  NGramModelSet set;
  set.models.emplace(LanguageTag::uk, NGramModel::train("привіт світ пʼять ґанок", LanguageTag::uk));
  set.models.emplace(LanguageTag::ru, NGramModel::train("привет мир", LanguageTag::ru));
  set.models.emplace(LanguageTag::en, NGramModel::train("hello world", LanguageTag::en));
  return set;
}

}  // namespace

TEST(ModelFile, FailuresPrintAsTheApplicationShowsThem) {
  // Two start marks and the letter "a", one whole trigram. The literal is split because "a" is a
  // hex digit and would otherwise be swallowed by the escape before it, giving 0x2A.
  const std::string ab =
      "\x02\x02"
      "a";
  struct Row {
    const char* what;
    std::string bytes;
    std::string printed;
  };
  // The numbers in truncated are the bytes needed and the bytes left: "MVT" leaves 3 of 4, and a
  // count cut in half leaves 2 of 4. The order of the checks shows too: the version 2 bytes end
  // right after the version, yet the version is reported and not the missing language count. The
  // alphabet size counts distinct letters without the marks, so "abb" and "ba" plus an end mark
  // make 2, and a header that says 3 is refused.
  const Row rows[] = {
      {"empty", "", "truncated(4, 0)"},
      {"three bytes", "MVT", "truncated(4, 3)"},
      {"wrong magic", "MVTX\x01\0\0\0", "notAModelFile"},
      {"version 2", Bytes{}.raw("MVTM").u32(2).data, "unsupportedFormat(found: 2, supported: 1)"},
      {"no languages", Bytes{}.header(0).data, "inconsistent(\"language count 0\")"},
      {"64 languages", Bytes{}.header(64).data, "inconsistent(\"language count 64\")"},
      {"upper-case tag", Bytes{}.header(1).block(std::string("EN\0\0", 4), 1, 1).entry(ab, 1).data,
       "inconsistent(\"unknown language tag\")"},
      {"no trigrams", Bytes{}.header(1).block(std::string("en\0\0", 4), 1, 0).data, "untrained"},
      {"stops inside a count",
       Bytes{}.header(1).block(std::string("en\0\0", 4), 1, 1).raw("\x03").raw(ab).raw(std::string("\x01\x00", 2)).data,
       "truncated(4, 2)"},
      {"key not UTF-8",
       Bytes{}
           .header(1)
           .block(std::string("en\0\0", 4), 1, 1)
           .entry("\xC3\x28"
                  "a",
                  1)
           .data,
       "inconsistent(\"trigram key is not UTF-8\")"},
      {"duplicate key", Bytes{}.header(1).block(std::string("en\0\0", 4), 1, 2).entry(ab, 1).entry(ab, 2).data,
       "inconsistent(\"duplicate trigram " + ab + "\")"},
      {"alphabet says 3",
       Bytes{}.header(1).block(std::string("en\0\0", 4), 3, 2).entry("abb", 1).entry("ba\x03", 1).data,
       "inconsistent(\"en: header says 3 characters, entries contain 2\")"},
      {"one letter says 2", Bytes{}.header(1).block(std::string("en\0\0", 4), 2, 1).entry(ab, 1).data,
       "inconsistent(\"en: header says 2 characters, entries contain 1\")"},
      {"tag twice",
       Bytes{}
           .header(2)
           .block(std::string("en\0\0", 4), 1, 1)
           .entry(ab, 1)
           .block(std::string("en\0\0", 4), 1, 1)
           .entry(ab, 1)
           .data,
       "inconsistent(\"en appears twice\")"},
      {"trailing byte", Bytes{}.header(1).block(std::string("en\0\0", 4), 1, 1).entry(ab, 1).raw("x").data,
       "inconsistent(\"1 trailing bytes\")"},
  };
  for (const Row& row : rows) EXPECT_EQ(decodeError(row.bytes), row.printed) << row.what;
}

TEST(ModelFile, ReaderAcceptsAnyOrderLooseTagsAndEmptyKeys) {
  const std::string bytes = Bytes{}
                                .header(1)
                                .block(std::string("en\0Z", 4), 2, 3)  // bytes after the first zero are not read
                                .entry("ba\x03", 2)
                                .entry("", 5)
                                .entry(
                                    "\x02\x02"
                                    "b",
                                    1)
                                .data;
  const auto set = NGramModelSet::decode(bytes);
  ASSERT_TRUE(set) << set.error().describe();
  const NGramModel& en = set->models.at(LanguageTag::en);
  EXPECT_EQ(en.language(), LanguageTag::en);
  // The letters are a and b; the marks and the empty key add none, so the header's 2 is right.
  EXPECT_EQ(en.alphabetSize(), 2);
  // The file stores no contexts. They are rebuilt from the keys without their last character, so
  // the empty key adds its 5 to the empty context and "ba" plus the end mark adds 2 to "ba".
  EXPECT_EQ(en.contexts().at(""), 5);
  EXPECT_EQ(en.contexts().at("ba"), 2);
  EXPECT_EQ(en.trigrams().size(), 3u);
}

TEST(ModelFile, TrainedModelsSurviveARoundTrip) {
  const NGramModelSet set = trainedSet();
  const auto bytes = set.encoded();
  ASSERT_TRUE(bytes);
  const auto decoded = NGramModelSet::decode(*bytes);
  ASSERT_TRUE(decoded) << decoded.error().describe();
  EXPECT_EQ(*decoded, set);
  // Blocks in ascending tag order: en first.
  EXPECT_EQ(std::string(bytes->begin() + 12, bytes->begin() + 16), std::string("en\0\0", 4));
  // A second encoding gives the same bytes (entries sorted).
  EXPECT_EQ(*decoded->encoded(), *bytes);
}

TEST(ModelFile, EncodingRefusesWhatTheFormatCannotHold) {
  EXPECT_EQ(NGramModelSet{}.encoded().error(), ModelLoadError::untrained());
  NGramModelSet set = trainedSet();
  // One untrained model makes the whole set fail; it is not left out of the file quietly.
  set.models[LanguageTag::ru] = NGramModel();
  EXPECT_EQ(set.encoded().error(), ModelLoadError::untrained());

  // Counts are doubles in memory but four-byte integers in the file. So 2.5 is refused, 4294967295
  // is the largest that fits, and 4294967296 is one too many.
  auto withCount = [](double count) {
    NGramModelSet s;
    s.models.emplace(LanguageTag::en, NGramModel({{"\x02\x02"
                                                   "a",
                                                   count}},
                                                 {{"\x02\x02", count}}, 1, LanguageTag::en));
    return s.encoded();
  };
  EXPECT_EQ(withCount(2.5).error().describe(), "inconsistent(\"count 2.5 is not a small integer\")");
  EXPECT_EQ(withCount(4294967296.0).error().describe(), "inconsistent(\"count 4294967296 is not a small integer\")");
  EXPECT_TRUE(withCount(4294967295.0));

  NGramModelSet longKey;
  // 256 bytes is one more than the length byte can express.
  longKey.models.emplace(LanguageTag::en, NGramModel({{std::string(256, 'a'), 1}}, {}, 1, LanguageTag::en));
  EXPECT_EQ(longKey.encoded().error(), ModelLoadError::inconsistent("trigram key too long"));
}

TEST(ModelFile, WriteReplacesTheFileAndLoadReadsItBack) {
  const morvelt::testing::TempFolder folder("morvelt-model-");
  const auto& dir = folder.path();
  const auto path = dir / "morvelt-models.mvtm";
  { std::ofstream(path) << "old"; }
  const NGramModelSet set = trainedSet();
  ASSERT_TRUE(set.write(path));
  // The folder belongs to this test alone, so a single entry means the old file was replaced and
  // nothing else stayed beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left behind
  const auto loaded = NGramModelSet::load(path);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, set);
  // A missing file or folder throws, unlike bad content, so callers of load and write have two
  // kinds of failure to handle.
  EXPECT_THROW((void)NGramModelSet::load(dir / "missing.mvtm"), std::filesystem::filesystem_error);
  EXPECT_THROW((void)set.write(dir / "no-such-dir" / "x.mvtm"), std::filesystem::filesystem_error);
}

TEST(SHA256, HexDigestOfKnownInputs) {
  EXPECT_EQ(SHA256::hexDigest(std::string_view("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(SHA256::hexDigest(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
