#pragma once
// What one line of the history panel's list shows: its glyph (the source application's icon or
// initial, or the item's thumbnail; a blank chip for a snippet), the title, the second line (the
// source's name and "pinned"; a snippet's body), the short time ("{}" for a snippet with fields),
// the paste hint ("Ctrl+1" … "Ctrl+9"), its dimming, and the name a screen reader gives it. (What a
// screen reader adds, the row's state and its actions, is asked for on its own: it costs more
// and is needed far less often than a line is drawn.)

#include <optional>
#include <string>

namespace morvelt::app {

struct PanelRowDisplay {
  std::string itemID;                         // empty for a snippet row
  std::string title;                          // with the queue view's "✓ " or "▸ " before it
  std::optional<std::string> sourceName;      // the chip's initial
  std::optional<std::string> subtitle;        // the second line
  std::optional<std::string> sourceBundleID;  // the chip's icon, read when the row shows
  bool hasThumbnail = false;                  // an image row: its thumbnail, read when it shows
  std::string time;
  std::optional<std::string> hint;
  double alpha = 1.0;  // 0.45 for a pasted queue entry
  bool pinned = false;
  std::string accessibleLabel;  // the title without the queue prefix

  friend bool operator==(const PanelRowDisplay&, const PanelRowDisplay&) = default;
};

}  // namespace morvelt::app
