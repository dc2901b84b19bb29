// "--clip-check" over a real encrypted clipboard database in a throw-away home, the key in an
// in-memory keyring, times in UTC.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>

#include "ClipCore/ClipStoreFixture.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/SecretFilter.h"
#include "MorveltApp/Console/ClipCheckMode.h"
#include "MorveltApp/Console/ConsoleFixtures.h"
#include "Platform/Secrets/KeyStore.h"

namespace morvelt::console {
namespace {

using fixtures::Lines;
using morvelt::testing::fromApp;
using morvelt::testing::kT0;
using morvelt::testing::kTestKey;
using morvelt::testing::textCapture;

// Times print in the local zone: UTC for the length of a test.
class UtcZone {
 public:
  UtcZone() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  ~UtcZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

class ClipCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keychain->write(clip::Bytes(kTestKey.begin(), kTestKey.end()), clip::SystemKeychain::service,
                    clip::DatabaseKey::account);
  }
  void TearDown() override { closeStore(); }

  [[nodiscard]] std::filesystem::path folder() const { return home.dataHome() / "Morvelt"; }
  [[nodiscard]] std::string database() const { return (folder() / "clip.db").string(); }

  // The application's store over the same files.
  clip::ClipStore& store() {
    if (!store_) {
      db_ = std::make_shared<clip::ClipDatabase>(folder() / "clip.db", kTestKey, "test",
                                                 clip::ClipDatabase::Schema::clip());
      auto blobs = clip::BlobStore::open(folder() / "Blobs", *crypto::SymmetricKey::fromHex(kTestKey));
      store_ = std::make_shared<clip::ClipStore>(db_, blobs.value(), "device-1", "Test Mac", kT0);
    }
    return *store_;
  }
  void closeStore() {
    store_.reset();
    if (db_) db_->close();
    db_.reset();
  }
  std::int64_t count(const std::string& sql) {
    store();
    return db_->withConnection([&](clip::ClipDatabase::Session& s) { return s.scalar(sql)->intValue().value_or(-1); });
  }

  ClipCheckEnvironment environment(std::function<bool(std::chrono::milliseconds)> pause = {}) {
    ClipCheckEnvironment e;
    e.folder = folder();
    auto k = keychain;
    e.keychain = [k] { return k; };
    e.now = [] { return kT0 + 9'000; };
    e.deviceName = "test-host";
    e.pause = pause ? std::move(pause) : [](std::chrono::milliseconds) { return false; };
    return e;
  }
  fixtures::Desk::Run check(Lines args, std::function<bool(std::chrono::milliseconds)> pause = {}) {
    CapturedOutput out;
    const int status = runClipCheck(args, out, environment(std::move(pause)));
    return {status, fixtures::printedLines(out)};
  }

  morvelt::testing::TempHome home;
  UtcZone utc;
  std::shared_ptr<clip::InMemoryKeychain> keychain = std::make_shared<clip::InMemoryKeychain>();
  std::shared_ptr<clip::ClipDatabase> db_;
  std::shared_ptr<clip::ClipStore> store_;
};

void expectLines(const Lines& lines, const std::vector<std::string>& patterns) {
  ASSERT_EQ(lines.size(), patterns.size()) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << i << ": " << lines[i];
  }
}

std::string literal(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

TEST_F(ClipCheckTest, BeforeTheApplicationEverRanTheKeyringIsNotTouched) {
  keychain = std::make_shared<clip::InMemoryKeychain>();
  const auto run = check({});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, (Lines{"база: " + database(), "  файлу немає — застосунок ще не запускався"}));
  EXPECT_EQ(keychain->writeCount(), 0);
}

TEST_F(ClipCheckTest, SomethingElseWhereTheDatabaseShouldBeIsAFault) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::string said;
  } cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directories(p / "inside"); },
       "  clip.db — не файл, а тека"},
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "  clip.db — не файл, а канал (FIFO)"},
      {"a link to nothing",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/nowhere/clip.db", p); },
       "  clip.db — посилання на те, чого немає: /nowhere/clip.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    c.make(database());
    keychain = std::make_shared<clip::InMemoryKeychain>();
    const auto run = check({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines, (Lines{"база: " + database(), c.said}));
    EXPECT_EQ(keychain->writeCount(), 0);
  }
}

