#pragma once
// A small database of the uniform type identifiers the clipboard meets, with their
// conformance ("public.png" is an image, "public.utf8-plain-text" is plain text).

#include <string_view>

namespace morvelt::clip::UniformType {

inline constexpr std::string_view image = "public.image";
inline constexpr std::string_view plainText = "public.plain-text";

// Whether `type` is `to` or, through its parents, conforms to it. Unknown types conform to
// nothing.
bool conforms(std::string_view type, std::string_view to) noexcept;

}  // namespace morvelt::clip::UniformType
