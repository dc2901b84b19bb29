#include "support/HoldingXRelay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <list>
#include <optional>
#include <thread>
#include <vector>

namespace morvelt::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string socketPath(const std::string& number) { return "/tmp/.X11-unix/X" + number; }
std::string lockPath(const std::string& number) { return "/tmp/.X" + number + "-lock"; }

sockaddr_un unixAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path - 1));
  return address;
}

int connectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_un address = unixAddress(path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// One client's connection and its own connection to the server. The client's bytes are cut
// into the connection set-up and whole requests; requests wait in `outgoing` until their time.
struct Link {
  int client = -1;
  int server = -1;
  std::string unparsed;
  bool setUp = false;
  bool bigEndian = false;
  bool clientGone = false;
  Clock::time_point heldUntil{};
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
  };
  std::deque<Chunk> outgoing;

  [[nodiscard]] std::uint32_t number(std::size_t at, std::size_t width) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const auto byte = static_cast<std::uint8_t>(unparsed[at + (bigEndian ? i : width - 1 - i)]);
      value = (value << 8) | byte;
    }
    return value;
  }

  // The size of the next whole message in `unparsed`, nothing while it is incomplete; zero for
  // a malformed request length, after which the rest passes unparsed.
  [[nodiscard]] std::optional<std::size_t> nextMessage() const {
    if (!setUp) {
      if (unparsed.size() < 12) return std::nullopt;
      return 12 + padded(number(6, 2)) + padded(number(8, 2));
    }
    if (unparsed.size() < 4) return std::nullopt;
    std::size_t units = number(2, 2);
    if (units == 0) {  // BIG-REQUESTS: the length follows the header
      if (unparsed.size() < 8) return std::nullopt;
      units = number(4, 4);
      if (units < 2) return 0;
    }
    return units * 4;
  }
};

}  // namespace

struct HoldingXRelay::State {
  std::string display;
  std::string number;
  std::string serverSocket;
  std::uint8_t opcode = 0;
  std::chrono::milliseconds hold{0};
  int listener = -1;
  bool bound = false;
  int wake = -1;
  std::atomic<bool> stopping{false};
  std::atomic<int> held{0};
  std::thread thread;
  std::list<Link> links;

  ~State() {
    if (thread.joinable()) {
      stopping = true;
      const std::uint64_t one = 1;
      (void)!::write(wake, &one, sizeof one);
      thread.join();
    }
    for (Link& link : links) closeLink(link);
    if (listener >= 0) ::close(listener);
    if (bound) {
      std::error_code ec;
      std::filesystem::remove(socketPath(number), ec);
    }
    if (wake >= 0) ::close(wake);
    if (!number.empty()) {
      std::error_code ec;
      std::filesystem::remove(lockPath(number), ec);
    }
  }

  static void closeLink(Link& link) {
    if (link.client >= 0) ::close(link.client);
    if (link.server >= 0) ::close(link.server);
    link.client = link.server = -1;
  }

  // Takes the client's new bytes: whole messages go on to the server, or wait while held.
  bool fromClient(Link& link, const char* data, std::size_t size) {
    link.unparsed.append(data, size);
    for (;;) {
      if (link.unparsed.empty()) return true;
      if (!link.setUp) link.bigEndian = link.unparsed[0] == 'B';
      const auto length = link.nextMessage();
      if (!length) return true;
      const std::size_t take = *length == 0 ? link.unparsed.size() : std::min(*length, link.unparsed.size());
      if (*length != 0 && link.unparsed.size() < *length) return true;
      const bool holds = link.setUp && *length != 0 && static_cast<std::uint8_t>(link.unparsed[0]) == opcode;
      link.setUp = true;
      const auto now = Clock::now();
      if (holds) {
        link.heldUntil = now + hold;
        ++held;
      }
      std::string message = link.unparsed.substr(0, take);
      link.unparsed.erase(0, take);
      if (link.outgoing.empty() && now >= link.heldUntil) {
        if (!sendAll(link.server, message.data(), message.size())) return false;
      } else {
        link.outgoing.push_back({std::max(now, link.heldUntil), std::move(message)});
      }
    }
  }

  // Sends what is due; false when the server is gone.
  static bool release(Link& link, Clock::time_point now) {
    while (!link.outgoing.empty() && link.outgoing.front().due <= now) {
      const std::string& bytes = link.outgoing.front().bytes;
      if (!sendAll(link.server, bytes.data(), bytes.size())) return false;
      link.outgoing.pop_front();
    }
    return true;
  }

