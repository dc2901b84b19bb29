#pragma once
// A fresh rules database in a throw-away folder, and the two library item kinds side by side
// so one test can run over snippets and transform chains alike.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ClipCore/DatabaseKey.h"
#include "ClipRules/RulesDatabase.h"
#include "MorveltApp/Core/Libraries/SQLiteSnippetStore.h"
#include "MorveltApp/Core/Libraries/SQLiteTransformStore.h"
#include "MorveltApp/Core/Libraries/SnippetLibrary.h"
#include "MorveltApp/Core/Libraries/TransformLibrary.h"
#include "support/TempFolder.h"

namespace morvelt::app::testing {

inline Uuid itemID(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "0000abcd-0000-4000-8000-%012d", n);
  return *Uuid::parse(text);
}

class RulesFixture {
 protected:
  RulesFixture()
      : database(rules::RulesDatabase::open(folder.path() / "rules.db", clip::DatabaseKey::generate(), "test")) {}

  std::function<std::int64_t()> clock() {
    return [this] {
      ++clockReads;
      return now;
    };
  }
  std::vector<clip::SQLRow> rows(const std::string& sql) {
    return database->withConnection([&](clip::ClipDatabase::Session& s) { return s.query(sql); });
  }
  void execute(const std::string& sql) {
    database->withConnection([&](clip::ClipDatabase::Session& s) { s.execute(sql); });
  }

  morvelt::testing::TempFolder folder;
  std::shared_ptr<clip::ClipDatabase> database;
  std::int64_t now = 1'700'000'000'000;
  int clockReads = 0;
};

// Snippets: the `snippet` table, the body column.
struct SnippetSide {
  using Item = transform::Snippet;
  using Store = SQLiteSnippetStore;
  using Library = SnippetLibrary;
  static constexpr const char* table = "snippet";
  static constexpr const char* content = "body";
  static constexpr const char* noun = "snippets";

  static Item item(int n, std::optional<std::string> name = std::nullopt) {
    return {itemID(n), name.value_or("item " + std::to_string(n)), "body {date} " + std::to_string(n)};
  }
  static std::string contentOf(const Item& item) { return item.body; }
  // Rows an older build cannot read: identifier not a UUID; a name or body that is not text.
  static std::vector<std::string> unreadableContents() { return {"X'00'"}; }
};

// Transform chains: the `transform_chain` table, the steps column as JSON.
struct TransformSide {
  using Item = transform::TransformChain;
  using Store = SQLiteTransformStore;
  using Library = TransformLibrary;
  static constexpr const char* table = "transform_chain";
  static constexpr const char* content = "steps";
  static constexpr const char* noun = "transforms";

  static Item item(int n, std::optional<std::string> name = std::nullopt) {
    using transform::TransformStep;
    std::vector<TransformStep> steps{TransformStep::builtin(transform::BuiltinRecipe::base64Encode),
                                     TransformStep::split("\\n"), TransformStep::join(", "),
                                     TransformStep::replace("a(b)", "$1", n % 2 == 0)};
    steps.resize(static_cast<std::size_t>(n % 5));
    return {itemID(n), name.value_or("item " + std::to_string(n)), std::move(steps)};
  }
  static std::string contentOf(const Item& item) { return transform::encodeSteps(item.steps); }
  // Steps of a kind a newer build may add, steps that are no JSON, and a blob.
  static std::vector<std::string> unreadableContents() {
    return {"'[{\"uppercase\":{}}]'", "'[{\"builtin\":{\"_0\":\"rot13\"}}]'", "'not json'", "X'00'"};
  }
};

}  // namespace morvelt::app::testing
