/*
 * Exercises the preferences panes one at a time, without a real desktop or settings file. A test
 * builds a PreferencesWorld, takes a controller from it and edits through a pane of that
 * controller. It then checks what the pane shows against what the world recorded: stored JSON,
 * registered chords, saved lists and the count of reported changes. The world is declared before
 * the controller in each test, so it is destroyed after it. Failures are arranged on the world
 * before the action that should meet them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "MorveltApp/Core/Preferences/ClipboardPane.h"
#include "MorveltApp/Core/Preferences/TransformsPane.h"
#include "PreferencesFixture.h"
#include "TextTransform/TextTransform.h"

namespace morvelt::app {
namespace {

using testing::PreferencesWorld;
using transform::TransformChain;
using transform::TransformStep;

// Held as std::string so that the expected JSON below can be joined with +.
const std::string us(layout::InputSourceID::us);
const std::string ukrainian(layout::InputSourceID::ukrainianModern);

// General ------------------------------------------------------------------------------------

TEST(GeneralPane, LayoutsAreNamedAsTheDesktopNamesThemAndTheLastOneStaysOn) {
  PreferencesWorld world;
  auto controller = world.controller();
  auto& pane = controller->general();
  world.installed.erase(world.installed.begin() + 1);  // no installed layout names the Ukrainian table

  // With its installed layout gone, the Ukrainian row falls back to showing its identifier as the
  // name. It is still listed and still on, because rows come from the modelled layouts and not
  // from the installed ones.
  EXPECT_EQ(pane.layoutRows(),
            (std::vector<GeneralPane::LayoutRow>{{us, "English (US)", true}, {ukrainian, ukrainian, true}}));
  EXPECT_EQ(pane.unmodelledNote(), "Installed but not modelled, so left alone: German");

  // The return value is the state after the call, not whether the call succeeded: false here
  // because the layout went off, and true below where switching off is refused.
  EXPECT_FALSE(pane.toggleLayout(us, false));
  // The store lists the layouts that are switched off, so the US layout appears here after being
  // unticked, and an empty list at the end means every layout is on.
  EXPECT_EQ(world.store->data("layouts.v1"), "[\"" + us + "\"]");
  EXPECT_EQ(world.changes, 1);
  // The last one left on cannot go: nothing stored, nothing reported.
  EXPECT_TRUE(pane.toggleLayout(ukrainian, false));
  EXPECT_EQ(world.store->data("layouts.v1"), "[\"" + us + "\"]");
  EXPECT_EQ(world.changes, 1);
  EXPECT_TRUE(pane.toggleLayout(us, true));
  EXPECT_EQ(world.store->data("layouts.v1"), "[]");

  // Rows are worked out again on each call, so the same pane follows the world when its layouts
  // disappear.
  world.layouts.clear();
  EXPECT_TRUE(pane.layoutRows().empty());
}

TEST(GeneralPane, TheLastModuleCannotBeSwitchedOff) {
  PreferencesWorld world;
  auto controller = world.controller();
  auto& pane = controller->general();
  EXPECT_EQ(pane.modules(), ModuleChoice::both);
  // The return value is the choice now in force: 3 for both, less 2 for clipboard, leaves 1 for
  // layout, and that number is what gets stored.
  EXPECT_EQ(pane.toggleModule(ModuleChoice::clipboard, false), ModuleChoice::layout);
  EXPECT_EQ(world.store->data("modules.v1"), "1");
  // Taking away layout as well would leave nothing, so the choice in force comes back unchanged.
  EXPECT_EQ(pane.toggleModule(ModuleChoice::layout, false), ModuleChoice::layout);
  EXPECT_EQ(world.store->data("modules.v1"), "1");
  // Both calls count as changes, the second one too although the stored value stayed 1. The layout
  // switch differs: its refusal reports nothing.
  EXPECT_EQ(world.changes, 2);
}

TEST(GeneralPane, AFailedLoginChangeShowsWhyInsteadOfQuietlyUnticking) {
  PreferencesWorld world;
  auto controller = world.controller();
  auto& pane = controller->general();
  // The three values are whether the entry is on, the note beside it, and whether that note tells
  // of a failure.
  EXPECT_EQ(pane.login(), (GeneralPane::Login{false, std::nullopt, false}));
  EXPECT_EQ(pane.toggleLogin(true), (GeneralPane::Login{true, std::nullopt, false}));

  // The failure is armed after the successful switch-on, so it hits the removal that follows.
  world.login.failNextCall({LoginItemService::Failure::Case::cannotRemove, "Permission denied"});
  const auto failed = pane.toggleLogin(false);
  EXPECT_TRUE(failed.on);  // still registered: the entry could not be removed
  // Stops the test here if there is no note, since the lines below dereference it.
  ASSERT_TRUE(failed.note);
  EXPECT_TRUE(failed.noteIsFailure);
  // Searching backwards from position 0 can match at the very start alone, so this is a prefix
  // test.
  EXPECT_EQ(failed.note->rfind("failed: ", 0), 0u) << *failed.note;
  EXPECT_NE(failed.note->find("Permission denied"), std::string::npos) << *failed.note;
  // One change for switching on and one for the failed attempt to switch off.
  EXPECT_EQ(world.changes, 2);
}

// Shortcuts ----------------------------------------------------------------------------------

TEST(ShortcutsPane, ARecordedChordIsStoredRegisteredAndNoted) {
  PreferencesWorld world;
  auto controller = world.controller();
  auto& pane = controller->shortcuts();
  const HotkeyBinding ctrlAltJ{38, HotkeyBinding::control | HotkeyBinding::option};

  // One call has four effects, checked in turn: the chord becomes current, the registrar holds it,
  // the store names the action, and the note for the action is empty.
  pane.record(ctrlAltJ, HotkeyID::correct);
  EXPECT_EQ(pane.current(HotkeyID::correct), ctrlAltJ);
  EXPECT_EQ(world.registrar.registered().at(HotkeyID::correct), ctrlAltJ);
  EXPECT_NE(world.store->data("hotkeys.v1")->find("correct"), std::string::npos);
  EXPECT_EQ(pane.notes().at(HotkeyID::correct).text, "");
  EXPECT_EQ(world.changes, 1);

  // The default chord (or clearing) removes the user's chord and registers the default.
  pane.record(HotkeyID::correct.defaultBinding(), HotkeyID::correct);
  // The store keeps departures from the defaults, so going back to the default removes the entry
  // instead of writing the default chord out.
  EXPECT_EQ(world.store->data("hotkeys.v1"), "{}");
  EXPECT_EQ(world.registrar.registered().at(HotkeyID::correct), HotkeyID::correct.defaultBinding());

  // The never-correct chord is only stored.
  const auto calls = world.registrar.calls().size();
  pane.record(ctrlAltJ, HotkeyID::neverCorrectWord);
  EXPECT_EQ(world.registrar.calls().size(), calls);
  EXPECT_EQ(pane.current(HotkeyID::neverCorrectWord), ctrlAltJ);

  // Without a hot-key centre chords are stored without a note.
  world.hotkeysRegistered = false;
  pane.record(ctrlAltJ, HotkeyID::transform);
  EXPECT_EQ(pane.current(HotkeyID::transform), ctrlAltJ);
  EXPECT_EQ(pane.notes().at(HotkeyID::transform).tone, ChordNotices::Tone::warning);
}

TEST(ShortcutsPane, OurOwnChordIsStoredWithTwoNotes) {
  PreferencesWorld world;
  // Every default chord is registered first, so the registrar already holds the clipboard panel's
  // chord when another action asks for it.
  for (const auto id : HotkeyID::allCases) (void)world.registrar.registerChord(id, id.defaultBinding());
  auto controller = world.controller();
  auto& pane = controller->shortcuts();

  // A clash between two of the application's own actions does not block the edit: the chord is
  // stored and both actions now show it. A chord held by another program is treated differently
  // and is turned down.
  pane.record(HotkeyID::clipboardPanel.defaultBinding(), HotkeyID::correct);
  EXPECT_EQ(pane.current(HotkeyID::correct), HotkeyID::clipboardPanel.defaultBinding());
  const auto notes = pane.notes();
  // Each side of the clash names the other. The action just edited gets the failure tone, and the
  // one that had the chord before gets a warning.
  EXPECT_EQ(
      notes.at(HotkeyID::correct),
      (ChordNotices::Line{"This chord is already assigned to: Show clipboard history", ChordNotices::Tone::failure}));
  EXPECT_EQ(notes.at(HotkeyID::clipboardPanel),
            (ChordNotices::Line{"Already assigned to: Correct the layout", ChordNotices::Tone::warning}));
}

TEST(ShortcutsPane, AChordAnotherProgramHoldsIsRefusedAndThePreviousOneKept) {
  PreferencesWorld world;
  auto controller = world.controller();
  auto& pane = controller->shortcuts();
  const HotkeyBinding held{40, HotkeyBinding::control | HotkeyBinding::shift};
  // Marks the chord as taken by another program; this has to come before the recording that is
  // meant to run into it.
  world.registrar.holdElsewhere(held);
  // The old chord is remembered and registered by hand, so that there is something in the
  // registrar for the refused recording to leave in place.
  const auto before = pane.current(HotkeyID::transform);
  (void)world.registrar.registerChord(HotkeyID::transform, before);

  pane.record(held, HotkeyID::transform);
  EXPECT_EQ(pane.current(HotkeyID::transform), before);
  // The refused chord never reaches the store, so the next start will not try it either.
  EXPECT_EQ(world.store->data("hotkeys.v1"), "{}");
  EXPECT_EQ(world.registrar.registered().at(HotkeyID::transform), before);
  const auto note = pane.notes().at(HotkeyID::transform);
  EXPECT_EQ(note.tone, ChordNotices::Tone::failure);
  EXPECT_EQ(note.text, "The system refused to register it (10); the previous chord stays: " + before.globalDisplay());

  // The recorder's refusal stands above everything until cleared; closing the window forgets all.
  pane.refuse(HotkeyID::transform, "At least one modifier is needed");
  EXPECT_EQ(pane.notes().at(HotkeyID::transform).text, "At least one modifier is needed");
  pane.refuse(HotkeyID::transform, std::nullopt);
  // Lifting the recorder's refusal uncovers the registration failure beneath it, which was hidden
  // and not lost.
  EXPECT_NE(pane.notes().at(HotkeyID::transform).text, "");
  // Unlike lifting one refusal, a reset drops the registration note too, so the text is now empty.
  pane.reset();
  EXPECT_EQ(pane.notes().at(HotkeyID::transform).text, "");
}

// Clipboard ----------------------------------------------------------------------------------

TEST(ClipboardPane, ApplyStoresEveryFieldAsItReadsClamped) {
  // A row holds the policy in the settings, what the user types into the four fields, and the
  // policy expected after applying. The fields run in the order days, entries, megabytes, image
  // days.
  struct Case {
    const char* name;
    clip::RetentionPolicy stored;
    std::array<std::optional<std::string>, 4> edited;  // nothing: the field left as shown
    clip::RetentionPolicy expected;
  };
  const clip::RetentionPolicy standard;
  // The fifth value of the policy has no text field, so it stays at 30 in every expected result.
  const auto with = [](std::int64_t days, std::int64_t items, std::int64_t bytes, std::int64_t imageDays) {
    return clip::RetentionPolicy{days, items, bytes, imageDays, 30};
  };
  using E = std::array<std::optional<std::string>, 4>;
  constexpr auto none = std::nullopt;
  // Numbers are clamped, while text that does not parse leaves the old value: 200 days becomes 90,
  // but 12.5 keeps 30. Megabytes are whole millions of bytes, so 1'500'000 shows as 1 and is
  // written back as 1'000'000 even when nobody touched it. The largest 64-bit number parses and
  // would overflow when turned into bytes, so it ends at the ceiling of 524'288'000; one more than
  // that does not parse, and the old 2'000'000 stays.
  const Case cases[] = {
      {"days over the ceiling", standard, E{"200", none, none, none}, with(90, 5000, 524'000'000, 14)},
      {"no entries", standard, E{none, "0", none, none}, with(90, 1, 524'000'000, 14)},
      {"negative entries", standard, E{none, "-3", none, none}, with(90, 1, 524'000'000, 14)},
      {"zero megabytes", standard, E{none, none, "0", none}, with(90, 5000, 1'000'000, 14)},
      {"a decimal keeps the value", with(30, 10, 2'000'000, 3), E{"12.5", none, none, none},
       with(30, 10, 2'000'000, 3)},
      {"a space keeps the value", with(30, 10, 2'000'000, 3), E{" 12", "+12", none, none}, with(30, 12, 2'000'000, 3)},
      {"an unedited megabyte field stores its whole megabytes", with(30, 10, 1'500'000, 3), E{none, none, none, none},
       with(30, 10, 1'000'000, 3)},
      {"and so does one beside an edited field", with(30, 10, 1'500'000, 3), E{"31", none, none, none},
       with(31, 10, 1'000'000, 3)},
      {"megabytes beyond 64 bits of bytes saturate to the ceiling", with(30, 10, 2'000'000, 3),
       E{none, none, "9223372036854775807", none}, with(30, 10, 524'288'000, 3)},
      {"the most negative megabytes give the floor", with(30, 10, 2'000'000, 3),
       E{none, none, "-9223372036854775808", none}, with(30, 10, 1'000'000, 3)},
      {"a number beyond 64 bits is no number", with(30, 10, 2'000'000, 3), E{none, none, "9223372036854775808", none},
       with(30, 10, 2'000'000, 3)},
      {"image days", standard, E{none, none, none, "7"}, with(90, 5000, 524'000'000, 7)},
  };
  for (const auto& c : cases) {
    // A fresh world for each case keeps the counts at one and stops a policy leaking into the next
    // row.
    PreferencesWorld world;
    // Written straight to the settings before the pane exists, so it does not count as a change.
    world.settings.setRetention(c.stored);
    auto controller = world.controller();
    auto& pane = controller->clipboard();
    // The fields read as the pane showed them, but for what the user typed.
    auto texts = pane.fieldTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (c.edited[i]) texts[i] = *c.edited[i];
    }
    // All four texts go in together, edited or not, and the texts to show afterwards come back.
    const auto shown = pane.apply(texts);
    EXPECT_EQ(world.settings.retention(), c.expected) << c.name;
    // Must hold before front() is called, which is undefined on an empty vector.
    ASSERT_EQ(world.applied.size(), 1u) << c.name;
    EXPECT_EQ(world.applied.front(), c.expected) << c.name;
    // The field shows whole megabytes rounded down: the ceiling of 524'288'000 bytes reads as 524.
    EXPECT_EQ(shown[2], std::to_string(c.expected.maxBytes / 1'000'000)) << c.name;
    EXPECT_EQ(world.changes, 1) << c.name;
  }
}

TEST(ClipboardPane, UsageCeilingsAndSearchEngine) {
  PreferencesWorld world;
  auto controller = world.controller();
  auto& pane = controller->clipboard();
  // Works only while the world answers at once: the callback writes to a local variable that is
  // gone when the lambda returns. The held measurement further down therefore uses a variable of
  // the test itself.
  const auto line = [&] {
    std::string shown;
    pane.measureUsage([&](std::string text) { shown = std::move(text); });
    return shown;
  };
  EXPECT_EQ(line(), "history unavailable");
  // 3'456'789 bytes are 3.456789 million, shown rounded to one decimal as 3.5.
  world.usage = ClipboardUsage{42, 3'456'789};
  EXPECT_EQ(line(), "now: 42 entries, 3.5 MB");
  world.usage = ClipboardUsage{1, 0};
  EXPECT_EQ(line(), "now: 1 entry, 0.0 MB");
  // Each opening measures anew and shows the measure when it lands, never an earlier one.
  world.holdUsage = true;
  // The helper above has already asked several times, so the check is on the increase and not on
  // the total.
  const int asked = world.usageAsks;
  std::string shown = "(nothing yet)";
  pane.measureUsage([&](std::string text) { shown = std::move(text); });
  EXPECT_EQ(world.usageAsks, asked + 1);
  EXPECT_EQ(shown, "(nothing yet)");
  world.heldUsage(ClipboardUsage{12, 2'000'000});
  EXPECT_EQ(shown, "now: 12 entries, 2.0 MB");
  EXPECT_EQ(pane.ceilingNotes(),
            (std::array<std::string, 4>{"at most 90", "at most 5000", "at most 524", "at most 14"}));
  EXPECT_EQ(pane.fieldTexts(), (std::array<std::string, 4>{"90", "5000", "524", "14"}));

  // The value comes first and the key second. An engine name that is not known reads as google.
  world.store->set("\"altavista\"", "search-engine.v1");
  EXPECT_EQ(pane.engine(), SearchEngine::google);
  pane.chooseEngine("bing");
  EXPECT_EQ(world.store->data("search-engine.v1"), "\"bing\"");
  // An unknown name is dropped: the stored engine stays bing and no second change is reported.
  pane.chooseEngine("yahoo");
  EXPECT_EQ(world.store->data("search-engine.v1"), "\"bing\"");
  EXPECT_EQ(world.changes, 1);
}

TEST(ClipboardPane, ParsesWholeNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // A sign is allowed but needs digits after it. Both ends of the 64-bit range parse, and one past
  // the top gives no value instead of saturating. The last row uses Arabic-Indic digits, which are
  // refused because ASCII digits alone count.
  const Case cases[] = {{"12", 12},
                        {"+12", 12},
                        {"-3", -3},
                        {"", std::nullopt},
                        {"+", std::nullopt},
                        {"1 2", std::nullopt},
                        {"12.5", std::nullopt},
                        {"0x10", std::nullopt},
                        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                        {"9223372036854775808", std::nullopt},
                        {"١٢", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ClipboardPane::parseInteger(c.text), c.value) << c.text;
}

// Exceptions ---------------------------------------------------------------------------------

TEST(ExceptionsPane, AddsListsAndRemovesRulesAndForgetsPenaltiesOfOneScope) {
  PreferencesWorld world;
  auto controller = world.controller();
  // One identifier resolves to a name and all others do not, so both kinds of label can be checked
  // below.
  controller->appName = [](std::string_view id) -> std::optional<std::string> {
    if (id == "org.gnome.Terminal") return "Terminal";
    return std::nullopt;
  };
  auto& pane = controller->exceptionsPane();
  EXPECT_TRUE(pane.rules().empty());

  // The word is cut free of surrounding spaces and punctuation and lowercased before it is stored.
  // That is why the plain form below counts as a duplicate, and why three exclamation marks count
  // as empty.
  EXPECT_EQ(pane.addWord("  Привіт!  "), std::nullopt);
  ASSERT_EQ(pane.rules().size(), 1u);
  EXPECT_EQ(pane.rules()[0].label, "«привіт» — everywhere");
  EXPECT_EQ(pane.addWord("привіт"), "that word is already an exception");
  EXPECT_EQ(pane.addWord("!!!"), "an empty word");
  EXPECT_EQ(pane.addWord(""), "an empty word");
  EXPECT_EQ(pane.addWord("café"), std::nullopt);  // no layout types it: a key of its text alone
  // Five words were offered and two accepted; a rejected word neither saves nor reports a change.
  EXPECT_EQ(world.saveRulesCalls, 2);
  EXPECT_EQ(world.changes, 2);

  const auto key = *layout::ExceptionKey::fromString("word");
  // Put directly into the exceptions, so these rows add nothing to the save or change counts. One
  // key appears in three scopes: everywhere, written as an empty string, an application with a
  // known name, and one without.
  world.exceptions.add(std::vector{layout::ExceptionRow::makeBias(key, "", 0.4, 2, 1),
                                   layout::ExceptionRow::makeBias(key, "org.gnome.Terminal", 0.6, 3, 1),
                                   layout::ExceptionRow::makeBias(key, "com.example.gone", 0.2, 1, 1)});
  const auto penalties = pane.penalties();
  ASSERT_EQ(penalties.size(), 3u);
  // The rows were added with 2, 3 and 1 undos and come back as 3, 2 and 1. An application without
  // a name is shown by its identifier.
  EXPECT_EQ(penalties[0].label, "Terminal: 1 item, 3 undos");
  EXPECT_EQ(penalties[1].label, "everywhere: 1 item, 2 undos");
  EXPECT_EQ(penalties[2].label, "com.example.gone: 1 item, 1 undo");

  // The empty scope means the penalties that apply everywhere, not all penalties: the two tied to
  // applications remain, and so do both word rules.
  pane.clearPenalties("");
  EXPECT_EQ(pane.penalties().size(), 2u);
  EXPECT_EQ(pane.rules().size(), 2u);
  // Text that is not an identifier removes nothing and saves nothing.
  pane.removeRule("not an identifier");
  EXPECT_EQ(pane.rules().size(), 2u);
  pane.removeRule(pane.rules()[0].id);
  EXPECT_EQ(pane.rules().size(), 1u);
  // Two added words, one cleared scope and one removed rule make four.
  EXPECT_EQ(world.saveRulesCalls, 4);
  EXPECT_EQ(world.changes, 4);
}

// Transforms ---------------------------------------------------------------------------------

TEST(TransformsPane, ChainsAreMadeOpenedEditedAndSavedWhole) {
  PreferencesWorld world;
  auto controller = world.controller();
  auto& pane = controller->transformsPane();
  EXPECT_TRUE(pane.rows().empty());

  pane.addChain();
  pane.addChain();
  ASSERT_EQ(world.chains.size(), 2u);
  EXPECT_EQ(world.chains[0].name, "New chain");
  EXPECT_EQ(world.chains[1].name, "New chain");
  // Names may repeat, so chains are told apart by id. The newest one is opened for editing, and
  // the step edits below go to it.
  EXPECT_EQ(pane.selectedChainID(), world.chains[1].id);
  EXPECT_FALSE(pane.rows()[0].open);
  EXPECT_TRUE(pane.rows()[1].open);

  pane.addStep();
  // Changing the kind replaces the step with the default of the new kind, which for a split is a
  // comma.
  pane.changeStepKind(0, TransformsPane::splitKind);
  EXPECT_EQ(world.chains[1].steps, std::vector{TransformStep::split(",")});
  pane.changeSeparator(0, ";");
  pane.changeStepKind(0, TransformsPane::splitKind);  // choosing the kind again starts afresh
  EXPECT_EQ(world.chains[1].steps, std::vector{TransformStep::split(",")});

  // An empty separator is kept as a draft: the library keeps the chain as it was.
  pane.changeSeparator(0, "");
  EXPECT_EQ(world.chains[1].steps, std::vector{TransformStep::split(",")});
  ASSERT_TRUE(pane.draft());
  // The preview runs on the draft when there is one, so it reports the empty separator although
  // the saved chain still has a comma.
  EXPECT_EQ(pane.preview("a,b"), (TransformsPane::Preview{"Step 1 has an empty separator.", true}));
  // The separator is a backslash and a t, two characters, and is saved that way. It is read as a
  // tab when the chain runs, so the real tab in the preview text below is split there.
  pane.changeSeparator(0, "\\t");
  EXPECT_FALSE(pane.draft());
  EXPECT_EQ(world.chains[1].steps, std::vector{TransformStep::split("\\t")});
  EXPECT_EQ(pane.preview("a\tb"), (TransformsPane::Preview{"a\nb", false}));
  EXPECT_EQ(pane.preview(""), (TransformsPane::Preview{"Add some text to transform.", true}));

  // An invalid pattern warns and is never saved; "Done" drops the draft.
  pane.changeStepKind(0, TransformsPane::replaceKind);
  // A new replace step has an empty pattern, which does not count as invalid.
  EXPECT_FALSE(TransformsPane::showsInvalidPattern(pane.selectedChain()->steps[0]));
  pane.changePattern(0, "(");
  // The selected chain includes the draft, so it shows the bad pattern while the library still has
  // the empty one.
  EXPECT_TRUE(TransformsPane::showsInvalidPattern(pane.selectedChain()->steps[0]));
  EXPECT_EQ(world.chains[1].steps, std::vector{TransformStep::replace("", "", false)});
  // Toggling the chain that is open closes it. The ids here and below are passed in changed letter
  // case, which must still match.
  pane.toggleEdit(world.chains[1].id.uppercased());
  EXPECT_FALSE(pane.selectedChainID());
  EXPECT_FALSE(pane.draft());
  EXPECT_EQ(pane.preview("abc"), TransformsPane::Preview{});

  // A chain name is kept exactly as typed, spaces included.
  pane.renameChain(world.chains[0].id.uppercased(), " Tabs ");
  EXPECT_EQ(world.chains[0].name, " Tabs ");
  pane.removeChain(world.chains[1].id.lowercased());
  EXPECT_EQ(world.chains.size(), 1u);
  // As many changes were reported as saves were made, over the whole run of edits.
  EXPECT_EQ(world.changes, world.saveTransformsCalls);
}

TEST(TransformsPane, ARefusedSaveChangesNothingAndIsSpokenUntilTheLibraryLoads) {
  PreferencesWorld world;
  world.transformOutcome = LibrarySaveOutcome::notLoadedYet();
  auto controller = world.controller();
  auto& pane = controller->transformsPane();
  // Compared again after the refusal, which must leave the revision alone, and after loading,
  // which must raise it.
  const auto revision = pane.revision();

  pane.addChain();
  EXPECT_TRUE(world.chains.empty());
  EXPECT_FALSE(pane.selectedChainID());
  EXPECT_EQ(pane.refusal(), "transforms are still loading — wait a moment and try again");
  // The refusal is spoken once, in the same words that the pane shows.
  EXPECT_EQ(world.spoken, std::vector<std::string>{*pane.refusal()});
  EXPECT_EQ(pane.revision(), revision);
  EXPECT_EQ(world.changes, 0);

  // A refusal is on show, so its text is replaced: waiting no longer helps.
  controller->transformsUnreadable();
  EXPECT_EQ(pane.refusal(), "transforms could not be read — changes are not saved; restart Morvelt");
  // Loading clears the refusal and raises the revision, though the user edited nothing.
  controller->transformsLoaded();
  EXPECT_FALSE(pane.refusal());
  EXPECT_GT(pane.revision(), revision);
  controller->transformsUnreadable();  // nothing on show: nothing to change
  EXPECT_FALSE(pane.refusal());
}

TEST(TransformsPane, SummariesAndKinds) {
  const TransformChain chain{
      Uuid::random(),
      "c",
      {TransformStep::builtin(transform::BuiltinRecipe::base64Encode), TransformStep::replace("a+", "b", true),
       TransformStep::split("\\n"), TransformStep::join(", ")}};
  // Separators appear as they were typed, with the escape unexpanded. The regex step shows its
  // pattern between slashes and leaves out the replacement.
  EXPECT_EQ(TransformsPane::summary(chain), "Text → Base64 → /a+/ → split at “\\n” → join with “, ”");
  EXPECT_EQ(TransformsPane::summary({Uuid::random(), "empty", {}}), "");
  // Stops the test before index 20 is read from a list that is too short.
  ASSERT_EQ(TransformsPane::kindTitles().size(), 23u);
  EXPECT_EQ(TransformsPane::kindTitles()[20], "Regex replace");
  // Every kind number must survive the trip to a default step and back, otherwise a step would
  // show up under another kind.
  for (int kind = 0; kind < TransformsPane::kindCount; ++kind) {
    EXPECT_EQ(TransformsPane::kindIndex(TransformsPane::stepForKind(kind)), kind);
  }
  EXPECT_EQ(TransformsPane::stepForKind(TransformsPane::joinKind), TransformStep::join(", "));
}

}  // namespace
}  // namespace morvelt::app
