#pragma once
// The small files the engines keep for the user (learned exceptions, application profiles):
// the application's folder for them, reading one whole and replacing one without a reader ever
// seeing half of it. Failures are texts that name the file and the cause.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Base/Result.h"

namespace morvelt::files {

// `<XDG data home>/<bundleID>`, made when missing. The identifier must name one folder: not
// empty, "." or "..", and without "/" or NUL.
Result<std::filesystem::path, std::string> applicationFolder(std::string_view bundleID);

// The file's whole content; nothing when there is no such file.
Result<std::optional<std::string>, std::string> readIfPresent(const std::filesystem::path& path);

// Writes the text to "<path>.tmp" and renames that over the file; when the rename fails the
// temporary file goes again and the old file stays as it was. Nothing on success.
std::optional<std::string> replace(const std::filesystem::path& path, std::string_view text);

}  // namespace morvelt::files
