#include <gtest/gtest.h>

#include <string>

#include "Platform/Linux/Desktop/LinuxInputMethods.h"

using morvelt::linux_desktop::LinuxInputMethods;
using namespace std::string_literals;

TEST(LinuxInputMethods, TheEnvironmentSaysWhetherAnInputMethodTakesTheKeys) {
  struct Case {
    std::string environment;
    std::optional<bool> named;
  };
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

TEST(LinuxInputMethods, AProcessThatNamesNoneHasTheDaemonsInItsPathAndIsReadOnce) {
  int reads = 0;
  bool daemon = true;
  int asked = 0;
  LinuxInputMethods methods({[&](std::int32_t pid) -> std::optional<std::string> {
                               ++reads;
                               if (pid == 1) return "GTK_IM_MODULE=simple\0"s;
                               if (pid == 2) return "PATH=/usr/bin\0"s;
                               return std::nullopt;
                             },
                             [&] {
                               ++asked;
                               return daemon;
                             }});
  EXPECT_FALSE(methods.inPath(1));
  EXPECT_TRUE(methods.inPath(2)) << "GTK takes the running daemon by default";
  EXPECT_TRUE(methods.inPath(3)) << "an environment that cannot be read leaves it to the daemon";
  EXPECT_FALSE(methods.inPath(0));
  daemon = false;
  EXPECT_TRUE(methods.inPath(2)) << "the bus's answer is kept a few seconds";
  EXPECT_FALSE(methods.inPath(1));
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(asked, 1);
}
