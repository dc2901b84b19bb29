// The status menu's rows as the tray gets them, rebuilt whole after every change.

#include <gtest/gtest.h>

#include <algorithm>

#include "ClipRules/RulesDatabase.h"
#include "MorveltApp/Core/Shell/InMemoryAppViews.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "ShellDesktop.h"

namespace morvelt::app::shelltest {
namespace {

using Titles = std::vector<std::string>;

// The stamp is taken from the application's own accessor, so the expected rows hold for whatever
// build is under test.
std::string buildLine() { return "build " + AppDelegate::buildStamp(); }

// The word serves both as the rule's key and as its sample text. The time is a fixed default and
// not the clock, so two runs store the same rows.
layout::ExceptionRow neverCorrect(const std::string& word, std::int64_t at = 1'700'000'000'000) {
  return layout::ExceptionRow::hardSkip(layout::ExceptionKey{std::nullopt, word}, "", word, at);
}

// Two never-correct rules in the database; `broken` renames a column the load reads, so the
// stored rows stay but no longer load.
void storeTwoRules(ShellDesktop& desktop, bool broken) {
  // The store takes shared ownership, but the database is only lent to this callback. The
  // shared_ptr therefore gets a deleter that does nothing; with the default one, the end of the
  // store would delete an object it does not own.
  desktop.prepareRulesDatabase([&](clip::ClipDatabase& database) {
    auto shared = std::shared_ptr<clip::ClipDatabase>(&database, [](clip::ClipDatabase*) {});
    rules::SQLiteExceptionStore store(shared, "device");
    // A failed ASSERT returns from the lambda only. It is recorded as a failure, but the test that
    // called storeTwoRules goes on.
    ASSERT_TRUE(store.save({neverCorrect("ghbdsn"), neverCorrect("ckjdj")}));
    // The rename has to follow the save: the case needs two rows that are stored and a load that
    // then fails on them.
    if (broken) database.execute("ALTER TABLE word_exception RENAME COLUMN sample_text TO sample;");
  });
}

// Each case compares the whole menu, so a row that is added, lost or moved fails it even when its
// own text is right. The first row and the icon follow the application's state, the middle rows
// vary with it, and the tail is shared by the cases.
TEST(StatusMenu, RowsForAFreshProfileAPausedOneAndOneWhoseRulesDidNotLoad) {
  struct Case {
    const char* name;
    // Runs before the launch, for state the application has to find when it starts, such as stored
    // rules. Either hook may be left empty and is tested before the call, since calling an empty
    // std::function throws.
    std::function<void(ShellDesktop&)> before;
    // Runs once the engine has settled, for what a user does in the running application, such as
    // choosing a pause row.
    std::function<void(ShellDesktop&, AppDelegate&)> after;
    Titles rows;
    StatusSymbol icon;
  };
  // The number of rows here matters to the helper below, which counts back from the end to place
  // the exceptions row.
  const Titles tail{"Eagerness", "App Rules…", "Settings…", "Check for Updates…", "About Morvelt", "—", "Quit"};
  // Takes the head by value and returns it extended, so each case builds its own list and the
  // shared tail stays as it is.
  auto with = [&](Titles head, std::string exceptions = {}) {
    head.insert(head.end(), tail.begin(), tail.end());
    // With the seven tail rows appended, six back from the end is "App Rules…", so the row lands
    // between "Eagerness" and "App Rules…". A row added to or removed from the tail after
    // "Eagerness" shifts this place, and the 6 has to change with it.
    if (!exceptions.empty()) head.insert(head.end() - 6, exceptions);
    return head;
  };
  const Case cases[] = {
      {"fresh profile",
       {},
       {},
       with({"ready · 3 languages · 3 layouts", buildLine(), "—", "No application to apply a rule to", "—",
             "Correct the selection", "Undo the correction", "—", "Pause for 15 min", "Pause until I turn it back on",
             "live correction is off — turn it on in the menu", "Turn On Live Correction", "—"}),
       StatusSymbol::menubar},
      {"paused for a while",
       {},
       [](ShellDesktop& desktop, AppDelegate&) { ASSERT_TRUE(desktop.views.status.choose("Pause for 15 min")); },
       with({"paused for 15 min — Ctrl+Alt+K still works", buildLine(), "—", "No application to apply a rule to", "—",
             "Correct the selection", "Undo the correction", "—", "Resume (15 min left)",
             "live correction is off — turn it on in the menu", "Turn On Live Correction", "—"}),
       StatusSymbol::pauseCircle},
      {"paused until resumed",
       {},
       [](ShellDesktop& desktop, AppDelegate&) {
         ASSERT_TRUE(desktop.views.status.choose("Pause until I turn it back on"));
       },
       with({"paused — Ctrl+Alt+K still works", buildLine(), "—", "No application to apply a rule to", "—",
             "Correct the selection", "Undo the correction", "—", "Resume",
             "live correction is off — turn it on in the menu", "Turn On Live Correction", "—"}),
       StatusSymbol::pauseCircle},
      {"rules stored",
       [](ShellDesktop& desktop) { storeTwoRules(desktop, false); },
       {},
       with({"ready · 3 languages · 3 layouts", buildLine(), "—", "No application to apply a rule to", "—",
             "Correct the selection", "Undo the correction", "—", "Pause for 15 min", "Pause until I turn it back on",
             "rules: 2", "live correction is off — turn it on in the menu", "Turn On Live Correction", "—"},
            "Exceptions (2)"),
       StatusSymbol::menubar},
      {"rules did not load",
       [](ShellDesktop& desktop) { storeTwoRules(desktop, true); },
       {},
       // The failure stays on the status line, with the database's own description after it.
       with({"rules did not load: *", "the saved rules did not load — rule changes are not saved", buildLine(), "—",
             "No application to apply a rule to", "—", "Correct the selection", "Undo the correction", "—",
             "Pause for 15 min", "Pause until I turn it back on", "live correction is off — turn it on in the menu",
             "Turn On Live Correction", "—"}),
       StatusSymbol::menubar},
  };
  // Each case gets a desktop and an application of its own, so a pause or a stored rule does not
  // carry over into the next one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellDesktop desktop;
    // Has to come before the launch, because the rules are loaded from the database while the
    // application starts.
    if (c.before) c.before(desktop);
    auto app = desktop.launch(std::make_shared<FakeLiveTap>());
    // The expected rows describe a settled engine. If it has not settled, the ASSERT ends the
    // whole test here, instead of letting the cases fail on rows that are merely early.
    ASSERT_TRUE(app->engineSettled());
    if (c.after) c.after(desktop, *app);
    auto shown = titles(desktop.views.status.menu);
    // A row given as "text *" only needs to begin with the text.
    for (std::size_t i = 0; i < std::min(shown.size(), c.rows.size()); ++i) {
      // The loop stops at the shorter of the two lists, so neither is read past its end. A
      // difference in length is left for the comparison below to report.
      const auto& row = c.rows[i];
      // Dropping one character removes the star and keeps the space: "rules did not load: *" asks
      // for the prefix "rules did not load: ". On a match the pattern replaces the shown text,
      // which makes the two rows equal; otherwise the real text stays and appears in the failure
      // message.
      if (row.ends_with(" *") && shown[i].starts_with(row.substr(0, row.size() - 1))) shown[i] = row;
    }
    EXPECT_EQ(shown, c.rows);
    EXPECT_EQ(desktop.views.status.icon(), c.icon);
  }
}

TEST(StatusMenu, ReadsInUkrainian) {
  // Comes before the launch, so that the first menu is already built from the Ukrainian texts.
  test::UkrainianMessages uk;
  ASSERT_TRUE(uk.ok());
  ShellDesktop desktop;
  auto app = desktop.launch(std::make_shared<FakeLiveTap>());
  const Titles expected{"готово · 3 мови · 3 розкладки",
                        "збірка " + AppDelegate::buildStamp(),
                        "—",
                        "Немає застосунку, до якого можна застосувати правило",
                        "—",
                        "Виправити виділене",
                        "Скасувати виправлення",
                        "—",
                        "Призупинити на 15 хв",
                        "Призупинити, доки я не ввімкну",
                        "живе виправлення вимкнено — увімкніть його в меню",
                        "Увімкнути живе виправлення",
                        "—",
                        "Завзятість",
                        "Правила застосунків…",
                        "Налаштування…",
                        "Перевірити оновлення…",
                        "Про Morvelt",
                        "—",
                        "Вийти"};
  EXPECT_EQ(titles(desktop.views.status.menu), expected);
  // Rows are chosen by the title they show, so the translated title is needed here.
  ASSERT_TRUE(desktop.views.status.choose("Призупинити на 15 хв"));
  EXPECT_EQ(app->lastResult(), "призупинено на 15 хв — Ctrl+Alt+K і далі працює");
  // The test clock has not moved since the pause began, so the full 15 minutes are still left.
  EXPECT_NE(findRow(desktop.views.status.menu, "Продовжити (залишилось 15 хв)"), nullptr);
}

TEST(StatusMenu, TheResumeRowCountsTheMinutesLeftRoundedUp) {
  struct Case {
    std::int64_t leftMs;
    const char* row;
  };
  // The minutes are rounded up: 90,001 ms is just over one and a half minutes and reads as 2,
  // while a single millisecond still reads as 1. At 0 the pause is over and the row offers a new
  // one, so "0 min left" does not appear.
  const Case cases[] = {
      {900'000, "Resume (15 min left)"}, {90'001, "Resume (2 min left)"}, {60'000, "Resume (1 min left)"},
      {1, "Resume (1 min left)"},        {0, "Pause for 15 min"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leftMs);
    ShellDesktop desktop;
    auto app = desktop.launch();
    app->pauseForAWhile();
    // The pause lasts 900,000 ms, so the clock moves by what must already have passed: 809,999 ms
    // for the case with 90,001 left, and nothing for the first case.
    desktop.loop.advance(std::chrono::milliseconds(900'000 - c.leftMs));
    // The row's text is made when the menu is built. Moving the clock does not change it, and the
    // rebuild at the end of a pause comes only a second after that end, so the test asks for one
    // here.
    app->refreshMenu();
    EXPECT_NE(findRow(desktop.views.status.menu, c.row), nullptr)
        << ::testing::PrintToString(titles(desktop.views.status.menu));
  }
}

// The timer belongs to the moment the pause began and is due 901,000 ms later. The first half
// follows a timer whose pause was ended early, the second one whose pause ran its full time.
TEST(StatusMenu, TheEndOfATimedPauseRebuildsTheMenuASecondLater) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  app->pauseForAWhile();
  EXPECT_TRUE(app->frontmostSlot()->state().paused);
  // Resuming early leaves the timer to fire all the same.
  desktop.loop.advance(std::chrono::minutes(5));
  app->resumeNow();
  EXPECT_EQ(app->lastResult(), "running");
  app->pauseIndefinitely();
  // Counted after the resume and the new pause, so that only rebuilds made while the clock moves
  // are measured.
  const auto rebuilds = desktop.views.status.menus.size();
  // Five minutes have passed already, so this brings the clock to 300,000 + 600,999 = 900,999 ms
  // after the first pause, one millisecond before its timer is due.
  desktop.loop.advance(std::chrono::milliseconds(10 * 60'000 + 999));
  EXPECT_EQ(desktop.views.status.menus.size(), rebuilds);
  // Crosses the due time, to 901,001 ms. Exactly one more menu is expected: the indefinite pause
  // adds no rebuild of its own.
  desktop.loop.advance(std::chrono::milliseconds(2));
  EXPECT_EQ(desktop.views.status.menus.size(), rebuilds + 1);
  // An indefinite pause does not end with it.
  EXPECT_NE(findRow(desktop.views.status.menu, "Resume"), nullptr);

  // A timed pause reads as over from its end on, and the rebuild publishes it to the tap.
  app->resumeNow();
  // This pause starts a timer of its own; the earlier one has already fired. Moving the clock by
  // exactly 901,000 ms is enough to run it, without a call to refreshMenu.
  app->pauseForAWhile();
  desktop.loop.advance(std::chrono::milliseconds(901'000));
  EXPECT_NE(findRow(desktop.views.status.menu, "Pause for 15 min"), nullptr);
  EXPECT_FALSE(app->frontmostSlot()->state().paused);
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::menubar);
}

// Two of the permissions belong to the desktop and the third to the tap. All are taken away before
// the launch, so the first menu already has the three rows.
TEST(StatusMenu, MissingPermissionsEachGetARowThatAsksForThem) {
  ShellDesktop desktop;
  desktop.permissions.accessibility = false;
  desktop.permissions.post = false;
  auto tap = std::make_shared<FakeLiveTap>();
  tap->permissionMissing = true;
  auto app = desktop.launch(tap);
  const auto& menu = desktop.views.status.menu;
  // A copy of the titles, so the iterator into it stays valid whatever happens to the menu.
  const Titles all = titles(menu);
  const auto at = std::find(all.begin(), all.end(), "Accessibility: NOT granted — open…");
  ASSERT_NE(at, all.end());
  EXPECT_EQ(*(at - 1), "—");
  EXPECT_EQ(*(at + 1), "Sending events: NOT granted — ask…");
  EXPECT_EQ(*(at + 2), "Keyboard listening: NOT granted — ask…");

  // The count runs from the launch on, so a prompt made at launch in addition to this one would
  // fail the check.
  ASSERT_TRUE(desktop.views.status.choose("Accessibility: NOT granted — open…"));
  EXPECT_EQ(desktop.permissions.accessibilityPrompts, 1);
  ASSERT_TRUE(desktop.views.status.choose("Sending events: NOT granted — ask…"));
  EXPECT_EQ(desktop.permissions.postRequests, 1);

  // With consent given, the tap waits for its permission; the row asks for it and, once it
  // is granted, starts the tap.
  app->turnOnLiveCorrection();
  EXPECT_EQ(app->liveTapStatus(), "live correction: waiting for permission");
  EXPECT_EQ(tap->starts, 0);
  // Set only now, after the checks that the tap waits and has not been started. The single request
  // below then both grants the permission and leads to the start.
  tap->grantOnRequest = true;
  ASSERT_TRUE(desktop.views.status.choose("Keyboard listening: NOT granted — ask…"));
  EXPECT_EQ(tap->permissionRequests, 1);
  EXPECT_EQ(tap->starts, 1);
  EXPECT_TRUE(app->liveTapStarted());
  EXPECT_NE(findRow(desktop.views.status.menu, "live correction: on"), nullptr);
  EXPECT_EQ(findRow(desktop.views.status.menu, "Turn On Live Correction"), nullptr);
  EXPECT_EQ(findRow(desktop.views.status.menu, "Keyboard listening: NOT granted — ask…"), nullptr);
}

// Here the permission arrives without the menu row being used. The rebuild notices it and starts
// the tap, but its own row still carries the line from before the start, so the new state takes a
// second rebuild to show.
TEST(StatusMenu, ARebuildThatStartsTheTapStillShowsTheEarlierLine) {
  ShellDesktop desktop;
  auto tap = std::make_shared<FakeLiveTap>();
  tap->permissionMissing = true;
  auto app = desktop.launch(tap);
  app->turnOnLiveCorrection();
  // The permission had to be missing until now: turning live correction on has to leave the tap
  // waiting, or there would be no start left for the rebuild to make.
  tap->permissionMissing = false;
  app->refreshMenu();
  EXPECT_EQ(tap->starts, 1);
  EXPECT_NE(findRow(desktop.views.status.menu, "live correction: waiting for permission"), nullptr);
  app->refreshMenu();
  EXPECT_NE(findRow(desktop.views.status.menu, "live correction: on"), nullptr);
}

TEST(StatusMenu, UndoNeverCorrectSecureInputAndTheWindowRows) {
  ShellDesktop desktop;
  auto app = desktop.launch();
  // A reference and not a copy, so the checks after each rebuild read the rows of that moment.
  const auto& menu = desktop.views.status.menu;
  // The row stays in the menu when there is nothing to undo and is only disabled, so the menu
  // keeps its shape.
  EXPECT_FALSE(findRow(menu, "Undo the correction")->enabled);
  EXPECT_EQ(findRow(menu, "Correct the selection")->chord, HotkeyID::correct.defaultBinding());

  // A pending correction enables the undo; an undone one offers the never-correct rule.
  layout::SelectionCorrection correction;
  // The correction's text ends in a space, but the offer below names the bare word, which comes
  // from the rule passed to setRejected.
  correction.original = "ghbdsn ";
  correction.corrected = "привіт ";
  layout::AppliedCorrection applied(correction, "org.gnome.TextEditor", 4242, {}, 0, false, false);
  app->setPending(applied);
  // The pending correction drives the undo row and the rejected one the never-correct rows. Both
  // are set before a single rebuild, which shows that they can stand in the menu together.
  app->setRejected(applied, layout::CorrectionJournal::Rule{{std::nullopt, "ghbdsn"}, "ghbdsn"}, {});
  app->refreshMenu();
  EXPECT_TRUE(findRow(menu, "Undo the correction")->enabled);
  const Titles all = titles(menu);
  const auto offer = std::find(all.begin(), all.end(), "Never correct “ghbdsn” again…");
  ASSERT_NE(offer, all.end());
  EXPECT_EQ(*(offer + 1), "    …in Text Editor");  // the application's name, not its id
  EXPECT_EQ(*(offer + 2), "    …everywhere");
  // Without a scope there is no application for the narrower row to name. The escalation passed
  // with the same rule is what changes the heading to "Undone three times".
  applied.scope.clear();
  app->setRejected(applied, layout::CorrectionJournal::Rule{{std::nullopt, "ghbdsn"}, "ghbdsn"},
                   {layout::Escalation{}});
  app->refreshMenu();
  EXPECT_NE(findRow(menu, "Undone three times. Never correct “ghbdsn” again…"), nullptr);
  EXPECT_EQ(findRow(menu, "    …in "), nullptr);

  // Secure input, held by an application with or without a name, stands above the status line.
  desktop.secure.set(true, SecureInputHolder{77, ""});
  // Secure input is noticed by polling, so the menu changes only after the clock has moved by one
  // poll interval. The same step follows each change below.
  desktop.loop.advance(AppDelegate::secureInputPoll);
  EXPECT_EQ(menu.front().title, "Paused — another application entered password mode");
  EXPECT_EQ(desktop.views.status.icon(), StatusSymbol::lockFill);
  // Secure input is released and polled once before the next holder takes it, so the second name
  // arrives with a new entry into password mode and not as a change of holder.
  desktop.secure.set(false);
  desktop.loop.advance(AppDelegate::secureInputPoll);
  desktop.secure.set(true, SecureInputHolder{78, "KeePassXC"});
  desktop.loop.advance(AppDelegate::secureInputPoll);
  EXPECT_EQ(menu.front().title, "Paused — KeePassXC entered password mode");

  ASSERT_TRUE(desktop.views.status.choose("About Morvelt"));
  EXPECT_EQ(desktop.views.about, 1);
  ASSERT_TRUE(desktop.views.status.choose("Check for Updates…"));
  EXPECT_EQ(desktop.updates.checks, 1);
}

TEST(StatusMenu, TheInMemoryViewsRecordTheMenuAndTheWindows) {
  ShellDesktop desktop;
  InMemoryAppViews views;
  // The application is built by hand because it has to be given these views. They are declared
  // before it, since locals are destroyed in reverse order and the application holds a pointer to
  // them.
  auto app = AppDelegate::make(desktop.environment(&views), ProcessValues{"Zyn", nullptr});
  app->applicationDidFinishLaunching();
  // A launch made by hand does not wait, so the test waits here before it reads what the views
  // recorded.
  ASSERT_TRUE(desktop.settle(app));
  EXPECT_EQ(views.statusItemRequests, 1u);
  EXPECT_EQ(views.status.icon, StatusSymbol::menubar);
  EXPECT_EQ(views.status.title, "Mv");
  EXPECT_TRUE(views.status.choose("About Morvelt"));
  EXPECT_EQ(views.aboutShown, 1);
  // Without an update checker the row does nothing.
  EXPECT_TRUE(views.status.choose("Check for Updates…"));
}

}  // namespace
}  // namespace morvelt::app::shelltest
