#pragma once
// The sample data the screen pictures show, the same on every machine and in both languages:
// one moment, a clipboard history of eight items from six applications, their rules, the
// heads-up display's two plates, and content for the settings panes. Nothing here reads the
// user's databases, settings, clipboard or icons: the sample applications have no icon, so
// every picture shows their letter chips.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ClipCore/ClipItem.h"
#include "KeyTapCore/ProfileTable.h"
#include "LayoutCore/ExceptionRow.h"
#include "LayoutCore/LayoutSource.h"
#include "LayoutCore/LayoutTable.h"
#include "MorveltApp/Core/Hud/CorrectionHUDModel.h"
#include "MorveltApp/Core/Preferences/ClipboardPane.h"
#include "MorveltApp/Ui/Screens/OffscreenStage.h"
#include "TextTransform/SnippetTemplate.h"
#include "TextTransform/TransformStep.h"

namespace morvelt::ui {

struct ScreenFixtures {
  ScreenFixtures() = delete;

  struct App {
    std::string bundleID;
    std::string uk;
    std::string en;
  };

  struct Clip {
    std::size_t app = 0;  // index in apps()
    clip::ClipKind kind = clip::ClipKind::text;
    double age = 0;  // seconds before now()
    std::optional<std::string> uk;
    std::optional<std::string> en;
    std::optional<std::int64_t> byteSize;
    bool pinned = false;
    std::int64_t useCount = 0;
  };

  struct KnownSource {
    std::string bundleID;
    std::string name;
    std::int64_t hits = 0;
  };

  // The product's web site.
  static constexpr const char* site = "https://hollowmarsh.com/";

  // The six sample applications: a browser, notes, mail, a messenger, a terminal, a code editor.
  [[nodiscard]] static const std::vector<App>& apps();
  // The eight sample items, newest first.
  [[nodiscard]] static const std::vector<Clip>& clipList();
  // 24 September 2026, 14:30:00 in the time zone in force, in milliseconds since 1970.
  [[nodiscard]] static std::int64_t now();
  // Recently used applications, most recent first.
  [[nodiscard]] static std::vector<std::string> recent();
  // Applications whose copies are never kept: the code editor.
  [[nodiscard]] static std::set<std::string> neverCapture();
  // The sample application's name, or nothing for another identifier.
  [[nodiscard]] static std::optional<std::string> name(std::string_view bundleID, ScreenLanguage language);
  // The items as the store reads its rows back, decoded from the item table's columns.
  [[nodiscard]] static std::vector<clip::ClipItemRow> clips(ScreenLanguage language);
  // The applications by the number of items, most first (then by identifier), at most `limit`.
  [[nodiscard]] static std::vector<KnownSource> knownSources(ScreenLanguage language, std::size_t limit);
  // The text of the newest item.
  [[nodiscard]] static std::string preview(ScreenLanguage language);
  // The shipped profiles with the sample rules: browser auto, notes hints, mail manual,
  // messenger off.
  [[nodiscard]] static keytap::ProfileTable profiles();
  // A correction offered ("ghbdsn" for "привіт", "руддщ" for "hello") with its chord, and the
  // same correction applied with its undo and never-correct chords.
  [[nodiscard]] static app::CorrectionHUDModel hint(ScreenLanguage language);
  [[nodiscard]] static app::CorrectionHUDModel applied(ScreenLanguage language);

  // Content of the settings panes.
  [[nodiscard]] static std::vector<layout::LayoutTable> layouts();
  [[nodiscard]] static std::vector<layout::InstalledLayout> installedLayouts();
  [[nodiscard]] static std::vector<layout::ExceptionRow> exceptions();
  [[nodiscard]] static std::vector<transform::TransformChain> chains(ScreenLanguage language);
  [[nodiscard]] static std::vector<transform::Snippet> snippets(ScreenLanguage language);
  [[nodiscard]] static app::ClipboardUsage usage();
};

}  // namespace morvelt::ui
