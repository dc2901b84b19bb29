#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/Eventually.h"

extern char** environ;

namespace morvelt::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int read = -1;
  int write = -1;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

char processState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return 0;
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  return stat[close + 2];
}

bool reap(ProcessRecord& record, bool wait) {
  int status = 0;
  const pid_t r = ::waitpid(record.pid, &status, wait ? 0 : WNOHANG);
  return r == record.pid || (r < 0 && errno == ECHILD);
}

bool gone(ProcessRecord& record) {
  if (record.isChild) return reap(record, false);
  return !isRunning(record);
}

// Where a program name is found: itself when it holds a slash, else the first executable of
// that name along PATH.
std::optional<std::string> resolveProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

// What a child's descriptors become: target fd <- source fd.
struct FdMapping {
  int source;
  int target;
};

// fork and exec with the mappings; the child gets SIGTERM when this process dies, so a test
// killed half-way (a time-out) leaves nothing running. Returns the pid, or -errno.
// (The death signal follows the forking thread: spawn from a thread that lives as long as
// the child should.)
pid_t startChild(const std::string& program, std::vector<std::string> arguments, std::vector<std::string> environment,
                 const std::vector<FdMapping>& mappings, const std::optional<std::filesystem::path>& workingDirectory) {
  auto argv = pointers(arguments);
  auto envp = pointers(environment);
  const std::string cwd = workingDirectory ? workingDirectory->string() : std::string();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return -errno;
  if (pid == 0) {
    // Only async-signal-safe calls from here on. The child leads a process group of its own,
    // which takes in what it starts: killed, they go together.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    for (const auto& m : mappings) {
      if (m.source == m.target) {
        ::fcntl(m.target, F_SETFD, 0);
      } else if (::dup2(m.source, m.target) < 0) {
        ::_exit(127);
      }
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // the group is there before fork returns, whichever runs first
  return pid;
}

}  // namespace

std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
  std::map<std::string, std::string> values;
  std::vector<std::string> order;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    std::string name = entry.substr(0, eq);
    if (values.emplace(name, entry.substr(eq + 1)).second) order.push_back(name);
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      if (values.insert_or_assign(name, *value).second) order.push_back(name);
    } else {
      values.erase(name);
    }
  }
  std::vector<std::string> out;
  for (const auto& name : order) {
    if (auto it = values.find(name); it != values.end()) out.push_back(name + "=" + it->second);
  }
  return out;
}

std::optional<unsigned long long> processStartTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // After the command name: state is field 3, the start time field 22.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  try {
    return std::stoull(field);
  } catch (...) {
    return std::nullopt;
  }
}

bool isRunning(const ProcessRecord& record) {
  if (record.pid <= 0) return false;
  const auto start = processStartTime(record.pid);
  if (!start || *start != record.startTime) return false;
  const char state = processState(record.pid);
  return state != 0 && state != 'Z' && state != 'X';
}

bool terminate(ProcessRecord& record, std::chrono::milliseconds grace) {
  if (record.pid <= 0) return true;
  if (gone(record)) return true;
  // Signal only the process we recorded: the start time must still match.
  const auto start = processStartTime(record.pid);
  if (!start || *start != record.startTime) return true;
  ::kill(record.pid, SIGTERM);
  if (eventually([&] { return gone(record); }, grace)) return true;
  // Past its grace it is killed, and what it started in its own process group with it (a window
  // manager's helpers). A process that ends on SIGTERM ends its children itself: a test sees
  // any it left.
  if (const auto again = processStartTime(record.pid); again && *again == record.startTime) {
    if (::getpgid(record.pid) == record.pid) ::kill(-record.pid, SIGKILL);
    else ::kill(record.pid, SIGKILL);
  }
  // The kernel ends a killed process in its own time: a process with many threads takes seconds
  // on a busy machine. The bound is for a kernel that never does.
  return eventually([&] { return gone(record); }, std::chrono::seconds(60));
}

std::optional<Spawned> spawn(const SpawnOptions& options, std::string* failure) {
  auto fail = [&](std::string why) -> std::optional<Spawned> {
    if (failure != nullptr) *failure = std::move(why);
    return std::nullopt;
  };
  if (options.arguments.empty()) return fail("no program");

  Pipe input, output, report;
  if (options.standardInput && !input.open()) return fail("pipe: " + std::string(std::strerror(errno)));
  if (options.captureOutput && !output.open()) return fail("pipe: " + std::string(std::strerror(errno)));
  if (options.reportFd && !report.open()) return fail("pipe: " + std::string(std::strerror(errno)));

  const auto program = resolveProgram(options.arguments[0]);
  const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  std::vector<FdMapping> mappings{{options.standardInput ? input.read : devnull, STDIN_FILENO},
                                  {options.captureOutput ? output.write : devnull, STDOUT_FILENO},
                                  {devnull, STDERR_FILENO}};
  if (options.reportFd) mappings.push_back({report.write, *options.reportFd});
  const pid_t pid = program ? startChild(*program, options.arguments, options.environment, mappings,
                                         options.workingDirectory)
                            : -ENOENT;
  if (devnull >= 0) ::close(devnull);
  closeFd(input.read);
  closeFd(output.write);
  closeFd(report.write);
  if (pid < 0) {
    closeFd(input.write);
    closeFd(output.read);
    closeFd(report.read);
    return fail(options.arguments[0] + ": " + std::strerror(-pid));
  }
  Spawned spawned;
  spawned.record.pid = pid;
  spawned.record.isChild = true;
  spawned.record.name = std::filesystem::path(options.arguments[0]).filename().string();
  spawned.record.startTime = processStartTime(pid).value_or(0);
  if (options.standardInput) {
    writeAll(input.write, *options.standardInput);
    closeFd(input.write);
  }
  spawned.outputFd = output.read;
  spawned.reportFd = report.read;
  return spawned;
}

