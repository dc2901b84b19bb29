#pragma once
// The running application's one owner of the clipboard machinery: the encrypted history store,
// the capture monitor on the clipboard, the source attributor, the paste-key resolver, the
// paste-back service and the retention sweeper. It turns every event of the monitor into one
// status text (`lastEvent`) and a fresh list of the twelve newest rows (`recent`) for the status
// menu, answers the history panel's queries, and offers pasting, copying, pinning, deleting and
// clearing.
//
// Threads: the service lives on the main thread and every operation is called there. Store
// work runs on the service's store queue ("com.morvelt.clip.store"), the long upkeep passes
// (retention sweeps, the list of sources for the icons) on its upkeep queue
// ("com.morvelt.clip.upkeep"), so the menu's and the panel's queries go on between their steps,
// and pastes on its paste queue ("com.morvelt.clip.paste"); their results come back through the
// main loop, and an operation
// answers through its reply callback, on the main thread, exactly once (also when the service is
// not running, with its empty answer), unless the service is destroyed first. The monitor's
// events are handled on the main thread one at a time, in order: an event's handling ends before
// the next one's begins.
//
// Stopping closes the database only after the work queued before it has run, and drops the
// machinery at once, so nothing queued later reaches the closed file.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipCoreEvent.h"
#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipItem.h"
#include "ClipCore/ClipListCursor.h"
#include "ClipCore/ClipListRow.h"
#include "ClipCore/ClipSearch.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/ClipboardMonitor.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/PasteBackService.h"
#include "ClipCore/PastePreflight.h"
#include "ClipCore/RetentionPolicy.h"
#include "ClipCore/RetentionSweeper.h"
#include "ClipCore/RichText.h"
#include "ClipCore/SourceAttributor.h"
#include "LayoutCore/LayoutTable.h"
#include "MorveltApp/Core/Clipboard/ClipboardEnvironment.h"
#include "MorveltApp/Core/Clipboard/ClipboardFailure.h"
#include "MorveltApp/Core/History/PanelRow.h"
#include "MorveltApp/Core/History/PanelRowPage.h"
#include "MorveltApp/Core/History/PanelTypeFilter.h"
#include "MorveltApp/Core/Shell/MainThreadHop.h"
#include "MorveltApp/Core/Shell/WorkerQueue.h"
#include "Platform/Base/Result.h"
#include "Platform/Base/SerialQueue.h"

namespace morvelt::app {

class RowTimeFormatter;

class ClipboardService {
 public:
  // The life-cycle state; `failed` carries the user's sentence.
  struct State {
    enum class Case : std::uint8_t { off, running, failed };
    Case kind = Case::off;
    std::string reason;  // failed only

    static State off() { return {Case::off, {}}; }
    static State running() { return {Case::running, {}}; }
    static State failed(std::string reason) { return {Case::failed, std::move(reason)}; }
    [[nodiscard]] bool isRunning() const noexcept { return kind == Case::running; }
    friend bool operator==(const State&, const State&) = default;
  };

  // An item's content as the panel's preview shows it.
  struct Preview {
    enum class Case : std::uint8_t { text, image, other, unavailable };
    Case kind = Case::unavailable;
    std::string text;            // text: the plain text; other: the type identifier
    clip::Bytes data;            // image: the image data
    std::int64_t byteCount = 0;  // other: the data's size

    static Preview ofText(std::string text) { return {Case::text, std::move(text), {}, 0}; }
    static Preview ofImage(clip::Bytes data) { return {Case::image, {}, std::move(data), 0}; }
    static Preview ofOther(std::string uti, std::int64_t bytes) { return {Case::other, std::move(uti), {}, bytes}; }
    static Preview unavailable() { return {}; }
    friend bool operator==(const Preview&, const Preview&) = default;
  };

  // How much the history holds: every live item, and the bytes of the database files and the
  // large items' files.
  struct Usage {
    std::int64_t items = 0;
    std::int64_t bytes = 0;
    friend bool operator==(const Usage&, const Usage&) = default;
  };

  // A paste of an arbitrary text, and the application it went to (when there was one).
  struct PasteReport {
    clip::PasteOutcome outcome;
    std::optional<clip::RunningAppRef> target;
    friend bool operator==(const PasteReport&, const PasteReport&) = default;
  };

  template <class T>
  using Reply = std::function<void(T)>;
  using Done = std::function<void()>;

