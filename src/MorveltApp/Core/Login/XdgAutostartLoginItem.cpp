/*
 * Keeps the start-at-login registration as one desktop entry file: registering writes the text
 * that entryText() builds, unregistering deletes the file, and the status is read back from it.
 * Nothing about the registration is cached, so a change made by the desktop or by hand shows in
 * the next answer. The status also compares the command in the entry with program_, so an entry
 * that starts a program elsewhere does not count as registered.
 */
#include "MorveltApp/Core/Login/XdgAutostartLoginItem.h"

#include <system_error>
#include <utility>

#include "MorveltApp/Core/Login/DesktopEntry.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/TextFile.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {
namespace {

bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) {
  // The comparison by text comes first because it also works for files that do not exist;
  // equivalent() then recognises links to the same file, and an error there counts as different.
  if (a.lexically_normal() == b.lexically_normal()) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::filesystem::path XdgAutostartLoginItem::standardEntryPath() {
  return paths::xdgConfigHome() / "autostart" / std::string(fileName);
}

XdgAutostartLoginItem::XdgAutostartLoginItem() : XdgAutostartLoginItem(standardEntryPath(), paths::programPath()) {}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path entryPath, std::filesystem::path program)
    : entryPath_(std::move(entryPath)), program_(std::move(program)) {}

std::optional<std::string> XdgAutostartLoginItem::entryText(const std::filesystem::path& program) {
  const std::string path = program.string();
  if (path.empty() || !program.is_absolute() || !unicode::isValidUtf8(path)) return std::nullopt;
  // The bytes are taken as unsigned: as signed values, those from 0x80 up would be negative and
  // every non-ASCII path would be refused.
  for (const unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  }
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=Morvelt\n";
  // The order matters: the path is quoted as a command argument first and the result escaped as an
  // entry value, because a reader undoes the value's escapes before it splits the command.
  text += "Exec=" + DesktopEntry::escapeValue(DesktopEntry::quoteArgument(path)) + "\n";
  text += "Icon=com.hollowmarsh.morvelt\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

LoginItemStatus XdgAutostartLoginItem::currentStatus() const {
  const auto text = files::readIfPresent(entryPath_);
  if (!text.ok() || !text.value()) return LoginItemStatus::notRegistered;
  const auto entry = DesktopEntry::parse(*text.value());
  if (!entry) return LoginItemStatus::notRegistered;
  if (entry->value("Type") != "Application") return LoginItemStatus::notRegistered;
  if (entry->boolean("Hidden") == true) return LoginItemStatus::notRegistered;
  if (entry->boolean("X-GNOME-Autostart-enabled") == false) return LoginItemStatus::notRegistered;
  const auto exec = entry->value("Exec");
  if (!exec) return LoginItemStatus::notRegistered;
  const auto arguments = DesktopEntry::execArguments(*exec);
  if (!arguments || arguments->empty() || program_.empty()) return LoginItemStatus::notRegistered;
  // Only the first argument, the program, is compared; further arguments do not change the answer.
  return samePath(arguments->front(), program_) ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

Result<Ok, LoginItemService::Failure> XdgAutostartLoginItem::registerItem() {
  if (program_.empty()) return fail(Failure{Failure::Case::programUnknown, {}});
  const auto text = entryText(program_);
  if (!text) return fail(Failure{Failure::Case::programPathUnusable, {}});
  std::error_code ec;
  // An existing folder is no error here, so registering again simply rewrites the entry.
  std::filesystem::create_directories(entryPath_.parent_path(), ec);
  if (ec) return fail(Failure{Failure::Case::cannotCreateFolder, ec.message()});
  // replace() hands back the failure's text, so a value here means that the write failed.
  if (auto failure = files::replace(entryPath_, *text)) {
    return fail(Failure{Failure::Case::cannotWrite, std::move(*failure)});
  }
  return Ok{};
}

Result<Ok, LoginItemService::Failure> XdgAutostartLoginItem::unregisterItem() {
  std::error_code ec;
  std::filesystem::remove(entryPath_, ec);
  // An entry that is already gone counts as removed, so unregistering twice succeeds.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return fail(Failure{Failure::Case::cannotRemove, ec.message()});
  }
  return Ok{};
}

}  // namespace morvelt::app
