/*
 * Checks placeholder filling, the fallback to source text, and that nested language scopes undo
 * their changes to the process-wide LANGUAGE variable and locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <utility>

#include "Platform/Base/Localization.h"

TEST(Localization, FillsPlaceholdersInOrder) {
  using morvelt::l10n::format;
  EXPECT_EQ(format("%lld of %lld: %@", {3LL, 4LL, std::string("ok")}), "3 of 4: ok");
  EXPECT_EQ(format("100%", {}), "100%");
  // A placeholder with no argument left stays in the text.
  EXPECT_EQ(format("%@ and %@", {std::string("a")}), "a and %@");
}

TEST(Localization, UntranslatedTextIsTheEnglishSource) {
  EXPECT_EQ(morvelt::l10n::localized("Morvelt_NoSuchDomain", "hello"), "hello");
}

TEST(Localization, ALanguageScopeAnswersInItsLanguageAndPutsBackWhatWasThere) {
  using morvelt::l10n::interfaceLanguage;
  using morvelt::l10n::LanguageScope;
  const auto environment = [] {
    const char* language = std::getenv("LANGUAGE");
    // A null locale only queries; copying to strings keeps the snapshot valid after later changes.
    return std::make_pair(language == nullptr ? std::string("(unset)") : std::string(language),
                          std::string(std::setlocale(LC_ALL, nullptr)));
  };
  // Unset is tried separately because restoring it means removing the variable, not emptying it.
  for (const char* before : {static_cast<const char*>(nullptr), "en"}) {
    if (before == nullptr) {
      unsetenv("LANGUAGE");
    } else {
      setenv("LANGUAGE", before, 1);
    }
    std::setlocale(LC_ALL, "C");
    const auto outside = environment();
    {
      LanguageScope ukrainian("uk");
      ASSERT_TRUE(ukrainian.ok());
      EXPECT_EQ(interfaceLanguage(), "uk");
      {
        // Ending the inner scope must return to "uk", not to the state before both.
        LanguageScope english("en");
        EXPECT_EQ(interfaceLanguage(), "en");
      }
      EXPECT_EQ(interfaceLanguage(), "uk");
    }
    EXPECT_EQ(environment(), outside) << (before == nullptr ? "LANGUAGE unset" : before);
    EXPECT_EQ(interfaceLanguage(), "en");
  }
  unsetenv("LANGUAGE");
}
