#pragma once
// Which keystroke pastes in the target application under the current keyboard layout, and
// posting it as two tagged synthetic key events.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Accessibility/TerminalCheck.h"
#include "Platform/Base/Result.h"
#include "Platform/Keyboard/KeyEventPoster.h"
#include "Platform/Session/ApplicationIDs.h"

namespace morvelt::layout {
class LayoutTable;
}  // namespace morvelt::layout

namespace morvelt::clip {

struct PasteKey {
  enum class Source : std::uint8_t { hostMenu, currentLayout, commandSwitchesToASCII, fallback };
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
  Source source = Source::fallback;
  // The key pastes the primary selection, not the clipboard (xterm's Shift+Insert): the item
  // must stand in the primary selection too.
  bool primarySelection = false;
  friend bool operator==(const PasteKey&, const PasteKey&) = default;
};
std::string_view rawValue(PasteKey::Source source) noexcept;
std::ostream& operator<<(std::ostream& os, const PasteKey& key);

// The key equivalent of the target's paste command: its character and its modifiers in the
// accessibility menu-item encoding (0x1 shift, 0x2 option, 0x4 control, 0x8 no command).
// An application that pastes only the primary selection, with Shift+Insert, answers
// `primarySelection` (its character and modifiers then count for nothing). An answer that holds
// for the element in focus alone, not for the whole application (a terminal's pane known by its
// accessible role), is `forFocusedElement`: it is not kept for the application.
struct PasteEquivalent {
  std::string character;
  std::int64_t modifiers = 0;
  bool primarySelection = false;
  bool forFocusedElement = false;
  friend bool operator==(const PasteEquivalent&, const PasteEquivalent&) = default;
};

class HostPasteMenuReading {
 public:
  virtual ~HostPasteMenuReading() = default;
  [[nodiscard]] virtual std::optional<PasteEquivalent> pasteEquivalent(std::int32_t pid,
                                                                       std::chrono::duration<double> budget) const = 0;
  // Whether an application it has no answer for may have one for another element in focus (a
  // reader that asks the focused element): nothing it answers then is kept for the application.
  [[nodiscard]] virtual bool asksFocus() const { return false; }
};

// What applications on Linux desktops paste with, by application: terminals take
// Ctrl+Shift+V, except those that paste no clipboard from the keyboard at all (xterm, rxvt):
// they take Shift+Insert, which pastes the primary selection. Everything else answers nothing
// (the keyboard layout decides, Ctrl+V).
// Which are terminals, `TerminalCheck` says: by the names the process goes by (its executable's,
// its command's, an interpreter's script's; `ProcessNames`), else by the accessible role of the
// element in focus there (a terminal under a name no list knows), an answer for that element alone.
class ApplicationPasteTable final : public HostPasteMenuReading {
 public:
  // The processes named from /proc, no role asked.
  ApplicationPasteTable();
  explicit ApplicationPasteTable(TerminalCheck terminals);

  [[nodiscard]] std::optional<PasteEquivalent> pasteEquivalent(std::int32_t pid,
                                                               std::chrono::duration<double> budget) const override;
  [[nodiscard]] bool asksFocus() const override { return terminals_.asksFocus(); }

  // The terminals whose only paste key is Shift+Insert, from the primary selection.
  static const std::set<std::string, ApplicationIDs::Less>& primarySelectionTerminals();

 private:
  TerminalCheck terminals_;
};

class PasteKeyResolver {
 public:
  using KeyCodeLookup = std::function<std::optional<std::uint16_t>(std::string_view character)>;
  using LayoutName = std::function<std::optional<std::string>()>;

  static constexpr std::chrono::duration<double> budget{0.25};
  static constexpr std::uint16_t qwertyV = 9;
  // The Insert key's position (the Help key of Mac keyboards).
  static constexpr std::uint16_t insertKey = 0x72;
  static constexpr std::uint64_t commandFlags = 0x100008;

