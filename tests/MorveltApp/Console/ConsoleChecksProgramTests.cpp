// The built program's checks as a user runs them on a headless desktop: a throw-away home and
// keyring, the X server, the accessibility bus and a window to probe.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "ClipCore/TextNormalizer.h"
#include "Platform/Base/Paths.h"
#include "support/FileText.h"
#include "support/Process.h"
#include "support/TempFolder.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::console {
namespace {

using namespace std::chrono_literals;
using morvelt::testing::EnvironmentChanges;
using morvelt::testing::morveltExecutable;
using morvelt::testing::runProgram;
using morvelt::testing::TestDesktop;
using morvelt::testing::TestDesktopOptions;
using morvelt::testing::TestWindowProcess;

const std::string kKeyboardFile = std::string(MORVELT_TEST_FIXTURES) + "/keyboard/default-keyboard";

std::string program() { return std::filesystem::canonical(morveltExecutable()).string(); }

std::string literal(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

EnvironmentChanges with(EnvironmentChanges base, const EnvironmentChanges& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

TEST(ConsoleChecks, RulesAndTheClipboardDatabaseWithTheKeyringsKey) {
  TestDesktopOptions options;
  options.display = false;
  options.keyringPassword = "test-pass";
  options.exportEnvironment = true;  // the keyring and the data folder, for the store made below
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  const auto env = with(desktop.environment(),
                        {{"DISPLAY", std::nullopt}, {"MORVELT_KEYBOARD_CONFIG", kKeyboardFile}, {"TZ", "UTC"}});
  const auto folder = paths::applicationSupport();

  // Before the application ever ran: no clipboard database, and the keyring is not asked.
  auto run = runProgram(morveltExecutable(), {"--clip-check"}, env);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "база: " + (folder / "clip.db").string() + "\n  файлу немає — застосунок ще не запускався\n");
  EXPECT_EQ(run.errors, "");

  // The rules database is made with a key the keyring now holds.
  run = runProgram(morveltExecutable(), {"--rules"}, env);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "база: " + (folder / "rules.db").string() + "\nправил немає\n");
  EXPECT_EQ(run.errors, "");

  // The drill on the shipped model and the keyboard file's layouts.
  run = runProgram(morveltExecutable(), {"--rules", "--drill", "ghbdsn"}, env);
  EXPECT_EQ(run.exitStatus, 0);
  const std::string margin = "Δ [0-9]+\\.[0-9]{2}";
  EXPECT_TRUE(std::regex_match(
      run.output, std::regex(literal("база: " + (folder / "rules.db").string()) + "\nдо: «привіт»  " + margin +
                             "  штраф 0\\.00\n(після [1-8] скасувань: .*\n(   → .*\n)*)+з правилом: «ghbdsn»  \\(без "
                             "змін\\)  штраф 0\\.[0-9]{2}\n\nваші правила:\nправил немає\n")))
      << run.output;
  EXPECT_NE(run.output.find("   → пропозиція правила після 3 скасувань\n"), std::string::npos) << run.output;

  // The application's clipboard history, kept with the same key.
  {
    clip::SystemKeychain keychain;
    const auto credentials = clip::fetchStorageCredentials(keychain, clip::KeyedFiles(folder));
    auto database = std::make_shared<clip::ClipDatabase>(folder / "clip.db", credentials.hexKey, "test",
                                                         clip::ClipDatabase::Schema::clip());
    auto blobs = clip::BlobStore::open(folder / "Blobs", *crypto::SymmetricKey::fromHex(credentials.hexKey));
    ASSERT_TRUE(blobs.ok());
    clip::ClipStore store(database, blobs.value(), credentials.deviceID, "Test desktop", 1'700'000'000'000);
    const std::string text = "a secret meeting at noon";
    store.insert(
        clip::CapturedContent(clip::ClipKind::text, {{"public.utf8-plain-text", 0, {text.begin(), text.end()}}}, text,
                              clip::TextNormalizer::preview(text, 512)),
        clip::SourceAttribution{clip::RunningAppRef{"org.example.editor", std::nullopt, 42}, std::nullopt, false,
                                std::nullopt},
        1'700'000'000'000);
    database->close();
  }
  run = runProgram(morveltExecutable(), {"--clip-check"}, env);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(std::regex_match(
      run.output,
      std::regex(literal("база: " + (folder / "clip.db").string()) +
                 "\n  clip\\.db: [0-9]+ Б\n  clip\\.db-wal: [0-9]+ Б\n  clip\\.db-shm: [0-9]+ Б\n  зашифровано: так\n\n"
                 "читаю ключ зі звʼязки \\(розробницька збірка може спитати дозвіл\\)…\n  ключ у звʼязці: є \\(64 "
                 "символів\\)\n  cipher: 4\\..*\n  схема: v2\n  цілісність: ok\n  живих: 1\n  надгробків: 0\n  "
                 "заблокованих: 0\n  представлень: 1\n  джерел: 1\n  термінів в індексі: [0-9]+\n\nостанні 1:\n  "
                 "22:13:20  text       \\[текст ‹24u16 24g›, 24 Б, представлень 1\\]\n\nблобів на диску: 0, 0 Б\n")))
      << run.output;
  EXPECT_EQ(run.output.find("secret"), std::string::npos);

  // The keyring loses the key: the check says so in the key's own words (in Ukrainian, as the
  // whole report) and makes none.
  const auto clear = runProgram("/usr/bin/secret-tool", {"clear", "service", "com.morvelt.app", "account", "db-key"},
                                env);
  ASSERT_EQ(clear.exitStatus, 0) << clear.errors;
  const auto before = std::filesystem::file_size(folder / "clip.db");
  run = runProgram(morveltExecutable(), {"--clip-check"}, env);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find("  ключ у звʼязці: ключа історії буфера обміну немає у сховищі ключів\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(
      runProgram("/usr/bin/secret-tool", {"search", "--all", "service", "com.morvelt.app", "account", "db-key"}, env)
          .output,
      "");
  EXPECT_EQ(std::filesystem::file_size(folder / "clip.db"), before);
  // The rules, kept with the same key, do not get a new one either.
  run = runProgram(morveltExecutable(), {"--rules"}, env);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find("помилка: ключа історії буфера обміну немає у сховищі ключів"), std::string::npos)
      << run.output;
}

