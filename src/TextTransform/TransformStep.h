#pragma once
// The steps of a user's transform chain, the chain itself, and the reasons a transformation
// gives no result.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Base/Result.h"
#include "Platform/Base/Uuid.h"
#include "TextTransform/BuiltinRecipe.h"

namespace morvelt::transform {

// One step of a chain. Separator texts of `split` and `join` are kept as the user typed them,
// escapes unresolved (`TextTransform::unescape` resolves them when the step runs); the
// `pattern` and `with` of `replace` are used as typed.
struct TransformStep {
  struct Builtin {
    BuiltinRecipe recipe;
  };
  struct Replace {
    std::string pattern;
    std::string with;
    bool caseInsensitive = false;
  };
  struct Split {
    std::string by;
  };
  struct Join {
    std::string with;
  };
  enum class Case : std::uint8_t { builtin, replace, split, join };

  std::variant<Builtin, Replace, Split, Join> payload;

  static TransformStep builtin(BuiltinRecipe recipe) { return {Builtin{recipe}}; }
  static TransformStep replace(std::string pattern, std::string with, bool caseInsensitive) {
    return {Replace{std::move(pattern), std::move(with), caseInsensitive}};
  }
  static TransformStep split(std::string by) { return {Split{std::move(by)}}; }
  static TransformStep join(std::string with) { return {Join{std::move(with)}}; }

  [[nodiscard]] Case stepCase() const noexcept { return static_cast<Case>(payload.index()); }

  // Whether the step can run: a `builtin` always; a `replace` when its pattern compiles with the
  // options the runner uses and its replacement template names only groups the pattern has;
  // a `split` or `join` when its separator is not empty after unescaping.
  [[nodiscard]] bool hasValidPattern() const;

  // Same case with equal payloads; texts compare as canonically equivalent Unicode.
  friend bool operator==(const TransformStep& a, const TransformStep& b);
};

// A user's named chain of steps, identified by `id`.
struct TransformChain {
  Uuid id;
  std::string name;
  std::vector<TransformStep> steps;

  friend bool operator==(const TransformChain& a, const TransformChain& b);
};

// Why a transformation gives no text. Failures carry no wording: callers word them.
struct TransformFailure {
  enum class Kind : std::uint8_t { badInput, badPattern, badSeparator, tooLong, timedOut, empty, notText, unchanged };

  Kind kind = Kind::empty;
  // The recipe of `badInput`.
  std::optional<BuiltinRecipe> recipe;
  // The step position (from 0) of `badPattern`, `badSeparator` and `timedOut`; the exceeded
  // limit in UTF-8 bytes of `tooLong`; 0 otherwise.
  std::int64_t value = 0;

  static TransformFailure badInput(BuiltinRecipe r) { return {Kind::badInput, r, 0}; }
  static TransformFailure badPattern(std::int64_t step) { return {Kind::badPattern, std::nullopt, step}; }
  static TransformFailure badSeparator(std::int64_t step) { return {Kind::badSeparator, std::nullopt, step}; }
  static TransformFailure tooLong(std::int64_t limit) { return {Kind::tooLong, std::nullopt, limit}; }
  static TransformFailure timedOut(std::int64_t step) { return {Kind::timedOut, std::nullopt, step}; }
  static TransformFailure empty() { return {Kind::empty, std::nullopt, 0}; }
  static TransformFailure notText() { return {Kind::notText, std::nullopt, 0}; }
  static TransformFailure unchanged() { return {Kind::unchanged, std::nullopt, 0}; }

  friend bool operator==(const TransformFailure&, const TransformFailure&) = default;
};

std::string_view rawValue(TransformFailure::Kind kind) noexcept;
void PrintTo(const TransformFailure& failure, std::ostream* out);
void PrintTo(const TransformStep& step, std::ostream* out);

// Why a stored step list or chain could not be read.
struct TransformDecodingFailure {
  std::string message;
  [[nodiscard]] const std::string& describe() const noexcept { return message; }
};

// The stored JSON form of a step list: an array of one-member objects, e.g.
// [{"builtin":{"_0":"base64Decode"}},{"split":{"by":"\\n"}}]. Reading accepts any member order
// and white space; a failure in any step fails the whole list.
std::string encodeSteps(const std::vector<TransformStep>& steps);
Result<std::vector<TransformStep>, TransformDecodingFailure> decodeSteps(std::string_view json);
Result<TransformChain, TransformDecodingFailure> decodeChain(std::string_view json);
std::string encodeChain(const TransformChain& chain);

// nlohmann forms of the same; decoding throws nlohmann::json::exception with the message.
void to_json(nlohmann::json& j, const TransformStep& step);
void from_json(const nlohmann::json& j, TransformStep& step);
void to_json(nlohmann::json& j, const TransformChain& chain);
void from_json(const nlohmann::json& j, TransformChain& chain);

}  // namespace morvelt::transform
