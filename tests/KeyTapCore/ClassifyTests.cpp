#include <gtest/gtest.h>

#include "KeyTapCore/Classify.h"
#include "KeyTapCore/EventTag.h"
#include "KeyTapCore/UserKeyDowns.h"
#include "Platform/Keyboard/KeyEvents.h"

using namespace morvelt;
using namespace morvelt::keytap;

namespace {

constexpr std::int64_t ownPID = 500;

struct Event {
  std::uint32_t type = EventType::keyDown;
  std::int64_t srcPID = 0;
  std::int64_t userData = 0;
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
  bool secure = false;
  AppPolicyBits policy{};
  bool paused = false;
};

TapAction run(const Event& e) {
  return classify(e.type, e.srcPID, e.userData, ownPID, e.keyCode, e.flags, 40, false, 77, e.secure, e.policy,
                  e.paused);
}

TypedKey keyOf(const Event& e) { return TypedKey{e.keyCode, 40, e.flags, 77}; }

}  // namespace

TEST(Classify, RulesApplyInOrder) {
  const std::int64_t tagged = InjectionTag{InjectionSubsystem::correction, 3}.raw();
  const auto bare = static_cast<std::int64_t>(InjectionTag::base);
  struct Row {
    const char* what;
    Event event;
    TapAction expected;
  };
  const Row rows[] = {
      {"time-out notification beats everything",
       {EventType::tapDisabledByTimeout, ownPID, tagged, 0, 0, true, AppPolicyBits::excluded, true},
       TapAction::reenableTap(TapDisable::timeout)},
      {"user-input notification", {EventType::tapDisabledByUserInput}, TapAction::reenableTap(TapDisable::userInput)},
      {"own process while secure, excluded, paused",
       {EventType::keyDown, ownPID, 0, 0, 0, true, AppPolicyBits::excluded, true},
       TapAction::ignoreOwn()},
      {"own marker from another process", {EventType::keyDown, 9, tagged, 0, 0, true}, TapAction::ignoreOwn()},
      {"bare marker of a poster's source", {EventType::keyDown, 9, bare}, TapAction::ignoreOwn()},
      {"secure input precedes exclusion and pause",
       {EventType::keyDown, 9, 0, 0, 0, true, AppPolicyBits::excluded, true},
       TapAction::clearBuffer(InvalidationReason::secureInput())},
      {"mouse-down in an excluded application",
       {EventType::leftMouseDown, 9, 0, 0, 0, false, AppPolicyBits::excluded},
       TapAction::clearBuffer(InvalidationReason::appExcluded())},
      {"manualOnly alone excludes",
       {EventType::keyDown, 9, 0, 0, 0, false, AppPolicyBits::manualOnly},
       TapAction::clearBuffer(InvalidationReason::appExcluded())},
      {"paused",
       {EventType::keyDown, 9, 0, 0, 0, false, {}, true},
       TapAction::clearBuffer(InvalidationReason::paused())},
      {"right mouse", {EventType::rightMouseDown}, TapAction::clearBuffer(InvalidationReason::mouseDown())},
      {"other mouse", {EventType::otherMouseDown}, TapAction::clearBuffer(InvalidationReason::mouseDown())},
      {"left arrow with shift",
       {EventType::keyDown, 9, 0, 123, EventFlags::shift},
       TapAction::clearBuffer(InvalidationReason::caretKey(123))},
      {"left arrow with option",
       {EventType::keyDown, 9, 0, 123, EventFlags::option},
       TapAction::clearBuffer(InvalidationReason::commandKey())},
      {"return with command",
       {EventType::keyDown, 9, 0, 36, EventFlags::command},
       TapAction::clearBuffer(InvalidationReason::structuralKey(36))},
      {"keypad enter", {EventType::keyDown, 9, 0, 76}, TapAction::clearBuffer(InvalidationReason::structuralKey(76))},
      {"forward delete", {EventType::keyDown, 9, 0, 117}, TapAction::clearBuffer(InvalidationReason::caretKey(117))},
      {"space with control",
       {EventType::keyDown, 9, 0, 49, EventFlags::control},
       TapAction::clearBuffer(InvalidationReason::commandKey())},
      {"key up", {EventType::keyUp, 9, 0, 4}, TapAction::pass()},
      {"modifier change", {EventType::flagsChanged, 9, 0, 56, EventFlags::shift}, TapAction::pass()},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(run(row.event), row.expected) << row.what << ": got " << run(row.event).description();
  }
}

