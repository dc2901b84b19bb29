/*
 * Keeps an editable copy of the snippet list and passes the whole list to `save_` on every save.
 * Typing goes through `edited`, which delays the save when a scheduler exists; structural changes
 * go through `commit`, which saves first and then redraws. `dirty_` stays set until a save is
 * accepted, so a refused list can be offered again by `flush` or the next edit. Selection is held
 * by id rather than by index, so it survives reordering and merging.
 */
#include "MorveltApp/Core/Preferences/SnippetEditorModel.h"

#include <algorithm>
#include <set>

#include "MorveltApp/Core/Libraries/SnippetLibrary.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

using transform::SnippetTemplate;

namespace {

std::string tooLongText() { return l10n::localized(textDomain, "Too long a snippet — up to 64 KB"); }

}  // namespace

SnippetEditorModel::SnippetEditorModel(std::vector<Snippet> snippets, Save save, Schedule schedule)
    : save_(std::move(save)), schedule_(std::move(schedule)), list_(std::move(snippets)) {
  if (!list_.empty()) selectedID_ = list_.front().id;
}

std::optional<std::size_t> SnippetEditorModel::selectedIndex() const {
  if (!selectedID_) return std::nullopt;
  const auto it = std::find_if(list_.begin(), list_.end(), [&](const Snippet& s) { return s.id == *selectedID_; });
  if (it == list_.end()) return std::nullopt;
  return static_cast<std::size_t>(it - list_.begin());
}

// The pointer leads into `list_`, so it is good only until the list next changes.
const transform::Snippet* SnippetEditorModel::current() const {
  const auto index = selectedIndex();
  return index ? &list_[*index] : nullptr;
}

SnippetEditorModel::Row SnippetEditorModel::row(std::size_t index) const {
  if (index >= list_.size()) return {};
  const auto& snippet = list_[index];
  Row row;
  row.title = snippet.displayName();
  if (row.title.empty()) {
    row.title = l10n::localized(textDomain, "Untitled");
    row.untitled = true;
  }
  row.hasFields = SnippetTemplate::isDynamic(SnippetTemplate::parse(snippet.body));
  return row;
}

// A refusal outranks the size warning, which outranks the description of the fields.
std::string SnippetEditorModel::status() const {
  if (refusal_) return *refusal_;
  if (bodyIsTooLong_) return tooLongText();
  if (const auto* snippet = current()) return fieldsLine(snippet->body);
  return {};
}

std::string SnippetEditorModel::placeholder(std::string_view body) {
  auto name = Snippet{{}, {}, std::string(body)}.displayName();
  if (name.empty()) return l10n::localized(textDomain, "Untitled");
  return name;
}

std::string SnippetEditorModel::fieldsLine(std::string_view body) {
  const auto parts = SnippetTemplate::parse(body);
  if (!SnippetTemplate::isDynamic(parts)) return l10n::localized(textDomain, "No fields — a plain snippet");
  std::vector<std::string> names;
  std::string fields;
  for (const auto& field : SnippetTemplate::fields(parts)) {
    if (!fields.empty()) fields += ", ";
    fields += field;
  }
  if (!fields.empty()) names.push_back(fields);
  // A set, so a kind used several times is named once, in the fixed order below. A body with
  // fields name and city and two dates gives "Fields: name, city · date".
  std::set<SnippetTemplate::Part::Kind> present;
  for (const auto& part : parts) present.insert(part.kind);
  using Kind = SnippetTemplate::Part::Kind;
  if (present.contains(Kind::date)) names.push_back(l10n::localized(textDomain, "date"));
  if (present.contains(Kind::time)) names.push_back(l10n::localized(textDomain, "time"));
  if (present.contains(Kind::cursor)) names.push_back(l10n::localized(textDomain, "cursor"));
  if (present.contains(Kind::clipboard)) names.push_back(l10n::localized(textDomain, "clipboard"));
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += " · ";
    joined += name;
  }
  auto line = l10n::localizedFormat(textDomain, "Fields: %@", {joined});
  if (SnippetTemplate::cursorCount(parts) >= 2) {
    line += "\n" + l10n::localized(textDomain, "a second {cursor} does nothing");
  }
  return line;
}

