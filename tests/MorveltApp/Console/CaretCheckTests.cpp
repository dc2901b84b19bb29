// "--caret-check" against an in-memory desktop: the accessibility tree, the caret reader and the
// running applications scripted, the waits recorded instead of slept.

#include <gtest/gtest.h>

#include "MorveltApp/Console/CaretCheckMode.h"
#include "MorveltApp/Console/ConsoleFixtures.h"
#include "Platform/Accessibility/InMemoryAccessibilityReader.h"
#include "Platform/Accessibility/InMemoryCaretReader.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace morvelt::console {
namespace {

using fixtures::Lines;
using Request = InMemoryAccessibilityReader::Request;

// One process number ties the script together: the front application, the owner of the field and
// the key of the per-application focus have to agree on it. It also appears in the expected first
// line as "pid 321".
constexpr std::int32_t kPid = 321;

// A desktop with one application in front and one focused field, where the defaults make each read
// succeed. A test changes the one answer it is about and then calls check(). The doubles are
// shared with the environment, so a change made after construction is seen by the next run.
struct CaretDesk {
  std::shared_ptr<InMemoryAccessibilityReader> ax = std::make_shared<InMemoryAccessibilityReader>();
  std::shared_ptr<InMemoryCaretReader> caret = std::make_shared<InMemoryCaretReader>();
  std::shared_ptr<InMemoryFrontApplication> front = std::make_shared<InMemoryFrontApplication>();
  // The list that "--bundle" is looked up in; without that option the front application is used.
  std::vector<RunningApplication> running;
  // The waits asked for, in order. The list is not cleared between runs on the same desk, so a
  // count has to be checked before the next check().
  std::vector<std::chrono::milliseconds> slept;

  // The role as the engine judges it and as the accessibility bus names it.
  explicit CaretDesk(std::string bundleID = "org.example.editor", std::string text = "привіт",
                     std::string role = "AXTextField", std::string desktopRole = "entry") {
    // This comes before the list below is filled, because that list takes its second entry from
    // frontmost().
    front->activate(RunningApplication{bundleID, kPid, "Editor"});
    // The other application stands first, so finding the editor by its identifier means getting
    // past an entry that does not match.
    running = {RunningApplication{"org.example.other", 77, "Other"}, *front->frontmost()};
    // The selection {6, 0} is a caret after the six letters of the default text, "привіт".
    // addField returns the element it added, and the bus role is set through that reference.
    ax->addField("field", kPid, std::move(text), AXRange{6, 0}, std::move(role)).desktopRole = std::move(desktopRole);
    ax->focus("field");
    // Focus is scripted twice because it is read two ways, system-wide and through the
    // application; the report prints a line for each.
    ax->focusedByApp[kPid] = "field";
    // The caret reader has its own script, separate from the field's selection above; the
    // conclusions are tested by changing this one.
    caret->range = CaretRange{6, 0};
    // Bounds are stored by text position, so a test that moves the range also has to script bounds
    // at the new location. The fractions show how the report prints numbers: 120.7 and 300.2 come
    // out as "120,300", cut and not rounded.
    caret->setBounds(6, AXRect{120.7, 300.2, 1, 17});
    caret->line = AXRect{100, 300, 400, 17};
    caret->element = AXRect{90, 290, 420, 30};
    caret->window = AXRect{50, 200, 600, 400};
  }

  // The two functions capture this desk by pointer, so the environment must not outlive it. The
  // running list is read when it is asked for, not when the environment is made, and a wait is
  // only noted down, which keeps the tests instant.
  CaretCheckEnvironment environment() {
    CaretCheckEnvironment e;
    e.accessibility = ax;
    e.caret = caret;
    e.front = front;
    e.running = [this] { return running; };
    e.sleep = [this](std::chrono::milliseconds time) { slept.push_back(time); };
    return e;
  }

