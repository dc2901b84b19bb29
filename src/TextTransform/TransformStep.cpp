/*
 * Gives steps and chains their names, equality, validity check and stored JSON form. Decoding runs
 * through helpers that return either the value or a message. The `from_json` overloads for steps
 * and chains throw that message, while `decodeSteps` and `decodeChain` return it as a failure.
 * Encoding goes through the `to_json` overloads, so the member names written there and those
 * looked up by the decoding helpers must stay the same.
 */
#include "TextTransform/TransformStep.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "Platform/Base/Unicode.h"
#include "TextTransform/RegexReplace.h"
#include "TextTransform/TextTransform.h"

namespace morvelt::transform {

// ---------------------------------------------------------------------------------------------
// Recipes' names

std::string_view rawValue(BuiltinRecipe recipe) noexcept {
  // These names are what the stored JSON holds, so renaming one makes steps stored under the old
  // name undecodable. The switch has no default, which lets a compiler warn when a new recipe has
  // no name here.
  switch (recipe) {
    case BuiltinRecipe::base64Decode: return "base64Decode";
    case BuiltinRecipe::base64Encode: return "base64Encode";
    case BuiltinRecipe::urlDecode: return "urlDecode";
    case BuiltinRecipe::urlEncode: return "urlEncode";
    case BuiltinRecipe::jsonPretty: return "jsonPretty";
    case BuiltinRecipe::unixTime: return "unixTime";
    case BuiltinRecipe::linesToCommaList: return "linesToCommaList";
    case BuiltinRecipe::wordsToLines: return "wordsToLines";
    case BuiltinRecipe::collapseSpaces: return "collapseSpaces";
    case BuiltinRecipe::unwrapPDF: return "unwrapPDF";
    case BuiltinRecipe::joinLines: return "joinLines";
    case BuiltinRecipe::dedent: return "dedent";
    case BuiltinRecipe::linesJoinedBySemicolon: return "linesJoinedBySemicolon";
    case BuiltinRecipe::linesJoinedBySpace: return "linesJoinedBySpace";
    case BuiltinRecipe::linesJoinedByTab: return "linesJoinedByTab";
    case BuiltinRecipe::linesJoinedByBlankLine: return "linesJoinedByBlankLine";
    case BuiltinRecipe::splitByComma: return "splitByComma";
    case BuiltinRecipe::splitBySemicolon: return "splitBySemicolon";
    case BuiltinRecipe::splitByTab: return "splitByTab";
    case BuiltinRecipe::sqlFormat: return "sqlFormat";
  }
  return "";
}

std::optional<BuiltinRecipe> builtinRecipe(std::string_view raw) noexcept {
  // Compares exact names, so "jsonpretty" finds nothing. A new recipe can be decoded only when it
  // is both in `allBuiltinRecipes` and named in `rawValue`.
  for (BuiltinRecipe recipe : allBuiltinRecipes) {
    if (rawValue(recipe) == raw) return recipe;
  }
  return std::nullopt;
}

std::string_view rawValue(TransformFailure::Kind kind) noexcept {
  switch (kind) {
    case TransformFailure::Kind::badInput: return "badInput";
    case TransformFailure::Kind::badPattern: return "badPattern";
    case TransformFailure::Kind::badSeparator: return "badSeparator";
    case TransformFailure::Kind::tooLong: return "tooLong";
    case TransformFailure::Kind::timedOut: return "timedOut";
    case TransformFailure::Kind::empty: return "empty";
    case TransformFailure::Kind::notText: return "notText";
    case TransformFailure::Kind::unchanged: return "unchanged";
  }
  return "";
}

void PrintTo(const TransformFailure& failure, std::ostream* out) {
  *out << rawValue(failure.kind);
  if (failure.recipe) *out << "(" << rawValue(*failure.recipe) << ")";
  // Zero is not printed, so a bad pattern in the first step shows as `badPattern` and one in the
  // second as `badPattern(1)`. An exceeded result limit shows as `tooLong(16777216)`.
  if (failure.value != 0) *out << "(" << failure.value << ")";
}

// ---------------------------------------------------------------------------------------------
// Steps and chains

bool TransformStep::hasValidPattern() const {
  return std::visit(
      [](const auto& step) -> bool {
        using T = std::decay_t<decltype(step)>;
        if constexpr (std::is_same_v<T, Builtin>) {
          return true;
        } else if constexpr (std::is_same_v<T, Replace>) {
          // Uses the same compile function and arguments as the runner, so the check and the run
          // agree. The compiled pattern is thrown away, so every call pays for compiling it again.
          return detail::compileReplace(step.pattern, step.with, step.caseInsensitive).has_value();
        } else if constexpr (std::is_same_v<T, Split>) {
          return !TextTransform::unescape(step.by).empty();
        } else {
          // Handles `Join`, the one alternative left. A new alternative needs its own branch
          // above, or it lands here.
          return !TextTransform::unescape(step.with).empty();
        }
      },
      payload);
}

bool operator==(const TransformStep& a, const TransformStep& b) {
  // Must come first: the cases below call `std::get` on both payloads after looking only at the
  // case of `a`, and it would throw if `b` held another alternative.
  if (a.payload.index() != b.payload.index()) return false;
  using unicode::canonicallyEqual;
  switch (a.stepCase()) {
    case TransformStep::Case::builtin:
      return std::get<TransformStep::Builtin>(a.payload).recipe == std::get<TransformStep::Builtin>(b.payload).recipe;
    case TransformStep::Case::replace: {
      const auto& x = std::get<TransformStep::Replace>(a.payload);
      const auto& y = std::get<TransformStep::Replace>(b.payload);
      return x.caseInsensitive == y.caseInsensitive && canonicallyEqual(x.pattern, y.pattern) &&
             canonicallyEqual(x.with, y.with);
    }
    case TransformStep::Case::split:
      return canonicallyEqual(std::get<TransformStep::Split>(a.payload).by,
                              std::get<TransformStep::Split>(b.payload).by);
    case TransformStep::Case::join:
      return canonicallyEqual(std::get<TransformStep::Join>(a.payload).with,
                              std::get<TransformStep::Join>(b.payload).with);
  }
  // Reached when both variants lost their value to an exception: their indexes are equal, but the
  // index cast to `Case` matches none of the four.
  return false;
}

bool operator==(const TransformChain& a, const TransformChain& b) {
  // The id must match exactly and the steps must be equal in the same order, while the name may
  // differ in its Unicode normalisation.
  return a.id == b.id && unicode::canonicallyEqual(a.name, b.name) && a.steps == b.steps;
}

// Prints the step as a list of one, for example [{"join":{"with":"-"}}].
void PrintTo(const TransformStep& step, std::ostream* out) { *out << encodeSteps({step}); }

// ---------------------------------------------------------------------------------------------
// JSON

namespace {

// `decodeStep` recognises a step by these names alone, so a name that `to_json` writes must also
// stand here.
constexpr const char* kStepNames[] = {"builtin", "replace", "split", "join"};

using Decoded = std::variant<TransformStep, std::string>;  // the step, or why not

// Returns a pointer into `object`, valid only while that object lives and is not changed. Null
// means the member is absent; a member holding JSON null gives a pointer, so callers can tell a
// missing member from one of the wrong type.
const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// A string member of the payload object, or the reason it is not there.
std::optional<std::string> stringMember(const nlohmann::json& inner, const char* name, std::string& why) {
  const nlohmann::json* value = member(inner, name);
  if (value == nullptr) {
    why = std::string("No value associated with key \"") + name + "\".";
    return std::nullopt;
  }
  // Nothing is converted: a number or JSON null is refused. `why` is written only on failure,
  // which lets a caller pass the same variable for several members.
  if (!value->is_string()) {
    why = std::string("Expected to decode String for key \"") + name + "\" but found another type.";
    return std::nullopt;
  }
  return value->get<std::string>();
}

// Checks shape and types only. A step whose pattern does not compile or whose separator is empty
// still decodes; `hasValidPattern` or the run finds that out.
Decoded decodeStep(const nlohmann::json& j) {
  if (!j.is_object()) return std::string("Expected to decode a step object but found another type.");
  const char* found = nullptr;
  int count = 0;
  for (const char* name : kStepNames) {
    if (j.contains(name)) {
      found = name;
      ++count;
    }
  }
  // Only the four known names are counted. {"split":{"by":","},"note":1} is accepted with the
  // extra member ignored, while an empty object (0) or one with both "split" and "join" (2) is
  // refused. Past this line `found` is not null.
  if (count != 1) return std::string("Invalid number of keys found, expected one.");
  const nlohmann::json& inner = j.at(found);
  if (!inner.is_object()) {
    return std::string("Expected to decode the payload of \"") + found + "\" as an object but found another type.";
  }
  std::string why;
  // Held as a `string_view` so that the comparisons below look at the characters; `==` on the raw
  // pointer would compare addresses.
  const std::string_view name = found;
  if (name == "builtin") {
    const auto raw = stringMember(inner, "_0", why);
    if (!raw) return why;
    const auto recipe = builtinRecipe(*raw);
    if (!recipe) return "Cannot initialize BuiltinRecipe from invalid String value " + *raw + ".";
    return TransformStep::builtin(*recipe);
  }
  if (name == "replace") {
    auto pattern = stringMember(inner, "pattern", why);
    if (!pattern) return why;
    auto with = stringMember(inner, "with", why);
    if (!with) return why;
    const nlohmann::json* flag = member(inner, "caseInsensitive");
    // The flag is required in stored steps even though the struct has a default of false, and the
    // numbers 0 and 1 are not taken for it.
    if (flag == nullptr) return std::string("No value associated with key \"caseInsensitive\".");
    if (!flag->is_boolean()) {
      return std::string("Expected to decode Bool for key \"caseInsensitive\" but found another type.");
    }
    return TransformStep::replace(std::move(*pattern), std::move(*with), flag->get<bool>());
  }
  if (name == "split") {
    auto by = stringMember(inner, "by", why);
    if (!by) return why;
    return TransformStep::split(std::move(*by));
  }
  // Only "join" can be left, because `found` comes from `kStepNames` and the other three have
  // returned.
  auto with = stringMember(inner, "with", why);
  if (!with) return why;
  return TransformStep::join(std::move(*with));
}

// Stops at the first step that fails and passes on its message, which does not tell the step's
// position. An empty array is a valid, empty list.
std::variant<std::vector<TransformStep>, std::string> decodeStepList(const nlohmann::json& j) {
  if (!j.is_array()) return std::string("Expected to decode an array of steps but found another type.");
  std::vector<TransformStep> steps;
  steps.reserve(j.size());
  for (const auto& element : j) {
    Decoded step = decodeStep(element);
    if (auto* why = std::get_if<std::string>(&step)) return std::move(*why);
    steps.push_back(std::move(std::get<TransformStep>(step)));
  }
  return steps;
}

// Members are checked in the order id, name, steps, so an empty object is reported as lacking
// "id". Members with other names are ignored.
std::variant<TransformChain, std::string> decodeChainObject(const nlohmann::json& j) {
  if (!j.is_object()) return std::string("Expected to decode a chain object but found another type.");
  std::string why;
  const auto id = stringMember(j, "id", why);
  if (!id) return why;
  const auto uuid = Uuid::parse(*id);
  if (!uuid) return std::string("Attempted to decode UUID from invalid UUID string.");
  auto name = stringMember(j, "name", why);
  if (!name) return why;
  const nlohmann::json* steps = member(j, "steps");
  if (steps == nullptr) return std::string("No value associated with key \"steps\".");
  auto list = decodeStepList(*steps);
  if (auto* failure = std::get_if<std::string>(&list)) return std::move(*failure);
  return TransformChain{*uuid, std::move(*name), std::move(std::get<std::vector<TransformStep>>(list))};
}

std::optional<nlohmann::json> parseJSON(std::string_view text) {
  // With exceptions off, a syntax error gives a discarded value instead of a throw, and empty text
  // counts as one. Valid JSON of the wrong kind, such as a bare 3, passes here and is refused by
  // the decoding helpers with a more exact message.
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

constexpr const char* kNotJSON = "The given data was not valid JSON.";

}  // namespace

void to_json(nlohmann::json& j, BuiltinRecipe recipe) { j = std::string(rawValue(recipe)); }

void from_json(const nlohmann::json& j, BuiltinRecipe& recipe) {
  // The type test has to come first, because `get_ref` throws on a value that is not a string.
  // Both a wrong type and an unknown name end in the error below, with `recipe` left as it was.
  const auto parsed = j.is_string() ? builtinRecipe(j.get_ref<const std::string&>()) : std::nullopt;
  if (!parsed) throw nlohmann::json::type_error::create(302, "unknown built-in recipe", &j);
  recipe = *parsed;
}

void to_json(nlohmann::json& j, const TransformStep& step) {
  std::visit(
      [&j](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, TransformStep::Builtin>) {
          // The doubled braces matter: a list of name and value pairs becomes an object, whereas
          // {"_0", name} alone would become an array of two strings.
          j = {{"builtin", {{"_0", rawValue(s.recipe)}}}};
        } else if constexpr (std::is_same_v<T, TransformStep::Replace>) {
          j = {{"replace", {{"pattern", s.pattern}, {"with", s.with}, {"caseInsensitive", s.caseInsensitive}}}};
        } else if constexpr (std::is_same_v<T, TransformStep::Split>) {
          j = {{"split", {{"by", s.by}}}};
        } else {
          j = {{"join", {{"with", s.with}}}};
        }
      },
      step.payload);
}

void from_json(const nlohmann::json& j, TransformStep& step) {
  // The step is decoded in full before `step` is assigned, so a throw leaves the caller's value
  // untouched.
  Decoded decoded = decodeStep(j);
  if (auto* why = std::get_if<std::string>(&decoded)) throw nlohmann::json::other_error::create(501, *why, &j);
  step = std::move(std::get<TransformStep>(decoded));
}

void to_json(nlohmann::json& j, const TransformChain& chain) {
  // The vector is converted element by element through the `to_json` for steps.
  j = {{"id", chain.id.uppercased()}, {"name", chain.name}, {"steps", chain.steps}};
}

void from_json(const nlohmann::json& j, TransformChain& chain) {
  auto decoded = decodeChainObject(j);
  if (auto* why = std::get_if<std::string>(&decoded)) throw nlohmann::json::other_error::create(501, *why, &j);
  chain = std::move(std::get<TransformChain>(decoded));
}

// Texts that are not valid UTF-8 are written with U+FFFD in place of the bad bytes.
std::string encodeSteps(const std::vector<TransformStep>& steps) {
  // Indent -1 gives compact output on one line, and `false` leaves non-ASCII characters unescaped.
  // The default error handler would throw on invalid UTF-8; with `replace` encoding goes on, but
  // such a text does not decode to its original bytes.
  return nlohmann::json(steps).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string encodeChain(const TransformChain& chain) {
  return nlohmann::json(chain).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<std::vector<TransformStep>, TransformDecodingFailure> decodeSteps(std::string_view text) {
  // Bad syntax and a wrong shape both come back as a failure with a message, so callers need no
  // exception handling for either.
  const auto j = parseJSON(text);
  if (!j) return fail(TransformDecodingFailure{kNotJSON});
  auto list = decodeStepList(*j);
  if (auto* why = std::get_if<std::string>(&list)) return fail(TransformDecodingFailure{std::move(*why)});
  return std::move(std::get<std::vector<TransformStep>>(list));
}

Result<TransformChain, TransformDecodingFailure> decodeChain(std::string_view text) {
  const auto j = parseJSON(text);
  if (!j) return fail(TransformDecodingFailure{kNotJSON});
  // One bad step fails the whole chain; no chain with the remaining steps is returned.
  auto chain = decodeChainObject(*j);
  if (auto* why = std::get_if<std::string>(&chain)) return fail(TransformDecodingFailure{std::move(*why)});
  return std::move(std::get<TransformChain>(chain));
}

}  // namespace morvelt::transform
