#pragma once
// A compiled gettext catalog (".mo", as msgfmt writes it and gettext reads it): its message
// ids and their translations. The console's localisation check reads the catalogs the
// installed program itself reads; the ".po" sources are not installed.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Base/Result.h"

namespace morvelt::console {

class MessageCatalog {
 public:
  struct Message {
    std::optional<std::string> plural;  // msgid_plural, for a message with plural forms
    std::vector<std::string> forms;     // the translation; one per plural form
  };

  // Decodes the file (either byte order, format revision 0 or 1; the header entry is left
  // out); why it cannot be read or decoded otherwise.
  static Result<MessageCatalog, std::string> read(const std::filesystem::path& file);
  static Result<MessageCatalog, std::string> decode(std::string_view bytes);

  // Keyed by the message id (a context, when there is one, is written before it and "\x04").
  [[nodiscard]] const std::map<std::string, Message, std::less<>>& messages() const noexcept { return messages_; }

 private:
  std::map<std::string, Message, std::less<>> messages_;
};

}  // namespace morvelt::console
