#pragma once
// A clipboard history in memory, for tests, benchmarks and screen renderers: settable state,
// rows and answers, and a record of what it was asked to do. Answers come at once unless
// `deferReplies` holds them until `flush()`.

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

#include "MorveltApp/Core/Shell/ClipboardControl.h"
#include "MorveltApp/Core/Shell/ClipboardHistory.h"

namespace morvelt::app {

class InMemoryClipboardHistory final : public ClipboardHistory, public ClipboardControl {
 public:
  // ClipboardControl
  void start() override {
    ++starts;
    if (state_.kind == State::Case::off) state_ = startAs;
  }
  void stop(std::function<void()> stopped) override {
    ++stops;
    state_ = State::off();
    rows.clear();
    if (stopped) answer(std::move(stopped));
  }
  [[nodiscard]] ClipboardHistory* history() noexcept override { return this; }

  // ClipboardHistory
  [[nodiscard]] State state() const override { return state_; }
  [[nodiscard]] const std::vector<clip::ClipItemRow>& recent() const override { return rows; }
  [[nodiscard]] std::optional<std::string> lastEvent() const override { return event; }
  [[nodiscard]] std::set<std::string> neverCapture() const override { return never; }
  [[nodiscard]] std::string age(const clip::ClipItemRow& item, std::int64_t nowMS) const override {
    if (ageText) return ageText(item, nowMS);
    const auto minutes = (nowMS - item.updatedAt) / 60'000;
    return minutes <= 0 ? std::string("now") : std::to_string(minutes) + " min";
  }
  void usage(Reply<std::optional<ClipboardUsage>> reply) override {
    std::optional<ClipboardUsage> now;
    if (state_.isRunning()) now = ClipboardUsage{static_cast<std::int64_t>(items.size()), 4096};
    answer([reply, now] { reply(now); });
  }
  [[nodiscard]] KeyTrouble keyTrouble() const override {
    return state_.kind == State::Case::failed ? trouble : KeyTrouble::none;
  }
  void retry(std::function<void()> done) override {
    ++retries;
    if (state_.kind == State::Case::failed && retryAs) {
      state_ = *retryAs;
      if (!state_.isRunning()) trouble = retryTrouble;
    }
    if (done) answer(std::move(done));
  }

  void paste(const std::string& itemID, bool plainText, Reply<std::optional<clip::PasteOutcome>> reply) override {
    pasted.push_back(itemID + (plainText ? " plain" : ""));
    answer([reply, outcome = state_.isRunning() ? pasteOutcome : std::nullopt] { reply(outcome); });
  }
  void pasteText(const std::string& text, Reply<std::optional<PasteReport>> reply) override {
    pastedTexts.push_back(text);
    answer([reply, report = textPaste] { reply(report); });
  }
  void deleteItem(const std::string& itemID, Reply<bool> reply) override {
    deleted.push_back(itemID);
    items.erase(itemID);
    std::erase_if(rows, [&](const clip::ClipItemRow& row) { return row.id == itemID; });
    answer([reply] { reply(true); });
  }
  void clearableCount(Reply<std::optional<std::int64_t>> reply) override {
    ++countRequests;
    answer([reply, count = unpinned()] { reply(count); });
  }
  void clearAll(Reply<std::optional<std::int64_t>> reply) override {
    ++clears;
    if (storeFails || clearFails) {
      answer([reply] { reply(std::nullopt); });
      return;
    }
    const auto count = unpinned();
    std::erase_if(items, [](const auto& entry) { return !entry.second.pinned; });
    reload();
    answer([reply, count] { reply(count); });
  }
  void excerpt(const std::string& itemID, Reply<std::optional<std::string>> reply) override {
    ++excerptRequests;
    const auto found = items.find(itemID);
    std::optional<std::string> text;
    if (found != items.end() && found->second.previewText) text = *found->second.previewText;
    answer([reply, text] { reply(text); });
  }
  void exists(const std::string& itemID, Reply<std::optional<bool>> reply) override {
    std::optional<bool> found;
    if (!storeFails) found = items.contains(itemID);
    answer([reply, found] { reply(found); });
  }
  void setCapture(bool captures, const std::string& bundleID, std::function<void()> done) override {
    if (captures) {
      never.erase(bundleID);
    } else {
      never.insert(bundleID);
    }
    if (done) answer(std::move(done));
  }
  void applyRetention(const clip::RetentionPolicy&) override { ++retentionApplied; }

  // Adds an item to the history and, newest first, to the recent rows.
  void add(clip::ClipItemRow item) {
    items[item.id] = item;
    rows.insert(rows.begin(), std::move(item));
    if (rows.size() > recentLimit) rows.resize(recentLimit);
  }
  // The recent rows again from the items: the newest first.
  void reload() {
    rows.clear();
    for (const auto& [id, item] : items) rows.push_back(item);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
    if (rows.size() > recentLimit) rows.resize(recentLimit);
  }
  // Runs the replies held back so far, in order.
  void flush() {
    while (!held.empty()) {
      auto next = std::move(held.front());
      held.pop_front();
      next();
    }
  }
  void setState(State state) { state_ = std::move(state); }

  // The state a start leads to.
  State startAs = State::running();
  // Why a failed state failed (see `keyTrouble`); the state a retry leads to (none: a retry
  // changes nothing) and, when it fails again, why.
  KeyTrouble trouble = KeyTrouble::none;
  std::optional<State> retryAs;
  KeyTrouble retryTrouble = KeyTrouble::none;
  // Every item the history holds, by identifier; `rows` are the newest of them.
  std::map<std::string, clip::ClipItemRow> items;
  std::vector<clip::ClipItemRow> rows;
  std::optional<std::string> event;
  // The ages the rows show; by default "now" or "<n> min".
  std::function<std::string(const clip::ClipItemRow&, std::int64_t)> ageText;
  std::set<std::string> never;
  std::optional<clip::PasteOutcome> pasteOutcome = clip::PasteOutcome::pastedOutcome();
  std::optional<PasteReport> textPaste;
  // Every store operation fails; or only clearing does.
  bool storeFails = false;
  bool clearFails = false;
  bool deferReplies = false;

  int starts = 0;
  int stops = 0;
  int retries = 0;
  int clears = 0;
  int countRequests = 0;
  int excerptRequests = 0;
  int retentionApplied = 0;
  std::vector<std::string> pasted;
  std::vector<std::string> pastedTexts;
  std::vector<std::string> deleted;

 private:
  [[nodiscard]] std::optional<std::int64_t> unpinned() const {
    if (storeFails) return std::nullopt;
    return static_cast<std::int64_t>(
        std::count_if(items.begin(), items.end(), [](const auto& entry) { return !entry.second.pinned; }));
  }
  void answer(std::function<void()> reply) {
    if (deferReplies) {
      held.push_back(std::move(reply));
    } else {
      reply();
    }
  }

  State state_;
  std::deque<std::function<void()>> held;
};

}  // namespace morvelt::app
