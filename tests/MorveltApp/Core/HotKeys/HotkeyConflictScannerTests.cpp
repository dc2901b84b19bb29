// Whether a chord can work: validity, our own actions, the desktop's shortcuts, other holders.

#include <gtest/gtest.h>

#include <vector>

#include "MorveltApp/Core/HotKeys/HotkeyConflictScanner.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/InMemoryHotkeyRegistrar.h"
#include "Platform/Keyboard/InMemorySystemShortcutSource.h"

namespace morvelt::app {
namespace {

using Reason = HotkeyConflict::InvalidReason;

constexpr std::uint32_t kControlOption = HotkeyBinding::control | HotkeyBinding::option;
constexpr std::uint16_t kK = 40;
constexpr std::uint16_t kSpace = 49;
const HotkeyBinding kCtrlAltK{kK, kControlOption};

// Runs the scanner with a desktop list, a clock and a probe that the test controls. Read counts
// and recorded probes show how far a scan went, not just what it found.
class ConflictScan : public ::testing::Test {
 protected:
  // The probe notes each chord it is asked about and answers with probeStatus, where 0 means that
  // the chord is free. The cache is shared by all scans of one test, so its reads add up across
  // calls.
  std::vector<HotkeyConflict> scan(HotkeyBinding chord, const std::map<HotkeyID, HotkeyBinding>& ours = {},
                                   std::optional<HotkeyID> ignoring = std::nullopt) {
    return HotkeyConflictScanner::scan(chord, ours, ignoring, cache, [this](const HotkeyBinding& b) {
      probes.push_back(b);
      return probeStatus;
    });
  }