bool SnippetEditorModel::addEnabled() const noexcept { return list_.size() < SnippetTemplate::maximumCount; }

void SnippetEditorModel::notify(unsigned updates) const {
  if (onUpdate) onUpdate(updates);
}

// An id that is not in the list leaves nothing selected. The size warning and refusal concern the
// text shown before, so both go, even when the same snippet is selected again.
void SnippetEditorModel::selectAndShow(std::optional<Uuid> id, unsigned updates) {
  selectedID_.reset();
  if (id && std::any_of(list_.begin(), list_.end(), [&](const Snippet& s) { return s.id == *id; })) selectedID_ = id;
  bodyIsTooLong_ = false;
  refusal_.reset();
  notify(updates | selectionChanged | statusChanged);
}

void SnippetEditorModel::select(std::optional<Uuid> id) { selectAndShow(id, 0); }

void SnippetEditorModel::nameChanged(std::string name) {
  const auto index = selectedIndex();
  if (!index) return;
  list_[*index].name = std::move(name);
  refusal_.reset();
  edited();
  notify(rowChanged | statusChanged);
}

void SnippetEditorModel::bodyChanged(std::string body) {
  const auto index = selectedIndex();
  if (!index) return;
  refusal_.reset();
  // Counted in bytes, not characters, so accented letters use up the limit faster. A body of
  // exactly the maximum still fits.
  bodyIsTooLong_ = body.size() > SnippetTemplate::maximumBodyBytes;
  if (bodyIsTooLong_) {
    // The list keeps the last text that fits; nothing is saved until the text fits again.
    notify(statusChanged);
    return;
  }
  list_[*index].body = std::move(body);
  edited();
  notify(rowChanged | statusChanged);
}

void SnippetEditorModel::edited() {
  dirty_ = true;
  hasEdits_ = true;
  // Each edit makes older timers stale: if edits 7 and 8 come close together, a task holding 7
  // finds 8 here and does nothing.
  const auto generation = ++generation_;
  if (!schedule_) {
    saveNow(false);
    return;
  }
  pendingSave_ = schedule_(typingDelay, [this, generation, alive = std::weak_ptr<const char>(alive_)] {
    // `alive` must be tested first, because the other two conditions read members through `this`,
    // which is gone once the model is destroyed.
    if (alive.expired() || generation != generation_ || !dirty_) return;
    saveNow(false);
  });
}

void SnippetEditorModel::saveNow(bool pressed) {
  // The library receives a copy of the list. Without a save function the outcome is `unavailable`,
  // so the edits stay dirty.
  const auto outcome = save_ ? save_(list_) : LibrarySaveOutcome::unavailable();
  dirty_ = outcome.kind != LibrarySaveOutcome::Kind::accepted;
  showSaveRefusal(SnippetLibrary::describe(outcome), pressed);
}

// Cancels any delayed save, since the save made here already carries the typed changes. The
// selection is set last, by id, because the caller has already altered the list.
void SnippetEditorModel::commit(std::optional<Uuid> selecting) {
  dirty_ = true;
  hasEdits_ = true;
  ++generation_;
  pendingSave_.reset();
  saveNow(true);
  selectAndShow(selecting, listChanged);
}

void SnippetEditorModel::showSaveRefusal(std::optional<std::string> message, bool pressed) {
  // Compared before the message is replaced. While a refusal persists, repeated typing saves
  // announce it once, but a structural change announces it every time.
  const bool changed = message != saveRefusal_;
  saveRefusal_ = std::move(message);
  notify(saveNoteChanged);
  if (saveRefusal_ && (pressed || changed) && announce) announce(*saveRefusal_);
}

