/*
 * Assembles an application object over in-memory facilities and lets tests look at what it stored.
 * The constructor prepares layouts and service factories, environment() gathers them with the
 * other facilities, make() builds the application from that, and launch() also finishes launching
 * and runs the loop until the engine settles. The factories capture the desktop and write to its
 * journal, so the desktop must outlive the application. The database helpers at the end open the
 * rules file directly, using the same keychain, lock file and folder that the application is
 * given.
 */
#include "ShellDesktop.h"

#include "ClipCore/DatabaseKey.h"
#include "ClipRules/RulesDatabase.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "LayoutXkb/XkbLayoutName.h"

namespace morvelt::app::shelltest {
namespace {

// Decodes an XKB layout and files it under the given source ID. The name must parse, as the result
// is dereferenced unchecked; a layout that does not decode throws, so the desktop's constructor
// fails with the layout's name instead of a test failing later for want of it.
layout::InstalledLayout installed(const char* xkbName, const char* sourceID) {
  auto table = xkb::decodeLayout(*xkb::XkbLayoutName::parse(xkbName), std::string(sourceID));
  if (!table) throw std::runtime_error(std::string("layout did not decode: ") + xkbName);
  return xkb::InMemoryLayoutSource::installed(*table);
}

}  // namespace

// An information row is a disabled item. With "Paused — …" first and "ready · 3 languages · 3
// layouts" second, both disabled, the second is returned; with no such row the result is empty.
std::string RecordingStatusItem::statusLineOf(const std::vector<MenuRow>& rows) {
  for (const auto& row : rows) {
    if (row.kind != MenuRow::Kind::item || row.enabled) continue;
    if (row.title.starts_with("Paused — ")) continue;
    return row.title;
  }
  return {};
}

ShellDesktop::ShellDesktop() {
  layouts = std::make_shared<xkb::InMemoryLayoutSource>(
      std::vector<layout::InstalledLayout>{installed("us", kUS), installed("ua(winkeys)", kUkrainian),
                                           installed("ru", kRussian)},
      std::string(kUS));
  dataFolder = std::filesystem::path(MORVELT_SOURCE_DIR) / "resources";
  services.spellLexicon = [this]() -> std::shared_ptr<const layout::LexiconOracle> {
    // Read when the lexicon is asked for, so a test can clear the flag after making the desktop.
    if (!dictionaries) return std::make_shared<layout::EmptyLexicon>();
    return std::make_shared<layout::FakeLexicon>(layout::FakeLexicon::Words{{layout::LanguageTag::en, {"hello"}},
                                                                            {layout::LanguageTag::uk, {"привіт"}},
                                                                            {layout::LanguageTag::ru, {"привет"}}});
  };
  services.textApplier = [this](std::function<std::uint64_t()>) -> std::unique_ptr<keytap::TextApplier> {
    journal.push_back("applier");
    // No applier is supplied; the factory only leaves its mark in the journal for the start-up
    // order.
    return nullptr;
  };
  services.clipboard = [this](AppDelegate&) -> std::shared_ptr<ClipboardControl> {
    journal.push_back("clipboard");
    // The stop flag is copied into the fake here, so changing it later affects only clipboards
    // made afterwards. Keeping a reference lets tests read the counts of a service the application
    // has let go.
    clipboards.push_back(std::make_shared<FakeClipboard>(loop, clipboardAnswersStop));
    return clipboards.back();
  };
  services.onboarding = [this](AppDelegate& app) {
    journal.push_back("onboarding");
    // The journal entry above is made even when the application has no onboarding controller to
    // show.
    if (auto* onboarding = app.onboarding()) onboarding->show();
  };
}

ShellDesktop::~ShellDesktop() = default;

// The journalling wrappers stand in for the plain front application and wake notices, so that
// observing them is recorded. The settings are converted to the base pointer because both arms of
// the conditional need one type.
AppEnvironment ShellDesktop::environment(AppViews* otherViews) {
  return AppEnvironment{
      .mainLoop = loop,
      .clock = clock,
      .front = journalFront,
      .secureInput = secure,
      .permissions = permissions,
      .wake = journalWake,
      .layoutSource = layouts,
      .layoutNotifications = layoutNotices,
      .keychain = keychain,
      .loginItems = login,
      .settings = settingsStore ? settingsStore : std::shared_ptr<SettingsStore>(settings),
      .views = otherViews != nullptr ? *otherViews : views,
      .folders = {.data = dataFolder, .userData = folder.path() / "data", .keychainLock = folder.path() / "key.lock"},
      .updates = &updates,
      .exitMainLoop = {},
      .services = services,
      .bundleID = std::string(MVT::bundleID),
      .corrections = corrections,
      .applications = applications,
  };
}

std::shared_ptr<AppDelegate> ShellDesktop::make(std::shared_ptr<LiveTap> liveTap) {
  return AppDelegate::make(environment(), ProcessValues{"Zyn", std::move(liveTap)});
}

std::shared_ptr<AppDelegate> ShellDesktop::launch(std::shared_ptr<LiveTap> liveTap) {
  auto app = make(std::move(liveTap));
  app->applicationDidFinishLaunching();
  // The result is not passed on: an application whose engine did not settle in time is returned
  // too, so a test that depends on it checks engineSettled() itself.
  settle(app);
  return app;
}

// Long enough for a service's start (its database's key derived) while the machine runs the
// desktop tests beside it; a condition met ends the wait at once.
bool ShellDesktop::runUntil(const std::function<bool()>& done) { return loop.runUntil(done, std::chrono::seconds(30)); }

bool ShellDesktop::settle(const std::shared_ptr<AppDelegate>& app) {
  return runUntil([&] { return app->engineSettled(); });
}

std::filesystem::path ShellDesktop::legacyFolder() const { return folder.path() / "data" / std::string(MVT::bundleID); }

// Call it before launching. The key is created in the desktop's keychain on the first call, and
// the application later finds the same one there. Without a change the database is left as opening
// made it, and it is closed before anyone else opens it.
void ShellDesktop::prepareRulesDatabase(const std::function<void(clip::ClipDatabase&)>& change) {
  const auto key = clip::DatabaseKey::loadOrCreate(keychain, clip::SystemKeychain::service,
                                                   clip::KeyedFiles(folder.path() / "data" / "Morvelt"),
                                                   folder.path() / "key.lock");
  auto database = rules::RulesDatabase::open(folder.path() / "data" / "Morvelt" / "rules.db", key, "test");
  if (change) change(*database);
  database->close();
}

std::vector<layout::ExceptionRow> ShellDesktop::storedRules() {
  const auto key = clip::DatabaseKey::loadOrCreate(keychain, clip::SystemKeychain::service,
                                                   clip::KeyedFiles(folder.path() / "data" / "Morvelt"),
                                                   folder.path() / "key.lock");
  auto database = rules::RulesDatabase::open(folder.path() / "data" / "Morvelt" / "rules.db", key, "test");
  rules::SQLiteExceptionStore store(database, "reader");
  auto rows = store.load();
  database->close();
  // A failed load also gives an empty list, so an empty result alone does not prove that no rules
  // are stored.
  return rows ? rows.value() : std::vector<layout::ExceptionRow>{};
}

std::vector<keytap::AppProfile> ShellDesktop::storedProfiles() {
  const auto key = clip::DatabaseKey::loadOrCreate(keychain, clip::SystemKeychain::service,
                                                   clip::KeyedFiles(folder.path() / "data" / "Morvelt"),
                                                   folder.path() / "key.lock");
  auto database = rules::RulesDatabase::open(folder.path() / "data" / "Morvelt" / "rules.db", key, "test");
  // The store is a temporary that is gone before the database is closed; the loaded profiles
  // outlive both.
  auto profiles = rules::SQLiteProfileStore(database, "reader").load();
  database->close();
  return profiles ? profiles.value() : std::vector<keytap::AppProfile>{};
}

}  // namespace morvelt::app::shelltest
