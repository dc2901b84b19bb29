/*
 * Writes a synthetic clipboard history to a folder and then runs a clipboard service over it
 * without a real desktop. fillHistory creates the database and blob files under a fixed key and
 * closes them; BenchDesktop puts the same key into its keychain, so a service started on that
 * folder can open them. The service reports through callbacks, so started and stop turn the
 * in-memory loop until the callback arrives or a time limit passes. The history has to be filled
 * before a desktop's service starts on it.
 */
#pragma once
// A large clipboard history for the clipboard service's benchmarks, and the service over the
// in-memory desktop: 100,000 items of the last days (texts, with a few images and files, some
// images large enough to live in blob files) from a few applications, written with a fixed key
// that an in-memory keychain hands the service.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/ContentHash.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "ClipCore/TextNormalizer.h"
#include "ClipCore/UUIDv7.h"
#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Clipboard/InMemoryPasteboard.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Session/InMemoryAppIcon.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"
#include "Platform/Session/InMemoryWindowActivation.h"

namespace morvelt::bench {

// Used in two forms that have to agree: the database and the keychain take the 64 hex characters
// as text, while the blob store takes the key decoded from them.
inline constexpr std::string_view kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// A clipboard-like text: a few words to a paragraph, with a rare ticket number.
inline std::string benchText(std::mt19937& rng, int serial) {
  static const std::vector<std::string> words{
      "meeting", "project", "release", "build",   "server", "client", "report", "invoice", "address",
      "review",  "change",  "deploy",  "config",  "value",  "error",  "update", "version", "привіт",
      "дякую",   "зустріч", "проєкт",  "звіт",    "адреса", "вулиця", "запит",  "версія",  "клієнт",
      "оплата",  "лист",    "привет",  "спасибо", "отчёт",  "the",    "and",    "for",     "with"};
  std::uniform_int_distribution<int> shape(0, 9);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  const int s = shape(rng);
  // Four shapes in ten give 3, 6, 9 or 12 words, four give 45 to 60, and the last two give 120.
  const int count = s < 4 ? 3 + s * 3 : (s < 8 ? 25 + s * 5 : 120);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += (i % 17 == 0) ? ".\n" : " ";
    text += words[pick(rng)];
  }
  // The serial makes each text unique, and with it the content that is hashed: item 42 ends in
  // "ticket-100042".
  return text + " ticket-" + std::to_string(100000 + serial);
}

