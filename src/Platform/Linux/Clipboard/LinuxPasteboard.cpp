#include "Platform/Linux/Clipboard/LinuxPasteboard.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "Platform/Base/ObserverList.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Base/WakeSignal.h"
#include "Platform/Linux/Clipboard/X11Clipboard.h"
#include "Platform/Linux/X11/X11Connection.h"

namespace morvelt::linux_clipboard {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t incrChunk = 256 * 1024;

using Event = UniqueCPtr<xcb_generic_event_t>;

std::string latin1FromUTF8(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = unicode::decodeNext(text, pos);
    out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  }
  return out;
}

std::string utf8FromLatin1(std::string_view text) {
  std::string out;
  for (unsigned char c : text) unicode::appendUtf8(out, c);
  return out;
}

// text/x-moz-url: UTF-16 "address\ntitle"; the address.
std::optional<std::string> mozURL(const PasteboardBytes& bytes) {
  std::u16string units;
  std::size_t i = 0;
  bool bigEndian = false;
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) bigEndian = true;
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || bigEndian)) i = 2;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = bigEndian ? static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1])
                                    : static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == u'\n' || unit == u'\r' || unit == 0) break;
    units.push_back(unit);
  }
  if (units.empty()) return std::nullopt;
  return unicode::toUtf8(units);
}

bool isFileURL(std::string_view uri) { return uri.size() >= 5 && std::string_view(uri).substr(0, 5) == "file:"; }

struct Content {
  std::vector<std::pair<xcb_atom_t, std::shared_ptr<const PasteboardBytes>>> targets;
  std::vector<PasteboardWriteItem> items;  // as written, each with the marker pair
};

struct IncrSend {
  xcb_window_t requestor = 0;
  xcb_atom_t property = 0;
  xcb_atom_t type = 0;
  std::shared_ptr<const PasteboardBytes> data;
  std::size_t offset = 0;
  Clock::time_point lastActivity;
};

struct Command {
  std::shared_ptr<const Content> content;  // own the selection with this
  std::promise<std::int64_t> reply;
};

struct Listing {
  std::int64_t count = -1;
  // False when another client owns the selection but its TARGETS did not come (a busy or
  // hung owner): the same change is listed again a few times before the empty list stands.
  bool answered = true;
  bool own = false;
  xcb_window_t ownerWindow = XCB_WINDOW_NONE;  // another owner's, as the server named it
  std::shared_ptr<const Content> content;      // own
  std::vector<std::string> targets;            // another owner's targets, in its order
  std::vector<std::string> uris;               // its text/uri-list, when offered
  std::vector<std::vector<std::string>> itemTypes;
};

}  // namespace

struct LinuxPasteboard::Impl : std::enable_shared_from_this<LinuxPasteboard::Impl> {
  Options options;
  xcb_atom_t selection = 0, targetsAtom = 0, timestampAtom = 0, multipleAtom = 0, incrAtom = 0, atomPairAtom = 0,
             propertyAtom = 0, stampAtom = 0;

  // The serving side.
  std::unique_ptr<x11::X11Connection> serverConnection;
  xcb_connection_t* server = nullptr;  // serverConnection's
  xcb_window_t serverWindow = 0;
  bool xfixes = false;  // without it, reading the count asks the server (probe)
  std::uint8_t xfixesEvent = 0;
  WakeSignal wakeSignal;
  // Woken with every change of the count, so that a read of the old owner's data stops, and when
  // reads are interrupted.
  WakeSignal readerWake;
  // Live registrations of `interruptReads`: while there is one, reads give nothing at once.
  std::atomic<int> interrupting{0};
  // Requests for our own contents' data answered (a paste elsewhere is one).
  std::atomic<std::int64_t> dataRequests{0};
  // Of those, the ones of each requesting window's process, and the ones whose process was not
  // told (they count for every process).
  std::mutex servedMutex;
  std::map<std::int32_t, std::int64_t> servedTo;
  std::int64_t servedToUnknown = 0;
  ObserverList<PasteboardChange> observers;
  std::thread thread;
  std::atomic<bool> stopping{false};
  // The count of the contents that stood when the pasteboard opened; every later count was
  // told by a notice (or is one of our writes).
  static constexpr std::int64_t initialCount = 0;
  std::atomic<std::int64_t> count{initialCount};
  mutable std::mutex mutex;  // commands, owned, content, ownTimestamps
  std::deque<Command> commands;
  bool owned = false;
  xcb_timestamp_t ownTimestamp = 0;
  std::deque<xcb_timestamp_t> ownTimestamps;  // our recent SetSelectionOwner times
  // The owner window the newest notice named, and the count it moved to.
  std::pair<std::int64_t, xcb_window_t> noticedOwner{-1, XCB_WINDOW_NONE};
  std::shared_ptr<const Content> content;
  std::vector<IncrSend> sends;  // server thread only
  std::deque<Event> deferred;   // server thread only

  // The owners the change notices named, as `describeOwner` told them (newest last).
  struct Described {
    std::int64_t count = 0;
    std::optional<PasteboardOwner> owner;
  };
  mutable std::mutex ownerMutex;
  mutable std::condition_variable ownerDescribed;
  std::deque<Described> described;

