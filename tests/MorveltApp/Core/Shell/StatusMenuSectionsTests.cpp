// The status menu's sections about the rules of correction: the front application's row and its
// exclusion switch, the readiness warnings, the "Eagerness" and "Exceptions" submenus and the
// rows that open the windows.

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClipRules/RulesModel.h"
#include "KeyTapCore/AppRules.h"
#include "MorveltApp/Core/Shell/InMemoryClipboardHistory.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "Platform/Session/InMemoryAppearanceSource.h"
#include "ShellDesktop.h"

namespace morvelt::app::shelltest {
namespace {

using keytap::AppPolicyBits;
using Titles = std::vector<std::string>;

// Only the id, process and window class are filled in; the other members keep their defaults, so a
// case that needs desktopPart sets it on the returned value.
RunningApplication application(const char* id, std::int32_t pid, const char* windowClass) {
  return {std::string(id), pid, windowClass};
}

// The rows between the build line and the correction commands.
Titles frontRows(const std::vector<MenuRow>& menu, const std::string& build = "build ",
                 const std::string& correct = "Correct the selection") {
  // Both borders are left out by the order of the three checks in the loop: the end title breaks
  // before anything is pushed, and the build line turns `in` on only after its own push was
  // skipped. A menu with [build 7, —, A, B, Correct the selection] gives {A, B}. With no build
  // line the result is empty, so a wrong `build` prefix shows up as missing rows.
  Titles out;
  bool in = false;
  for (const auto& row : menu) {
    if (row.title == correct) break;
    if (in && !row.isSeparator()) out.push_back(row.title);
    // The build line is matched by its beginning because the text after it varies; the end title
    // is matched whole.
    if (row.title.starts_with(build)) in = true;
  }
  return out;
}

// An empty scope makes the rule hold everywhere, an application's id limits it to that
// application. `at` is the time that puts newer rules first in the menu, so callers choose it to
// fix the order.
layout::ExceptionRow neverCorrect(const std::string& word, const std::string& scope, std::int64_t at) {
  return layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, word}, scope, word, at);
}

// Works on ExclusionRow, ProfileTable and CaretNotices directly, without a desktop: content()
// turns a policy into the row's text, and toggle() changes the table and returns whether the
// application is corrected afterwards. The steps on the table build on each other, so their order
// matters.
TEST(ExclusionRow, ContentAndToggleFollowThePolicy) {
  const auto content = ExclusionRow::content("Text Editor", AppPolicyBits::unknownApp, true);
  EXPECT_EQ(content.title, "Correct in “Text Editor”");
  EXPECT_TRUE(content.correcting);
  EXPECT_EQ(content.notice, "    (not correcting here while you type — it does not report where the cursor is)");
  // The notice needs more than one condition. Here the last argument is false and it disappears;
  // two lines below the argument is true, but a hintOnly policy still gets none.
  EXPECT_FALSE(ExclusionRow::content("x", AppPolicyBits::unknownApp, false).notice);
  // The excluded bit alone decides the check mark: together with unknownApp the row still reads as
  // not correcting.
  EXPECT_FALSE(ExclusionRow::content("x", AppPolicyBits::excluded | AppPolicyBits::unknownApp, true).correcting);
  EXPECT_FALSE(ExclusionRow::content("x", AppPolicyBits::hintOnly, true).notice);

  // A corrected application is excluded by a user entry that keeps its route, and back.
  keytap::ProfileTable table;
  table.set(AppPolicyBits::verifiedSelection, "org.example.Editor");
  // Returns the new state, not success: false because the application has just been excluded.
  EXPECT_FALSE(ExclusionRow::toggle(table, "org.example.Editor"));
  // Exclusion is added to the bits that were there. Replacing them would lose verifiedSelection,
  // which correction needs again as soon as the user switches it back on.
  EXPECT_EQ(table.policy(std::string("org.example.Editor")),
            AppPolicyBits::excluded | AppPolicyBits::verifiedSelection);
  // Switching back removes the user's entry instead of writing one that repeats the profile, so
  // isOverridden is false again.
  EXPECT_TRUE(ExclusionRow::toggle(table, "org.example.Editor"));
  EXPECT_FALSE(table.isOverridden(std::string("org.example.Editor")));
  // A password manager, excluded by its shipped profile: corrected through a user entry.
  EXPECT_TRUE(ExclusionRow::toggle(table, "org.keepassxc.KeePassXC"));
  // Unlike the editor, this application is excluded with no user entry at all, so the first toggle
  // has to produce a policy without the excluded bit rather than drop an entry.
  EXPECT_FALSE(table.policy(std::string("org.keepassxc.KeePassXC")).contains(AppPolicyBits::excluded));
  EXPECT_FALSE(ExclusionRow::toggle(table, "org.keepassxc.KeePassXC"));
  // The user excluded it too: switching it on again corrects it (the shipped exclusion would
  // otherwise stay once the user's entry is gone).
  EXPECT_TRUE(ExclusionRow::toggle(table, "org.keepassxc.KeePassXC"));
  // The third toggle in a row, on after off after on. The policy is checked, not just the returned
  // value, because the two would differ if only the user's entry were dropped.
  EXPECT_FALSE(table.policy(std::string("org.keepassxc.KeePassXC")).contains(AppPolicyBits::excluded));
  // A terminal locked to hints stays as it is.
  EXPECT_FALSE(ExclusionRow::toggle(table, "xterm"));
  // False from toggle() has two meanings, "now excluded" and "cannot be switched"; that no entry
  // was made shows this is the second.
  EXPECT_FALSE(table.isOverridden(std::string("xterm")));

  // refused() answers whether this refusal is news: true for the first one of an id, false for a
  // repeat and for an empty id. succeeded() takes the id out of `silent`, yet a later refusal is
  // still no news, so an application that works only now and then is not announced over and over.
  CaretNotices notices;
  EXPECT_FALSE(notices.refused(""));
  EXPECT_TRUE(notices.refused("a"));
  EXPECT_FALSE(notices.refused("a"));
  notices.succeeded("a");
  EXPECT_FALSE(notices.silent.contains("a"));
  EXPECT_FALSE(notices.refused("a"));
}

