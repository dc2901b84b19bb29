/*
 * Checks how LinuxInputMethods decides whether an input method stands between the keyboard and a
 * process. The first test covers the parsing of an environment block; the others put lambdas in
 * place of the process and daemon lookups, so no desktop or running daemon is needed. An
 * environment that names a module or names none settles the answer, and otherwise the modules the
 * process has loaded are weighed against the daemons that run. A process taken for Chromium is
 * answered no before any of that counts.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Platform/Linux/Desktop/LinuxInputMethods.h"

using morvelt::linux_desktop::LinuxInputMethods;
using namespace std::string_literals;

TEST(LinuxInputMethods, TheEnvironmentSaysWhetherAnInputMethodTakesTheKeys) {
  struct Case {
    std::string environment;
    // Three answers: true for a named input method, false where the variables name none, and
    // nullopt where none of them is set, which leaves the question to the loaded modules.
    std::optional<bool> named;
  };
  // The s suffix keeps the NUL bytes that separate the entries; a plain literal would be cut at
  // the first one. MY_GTK_IM_MODULE checks that a variable's whole name must match.
  const Case cases[] = {
      {"HOME=/home/u\0GTK_IM_MODULE=ibus\0"s, true},
      {"QT_IM_MODULE=fcitx\0"s, true},
      {"XMODIFIERS=@im=fcitx\0"s, true},
      {"GTK_IM_MODULE=xim\0XMODIFIERS=@im=ibus\0"s, true},
      {"GTK_IM_MODULE=simple\0QT_IM_MODULE=compose\0"s, false},
      {"GTK_IM_MODULE=\0XMODIFIERS=@im=none\0"s, false},
      {"HOME=/home/u\0MY_GTK_IM_MODULE=ibus\0PATH=/usr/bin\0"s, std::nullopt},
      {""s, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LinuxInputMethods::named(c.environment), c.named) << c.environment;
}

TEST(LinuxInputMethods, AProcessThatNamesNoneIsBehindADaemonOnlyWhereItLoadedThatOnesModule) {
  // As they came on a desktop with IBus running and none named: GTK 3 and GTK 4 load the IBus
  // module (GTK 4 the Fcitx 5 one too) and connect to the daemon, Qt 5 loads none.
  const std::string gtk3 = "7f00-7f10 r-xp 0 08:01 12 /usr/lib/x86_64-linux-gnu/libgtk-3.so.0\n"
                           "7f20-7f30 r-xp 0 08:01 13 /usr/lib/x86_64-linux-gnu/gtk-3.0/3.0.0/immodules/im-ibus.so\n";
  const std::string gtk4 = "7f40-7f50 r-xp 0 08:01 14 /usr/lib/x86_64-linux-gnu/gtk-4.0/4.0.0/immodules/libim-ibus.so\n"
                           "7f50-7f60 r-xp 0 08:01 17 /usr/lib/x86_64-linux-gnu/gtk-4.0/4.0.0/immodules/libim-fcitx5.so\n";
  const std::string qt5 = "7f60-7f70 r-xp 0 08:01 15 /usr/lib/x86_64-linux-gnu/libQt5Core.so.5\n";
  const std::string qt5Fcitx =
      qt5 + "7f80-7f90 r-xp 0 08:01 16 /usr/lib/x86_64-linux-gnu/qt5/plugins/platforminputcontexts/"
            "libfcitx5platforminputcontextplugin.so\n";
  using Modules = LinuxInputMethods::Modules;
  EXPECT_EQ(LinuxInputMethods::modulesIn(gtk3), (Modules{true, false}));
  EXPECT_EQ(LinuxInputMethods::modulesIn(gtk4), (Modules{true, true}));
  EXPECT_EQ(LinuxInputMethods::modulesIn(qt5Fcitx), (Modules{false, true}));
  EXPECT_EQ(LinuxInputMethods::modulesIn(qt5), (Modules{}));

  std::map<std::int32_t, std::optional<std::string>> maps{{2, gtk3}, {3, qt5}, {4, std::nullopt}, {5, qt5}, {6, gtk4}};
  // Counts calls, so that the checks below can tell a kept answer from a fresh lookup.
  int reads = 0;
  bool ibus = true;
  int asked = 0;
  LinuxInputMethods::Options options;
  options.environment = [&](std::int32_t pid) -> std::optional<std::string> {
    ++reads;
    if (pid == 1) return "GTK_IM_MODULE=simple\0"s;
    if (pid == 5) return "QT_IM_MODULE=ibus\0"s;
    return "PATH=/usr/bin\0"s;
  };
  options.daemonRuns = [&](std::string_view module) {
    ++asked;
    return module == "ibus" && ibus;
  };
  // A pid missing from the map gets an empty optional, the same as files that cannot be read.
  options.mappedFiles = [&](std::int32_t pid) { return maps[pid]; };
  LinuxInputMethods methods(options);
  EXPECT_FALSE(methods.inPath(1)) << "a process that names none";
  EXPECT_TRUE(methods.inPath(2)) << "GTK took the running daemon's module";
  EXPECT_FALSE(methods.inPath(3)) << "Qt 5 takes the keys from the server, daemon or not";
  EXPECT_TRUE(methods.inPath(4)) << "files that cannot be read leave it to the daemons";
  EXPECT_TRUE(methods.inPath(5)) << "named, whatever it loaded";
  EXPECT_TRUE(methods.inPath(6));
  EXPECT_FALSE(methods.inPath(0));
  ibus = false;
  EXPECT_TRUE(methods.inPath(2)) << "the bus's answer is kept a few seconds";
  EXPECT_FALSE(methods.inPath(1));
  // One read for each of pids 1 to 6: pid 0 is refused without a read, and the second questions
  // about 2 and 1 are answered from what was kept.
  EXPECT_EQ(reads, 6);
  EXPECT_EQ(asked, 1) << "Fcitx's daemon is asked only for a process that loaded its module";

  // A new object, so the answers kept above do not carry over.
  LinuxInputMethods fcitxOnly({[](std::int32_t) -> std::optional<std::string> { return "PATH=/usr/bin\0"s; },
                               [](std::string_view module) { return module == "fcitx"; },
                               [&](std::int32_t pid) { return maps[pid]; }, {}});
  EXPECT_FALSE(fcitxOnly.inPath(2)) << "GTK 3's IBus module passes the keys on without its daemon";
  // Both modules are loaded here, so the Fcitx daemon is enough though IBus does not run.
  EXPECT_TRUE(fcitxOnly.inPath(6));
}

TEST(LinuxInputMethods, ChromiumHasNoneInItsPathWhateverItNames) {
  LinuxInputMethods::Options options;
  options.environment = [](std::int32_t) -> std::optional<std::string> { return "GTK_IM_MODULE=ibus\0"s; };
  options.daemonRuns = [](std::string_view) { return true; };
  // Pid 8 differs from 7 only in this answer, which shows that it alone turns the result.
  options.chromium = [](std::int32_t pid) { return pid == 7; };
  LinuxInputMethods methods(options);
  EXPECT_FALSE(methods.inPath(7));
  EXPECT_TRUE(methods.inPath(8));
}