TEST(ConsoleChecks, TapCheckOnADesktopAndWithoutOne) {
  TestDesktopOptions options;
  options.layouts = {"us"};
  options.accessibility = true;
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  const std::string header = "рівень: Zyn\nпрограма: " + program() + "\n\n";

  auto run = runProgram(morveltExecutable(), {"--tap-check"}, started.value()->environment());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(
      run.output,
      header +
          "доступність, AT-SPI (читати поле й перевіряти заміну): надано\nXTEST (друкувати заміну): надано\n\n"
          "прослуховування клавіатури, XInput 2.2: надано\n\nУсе на місці: живе виправлення запуститься при наступному "
          "старті.\n");
  EXPECT_EQ(run.errors, "");

  // No X server, no session bus: nothing of it, and the way to get it on Linux.
  run = runProgram(morveltExecutable(), {"--tap-check"},
                   {{"DISPLAY", std::nullopt},
                    {"WAYLAND_DISPLAY", std::nullopt},
                    {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                    {"LANGUAGE", "en"},
                    {"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(
      run.output,
      header +
          "доступність, AT-SPI (читати поле й перевіряти заміну): НЕ НАДАНО\nXTEST (друкувати заміну): НЕ НАДАНО\n\n"
          "прослуховування клавіатури, XInput 2.2: НЕ НАДАНО\n  Стеження за клавіатурою: неможливе без дисплея X11\n\n"
          "  Надати можна двома шляхами:\n"
          "    · меню Morvelt → рядок «Стеження за клавіатурою» (перевірить ще раз), або\n"
          "    · екран входу › вибір сеансу ›\n"
          "      сеанс X11 (Xorg) → увійти знову.\n\n"
          "  Окремого дозволу на Linux немає: клавіатуру чує програма в сеансі X11\n"
          "  з XInput 2.2. У сеансі Wayland її не чує жодна програма, тож повторна\n"
          "  перевірка нічого не змінить — лишиться тільки сеанс X11.\n");
  EXPECT_EQ(run.errors, "");
}

TEST(ConsoleChecks, LoginCheckWritesAndRemovesTheAutostartEntry) {
  morvelt::testing::TempFolder config("morvelt-config-");
  // The report is Ukrainian whole, the login item's own words too, whatever the user reads.
  const EnvironmentChanges env{{"XDG_CONFIG_HOME", config.path().string()}, {"LANGUAGE", "en"}, {"LC_ALL", "C.UTF-8"}};
  const auto entry = config.path() / "autostart" / "com.hollowmarsh.morvelt.desktop";
  const std::string header = "програма: " + program() + "\nідентифікатор: com.hollowmarsh.morvelt\n";

  auto run = runProgram(morveltExecutable(), {"--login-check"}, env);
  EXPECT_EQ(run.exitStatus, 0);
  const std::string off = "не запускається під час входу";
  EXPECT_EQ(run.output, header + "стан: disabled · " + off +
                            "  [XDG autostart: 0]\n\n(нічого не змінював; «on» або «off» щоб перемкнути)\n");

  run = runProgram(morveltExecutable(), {"--login-check", "on"}, env);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(std::regex_match(run.output, std::regex(literal(header + "стан: disabled · " + off) +
                                                      "  \\[XDG autostart: 0\\]\n\nреєструю…\nстан: enabled · .+\n")))
      << run.output;
  EXPECT_TRUE(std::filesystem::exists(entry));

  run = runProgram(morveltExecutable(), {"--login-check", "off"}, env);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.output.ends_with("\nзнімаю реєстрацію…\nстан: disabled · " + off + "\n")) << run.output;
  EXPECT_FALSE(std::filesystem::exists(entry));

  // A change the desktop refuses: the autostart folder cannot be made.
  std::filesystem::remove_all(config.path() / "autostart");
  std::ofstream(config.path() / "autostart") << "a file where the folder should be";
  run = runProgram(morveltExecutable(), {"--login-check", "on"}, env);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(std::regex_search(run.output, std::regex("\nреєструю…\nстан: failed\\(\".+\"\\) · .+\n$"))) << run.output;
  EXPECT_EQ(run.errors, "");
}

TEST(ConsoleChecks, LocalisationOfTheBuiltCatalogs) {
  // Ukrainian asked for: every translated text of every module resolves.
  auto run = runProgram(morveltExecutable(), {"--l10n-check"}, {{"LANGUAGE", "uk"}, {"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(run.output.starts_with("програма: " + program() + "\nмови програми: en, uk\nбажана: uk\n")) << run.output;
  for (const char* domain : {"Morvelt_ClipCore", "Morvelt_LayoutCore", "Morvelt_MorveltApp", "Morvelt_MorveltZyn"}) {
    EXPECT_TRUE(
        std::regex_search(run.output, std::regex("\n\n" + std::string(domain) + ": [0-9]+ ключів, 0 не знайдено\n")))
        << domain;
  }
  EXPECT_TRUE(run.output.ends_with("\n✔ усе відповідає українською\n")) << run.output;
  EXPECT_EQ(run.errors, "");

  // LANGUAGE without a locale: gettext translates nothing, and the check says so.
  run = runProgram(
      morveltExecutable(), {"--l10n-check"},
      {{"LANGUAGE", "uk"}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find("\nбажана: en\n"), std::string::npos) << run.output;
  EXPECT_TRUE(
      std::regex_search(run.output, std::regex("\n✘ англійською попри переклад — Morvelt_ClipCore: [0-9]+, .*\n$")))
      << run.output;
}

TEST(ConsoleChecks, SelectionCheckProbesAWindowAndRefusesAPasswordField) {
  TestDesktopOptions options;
  options.layouts = {"us"};
  options.windowManager = true;
  options.accessibility = true;
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  auto window = TestWindowProcess::start(desktop.environment(), {"plain", "secret=password"});
  ASSERT_TRUE(window) << window.error();
  ASSERT_EQ(desktop.xdotool({"type", "--delay", "30", "hello world "}).exitStatus, 0);
  ASSERT_TRUE(window.value()->waitForText("plain", "hello world ", 10s)) << window.value()->text("plain");

  morvelt::testing::TempFolder folder("morvelt-probe-");
  const auto transcript = folder.path() / "selection.txt";
  auto run = runProgram(morveltExecutable(), {"--selection-check", "--out", transcript.string()}, desktop.environment(),
                        60s);
  EXPECT_EQ(run.exitStatus, 0) << run.output << "signal " << run.signal << "\n" << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::string runLine = "прогін [1-5]/5 · виділено 6 · прочитано 6 · збіг ✔ · AX [0-9.]+ мс · стабільно ✔\n";
  EXPECT_TRUE(std::regex_search(run.output,
                                std::regex("\n  1…\n\nціль: [^ \n]+ \\?\n(" + runLine +
                                           "){5}\nВЕРДИКТ: [^ \n]+ · виділено 6 · збігів "
                                           "5/5 · AX найдовше [0-9.]+ мс \\(стеля продукту 250 мс\\) · ПІДХОДИТЬ для "
                                           "verifiedSelection\n$")))
      << run.output;
  std::ifstream in(transcript);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), run.output);
  // Selected and collapsed, never typed into.
  window.value()->poll(300ms);
  EXPECT_EQ(window.value()->text("plain"), "hello world ");
  EXPECT_EQ(window.value()->history("plain").back(), "hello world ");

  // A password field is never probed.
  ASSERT_EQ(desktop.xdotool({"key", "Tab"}).exitStatus, 0);
  ASSERT_TRUE(window.value()->waitForFocus("secret", 10s));
  ASSERT_EQ(desktop.xdotool({"type", "--delay", "30", "pass word"}).exitStatus, 0);
  ASSERT_TRUE(window.value()->waitForText("secret", "pass word", 10s));
  run = runProgram(morveltExecutable(), {"--selection-check"}, desktop.environment(), 60s);
  EXPECT_EQ(run.exitStatus, 2) << run.output << "signal " << run.signal << "\n" << run.errors;
  EXPECT_TRUE(std::regex_search(run.output, std::regex("\n  1…\n\n(увімкнено режим введення пароля — зонд нічого не "
                                                       "надсилає|фокус на AXSecureTextField, .*)\n$")))
      << run.output;
  window.value()->poll(300ms);
  EXPECT_EQ(window.value()->text("secret"), "pass word");
}

TEST(ConsoleChecks, ChordProbeAndCaretCheckOnAWindow) {
  TestDesktopOptions options;
  options.layouts = {"us"};
  options.windowManager = true;
  options.accessibility = true;
  auto started = TestDesktop::start(options);
  ASSERT_TRUE(started) << started.error();
  auto& desktop = *started.value();
  auto window = TestWindowProcess::start(desktop.environment(), {"plain", "secret=password"});
  ASSERT_TRUE(window) << window.error();
  ASSERT_EQ(desktop.xdotool({"type", "--delay", "30", "hello "}).exitStatus, 0);
  ASSERT_TRUE(window.value()->waitForText("plain", "hello ", 10s)) << window.value()->text("plain");

  // The caret of the window's field, rung by rung; an application outside the measured table.
  auto run = runProgram(morveltExecutable(), {"--caret-check"}, desktop.environment(), 30s);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  const std::string rect = "✔ -?[0-9]+,-?[0-9]+ [0-9]+×[0-9]+\n";
  EXPECT_TRUE(std::regex_match(
      run.output,
      std::regex(
          "фронт: [^ \n]+  [^ \n]+  pid " + std::to_string(window.value()->pid()) +
          "\nполітика: unknownApp — не в таблиці вимірів\nпотрібна впевненість для НЕПРОШЕНОГО "
          "виправлення: high\nклас доступності за CaretLocator.tier: native\nфокусований елемент: [a-z ]+ ✔ "
          "гейт зонда пропускає · текст читається, 6 симв\\.\n\n  системний focusedElement  ✔\n  системний після "
          "run loop  ✔\n  застосунковий focusedElement ✔\n\n  selectedRange   ✔ location 6, length 0\n  "
          "boundsForRange  (" +
          rect + "|✘ порожній прямокутник — відповіло, але нічим\n)  lineBounds      " + rect + "  elementFrame    " +
          rect + "  windowFrame     " + rect +
          "\nВИСНОВОК: каретка читається\\. Потрібна high; чи буде вона\n          досягнута, вирішує збіг "
          "хвоста тексту в момент правки\\.\n")))
      << run.output;
  // The same window found among the running applications by its id.
  const std::string front = run.output.substr(0, run.output.find('\n'));
  std::smatch id;
  ASSERT_TRUE(std::regex_match(front, id, std::regex("фронт: [^ ]+  ([^ ]+)  pid [0-9]+"))) << front;
  run = runProgram(morveltExecutable(), {"--caret-check", "--bundle", id[1].str()}, desktop.environment(), 30s);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(run.output.starts_with(front + "\n")) << run.output;

  // Two trials at the standard pause: the marker replaces the seed each time.
  morvelt::testing::TempFolder folder("morvelt-probe-");
  run = runProgram(morveltExecutable(),
                   {"--chord-probe", "--gaps", "30", "--trials", "2", "--out", folder.path().string()},
                   desktop.environment(), 60s);
  EXPECT_EQ(run.exitStatus, 0) << run.output << "signal " << run.signal << "\n" << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_TRUE(std::regex_search(run.output, std::regex("\n  1…\n\nповерхня: ([^ \n]+) \\?\n  afterChord   30\\.0 мс: "
                                                       "2/2 заміна, 0 вставка, 0 інше\n\n--- результат ---\n\nзаписано "
                                                       "в " +
                                                       literal(folder.path().string()) + "/afterchord\\.tsv\n")))
      << run.output;
  window.value()->poll(300ms);
  EXPECT_EQ(window.value()->text("plain"), "hello XXWWXXXXWWXX");
  EXPECT_TRUE(std::regex_match(morvelt::testing::fileText(folder.path() / "afterchord.tsv"),
                               std::regex("bundle_id\tversion\troute\tafter_chord_ns\ttrials\treplaced\tinserted\tother\t"
                                          "control\n[^\t\n]+\t\\?\tkeys\t30000000\t2\t2\t0\t0\tok\n")));

  // A password field is never typed into.
  ASSERT_EQ(desktop.xdotool({"key", "Tab"}).exitStatus, 0);
  ASSERT_TRUE(window.value()->waitForFocus("secret", 10s));
  run = runProgram(morveltExecutable(), {"--chord-probe", "--out", folder.path().string()}, desktop.environment(), 60s);
  EXPECT_EQ(run.exitStatus, 2) << run.output << run.errors;
  EXPECT_TRUE(std::regex_search(run.output, std::regex("\n  1…\n\nфокус на AXSecureTextField, .*\n$"))) << run.output;
  window.value()->poll(300ms);
  EXPECT_EQ(window.value()->text("secret"), "");
}

}  // namespace
}  // namespace morvelt::console