  // The status menu's rows.
  static constexpr std::int64_t recentLimit = 12;
  // The panel's rows.
  static constexpr std::int64_t rowLimit = 60;
  // The search planner's limits for the panel.
  static constexpr std::int64_t searchVariantLimit = 7;
  static constexpr std::int64_t searchTermLimit = 8;
  // An icon stored less long ago than this is not drawn again (30 days).
  static constexpr std::int64_t iconAgeLimitMS = 2'592'000'000;
  // The icon backfill looks at this many of the most frequent sources.
  static constexpr std::int64_t backfillBreadth = 200;

  // `selfBundleID` is the application's own id (never attributed, never a paste target);
  // `onChange` is called on the main thread whenever something the status menu shows may have
  // changed. Does no input or output.
  ClipboardService(ClipboardEnvironment environment, std::string selfBundleID, std::function<void()> onChange);
  ~ClipboardService();
  ClipboardService(const ClipboardService&) = delete;
  ClipboardService& operator=(const ClipboardService&) = delete;

  // --- Read by everyone, written by the service -----------------------------------------
  [[nodiscard]] const State& state() const noexcept { return state_; }
  // The twelve newest live rows, newest first.
  [[nodiscard]] const std::vector<clip::ClipItemRow>& recent() const noexcept { return recent_; }
  [[nodiscard]] PasteboardAccess accessBehavior() const noexcept { return accessBehavior_; }
  // The status text of the last clipboard event or action.
  [[nodiscard]] const std::optional<std::string>& lastEvent() const noexcept { return lastEvent_; }
  // Applications whose copies are never captured, while running.
  [[nodiscard]] const std::set<std::string>& neverCapture() const noexcept { return neverCapture_; }
  // Where the history lives: "clip.db" and the "Blobs" folder.
  [[nodiscard]] const std::filesystem::path& supportDirectory() const noexcept { return supportDirectory_; }

  // --- Set by the application right after creation (main thread) --------------------------
  // The search planner's query expander; the query alone by default.
  std::shared_ptr<const clip::LayoutQueryExpanding> expander;
  // The keyboard layout in use, for the paste key; none by default.
  std::function<std::optional<layout::LayoutTable>()> activeLayout;
  // Every copy that was stored or found stored already (the paste queue records it).
  std::function<void(const std::string& itemID)> onCopied;
  // Every item deleted through the service (the paste queue forgets it).
  std::function<void(const std::string& itemID)> onDeleted;
  // The retention policy in force; read at every start.
  std::function<clip::RetentionPolicy()> retention;

  // The retention the service keeps without a setting: 90 days, 5000 items, 500 MiB, images 14
  // days, tombstones 30 days.
  [[nodiscard]] static clip::RetentionPolicy defaultRetention() { return clip::RetentionPolicy{}; }

  // The database key (64 lower-case hexadecimal characters, made on first use: only while
  // none of `files` holds data) and this device's identifier, from the keychain; blocks while
  // the keychain answers (and while the user answers its unlock prompt), so call it off the
  // main thread. The application opens the rules database with it too.
  [[nodiscard]] static Result<clip::StorageCredentials, ClipboardFailure> secrets(
      clip::KeychainStore& keychain, const clip::KeyedFiles& files,
      const std::filesystem::path& lockFile = clip::DatabaseKey::defaultLockFile());

  // --- Life cycle --------------------------------------------------------------------------
  // Brings the service up: the key from the keychain, the database, the blob folder and the
  // store (off the main thread), then the monitor, paste-back and the sweeper; `running`, a
  // first refresh, a sweep and a refresh after it, then the monitor's first poll and the icon
  // backfill. A failure leaves `failed` with its sentence.
  // Nothing unless the state is `off` and no start is under way; `done` runs when it ended.
  void start(Done done = {});
  // Brings it down: the event handling ends, the monitor stops, the machinery and the sweeper
  // are dropped, and the database closes after the work queued before; `off`, no rows.
  void stop(Done done = {});
  // Starts a failed service again, as `start` does; the failure stays shown until the attempt
  // ends (running, or failed with its new sentence). Nothing unless the state is `failed` and
  // no start is under way; `done` runs when it ended. For a keyring that was locked, and for a
  // history whose key is there again.
  void retry(Done done = {});
  // The case of the failure that left the service `failed`; nothing in any other state.
  [[nodiscard]] std::optional<ClipboardFailure::Case> failureCase() const noexcept {
    return state_.kind == State::Case::failed ? failure_ : std::nullopt;
  }

