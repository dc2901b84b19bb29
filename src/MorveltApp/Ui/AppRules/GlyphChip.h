#pragma once
// A stand-in for the shared surface views' glyph chip until they are wired: a rounded square
// showing an application's icon when its PNG data decodes, else the first letter of its name,
// upper-cased, in a semibold font of 0.45 times the side, in the dim colour.

#include <cstdint>
#include <optional>
#include <vector>

#include <QLabel>
#include <QString>

namespace morvelt::ui {

class GlyphChip final : public QLabel {
 public:
  GlyphChip(const QString& name, int side, const std::optional<std::vector<std::uint8_t>>& png,
            QWidget* parent = nullptr);

  [[nodiscard]] bool showsIcon() const noexcept { return showsIcon_; }

 private:
  bool showsIcon_ = false;
};

}  // namespace morvelt::ui
