#pragma once
// The gettext domain of the application's user texts (Ukrainian catalog:
// resources/locale/uk/Morvelt_MorveltApp.po).

namespace morvelt::app {

inline constexpr const char* textDomain = "Morvelt_MorveltApp";

}  // namespace morvelt::app
