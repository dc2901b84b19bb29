/*
 * Builds a card in one pass: the constructor copies the overlay, lays out a header of title and
 * hint, and lets the overlay's body kind choose the builder for the widget below. Colours are
 * handed to LayerPaint::keep as callbacks that work them out from the appearance they are given.
 * The image body finishes later: a pool thread decodes the bytes, and a queued call brings the
 * result back to the widgets if they still exist. The card has no setter for its overlay, so other
 * content takes a new card.
 */
#include "MorveltApp/Ui/History/PanelOverlayCard.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextBrowser>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/SystemFont.h"
#include "MorveltApp/Ui/History/PanelImages.h"
#include "MorveltApp/Ui/History/Tools/SnippetFieldsBody.h"
#include "MorveltApp/Ui/History/Tools/ToolCardBody.h"

namespace morvelt::ui {
namespace {

using app::Ink;
using app::InkAppearance;

// Keeps a widget's text in the muted or the normal ink, laid over the surface colour first. The
// callback captures only the flag and takes the widget as its argument, so it holds no reference
// to this call's locals.
void colour(QWidget* widget, bool muted) {
  LayerPaint::keep(widget, [muted](QWidget* w, InkAppearance a) {
    QPalette p = w->palette();
    const QColor c = QtInk::color(Ink::over(muted ? Ink::muted(a) : Ink::text(a), Ink::surface(a)));
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    // Text views fill their background with Base; transparent, it lets the card's own fill show
    // through.
    p.setColor(QPalette::Base, Qt::transparent);
    w->setPalette(p);
  });
}

// A label that cuts its text where its mode says when it has less room than it wants.
class CutLabel final : public QLabel {
 public:
  CutLabel(const QString& text, Qt::TextElideMode mode) : QLabel(text), mode_(mode) {
    // QLabel otherwise guesses whether a string is rich text, and a title that looks like markup
    // would be parsed instead of shown as it is.
    setTextFormat(Qt::PlainText);
    // Ignored makes the layout disregard the width of the full text, so a long title cannot widen
    // the card and is cut instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  // A zero width lets the layout shrink the label below its text; the height stays QLabel's own so
  // that a line still fits.
  [[nodiscard]] QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  // QLabel does not elide, so the text is drawn here. The cut is worked out again at each paint
  // from the current width, and text() keeps returning the whole string.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()),
                     fontMetrics().elidedText(text(), mode_, contentsRect().width()));
  }

 private:
  Qt::TextElideMode mode_;
};

// Shows an image scaled down to its room (never up), keeping its proportions.
class FittedImage final : public QWidget {
 public:
  void setImage(QImage image) {
    image_ = std::move(image);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Until the decoded image arrives there is nothing to draw, and the area stays empty.
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = image_.deviceIndependentSize();
    // The tighter side decides, and 1.0 caps it: a 400 by 200 image in a 200 by 200 room gets
    // min(1, 0.5, 1) = 0.5 and is drawn 200 by 100, 50 below the top. The inner max keeps a
    // zero-sized side from being a divisor.
    const double scale =
        std::min({1.0, width() / std::max(1.0, size.width()), height() / std::max(1.0, size.height())});
    size *= scale;
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    painter.drawImage(target, image_);
  }

 private:
  QImage image_;
};

}  // namespace