  // Each call has its own output and environment over the same desk, so a test can run several
  // option sets in a row and see just the lines of the last run.
  fixtures::Desk::Run check(const Lines& args = {}) {
    CapturedOutput out;
    const int status = runCaretCheck(args, out, environment());
    return {status, fixtures::printedLines(out)};
  }
};

// The three focus reads when all succeed, with the blank lines around them. After the five heading
// lines they take indexes 5 to 9 of the output, which is why other tests find the reads at 6 to 8
// and the probe from 10 on.
const Lines kFocusReads{
    "", "  системний focusedElement  ✔", "  системний після run loop  ✔", "  застосунковий focusedElement ✔", "",
};
// The five reads of the probe when all succeed, at indexes 10 to 14 of a plain run. The numbers
// are those scripted in CaretDesk, without their fractions.
const Lines kProbe{
    "  selectedRange   ✔ location 6, length 0", "  boundsForRange  ✔ 120,300 1×17",
    "  lineBounds      ✔ 100,300 400×17",       "  elementFrame    ✔ 90,290 420×30",
    "  windowFrame     ✔ 50,200 600×400",
};

// Joins blocks of expected lines in the order given, so that the shared blocks above can stand
// between lines particular to a test.
Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The full output of a run where each read succeeds. The application is in no table of
// measurements, so the policy is unknownApp and the confidence asked for is high.
TEST(CaretCheck, ReadsEachRungAndConcludes) {
  CaretDesk desk;
  morvelt::testing::TempFolder folder("morvelt-caret-");
  const auto transcript = folder.path() / "caret.txt";
  // With "--out" the same lines go to a file as well as to the output, and both are compared
  // below.
  const auto result = desk.check({"--out", transcript.string()});
  EXPECT_EQ(result.status, 0);
  const Lines expected = concat(
      {{"фронт: Editor  org.example.editor  pid 321", "політика: unknownApp — не в таблиці вимірів",
        "потрібна впевненість для НЕПРОШЕНОГО виправлення: high", "клас доступності за CaretLocator.tier: native",
        "фокусований елемент: entry ✔ гейт зонда пропускає · текст читається, 6 симв."},
       kFocusReads,
       kProbe,
       {"", "ВИСНОВОК: каретка читається. Потрібна high; чи буде вона",
        "          досягнута, вирішує збіг хвоста тексту в момент правки."}});
  EXPECT_EQ(result.lines, expected);
  // A plain run waits once, for 600 ms, and does so through the environment's sleep.
  EXPECT_EQ(desk.slept, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(600)}));
  std::string printed;
  // The file ends each line with a newline, the last one included, and has no heading of its own.
  for (const auto& l : result.lines) printed += l + "\n";
  EXPECT_EQ(morvelt::testing::fileText(transcript), printed);
}

