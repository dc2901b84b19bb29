// "--chord-probe" against an in-memory desktop: a text field that types what it is sent and
// selects with Shift+Left, losing the selection when Shift is let go too soon after the last
// arrow (the fault the probe measures), read back through an in-memory accessibility tree on
// a clock that moves only when the probe waits.

#include <gtest/gtest.h>

#include <fstream>

#include "MorveltApp/Console/ChordProbeMode.h"
#include "MorveltApp/Console/ConsoleFixtures.h"
#include "MorveltApp/Console/TypingProbeDesk.h"
#include "Platform/Accessibility/InMemoryAccessibilityReader.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"
#include "Platform/Session/InMemoryFrontApplication.h"
#include "Platform/Session/InMemoryInputPermissions.h"
#include "Platform/Session/InMemorySecureInput.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace morvelt::console {
namespace {

using fixtures::Lines;

// Shared by the front application and the owner of the field, so that both are the same process to
// the probe.
constexpr std::int32_t kPid = 321;
// The Shift bit in an event's flags. The desk tests it to tell a selecting arrow from a plain one
// and to see Shift being let go, and a test sets it as the modifier the user holds.
constexpr std::uint64_t kShift = 0x20000;
// Nanoseconds in a millisecond: the options are given in milliseconds, the clock and the written
// rows use nanoseconds.
constexpr std::uint64_t kMs = 1'000'000;
// 2026-09-24T12:30:00Z
constexpr std::int64_t kWall = 1'790'253'000'000;

// Plays the surface being measured. Each event the probe posts comes back through key(), which
// changes the text and the selection of the field, and the probe then reads that field through the
// same accessibility tree. Time comes from the clock passed to the base, so the result of a trial
// depends only on the pause under test and on needsNS.
struct ProbeDesk : fixtures::TypingProbeDesk {
  morvelt::testing::TempFolder folder{"morvelt-chord-probe-"};

  // The selection holds only when Shift is let go at least this long after the last arrow.
  std::uint64_t needsNS = 5 * kMs;
  // Uptime at the last selecting arrow; the pause is measured from here to the moment Shift is let
  // go.
  std::uint64_t lastArrowNS = 0;
  AXRange selecting;

