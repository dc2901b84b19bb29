/*
 * Lets one copy of the program run per user and lets a later start ask that copy to show itself.
 * An advisory lock on a file in a private folder decides who is first, and a local socket beside
 * it carries the request. The copy that gets the lock keeps it and listens; one that finds it
 * taken sends a line and reports whether it was written. The listener accepts the line only from
 * the same user, then calls the callback given to claim.
 */
#include "MorveltApp/Ui/Shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace morvelt::ui {
namespace {

constexpr const char* kMessage = "show\n";
constexpr int kTellTimeoutMs = 3000;

// The folder exists (made 0700 when missing), is a real folder owned by this user, and nobody
// else may write into it.
bool ownFolder(const std::filesystem::path& folder) {
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  // lstat judges a symbolic link as itself, so a link to a folder fails here. The result of mkdir
  // is not needed, since an existing folder is the usual case.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool peerIsThisUser(qintptr descriptor) {
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == ::getuid();
}

}  // namespace

std::filesystem::path SingleInstance::defaultFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    return std::filesystem::path(runtime) / "morvelt";
  }
  // An unset, empty or relative XDG_RUNTIME_DIR leads here; user 1000 gets /tmp/morvelt-1000.
  return std::filesystem::path("/tmp") / ("morvelt-" + std::to_string(::getuid()));
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::filesystem::path& folder,
                                                      std::function<void()> onShow) {
  std::unique_ptr<SingleInstance> instance(new SingleInstance());
  instance->onShow_ = std::move(onShow);
  if (!ownFolder(folder)) return instance;
  const auto lockPath = folder / "instance.lock";
  const auto socketPath = folder / "instance";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return instance;
  // The kernel drops this lock when the process dies, so a lock file left by a crash blocks
  // nobody.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    instance->role_ = Role::secondary;
    instance->told_ = tell(socketPath);
    return instance;
  }
  // The descriptor stays open for the object's life, because closing it releases the lock.
  instance->lockFd_ = fd;
  instance->role_ = Role::primary;
  instance->listen(socketPath);
  return instance;
}

bool SingleInstance::answers(const std::filesystem::path& folder) {
  const std::string path = (folder / "instance").string();
  sockaddr_un address{};
  // The terminating zero must fit too: with Linux's 108 bytes, the longest path is 107.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

SingleInstance::~SingleInstance() {
  // The socket goes before the lock; the other way round, closing could remove the socket file of
  // a new copy that had just taken the lock.
  if (server_) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool SingleInstance::listen(const std::filesystem::path& socketPath) {
  // Holding the lock, a socket file left there is a crashed copy's.
  QLocalServer::removeServer(QString::fromStdString(socketPath.string()));
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(QString::fromStdString(socketPath.string()))) {
    server_.reset();
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (!peerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        continue;
      }
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) {
          // A partial line waits for more data, but over 64 bytes without a newline drops the
          // connection.
          if (socket->bytesAvailable() > 64) socket->abort();
          return;
        }
        const QByteArray line = socket->readLine(64);
        socket->disconnectFromServer();
        if (line == kMessage && onShow_) onShow_();
      });
    }
  });
  return true;
}

bool SingleInstance::tell(const std::filesystem::path& socketPath) {
  // The running copy may have the lock but not be listening yet: try again for a moment.
  QElapsedTimer clock;
  clock.start();
  // The limit is checked only between attempts, so one begun at 2900 ms still gets its full waits.
  while (clock.elapsed() < kTellTimeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath.string()));
    if (socket.waitForConnected(500)) {
      socket.write(kMessage);
      const bool written = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(500);
      return written;
    }
    QThread::msleep(50);
  }
  return false;
}

}  // namespace morvelt::ui
