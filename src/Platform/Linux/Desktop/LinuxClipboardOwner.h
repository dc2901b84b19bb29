#pragma once
// The process that owns the X11 CLIPBOARD selection, asked on a connection of its own: the
// selection's owner window, then the process the X server knows for its client (X-Resource),
// else the window's _NET_WM_PID. `describe` tells the application behind an owner window: the
// window's own application id (the desktop id a toolkit publishes, else its WM_CLASS class), else
// that of a window of the same client that the window manager lists, that stands at the top not
// taken in by one yet, or that stands in its frame not listed yet (a toolkit's clipboard window
// is hidden, its application's windows are not), else the name of the client's program (xclip).

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Clipboard/ClipboardOwner.h"
#include "Platform/Clipboard/Pasteboard.h"
#include "Platform/Linux/Desktop/WindowApplication.h"

namespace morvelt::x11 {
class X11Connection;
}

namespace morvelt::linux_desktop {

class LinuxClipboardOwner final : public ClipboardOwner {
 public:
  // Nothing without a display.
  static std::unique_ptr<LinuxClipboardOwner> open(const std::optional<std::string>& display = std::nullopt);
  ~LinuxClipboardOwner() override;
  LinuxClipboardOwner(const LinuxClipboardOwner&) = delete;
  LinuxClipboardOwner& operator=(const LinuxClipboardOwner&) = delete;

  [[nodiscard]] std::optional<std::int32_t> ownerPID() const override;
  // The application behind an owner window; nothing when neither its application nor its
  // process can be told (a window gone already, a remote client without windows). Any thread.
  [[nodiscard]] std::optional<PasteboardOwner> describe(std::uint32_t window) const;
  // The process of the client that made a window (one that asks for the clipboard's contents):
  // the window's _NET_WM_PID, else the server's word, as the application in front is told;
  // nothing when neither tells. Any thread.
  [[nodiscard]] std::optional<std::int32_t> processOf(std::uint32_t window) const;

 private:
  explicit LinuxClipboardOwner(std::unique_ptr<x11::X11Connection> connection);

  mutable std::mutex mutex_;  // one request at a time on the connection
  std::unique_ptr<x11::X11Connection> connection_;
  std::uint32_t clipboardAtom_ = 0;
  std::uint32_t pidAtom_ = 0;
  WindowApplication::Atoms applicationAtoms_;
  std::uint32_t netNameAtom_ = 0;
  std::uint32_t clientListAtom_ = 0;
};

}  // namespace morvelt::linux_desktop
