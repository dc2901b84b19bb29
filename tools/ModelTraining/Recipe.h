#pragma once
// The recipe the model trainer follows: which word lists and word-form lexicons make each
// language's model, and what every source is and under which licence it comes.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LayoutCore/LanguageTag.h"
#include "Platform/Base/Result.h"

namespace morvelt::modeltools {

struct RecipeError {
  std::string message;
  [[nodiscard]] std::string describe() const { return message; }
};

// One source of training data.
struct SourceInfo {
  std::string id;
  std::string title;
  std::string origin;  // where it comes from (a repository and commit, or a Debian package)
  std::string licence;
  std::string attribution;      // may be empty
  std::string debianPackage;    // empty when the source is no Debian package
  std::string acknowledgement;  // its notice file in the program's "Acknowledgements" folder
};

// A file of a source; its path may hold ${NAME} variables.
struct SourceFile {
  std::string source;  // a SourceInfo id
  std::string path;
};

struct LanguageRecipe {
  layout::LanguageTag language = layout::LanguageTag::en;
  SourceFile list;                          // "word count" frequency list
  std::optional<SourceFile> cleanWords;     // one word a line: keep only list words it holds
  std::optional<SourceFile> cleanHunspell;  // <path>.aff/.dic: keep only words Hunspell knows
  std::optional<SourceFile> forms;          // one word a line, added at `formsShare` of the list's mass
  double formsShare = 0;
};

struct Recipe {
  std::vector<SourceInfo> sources;
  std::vector<LanguageRecipe> languages;

  [[nodiscard]] const SourceInfo* source(std::string_view id) const;

  // Fails on a missing or mistyped key, an unknown language or source id, a language given
  // twice, or a share outside 0 to 1.
  static Result<Recipe, RecipeError> fromJson(const nlohmann::json& json);
};

// Replaces every ${NAME} by its value; fails on an unknown or unterminated variable.
Result<std::string, RecipeError> expandVariables(std::string_view text,
                                                 const std::map<std::string, std::string, std::less<>>& values);

// The installed version of a Debian package from dpkg's status file, or nothing when the
// package is not installed.
std::optional<std::string> debianPackageVersion(std::string_view package,
                                                const std::filesystem::path& status = "/var/lib/dpkg/status");

}  // namespace morvelt::modeltools