  // The reading side.
  mutable std::mutex readMutex;
  std::unique_ptr<x11::X11Connection> readerConnection;
  xcb_connection_t* reader = nullptr;  // readerConnection's
  xcb_window_t readWindow = 0;
  std::shared_ptr<const Listing> listing;
  int listingAttempts = 0;  // listings made for `listing->count`
  struct Fetched {
    std::optional<PasteboardBytes> data;
    PasteboardReadFailure failure = PasteboardReadFailure::none;
  };
  std::map<std::string, Fetched> dataCache;  // the listing's, by target
  // Why the newest fetch gave nothing, and the newest data read of another owner's contents.
  PasteboardReadFailure fetchFailure = PasteboardReadFailure::none;
  std::atomic<PasteboardReadFailure> dataFailure{PasteboardReadFailure::none};
  // Read windows a transfer was given up on: an owner may still write to them until it loses
  // the clipboard (a window gone under it would fail it), so they go once the owner changes.
  std::vector<xcb_window_t> retiredWindows;

  // The offer (TARGETS) of a new owner is asked for on the serving thread the moment its notice
  // comes, on the reader connection, to a new window for each change (a late answer to an
  // older request never matches); the listing then only takes the answer. The last few windows
  // stay, so an owner answering late writes to a window that still exists.
  xcb_atom_t offerProperty = XCB_ATOM_NONE;
  struct OfferAsked {
    std::int64_t count = -1;
    xcb_window_t window = XCB_WINDOW_NONE;
  };
  OfferAsked offerAsked;                  // under mutex
  std::deque<xcb_window_t> offerWindows;  // serving thread only
  // Answers to the offer requests that came while the reader waited for something else.
  std::deque<Event> offerAnswers;  // reader side only
  std::unordered_map<xcb_atom_t, std::string> atomNames;
  std::unordered_map<std::string, xcb_atom_t> nameAtoms;
  // Without XFixes: the owner and its TIMESTAMP as the last reading of the count found them.
  xcb_window_t probedOwner = XCB_WINDOW_NONE;
  std::optional<std::uint32_t> probedStamp;
  bool probedStampAnswers = false;

  ~Impl() {
    if (thread.joinable()) {
      stopping = true;
      wake();
      thread.join();
    }
  }

  void wake() const { wakeSignal.wake(); }

  // The count moved to `now` (`empty`: nobody owns the clipboard now, or it holds nothing): a
  // read of the old owner stops, observers hear of it.
  void changed(std::int64_t now, bool empty) {
    readerWake.wake();
    observers.notify(PasteboardChange{now, empty});
  }

