#pragma once
// The one owner of the current layout snapshot: rebuilds it from a layout source or refreshes
// only its active layout, and spends a new generation only when the snapshot changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "LayoutCore/LayoutSnapshot.h"
#include "LayoutCore/LayoutSource.h"
#include "Platform/Base/SerialQueue.h"

namespace morvelt::layout {

class LayoutCatalog {
 public:
  static constexpr std::string_view enabledSourcesChangedNotification =
      "com.apple.Carbon.TISNotifyEnabledKeyboardInputSourcesChanged";
  static constexpr std::string_view selectedSourceChangedNotification =
      "com.apple.Carbon.TISNotifySelectedKeyboardInputSourceChanged";

  explicit LayoutCatalog(std::shared_ptr<LayoutSource> source);
  LayoutCatalog(const LayoutCatalog&) = delete;
  LayoutCatalog& operator=(const LayoutCatalog&) = delete;

  // Each operation runs in turn on the catalog's own queue; these forms wait for it.
  // Re-reads the installed layouts, the active layout and the keyboard type.
  LayoutSnapshot rebuild();
  // Swaps only the active identifier (a full rebuild when the keyboard type changed).
  LayoutSnapshot refreshActiveLayout();
  LayoutSnapshot snapshot();
  // Later rebuilds and refreshes read the new source; the snapshot stays as it is.
  void replaceSource(std::shared_ptr<LayoutSource> source);

  // Forms that return at once; `done` runs on the catalog's queue with the snapshot.
  void rebuildAsync(std::function<void(const LayoutSnapshot&)> done);
  void refreshActiveLayoutAsync(std::function<void(const LayoutSnapshot&)> done);

 private:
  template <class F>
  auto onQueue(F&& work) -> decltype(work()) {
    if (queue_.isCurrent()) return work();
    return queue_.sync(std::forward<F>(work));
  }
  LayoutSnapshot rebuildNow();
  LayoutSnapshot refreshNow();
  LayoutSnapshot publish(LayoutSnapshot fresh);

  std::shared_ptr<LayoutSource> source_;
  LayoutSnapshot cached_;
  SerialQueue queue_{"com.morvelt.layout.catalog"};  // last: drains before the state goes
};

}  // namespace morvelt::layout
