#pragma once
// The clipboard service as the application shell starts and stops it, holding the desktop
// facilities the service's environment refers to for as long as the service lives.

#include <functional>
#include <memory>
#include <optional>

#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Clipboard/ClipboardServiceHistory.h"
#include "MorveltApp/Core/Shell/ClipboardControl.h"

namespace morvelt::app {

class ClipboardServiceControl final : public ClipboardControl {
 public:
  ClipboardServiceControl(std::shared_ptr<ClipboardService> service, std::shared_ptr<void> keepAlive)
      : service_(std::move(service)), history_(std::in_place, service_), keepAlive_(std::move(keepAlive)) {}
  ~ClipboardServiceControl() override {
    // The service goes before the facilities it uses (the history's hold on it too, so that
    // nothing keeps it past them).
    history_.reset();
    service_.reset();
  }
  ClipboardServiceControl(const ClipboardServiceControl&) = delete;
  ClipboardServiceControl& operator=(const ClipboardServiceControl&) = delete;

  void start() override { service_->start(); }
  void stop(std::function<void()> stopped) override { service_->stop(std::move(stopped)); }
  [[nodiscard]] ClipboardHistory* history() noexcept override { return history_ ? &*history_ : nullptr; }
  [[nodiscard]] const std::shared_ptr<ClipboardService>& service() const noexcept { return service_; }

 private:
  std::shared_ptr<ClipboardService> service_;
  std::optional<ClipboardServiceHistory> history_;
  std::shared_ptr<void> keepAlive_;
};

}  // namespace morvelt::app
