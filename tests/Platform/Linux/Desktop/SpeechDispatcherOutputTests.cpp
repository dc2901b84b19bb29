// Spoken output through libspeechd, against a small speech service of the test's own that
// answers the SSIP protocol on a Unix socket and records what it was asked to say.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/Desktop/SpeechDispatcherOutput.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

namespace morvelt::linux_desktop {
namespace {

using namespace std::chrono_literals;

// Answers every command with success, SPEAK with the data prompt and the end of the data with
// a queued message; records the priority set before each sentence.
class FakeSpeechService {
 public:
  explicit FakeSpeechService(std::filesystem::path path) : path_(std::move(path)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path_.c_str());
    ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(listener_, 4) == 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  // The shutdown wakes an accept() that is blocked, which then fails and ends serve(). A client
  // still connected keeps talk() in read(), so the join waits until that client quits or closes;
  // tests declare the speech output after the service so that it is destroyed first.
  ~FakeSpeechService() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  [[nodiscard]] bool ok() const { return ok_; }
  // Returns a copy made under the lock, since the service thread may be appending while the test
  // reads.
  [[nodiscard]] std::vector<std::string> spoken() {
    std::lock_guard lock(mutex_);
    return spoken_;
  }
  [[nodiscard]] std::vector<std::string> commands() {
    std::lock_guard lock(mutex_);
    return commands_;
  }

 private:
  // Serves one client at a time on the service thread; a second connection waits in the listen
  // backlog until talk() returns.
  void serve() {
    while (!stopping_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      talk(client);
      ::close(client);
    }
  }
  void reply(int client, const std::string& text) { (void)!::write(client, text.data(), text.size()); }
  // Reads may split or join lines, so bytes gather in the buffer and only complete lines are taken
  // out. After "SPEAK\r\nSE" the command SPEAK is handled and "SE" waits for the next read. The
  // data flag decides whether a line is spoken text or a command, and priority lasts across
  // sentences until it is set again.
  void talk(int client) {
    std::string buffer;
    std::string priority = "text";
    std::string sentence;
    bool data = false;
    char chunk[512];
    for (;;) {
      const ssize_t n = ::read(client, chunk, sizeof(chunk));
      if (n <= 0) return;
      buffer.append(chunk, static_cast<std::size_t>(n));
      std::size_t end;
      while ((end = buffer.find("\r\n")) != std::string::npos) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        if (data) {
          // A line holding only a dot ends the message, as in SMTP. It must be tested before the
          // line is added to the sentence.
          if (line == ".") {
            data = false;
            {
              std::lock_guard lock(mutex_);
              spoken_.push_back(priority + ": " + sentence);
            }
            // In SSIP a dash after the code marks a line with more to follow and a space marks the
            // last one. The first line carries the message id, here always 1.
            reply(client, "225-1\r\n225 OK MESSAGE QUEUED\r\n");
          } else {
            sentence += (sentence.empty() ? "" : "\n") + line;
          }
          continue;
        }
        {
          std::lock_guard lock(mutex_);
          commands_.push_back(line);
        }
        // Commands are case-insensitive.
        std::string command = line;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which bytes of UTF-8 text can be where char is signed.
        for (char& c : command) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (command == "SPEAK") {
          data = true;
          sentence.clear();
          reply(client, "230 OK RECEIVING DATA\r\n");
        } else if (command.rfind("SET SELF PRIORITY ", 0) == 0) {
          // The prefix is 18 characters long, so "SET SELF PRIORITY message" leaves "MESSAGE". The
          // value comes from the upper-cased copy, which is why the test expects upper-case
          // priorities.
          priority = command.substr(18);
          reply(client, "202 OK PRIORITY SET\r\n");
        } else if (command == "QUIT") {
          reply(client, "231 HAPPY HACKING\r\n");
          return;
        } else {
          reply(client, "208 OK\r\n");
        }
      }
    }
  }

  std::filesystem::path path_;
  int listener_ = -1;
  bool ok_ = false;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  // Guards spoken_ and commands_, which the service thread writes and the test thread reads.
  std::mutex mutex_;
  std::vector<std::string> spoken_;
  std::vector<std::string> commands_;
};

TEST(SpeechDispatcherOutput, SpeaksThroughTheServiceAtThePrioritiesOfTheAnnouncements) {
  testing::TempFolder folder;
  FakeSpeechService service(folder.path() / "speechd.sock");
  ASSERT_TRUE(service.ok());
  SpeechDispatcherOutput::Options options;
  options.address = "unix_socket:" + (folder.path() / "speechd.sock").string();
  options.autospawn = false;
  SpeechDispatcherOutput speech(options);
  speech.speak("Morvelt corrected “ghbdsn” to “привіт”.", SpeechPriority::high);
  speech.speak("3 results", SpeechPriority::medium);
  // Speaking is asynchronous, so the test waits for both deliveries before it compares what the
  // service recorded. On a timeout the commands received are printed.
  ASSERT_TRUE(testing::eventually([&] { return speech.delivered() == 2; }))
      << ::testing::PrintToString(service.commands()) << speech.failedConnections();
  EXPECT_EQ(service.spoken(),
            (std::vector<std::string>{"MESSAGE: Morvelt corrected “ghbdsn” to “привіт”.", "TEXT: 3 results"}));
  EXPECT_EQ(speech.failedConnections(), 0);
}

TEST(SpeechDispatcherOutput, WithoutAServiceSentencesAreDroppedAndTheCallerNeverWaits) {
  testing::TempFolder folder;
  SpeechDispatcherOutput::Options options;
  options.address = "unix_socket:" + (folder.path() / "nobody.sock").string();
  options.autospawn = false;
  SpeechDispatcherOutput speech(options);
  const auto start = std::chrono::steady_clock::now();
  // Twenty calls must return within 50 ms in total even though nothing listens on the socket.
  // Together they cause a single failed connection, not one each.
  for (int i = 0; i < 20; ++i) speech.speak("hello", SpeechPriority::high);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms);
  ASSERT_TRUE(testing::eventually([&] { return speech.failedConnections() == 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(speech.failedConnections(), 1) << "not tried again before the retry time";
  EXPECT_EQ(speech.delivered(), 0);
}

}  // namespace
}  // namespace morvelt::linux_desktop
