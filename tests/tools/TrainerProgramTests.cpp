// morvelt-train as `make models` runs it: a recipe in, a model file and its manifest out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "LayoutCore/NGramModelSet.h"
#include "support/FileText.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using morvelt::layout::LanguageTag;
using morvelt::layout::NGramModel;

namespace {

const fs::path fixtures = fs::path(MORVELT_TEST_FIXTURES) / "tools" / "mini";

// Every word, the last included, is followed by a space, so results can be joined with + without
// two words running together.
std::string repeated(const std::string& word, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += word + " ";
  return text;
}

class TrainerProgram : public ::testing::Test {
 protected:
  // Runs the trainer; its exit status, with its error output in `errors_`.
  int run(const std::string& recipe, const std::string& dirVariable) {
    // The single quotes keep a path with spaces in one argument. Both output streams go to files
    // in the test's own folder, so the error text can be read back afterwards.
    const std::string command = std::string("'") + MORVELT_TRAIN_BINARY + "' --recipe '" + recipe + "' --out '" +
                                (dir_ / "m.mvtm").string() + "' --manifest '" + (dir_ / "m.json").string() +
                                "' --var 'DIR=" + dirVariable + "' >'" + (dir_ / "out").string() + "' 2>'" +
                                (dir_ / "err").string() + "'";
    // std::system returns a wait status, not the exit code, so it has to be unpacked with the
    // macros below. An end other than a normal exit becomes -1, which matches no status the tests
    // expect.
    const int status = std::system(command.c_str());
    errors_ = morvelt::testing::fileText(dir_ / "err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // `folder_` must stay above `dir_`: members are initialised in the order of declaration, and
  // `dir_` asks `folder_` for its path.
  morvelt::testing::TempFolder folder_{"morvelt-train-test-"};
  const fs::path dir_ = folder_.path();
  std::string errors_;
};

}  // namespace

TEST_F(TrainerProgram, WritesTheModelsAndAManifestThatDescribesThem) {
  ASSERT_EQ(run((fixtures / "recipe.json").string(), fixtures.string()), 0) << errors_;

  const std::string bytes = morvelt::testing::fileText(dir_ / "m.mvtm");
  auto set = morvelt::layout::NGramModelSet::decode(bytes);
  ASSERT_TRUE(set.ok()) << set.error().describe();
  // English keeps its own words (привет is dropped), weighted by their counts; Ukrainian keeps
  // привіт and світ (mass 60) and adds its three forms at 10 each.
  EXPECT_EQ(set->models.at(LanguageTag::en),
            NGramModel::train(repeated("hello", 50) + repeated("world", 30) + repeated("it's", 4), LanguageTag::en));
  // привіт comes to 40 + 10 and світ to 20 + 10, while пʼять occurs only among the forms and gets
  // 10.
  EXPECT_EQ(set->models.at(LanguageTag::uk),
            NGramModel::train(repeated("привіт", 50) + repeated("світ", 30) + repeated("пʼять", 10), LanguageTag::uk));

  const auto manifest = nlohmann::json::parse(morvelt::testing::fileText(dir_ / "m.json"));
  EXPECT_EQ(manifest.at("sha256"), morvelt::layout::SHA256::hexDigest(bytes));
  EXPECT_EQ(manifest.at("bytes"), bytes.size());
  EXPECT_EQ(manifest.at("languages").at("uk").at("words").at("foreignEntries"), 1);  // ты
  EXPECT_EQ(manifest.at("languages").at("uk").at("words").at("unknownEntries"), 1);  // что
  // The manifest keeps the path as the recipe writes it, with the variable unexpanded, and records
  // the variable's value separately under "variables".
  EXPECT_EQ(manifest.at("languages").at("en").at("list").at("path"), "${DIR}/en.txt");
  EXPECT_EQ(manifest.at("variables").at("DIR"), fixtures.string());
}

TEST_F(TrainerProgram, ReportsAMissingListAndWritesNothing) {
  // The recipe is the valid one; only the folder behind DIR is missing. The failure therefore
  // comes from opening the list and gives status 1, not the 2 of a command line problem.
  EXPECT_EQ(run((fixtures / "recipe.json").string(), "/nonexistent"), 1);
  EXPECT_EQ(errors_, "morvelt-train: /nonexistent/en.txt: cannot be opened\n");
  // Neither output may be left behind, or a failed run could be taken for a finished one.
  EXPECT_FALSE(fs::exists(dir_ / "m.mvtm"));
  EXPECT_FALSE(fs::exists(dir_ / "m.json"));
}
