#include "MorveltApp/Console/ClipCheckMode.h"

#include <unistd.h>

#include <ctime>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "ClipCore/BlobStore.h"
#include "ClipCore/DatabaseKey.h"
#include "MorveltApp/Core/Log/TextShape.h"
#include "Platform/Base/Crypto.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/SystemClock.h"

namespace morvelt::console {

using clip::ClipDatabase;
using clip::ClipItemRow;

namespace {

constexpr int kRan = exitCode(ConsoleStatus::ranToEnd);
constexpr int kFailed = exitCode(ConsoleStatus::failed);

struct CountRow {
  const char* label;
  const char* statement;
};

constexpr CountRow kCounts[] = {
    {"живих", "SELECT count(*) FROM item WHERE deleted = 0"},
    {"надгробків", "SELECT count(*) FROM item WHERE deleted = 1"},
    {"заблокованих", "SELECT count(*) FROM item WHERE redaction != 0"},
    {"представлень", "SELECT count(*) FROM representation"},
    {"джерел", "SELECT count(*) FROM item_source"},
    {"термінів в індексі", "SELECT count(*) FROM item_fts_data"},
};

std::optional<std::tm> localTime(std::int64_t milliseconds) {
  const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return local;
}

std::int64_t fileSize(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

// What stands at the database's path when it is no regular file (a link is followed): "не
// файл, а тека", …; nothing for a regular file.
std::optional<std::string> notADatabaseFile(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  using Type = std::filesystem::file_type;
  switch (status.type()) {
    case Type::regular: return std::nullopt;
    case Type::not_found: {
      const auto target = std::filesystem::read_symlink(file, ec);
      return "посилання на те, чого немає: " + (ec ? std::string("?") : target.string());
    }
    case Type::directory: return std::string("не файл, а тека");
    case Type::fifo: return std::string("не файл, а канал (FIFO)");
    case Type::socket: return std::string("не файл, а сокет");
    case Type::block:
    case Type::character: return std::string("не файл, а пристрій");
    default: break;
  }
  return "не звичайний файл" + (ec ? " (" + ec.message() + ")" : std::string());
}

// The kind's raw value padded with spaces or cut to exactly 9 characters.
std::string kindColumn(clip::ClipKind kind) {
  std::string raw(clip::rawValue(kind));
  raw.resize(9, ' ');
  return raw;
}

class Report {
 public:
  Report(ConsoleOutput& out, const ClipCheckEnvironment& environment) : out_(out), environment_(environment) {}

  // The whole report; false when it found a fault. Returns only when not watching.
  bool run(bool watch) {
    const auto database = environment_.folder / "clip.db";
    out_.line("база: " + database.string());
    std::error_code ec;
    const auto link = std::filesystem::symlink_status(database, ec);
    if (link.type() == std::filesystem::file_type::not_found) {
      out_.line("  файлу немає — застосунок ще не запускався");
      return true;
    }
    // Something else stands where the database should be: a fault, never "no file yet".
    if (const auto kind = notADatabaseFile(database)) {
      out_.line("  " + database.filename().string() + " — " + *kind);
      return false;
    }
    for (const auto& file : {database, std::filesystem::path(database.string() + "-wal"),
                             std::filesystem::path(database.string() + "-shm")}) {
      out_.line("  " + file.filename().string() + ": " + std::to_string(fileSize(file)) + " Б");
    }
    const bool encrypted = ClipDatabase::fileLooksEncrypted(database);
    out_.line(std::string("  зашифровано: ") + (encrypted ? "так" : "НІ"));
    if (!encrypted) fault_ = true;

    out_.line("\nчитаю ключ зі звʼязки (розробницька збірка може спитати дозвіл)…");
    std::string key;
    try {
      keychain_ = environment_.keychain();
      // A key is made only where there is no history yet: over this one, a missing key is said.
      key = clip::DatabaseKey::loadOrCreate(*keychain_, clip::SystemKeychain::service,
                                            clip::KeyedFiles(environment_.folder));
    } catch (...) {
      out_.line("  ключ у звʼязці: " + described(std::current_exception()));
      return false;
    }
    out_.line("  ключ у звʼязці: є (" + std::to_string(key.size()) + " символів)");
    withDatabase(database, key, watch);
    return !fault_;
  }

 private:
  void withDatabase(const std::filesystem::path& url, const std::string& key, bool watch) {
    std::shared_ptr<ClipDatabase> database;
    try {
      database = std::make_shared<ClipDatabase>(url, key, "clip-check", ClipDatabase::Schema::clip());
    } catch (...) {
      out_.line("  не відкрив: " + described(std::current_exception()));
      fault_ = true;
      return;
    }
    try {
      body(database, key, watch);
    } catch (...) {
      out_.line("  не прочитав: " + described(std::current_exception()));
      fault_ = true;
    }
    database->close();
  }

  void body(const std::shared_ptr<ClipDatabase>& database, const std::string& key, bool watch) {
    out_.line("  cipher: " + database->cipherVersion().value_or("?"));
    out_.line("  схема: v" + std::to_string(database->schemaVersion()));
    const bool intact = database->integrityCheck();
    out_.line(std::string("  цілісність: ") + (intact ? "ok" : "ЗЛАМАНО"));
    if (!intact) fault_ = true;

    const auto masterKey = crypto::SymmetricKey::fromHex(key);
    if (!masterKey) throw clip::DatabaseKey::Failure::storedKeyIsMalformed();
    auto blobs = clip::BlobStore::open(environment_.folder / "Blobs", *masterKey);
    if (!blobs) throw clip::BlobException(blobs.error());
    const std::string deviceID = clip::DeviceIdentity::current(*keychain_, clip::SystemKeychain::service);
    clip::ClipStore store(database, blobs.value(), deviceID, environment_.deviceName, environment_.now());

    counts(*database);

    const auto recent = store.recent(10, 0);
    out_.line("\nостанні " + std::to_string(recent.size()) + ":");
    for (const auto& row : recent) {
      out_.line("  " + ClipCheck::time(row.createdAt) + "  " + kindColumn(row.kind) + "  " + ClipCheck::label(row));
    }

    auto hashes = blobs.value()->storedHashes();
    if (!hashes) throw clip::BlobException(hashes.error());
    out_.line("\nблобів на диску: " + std::to_string(hashes.value().size()) + ", " +
              std::to_string(blobs.value()->byteSize()) + " Б");

    if (watch) follow(store);
  }

  // The integer of a count; a real truncated; `otherwise` for anything else.
  static std::int64_t integer(const std::optional<clip::SQLValue>& value, std::int64_t otherwise) {
    if (!value) return otherwise;
    if (value->kind() != clip::SQLValue::Kind::integer && value->kind() != clip::SQLValue::Kind::real) {
      return otherwise;
    }
    return value->intValue().value_or(otherwise);
  }

  void counts(ClipDatabase& database) {
    for (const auto& row : kCounts) {
      const std::int64_t value = database.withConnection(
          [&](ClipDatabase::Session& s) { return integer(s.scalar(std::string(row.statement) + ";"), -1); });
      out_.line("  " + std::string(row.label) + ": " + std::to_string(value));
    }
    tombstoneSpread(database);
  }

  void tombstoneSpread(ClipDatabase& database) {
    const std::int64_t moments = database.withConnection([](ClipDatabase::Session& s) {
      return integer(s.scalar("SELECT count(DISTINCT updated_at) FROM item WHERE deleted = 1;"), 0);
    });
    if (moments <= 0) return;
    const auto [first, last] = database.withConnection([](ClipDatabase::Session& s) {
      return std::pair{integer(s.scalar("SELECT min(updated_at) FROM item WHERE deleted = 1;"), 0),
                       integer(s.scalar("SELECT max(updated_at) FROM item WHERE deleted = 1;"), 0)};
    });
    std::string line = "  надгробки поставлені: " + ClipCheck::stamp(first);
    if (first == last) {
      line += " (усі одночасно — це «Очистити історію»)";
    } else {
      line += " … " + ClipCheck::stamp(last) + " · " + std::to_string(moments) + " різних моментів";
    }
    out_.line(line);
  }

  void follow(clip::ClipStore& store) {
    out_.line("\nчекаю на копіювання (Ctrl+C щоб вийти)…");
    std::optional<std::string> lastSeen;
    try {
      if (const auto newest = store.recent(1, 0); !newest.empty()) lastSeen = newest.front().id;
    } catch (...) {
      // no last seen item: the first one read is new
    }
    while (environment_.pause(std::chrono::milliseconds(400))) {
      std::vector<ClipItemRow> newest;
      try {
        newest = store.recent(1, 0);
      } catch (...) {
        continue;  // a failed read skips this turn
      }
      if (newest.empty() || (lastSeen && newest.front().id == *lastSeen)) continue;
      const auto& row = newest.front();
      out_.line("  + " + ClipCheck::time(environment_.now()) + "  " + std::string(clip::rawValue(row.kind)) + "  " +
                ClipCheck::label(row));
      lastSeen = row.id;
    }
  }

  ConsoleOutput& out_;
  const ClipCheckEnvironment& environment_;
  std::shared_ptr<clip::KeychainStore> keychain_;
  bool fault_ = false;
};

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "Linux";
  return name;
}

}  // namespace

ClipCheckEnvironment ClipCheckEnvironment::system() {
  ClipCheckEnvironment environment;
  environment.folder = paths::applicationSupport();
  environment.keychain = [] { return std::make_shared<clip::SystemKeychain>(clip::SystemKeychain::withoutPrompts()); };
  environment.now = [] { return SystemClock::shared().wallMilliseconds(); };
  environment.deviceName = hostName();
  environment.pause = [](std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
    return true;
  };
  return environment;
}

namespace ClipCheck {

std::string time(std::int64_t milliseconds) {
  const auto local = localTime(milliseconds);
  if (!local) return "?";
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%H:%M:%S", &*local));
}

std::string stamp(std::int64_t milliseconds) {
  const auto local = localTime(milliseconds);
  if (!local) return "?";
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%d.%m %H:%M:%S", &*local));
}

std::string label(const ClipItemRow& row) {
  if (row.redaction != 0) return "[заблоковано: " + row.redactionReason.value_or("?") + "]";
  std::string text = "[";
  if (row.previewText) text += "текст " + app::TextShape::of(*row.previewText) + ", ";
  text += std::to_string(row.byteSize) + " Б, представлень " + std::to_string(row.repCount) + "]";
  return text;
}

}  // namespace ClipCheck

int runClipCheck(std::span<const std::string> arguments, ConsoleOutput& out, const ClipCheckEnvironment& environment) {
  const bool watch = ConsoleArguments(arguments).has("--watch");
  // The report runs off the main thread, which only waits for it.
  const bool sound = blocking([&] { return Report(out, environment).run(watch); });
  return sound ? kRan : kFailed;
}

}  // namespace morvelt::console
