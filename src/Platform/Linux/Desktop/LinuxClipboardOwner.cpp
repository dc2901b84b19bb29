#include "Platform/Linux/Desktop/LinuxClipboardOwner.h"

#include <xcb/xcb.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "Platform/Base/UniqueCPtr.h"
#include "Platform/Linux/Desktop/ClientProcess.h"
#include "Platform/Linux/Desktop/WindowApplication.h"
#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_desktop {
namespace {

// The name of a local process's program: its executable's file name, else its command name.
std::optional<std::string> programName(std::int32_t pid) {
  const std::filesystem::path process = "/proc/" + std::to_string(pid);
  std::error_code ec;
  const auto executable = std::filesystem::read_symlink(process / "exe", ec);
  if (!ec && !executable.filename().empty()) return executable.filename().string();
  std::ifstream comm(process / "comm");
  std::string name;
  if (std::getline(comm, name) && !name.empty()) return name;
  return std::nullopt;
}

}  // namespace

std::unique_ptr<LinuxClipboardOwner> LinuxClipboardOwner::open(const std::optional<std::string>& display) {
  auto connection = x11::X11Connection::open(x11::displayName(display));
  if (!connection) return nullptr;
  return std::unique_ptr<LinuxClipboardOwner>(new LinuxClipboardOwner(std::move(connection)));
}

LinuxClipboardOwner::LinuxClipboardOwner(std::unique_ptr<x11::X11Connection> connection)
    : connection_(std::move(connection)) {
  clipboardAtom_ = connection_->atom("CLIPBOARD");
  pidAtom_ = connection_->atom("_NET_WM_PID");
  applicationAtoms_ = WindowApplication::Atoms::of(*connection_);
  netNameAtom_ = connection_->atom("_NET_WM_NAME");
  clientListAtom_ = connection_->atom("_NET_CLIENT_LIST");
}

LinuxClipboardOwner::~LinuxClipboardOwner() = default;

std::optional<std::int32_t> LinuxClipboardOwner::ownerPID() const {
  std::lock_guard lock(mutex_);
  if (connection_->broken()) return std::nullopt;
  xcb_connection_t* c = connection_->get();
  const auto owner =
      makeUniqueCPtr(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboardAtom_), nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) return std::nullopt;
  // The owner is often a hidden window without properties: the server's word first.
  return ClientProcess::of(*connection_, owner->owner, pidAtom_, /*serverFirst=*/true);
}

std::optional<std::int32_t> LinuxClipboardOwner::processOf(std::uint32_t window) const {
  std::lock_guard lock(mutex_);
  if (connection_->broken() || window == XCB_WINDOW_NONE) return std::nullopt;
  // In the order the application in front is told (`LinuxFrontApplication`), so that both name a
  // sandboxed application's process alike.
  return ClientProcess::of(*connection_, window, pidAtom_);
}

std::optional<PasteboardOwner> LinuxClipboardOwner::describe(std::uint32_t window) const {
  std::lock_guard lock(mutex_);
  if (connection_->broken() || window == XCB_WINDOW_NONE) return std::nullopt;
  PasteboardOwner owner;
  if (const auto pid = ClientProcess::of(*connection_, window, pidAtom_, /*serverFirst=*/true)) owner.pid = *pid;
  // A window's application id and name, as the application in front is named.
  const auto named = [&](xcb_window_t w) -> std::optional<std::pair<std::string, std::string>> {
    const auto windowClass = connection_->windowClass(w);
    auto id = WindowApplication::id(*connection_, w, applicationAtoms_, windowClass);
    if (!id) return std::nullopt;
    std::string name = windowClass && !windowClass->second.empty() ? windowClass->second : *id;
    return std::pair{std::move(*id), std::move(name)};
  };
  auto application = named(window);
  // The client's windows share the upper bits of their ids: one the window manager lists, else
  // one at the top that no window manager has taken in (yet).
  const std::uint32_t mask = xcb_get_setup(connection_->get())->resource_id_mask;
  const auto sameClient = [&](std::uint32_t other) { return (other & ~mask) == (window & ~mask); };
  if (!application) {
    for (const std::uint32_t listed : connection_->cardinals(connection_->root(), clientListAtom_, XCB_ATOM_WINDOW)) {
      if (sameClient(listed) && (application = named(listed))) break;
    }
  }
  if (!application) {
    xcb_connection_t* c = connection_->get();
    if (const auto tree = makeUniqueCPtr(xcb_query_tree_reply(c, xcb_query_tree(c, connection_->root()), nullptr))) {
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      const int count = xcb_query_tree_children_length(tree.get());
      for (int i = 0; i < count; ++i) {
        if (sameClient(children[i]) && children[i] != window && (application = named(children[i]))) break;
      }
      // One the window manager is taking in: already in its frame, not listed yet (a window
      // shown a moment before its client took the clipboard). The frames are asked all at once.
      if (!application) {
        std::vector<xcb_query_tree_cookie_t> frames;
        frames.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
          if (!sameClient(children[i])) frames.push_back(xcb_query_tree(c, children[i]));
        }
        for (const auto cookie : frames) {
          const auto frame = makeUniqueCPtr(xcb_query_tree_reply(c, cookie, nullptr));
          if (!frame || application) continue;  // every reply is taken
          const xcb_window_t* inside = xcb_query_tree_children(frame.get());
          for (int j = 0; j < xcb_query_tree_children_length(frame.get()); ++j) {
            if (sameClient(inside[j]) && inside[j] != window && (application = named(inside[j]))) break;
          }
        }
      }
    }
  }
  if (application) {
    owner.applicationID = std::move(application->first);
    owner.name = std::move(application->second);
  } else if (owner.pid > 0) {
    if (auto program = programName(owner.pid)) {
      owner.applicationID = *program;
      owner.name = *program;
    }
  }
  if (!owner.applicationID && owner.pid <= 0) return std::nullopt;
  return owner;
}

}  // namespace morvelt::linux_desktop
