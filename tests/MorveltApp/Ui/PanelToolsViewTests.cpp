// The panel tools' card bodies, offscreen: what they show, which colours mark what, what a
// screen reader is given, the keys of the snippet fields, and that no text is cut in English
// or Ukrainian at the panel's width.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "MorveltApp/Core/History/Tools/PanelTools.h"
#include "MorveltApp/Core/History/Tools/ToolWork.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "MorveltApp/Ui/History/Tools/DesktopUrlOpener.h"
#include "PanelScene.h"
#include "PanelToolsScene.h"
#include "Platform/Linux/Qt/QtMainLoop.h"
#include "UiFixtures.h"

namespace morvelt::ui {
namespace {

using app::Ink;
using app::InkAppearance;
using Fix = transform::InspectorFix;

// The ink appearance is shared by the whole process and some tests switch it to dark, so it is set
// to light both before and after each test.
class PanelToolsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::application();
    QtInk::adopt(InkAppearance{false, false});
  }
  void TearDown() override { QtInk::adopt(InkAppearance{false, false}); }
};

// Runs the events already posted, without waiting for later ones. Work done on another thread
// needs a loop with a deadline instead, as the tests further down have.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QColor inked(app::InkColor ink, InkAppearance) { return QtInk::color(ink); }

// Whether a button or label shows its whole text in the room it has.
bool whole(const QPushButton* button) {
  // A button 80 pixels wide leaves 72 for its text; a text of exactly 72 still counts as whole.
  const int room = button->width() - 8;  // the style's margins inside the frame
  return button->fontMetrics().horizontalAdvance(button->text()) <= room;
}

// Compares the body with the report it was built from, so the expected summary, text and offers
// follow the tool's own rules instead of being written out here.
TEST_F(PanelToolsViewTest, TheInspectorShowsTheSummaryTheMarksAndTheFixesItOffers) {
  const auto report = app::InspectorReport::of(testing::inspectedText());
  std::vector<Fix> picked;
  InspectorBody body(report, [&](Fix fix) { picked.push_back(fix); });
  // 336 is the body's width in a 360 wide panel with 12 on either side.
  body.resize(336, 400);
  body.show();
  settle();
  EXPECT_EQ(body.summaryLabel()->text().toStdString(), report.summary());
  EXPECT_EQ(body.textView()->editor()->toPlainText().toStdString(), report.display);

  // ASSERT, because the loop below indexes the buttons and would read past the end if there were
  // fewer.
  ASSERT_EQ(body.fixButtons().size(), 6U);
  for (std::size_t i = 0; i < 6; ++i) {
    // The buttons must keep the order of allInspectorFixes, and the shortcut follows the position:
    // the first is Ctrl+1, the sixth Ctrl+6.
    const auto fix = transform::allInspectorFixes[i];
    EXPECT_EQ(body.fixButtons()[i]->isEnabled(), app::InspectorTool::offers(report, fix)) << i;
    EXPECT_EQ(body.fixButtons()[i]->toolTip(), QStringLiteral("Ctrl+%1").arg(i + 1));
  }
  // The sixth button reports Fix::all. Comparing the whole vector also shows that one click calls
  // back exactly once.
  body.fixButtons()[5]->click();
  EXPECT_EQ(picked, std::vector<Fix>{Fix::all});

  // Every finding's mark has the warning tint; the text between them has none.
  const InkAppearance light{false, false};
  for (const auto& mark : report.marks) {
    // A mark's location is used as a position in the displayed text; the check looks at the first
    // character of each mark.
    const auto background = body.textView()->backgroundAt(static_cast<int>(mark.location));
    ASSERT_TRUE(background) << mark;
    EXPECT_EQ(*background, inked(Ink::warningTint(light), light)) << mark;
  }
  // Position 0 is the "I" of "Invoice", ahead of the first finding.
  EXPECT_FALSE(body.textView()->backgroundAt(0));
  // The marks follow the appearance.
  const InkAppearance dark{true, false};
  // The body is already on screen and is not rebuilt, so this passes only if its marks are
  // coloured anew when the appearance changes.
  QtInk::adopt(dark);
  settle();
  EXPECT_EQ(*body.textView()->backgroundAt(static_cast<int>(report.marks[0].location)),
            inked(Ink::warningTint(dark), dark));
}

