#pragma once
// "--rules [--clear | --drill <text>]": the learned word exceptions of the user's rules
// database, opened with the real key from the keyring: lists them, deletes them all
// ("--clear"), or shows on a scratch index that touches nothing stored how repeated undos of
// a correction escalate to the offer of a rule and what a rule would then do ("--drill").

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ClipCore/Keychain.h"
#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/ExceptionRow.h"
#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Console/EngineConsole.h"

namespace morvelt::console {

// Where the rules mode finds the user's rules and the engine.
struct RulesEnvironment {
  // The keyring the database key and the device identifier live in.
  std::function<std::shared_ptr<clip::KeychainStore>()> keychain;
  std::filesystem::path database;     // "rules.db"
  std::string appBuild;               // recorded by a migration at opening
  std::function<std::int64_t()> now;  // milliseconds since 1970
  EngineConsoleEnvironment engine;    // the models and layouts of the drill

  // The user's keyring (Secret Service), "rules.db" in the application's data folder, the
  // application's build and the desktop's layouts.
  static RulesEnvironment system();
};

// "--rules" with the arguments after the option; gives the exit status.
int runRules(std::span<const std::string> arguments, ConsoleOutput& out, const RulesEnvironment& environment);

namespace Rules {
// The scope every drill correction, undo and rule is recorded under.
inline constexpr const char* drillScope = "com.morvelt.drill";
// The printed line of one rule: identifier prefix, sample shape, kind, scope and undo count.
[[nodiscard]] std::string line(const layout::ExceptionRow& row);
// Every row of the index, or "правил немає".
void show(const layout::ExceptionIndex& index, ConsoleOutput& out);
}  // namespace Rules

}  // namespace morvelt::console
