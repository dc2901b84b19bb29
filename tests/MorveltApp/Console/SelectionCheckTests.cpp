// "--selection-check" against an in-memory desktop: a text field that answers Shift+Left and
// Right the way an application does (at once, late, wrongly or not at all), read through an
// in-memory accessibility tree, on a clock that moves only when the check waits.

#include <gtest/gtest.h>

#include <fstream>

#include "MorveltApp/Console/ConsoleFixtures.h"
#include "MorveltApp/Console/SelectionCheckMode.h"
#include "MorveltApp/Console/TypingProbeDesk.h"
#include "Platform/Accessibility/InMemoryAccessibilityReader.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"
#include "support/TempFolder.h"

namespace morvelt::console {
namespace {

using fixtures::Lines;
using Request = InMemoryAccessibilityReader::Request;

// The application in front and its field carry the same process id, which ties the field to the
// target. The test that moves the focus away uses a different one.
constexpr std::int32_t kPid = 321;
constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kMs = 1'000'000;

// A desktop with one application in front whose focused field reacts to the check's keys.
struct ProbeDesk : fixtures::TypingProbeDesk {
  // How the field answers: how long its selection takes to show, how many characters one
  // Shift+Left selects, whether it ever reports a selection, and whether the selection grows
  // by one more character a moment after it showed (a key that landed twice).
  std::uint64_t delayNS = 0;
  int perKey = 1;
  bool reports = true;
  bool drifts = false;

  // What the field has really selected, while the accessibility tree holds what a reader may see.
  // The two differ from the first Shift+Left until show() copies one to the other.
  AXRange actual;
  // The clock time from which the selection may be seen. It is empty while no selection waits to
  // be shown.
  std::optional<std::uint64_t> visibleAt;

  explicit ProbeDesk(const std::string& text = "привіт світ ", std::string bundleID = "org.example.editor",
                     std::string role = "AXTextField") {
    front->activate(RunningApplication{std::move(bundleID), kPid, "Editor"});
    // Positions are counted in UTF-16 units, so the caret for the default text "привіт світ "
    // stands at 12, behind the final blank.
    const auto end = static_cast<std::int64_t>(unicode::utf16Length(text));
    ax->addField("field", kPid, text, AXRange{end, 0}, std::move(role));
    ax->focus("field");
    actual = AXRange{end, 0};
    // Both hooks capture this object, so the desk must stay where it was built while its poster
    // and tree are in use. key() runs after each posted event. show() runs before the tree
    // answers, which is how a late selection appears without a timer: the clock is compared at the
    // moment of reading.
    poster->afterPost = [this](const SyntheticKeyEvent& e) { key(e); };
    ax->beforeAnswer = [this](Request) { show(); };
  }

  // The selection grows with each Shift+Left and shows `delayNS` after Shift is let go.
  void key(const SyntheticKeyEvent& e) {
    // Letting go of Shift is seen as a flags change without the Shift bit. The length test leaves
    // out a release with nothing selected, which would otherwise start the delay for an empty
    // range.
    if (e.kind == SyntheticKeyEvent::Kind::flagsChanged && (e.flags & kShift) == 0 && actual.length > 0) {
      visibleAt = clock->uptimeNanoseconds() + delayNS;
      show();
      return;
    }
    if (e.kind != SyntheticKeyEvent::Kind::keyDown) return;
    if (e.keyCode == 123 && (e.flags & kShift) != 0) {
      // A key cannot select past the start of the text. With perKey 2, five presses from position
      // 12 select 10 characters and leave the start at 2.
      const std::int64_t by = std::min<std::int64_t>(perKey, actual.location);
      actual = AXRange{actual.location - by, actual.length + by};
    } else if (e.keyCode == 124) {
      // Right collapses the selection to its far end: start 7 and length 5 become a caret at 12,
      // where the run began. The next run therefore finds the field as the first one did.
      actual = AXRange{actual.location + actual.length, 0};
      ax->select("field", actual);  // collapsing shows at once
      // Without the reset the next reading would go through show() again for a selection that is
      // already gone.
      visibleAt.reset();
    }
  }
  void show() {
    // Nothing is copied while no selection is due, when the field never reports, or before its
    // time has come, so the reader keeps seeing the old range.
    if (!visibleAt || !reports || clock->uptimeNanoseconds() < *visibleAt) return;
    AXRange shown = actual;
    // From 10 ms after the selection showed, the reader sees one more character on the left: start
    // 7, length 5 turns into start 6, length 6. The first reading still matches and a later one
    // does not. Only the copy changes, so collapsing still returns to the right place.
    if (drifts && clock->uptimeNanoseconds() >= *visibleAt + 10 * kMs && shown.location > 0) {
      shown = AXRange{shown.location - 1, shown.length + 1};
    }
    ax->select("field", shown);
  }

