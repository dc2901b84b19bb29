#pragma once
// Turns a value into the short text of a log field. A text is written as its shape, never as
// its content; composite values are cut at 8 items and three levels of nesting, so a record
// stays short whatever it is given.
//
// The first rule that applies wins:
//   texts, characters        its shape (TextShape)
//   bool                     "true" / "false"
//   integers                 decimal digits, "-" when negative
//   floating point           "%.2f"
//   std::chrono durations    seconds as "%.3fs"
//   byte buffers             "‹128B›" (contiguous ranges of std::byte or unsigned char)
//   logPlaceholder<T>        the placeholder ("‹uuid›", "‹path›"; a URL type gives "‹url›")
//   std::chrono time points  "‹date›"
//   std::error_code          "error(code: 2)" (the message is never written)
//   deeper than depth 3      "…"
//   records                  "Name(member: value, ...)": types with logMembers (below)
//   enumerations             the case name: logCaseName, else caseName, else rawValue (below)
//   std::variant             its alternative, which stands for the case
//   std::tuple, std::pair    "(.0: a, .1: b)"
//   std::optional            "nil", or the value itself
//   ranges of integers       "‹12 integers›" (at least one element)
//   other ranges             "[a, b, …+3]"; a map's elements are "(key: k, value: v)"
//   anything else            "‹TypeName›"
//
// Customisation points, found by argument-dependent lookup next to the type:
//   auto logMembers(const R&)                 a record's parts, as a tuple of LogMember;
//   std::string_view logTypeName(const R&)    a record's name when the type's own should not show;
//   std::string_view logCaseName(E)           an enumeration's (or enum-like type's) case name.

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "Platform/Base/Uuid.h"

namespace morvelt::app {

// One part of a record: its name ("" for an unnamed part) and the value, borrowed while the
// record renders.
template <class T>
struct LogMember {
  std::string_view name;
  const T& value;
};
template <class T>
LogMember(std::string_view, const T&) -> LogMember<T>;

// A fixed text written for every value of a type that must not show its content.
template <class T>
inline constexpr std::string_view logPlaceholder{};
template <>
inline constexpr std::string_view logPlaceholder<Uuid> = "‹uuid›";
// A path names the user's files: only that it was one shows.
template <>
inline constexpr std::string_view logPlaceholder<std::filesystem::path> = "‹path›";

struct LogRender {
  LogRender() = delete;

  static constexpr int depthLimit = 3;
  static constexpr std::size_t itemLimit = 8;
  static constexpr std::string_view url = "‹url›";

  // The field text of any value; callers pass depth 0.
  template <class T>
  [[nodiscard]] static std::string structure(const T& value, int depth = 0);

  // The case name of an enumeration value without its payload; "nil" for an empty optional;
  // "‹TypeName›" for anything else.
  template <class T>
  [[nodiscard]] static std::string caseName(const T& value);

  // The parts of a composite value (a tuple of LogMember, or a plain tuple whose elements are
  // named ".0", ".1", ...), the first 8 rendered at `depth`, then "…+N", joined with ", ".
  template <class Tuple>
  [[nodiscard]] static std::string members(const Tuple& parts, int depth);

  // The unqualified name of a type ("RetentionPolicy" for morvelt::clip::RetentionPolicy).
  template <class T>
  [[nodiscard]] static std::string_view typeName();

