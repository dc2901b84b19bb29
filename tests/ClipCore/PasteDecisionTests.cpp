/*
 * Checks how a paste is decided without touching a desktop: whether it may start, how long held
 * modifier keys are waited for, which key and flags the target takes, and what reaches the key
 * poster. Stubs and lambdas stand in for menus, layouts, process names, focus roles and sleeping,
 * so each result follows from the values in its test. Menu, layout and table answers meet in the
 * resolver, and its key code and flags have the form that the poster test at the end sends as a
 * press and a release.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "ClipCore/PasteKey.h"
#include "ClipCore/PastePreflight.h"
#include "KeyTapCore/EventTag.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "Platform/Base/InMemoryClock.h"
#include "Platform/Keyboard/InMemoryKeyEventPoster.h"

namespace morvelt::clip {
namespace {

using Conditions = PastePreflight::Conditions;
using Reason = PasteDegradeReason;

// The lone false is secureInput, the one condition that stops a paste when it is true. The fields
// are filled by position, so reordering them in Conditions would silently change the meaning of
// this baseline.
Conditions allowed() { return {PasteboardAccess::default_, true, true, false, true, true}; }

// Changes a fresh copy of the baseline, so a row differs from "everything allowed" only in the
// fields its lambda sets, and no row can leak into the next.
template <class F>
Conditions with(F&& change) {
  Conditions c = allowed();
  change(c);
  return c;
}

TEST(PastePreflight, BeforeWritingOnlyTheAccessSettingDecides) {
  // Every condition but the access setting has the value that would stop posting. An empty reason
  // for default_ or alwaysAllow therefore proves that beforeWriting ignores the others.
  const Conditions nothingElse{PasteboardAccess::default_, false, false, true, false, false};
  for (auto [access, reason] :
       {std::pair{PasteboardAccess::default_, std::optional<Reason>{}},
        std::pair{PasteboardAccess::alwaysAllow, std::optional<Reason>{}},
        std::pair{PasteboardAccess::ask, std::optional<Reason>{Reason::pasteboardDenied}},
        std::pair{PasteboardAccess::alwaysDeny, std::optional<Reason>{Reason::pasteboardDenied}}}) {
    Conditions c = nothingElse;
    c.accessBehavior = access;
    EXPECT_EQ(PastePreflight::beforeWriting(c), reason) << name(access);
  }
}

TEST(PastePreflight, BeforePosting) {
  struct Case {
    const char* name;
    Conditions conditions;
    std::optional<Reason> reason;
  };
  // Rows with two obstacles pin which reason wins: secure input over accessibility, accessibility
  // over the posting permission, a missing host over held keys. Moving a check in beforePosting
  // can change the sentence the user sees even though the paste is still refused.
  const Case cases[] = {
      {"everything allowed", allowed(), std::nullopt},
      {"secure input and no accessibility", with([](auto& c) {
         c.secureInput = true;
         c.axTrusted = false;
       }),
       Reason::secureInput},
      {"no posting permission", with([](auto& c) { c.canPostEvents = false; }), Reason::noPostEventAccess},
      {"no accessibility", with([](auto& c) { c.axTrusted = false; }), Reason::noAccessibility},
      {"neither permission", with([](auto& c) {
         c.axTrusted = false;
         c.canPostEvents = false;
       }),
       Reason::noAccessibility},
      {"no host outranks held keys", with([](auto& c) {
         c.hasHostApp = false;
         c.modifiersClear = false;
       }),
       Reason::noHostApp},
      {"held keys", with([](auto& c) { c.modifiersClear = false; }), Reason::modifiersHeld},
      {"the access setting is not looked at", with([](auto& c) { c.accessBehavior = PasteboardAccess::alwaysDeny; }),
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PastePreflight::beforePosting(c.conditions), c.reason) << c.name;
}

TEST(PastePreflight, ReasonsAndMessages) {
  // Takes each reason to its raw value and back, so two reasons sharing a raw value, or one the
  // parser does not know, would fail here. Only reasons listed in allPasteDegradeReasons are
  // covered.
  for (auto reason : allPasteDegradeReasons) EXPECT_EQ(pasteDegradeReason(rawValue(reason)), reason);
  EXPECT_EQ(pasteDegradeReason("noHostApp"), Reason::noHostApp);
  EXPECT_EQ(pasteDegradeReason("nohostapp"), std::nullopt);
  // The sentences that send the user to paste by hand name the target's own key.
  EXPECT_EQ(message(Reason::secureInput, "Ctrl+Shift+V"), "A password field is active — copied, press Ctrl+Shift+V");
  EXPECT_EQ(message(Reason::modifiersHeld, "Shift+Insert"), "Keys still held — copied, press Shift+Insert");
  // The key name passed in does not appear in this sentence: it asks for a restart instead of a
  // paste by hand.
  EXPECT_EQ(message(Reason::noPostEventAccess, "Ctrl+V"), "Restart Morvelt — the event permission is not active");
}

TEST(ModifierWait, HeldModifiersAndTheWait) {
  // 0x1A0000 is 0x100000 (cmd) + 0x80000 (alt) + 0x20000 (shift). The list has its own fixed
  // order, with shift before alt although its bit is lower, and the comparison depends on that
  // order.
  EXPECT_EQ(heldModifiers(0x1A0000),
            (std::vector<HeldModifier>{HeldModifier::cmd, HeldModifier::shift, HeldModifier::alt}));
  EXPECT_TRUE(heldModifiers(0x10000).empty());  // Caps Lock

  std::vector<std::chrono::milliseconds> pauses;
  const auto sleep = [&](std::chrono::milliseconds d) { pauses.push_back(d); };

  // Caps Lock alone counts as clear, so the first read ends the wait and sleep is not called at
  // all.
  auto result = ModifierWait::wait([] { return std::uint64_t{0x10000}; }, sleep);
  EXPECT_EQ(result, (ModifierWait::Result{true, std::chrono::milliseconds(0), {}}));
  EXPECT_TRUE(pauses.empty());

  std::uint64_t flags = 0x100000;
  int reads = 0;
  // Reads one to three see cmd held and the fourth sees nothing, so there are three pauses of 16
  // ms: 48 ms. The fake sleep returns at once, so the waited time has to be the sum of the pauses
  // and not a clock reading.
  result = ModifierWait::wait([&] { return ++reads > 3 ? std::uint64_t{0} : flags; }, sleep);
  EXPECT_TRUE(result.cleared);
  EXPECT_EQ(result.waited, std::chrono::milliseconds(48));

  // The wait before this one left three pauses in the list, which would spoil the count below.
  pauses.clear();
  result = ModifierWait::wait([] { return std::uint64_t{0x100000 | 0x40000}; }, sleep);
  // 125 pauses of 16 ms make up the 2000 ms limit. At the limit the result lists the modifiers
  // still down, which is what a caller can report.
  EXPECT_EQ(pauses.size(), 125u);
  EXPECT_EQ(result,
            (ModifierWait::Result{false, std::chrono::milliseconds(2000), {HeldModifier::cmd, HeldModifier::ctrl}}));
}

// A layout as a key-code look-up: "v" on key 9, as on a Latin keyboard.
std::optional<std::uint16_t> latin(std::string_view c) {
  // Only the lower-case letter has a key here, yet cases whose menu answer is "V" must still end
  // on key 9.
  if (c == "v") return std::uint16_t{9};
  return std::nullopt;
}

// Gives the same menu answer whatever the process and time budget, and counts the questions, so a
// test can tell a cached answer from a new one.
class FixedMenu final : public HostPasteMenuReading {
 public:
  explicit FixedMenu(std::optional<PasteEquivalent> answer) : answer_(std::move(answer)) {}
  std::optional<PasteEquivalent> pasteEquivalent(std::int32_t, std::chrono::duration<double>) const override {
    ++calls;
    return answer_;
  }
  // Mutable because the interface's method is const and still has to count.
  mutable int calls = 0;

 private:
  std::optional<PasteEquivalent> answer_;
};

TEST(PasteKeyResolver, Resolution) {
  struct Case {
    const char* name;
    std::optional<PasteEquivalent> menu;
    PasteKeyResolver::KeyCodeLookup keyCode;
    std::optional<std::string> layoutName;
    PasteKey key;
  };
  // The source tells which rule chose the key. A layout with v on key 9 counts as fallback, and
  // only another key, such as 47, gives currentLayout. Without any v the resolver takes key 9 as
  // commandSwitchesToASCII. A layout name ending in the command sign does the same and outranks
  // both the look-up's 47 and the menu answer.
  const Case cases[] = {
      {"Latin layout, no menu answer", std::nullopt, latin, "English (US)", {9, 0x100008, PasteKey::Source::fallback}},
      {"menu answer", PasteEquivalent{"V", 0}, latin, std::nullopt, {9, 0x100008, PasteKey::Source::hostMenu}},
      {"menu with shift and option",
       PasteEquivalent{"v", 3},
       latin,
       std::nullopt,
       {9, 0x1A0008, PasteKey::Source::hostMenu}},
      {"a layout that types v elsewhere",
       std::nullopt,
       [](std::string_view) { return std::optional<std::uint16_t>(47); },
       std::nullopt,
       {47, 0x100008, PasteKey::Source::currentLayout}},
      {"a layout without v",
       std::nullopt,
       [](std::string_view) { return std::optional<std::uint16_t>{}; },
       std::nullopt,
       {9, 0x100008, PasteKey::Source::commandSwitchesToASCII}},
      {"a layout whose name ends in the command sign",
       PasteEquivalent{"V", 0},
       [](std::string_view) { return std::optional<std::uint16_t>(47); },
       "Dvorak - QWERTY ⌘",
       {9, 0x100008, PasteKey::Source::commandSwitchesToASCII}},
  };
  for (const auto& c : cases) {
    // A new resolver for each row, since all rows use one application id and a cached key from an
    // earlier row could answer for a later one.
    PasteKeyResolver resolver(std::make_shared<FixedMenu>(c.menu), c.keyCode, [&] { return c.layoutName; });
    EXPECT_EQ(resolver.resolve("org.example.app", 42), c.key) << c.name;
  }
  // Bit 0 adds shift (0x20000), bit 1 option (0x80000), bit 2 control (0x40000), while bit 3 takes
  // the command part 0x100008 away. So 3 gives 0x100008 + 0x20000 + 0x80000 = 0x1A0008, and 9
  // leaves shift alone, 0x20000.
  for (auto [ax, flags] : {std::pair{0, 0x100008}, std::pair{1, 0x120008}, std::pair{3, 0x1A0008}, std::pair{8, 0},
                           std::pair{9, 0x20000}, std::pair{4, 0x140008}}) {
    EXPECT_EQ(PasteKeyResolver::flags(ax), static_cast<std::uint64_t>(flags)) << ax;
  }
}

TEST(PasteKeyResolver, MenuAskedOnlyForARealProcessAndAnswersCachedPerApplication) {
  auto menu = std::make_shared<FixedMenu>(PasteEquivalent{"v", 0});
  std::uint16_t vKey = 9;
  // The look-up captures vKey by reference, so assigning to it later acts as a change of layout.
  PasteKeyResolver resolver(menu, [&](std::string_view) { return std::optional<std::uint16_t>(vKey); });
  EXPECT_EQ(resolver.resolve(std::nullopt, 0).source, PasteKey::Source::fallback);
  EXPECT_EQ(menu->calls, 0);
  EXPECT_EQ(resolver.resolve(std::nullopt, 0).source, PasteKey::Source::fallback);  // nothing cached

  EXPECT_EQ(resolver.resolve("app", 5).keyCode, 9);
  vKey = 47;  // the layout changed
  // The cache holds the finished key code, not just the menu's answer, so a new layout has no
  // effect on a known application until forget() is called.
  EXPECT_EQ(resolver.resolve("app", 5).keyCode, 9);
  EXPECT_EQ(menu->calls, 1);
  resolver.forget();
  EXPECT_EQ(resolver.resolve("app", 5).keyCode, 47);
}

TEST(PasteKeyResolver, KeyCodesFromTheLayoutsInUseThenTheLatinOne) {
  const auto us = xkb::decodeInputSource("com.apple.keylayout.US");
  const auto ukrainian = xkb::decodeInputSource("com.apple.keylayout.Ukrainian-PC");
  ASSERT_TRUE(us && ukrainian);
  std::vector<layout::LayoutTable> tables{ukrainian.value()};
  // The tables are fetched again at each look-up, so the layout appended below is found without
  // building a new look-up.
  const auto lookup = PasteKeyResolver::keyCodeIn([&] { return tables; });
  EXPECT_EQ(lookup("v"), std::nullopt);
  // The Cyrillic letter sits on the same physical key, 9, that carries v on the US layout.
  EXPECT_EQ(lookup("м"), std::optional<std::uint16_t>(9));
  tables.push_back(us.value());
  EXPECT_EQ(lookup("v"), std::optional<std::uint16_t>(9));
  EXPECT_EQ(lookup("V"), std::nullopt);  // only on a shifted key

  PasteKeyResolver resolver(nullptr, lookup);
  // The US table supplies v on key 9, hence fallback. With the Ukrainian table alone v would have
  // no key, and the source would be commandSwitchesToASCII.
  EXPECT_EQ(resolver.resolve(std::nullopt, 0), (PasteKey{9, 0x100008, PasteKey::Source::fallback}));
}

TEST(ApplicationPasteTable, TerminalsPasteWithShift) {
  const ApplicationPasteTable table(TerminalCheck({}, [](std::int32_t pid) {
    if (pid == 1) return std::vector<std::string>{"gnome-terminal-server", "gnome-terminal-"};
    // The terminal's name comes last, behind its interpreter's, so the check has to look past the
    // first name.
    if (pid == 2) return std::vector<std::string>{"python3", "python3", "terminator"};
    return std::vector<std::string>{"gedit"};
  }));
  EXPECT_EQ(table.pasteEquivalent(1, PasteKeyResolver::budget), (PasteEquivalent{"V", 0x1}));
  EXPECT_EQ(table.pasteEquivalent(2, PasteKeyResolver::budget), (PasteEquivalent{"V", 0x1}));
  EXPECT_EQ(table.pasteEquivalent(3, PasteKeyResolver::budget), std::nullopt);

  PasteKeyResolver resolver(std::make_shared<ApplicationPasteTable>(table), latin);
  EXPECT_EQ(resolver.resolve("org.gnome.Terminal", 1), (PasteKey{9, 0x120008, PasteKey::Source::hostMenu}));
  // This process is no terminal.
  EXPECT_EQ(ApplicationPasteTable().pasteEquivalent(static_cast<std::int32_t>(::getpid()), PasteKeyResolver::budget),
            std::nullopt);
}

// A terminal no name knows (a copy of one under another name) is known by the role of the element
// in focus, its screen: Ctrl+Shift+V. Such an answer is the element's alone: an editor whose
// terminal pane has the focus pastes there with Ctrl+Shift+V and into its text with Ctrl+V, each
// paste asking anew; a terminal known by its name is asked once.
TEST(ApplicationPasteTable, ATerminalNoNameKnowsIsKnownByItsScreensRole) {
  // The role of the focused element by process. Process 3 has "text" in focus on purpose: its name
  // alone must make it a terminal.
  std::map<std::int32_t, std::string> focused{{1, "terminal"}, {2, "terminal"}, {3, "text"}};
  int roleAsked = 0;
  auto table = std::make_shared<ApplicationPasteTable>(TerminalCheck(
      [&](std::int32_t pid) {
        ++roleAsked;
        return std::optional<std::string>(focused[pid]);
      },
      [](std::int32_t pid) {
        if (pid == 1) return std::vector<std::string>{"myterm", "myterm"};
        if (pid == 3) return std::vector<std::string>{"Xfce4-terminal"};
        return std::vector<std::string>{"geany"};
      }));
  // The last true marks an answer that holds for the focused element only, which keeps the
  // resolver from caching it for the application.
  EXPECT_EQ(table->pasteEquivalent(1, PasteKeyResolver::budget), (PasteEquivalent{"V", 0x1, false, true}));
  PasteKeyResolver resolver(table, latin);
  const PasteKey ctrlShiftV{9, 0x120008, PasteKey::Source::hostMenu};
  const PasteKey ctrlV{9, 0x100008, PasteKey::Source::fallback};
  EXPECT_EQ(resolver.resolve("myterm", 1), ctrlShiftV);
  EXPECT_EQ(resolver.resolve("geany", 2), ctrlShiftV);
  focused[2] = "text";
  // Same application and process as before, but another focus: a cached answer would still give
  // Ctrl+Shift+V here.
  EXPECT_EQ(resolver.resolve("geany", 2), ctrlV);
  focused[2] = "terminal";
  EXPECT_EQ(resolver.resolve("geany", 2), ctrlShiftV);
  // Known by its name, whatever has the focus there, and asked once.
  roleAsked = 0;
  EXPECT_EQ(resolver.resolve("Xfce4-terminal", 3), ctrlShiftV);
  EXPECT_EQ(resolver.resolve("Xfce4-terminal", 3), ctrlShiftV);
  // Zero, not one: a name that settles the matter means the role is never asked for.
  EXPECT_EQ(roleAsked, 0);
}

// xterm and rxvt paste no clipboard from the keyboard (Ctrl+Shift+V types ^V there): their key
// is Shift+Insert, which pastes the primary selection.
TEST(ApplicationPasteTable, XtermPastesThePrimarySelectionWithShiftInsert) {
  const ApplicationPasteTable table(TerminalCheck({}, [](std::int32_t pid) {
    if (pid == 1) return std::vector<std::string>{"xterm", "xterm"};
    if (pid == 2) return std::vector<std::string>{"URxvt"};
    return std::vector<std::string>{"kitty"};
  }));
  for (const std::int32_t pid : {1, 2}) {
    // 0x9 is shift without command, and the text is empty because the key is Insert and not a
    // letter to look up in the layout. The final true says that the paste reads the primary
    // selection.
    EXPECT_EQ(table.pasteEquivalent(pid, PasteKeyResolver::budget), (PasteEquivalent{"", 0x9, true})) << pid;
  }
  PasteKeyResolver resolver(std::make_shared<ApplicationPasteTable>(table), latin);
  const PasteKey shiftInsert{PasteKeyResolver::insertKey, EventFlags::shift, PasteKey::Source::hostMenu, true};
  EXPECT_EQ(resolver.resolve("xterm", 1), shiftInsert);
  EXPECT_EQ(resolver.resolve(std::nullopt, 2), shiftInsert);
  EXPECT_EQ(resolver.resolve("kitty", 3), (PasteKey{9, 0x120008, PasteKey::Source::hostMenu}));
}

TEST(EventSourceKeyPoster, PostsTaggedEventsWithCommandAsControl) {
  InMemoryClock clock;
  InMemoryKeyEventPoster system(clock);
  // The tag travels in each event's user data, by which the program can recognise its own key
  // events and the subsystem that sent them.
  const std::int64_t tag = keytap::InjectionTag{keytap::InjectionSubsystem::clipboardPaste, 0}.raw();
  EventSourceKeyPoster poster(system, tag);
  ASSERT_TRUE(poster.post({{9, true, 0x100008}, {9, false, 0x100008}}));
  const auto posted = system.posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].event.kind, SyntheticKeyEvent::Kind::keyDown);
  EXPECT_EQ(posted[1].event.kind, SyntheticKeyEvent::Kind::keyUp);
  for (const auto& p : posted) {
    EXPECT_EQ(p.event.keyCode, 9);
    // The command bit must be gone as well as control set, so the mask covers both; testing
    // control alone would let an event carrying both through.
    EXPECT_EQ(p.event.flags & (EventFlags::command | EventFlags::control), EventFlags::control);
    EXPECT_TRUE(keytap::InjectionTag::isOurs(p.event.userData));
    EXPECT_EQ(keytap::InjectionTag::subsystemOf(p.event.userData), keytap::InjectionSubsystem::clipboardPaste);
  }

  // A key the desktop has no key for fails before anything is posted.
  auto failed = poster.post({{9, true, 0x100008}, {0xFFF, false, 0x100008}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), KeyPostingFailure::cannotCreateEvent(0xFFF));
  EXPECT_EQ(failed.error().describe(), "could not create an event for key 4095");
  // Key 9 in the failed batch was valid, yet the count is still two: the events are all created
  // before the first is posted. Otherwise a press could go out without its release.
  EXPECT_EQ(system.posted().size(), 2u);

  system.refuseSources = true;
  EXPECT_EQ(poster.post({{9, true, 0}}).error(), KeyPostingFailure::noEventSource());
}

}  // namespace
}  // namespace morvelt::clip