TEST_F(PanelToolsViewTest, AScreenReaderFindsEachFindingUpTo500) {
  const auto report = app::InspectorReport::of(testing::inspectedText());
  InspectorBody body(report, {});
  body.resize(336, 400);
  body.show();
  settle();
  QAccessibleInterface* text = QAccessible::queryAccessibleInterface(body.textView());
  ASSERT_NE(text, nullptr);
  // The editor is child 0 and the marks follow it, so mark n is child n + 1. The count must hold
  // before the children are fetched by index.
  ASSERT_EQ(text->childCount(), 1 + static_cast<int>(report.marks.size()));
  EXPECT_EQ(text->child(0)->object(), body.textView()->editor());
  QAccessibleInterface* first = text->child(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->role(), QAccessible::StaticText);
  EXPECT_EQ(first->text(QAccessible::Name).toStdString(), report.labels[0]);
  // The rectangle comes from the laid out text, which is why the body was sized and shown first.
  EXPECT_FALSE(first->rect().isEmpty());
  EXPECT_EQ(first->parent()->object(), body.textView());
  // Looking the child up again must give the index it was fetched with, so that a reader can step
  // from one finding to the next.
  EXPECT_EQ(text->indexOfChild(first), 1);

  // 501 zero-width spaces make 501 findings. The children stop at the editor plus 500, which is
  // 501 again, and the one left over is told in the editor's accessible name.
  std::string many = "x";
  for (int i = 0; i < 501; ++i) many += "\u200B";
  InspectorBody crowded(app::InspectorReport::of(many), {});
  QAccessibleInterface* crowdedText = QAccessible::queryAccessibleInterface(crowded.textView());
  EXPECT_EQ(crowdedText->childCount(), 501);
  EXPECT_EQ(crowded.textView()->editor()->accessibleName(), QStringLiteral("1 more finding"));
}

TEST_F(PanelToolsViewTest, TheCompareViewColoursRowsAndMarksAndOffersTheSwitchForJSON) {
  const auto [older, newer] = testing::comparedJSON();
  const auto card = *app::CompareTool::end(app::CompareReport::of(older, newer), false).next;
  int toggles = 0;
  // The callback just counts. The card is not replaced, so the body still shows the JSON
  // comparison after the click, and the summary below is checked in that mode.
  CompareBody json(card, [&] { ++toggles; });
  json.resize(336, 400);
  json.show();
  settle();
  ASSERT_NE(json.toggleButton(), nullptr);
  EXPECT_EQ(json.toggleButton()->text(), QStringLiteral("As text"));
  EXPECT_EQ(json.toggleButton()->toolTip(), QStringLiteral("Ctrl+J"));
  json.toggleButton()->click();
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(json.summaryLabel()->text().toStdString(), card.report.summary(app::CompareReport::Mode::json));

  const InkAppearance light{false, false};
  // A reference into card, which lives to the end of the test. The row positions are those of the
  // display text the view shows.
  const auto& rendered = card.report.rendered(card.mode);
  for (const auto& row : rendered.rows) {
    const auto at = static_cast<int>(row.range.location);
    switch (row.kind) {
      case app::CompareReport::Kind::added:
        // backgroundAt gives an optional, and an empty one never equals a colour, so a row without
        // a tint fails here too.
        EXPECT_EQ(json.textView()->backgroundAt(at), inked(Ink::addedTint(light), light));
        break;
      case app::CompareReport::Kind::removed:
        EXPECT_EQ(json.textView()->backgroundAt(at), inked(Ink::removedTint(light), light));
        break;
      case app::CompareReport::Kind::changed:
        // A changed row holds the old and the new value side by side, so it has no tint of its
        // own; the two values are marked separately, in the removed and the added colour.
        EXPECT_FALSE(json.textView()->backgroundAt(at));
        EXPECT_EQ(json.textView()->backgroundAt(static_cast<int>(row.oldMarks[0].location)),
                  inked(Ink::removedMark(light), light));
        EXPECT_EQ(json.textView()->backgroundAt(static_cast<int>(row.newMarks[0].location)),
                  inked(Ink::addedMark(light), light));
        break;
      default: break;
    }
  }
  QAccessibleInterface* text = QAccessible::queryAccessibleInterface(json.textView());
  // Here the children after the editor are the rows of the comparison, so row 0 is child 1.
  EXPECT_EQ(text->childCount(), 1 + static_cast<int>(rendered.rows.size()));
  EXPECT_EQ(text->child(1)->text(QAccessible::Name).toStdString(),
            app::CompareReport::label(rendered.rows[0], rendered.display));

  // Lines: the changed characters over the row's tint; folded stretches dimmed; no switch.
  const auto [was, now] = testing::comparedText();
  // These texts are not JSON, so there is no other mode to switch to and no button.
  CompareBody lines(*app::CompareTool::end(app::CompareReport::of(was, now), false).next, {});
  EXPECT_EQ(lines.toggleButton(), nullptr);
  const auto& view = lines.textView();
  // Built again from the same two texts, so its positions fit what the view shows.
  const auto report = app::CompareReport::of(was, now);
  for (const auto& row : report.textView.rows) {
    if (row.kind == app::CompareReport::Kind::changedNew) {
      // The start of the row carries the row's tint, while the changed characters carry the mark
      // colour in its place.
      EXPECT_EQ(view->backgroundAt(static_cast<int>(row.range.location)), inked(Ink::addedTint(light), light));
      EXPECT_EQ(view->backgroundAt(static_cast<int>(row.newMarks[0].location)), inked(Ink::addedMark(light), light));
    }
    // Looks two characters into the folded row. The expected colour is the dim ink already blended
    // over the surface, not the translucent ink itself.
    if (row.kind == app::CompareReport::Kind::folded) {
      EXPECT_EQ(view->foregroundAt(static_cast<int>(row.range.location) + 2),
                QtInk::color(Ink::over(Ink::dim(light), Ink::surface(light))));
    }
  }
}