std::optional<std::string> readLine(int fd, std::chrono::milliseconds timeout) {
  // The start of a line read when the wait ran out, by pipe (descriptor and inode, so that a
  // descriptor number used again never inherits it): the next read goes on from there. A
  // reader that lost it would take the line's rest for a line of its own.
  static std::mutex partialMutex;
  static std::map<std::pair<int, ino_t>, std::string> partial;
  struct stat status {};
  const auto key = std::make_pair(fd, ::fstat(fd, &status) == 0 ? status.st_ino : ino_t{0});
  std::string line;
  {
    std::lock_guard lock(partialMutex);
    if (const auto found = partial.find(key); found != partial.end()) {
      line = std::move(found->second);
      partial.erase(found);
    }
  }
  auto later = [&]() -> std::optional<std::string> {
    if (!line.empty()) {
      std::lock_guard lock(partialMutex);
      partial[key] = std::move(line);
    }
    return std::nullopt;
  };
  const auto deadline = Clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return later();
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return later();
    if (r < 0) return std::nullopt;
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const EnvironmentChanges& changes, std::chrono::milliseconds timeout,
                      std::optional<std::string> standardInput, std::optional<std::filesystem::path> workingDirectory) {
  ProgramRun run;
  Pipe out, err, in;
  if (!out.open() || !err.open() || !in.open()) {
    run.failure = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  std::vector<std::string> args{program.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const pid_t pid = ::access(program.c_str(), X_OK) != 0
                        ? -errno
                        : startChild(program.string(), std::move(args), environmentWith(changes),
                                     {{in.read, STDIN_FILENO}, {out.write, STDOUT_FILENO}, {err.write, STDERR_FILENO}},
                                     workingDirectory);
  closeFd(in.read);
  closeFd(out.write);
  closeFd(err.write);
  if (pid < 0) {
    closeFd(in.write);
    closeFd(out.read);
    closeFd(err.read);
    run.failure = program.string() + ": " + std::strerror(-pid);
    return run;
  }
  if (standardInput) writeAll(in.write, *standardInput);
  closeFd(in.write);

  const auto deadline = Clock::now() + timeout;
  int fds[2] = {out.read, err.read};
  std::string* sinks[2] = {&run.output, &run.errors};
  while (fds[0] >= 0 || fds[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      run.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    const int r = ::poll(p, 2, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || p[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i], buffer, sizeof buffer);
      if (n > 0) sinks[i]->append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR) closeFd(fds[i]);
    }
  }
  closeFd(fds[0]);
  closeFd(fds[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string describeFailure(const ProgramRun& run, std::chrono::milliseconds timeout) {
  std::string text;
  if (!run.failure.empty()) {
    text = "could not start: " + run.failure;
  } else if (run.timedOut) {
    const auto ms = timeout.count();
    text = "did not end within " + (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
  } else if (run.signal != 0) {
    text = "ended by signal " + std::to_string(run.signal) + " (" + ::strsignal(run.signal) + ")";
  } else {
    text = "exit status " + std::to_string(run.exitStatus);
  }
  std::string errors = run.errors;
  while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' ')) errors.pop_back();
  return errors.empty() ? text : text + ": " + errors;
}

CpuHogs::CpuHogs(int count) {
  SpawnOptions options;
  options.arguments = {"/bin/sh", "-c", "while :; do :; done"};
  options.environment = environmentWith({});
  for (int i = 0; i < count; ++i) {
    if (auto hog = spawn(options)) hogs_.push_back(hog->record);
  }
}

CpuHogs::~CpuHogs() {
  for (auto& hog : hogs_) terminate(hog, std::chrono::milliseconds(500));
}

std::filesystem::path morveltExecutable() { return std::filesystem::path(MORVELT_BUILD_BIN_DIR) / "morvelt"; }

std::string measuredExecutable() {
  const char* other = std::getenv("MORVELT_BENCH_PROGRAM");
  return other != nullptr && *other != '\0' ? std::string(other) : morveltExecutable().string();
}

std::string readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<int> awaitChildEnd(pid_t pid, std::chrono::milliseconds timeout) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(timeout.count()));
    ::close(fd);
    if (ready <= 0) return std::nullopt;
  }
  std::optional<int> status;
  eventually(
      [&] {
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) != pid) return false;
        status = raw;
        return true;
      },
      timeout, std::chrono::milliseconds(1));
  return status;
}

}  // namespace morvelt::testing