  // The fixed renderings, for callers that hold the raw numbers.
  [[nodiscard]] static std::string text(std::string_view text);
  [[nodiscard]] static std::string text(std::u16string_view text);
  [[nodiscard]] static std::string character(char32_t scalar);
  [[nodiscard]] static std::string floating(double value);
  [[nodiscard]] static std::string seconds(double seconds);
  [[nodiscard]] static std::string bytes(std::size_t count);
  [[nodiscard]] static std::string errorCode(int code);
  [[nodiscard]] static std::string integers(std::size_t count);
  [[nodiscard]] static std::string_view unqualified(std::string_view qualifiedName) noexcept;
};

namespace logdetail {

// Poison pills: ordinary lookup finds these, so only argument-dependent lookup can supply the
// real customisation points.
void logMembers() = delete;
void logTypeName() = delete;
void logCaseName() = delete;
void caseName() = delete;
void rawValue() = delete;

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class T>
concept CharacterType = std::same_as<T, char> || std::same_as<T, char8_t> || std::same_as<T, char16_t> ||
    std::same_as<T, char32_t> || std::same_as<T, wchar_t>;

template <class T>
concept Utf8Text = !std::is_pointer_v<T> && !std::is_array_v<T> && std::is_convertible_v<const T&, std::string_view>;
template <class T>
concept Utf16Text = std::is_convertible_v<const T&, std::u16string_view>;
template <class T>
concept CString = std::same_as < std::decay_t<T>,
const char* > || std::same_as<std::decay_t<T>, char*>;

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !CharacterType<T>;

template <class T>
struct IsDuration : std::false_type {};
template <class R, class P>
struct IsDuration<std::chrono::duration<R, P>> : std::true_type {};
template <class T>
struct IsTimePoint : std::false_type {};
template <class C, class D>
struct IsTimePoint<std::chrono::time_point<C, D>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};
template <class T>
struct IsTuple : std::false_type {};
template <class... Ts>
struct IsTuple<std::tuple<Ts...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsLogMember : std::false_type {};
template <class T>
struct IsLogMember<LogMember<T>> : std::true_type {};

template <class T>
concept ByteBuffer = std::ranges::contiguous_range<const T> && std::ranges::sized_range<const T> &&
    (std::same_as<Bare<std::ranges::range_value_t<const T>>, std::byte> ||
     std::same_as<Bare<std::ranges::range_value_t<const T>>, unsigned char>);

template <class T>
concept HasPlaceholder = !logPlaceholder<T>.empty();

template <class T>
concept ErrorCode = std::same_as<T, std::error_code> || std::same_as<T, std::errc>;

template <class T>
concept Record = requires(const T& value) {
  logMembers(value);
};
template <class T>
concept NamedRecord = requires(const T& value) {
  { logTypeName(value) } -> std::convertible_to<std::string_view>;
};

template <class T>
concept OwnCaseName = requires(const T& value) {
  { logCaseName(value) } -> std::convertible_to<std::string_view>;
};
template <class T>
concept ModuleCaseName = std::is_enum_v<T> && requires(const T& value) {
  { caseName(value) } -> std::convertible_to<std::string_view>;
};
template <class T>
concept RawValueName = std::is_enum_v<T> && requires(const T& value) {
  { rawValue(value) } -> std::convertible_to<std::string_view>;
};
template <class T>
concept CaseNamed = OwnCaseName<T> || ModuleCaseName<T> || RawValueName<T>;

template <class T>
concept Sequence = std::ranges::input_range<const T>;
template <class T>
concept Dictionary = Sequence<T> && requires {
  typename T::key_type;
  typename T::mapped_type;
};

template <class T>
std::string_view caseNameOf(const T& value) {
  if constexpr (OwnCaseName<T>) {
    return logCaseName(value);
  } else if constexpr (ModuleCaseName<T>) {
    return caseName(value);
  } else {
    return rawValue(value);
  }
}

template <class T>
std::string_view recordName(const T& value) {
  if constexpr (NamedRecord<T>) {
    return logTypeName(value);
  } else {
    return LogRender::typeName<T>();
  }
}

template <class T>
std::string_view prettyName() {
  // g++ spells the function "... prettyName() [with T = <type>; ...]".
  const std::string_view pretty = __PRETTY_FUNCTION__;
  const auto start = pretty.find("T = ");
  if (start == std::string_view::npos) return "?";
  const auto from = start + 4;
  auto end = pretty.find(';', from);
  if (end == std::string_view::npos) end = pretty.rfind(']');
  if (end == std::string_view::npos || end < from) return "?";
  return pretty.substr(from, end - from);
}

inline void appendItem(std::string& out, bool& first, std::string_view item) {
  if (!first) out += ", ";
  first = false;
  out += item;
}

}  // namespace logdetail

template <class T>
std::string_view LogRender::typeName() {
  return unqualified(logdetail::prettyName<logdetail::Bare<T>>());
}