// Four outcomes that differ by policy and by what the caret read gives. Most cases compare only
// the part of the output that belongs to them.
TEST(CaretCheck, ConclusionsWithoutACaret) {
  // A measured application whose fields answer {0, 0}: no caret, medium is all it needs.
  {
    CaretDesk desk("google-chrome");
    // The read succeeds here, yet {0, 0} is treated as a placeholder and not as a caret at the
    // start of the text.
    desk.caret->range = CaretRange{0, 0};
    // Location 0 is what the range now says, so the bounds are scripted there. An empty rectangle
    // is an answer without content, and the report words it differently from the error scripted
    // for the line below.
    desk.caret->setBounds(0, AXRect{0, 0, 0, 0});
    desk.caret->line = fail(AXError::noValue);
    const auto result = desk.check();
    EXPECT_EQ(result.lines[1], "політика: виміряна, без застережень");
    // A measured application needs only medium, where the unknown one in the test above needs
    // high.
    EXPECT_EQ(result.lines[2], "потрібна впевненість для НЕПРОШЕНОГО виправлення: medium");
    EXPECT_EQ(
        Lines(result.lines.begin() + 10, result.lines.end()),
        (Lines{"  selectedRange   ✘ {0, 0} — заглушка, не каретка",
               "  boundsForRange  ✘ порожній прямокутник — відповіло, але нічим",
               "  lineBounds      ✘ без значення — обʼєкт є, значення немає", "  elementFrame    ✔ 90,290 420×30",
               "  windowFrame     ✔ 50,200 600×400", "", "ВИСНОВОК: шина доступності не дає справжньої каретки, тож",
               "          впевненість не підніметься вище `.medium` — так каже",
               "          CaretProbe про {0,0} і про мовчання однаково.", "",
               "          Ctrl+Alt+K тут не виміряно: чи лягає заміна рівно один раз — не перевірено."}));
  }
  // An unknown application without a caret: never corrected automatically.
  {
    CaretDesk desk;
    // Unlike {0, 0} above, the range read itself fails. There is then no position to ask the
    // bounds for, so that line carries a dash for "not asked" and not the cross of a failed read.
    desk.caret->range = fail(AXError::cannotComplete);
    const auto result = desk.check();
    EXPECT_EQ(result.lines[10], "  selectedRange   ✘ NoReply — не відповіло");
    EXPECT_EQ(result.lines[11], "  boundsForRange  — не питаю без діапазону");
    // The count pins the length of the advice, and the whole output is printed if it differs,
    // since the checks that follow go by index.
    EXPECT_EQ(result.lines.size(), 34u) << ::testing::PrintToString(result.lines);
    EXPECT_EQ(result.lines[20], "          А потрібна `.high`, бо програми немає у виміряній");
    EXPECT_EQ(Lines(result.lines.begin() + 25, result.lines.begin() + 31),
              (Lines{"          Два шляхи. Зміряти цю поверхню зондом інʼєкції",
                     "          (`morvelt --chord-probe`) і внести у виміряну",
                     "          таблицю, як Telegram (org.telegram.desktop) —",
                     "          тоді вистачить `.medium`, яку дає дворівневий",
                     "          годинник. Або, якщо виділення вона повідомляє",
                     "          чесно (`morvelt --selection-check`), — рядок"}));
    EXPECT_EQ(result.lines[31], "          із бітом verifiedSelection.");
  }
  // Through a verified selection.
  {
    CaretDesk desk("com.anthropic.claudefordesktop");
    // The same {0, 0} as in the measured case, but the conclusion differs, because here the policy
    // asks for the selection to be verified.
    desk.caret->range = CaretRange{0, 0};
    const auto result = desk.check();
    EXPECT_EQ(result.lines[1], "політика: verifiedSelection — заміна лише після звірки виділення");
    // The slice is counted from the end, seven lines, so it does not depend on how many lines the
    // reads above it take.
    EXPECT_EQ(Lines(result.lines.end() - 7, result.lines.end()),
              (Lines{"ВИСНОВОК: каретки шина доступності не дає, але цей застосунок іде",
                     "          перевіреним виділенням: набране виділяється назад, виділення",
                     "          читається через AT-SPI, і лише збіг рівно з набраним дозволяє заміну.",
                     "          Не збіглося — одна стрілка праворуч, нічого не надруковано.", "",
                     "          Ctrl+Alt+K без виділення тут відмовить і далі: {0, 0} не дає слова,",
                     "          яке можна було б виділити."}));
  }
  // Excluded and hint-only applications, whatever is read.
  EXPECT_EQ(CaretDesk("org.keepassxc.KeePassXC").check().lines.back(), "          нічого не вставляється, навмисно.");
  // The desk is left at its defaults, so the caret can be read; the conclusion is still decided by
  // the policy of the application alone.
  EXPECT_EQ(CaretDesk("org.gnome.Terminal").check().lines.back(),
            "ВИСНОВОК: лише підказка. Автоматична заміна тут вимкнена навмисно.");
}

// Checks the fifth line of the heading: the bus role, whether the probe's gate lets the element
// through, and the length of the text that was read.
TEST(CaretCheck, TheFocusedElementLine) {
  // The two roles are used for different things: "role" decides the gate, "desktopRole" is what is
  // printed. The entry and the search field below share the printed role "entry" and still differ
  // at the gate.
  const struct {
    std::string text;
    std::string role, desktopRole;
    std::string line;
  } rows[] = {
      {"абвабв", "AXTextArea", "text",
       "text ✔ гейт зонда пропускає · текст читається, 6 симв. · ПОДВОЄНО: перша половина дорівнює другій"},
      {"абвгд", "AXTextField", "entry", "entry ✔ гейт зонда пропускає · текст читається, 5 симв."},
      {"а", "AXComboBox", "combo box", "combo box ✔ гейт зонда пропускає · текст читається, 1 симв."},
      // A search field is read elsewhere, but not by the caret probe.
      {"", "AXSearchField", "entry", "entry ✘ гейт зонда ВІДМОВИТЬ · текст читається, 0 симв."},
  };
  // A new desk for each row, so nothing scripted for one carries over. The doubled text shows in
  // the first row: "абвабв" splits into "абв" and "абв", while the other rows have no equal halves
  // to report.
  for (const auto& row : rows) {
    CaretDesk desk("org.example.editor", row.text, row.role, row.desktopRole);
    EXPECT_EQ(desk.check().lines[4], "фокусований елемент: " + row.line);
  }
  // A password field's text is never read.
  CaretDesk secret("org.example.editor", "pass", "AXSecureTextField", "password text");
  // With this read scripted to fail, the line ends in "текст не читається" where a readable field
  // gives a number of characters.
  secret.ax->errors[Request::stringForRange] = AXError::attributeUnsupported;
  EXPECT_EQ(secret.check().lines[4], "фокусований елемент: password text ✘ гейт зонда ВІДМОВИТЬ · текст не читається");

  CaretDesk none;
  // One scripted error covers all three focus reads: each line below reports the same missing
  // value, and the heading says that there is no focused element.
  none.ax->errors[Request::focusedElement] = AXError::noValue;
  const auto result = none.check();
  EXPECT_EQ(result.lines[4], "фокусований елемент: фокусованого елемента немає");
  // The slice starts at 6 because index 5 is the blank line before the reads.
  EXPECT_EQ(Lines(result.lines.begin() + 6, result.lines.begin() + 9),
            (Lines{"  системний focusedElement  ✘ без значення — обʼєкт є, значення немає",
                   "  системний після run loop  ✘ без значення — обʼєкт є, значення немає",
                   "  застосунковий focusedElement ✘ без значення — обʼєкт є, значення немає"}));
}

