#pragma once
// Why a file or a database could not be read or written, in the terms a user can act on: the
// failures of the stores carry it beside their own words (which are the library's, in
// English, and may quote a path), so that the application can say what went wrong and what to
// do in the user's language, and the log can keep the cause by its name.

#include <cstdint>

namespace morvelt {

enum class StorageFault : std::uint8_t {
  unknown,       // nothing more is known than the library's code
  readOnly,      // the file or its folder refuses writes: permissions, a read-only disk, an immutable file
  diskFull,      // no room left on the disk, or in the user's quota
  damaged,       // the file is not what it should be: damaged, not a database, not valid JSON
  inUse,         // another program holds it locked
  newerVersion,  // written by a newer version of the program
  wrongKey,      // the key does not open it
  ioError,       // the disk failed to read or write it
  missing,       // a file or folder it needs is not there
};

// The fault of a system error number; `unknown` for one of no such meaning (or 0).
[[nodiscard]] StorageFault storageFaultOfErrno(int error) noexcept;

}  // namespace morvelt