  void run() {
    std::vector<pollfd> fds;
    std::vector<Link*> owners;
    char buffer[65536];
    while (!stopping) {
      const auto now = Clock::now();
      int timeout = -1;
      for (auto it = links.begin(); it != links.end();) {
        bool alive = release(*it, now);
        if (alive && it->clientGone && it->outgoing.empty()) alive = false;
        if (!alive) {
          closeLink(*it);
          it = links.erase(it);
          continue;
        }
        if (!it->outgoing.empty()) {
          const auto wait = std::chrono::ceil<std::chrono::milliseconds>(it->outgoing.front().due - now).count();
          const int due = static_cast<int>(std::max<decltype(wait)>(wait, 0));
          timeout = timeout < 0 ? due : std::min(timeout, due);
        }
        ++it;
      }
      fds.assign({{wake, POLLIN, 0}, {listener, POLLIN, 0}});
      owners.assign(2, nullptr);
      for (Link& link : links) {
        if (!link.clientGone) {
          fds.push_back({link.client, POLLIN, 0});
          owners.push_back(&link);
        }
        fds.push_back({link.server, POLLIN, 0});
        owners.push_back(&link);
      }
      if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
          const int server = connectTo(serverSocket);
          if (server < 0) {
            ::close(client);
          } else {
            Link link;
            link.client = client;
            link.server = server;
            links.push_back(std::move(link));
          }
        }
      }
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        Link& link = *owners[i];
        if (link.client < 0) continue;
        const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (fds[i].fd == link.client) {
          if (got <= 0 || !fromClient(link, buffer, static_cast<std::size_t>(got))) link.clientGone = true;
        } else if (got <= 0 || !sendAll(link.client, buffer, static_cast<std::size_t>(got))) {
          // The server ended the connection, or the client cannot take its answers any more.
          link.outgoing.clear();
          link.clientGone = true;
        }
      }
    }
  }
};

HoldingXRelay::HoldingXRelay(std::unique_ptr<State> state) : state_(std::move(state)) {}

HoldingXRelay::~HoldingXRelay() = default;

Result<std::unique_ptr<HoldingXRelay>, std::string> HoldingXRelay::start(const std::string& display,
                                                                         std::uint8_t opcode,
                                                                         std::chrono::milliseconds hold) {
  if (display.size() < 2 || display[0] != ':') return fail(std::string("not a local display: ") + display);
  auto state = std::make_unique<State>();
  const std::string serverNumber = display.substr(1, display.find('.', 1) - 1);  // ":<n>[.<screen>]"
  state->serverSocket = socketPath(serverNumber);
  state->opcode = opcode;
  state->hold = hold;
  state->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->wake < 0) return fail(std::string("eventfd: ") + std::strerror(errno));

  // A display number is claimed through its lock file, as X servers claim theirs.
  const int first = 600 + static_cast<int>(::getpid() % 300);
  for (int n = first; n < first + 40 && state->number.empty(); ++n) {
    const std::string number = std::to_string(n);
    std::error_code ec;
    if (std::filesystem::exists(socketPath(number), ec)) continue;
    const int lock = ::open(lockPath(number).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (lock < 0) continue;
    char pid[16];
    const int written = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
    const bool locked = ::write(lock, pid, static_cast<std::size_t>(written)) == written;
    ::close(lock);
    if (!locked) {
      std::filesystem::remove(lockPath(number), ec);
      continue;
    }
    state->number = number;
  }
  if (state->number.empty()) return fail(std::string("no free display number"));
  state->display = ":" + state->number;

  state->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = unixAddress(socketPath(state->number));
  state->bound = state->listener >= 0 &&
                 ::bind(state->listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (!state->bound || ::listen(state->listener, 16) != 0) {
    return fail("listening on " + socketPath(state->number) + ": " + std::strerror(errno));
  }
  State& s = *state;
  s.thread = std::thread([&s] { s.run(); });
  return std::unique_ptr<HoldingXRelay>(new HoldingXRelay(std::move(state)));
}

const std::string& HoldingXRelay::display() const noexcept { return state_->display; }

int HoldingXRelay::held() const noexcept { return state_->held.load(); }

}  // namespace morvelt::testing
