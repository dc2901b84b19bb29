// The heads-up display on a headless desktop, next to the caret of a Qt line edit in another
// process: placed under the caret found over AT-SPI, shown without taking the focus, gone when
// the caret moves, anchored to the field's frame (never its text) in a password field. With
// MORVELT_SCREENSHOT_DIR set it also saves pictures of the display in English and Ukrainian,
// light and dark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <thread>

#include "MorveltApp/Core/Hud/HUDPresenter.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Hud/QtCorrectionHUDView.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Linux/Atspi/AtspiCaretEvents.h"
#include "Platform/Linux/Atspi/AtspiCaretReader.h"
#include "Platform/Linux/Atspi/AtspiFocusWatcher.h"
#include "Platform/Session/InMemoryAppearanceSource.h"
#include "support/Eventually.h"
#include "support/TestDesktop.h"
#include "support/TestWindowProcess.h"

namespace morvelt::ui {
namespace {

using namespace std::chrono_literals;
using Kind = app::CorrectionHUDModel::Kind;
using Reason = app::CorrectionHUDController::DismissReason;

// Runs Qt's events (and the loop's posted work) until `done` or the time is up.
template <class Done>
bool pump(InMemoryMainLoop& loop, Done done, std::chrono::milliseconds timeout = 5s) {
  // The condition is tried at least once, even with no time to spend. A condition that is never
  // true turns the call into a plain wait that keeps events flowing; its false result is then
  // expected and ignored.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Two queues have to be served: Qt's own events, and the work posted to the in-memory loop,
    // which Qt knows nothing of. Both are run before the condition is tried, so it sees the
    // results of this very turn.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    loop.runPending();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

class HudX11 : public ::testing::Test {
 protected:
  // The desktop and the QApplication are made once for all the tests here, since starting them is
  // slow and a process can have only one QApplication at a time.
  static void SetUpTestSuite() {
    testing::TestDesktopOptions options;
    options.layouts = {"us"};
    options.windowManager = true;
    options.accessibility = true;
    // This process has to join the new desktop as well, so the environment must be in place before
    // QApplication is built, which reads the display and platform from it.
    options.exportEnvironment = true;
    auto started = testing::TestDesktop::start(options);
    ASSERT_TRUE(started) << started.error();
    // Ownership passes to the static pointer, and TearDownTestSuite deletes it. If the start
    // failed, the pointer stays null and SetUp stops each test there.
    desktop_ = started.value().release();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // not locals of this function.
    static int argc = 1;
    static char name[] = "morvelt-hud-x11-tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans"));
  }
  static void TearDownTestSuite() {
    // The application goes before the desktop, because it is still connected to the X server that
    // the desktop runs. Deleting a null pointer does nothing, so this also holds after a failed
    // start.
    delete app_;
    app_ = nullptr;
    delete desktop_;
    desktop_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(desktop_, nullptr);
    // A fresh window for each test with two fields, the second a password field, so no text or
    // focus is carried over from the test before.
    auto window = testing::TestWindowProcess::start(desktop_->environment(), {"plain", "secret=password"});
    ASSERT_TRUE(window) << window.error();
    window_ = std::move(window.value());
    bus_ = atspi::AtspiBus::connect();
    ASSERT_TRUE(bus_);
    focus_ = atspi::AtspiFocusWatcher::start(bus_);
    reader_ = std::make_unique<atspi::AtspiCaretReader>(atspi::LinuxAccessibilityReader::Options{bus_, focus_, {}});
    events_ = atspi::AtspiCaretEvents::start(bus_);
    // The locator needs the height of the primary screen to turn the caret's rectangle into
    // flipped coordinates. It gets a function, so the height is asked for when needed and not
    // fixed here.
    locator_ = std::make_unique<app::CaretLocator>(*reader_, [] { return QtCorrectionHUDView::primaryMaxY(); });
    traits_ = std::make_unique<app::AppearanceTraits>(loop_, appearance_);
    // The clock is real but the loop's time is not: waiting alone does not run out the plate's
    // dwell, a test has to advance the loop for that.
    hud_ = std::make_unique<app::CorrectionHUDController>(loop_, SystemClock::shared(), view_, *traits_);
    hud_->setOnDismiss([this](Reason r) { dismissed_.push_back(r); });
    // An announcer that is told no and speaks into an empty function, so the tests are silent.
    announcer_ = std::make_unique<app::AccessibilityAnnouncer>(
        loop_, [] { return false; }, [](const std::string&, SpeechPriority) {});
    observer_ = std::make_unique<app::CaretObserver>(loop_, *events_);
    presenter_ = std::make_unique<app::HUDPresenter>(*locator_, *hud_, *announcer_, *observer_,
                                                     app::HUDPresenter::Chords{}, [] { return ScreenRect{}; });
  }
  void TearDown() override {
    // The presenter goes first, as it was built on the controller and observer reset after it. The
    // window's process ends last, when nothing listens to its events any more, and the final turn
    // of Qt's events clears what was still queued.
    presenter_.reset();
    hud_.reset();
    observer_.reset();
    events_.reset();
    focus_.reset();
    window_.reset();
    QCoreApplication::processEvents();
  }