// Each case gets a desktop of its own, so icon requests and profiles from one case cannot reach
// the next.
TEST(StatusMenuSections, TheFrontApplicationsRowByItsProfile) {
  struct Case {
    // Goes into SCOPED_TRACE, so that a failed check inside the loop names its case.
    const char* name;
    RunningApplication front;
    Titles rows;
    bool checked;
    // One expectation for two members of the row: an enabled row must carry an action and a
    // disabled one must carry none.
    bool enabled;
  };
  const Case cases[] = {
      {"named by its desktop entry",
       application("org.gnome.TextEditor", 10, "Gnome-text-editor"),
       {"Correct in “Text Editor”"},
       true,
       true},
      {"named by its window class", application("org.example.Tool", 11, "Tool"), {"Correct in “Tool”"}, true, true},
      {"a password manager",
       application("org.keepassxc.KeePassXC", 12, "KeePassXC"),
       {"Correct in “KeePassXC”", "    (a password manager — off by default)"},
       false,
       true},
      {"a terminal locked to hints",
       application("xterm", 13, "XTerm"),
       {"Correct in “XTerm”", "    (replacement does not work here — measured)"},
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellDesktop desktop;
    // Only the editor has an icon to give; the other three cases run through the same lookup and
    // find nothing.
    desktop.views.icons.insert("org.gnome.TextEditor");
    // Activated before launch, so that the first menu already has this application's row.
    desktop.front.activate(c.front);
    auto app = desktop.launch();
    EXPECT_EQ(frontRows(desktop.views.status.menu), c.rows);
    // The title of the first expected row is the lookup key; the rows after it are notes about the
    // same application.
    const MenuRow* row = findRow(desktop.views.status.menu, c.rows.front());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->checked, c.checked);
    EXPECT_EQ(row->enabled, c.enabled);
    EXPECT_EQ(row->action != nullptr, c.enabled);
    // The icon of an application whose desktop entry has one, asked for once.
    EXPECT_EQ(row->iconPNG != nullptr, *c.front.bundleID == "org.gnome.TextEditor");
    app->refreshMenu();
    // The key is the id and the size, as in "xterm@16". The count stays 1 over the launch and one
    // more refresh, and it does so for the applications without an icon too: a lookup that found
    // nothing is remembered as well.
    EXPECT_EQ(std::ranges::count(desktop.views.iconRequests, *c.front.bundleID + "@16"), 1);
  }
}

// Goes through the menu's own action, so one choice has to reach the profiles, the slot the tap
// reads, the icon, the status line and the saved entry. The second choice undoes the first, and
// the last part takes the front application away.
TEST(StatusMenuSections, ExcludingTheFrontApplicationStopsLiveCorrectionThere) {
  ShellDesktop desktop;
  desktop.front.activate(application("org.gnome.TextEditor", 10, "Gnome-text-editor"));
  auto app = desktop.launch();
  // The starting point: without it the check after the choice would also pass for an application
  // that was excluded from the beginning.
  EXPECT_FALSE(app->frontmostSlot()->state().policy.contains(AppPolicyBits::excluded));
  ASSERT_TRUE(desktop.views.status.choose("Correct in “Text Editor”"));
  // The row loses its check mark, the tap reads the application as excluded, the icon pauses,
  // the status line says so, and the user's entry is saved.
  EXPECT_FALSE(findRow(desktop.views.status.menu, "Correct in “Text Editor”")->checked);
  // frontmostSlot() is what the tap goes by, so the new policy has to be there as soon as the
  // choice returns, without a turn of the loop.
  EXPECT_TRUE(app->frontmostSlot()->state().policy.contains(AppPolicyBits::excluded));
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::pauseCircle);
  EXPECT_EQ(app->lastResult(), "not correcting in Text Editor");
  // The count of excluded applications is a row of its own and appears between the same two
  // borders as the front application's row.
  EXPECT_EQ(frontRows(desktop.views.status.menu), (Titles{"Correct in “Text Editor”", "applications excluded: 1"}));
  // The tap stops watching the keys typed there.
  EXPECT_FALSE(keytap::AppRules::observes(app->frontmostSlot()->state().policy));
  // Saving finishes later than the choice, so the loop is run until the entry is there instead of
  // checking at once.
  ASSERT_TRUE(desktop.runUntil([&] { return app->profiles().overrides().size() == 1; }));

  ASSERT_TRUE(desktop.views.status.choose("Correct in “Text Editor”"));
  // The row is looked up again after each choice, because the menu is rebuilt and a pointer into
  // the old rows would no longer be valid.
  EXPECT_TRUE(findRow(desktop.views.status.menu, "Correct in “Text Editor”")->checked);
  EXPECT_FALSE(app->frontmostSlot()->state().policy.contains(AppPolicyBits::excluded));
  EXPECT_EQ(app->lastResult(), "correcting in Text Editor");
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::menubar);

  // Without a front application the row says so and the command does nothing.
  desktop.front.activate(std::nullopt);
  // A change of the front application arrives through the loop; until it has run, the menu still
  // shows the former one.
  desktop.loop.runPending();
  EXPECT_EQ(frontRows(desktop.views.status.menu), Titles{"No application to apply a rule to"});
  // `menus` keeps one entry for each rebuild, so an unchanged size shows that the command returned
  // before it touched the menu.
  const auto rebuilds = desktop.views.status.menus.size();
  app->toggleExclusion();
  EXPECT_EQ(desktop.views.status.menus.size(), rebuilds);
}

