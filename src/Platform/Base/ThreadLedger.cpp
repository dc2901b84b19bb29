#include "Platform/Base/ThreadLedger.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace morvelt {
namespace {

struct Ledger {
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t busy = 0;
};

// Never destroyed: busy threads still count themselves while exit's teardown runs.
Ledger& ledger() {
  static auto* shared = new Ledger();
  return *shared;
}

}  // namespace

ThreadLedger::Busy::Busy() {
  auto& l = ledger();
  std::lock_guard lock(l.mutex);
  ++l.busy;
}

ThreadLedger::Busy::~Busy() {
  auto& l = ledger();
  std::lock_guard lock(l.mutex);
  if (--l.busy == 0) l.idle.notify_all();
}

bool ThreadLedger::detach(const std::string& name, std::function<void()> work) {
  // Counted from here, so that the process cannot end through exit before the thread starts.
  auto busy = std::make_unique<Busy>();
  try {
    std::thread([busy = std::move(busy), name = name.substr(0, 15), work = std::move(work)]() mutable {
      pthread_setname_np(pthread_self(), name.c_str());
      work();
      // What the work held goes before the thread stops counting.
      work = nullptr;
      busy.reset();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

std::size_t ThreadLedger::busy() {
  auto& l = ledger();
  std::lock_guard lock(l.mutex);
  return l.busy;
}

bool ThreadLedger::settle(std::chrono::milliseconds wait) {
  auto& l = ledger();
  std::unique_lock lock(l.mutex);
  return l.idle.wait_for(lock, wait, [&] { return l.busy == 0; });
}

void ThreadLedger::endProcess(int status) {
  std::fflush(nullptr);
  if (settle()) std::exit(status);
  std::_Exit(status);
}

}  // namespace morvelt