  fixtures::Desk::Run check(const Lines& args = {}) {
    CapturedOutput out;
    const int status = runSelectionCheck(args, out, environment());
    return {status, fixtures::printedLines(out)};
  }

  // Whether anything but arrows and Shift was ever sent.
  [[nodiscard]] bool typedText() const {
    // Any text carried by an event counts as typing, even on an arrow key. Flag changes without
    // text do not count, since Shift is sent that way.
    for (const auto& p : poster->posted()) {
      if (!p.event.unicode.empty()) return true;
      if (p.event.kind != SyntheticKeyEvent::Kind::flagsChanged && p.event.keyCode != 123 && p.event.keyCode != 124) {
        return true;
      }
    }
    return false;
  }
};

// Printed before the target is looked at, so a refused target has these lines too. Tests count
// from the size of this list: the blank line is at +0, the target at +1 and the first run at +2.
const Lines kIntroduction{
    "Зонд перевіреного виділення: чи повідомляє застосунок справжнє",
    "виділення, яке роблять ⇧← ×N.",
    "",
    "Постав курсор у текстове поле застосунку В САМОМУ КІНЦІ тексту,",
    "одразу після слова. Нічого не набирай і не клацай, доки зонд працює.",
    "",
    "Кожен прогін: ⇧← стільки разів, скільки символів у слові (разом із",
    "пробілами після нього), читання виділення через AX, звірка з тим,",
    "що стояло перед курсором, ще одне читання за мить після збігу — чи",
    "виділення не змінилося, — і одна стрілка праворуч, яка згортає",
    "виділення. Нічого не друкується і текст не змінюється. У виводі —",
    "лише числа, жодного символу тексту.",
    "  5…",
    "  4…",
    "  3…",
    "  2…",
    "  1…",
};

Lines started(const Lines& rest) {
  Lines all = kIntroduction;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

std::string run(int i, int of, const std::string& tail) {
  return "прогін " + std::to_string(i) + "/" + std::to_string(of) + " · " + tail;
}

TEST(SelectionCheck, AnApplicationThatReportsTheSelectionAtOnceIsSuitable) {
  ProbeDesk desk;
  morvelt::testing::TempFolder folder("morvelt-probe-");
  const auto transcript = folder.path() / "selection.txt";
  const auto result = desk.check({"--out", transcript.string()});
  EXPECT_EQ(result.status, 0);
  Lines expected = started({"", "ціль: org.example.editor ?"});
  // Five runs are the default. Each selects 5 characters, the four letters of "світ" and the blank
  // after it.
  for (int i = 1; i <= 5; ++i) {
    expected.push_back(run(i, 5, "виділено 5 · прочитано 5 · збіг ✔ · AX 0.0 мс · стабільно ✔"));
  }
  expected.insert(expected.end(), {"",
                                   "ВЕРДИКТ: org.example.editor · виділено 5 · збігів 5/5 · AX найдовше 0.0 мс "
                                   "(стеля продукту 250 мс) · ПІДХОДИТЬ для verifiedSelection"});
  EXPECT_EQ(result.lines, expected);
  // The word and its blank were selected and collapsed again; nothing was typed, the text is as it was.
  EXPECT_FALSE(desk.typedText());
  EXPECT_EQ(desk.ax->elements.at("field").text, "привіт світ ");
  // The caret is back at 12 with nothing selected, so the last run was collapsed as well.
  EXPECT_EQ(desk.ax->elements.at("field").selection, (AXRange{12, 0}));
  // The transcript holds every printed line.
  std::ifstream in(transcript);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string printed;
  for (const auto& l : result.lines) printed += l + "\n";
  // The file must equal the printed lines joined with line breaks, the introduction and the
  // verdict included.
  EXPECT_EQ(written, printed);
}

TEST(SelectionCheck, ApplicationsThatAreNotSuitable) {
  // Each row spoils one trait of the field and leaves the others good, so the reason in the
  // verdict can come from that trait alone. The late and drifting fields match in all five runs
  // and are refused all the same: a match is needed but is not enough.
  const struct {
    const char* what;
    std::uint64_t delayNS;
    int perKey;
    bool reports, drifts;
    std::string firstRun;
    std::string reason;
  } rows[] = {
      {"late", 300 * kMs, 1, true, false, "виділено 5 · прочитано 5 · збіг ✔ · AX 300 мс · стабільно ✔",
       "AX найдовше 300 мс (стеля продукту 250 мс) · НЕ ПІДХОДИТЬ: прогін 1: AX відповів за 300 мс, а продукт чекає 250 мс"},
      {"wrong", 0, 2, true, false, "виділено 5 · прочитано 10 · НЕ збіг ✘ · за 0.0 мс",
       "НЕ ПІДХОДИТЬ: прогін 1: виділене не збіглося з тим, що було перед курсором"},
      {"silent", 0, 1, false, false, "виділено 5 · прочитано — · не дочекався виділення ✘ · 2000 мс",
       "НЕ ПІДХОДИТЬ: прогін 1: виділення не зʼявилося в AX за 2000 мс"},
      {"drifting", 0, 1, true, true,
       "виділено 5 · прочитано 5 · збіг ✔ · AX 0.0 мс · НЕ стабільно ✘ (за 50 мс прочитано інше)",
       "AX найдовше 0.0 мс (стеля продукту 250 мс) · НЕ ПІДХОДИТЬ: прогін 1: за 50 мс після збігу виділення вже інше — "
       "клавіша могла лягти двічі"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ProbeDesk desk;
    desk.delayNS = row.delayNS;
    desk.perKey = row.perKey;
    desk.reports = row.reports;
    desk.drifts = row.drifts;
    const auto result = desk.check({"--runs", "5"});
    EXPECT_EQ(result.status, 1);
    // Nine lines follow the introduction: a blank, the target, five runs, a blank and the verdict.
    // The count also shows that a bad first run does not end the loop.
    ASSERT_EQ(result.lines.size(), kIntroduction.size() + 9) << ::testing::PrintToString(result.lines);
    EXPECT_EQ(result.lines[kIntroduction.size() + 2], run(1, 5, row.firstRun));
    // Matches are 5 for the late and drifting rows and 0 for the wrong and silent ones.
    const bool matched = row.reports && row.perKey == 1;
    EXPECT_EQ(result.lines.back(), "ВЕРДИКТ: org.example.editor · виділено 5 · збігів " +
                                       std::string(matched ? "5" : "0") + "/5 · " + row.reason);
    EXPECT_FALSE(desk.typedText());
  }
}

TEST(SelectionCheck, AMatchAtTheProductsCeilingIsStillSuitable) {
  ProbeDesk desk;
  // The ceiling itself still passes: 250 ms is suitable, while the 300 ms of the late field is
  // not.
  desk.delayNS = 250 * kMs;
  const auto result = desk.check();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.lines.back(),
            "ВЕРДИКТ: org.example.editor · виділено 5 · збігів 5/5 · AX найдовше 250 мс (стеля "
            "продукту 250 мс) · ПІДХОДИТЬ для verifiedSelection");
}

TEST(SelectionCheck, TargetsThatAreRefused) {
  // Each row is a target that must be turned down before a single key is sent, with status 2
  // instead of the 1 of an unsuitable verdict. The application's name is "Editor" in every row, as
  // the desk sets it, so the decision rests on the identifier, the role, the user's profiles and
  // the password mode. The first identifier is the one the desk gives as the probe's own.
  const struct {
    std::string bundleID;
    std::string role;
    std::vector<keytap::AppProfile> user;
    bool secure;
    std::string refusal;
  } rows[] = {
      {"com.hollowmarsh.morvelt",
       "AXTextField",
       {},
       false,
       "фокус у Morvelt — постав курсор у текстове поле ІНШОГО застосунку"},
      {"org.keepassxc.KeePassXC",
       "AXTextField",
       {},
       false,
       "Editor виключений за замовчуванням — сюди зонд не пише взагалі"},
      // The user's own rule counts: an application switched off is never probed.
      {"org.example.editor",
       "AXTextField",
       {{"org.example.editor", keytap::AppPolicyBits::excluded}},
       false,
       "Editor виключений у ваших правилах — сюди зонд не пише взагалі"},
      {"org.gnome.Terminal",
       "AXTextField",
       {},
       false,
       "Editor позначений лише підказкою: стрілки тут — ввід у те, що запущено, а не виділення"},
      {"org.example.editor", "AXTextField", {}, true, "увімкнено режим введення пароля — зонд нічого не надсилає"},
      {"org.example.editor",
       "AXSecureTextField",
       {},
       false,
       "фокус на AXSecureTextField, не на текстовому полі — постав курсор у поле"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.refusal);
    ProbeDesk desk("привіт світ ", row.bundleID, row.role);
    desk.userProfiles = row.user;
    desk.secure->set(row.secure);
    const auto result = desk.check();
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.lines, started({"", row.refusal}));
    // The refusal has to come before the first event, as even an arrow may act on what is running
    // in the target.
    EXPECT_TRUE(desk.poster->posted().empty());
  }

  // Profiles that cannot be read leave it unknown whether the target is excluded.
  ProbeDesk unreadable;
  // A failed read must not be taken for an empty list of rules, which would let the probe into an
  // application the user has excluded.
  unreadable.profilesFailure = "SQL: file is not a database";
  auto result = unreadable.check();
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.lines.back(),
            "правила застосунків не читаються (SQL: file is not a database) — невідомо, чи ціль виключена, тож зонд "
            "нічого не надсилає");
  EXPECT_TRUE(unreadable.poster->posted().empty());

