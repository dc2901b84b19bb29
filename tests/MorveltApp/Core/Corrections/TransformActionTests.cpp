// The transform chord: the menu at the caret (else at the pointer), a chosen result typed over
// the selection, and the results that cannot be.

#include <gtest/gtest.h>

#include "CorrectionsDesktop.h"
#include "MorveltApp/Core/Libraries/TransformMenu.h"
#include "MorveltApp/Core/Libraries/TransformMenuModel.h"

namespace morvelt::app::correctiontest {
namespace {

// The index, in the menu's tree order, of the option with this title.
std::optional<std::size_t> optionIndex(const std::vector<TransformMenuNode>& nodes, const std::string& title) {
  std::size_t index = 0;
  for (const auto& node : nodes) {
    if (const auto* option = std::get_if<TransformOption>(&node.payload)) {
      if (option->title == title) return index;
      ++index;
    } else if (const auto* submenu = std::get_if<TransformMenuNode::Submenu>(&node.payload)) {
      for (const auto& entry : submenu->entries) {
        if (entry.title == title) return index;
        ++index;
      }
    }
  }
  return std::nullopt;
}

class TransformAction : public ::testing::Test {
 protected:
  void SetUp() override { d.launch(); }
  // Selects `text`, presses the chord and picks the option with `title` (nothing: dismisses).
  void transform(const std::string& text, const std::optional<std::string>& title) {
    d.setText(text);
    d.select(0, static_cast<std::int64_t>(text.size()));
    const auto nodes = TransformMenuModel::build(text, d.app->transformLibrary().chains(),
                                                 TransformPath::selection("Shift+Super+V"));
    d.views.menu.pick = title ? optionIndex(nodes, *title) : std::nullopt;
    ASSERT_TRUE(!title || d.views.menu.pick) << *title;
    ASSERT_TRUE(d.press(HotkeyID::transform));
    // The result is typed a moment after the menu closed.
    d.run(AppDelegate::chordSettle.count() + 10);
  }
  CorrectionsDesktop d;
};

TEST_F(TransformAction, TheChosenResultReplacesTheSelectionAndEndsThePendingCorrection) {
  d.setText("ghbdsn ");
  ASSERT_TRUE(d.press(HotkeyID::correct));
  ASSERT_TRUE(d.app->pending());
  transform("aGVsbG8=", TransformMenu::title(transform::BuiltinRecipe::base64Decode));
  EXPECT_EQ(d.text(), "hello");
  EXPECT_EQ(d.app->lastResult(),
            "transformed with “" + TransformMenu::title(transform::BuiltinRecipe::base64Decode) + "”");
  EXPECT_FALSE(d.app->pending());
  EXPECT_EQ(d.plateTitle(), "aGVsbG8= → hello");
  EXPECT_EQ(d.plateChords(), "");
  // The menu opened at the caret: the character read at (100, 200), 8 by 16, from the top left
  // of an 800-point-high screen has its bottom left corner at (100, 584).
  ASSERT_EQ(d.views.menu.shown.size(), 1u);
  EXPECT_EQ(d.views.menu.shown[0].at, (TransformMenuView::Point{100, 584}));
  ASSERT_TRUE(d.press(HotkeyID::undoCorrection));
  EXPECT_EQ(d.app->lastResult(), "nothing to undo");
}

TEST_F(TransformAction, TheResultIsTypedWithTheUsersKeysHeldButTheMenuIsNot) {
  d.tap->holdsKeys = true;
  std::size_t typedAtRelease = 0;
  d.tap->onHoldReleased = [&] {
    typedAtRelease = d.typed();
    d.accessibility.typeIntoFocused(" next");
  };
  transform("aGVsbG8=", TransformMenu::title(transform::BuiltinRecipe::base64Decode));
  EXPECT_EQ(d.text(), "hello next");
  // One hold, asked for once the menu had closed: the menu needs the keyboard.
  EXPECT_EQ(d.tap->holds.size(), 1u);
  EXPECT_FALSE(d.tap->holding());
  EXPECT_GT(typedAtRelease, 0u);
  EXPECT_EQ(d.typed(), typedAtRelease);
}

TEST_F(TransformAction, WithoutACaretTheMenuOpensAtThePointer) {
  d.caretReader.bounds.clear();
  transform("aGVsbG8=", std::nullopt);
  ASSERT_EQ(d.views.menu.shown.size(), 1u);
  EXPECT_EQ(d.views.menu.shown[0].at, std::nullopt);
}

TEST_F(TransformAction, ResultsThatCannotBeTypedAreRefusedAndDismissingChangesNothing) {
  const std::string status = d.app->lastResult();
  transform("aGVsbG8=", std::nullopt);
  EXPECT_EQ(d.app->lastResult(), status);
  EXPECT_EQ(d.text(), "aGVsbG8=");

  // A result with a line break is offered only by the clipboard panel.
  const std::string json = R"({"a":1,"b":[1,2]})";
  d.setText(json);
  d.select(0, static_cast<std::int64_t>(json.size()));
  const auto nodes = TransformMenuModel::build(json, {}, TransformPath::selection("Shift+Super+V"));
  d.views.menu.pick = optionIndex(nodes, TransformMenu::title(transform::BuiltinRecipe::jsonPretty));
  ASSERT_TRUE(d.press(HotkeyID::transform));
  d.run(100);
  EXPECT_EQ(d.app->lastResult(), status) << "a result that cannot be typed is not chosen";
  // A chain of the user's is run only when chosen; its line break is refused then.
  ASSERT_TRUE(d.app->transformLibrary().save({transform::TransformChain{
                  Uuid::random(), "Commas to lines", {transform::TransformStep::replace(",", "\n", false)}}}) ==
              LibrarySaveOutcome::accepted());
  transform("a,b", "Commas to lines");
  EXPECT_EQ(d.app->lastResult(), "this result has more than one line — the clipboard panel can paste it");
  EXPECT_EQ(d.plateTitle(), d.app->lastResult());
  EXPECT_EQ(d.text(), "a,b");

  d.setText("");
  ASSERT_TRUE(d.press(HotkeyID::transform));
  EXPECT_EQ(d.app->lastResult(), "nothing is selected");
  EXPECT_EQ(d.views.menu.shown.size(), 3u) << "no menu without a selection";
  EXPECT_EQ(d.typed(), 0u);
}

}  // namespace
}  // namespace morvelt::app::correctiontest
