#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "MorveltApp/Core/Preferences/PendingSnippetFile.h"
#include "MorveltApp/Core/Preferences/SnippetEditorModel.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "support/TempFolder.h"

namespace morvelt::app {
namespace {

using transform::Snippet;
using namespace std::chrono_literals;

Snippet snippet(const std::string& name, std::string body = "text") { return {Uuid::random(), name, std::move(body)}; }

std::vector<std::string> names(const std::vector<Snippet>& list) {
  std::vector<std::string> result;
  for (const auto& s : list) result.push_back(s.name);
  return result;
}

// An editor over a library stand-in whose answer the test sets.
struct Editor {
  explicit Editor(std::vector<Snippet> initial = {}) {
    model = std::make_unique<SnippetEditorModel>(
        std::move(initial),
        [this](std::vector<Snippet> list) {
          saves.push_back(list);
          return outcome;
        },
        [this](std::chrono::milliseconds delay, std::function<void()> task) {
          return loop.after(delay, std::move(task));
        });
    model->announce = [this](const std::string& text) { spoken.push_back(text); };
  }

  InMemoryMainLoop loop;
  LibrarySaveOutcome outcome = LibrarySaveOutcome::accepted();
  std::vector<std::vector<Snippet>> saves;
  std::vector<std::string> spoken;
  std::unique_ptr<SnippetEditorModel> model;
};

TEST(SnippetEditor, ABurstOfTypingSavesOnceHalfASecondAfterItsLastChange) {
  Editor editor({snippet("a")});
  std::string body;
  for (const char c : std::string("hello")) {
    body += c;
    editor.model->bodyChanged(body);
    editor.loop.advance(100ms);
  }
  EXPECT_TRUE(editor.saves.empty());
  EXPECT_TRUE(editor.model->dirty());
  editor.loop.advance(400ms);
  ASSERT_EQ(editor.saves.size(), 1u);
  EXPECT_EQ(editor.saves[0][0].body, "hello");
  EXPECT_FALSE(editor.model->dirty());

  // A name typed and then "+" at once: the add saves the name, the pending save does nothing.
  editor.model->nameChanged("typed");
  editor.model->add();
  editor.loop.advance(1s);
  ASSERT_EQ(editor.saves.size(), 2u);
  EXPECT_EQ(names(editor.saves[1]), (std::vector<std::string>{"typed", ""}));
}

TEST(SnippetEditor, LimitsAsTheEditorShowsThem) {
  struct Case {
    const char* name;
    std::size_t snippets;
    std::size_t textBytes;
    bool typed;  // typed into the selected snippet, else made with insert(newFrom:)
    std::string status;
    std::size_t listSize;
  };
  const std::string full = "No room for another snippet — 500 is the most";
  const std::string tooLong = "Too long a snippet — up to 64 KB";
  const std::string plain = "No fields — a plain snippet";
  const Case cases[] = {
      {"a new snippet of exactly 64 KB", 1, 65'536, false, plain, 2},
      {"a new snippet one byte over", 1, 65'537, false, tooLong, 1},
      {"a new snippet into a full list", 500, 10, false, full, 500},
      {"a new snippet into a list of 499", 499, 10, false, plain, 500},
      {"typing exactly 64 KB", 1, 65'536, true, plain, 1},
      {"typing one byte over", 1, 65'537, true, tooLong, 1},
  };
  for (const auto& c : cases) {
    std::vector<Snippet> list;
    for (std::size_t i = 0; i < c.snippets; ++i) list.push_back(snippet("s" + std::to_string(i)));
    Editor editor(list);
    const std::string text(c.textBytes, 'x');
    if (c.typed) {
      editor.model->bodyChanged(text);
      editor.loop.advance(1s);
    } else {
      editor.model->insert(text);
    }
    EXPECT_EQ(editor.model->status(), c.status) << c.name;
    EXPECT_EQ(editor.model->list().size(), c.listSize) << c.name;
    const bool fits = c.status != tooLong && c.status != full;
    EXPECT_EQ(editor.saves.size(), fits ? 1u : 0u) << c.name;
    if (c.typed) {
      EXPECT_EQ(editor.model->current()->body.size(), fits ? c.textBytes : 4u) << c.name;
    }
    EXPECT_EQ(editor.model->addEnabled(), editor.model->list().size() < 500) << c.name;
  }
}

TEST(SnippetEditor, ALibraryRefusalIsShownSpokenOnceAndRetriedUntilAccepted) {
  Editor editor({snippet("a")});
  editor.outcome = LibrarySaveOutcome::notLoadedYet();
  editor.model->bodyChanged("one");
  editor.loop.advance(1s);
  editor.model->bodyChanged("two");
  editor.loop.advance(1s);
  EXPECT_EQ(editor.model->saveRefusal(), "snippets are still loading — wait a moment and try again");
  EXPECT_EQ(editor.spoken.size(), 1u);  // the same message while typing is spoken once
  editor.model->add();
  EXPECT_EQ(editor.spoken.size(), 2u);  // a refused action of the user's is spoken again
  EXPECT_TRUE(editor.model->dirty());

  editor.outcome = LibrarySaveOutcome::overLimit(SnippetStoreError::tooMany());
  editor.model->remove();
  EXPECT_EQ(editor.model->saveRefusal(), "snippets were not saved: there are more than 500 snippets");

  // The library loads: its snippets the editor lacks follow the editor's own, and the merged
  // list is saved at once.
  editor.outcome = LibrarySaveOutcome::accepted();
  const auto stored = snippet("stored");
  editor.model->adoptStored({stored, editor.model->list()[0]});
  EXPECT_FALSE(editor.model->saveRefusal());
  EXPECT_FALSE(editor.model->dirty());
  EXPECT_EQ(names(editor.saves.back()), (std::vector<std::string>{"a", "stored"}));
  EXPECT_EQ(editor.model->list()[0].body, "two");
}

TEST(SnippetEditor, AdoptingIntoAnUntouchedEditorSavesNothing) {
  Editor editor;
  EXPECT_FALSE(editor.model->current());
  EXPECT_FALSE(editor.model->removeEnabled());
  const auto a = snippet("a"), b = snippet("b");
  editor.model->adoptStored({a, b});
  EXPECT_EQ(names(editor.model->list()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(editor.model->selectedID(), a.id);
  EXPECT_TRUE(editor.saves.empty());
  editor.model->adoptStored({a});
  EXPECT_TRUE(editor.saves.empty());
}

TEST(SnippetEditor, MovesRemovalsAndNewSnippetsFromText) {
  struct Case {
    std::size_t from, to;
    bool moved;
    std::vector<std::string> order;
  };
  const Case cases[] = {{0, 2, true, {"B", "A", "C"}},  {0, 3, true, {"B", "C", "A"}}, {0, 0, false, {"A", "B", "C"}},
                        {0, 1, false, {"A", "B", "C"}}, {2, 0, true, {"C", "A", "B"}}, {3, 0, false, {"A", "B", "C"}},
                        {1, 4, false, {"A", "B", "C"}}};
  for (const auto& c : cases) {
    Editor editor({snippet("A"), snippet("B"), snippet("C")});
    EXPECT_EQ(editor.model->move(c.from, c.to), c.moved) << c.from << "→" << c.to;
    EXPECT_EQ(names(editor.model->list()), c.order) << c.from << "→" << c.to;
    EXPECT_EQ(editor.saves.size(), c.moved ? 1u : 0u);
  }

  Editor editor({snippet("A"), snippet("B"), snippet("C")});
  editor.model->select(editor.model->list()[2].id);
  editor.model->remove();
  EXPECT_EQ(editor.model->current()->name, "B");
  editor.model->remove();
  editor.model->remove();
  EXPECT_FALSE(editor.model->current());

  editor.model->insert("\n  Hello world  \nsecond line {date}");
  ASSERT_EQ(editor.model->list().size(), 1u);
  EXPECT_EQ(editor.model->current()->name, "Hello world");
  EXPECT_TRUE(editor.model->row(0).hasFields);
  editor.model->insert("   ");
  EXPECT_EQ(editor.model->row(0), (SnippetEditorModel::Row{"Untitled", true, false}));
}

TEST(SnippetEditor, TheStatusNamesTheFields) {
  struct Case {
    const char* body;
    const char* status;
  };
  const Case cases[] = {
      {"Dear {name} of {company}, {date} {cursor}", "Fields: name, company · date · cursor"},
      {"{cursor} and {cursor}", "Fields: cursor\na second {cursor} does nothing"},
      {"today {date}", "Fields: date"},
      {"plain", "No fields — a plain snippet"},
      {"{clipboard} at {time}", "Fields: time · clipboard"},
  };
  for (const auto& c : cases) EXPECT_EQ(SnippetEditorModel::fieldsLine(c.body), c.status) << c.body;
  EXPECT_EQ(SnippetEditorModel::placeholder("\n  first line  \nmore"), "first line");
  EXPECT_EQ(SnippetEditorModel::placeholder(" \n "), "Untitled");
}

TEST(PendingSnippetFile, KeepsTheListForTheUserAloneAndForgetsItWhenCleared) {
  morvelt::testing::TempFolder folder;
  PendingSnippetFile file(folder.path() / "Morvelt" / "pending-snippets.json");
  EXPECT_FALSE(file.load());
  const std::vector<Snippet> list{snippet("a", "body {date}"), snippet("b", "ünïcode")};
  file.save(list);
  EXPECT_EQ(file.load(), list);
  struct stat info {};
  ASSERT_EQ(::stat(file.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  file.clear();
  EXPECT_FALSE(file.load());

  std::ofstream(file.path()) << "{\"not\": \"a list\"}";
  EXPECT_FALSE(file.load());
}

}  // namespace
}  // namespace morvelt::app
