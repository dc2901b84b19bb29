#pragma once
// "--simulate <word>...": types each word as if the other script's layout had been active and
// counts the words the corrector restores.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LayoutTable.h"
#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Console/EngineConsole.h"

namespace morvelt::console {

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

}  // namespace morvelt::console