  // --- Paste and copy ----------------------------------------------------------------------
  // Pastes a history item into the application that was in front; no outcome when the service
  // is not running.
  void paste(const std::string& itemID, bool plainText, Reply<std::optional<clip::PasteOutcome>> reply);
  // Pastes an arbitrary text (a transformation's result, a snippet) the same way.
  void pasteReportingTarget(const std::string& text, Reply<std::optional<PasteReport>> reply);
  void pasteText(const std::string& text, Reply<std::optional<clip::PasteOutcome>> reply);
  // Puts a history item on the clipboard without pasting; whether it got there (the status
  // text says so, naming the paste key, or says that the write failed).
  void copyOnly(const std::string& itemID, bool plainText, Reply<bool> reply = {});

  // --- Editing (each answers whether the store took the change) -----------------------------
  void togglePin(const std::string& itemID, Reply<bool> reply = {});
  // Tombstones the item; `onDeleted` only when that succeeded.
  void deleteItem(const std::string& itemID, Reply<bool> reply = {});
  // Tombstones every live item but the pinned ones; how many, nothing when the store failed
  // (and nothing was cleared).
  void clearAll(Reply<std::optional<std::int64_t>> reply = {});
  // How many items clearing would tombstone now; nothing when the store cannot tell.
  void clearableCount(Reply<std::optional<std::int64_t>> reply);
  // Reloads `recent` and the access setting and calls `onChange`; nothing when not running.
  void refresh(Done done = {});

  // --- Queries (panel, menu and queue) ------------------------------------------------------
  // The 60 best rows for a query, of the filter's kinds (chosen in the query, before the
  // limit), optionally from one source application.
  void rows(const std::string& query, PanelTypeFilter filter, const std::optional<std::string>& source,
            Reply<std::vector<clip::ClipItemRow>> reply);
  void knownSources(std::int64_t limit, Reply<std::vector<clip::KnownSource>> reply);
  void preview(const std::string& itemID, Reply<Preview> reply);
  void text(const std::string& itemID, Reply<std::optional<std::string>> reply);
  // The plain text of the item the monitor accepted last, while it is still the accepted one.
  void acceptedClipboardText(Reply<std::optional<std::string>> reply);
  // The item's row title, nothing when the item is gone or deleted.
  void excerpt(const std::string& itemID, Reply<std::optional<std::string>> reply);
  // Whether the item is in the history and not deleted; nothing when that cannot be told (the
  // service is not running, or the store could not be read).
  void exists(const std::string& itemID, Reply<std::optional<bool>> reply);

  // --- The history panel's long list -------------------------------------------------------
  // What one page of the panel's rows asks for.
  struct RowPageRequest {
    std::string query;
    PanelTypeFilter filter = PanelTypeFilter::all;
    std::optional<std::string> source;
    std::optional<clip::ClipListCursor> after;  // from the start without one
    std::int64_t limit = 20;
    std::int64_t nowMS = 0;  // the moment the rows' times are phrased at
    // The panel's latest request: a page whose `generation` is no longer the latest when the
    // store gets to it is skipped (answered with nothing), so a burst of keystrokes costs one
    // query, not one per key.
    std::shared_ptr<const std::atomic<std::uint64_t>> latest;
    std::uint64_t generation = 0;
  };
  // One page of the panel's rows: the plan of the query, the filter's kinds and the source, in
  // tier order, newest first. An empty page when the service is not running or the store
  // failed; nothing when the request was retired before it ran.
  void rowPage(const RowPageRequest& request, Reply<std::optional<PanelRowPage>> reply);
  // The panel's row of one item (the paste queue's view); nothing when it is gone or deleted.
  void panelRow(const std::string& itemID, std::int64_t nowMS, Reply<std::optional<PanelRow>> reply);
  // An item's stored thumbnail, an application's stored icon (PNG); nothing without one.
  void thumbnail(const std::string& itemID, Reply<std::optional<clip::Bytes>> reply);
  void sourceIcon(const std::string& bundleID, Reply<std::optional<clip::Bytes>> reply);
  // The panel's row of a list row or of an item, its time phrased by `times`.
  [[nodiscard]] static PanelRow panelRowOf(const clip::ClipListRow& row, const RowTimeFormatter& times,
                                           std::shared_ptr<const PanelRow::Source> source);
  [[nodiscard]] static PanelRow panelRowOf(const clip::ClipItemRow& row, const RowTimeFormatter& times);

