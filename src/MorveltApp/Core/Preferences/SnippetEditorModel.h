#pragma once
// The Snippets tab: the user's snippets as a list with the selected snippet's name and text.
// The editor works on its own copy of the list and hands the whole list to the snippet library
// through `save`: structural changes (add, remove, move, a new snippet from a text) are saved
// at once, typing 0.5 seconds after the last change, and whatever is still unsaved when the
// window closes or the program quits is handed over by `flush`. While the library refuses
// (still loading, or unreadable) the list keeps every change and says why in its save note.
// Main thread; the window draws what this model says and calls its actions.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MorveltApp/Core/Libraries/LibrarySaveOutcome.h"
#include "Platform/Base/Registration.h"
#include "Platform/Base/Uuid.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::app {

class SnippetEditorModel {
 public:
  using Snippet = transform::Snippet;
  using Save = std::function<LibrarySaveOutcome(std::vector<Snippet>)>;
  // Runs a task once after a delay on the main thread; dropping the handle cancels it.
  using Schedule = std::function<Registration(std::chrono::milliseconds, std::function<void()>)>;

  // How long typing waits before it is saved.
  static constexpr std::chrono::milliseconds typingDelay{500};

  // What the window must draw again after a change.
  enum Update : unsigned {
    listChanged = 1,       // the whole list, then the selection
    selectionChanged = 2,  // the name and text of the selected snippet (and the editor's visibility)
    statusChanged = 4,     // the status line, the placeholder and the buttons
    saveNoteChanged = 8,   // the save refusal note
    rowChanged = 16,       // the selected snippet's row alone
  };

  // One row of the list.
  struct Row {
    std::string title;  // the display name, or "Untitled"
    bool untitled = false;
    bool hasFields = false;  // shows the "{}" badge
    friend bool operator==(const Row&, const Row&) = default;
  };

  SnippetEditorModel(std::vector<Snippet> snippets, Save save, Schedule schedule);
  SnippetEditorModel(const SnippetEditorModel&) = delete;
  SnippetEditorModel& operator=(const SnippetEditorModel&) = delete;

  // Set by the owners.
  std::function<void(const std::string&)> announce;
  std::function<void(unsigned)> onUpdate;
  // Moves the keyboard focus to the text (after "+").
  std::function<void()> focusText;

  [[nodiscard]] const std::vector<Snippet>& list() const noexcept { return list_; }
  [[nodiscard]] const std::optional<Uuid>& selectedID() const noexcept { return selectedID_; }
  [[nodiscard]] std::optional<std::size_t> selectedIndex() const;
  [[nodiscard]] const Snippet* current() const;
  [[nodiscard]] bool dirty() const noexcept { return dirty_; }
  [[nodiscard]] bool hasEdits() const noexcept { return hasEdits_; }
  [[nodiscard]] const std::optional<std::string>& saveRefusal() const noexcept { return saveRefusal_; }

  [[nodiscard]] Row row(std::size_t index) const;
  // The snippet's fields, a refusal, or the size warning; empty when there is nothing to say.
  [[nodiscard]] std::string status() const;
  // The name an empty name would show for this text, or "Untitled".
  [[nodiscard]] static std::string placeholder(std::string_view body);
  // The fields of a body: "Fields: …", or "No fields — a plain snippet".
  [[nodiscard]] static std::string fieldsLine(std::string_view body);
  [[nodiscard]] bool addEnabled() const noexcept;
  [[nodiscard]] bool removeEnabled() const noexcept { return current() != nullptr; }

  // The list's selection moved (nothing: no row selected).
  void select(std::optional<Uuid> id);
  // Typing in the name or the text of the selected snippet.
  void nameChanged(std::string name);
  void bodyChanged(std::string body);
  void add();
  void remove();
  // Moves a row to a drop position (0 to the count); answers whether the order changed.
  bool move(std::size_t from, std::size_t to);
  // A new snippet at the top, made from a text (the history panel's command).
  void insert(std::string text);
  // The library's stored list after it loaded: snippets the editor lacks are appended after its
  // own; with changes of its own the merged list is saved at once.
  void adoptStored(const std::vector<Snippet>& stored);
  // The list holds edits the library has not taken (pending from an earlier window): save now.
  void adoptPending();
  // Saves unsaved changes at once.
  void flush();
  // Shows or clears the save note; announces a new message, or any message when `pressed`.
  void showSaveRefusal(std::optional<std::string> message, bool pressed);

 private:
  void edited();
  void commit(std::optional<Uuid> selecting);
  void saveNow(bool pressed);
  void notify(unsigned updates) const;
  void selectAndShow(std::optional<Uuid> id, unsigned updates);

  Save save_;
  Schedule schedule_;
  std::vector<Snippet> list_;
  std::optional<Uuid> selectedID_;
  bool dirty_ = false;
  bool hasEdits_ = false;
  std::uint64_t generation_ = 0;
  bool bodyIsTooLong_ = false;
  std::optional<std::string> refusal_;
  std::optional<std::string> saveRefusal_;
  Registration pendingSave_;
  std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');
};

}  // namespace morvelt::app