  // No focused element to be had.
  ProbeDesk silent;
  // Makes just the request for the focused element fail. The error's number, -25204, is part of
  // the expected message.
  silent.ax->errors[Request::focusedElement] = AXError::cannotComplete;
  result = silent.check();
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.lines,
            started({"", "Editor не віддає фокусований елемент через AX (-25204).",
                     "Якщо це -25204, застосунок не відповів шині доступності AT-SPI вчасно",
                     "або не приєднався до неї: Qt-застосунок запусти з QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1."}));

  ProbeDesk nobody;
  nobody.front->activate(std::nullopt);
  EXPECT_EQ(nobody.check().lines, started({"немає фронтового застосунку"}));
}

TEST(SelectionCheck, OptionsAndPermissions) {
  {
    ProbeDesk desk;
    // Zero and negative numbers are refused before the introduction: the expected output is a
    // single line.
    for (const Lines& args : {Lines{"--runs", "0"}, Lines{"--length", "-2"}}) {
      const auto result = desk.check(args);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.lines, Lines{"--runs і --length мають бути додатними числами"});
    }
  }
  {
    // An unreadable value is the default; three runs can never prove anything.
    ProbeDesk desk;
    // "abc" is no number and gives the default of five runs, hence the good status. The same desk
    // can be checked again because a run puts the caret back where it was.
    EXPECT_EQ(desk.check({"--runs", "abc"}).status, 0);
    // All three runs match and the verdict is still negative, because the proof asks for five in a
    // row.
    const auto result = desk.check({"--runs", "3"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lines.back(),
              "ВЕРДИКТ: org.example.editor · виділено 5 · збігів 3/3 · AX найдовше 0.0 мс (стеля "
              "продукту 250 мс) · НЕ ПІДХОДИТЬ: прогонів 3, а доказом є 5 поспіль");
  }
  {
    // "--length" selects that many characters; more than the field holds stops at once.
    ProbeDesk desk;
    // Three characters from the end are "іт ", a piece of the word with its blank.
    auto result = desk.check({"--length", "3"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.lines[kIntroduction.size() + 2],
              run(1, 5, "виділено 3 · прочитано 3 · збіг ✔ · AX 0.0 мс · стабільно ✔"));
    // The field holds 12 characters, so 40 cannot be selected and the loop ends before its first
    // run. The verdict then reports 0/0 and has no common length or answer time to give.
    result = desk.check({"--length", "40"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        Lines(result.lines.end() - 3, result.lines.end()),
        (Lines{"у полі лише 12 символів — менше, ніж просив --length", "",
               "ВЕРДИКТ: org.example.editor · виділено різне · збігів 0/0 · НЕ ПІДХОДИТЬ: прогонів 0, а доказом є 5 "
               "поспіль"}));
  }
  {
    ProbeDesk desk;
    desk.permissions->accessibility = false;
    // A missing permission is said without the introduction or the countdown. Reading is tested
    // first; it is then granted so that the second check gets as far as the permission to send.
    EXPECT_EQ(desk.check().lines, Lines{"немає Accessibility — зонд читає виділення через AX"});
    desk.permissions->accessibility = true;
    desk.permissions->post = false;
    const auto result = desk.check();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lines, Lines{"немає дозволу надсилати події — зонд виділяє клавішами"});
  }
}

TEST(SelectionCheck, ARunThatCannotGoOnStopsTheLoopAndTheSummaryFollows) {
  {
    // Focus moves to another application after two runs.
    ProbeDesk desk;
    int collapses = 0;
    // Replaces the hook set by the desk's constructor, so it must call key() itself, or the field
    // would stop reacting to the arrows.
    desk.poster->afterPost = [&](const SyntheticKeyEvent& e) {
      desk.key(e);
      // The counter grows on presses of Right alone, which end a run. The second press closes run
      // two, and the front application changes before run three can begin: the verdict counts 2 of
      // 2.
      if (e.kind == SyntheticKeyEvent::Kind::keyDown && e.keyCode == 124 && ++collapses == 2) {
        desk.front->activate(RunningApplication{"org.example.other", 999, "Other"});
      }
    };
    const auto result = desk.check();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Lines(result.lines.end() - 3, result.lines.end()),
              (Lines{"фокус пішов із цілі — зупиняюсь", "",
                     "ВЕРДИКТ: org.example.editor · виділено 5 · збігів 2/2 · AX найдовше 0.0 мс (стеля продукту 250 "
                     "мс) · НЕ ПІДХОДИТЬ: прогонів 2, а доказом є 5 поспіль"}));
  }
  // Ends of text for which no reliable number of key presses exists: a line break, blanks without
  // a word, and an emoji, which takes two UTF-16 units but may be one step for the arrow.
  const struct {
    std::string text;
    std::string stop;
  } fields[] = {
      {"привіт\n", "текст поля закінчується переносом рядка — постав курсор одразу після слова в кінці поля"},
      {"   ", "у кінці поля немає слова — постав курсор одразу після слова в кінці поля"},
      {"привіт 😀", "у кінці поля символ, який ⇧← і лічильник рахують по-різному — візьми інше слово"},
  };
  for (const auto& field : fields) {
    ProbeDesk desk(field.text);
    const auto result = desk.check();
    EXPECT_EQ(result.status, 1);
    // The stop line is third from the end, ahead of a blank line and the verdict. These fields end
    // with status 1 and not 2, since the target itself was accepted.
    EXPECT_EQ(result.lines[result.lines.size() - 3], field.stop);
    EXPECT_TRUE(desk.poster->posted().empty());
  }
}

