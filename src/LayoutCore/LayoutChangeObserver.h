#pragma once
// Keeps a layout catalog in step with the system: a full rebuild when the set of layouts
// changes, a refresh of the active layout when the user switches layouts; every snapshot
// newer than any reported before goes to a callback.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LayoutCore/LayoutCatalog.h"
#include "Platform/Base/NotificationCenter.h"

namespace morvelt::layout {

class LayoutChangeObserver : public std::enable_shared_from_this<LayoutChangeObserver> {
 public:
  // The two notifications: after `everything` the catalog is rebuilt, after `activeOnly`
  // only its active layout is refreshed.
  struct Names {
    std::string everything;
    std::string activeOnly;
    // The system's input-source notifications (the Linux keyboard watcher posts these too).
    static Names carbon();
  };
  using OnChange = std::function<void(const LayoutSnapshot&)>;

  static std::shared_ptr<LayoutChangeObserver> create(std::shared_ptr<LayoutCatalog> catalog,
                                                      std::shared_ptr<NotificationCenter> center, Names names,
                                                      OnChange onChange);
  ~LayoutChangeObserver();
  LayoutChangeObserver(const LayoutChangeObserver&) = delete;
  LayoutChangeObserver& operator=(const LayoutChangeObserver&) = delete;

  // Registers for both notifications once; does nothing when already started. A started
  // observer keeps itself alive until it is stopped.
  void start();
  // Removes the registrations; notifications then start no work. Can be started again.
  void stop();

 private:
  enum class Refresh : std::uint8_t { everything, activeOnly };

  LayoutChangeObserver(std::shared_ptr<LayoutCatalog> catalog, std::shared_ptr<NotificationCenter> center, Names names,
                       OnChange onChange);
  void observe(const std::string& name, Refresh refresh);
  void apply(Refresh refresh);
  void removeSubscriptions();

  std::shared_ptr<LayoutCatalog> catalog_;
  std::shared_ptr<NotificationCenter> center_;
  OnChange onChange_;
  std::atomic<std::uint64_t> reported_{0};  // written by start() before registering, then only on the queue
  Names names_;
  std::mutex lock_;
  std::vector<NotificationCenter::Subscription> tokens_;
};

}  // namespace morvelt::layout