// Writes `items` items into "clip.db" and "Blobs" of the folder, the newest a second ago, one a
// second apart: every 50th an image (every 500th a large one, in a blob file), every 200th a
// file, the rest texts.
inline void fillHistory(const std::filesystem::path& folder, int items) {
  using namespace morvelt::clip;
  auto database = std::make_shared<ClipDatabase>(folder / "clip.db", kKey, "bench", ClipDatabase::Schema::clip());
  auto blobs = BlobStore::open(folder / "Blobs", *crypto::SymmetricKey::fromHex(kKey)).value();
  const std::int64_t now = SystemClock::shared().wallMilliseconds();
  // Item i is dated first + i seconds, so with 100,000 items the oldest is nearly 28 hours old and
  // the last one second old.
  const std::int64_t first = now - static_cast<std::int64_t>(items) * 1000;
  {
    ClipStore store(database, blobs, "device-bench", "Bench", first);
    // The fixed seed repeats the same texts from run to run; ids and dates still follow the
    // current clock.
    std::mt19937 rng(11);
    UUIDv7::Generator ids;
    const char* apps[] = {"org.gnome.TextEditor", "firefox", "org.gnome.Terminal", "code", "thunderbird"};
    std::vector<int> large;
    database->withConnection([&](ClipDatabase::Session& s) {
      // One transaction spans all the direct inserts, which spares a commit per item.
      s.transaction([&] {
        for (int i = 0; i < items; ++i) {
          const std::int64_t at = first + static_cast<std::int64_t>(i) * 1000;
          // Tested before the small images because 499 also satisfies i % 50 == 49. Of 100,000
          // items, 200 are large images, 1,800 small ones, 500 files and 97,500 texts.
          if (i % 500 == 499) {
            large.push_back(i);
            continue;
          }
          std::string kind = "text";
          std::string text = benchText(rng, i);
          std::string uti = "public.utf8-plain-text";
          if (i % 50 == 49) {
            kind = "image";
            uti = "public.png";
            // The bytes stored are this short text, not a real picture; the index keeps the hashes
            // apart.
            text = "image " + std::to_string(i);
          } else if (i % 200 == 100) {
            kind = "fileURL";
            uti = "public.file-url";
            text = "file:///home/user/Documents/report-" + std::to_string(i) + ".pdf";
          }
          const CapturedContent content(
              kind == "text" ? ClipKind::text : (kind == "image" ? ClipKind::image : ClipKind::fileURL),
              {{uti, 0, Bytes(text.begin(), text.end())}}, text,
              kind == "image" ? std::optional<std::string>() : TextNormalizer::preview(text, 512));
          const auto hash = ContentHash::canonical(content);
          // A UUIDv7 begins with its millisecond time, so passing the item's own date makes ids
          // sort in the order of the history.
          const std::string id = UUIDv7::text(ids.next(static_cast<std::uint64_t>(at)));
          const std::string repID = UUIDv7::text(ids.next(static_cast<std::uint64_t>(at)));
          // These rows bypass the store, so the columns, the single representation counted here
          // and the folded search text have to be kept in step with the schema by hand.
          s.execute(
              "INSERT INTO item(id, kind, content_hash, preview_text, search_text, byte_size, rep_count, "
              "created_at, updated_at, origin_device_id) VALUES(?, ?, ?, ?, ?, ?, 1, ?, ?, 'device-bench');",
              {id, kind, Bytes(hash.begin(), hash.end()), content.previewText, TextNormalizer::folded(text),
               content.byteSize, at, at});
          s.execute(
              "INSERT INTO representation(id, item_id, uti, item_index, byte_size, inline_data) "
              "VALUES(?, ?, ?, 0, ?, ?);",
              {repID, id, uti, content.byteSize, content.reps[0].data});
          // Since 50 and 200 are multiples of 5, the small images all fall to the last application
          // and the files all to the first; only texts are spread over the five.
          const std::string app = apps[i % 5];
          s.execute("INSERT INTO item_source(item_id, bundle_id, app_name, first_at, last_at) VALUES(?, ?, ?, ?, ?);",
                    {id, app, app, at, at});
        }
      });
    });
    // The large images go through the store, which writes their blob files.
    for (const int i : large) {
      // Size and fill byte both come from the index: item 499 has 40,002 bytes of value 243. The
      // pair repeats only after 448 large images, so the 200 of a 100,000-item history all differ.
      Bytes picture(40'000 + static_cast<std::size_t>(i % 7), static_cast<std::uint8_t>(i));
      const SourceAttribution source{RunningAppRef{"org.gnome.Loupe", "Image Viewer", 1}, std::nullopt, false,
                                     std::nullopt};
      // The date fills the one-second gap the first loop left for this index, though the row is
      // written after its neighbours.
      store.insert(CapturedContent(ClipKind::image, {{"public.png", 0, picture}}, std::nullopt), source,
                   first + static_cast<std::int64_t>(i) * 1000);
    }
  }
  // The store's block has ended by now, so nothing writes through it when the database closes.
  database->close();
}

// A retention that keeps every item of the history.
inline clip::RetentionPolicy keepEverything() {
  clip::RetentionPolicy policy;
  policy.maxItems = 10'000'000;
  policy.maxBytes = 100'000'000'000;
  return policy;
}

// The in-memory desktop a benchmark's service runs on, over a history folder.
struct BenchDesktop {
  explicit BenchDesktop(std::filesystem::path folder_) : folder(std::move(folder_)) {
    // The keychain member's initializer has already run when this body starts. Service and account
    // have to be the names under which the service looks up its database key.
    keychain->write(clip::Bytes(kKey.begin(), kKey.end()), clip::SystemKeychain::service, clip::DatabaseKey::account);
  }

  // The environment's factory has to return an owned object, while the key has to outlive it; each
  // instance therefore forwards to the one shared keychain.
  class Keychain final : public clip::KeychainStore {
   public:
    explicit Keychain(std::shared_ptr<clip::InMemoryKeychain> inner) : inner_(std::move(inner)) {}
    std::optional<clip::Bytes> read(std::string_view s, std::string_view a) override { return inner_->read(s, a); }
    void write(std::span<const std::uint8_t> d, std::string_view s, std::string_view a) override {
      inner_->write(d, s, a);
    }
    void remove(std::string_view s, std::string_view a) override { inner_->remove(s, a); }

   private:
    std::shared_ptr<clip::InMemoryKeychain> inner_;
  };

  // The pasteboard is a parameter so that a benchmark can pass a real one while the rest of the
  // desktop stays in memory.
  app::ClipboardEnvironment environment(PasteboardReading& pasteboard) {
    app::ClipboardEnvironment e{loop,     SystemClock::shared(), pasteboard, front, windows,
                                keyboard, permissions,           secure,     icons};
    e.keychain = [k = keychain] { return std::make_unique<Keychain>(k); };
    e.keyLockFile = folder / "keychain.lock";
    e.supportDirectory = folder;
    e.appBuild = "bench";
    e.deviceName = "Bench";
    return e;
  }

  // A service over the history, started; nothing when it did not start.
  std::shared_ptr<app::ClipboardService> started(PasteboardReading& pasteboard) {
    auto service = std::make_shared<app::ClipboardService>(environment(pasteboard), "com.hollowmarsh.morvelt", [] {});
    // Set before start, because the first sweep runs during the start and would otherwise apply
    // another retention to the history.
    service->retention = keepEverything;
    bool done = false;
    service->start([&] { done = true; });
    // Both a start that takes over 60 seconds and one that finishes without the service running
    // give an empty pointer, which callers have to test.
    if (!loop.runUntil([&] { return done; }, std::chrono::seconds(60)) || !service->state().isRunning()) return {};
    return service;
  }

  // Waiting for the callback, for up to 30 seconds, lets a caller start the next service on the
  // same folder after this one has finished.
  void stop(app::ClipboardService& service) {
    bool done = false;
    service.stop([&] { done = true; });
    loop.runUntil([&] { return done; }, std::chrono::seconds(30));
  }

  std::filesystem::path folder;
  InMemoryMainLoop loop;
  InMemoryPasteboard board;
  InMemoryFrontApplication front;
  InMemoryWindowActivation windows;
  InMemoryKeyEventPoster keyboard{SystemClock::shared()};
  InMemoryInputPermissions permissions;
  InMemorySecureInput secure;
  InMemoryAppIcon icons;
  std::shared_ptr<clip::InMemoryKeychain> keychain = std::make_shared<clip::InMemoryKeychain>();
};

}  // namespace morvelt::bench
