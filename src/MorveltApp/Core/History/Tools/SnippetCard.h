#pragma once
// The card that asks for a snippet's fields before it is pasted from the history panel: the
// snippet, its parsed body, its distinct field names (as first written) and the clipboard text
// its clipboard placeholder shows. Field values go by `SnippetTemplate::fieldKey` of the name,
// so "Name" and "name" are one field.

#include <optional>
#include <string>
#include <vector>

#include "MorveltApp/Core/History/Tools/SnippetMoment.h"
#include "MorveltApp/Core/Log/LogLine.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::app {

struct SnippetCard {
  using Values = transform::SnippetTemplate::Values;

  transform::Snippet snippet;
  std::vector<transform::SnippetTemplate::Part> parts;
  std::vector<std::string> fields;
  std::optional<std::string> clipboard;

  static SnippetCard of(transform::Snippet snippet, std::vector<transform::SnippetTemplate::Part> parts,
                        std::optional<std::string> clipboard);

  // The card's title (the snippet's display name), hint, spoken opening, preview caption.
  [[nodiscard]] std::string title() const;
  static std::string hint();
  [[nodiscard]] std::string announcement() const;
  static std::string previewCaption();

  // The values typed into the inputs (one per field, in field order); none when the count of
  // inputs is not the count of fields.
  [[nodiscard]] Values values(const std::vector<std::string>& inputs) const;
  // What each input starts with: the value kept for its field, else nothing.
  [[nodiscard]] std::vector<std::string> inputs(const Values& values) const;
  // The text to paste and how many characters follow the caret placeholder.
  [[nodiscard]] transform::SnippetTemplate::Rendered render(const Values& values, const SnippetMoment& moment) const;
  // "snippet.paste fields=2 graphemes=41 cursorBack=6": the shape of a paste, never its text.
  [[nodiscard]] LogLine pasteLog(const transform::SnippetTemplate::Rendered& rendered) const;

  friend bool operator==(const SnippetCard&, const SnippetCard&) = default;
};

}  // namespace morvelt::app
