#pragma once
// Which process holds the clipboard's contents now: on X11 the client that owns the CLIPBOARD
// selection. The capture side asks it whether an application it would refuse a copy for is still
// the one behind the clipboard.

#include <cstdint>
#include <optional>

namespace morvelt {

class ClipboardOwner {
 public:
  virtual ~ClipboardOwner() = default;
  // The owner's process id; nothing when nobody owns the clipboard or its process cannot be
  // told. Any thread.
  [[nodiscard]] virtual std::optional<std::int32_t> ownerPID() const = 0;
};

}  // namespace morvelt
