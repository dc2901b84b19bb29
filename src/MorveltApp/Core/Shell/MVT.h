#pragma once
// The application's identity constants.

#include <string_view>

namespace morvelt::app {

struct MVT {
  MVT() = delete;
  // The application's id: the folder of the legacy rule files, the own id of the front
  // application tracking, the desktop entry's name and the log's subsystem.
  static constexpr std::string_view bundleID = "com.hollowmarsh.morvelt";
};

}  // namespace morvelt::app
