#pragma once
// The Accessibility requests of AccessibilityReader answered from AT-SPI2: the focused element
// (of the active window's process: the focus watcher's, confirmed by its state, else a bounded
// walk of its active windows), its process, its role in the Mac vocabulary, its selection and
// text. Every request carries its own time-out; a time-out is cannotComplete (-25204). Offsets
// are converted between the toolkit's units (characters, or UTF-16 units for Qt) and UTF-16.
// Password fields are never read: every text request on one fails.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "Platform/Accessibility/AccessibilityReader.h"
#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"

namespace morvelt::atspi {

// The Mac role name of an AT-SPI role and state: text fields and areas, secure text fields
// for password text, combo boxes, web areas, and "AXUnknown" for the rest.
std::string macRole(std::uint32_t role, const AtspiStates& states);
// AT-SPI's own name of a role ("entry", "password text", "push button").
std::string roleName(std::uint32_t role);

class LinuxAccessibilityReader final : public AccessibilityReader {
 public:
  struct Options {
    // The bus and focus watcher to use; connected on first use when absent.
    std::shared_ptr<AtspiBus> bus;
    std::shared_ptr<AtspiFocusWatcher> focus;
    // The process of the window that has the keyboard (the desktop's active window), used for
    // "AXFocusedApplication" and as the owner of the focused element when no application is
    // named (the focused states of background applications are not the focus); nothing when
    // unknown (then every application is searched).
    std::function<std::optional<std::int32_t>()> activeWindowPID;
  };

  LinuxAccessibilityReader();
  explicit LinuxAccessibilityReader(Options options);
  ~LinuxAccessibilityReader() override;
  LinuxAccessibilityReader(const LinuxAccessibilityReader&) = delete;
  LinuxAccessibilityReader& operator=(const LinuxAccessibilityReader&) = delete;

  [[nodiscard]] bool isProcessTrusted() const override;
  AXResult<AXElement> focusedElement(std::optional<std::int32_t> applicationPID, float timeout) override;
  AXResult<std::int32_t> focusedApplicationPID(float timeout) override;
  AXResult<std::int32_t> pid(const AXElement& element) override;
  AXResult<std::string> role(const AXElement& element, float timeout) override;
  AXResult<std::string> desktopRole(const AXElement& element, float timeout) override;
  AXResult<AXRange> selectedRange(const AXElement& element, float timeout) override;
  AXResult<std::string> selectedText(const AXElement& element, float timeout) override;
  AXResult<std::string> stringForRange(const AXElement& element, AXRange range, float timeout) override;
  // Once a full read of the element converted its offsets (and found it no password field):
  // the selection or caret, and the text from a point some way before it, in three requests
  // where a full read asks six; GTK's offsets, which count characters, converted from that point
  // on (`Anchor`).
  AXResult<std::pair<AXRange, std::string>> selectedRangeAndText(const AXElement& element, float timeout) override;
  // Qt counts in UTF-16 units: its field's role, selection or caret and the text before the
  // caret in one pass, the role asked once.
  AXResult<AXCaretText> selectionAndTextBefore(const AXElement& element, std::int64_t span, float timeout,
                                               std::int64_t afterSpan = 0) override;

  // The bus a request uses from start to end (the one held may close and be replaced meanwhile):
  // the one given, else connected on first use and again at most every 2 seconds; null without.
  std::shared_ptr<AtspiBus> bus() const;

 private:
  // A text object that may be read: not a password field. Its role in `role` when asked.
  static AXResult<AtspiObject> readable(AtspiBus& bus, const AXElement& element, std::uint64_t deadlineNS,
                                        std::uint32_t* role = nullptr);

  // Whether `object` has the focus and takes text (editable, or a terminal's screen).
  static bool focusedText(AtspiBus& bus, const AtspiObject& object, std::uint64_t deadlineNS);

  // Goes on with a search of `application` that ran out of the caller's time, on a thread of its
  // own for at most `searchGoesOn`; what it finds is remembered (found_) for the next request.
  // One at a time.
  void searchOn(std::shared_ptr<AtspiBus> bus, const AtspiObject& application);

  // Where an element's characters and UTF-16 units were last counted from its start: a point
  // `anchorBefore` characters before the selection a full read found. The text before it stays
  // as it is while keys go to the element one at a time (the user's are held), so that a read
  // of the element again converts its offsets from there, not from the start of its text.
  struct Anchor {
    std::string identity;
    std::int32_t characters = 0;  // the toolkit's offset (for Qt, its own UTF-16 units: 0)
    std::int64_t units = 0;       // the same point in UTF-16 units
  };
  static constexpr std::int32_t anchorBefore = 256;
  void anchorAt(const AXElement& element, std::string_view prefix, std::int32_t start);
  std::optional<Anchor> anchorOf(const AXElement& element) const;

  Options options_;
  mutable std::mutex mutex_;
  mutable std::shared_ptr<AtspiBus> bus_;
  mutable std::uint64_t lastAttemptNS_ = 0;
  // The element last found with the focus by searching its application (toolkits that tell of no
  // focus change, GTK 4's): asked first, as the focus mostly stays where it was.
  std::mutex foundMutex_;
  std::optional<AtspiObject> found_;
  // A search gone on past its request (GTK 4 answers no search in one request, and on a busy
  // desktop its tree takes longer than a word's wait): joined before the next and at the end.
  std::thread search_;
  bool searching_ = false;  // under foundMutex_
  mutable std::mutex anchorMutex_;
  std::optional<Anchor> anchor_;
  static constexpr std::uint64_t searchGoesOn = 1'000'000'000;
};

}  // namespace morvelt::atspi
