#pragma once
// One row of the history panel: what its line shows (the title, the short time, the source
// application), what the panel decides with (the kind, the creation time, the blocked state,
// the pin) and the item it stands for. Rows are small so that a list of a hundred thousand of
// them stays small: no content, no thumbnail or icon bytes (the view reads those on their own
// when a row comes into view), the source shared by the rows of a page.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ClipCore/ClipItem.h"

namespace morvelt::app {

struct PanelRow {
  // An application that supplied items.
  struct Source {
    std::string bundleID;
    std::optional<std::string> name;
    friend bool operator==(const Source&, const Source&) = default;
  };

  // The longest title a row keeps, in code points (the line shows less and cuts the rest).
  static constexpr std::size_t titleLimit = 100;

  std::int64_t rowid = 0;
  std::string id;
  clip::ClipKind kind = clip::ClipKind::text;
  std::int64_t createdAt = 0;
  std::int64_t useCount = 0;
  std::int64_t redaction = 0;
  bool pinned = false;
  bool hasThumbnail = false;
  std::string title;                     // the row title, one line
  std::string time;                      // the short time ("14:05", "Yesterday", "3 Mar")
  std::shared_ptr<const Source> source;  // none when no known application supplied the item

  // The source application's id and name, when there is one.
  [[nodiscard]] std::optional<std::string> sourceBundleID() const {
    return source ? std::optional(source->bundleID) : std::nullopt;
  }
  [[nodiscard]] std::optional<std::string> sourceName() const { return source ? source->name : std::nullopt; }

  // The title cut to `titleLimit` code points.
  [[nodiscard]] static std::string cutTitle(std::string_view title);

  friend bool operator==(const PanelRow& a, const PanelRow& b) {
    const bool sameSource = a.source == b.source || (a.source && b.source && *a.source == *b.source);
    return sameSource && a.rowid == b.rowid && a.id == b.id && a.kind == b.kind && a.createdAt == b.createdAt &&
           a.useCount == b.useCount && a.redaction == b.redaction && a.pinned == b.pinned &&
           a.hasThumbnail == b.hasThumbnail && a.title == b.title && a.time == b.time;
  }
};

}  // namespace morvelt::app