// A click on the status menu or the settings brings the program itself to the front. The rules the
// user is about to set are meant for the application before that, so the tracker must hold on to
// it.
TEST(StatusMenuSections, TheProgramsOwnWindowIsNeverTheFrontApplication) {
  ShellDesktop desktop;
  desktop.front.activate(application("org.gnome.TextEditor", 10, "Gnome-text-editor"));
  auto app = desktop.launch();
  // Its window class names it "Morvelt": the process tells it apart.
  desktop.front.activate(application("Morvelt", static_cast<std::int32_t>(::getpid()), "Morvelt"));
  desktop.loop.runPending();
  // Three places have to agree: the tracker, the row built from it and the list of recent
  // applications. The last one would otherwise offer the program as something to set a rule for.
  EXPECT_EQ(app->tracker().current, "org.gnome.TextEditor");
  EXPECT_EQ(frontRows(desktop.views.status.menu), Titles{"Correct in “Text Editor”"});
  EXPECT_EQ(app->recentApps().ids(), std::vector<std::string>{"org.gnome.TextEditor"});
}

// A desktop part clears the front application, while the program's own window leaves it as it was.
// The steps alternate between the two to keep these cases apart.
TEST(StatusMenuSections, APanelOrTheDesktopInFrontIsNoApplicationToSetARuleFor) {
  ShellDesktop desktop;
  RunningApplication panel = application("Xfce4-panel", 12, "Xfce4-panel");
  // The flag decides, not the id or the class: without it this value would be an ordinary
  // application with a row of its own.
  panel.desktopPart = true;
  desktop.front.activate(panel);
  auto app = desktop.launch();
  EXPECT_EQ(frontRows(desktop.views.status.menu), Titles{"No application to apply a rule to"});
  const auto rebuilds = desktop.views.status.menus.size();
  app->toggleExclusion();
  EXPECT_EQ(desktop.views.status.menus.size(), rebuilds);
  // No rebuild alone would not prove that nothing was stored, so the user's entries are checked as
  // well.
  EXPECT_TRUE(app->profiles().overrides().empty());
  // The program's own window changes nothing; an application's window brings its row.
  desktop.front.activate(application("Morvelt", static_cast<std::int32_t>(::getpid()), "Morvelt"));
  desktop.loop.runPending();
  // Still no application, because there was none before the own window came. In the test above the
  // same step keeps the editor, since the editor was there before.
  EXPECT_EQ(frontRows(desktop.views.status.menu), Titles{"No application to apply a rule to"});
  desktop.front.activate(application("org.gnome.TextEditor", 10, "Gnome-text-editor"));
  desktop.loop.runPending();
  EXPECT_EQ(frontRows(desktop.views.status.menu), Titles{"Correct in “Text Editor”"});
  desktop.front.activate(panel);
  desktop.loop.runPending();
  // Going back to the panel takes the editor's row away again: the editor is not kept as it would
  // be behind the program's own window.
  EXPECT_EQ(frontRows(desktop.views.status.menu), Titles{"No application to apply a rule to"});
}

// The refusal and the success are reported to caretNotices() by hand in place of live typing. That
// changes only the notices, so each report is followed by refreshMenu() for the row to show it.
TEST(StatusMenuSections, AnApplicationThatHidesItsCaretGetsTheNotice) {
  ShellDesktop desktop;
  desktop.front.activate(application("org.example.Tool", 11, "Tool"));
  auto app = desktop.launch();
  EXPECT_TRUE(app->caretNotices().refused("org.example.Tool"));
  app->refreshMenu();
  EXPECT_EQ(frontRows(desktop.views.status.menu),
            (Titles{"Correct in “Tool”",
                    "    (not correcting here while you type — it does not report where the cursor is)"}));
  app->caretNotices().succeeded("org.example.Tool");
  app->refreshMenu();
  EXPECT_EQ(frontRows(desktop.views.status.menu), Titles{"Correct in “Tool”"});
}

