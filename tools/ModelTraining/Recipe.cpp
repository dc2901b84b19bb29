/*
 * Reads a training recipe from JSON and helps to resolve what it names. fromJson takes the sources
 * first, because the files of each language are checked against their ids, and stops at the first
 * error, putting the source or language in front of the message. expandVariables and
 * debianPackageVersion stand apart from it: one fills variables into a text, the other searches
 * dpkg's status file.
 */
#include "ModelTraining/Recipe.h"

#include <fstream>
#include <set>

#include <fmt/format.h>

namespace morvelt::modeltools {
namespace {

using nlohmann::json;

// An optional key that is absent or null gives an empty string, so the caller cannot tell it from
// one given as empty. A value of another type is an error even for an optional key.
Result<std::string, RecipeError> stringAt(const json& object, const char* key, bool required = true) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return fail(RecipeError{fmt::format("\"{}\" is missing", key)});
    return std::string();
  }
  if (!it->is_string()) return fail(RecipeError{fmt::format("\"{}\" is not a string", key)});
  return it->get<std::string>();
}

Result<SourceFile, RecipeError> sourceFile(const json& object, const char* key, const std::set<std::string>& ids) {
  // `at` throws on a missing key, so fromJson makes sure the key is there before it calls this.
  const auto& value = object.at(key);
  if (!value.is_object()) return fail(RecipeError{fmt::format("\"{}\" is not an object", key)});
  auto source = stringAt(value, "source");
  if (!source.ok()) return fail(RecipeError{fmt::format("{}: {}", key, source.error().message)});
  if (!ids.contains(*source)) return fail(RecipeError{fmt::format("{}: unknown source \"{}\"", key, *source)});
  auto path = stringAt(value, "path");
  if (!path.ok()) return fail(RecipeError{fmt::format("{}: {}", key, path.error().message)});
  // The path is kept as written; variables in it are not expanded here.
  return SourceFile{*source, *path};
}

}  // namespace

