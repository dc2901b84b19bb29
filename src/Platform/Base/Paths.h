#pragma once
// Where Morvelt finds its own resources and keeps the user's files.

#include <filesystem>

namespace morvelt::paths {

// The program's data folder: "Models", the icon and "Acknowledgements".
// MORVELT_DATA_DIR overrides; otherwise <program>/../share/morvelt. A program of the build tree
// falls back to the build tree's folder; an installed program reads its own install tree only.
std::filesystem::path dataDirectory();
// The compiled message catalogs (<dir>/<lang>/LC_MESSAGES/<Domain>.mo).
// MORVELT_LOCALE_DIR overrides; otherwise <program>/../share/locale (the build tree's folder
// only for a program of the build tree).
std::filesystem::path localeDirectory();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path xdgDataHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path xdgConfigHome();
// The Application Support folder of the program: <xdgDataHome>/Morvelt (not created here).
std::filesystem::path applicationSupport();
// The path of the running executable (empty when unknown).
std::filesystem::path executablePath();
// The path a user starts the program by: for the program (libexec/morvelt), the launcher
// bin/morvelt that becomes it; for any other executable, the executable (empty when unknown).
std::filesystem::path programPath();

}  // namespace morvelt::paths