  // `hostMenu` may be null (no menu step). Without `layoutName` no layout name is known.
  PasteKeyResolver(std::shared_ptr<const HostPasteMenuReading> hostMenu, KeyCodeLookup keyCode,
                   LayoutName layoutName = {});

  // The paste key for an application; cached per bundle identifier (absent: never cached), but
  // for an answer that may change with the element in focus (a terminal's pane in an editor).
  PasteKey resolve(const std::optional<std::string>& bundleID, std::int32_t pid);
  void forget();

  // A key-code look-up over layouts, tried in order: the layout in use first, then the Latin
  // layout the desktop's shortcuts fall back to. A character counts only on an unshifted key.
  // `tables` is asked on every look-up.
  static KeyCodeLookup keyCodeIn(std::function<std::vector<layout::LayoutTable>()> tables);
  // Menu-item modifiers to event flags: command (with its left-key bit) unless 0x8, plus shift,
  // option and control.
  static std::uint64_t flags(std::int64_t fromAX) noexcept;

 private:
  // The key, and whether it holds for the whole application.
  std::pair<PasteKey, bool> compute(std::int32_t pid) const;

  std::shared_ptr<const HostPasteMenuReading> hostMenu_;
  KeyCodeLookup keyCode_;
  LayoutName layoutName_;
  std::mutex mutex_;
  std::map<std::string, PasteKey> cache_;
};

struct SyntheticKey {
  std::uint16_t keyCode = 0;
  bool keyDown = true;
  std::uint64_t flags = 0;
  friend bool operator==(const SyntheticKey&, const SyntheticKey&) = default;
};

struct KeyPostingFailure {
  enum class Case : std::uint8_t { cannotCreateEvent, noEventSource };
  Case kind = Case::noEventSource;
  std::uint16_t keyCode = 0;  // cannotCreateEvent

  static KeyPostingFailure cannotCreateEvent(std::uint16_t code) { return {Case::cannotCreateEvent, code}; }
  static KeyPostingFailure noEventSource() { return {Case::noEventSource, 0}; }
  [[nodiscard]] std::string describe() const;
  friend bool operator==(const KeyPostingFailure&, const KeyPostingFailure&) = default;
};

class KeyPosting {
 public:
  virtual ~KeyPosting() = default;
  virtual Result<Ok, KeyPostingFailure> post(const std::vector<SyntheticKey>& keys) = 0;
};

// Posts through a private event source of the desktop whose events carry `signature`. On
// Linux the command modifier of a paste shortcut is the Control key, so the command flag is
// sent as Control unless told otherwise.
class EventSourceKeyPoster final : public KeyPosting {
 public:
  EventSourceKeyPoster(KeyEventPoster& system, std::int64_t signature, bool commandAsControl = true);

  [[nodiscard]] std::int64_t signature() const noexcept { return signature_; }
  // The events for the keys, nothing posted; fails for a key the desktop has no key for.
  [[nodiscard]] Result<std::vector<SyntheticKeyEvent>, KeyPostingFailure> events(
      const std::vector<SyntheticKey>& keys) const;
  Result<Ok, KeyPostingFailure> post(const std::vector<SyntheticKey>& keys) override;

 private:
  KeyEventPoster& system_;
  std::int64_t signature_;
  bool commandAsControl_;
};

// Records the posted keys, or fails with a preset failure.
class InMemoryKeyPosting final : public KeyPosting {
 public:
  Result<Ok, KeyPostingFailure> post(const std::vector<SyntheticKey>& keys) override;
  void failWith(std::optional<KeyPostingFailure> failure);
  [[nodiscard]] std::vector<std::vector<SyntheticKey>> posted() const;
  // Called after each successful post (outside the lock).
  void setOnPost(std::function<void(const std::vector<SyntheticKey>&)> onPost);

 private:
  mutable std::mutex mutex_;
  std::optional<KeyPostingFailure> failure_;
  std::vector<std::vector<SyntheticKey>> posted_;
  std::function<void(const std::vector<SyntheticKey>&)> onPost_;
};

}  // namespace morvelt::clip