  // --- Retention, capture rules, usage ------------------------------------------------------
  // One retention pass with the sweeper's policy; a pass that removed items is followed by a
  // `swept` event, which refreshes the rows.
  void sweep(Done done = {});
  // Makes the policy the sweeper's and sweeps; nothing on a service that is not running.
  void applyRetention(const clip::RetentionPolicy& policy, Done done = {});
  // Records whether copies of an application are captured, and tells the monitor.
  void setCapture(bool capture, const std::string& bundleID, Done done = {});
  // Every live item and the bytes of the database and large-item files; nothing unless running.
  void usage(Reply<std::optional<Usage>> reply);
  // The sizes of "clip.db", "clip.db-wal" and "clip.db-shm" in the folder (a missing one
  // counts 0).
  [[nodiscard]] static std::int64_t databaseByteSize(const std::filesystem::path& folder);

  // --- Texts of rows and events (no running service needed) ----------------------------------
  // The status text an event sets, nothing when it leaves the text as it was.
  [[nodiscard]] static std::optional<std::string> statusText(const clip::ClipCoreEvent& event);
  // The text of a copy-only outcome; the two that tell the user to paste by hand name `chord`.
  [[nodiscard]] static std::string degradedText(clip::PasteDegradeReason reason, const std::string& chord);
  [[nodiscard]] static std::string rowTitle(const clip::ClipItemRow& row);
  // The short time of a row: the time today, the named day before, else day and month.
  [[nodiscard]] static std::string rowTime(const clip::ClipItemRow& row, std::int64_t nowMS);
  [[nodiscard]] static std::string rowTime(const clip::ClipItemRow& row, std::int64_t nowMS, const std::string& locale,
                                           const std::string& timeZone);
  // The relative time, " · pinned" and " · pasted N×".
  [[nodiscard]] static std::string rowSubtitle(const clip::ClipItemRow& row, std::int64_t nowMS,
                                               const std::string& locale);
  // How long ago `dateMS` was, in short units ("now", "5 min. ago").
  [[nodiscard]] static std::string relativeString(std::int64_t dateMS, std::int64_t nowMS, const std::string& locale);
  // The language the menu and the panel phrase times in: "uk" when the messages are
  // Ukrainian, else "en".
  [[nodiscard]] static std::string interfaceLocale();
  // The plain text of representations: exactly "public.utf8-plain-text" first, else the first
  // type ending in "plain-text"; nothing when there is none or it is not UTF-8.
  [[nodiscard]] static std::optional<std::string> plainText(const std::vector<clip::CapturedRep>& reps);
  // The preview of representations.
  [[nodiscard]] static Preview previewOf(const std::vector<clip::CapturedRep>& reps);

 private:
  struct Machinery;
  struct EventPump;
  struct LayoutSlot;
  struct Opened;

  // Runs `work(machinery)` on the store queue and hands its value (or the failure it threw) to
  // `then` on the main thread, while the service lives. Nothing runs when the machinery is gone.
  template <class T, class Work>
  void onStore(const std::shared_ptr<Machinery>& machinery, Work work,
               std::function<void(Result<T, ClipboardFailure>)> then);
  // The same on the upkeep queue.
  template <class T, class Work>
  void onUpkeep(const std::shared_ptr<Machinery>& machinery, Work work,
                std::function<void(Result<T, ClipboardFailure>)> then);
  template <class T, class Work>
  void onQueue(SerialQueue& queue, const std::shared_ptr<Machinery>& machinery, Work work,
               std::function<void(Result<T, ClipboardFailure>)> then);
  // Hands a value to the main thread, while the service lives.
  void toMain(std::function<void()> task);

  // What opening the history needs, taken on the main thread.
  struct OpenRequest {
    std::function<std::unique_ptr<clip::KeychainStore>()> keychain;
    std::filesystem::path lockFile;
    std::filesystem::path folder;
    std::string appBuild;
    std::string deviceName;
    std::int64_t at = 0;
  };
  void open(Done done);
  // The files open with the keyring's credentials, on the store's queue.
  void openStore(OpenRequest request, clip::StorageCredentials credentials, std::uint64_t generation, Done done);
  void opened(Result<std::shared_ptr<Opened>, ClipboardFailure> result, std::uint64_t generation, Done done);
  void failStart(const ClipboardFailure& failure, Done done);
  void pump();
  void handle(const clip::ClipCoreEvent& event, Done done);
  void sourceIcon(const std::string& itemID, Done done);
  // One retention pass; with `announce`, a `swept` event follows it (which refreshes the rows).
  void sweepPass(bool announce, Done done);
  void keepIcon(const std::string& bundleID, Done done);
  void backfillIcons();
  // Reads the sources of the history again (off the store queue, a window of items at a time)
  // unless a read is under way, and answers the requests that wait for it.
  void readSources();
  void backfillNext(std::shared_ptr<std::vector<clip::KnownSource>> sources, std::size_t index);
  void finishPaste(const clip::PasteOutcome& outcome, const std::string& chord);
  void editFailed(std::string_view operation, const ClipboardFailure& failure, const std::string& sentence);
  [[nodiscard]] std::int64_t now() const;

