/*
 * Pins two value types that need no fixture: the first-run step sequence, and the module set
 * stored as a small bit mask. The checks call static functions or set operations directly and
 * compare the results, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/Onboarding/ModuleChoice.h"
#include "MorveltApp/Core/Onboarding/Onboarding.h"

namespace morvelt::app {
namespace {

using Step = Onboarding::Step;

TEST(Onboarding, RunsOnlyForANewUser) {
  EXPECT_TRUE(Onboarding::shouldRun(false, false));
  EXPECT_FALSE(Onboarding::shouldRun(true, false));
  EXPECT_FALSE(Onboarding::shouldRun(false, true));
  EXPECT_FALSE(Onboarding::shouldRun(true, true));
}

TEST(Onboarding, StepsMoveByOne) {
  EXPECT_EQ(Onboarding::next(Step::welcomeAndModules), Step::liveDemo);
  EXPECT_EQ(Onboarding::next(Step::hotkeys), Step::done);
  EXPECT_EQ(Onboarding::next(Step::done), std::nullopt);
  EXPECT_EQ(Onboarding::previous(Step::liveDemo), Step::welcomeAndModules);
  EXPECT_EQ(Onboarding::previous(Step::welcomeAndModules), std::nullopt);
  // Steps are numbered from 0, so done is 3; a number outside 0 to 3 gives no step rather than the
  // nearest one.
  EXPECT_EQ(Onboarding::step(3), Step::done);
  EXPECT_EQ(Onboarding::step(4), std::nullopt);
  EXPECT_EQ(Onboarding::step(-1), std::nullopt);
  // The demo pair is one run of keys read under two layouts: g h b d s n on the US layout are п р
  // и в і т on the Ukrainian one. Change both strings together.
  EXPECT_EQ(Onboarding::demoTyped, "ghbdsn");
  EXPECT_EQ(Onboarding::demoExpected, "привіт");
}

TEST(ModuleChoice, TogglingNeverLeavesNoModule) {
  struct Row {
    ModuleChoice from;
    ModuleChoice module;
    bool on;
    std::optional<ModuleChoice> result;
  };
  // No value means the switch was refused, as when clipboard loses clipboard and nothing would
  // remain. Switching off a module that is already off is not refused: clipboard minus layout is
  // still clipboard.
  const Row rows[] = {
      {ModuleChoice::both, ModuleChoice::layout, false, ModuleChoice::clipboard},
      {ModuleChoice::clipboard, ModuleChoice::clipboard, false, std::nullopt},
      {ModuleChoice::clipboard, ModuleChoice::layout, false, ModuleChoice::clipboard},
      {ModuleChoice::clipboard, ModuleChoice::layout, true, ModuleChoice::both},
      {ModuleChoice::both, ModuleChoice::both, false, std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.from.toggling(row.module, row.on), row.result)
        << row.from.rawValue << (row.on ? " + " : " - ") << row.module.rawValue;
  }
}

TEST(ModuleChoice, SetOperationsAndTheEmptyChoice) {
  // An empty mask reads as both modules, so a stored 0 cannot leave the user with none.
  EXPECT_EQ(ModuleChoice(0).sanitised(), ModuleChoice::both);
  EXPECT_EQ(ModuleChoice::layout.sanitised(), ModuleChoice::layout);
  EXPECT_EQ((ModuleChoice{ModuleChoice::layout, ModuleChoice::clipboard}), ModuleChoice::both);
  EXPECT_EQ(ModuleChoice::both - ModuleChoice::layout, ModuleChoice::clipboard);
  // On the raw bits this is 3 ^ 2 = 1, which is layout.
  EXPECT_EQ(ModuleChoice::both ^ ModuleChoice::clipboard, ModuleChoice::layout);
  EXPECT_TRUE(ModuleChoice::layout.isSubset(ModuleChoice::both));
  EXPECT_TRUE(ModuleChoice::both.isSuperset(ModuleChoice::clipboard));
  EXPECT_TRUE(ModuleChoice::layout.isDisjoint(ModuleChoice::clipboard));
  EXPECT_FALSE(ModuleChoice::both.contains(ModuleChoice(4)));
  EXPECT_EQ(nlohmann::json(ModuleChoice::clipboard).dump(), "2");
  // A whole number written as a decimal is accepted, but a fraction or a quoted number throws.
  EXPECT_EQ(nlohmann::json::parse("3.0").get<ModuleChoice>(), ModuleChoice::both);
  EXPECT_THROW((void)nlohmann::json::parse("2.5").get<ModuleChoice>(), nlohmann::json::exception);
  EXPECT_THROW((void)nlohmann::json::parse("\"3\"").get<ModuleChoice>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace morvelt::app
