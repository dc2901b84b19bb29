#include <gtest/gtest.h>

#include "Platform/Base/Localization.h"

TEST(Localization, FillsPlaceholdersInOrder) {
  using morvelt::l10n::format;
  EXPECT_EQ(format("%lld of %lld: %@", {3LL, 4LL, std::string("ok")}), "3 of 4: ok");
  EXPECT_EQ(format("100%", {}), "100%");
  EXPECT_EQ(format("%@ and %@", {std::string("a")}), "a and %@");
}

TEST(Localization, UntranslatedTextIsTheEnglishSource) {
  EXPECT_EQ(morvelt::l10n::localized("Morvelt_NoSuchDomain", "hello"), "hello");
}