// Also retries edits that an earlier save refused, as those leave `dirty_` set.
void SnippetEditorModel::flush() {
  if (!dirty_) return;
  pendingSave_.reset();
  saveNow(false);
}

void SnippetEditorModel::add() {
  if (!addEnabled()) return;
  Snippet snippet{Uuid::random(), {}, {}};
  const auto id = snippet.id;
  list_.push_back(std::move(snippet));
  commit(id);
  if (focusText) focusText();
}

void SnippetEditorModel::remove() {
  const auto index = selectedIndex();
  if (!index) return;
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(*index));
  std::optional<Uuid> next;
  // After the erase the same index names the following snippet, so the selection moves down.
  // Removing the last of three selects the new last one, at index 1; removing the only one selects
  // nothing.
  if (*index < list_.size()) {
    next = list_[*index].id;
  } else if (!list_.empty()) {
    next = list_.back().id;
  }
  commit(next);
}

bool SnippetEditorModel::move(std::size_t from, std::size_t to) {
  // `to` is a gap between rows, from 0 to the count. The gaps just above and just below the row
  // leave it where it is.
  if (from >= list_.size() || to > list_.size() || to == from || to == from + 1) return false;
  auto snippet = std::move(list_[from]);
  const auto id = snippet.id;
  list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(from));
  // Erasing the row shifts later gaps up by one. Moving row 1 to gap 3 in A B C D erases B,
  // inserts it at 2 and gives A C B D.
  const auto at = from < to ? to - 1 : to;
  list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(at), std::move(snippet));
  commit(id);
  return true;
}

void SnippetEditorModel::insert(std::string text) {
  // Both checks come before any change, so a refused text leaves the list and selection as they
  // were and appears only in the status line.
  if (text.size() > SnippetTemplate::maximumBodyBytes) {
    refusal_ = tooLongText();
    notify(statusChanged);
    return;
  }
  if (list_.size() >= SnippetTemplate::maximumCount) {
    refusal_ = l10n::localizedFormat(textDomain, "No room for another snippet — %lld is the most",
                                     {static_cast<long long>(SnippetTemplate::maximumCount)});
    notify(statusChanged);
    return;
  }
  Snippet snippet{Uuid::random(), {}, std::move(text)};
  // The name is still empty here, so it is derived from the text. It is then stored, and later
  // edits to the body leave it alone.
  snippet.name = snippet.displayName();
  const auto id = snippet.id;
  list_.insert(list_.begin(), std::move(snippet));
  commit(id);
}

void SnippetEditorModel::adoptStored(const std::vector<Snippet>& stored) {
  showSaveRefusal(std::nullopt, false);
  std::vector<Snippet> incoming;
  for (const auto& snippet : stored) {
    // Where both lists hold the same id, the editor's version wins and the stored one is skipped.
    if (std::none_of(list_.begin(), list_.end(), [&](const Snippet& own) { return own.id == snippet.id; })) {
      incoming.push_back(snippet);
    }
  }
  // With nothing new and nothing unsaved, the selection and any status message are left untouched.
  if (incoming.empty() && !dirty_) return;
  list_.insert(list_.end(), incoming.begin(), incoming.end());
  std::optional<Uuid> show = selectedID_;
  if (!show && !list_.empty()) show = list_.front().id;
  // `hasEdits_` remains set after an accepted save, so a list edited at any time in this editor is
  // written back once merged. An unedited one is only shown.
  if (dirty_ || hasEdits_) {
    commit(show);
  } else {
    selectAndShow(show, listChanged);
  }
}

// Marks the list dirty through `commit` although this editor has changed nothing itself, so a
// refusal here still leaves it to be saved later.
void SnippetEditorModel::adoptPending() {
  std::optional<Uuid> show = selectedID_;
  if (!show && !list_.empty()) show = list_.front().id;
  commit(show);
}

}  // namespace morvelt::app
