#pragma once
// The small files the engines and the application keep for the user (learned exceptions,
// application profiles, settings): the application's folder for them, reading one whole, replacing
// one without a reader ever seeing half of it, and moving a bad one aside. Failures are texts that
// name the file and the cause.
//
// Only regular files are read, opened without waiting: a FIFO, a device or a socket put where a
// file should be is a failure, never a read that blocks. A symbolic link is followed: replacing
// it writes its target, so a settings file linked from elsewhere stays linked.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Base/Result.h"

namespace morvelt::files {

// `<XDG data home>/<bundleID>`, made when missing. The identifier must name one folder: not
// empty, "." or "..", and without "/" or NUL.
Result<std::filesystem::path, std::string> applicationFolder(std::string_view bundleID);

// The file's whole content; nothing when there is no such file. A file that is not a regular
// file, or holds more than `maximumBytes`, is a failure.
Result<std::optional<std::string>, std::string> readIfPresent(
    const std::filesystem::path& path, std::uintmax_t maximumBytes = std::numeric_limits<std::uintmax_t>::max());

// The file a path names once its symbolic links are followed (relative links from the link's
// folder); the path itself when it is no link. A link that leads nowhere gives the path it leads
// to; more than 40 links in a row give the path as it is.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Writes the text to a temporary file beside the file (a link's target: "<target>.tmp"),
// flushes it to the disk, renames it over the file and flushes the folder, so that a power loss
// leaves the old content or the new one. A file that existed keeps its permissions. When any
// step fails the temporary file goes again, the old file stays as it was, and errno holds the
// system's code. Nothing on success.
std::optional<std::string> replace(const std::filesystem::path& path, std::string_view text);

// Moves the file (a link's target) to the first of "<file>.bak", "<file>.bak.1", "<file>.bak.2",
// … ("<file>.bak.<setAsideNames - 1>" the last) that does not exist, never over another file; the
// name it took, or the system's code (EEXIST when every name is taken).
inline constexpr int setAsideNames = 1000;
Result<std::filesystem::path, int> setAside(const std::filesystem::path& path);

}  // namespace morvelt::files
