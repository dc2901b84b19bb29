#pragma once
// The interface's palette by role, resolved for an appearance (light or dark, with or without
// increased contrast). The four base roles (text, muted, surface, line) are the desktop's
// label, secondary label, control background and separator colours; the named colours derive
// from them or from the accent, the system green, red and orange. Every surface paints with
// these, so the heads-up display, cards and pills agree in every appearance and read well
// without a compositor.

#include "MorveltApp/Core/Appearance/InkColor.h"

namespace morvelt::app {

struct Ink {
  // The label colour: near black on light, near white on dark; full strength with increased
  // contrast.
  [[nodiscard]] static InkColor text(InkAppearance a) noexcept;
  // The secondary label colour.
  [[nodiscard]] static InkColor muted(InkAppearance a) noexcept;
  // The control background: white on light, near black on dark.
  [[nodiscard]] static InkColor surface(InkAppearance a) noexcept;
  // The separator colour.
  [[nodiscard]] static InkColor line(InkAppearance a) noexcept;
  // The accent: (0.639, 0.749, 0.545) on dark, (0.369, 0.439, 0.306) otherwise, opaque.
  [[nodiscard]] static InkColor accent(InkAppearance a) noexcept;
  // The accent at 0.25.
  [[nodiscard]] static InkColor fieldTint(InkAppearance a) noexcept;
  // System orange at 0.3.
  [[nodiscard]] static InkColor warningTint(InkAppearance a) noexcept;
  // System green at 0.18 and 0.45; system red at 0.18 and 0.45.
  [[nodiscard]] static InkColor addedTint(InkAppearance a) noexcept;
  [[nodiscard]] static InkColor removedTint(InkAppearance a) noexcept;
  [[nodiscard]] static InkColor addedMark(InkAppearance a) noexcept;
  [[nodiscard]] static InkColor removedMark(InkAppearance a) noexcept;
  // The label colour at 0.62.
  [[nodiscard]] static InkColor dim(InkAppearance a) noexcept;

  // The opaque colour a translucent one shows over a background.
  [[nodiscard]] static InkColor over(InkColor top, InkColor background) noexcept;
  // The WCAG contrast ratio of two opaque colours (1 to 21).
  [[nodiscard]] static double contrast(InkColor a, InkColor b) noexcept;
};

}  // namespace morvelt::app
