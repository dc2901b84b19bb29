#pragma once
// An overlay card of the history panel as its window draws it: a card over the whole panel,
// its header (title and hint) in the search field's place, and a body: a scrolling text, an
// image, a one-line label (cut in the middle) or a list of two-column rows (the keyboard help).
// The tools' cards (inspector, comparison, snippet fields) bring their own bodies.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "MorveltApp/Core/Appearance/SurfaceStyle.h"

namespace morvelt::app {

struct PanelToolBody;

struct PanelOverlay {
  enum class Body : std::uint8_t { text, image, label, rows, tool };
  // One row of a rows body: the keys column (right-aligned, monospaced) and the title.
  struct Row {
    std::string keys;
    std::string title;
    friend bool operator==(const Row&, const Row&) = default;
  };

  std::string title;
  std::string hint;
  Body body = Body::label;
  std::string text;       // text and label bodies
  clip::Bytes image;      // image body: the image's data
  std::vector<Row> rows;  // rows body
  SurfaceStyle style;     // opaque, border 1, or 2 and strong with increased contrast
  // Tool body: the tool's own (Tools/PanelToolBody.h).
  std::shared_ptr<const PanelToolBody> tool;

  friend bool operator==(const PanelOverlay&, const PanelOverlay&) = default;
};

}  // namespace morvelt::app
