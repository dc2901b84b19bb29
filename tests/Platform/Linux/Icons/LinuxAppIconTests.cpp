// Application icons and names from desktop entries and the icon theme, over data folders of the
// test's own (set before the desktop's entry index and the icon theme are first read) and Qt's
// offscreen platform.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Linux/Icons/LinuxAppIcon.h"
#include "support/Eventually.h"
#include "support/TempFolder.h"

namespace morvelt::linux_icons {
namespace {

namespace fs = std::filesystem;

// The data folders: applications with theme icons at a small and a large size and a scalable
// one, one whose icon is a file, one without an icon, and the hicolor theme's index.
class IconDesktop : public ::testing::Environment {
 public:
  void SetUp() override {
    const fs::path data = folder.path() / "data";
    fs::create_directories(data / "applications");
    write(data / "applications" / "org.example.Notes.desktop",
          "[Desktop Entry]\nType=Application\nName=Notes\nName[uk]=Нотатки\nExec=true\n"
          "Icon=org.example.notes\nStartupWMClass=NotesWindow\n");
    write(data / "applications" / "org.example.Big.desktop",
          "[Desktop Entry]\nType=Application\nName=Big Viewer\nExec=true\nIcon=org.example.big\n");
    write(data / "applications" / "org.example.Pathy.desktop",
          "[Desktop Entry]\nType=Application\nName=Pathy\nExec=true\nIcon=" + (data / "pathy.png").string() +
              "\nNoDisplay=true\n");
    write(data / "applications" / "org.example.Vector.desktop",
          "[Desktop Entry]\nType=Application\nName=Vector\nExec=true\nIcon=org.example.vector\n");
    write(data / "applications" / "org.example.Plain.desktop",
          "[Desktop Entry]\nType=Application\nName=Plain\nExec=true\n");
    // Other programs' entries whose icons are no pictures: a FIFO named by path and one found in
    // the theme, and a picture that declares a canvas of ten billion pixels in a few bytes.
    write(data / "applications" / "org.example.Fifo.desktop",
          "[Desktop Entry]\nType=Application\nName=Fifo\nExec=true\nIcon=" + (data / "fifo.png").string() + "\n");
    write(data / "applications" / "org.example.ThemeFifo.desktop",
          "[Desktop Entry]\nType=Application\nName=Theme Fifo\nExec=true\nIcon=org.example.themefifo\n");
    write(data / "applications" / "org.example.Huge.desktop",
          "[Desktop Entry]\nType=Application\nName=Huge\nExec=true\nIcon=" + (data / "huge.xpm").string() + "\n");
    write(data / "huge.xpm", "/* XPM */\nstatic char *huge[] = {\n\"100000 100000 1 1\",\n\"a c #ff0000\",\n};\n");
    const fs::path theme = data / "icons" / "hicolor";
    write(theme / "index.theme",
          "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,128x128/apps,scalable/apps\n\n"
          "[16x16/apps]\nSize=16\nContext=Applications\nType=Threshold\n\n"
          "[128x128/apps]\nSize=128\nContext=Applications\nType=Threshold\n\n"
          "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nContext=Applications\nType=Scalable\n");
    write(theme / "scalable" / "apps" / "org.example.vector.svg",
          "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
          "<rect width='48' height='48' fill='#ffff00'/></svg>");
    fs::create_directories(theme / "16x16" / "apps");
    fs::create_directories(theme / "128x128" / "apps");
    image(16, Qt::red).save(QString::fromStdString((theme / "16x16" / "apps" / "org.example.notes.png").string()));
    image(128, Qt::blue).save(QString::fromStdString((theme / "128x128" / "apps" / "org.example.big.png").string()));
    image(32, Qt::green).save(QString::fromStdString((data / "pathy.png").string()));
    fifos = {data / "fifo.png", theme / "16x16" / "apps" / "org.example.themefifo.png"};
    for (const auto& fifo : fifos) ::mkfifo(fifo.c_str(), 0600);

    ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder.path() / "home").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "platform_icons_tests";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { application.reset(); }

  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  static QImage image(int side, Qt::GlobalColor colour) {
    QImage made(side, side, QImage::Format_ARGB32);
    made.fill(colour);
    return made;
  }

