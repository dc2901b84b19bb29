// The caret ladder, rung by rung, against a scripted reader.

#include <gtest/gtest.h>

#include "MorveltApp/Core/Caret/CaretLocator.h"
#include "MorveltApp/Core/ScreenRectPrinter.h"
#include "Platform/Accessibility/InMemoryCaretReader.h"

namespace morvelt::app {
namespace {

using Source = CaretAnchor::Source;
// The status item's frame already uses the bottom-up screen coordinates of an anchor, so the last
// row expects it back without a flip.
const ScreenRect statusAnchor{1216, 756, 24, 20};

// T cannot be deduced from the error code, so a caller names it: failure<AXRect>(AXError::noValue)
// yields a read that holds the error instead of a rectangle.
template <class T>
CaretRead<T> failure(AXError e) {
  return fail(e);
}

// One row of the table: the script fills a fresh reader, then both the anchor and the exact list
// of reader calls must match. A needless question to the reader therefore fails a row even when
// the rectangle is right.
struct Rung {
  const char* name;
  std::string bundleID;
  std::function<void(InMemoryCaretReader&)> script;
  CaretAnchor expected;
  // In an entry such as "boundsForRange 4 1" the numbers are the start and the length of the range
  // asked about.
  std::vector<std::string> calls;
};

TEST(CaretLocator, WalksTheLadderFromTheMostPreciseRung) {
  // The primary screen is 900 high: an Accessibility rectangle (x, y, w, h) becomes
  // (x, 900 - y - h, w, h).
  const Rung rungs[] = {
      {"the character at the caret",
       "org.example.Editor",
       [](auto& r) {
         // A caret is a range of length 0, yet the locator asks for the one character that starts
         // there. The flip gives y = 900 - 200 - 16 = 684.
         r.range = CaretRange{4, 0};
         r.setBounds(4, AXRect{100, 200, 8, 16});
       },
       {{100, 684, 8, 16}, Source::boundsForRangeAhead},
       {"selectedRange", "boundsForRange 4 1"}},
      {"a selection anchors at its start",
       "",
       [](auto& r) {
         // Five characters are selected, but the question is still for one character at index 2.
         // The y is 900 - 100 - 20 = 780.
         r.range = CaretRange{2, 5};
         r.setBounds(2, AXRect{50, 100, 9, 20});
       },
       {{50, 780, 9, 20}, Source::boundsForRangeAhead},
       {"selectedRange", "boundsForRange 2 1"}},
      {"after the last character: the right edge of the one before",
       "",
       [](auto& r) {
         r.range = CaretRange{4, 0};
         // A successful read of an all-zero rectangle counts as no answer, so the character at 3
         // is asked next. Its right edge, 100 + 8 = 108, becomes the x of an anchor with no width.
         r.setBounds(4, AXRect{0, 0, 0, 0});
         r.setBounds(3, AXRect{100, 200, 8, 16});
       },
       {{108, 684, 0, 16}, Source::boundsForRangeBehind},
       {"selectedRange", "boundsForRange 4 1", "boundsForRange 3 1"}},
      {"no value ahead still tries behind",
       "",
       [](auto& r) {
         r.range = CaretRange{4, 0};
         // An error of noValue is treated like the empty rectangle above: it speaks for this one
         // character, and the one before it is still asked.
         r.setBounds(4, failure<AXRect>(AXError::noValue));
         r.setBounds(3, AXRect{100, 200, 8, 16});
       },
       {{108, 684, 0, 16}, Source::boundsForRangeBehind},
       {"selectedRange", "boundsForRange 4 1", "boundsForRange 3 1"}},
      {"at the field start: no behind rung, the line",
       "",
       [](auto& r) {
         // Index 0 has no character before it, so the ladder must step straight to the line and
         // never ask for index -1.
         r.range = CaretRange{0, 0};
         // A height of 16 does not make a rectangle with no width usable. The line answers
         // instead, at y = 900 - 300 - 18 = 582.
         r.setBounds(0, AXRect{0, 0, 0, 16});
         r.line = AXRect{10, 300, 400, 18};
       },
       {{10, 582, 400, 18}, Source::lineBounds},
       {"selectedRange", "boundsForRange 0 1", "lineBounds"}},
      {"no geometry for text ends the text rungs",
       "",
       [](auto& r) {
         r.range = CaretRange{4, 0};
         // Unlike noValue, this error rules out the character before and the line as well. The
         // line is scripted to show that it is not asked. The element lands at y = 900 - 280 - 30
         // = 590.
         r.setBounds(4, failure<AXRect>(AXError::attributeUnsupported));
         r.line = AXRect{10, 300, 400, 18};
         r.element = AXRect{0, 280, 420, 30};
       },
       {{0, 590, 420, 30}, Source::elementFrame},
       {"selectedRange", "boundsForRange 4 1", "focusedElementFrame"}},
      {"a time-out ahead ends the text rungs too",
       "",
       [](auto& r) {
         r.range = CaretRange{4, 0};
         // Here the call itself did not complete, and the locator asks no further text question
         // before it turns to the element.
         r.setBounds(4, failure<AXRect>(AXError::cannotComplete));
         r.element = AXRect{0, 280, 420, 30};
       },
       {{0, 590, 420, 30}, Source::elementFrame},
       {"selectedRange", "boundsForRange 4 1", "focusedElementFrame"}},
      {"no caret range: no text rung at all",
       "",
       [](auto& r) {
         // Without a range there is no index to ask about, and the line is skipped too although
         // the reader could give one.
         r.range = failure<CaretRange>(AXError::attributeUnsupported);
         r.line = AXRect{10, 300, 400, 18};
         r.element = AXRect{0, 280, 420, 30};
       },
       {{0, 590, 420, 30}, Source::elementFrame},
       {"selectedRange", "focusedElementFrame"}},
      {"a terminal: the cell at its caret",
       "org.gnome.Terminal",
       [](auto& r) {
         r.range = CaretRange{4, 0};
         r.setBounds(4, AXRect{100, 200, 8, 16});
         // For a terminal the element's frame is read even when the cell was found, because the
         // cell is checked against it. Here (100, 200) lies inside 800 by 600 and is kept as it
         // came.
         r.element = AXRect{0, 0, 800, 600};
       },
       {{100, 684, 8, 16}, Source::boundsForRangeAhead},
       {"selectedRange", "boundsForRange 4 1", "focusedElementFrame"}},
      {"a terminal's cell in its screen's own coordinates: moved onto the screen",
       "konsole",
       [](auto& r) {
         r.range = CaretRange{20, 0};
         // The cell at (160, 0) lies outside the element, which starts at (188, 195). Adding that
         // origin gives (348, 195), which is inside, and the flip gives y = 900 - 195 - 17 = 688.
         r.setBounds(20, AXRect{160, 0, 8, 17});
         r.element = AXRect{188, 195, 400, 300};
       },
       {{348, 688, 8, 17}, Source::boundsForRangeAhead},
       {"selectedRange", "boundsForRange 20 1", "focusedElementFrame"}},
      {"a terminal's cell outside its screen either way: the screen",
       "konsole",
       [](auto& r) {
         r.range = CaretRange{4, 0};
         // An x of 900 is past the element's right edge at 800, and adding the element's origin
         // (0, 100) does not bring it back. The cell is dropped for the whole element, at y = 900
         // - 100 - 600 = 200.
         r.setBounds(4, AXRect{900, 20, 8, 16});
         r.element = AXRect{0, 100, 800, 600};
       },
       {{0, 200, 800, 600}, Source::elementFrame},
       {"selectedRange", "boundsForRange 4 1", "focusedElementFrame"}},
      {"a terminal that tells no cell: no other text rung, its screen",
       "org.gnome.Terminal",
       [](auto& r) {
         r.range = CaretRange{4, 0};
         r.setBounds(4, AXRect{0, 0, 0, 0});
         // The character before and the line both have usable rectangles here, so an anchor taken
         // from either would show at once that a terminal had been treated as an editor.
         r.setBounds(3, AXRect{100, 200, 8, 16});
         r.line = AXRect{0, 200, 800, 16};
         r.element = AXRect{0, 0, 800, 600};
       },
       {{0, 300, 800, 600}, Source::elementFrame},
       {"selectedRange", "boundsForRange 4 1", "focusedElementFrame"}},
      {"nor a browser that hides its text geometry",
       "com.google.Chrome",
       [](auto& r) {
         r.range = CaretRange{4, 0};
         // The reader would give a good rectangle for the caret, but for this id not even the
         // selected range is asked: the call list holds the element's frame alone.
         r.setBounds(4, AXRect{100, 200, 8, 16});
         r.element = AXRect{0, 0, 800, 600};
       },
       {{0, 300, 800, 600}, Source::elementFrame},
       {"focusedElementFrame"}},
      {"nor Chromium on Linux, by the class of its windows",
       "Chromium",
       [](auto& r) {
         // The same script as for the browser above, reached through a window class instead of a
         // bundle id.
         r.range = CaretRange{4, 0};
         r.setBounds(4, AXRect{100, 200, 8, 16});
         r.element = AXRect{0, 0, 800, 600};
       },
       {{0, 300, 800, 600}, Source::elementFrame},
       {"focusedElementFrame"}},
      {"ids compare exactly",
       "com.google.chrome",
       [](auto& r) {
         // The id differs from the browser's in one letter's case, so the ordinary ladder applies
         // and the character at the caret is used.
         r.range = CaretRange{4, 0};
         r.setBounds(4, AXRect{100, 200, 8, 16});
       },
       {{100, 684, 8, 16}, Source::boundsForRangeAhead},
       {"selectedRange", "boundsForRange 4 1"}},
      {"no element: the focused window",
       "",
       [](auto& r) {
         // An element frame of no size is passed over just like an empty character rectangle. The
         // window gives y = 900 - 60 - 480 = 360.
         r.element = AXRect{0, 0, 0, 0};
         r.window = AXRect{40, 60, 640, 480};
       },
       {{40, 360, 640, 480}, Source::windowFrame},
       {"selectedRange", "focusedElementFrame", "focusedWindowFrame"}},
      {"nothing at all: the status item, unchanged",
       "",
       [](auto&) {},
       {statusAnchor, Source::statusItem},
       {"selectedRange", "focusedElementFrame", "focusedWindowFrame"}},
  };
  for (const auto& rung : rungs) {
    // The reader records its calls, so each row needs its own or the lists would run together.
    InMemoryCaretReader reader;
    rung.script(reader);
    // The callback gives the top of the primary screen, the 900 from which the table's y values
    // are worked out.
    CaretLocator locator(reader, [] { return 900.0; });
    EXPECT_EQ(locator.locate(7, rung.bundleID, statusAnchor), rung.expected) << rung.name;
    EXPECT_EQ(reader.calls, rung.calls) << rung.name;
    // The process id given to locate must reach the reader unchanged.
    EXPECT_EQ(reader.lastPID, 7) << rung.name;
  }
}

// Every terminal the one list names, by any of its names, gets no text rung but the cell at its
// caret; an editor gets them all. So does a terminal the names do not tell, known by its screen's
// role as the paste key and live correction know it: past the cell, the ladder goes on at the
// focused element.
TEST(CaretLocator, EveryTerminalIsUnsupported) {
  // The list mixes application ids with window class names, since either may arrive as the bundle
  // id.
  for (const char* id : {"com.apple.Terminal", "org.gnome.Terminal", "Xfce4-terminal", "Mate-terminal", "konsole",
                         "qterminal", "com.gexperts.Tilix", "XTerm"}) {
    EXPECT_EQ(CaretLocator::tier(id), CaretLocator::Tier::unsupported) << id;
  }
  EXPECT_EQ(CaretLocator::tier("org.xfce.mousepad"), CaretLocator::Tier::native);

  // The check captures this string by reference, so changing it between calls changes what the
  // same locator sees.
  std::string focusedRole = "terminal";
  const TerminalCheck terminals([&](std::int32_t) { return std::optional<std::string>(focusedRole); });
  InMemoryCaretReader reader;
  reader.range = CaretRange{4, 0};
  // The cell is empty and the character before it is usable. An editor and a terminal part ways at
  // exactly this point, so the source of the anchor tells which one the locator took it for.
  reader.setBounds(4, AXRect{0, 0, 0, 0});
  reader.setBounds(3, AXRect{100, 200, 8, 16});
  reader.element = AXRect{0, 0, 640, 480};
  CaretLocator locator(
      reader, [] { return 900.0; }, &terminals);
  // No listed name matches "myterm", so it is the role that makes it a terminal here and, after
  // the next change, an editor.
  EXPECT_EQ(locator.locate(7, "myterm", statusAnchor).source, Source::elementFrame);
  focusedRole = "text";
  EXPECT_EQ(locator.locate(7, "myterm", statusAnchor).source, Source::boundsForRangeBehind);
  focusedRole = "terminal";
  // With a usable cell inside the element's frame, a terminal known by its role is anchored at the
  // cell too.
  reader.setBounds(4, AXRect{100, 200, 8, 16});
  EXPECT_EQ(locator.locate(7, "myterm", statusAnchor).source, Source::boundsForRangeAhead);
}

TEST(CaretLocator, ARecordedMouseUpComesBeforeTheStatusItem) {
  InMemoryCaretReader reader;
  CaretLocator locator(reader, [] { return 900.0; });
  // The point is already in screen coordinates: it comes back as (320, 240) with no size, not
  // flipped to 900 - 240 = 660.
  locator.recordMouseUp(ScreenPoint{320, 240});
  EXPECT_EQ(locator.locate(7, "", statusAnchor), (CaretAnchor{{320, 240, 0, 0}, Source::lastMouseUp}));
  // The recorded point stays in place, but an element's frame ranks above it.
  reader.element = AXRect{0, 0, 10, 10};
  EXPECT_EQ(locator.locate(7, "", statusAnchor).source, Source::elementFrame);
}

TEST(CaretLocator, AsksThePrimaryScreensTopAtEveryConversion) {
  InMemoryCaretReader reader;
  reader.element = AXRect{100, 200, 8, 16};
  // Captured by reference, so that a locator which kept the first value would fail the second
  // conversion.
  double top = 900;
  CaretLocator locator(reader, [&] { return top; });
  // 900 - 200 - 16 = 684.
  EXPECT_EQ(locator.locate(1, "", statusAnchor).rect.y, 684);
  top = 0;  // no screen: used as it comes, unclamped
  // 0 - 200 - 16 = -216.
  EXPECT_EQ(locator.locate(1, "", statusAnchor).rect.y, -216);
}

TEST(CaretAnchor, SourcesOrderByPrecision) {
  // The line is still precise and the element's frame is not: the border runs between text
  // geometry and whole frames.
  EXPECT_TRUE((CaretAnchor{{}, Source::lineBounds}.isPrecise()));
  EXPECT_FALSE((CaretAnchor{{}, Source::elementFrame}.isPrecise()));
  EXPECT_LT(Source::boundsForRangeAhead, Source::statusItem);
  // The raw values run up to 6 for the status item, so 7 and -1 are the nearest numbers outside
  // the range and must give no source rather than a bad enum value.
  EXPECT_EQ(CaretAnchor::sourceFromRaw(6), Source::statusItem);
  EXPECT_EQ(CaretAnchor::sourceFromRaw(7), std::nullopt);
  EXPECT_EQ(CaretAnchor::sourceFromRaw(-1), std::nullopt);
}

}  // namespace
}  // namespace morvelt::app