// The first part reads the warnings as menu rows, the second asks Readiness::blockers() directly
// for combinations that need no desktop. Both fix the order of the warnings as well as their text.
TEST(StatusMenuSections, ReadinessNamesWhatIsMissingAndWhereToSwitchItOn) {
  struct Case {
    const char* name;
    // Runs before launch(), so the first menu is already built from the changed permissions.
    std::function<void(ShellDesktop&)> arrange;
    Titles rows;
  };
  const Case cases[] = {
      {"everything works", [](ShellDesktop&) {}, {}},
      {"no X11 display with XInput",
       [](ShellDesktop& d) { d.permissions.listen = false; },
       {"⚠︎ Live correction cannot hear the keyboard",
        "    Log in to an X11 session: choose one such as “GNOME on Xorg” on the login screen.",
        "    Under Wayland no program may listen to the keyboard."}},
      {"no accessibility bus and no XTEST",
       [](ShellDesktop& d) {
         // Two things are missing at once, which shows that each gets its own title and guidance
         // and that posting is named before accessibility.
         d.permissions.accessibility = false;
         d.permissions.post = false;
       },
       {"⚠︎ Corrections cannot be typed",
        "    The X server does not offer XTEST: switch it on in its configuration",
        "    (xorg.conf, Section “Extensions”, Option “XTEST” “Enable”).", "⚠︎ Correction is not working",
        "    Switch on assistive technologies in your desktop’s accessibility settings,",
        "    then log in again: the accessibility bus (AT-SPI) must run."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellDesktop desktop;
    c.arrange(desktop);
    desktop.launch();
    Titles rows = frontRows(desktop.views.status.menu);
    // Safe to erase without looking: with no application in front the row is still there, with the
    // text that there is none to apply a rule to.
    rows.erase(rows.begin());  // the front application's row
    EXPECT_EQ(rows, c.rows);
    // Guidance only: none of the rows opens anything.
    for (const auto& title : c.rows) EXPECT_FALSE(findRow(desktop.views.status.menu, title)->enabled);
  }
  // Facts as constructed describe a session where everything works, so each check below changes
  // only what it is about.
  Readiness::Facts facts;
  // An empty text is still a failure. What counts is whether the optional holds a value, not
  // whether there is a message to show.
  facts.clipboardFailure = "";
  EXPECT_EQ(Readiness::blockers(facts), std::vector<Readiness::Blocker>{Readiness::Blocker::clipboard("")});
  facts.clipboardFailure.reset();
  // A login item that failed holds nothing back, while one that waits for approval is listed in
  // the next check.
  facts.loginItem = LoginItem::State::failed("x");
  EXPECT_EQ(Readiness::blockers(facts), std::vector<Readiness::Blocker>{});
  // The facts are filled in by position, so a new or moved member of Facts has to be followed
  // here. Eight facts are given but five blockers come out: with no accessibility bus, neither the
  // switch that is off nor "Chromium" is mentioned.
  EXPECT_EQ(Readiness::blockers({false,
                                 false,
                                 false,
                                 std::string("broken"),
                                 LoginItem::State::requiresApproval(),
                                 AccessibilityStatus::State::off,
                                 {},
                                 {"Chromium"}}),
            (std::vector<Readiness::Blocker>{Readiness::Blocker::of(Readiness::Blocker::Case::keyboardListening),
                                             Readiness::Blocker::of(Readiness::Blocker::Case::eventPosting),
                                             Readiness::Blocker::of(Readiness::Blocker::Case::accessibility),
                                             Readiness::Blocker::clipboard("broken"),
                                             Readiness::Blocker::of(Readiness::Blocker::Case::loginApproval)}));
}

// The session's accessibility switch: while it is off the menu says what that costs and offers
// to switch it on, asks first, and switches only on a yes; then it names the applications that
// must start again, until each did or quit.
TEST(StatusMenuSections, AccessibilitySwitchedOffIsSaidAskedAndSwitchedOnlyOnYes) {
  // The whole warning including its indented lines, compared with the menu both before and after
  // nothing has been switched.
  const Titles off = {"⚠︎ Accessibility is off in this session",
                      "    Firefox and Qt applications keep their text to themselves:",
                      "    live correction types there without checking the cursor, or leaves words as typed."};
  // The fake session starts with the switch off and five applications off the bus, each standing
  // for a different reason to be named or left out. The user first says no, then yes, and after a
  // wait only those that a restart would help may be named.
  ShellDesktop desktop;
  desktop.accessibilityStatus.current = AccessibilityStatus::State::off;
  desktop.accessibilityStatus.offTheBus = std::vector<RunningApplication>{
      application("org.gnome.TextEditor", 41, "Gnome-text-editor"),
      // Excluded by its shipped profile: its text is never read.
      application("org.keepassxc.KeePassXC", 42, "KeePassXC"),
      // No desktop entry: a helper, not an application the user started.
      application("trayer", 43, "trayer"),
      // Shows a page's text only with a switch of its own: a restart would not help.
      application("Chromium", 45, "Chromium"),
      // A toolkit that follows the switch as it changes.
      application("org.example.Follows", 44, "Follows")};
  // Process 44 joins the bus by itself once the switch is on, so it must be gone from the list
  // when the wait is over.
  desktop.accessibilityStatus.joinWhenOn = {44};
  // Every application above except "trayer" has an entry here; that is the only thing that sets
  // the helper apart.
  desktop.applications = std::make_shared<InMemoryApplications>(
      std::vector<InstalledApplication>{{"org.gnome.TextEditor", "Text Editor", ""},
                                        {"org.keepassxc.KeePassXC", "KeePassXC", ""},
                                        {"org.example.Follows", "Follows", ""},
                                        {"Chromium", "Chromium", ""}});
  // The answer the fake gives to each question, here no; it is changed to yes before the second
  // choice.
  desktop.views.answers = false;
  auto app = desktop.launch();
  Titles rows = frontRows(desktop.views.status.menu);
  rows.erase(rows.begin());
  EXPECT_EQ(rows, off);

  ASSERT_TRUE(desktop.views.status.choose("Accessibility: off — switch on…"));
  // Asserted, not expected, because the next lines read questions[0].
  ASSERT_EQ(desktop.views.questions.size(), 1u);
  EXPECT_TRUE(desktop.views.questions[0].starts_with("Switch on accessibility on your desktop? | "));
  // One true thing: the desktop keeps the switch for later sessions (it is its own setting).
  EXPECT_EQ(desktop.views.questions[0].find("this session"), std::string::npos);
  EXPECT_NE(desktop.views.questions[0].find("stays on in later sessions"), std::string::npos);
  EXPECT_EQ(desktop.accessibilityStatus.switches, 0) << "switched without a yes";
  // After a no the row has to stay, or the user could not change their mind.
  EXPECT_NE(findRow(desktop.views.status.menu, "Accessibility: off — switch on…"), nullptr);

  desktop.views.answers = true;
  ASSERT_TRUE(desktop.views.status.choose("Accessibility: off — switch on…"));
  EXPECT_EQ(desktop.accessibilityStatus.switches, 1);
  EXPECT_EQ(app->lastResult(), "accessibility is on");
  EXPECT_EQ(findRow(desktop.views.status.menu, "Accessibility: off — switch on…"), nullptr);
  // The list is made only after this wait, so that toolkits which follow the switch have time to
  // join. Of 41, 42, 43, 45 and 44, the second is excluded, the third has no entry, the fourth
  // needs its own switch and the last has joined; 41, Text Editor, remains.
  desktop.loop.advance(AppDelegate::accessibilityTakeUp);
  EXPECT_EQ(app->lastResult(), "accessibility is on — restart Text Editor to let them show their text");
  rows = frontRows(desktop.views.status.menu);
  rows.erase(rows.begin());
  EXPECT_EQ(rows, (Titles{"⚠︎ Restart to let live correction see the cursor: Text Editor",
                          "    They started while accessibility was off."}));

  // Restarted (its new process is on the bus): the warning goes at the next rebuild.
  desktop.accessibilityStatus.offTheBus->erase(desktop.accessibilityStatus.offTheBus->begin());
  // The entry just erased was process 41, the first in the list. No event announces it: the
  // rebuild itself reads the list again and finds nobody left to wait for.
  app->refreshMenu();
  rows = frontRows(desktop.views.status.menu);
  rows.erase(rows.begin());
  EXPECT_EQ(rows, Titles{});
}

// Covers the two ways the switch cannot help: the desktop does not take it, or there is no bus to
// which applications could connect.
TEST(StatusMenuSections, AccessibilityThatCannotBeSwitchedOnSaysSo) {
  ShellDesktop desktop;
  desktop.accessibilityStatus.current = AccessibilityStatus::State::off;
  desktop.accessibilityStatus.refuse = true;
  auto app = desktop.launch();
  ASSERT_TRUE(desktop.views.status.choose("Accessibility: off — switch on…"));
  EXPECT_EQ(app->lastResult(), "accessibility could not be switched on: the desktop did not take it");
  EXPECT_NE(findRow(desktop.views.status.menu, "Accessibility: off — switch on…"), nullptr);
  // The wait that follows a successful switch must not run on after a failure, or its message
  // would replace the reason the user still needs to read.
  desktop.loop.advance(AppDelegate::accessibilityTakeUp);
  EXPECT_EQ(app->lastResult(), "accessibility could not be switched on: the desktop did not take it");

  // Without an accessibility bus the switch is not the question: the bus is named, nothing asked.
  ShellDesktop noBus;
  // With the bus missing and the switch unknown, a different row is offered, and choosing it leads
  // to the permission prompt instead of a question.
  noBus.permissions.accessibility = false;
  noBus.accessibilityStatus.current = AccessibilityStatus::State::unknown;
  auto noBusApp = noBus.launch();
  EXPECT_EQ(findRow(noBus.views.status.menu, "Accessibility: off — switch on…"), nullptr);
  ASSERT_TRUE(noBus.views.status.choose("Accessibility: NOT granted — open…"));
  EXPECT_TRUE(noBus.views.questions.empty());
  EXPECT_EQ(noBus.accessibilityStatus.switches, 0);
  EXPECT_EQ(noBus.permissions.accessibilityPrompts, 1);
}

// Each step changes the same Facts, so a value set earlier holds until it is overwritten: the bus
// is taken away and given back before the restarts are tried.
TEST(Readiness, TheAccessibilitySwitchComesAfterTheBusAndItsRestartsAfterIt) {
  using Case = Readiness::Blocker::Case;
  Readiness::Facts facts;
  facts.assistiveTechnologies = AccessibilityStatus::State::off;
  EXPECT_EQ(Readiness::blockers(facts),
            std::vector<Readiness::Blocker>{Readiness::Blocker::of(Case::accessibilityOff)});
  // No bus at all: that is the warning, not the switch.
  facts.accessibility = false;
  EXPECT_EQ(Readiness::blockers(facts), std::vector<Readiness::Blocker>{Readiness::Blocker::of(Case::accessibility)});
  facts.accessibility = true;
  // Names of applications to restart count only while the switch is known to be on. With unknown
  // they are ignored, since a restart might change nothing.
  facts.assistiveTechnologies = AccessibilityStatus::State::unknown;
  facts.restartToShow = {"FeatherPad"};
  EXPECT_EQ(Readiness::blockers(facts), std::vector<Readiness::Blocker>{});
  facts.assistiveTechnologies = AccessibilityStatus::State::on;
  // Now three warnings hold at once: restarts first, then applications that need a switch of their
  // own, then the clipboard. The names keep the order they were given in.
  facts.restartToShow = {"FeatherPad", "Firefox"};
  facts.startWithAccessibility = {"Chromium"};
  facts.clipboardFailure = "broken";
  EXPECT_EQ(Readiness::blockers(facts),
            (std::vector<Readiness::Blocker>{Readiness::Blocker::restartToShow({"FeatherPad", "Firefox"}),
                                             Readiness::Blocker::startWithAccessibility({"Chromium"}),
                                             Readiness::Blocker::clipboard("broken")}));
  EXPECT_EQ(Readiness::blockers(facts).front().title(),
            "Restart to let live correction see the cursor: FeatherPad, Firefox");

  // Firefox is awaited as process 7 but is off the bus as process 9, so the same id does not count
  // as the same application; FeatherPad is 8 in both lists and stays. A new process is not awaited
  // again, as it started after the switch.
  const std::vector<RunningApplication> awaited = {application("firefox-esr", 7, "firefox-esr"),
                                                   application("featherpad", 8, "FeatherPad")};
  // Firefox quit or came back as a new process; FeatherPad is still off the bus.
  EXPECT_EQ(Readiness::stillOffTheBus(
                awaited, {application("featherpad", 8, "FeatherPad"), application("firefox-esr", 9, "firefox-esr")}),
            std::vector<RunningApplication>{awaited[1]});
  // Nothing off the bus means nothing to wait for, whatever was awaited.
  EXPECT_EQ(Readiness::stillOffTheBus(awaited, {}), std::vector<RunningApplication>{});
}

// The history fails as it starts, and the reason it gives must reach the menu unchanged.
TEST(StatusMenuSections, AFailedClipboardHistoryIsAReadinessWarning) {
  ShellDesktop desktop;
  desktop.settings->set("true", Settings::Key::onboarding);
  auto history = std::make_shared<InMemoryClipboardHistory>();
  history->startAs = ClipboardHistory::State::failed("the keyring is locked");
  // The closure holds the shared history by value, so the application gets this very object with
  // the failure prepared in it.
  desktop.services.clipboard = [history](AppDelegate&) { return history; };
  desktop.launch();
  const auto all = titles(desktop.views.status.menu);
  const auto warning = std::ranges::find(all, "⚠︎ Clipboard history is not working");
  ASSERT_NE(warning, all.end());
  // The reason belongs directly under its title; looking for it anywhere in the menu would not
  // show that the two go together.
  EXPECT_EQ(*(warning + 1), "    the keyring is locked");
}

// Checks the text of each level first, then what choosing one does. The words after the dash come
// from the level's policy and the chord, so both are fixed here.
TEST(StatusMenuSections, EagernessListsTheLevelsWithTheCorrectionChord) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  const MenuRow* eagerness = findRow(desktop.views.status.menu, "Eagerness");
  ASSERT_NE(eagerness, nullptr);
  std::vector<std::string> expected;
  // The names are taken from the levels themselves, so that renaming one does not break the checks
  // of the text after the dash.
  for (const auto& level : layout::AggressivenessLevel::all()) expected.push_back(level.title());
  ASSERT_EQ(eagerness->submenu.size(), 4u);
  EXPECT_EQ(eagerness->submenu[0].title, expected[0] + " — only on Ctrl+Alt+K");
  EXPECT_EQ(eagerness->submenu[1].title, expected[1] + " — offers, Ctrl+Alt+K to accept");
  EXPECT_EQ(eagerness->submenu[2].title, expected[2] + " — one word ruined every 3 days");
  EXPECT_EQ(eagerness->submenu[3].title, expected[3] + " — 1.2 words ruined a day");
  EXPECT_TRUE(eagerness->submenu[2].checked);
  // A copy of the eager level with only the margin changed: the text becomes one word in 10 days
  // instead of 1.2 words a day. The estimate follows the policy, not the level's id.
  auto margin2 = layout::AggressivenessLevel::eager();
  margin2.policy.margin = 2;
  EXPECT_EQ(AppDelegate::describe(margin2, "x"), margin2.title() + " — one word ruined every 10 days");

  // Choosing a level stores it, rebuilds the corrector and says so; the same level again does
  // nothing, not even the status line.
  ASSERT_TRUE(desktop.views.status.choose(expected[3] + " — 1.2 words ruined a day"));
  EXPECT_EQ(app->level().id, "eager");
  // Stored as a JSON string, so the quotation marks are part of the value.
  EXPECT_EQ(desktop.settings->data(Settings::Key::level), "\"eager\"");
  EXPECT_EQ(app->lastResult(), "eagerness: " + expected[3]);
  EXPECT_TRUE(findRow(desktop.views.status.menu, "Eagerness")->submenu[3].checked);
  // A marker that no real result has: if adopting the same level again wrote the status line, the
  // marker would be gone.
  app->setLastResult("unchanged");
  app->adoptLevel(layout::AggressivenessLevel::eager());
  EXPECT_EQ(app->lastResult(), "unchanged");
}

// Eleven rules and one learned penalty are put in memory, one more rule than the submenu lists.
// Then one rule and the penalty are removed through their rows.
TEST(StatusMenuSections, ExceptionsListTenRulesThePenaltiesAndManage) {
  ShellDesktop desktop;
  desktop.front.activate(application("org.gnome.TextEditor", 10, "Gnome-text-editor"));
  auto app = desktop.launch();
  EXPECT_EQ(findRow(desktop.views.status.menu, "Exceptions (0)"), nullptr);
  std::vector<layout::ExceptionRow> rows;
  // The times run from 1000 to 1009, so word9 is the newest. The rule "here" below has time 5 and,
  // though it belongs to the front application, is the one that no longer fits.
  for (int i = 0; i < 10; ++i) rows.push_back(neverCorrect("word" + std::to_string(i), "", 1'000 + i));
  rows.push_back(neverCorrect("here", "org.gnome.TextEditor", 5));
  // A penalty learned from undos, not a rule: it is listed under its own heading and left out of
  // the number in "Exceptions (11)".
  auto penalty = layout::ExceptionRow::makeBias(layout::ExceptionKey{std::nullopt, "ghbdsn"}, "org.gnome.TextEditor",
                                                0.4, 2, 0);
  rows.push_back(penalty);
  app->exceptions()->reload(rows);
  app->refreshMenu();
  const MenuRow* exceptions = findRow(desktop.views.status.menu, "Exceptions (11)");
  ASSERT_NE(exceptions, nullptr);
  const auto sub = titles(exceptions->submenu);
  // Ten rules, the line for the one left over, a separator, the heading, one penalty row, a
  // separator and "Manage…" make 16. Asserted because the rows are read by index below.
  ASSERT_EQ(sub.size(), 16u);
  // The rules of the front application and of every application come first, newest first.
  EXPECT_EQ(sub[0], "«word9» — everywhere  ✕");
  EXPECT_EQ(sub[10], "…and 1 more");
  EXPECT_EQ((Titles(sub.begin() + 11, sub.end())),
            (Titles{"—", "Learned from your undos", "Text Editor: 1 — forget", "—", "Manage…"}));

  ASSERT_TRUE(desktop.views.status.choose("«word9» — everywhere  ✕"));
  EXPECT_EQ(app->lastResult(), "exception “word9” removed");
  EXPECT_NE(findRow(desktop.views.status.menu, "Exceptions (10)"), nullptr);
  // Twelve rows less word9 leaves 11 in the database: ten rules and the penalty, which is stored
  // with them although the menu counts it apart. The write finishes later, hence runUntil.
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.storedRules().size() == 11; }));
  ASSERT_TRUE(desktop.views.status.choose("Text Editor: 1 — forget"));
  EXPECT_EQ(app->lastResult(), "forgot what was learned for Text Editor");
  // Forgetting works on a whole application at once, so no penalty may be left in the rows.
  EXPECT_TRUE(rules::RulesModel::penalties(app->exceptions()->rows()).empty());

  ASSERT_TRUE(desktop.views.status.choose("Manage…"));
  EXPECT_EQ(desktop.views.windows.settingsShown, 1);
}

