#pragma once
// Starting, watching and ending helper processes from tests: every process is recorded with
// its kernel start time, so a pid that was reused by someone else is never signalled, and
// every child gets SIGTERM when the test process dies (a test killed by its time-out leaves
// nothing running). Start children from a thread that lives as long as they should: the
// kernel ties that signal to the forking thread.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvelt::testing {

// Changes to the inherited environment: a value sets the variable, nothing removes it.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The current environment with the changes applied, as NAME=value entries.
std::vector<std::string> environmentWith(const EnvironmentChanges& changes);

// A process we started or found, identified by pid and kernel start time (clock ticks since boot).
struct ProcessRecord {
  pid_t pid = -1;
  unsigned long long startTime = 0;
  bool isChild = false;  // our own child: reaped with waitpid
  std::string name;      // for messages
};

// The kernel start time of a pid, or nothing when it is gone.
std::optional<unsigned long long> processStartTime(pid_t pid);
// True while the process of the record runs (a zombie counts as gone).
bool isRunning(const ProcessRecord& record);

// Ends the process: SIGTERM, then, once `grace` has passed, SIGKILL to it and to its process
// group when it leads one (every spawned process does); waits for the kill to take and reaps our
// own children. Returns true when it is gone.
bool terminate(ProcessRecord& record, std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

// How a spawned process's standard streams are connected.
struct SpawnOptions {
  std::vector<std::string> arguments;  // arguments[0] is the program (looked up in PATH)
  std::vector<std::string> environment;
  std::optional<std::string> standardInput;  // written, then closed; /dev/null when absent
  bool captureOutput = false;                // stdout into a pipe (readable through outputFd)
  std::optional<int> reportFd;               // a pipe whose write end the child gets at this fd
  std::optional<std::filesystem::path> workingDirectory;
};

struct Spawned {
  ProcessRecord record;
  int outputFd = -1;  // read end of stdout when captured
  int reportFd = -1;  // read end of the report pipe
};

// Starts a process; a description of the failure when it could not start.
std::optional<Spawned> spawn(const SpawnOptions& options, std::string* failure = nullptr);

// Reads one line (without its line feed) from a pipe, waiting at most `timeout`. A line only
// partly there when the wait runs out is kept for the next call on the pipe.
std::optional<std::string> readLine(int fd, std::chrono::milliseconds timeout);

// The outcome of running a program to its end.
struct ProgramRun {
  int exitStatus = -1;    // the exit status; -1 when it ended by a signal or did not start
  int signal = 0;         // the ending signal, 0 when it exited
  bool timedOut = false;  // killed because it ran longer than allowed
  std::string output;     // everything written to standard output
  std::string errors;     // everything written to standard error
  std::string failure;    // why it could not start
};

// Runs a program with arguments (not through a shell) and an environment changed from the
// current one; captures stdout and stderr; kills it after `timeout`.
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const EnvironmentChanges& changes = {},
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(60000),
                      std::optional<std::string> standardInput = std::nullopt,
                      std::optional<std::filesystem::path> workingDirectory = std::nullopt);

// Why a run did not succeed, for a failure message: why it could not start, that it did not
// end within `timeout`, the signal that ended it or its exit status, and then what it wrote to
// standard error, if anything.
std::string describeFailure(const ProgramRun& run, std::chrono::milliseconds timeout);

// Busy loops on the side, one process each, for as long as the object lives: a loaded desktop
// (a build, a browser, an update).
class CpuHogs {
 public:
  explicit CpuHogs(int count);
  ~CpuHogs();
  CpuHogs(const CpuHogs&) = delete;
  CpuHogs& operator=(const CpuHogs&) = delete;

  [[nodiscard]] int count() const noexcept { return static_cast<int>(hogs_.size()); }

 private:
  std::vector<ProcessRecord> hogs_;
};

// The built `morvelt` executable of this build tree.
std::filesystem::path morveltExecutable();
// The `morvelt` a benchmark measures: MORVELT_BENCH_PROGRAM names another build (an older
// one, for comparison), else this build tree's.
std::string measuredExecutable();

// A file's whole content; empty when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

// Waits for a child of ours to end, at most `timeout`; its raw wait status, nothing when it
// did not end in time.
std::optional<int> awaitChildEnd(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace morvelt::testing