TEST_F(ClipCheckTest, ReportsTheHistoryByShapesAndCounts) {
  store().insert(textCapture("hello"), fromApp("org.example.editor"), kT0);
  store().insertRedacted(clip::ClipKind::text, clip::DetectorID::pan, 19, fromApp("org.example.bank"), kT0 + 1'000);
  const std::string kept = store().insert(textCapture("привіт світ"), fromApp("org.example.editor"), kT0 + 2'000).id();
  store().softDelete({store().recent(10).back().id}, kT0 + 3'000);
  const auto representations = count("SELECT count(*) FROM representation;");
  const auto sources = count("SELECT count(*) FROM item_source;");
  const auto terms = count("SELECT count(*) FROM item_fts_data;");
  closeStore();

  const auto run = check({});
  EXPECT_EQ(run.status, 0);
  expectLines(run.lines, {literal("база: " + database()),
                          "  clip\\.db: [0-9]+ Б",
                          "  clip\\.db-wal: [0-9]+ Б",
                          "  clip\\.db-shm: [0-9]+ Б",
                          "  зашифровано: так",
                          "",
                          "читаю ключ зі звʼязки \\(розробницька збірка може спитати дозвіл\\)…",
                          "  ключ у звʼязці: є \\(64 символів\\)",
                          "  cipher: 4\\.[0-9.]+.*",
                          "  схема: v2",
                          "  цілісність: ok",
                          "  живих: 2",
                          "  надгробків: 1",
                          "  заблокованих: 1",
                          "  представлень: " + std::to_string(representations),
                          "  джерел: " + std::to_string(sources),
                          "  термінів в індексі: " + std::to_string(terms),
                          "  надгробки поставлені: 14\\.11 22:13:23 \\(усі одночасно — це «Очистити історію»\\)",
                          "",
                          "останні 2:",
                          "  22:13:22  text       \\[текст ‹11u16 11g›, [0-9]+ Б, представлень 1\\]",
                          "  22:13:21  text       \\[заблоковано: pan\\]",
                          "",
                          "блобів на диску: 0, 0 Б"});
  EXPECT_FALSE(kept.empty());
  // Nothing of the texts, and nothing of the key.
  for (const auto& line : run.lines) {
    EXPECT_EQ(line.find("привіт"), std::string::npos);
    EXPECT_EQ(line.find("0011223344"), std::string::npos);
  }
}

TEST_F(ClipCheckTest, TombstonesOfSeveralMomentsShowTheirSpread) {
  const auto a = store().insert(textCapture("one"), fromApp("org.example.editor"), kT0).id();
  const auto b = store().insert(textCapture("two"), fromApp("org.example.editor"), kT0 + 1).id();
  store().softDelete({a}, kT0 + 60'000);
  store().softDelete({b}, kT0 + 86'400'000);
  closeStore();
  const auto run = check({});
  const auto line = std::find_if(run.lines.begin(), run.lines.end(),
                                 [](const std::string& l) { return l.starts_with("  надгробки поставлені: "); });
  ASSERT_NE(line, run.lines.end());
  EXPECT_EQ(*line, "  надгробки поставлені: 14.11 22:14:20 … 15.11 22:13:20 · 2 різних моментів");
}

TEST_F(ClipCheckTest, FaultsEndWithStatusOne) {
  {
    // A file that reads as plain SQLite is reported, and does not open with the key.
    std::filesystem::create_directories(folder());
    std::ofstream(database(), std::ios::binary) << std::string("SQLite format 3\0", 16) << std::string(4096, '\0');
    const auto run = check({});
    EXPECT_EQ(run.status, 1);
    ASSERT_GE(run.lines.size(), 9u);
    EXPECT_EQ(run.lines[4], "  зашифровано: НІ");
    EXPECT_TRUE(run.lines[8].starts_with("  не відкрив: ")) << run.lines[8];
    std::filesystem::remove_all(folder());
  }
  {
    // A database of another key does not open.
    store().insert(textCapture("hello"), fromApp("org.example.editor"), kT0);
    closeStore();
    const std::string other = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
    keychain->write(clip::Bytes(other.begin(), other.end()), clip::SystemKeychain::service, clip::DatabaseKey::account);
    const auto run = check({});
    EXPECT_EQ(run.status, 1);
    // The description may run over two lines (the statement that failed).
    ASSERT_GE(run.lines.size(), 9u);
    EXPECT_EQ(run.lines[7], "  ключ у звʼязці: є (64 символів)");
    EXPECT_TRUE(run.lines[8].starts_with("  не відкрив: ")) << run.lines[8];
    for (const auto& line : run.lines) EXPECT_EQ(line.find("ffeeddcc"), std::string::npos);
  }
  {
    // The keyring stays locked: said so, never taken for a missing key.
    const int writes = keychain->writeCount();
    keychain->failReads(keystatus::interactionNotAllowed);
    auto run = check({});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.lines.back().starts_with("  ключ у звʼязці: сховище ключів заблоковано — розблокуйте його"))
        << run.lines.back();
    // No keyring, or one that does not answer, is no locked one: said as it is.
    keychain->failReads(keystatus::notAvailable);
    run = check({});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.lines.back().starts_with("  ключ у звʼязці: сховища ключів немає")) << run.lines.back();
    keychain->failReads(keystatus::timedOut);
    run = check({});
    EXPECT_TRUE(run.lines.back().starts_with("  ключ у звʼязці: сховище ключів не відповідає")) << run.lines.back();
    // Any other refusal is passed on as it came.
    keychain->failReads(keystatus::param);
    run = check({});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.lines.back().starts_with("  ключ у звʼязці: could not read from the keyring: "))
        << run.lines.back();
    EXPECT_EQ(keychain->writeCount(), writes);
  }
}

TEST_F(ClipCheckTest, WatchPrintsEveryItemThatBecomesTheNewest) {
  const auto first = store().insert(textCapture("first"), fromApp("org.example.editor"), kT0).id();
  int turn = 0;
  // The application copies while the check watches: a new item, the same item again (nothing
  // to print), then an older one copied again moves to the top.
  const auto run = check({"--watch"}, [&](std::chrono::milliseconds wait) {
    EXPECT_EQ(wait, std::chrono::milliseconds(400));
    switch (++turn) {
      case 1: store().insert(textCapture("second copy"), fromApp("org.example.editor"), kT0 + 5'000); break;
      case 2: store().insert(textCapture("second copy"), fromApp("org.example.editor"), kT0 + 6'000); break;
      case 3: store().insert(textCapture("first"), fromApp("org.example.editor"), kT0 + 7'000); break;
      default: return false;
    }
    return true;
  });
  EXPECT_EQ(run.status, 0);
  ASSERT_GE(run.lines.size(), 4u);
  expectLines(Lines(run.lines.end() - 4, run.lines.end()),
              {"", "чекаю на копіювання \\(Ctrl\\+C щоб вийти\\)…",
               "  \\+ 22:13:29  text  \\[текст ‹11u16 11g›, [0-9]+ Б, представлень 1\\]",
               "  \\+ 22:13:29  text  \\[текст ‹5u16 5g›, [0-9]+ Б, представлень 1\\]"});
  EXPECT_FALSE(first.empty());
}

TEST(ClipCheckText, LabelsAndKindColumn) {
  clip::ClipItemRow row;
  row.kind = clip::ClipKind::filePromise;
  row.byteSize = 120;
  row.repCount = 2;
  EXPECT_EQ(ClipCheck::label(row), "[120 Б, представлень 2]");
  row.previewText = "пʼять";
  EXPECT_EQ(ClipCheck::label(row), "[текст ‹5u16 5g›, 120 Б, представлень 2]");
  row.redaction = 1;
  EXPECT_EQ(ClipCheck::label(row), "[заблоковано: ?]");
  row.redactionReason = "jwt";
  EXPECT_EQ(ClipCheck::label(row), "[заблоковано: jwt]");
}

}  // namespace
}  // namespace morvelt::console
