#pragma once
// The engine console modes: "--check" runs the selection corrector on words given on the
// command line against the installed keyboard layouts and prints what it decides (with
// "--ladder", the decision ladder of every token); "--simulate" types each given word as if
// the other script's layout had been active and counts the words the corrector restores.
// Both use the shipped models, the installed layouts and the production policy only: no
// learned exceptions, no spell lexicon, no user settings.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/LayoutResolver.h"
#include "LayoutCore/LayoutSource.h"
#include "LayoutCore/LayoutTable.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutCore/SelectionCorrector.h"
#include "MorveltApp/Console.h"
#include "Platform/Base/Result.h"

namespace morvelt::app {

// Where the engine modes take their models and layouts from.
struct EngineConsoleEnvironment {
  // The decoded models, or the printable description of why they could not be had.
  std::function<Result<layout::NGramModelSet, std::string>()> models;
  std::shared_ptr<layout::LayoutSource> layouts;

  // The shipped model file (see EngineConsole::modelFile) and the desktop's layouts: the X
  // server's keyboard groups, or without a display the system keyboard file
  // "/etc/default/keyboard" (or the file MORVELT_KEYBOARD_CONFIG names).
  static EngineConsoleEnvironment system();
};

namespace EngineConsole {

// The variable that names a keyboard configuration file to read instead of
// "/etc/default/keyboard" when there is no display (same format).
inline constexpr const char* keyboardConfigurationVariable = "MORVELT_KEYBOARD_CONFIG";

// The model file: "Models/morvelt-models.mvtm" in the program's data folder, else
// "morvelt-models.mvtm" there, else "Resources/Models/morvelt-models.mvtm" relative to the
// working folder (whether or not it exists: reading it then reports what is wrong).
[[nodiscard]] std::filesystem::path modelFile();
// Reads and decodes a model file; a read or decoding failure as its description.
[[nodiscard]] Result<layout::NGramModelSet, std::string> loadModels(const std::filesystem::path& file);

// The installed layouts the modes work with.
struct ConsoleLayouts {
  std::vector<layout::ResolvedLayout> resolved;  // every resolved layout, in the resolver's order
  std::vector<layout::LayoutTable> tables;       // the enabled ones' tables; all when none is enabled
  std::uint32_t keyboardType = 0;
};
[[nodiscard]] ConsoleLayouts consoleLayouts(layout::LayoutSource& source);

// The corrector both modes use: production margin and context margin, minimum length 2,
// no exceptions, no lexicon veto.
[[nodiscard]] layout::SelectionCorrector consoleCorrector(const layout::NGramModelSet& models,
                                                          const std::vector<layout::LayoutTable>& layouts);

// A source identifier as the console shows it: every "com.apple.keylayout." removed.
[[nodiscard]] std::string shown(std::string_view sourceID);
// "%.2f".
[[nodiscard]] std::string twoDecimals(double value);

}  // namespace EngineConsole

// "--check" with the arguments after the option; gives the exit status.
int runCheck(std::span<const std::string> arguments, ConsoleOutput& out, const EngineConsoleEnvironment& environment);

// "--simulate" with the arguments after the option; gives the exit status.
int runSimulate(std::span<const std::string> arguments, ConsoleOutput& out,
                const EngineConsoleEnvironment& environment);

namespace Simulate {
// The first console layout with this source identifier, or nothing.
[[nodiscard]] const layout::LayoutTable* table(std::string_view sourceID, std::span<const layout::LayoutTable> layouts);
// The layout that types the most of the word's letters, the earliest on a tie.
[[nodiscard]] const layout::LayoutTable& ownLayout(std::string_view word, std::span<const layout::LayoutTable> layouts);
// The first layout of the other script (Latin: US and ABC), else the first other layout,
// else the US layout.
[[nodiscard]] const layout::LayoutTable& wrongLayout(const layout::LayoutTable& own,
                                                     std::span<const layout::LayoutTable> layouts,
                                                     const layout::LayoutTable& us);
// The key that types one character in a layout; an apostrophe takes the layout's apostrophe
// key whichever apostrophe the layout types on it.
[[nodiscard]] std::optional<layout::KeyStroke> keyFor(std::string_view character, const layout::LayoutTable& table);
// The text the word's keys in `own` give in `wrong`; characters without a key, or whose key
// gives nothing in `wrong`, stay as they are.
[[nodiscard]] std::string typedUnder(std::string_view word, const layout::LayoutTable& own,
                                     const layout::LayoutTable& wrong);
}  // namespace Simulate

}  // namespace morvelt::app
