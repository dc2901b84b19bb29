// The settings window's chord seams over the running application's hot-key centre and its
// conflict scanner.

#include <gtest/gtest.h>

#include "CorrectionsDesktop.h"
#include "Platform/Keyboard/InMemorySystemShortcutSource.h"

namespace morvelt::app::correctiontest {
namespace {

constexpr std::uint32_t kControlOption = HotkeyBinding::control | HotkeyBinding::option;

TEST(ChordSeams, ARecordedChordIsRegisteredOrRefusedAsTheCentreSays) {
  CorrectionsDesktop d;
  auto app = d.launch();
  ChordRegistrar* registrar = app->chordRegistrar();
  ASSERT_NE(registrar, nullptr);
  const HotkeyBinding ctrlAltJ{38, kControlOption};
  EXPECT_EQ(registrar->registerChord(HotkeyID::correct, ctrlAltJ), std::nullopt);
  EXPECT_EQ(app->hotkeyCenter()->binding(HotkeyID::correct), ctrlAltJ);
  EXPECT_EQ(registrar->registerChord(HotkeyID::convertAll, ctrlAltJ),
            ChordRegistrar::Failure::duplicate(HotkeyID::correct));
  const HotkeyBinding ctrlAltM{46, kControlOption};
  d.shell.hotkeys.holdElsewhere(ctrlAltM.keyCode, ctrlAltM.carbonModifiers);
  EXPECT_EQ(registrar->registerChord(HotkeyID::correct, ctrlAltM), ChordRegistrar::Failure::refused(-9878));
  EXPECT_EQ(app->hotkeyCenter()->binding(HotkeyID::correct), ctrlAltJ) << "the old chord stays";
  EXPECT_EQ(registrar->registerChord(HotkeyID::neverCorrectWord, ctrlAltM), std::nullopt) << "armed only by its offers";
}

TEST(ChordSeams, TheConflictCheckNamesOurActionsTheDesktopAndOtherPrograms) {
  CorrectionsDesktop d;
  InMemorySystemShortcutSource shortcuts;
  shortcuts.list = {SystemShortcut{17, HotkeyBinding::command, true, "Show the overview"}};
  d.shell.corrections.shortcuts = &shortcuts;
  auto app = d.launch();
  ChordConflicts& conflicts = app->chordConflicts();
  const auto ours = app->hotkeyCenter()->bindings();
  EXPECT_EQ(conflicts.firstConflict(HotkeyID::correct.defaultBinding(), ours, HotkeyID::correct), std::nullopt);
  EXPECT_EQ(conflicts.firstConflict(HotkeyID::correct.defaultBinding(), ours, HotkeyID::convertAll),
            HotkeyConflict::reservedByMorvelt(HotkeyID::correct).message());
  EXPECT_EQ(conflicts.firstConflict(HotkeyBinding{17, HotkeyBinding::command}, ours, HotkeyID::transform),
            HotkeyConflict::systemSymbolic("Show the overview").message());
  const HotkeyBinding ctrlAltM{46, kControlOption};
  d.shell.hotkeys.holdElsewhere(ctrlAltM.keyCode, ctrlAltM.carbonModifiers);
  EXPECT_EQ(conflicts.firstConflict(ctrlAltM, ours, HotkeyID::transform),
            HotkeyConflict::carbonExclusiveHolder().message());
}

}  // namespace
}  // namespace morvelt::app::correctiontest