// The pointer leads into `sources`, so it holds until that vector changes; an unknown id gives
// nullptr.
const SourceInfo* Recipe::source(std::string_view id) const {
  for (const auto& s : sources) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

Result<Recipe, RecipeError> Recipe::fromJson(const json& root) {
  Recipe recipe;
  if (!root.is_object()) return fail(RecipeError{"the recipe is not an object"});
  const auto sources = root.find("sources");
  if (sources == root.end() || !sources->is_object()) return fail(RecipeError{"\"sources\" is missing"});
  std::set<std::string> ids;
  for (const auto& [id, value] : sources->items()) {
    if (!value.is_object()) return fail(RecipeError{fmt::format("source {} is not an object", id)});
    SourceInfo info{id, {}, {}, {}, {}, {}, {}};
    // Each row ties a member of `info` to its key and says whether the key must be there. The
    // pointers are used up before `info` is moved into the recipe.
    for (auto [field, key, required] : {std::tuple{&info.title, "title", true},
                                        {&info.origin, "origin", true},
                                        {&info.licence, "licence", true},
                                        {&info.attribution, "attribution", false},
                                        {&info.debianPackage, "debianPackage", false},
                                        {&info.acknowledgement, "acknowledgement", true}}) {
      auto text = stringAt(value, key, required);
      if (!text.ok()) return fail(RecipeError{fmt::format("source {}: {}", id, text.error().message)});
      *field = *text;
    }
    ids.insert(id);
    recipe.sources.push_back(std::move(info));
  }

  const auto languages = root.find("languages");
  if (languages == root.end() || !languages->is_object()) return fail(RecipeError{"\"languages\" is missing"});
  for (const auto& [tag, value] : languages->items()) {
    const auto language = layout::languageTag(tag);
    if (!language) return fail(RecipeError{fmt::format("unknown language \"{}\"", tag)});
    if (!value.is_object()) return fail(RecipeError{fmt::format("{} is not an object", tag)});
    LanguageRecipe lr;
    lr.language = *language;
    // Puts the language in front of a message: for the tag "en" it reads en: "list" is missing.
    auto fail_ = [&](const RecipeError& e) { return RecipeError{fmt::format("{}: {}", tag, e.message)}; };
    if (!value.contains("list")) return fail(fail_(RecipeError{"\"list\" is missing"}));
    auto list = sourceFile(value, "list", ids);
    if (!list.ok()) return fail(fail_(list.error()));
    lr.list = *list;
    for (auto [slot, key] :
         {std::pair{&lr.cleanWords, "cleanWords"}, {&lr.cleanHunspell, "cleanHunspell"}, {&lr.forms, "forms"}}) {
      // An absent key leaves its slot empty. A null value counts as present and fails in
      // sourceFile, as it is not an object.
      if (!value.contains(key)) continue;
      auto file = sourceFile(value, key, ids);
      if (!file.ok()) return fail(fail_(file.error()));
      *slot = *file;
    }
    // The share is read only along with `forms`; without them it stays 0.
    if (lr.forms) {
      const auto share = value.find("formsShare");
      if (share == value.end() || !share->is_number()) return fail(fail_(RecipeError{"\"formsShare\" is missing"}));
      lr.formsShare = share->get<double>();
      // Written as a negated range test so that NaN, for which both comparisons are false, is
      // refused too.
      if (!(lr.formsShare >= 0 && lr.formsShare <= 1)) {
        return fail(fail_(RecipeError{"\"formsShare\" is not between 0 and 1"}));
      }
    }
    recipe.languages.push_back(std::move(lr));
  }
  if (recipe.languages.empty()) return fail(RecipeError{"no language to train"});
  return recipe;
}

// With NAME set to "lists", "a/${NAME}/b" becomes "a/lists/b". A value is copied in without being
// searched again, so a variable inside it stays as it is.
Result<std::string, RecipeError> expandVariables(std::string_view text,
                                                 const std::map<std::string, std::string, std::less<>>& values) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto start = text.find("${", pos);
    if (start == std::string_view::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, start - pos);
    const auto end = text.find('}', start);
    if (end == std::string_view::npos) {
      return fail(RecipeError{fmt::format("unterminated variable in \"{}\"", text)});
    }
    // Leaves out the two characters of "${" and the brace: in "a/${NAME}/b" `start` is 2 and `end`
    // is 8, which gives 4 characters from position 4.
    const auto name = text.substr(start + 2, end - start - 2);
    const auto value = values.find(name);
    // Doubled braces print as single ones, so the message shows the variable as ${NAME}.
    if (value == values.end()) return fail(RecipeError{fmt::format("unknown variable ${{{}}}", name)});
    out += value->second;
    pos = end + 1;
  }
  return out;
}

// Reads the file paragraph by paragraph, a blank line ending each. A file that cannot be opened
// yields no lines and so no version.
std::optional<std::string> debianPackageVersion(std::string_view package, const std::filesystem::path& status) {
  std::ifstream in(status);
  std::string line;
  bool inPackage = false;
  bool installed = false;
  std::string version;
  auto finish = [&]() -> std::optional<std::string> {
    if (inPackage && installed && !version.empty()) return version;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    if (line.empty()) {
      // A paragraph of the package that is not installed does not end the search; a later one of
      // the same name can still answer.
      if (auto found = finish()) return found;
      inPackage = installed = false;
      version.clear();
    } else if (line.starts_with("Package: ")) {
      // Status and Version lines are read only after this has matched, so the Package line has to
      // come first in its paragraph.
      inPackage = std::string_view(line).substr(9) == package;
    } else if (inPackage && line.starts_with("Status: ")) {
      // The leading blank matters: "not-installed" and "half-installed" end in "installed" too,
      // but not in " installed".
      installed = line.ends_with(" installed");
    } else if (inPackage && line.starts_with("Version: ")) {
      version = line.substr(9);
    }
  }
  // The last paragraph may have no blank line after it, so it is judged here.
  return finish();
}

}  // namespace morvelt::modeltools
