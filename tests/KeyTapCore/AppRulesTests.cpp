#include <gtest/gtest.h>

#include "KeyTapCore/AppRules.h"

using namespace morvelt;
using namespace morvelt::keytap;
using Change = AppRules::Change;

TEST(AppRules, StateShownForAPolicy) {
  struct Row {
    std::uint8_t policy;
    AppRuleState state;
  };
  const Row rows[] = {{0x41, AppRuleState::off},   {0x30, AppRuleState::manual},    {0x02, AppRuleState::hints},
                      {0x60, AppRuleState::hints}, {0xC8, AppRuleState::autoApply}, {0x8C, AppRuleState::followGlobal}};
  for (const Row& row : rows) EXPECT_EQ(AppRules::state(AppPolicyBits(row.policy)), row.state) << int(row.policy);
}

TEST(AppRules, ChangeForAChosenState) {
  const std::optional<AppPolicyBits> none;
  struct Row {
    AppRuleState to;
    std::optional<AppPolicyBits> shipped;
    Change expected;
  };
  const Row rows[] = {
      {AppRuleState::autoApply, none, Change::setTo(AppPolicyBits(0x48))},
      {AppRuleState::followGlobal, none, Change::clear()},
      {AppRuleState::hints, AppPolicyBits(0x80), Change::setTo(AppPolicyBits(0xA0))},
      {AppRuleState::off, AppPolicyBits(0x04), Change::setTo(AppPolicyBits(0x01))},
      {AppRuleState::off, AppPolicyBits(0x86), Change::setTo(AppPolicyBits(0x81))},
      // a shipped hint-only application is locked
      {AppRuleState::manual, AppPolicyBits(0x02), Change::unavailable()},
      {AppRuleState::autoApply, AppPolicyBits(0x02), Change::unavailable()},
      {AppRuleState::hints, AppPolicyBits(0x02), Change::clear()},
      {AppRuleState::off, AppPolicyBits(0x02), Change::setTo(AppPolicyBits(0x01))},
      {AppRuleState::followGlobal, AppPolicyBits(0x02), Change::clear()},
      // clearing a shipped exclusion would bring it back
      {AppRuleState::followGlobal, AppPolicyBits(0x81), Change::setTo(AppPolicyBits(0x80))},
      // the state the shipped profile already gives stores nothing
      {AppRuleState::hints, AppPolicyBits(0x20), Change::clear()},
      {AppRuleState::manual, AppPolicyBits(0x04), Change::setTo(AppPolicyBits(0x14))},
  };
  for (const Row& row : rows) {
    const Change c = AppRules::change(row.to, row.shipped);
    EXPECT_EQ(c, row.expected) << name(row.to) << " over " << int(row.shipped.value_or(AppPolicyBits(0xFF)).rawValue)
                               << ": got kind " << int(c.kind) << " bits " << int(c.bits.rawValue);
  }
  EXPECT_TRUE(AppRules::isLocked(AppPolicyBits(0x0A)));
  EXPECT_FALSE(AppRules::isLocked(none));
}

TEST(AppRules, ObservedApplicationsAndTheirTriggers) {
  using layout::CommitTriggers;
  EXPECT_FALSE(AppRules::observes(AppPolicyBits::excluded));
  EXPECT_FALSE(AppRules::observes(AppPolicyBits::manualOnly));
  EXPECT_TRUE(AppRules::observes(AppPolicyBits(0xEE)));
  const CommitTriggers both{CommitTriggers::whitespace, CommitTriggers::punctuation};
  EXPECT_EQ(AppRules::triggers(CommitTriggers{}, AppPolicyBits::autoApply), CommitTriggers::whitespace);
  EXPECT_EQ(AppRules::triggers(CommitTriggers{}, AppPolicyBits::offerOnly), CommitTriggers::whitespace);
  EXPECT_EQ(AppRules::triggers(CommitTriggers{}, AppPolicyBits::hintOnly), CommitTriggers::whitespace);
  EXPECT_EQ(AppRules::triggers(CommitTriggers{}, AppPolicyBits{}), CommitTriggers{});
  EXPECT_EQ(AppRules::triggers(both, AppPolicyBits::autoApply), both);
  EXPECT_EQ(AppRules::triggers(both, AppPolicyBits::manualOnly), CommitTriggers{});
}

TEST(AppRules, AppliesAutomatically) {
  using layout::AggressivenessLevel;
  struct Row {
    const AggressivenessLevel& level;
    std::uint8_t policy;
    double margin;
    bool applies;
  };
  const Row rows[] = {
      {AggressivenessLevel::manual(), 0x40, 1.5, true},  // falls back to the balanced preset's margin
      {AggressivenessLevel::manual(), 0x40, 1.49, false},
      {AggressivenessLevel::manual(), 0x00, 99.0, false},
      {AggressivenessLevel::balanced(), 0x00, 1.5, true},
      {AggressivenessLevel::balanced(), 0x00, 1.49, false},
      {AggressivenessLevel::eager(), 0x40, 1.0, true},
      {AggressivenessLevel::eager(), 0x60, 9.0, false},  // offer-only never applies at once
      {AggressivenessLevel::eager(), 0x42, 9.0, false},  // nor does hint-only
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AppRules::appliesAutomatically(row.level, AppPolicyBits(row.policy), row.margin), row.applies)
        << row.level.id << " " << int(row.policy) << " " << row.margin;
  }
}
