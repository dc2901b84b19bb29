#include <gtest/gtest.h>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/ScriptGate.h"

using namespace morvelt::layout;

namespace {
std::string show(std::optional<GuardReason> r) { return r ? std::string(name(*r)) : "none"; }
}  // namespace

TEST(GuardList, SpanAndTokenGuardsNameTheFirstReasonThatApplies) {
  struct Row {
    const char* text;
    std::optional<GuardReason> reason;
  };
  const GuardList guards{};
  const Row rows[] = {
      {"привіт", std::nullopt},
      {"tab\there", GuardReason::controlChar},
      {"a\u0085b", GuardReason::controlChar},
      {"http://x", GuardReason::url},
      {"WWW.example", GuardReason::url},
      {"me@host", GuardReason::emailOrMention},
      {"@name", GuardReason::emailOrMention},
      {"a@@b", GuardReason::notWordLike},  // two "@" are no address, but no word either
      {"/usr", GuardReason::path},
      {"~/x", GuardReason::path},
      {"./x", GuardReason::path},
      {"../x", GuardReason::path},
      {"\\\\server", GuardReason::path},
      {"a/b", GuardReason::path},
      {"a/", GuardReason::notWordLike},  // a trailing separator is no path
      {"A1", GuardReason::digits},
      {"x\u00BDy", GuardReason::digits},  // a fraction is a number too
      {"snake_case", GuardReason::identifier},
      {"camelCase", GuardReason::identifier},
      {"Camel", std::nullopt},
      {"a", GuardReason::tooShort},
      {"NASA", GuardReason::allCaps},
      {"ОК", GuardReason::allCaps},
      {"UNESCOS", std::nullopt},
      {"APIs", GuardReason::allCaps},  // an acronym in the plural
      {"SVCs", GuardReason::allCaps},
      {"As", std::nullopt},
      {"NFQUEUEs", std::nullopt},  // seven capitals are no acronym
      {"приvіт", GuardReason::mixedScript},
      {"пʼять", std::nullopt},
      {"п'ять", std::nullopt},
      {"well-known", std::nullopt},
      {"--", GuardReason::notWordLike},
      {"hi!", GuardReason::notWordLike},
      {"aaa", GuardReason::repeated},
      {"Hmmm", GuardReason::repeated},
      {"aa", std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(show(guards.check(row.text)), show(row.reason)) << row.text;
  }
}

TEST(GuardList, WordCharactersCountAsWordAndHideSeparators) {
  GuardList guards{2, {";", "/", "["}};
  EXPECT_EQ(guards.check("a/b"), std::nullopt);
  EXPECT_EQ(guards.check(";jdnbq"), std::nullopt);
  EXPECT_EQ(guards.check("[["), std::nullopt);
  EXPECT_EQ(GuardList{}.checkToken(";jdnbq"), GuardReason::notWordLike);
  GuardList one{1, {}};
  EXPECT_EQ(one.checkToken("a"), std::nullopt);
  // The span guards come first: a digit wins over the token guards.
  EXPECT_EQ(GuardList{}.check("1"), GuardReason::digits);
}

TEST(GuardReason, RawValuesSkipThirteen) {
  EXPECT_EQ(guardReason(12), GuardReason::userException);
  EXPECT_EQ(guardReason(14), GuardReason::lexiconVeto);
  for (int raw : {0, 13, 15, 255}) EXPECT_EQ(guardReason(static_cast<std::uint8_t>(raw)), std::nullopt) << raw;
  EXPECT_EQ(allGuardReasons.size(), 13u);
  EXPECT_EQ(name(GuardReason::emailOrMention), "emailOrMention");
}

TEST(ScriptGate, ScriptsOfWords) {
  using S = ScriptGate::Script;
  struct Row {
    const char* text;
    S script;
  };
  const Row rows[] = {{"123", S::other},    {"Straße", S::latin}, {"ё", S::cyrillic},    {"Ωmega", S::latin},
                      {"приvіт", S::mixed}, {"", S::other},       {"ґанок", S::cyrillic}};
  for (const Row& row : rows) EXPECT_EQ(ScriptGate::script(row.text), row.script) << row.text;
  EXPECT_TRUE(ScriptGate::isMeaningful("слово", LanguageTag::ru));
  EXPECT_FALSE(ScriptGate::isMeaningful("слово", LanguageTag::en));
  EXPECT_TRUE(ScriptGate::isMeaningful("word", LanguageTag::en));
  EXPECT_FALSE(ScriptGate::isMeaningful("123", LanguageTag::en));
}

TEST(Apostrophe, EveryVariantBecomesTheModifierLetter) {
  for (const char* spelling : {"п'ять", "п\u2019ять", "п\u2018ять", "п`ять", "п\u00B4ять", "п\u02BCять"}) {
    EXPECT_EQ(Apostrophe::normalise(spelling), "п\u02BCять") << spelling;
  }
  EXPECT_EQ(Apostrophe::normalise("plain"), "plain");
  EXPECT_FALSE(Apostrophe::needsNormalising("п\u02BCять"));
  // An apostrophe carrying a combining mark is another character and stays.
  EXPECT_EQ(Apostrophe::normalise("'\u0301x'"), "'\u0301x\u02BC");
  EXPECT_EQ(Apostrophe::ordered.size(), 6u);
}
