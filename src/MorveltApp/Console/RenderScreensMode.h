#pragma once
// "--render-screens <folder> [--language uk|en]": draws every screen of the program with fixed
// sample data, off screen, in the light and the dark theme, into "<screen>-<theme>-<lang>.png"
// files (both languages of the product's web site unless one is named), and prints one line
// per file: its name, its size in pixels and in bytes. The folder is made when missing. Nothing
// of the user's settings, databases, clipboard or desktop is read or changed.

#include <span>
#include <string>

#include "MorveltApp/Console/Console.h"

namespace morvelt::console {

// Gives the exit status: 0 when every file was written, 1 on a failure ("✘ " and why), 2 for
// a missing folder argument (the usage line).
int runRenderScreens(std::span<const std::string> arguments, ConsoleOutput& out);

}  // namespace morvelt::console
