#pragma once
// Plain text of rich-text documents on the clipboard: RTF (and flattened RTFD) and HTML.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace morvelt::clip {

class RichTextDecoding {
 public:
  virtual ~RichTextDecoding() = default;
  // The plain text of an RTF document, or of a flattened RTFD document when `flattened`.
  [[nodiscard]] virtual std::optional<std::string> plainText(std::span<const std::uint8_t> rtf,
                                                             bool flattened) const = 0;
  // The plain text of an HTML document (UTF-8).
  [[nodiscard]] virtual std::optional<std::string> plainTextOfHTML(std::span<const std::uint8_t> html) const = 0;
};

// The decoder the application uses: a small RTF reader (text, \uN escapes, code pages,
// ignorable destinations skipped) and an HTML reader that keeps the visible text and its
// line structure, decodes character references and never loads anything the document names.
class RichTextExtractor final : public RichTextDecoding {
 public:
  [[nodiscard]] std::optional<std::string> plainText(std::span<const std::uint8_t> rtf, bool flattened) const override;
  [[nodiscard]] std::optional<std::string> plainTextOfHTML(std::span<const std::uint8_t> html) const override;

  // The two readers on their own; nothing when the bytes are not that kind of document.
  static std::optional<std::string> rtfToText(std::string_view rtf);
  static std::string htmlToText(std::string_view html);
};

}  // namespace morvelt::clip
