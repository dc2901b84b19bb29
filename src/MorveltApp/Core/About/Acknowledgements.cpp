/*
 * Reads the licence texts of a folder into a fixed order, or returns the localised reason why
 * there are none. bundled() only chooses the folder and leaves the reporting of failures to
 * load(). A folder that cannot be listed fails the whole load, while a file that cannot be read
 * keeps its entry with a placeholder, so its component is still named.
 */
#include "MorveltApp/Core/About/Acknowledgements.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/TextFile.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {

Acknowledgements::Contents Acknowledgements::bundled() {
  const auto data = paths::dataDirectory();
  std::error_code ec;
  // Passing no folder reports it as missing, instead of the listing error that a path below a
  // nonexistent directory would give.
  if (data.empty() || !std::filesystem::is_directory(data, ec)) return load(std::nullopt);
  return load(data / std::string(directoryName));
}

Acknowledgements::Contents Acknowledgements::load(const std::optional<std::filesystem::path>& folder) {
  if (!folder) {
    return Contents::missing(l10n::localized(textDomain, "the acknowledgements folder is missing from the build"));
  }
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(*folder, ec);
  // increment(ec) reports an error where ++ would throw; the check after the loop then discards
  // the partial list.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".txt") files.push_back(it->path());
  }
  if (ec) {
    return Contents::missing(
        l10n::localizedFormat(textDomain, "the acknowledgements folder cannot be read: %@", {ec.message()}));
  }
  if (files.empty()) return Contents::missing(l10n::localized(textDomain, "the acknowledgements folder is empty"));
  // The directory's own order differs between file systems; names in byte order stand in for it.
  std::sort(files.begin(), files.end());

  std::vector<std::pair<std::string, Acknowledgement>> keyed;
  keyed.reserve(files.size());
  for (const auto& file : files) {
    Acknowledgement notice;
    notice.component = file.stem().string();
    const auto text = files::readIfPresent(file);
    if (text.ok() && text.value() && unicode::isValidUtf8(*text.value())) {
      notice.text = *text.value();
    } else {
      notice.text = l10n::localized(textDomain, "(the licence text could not be read)");
    }
    // std::move is only a cast: the notice is moved inside emplace_back, after the key was made
    // from it.
    keyed.emplace_back(unicode::lowercased(notice.component), std::move(notice));
  }
  // Names that differ only in case share a key and keep the byte order set above: "Zlib" stays
  // before "zlib".
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Acknowledgement> notices;
  notices.reserve(keyed.size());
  for (auto& [key, notice] : keyed) notices.push_back(std::move(notice));
  return Contents::found(std::move(notices));
}

}  // namespace morvelt::app
