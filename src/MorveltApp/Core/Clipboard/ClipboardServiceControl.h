#pragma once
// The clipboard service as the application shell starts and stops it, holding the desktop
// facilities the service's environment refers to for as long as the service lives.

#include <functional>
#include <memory>

#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Shell/ClipboardControl.h"

namespace morvelt::app {

class ClipboardServiceControl final : public ClipboardControl {
 public:
  ClipboardServiceControl(std::shared_ptr<ClipboardService> service, std::shared_ptr<void> keepAlive)
      : service_(std::move(service)), keepAlive_(std::move(keepAlive)) {}
  ~ClipboardServiceControl() override {
    // The service goes before the facilities it uses.
    service_.reset();
  }
  ClipboardServiceControl(const ClipboardServiceControl&) = delete;
  ClipboardServiceControl& operator=(const ClipboardServiceControl&) = delete;

  void start() override { service_->start(); }
  void stop(std::function<void()> stopped) override { service_->stop(std::move(stopped)); }
  [[nodiscard]] const std::shared_ptr<ClipboardService>& service() const noexcept { return service_; }

 private:
  std::shared_ptr<ClipboardService> service_;
  std::shared_ptr<void> keepAlive_;
};

}  // namespace morvelt::app
