// morvelt-train: trains the language models of every language in a recipe and writes the
// model file with its manifest (sources, licences, sizes and SHA-256 of every input and of
// the file itself).
//
//   morvelt-train --recipe tools/models-recipe.json --out resources/Models/morvelt-models.mvtm
//                 --manifest resources/Models/morvelt-models.manifest.json [--var NAME=VALUE]...

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "LayoutCore/NGramModelSet.h"
#include "ModelTraining/CommandLine.h"
#include "ModelTraining/Corpus.h"
#include "ModelTraining/Lexicon.h"
#include "ModelTraining/Preparation.h"
#include "ModelTraining/Recipe.h"
#include "ModelTraining/Training.h"
#include "Platform/Base/TextFile.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace morvelt;
using namespace morvelt::modeltools;

namespace {

// The three paths start empty, and parse uses that emptiness to tell that an option is missing.
// The transparent std::less<> comparator lets the map be searched with a string_view without
// building a std::string.
struct Options {
  fs::path recipe;
  fs::path out;
  fs::path manifest;
  std::map<std::string, std::string, std::less<>> variables;
};

const CommandLine cli("morvelt-train", "morvelt-train --recipe FILE --out FILE --manifest FILE [--var NAME=VALUE]...");

// Options may come in any order, and a repeated one overwrites the earlier value, so the last
// wins. The lambda writes into the local options by reference, which is fine as it runs only while
// cli.parse does.
Options parse(int argc, char** argv) {
  Options options;
  cli.parse(argc, argv, [&](std::string_view arg, const std::string& value) {
    if (arg == "--recipe") {
      options.recipe = value;
    } else if (arg == "--out") {
      options.out = value;
    } else if (arg == "--manifest") {
      options.manifest = value;
    } else if (arg == "--var") {
      // Splits at the first equals sign, so "ROOT=a=b" gives ROOT the value "a=b" and "ROOT="
      // gives it an empty value. "=x" is refused because the name would be empty.
      const auto eq = value.find('=');
      if (eq == std::string::npos || eq == 0) cli.usage("--var takes NAME=VALUE");
      options.variables[value.substr(0, eq)] = value.substr(eq + 1);
    } else {
      cli.usage(fmt::format("unknown option {}", arg));
    }
  });
  // Checked once everything is parsed, since order is free. A path given as an empty string counts
  // as missing too.
  if (options.recipe.empty() || options.out.empty() || options.manifest.empty()) {
    cli.usage("--recipe, --out and --manifest are required");
  }
  return options;
}

// The input file's identity for the manifest: its path as the recipe writes it, its size and digest.
ordered_json describeFile(const SourceFile& file, const fs::path& resolved) {
  // Size and digest come from one read into memory, so they describe the same bytes. The recorded
  // path is the unexpanded one from the recipe, which keeps machine-specific variable values out
  // of this entry.
  const std::string bytes = cli.readAll(resolved);
  return {{"source", file.source},
          {"path", file.path},
          {"bytes", bytes.size()},
          {"sha256", layout::SHA256::hexDigest(bytes)}};
}

fs::path resolve(const Options& options, const SourceFile& file) {
  auto path = expandVariables(file.path, options.variables);
  // The dereference below relies on cli.die not returning, as do the similar checks in main.
  if (!path.ok()) cli.die(path.error().describe());
  return *path;
}

// formMass is rounded to a whole number but stays floating point, so 1234.6 appears in the
// manifest as 1235.0.
ordered_json statsJson(const PreparationStats& s) {
  return {{"listEntries", s.listEntries},
          {"listMass", s.listMass},
          {"foreignEntries", s.foreignEntries},
          {"foreignMass", s.foreignMass},
          {"unknownEntries", s.unknownEntries},
          {"unknownMass", s.unknownMass},
          {"keptEntries", s.keptEntries},
          {"keptMass", s.keptMass},
          {"formEntries", s.formEntries},
          {"formMass", std::round(s.formMass)},
          {"distinctWords", s.words}};
}

}  // namespace

