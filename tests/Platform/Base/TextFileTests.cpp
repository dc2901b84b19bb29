// The user's small files: the application's folder, reading one whole and replacing one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Base/TextFile.h"
#include "support/FileText.h"
#include "support/TempHome.h"

namespace morvelt::files {
namespace {

TEST(TextFile, ReplacesAndReadsBackAndAFailedRenameNamesItsCause) {
  const testing::TempHome home;
  const auto folder = applicationFolder("com.morvelt.app");
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(*folder, home.dataHome() / "com.morvelt.app");
  // Each of these would lead somewhere other than one folder directly under the data home: "" and
  // "." name the data home itself, ".." its parent, and "a/b" a folder nested deeper.
  for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(applicationFolder(bad).ok()) << bad;

  const auto file = *folder / "settings.json";
  // An absent file is a success that holds no text, so a caller can tell "nothing saved yet" from
  // "could not be read".
  EXPECT_EQ(readIfPresent(file).value(), std::nullopt);
  // Here nullopt means success, since replace returns the error text when there is one. The second
  // call covers a target that already exists.
  EXPECT_EQ(replace(file, "[1]"), std::nullopt);
  EXPECT_EQ(replace(file, "[2]"), std::nullopt);
  EXPECT_EQ(readIfPresent(file).value(), std::optional<std::string>("[2]"));
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

  // A folder with something in it cannot be replaced by a file: the failure says why, and the
  // temporary file does not stay behind.
  const auto occupied = *folder / "occupied";
  std::filesystem::create_directories(occupied / "inside");
  const auto failed = replace(occupied, "x");
  ASSERT_TRUE(failed.has_value());
  // Searching backwards from position 0 can match only at the very start, so the message has to
  // begin with the path and a colon.
  EXPECT_EQ(failed->rfind(occupied.string() + ": ", 0), 0u) << *failed;
  // "Success" is how the C library words error number 0. It would appear if the cause were lost
  // before the message was built, for example to a later call that cleans up.
  EXPECT_EQ(failed->find("Success"), std::string::npos) << *failed;
  EXPECT_FALSE(std::filesystem::exists(occupied.string() + ".tmp"));
  EXPECT_FALSE(readIfPresent(occupied).ok());
}

TEST(TextFile, OnlyRegularFilesAreReadAndNeverWithoutLimit) {
  const testing::TempHome home;
  const auto folder = home.root();
  // A FIFO nobody writes to would hold a reader forever: it is refused at once.
  const auto fifo = folder / "fifo.json";
  // Opening a FIFO for reading normally blocks until a writer opens it, so a reader that lost its
  // check would hang here instead of failing an expectation.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto fromFifo = readIfPresent(fifo);
  ASSERT_FALSE(fromFifo.ok());
  EXPECT_NE(fromFifo.error().find("not a regular file"), std::string::npos) << fromFifo.error();
  EXPECT_FALSE(readIfPresent(folder).ok()) << "a folder";
  // This device has no end of file, so reading it whole would not finish.
  EXPECT_FALSE(readIfPresent("/dev/zero").ok()) << "a device";

  const auto file = folder / "big.json";
  std::ofstream(file) << std::string(100, 'x');
  // The limit is inclusive: 100 bytes pass a limit of 100, and the same file is refused at 99.
  EXPECT_EQ(readIfPresent(file, 100).value(), std::string(100, 'x'));
  const auto tooBig = readIfPresent(file, 99);
  ASSERT_FALSE(tooBig.ok());
  EXPECT_NE(tooBig.error().find("larger than 99 bytes"), std::string::npos) << tooBig.error();
}

TEST(TextFile, ALinkIsReplacedThroughItsTargetAndKeepsTheTargetsPermissions) {
  const testing::TempHome home;
  const auto folder = home.root();
  std::filesystem::create_directories(folder / "real");
  std::filesystem::create_directories(folder / "config");
  const auto target = folder / "real" / "profiles.json";
  std::ofstream(target) << "[1]";
  // Read and write for the owner alone is narrower than what a new file usually gets, so
  // permissions lost in the replacement would show below.
  std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto link = folder / "config" / "profiles.json";
  // The link's text is relative and counts from the link's own folder, config, not from the
  // working directory.
  std::filesystem::create_symlink("../real/profiles.json", link);
  EXPECT_TRUE(std::filesystem::equivalent(followLinks(link), target));
  EXPECT_EQ(followLinks(target), target);

  EXPECT_EQ(replace(link, "[2]"), std::nullopt);
  // A rename onto the link's own path would put a plain file in its place and leave the real file
  // with its old text; both halves are checked.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(testing::fileText(target), "[2]");
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
  EXPECT_FALSE(std::filesystem::exists(link.string() + ".tmp"));

  // A link that leads nowhere yet: its target is made.
  const auto dangling = folder / "config" / "later.json";
  // The relative target has to be resolved even though nothing exists at its end, so following the
  // link cannot depend on the file being there.
  std::filesystem::create_symlink("../real/later.json", dangling);
  EXPECT_EQ(replace(dangling, "{}"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(testing::fileText(folder / "real" / "later.json"), "{}");
}

TEST(TextFile, FilesSetAsideNeverTakeAnotherOnesName) {
  const testing::TempHome home;
  const auto file = home.root() / "settings.json";
  std::vector<std::string> kept;
  for (const char* text : {"first", "second", "third"}) {
    std::ofstream(file) << text;
    const auto aside = setAside(file);
    ASSERT_TRUE(aside.ok()) << aside.error();
    EXPECT_FALSE(std::filesystem::exists(file));
    kept.push_back(aside.value().filename().string());
  }
  // The first copy takes the plain .bak name and later ones count up from 1. Earlier copies keep
  // their names and contents, so "first" is still in .bak after three rounds.
  EXPECT_EQ(kept, (std::vector<std::string>{"settings.json.bak", "settings.json.bak.1", "settings.json.bak.2"}));
  EXPECT_EQ(testing::fileText(home.root() / "settings.json.bak"), "first");
  EXPECT_EQ(testing::fileText(home.root() / "settings.json.bak.2"), "third");
  const auto missing = setAside(home.root() / "none.json");
  ASSERT_FALSE(missing.ok());
  // The error of setAside is an errno number, unlike the text that readIfPresent gives.
  EXPECT_EQ(missing.error(), ENOENT);
}

}  // namespace
}  // namespace morvelt::files
