/*
 * Stores a marked text in an encrypted clipboard database and an encrypted rules database, then
 * searches the raw bytes of the files on disk for it. The text goes in as preview, search text,
 * blob and sample text, so each of these columns has to come out as cipher text. The search runs
 * twice, before and after close(), because the rows lie in different files at those two moments.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ClipCore/ClipDatabase.h"
#include "ClipCore/DatabaseKey.h"
#include "support/TempHome.h"

namespace morvelt::clip {
namespace {

// Every file under a folder that holds `needle` anywhere in its bytes.
std::vector<std::string> filesHolding(const std::filesystem::path& folder, const std::string& needle) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // The file is read whole, so a needle can't be missed by falling across two chunks.
    std::string bytes(static_cast<std::size_t>(entry.file_size()), '\0');
    std::ifstream(entry.path(), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (bytes.find(needle) != std::string::npos) found.push_back(entry.path().filename().string());
  }
  return found;
}

TEST(Canary, NoByteOfAStoredTextReachesTheDisk) {
  testing::TempHome home;
  const auto folder = home.dataHome() / "Morvelt";
  // ASCII at both ends and Cyrillic in the middle: the later searches for one end alone also catch
  // a text that was cut short or stored with its middle in another encoding.
  const std::string canary = "canary-7f3a9c-\u043f\u0440\u0438\u0432\u0456\u0442-zebra";
  const std::string key = DatabaseKey::generate();

  ClipDatabase clip(folder / "clip.db", key, "1", ClipDatabase::Schema::clip());
  ClipDatabase rules(folder / "rules.db", key, "1", ClipDatabase::Schema::rules());
  clip.withConnection([&](ClipDatabase::Session& s) {
    s.execute("INSERT INTO device(id, name, last_seen_at) VALUES('d', 'Mac', 1);");
    s.execute(
        "INSERT INTO item(id, kind, content_hash, preview_text, search_text, created_at, updated_at, "
        "origin_device_id) VALUES('i', 'text', ?, ?, ?, 1, 1, 'd');",
        {Bytes(32, 0), canary, canary});
    s.execute("INSERT INTO representation(id, item_id, uti, byte_size, inline_data) VALUES('r', 'i', 't', 1, ?);",
              {Bytes(canary.begin(), canary.end())});
  });
  rules.withConnection([&](ClipDatabase::Session& s) {
    s.execute(
        "INSERT INTO word_exception(id, scope, kind, string_hash, sample_text, created_at, updated_at, "
        "origin_device_id) VALUES('x', '', 0, 1, ?, 1, 1, 'd');",
        {canary});
  });
  // While the connections are open the rows sit in the write-ahead logs; after closing, in the files.
  EXPECT_EQ(filesHolding(folder, canary), std::vector<std::string>{});
  EXPECT_EQ(filesHolding(folder, "canary-7f3a9c"), std::vector<std::string>{});
  clip.close();
  rules.close();
  EXPECT_EQ(filesHolding(folder, "canary-7f3a9c"), std::vector<std::string>{});
  EXPECT_EQ(filesHolding(folder, "zebra"), std::vector<std::string>{});
}

}  // namespace
}  // namespace morvelt::clip
