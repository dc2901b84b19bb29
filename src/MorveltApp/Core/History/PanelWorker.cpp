#include "MorveltApp/Core/History/PanelWorker.h"

#include <algorithm>

namespace morvelt::app {

PanelWorker::PanelWorker(MainLoop& loop) : loop_(loop) {}

PanelWorker::~PanelWorker() {
  cancelAll();
  alive_.reset();
}

std::shared_ptr<PanelWorker::Job> PanelWorker::begin(std::chrono::milliseconds within) {
  auto job = std::make_shared<Job>();
  job->deadline = Clock::now() + within;
  std::erase_if(jobs_, [](const std::weak_ptr<Job>& j) { return j.expired(); });
  jobs_.push_back(job);
  return job;
}

bool PanelWorker::claim(const std::shared_ptr<Job>& job) {
  if (job->answered) return false;
  job->answered = true;
  return true;
}

void PanelWorker::cancelAll() {
  // The newest first: the pieces run in the order they came, so the one running, once told to
  // stop, returns only to pieces already told, none of which starts.
  for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {
    if (auto job = it->lock()) {
      job->stop.store(true);
      job->answered = true;
      job->timer.reset();
    }
  }
  jobs_.clear();
}

std::size_t PanelWorker::pending() const noexcept {
  return static_cast<std::size_t>(std::count_if(jobs_.begin(), jobs_.end(), [](const std::weak_ptr<Job>& weak) {
    const auto job = weak.lock();
    return job && !job->answered;
  }));
}

}  // namespace morvelt::app