  bool setUp() {
    // An empty name means $DISPLAY.
    const std::string display = options.display.empty() ? x11::displayName(std::nullopt) : options.display;
    serverConnection = x11::X11Connection::open(display);
    readerConnection = x11::X11Connection::open(display);
    if (!serverConnection || !readerConnection) return false;
    server = serverConnection->get();
    reader = readerConnection->get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(server, &xcb_xfixes_id);
    xfixes = options.changeNotices && extension && extension->present &&
             makeUniqueCPtr(xcb_xfixes_query_version_reply(server, xcb_xfixes_query_version(server, 5, 0), nullptr));
    if (xfixes) xfixesEvent = extension->first_event;

    x11::X11Connection& c = *serverConnection;
    selection = c.atom(options.selection);
    targetsAtom = c.atom("TARGETS");
    timestampAtom = c.atom("TIMESTAMP");
    multipleAtom = c.atom("MULTIPLE");
    incrAtom = c.atom("INCR");
    atomPairAtom = c.atom("ATOM_PAIR");
    propertyAtom = c.atom("MORVELT_SELECTION");
    stampAtom = c.atom("MORVELT_TIMESTAMP");
    if (selection == XCB_ATOM_NONE || targetsAtom == XCB_ATOM_NONE) return false;

    serverWindow = c.createInputWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
    if (xfixes) {
      xcb_xfixes_select_selection_input(server, serverWindow, selection,
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    readWindow = readerConnection->createInputWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
    offerProperty = readerConnection->atom("MORVELT_OFFER");
    xcb_flush(server);
    xcb_flush(reader);
    if (!wakeSignal.open() || !readerWake.open()) return false;
    thread = std::thread([this] { serve(); });
    return true;
  }

  // ------------------------------------------------------------------------------------------
  // Serving (its own thread)

  void serve() {
    const int fd = xcb_get_file_descriptor(server);
    while (!stopping) {
      bool worked = false;
      while (!deferred.empty()) {
        const Event ev = std::move(deferred.front());
        deferred.pop_front();
        handle(ev.get());
        worked = true;
      }
      while (const auto ev = makeUniqueCPtr(xcb_poll_for_event(server))) {
        handle(ev.get());
        worked = true;
      }
      std::deque<Command> pending;
      {
        std::lock_guard lock(mutex);
        pending.swap(commands);
      }
      for (auto& command : pending) {
        command.reply.set_value(own(command.content));
        worked = true;
      }
      expireSends();
      xcb_flush(server);
      if (xcb_connection_has_error(server)) break;
      if (worked) continue;
      pollfd fds[2] = {{fd, POLLIN, 0}, {wakeSignal.fd(), POLLIN, 0}};
      (void)::poll(fds, 2, 1000);
      if (fds[1].revents & POLLIN) wakeSignal.drain();
    }
    // Answer whoever still waits.
    std::lock_guard lock(mutex);
    for (auto& command : commands) command.reply.set_value(count.load());
    commands.clear();
  }

  // Waits for our window's property stamp: the server time that ownership is taken at.
  std::optional<xcb_timestamp_t> serverTime() {
    xcb_change_property(server, XCB_PROP_MODE_APPEND, serverWindow, stampAtom, XCB_ATOM_INTEGER, 8, 0, nullptr);
    xcb_flush(server);
    const auto deadline = Clock::now() + options.replyTimeout;
    const int fd = xcb_get_file_descriptor(server);
    while (Clock::now() < deadline) {
      while (auto ev = makeUniqueCPtr(xcb_poll_for_event(server))) {
        if ((ev->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
          auto* property = reinterpret_cast<xcb_property_notify_event_t*>(ev.get());
          if (property->window == serverWindow && property->atom == stampAtom) return property->time;
        }
        deferred.push_back(std::move(ev));
      }
      if (xcb_connection_has_error(server)) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd pfd{fd, POLLIN, 0};
      (void)::poll(&pfd, 1, static_cast<int>(std::max<long long>(1, left)));
    }
    return std::nullopt;
  }

  std::int64_t own(const std::shared_ptr<const Content>& newContent) {
    const auto time = serverTime();
    if (!time) return count.load();
    xcb_set_selection_owner(server, serverWindow, selection, *time);
    const auto reply =
        makeUniqueCPtr(xcb_get_selection_owner_reply(server, xcb_get_selection_owner(server, selection), nullptr));
    if (!reply || reply->owner != serverWindow) return count.load();
    std::int64_t now = 0;
    {
      std::lock_guard lock(mutex);
      owned = true;
      ownTimestamp = *time;
      ownTimestamps.push_back(*time);
      if (ownTimestamps.size() > 16) ownTimestamps.pop_front();
      content = newContent;
      now = ++count;
    }
    changed(now, newContent->items.empty());
    return now;
  }

  // Server times wrap around every 49.7 days: `a` is before `b` when it lies less than half
  // that span behind it.
  static bool before(xcb_timestamp_t a, xcb_timestamp_t b) { return static_cast<std::int32_t>(a - b) < 0; }

  void handle(xcb_generic_event_t* ev) {
    const std::uint8_t type = ev->response_type & 0x7F;
    if (xfixes && type == xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
      auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(ev);
      if (notify->selection != selection) return;
      std::int64_t now = 0;
      {
        std::lock_guard lock(mutex);
        const bool ours = notify->owner == serverWindow &&
                          std::find(ownTimestamps.begin(), ownTimestamps.end(), notify->selection_timestamp) !=
                              ownTimestamps.end();
        if (ours) return;
        // A notice of an owner set before our newest write was read late: that owner is
        // gone already, and the clipboard is ours.
        if (owned && notify->owner != serverWindow && before(notify->selection_timestamp, ownTimestamp)) return;
        if (notify->owner != serverWindow) {
          owned = false;
          content.reset();
        }
        now = ++count;
        noticedOwner = {now, notify->owner};
      }
      // Before anything else: the new owner is asked for what it offers at once.
      if (notify->owner != XCB_WINDOW_NONE && notify->owner != serverWindow) askOffer(now);
      changed(now, notify->owner == XCB_WINDOW_NONE);
      // Described beside the reading the notice started, while the owner is surely there.
      if (options.describeOwner) describe(now, notify->owner);
    } else if (type == XCB_SELECTION_REQUEST) {
      answer(*reinterpret_cast<xcb_selection_request_event_t*>(ev));
    } else if (type == XCB_SELECTION_CLEAR) {
      auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(ev);
      if (clear->selection != selection) return;
      std::lock_guard lock(mutex);
      // A clear of an ownership we took again since: the newer one stands.
      if (before(clear->time, ownTimestamp)) return;
      owned = false;
      content.reset();
    } else if (type == XCB_PROPERTY_NOTIFY) {
      auto* property = reinterpret_cast<xcb_property_notify_event_t*>(ev);
      if (property->state == XCB_PROPERTY_DELETE) continueSend(property->window, property->atom);
    }
  }

  // Asks the owner of `change` for its TARGETS (serving thread; a request on the reader
  // connection, which the reading side alone reads from).
  void askOffer(std::int64_t change) {
    const xcb_window_t window = xcb_generate_id(reader);
    xcb_create_window(reader, XCB_COPY_FROM_PARENT, window, readerConnection->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(reader, window, selection, targetsAtom, offerProperty, XCB_CURRENT_TIME);
    offerWindows.push_back(window);
    while (offerWindows.size() > 4) {
      xcb_destroy_window(reader, offerWindows.front());
      offerWindows.pop_front();
    }
    xcb_flush(reader);
    std::lock_guard lock(mutex);
    offerAsked = {change, window};
  }

  void describe(std::int64_t change, xcb_window_t window) {
    std::optional<PasteboardOwner> owner;
    if (window != XCB_WINDOW_NONE && window != serverWindow) owner = options.describeOwner(window);
    {
      std::lock_guard lock(ownerMutex);
      described.push_back({change, std::move(owner)});
      if (described.size() > 16) described.pop_front();
    }
    ownerDescribed.notify_all();
  }

  // The owner of the listed change; waits (at most the reply time, and not while reads are
  // interrupted) for the description its notice started, and says when it has not come yet.
  PasteboardOwnership ownershipOf() {
    std::shared_ptr<const Listing> listed;
    {
      std::lock_guard lock(readMutex);
      listed = listing;
    }
    if (!listed || listed->own || !options.describeOwner) return {};
    // Nobody owns the clipboard: there is nobody to describe, and no description to wait for.
    if (listed->ownerWindow == XCB_WINDOW_NONE || listed->ownerWindow == serverWindow) return {};
    // Without notices, and for the contents that stood before the pasteboard opened (no notice
    // named their owner, so no description of it is coming), the owner is described now.
    if (!xfixes || listed->count == initialCount) return {options.describeOwner(listed->ownerWindow), false};
    std::unique_lock lock(ownerMutex);
    PasteboardOwnership found;
    bool known = false;
    ownerDescribed.wait_for(lock, options.replyTimeout, [&] {
      for (const auto& entry : described) {
        if (entry.count == listed->count) {
          found.owner = entry.owner;
          known = true;
          return true;
        }
      }
      // A newer change was described already: this one's description is not coming (its owner
      // is gone, and its contents with it).
      known = !described.empty() && described.back().count > listed->count;
      return known || interrupting.load() > 0;
    });
    // Not told in time, or no longer waited for: not known yet.
    found.pending = !known;
    return found;
  }

  Registration interrupt() {
    ++interrupting;
    readerWake.wake();
    {
      // Taken so that a waiting reader sees the count before it sleeps again.
      std::lock_guard lock(ownerMutex);
    }
    ownerDescribed.notify_all();
    return Registration([self = shared_from_this()] { --self->interrupting; });
  }

  void answer(const xcb_selection_request_event_t& request) {
    std::shared_ptr<const Content> served;
    xcb_timestamp_t since = 0;
    {
      std::lock_guard lock(mutex);
      if (owned && request.selection == selection) {
        served = content;
        since = ownTimestamp;
      }
    }
    // Obsolete clients name no property: the target is the property then.
    const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    bool ok = false;
    if (served && (request.time == XCB_CURRENT_TIME || request.time >= since)) {
      ok = convert(*served, since, request.requestor, request.target, property);
    }
    // Asked for the data itself, not for what is offered: someone pastes it.
    if (ok && request.target != targetsAtom && request.target != timestampAtom) {
      // The process behind the window the request names: the client that reads.
      const auto by = options.requestorProcess ? options.requestorProcess(request.requestor) : std::nullopt;
      {
        std::lock_guard lock(servedMutex);
        if (by) {
          ++servedTo[*by];
        } else {
          ++servedToUnknown;
        }
      }
      ++dataRequests;
    }
    serverConnection->answerSelectionRequest(request, ok ? property : xcb_atom_t{XCB_ATOM_NONE});
  }

  bool convert(const Content& served, xcb_timestamp_t since, xcb_window_t requestor, xcb_atom_t target,
               xcb_atom_t property) {
    if (target == targetsAtom) {
      std::vector<xcb_atom_t> atoms{targetsAtom, timestampAtom, multipleAtom};
      for (const auto& [atom, data] : served.targets) atoms.push_back(atom);
      xcb_change_property(server, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<std::uint32_t>(atoms.size()), atoms.data());
      return true;
    }
    if (target == timestampAtom) {
      xcb_change_property(server, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &since);
      return true;
    }
    if (target == multipleAtom) {
      const auto reply = serverConnection->propertyReply(requestor, property, 4096, atomPairAtom);
      if (!reply || reply->format != 32) return false;
      auto* pairs = static_cast<xcb_atom_t*>(xcb_get_property_value(reply.get()));
      const int n = xcb_get_property_value_length(reply.get()) / 4;
      std::vector<xcb_atom_t> answered(pairs, pairs + n);
      for (int i = 0; i + 1 < n; i += 2) {
        if (answered[static_cast<std::size_t>(i)] == multipleAtom ||
            !convert(served, since, requestor, answered[static_cast<std::size_t>(i)],
                     answered[static_cast<std::size_t>(i + 1)])) {
          answered[static_cast<std::size_t>(i + 1)] = XCB_ATOM_NONE;
        }
      }
      xcb_change_property(server, XCB_PROP_MODE_REPLACE, requestor, property, atomPairAtom, 32,
                          static_cast<std::uint32_t>(answered.size()), answered.data());
      return true;
    }
    for (const auto& [atom, data] : served.targets) {
      if (atom != target) continue;
      if (data->size() > incrChunk) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(server, requestor, XCB_CW_EVENT_MASK, &mask);
        const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(data->size(), UINT32_MAX));
        xcb_change_property(server, XCB_PROP_MODE_REPLACE, requestor, property, incrAtom, 32, 1, &size);
        std::erase_if(sends, [&](const IncrSend& s) { return s.requestor == requestor && s.property == property; });
        sends.push_back({requestor, property, target, data, 0, Clock::now()});
      } else {
        xcb_change_property(server, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                            static_cast<std::uint32_t>(data->size()), data->data());
      }
      return true;
    }
    return false;
  }

  void continueSend(xcb_window_t window, xcb_atom_t property) {
    for (auto it = sends.begin(); it != sends.end(); ++it) {
      if (it->requestor != window || it->property != property) continue;
      const std::size_t left = it->data->size() - it->offset;
      const std::size_t chunk = std::min(left, incrChunk);
      xcb_change_property(server, XCB_PROP_MODE_REPLACE, window, property, it->type, 8,
                          static_cast<std::uint32_t>(chunk), it->data->data() + it->offset);
      it->offset += chunk;
      it->lastActivity = Clock::now();
      if (chunk == 0) {
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(server, window, XCB_CW_EVENT_MASK, &none);
        sends.erase(it);
      }
      xcb_flush(server);
      return;
    }
  }

  void expireSends() {
    const auto now = Clock::now();
    std::erase_if(sends, [&](const IncrSend& s) { return now - s.lastActivity > std::chrono::seconds(5); });
  }

  std::int64_t request(std::shared_ptr<const Content> newContent) {
    std::future<std::int64_t> result;
    {
      std::lock_guard lock(mutex);
      if (stopping) return count.load();
      commands.push_back({std::move(newContent), {}});
      result = commands.back().reply.get_future();
    }
    wake();
    if (result.wait_for(options.replyTimeout * 3) != std::future_status::ready) return count.load();
    return result.get();
  }

  // ------------------------------------------------------------------------------------------
  // Reading (callers' threads, under readMutex)

  std::string atomName(xcb_atom_t atom) {
    if (auto found = atomNames.find(atom); found != atomNames.end()) return found->second;
    std::string name = readerConnection->atomName(atom);
    atomNames.emplace(atom, name);
    return name;
  }

  xcb_atom_t atomOf(const std::string& name) {
    if (auto found = nameAtoms.find(name); found != nameAtoms.end()) return found->second;
    const xcb_atom_t atom = readerConnection->atom(name);
    nameAtoms.emplace(name, atom);
    return atom;
  }

  // The next event on the reader connection that `match` accepts, within the deadline; nothing
  // as soon as the count has moved from `since` (whatever the old owner still sends is of no
  // use, and the new owner is waiting to be read) or reads are interrupted.
  Event awaitReader(Clock::time_point deadline, std::int64_t since,
                    const std::function<bool(xcb_generic_event_t*)>& match) {
    const int fd = xcb_get_file_descriptor(reader);
    for (auto it = offerAnswers.begin(); it != offerAnswers.end(); ++it) {
      if (!match(it->get())) continue;
      Event found = std::move(*it);
      offerAnswers.erase(it);
      return found;
    }
    while (true) {
      while (auto ev = makeUniqueCPtr(xcb_poll_for_event(reader))) {
        if (match(ev.get())) return ev;
        keepOfferAnswer(std::move(ev));
      }
      if (xcb_connection_has_error(reader) || count.load() != since || interrupting.load() > 0) return nullptr;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return nullptr;
      pollfd fds[2] = {{fd, POLLIN, 0}, {readerWake.fd(), POLLIN, 0}};
      (void)::poll(fds, 2, static_cast<int>(left));
      if (fds[1].revents & POLLIN) readerWake.drain();
    }
  }

  // An answer to an offer request, kept for the listing that takes it (the newest few).
  void keepOfferAnswer(Event ev) {
    if ((ev->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return;
    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(ev.get());
    if (n->target != targetsAtom || (n->property != offerProperty && n->property != XCB_ATOM_NONE)) return;
    offerAnswers.push_back(std::move(ev));
    while (offerAnswers.size() > 8) offerAnswers.pop_front();
  }

  // The offer of `change`: the answer to the request the notice made, else asked now.
  std::optional<PasteboardBytes> offerOf(std::int64_t change) {
    OfferAsked asked;
    {
      std::lock_guard lock(mutex);
      asked = offerAsked;
      // Taken once: a listing made again for the same change asks again.
      if (asked.count == change) offerAsked = {};
    }
    if (asked.count != change) return fetch(targetsAtom);
    fetchFailure = PasteboardReadFailure::none;
    if (interrupting.load() > 0) {
      fetchFailure = PasteboardReadFailure::interrupted;
      return std::nullopt;
    }
    const Event ev = awaitReader(Clock::now() + options.replyTimeout, change, [&](xcb_generic_event_t* e) {
      if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
      auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
      return n->requestor == asked.window && n->selection == selection && n->target == targetsAtom;
    });
    if (!ev) {
      if (interrupting.load() > 0) fetchFailure = PasteboardReadFailure::interrupted;
      else if (count.load() == change) fetchFailure = PasteboardReadFailure::notInTime;
      return std::nullopt;
    }
    if (reinterpret_cast<xcb_selection_notify_event_t*>(ev.get())->property == XCB_ATOM_NONE) return std::nullopt;
    const auto reply = readerConnection->propertyReply(asked.window, offerProperty, UINT32_MAX,
                                                       XCB_GET_PROPERTY_TYPE_ANY, true);
    // A list of targets in parts is no offer anyone makes: asked again the usual way.
    if (!reply || reply->type == incrAtom) return fetch(targetsAtom);
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
    return PasteboardBytes(data, data + xcb_get_property_value_length(reply.get()));
  }

  // After a time-out a late answer could still arrive: a new window never receives it. The old
  // one stays until the owner changes (an owner writing to a window gone under it would fail).
  void freshReadWindow() {
    retiredWindows.push_back(readWindow);
    if (retiredWindows.size() > 8) {
      xcb_destroy_window(reader, retiredWindows.front());
      retiredWindows.erase(retiredWindows.begin());
    }
    readWindow = readerConnection->createInputWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_flush(reader);
  }

  void dropRetiredWindows() {
    for (const xcb_window_t window : retiredWindows) xcb_destroy_window(reader, window);
    retiredWindows.clear();
  }

  // The transfer property of the read window, whole, deleted as it is read (which asks an
  // incremental owner for its next chunk).
  UniqueCPtr<xcb_get_property_reply_t> readProperty() {
    return readerConnection->propertyReply(readWindow, propertyAtom, UINT32_MAX, XCB_GET_PROPERTY_TYPE_ANY, true);
  }

  // The owner's data for a target. Nothing when it does not answer within `timeout` (the reply
  // timeout when zero), and nothing once the owner changes while it is read: a transfer that
  // still trickles from an owner that lost the clipboard is dropped. A transfer in parts goes on
  // for as long as each part comes within the reply timeout, up to `maxBytes`. Why it gave
  // nothing is left in `fetchFailure`.
  std::optional<PasteboardBytes> fetch(xcb_atom_t target, std::chrono::milliseconds timeout = {}) {
    fetchFailure = PasteboardReadFailure::none;
    if (xcb_connection_has_error(reader)) return std::nullopt;
    if (interrupting.load() > 0) {
      fetchFailure = PasteboardReadFailure::interrupted;
      return std::nullopt;
    }
    while (auto ev = makeUniqueCPtr(xcb_poll_for_event(reader))) keepOfferAnswer(std::move(ev));
    const std::int64_t since = count.load();
    // Waited for in vain while the owner stayed: not in time (an owner that changed is no
    // failure of the read), unless the reader stopped waiting.
    const auto missed = [&] {
      if (interrupting.load() > 0) {
        fetchFailure = PasteboardReadFailure::interrupted;
      } else if (count.load() == since && !xcb_connection_has_error(reader)) {
        fetchFailure = PasteboardReadFailure::notInTime;
      }
      freshReadWindow();
      return std::nullopt;
    };
    xcb_delete_property(reader, readWindow, propertyAtom);
    xcb_convert_selection(reader, readWindow, selection, target, propertyAtom, XCB_CURRENT_TIME);
    xcb_flush(reader);
    const auto started = Clock::now();
    if (timeout.count() <= 0) timeout = options.replyTimeout;
    const Event ev = awaitReader(started + timeout, since, [&](xcb_generic_event_t* e) {
      if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
      auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
      return n->requestor == readWindow && n->selection == selection && n->target == target;
    });
    if (!ev) return missed();
    if (reinterpret_cast<xcb_selection_notify_event_t*>(ev.get())->property == XCB_ATOM_NONE) return std::nullopt;

    const auto reply = readProperty();
    if (!reply) return std::nullopt;
    if (reply->type != incrAtom) {
      const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.get()));
      const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
      if (length > options.maxBytes) {
        fetchFailure = PasteboardReadFailure::tooLarge;
        return std::nullopt;
      }
      return PasteboardBytes(data, data + length);
    }
    // Incremental: each chunk replaces the (deleted) property; an empty one ends it. The owner
    // announces at least the size it will send: more than is read ends it before it starts.
    if (reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4) {
      std::uint32_t announced = 0;
      std::memcpy(&announced, xcb_get_property_value(reply.get()), 4);
      if (announced > options.maxBytes) {
        fetchFailure = PasteboardReadFailure::tooLarge;
        freshReadWindow();
        return std::nullopt;
      }
    }
    xcb_flush(reader);
    PasteboardBytes all;
    while (true) {
      const Event notify = awaitReader(Clock::now() + options.replyTimeout, since, [&](xcb_generic_event_t* e) {
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        return p->window == readWindow && p->atom == propertyAtom && p->state == XCB_PROPERTY_NEW_VALUE;
      });
      if (!notify) return missed();
      const auto chunk = readProperty();
      xcb_flush(reader);
      if (!chunk) return std::nullopt;
      const auto length = static_cast<std::size_t>(xcb_get_property_value_length(chunk.get()));
      if (length == 0) return all;
      if (all.size() + length > options.maxBytes) {
        fetchFailure = PasteboardReadFailure::tooLarge;
        freshReadWindow();
        return std::nullopt;
      }
      const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(chunk.get()));
      all.insert(all.end(), data, data + length);
    }
  }

  static constexpr int maxListingAttempts = 4;
  // How long a reading of the count waits for an owner's TIMESTAMP (without XFixes).
  static constexpr std::chrono::milliseconds stampTimeout{200};

  // When the owner took the selection, as it says; nothing when it does not say.
  std::optional<std::uint32_t> ownerStamp() {
    const auto stamp = fetch(timestampAtom, stampTimeout);
    if (!stamp || stamp->size() != 4) return std::nullopt;
    std::uint32_t value = 0;
    std::memcpy(&value, stamp->data(), 4);
    return value;
  }

  // Without XFixes nothing announces a new owner: reading the count asks the server who owns
  // the selection and, while the owner stays the same, when it took the selection (its
  // TIMESTAMP; an owner that refuses it is not asked again, one that was only slow to answer
  // is). A new owner, or the same owner with a newer stamp, moves the count; our own writes
  // move it themselves.
  std::int64_t probe() {
    std::lock_guard lock(readMutex);
    const auto reply =
        makeUniqueCPtr(xcb_get_selection_owner_reply(reader, xcb_get_selection_owner(reader, selection), nullptr));
    if (!reply) return count.load();
    const xcb_window_t owner = reply->owner;
    if (owner == serverWindow) {
      probedOwner = owner;
      return count.load();
    }
    if (owner != probedOwner) {
      probedOwner = owner;
      probedStamp = owner == XCB_WINDOW_NONE ? std::nullopt : ownerStamp();
      probedStampAnswers = probedStamp.has_value() || fetchFailure == PasteboardReadFailure::notInTime ||
                           fetchFailure == PasteboardReadFailure::interrupted;
      return ++count;
    }
    if (owner == XCB_WINDOW_NONE || !probedStampAnswers) return count.load();
    const auto stamp = ownerStamp();
    if (!stamp) {
      if (fetchFailure == PasteboardReadFailure::none && !probedStamp) probedStampAnswers = false;
      return count.load();
    }
    // A stamp first heard after a slow answer may be the owner's first copy or a newer one: it
    // moves the count, as a copy read twice costs less than one never read.
    if (stamp == probedStamp) return count.load();
    probedStamp = stamp;
    return ++count;
  }

  std::shared_ptr<const Listing> currentListing() {
    const std::int64_t now = count.load();
    const bool sameChange = listing && listing->count == now;
    if (sameChange && (listing->answered || listingAttempts >= maxListingAttempts)) return listing;
    listingAttempts = sameChange ? listingAttempts + 1 : 1;
    auto fresh = std::make_shared<Listing>();
    fresh->count = now;
    dataCache.clear();
    if (!sameChange) dropRetiredWindows();
    {
      std::lock_guard lock(mutex);
      if (owned && content) {
        fresh->own = true;
        fresh->content = content;
      }
    }
    if (fresh->own) {
      for (const auto& item : fresh->content->items) {
        std::vector<std::string> types;
        for (const auto& [type, data] : item) types.push_back(type);
        fresh->itemTypes.push_back(std::move(types));
      }
    } else {
      // The owner the change's notice named, without asking the server again.
      std::optional<xcb_window_t> owner;
      {
        std::lock_guard lock(mutex);
        if (xfixes && noticedOwner.first == now) owner = noticedOwner.second;
      }
      if (!owner) {
        const auto reply =
            makeUniqueCPtr(xcb_get_selection_owner_reply(reader, xcb_get_selection_owner(reader, selection), nullptr));
        if (reply) owner = reply->owner;
      }
      if (owner && *owner != XCB_WINDOW_NONE) {
        fresh->ownerWindow = *owner;
        const auto targets = offerOf(now);
        fresh->answered = targets.has_value();
        // A listing the reader stopped waiting for is no attempt: the change is listed afresh.
        if (fetchFailure == PasteboardReadFailure::interrupted) {
          listingAttempts = 0;
          dataFailure = PasteboardReadFailure::interrupted;
        }
        if (targets && targets->size() % 4 == 0) {
          for (std::size_t i = 0; i + 4 <= targets->size(); i += 4) {
            xcb_atom_t atom = 0;
            std::memcpy(&atom, targets->data() + i, 4);
            if (atom == XCB_ATOM_NONE) continue;
            std::string name = atomName(atom);
            if (!name.empty()) fresh->targets.push_back(std::move(name));
          }
        }
        buildItems(*fresh);
      }
    }
    listing = fresh;
    return listing;
  }

  void buildItems(Listing& l) {
    std::vector<std::string> types;
    bool uriList = false;
    for (const auto& target : l.targets) {
      if (target == "text/uri-list") uriList = true;
      if (auto type = X11Clipboard::typeOfTarget(target);
          type && std::find(types.begin(), types.end(), *type) == types.end()) {
        types.push_back(*type);
      }
    }
    if (uriList) {
      if (auto list = fetch(atomOf("text/uri-list"))) {
        l.uris =
            X11Clipboard::uriListEntries(std::string_view(reinterpret_cast<const char*>(list->data()), list->size()));
      }
    }
    if (l.uris.empty()) {
      if (!l.targets.empty()) l.itemTypes.push_back(std::move(types));
      return;
    }
    // One item per address; the first also carries the copy's other types, except its plain
    // texts (the same addresses as text) and a second address form.
    for (std::size_t i = 0; i < l.uris.size(); ++i) {
      std::vector<std::string> itemTypes{isFileURL(l.uris[i]) ? "public.file-url" : "public.url"};
      if (i == 0) {
        for (const auto& type : types) {
          if (type == "public.utf8-plain-text" || type == "public.plain-text" || type == "public.url") continue;
          itemTypes.push_back(type);
        }
      }
      l.itemTypes.push_back(std::move(itemTypes));
    }
  }

  const Fetched& fetchTarget(const std::string& target) {
    if (auto found = dataCache.find(target); found != dataCache.end()) return found->second;
    Fetched fetched;
    fetched.data = fetch(atomOf(target));
    fetched.failure = fetchFailure;
    return dataCache.emplace(target, std::move(fetched)).first->second;
  }

  std::optional<PasteboardBytes> data(std::size_t index, std::string_view type) {
    std::lock_guard lock(readMutex);
    dataFailure = PasteboardReadFailure::none;
    auto l = currentListing();
    if (index >= l->itemTypes.size()) return std::nullopt;
    if (l->own) {
      for (const auto& [t, bytes] : l->content->items[index]) {
        if (t == type) return bytes;
      }
      return std::nullopt;
    }
    const auto& itemTypes = l->itemTypes[index];
    if (std::find(itemTypes.begin(), itemTypes.end(), type) == itemTypes.end()) return std::nullopt;
    if (!l->uris.empty() && (type == "public.file-url" || type == "public.url")) {
      const std::string& uri = l->uris[index];
      return PasteboardBytes(uri.begin(), uri.end());
    }
    // The owner's targets that stand for the type, preferred ones first.
    std::vector<std::string> sources;
    for (const auto& preferred : X11Clipboard::targetsOfType(type)) {
      for (const auto& target : l->targets) {
        if (target == preferred && X11Clipboard::typeOfTarget(target) == type) sources.push_back(target);
      }
    }
    for (const auto& target : l->targets) {
      if (X11Clipboard::typeOfTarget(target) == type &&
          std::find(sources.begin(), sources.end(), target) == sources.end()) {
        sources.push_back(target);
      }
    }
    for (const auto& target : sources) {
      const Fetched& fetched = fetchTarget(target);
      if (!fetched.data) {
        if (fetched.failure != PasteboardReadFailure::none) dataFailure = fetched.failure;
        // A read the reader stopped waiting for is no answer of the owner's: asked again later.
        if (fetched.failure == PasteboardReadFailure::interrupted) {
          dataCache.erase(target);
          return std::nullopt;
        }
        continue;
      }
      const auto& bytes = fetched.data;
      if (target == "STRING") {
        const std::string text =
            utf8FromLatin1(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        return PasteboardBytes(text.begin(), text.end());
      }
      if (target == "text/x-moz-url") {
        if (auto url = mozURL(*bytes)) return PasteboardBytes(url->begin(), url->end());
        continue;
      }
      return bytes;
    }
    return std::nullopt;
  }

  std::shared_ptr<const Content> build(const std::vector<PasteboardWriteItem>& items, std::string_view marker) {
    auto made = std::make_shared<Content>();
    std::set<std::string> offered;
    std::vector<std::pair<std::string, std::shared_ptr<const PasteboardBytes>>> byName;
    auto add = [&](const std::string& target, PasteboardBytes bytes) {
      if (!offered.insert(target).second) return;
      byName.emplace_back(target, std::make_shared<const PasteboardBytes>(std::move(bytes)));
    };
    std::vector<std::string> uris;
    bool files = false;
    for (const auto& item : items) {
      for (const auto& [type, bytes] : item) {
        if (type == "public.file-url" || type == "public.url") {
          uris.emplace_back(bytes.begin(), bytes.end());
          files = files || type == "public.file-url";
          continue;
        }
        for (const auto& target : X11Clipboard::targetsOfType(type)) {
          if (target == "STRING") {
            const std::string latin =
                latin1FromUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            add(target, PasteboardBytes(latin.begin(), latin.end()));
          } else {
            add(target, bytes);
          }
        }
      }
    }
    if (!uris.empty()) {
      std::string list, copied = "copy", text;
      for (const auto& uri : uris) {
        list += uri + "\r\n";
        copied += "\n" + uri;
        text += (text.empty() ? "" : "\n") + uri;
      }
      add("text/uri-list", PasteboardBytes(list.begin(), list.end()));
      if (files) add("x-special/gnome-copied-files", PasteboardBytes(copied.begin(), copied.end()));
      if (!offered.contains("UTF8_STRING")) {
        for (const auto& target : X11Clipboard::targetsOfType("public.utf8-plain-text")) {
          add(target, PasteboardBytes(text.begin(), text.end()));
        }
      }
    }
    if (!items.empty()) add(std::string(X11Clipboard::ownMarkerTarget), PasteboardBytes(marker.begin(), marker.end()));

    std::lock_guard lock(readMutex);  // atomOf uses the reader connection
    for (auto& [name, bytes] : byName) made->targets.emplace_back(atomOf(name), std::move(bytes));
    for (const auto& item : items) {
      PasteboardWriteItem marked = item;
      marked.emplace_back(std::string(pasteboardOwnMarkerType), PasteboardBytes(marker.begin(), marker.end()));
      made->items.push_back(std::move(marked));
    }
    return made;
  }
};

namespace {

class Item final : public PasteboardItemReading {
 public:
  Item(std::shared_ptr<LinuxPasteboard::Impl> impl, std::size_t index, std::vector<std::string> types)
      : impl_(std::move(impl)), index_(index), types_(std::move(types)) {}

  [[nodiscard]] std::vector<std::string> types() const override { return types_; }

  [[nodiscard]] std::optional<std::string> availableType(const std::vector<std::string>& from) const override {
    std::vector<std::string> live;
    {
      std::lock_guard lock(impl_->readMutex);
      auto listing = impl_->currentListing();
      if (index_ >= listing->itemTypes.size()) return std::nullopt;
      live = listing->itemTypes[index_];
    }
    for (const auto& type : from) {
      if (std::find(live.begin(), live.end(), type) != live.end()) return type;
    }
    return std::nullopt;
  }

  [[nodiscard]] std::optional<PasteboardBytes> data(std::string_view forType) const override {
    return impl_->data(index_, forType);
  }

 private:
  std::shared_ptr<LinuxPasteboard::Impl> impl_;
  std::size_t index_;
  std::vector<std::string> types_;
};

}  // namespace

std::unique_ptr<LinuxPasteboard> LinuxPasteboard::open(const Options& options) {
  auto impl = std::make_shared<Impl>();
  impl->options = options;
  if (!impl->setUp()) return nullptr;
  return std::unique_ptr<LinuxPasteboard>(new LinuxPasteboard(std::move(impl)));
}

LinuxPasteboard::LinuxPasteboard(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

LinuxPasteboard::~LinuxPasteboard() {
  // Items may still hold the implementation; its serving thread ends with the pasteboard.
  impl_->stopping = true;
  impl_->wake();
  if (impl_->thread.joinable()) impl_->thread.join();
}

const std::string& LinuxPasteboard::name() const noexcept { return impl_->options.selection; }

bool LinuxPasteboard::ownsSelection() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->owned;
}

std::int64_t LinuxPasteboard::changeCount() const { return impl_->xfixes ? impl_->count.load() : impl_->probe(); }

PasteboardOwnership LinuxPasteboard::ownership() const { return impl_->ownershipOf(); }

Registration LinuxPasteboard::interruptReads() { return impl_->interrupt(); }

std::optional<std::int64_t> LinuxPasteboard::requestsServed(std::optional<std::int32_t> byProcess) const {
  if (!byProcess || !impl_->options.requestorProcess) return impl_->dataRequests.load();
  std::lock_guard lock(impl_->servedMutex);
  const auto found = impl_->servedTo.find(*byProcess);
  return impl_->servedToUnknown + (found == impl_->servedTo.end() ? 0 : found->second);
}

PasteboardReadFailure LinuxPasteboard::lastReadFailure() const { return impl_->dataFailure.load(); }

bool LinuxPasteboard::givesNotices() const noexcept { return impl_->xfixes; }

Registration LinuxPasteboard::observeChanges(ChangeObserver observer) {
  if (!impl_->xfixes) return {};
  return impl_->observers.add(std::move(observer));
}

std::set<std::string> LinuxPasteboard::boardTypes() const { return {}; }

PasteboardItemList LinuxPasteboard::items() const {
  std::lock_guard lock(impl_->readMutex);
  auto listing = impl_->currentListing();
  PasteboardItemList list;
  for (std::size_t i = 0; i < listing->itemTypes.size(); ++i) {
    list.push_back(std::make_shared<Item>(impl_, i, listing->itemTypes[i]));
  }
  return list;
}

PasteboardAccess LinuxPasteboard::accessBehavior() const { return PasteboardAccess::default_; }

std::int64_t LinuxPasteboard::prepareForNewContents(bool /*currentHostOnly*/) {
  return impl_->request(std::make_shared<const Content>());
}

std::int64_t LinuxPasteboard::write(const std::vector<PasteboardWriteItem>& items, std::string_view marker) {
  return impl_->request(impl_->build(items, marker));
}

}  // namespace morvelt::linux_clipboard