  // Where the X server shows a window (the window manager may have framed it; Qt's own idea of
  // the position is not updated for a frameless tool window).
  QRect onScreen(QWidget* window) const { return onScreen({"-id", std::to_string(window->winId())}); }
  QRect onScreen(const std::vector<std::string>& which) const {
    // The X server is asked through xwininfo, which can be pointed at a window of this process by
    // its id or at one of another process by its name.
    const auto run = testing::runProgram("/usr/bin/xwininfo", which, desktop_->environment(), 5s);
    // Finds the label and reads the number after it; atoi skips the spaces between. "Width: 320"
    // gives 320, and a label that is not in the output gives -1.
    auto number = [&](const std::string& label) {
      const auto at = run.output.find(label);
      return at == std::string::npos ? -1 : std::atoi(run.output.c_str() + at + label.size());
    };
    return QRect(number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
                 number("Height:"));
  }

  // The caret's rectangle in Qt's coordinates, as the locator found it.
  QRect caretInQt() const { return QtCorrectionHUDView::toQt(presenter_->lastAnchor()->rect); }

  // The keys go to whichever field has the focus; the name only says where to look for the result.
  // The expected text is the whole content of the field, not just what was typed now.
  bool typeInto(const std::string& field, const std::string& text, const std::string& expected) {
    return desktop_->xdotool({"type", "--delay", "10", text}).exitStatus == 0 &&
           window_->waitForText(field, expected, 10s);
  }

