/*
 * Drives the About window as a user would see it, finding its widgets by object name and comparing
 * their texts, state and colours. Each window gets a site host and a function that supplies the
 * notices, so a test can feed it fixed notices, a defect or the program's own. The last two tests
 * turn from the window to the shipped notices folder and to the rules for the site address.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "MorveltApp/Core/About/AboutInfo.h"
#include "MorveltApp/Core/UkrainianMessages.h"
#include "MorveltApp/Ui/About/AboutWindow.h"
#include "MorveltApp/Ui/UiTestApplication.h"

namespace morvelt::ui {
namespace {

using app::Acknowledgement;
using app::Acknowledgements;

Acknowledgements::Contents twoNotices() {
  return Acknowledgements::Contents::found({{"A", "first licence"}, {"b", "second licence"}});
}

class AboutWindowTest : public ::testing::Test {
 protected:
  // Qt allows no widget before its application object exists, so this comes ahead of every test
  // body.
  void SetUp() override { test::uiTestApplication(); }

  // With MORVELT_SCREENSHOT_DIR set, the window as drawn goes there.
  static void screenshot(QWidget* window, const char* name) {
    const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') return;
    // The result of saving is not checked, so a picture that cannot be written does not fail the
    // test.
    window->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name), "PNG");
  }

  template <class T>
  static T* child(QWidget* window, const char* name) {
    // Gives null when no descendant has both this object name and this type. The tests use most
    // results directly, so the object names have to change here and in the window together.
    return window->findChild<T*>(QString::fromLatin1(name));
  }
};

TEST_F(AboutWindowTest, ShowsTheProductTheBuildTheSiteAndTheNotices) {
  AboutWindow about("hollowmarsh.com", twoNotices);
  about.show();
  QWidget* window = about.window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("About Morvelt"));
  EXPECT_EQ(child<QLabel>(window, "productName")->text(), QStringLiteral("Morvelt"));
  const QString version = child<QLabel>(window, "versionLine")->text();
  EXPECT_TRUE(version.startsWith(QStringLiteral("version "))) << version.toStdString();
  // The line must equal what AboutInfo gives, so the test holds for any version and build.
  EXPECT_EQ(version.toStdString(), app::AboutInfo::versionLine());
  auto* site = child<QPushButton>(window, "siteButton");
  EXPECT_EQ(site->text(), QStringLiteral("hollowmarsh.com"));
  EXPECT_TRUE(site->isEnabled());
  EXPECT_EQ(child<QLabel>(window, "noticesHeading")->text(), QStringLiteral("Third-party software"));
  auto* notices = child<QPlainTextEdit>(window, "notices");
  EXPECT_TRUE(notices->isReadOnly());
  EXPECT_FALSE(notices->property("buildDefect").toBool());
  // Forty box-drawing dashes. Each notice is a heading of two dashes, the component and this rule,
  // then a blank line and the licence text, with another blank line between notices.
  const QString rule = QString(40, QChar(0x2500));
  EXPECT_EQ(notices->toPlainText(), QStringLiteral("── A ") + rule + QStringLiteral("\n\nfirst licence\n\n── b ") +
                                        rule + QStringLiteral("\n\nsecond licence"));
  EXPECT_GE(notices->minimumWidth(), 460);
  EXPECT_GE(notices->minimumHeight(), 320);

  screenshot(window, "about-two-notices.png");

  // Showing again brings the same window forward.
  about.show();
  // An equal pointer shows that the second show() reused the open window.
  EXPECT_EQ(about.window(), window);
}

TEST_F(AboutWindowTest, MissingNoticesShowAsABuildDefectAndClosingBuildsAfresh) {
  int reads = 0;
  // The function counts its calls, which shows when the window asks for the notices.
  AboutWindow about("hollowmarsh.com", [&] {
    ++reads;
    return Acknowledgements::Contents::missing("the acknowledgements folder is empty");
  });
  about.show();
  auto* notices = child<QPlainTextEdit>(about.window(), "notices");
  EXPECT_TRUE(notices->property("buildDefect").toBool());
  // The window puts the reason between a warning sign and a full stop, so the reason itself is
  // passed without one.
  EXPECT_TRUE(notices->toPlainText().startsWith(QStringLiteral("⚠︎ the acknowledgements folder is empty.\n\n")));
  // Only asks for a clearly red component, which leaves the exact shade free.
  EXPECT_GT(notices->palette().color(QPalette::Text).red(), 150);
  screenshot(about.window(), "about-defect.png");

  about.window()->close();
  // Closing does not clear window() at once. The queued events have to run first, or the next
  // check would still see the old window.
  test::runQueuedEvents();
  EXPECT_EQ(about.window(), nullptr);
  about.show();
  EXPECT_NE(about.window(), nullptr);
  EXPECT_EQ(reads, 2);  // the notices are read for every new window
}

TEST_F(AboutWindowTest, InUkrainian) {
  // Opened before the window is built, so that its texts are looked up in Ukrainian. Locals are
  // destroyed in reverse order, so the window also goes before the language is switched back.
  test::UkrainianMessages uk;
  ASSERT_TRUE(uk.ok());
  AboutWindow about("hollowmarsh.com", [] { return Acknowledgements::bundled(); });
  about.show();
  screenshot(about.window(), "about-uk.png");
  EXPECT_EQ(about.window()->windowTitle(), QStringLiteral("Про Morvelt"));
  EXPECT_EQ(child<QLabel>(about.window(), "noticesHeading")->text(), QStringLiteral("Стороннє програмне забезпечення"));
  EXPECT_TRUE(child<QLabel>(about.window(), "versionLine")->text().startsWith(QStringLiteral("версія ")));
}

TEST_F(AboutWindowTest, TheShippedNoticesCoverWhatTheProgramCarries) {
  // Compiled in (SQLCipher, nlohmann/json), linked under licences that ask for a notice with
  // the program (Qt, GLib, libsystemd with the licence texts; ICU), and the models' word lists.
  const auto shipped =
      Acknowledgements::load(std::filesystem::path(MORVELT_SOURCE_DIR) / "resources" / "Acknowledgements");
  ASSERT_EQ(shipped.kind, Acknowledgements::Contents::Case::found);
  std::set<std::string> components;
  for (const auto& notice : shipped.notices) {
    components.insert(notice.component);
    // A licence that could not be read is marked by this text in the notice, so the component's
    // name alone would not prove that its licence is there.
    EXPECT_NE(notice.text, "(the licence text could not be read)") << notice.component;
  }
  for (const char* needed : {"SQLCipher", "nlohmann-json", "Qt", "LGPL-3.0", "GPL-3.0", "GLib", "libsystemd",
                             "LGPL-2.1", "ICU", "FrequencyWords", "hunspell-ru", "wukrainian"}) {
    // Only the listed components are required; further ones in the folder pass.
    EXPECT_TRUE(components.count(needed)) << needed;
  }
}

// siteAddress() takes a bare host with an optional port and puts https in front. A path, user
// information, a space, a line break, a leading hyphen, a trailing dot or another scheme gives no
// address at all.
TEST_F(AboutWindowTest, TheSiteIsOnlyEverAPlainHttpsHost) {
  EXPECT_EQ(AboutWindow::siteAddress("hollowmarsh.com")->toString(), QStringLiteral("https://hollowmarsh.com"));
  EXPECT_EQ(AboutWindow::siteAddress("www.hollowmarsh.com:8443")->toString(),
            QStringLiteral("https://www.hollowmarsh.com:8443"));
  for (const char* bad : {"", "evil.example/path", "user@evil.example", "a b.example", "-x.example", "x.example.",
                          "javascript:alert(1)", "host\n.example"}) {
    EXPECT_FALSE(AboutWindow::siteAddress(bad).has_value()) << bad;
  }
  // The scheme is checked again on opening, so a URL that did not come from siteAddress() is
  // refused too.
  EXPECT_FALSE(AboutWindow::openInBrowser(QUrl(QStringLiteral("http://hollowmarsh.com"))));
  EXPECT_FALSE(AboutWindow::openInBrowser(QUrl(QStringLiteral("file:///etc/passwd"))));

  AboutWindow about("not a host", twoNotices);
  about.show();
  // An unusable host does not stop the window from opening; it only leaves the site button
  // disabled.
  EXPECT_FALSE(child<QPushButton>(about.window(), "siteButton")->isEnabled());
}

}  // namespace
}  // namespace morvelt::ui