TEST_F(PanelToolsViewTest, SnippetFieldsFollowTheirKeysAndFeedThePreview) {
  // The callbacks refer to fields and opening, so both are declared before the body and outlive
  // it.
  app::SnippetFields fields;
  const auto opening = fields.open(testing::snippetCard(), testing::fixedMoment());
  int pastes = 0;
  int escapes = 0;
  SnippetFieldsBody body(opening.card, opening.inputs, opening.preview,
                         {[&](const std::vector<std::string>& inputs) {
                            // The value returned from the first callback is the new preview, so
                            // the body does no filling in of its own. The second callback is the
                            // paste, the third the escape.
                            return fields.edited(opening.card, inputs, testing::fixedMoment());
                          },
                          [&] { ++pastes; }, [&] { ++escapes; }});
  body.resize(336, 400);
  body.show();
  // QApplication::focusWidget() names a widget only while its window is active, so the body is
  // made active before the focus checks.
  QApplication::setActiveWindow(&body);
  settle();
  // The template has six placeholders but gives four inputs, and the key checks below rely on
  // index 3 being the last.
  ASSERT_EQ(body.inputs().size(), 4U);
  EXPECT_EQ(body.inputs()[1]->placeholderText(), QStringLiteral("order number"));
  EXPECT_EQ(body.inputs()[1]->accessibleName(), QStringLiteral("order number"));
  body.focusFirst();
  settle();
  ASSERT_EQ(QApplication::focusWidget(), body.inputs()[0]);

  // Real key events are sent instead of setting the text, so the whole path from the keystroke
  // through the callback to the preview is tested.
  QTest::keyClicks(body.inputs()[0], QStringLiteral("Olena"));
  EXPECT_TRUE(body.previewView()->toPlainText().startsWith(QStringLiteral("Dear Olena,")));
  // The value is stored under "name" although the template spells it {Name}; at() throws if the
  // key is missing.
  EXPECT_EQ(fields.remembered(opening.card.snippet.id).at("name"), "Olena");

  // Tab and Shift+Tab wrap around the four inputs.
  QTest::keyClick(body.inputs()[0], Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), body.inputs()[1]);
  // From input 1 back to 0, then once more past the first to 3; the Tab after that passes the last
  // and lands on 0.
  QTest::keyClick(body.inputs()[1], Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(body.inputs()[0], Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), body.inputs()[3]);
  QTest::keyClick(body.inputs()[3], Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), body.inputs()[0]);

  // Ctrl+Backspace clears up to the caret.
  body.inputs()[0]->setCursorPosition(3);
  // With the caret after "Ole", those three letters go and "na" stays; the preview has to follow
  // this change as it follows typing.
  QTest::keyClick(body.inputs()[0], Qt::Key_Backspace, Qt::ControlModifier);
  EXPECT_EQ(body.inputs()[0]->text(), QStringLiteral("na"));
  EXPECT_TRUE(body.previewView()->toPlainText().startsWith(QStringLiteral("Dear na,")));

  // Return and Escape are just handed to the callbacks. The body neither closes nor clears itself,
  // so values() still gives the edited text afterwards.
  QTest::keyClick(body.inputs()[0], Qt::Key_Return);
  QTest::keyClick(body.inputs()[0], Qt::Key_Escape);
  EXPECT_EQ(pastes, 1);
  EXPECT_EQ(escapes, 1);
  EXPECT_EQ(body.values(), (std::vector<std::string>{"na", "", "", ""}));
}