  static testing::TestDesktop* desktop_;
  static QApplication* app_;
  // The order of the members follows their dependence, so what SetUp built and TearDown does not
  // reset is destroyed after the things that rest on it.
  std::unique_ptr<testing::TestWindowProcess> window_;
  std::shared_ptr<atspi::AtspiBus> bus_;
  std::shared_ptr<atspi::AtspiFocusWatcher> focus_;
  std::unique_ptr<atspi::AtspiCaretReader> reader_;
  std::shared_ptr<atspi::AtspiCaretEvents> events_;
  std::unique_ptr<app::CaretLocator> locator_;
  InMemoryMainLoop loop_;
  InMemoryAppearanceSource appearance_;
  std::unique_ptr<app::AppearanceTraits> traits_;
  QtCorrectionHUDView view_;
  std::unique_ptr<app::CorrectionHUDController> hud_;
  std::unique_ptr<app::AccessibilityAnnouncer> announcer_;
  std::unique_ptr<app::CaretObserver> observer_;
  std::unique_ptr<app::HUDPresenter> presenter_;
  std::vector<Reason> dismissed_;
};

testing::TestDesktop* HudX11::desktop_ = nullptr;
QApplication* HudX11::app_ = nullptr;

TEST_F(HudX11, ShowsUnderTheCaretWithoutTakingTheFocusAndGoesWhenTheCaretMoves) {
  ASSERT_TRUE(typeInto("plain", "ghbdsn ", "ghbdsn "));
  // The text can be in the field before the caret can be read over AT-SPI, and the presenter needs
  // the caret at the moment it is called.
  ASSERT_TRUE(pump(loop_, [&] { return reader_->selectedRange(window_->pid()).ok(); }));
  presenter_->show(Kind::applied, "ghbdsn ", "привіт ", "", window_->pid(), "");
  ASSERT_TRUE(presenter_->lastAnchor());
  EXPECT_TRUE(presenter_->lastAnchor()->isPrecise()) << presenter_->lastAnchor()->source;
  // Until the window is exposed the server may not yet show it in its final place, and the
  // position read below would mean nothing.
  ASSERT_TRUE(pump(loop_, [&] { return view_.window() != nullptr && view_.window()->windowHandle()->isExposed(); }));

  // Placed 6 under the caret (in Qt's coordinates: its top 6 below the caret's bottom), centred.
  const QRect caret = caretInQt();
  const QRect plate = onScreen(view_.window());
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to get past it. A caret
  // with its top at 100 and a height of 16 has bottom() 115, and the plate starts at 115 + 1 + 6 =
  // 122.
  EXPECT_EQ(plate.top(), caret.bottom() + 1 + 6);
  EXPECT_NEAR(plate.center().x(), caret.center().x(), 2);

  // The field keeps the focus: typing goes on into it.
  ASSERT_TRUE(typeInto("plain", "x", "ghbdsn x"));
  EXPECT_EQ(window_->focused(), "plain");
  // The news of the caret's move comes from another process, so it is given time to arrive and be
  // handled.
  pump(
      loop_, [] { return false; }, 300ms);
  // Typing moved the caret: the display went.
  EXPECT_FALSE(hud_->isVisible());
  // Checked with ASSERT because back() on an empty vector is undefined.
  ASSERT_FALSE(dismissed_.empty());
  EXPECT_EQ(dismissed_.back(), Reason::caretMoved);
}

TEST_F(HudX11, ClicksPassThroughUntilThePointerRestsOnIt) {
  ASSERT_TRUE(typeInto("plain", "ghbdsn ", "ghbdsn "));
  ASSERT_TRUE(pump(loop_, [&] { return reader_->selectedRange(window_->pid()).ok(); }));
  presenter_->show(Kind::refused, "", "", "a plate to click through, wide enough to cover the field", window_->pid(),
                   "");
  ASSERT_TRUE(pump(loop_, [&] { return hud_->isVisible() && view_.window()->windowHandle()->isExposed(); }));
  // A point of the plate that lies over the second field.
  const QRect plate = onScreen(view_.window());
  // Despite its name this is the frame of the whole test window, from which only the left edge is
  // used.
  const QRect secret = onScreen({"-name", "Morvelt test window"});
  // Starting from the more right-hand of the two left edges puts the point inside both windows:
  // with the plate at 120 and the window at 100, x is 160.
  const int x = std::max(plate.left(), secret.left()) + 40;
  const int y = plate.bottom() - 8;
  // Moved and clicked at once: the click reaches the field under the plate.
  ASSERT_EQ(desktop_->xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}).exitStatus, 0);
  // The focus reaching the second field proves that the click went through the plate, which lay on
  // top at that point.
  ASSERT_TRUE(window_->waitForFocus("secret", 5s));
  // The focus moved: that plate went.
  pump(loop_, [&] { return !hud_->isVisible(); });
  EXPECT_EQ(dismissed_.back(), Reason::focusChanged);

  // Resting on a plate makes it take the clicks: the field under it does not get the focus.
  ASSERT_EQ(desktop_->xdotool({"key", "shift+Tab"}).exitStatus, 0);
  // The focus has to be back in the first field, or the last part could not tell a click that was
  // caught from one that fell through. The short wait after it lets the events of this change pass
  // before a new plate is shown, as they would dismiss it.
  ASSERT_TRUE(window_->waitForFocus("plain", 5s));
  pump(
      loop_, [] { return false; }, 200ms);
  presenter_->show(Kind::refused, "", "", "a plate to click through, wide enough to cover the field", window_->pid(),
                   "");
  ASSERT_TRUE(pump(loop_, [&] { return hud_->isVisible() && view_.window()->windowHandle()->isExposed(); }));
  ASSERT_EQ(desktop_->xdotool({"mousemove", std::to_string(x), std::to_string(y)}).exitStatus, 0);
  // The plate starts taking clicks only after the pointer has rested on it, so the click waits
  // until the window has dropped its transparency for input.
  ASSERT_TRUE(
      pump(loop_, [&] { return !view_.window()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput); }));
  ASSERT_EQ(desktop_->xdotool({"click", "1"}).exitStatus, 0);
  pump(
      loop_, [] { return false; }, 300ms);
  // Nothing reports that a focus did not move, so the test waits and polls the process before it
  // reads the focus.
  window_->poll(200ms);
  EXPECT_EQ(window_->focused(), "plain");
  EXPECT_TRUE(hud_->isVisible());
  // Leaving it lets the clicks through again.
  ASSERT_EQ(desktop_->xdotool({"mousemove", "5", "5"}).exitStatus, 0);
  EXPECT_TRUE(
      pump(loop_, [&] { return view_.window()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput); }));
}

TEST_F(HudX11, StaysForItsDwellWhileTheCaretRestsAndThenTheListenersGo) {
  ASSERT_TRUE(typeInto("plain", "ghbdsn ", "ghbdsn "));
  ASSERT_TRUE(pump(loop_, [&] { return reader_->selectedRange(window_->pid()).ok(); }));
  presenter_->show(Kind::refused, "", "", "nothing to correct here", window_->pid(), "");
  ASSERT_TRUE(pump(loop_, [&] { return hud_->isVisible() && view_.window()->windowHandle()->isExposed(); }));
  // Half a second of real events with nothing typed: a plate dismissed here would mean that
  // something was mistaken for a move of the caret.
  pump(
      loop_, [] { return false; }, 500ms);
  EXPECT_TRUE(hud_->isVisible()) << "nothing moved";
  // The observer follows the application only while the plate is up; once the plate has gone it
  // must watch nothing, as checked at the end.
  EXPECT_EQ(observer_->watching(), window_->pid());
  loop_.advance(5s);
  EXPECT_FALSE(hud_->isVisible());
  // The whole list is compared, so a second dismissal or another reason before it would fail too.
  EXPECT_EQ(dismissed_, std::vector<Reason>{Reason::dwellExpired});
  EXPECT_EQ(observer_->watching(), std::nullopt);
}