  morvelt::testing::TempFolder folder{"morvelt-icons-"};
  std::unique_ptr<QGuiApplication> application;
  std::vector<fs::path> fifos;
};

// Google Test owns the environment.
auto* const desktop = dynamic_cast<IconDesktop*>(::testing::AddGlobalTestEnvironment(new IconDesktop));

QImage decoded(const std::vector<std::uint8_t>& png) {
  QImage image;
  image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG");
  return image;
}

// An application's icon once the worker has answered. The first icon waits for the desktop's
// entries and the image readers to load as well: on a busy machine it comes after the caller's
// deadline, and then with a later call.
std::optional<std::vector<std::uint8_t>> drawnIcon(LinuxAppIcon& icons, const std::string& id) {
  std::optional<std::vector<std::uint8_t>> png;
  EXPECT_TRUE(morvelt::testing::eventually([&] {
    png = icons.png(id);
    return png || !icons.stillComing(id);
  })) << id << " was never drawn";
  return png;
}

TEST(LinuxAppIcon, FindsEntriesByIdWindowClassAndLastPart) {
  LinuxAppIcon icons;
  struct Case {
    const char* id;
    std::optional<std::string> desktopID;
  };
  const std::vector<Case> cases{
      {"org.example.Notes", "org.example.Notes.desktop"},  // the file name
      {"org.example.notes", "org.example.Notes.desktop"},  // case aside
      {"NotesWindow", "org.example.Notes.desktop"},        // the window class the entry declares
      {"big", "org.example.Big.desktop"},                  // the last part of a reverse-domain name
      {"org.example.Pathy", "org.example.Pathy.desktop"},  // hidden from menus, still an application
      {"org.example.Missing", std::nullopt},
      {"../applications/org.example.Notes", std::nullopt},  // never a path
      {"org.example.Notes.desktop/..", std::nullopt},
      {"Notes Window", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto entry = icons.entry(c.id);
    EXPECT_EQ(entry ? std::optional(entry->desktopID) : std::nullopt, c.desktopID);
  }
  EXPECT_EQ(icons.name("NotesWindow"), "Notes");
  EXPECT_EQ(icons.name("org.example.Missing"), std::nullopt);
}

TEST(LinuxAppIcon, DrawsEveryIconIntoSixtyFourSquarePixels) {
  LinuxAppIcon icons;
  struct Case {
    const char* id;
    QColor colour;
  };
  for (const auto& c : {Case{"org.example.Notes", Qt::red}, Case{"org.example.Big", Qt::blue},
                        Case{"org.example.Pathy", Qt::green}, Case{"org.example.Vector", Qt::yellow}}) {
    SCOPED_TRACE(c.id);
    const auto png = drawnIcon(icons, c.id);
    ASSERT_TRUE(png);
    const QImage image = decoded(*png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 64);
    EXPECT_EQ(image.height(), 64);
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixelColor(32, 32), c.colour);  // scaled to fill the square
    EXPECT_EQ(image.pixelColor(1, 62), c.colour);
  }
  EXPECT_EQ(drawnIcon(icons, "org.example.Plain"), std::nullopt);  // an entry without an icon
  EXPECT_EQ(drawnIcon(icons, "org.example.Missing"), std::nullopt);
  EXPECT_EQ(icons.png("../pathy"), std::nullopt);
}

TEST(LinuxAppIcon, AnIconThatIsNoPictureFileNeverHoldsTheCaller) {
  using namespace std::chrono_literals;
  LinuxAppIcon icons;
  // Should a reader wait on a FIFO, writers that come and go let it go after a while, so that
  // the test ends and says so.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread rescue([&] {
    std::unique_lock lock(mutex);
    if (done.wait_for(lock, 5s, [&] { return finished; })) return;
    while (!done.wait_for(lock, 100ms, [&] { return finished; })) {
      for (const auto& fifo : desktop->fifos) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    }
  });
  for (const char* id : {"org.example.Fifo", "org.example.ThemeFifo", "org.example.Huge"}) {
    SCOPED_TRACE(id);
    const auto start = std::chrono::steady_clock::now();
    // On the toolkit's thread, where the menu asks.
    EXPECT_EQ(icons.png(id), std::nullopt);
    EXPECT_EQ(LinuxAppIcon::drawIcon(icons.entry(id)->icon, 16), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "the caller was held";
  }
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  done.notify_all();
  rescue.join();

  // Off the toolkit's thread too.
  auto elsewhere = std::async(std::launch::async, [&icons] { return icons.png("org.example.Notes"); });
  const auto png = elsewhere.get();
  ASSERT_TRUE(png);
  EXPECT_EQ(decoded(*png).pixelColor(32, 32), QColor(Qt::red));
}

}  // namespace
}  // namespace morvelt::linux_icons
