#pragma once
// A clip store over a real encrypted database and blob folder in a throw-away HOME.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/TextNormalizer.h"
#include "Platform/Base/Paths.h"
#include "support/TempHome.h"

namespace morvelt::testing {

inline constexpr std::string_view kTestKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
inline constexpr std::int64_t kT0 = 1'700'000'000'000;
inline constexpr std::int64_t kDay = 86'400'000;

inline clip::Bytes bytesOf(std::string_view s) { return clip::Bytes(s.begin(), s.end()); }

inline clip::CapturedContent textCapture(const std::string& text) {
  return clip::CapturedContent(clip::ClipKind::text, {{"public.utf8-plain-text", 0, bytesOf(text)}}, text,
                               clip::TextNormalizer::preview(text, 512));
}

inline clip::SourceAttribution fromApp(std::string bundleID, std::optional<std::string> name = std::nullopt) {
  return clip::SourceAttribution{clip::RunningAppRef{std::move(bundleID), std::move(name), 42}, std::nullopt, false,
                                 std::nullopt};
}

class ClipStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = paths::applicationSupport();
    database = std::make_shared<clip::ClipDatabase>(folder / "clip.db", kTestKey, "test",
                                                    clip::ClipDatabase::Schema::clip());
    auto opened = clip::BlobStore::open(folder / "Blobs", *crypto::SymmetricKey::fromHex(kTestKey));
    ASSERT_TRUE(opened.ok());
    blobStore = *opened;
    blobs = blobStore;
    store = std::make_shared<clip::ClipStore>(database, blobs, "device-1", "Test Mac", kT0);
  }
  void TearDown() override {
    store.reset();
    if (database) database->close();
  }

  // A value read straight from the database.
  std::optional<clip::SQLValue> scalar(const std::string& sql, const std::vector<clip::SQLValue>& params = {}) {
    return database->withConnection([&](clip::ClipDatabase::Session& s) { return s.scalar(sql, params); });
  }
  std::int64_t count(const std::string& sql, const std::vector<clip::SQLValue>& params = {}) {
    const auto v = scalar(sql, params);
    return v ? v->intValue().value_or(-1) : -1;
  }
  void exec(const std::string& sql, const std::vector<clip::SQLValue>& params = {}) {
    database->withConnection([&](clip::ClipDatabase::Session& s) { s.execute(sql, params); });
  }
  std::string insertText(const std::string& text, std::int64_t at, const std::string& bundle = "org.example.editor") {
    return store->insert(textCapture(text), fromApp(bundle), at).id();
  }
  std::vector<std::string> ids(const std::vector<clip::ClipItemRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
  }

  TempHome home;
  std::filesystem::path folder;
  std::shared_ptr<clip::ClipDatabase> database;
  std::shared_ptr<clip::BlobStore> blobStore;
  std::shared_ptr<clip::BlobStoring> blobs;
  std::shared_ptr<clip::ClipStore> store;
};

}  // namespace morvelt::testing
