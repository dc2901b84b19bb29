#pragma once
// Screen rectangles and points as test failures print them.

#include <ostream>

#include "Platform/Base/ScreenPoint.h"
#include "Platform/Base/ScreenRect.h"

namespace morvelt {

inline void PrintTo(const ScreenRect& r, std::ostream* os) {
  *os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
inline void PrintTo(const ScreenPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

}  // namespace morvelt