PanelOverlayCard::PanelOverlayCard(const app::PanelOverlay& overlay, int headerTop, int headerHeight, QWidget* parent)
    : SurfaceWidget(parent), overlay_(overlay) {
  setCornerRadius(10);
  setAccessibleName(QString::fromStdString(overlay.title));
  const auto style = overlay.style;
  // The style is captured by value, because the callback can run after the constructor's reference
  // argument has gone.
  LayerPaint::keep(this, [style](QWidget* w, InkAppearance a) {
    auto* card = static_cast<SurfaceWidget*>(w);
    card->setFill(QtInk::color(Ink::surface(a).withAlpha(style.backgroundAlpha)));
    card->setBorder(QtInk::color(style.borderIsStrong ? Ink::text(a) : Ink::line(a)), style.borderWidth);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, headerTop, 12, 12);
  layout->setSpacing(8);
  // Made without a parent: adding it to the layout gives it to the card, which then deletes it.
  // The same holds for the labels and the body.
  auto* header = new QWidget();
  header->setFixedHeight(headerHeight);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  title_ = new CutLabel(QString::fromStdString(overlay.title), Qt::ElideRight);
  title_->setObjectName("title");
  title_->setFont(SystemFont::of(13, QFont::DemiBold));
  colour(title_, false);
  hint_ = new QLabel(QString::fromStdString(overlay.hint));
  hint_->setObjectName("hint");
  hint_->setFont(SystemFont::of(11));
  hint_->setTextFormat(Qt::PlainText);
  colour(hint_, true);
  // Only the title stretches, so it takes the spare width and is the one cut when room is short;
  // the hint keeps its full width.
  row->addWidget(title_, 1, Qt::AlignVCenter);
  row->addWidget(hint_, 0, Qt::AlignVCenter);
  layout->addWidget(header);

  // The builders read overlay_, not the argument, so they depend on the initialiser list having
  // copied it.
  switch (overlay.body) {
    case app::PanelOverlay::Body::text: body_ = textBody(); break;
    case app::PanelOverlay::Body::image: body_ = imageBody(); break;
    case app::PanelOverlay::Body::label: body_ = labelBody(); break;
    case app::PanelOverlay::Body::rows: body_ = rowsBody(); break;
    case app::PanelOverlay::Body::tool: body_ = toolBody(); break;
  }
  body_->setObjectName("body");
  // The header's height is fixed, so the stretch gives the body all the height that is left.
  layout->addWidget(body_, 1);
}

QWidget* PanelOverlayCard::textBody() {
  auto* text = new QPlainTextEdit();
  text->setReadOnly(true);
  text->setFrameShape(QFrame::NoFrame);
  text->setFont(SystemFont::of(12));
  // Without the document's default margin the text starts level with the title above it.
  text->document()->setDocumentMargin(0);
  text->viewport()->setAutoFillBackground(false);
  text->setPlainText(QString::fromStdString(overlay_.text));
  // The view takes no focus, so a click in it leaves the keyboard where it was.
  text->setFocusPolicy(Qt::NoFocus);
  colour(text, false);
  return text;
}

// Both the picture and its replacement text are created at once, the text hidden, so the decoding
// result only has to choose between two existing widgets.
QWidget* PanelOverlayCard::imageBody() {
  auto* stack = new QWidget();
  auto* layout = new QVBoxLayout(stack);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* image = new FittedImage();
  image->setObjectName("image");
  layout->addWidget(image, 1);
  auto* fallback = new CutLabel(QString::fromStdString(overlay_.text), Qt::ElideMiddle);
  fallback->setObjectName("fallback");
  fallback->setFont(SystemFont::of(12));
  fallback->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  colour(fallback, true);
  fallback->hide();
  layout->addWidget(fallback);
  // Decoded off the main thread; the fallback text when the data makes no image.
  QPointer<FittedImage> target(image);
  // The card may be deleted while the image is still being decoded; these pointers then become
  // null instead of dangling.
  QPointer<QLabel> text(fallback);
  // The bytes are copied into the task, so the worker never reads the card. It only carries the
  // widget pointers along; they are tested and used in the queued call.
  QThreadPool::globalInstance()->start([target, text, data = overlay_.image] {
    QImage decoded;
    decoded.loadFromData(data.data(), static_cast<int>(data.size()));
    // The application object is the context, not the card, so the call runs on the thread where
    // the widgets live and does not depend on the card still existing.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, text, decoded] {
          if (!target || !text) return;
          if (decoded.isNull()) {
            // Empty or unrecognised data leaves the image null. Hiding the picture frees its space
            // for the text.
            target->hide();
            text->show();
          } else {
            target->setImage(decoded);
          }
        },
        Qt::QueuedConnection);
  });
  return stack;
}

