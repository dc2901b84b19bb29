// The built program as a user runs it: console modes print on standard output only and end
// with their status; the engine modes read the desktop's layouts (or, without a display, the
// keyboard configuration file) and the shipped model.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Platform/Linux/X11/XcbKeyboard.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/TestDesktop.h"

namespace morvelt::console {
namespace {

using morvelt::testing::EnvironmentChanges;
using morvelt::testing::morveltExecutable;
using morvelt::testing::runProgram;
using morvelt::testing::TestDesktop;
using morvelt::testing::TestDesktopOptions;

// Has to name us, ua and ru with us as the active one, because expectEngineModes runs against this
// file with the same expectations as on a desktop.
const std::string kKeyboardFile = std::string(MORVELT_TEST_FIXTURES) + "/keyboard/default-keyboard";
const std::filesystem::path kShippedModel = std::filesystem::path(MORVELT_SOURCE_DIR) /
                                            "resources/Models/morvelt-models.mvtm";

// Each word is followed by the keys that give it when the wrong layout is on: "привіт" typed with
// US active comes out as "ghbdsn" (п is on g, р on h), and "hello" typed on a Cyrillic layout as
// "руддщ". The blank line before the count is part of the exact text.
const std::string kSimulated =
    "✓  привіт\n   набрано:  ghbdsn\n"
    "✓  слово\n   набрано:  ckjdj\n"
    "✓  hello\n   набрано:  руддщ\n"
    "✓  жовтий\n   набрано:  ;jdnbq\n"
    "\n4/4 відновлено\n";
// A layout by its identifier and the name the desktop's settings give it (as xkeyboard-config
// translates it).
std::string named(const std::string& id) { return id + " «[^\n]+?»"; }
// A piece of a regular expression, so the dot of 1.5 is escaped. The order is that of the printed
// list and not of the configuration: us, ua, ru is expected as US, RussianWin, Ukrainian-PC. The
// expression works on bytes, and a name may hold any of them but a line feed.
const std::string kHeader = "моделі: en, ru, uk\nрозкладки: " + named("US") + ", " + named("RussianWin") + ", " +
                            named("Ukrainian-PC") + "\nактивна: " + named("US") + "\nпоріг: 1\\.5\n\n";

// Runs the real executable in a process of its own. An entry of env with nullopt stands for a
// variable that is not set, as the tests without a display need.
testing::ProgramRun morvelt(const std::vector<std::string>& args, const EnvironmentChanges& env = {}) {
  return runProgram(morveltExecutable(), args, env);
}

// The engine modes as the done-when of the layout work states them, on any environment that
// names us, ua and ru.
void expectEngineModes(const EnvironmentChanges& env) {
  // Needs no active layout to be named: the mode itself derives the wrongly typed form of each
  // word and then tries to restore it.
  const auto simulated = morvelt({"--simulate", "привіт", "слово", "hello", "жовтий"}, env);
  EXPECT_EQ(simulated.output, kSimulated);
  EXPECT_EQ(simulated.exitStatus, 0);
  EXPECT_EQ(simulated.errors, "");

  // Naming the active layout keeps this verdict independent of the environment's current group.
  const auto checked = morvelt({"--check", "--active", "US", "ghbdsn"}, env);
  EXPECT_EQ(checked.exitStatus, 0);
  EXPECT_EQ(checked.errors, "");
  // The whole output has to match, but the score is checked only for its shape, two decimals, as
  // its value depends on the shipped model.
  EXPECT_TRUE(std::regex_match(
      checked.output,
      std::regex(kHeader + "«ghbdsn» → «привіт»\n    ghbdsn → привіт  Δ [0-9]+\\.[0-9]{2}  \\[Ukrainian-PC\\]\n")))
      << checked.output;

  // No --active here, yet the header still expects US, so the environment's own current layout
  // must be US. The closing ".*\n" admits exactly one more line of free content, since the dot
  // does not match a line feed.
  const auto laddered = morvelt({"--check", "--ladder", "ghbdsn"}, env);
  EXPECT_EQ(laddered.exitStatus, 0);
  EXPECT_TRUE(std::regex_match(laddered.output,
                               std::regex(kHeader + "драбина «ghbdsn»:\n    → ghbdsn  привіт  Δ [0-9]+\\.[0-9]{2}\n"
                                                    "«ghbdsn» → «привіт»\n.*\n")))
      << laddered.output;
}

TEST(ConsoleProgram, TierPrintsTheBuildLabel) {
  // The executable under test has to be built with this label; a process started without one
  // prints "dev" instead.
  const auto run = morvelt({"--tier"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "Zyn\n");
  EXPECT_EQ(run.errors, "");
}

TEST(ConsoleProgram, RenderScreensWritesEveryScreenInBothThemesAndLanguages) {
  morvelt::testing::TempFolder folder("morvelt-screens-");
  // Neither "made" nor "here" exists yet, so the successful run below also shows that missing
  // parent folders are created.
  const auto out = folder.path() / "made" / "here";
  // No folder, or an option where it should be: the usage line, nothing made.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--render-screens"}, {"--render-screens", "--language", "uk", out.string()}}) {
    const auto run = morvelt(args);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.output, "використання: morvelt --render-screens <тека> [--language uk|en]\n");
  }
  // An unknown language ends with 1, unlike the 2 of a usage error. The check that the folder is
  // absent covers the two usage runs above as well.
  auto run = morvelt({"--render-screens", out.string(), "--language", "de"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, "✘ мова «de» не з тих, що має сайт (uk, en)\n");
  EXPECT_FALSE(std::filesystem::exists(out));

  // The interface language is English here, but without --language the screens of both languages
  // are still expected, and no display is needed to draw them.
  run = morvelt({"--render-screens", out.string()}, {{"DISPLAY", std::nullopt}, {"LANGUAGE", "en"}});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(run.errors, "");
  // The order matters, as the printed lines are compared with it one by one. A new screen has to
  // be added at the place where the program prints it.
  const std::vector<std::string> screens{"panel",
                                         "preview",
                                         "panel-search",
                                         "panel-help",
                                         "panel-queue",
                                         "panel-snippets",
                                         "panel-snippets-none",
                                         "panel-snippets-empty",
                                         "menu",
                                         "menu-trouble",
                                         "menu-keyring",
                                         "hud-hint",
                                         "hud-applied",
                                         "rules",
                                         "settings-keys",
                                         "settings-general",
                                         "settings-clipboard",
                                         "settings-exceptions",
                                         "settings-transforms",
                                         "settings-snippets",
                                         "transform-menu",
                                         "about",
                                         "tool-transform",
                                         "tool-inspector",
                                         "tool-fix",
                                         "tool-compare-json",
                                         "tool-compare-text",
                                         "tool-snippet"};
  // Language is the outer loop and theme the inner one: 28 screens give 112 names, from
  // panel-light-uk.png and panel-dark-uk.png to preview-light-uk.png, with panel-light-en.png at
  // index 56.
  std::vector<std::string> files;
  for (const char* language : {"uk", "en"}) {
    for (const auto& screen : screens) {
      for (const char* theme : {"light", "dark"}) files.push_back(screen + "-" + theme + "-" + language + ".png");
    }
  }
  std::istringstream lines(run.output);
  std::string line;
  std::size_t index = 0;
  // The groups are the file name, width, height and size in bytes; the size is later compared with
  // the file on disk.
  const std::regex shape("([^ ]+)  ([0-9]+)×([0-9]+) px  ([0-9]+) B");
  while (std::getline(lines, line)) {
    std::smatch parts;
    // These two assertions end the test before a group of a failed match is read or files is
    // indexed past its end by a surplus line.
    ASSERT_TRUE(std::regex_match(line, parts, shape)) << line;
    ASSERT_LT(index, files.size());
    EXPECT_EQ(parts[1].str(), files[index]);
    // Twice the screen's size in points, so both sides are even.
    EXPECT_EQ(std::stoi(parts[2].str()) % 2, 0) << line;
    EXPECT_EQ(std::stoi(parts[3].str()) % 2, 0) << line;
    const auto path = out / files[index];
    EXPECT_EQ(std::to_string(std::filesystem::file_size(path)), parts[4].str());
    std::ifstream png(path, std::ios::binary);
    // Zero-filled, so a file shorter than eight bytes cannot match the PNG signature.
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
    ++index;
  }
  // Catches output that stops early, which the loop alone would accept.
  EXPECT_EQ(index, files.size());

  // Where the folder should be, a file: nothing can be written.
  std::ofstream(folder.path() / "file") << "x";
  // A folder cannot be made below a regular file. Only the start of the message is fixed; the
  // reason after the path is left open.
  run = morvelt({"--render-screens", (folder.path() / "file" / "sub").string(), "--language", "en"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.output.starts_with("✘ " + (folder.path() / "file" / "sub").string() + ": ")) << run.output;
}

TEST(ConsoleProgram, AccessibilityCheckBuildsTheWindowsOffScreen) {
  const auto run = morvelt({"--a11y-check"}, {{"DISPLAY", std::nullopt}});
  EXPECT_EQ(run.errors, "");
  // The program prints its resolved path, so the expected one goes through canonical() too; a
  // symbolic link in the build folder would otherwise break the comparison.
  EXPECT_TRUE(run.output.starts_with("програма: " + std::filesystem::canonical(morveltExecutable()).string() +
                                     "\n\nплашка виправлення\n  ✔ не бере клавіатуру\n"))
      << run.output;
  EXPECT_NE(run.output.find("\n  ✔ усі поля акордів побудовано — 7 з 7\n"), std::string::npos) << run.output;
  // With no display there is no front application before or after, hence a dash on both sides of
  // the arrow.
  EXPECT_NE(run.output.find("\n  ✔ передній застосунок не змінився — — → —\n  ✔ жодне вікно програми не активне\n\n"),
            std::string::npos)
      << run.output;
  // Either verdict is accepted here; what is fixed is that status 0 goes with the closing line
  // that all is in order, and status 1 with any other ending.
  EXPECT_EQ(run.exitStatus, run.output.ends_with("\nдоступність: у порядку\n") ? 0 : 1);
}

TEST(ConsoleProgram, HelpPrintsTheModesInTheUsersLanguageAndAMistypedModeEndsWithTwo) {
  // This environment and the Ukrainian one below differ only in LANGUAGE, so that variable alone
  // accounts for the change of language.
  const EnvironmentChanges english{{"DISPLAY", std::nullopt}, {"LANGUAGE", "en"}, {"LC_ALL", "C.UTF-8"}};
  const auto help = morvelt({"--help"}, english);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.output.starts_with("usage: morvelt")) << help.output;
  EXPECT_NE(help.output.find("\n  --clip-check [--watch]\n"), std::string::npos) << help.output;
  EXPECT_EQ(help.errors, "");
  EXPECT_EQ(morvelt({"-h"}, english).output, help.output);
  const auto ukrainian = morvelt({"--help"}, {{"DISPLAY", std::nullopt}, {"LANGUAGE", "uk"}, {"LC_ALL", "C.UTF-8"}});
  EXPECT_TRUE(ukrainian.output.starts_with("використання: morvelt")) << ukrainian.output;

  // The loop variable is a std::string so that the quotation marks can be joined to it with +. The
  // whole help text has to follow the message after one blank line.
  for (const std::string mistyped : {"--clipcheck", "foo"}) {
    const auto run = morvelt({mistyped}, english);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.output, "“" + mistyped + "” is no mode of Morvelt\n\n" + help.output);
    EXPECT_EQ(run.errors, "");
  }
}

TEST(ConsoleProgram, WithoutArgumentsTheApplicationStartsAndNeedsADisplay) {
  // QT_QPA_PLATFORM is removed as well: an inherited value such as "offscreen" would let Qt start
  // without a display. The message belongs on standard error, and standard output stays empty.
  const auto run = morvelt({}, {{"LANGUAGE", "en"}, {"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("Morvelt needs an X11 display: DISPLAY is not set."), std::string::npos) << run.errors;
}

TEST(EngineModes, OnADesktopWithUsUaRu) {
  TestDesktopOptions options;
  options.layouts = {"us", "ua", "ru"};
  auto desktop = TestDesktop::start(options);
  ASSERT_TRUE(desktop) << desktop.error();
  // The X server's layouts win over the keyboard file.
  auto env = desktop.value()->environment();
  // With this path the fallback could offer only the XKB default, a single us layout, so the three
  // layouts expected must come from the server.
  env.emplace_back("MORVELT_KEYBOARD_CONFIG", "/nonexistent");
  expectEngineModes(env);
}

TEST(EngineModes, TheActiveGroupIsFoundAsItselfAndByItsXkbName) {
  // us,ua,ua(winkeys): the third group goes by "xkb:ua(winkeys)", a layout the engine does
  // not model, but the text was typed in it all the same.
  TestDesktopOptions options;
  options.layouts = {"us", "ua", "ua"};
  // Paired with layouts by index: the first two take the default variant and the third becomes
  // ua(winkeys).
  options.variants = {"", "", "winkeys"};
  auto desktop = TestDesktop::start(options);
  ASSERT_TRUE(desktop) << desktop.error();
  const auto keyboard = x11::XcbKeyboard::connect(desktop.value()->display());
  // Groups count from zero, so 2 locks the third one. The lock is attempted only if the connection
  // was made.
  ASSERT_TRUE(keyboard && keyboard->lockGroup(2));
  auto env = desktop.value()->environment();
  env.emplace_back("MORVELT_KEYBOARD_CONFIG", "/nonexistent");
  // Two layouts for three groups: ua(winkeys) is not listed, though it is expected as the active
  // one below.
  const std::string layouts = "моделі: en, ru, uk\nрозкладки: " + named("US") + ", " + named("Ukrainian-PC") + "\n";
  const std::string corrected = "поріг: 1\\.5\n\n«руддщ» → «hello»\n    руддщ → hello  Δ [0-9]+\\.[0-9]{2}  \\[US\\]\n";

  const auto checked = morvelt({"--check", "руддщ"}, env);
  EXPECT_EQ(checked.exitStatus, 0);
  // The parentheses of the XKB name are escaped to match literally, and the quoted display name is
  // optional for this group.
  EXPECT_TRUE(
      std::regex_match(checked.output, std::regex(layouts + "активна: xkb:ua\\(winkeys\\)( «[^\n]+?»)?\n" + corrected)))
      << checked.output;
  // The locked group is still the third one, so Ukrainian-PC can only come from the option: the
  // XKB name "ua" is accepted and shown under the layout's own identifier.
  const auto byName = morvelt({"--check", "--active", "ua", "руддщ"}, env);
  EXPECT_TRUE(
      std::regex_match(byName.output, std::regex(layouts + "активна: " + named("Ukrainian-PC") + "\n" + corrected)))
      << byName.output;
}

TEST(EngineModes, WithoutADisplayFromTheKeyboardFile) {
  // With DISPLAY unset there is no server to ask, so the layouts and the active one both follow
  // from the file.
  expectEngineModes({{"DISPLAY", std::nullopt}, {"MORVELT_KEYBOARD_CONFIG", kKeyboardFile}});
}

TEST(EngineModes, ASingleLayoutSaysWhereItCameFrom) {
  // A display that names no server: the keyboard file is read, and it names one layout.
  std::string display = ":1999";
  // Looks for a display number with no socket: if X1999 exists, display becomes ":2000" and X2000
  // is tried next, so on leaving the loop display names the first free number.
  for (int n = 1999; std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); ++n) {
    display = ":" + std::to_string(n + 1);
  }
  const auto file = std::filesystem::temp_directory_path() / ("morvelt-keyboard-" + std::to_string(::getpid()));
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // the program starts.
  std::ofstream(file) << "XKBLAYOUT=\"ua\"\n";
  auto run = morvelt({"--simulate", "привіт", "hello"},
                     {{"DISPLAY", display}, {"MORVELT_KEYBOARD_CONFIG", file.string()}});
  // With one layout there is no wrong layout to type in, so --simulate ends with 1 and tells both
  // why the server was not used and which file was read.
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, "нічого симулювати: знайдено лише одну розкладку, Ukrainian-PC\n  звідки: за DISPLAY=" +
                            display + " немає X-сервера, тож файл " + file.string() + "\n");
  EXPECT_EQ(run.errors, "");
  std::filesystem::remove(file);

  // No display and no file: the XKB default, which "--check" names before its verdicts.
  run = morvelt({"--check", "ghbdsn"},
                {{"DISPLAY", std::nullopt}, {"MORVELT_KEYBOARD_CONFIG", "/nonexistent/keyboard"}});
  // Unlike --simulate, --check goes on with one layout and ends with 0; "ghbdsn" stays unchanged
  // as there is no other layout to read it in.
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(
      run.output,
      "моделі: en, ru, uk\nрозкладки: US «Англійська (США)»\n  лише одна розкладка — звідки: DISPLAY не задано, тож "
      "файла /nonexistent/keyboard немає — типова розкладка XKB (us)\nактивна: US «Англійська (США)»\nпоріг: "
      "1.5\n\n«ghbdsn» → без змін\n");
}

TEST(EngineModes, ApostropheVariantsAreRestored) {
  // Three characters for the same sign: U+2019, the ASCII apostrophe and U+02BC. Only the closing
  // count is compared, so the form in which each word is printed stays open.
  const auto run = morvelt({"--simulate", "п\u2019ять", "м'ята", "сім\u02BCя"},
                           {{"DISPLAY", std::nullopt}, {"MORVELT_KEYBOARD_CONFIG", kKeyboardFile}});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(run.output.ends_with("\n3/3 відновлено\n")) << run.output;
}

TEST(EngineModes, ModelLookupAndItsFailures) {
  // The process number keeps test processes that run at the same time out of each other's folders.
  const auto folder = std::filesystem::temp_directory_path() / ("morvelt-models-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "data/Models");
  std::filesystem::create_directories(folder / "work");
  const EnvironmentChanges env{{"DISPLAY", std::nullopt},
                               {"MORVELT_KEYBOARD_CONFIG", kKeyboardFile},
                               {"MORVELT_DATA_DIR", (folder / "data").string()}};
  // No words are given, so the result depends on loading the model alone: success is a count of
  // 0/0 with status 0. The working folder is set because one of the places searched is relative to
  // it.
  auto simulate = [&] {
    return runProgram(morveltExecutable(), {"--simulate"}, env, std::chrono::milliseconds(60000), std::nullopt,
                      folder / "work");
  };

  // Nowhere to be found: the read error of the last place looked.
  auto run = simulate();
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.output.starts_with("помилка: ")) << run.output;
  // The data folder exists but holds no model, so the path named is the one under the working
  // folder, the last place tried.
  EXPECT_NE(run.output.find("Resources/Models/morvelt-models.mvtm"), std::string::npos) << run.output;
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1);
  EXPECT_EQ(run.errors, "");

  // Beside the working folder, as a developer runs it from a source tree.
  std::filesystem::create_directories(folder / "work/Resources/Models");
  // The copy goes under "Resources" with a capital letter, the spelling the program looks for;
  // file names on Linux are usually case-sensitive.
  std::filesystem::copy_file(kShippedModel, folder / "work/Resources/Models/morvelt-models.mvtm");
  run = simulate();
  EXPECT_EQ(run.output, "\n0/0 відновлено\n");
  EXPECT_EQ(run.exitStatus, 0);

  // The data folder's file comes first, and a file that is no model says so.
  std::ofstream(folder / "data/Models/morvelt-models.mvtm") << "not a model";
  // The good copy is still in the working folder, so this error shows both that the data folder
  // wins and that a bad file there is not passed over for the next place.
  run = simulate();
  EXPECT_EQ(run.output, "помилка: notAModelFile\n");
  EXPECT_EQ(run.exitStatus, 1);

  // Reached after a failed EXPECT too, since those do not end the test.
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace morvelt::console