// The table is dropped before launch, so the load fails and the later save has nowhere to write.
// The user has to be told, because the rule would be back after the next start.
TEST(StatusMenuSections, ARuleChangeThatCannotBeSavedSaysSo) {
  ShellDesktop desktop;
  desktop.prepareRulesDatabase([](clip::ClipDatabase& database) { database.execute("DROP TABLE word_exception;"); });
  auto app = desktop.launch();
  ASSERT_EQ(app->rulesLoad(), AppDelegate::SetLoad::failed);
  // Puts a rule in memory only, so that there is one to drop although nothing could be loaded.
  app->exceptions()->reload({neverCorrect("ghbdsn", "", 1)});
  app->dropRule(app->exceptions()->rows().front().id, "ghbdsn");
  // Only the beginning is compared; the rest is the reason for the failure, which is streamed out
  // if the check fails.
  EXPECT_TRUE(app->lastResult().starts_with("rules were not saved: ")) << app->lastResult();
}

// The settings and the app rules windows are both opened twice to show that they are shown again,
// not made anew. Changes made through their controllers must then arrive in the application.
TEST(StatusMenuSections, TheWindowRowsOpenTheSettingsAndAppRules) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  ASSERT_TRUE(desktop.views.status.choose("Settings…"));
  ASSERT_TRUE(desktop.views.status.choose("Settings…"));
  EXPECT_EQ(desktop.views.windows.settingsShown, 2);
  // One controller for the life of the process.
  auto* preferences = app->preferences();
  // Asserted because the pointer is used below; comparing it after showSettings() proves that the
  // same controller is still in use.
  ASSERT_NE(preferences, nullptr);
  app->showSettings();
  EXPECT_EQ(app->preferences(), preferences);
  // Its closures reach the application: a module switched in the General tab takes effect.
  preferences->general().toggleModule(ModuleChoice::layout, false);
  // Both modules are on at first, so switching off layout leaves exactly clipboard.
  EXPECT_EQ(app->settings().modules(), ModuleChoice::clipboard);

  ASSERT_TRUE(desktop.views.status.choose("App Rules…"));
  EXPECT_EQ(desktop.views.windows.appRulesShown, 1);
  EXPECT_EQ(desktop.views.windows.appRulesRebuilds, 1);
  ASSERT_TRUE(desktop.views.status.choose("App Rules…"));
  EXPECT_EQ(desktop.views.windows.appRulesShown, 2);
  // Each opening rebuilds the window's content too, so rules changed since it was last open are
  // shown.
  EXPECT_EQ(desktop.views.windows.appRulesRebuilds, 2);
  // A rule set in the window reaches the application.
  app->appRules()->decide(keytap::AppRuleState::off, "org.gnome.TextEditor");
  EXPECT_TRUE(app->profiles().policy(std::string("org.gnome.TextEditor")).contains(AppPolicyBits::excluded));
}

