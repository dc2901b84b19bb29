#pragma once
// The title of an image in the history (the menu's rows, the panel's): its size, never less than
// it is. Under a kilobyte in bytes ("image 312 B"; a small icon is no "0 KB"), else in kilobytes
// rounded up.

#include <cstdint>
#include <string>

namespace morvelt::app {

struct ImageTitle {
  ImageTitle() = delete;
  [[nodiscard]] static std::string of(std::int64_t byteSize);
};

}  // namespace morvelt::app
