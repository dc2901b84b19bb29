/*
 * Checks which applications get a row in the rules list, what a row says, and how a user's choice
 * is stored. Desktop entries supply identifiers and names, AppRulesList merges them with shipped
 * policies, user rules and recent use, and AppRulesController draws the result in a view and
 * writes choices back. ListWorld holds the list's inputs, and ControllerWorld wraps them in
 * closures, so a test changes a plain field and then asks again. The controller has no view until
 * assemble() is called.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ClipCore/CaptureGate.h"
#include "MorveltApp/Core/AppRules/AppIdentifier.h"
#include "MorveltApp/Core/AppRules/AppRulesController.h"
#include "MorveltApp/Core/AppRules/AppRulesList.h"
#include "MorveltApp/Core/AppRules/InMemoryApplications.h"
#include "MorveltApp/Core/AppRules/XdgApplications.h"
#include "MorveltApp/Core/Shell/RecentApps.h"
#include "support/TempFolder.h"

namespace morvelt::app {
namespace {

using keytap::AppPolicyBits;
using keytap::AppProfile;
using keytap::AppRuleState;
using keytap::ProfileTable;

// The program's own identifier. The recent list, the rows and the controller's add all have to
// leave it out.
const std::string own = "com.hollowmarsh.morvelt";

TEST(AppIdentifier, OnlySafeCharactersAndNoParentSteps) {
  struct Case {
    const char* id;
    bool safe;
  };
  // Letters, digits, dots, dashes and underscores pass. Empty text, a lone dot, two dots in a row,
  // slashes, blanks, control characters and non-ASCII letters do not. "a..b" shows that the double
  // dot is refused inside a name too, not just as a path step.
  const Case cases[] = {{"org.gnome.Terminal", true},
                        {"firefox-esr", true},
                        {"Google-chrome", true},
                        {"kde4-kate", true},
                        {"a_b.c-d", true},
                        {"", false},
                        {".", false},
                        {"..", false},
                        {"a..b", false},
                        {"../etc/passwd", false},
                        {"a/b", false},
                        {"Org Name", false},
                        {"tab\there", false},
                        {"привіт", false}};
  for (const auto& c : cases) EXPECT_EQ(AppIdentifier::isSafe(c.id), c.safe) << c.id;
  // The explicit length keeps the NUL inside the view. Built from the bare literal, it would end
  // at the NUL and hold just "a", which is accepted.
  EXPECT_FALSE(AppIdentifier::isSafe(std::string_view("a\0b", 3)));
  // 255 characters is the longest identifier accepted.
  EXPECT_TRUE(AppIdentifier::isSafe(std::string(255, 'a')));
  EXPECT_FALSE(AppIdentifier::isSafe(std::string(256, 'a')));
}

TEST(RecentApps, MostRecentFirstTenAtMostNeverOurselves) {
  RecentApps recent{own};
  recent.activated("");
  recent.activated(own);
  EXPECT_TRUE(recent.ids().empty());
  // Eleven activations, app0 to app10, go into a list of ten: app10 ends up in front, app0 falls
  // out, and app1 becomes the last.
  for (int i = 0; i < 11; ++i) recent.activated("app" + std::to_string(i));
  ASSERT_EQ(recent.ids().size(), 10u);
  EXPECT_EQ(recent.ids().front(), "app10");
  EXPECT_EQ(recent.ids().back(), "app1");
  // An identifier already in the list moves to the front, so the size stays at ten and app5 is
  // there once.
  recent.activated("app5");
  EXPECT_EQ(recent.ids().front(), "app5");
  EXPECT_EQ(recent.ids().size(), 10u);
  EXPECT_EQ(std::count(recent.ids().begin(), recent.ids().end(), "app5"), 1);
}

// A shipped table of four: a terminal (hint-only), a password manager (excluded), an editor
// with the checked selection, and one not installed.
struct ListWorld {
  std::vector<AppProfile> shipped{{"org.gnome.Terminal", AppPolicyBits::hintOnly},
                                  {"org.keepassxc.KeePassXC", AppPolicyBits::excluded},
                                  {"org.example.Editor", AppPolicyBits::verifiedSelection},
                                  {"org.example.Nine", AppPolicyBits::verifiedSelection},
                                  {"org.example.Missing", AppPolicyBits::hintOnly}};
  ProfileTable profiles{shipped, {}};
  // "org.example.Missing" is left out, so its shipped entry must give no row. The Bitwarden
  // identifier has no shipped policy at all and reaches the list through the deny set.
  std::set<std::string> installed{"org.gnome.Terminal", "org.keepassxc.KeePassXC", "org.example.Editor",
                                  "org.example.Nine", "com.bitwarden.desktop"};
  std::vector<std::string> recent, added;
  std::set<std::string> neverCapture;
  std::set<std::string> deny{"com.bitwarden.desktop", "org.keepassxc.KeePassXC"};
  // The names are chosen for the sort: "editor 10" must follow "Editor 9", which takes both
  // ignoring case and comparing digits as numbers.
  std::map<std::string, std::string> names{
      {"org.gnome.Terminal", "Terminal"},  {"org.keepassxc.KeePassXC", "KeePassXC"},
      {"org.example.Editor", "editor 10"}, {"org.example.Other", "Editor 9"},
      {"org.example.Nine", "Editor 9"},    {"com.bitwarden.desktop", "Bitwarden"}};

  // Empty unless a test sets it. The list must then work from the plain identifiers, without
  // joining several of them into one application.
  std::function<std::optional<InstalledApplication>(const std::string&)> application;

  // Builds the rows afresh from the current fields on each call, so a test can change a field and
  // see the effect at once.
  std::vector<AppRuleRow> rows() {
    return AppRulesList::rows({profiles, shipped, [&](const std::string& id) { return installed.contains(id); }, recent,
                               added, neverCapture, deny,
                               [&](const std::string& id) -> std::optional<std::string> {
                                 const auto it = names.find(id);
                                 // No value means that the application has no known name; its row
                                 // then falls back to the identifier.
                                 if (it == names.end()) return std::nullopt;
                                 return it->second;
                               },
                               own, application});
  }
  std::vector<std::string> ids() {
    std::vector<std::string> result;
    for (const auto& row : rows()) result.push_back(row.bundleID);
    return result;
  }
};

TEST(AppRulesList, UserRulesThenShippedInstalledThenAddedAndRecentEachOnce) {
  ListWorld world;
  world.profiles.set(AppPolicyBits::manualOnly, "org.example.Other");
  // Even a stored rule must not bring the program itself into the list.
  world.profiles.set(AppPolicyBits::excluded, own);
  // A never-capture entry alone counts as a user rule, which puts this identifier in the first
  // group.
  world.neverCapture = {"com.example.notes"};
  // "org.example.Other" also has a rule, so it must appear in the first group and not again among
  // the added ones.
  world.added = {"org.example.Added", "org.example.Other"};
  // The terminal is already listed as shipped, and the program itself and the empty identifier are
  // no rows, so one recent entry remains.
  world.recent = {"org.example.Recent", "org.gnome.Terminal", own, ""};

  EXPECT_EQ(world.ids(), (std::vector<std::string>{// the user's rules, by name ("com.example.notes" has none)
                                                   "com.example.notes", "org.example.Other",
                                                   // shipped and installed, by name, digits by value
                                                   "com.bitwarden.desktop", "org.example.Nine", "org.example.Editor",
                                                   "org.keepassxc.KeePassXC", "org.gnome.Terminal",
                                                   // added, then recent, as given
                                                   "org.example.Added", "org.example.Recent"}));
}

// One row per application, whichever of its identifiers (its desktop id, its window class)
// the shipped tables, the user's rules and the recent list name it by; a helper the desktop's
// menus hide (the keyring's prompt) is no application to list, unless the user gave it a rule.
TEST(AppRulesList, EachApplicationOnceByAnyOfItsIdentifiersAndNoHelpers) {
  ListWorld world;
  world.shipped = {{"org.kde.kate", AppPolicyBits::verifiedSelection},
                   {"kate", AppPolicyBits::verifiedSelection},
                   {"org.kde.konsole", AppPolicyBits::hintOnly},
                   {"konsole", AppPolicyBits::hintOnly}};
  world.profiles = ProfileTable(world.shipped, {});
  world.installed = {"org.kde.kate", "kate", "org.kde.konsole", "konsole"};
  // Both identifiers of an application lead to the same entry, and that shared entry id is how the
  // list can tell they are one. The trailing false marks an entry that the menus hide.
  const std::map<std::string, InstalledApplication> entries{
      {"org.kde.kate", {"org.kde.kate", "Kate", "", "kate"}},
      {"kate", {"org.kde.kate", "Kate", "", "kate"}},
      {"org.kde.konsole", {"org.kde.konsole", "Konsole", "", "konsole"}},
      {"konsole", {"org.kde.konsole", "Konsole", "", "konsole"}},
      {"Gcr-prompter", {"gcr-prompter", "Access Prompt", "", "", false}},
      {"polkit-agent", {"polkit-agent", "Authentication Agent", "", "", false}}};
  world.application = [&](const std::string& id) -> std::optional<InstalledApplication> {
    const auto found = entries.find(id);
    // "org.example.Recent" has no desktop entry and ends here. It still gets a row, since an
    // unknown application is not a hidden one.
    if (found == entries.end()) return std::nullopt;
    return found->second;
  };
  // The rule is stored under "kate", so the row must carry that identifier and not the entry's
  // "org.kde.kate". Konsole has no rule and appears under its first shipped identifier.
  world.profiles.set(AppPolicyBits::excluded, "kate");
  world.profiles.set(AppPolicyBits::excluded, "polkit-agent");
  // "Gcr-prompter" is hidden and has no rule, so it is dropped; "konsole" is already covered by
  // the shipped Konsole row.
  world.recent = {"Gcr-prompter", "konsole", "org.example.Recent"};
  EXPECT_EQ(world.ids(), (std::vector<std::string>{"kate", "polkit-agent", "org.kde.konsole", "org.example.Recent"}));
}

TEST(AppRulesList, RowsCarryTheirStatesAndNotes) {
  ListWorld world;
  // Rebuilds the list on each call, so a rule changed further down shows in the next lookup. An
  // unknown identifier records a failure and gives an empty row, which lets the test go on.
  const auto row = [&](const std::string& id) {
    for (const auto& r : world.rows()) {
      if (r.bundleID == id) return r;
    }
    ADD_FAILURE() << id;
    return AppRuleRow{};
  };
  const auto notes = [&](const std::string& id) { return AppRulesList::notes(row(id)); };

  EXPECT_EQ(row("org.gnome.Terminal").state, AppRuleState::hints);
  EXPECT_EQ(notes("org.gnome.Terminal"), std::vector<std::string>{"built in: a replacement here can run as a command"});
  // The two notes have separate sources: the shipped exclusion gives the first and the deny set
  // the second. That is why the second alone remains once the user picks another state below.
  EXPECT_EQ(notes("org.keepassxc.KeePassXC"),
            (std::vector<std::string>{"built in: off in password managers", "built in: never kept"}));
  const auto bitwarden = row("com.bitwarden.desktop");
  // The deny set turns capturing off and also locks the switch, although this application has no
  // shipped policy.
  EXPECT_FALSE(bitwarden.captures);
  EXPECT_TRUE(bitwarden.captureLocked);
  EXPECT_EQ(notes("org.example.Editor"),
            std::vector<std::string>{"built in: the word is selected and checked before it is replaced"});

  // An overridden hint-only application keeps its lock and its note while it shows hints.
  world.profiles.set(AppPolicyBits::offerOnly, "org.gnome.Terminal");
  // With a rule of the user's own the state is no longer the shipped one, but the limit to hints
  // comes from the shipped entry and stays.
  EXPECT_FALSE(row("org.gnome.Terminal").shippedOpinion);
  EXPECT_TRUE(row("org.gnome.Terminal").lockedToHints);
  EXPECT_EQ(notes("org.gnome.Terminal").size(), 1u);
  // Another state than off drops the password manager's note.
  world.profiles.set(AppPolicyBits::autoApply, "org.keepassxc.KeePassXC");
  EXPECT_EQ(notes("org.keepassxc.KeePassXC"), std::vector<std::string>{"built in: never kept"});
  // An application without a name is listed and sorted under its identifier.
  world.names.erase("org.example.Editor");
  EXPECT_EQ(row("org.example.Editor").name, "org.example.Editor");
}

// A window stand-in that counts its redraws.
class RecordingView final : public AppRulesView {
 public:
  // Stores a copy of what was shown, so the length of builds is the number of redraws and the last
  // element is the current picture.
  void rebuild(const AppRulesShown& shown) override { builds.push_back(shown); }
  void scrollTo(const std::string& id) override { scrolled.push_back(id); }
  void present() override {}
  [[nodiscard]] bool isVisible() const override { return true; }
  void restyle(const SurfaceStyle& style) override { styles.push_back(style); }
  std::vector<AppRulesShown> builds;
  std::vector<SurfaceStyle> styles;
  std::vector<std::string> scrolled;
};

// Runs a real controller against plain fields in place of the stored table, the history and the
// window. The closures capture this, so the object must stay where it was built.
struct ControllerWorld {
  ControllerWorld() {
    // The constructor body runs after the initialisers of all members, so list and table are ready
    // here although they are declared further down.
    controller = std::make_unique<AppRulesController>(
        AppRulesController::Services{own, list.shipped, [this] { return table; },
                                     [this](ProfileTable changed) {
                                       // The changed table replaces the one that the reading
                                       // closure returns, so the controller's next read sees its
                                       // own write. saved counts these writes.
                                       table = std::move(changed);
                                       ++saved;
                                     },
                                     [this] { return list.recent; },
                                     [this]() -> std::optional<std::set<std::string>> {
                                       // No value stands for a history that is not running, which
                                       // is different from an empty set of rules.
                                       if (!running) return std::nullopt;
                                       return never;
                                     },
                                     [this](bool captures, const std::string& id, std::function<void()> done) {
                                       // The set holds the applications that are never captured,
                                       // so allowing capture removes an identifier and forbidding
                                       // it adds one. done is called before the closure returns,
                                       // so no waiting is needed in the tests.
                                       if (captures) {
                                         never.erase(id);
                                       } else {
                                         never.insert(id);
                                       }
                                       writes.push_back(id);
                                       done();
                                     }});
    controller->applications = std::make_shared<InMemoryApplications>(std::vector<InstalledApplication>{
        {"org.gnome.Terminal", "Terminal", ""}, {"org.keepassxc.KeePassXC", "KeePassXC", ""}});
    controller->makeView = [this](AppRulesController&) {
      auto made = std::make_unique<RecordingView>();
      // The controller receives ownership and the test keeps a plain pointer, which is null before
      // assemble() and valid only while the controller holds the view.
      view = made.get();
      return made;
    };
  }
  ListWorld list;
  ProfileTable table{list.shipped, {}};
  bool running = true;
  std::set<std::string> never;
  std::vector<std::string> writes;
  int saved = 0;
  RecordingView* view = nullptr;
  // Declared last, so it is destroyed first, while the fields its closures refer to still exist.
  std::unique_ptr<AppRulesController> controller;
};

TEST(AppRulesController, ChoosingARuleStoresWhatTheShippedTableAllows) {
  ControllerWorld world;
  auto& controller = *world.controller;
  controller.assemble();
  ASSERT_EQ(world.view->builds.size(), 1u);

  // "Manual" for a hint-only terminal is unavailable: nothing saved, the row redrawn.
  controller.decide(AppRuleState::manual, "org.gnome.Terminal");
  EXPECT_EQ(world.saved, 0);
  // The first build came from assemble(), the second from the refused choice. Without that redraw
  // the window could go on showing a state that was not stored.
  EXPECT_EQ(world.view->builds.size(), 2u);
  // Off stores an override; "As everywhere" clears it and the row shows hints again.
  controller.decide(AppRuleState::off, "org.gnome.Terminal");
  EXPECT_TRUE(world.table.isOverridden("org.gnome.Terminal"));
  controller.decide(AppRuleState::followGlobal, "org.gnome.Terminal");
  EXPECT_FALSE(world.table.isOverridden("org.gnome.Terminal"));
  // Off stores an override even where the shipped entry already excludes.
  controller.decide(AppRuleState::off, "org.keepassxc.KeePassXC");
  EXPECT_TRUE(world.table.isOverridden("org.keepassxc.KeePassXC"));
  // "As everywhere" for a password manager stores an override without the exclusion.
  controller.decide(AppRuleState::followGlobal, "org.keepassxc.KeePassXC");
  // The shipped policy excludes this application, so merely clearing the override would turn it
  // off again. The choice therefore has to be kept as an override of its own.
  EXPECT_EQ(keytap::AppRules::state(world.table.policy("org.keepassxc.KeePassXC")), AppRuleState::followGlobal);
  // Off and "As everywhere" were each stored for two applications, which makes four writes; the
  // refused "Manual" adds none.
  EXPECT_EQ(world.saved, 4);
}

TEST(AppRulesController, CaptureRulesAreWrittenOnlyWhileHistoryRunsAndNeverForTheDenyList) {
  ControllerWorld world;
  auto& controller = *world.controller;
  controller.assemble();
  controller.setCapture(false, "org.gnome.Terminal");
  EXPECT_EQ(world.writes, std::vector<std::string>{"org.gnome.Terminal"});
  EXPECT_TRUE(world.view->builds.back().captureAvailable);

  // Takes whichever identifier comes first in the deny list, so the test does not depend on a
  // particular one. It is copied, so it stays valid after the statement.
  const auto denied = *clip::CaptureGate::defaultDenyList().begin();
  controller.setCapture(true, denied);
  world.running = false;
  // Neither this call nor the one for the denied application may reach the writer, so the count
  // stays at one. The window is still redrawn and now shows capturing as unavailable.
  controller.setCapture(true, "org.gnome.Terminal");
  EXPECT_EQ(world.writes.size(), 1u);
  EXPECT_FALSE(world.view->builds.back().captureAvailable);
}

TEST(AppRulesController, AddingListsOnceScrollsAndRedrawsOnlyOnChange) {
  ControllerWorld world;
  auto& controller = *world.controller;
  controller.refreshIfChanged();  // no window yet: nothing
  controller.assemble();
  const auto builds = world.view->builds.size();
  controller.refreshIfChanged();
  // Nothing has changed since assemble(), so asking for a refresh must not draw again.
  EXPECT_EQ(world.view->builds.size(), builds);

  controller.add("org.example.Added");
  // The second add leaves the list as it is but scrolls to the row again, so that the user finds
  // it. The program itself, an unacceptable identifier and an empty one neither list nor scroll.
  controller.add("org.example.Added");
  controller.add(own);
  controller.add("../escape");
  controller.add("");
  EXPECT_EQ(controller.added(), std::vector<std::string>{"org.example.Added"});
  EXPECT_EQ(world.view->scrolled, (std::vector<std::string>{"org.example.Added", "org.example.Added"}));
  EXPECT_EQ(controller.shown()->rows.back().bundleID, "org.example.Added");

  // A rule changed elsewhere shows at the next activation.
  world.table.set(AppPolicyBits::excluded, "org.example.Added");
  const auto before = world.view->builds.size();
  controller.refreshIfChanged();
  EXPECT_EQ(world.view->builds.size(), before + 1);

  // The picker's answer is added; icons are asked once per application, none included.
  controller.pickApplication = [](AppRulesController::PickCompletion done) { done("org.example.Picked"); };
  controller.addApplication();
  EXPECT_EQ(controller.added().back(), "org.example.Picked");
  int asked = 0;
  controller.icon = [&](const std::string&) -> std::optional<AppRulesController::IconData> {
    ++asked;
    return std::nullopt;
  };
  EXPECT_FALSE(controller.cachedIcon("org.gnome.Terminal"));
  // The first answer was "no icon", and that answer is remembered too, so this call does not ask
  // again. "../x" is refused before the icon source is reached, which leaves the count at one.
  EXPECT_FALSE(controller.cachedIcon("org.gnome.Terminal"));
  EXPECT_FALSE(controller.cachedIcon("../x"));
  EXPECT_EQ(asked, 1);
}

// Creates missing parent folders, so entries can lie in subfolders. The temporary stream closes at
// the end of its statement, so the scan finds the complete text.
void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(XdgApplications, ReadsTheDesktopEntriesInOrderOfPrecedence) {
  morvelt::testing::TempFolder folder;
  const auto home = folder.path() / "home";
  const auto system = folder.path() / "system";
  write(system / "org.gnome.Terminal.desktop",
        "[Desktop Entry]\nType=Application\nName=Terminal\nName[uk]=Термінал\nIcon=utilities-terminal\n"
        "StartupWMClass=Gnome-terminal\n");
  // An entry in a subfolder takes the folder into its identifier, with a dash for the slash:
  // kde4/kate.desktop becomes "kde4-kate".
  write(system / "kde4" / "kate.desktop", "[Desktop Entry]\nType=Application\nName=Kate\n");
  write(system / "hidden-here.desktop", "[Desktop Entry]\nType=Application\nName=Shown\n");
  // Hidden=true in the home folder must remove the application altogether, not uncover the system
  // entry of the same name.
  write(home / "hidden-here.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
  // NoDisplay is weaker than Hidden: the application still counts as installed and can be looked
  // up, but it is missing from the full listing.
  write(system / "helper.desktop", "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
  write(system / "gcr-prompter.desktop", "[Desktop Entry]\nType=Application\nName=Access Prompt\nNoDisplay=true\n");
  write(system / "org.kde.kwrite.desktop", "[Desktop Entry]\nType=Application\nName=KWrite\nStartupWMClass=kwrite\n");
  write(system / "link.desktop", "[Desktop Entry]\nType=Link\nName=A link\nURL=https://example.org\n");
  // The blank in the file name makes an identifier that AppIdentifier refuses, so the entry is
  // skipped.
  write(system / "bad name.desktop", "[Desktop Entry]\nType=Application\nName=Bad\n");
  write(home / "org.gnome.Terminal.desktop", "[Desktop Entry]\nType=Application\nName=My terminal\n");
  // The comment value alone is as long as the limit, so the whole file is over it and must be
  // ignored.
  write(system / "huge.desktop", "[Desktop Entry]\nType=Application\nName=Huge\nComment=" +
                                     std::string(XdgApplications::maximumEntryBytes, 'x') + "\n");

  setenv("LANGUAGE", "uk", 1);
  XdgApplications applications({home, system});
  EXPECT_TRUE(applications.isInstalled("org.gnome.Terminal"));
  // Entries replace one another whole and are not merged: the home entry has no Ukrainian name,
  // and the system entry's translation must not show through.
  EXPECT_EQ(applications.name("org.gnome.Terminal"), "My terminal");  // the home folder wins
  EXPECT_FALSE(applications.isInstalled("Gnome-terminal"));           // the winning entry names no class
  EXPECT_EQ(applications.name("kde4-kate"), "Kate");
  EXPECT_FALSE(applications.isInstalled("hidden-here"));
  EXPECT_TRUE(applications.isInstalled("helper"));
  EXPECT_FALSE(applications.isInstalled("link"));
  EXPECT_FALSE(applications.isInstalled("bad name"));
  EXPECT_FALSE(applications.isInstalled("huge"));
  // This path would lead to an existing file, so the lookup must refuse it rather than follow it.
  EXPECT_FALSE(applications.isInstalled("../system/kde4/kate"));
  std::vector<std::string> listed;
  for (const auto& app : applications.all()) listed.push_back(app.id);
  // Here "KWrite" comes before "Kate", as it does when names are compared byte by byte: a capital
  // W is below a small a.
  EXPECT_EQ(listed, (std::vector<std::string>{"org.kde.kwrite", "kde4-kate", "org.gnome.Terminal"}));

  // An application by any identifier its windows give: its entry's id or window class, either
  // of them also as a window capitalises it; a helper the menus hide says so.
  for (const char* id : {"org.kde.kwrite", "kwrite", "Kwrite", "ORG.KDE.KWRITE"}) {
    const auto found = applications.application(id);
    ASSERT_TRUE(found) << id;
    EXPECT_EQ(found->id, "org.kde.kwrite") << id;
    EXPECT_EQ(found->windowClass, "kwrite");
    EXPECT_TRUE(found->listed);
  }
  const auto prompt = applications.application("Gcr-prompter");
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->id, "gcr-prompter");
  EXPECT_EQ(prompt->name, "Access Prompt");
  EXPECT_FALSE(prompt->listed);
  EXPECT_FALSE(applications.application("trayer"));

  XdgApplications systemOnly({system});
  // Without the home folder the system entry is in force, so its translated name appears and its
  // window class leads to it again.
  EXPECT_EQ(systemOnly.name("org.gnome.Terminal"), "Термінал");
  EXPECT_EQ(systemOnly.name("Gnome-terminal"), "Термінал");
  EXPECT_EQ(systemOnly.iconName("org.gnome.Terminal"), "utilities-terminal");
  unsetenv("LANGUAGE");
}

}  // namespace
}  // namespace morvelt::app
