#pragma once
// The twenty built-in text recipes. A recipe's raw value is its case name, which is also
// its stored and exchanged form; `allBuiltinRecipes` is the order the settings window lists.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Base/Result.h"

namespace morvelt::transform {

enum class BuiltinRecipe : std::uint8_t {
  base64Decode,
  base64Encode,
  urlDecode,
  urlEncode,
  jsonPretty,
  unixTime,
  linesToCommaList,
  wordsToLines,
  collapseSpaces,
  unwrapPDF,
  joinLines,
  dedent,
  linesJoinedBySemicolon,
  linesJoinedBySpace,
  linesJoinedByTab,
  linesJoinedByBlankLine,
  splitByComma,
  splitBySemicolon,
  splitByTab,
  sqlFormat,
};

inline constexpr std::array<BuiltinRecipe, 20> allBuiltinRecipes{
    BuiltinRecipe::base64Decode,
    BuiltinRecipe::base64Encode,
    BuiltinRecipe::urlDecode,
    BuiltinRecipe::urlEncode,
    BuiltinRecipe::jsonPretty,
    BuiltinRecipe::unixTime,
    BuiltinRecipe::linesToCommaList,
    BuiltinRecipe::wordsToLines,
    BuiltinRecipe::collapseSpaces,
    BuiltinRecipe::unwrapPDF,
    BuiltinRecipe::joinLines,
    BuiltinRecipe::dedent,
    BuiltinRecipe::linesJoinedBySemicolon,
    BuiltinRecipe::linesJoinedBySpace,
    BuiltinRecipe::linesJoinedByTab,
    BuiltinRecipe::linesJoinedByBlankLine,
    BuiltinRecipe::splitByComma,
    BuiltinRecipe::splitBySemicolon,
    BuiltinRecipe::splitByTab,
    BuiltinRecipe::sqlFormat,
};

// The recipe's name, exactly as stored.
std::string_view rawValue(BuiltinRecipe recipe) noexcept;

// The recipe of exactly this name (case-sensitive), or nothing.
std::optional<BuiltinRecipe> builtinRecipe(std::string_view rawValue) noexcept;

// Why a recipe gave no text: it cannot handle this one, its result would pass the limit it
// was given, or it parses its text (jsonPretty, sqlFormat) and the text is longer than a
// chain's input may be.
enum class RecipeFailure : std::uint8_t { noResult, tooLong, tooLongToParse };

// Runs the recipe on a text: the new text, or nothing when the recipe cannot handle it
// (every recipe gives nothing for an empty text). Pure; safe on any thread.
// A function object, so that a call with a std::string never reaches std::apply through ADL.
struct ApplyRecipe {
  // Within the chain runner's result limit.
  std::optional<std::string> operator()(BuiltinRecipe recipe, std::string_view text) const;
  // Stops as soon as the result passes `limitBytes` UTF-8 bytes.
  Result<std::string, RecipeFailure> operator()(BuiltinRecipe recipe, std::string_view text,
                                                std::size_t limitBytes) const;
};
inline constexpr ApplyRecipe apply{};

// JSON: the name as a string; any other value fails to decode.
void to_json(nlohmann::json& j, BuiltinRecipe recipe);
void from_json(const nlohmann::json& j, BuiltinRecipe& recipe);

}  // namespace morvelt::transform
