#pragma once
// Ownership of what C libraries hand out: a unique_ptr that gives the object back with the
// library's own release function. xcb's replies, events and errors, and other malloc'd memory,
// are given back with free(); other objects name their release function, for example
// `UniqueCPtr<xkb_keymap, xkb_keymap_unref>`.

#include <cstdlib>
#include <memory>

namespace morvelt {

// Gives back malloc'd memory.
inline void freeMemory(void* memory) noexcept { std::free(memory); }

template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* object) const noexcept {
    Release(object);
  }
};

template <class T, auto Release = freeMemory>
using UniqueCPtr = std::unique_ptr<T, ReleaseWith<Release>>;

// Takes ownership of malloc'd memory (an xcb reply, event or error); null stays null.
template <class T>
[[nodiscard]] UniqueCPtr<T> makeUniqueCPtr(T* memory) noexcept {
  return UniqueCPtr<T>(memory);
}

}  // namespace morvelt