  InMemoryClock clock;
  InMemorySystemShortcutSource desktop;
  SymbolicHotkeyCache cache{desktop, clock};
  std::vector<HotkeyBinding> probes;
  std::int32_t probeStatus = 0;
};

TEST_F(ConflictScan, ValidityLooksAtTheFourModifiersOnly) {
  struct Row {
    std::uint32_t mask;
    std::optional<Reason> reason;
  };
  // Bits outside the four modifiers neither make a chord valid nor rescue it: Shift with 0x20000
  // still counts as Shift alone. Shift together with another of the four is fine.
  const Row rows[] = {
      {0, Reason::noModifier},
      {0x10000, Reason::noModifier},  // another bit, no modifier
      {HotkeyBinding::shift, Reason::shiftOnly},
      {HotkeyBinding::shift | 0x20000, Reason::shiftOnly},
      {HotkeyBinding::shift | HotkeyBinding::command, std::nullopt},
      {HotkeyBinding::control, std::nullopt},
      {HotkeyBinding::option, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(HotkeyConflictScanner::validate(HotkeyBinding(kK, row.mask)), row.reason) << std::hex << row.mask;
  }
}

TEST_F(ConflictScan, AnInvalidChordIsJudgedOnNothingElse) {
  EXPECT_EQ(scan(HotkeyBinding(kK, HotkeyBinding::shift)), std::vector{HotkeyConflict::invalid(Reason::shiftOnly)});
  EXPECT_EQ(scan(HotkeyBinding(kK, 0)), std::vector{HotkeyConflict::invalid(Reason::noModifier)});
  // An invalid chord ends the scan before the desktop's list is read or the chord is probed.
  EXPECT_EQ(desktop.reads, 0);
  EXPECT_TRUE(probes.empty());
}

TEST_F(ConflictScan, OurOwnActionsComeFirstByNameAndEndTheScan) {
  // The desktop holds the same chord, so a scan that went on past our own actions would report it
  // as well.
  desktop.list = {{kK, kControlOption, true, "Lock screen"}};
  const auto conflicts = scan(kCtrlAltK, {{HotkeyID::pasteNext, kCtrlAltK}, {HotkeyID::correct, kCtrlAltK}},
                              HotkeyID::transform);
  // Every action of ours with this chord is reported, not only the first. transform is ignored but
  // holds no chord here, so it changes nothing.
  EXPECT_EQ(conflicts, (std::vector{HotkeyConflict::reservedByMorvelt(HotkeyID::correct),
                                    HotkeyConflict::reservedByMorvelt(HotkeyID::pasteNext)}));
  EXPECT_TRUE(probes.empty());
  EXPECT_EQ(desktop.reads, 0);
}

TEST_F(ConflictScan, TheActionsOwnChordSkipsTheProbeButNotTheDesktop) {
  desktop.list = {{kK, kControlOption, true, "Lock screen"}};
  probeStatus = HotkeyConflictScanner::alreadyInUse;  // our own registration would make it fail
  // The action being edited is left out of our own matches, so its present chord doesn't conflict
  // with itself and the scan goes on to the desktop's list.
  EXPECT_EQ(scan(kCtrlAltK, {{HotkeyID::correct, kCtrlAltK}}, HotkeyID::correct),
            std::vector{HotkeyConflict::systemSymbolic("Lock screen")});
  EXPECT_TRUE(probes.empty());
}

TEST_F(ConflictScan, TheDesktopsShortcutAndAnotherHolderAreBothReportedInThatOrder) {
  // Two shortcuts on the same chord: the first is switched off and is passed over, so only the
  // second is reported.
  desktop.list = {{kSpace, HotkeyBinding::command, false, "Show the overview"},
                  {kSpace, HotkeyBinding::command, true, "Switch input source"}};
  probeStatus = HotkeyConflictScanner::alreadyInUse;
  const HotkeyBinding superSpace{kSpace, HotkeyBinding::command};
  const auto conflicts = scan(superSpace);
  // A match in the desktop's list doesn't end the scan, unlike one among our own actions: the
  // chord is probed all the same, exactly once.
  EXPECT_EQ(conflicts, (std::vector{HotkeyConflict::systemSymbolic("Switch input source"),
                                    HotkeyConflict::carbonExclusiveHolder()}));
  EXPECT_EQ(conflicts[0].message(), "Taken by the system: Switch input source");
  EXPECT_EQ(probes, std::vector{superSpace});
}

TEST_F(ConflictScan, OnlyTheAlreadyInUseStatusMeansAnotherHolder) {
  // A probe can fail for other reasons, which say nothing about another holder and are therefore
  // not reported as conflicts.
  for (std::int32_t status : {0, -50, CarbonFailure::unavailable, CarbonFailure::invalidChord}) {
    probeStatus = status;
    EXPECT_TRUE(scan(kCtrlAltK).empty()) << status;
  }
}

TEST_F(ConflictScan, ShortcutsMatchOnKeyAndNormalisedModifiers) {
  // Masks are cut to the bits that matter before they are compared. Bit 0x40 drops out, so the
  // first entry matches plain Control and Option with K. Bit 0x20000 stays, so the second doesn't
  // match Command with Space, although validate ignores that same bit.
  desktop.list = {
      {kK, kControlOption | 0x40, true, ""},                         // a bit outside the mask does not count
      {kSpace, HotkeyBinding::command | 0x20000, true, "Needs Fn"},  // the function-key bit does
  };
  EXPECT_EQ(scan(kCtrlAltK), std::vector{HotkeyConflict::systemSymbolic(std::nullopt)});
  // The conflict carries no name here, so the general wording is used.
  EXPECT_EQ(scan(kCtrlAltK)[0].message(), "Taken by a system shortcut");
  EXPECT_TRUE(scan(HotkeyBinding(kSpace, HotkeyBinding::command)).empty());
}

TEST_F(ConflictScan, TheDesktopIsReadOnceAMinuteAndAgainWhileItGivesNothing) {
  for (int i = 0; i < 3; ++i) (void)scan(kCtrlAltK);
  // An empty list is not kept, so shortcuts that turn up later are seen by the next scan and not a
  // minute later.
  EXPECT_EQ(desktop.reads, 3);  // nothing found: every match reads again

  desktop.list = {{kK, kControlOption, true, "Lock screen"}};
  for (int i = 0; i < 7; ++i) (void)scan(kCtrlAltK);
  // Seven scans add a single read to the three before, because a list with entries is kept.
  EXPECT_EQ(desktop.reads, 4);
  clock.advanceMilliseconds(59'000);
  (void)scan(kCtrlAltK);
  EXPECT_EQ(desktop.reads, 4);
  // Makes 60 s since the read. At 59 s the kept list still served; at the full minute it is read
  // again.
  clock.advanceMilliseconds(1'000);
  (void)scan(kCtrlAltK);
  EXPECT_EQ(desktop.reads, 5);
}

TEST_F(ConflictScan, TheRegistrarsProbeFindsOurOwnAndOtherHolders) {
  InMemoryHotkeyRegistrar registrar;
  // Turns the registrar into the probe the scanner expects, so its own statuses are what scan
  // judges.
  const auto probe = HotkeyConflictScanner::exclusiveProbe(registrar);
  EXPECT_EQ(probe(kCtrlAltK), 0);
  registrar.holdElsewhere(kK, kControlOption);
  EXPECT_EQ(probe(kCtrlAltK), CarbonFailure::alreadyInUse);
  // Runs the scan with the real probe in place of the scripted one: the registrar's status has to
  // be the very one the scanner takes for another holder.
  EXPECT_EQ(HotkeyConflictScanner::scan(kCtrlAltK, {}, std::nullopt, cache, probe),
            std::vector{HotkeyConflict::carbonExclusiveHolder()});
}

TEST_F(ConflictScan, MessagesInBothLanguages) {
  struct Row {
    HotkeyConflict conflict;
    const char* english;
    const char* ukrainian;
  };
  const Row rows[] = {
      {HotkeyConflict::systemSymbolic("X"), "Taken by the system: X", "Зайнято системою: X"},
      {HotkeyConflict::systemSymbolic(std::nullopt), "Taken by a system shortcut", "Зайнято системним скороченням"},
      {HotkeyConflict::carbonExclusiveHolder(), "Already taken by another application", "Уже зайнято іншою програмою"},
      {HotkeyConflict::reservedByMorvelt(HotkeyID::transform), "Already assigned to: Transform the text",
       "Уже призначено дії: Перетворити текст"},
      {HotkeyConflict::invalid(Reason::noModifier), "At least one modifier is needed",
       "Потрібна хоча б одна клавіша-модифікатор"},
      {HotkeyConflict::invalid(Reason::shiftOnly), "Shift on its own is not a modifier",
       "Сама лише Shift — не модифікатор"},
  };
  // Has to run before the Ukrainian messages are installed below.
  for (const Row& row : rows) EXPECT_EQ(row.conflict.message(), row.english);
  const test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  // The same conflict objects now give the other language, since the text is looked up when
  // message is called and not when the conflict is made.
  for (const Row& row : rows) EXPECT_EQ(row.conflict.message(), row.ukrainian);
}

}  // namespace
}  // namespace morvelt::app
