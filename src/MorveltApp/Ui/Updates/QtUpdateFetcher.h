#pragma once
// Fetches the update feed over HTTPS with Qt Network: https only (a redirect to anything less
// safe is refused), at most 15 seconds, at most UpdateFeed::maximumSize bytes. Main thread only.

#include <QNetworkAccessManager>
#include <memory>

#include "MorveltApp/Core/Updates/UpdateCoordinator.h"

namespace morvelt::ui {

class QtUpdateFetcher final : public app::UpdateFetcher {
 public:
  QtUpdateFetcher();
  ~QtUpdateFetcher() override;
  void fetch(const std::string& address, Completion done) override;

 private:
  std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace morvelt::ui
