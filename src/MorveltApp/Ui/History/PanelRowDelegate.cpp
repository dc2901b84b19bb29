/*
 * Paints a row from the model's display data in a fixed order: tint, chip, right-hand column, then
 * title and second line. The order matters, because the chip and the right column fix the width
 * left for the text. Fonts are prepared once in the constructor, while colours are looked up at
 * each paint, so an appearance change needs only a repaint.
 */
#include "MorveltApp/Ui/History/PanelRowDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/SystemFont.h"

namespace morvelt::ui {

using app::Ink;

// The model and the images are held by reference and must outlive the delegate.
PanelRowDelegate::PanelRowDelegate(const PanelListModel& model, PanelImages& images, QObject* parent)
    : QStyledItemDelegate(parent),
      model_(model),
      images_(images),
      titleFont_(SystemFont::of(12)),
      smallFont_(SystemFont::of(10)),
      initialFont_(SystemFont::of(13, QFont::DemiBold)) {}

QSize PanelRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The height does not depend on the content, as the list's uniform item sizes require.
  return QSize(option.rect.width(), rowHeight);
}

void PanelRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Only the row number is taken from the index, so the view must show this same model and not a
  // proxy with another order.
  const app::PanelRowDisplay row = model_.display(index.row());
  const auto appearance = QtInk::current();
  const QColor text = QtInk::color(Ink::over(Ink::text(appearance), Ink::surface(appearance)));
  const QColor muted = QtInk::color(Ink::over(Ink::muted(appearance), Ink::surface(appearance)));

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The inset leaves 2 pixels between the tints of neighbouring rows and makes the drawn area 42
  // high.
  const QRect r = option.rect.adjusted(2, 1, -2, -1);
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const bool marked = marked_.count(index.row()) != 0;
  if (selected || marked) {
    QColor tint = QtInk::color(Ink::accent(appearance));
    // A row that is both selected and marked gets the stronger tint; the bar below still shows the
    // mark.
    tint.setAlphaF(selected ? 0.28F : 0.16F);
    painter->setPen(Qt::NoPen);
    painter->setBrush(tint);
    painter->drawRoundedRect(r, 6, 6);
    if (marked) {
      painter->setBrush(QtInk::color(Ink::accent(appearance)));
      // Eight pixels are left free above and below, so in a 42-pixel area the bar is 26 high.
      painter->drawRoundedRect(QRectF(r.left() + 1, r.top() + 8, 3, r.height() - 16), 1.5, 1.5);
    }
  }
  // Set after the tint, so a dimmed row keeps its full selection colour while its chip and texts
  // fade.
  painter->setOpacity(row.alpha);

  // The chip: the thumbnail, else the source's icon, else its initial.
  const QRect chip(r.left() + 8, r.center().y() - chipSide / 2, chipSide, chipSide);
  const QPixmap* picture = nullptr;
  if (row.hasThumbnail && !row.itemID.empty()) picture = images_.thumbnail(row.itemID);
  // A thumbnail that is null also falls through to here, so the icon can stand in for it.
  if (picture == nullptr && row.sourceBundleID) picture = images_.icon(*row.sourceBundleID);
  if (picture != nullptr) {
    QPainterPath clip;
    clip.addRoundedRect(chip, 6, 6);
    painter->setClipPath(clip);
    const QSizeF size = picture->deviceIndependentSize();
    // QRect::center() rounds down: for a 29-pixel chip it gives left + 14 where the true middle is
    // 14.5. The added half puts a picture 29 wide exactly at the chip's left edge. The picture is
    // not scaled; the clip cuts what sticks out.
    const QRectF target(chip.center().x() - size.width() / 2 + 0.5, chip.center().y() - size.height() / 2 + 0.5,
                        size.width(), size.height());
    painter->drawPixmap(target, *picture, QRectF(picture->rect()));
    // The clip would otherwise hide the texts drawn next.
    painter->setClipping(false);
  } else {
    painter->setPen(Qt::NoPen);
    painter->setBrush(QtInk::color(Ink::line(appearance).withAlpha(0.45)));
    painter->drawRoundedRect(chip, 6, 6);
    if (row.sourceName && !row.sourceName->empty()) {
      // In the text colour: the muted one fades into the chip, above all on the selected row.
      painter->setPen(text);
      painter->setFont(initialFont_);
      painter->drawText(chip, Qt::AlignCenter, QString::fromStdString(*row.sourceName).left(1).toUpper());
    }
  }

  // The time over the hint, at the right.
  const QFont& small = smallFont_;
  const QFontMetrics smallMetrics(small);
  const QString time = QString::fromStdString(row.time);
  const QString hint = row.hint ? QString::fromStdString(*row.hint) : QString();
  // The wider of the two lines sets the column, so both end at the same right edge and the title
  // is cut before either.
  const int rightWidth = std::max(smallMetrics.horizontalAdvance(time), smallMetrics.horizontalAdvance(hint));
  const QRect right(r.right() - 8 - rightWidth, r.top(), rightWidth, r.height());
  painter->setFont(small);
  painter->setPen(muted);
  const int lineHeight = smallMetrics.height();
  if (row.hint) {
    painter->drawText(QRect(right.left(), right.center().y() - lineHeight, rightWidth, lineHeight),
                      Qt::AlignRight | Qt::AlignBottom, time);
    painter->drawText(QRect(right.left(), right.center().y() + 1, rightWidth, lineHeight),
                      Qt::AlignRight | Qt::AlignTop, hint);
  } else {
    painter->drawText(right, Qt::AlignRight | Qt::AlignVCenter, time);
  }

  // The title over the second line (the source's name, a snippet's body), cut at the tail.
  const int left = chip.right() + 11;
  // A narrow list could make this negative; at 0 there is simply no room for a title.
  const int width = std::max(0, right.left() - 11 - left);
  const QFont& titleFont = titleFont_;
  const QFontMetrics titleMetrics(titleFont);
  const QString title = titleMetrics.elidedText(QString::fromStdString(row.title), Qt::ElideRight, width);
  painter->setFont(titleFont);
  painter->setPen(text);
  if (row.subtitle && !row.subtitle->empty()) {
    // Both lines are centred as one block: with heights of 16 and 13 it is 16 + 2 + 13 = 31 high
    // and starts 15 above the middle.
    const int block = titleMetrics.height() + 2 + lineHeight;
    const int top = r.center().y() - block / 2;
    // Not clipped to the line's box: an underscore or a descender may reach below it.
    painter->drawText(QRect(left, top, width, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, title);
    painter->setFont(small);
    painter->setPen(muted);
    painter->drawText(QRect(left, top + titleMetrics.height() + 2, width, lineHeight),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                      smallMetrics.elidedText(QString::fromStdString(*row.subtitle), Qt::ElideRight, width));
  } else {
    painter->drawText(QRect(left, r.top(), width, r.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
  }
  // Gives back the opacity, font and pen, which would otherwise carry over to the next row.
  painter->restore();
}

}  // namespace morvelt::ui