// The function-level try also catches what the libraries throw, such as a JSON dump of text that
// is not UTF-8. Locals of main are already destroyed when the handler runs, so it can use only the
// namespace-scope cli and the exception.
int main(int argc, char** argv) try {
  const Options options = parse(argc, argv);
  const std::string recipeText = cli.readAll(options.recipe);
  // With the last argument false, a syntax error yields a discarded value instead of an exception,
  // so the message can name the recipe file.
  const auto recipeJson = nlohmann::json::parse(recipeText, nullptr, false);
  if (recipeJson.is_discarded()) cli.die(fmt::format("{}: not JSON", options.recipe.string()));
  auto recipe = Recipe::fromJson(recipeJson);
  if (!recipe.ok()) cli.die(fmt::format("{}: {}", options.recipe.string(), recipe.error().describe()));

  layout::NGramModelSet set;
  // Created explicitly as an object so that a recipe without languages gives {} and not null.
  // ordered_json keeps insertion order, so languages appear as the recipe lists them.
  ordered_json languages = ordered_json::object();
  for (const auto& lr : recipe->languages) {
    const auto tag = std::string(layout::rawValue(lr.language));
    ordered_json entry;

    const fs::path listPath = resolve(options, lr.list);
    auto list = readFrequencyList(listPath);
    if (!list.ok()) cli.die(list.error().describe());
    entry["list"] = describeFile(lr.list, listPath);

    // A word list takes precedence over a Hunspell dictionary when the recipe has both. With
    // neither, the pointer stays null and prepare is called without a lexicon.
    std::unique_ptr<WordLexicon> lexicon;
    if (lr.cleanWords) {
      const fs::path path = resolve(options, *lr.cleanWords);
      auto words = readWordList(path);
      if (!words.ok()) cli.die(words.error().describe());
      lexicon = std::make_unique<WordSetLexicon>(*words);
      entry["cleanWords"] = describeFile(*lr.cleanWords, path);
    } else if (lr.cleanHunspell) {
      const fs::path base = resolve(options, *lr.cleanHunspell);
      auto opened = HunspellLexicon::open(base);
      if (!opened.ok()) cli.die(opened.error().describe());
      lexicon = std::move(*opened);
      auto dic = base;
      // Appends to the file name itself, so a base of "dir/en_US" becomes "dir/en_US.dic";
      // operator/= would add a path component instead.
      dic += ".dic";
      entry["cleanHunspell"] = describeFile(*lr.cleanHunspell, dic);
    }

    std::vector<std::string> forms;
    if (lr.forms) {
      const fs::path path = resolve(options, *lr.forms);
      auto words = readWordList(path);
      if (!words.ok()) cli.die(words.error().describe());
      forms = std::move(*words);
      entry["forms"] = describeFile(*lr.forms, path);
      entry["formsShare"] = lr.formsShare;
    }

    // prepare gets raw pointers to lexicon and forms, which this iteration owns and keeps alive
    // past training. A null forms pointer means the recipe names no forms list, which differs from
    // a list that is empty.
    const auto prepared = prepare(
        lr.language, *list,
        {.lexicon = lexicon.get(), .forms = lr.forms ? &forms : nullptr, .formsShare = lr.formsShare});
    auto model = trainModel(prepared);
    if (!model.ok()) cli.die(fmt::format("{}: {}", tag, model.error().describe()));
    const auto shape = model->shape();
    entry["words"] = statsJson(prepared.stats);
    entry["model"] = {
        {"trigrams", shape.trigramCount}, {"contexts", shape.contextCount}, {"alphabetSize", shape.alphabetSize}};
    // The max with 1.0 avoids dividing by zero when the list has no mass: 0 of 0 prints 0.0%,
    // while 750 of 1000 prints 75.0%.
    std::cout << fmt::format(
        "{}: {} of {} list words kept ({:.1f}% of the mass), {} word forms added; {} words, {} trigrams, "
        "alphabet {}\n",
        tag, prepared.stats.keptEntries, prepared.stats.listEntries,
        100.0 * prepared.stats.keptMass / std::max(prepared.stats.listMass, 1.0), prepared.stats.formEntries,
        prepared.stats.words, shape.trigramCount, shape.alphabetSize);
    languages[tag] = std::move(entry);
    // The model is moved from here, so anything reported about it has to be read earlier, as shape
    // is.
    set.models.emplace(lr.language, std::move(*model));
  }

  auto bytes = set.encoded();
  if (!bytes.ok()) cli.die(bytes.error().describe());
  // Read back what will ship before replacing anything.
  auto decoded = layout::NGramModelSet::decode(std::span<const std::uint8_t>(*bytes));
  if (!decoded.ok() || !(*decoded == set)) cli.die("the encoded models do not read back equal");
  auto written = set.write(options.out);
  if (!written.ok()) cli.die(written.error().describe());

  ordered_json sources = ordered_json::array();
  for (const auto& s : recipe->sources) {
    ordered_json source{{"id", s.id},
                        {"title", s.title},
                        {"origin", s.origin},
                        {"licence", s.licence},
                        {"acknowledgement", "Acknowledgements/" + s.acknowledgement}};
    // Optional fields are left out when empty, so a reader of the manifest must expect the key to
    // be absent.
    if (!s.attribution.empty()) source["attribution"] = s.attribution;
    if (!s.debianPackage.empty()) {
      source["debianPackage"] = s.debianPackage;
      // The version is looked up when the tool runs, not taken from the recipe, so it reflects the
      // machine that did the training.
      const auto version = debianPackageVersion(s.debianPackage);
      if (!version) cli.die(fmt::format("the Debian package {} is not installed", s.debianPackage));
      source["debianVersion"] = *version;
    }
    sources.push_back(std::move(source));
  }
  ordered_json variables = ordered_json::object();
  // The map iterates in name order, so "--var B=2 --var A=1" is recorded as A, then B.
  for (const auto& [name, value] : options.variables) variables[name] = value;

  // The nested braces become a JSON object only while each element is a pair starting with a
  // string; one element of another shape would turn the whole value into an array. Output and
  // recipe are recorded by file name alone, so their directories don't affect the manifest. The
  // recipe digest covers the very text that was parsed above.
  const ordered_json manifest{
      {"file", options.out.filename().string()},
      {"format", fmt::format("MVTM version {}", layout::NGramModelSet::formatVersion)},
      {"bytes", bytes->size()},
      {"sha256", layout::SHA256::hexDigest(std::span<const std::uint8_t>(*bytes))},
      {"producedBy", "make models (tools/train-models.sh, morvelt-train)"},
      {"recipe", {{"path", options.recipe.filename().string()}, {"sha256", layout::SHA256::hexDigest(recipeText)}}},
      {"variables", variables},
      {"sources", sources},
      {"languages", languages},
  };
  // files::replace hands back a value only on failure, and that value is the message to print.
  if (const auto failed = files::replace(options.manifest, manifest.dump(2) + "\n")) cli.die(*failed);
  std::cout << fmt::format("{}: {} bytes, sha256 {}\n", options.out.string(), bytes->size(),
                           manifest["sha256"].get<std::string>());
  return 0;
} catch (const std::exception& e) {
  cli.die(e.what());
}
