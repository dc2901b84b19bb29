#pragma once
// The environment the user started the program with. The program sets a few variables for its
// own toolkit alone (Qt's platform, its accessibility bridge); the programs it starts (the web
// browser of a search) get the user's environment, with those variables as the user had them.
//
//   UserEnvironment::setForThisProcess("QT_QPA_PLATFORM", "xcb");
//   process.setEnvironment(UserEnvironment::entries());  // QT_QPA_PLATFORM as the user had it

#include <string>
#include <vector>

namespace morvelt::UserEnvironment {

// Sets a variable for this process alone, keeping the user's value (or that there was none) for
// the programs it starts. Called before the process starts threads that read the environment.
void setForThisProcess(const std::string& name, const std::string& value);
// This process's environment as "NAME=value" entries, every variable set for this process alone
// as the user had it (left out when the user had none).
[[nodiscard]] std::vector<std::string> entries();

}  // namespace morvelt::UserEnvironment
