#include "MorveltApp/Core/Shell/MainThreadHop.h"

#include <utility>

namespace morvelt::app {

MainThreadHop::MainThreadHop(MainLoop& loop) : gate_(std::make_shared<Gate>()) { gate_->loop = &loop; }

void MainThreadHop::post(std::function<void()> task) const {
  std::lock_guard lock(gate_->mutex);
  if (gate_->loop != nullptr) gate_->loop->post(std::move(task));
}

void MainThreadHop::close() const {
  std::lock_guard lock(gate_->mutex);
  gate_->loop = nullptr;
}

bool MainThreadHop::isOpen() const {
  std::lock_guard lock(gate_->mutex);
  return gate_->loop != nullptr;
}

}  // namespace morvelt::app