TEST(Classify, KeysKeepEveryFlagButTheStrokeOnlyShiftAndCapsLock) {
  struct Row {
    std::uint16_t keyCode;
    std::uint64_t flags;
    TapAction::Kind kind;
    std::uint8_t modState;
  };
  const std::uint64_t fn = EventFlags::secondaryFn;
  const Row rows[] = {
      {49, EventFlags::shift, TapAction::Kind::boundary, 2},
      {51, 0, TapAction::Kind::deleteBackward, 0},
      {4, EventFlags::capsLock, TapAction::Kind::buffer, 4},
      {4, EventFlags::shift | EventFlags::capsLock | fn, TapAction::Kind::buffer, 6},
      {43, fn, TapAction::Kind::buffer, 0},  // comma: punctuation stays inside the word
  };
  for (const Row& row : rows) {
    const Event e{EventType::keyDown, 9, 0, row.keyCode, row.flags, false, AppPolicyBits::hintOnly};
    const TapAction a = run(e);
    EXPECT_EQ(a, TapAction::withKey(row.kind, keyOf(e))) << row.keyCode;
    EXPECT_EQ(a.key.flags, row.flags);
    EXPECT_EQ(a.key.keyStroke(), (layout::KeyStroke{row.keyCode, row.modState}));
  }
}

TEST(Classify, OnlyForeignKeyDownsCountAsUserKeyPresses) {
  const Event keyDown{EventType::keyDown, 9, 0, 4};
  const Event own{EventType::keyDown, ownPID, 0, 4};
  const Event caret{EventType::keyDown, 9, 0, 123};
  const Event up{EventType::keyUp, 9, 0, 4};
  EXPECT_TRUE(UserKeyDowns::counts(keyDown.type, run(keyDown)));
  EXPECT_TRUE(UserKeyDowns::counts(caret.type, run(caret)));  // drops the word, still a press
  EXPECT_FALSE(UserKeyDowns::counts(own.type, run(own)));
  EXPECT_FALSE(UserKeyDowns::counts(up.type, run(up)));
  EXPECT_FALSE(UserKeyDowns::counts(EventType::flagsChanged, TapAction::pass()));

  UserKeyDowns counter;
  counter.bump();
  counter.bump();
  EXPECT_EQ(counter.count(), 2u);
}

TEST(EventTag, PacksMarkerPartAndSequence) {
  const InjectionTag tag{InjectionSubsystem::correction, 5};
  const auto raw = static_cast<std::uint64_t>(tag.raw());
  EXPECT_EQ(raw >> 32, InjectionTag::marker);
  EXPECT_EQ((raw >> 24) & 0xFF, 1u);
  EXPECT_EQ(raw & 0xFFFFFF, 5u);
  EXPECT_EQ(InjectionTag::subsystemOf(tag.raw()), InjectionSubsystem::correction);
  EXPECT_EQ(InjectionTag::sequenceOf(tag.raw()), 5u);

  const InjectionTag wrapped{InjectionSubsystem::selfTest, (1u << 24) + 3};
  EXPECT_EQ(InjectionTag::sequenceOf(wrapped.raw()), 3u);
  EXPECT_EQ(InjectionTag::subsystemOf(wrapped.raw()), InjectionSubsystem::selfTest);
}

TEST(EventTag, MarkerWithoutAKnownPartIsOursButHasNoPart) {
  for (std::uint64_t part : {0ull, 7ull, 255ull}) {
    const auto raw = static_cast<std::int64_t>(InjectionTag::base | (part << 24) | 9);
    EXPECT_TRUE(InjectionTag::isOurs(raw)) << part;
    EXPECT_FALSE(InjectionTag::subsystemOf(raw).has_value()) << part;
  }
  EXPECT_FALSE(InjectionTag::isOurs(0));
  EXPECT_FALSE(InjectionTag::subsystemOf(0).has_value());
  EXPECT_FALSE(injectionSubsystem(0).has_value());
  EXPECT_FALSE(injectionSubsystem(7).has_value());
  EXPECT_EQ(injectionSubsystem(3), InjectionSubsystem::clipboardPaste);
}
