/*
 * Drives a front-application tracker with a series of activations, and a secure-input monitor with
 * polls of an in-memory system that the test switches on and off. The tracker is read back through
 * its fields after each activation. The monitor's callback collects edges in a list that is
 * compared once at the end, so the expected list depends on the order of the set and poll calls.
 */
#include <gtest/gtest.h>

#include "KeyTapCore/FrontmostAppTracker.h"
#include "KeyTapCore/SecureInputMonitor.h"
#include "Platform/Session/InMemorySecureInput.h"

using namespace morvelt;
using namespace morvelt::keytap;

TEST(FrontmostAppTracker, IgnoresTheProgramsOwnActivations) {
  FrontmostAppTracker tracker("com.morvelt.app");
  tracker.activated(std::string("org.gnome.TextEditor"), 10);
  tracker.activated(std::string("com.morvelt.app"), 11);
  EXPECT_EQ(tracker.current, "org.gnome.TextEditor");
  EXPECT_EQ(tracker.currentPID, 10);
  tracker.activated(std::nullopt, 12);
  EXPECT_FALSE(tracker.current.has_value()) << "an application without an id is tracked by its pid";
  EXPECT_EQ(tracker.currentPID, 12);
  tracker.activated(std::nullopt, std::nullopt);
  EXPECT_FALSE(tracker.currentPID.has_value());

  // With an empty own id, the activation that was skipped above is recorded like any other.
  FrontmostAppTracker noOwnID("");
  noOwnID.activated(std::string("com.morvelt.app"), 11);
  EXPECT_EQ(noOwnID.current, "com.morvelt.app");
}

TEST(SecureInputMonitor, ReportsEachChangeOnceWithTheHolder) {
  InMemorySecureInput system;
  SecureInputMonitor monitor(system);
  std::vector<std::pair<bool, std::optional<std::string>>> edges;
  monitor.setOnEdge([&](bool on, std::optional<std::string> name) { edges.emplace_back(on, name); });

  EXPECT_FALSE(monitor.poll());
  EXPECT_TRUE(edges.empty()) << "a first poll that finds it off reports nothing";
  system.set(true, SecureInputHolder{77, "KeePassXC"});
  EXPECT_TRUE(monitor.poll());
  EXPECT_TRUE(monitor.poll());
  EXPECT_TRUE(monitor.isOn());
  system.set(false);
  EXPECT_FALSE(monitor.poll());
  system.set(true);  // no holder found
  monitor.poll();
  system.set(false);
  monitor.poll();
  system.set(true, SecureInputHolder{78, ""});  // a holder that is no running application
  monitor.poll();
  // A missing holder arrives as nullopt and a holder without a name as an empty string, so the two
  // must not be merged.
  const std::vector<std::pair<bool, std::optional<std::string>>> expected = {
      {true, "KeePassXC"}, {false, std::nullopt}, {true, std::nullopt}, {false, std::nullopt}, {true, ""}};
  EXPECT_EQ(edges, expected);
}