template <class T>
std::string LogRender::structure(const T& value, int depth) {
  using namespace logdetail;
  using V = Bare<T>;
  if constexpr (std::is_array_v<V> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<V>>, char>) {
    return text(std::string_view(value));
  } else if constexpr (CString<V>) {
    return value == nullptr ? std::string("nil") : text(std::string_view(value));
  } else if constexpr (Utf8Text<V>) {
    return text(std::string_view(value));
  } else if constexpr (Utf16Text<V>) {
    return text(std::u16string_view(value));
  } else if constexpr (CharacterType<V>) {
    return character(static_cast<char32_t>(value));
  } else if constexpr (std::same_as<V, bool>) {
    return value ? "true" : "false";
  } else if constexpr (Integer<V>) {
    return std::to_string(value);
  } else if constexpr (std::floating_point<V>) {
    return floating(static_cast<double>(value));
  } else if constexpr (IsDuration<V>::value) {
    return seconds(std::chrono::duration<double>(value).count());
  } else if constexpr (ByteBuffer<V>) {
    return bytes(std::ranges::size(value));
  } else if constexpr (HasPlaceholder<V>) {
    return std::string(logPlaceholder<V>);
  } else if constexpr (IsTimePoint<V>::value) {
    return "‹date›";
  } else if constexpr (ErrorCode<V>) {
    if constexpr (std::same_as<V, std::errc>) {
      return errorCode(static_cast<int>(value));
    } else {
      return errorCode(value.value());
    }
  } else {
    if (depth > depthLimit) return "…";
    if constexpr (Record<V>) {
      std::string out(recordName(value));
      out += '(';
      out += members(logMembers(value), depth + 1);
      out += ')';
      return out;
    } else if constexpr (CaseNamed<V>) {
      return std::string(caseNameOf(value));
    } else if constexpr (std::is_enum_v<V>) {
      static_assert(CaseNamed<V>, "an enumeration that is logged needs logCaseName, caseName or rawValue");
      return {};
    } else if constexpr (IsVariant<V>::value) {
      return std::visit([depth](const auto& held) { return structure(held, depth); }, value);
    } else if constexpr (IsTuple<V>::value) {
      return "(" + members(value, depth + 1) + ")";
    } else if constexpr (IsOptional<V>::value) {
      return value.has_value() ? structure(*value, depth) : std::string("nil");
    } else if constexpr (Sequence<V>) {
      using Element = Bare<std::ranges::range_value_t<const V>>;
      if constexpr (Integer<Element>) {
        std::size_t count = 0;
        if constexpr (std::ranges::sized_range<const V>) {
          count = static_cast<std::size_t>(std::ranges::size(value));
        } else {
          for (auto it = std::ranges::begin(value); it != std::ranges::end(value); ++it) ++count;
        }
        if (count > 0) return integers(count);
      }
      std::string out = "[";
      bool first = true;
      std::size_t index = 0;
      for (const auto& element : value) {
        if (index < itemLimit) {
          if constexpr (Dictionary<V>) {
            // A map's element is a pair named "key" and "value", one level below the map.
            const auto& [key, mapped] = element;
            appendItem(
                out, first,
                depth + 1 > depthLimit
                    ? std::string("…")
                    : "(" + members(std::tuple{LogMember{"key", key}, LogMember{"value", mapped}}, depth + 2) + ")");
          } else {
            appendItem(out, first, structure(element, depth + 1));
          }
        }
        ++index;
      }
      if (index > itemLimit) appendItem(out, first, "…+" + std::to_string(index - itemLimit));
      out += ']';
      return out;
    } else {
      return "‹" + std::string(typeName<V>()) + "›";
    }
  }
}

template <class Tuple>
std::string LogRender::members(const Tuple& parts, int depth) {
  using namespace logdetail;
  std::string out;
  bool first = true;
  constexpr std::size_t count = std::tuple_size_v<Bare<Tuple>>;
  (void)parts;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if constexpr (I < itemLimit) {
            const auto& part = std::get<I>(parts);
            using Part = Bare<decltype(part)>;
            if constexpr (IsLogMember<Part>::value) {
              if (part.name.empty()) {
                appendItem(out, first, structure(part.value, depth));
              } else {
                appendItem(out, first, std::string(part.name) + ": " + structure(part.value, depth));
              }
            } else {
              appendItem(out, first, "." + std::to_string(I) + ": " + structure(part, depth));
            }
          }
        }(),
        ...);
  }
  (std::make_index_sequence<count>{});
  if (count > itemLimit) appendItem(out, first, "…+" + std::to_string(count - itemLimit));
  return out;
}

template <class T>
std::string LogRender::caseName(const T& value) {
  using namespace logdetail;
  using V = Bare<T>;
  if constexpr (IsVariant<V>::value) {
    return std::visit(
        [](const auto& held) -> std::string {
          using H = Bare<decltype(held)>;
          if constexpr (Record<H>) {
            return std::string(recordName(held));
          } else {
            return caseName(held);
          }
        },
        value);
  } else if constexpr (CaseNamed<V>) {
    return std::string(caseNameOf(value));
  } else if constexpr (IsOptional<V>::value) {
    return value.has_value() ? caseName(*value) : std::string("nil");
  } else {
    return "‹" + std::string(typeName<V>()) + "›";
  }
}

}  // namespace morvelt::app
