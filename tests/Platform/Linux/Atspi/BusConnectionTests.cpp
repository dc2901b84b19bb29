// Reaching a D-Bus bus: a bus daemon that takes the connection and then says nothing (stopped,
// or hung) must not hold the caller.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Linux/Atspi/AtspiBus.h"
#include "Platform/Linux/Atspi/DBusSession.h"

namespace morvelt::atspi {
namespace {

// A Unix socket that accepts connections into its backlog and never answers.
class SilentBus {
 public:
  SilentBus() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvelt-silent-bus-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    const std::string path = (folder_ / "bus").string();
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 8) == 0) {
      address_ = "unix:path=" + path;
    }
  }
  ~SilentBus() {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  SilentBus(const SilentBus&) = delete;
  SilentBus& operator=(const SilentBus&) = delete;
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  std::filesystem::path folder_;
  int fd_ = -1;
  std::string address_;
};

// Sets an environment variable for the scope.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(BusConnection, ABusThatNeverAnswersGivesNoConnection) {
  SilentBus silent;
  ASSERT_FALSE(silent.address().empty());
  struct Row {
    const char* variable;
    std::function<bool()> connected;
  };
  const Row rows[] = {
      {"DBUS_SESSION_BUS_ADDRESS", [] { return DBusSession::open(200) != nullptr; }},
      {"AT_SPI_BUS_ADDRESS", [] { return AtspiBus::connect(200) != nullptr; }},
  };
  for (const Row& row : rows) {
    ScopedVariable bus(row.variable, silent.address());
    EXPECT_FALSE(row.connected()) << row.variable;
  }
}

}  // namespace
}  // namespace morvelt::atspi