TEST(SelectionCheckText, ExpectedSelections) {
  using Kind = SelectionCheck::ExpectationFailure::Kind;
  // Blanks after the word belong to the selection, both of them here, because the caret stands
  // behind them. A tab counts as a blank too and also separates words.
  EXPECT_EQ(SelectionCheck::expected("a word  ", std::nullopt).value(), "word  ");
  EXPECT_EQ(SelectionCheck::expected("ab\tcd\t", std::nullopt).value(), "cd\t");
  // A given length counts characters from the end and does not look for a word.
  EXPECT_EQ(SelectionCheck::expected("абвгд", 2).value(), "гд");
  // U+2029, the paragraph separator, is treated as a line break just like a newline.
  EXPECT_EQ(SelectionCheck::expected("x\u2029", std::nullopt).error().kind, Kind::endsWithLineBreak);
  // The text has 70 characters, so the request for 65 fails on the limit and not on a lack of
  // text; the error carries the number asked for.
  EXPECT_EQ(SelectionCheck::expected(std::string(70, 'a'), 65).error(),
            (SelectionCheck::ExpectationFailure{Kind::longerThanLimit, 65}));
  // Without a length, a run of 70 letters is reported as no word at the end, and not as a word
  // that is too long.
  EXPECT_EQ(SelectionCheck::expected(std::string(70, 'a'), std::nullopt).error().kind, Kind::noWordAtEnd);
}

}  // namespace
}  // namespace morvelt::console