TEST_F(HudX11, InAPasswordFieldItIsPlacedAgainstTheFieldNeverItsText) {
  ASSERT_EQ(desktop_->xdotool({"key", "Tab"}).exitStatus, 0);
  ASSERT_TRUE(window_->waitForFocus("secret", 10s));
  ASSERT_TRUE(typeInto("secret", "hunter2", "hunter2"));
  // Both signs are awaited: the field's frame can be read, and its selection is refused as
  // unsupported. Without the second the presenter might be called while the focus is still being
  // reported for the plain field.
  ASSERT_TRUE(pump(loop_, [&] {
    auto frame = reader_->focusedElementFrame(window_->pid());
    return frame && reader_->selectedRange(window_->pid()).error() == AXError::attributeUnsupported;
  }));
  presenter_->show(Kind::refused, "", "", "a password field is active", window_->pid(), "");
  // With no caret to be read, the frame of the field is what remains to place the plate against.
  EXPECT_EQ(presenter_->lastAnchor()->source, app::CaretAnchor::Source::elementFrame);
}

// Pictures for people: the display next to a caret, in both languages and both schemes.
TEST_F(HudX11, Screenshots) {
  const char* folder = std::getenv("MORVELT_SCREENSHOT_DIR");
  // An empty value counts as unset, so the pictures are taken only on request.
  if (folder == nullptr || *folder == '\0') GTEST_SKIP() << "MORVELT_SCREENSHOT_DIR is not set";
  QDir().mkpath(folder);
  ASSERT_TRUE(typeInto("plain", "ghbdsn ", "ghbdsn "));
  ASSERT_TRUE(pump(loop_, [&] { return reader_->selectedRange(window_->pid()).ok(); }));
  app::HUDPresenter::Chords chords;
  chords.holdNeverCorrect = [] {
    return std::optional<app::HotkeyBinding>(
        app::HotkeyBinding{45, app::HotkeyBinding::shift | app::HotkeyBinding::command});
  };
  // A presenter of its own, as the fixture's has no chords to show. It shares the fixture's
  // controller and view, so the checks below still look at the right window.
  app::HUDPresenter presenter(*locator_, *hud_, *announcer_, *observer_, chords, [] { return ScreenRect{}; });
  for (const char* language : {"en", "uk"}) {
    if (std::string(language) == "uk") {
      setenv("LANGUAGE", "uk", 1);
    } else {
      unsetenv("LANGUAGE");
    }
    // The locale is set again after LANGUAGE has changed, so that the texts of this round are made
    // with both in place.
    std::setlocale(LC_ALL, "C.UTF-8");
    for (bool dark : {false, true}) {
      // The scheme is set in two places: the palette the widgets draw with, and the desktop's
      // appearance that the controller's traits follow. The loop is run once so that the change is
      // handled before a plate is shown.
      QtInk::adopt({dark, false});
      appearance_.set(DesktopAppearance{dark, false, std::nullopt, std::nullopt, false});
      loop_.runPending();
      for (Kind kind : {Kind::applied, Kind::hint}) {
        presenter.show(kind, "ghbdsn", "привіт", "", window_->pid(), "");
        ASSERT_TRUE(pump(loop_, [&] { return hud_->isVisible() && view_.window()->windowHandle()->isExposed(); }));
        pump(
            loop_, [] { return false; }, 200ms);
        const QRect plate = onScreen(view_.window());
        const QRect testWindow = onScreen({"-name", "Morvelt test window"});
        // Covers both the plate and the test window, with a margin of 24 at the sides and below
        // and 40 above.
        const QRect shot = plate.united(testWindow).adjusted(-24, -40, 24, 24);
        // Window 0 stands for the whole screen, so the field of the other process is in the
        // picture along with the plate.
        const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, shot.x(), shot.y(), shot.width(),
                                                                             shot.height());
        // One file for each of the eight combinations, such as hud-offer-uk-dark.png, where the
        // hint kind is called offer.
        const QString file = QString("%1/hud-%2-%3-%4.png")
                                 .arg(folder, kind == Kind::applied ? "applied" : "offer", language,
                                      dark ? "dark" : "light");
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
        // The plate is taken down before the next one, or the wait for a visible plate would be
        // met at once by the old one.
        hud_->tearDown();
      }
    }
  }
  // The environment and locale belong to the whole process, so they are put back for tests that
  // run after this one.
  unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace morvelt::ui
