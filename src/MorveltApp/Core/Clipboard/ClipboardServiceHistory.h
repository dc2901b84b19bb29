#pragma once
// The running clipboard service as the status menu, the paste queue and the windows read it:
// its state, newest items and last event straight from the service's memory, its operations
// passed on. The history's size is measured off the main thread and kept, so a window that
// asks is answered at once with the last measure (and the next ask sees a fresh one).

#include <chrono>
#include <memory>
#include <optional>

#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Shell/ClipboardHistory.h"

namespace morvelt::app {

class ClipboardServiceHistory final : public ClipboardHistory {
 public:
  // How old a measure of the history's size may be before the next ask measures again.
  static constexpr std::chrono::seconds usageAge{2};

  explicit ClipboardServiceHistory(std::shared_ptr<ClipboardService> service) : service_(std::move(service)) {}

  [[nodiscard]] State state() const override;
  [[nodiscard]] const std::vector<clip::ClipItemRow>& recent() const override { return service_->recent(); }
  [[nodiscard]] std::optional<std::string> lastEvent() const override { return service_->lastEvent(); }
  [[nodiscard]] std::set<std::string> neverCapture() const override { return service_->neverCapture(); }
  [[nodiscard]] std::string age(const clip::ClipItemRow& item, std::int64_t nowMS) const override {
    return ClipboardService::rowTime(item, nowMS);
  }
  [[nodiscard]] std::optional<ClipboardUsage> usage() const override;
  [[nodiscard]] KeyTrouble keyTrouble() const override;
  void retry(std::function<void()> done) override { service_->retry(std::move(done)); }

  void paste(const std::string& itemID, bool plainText, Reply<std::optional<clip::PasteOutcome>> reply) override {
    service_->paste(itemID, plainText, std::move(reply));
  }
  void pasteText(const std::string& text, Reply<std::optional<PasteReport>> reply) override;
  void deleteItem(const std::string& itemID, Reply<bool> reply) override {
    service_->deleteItem(itemID, std::move(reply));
  }
  void clearableCount(Reply<std::optional<std::int64_t>> reply) override { service_->clearableCount(std::move(reply)); }
  void clearAll(Reply<std::optional<std::int64_t>> reply) override { service_->clearAll(std::move(reply)); }
  void excerpt(const std::string& itemID, Reply<std::optional<std::string>> reply) override {
    service_->excerpt(itemID, std::move(reply));
  }
  void exists(const std::string& itemID, Reply<std::optional<bool>> reply) override {
    service_->exists(itemID, std::move(reply));
  }
  void setCapture(bool captures, const std::string& bundleID, std::function<void()> done) override {
    service_->setCapture(captures, bundleID, std::move(done));
  }
  void applyRetention(const clip::RetentionPolicy& policy) override { service_->applyRetention(policy); }

 private:
  std::shared_ptr<ClipboardService> service_;
  // The last measure of the history's size, and when it was asked for. Shared with the
  // measure's reply, which may come after this object is gone.
  struct Measured {
    std::optional<ClipboardUsage> usage;
    std::optional<std::chrono::steady_clock::time_point> asked;
  };
  std::shared_ptr<Measured> measured_ = std::make_shared<Measured>();
};

}  // namespace morvelt::app
