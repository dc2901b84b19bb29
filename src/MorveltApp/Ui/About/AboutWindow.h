#pragma once
// The About window: the product's name, its version and build label, a link to its web site and
// the licence notices that travel with the program (Acknowledgements, read each time the window
// is built; a missing folder is shown in red as a defect of the build). Closing the window drops
// it; the next show() builds it again. Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "MorveltApp/Core/About/Acknowledgements.h"

namespace morvelt::ui {

class AboutWindow {
 public:
  // The host of the product's web site.
  static constexpr const char* defaultSiteHost = "hollowmarsh.com";
  using NoticesSource = std::function<app::Acknowledgements::Contents()>;

  // `notices` reads the notices (the data folder's by default).
  explicit AboutWindow(std::string siteHost = defaultSiteHost, NoticesSource notices = {});
  ~AboutWindow();
  AboutWindow(const AboutWindow&) = delete;
  AboutWindow& operator=(const AboutWindow&) = delete;

  // Brings the window to the front, building it first when it is not open.
  void show();
  // The open window, or null.
  [[nodiscard]] QWidget* window() const { return window_.data(); }

  // "https://<host>" when the host is a plain host name (letters, digits, dots, hyphens and
  // an optional port); nothing otherwise.
  [[nodiscard]] static std::optional<QUrl> siteAddress(const std::string& host);
  // Opens an https address in the user's browser (`WebBrowser`, never a shell); whether it
  // was handed over.
  static bool openInBrowser(const QUrl& address);

 private:
  QWidget* build();

  std::string siteHost_;
  NoticesSource notices_;
  QPointer<QWidget> window_;
};

}  // namespace morvelt::ui