  ClipboardEnvironment environment_;
  std::string selfBundleID_;
  std::function<void()> onChange_;
  std::filesystem::path supportDirectory_;

  State state_;
  std::optional<ClipboardFailure::Case> failure_;
  std::vector<clip::ClipItemRow> recent_;
  PasteboardAccess accessBehavior_ = PasteboardAccess::alwaysAllow;
  std::optional<std::string> lastEvent_;
  std::set<std::string> neverCapture_;
  std::set<std::string> iconsChecked_;
  // The history's sources, most copied from first (up to `backfillBreadth`), as last read; the
  // changes of the history since (`sourcesChanges_` grows at every refresh of the rows) and the
  // change count the read saw; the requests waiting for a read.
  std::optional<std::vector<clip::KnownSource>> sources_;
  std::uint64_t sourcesChanges_ = 0;
  std::uint64_t sourcesRead_ = 0;
  bool readingSources_ = false;
  std::vector<std::pair<std::int64_t, Reply<std::vector<clip::KnownSource>>>> sourcesWaiting_;

  clip::SourceAttributor attributor_;
  std::shared_ptr<LayoutSlot> layout_;
  std::shared_ptr<Machinery> machinery_;
  std::shared_ptr<EventPump> events_;
  bool starting_ = false;
  std::uint64_t generation_ = 0;  // grows at every stop, so a start under way knows it was undone

  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // The keyring's reads hand their outcome back through it, closed when the service goes.
  MainThreadHop hop_{environment_.mainLoop};
  // The keyring's reads: a keyring that does not answer holds one up to its time-out, and the
  // service's end waits for none (what a read leaves behind is dropped at the closed hop).
  WorkerQueue keyringQueue_{"com.morvelt.clip.keyring", std::chrono::milliseconds(0)};
  // Declared last: destroyed first (pastes, then upkeep, then the store: the order in which a
  // stop hands work on), finishing their queued work while everything above exists.
  SerialQueue storeQueue_{"com.morvelt.clip.store"};
  SerialQueue upkeepQueue_{"com.morvelt.clip.upkeep"};
  SerialQueue pasteQueue_{"com.morvelt.clip.paste"};
};

std::string_view caseName(ClipboardService::State::Case kind) noexcept;
std::string_view caseName(ClipboardService::Preview::Case kind) noexcept;
std::ostream& operator<<(std::ostream& os, const ClipboardService::State& state);
std::ostream& operator<<(std::ostream& os, const ClipboardService::Preview& preview);

// ---- Implementation of the store hop ----------------------------------------------------------

template <class T, class Work>
void ClipboardService::onQueue(SerialQueue& queue, const std::shared_ptr<Machinery>& machinery, Work work,
                               std::function<void(Result<T, ClipboardFailure>)> then) {
  if (!machinery) return;
  queue.async(
      [this, alive = std::weak_ptr<int>(alive_), machinery, work = std::move(work), then = std::move(then)]() mutable {
        std::optional<Result<T, ClipboardFailure>> result;
        try {
          result.emplace(work(*machinery));
        } catch (const std::exception& failure) {
          result.emplace(fail(ClipboardFailure::of(failure)));
        }
        environment_.mainLoop.post([alive, then = std::move(then), result = std::move(*result)]() mutable {
          if (alive.expired()) return;
          then(std::move(result));
        });
      });
}

template <class T, class Work>
void ClipboardService::onStore(const std::shared_ptr<Machinery>& machinery, Work work,
                               std::function<void(Result<T, ClipboardFailure>)> then) {
  onQueue<T>(storeQueue_, machinery, std::move(work), std::move(then));
}

template <class T, class Work>
void ClipboardService::onUpkeep(const std::shared_ptr<Machinery>& machinery, Work work,
                                std::function<void(Result<T, ClipboardFailure>)> then) {
  onQueue<T>(upkeepQueue_, machinery, std::move(work), std::move(then));
}

}  // namespace morvelt::app
