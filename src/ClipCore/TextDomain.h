#pragma once
// The gettext domain of ClipCore's user texts (Ukrainian catalog: resources/locale/uk).

namespace morvelt::clip {

inline constexpr const char* textDomain = "Morvelt_ClipCore";

}  // namespace morvelt::clip
