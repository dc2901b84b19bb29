/*
 * Builds and shows a single top-level About window on demand. show() reuses the window while it is
 * open and otherwise has build() lay it out from scratch, so the notices and the palette are read
 * again at each opening. The window deletes itself when closed, and the guarded pointer window_
 * turns null then, which is how the next show() knows to build. The site link is checked twice:
 * siteAddress() decides at build time whether the button works, and openInBrowser() tests the
 * address again at the click.
 */
#include "MorveltApp/Ui/About/AboutWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "MorveltApp/Core/About/AboutInfo.h"
#include "MorveltApp/Core/TextDomain.h"
#include "MorveltApp/Ui/Common/AppIcons.h"
#include "MorveltApp/Ui/Shell/WebBrowser.h"
#include "Platform/Base/Localization.h"

namespace morvelt::ui {
namespace {

QString tr(const char* english) { return QString::fromStdString(l10n::localized(app::textDomain, english)); }

// The window's sizes are given against a 13-point system font; they scale with the desktop's.
QFont weighted(QFont font, double sizeAgainst13, QFont::Weight weight) {
  // A font whose size was set in pixels reports a point size of -1, so 10 stands in for it. With a
  // 10-point desktop font, a size of 22 gives 10 × 22 / 13, about 16.9 points.
  const double base = QApplication::font().pointSizeF() > 0 ? QApplication::font().pointSizeF() : 10.0;
  font.setPointSizeF(base * sizeAgainst13 / 13.0);
  font.setWeight(weight);
  return font;
}

}  // namespace

AboutWindow::AboutWindow(std::string siteHost, NoticesSource notices)
    : siteHost_(std::move(siteHost)), notices_(std::move(notices)) {
  // An empty source is replaced here, so build() can call notices_ without testing it.
  if (!notices_) notices_ = [] { return app::Acknowledgements::bundled(); };
}

// window_ is null when the user has already closed the window, and deleting null does nothing.
AboutWindow::~AboutWindow() { delete window_.data(); }

std::optional<QUrl> AboutWindow::siteAddress(const std::string& host) {
  // A slash, an @ or a leading hyphen is refused, so the text cannot bring a path or a user name
  // into the address.
  static const QRegularExpression plainHost(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?$"));
  const QString text = QString::fromStdString(host);
  if (!plainHost.match(text).hasMatch()) return std::nullopt;
  QUrl url(QStringLiteral("https://") + text, QUrl::StrictMode);
  // The pattern admits any port of up to five digits, but QUrl refuses one above 65535:
  // "host:99999" matches above and still gives nothing here.
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return url;
}

bool AboutWindow::openInBrowser(const QUrl& address) {
  if (!address.isValid() || address.scheme() != QStringLiteral("https") || address.host().isEmpty()) return false;
  return WebBrowser::open(address);
}

void AboutWindow::show() {
  if (!window_) window_ = build();
  window_->show();
  window_->raise();
  window_->activateWindow();
}

QWidget* AboutWindow::build() {
  auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setObjectName(QStringLiteral("aboutWindow"));
  window->setWindowTitle(tr("About Morvelt"));
  window->setWindowIcon(AppIcons::applicationIcon());

  auto* stack = new QVBoxLayout(window);
  stack->setContentsMargins(20, 20, 20, 20);
  stack->setSpacing(8);

  auto* name = new QLabel(QStringLiteral("Morvelt"), window);
  name->setObjectName(QStringLiteral("productName"));
  name->setFont(weighted(window->font(), 22, QFont::DemiBold));
  stack->addWidget(name);

  // The version and the build's number: what a report of a fault names.
  auto* info = new QLabel(QString::fromStdString(app::AboutInfo::versionLine()), window);
  info->setObjectName(QStringLiteral("versionLine"));
  info->setFont(weighted(window->font(), 11, QFont::Normal));
  info->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette secondary = info->palette();
  secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
  info->setPalette(secondary);
  stack->addWidget(info);

  auto* site = new QPushButton(QString::fromStdString(siteHost_), window);
  site->setObjectName(QStringLiteral("siteButton"));
  site->setFlat(true);
  site->setCursor(Qt::PointingHandCursor);
  QPalette link = site->palette();
  link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
  site->setPalette(link);
  const auto address = siteAddress(siteHost_);
  // A host that siteAddress() refuses is still shown as text, but the button is disabled and gets
  // no handler.
  site->setEnabled(address.has_value());
  if (address) {
    site->setToolTip(address->toString());
    // The address is captured by value and the handler calls a static method, so a click needs
    // nothing from the AboutWindow object.
    QObject::connect(site, &QPushButton::clicked, site, [url = *address] { openInBrowser(url); });
  }
  stack->addWidget(site, 0, Qt::AlignLeft);
  stack->addSpacing(8);  // 16 after the link in all

  auto* heading = new QLabel(tr("Third-party software"), window);
  heading->setObjectName(QStringLiteral("noticesHeading"));
  heading->setFont(weighted(window->font(), 13, QFont::DemiBold));
  stack->addWidget(heading);

  const auto notices = app::AboutInfo::noticesText(notices_());
  auto* text = new QPlainTextEdit(window);
  text->setObjectName(QStringLiteral("notices"));
  text->setReadOnly(true);
  text->setFont(weighted(QFontDatabase::systemFont(QFontDatabase::FixedFont), 10, QFont::Normal));
  text->document()->setDocumentMargin(6);
  text->setPlainText(QString::fromStdString(notices.text));
  text->setMinimumSize(460, 320);
  // Licence texts keep the lines they were written with; only the defect sentence wraps.
  text->setLineWrapMode(notices.isDefect ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  text->setProperty("buildDefect", notices.isDefect);
  if (notices.isDefect) {
    QPalette red = text->palette();
    // Lightness runs from 0 to 255; a background below the middle takes the lighter of the two
    // reds so that the sentence stands out.
    const bool dark = red.color(QPalette::Base).lightness() < 128;
    red.setColor(QPalette::Text, dark ? QColor(0xFF, 0x6B, 0x6B) : QColor(0xC0, 0x1C, 0x28));
    text->setPalette(red);
  }
  stack->addWidget(text, 1);

  window->resize(520, 520);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // rect().center() is the offset from the window's corner to its middle, (259, 259) at 520 ×
    // 520, so the size must be set before this.
    window->move(screen->availableGeometry().center() - window->rect().center());
  }
  return window;
}

}  // namespace morvelt::ui