// Checks both ends of the rule: many fields stop growing at 60 percent of the body, and a few take
// no more than they need.
TEST_F(PanelToolsViewTest, ManyFieldsScrollPast60PercentOfTheBody) {
  std::string bodyText;
  for (int i = 0; i < 20; ++i) bodyText += "{field " + std::to_string(i) + "} ";
  transform::Snippet snippet{Uuid::random(), "Many", bodyText};
  auto card = app::SnippetCard::of(snippet, transform::SnippetTemplate::parse(bodyText), std::nullopt);
  // One empty value for each of the 20 fields, and no callbacks, as only the layout matters here.
  SnippetFieldsBody body(card, std::vector<std::string>(20), "", {});
  body.resize(336, 400);
  body.show();
  settle();
  // 60 percent of 400 is 240. The remaining 160, less the spacing, goes to the preview, hence the
  // bound of 100 below.
  EXPECT_LE(body.fieldsArea()->height(), 240);
  EXPECT_GT(body.previewView()->height(), 100);
  SnippetFieldsBody few(testing::snippetCard(), std::vector<std::string>(4), "", {});
  few.resize(336, 400);
  few.show();
  settle();
  EXPECT_LT(few.fieldsArea()->height(), 200) << "as tall as its fields";
}

TEST_F(PanelToolsViewTest, NoTextIsCutAtThePanelsWidthInEitherLanguage) {
  // The card's header: the title (13, semibold) and the hint (11) side by side, 8 apart.
  const QFontMetrics title(SystemFont::of(13, QFont::DemiBold));
  const QFontMetrics hint(SystemFont::of(11));
  // Adds the two text widths and the gap and compares them with the 336 the header has. A title of
  // 200 and a hint of 128 would just fit.
  auto fits = [&](const std::string& t, const std::string& h) {
    return title.horizontalAdvance(ToolText::qt(t)) + 8 + hint.horizontalAdvance(ToolText::qt(h)) <= 336;
  };
  for (const char* language : {"en", "uk"}) {
    // The language is shared by the whole process, so the bodies and texts are made anew in each
    // round, after the switch.
    testing::useLanguage(language);
    const auto [older, newer] = testing::comparedJSON();
    const auto card = *app::CompareTool::end(app::CompareReport::of(older, newer), false).next;
    EXPECT_TRUE(fits(app::InspectorTool::title(), app::InspectorTool::hint())) << language;
    EXPECT_TRUE(fits(app::CompareTool::title(), app::CompareTool::hint(card))) << language;
    EXPECT_TRUE(fits(app::InspectorTool::fixName(Fix::all), app::ResultCard::transformed("a\nb", "").hint()))
        << language;
    const auto report = app::InspectorReport::of(testing::inspectedText());
    InspectorBody inspector(report, {});
    inspector.resize(336, 400);
    inspector.show();
    settle();
    for (auto* button : inspector.fixButtons())
      EXPECT_TRUE(whole(button)) << language << " " << button->text().toStdString();
    // The summary can wrap, so its width alone proves nothing. heightForWidth() is the height its
    // lines need at the present width; a smaller label would cut the last of them.
    EXPECT_GE(inspector.summaryLabel()->height(),
              inspector.summaryLabel()->heightForWidth(inspector.summaryLabel()->width()));

    CompareBody compare(card, {});
    compare.resize(336, 400);
    compare.show();
    settle();
    EXPECT_TRUE(whole(compare.toggleButton())) << language;
    EXPECT_GE(compare.summaryLabel()->height(),
              compare.summaryLabel()->heightForWidth(compare.summaryLabel()->width()));
  }
  // Later tests compare with English texts, so the language is put back. The loop has no ASSERT
  // that could return before this line.
  testing::useLanguage("en");
}

