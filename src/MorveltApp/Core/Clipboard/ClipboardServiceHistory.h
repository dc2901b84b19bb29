#pragma once
// The running clipboard service as the status menu, the paste queue and the windows read it:
// its state, newest items and last event straight from the service's memory, its operations
// passed on (the history's size is measured off the main thread at each ask).

#include <chrono>
#include <memory>
#include <optional>

#include "MorveltApp/Core/Clipboard/ClipboardService.h"
#include "MorveltApp/Core/Shell/ClipboardHistory.h"

namespace morvelt::app {

class ClipboardServiceHistory final : public ClipboardHistory {
 public:
  explicit ClipboardServiceHistory(std::shared_ptr<ClipboardService> service) : service_(std::move(service)) {}

  [[nodiscard]] State state() const override;
  [[nodiscard]] const std::vector<clip::ClipItemRow>& recent() const override { return service_->recent(); }
  [[nodiscard]] std::optional<std::string> lastEvent() const override { return service_->lastEvent(); }
  [[nodiscard]] std::set<std::string> neverCapture() const override { return service_->neverCapture(); }
  [[nodiscard]] std::string age(const clip::ClipItemRow& item, std::int64_t nowMS) const override {
    return ClipboardService::rowTime(item, nowMS);
  }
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
  void usage(Reply<std::optional<ClipboardUsage>> reply) override;

 private:
  std::shared_ptr<ClipboardService> service_;
};

}  // namespace morvelt::app
