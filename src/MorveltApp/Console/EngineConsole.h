#pragma once
// What the engine console modes ("--check", CheckMode.h; "--simulate", SimulateMode.h) share:
// the shipped models, the installed layouts and the production policy only (no learned
// exceptions, no spell lexicon, no user settings), and how they print.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/LayoutResolver.h"
#include "LayoutCore/LayoutSource.h"
#include "LayoutCore/LayoutTable.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutCore/SelectionCorrection.h"
#include "LayoutCore/SelectionCorrector.h"
#include "MorveltApp/Console/Console.h"
#include "Platform/Base/Result.h"

namespace morvelt::console {

// Where the engine modes take their models and layouts from.
struct EngineConsoleEnvironment {
  // The decoded models, or the printable description of why they could not be had.
  std::function<Result<layout::NGramModelSet, std::string>()> models;
  std::shared_ptr<layout::LayoutSource> layouts;
  // Where the layouts came from, said when fewer than two were found (a result over one
  // layout means nothing without it): see EngineConsole::LayoutOrigin.
  std::function<std::string()> layoutOrigin;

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

// Where a Linux layout source found its layouts: the X server the display names, or the
// keyboard configuration file when there is no display or no server behind it (a missing
// file means the XKB default, us).
struct LayoutOrigin {
  std::optional<std::string> display;  // $DISPLAY; nothing or empty when not set
  bool displayAnswered = false;        // an X server answered on it
  std::filesystem::path file;          // the keyboard configuration file
  bool fileRead = false;               // the file exists and was read

  // "X-сервер :1", or why the file was read and what it gave.
  [[nodiscard]] std::string describe() const;
};

// The installed layouts the modes work with.
struct ConsoleLayouts {
  std::vector<layout::ResolvedLayout> resolved;  // every resolved layout, in the resolver's order
  std::vector<layout::LayoutTable> tables;       // the enabled ones' tables; all when none is enabled
  std::uint32_t keyboardType = 0;
  // Every installed layout as the source gave it, the ones the engine does not model too
  // (an XKB group such as "xkb:ua(winkeys)").
  std::vector<layout::InstalledLayout> installed;
};
[[nodiscard]] ConsoleLayouts consoleLayouts(layout::LayoutSource& source);

// The identifier "--active" names: a console layout by its identifier or by its last dotted
// part ("US"); an installed layout by its identifier ("xkb:ua(winkeys)"); an XKB layout name
// ("ua", "ua(winkeys)") by the installed group it names, a group that goes by its "xkb:"
// identifier before one that goes by the name's known identifier; otherwise the text itself.
[[nodiscard]] std::string namedLayout(std::string_view wanted, const ConsoleLayouts& layouts);

// The table of an installed layout that the engine does not model (so no console layout
// stands for it), decoded from its own key map: the active layout is read as itself.
// Nothing for an identifier the console layouts serve, or that no installed layout has.
[[nodiscard]] std::optional<layout::LayoutTable> unmodelledTable(std::string_view sourceID,
                                                                 const ConsoleLayouts& layouts);

// The corrector the engine modes use: production margin and context margin, minimum length 2,
// no lexicon veto; no learned exceptions but the index given (the rules drill's scratch one).
[[nodiscard]] layout::SelectionCorrector consoleCorrector(const layout::NGramModelSet& models,
                                                          const std::vector<layout::LayoutTable>& layouts,
                                                          std::shared_ptr<layout::ExceptionIndex> exceptions = nullptr);

// A source identifier as the console shows it: every "com.apple.keylayout." removed.
[[nodiscard]] std::string shown(std::string_view sourceID);
// A layout as the console lists it: the identifier shown, then the name the desktop's settings
// give it, when the installed layout has one of its own: "Ukrainian-PC «Ukrainian (WinKeys)»".
[[nodiscard]] std::string shownWithName(std::string_view sourceID, const ConsoleLayouts& layouts);
// "%.2f".
[[nodiscard]] std::string twoDecimals(double value);
// The parts with the separator between them.
[[nodiscard]] std::string joined(const std::vector<std::string>& parts, std::string_view separator);
// "text=reason" of every skip, joined with single spaces.
[[nodiscard]] std::string skipsText(const std::vector<layout::Skip>& skips);

// Where the layouts came from ("?" when the environment cannot say).
[[nodiscard]] std::string layoutOrigin(const EngineConsoleEnvironment& environment);
// The line that says it: two spaces, "звідки: " and the origin.
[[nodiscard]] std::string originLine(const EngineConsoleEnvironment& environment);

// What both engine modes run on: the models and the layouts in use.
struct ConsoleEngine {
  layout::NGramModelSet models;
  ConsoleLayouts layouts;
};
// Nothing, with the failure printed, when the models do not load.
[[nodiscard]] std::optional<ConsoleEngine> consoleEngine(ConsoleOutput& out,
                                                         const EngineConsoleEnvironment& environment);

}  // namespace EngineConsole

}  // namespace morvelt::console