// The application listens to the display options: a change (dark, then high contrast) rebuilds
// the menu, whose icons are drawn for the look, and gives the App Rules cards the style the
// options now call for.
TEST(StatusMenuSections, TheDisplayOptionsReachTheMenuAndTheAppRulesCards) {
  // The source is declared before `app` and so outlives it; the desktop holds only a plain pointer
  // to it. It has to be set before launch() for the application to listen to it.
  ShellDesktop desktop;
  InMemoryAppearanceSource appearance;
  desktop.corrections.appearance = &appearance;
  auto app = desktop.launch();
  ASSERT_TRUE(desktop.views.status.choose("App Rules…"));
  // Counted after the window was opened, so that only rebuilds caused by the display options are
  // compared.
  const auto rebuilds = desktop.views.status.menus.size();

  appearance.set(DesktopAppearance{true, std::nullopt, std::nullopt, std::nullopt, false});
  desktop.loop.runPending();
  // Only more than before, not exactly one: how many rebuilds a change takes is not fixed here.
  EXPECT_GT(desktop.views.status.menus.size(), rebuilds);
  // Opening the window recorded no style; the change to dark is the first. Asserted since back()
  // needs an element.
  ASSERT_EQ(desktop.views.windows.appRulesStyles.size(), 1u);
  EXPECT_EQ(desktop.views.windows.appRulesStyles.back(), SurfaceStyle::card(false, false));

  appearance.set(DesktopAppearance{true, true, std::nullopt, std::nullopt, false});
  desktop.loop.runPending();
  ASSERT_EQ(desktop.views.windows.appRulesStyles.size(), 2u);
  EXPECT_EQ(desktop.views.windows.appRulesStyles.back(), SurfaceStyle::card(false, true));
  // High contrast has to be visible as a wider border, not just as a different style value.
  EXPECT_EQ(desktop.views.windows.appRulesStyles.back().borderWidth, 2.0);
  // The controller must keep the new style as well, not only pass it on to the window that is open
  // now.
  EXPECT_EQ(app->appRules()->cardStyle(), SurfaceStyle::card(false, true));

  // A notice that changes nothing repaints nothing.
  const auto settled = desktop.views.status.menus.size();
  appearance.set(DesktopAppearance{true, true, std::nullopt, std::nullopt, false});
  desktop.loop.runPending();
  EXPECT_EQ(desktop.views.status.menus.size(), settled);
  EXPECT_EQ(desktop.views.windows.appRulesStyles.size(), 2u);
}

// The messages are put in place before the desktop exists, so that the menu is built with them
// from the start. The accessibility warning is included to cover guidance of several lines.
TEST(StatusMenuSections, ReadInUkrainian) {
  test::UkrainianMessages uk;
  ASSERT_TRUE(uk.ok());
  ShellDesktop desktop;
  desktop.permissions.accessibility = false;
  desktop.front.activate(application("org.gnome.TextEditor", 10, "Gnome-text-editor"));
  desktop.launch();
  // The borders are given in Ukrainian, as the English defaults would match no row and the list
  // would come back empty. The application's name stays as its desktop entry has it; only the text
  // and the quotation marks around it change.
  EXPECT_EQ(frontRows(desktop.views.status.menu, "збірка ", "Виправити виділене"),
            (Titles{"Виправляти в «Text Editor»", "⚠︎ Виправлення не працює",
                    "    Увімкніть допоміжні технології в налаштуваннях доступності стільниці,",
                    "    потім увійдіть знову: має працювати шина доступності (AT-SPI)."}));
  EXPECT_NE(findRow(desktop.views.status.menu, "Завзятість"), nullptr);
}

}  // namespace
}  // namespace morvelt::app::shelltest