// Covers the options, both well-formed and not, and the three cases that end the run early with
// status 1.
TEST(CaretCheck, OptionsTargetsAndTrust) {
  {
    // "--after" waits first; "--bundle" reads another running application; "--enable-ax" shows
    // that the bus has no such switches and probes twice.
    CaretDesk desk;
    // Another application is brought to the front, so the editor in the heading can only come from
    // "--bundle".
    desk.front->activate(RunningApplication{"org.example.other", 77, "Other"});
    const auto result = desk.check({"--after", "2.5", "--bundle", "org.example.editor", "--enable-ax"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.lines[0], "через 2.5 с читаю те, що буде попереду. Перемкніться зараз.");
    EXPECT_EQ(result.lines[1], "фронт: Editor  org.example.editor  pid 321");
    // Eleven lines, 11 to 21: a title, the five reads, four lines between the probes and the first
    // line of the second probe, which is enough to show that it is run again.
    EXPECT_EQ(Lines(result.lines.begin() + 11, result.lines.begin() + 22),
              concat({{"  ── до прапорця ──"},
                      kProbe,
                      {"", "  прапорця для одного застосунку AT-SPI не має: застосунок приєднується до шини сам", "",
                       "  ── після прапорця ──"},
                      {kProbe.front()}}));
    // 2.5 seconds become 2500 ms, before anything is read. The 600 ms of a plain run follow, and a
    // further 1000 ms come with the second probe.
    EXPECT_EQ(desk.slept,
              (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2500), std::chrono::milliseconds(600),
                                                      std::chrono::milliseconds(1000)}));
  }
  // One decimal is printed even for a whole number, so 3 reads "3.0".
  EXPECT_EQ(CaretCheck::seconds(3), "3.0");
  EXPECT_EQ(CaretCheck::seconds(0.1), "0.1");
  {
    CaretDesk desk;
    // A delay that is not a number counts as no delay: there is no notice, and the front line is
    // back at index 0.
    EXPECT_EQ(desk.check({"--after", "soon"}).lines[0], "фронт: Editor  org.example.editor  pid 321");
    // Checked before the next run on this desk, which would add its own 600 ms to the list.
    EXPECT_TRUE(desk.slept.size() == 1);
    // "--bundle" as the last argument reads the front application.
    EXPECT_EQ(desk.check({"--bundle"}).lines[0], "фронт: Editor  org.example.editor  pid 321");
    const auto missing = desk.check({"--bundle", "org.example.gone"});
    // An application that is not running ends the run with status 1 and a single line; the front
    // application is not read in its place.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.lines, Lines{"не запущено: org.example.gone"});
  }
  {
    CaretDesk desk;
    // The running list still holds the editor, but without "--bundle" only the front application
    // counts, and there is none.
    desk.front->activate(std::nullopt);
    const auto result = desk.check();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lines, Lines{"немає фронтової програми"});
  }
  {
    CaretDesk desk;
    // The rest of the desk would answer, yet the two lines below are the whole output: an
    // untrusted bus stops the run before the heading.
    desk.ax->trusted = false;
    const auto result = desk.check();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lines, (Lines{"шина доступності AT-SPI не відповідає — читати нічого не можна.",
                                   "її дає пакет at-spi2-core у сеансі D-Bus, коли допоміжні технології ввімкнено"}));
  }
}

}  // namespace
}  // namespace morvelt::console
