#pragma once
// The values fixed once at process start: the build label and the live keyboard tap. The
// module's entry makes them and hands them down, to the console modes and to the application.

#include <memory>
#include <string>

#include "MorveltApp/Core/LiveTap.h"

namespace morvelt::app {

struct ProcessValues {
  // The build label ("Zyn" from the executable; "dev" when none is given).
  std::string tier = "dev";
  // The live keyboard tap, or none.
  std::shared_ptr<LiveTap> liveTap;
};

}  // namespace morvelt::app
