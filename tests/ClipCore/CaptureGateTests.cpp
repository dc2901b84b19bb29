/*
 * Checks the decision whether a clipboard change is recorded, first in CaptureGate and then in
 * CaptureTick, which asks the gate once its own rules are through. Both apply their rules in a
 * fixed order and the first match decides, so many rows set up two reasons at once and expect the
 * stronger one. The tables are plain data run by one loop, and the row's name is printed when it
 * fails. The last test fixes the polling times for each throttle tier.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ClipCore/CaptureGate.h"
#include "ClipCore/CaptureTick.h"
#include "Platform/Session/ApplicationIDs.h"

namespace morvelt::clip {
namespace {

using Types = std::vector<std::vector<std::string>>;
const std::string own = "com.morvelt.fromMorvelt";
const std::string concealed = "org.nspasteboard.ConcealedType";
const std::string transient = "org.nspasteboard.TransientType";
const std::string remote = "com.apple.is-remote-clipboard";

// One call of evaluate() with its expected verdict. The rows fill the fields by position, so a new
// field has to go in at the same place in every row. An empty `{}` for front, declared or
// expectedID means that the value is absent.
struct GateCase {
  const char* name;
  PasteboardAccess access;
  std::set<std::string> board;
  Types items;
  std::optional<std::string> front;
  std::optional<std::string> declared;
  std::optional<std::string> expectedID;
  bool userInitiated;
  bool captureRemote;
  GateVerdict verdict;
};

// The order the rows pin down is permission, own marker, other markers, remote clipboard, deny
// list. With `ask`, only a call started by the user goes on; the timer is refused even when the
// own marker is there. Markers count on the board as well as on any item, as the transient type on
// the second item shows. In the deny list the application in front is tried before the declared
// owner, and the verdict carries the identifier as the caller spelled it, not as the list does.
TEST(CaptureGate, RulesApplyInOrder) {
  const GateCase cases[] = {
      {"ask asked by the user",
       PasteboardAccess::ask,
       {},
       {{"public.utf8-plain-text"}},
       {},
       {},
       {},
       true,
       false,
       GateVerdict::proceed()},
      {"ask from the timer, even with the own marker",
       PasteboardAccess::ask,
       {own},
       {},
       {},
       {},
       {},
       false,
       false,
       GateVerdict::abortNoPermission()},
      {"always deny", PasteboardAccess::alwaysDeny, {}, {}, {}, {}, {}, true, false, GateVerdict::abortNoPermission()},
      {"own marker outranks concealed",
       PasteboardAccess::default_,
       {},
       {{own, concealed}},
       {},
       {},
       "A",
       false,
       false,
       GateVerdict::abortSelfWrite("A")},
      {"own marker without expectation",
       PasteboardAccess::alwaysAllow,
       {own},
       {},
       {},
       {},
       {},
       false,
       false,
       GateVerdict::abortSelfWrite(std::nullopt)},
      {"transient on the second item only",
       PasteboardAccess::default_,
       {},
       {{"public.png"}, {transient}},
       {},
       {},
       {},
       false,
       false,
       GateVerdict::abortMarker(transient)},
      {"remote content refused even from a denied app",
       PasteboardAccess::default_,
       {remote},
       {},
       "com.apple.keychainaccess",
       {},
       {},
       false,
       false,
       GateVerdict::abortRemoteClipboard()},
      {"remote content allowed falls through to the deny list",
       PasteboardAccess::default_,
       {remote},
       {},
       "com.apple.keychainaccess",
       {},
       {},
       false,
       true,
       GateVerdict::abortDeniedApp("com.apple.keychainaccess")},
      {"denied macOS application",
       PasteboardAccess::default_,
       {},
       {},
       "com.apple.keychainaccess",
       {},
       {},
       false,
       false,
       GateVerdict::abortDeniedApp("com.apple.keychainaccess")},
      {"denied Linux application",
       PasteboardAccess::default_,
       {},
       {},
       "org.keepassxc.KeePassXC",
       {},
       {},
       false,
       false,
       GateVerdict::abortDeniedApp("org.keepassxc.KeePassXC")},
      {"identifiers compare without case",
       PasteboardAccess::default_,
       {},
       {},
       "com.apple.KeychainAccess",
       {},
       {},
       false,
       false,
       GateVerdict::abortDeniedApp("com.apple.KeychainAccess")},
      {"a window class in a case of its own owns the clipboard",
       PasteboardAccess::default_,
       {},
       {},
       "org.gnu.emacs",
       "Keepassxc",
       {},
       false,
       false,
       GateVerdict::abortDeniedApp("Keepassxc")},
      {"empty change, no application",
       PasteboardAccess::default_,
       {},
       {},
       {},
       {},
       {},
       false,
       false,
       GateVerdict::proceed()},
      {"the clipboard's owner is denied while another application is in front",
       PasteboardAccess::default_,
       {},
       {},
       "org.gnu.emacs",
       "KeePassXC",
       {},
       false,
       false,
       GateVerdict::abortDeniedApp("KeePassXC")},
      {"both denied: the one in front is named",
       PasteboardAccess::default_,
       {},
       {},
       "org.keepassxc.KeePassXC",
       "Bitwarden",
       {},
       false,
       false,
       GateVerdict::abortDeniedApp("org.keepassxc.KeePassXC")},
      {"an owner that is not denied refuses nothing",
       PasteboardAccess::default_,
       {},
       {},
       {},
       "xclip",
       {},
       false,
       false,
       GateVerdict::proceed()},
  };
  for (const auto& c : cases) {
    // A fresh policy for each row keeps captureRemoteClipboard from leaking into the next one; the
    // deny list stays the default.
    CapturePolicy policy;
    policy.captureRemoteClipboard = c.captureRemote;
    const CaptureGate gate(policy);
    EXPECT_EQ(gate.evaluate(c.access, c.board, c.items, c.front, c.declared, c.expectedID, c.userInitiated), c.verdict)
        << c.name;
  }
}

// The default deny list names each application once (it compares without case, so a second
// spelling would only show twice in the App Rules window).
TEST(CaptureGate, DefaultPolicyDeniesThePasswordManagersOfBothDesktopsEachOnce) {
  const CapturePolicy policy;
  EXPECT_EQ(policy.denyList, CaptureGate::defaultDenyList());
  EXPECT_FALSE(policy.captureRemoteClipboard);
  // The same application appears under several identifiers, such as bundle IDs, desktop IDs and
  // window classes, and denies() has to match each of them.
  for (const char* id :
       {"com.1password.1password", "com.bitwarden.desktop", "org.keepassxc.keepassxc", "com.mac.pass.macpass",
        "org.keepassxc.KeePassXC", "1password", "1Password", "KeePassXC", "org.gnome.seahorse.Application"}) {
    EXPECT_TRUE(policy.denies(id)) << id;
  }
  // The set orders with the same caseless comparison, so insert() reports false for two entries
  // that differ only in case. A plain std::set would let such a pair through.
  std::set<std::string, morvelt::ApplicationIDs::Less> once;
  for (const auto& id : CaptureGate::defaultDenyList()) EXPECT_TRUE(once.insert(id).second) << id << " twice";
  // The exact count makes a marker added or dropped show up here. The own marker is in the veto
  // list too, yet evaluate() reports it as a self-write because that rule comes first.
  EXPECT_EQ(CaptureGate::markerVeto().size(), 9u);
  EXPECT_TRUE(CaptureGate::markerVeto().contains(own));
}

struct TickCase {
  const char* name;
  CaptureTick::Input input;
  CaptureDecision decision;
};

// A tick with only the two counts set. The remaining defaults must not stop a capture: the "no
// application" row passes input(6, 5) unchanged and expects capture().
CaptureTick::Input input(std::int64_t count, std::int64_t lastSeen) {
  CaptureTick::Input in;
  in.changeCount = count;
  in.lastSeen = lastSeen;
  return in;
}

// Takes the input by value, lets the callback alter that copy and returns it, so a table row can
// be written as one expression.
template <class F>
CaptureTick::Input with(CaptureTick::Input in, F&& change) {
  change(in);
  return in;
}

// The order here is unchanged count, expected write, pause, and only then the gate. A gate verdict
// of self-write comes out as ownWrite, the other refusals as vetoed.
TEST(CaptureTick, DecisionsFirstMatchWins) {
  // Matches a tick only by its change count: with count 12 the write is recognised before pause
  // and permission are looked at.
  const ExpectedWrite expectation{12, "A"};
  const TickCase cases[] = {
      {"unchanged count is idle whatever else holds",
       with(input(5, 5),
            [&](auto& i) {
              i.paused = true;
              i.access = PasteboardAccess::alwaysDeny;
              // The expectation matches count 5 as well, but the count has not moved since
              // lastSeen, so idle still wins.
              i.expected = ExpectedWrite{5, "A"};
            }),
       CaptureDecision::idle()},
      {"the expected write even while paused and denied",
       with(input(12, 5),
            [&](auto& i) {
              i.expected = expectation;
              i.paused = true;
              i.access = PasteboardAccess::alwaysDeny;
            }),
       CaptureDecision::ownWrite("A")},
      {"paused beats a veto",
       with(input(6, 5),
            [](auto& i) {
              i.paused = true;
              i.itemTypes = {{concealed}};
            }),
       CaptureDecision::paused()},
      {"always deny with the own marker and no matching expectation",
       with(input(6, 5),
            [](auto& i) {
              // Count 6 matches no expectation, so the own marker can only be seen by the gate,
              // and there the permission rule comes before it.
              i.access = PasteboardAccess::alwaysDeny;
              i.itemTypes = {{own}};
            }),
       CaptureDecision::vetoed(GateVerdict::abortNoPermission())},
      {"own marker with an expectation for another count",
       with(input(13, 5),
            [&](auto& i) {
              // Count 13 is not the expected 10, so the early match fails. The gate then finds the
              // own marker, and the pending expectation still supplies the ID "A".
              i.expected = ExpectedWrite{10, "A"};
              i.itemTypes = {{own}};
            }),
       CaptureDecision::ownWrite("A")},
      {"own marker without expectation", with(input(6, 5), [](auto& i) { i.boardTypes = {own}; }),
       CaptureDecision::ownWrite(std::nullopt)},
      {"own marker with concealed",
       with(input(6, 5),
            [](auto& i) {
              i.itemTypes = {{concealed, own}};
            }),
       CaptureDecision::ownWrite(std::nullopt)},
      {"concealed",
       with(input(6, 5),
            [](auto& i) {
              i.itemTypes = {{"public.utf8-plain-text", concealed}};
            }),
       CaptureDecision::vetoed(GateVerdict::abortMarker(concealed))},
      {"remote", with(input(6, 5), [](auto& i) { i.boardTypes = {remote}; }),
       CaptureDecision::vetoed(GateVerdict::abortRemoteClipboard())},
      {"denied primary", with(input(6, 5), [](auto& i) { i.frontmostBundleID = "com.bitwarden.desktop"; }),
       CaptureDecision::vetoed(GateVerdict::abortDeniedApp("com.bitwarden.desktop"))},
      {"no application", input(6, 5), CaptureDecision::capture()},
      {"denied second candidate",
       with(input(6, 5),
            [](auto& i) {
              i.frontmostBundleID = "org.gnome.gedit";
              // The deny list also covers the other candidates: gedit in front is allowed, but
              // keepassxc behind it vetoes the capture.
              i.otherCandidateBundleIDs = {"keepassxc"};
            }),
       CaptureDecision::vetoed(GateVerdict::abortDeniedApp("keepassxc"))},
      {"harmless second candidate",
       with(input(6, 5),
            [](auto& i) {
              i.frontmostBundleID = "org.gnome.gedit";
              i.otherCandidateBundleIDs = {"kitty"};
            }),
       CaptureDecision::capture()},
  };
  // The default policy: remote content is refused and the default deny list applies, which the
  // remote and denied rows depend on.
  const CaptureGate gate{CapturePolicy{}};
  for (const auto& c : cases) EXPECT_EQ(CaptureTick::decide(c.input, gate), c.decision) << c.name;
}

TEST(CaptureTick, PollSchedulePerTier) {
  using std::chrono::milliseconds;
  // The second duration is half the interval in all three tiers, and both grow as the tier gets
  // more restrictive.
  EXPECT_EQ(PollSchedule::of(ThrottleTier::normal), PollSchedule(milliseconds(300), milliseconds(150)));
  EXPECT_EQ(PollSchedule::of(ThrottleTier::lowPower), PollSchedule(milliseconds(1000), milliseconds(500)));
  EXPECT_EQ(PollSchedule::of(ThrottleTier::thermal), PollSchedule(milliseconds(2000), milliseconds(1000)));
  // The count shows that the interval is kept in nanoseconds: 300 ms is 300,000,000. Code that
  // reads count() directly depends on this unit.
  EXPECT_EQ(PollSchedule::of(ThrottleTier::normal).interval.count(), 300'000'000);
}

}  // namespace
}  // namespace morvelt::clip