// The browser gets only http and https addresses that parse strictly, as the search built them.
TEST_F(PanelToolsViewTest, TheDesktopOpenerTakesOnlyWebAddresses) {
  // The query holds a space and a plus on purpose. In a query string a bare plus is commonly read
  // as a space, so the two must be encoded differently, as %20 and %2B.
  const auto search = app::WebSearch::url("a b+c", app::SearchEngine::google);
  ASSERT_TRUE(search);
  const auto url = DesktopUrlOpener::accepted(*search);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), "https://www.google.com/search?q=a%20b%2Bc");
  // The scheme is matched without regard to case.
  EXPECT_TRUE(DesktopUrlOpener::accepted("HTTP://example.com/a?b=c"));
  // Covers other schemes, an address without a host, a space inside the host and the empty string;
  // each must give no URL.
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@example.com", "https://",
                              "https://exa mple.com/", "ftp://example.com/", ""}) {
    EXPECT_FALSE(DesktopUrlOpener::accepted(address)) << address;
  }
}

// On Qt's event loop, as in the application: an inspection answers on the GUI thread; a job
// that outlives the panel's deadline answers nothing at 0.25 s and is stopped.
TEST_F(PanelToolsViewTest, HeavyWorkAnswersOnQtsLoopWithinTheDeadline) {
  linux_qt::QtMainLoop loop;
  // Declared after the loop it uses, so it is destroyed before it.
  app::ToolWork work(loop);
  // The outer optional tells whether the callback has run, the inner one whether it brought a
  // report. A single optional could not tell "no answer yet" from "answered with nothing".
  std::optional<std::optional<app::InspectorReport>> report;
  auto inspection = work.start<app::InspectorReport>(*app::InspectorTool::begin(testing::inspectedText(), false).next,
                                                     [&](std::optional<app::InspectorReport> answer) {
                                                       EXPECT_TRUE(loop.isMainThread());
                                                       report = std::move(answer);
                                                     });
  // Runs the loop until the answer is there, for 5 seconds at most; ASSERT protects the
  // dereferences below.
  ASSERT_TRUE(loop.runUntil([&] { return report.has_value(); }, std::chrono::seconds(5)));
  ASSERT_TRUE(report->has_value());
  EXPECT_EQ((*report)->text, testing::inspectedText());

  // Atomic, because the job sets it on a worker thread while the test reads it on this one.
  std::atomic<bool> stopped{false};
  app::ToolJob<int> slow;
  // Never finishes by itself: it sleeps in steps of a millisecond until the cancel flag is set, so
  // its end proves that it was cancelled.
  slow.work = [&](const std::atomic<bool>& cancelled) -> std::optional<int> {
    while (!cancelled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stopped = true;
    return std::nullopt;
  };
  std::optional<std::optional<int>> late;
  const auto started = std::chrono::steady_clock::now();
  auto wait = work.start<int>(slow, [&](std::optional<int> answer) { late = answer; });
  ASSERT_TRUE(loop.runUntil([&] { return late.has_value(); }, std::chrono::seconds(5)));
  const auto waited = std::chrono::steady_clock::now() - started;
  // The callback did run, and with nothing: the outer optional is filled and the inner one empty.
  EXPECT_EQ(*late, std::nullopt);
  // The bound lies 10 ms under the deadline of 250 ms, so a timer that fires slightly early does
  // not fail the test.
  EXPECT_GE(waited, std::chrono::milliseconds(240));
  // The answer at the deadline does not prove that the worker has ended, so the test waits for it.
  // The job also refers to locals of this test, which must not go away while it runs.
  EXPECT_TRUE(loop.runUntil([&] { return stopped.load(); }, std::chrono::seconds(5)));
}

// The tools' cards in the panel's own window: the body each card brings, the snippet fields
// taking the keyboard and giving it back to the search field, a fix button's result card and
// the comparison's switch.
TEST_F(PanelToolsViewTest, TheToolsCardsLieInThePanelWindow) {
  testing::PanelScene scene;
  // Works on the scene's loop and controller, so it is declared after the scene and destroyed
  // before it.
  app::PanelTools tools(scene.loop, *scene.controller, {});
  scene.open();
  QWidget* window = scene.view.window();
  using Kind = app::ClipboardPanelController::OpenOverlay::Kind;
  // Gives nullopt when no overlay is open, so comparing with a kind is fine in either case.
  auto openKind = [&]() -> std::optional<Kind> {
    const auto& open = scene.controller->openOverlay();
    return open ? std::optional(open->kind) : std::nullopt;
  };

  tools.openSnippetCard(testing::snippetCard());
  testing::PanelScene::settle();
  ASSERT_NE(scene.view.card(), nullptr);
  auto* fields = dynamic_cast<SnippetFieldsBody*>(scene.view.card()->body());
  ASSERT_NE(fields, nullptr);
  // Asks the window for its own focus widget, which does not depend on the window being active,
  // unlike QApplication::focusWidget().
  EXPECT_EQ(window->focusWidget(), fields->inputs().front());
  QTest::keyClick(fields->inputs().front(), Qt::Key_Escape);
  testing::PanelScene::settle();
  EXPECT_EQ(scene.view.card(), nullptr);
  EXPECT_FALSE(openKind());
  EXPECT_EQ(window->focusWidget(), scene.view.searchField());

  // One zero-width space between two letters: once it is removed, exactly "xy" is left.
  tools.showInspector(app::InspectorReport::of("x\u200By"));
  testing::PanelScene::settle();
  ASSERT_NE(scene.view.card(), nullptr);
  auto* inspector = dynamic_cast<InspectorBody*>(scene.view.card()->body());
  ASSERT_NE(inspector, nullptr);
  inspector->fixButtons()[2]->click();
  // The fix runs as a job and its card arrives later, so the events are run until the card is open
  // or 5 seconds have passed. The ASSERT after the loop tells the two apart.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (openKind() != Kind::fixResult && std::chrono::steady_clock::now() < end) testing::PanelScene::settle();
  ASSERT_EQ(openKind(), Kind::fixResult);
  EXPECT_EQ(scene.controller->openOverlay()->text, "xy");
  EXPECT_EQ(scene.view.card()->overlay().body, app::PanelOverlay::Body::text);

  const auto [older, newer] = testing::comparedJSON();
  // Shown while the result card is still open, so one card taking the place of another is covered
  // as well.
  tools.showCompare(*app::CompareTool::end(app::CompareReport::of(older, newer), false).next);
  testing::PanelScene::settle();
  auto* compare = dynamic_cast<CompareBody*>(scene.view.card()->body());
  ASSERT_NE(compare, nullptr);
  ASSERT_NE(compare->toggleButton(), nullptr);
  compare->toggleButton()->click();
  testing::PanelScene::settle();
  // The switch can give the card a new body, so the body is fetched again instead of using the old
  // pointer. Its button now offers the way back, "As JSON".
  compare = dynamic_cast<CompareBody*>(scene.view.card()->body());
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(compare->toggleButton()->text(), QStringLiteral("As JSON"));
}

}  // namespace
}  // namespace morvelt::ui
