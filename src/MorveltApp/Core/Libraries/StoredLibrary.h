#pragma once
// The machinery the snippet and transform libraries share: an in-memory list in front of its
// store in the rules database.
//
// The list loads once from the store (the store's work runs on a worker; the outcome is applied
// on the main thread). After that the library accepts whole new lists, replaces its own list at
// once and queues the database write on the application's write chain, so no window waits for
// the database. A save is refused at once while the list has not loaded, when it could not be
// read, or when the new list breaks the library's limits, so the list in memory never holds
// what the store would refuse.
//
// Everything but the store's own work runs on the main thread. `Derived` supplies the user texts
// (`loadFailedText`, `notLoadedYetText`, `unavailableText`, `writeFailedText`) and the limits
// (`limits`, giving the broken limit or nothing).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MorveltApp/Core/Libraries/LibrarySaveOutcome.h"
#include "MorveltApp/Core/Libraries/LibraryStoreFailure.h"
#include "Platform/Base/Result.h"

namespace morvelt::app {

template <class Derived, class Item, class Store>
class StoredLibrary {
 public:
  using Work = std::function<void()>;
  // Runs a piece of work: `enqueue` on the rules write chain (in call order, each after the
  // previous one has finished), `background` on a worker, `mainThread` later on the main
  // thread. Each may be called from any thread; tests run them inline or by hand.
  using Runner = std::function<void(Work)>;
  // Shows a text to the user (the status line).
  using Report = std::function<void(const std::string&)>;

  StoredLibrary(Runner enqueue, Report report, Runner background, Runner mainThread)
      : enqueue_(std::move(enqueue)),
        report_(std::move(report)),
        background_(std::move(background)),
        mainThread_(std::move(mainThread)) {}
  StoredLibrary(const StoredLibrary&) = delete;
  StoredLibrary& operator=(const StoredLibrary&) = delete;

  // Set by the application when the rules database is open; copied into every load and write,
  // so changing it later does not touch work already queued.
  std::optional<Store> store;
  // Called after every successful load, with the new list.
  std::function<void(const std::vector<Item>&)> onLoad;
  // Called after every failed load and every load without a store.
  std::function<void()> onUnreadable;
  // Told, instead of the report, the text of a queued write that failed ("… were not saved: "
  // and the failure's description).
  std::function<void(const std::string& text, const LibraryStoreFailure& failure)> onWriteFailed;

  // A load from the store has succeeded.
  [[nodiscard]] bool isLoaded() const noexcept { return isLoaded_; }

  // Reads the store on the worker and applies the outcome on the main thread: the loaded list
  // replaces the current one and `onLoad` follows; a failure is reported ("… did not load: "
  // and the failure's description) and `onUnreadable` follows. Without a store the library
  // turns unreadable at once, reporting nothing. A later call reads the store again.
  void load() {
    if (!store) {
      loadFailed_ = true;
      if (onUnreadable) onUnreadable();
      return;
    }
    background_([store = *store, alive = std::weak_ptr<const char>(alive_), self = this, main = mainThread_] {
      auto result = store.load();
      main([result = std::move(result), alive, self] {
        if (alive.expired()) return;
        self->loaded(result);
      });
    });
  }

  // Takes the complete new list. Accepted only when the list has loaded, a store is present and
  // the list keeps the limits: the list is replaced at once and its write queued; a write that
  // fails later is reported ("… were not saved: " and the failure's description) while the
  // library exists. Every refusal is reported and changes nothing.
  LibrarySaveOutcome save(std::vector<Item> list) {
    if (isLoaded_ && store) {
      if (const auto limit = Derived::limits(list)) return refuse(LibrarySaveOutcome::overLimit(*limit));
      items_ = list;
      enqueue_([store = *store, list = std::move(list), alive = std::weak_ptr<const char>(alive_), self = this,
                main = mainThread_] {
        auto result = store.save(list);
        if (result.ok()) return;
        main([failure = result.error(), alive, self] {
          if (alive.expired()) return;
          const std::string text = Derived::writeFailedText(failure.describe());
          if (self->onWriteFailed) self->onWriteFailed(text, failure);
          else self->report_(text);
        });
      });
      return LibrarySaveOutcome::accepted();
    }
    if (isLoaded_ || loadFailed_) return refuse(LibrarySaveOutcome::unavailable());
    return refuse(LibrarySaveOutcome::notLoadedYet());
  }

  // The refusal text of an outcome, or nothing for `accepted`.
  [[nodiscard]] static std::optional<std::string> describe(const LibrarySaveOutcome& outcome) {
    switch (outcome.kind) {
      case LibrarySaveOutcome::Kind::accepted: return std::nullopt;
      case LibrarySaveOutcome::Kind::notLoadedYet: return Derived::notLoadedYetText();
      case LibrarySaveOutcome::Kind::unavailable: return Derived::unavailableText();
      case LibrarySaveOutcome::Kind::overLimit:
        return Derived::writeFailedText(outcome.limit ? outcome.limit->describe() : std::string());
    }
    return std::nullopt;
  }

 protected:
  ~StoredLibrary() = default;
  [[nodiscard]] const std::vector<Item>& items() const noexcept { return items_; }

 private:
  void loaded(const Result<std::vector<Item>, LibraryStoreFailure>& result) {
    if (result.ok()) {
      items_ = result.value();
      isLoaded_ = true;
      if (onLoad) onLoad(items_);
      return;
    }
    loadFailed_ = true;
    report_(Derived::loadFailedText(result.error().describe()));
    if (onUnreadable) onUnreadable();
  }

  LibrarySaveOutcome refuse(const LibrarySaveOutcome& outcome) {
    if (const auto text = describe(outcome)) report_(*text);
    return outcome;
  }

  std::vector<Item> items_;
  bool isLoaded_ = false;
  bool loadFailed_ = false;  // never cleared; `isLoaded_` decides once a later load succeeds
  Runner enqueue_;
  Report report_;
  Runner background_;
  Runner mainThread_;
  // Work that outlives the library finds this gone and does nothing; checked on the main thread.
  std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');
};

}  // namespace morvelt::app
