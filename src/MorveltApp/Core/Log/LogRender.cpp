#include "MorveltApp/Core/Log/LogRender.h"

#include <charconv>

#include <fmt/format.h>

#include "MorveltApp/Core/Log/TextShape.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {

std::string LogRender::text(std::string_view text) { return TextShape::of(text); }

std::string LogRender::text(std::u16string_view text) { return TextShape::of(text); }

std::string LogRender::character(char32_t scalar) { return TextShape::of(unicode::fromScalar(scalar)); }

namespace {

// "%.Nf" as printf writes it in the C locale, whatever the process's locale.
std::string fixed(double value, int decimals) {
  char buffer[400];  // the widest double in fixed notation has 309 integer digits
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string LogRender::floating(double value) { return fixed(value, 2); }

std::string LogRender::seconds(double seconds) { return fixed(seconds, 3) + "s"; }

std::string LogRender::bytes(std::size_t count) { return fmt::format("‹{}B›", count); }

std::string LogRender::errorCode(int code) { return fmt::format("error(code: {})", code); }

std::string LogRender::integers(std::size_t count) { return fmt::format("‹{} integers›", count); }

std::string_view LogRender::unqualified(std::string_view qualifiedName) noexcept {
  // Only the qualification of the outer name goes; template arguments stay as spelled.
  const auto arguments = qualifiedName.find('<');
  const auto head = qualifiedName.substr(0, arguments);
  const auto separator = head.rfind("::");
  return separator == std::string_view::npos ? qualifiedName : qualifiedName.substr(separator + 2);
}

}  // namespace morvelt::app