  // The clock is made in the base initializer because the base needs it first. It starts at kWall,
  // which makes the time stamps of a run predictable.
  explicit ProbeDesk(std::string bundleID = "org.example.editor", std::string role = "AXTextField")
      : fixtures::TypingProbeDesk(std::make_shared<InMemoryClock>(1'000'000'000, kWall)) {
    front->activate(RunningApplication{std::move(bundleID), kPid, "Editor"});
    // The field starts empty with the caret at 0, the state the introduction asks the user for.
    // The role is a parameter so that a test can offer a field the probe refuses.
    ax->addField("field", kPid, "", AXRange{0, 0}, std::move(role));
    ax->focus("field");
    // The hook runs after each posted event and captures this desk; a test that clears it gets a
    // field that ignores what it is sent.
    poster->afterPost = [this](const SyntheticKeyEvent& e) { key(e); };
  }

  // Three kinds of event matter: a key that carries text, Shift with the arrow, and a change of
  // flags in which Shift is no longer down. Others leave the field as it is.
  void key(const SyntheticKeyEvent& e) {
    auto& field = ax->elements.at("field");
    if (e.kind == SyntheticKeyEvent::Kind::keyDown && !e.unicode.empty()) {
      ax->typeIntoFocused(e.unicode);
    } else if (e.kind == SyntheticKeyEvent::Kind::keyDown && e.keyCode == 123 && (e.flags & kShift) != 0) {
      // Each arrow moves the start back by one and adds one to the length: from a caret at {6, 0},
      // six arrows give {0, 6}, the whole seed. At the start of the text the selection stops
      // growing, but the time is still noted.
      const AXRange s = field.selection;
      if (s.location > 0) field.selection = AXRange{s.location - 1, s.length + 1};
      lastArrowNS = clock->uptimeNanoseconds();
    } else if (e.kind == SyntheticKeyEvent::Kind::flagsChanged && (e.flags & kShift) == 0 &&
               field.selection.length > 0 && clock->uptimeNanoseconds() - lastArrowNS < needsNS) {
      // The selection collapses to its end, {0, 6} to {6, 0}, so the text sent next goes in after
      // the seed instead of over it. With the default of 5 ms, a pause of 1 ms ends here and one
      // of 8 ms does not.
      field.selection = AXRange{field.selection.location + field.selection.length, 0};
    }
  }

  // Takes a copy of the arguments because it may add to them. A run without "--out" is sent to the
  // desk's own folder, so no test writes elsewhere by accident; a folder named by the test is left
  // alone.
  fixtures::Desk::Run probe(Lines args) {
    if (std::find(args.begin(), args.end(), "--out") == args.end()) {
      args.insert(args.end(), {"--out", folder.path().string()});
    }
    CapturedOutput out;
    const int status = runChordProbe(args, out, environment());
    return {status, fixtures::printedLines(out)};
  }

  // A file that is not there gives a marker text, so a comparison fails with something readable
  // and not with an error from opening it.
  [[nodiscard]] std::string file(const char* name) const {
    const auto path = folder.path() / name;
    return std::filesystem::exists(path) ? morvelt::testing::fileText(path) : std::string("<none>");
  }
  // The clock moves while the probe waits, so this has to be called after the run to match a stamp
  // written at its end.
  [[nodiscard]] std::string stamp() const { return ChordProbe::isoTimestamp(clock->wallMilliseconds()); }
  [[nodiscard]] std::string text() const { return ax->elements.at("field").text; }
};

// Printed before a target is looked at, the five lines of countdown included, so refusals come
// after it too. Tests count from its size: +0 is a blank line, +1 names the surface, and +2 is the
// first line of results.
const Lines kIntroduction{
    "Замір gaps.afterChord — того зазору, який ніколи не варіювався.",
    "",
    "Він постить СПРАВЖНІЙ план механізму B: flagsChanged(⇧) → зазор →",
    "N×⇧←  → afterChord → flagsChanged([]) → unicode. Проба цього ніколи",
    "не робила: усі її збережені прогони писали positioningMethod = \"ax\".",
    "",
    "Кожен трайл: набирає «zzqqzz», виділяє його механізмом B і замінює",
    "на «XXWWXX». Якщо виділення не спрацювало — заміна ВСТАВЛЯЄТЬСЯ, і",
    "в полі виявляється і те, і те. Саме це зазор і має відвертати.",
    "",
    "Клікни в порожнє текстове поле ЧУЖОГО застосунку. Нічого не набирай.",
    "",
    "Термінал, менеджери паролів і Morvelt відкидаються — у терміналі",
    "заміна виділеного це не редагування, а ввід у те, що запущено.",
    "",
    "У полі лишиться сміття: механізм B відмовляє порожню заміну, тож",
    "прибрати за собою проба не може. Очисти поле сам.",
    "  5…",
    "  4…",
    "  3…",
    "  2…",
    "  1…",
};

// Follows the line about the written file, whether the writing worked or not. A run whose control
// failed ends without it.
const Lines kClosing{
    "",
    "Один прогін на одній поверхні нічого не вирішує. Режим збою",
    "ПЕРЕМІЖНИЙ. На X11 програма чекає після акорду 5 мс: кожна клавішна",
    "подія X несе модифікатори, з якими її зроблено; типові 30 мс —",
    "для стільниць, що читають модифікатори окремо від клавіш.",
    "Потрібні Tier-1 поверхні зі зведення матриці —",
    "gedit (GTK), Firefox (Gecko), Chromium (Blink),",
    "Telegram Desktop (Qt) — і нуль невдач на кожній, перш ніж чіпати",
    "ці значення.",
};

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Each line with a newline after it, the form in which the transcript keeps a run.
std::string joined(const Lines& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The desk needs 5 ms, so of the four pauses 0 and 1 fail and 8 and 30 pass, three trials each.
// The test goes through the printed report, the text left in the field, the table and the
// transcript, then runs again to see both files grow.
TEST(ChordProbe, MeasuresEachPauseAndAppendsItsRows) {
  ProbeDesk desk;
  const std::string folder = desk.folder.path().string();
  auto result = desk.probe({"--gaps", "0,1,8,30", "--trials", "3"});
  EXPECT_EQ(result.status, 0);
  const Lines expected =
      concat({kIntroduction,
              {"", "поверхня: org.example.editor ?", "  afterChord    0.0 мс: 0/3 заміна, 3 вставка, 0 інше",
               "  afterChord    1.0 мс: 0/3 заміна, 3 вставка, 0 інше",
               "  afterChord    8.0 мс: 3/3 заміна, 0 вставка, 0 інше",
               "  afterChord   30.0 мс: 3/3 заміна, 0 вставка, 0 інше", "", "--- результат ---",
               "     0.0 мс: НЕ безпечно — 3 невдач", "     1.0 мс: НЕ безпечно — 3 невдач",
               "     8.0 мс: безпечно на цій поверхні", "", "записано в " + folder + "/afterchord.tsv"},
              kClosing});
  EXPECT_EQ(result.lines, expected);
  // Every trial left its text behind: the marker beside the seed, or in its place.
  EXPECT_TRUE(desk.text().starts_with("zzqqzzXXWWXXzzqqzzXXWWXX")) << desk.text();
  // Twelve trials leave their text in one field. The six with short pauses leave seed and marker,
  // "zzqqzzXXWWXX"; the six with long ones leave only "XXWWXX", so the end of the text is markers
  // side by side.
  EXPECT_TRUE(desk.text().ends_with("XXWWXXXXWWXX")) << desk.text();
  const std::string header =
      "bundle_id\tversion\troute\tafter_chord_ns\ttrials\treplaced\tinserted\tother\tcontrol\n";
  // Pauses are written in nanoseconds, 8 ms as 8000000. The last column is the verdict on the
  // control, the 30 ms pause; it held here, so each row of the run says "ok".
  const std::string rows =
      "org.example.editor\t?\tkeys\t0\t3\t0\t3\t0\tok\norg.example.editor\t?\tkeys\t1000000\t3\t0\t3\t0\tok\n"
      "org.example.editor\t?\tkeys\t8000000\t3\t3\t0\t0\tok\norg.example.editor\t?\tkeys\t30000000\t3\t3\t0\t0\tok\n";
  EXPECT_EQ(desk.file("afterchord.tsv"), header + rows);
  // Stamped when it is written, at the end of the run.
  EXPECT_EQ(desk.file("afterchord-transcript.log"), "=== " + desk.stamp() + " ===\n" + joined(expected) + "\n");

  // A second run appends its rows, without a second header, and its transcript.
  const std::string first = desk.file("afterchord-transcript.log");
  // 1.5 ms is below the 5 the desk needs, so the marker is inserted. The run has no 30 ms pause
  // and so no control: its row carries "-" in the last column, and the status is still 0.
  result = desk.probe({"--gaps", "1.5", "--trials", "1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.lines[kIntroduction.size() + 2], "  afterChord    1.5 мс: 0/1 заміна, 1 вставка, 0 інше");
  // Seven lines after the introduction: blank, surface, one result, blank, title, one verdict,
  // blank, and then this one. The word differs from the first run's because the table already
  // existed.
  EXPECT_EQ(result.lines[kIntroduction.size() + 7], "дописано в " + folder + "/afterchord.tsv");
  EXPECT_EQ(desk.file("afterchord.tsv"), header + rows + "org.example.editor\t?\tkeys\t1500000\t1\t0\t1\t0\t-\n");
  EXPECT_EQ(desk.file("afterchord-transcript.log"),
            first + "=== " + desk.stamp() + " ===\n" + joined(result.lines) + "\n");
}

TEST(ChordProbe, AFailedControlVoidsTheRunButItsRowsAreRecordedAsSuchAndAnUnwritableFileFailsIt) {
  {
    ProbeDesk desk;
    desk.needsNS = 50 * kMs;  // not even 30 ms hold the selection here
    // The repeated 30 is not merged: it is measured twice and gives two rows.
    const auto result = desk.probe({"--gaps", "8,30,30", "--trials", "2"});
    EXPECT_EQ(result.status, 2);
    // The run stops after the line about the file, without the per-pause verdicts: when the
    // control fails, the numbers say nothing about the pauses.
    EXPECT_EQ(Lines(result.lines.end() - 6, result.lines.end()),
              (Lines{"", "--- результат ---", "КОНТРОЛЬ НЕ ПРОЙШОВ: при 30 мс лише 0/2.",
                     "Цей прогін про поверхню, не про зазор. Замір недійсний; рядки записано з позначкою.", "",
                     "записано в " + desk.folder.path().string() + "/afterchord.tsv"}));
    // The mark applies to the whole run, so the 8 ms row below is "failed" as well as the two of
    // the control itself.
    const std::string row30 = "org.example.editor\t?\tkeys\t30000000\t2\t0\t2\t0\tfailed\n";
    EXPECT_EQ(desk.file("afterchord.tsv"),
              "bundle_id\tversion\troute\tafter_chord_ns\ttrials\treplaced\tinserted\tother\tcontrol\n"
              "org.example.editor\t?\tkeys\t8000000\t2\t0\t2\t0\tfailed\n" +
                  row30 + row30);
  }
  {
    // The folder is never made: the rows cannot be written, and the run says so and fails.
    ProbeDesk desk;
    // A path inside the temporary folder that nobody creates, so the write fails because there is
    // no directory.
    const std::string missing = (desk.folder.path() / "missing").string();
    const auto result = desk.probe({"--gaps", "30", "--trials", "1", "--out", missing});
    // 1 is for rows that could not be saved; 2 above was for a measurement that does not count.
    EXPECT_EQ(result.status, 1);
    // Picks the two lines just before the closing block. The size is unsigned, so it is cast to
    // the signed type that iterator arithmetic uses.
    EXPECT_EQ(Lines(result.lines.end() - static_cast<std::ptrdiff_t>(kClosing.size()) - 2,
                    result.lines.end() - static_cast<std::ptrdiff_t>(kClosing.size())),
              (Lines{"", "не зміг записати " + missing + "/afterchord.tsv — запусти з кореня репозиторію"}));
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
}

TEST(ChordProbe, TrialsThatGoWrongAreCountedAsOther) {
  // The user holds Shift: nothing is typed, since the letters would become shortcuts.
  ProbeDesk held;
  // The modifiers are reported as held for as long as the probe asks, so its wait of 2 s runs out
  // in each trial.
  held.poster->modifierFlags = kShift;
  auto result = held.probe({"--gaps", "8", "--trials", "3"});
  EXPECT_EQ(result.status, 0);
  const std::string heldKeys = "клавіші-модифікатори не відпущено за 2 с — нічого не надіслано";
  // The summary counts three trials as "other", while only the first two have a line of their own
  // ahead of it.
  EXPECT_EQ(Lines(result.lines.begin() + static_cast<std::ptrdiff_t>(kIntroduction.size()) + 2,
                  result.lines.begin() + static_cast<std::ptrdiff_t>(kIntroduction.size()) + 5),
            (Lines{"    трайл 1: " + heldKeys, "    трайл 2: " + heldKeys,
                   "  afterChord    8.0 мс: 0/3 заміна, 0 вставка, 3 інше"}));
  EXPECT_TRUE(held.poster->posted().empty());

  // The field drops what it is sent; then it cannot be read at all.
  ProbeDesk deaf;
  // Without the hook the events are still posted, but the field does not change, so the seed
  // cannot be found when it is read back.
  deaf.poster->afterPost = {};
  deaf.ax->elements.at("field").text = "abcdef";
  // Puts the caret at the end of the six letters, where a user who had typed them would have it.
  deaf.ax->select("field", AXRange{6, 0});
  result = deaf.probe({"--gaps", "8", "--trials", "1"});
  // The message gives the length of what was read, 6 by both counts for "abcdef", and not the text
  // itself.
  EXPECT_EQ(result.lines[kIntroduction.size() + 2],
            "    трайл 1: сід не долетів: прочитано ‹6u16 6g›, у кінці: ні сід, ні маркер");
}

// A refusal comes after the introduction and before anything is posted. The rows cover the program
// itself, an application excluded by default, one excluded by the user's rules, a terminal, and a
// field of the wrong role.
TEST(ChordProbe, TargetsThatAreRefused) {
  const struct {
    std::string bundleID;
    std::string role;
    std::vector<keytap::AppProfile> user;
    Lines refusal;
  } rows[] = {
      {"com.hollowmarsh.morvelt", "AXTextField", {}, {"фокус у Morvelt — клікни в текстове поле ЧУЖОГО застосунку"}},
      {"org.keepassxc.KeePassXC", "AXTextField", {}, {"Editor виключений за замовчуванням — сюди не пишемо взагалі"}},
      {"org.example.editor",
       "AXTextField",
       {{"org.example.editor", keytap::AppPolicyBits::excluded}},
       {"Editor виключений у ваших правилах — сюди не пишемо взагалі"}},
      {"org.gnome.Terminal",
       "AXTextField",
       {},
       {"Editor позначений hint-only за замовчуванням, і замір тут не",
        "має сенсу: у терміналі заміна виділеного — це не редагування",
        "тексту, а ввід у те, що там запущено. Візьми gedit, Firefox,",
        "Chromium або Telegram — це Tier-1 поверхні зі зведення матриці."}},
      {"org.example.editor",
       "AXSecureTextField",
       {},
       {"фокус на AXSecureTextField, не на текстовому полі — клікни в поле"}},
  };
  for (const auto& row : rows) {
    // The rows share the same checks, so the trace with the refusal's first line tells which row
    // failed.
    SCOPED_TRACE(row.refusal.front());
    ProbeDesk desk(row.bundleID, row.role);
    // The rules are set before the run. In the third row they exclude an application that is
    // otherwise accepted, and the message names the user's rules and not the defaults.
    desk.userProfiles = row.user;
    const auto result = desk.probe({});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.lines, concat({kIntroduction, {""}, row.refusal}));
    EXPECT_TRUE(desk.poster->posted().empty());
    // A refused run is recorded in the transcript like a finished one.
    EXPECT_EQ(desk.file("afterchord-transcript.log"), "=== " + desk.stamp() + " ===\n" + joined(result.lines) + "\n");
  }

  ProbeDesk unreadable;
  // If the rules cannot be read, it is unknown whether the target is excluded, and the probe
  // treats that as a reason to send nothing.
  unreadable.profilesFailure = "SQL: file is not a database";
  EXPECT_EQ(unreadable.probe({}).lines.back(),
            "правила застосунків не читаються (SQL: file is not a database) — невідомо, чи ціль виключена, тож замір "
            "нічого не надсилає");
  EXPECT_TRUE(unreadable.poster->posted().empty());

  // No accessibility answer for the focused element: this process, not the surface.
  ProbeDesk silent;
  // The same error in the caret check reads as a missing reply; here the run ends, with the
  // error's number in the message.
  silent.ax->errors[InMemoryAccessibilityReader::Request::focusedElement] = AXError::cannotComplete;
  const auto result = silent.probe({});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.lines[kIntroduction.size() + 1], "AX відмовляє ЦЬОМУ процесу: -25204.");
  EXPECT_EQ(result.lines.back(), "       --trials 40 --out \"$PWD/docs/results\"");

  // Secure input during a run: each trial is refused, nothing typed.
  ProbeDesk secure;
  // Secure input is looked at in each trial, not once for the target, so the run goes on and the
  // trial gets a line with its reason.
  secure.secure->set(true);
  EXPECT_EQ(secure.probe({"--gaps", "8", "--trials", "1"}).lines[kIntroduction.size() + 2],
            "    трайл 1: secure input");
  EXPECT_TRUE(secure.poster->posted().empty());
}

TEST(ChordProbe, OptionsAndPermissions) {
  // Pauses are given in milliseconds and come back in nanoseconds, in the order written.
  EXPECT_EQ(ChordProbe::gaps("0,1,8,30"), (std::vector<std::uint64_t>{0, 1'000'000, 8'000'000, 30'000'000}));
  EXPECT_EQ(ChordProbe::gaps("1.5"), (std::vector<std::uint64_t>{1'500'000}));
  // Empty, non-numeric, negative, infinite and too large entries are dropped without failing the
  // rest. 0.0000001 ms is a tenth of a nanosecond and becomes 0, so it stays in the list as a
  // pause of its own.
  EXPECT_EQ(ChordProbe::gaps(",30,,x,-1,inf,nan,1e300,0.0000001,8"),
            (std::vector<std::uint64_t>{30'000'000, 0, 8'000'000}));
  EXPECT_TRUE(ChordProbe::gaps("x,y").empty());
  EXPECT_EQ(ChordProbe::isoTimestamp(kWall), "2026-09-24T12:30:00Z");

  // No trials, no readable pause, and a negative count all leave nothing to measure.
  for (const Lines& args : {Lines{"--trials", "0"}, Lines{"--gaps", "x,y"}, Lines{"--trials", "-3"}}) {
    ProbeDesk desk;
    const auto result = desk.probe(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.lines, Lines{"нічого міряти"});
    // The stamp is still the clock's starting time: the run ended before the countdown, so nothing
    // was waited for. The refusal is written to the transcript all the same.
    EXPECT_EQ(desk.file("afterchord-transcript.log"), "=== 2026-09-24T12:30:00Z ===\nнічого міряти\n\n");
  }
  {
    // An unreadable trial count is the default 20; "--gaps" as the last argument keeps the
    // four default pauses.
    ProbeDesk desk;
    // "--out" is given here so that probe() does not add it at the end, which would leave "--gaps"
    // followed by something.
    const auto result = desk.probe({"--trials", "abc", "--out", desk.folder.path().string(), "--gaps"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.lines[kIntroduction.size() + 2], "  afterChord    0.0 мс: 0/20 заміна, 20 вставка, 0 інше");
    // Three lines below the first result, so the fourth default pause, 30 ms, is the last of the
    // list.
    EXPECT_EQ(result.lines[kIntroduction.size() + 5], "  afterChord   30.0 мс: 20/20 заміна, 0 вставка, 0 інше");
  }
  {
    ProbeDesk desk;
    desk.permissions->accessibility = false;
    // This one line is the whole output: the permissions are checked before the introduction and
    // the countdown.
    EXPECT_EQ(desk.probe({}).lines, Lines{"немає Accessibility — цей замір читає текст назад через AX"});
    // Restored so that the next run gets past this check and stops at the permission to post.
    desk.permissions->accessibility = true;
    desk.permissions->post = false;
    const auto result = desk.probe({});
    // A missing permission gives 1, unlike the refused targets and empty measurements, which give
    // 2.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lines, Lines{"немає дозволу надсилати події"});
  }
}

}  // namespace
}  // namespace morvelt::console