QWidget* PanelOverlayCard::labelBody() {
  auto* box = new QWidget();
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  // Cut in the middle, so that both the beginning and the end of the text stay readable.
  auto* label = new CutLabel(QString::fromStdString(overlay_.text), Qt::ElideMiddle);
  label->setObjectName("label");
  label->setFont(SystemFont::of(12));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  colour(label, false);
  layout->addWidget(label);
  // The stretch takes the remaining height and keeps the label at the top of the body.
  layout->addStretch(1);
  return box;
}

QWidget* PanelOverlayCard::toolBody() {
  // A tool overlay that carries no tool data falls back to its plain text.
  if (!overlay_.tool) return labelBody();
  return ToolCardBody::make(*overlay_.tool);
}

// Works only when the body itself is a SnippetFieldsBody; with another body the cast gives null
// and the focus does not move.
void PanelOverlayCard::focusFirstInput() {
  if (auto* fields = dynamic_cast<SnippetFieldsBody*>(body_)) fields->focusFirst();
}

QWidget* PanelOverlayCard::rowsBody() {
  // One table in a read-only text view: the keys right-aligned in a monospaced column as wide as
  // the widest chord (at least 78), their titles wrapping when a language needs the room, and
  // the whole scrolling when it is taller than the card.
  auto* view = new QTextBrowser();
  view->setFrameShape(QFrame::NoFrame);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setFocusPolicy(Qt::NoFocus);
  view->setOpenLinks(false);
  view->viewport()->setAutoFillBackground(false);
  view->setAutoFillBackground(false);
  view->document()->setDocumentMargin(0);
  QFont keys = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  keys.setPixelSize(11);
  keys.setWeight(QFont::Medium);
  const QFontMetrics metrics(keys);
  int keysWidth = 78;
  for (const auto& r : overlay_.rows) {
    // The widest chord wins over the minimum: one that measures 90 makes the column 92, while one
    // of 60 gives 62 and leaves it at 78.
    keysWidth = std::max(keysWidth, metrics.horizontalAdvance(QString::fromStdString(r.keys)) + 2);
  }
  const QFont titles = SystemFont::of(11);
  view->setFont(titles);
  const auto rows = overlay_.rows;
  // The colours are written into the HTML, so a palette change alone would not recolour the table;
  // the whole table is built again from the captured copy of the rows.
  LayerPaint::keep(view, [rows, keys, keysWidth](QWidget* w, InkAppearance a) {
    // name() drops the alpha, so the ink has to be laid over the surface before it becomes a
    // colour string.
    const QString text = QtInk::color(Ink::over(Ink::text(a), Ink::surface(a))).name();
    const QString muted = QtInk::color(Ink::over(Ink::muted(a), Ink::surface(a))).name();
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">");
    for (const auto& r : rows) {
      // The width fills %1 first; the call with several strings then fills %2 to %6 in a single
      // pass, so a percent sign in a chord or title is not taken for a marker. Escaping keeps a
      // key such as < from opening a tag.
      html += QStringLiteral(
                  "<tr><td width=\"%1\" align=\"right\" valign=\"top\" style=\"color:%2; font-family:'%3'; "
                  "font-size:11px; font-weight:500; padding-bottom:4px; white-space:pre\">%4</td>"
                  "<td width=\"10\"></td>"
                  "<td valign=\"top\" style=\"color:%5; padding-bottom:4px\">%6</td></tr>")
                  .arg(keysWidth)
                  .arg(text, keys.family(), QString::fromStdString(r.keys).toHtmlEscaped(), muted,
                       QString::fromStdString(r.title).toHtmlEscaped());
    }
    html += QStringLiteral("</table>");
    auto* browser = static_cast<QTextBrowser*>(w);
    QPalette p = browser->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::Text, QColor(text));
    browser->setPalette(p);
    // The viewport is the widget that paints the background, so it needs the transparent colours
    // as well.
    browser->viewport()->setPalette(p);
    browser->setHtml(html);
  });
  return view;
}

}  // namespace morvelt::ui
