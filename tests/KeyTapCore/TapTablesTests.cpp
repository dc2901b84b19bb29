/*
 * Checks three small tables that key handling shares: a slot for the frontmost application's
 * state, numbered slots for input source identifiers, and a map from a number to a bundle
 * identifier. The frontmost slot gets the closest look, because its state is written in two
 * separate steps, publish and then bumpGeneration, while another thread may be reading it. The
 * other tests pin down what a lookup answers when an entry is absent, removed or refused for lack
 * of room.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>

#include "KeyTapCore/FrontmostSlot.h"
#include "KeyTapCore/InputSourceSlots.h"
#include "KeyTapCore/ScopeTable.h"

using namespace morvelt::keytap;

TEST(FrontmostSlot, StartsEmptyAndPublishesWithoutTouchingTheGeneration) {
  FrontmostSlot slot;
  EXPECT_EQ(slot.state(), FrontmostSlot::empty);
  EXPECT_EQ(slot.state().pid, -1);
  EXPECT_EQ(slot.state().policy, AppPolicyBits::unknownApp);

  slot.bumpGeneration();
  slot.publish(-1, AppPolicyBits{AppPolicyBits::hintOnly, AppPolicyBits::verifiedSelection}, 255, true);
  const FrontmostSlot::State first = slot.state();
  EXPECT_EQ(first, (FrontmostSlot::State{-1, AppPolicyBits(0x82), 255, true, 1}));
  // Publishing identical values again must leave the whole state equal, generation included; only
  // bumpGeneration moves that counter.
  slot.publish(-1, AppPolicyBits(0x82), 255, true);
  EXPECT_EQ(slot.state(), first);

  slot.publish(123456, AppPolicyBits(0), 3, false);
  slot.bumpGeneration();
  EXPECT_EQ(slot.state(), (FrontmostSlot::State{123456, AppPolicyBits(0), 3, false, 2}));
}

TEST(FrontmostSlot, PacksTheHighHalfAsDocumented) {
  EXPECT_EQ(FrontmostSlot::packHigh(-1, AppPolicyBits::unknownApp, 0, false), 0xFFFFFFFF08000000ull);
  // From the top: 32 bits of pid, 8 of policy, 8 of source slot, then the paused flag at bit 15.
  // So 0x1234, 0xA5, 7 and true give 00001234, A5, 07 and 8000.
  EXPECT_EQ(FrontmostSlot::packHigh(0x1234, AppPolicyBits(0xA5), 7, true), 0x00001234A5078000ull);
  EXPECT_EQ(FrontmostSlot::unpack(0x00001234A5078000ull, 9),
            (FrontmostSlot::State{0x1234, AppPolicyBits(0xA5), 7, true, 9}));
}

TEST(FrontmostSlot, GenerationWrapsAtTheTop) {
  FrontmostSlot slot(FrontmostSlot::State{-1, AppPolicyBits::unknownApp, 4, false, ~std::uint64_t{0}});
  slot.bumpGeneration();
  EXPECT_EQ(slot.state(), (FrontmostSlot::State{-1, AppPolicyBits::unknownApp, 4, false, 0}));
}

TEST(FrontmostSlot, ReadersNeverSeeAMixOfTwoPublishes) {
  FrontmostSlot slot;
  std::atomic<bool> reading{false};
  std::atomic<bool> written{false};
  std::atomic<long> torn{0};
  // Readings that differ from the one before: each was taken between two writes.
  std::atomic<long> changes{0};
  std::thread reader([&] {
    reading = true;
    FrontmostSlot::State last = slot.state();
    while (!written.load(std::memory_order_relaxed)) {
      const auto s = slot.state();
      // The starting state is never checked: its pid of -1 would not fit the pattern below.
      if (s == last) continue;
      last = s;
      ++changes;
      const auto i = static_cast<std::uint32_t>(s.pid);
      // Every field derives from the pid, so a mix of two writes shows up. For pid 300: policy 44,
      // slot 49, not paused, generation 299 before the bump or 300 after it.
      const bool consistent = s.policy.rawValue == static_cast<std::uint8_t>(i) && s.sourceSlot == i % 251 &&
                              s.paused == ((i & 1) != 0) && (s.generation == i || s.generation + 1 == i);
      if (!consistent) ++torn;
    }
  });
  // The writer starts once the reader runs, and goes on until the reader has seen enough writes
  // land: a busy machine may keep the reader off every core for a while.
  while (!reading.load()) std::this_thread::yield();
  constexpr long enough = 1000;
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  // The upper bound keeps i from overflowing and ends the loop even if the reader never sees
  // enough changes.
  for (std::int32_t i = 1; i < most && (i < 300000 || changes.load(std::memory_order_relaxed) < enough); ++i) {
    const auto u = static_cast<std::uint32_t>(i);
    slot.publish(i, AppPolicyBits(static_cast<std::uint8_t>(u)), static_cast<std::uint8_t>(u % 251), (u & 1) != 0);
    slot.bumpGeneration();  // the generation follows the pid, one write behind
  }
  // Must come before the join, since the reader loops until it sees this flag.
  written = true;
  reader.join();
  EXPECT_GE(changes.load(), enough);
  EXPECT_EQ(torn.load(), 0);
}

TEST(InputSourceSlots, GivesStableSlotsUpToCapacity) {
  InputSourceSlots slots;
  EXPECT_EQ(slots.slot("com.apple.keylayout.US"), 1);
  EXPECT_EQ(slots.slot("com.apple.keylayout.Ukrainian-PC"), 2);
  EXPECT_EQ(slots.slot("com.apple.keylayout.US"), 1);
  for (int i = 3; i <= 255; ++i) EXPECT_EQ(slots.slot("layout." + std::to_string(i)), i);
  // Slot 0 means no slot was given; a full table still finds the identifiers it already holds.
  EXPECT_EQ(slots.slot("one.too.many"), 0);
  EXPECT_EQ(slots.slot("another.new.one"), 0);
  EXPECT_EQ(slots.slot("layout.255"), 255);
  EXPECT_EQ(slots.identifier(2), "com.apple.keylayout.Ukrainian-PC");
  EXPECT_EQ(slots.identifier(255), "layout.255");
  EXPECT_FALSE(slots.identifier(0).has_value());

  InputSourceSlots few;
  few.slot("a");
  EXPECT_FALSE(few.identifier(2).has_value());
}

TEST(ScopeTable, PublishesAndRemoves) {
  ScopeTable scopes;
  EXPECT_FALSE(scopes.bundleID(7).has_value());
  scopes.publish(7, "org.gnome.TextEditor");
  EXPECT_EQ(scopes.bundleID(7), "org.gnome.TextEditor");
  scopes.publish(7, std::nullopt);
  EXPECT_FALSE(scopes.bundleID(7).has_value());
}
