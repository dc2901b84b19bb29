/*
 * Runs the layout corrector from the command line, without the desktop application. Both modes
 * first load the models, then resolve the layouts, then build the same corrector through
 * `consoleCorrector`; a failure in the first step is printed and ends the mode. `runCheck`
 * corrects each text as typed under one active layout and reports the decision. `runSimulate`
 * works backwards: it finds the layout a word belongs to, renders the word's keys under another
 * one and sees whether the corrector brings the word back. The `Simulate` helpers hand out
 * pointers and references to the caller's tables, which must outlive them.
 */
#include "MorveltApp/EngineConsole.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/CorrectionPolicy.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/LayoutDetector.h"
#include "LayoutCore/LayoutSnapshot.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutXkb/LinuxLayoutSource.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::app {

using layout::LayoutTable;

namespace {

constexpr std::string_view kPrefix = "com.apple.keylayout.";
constexpr int kRan = exitCode(ConsoleStatus::ranToEnd);
constexpr int kFailed = exitCode(ConsoleStatus::failed);

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// "text=reason" of every skip, joined with single spaces.
std::string skipsText(const std::vector<layout::Skip>& skips) {
  std::vector<std::string> parts;
  parts.reserve(skips.size());
  for (const auto& s : skips) parts.push_back(s.text + "=" + std::string(layout::name(s.reason)));
  return joined(parts, " ");
}

bool isLatin(const LayoutTable& table) {
  return table.sourceID() == layout::InputSourceID::us || table.sourceID() == layout::InputSourceID::abc;
}

}  // namespace

EngineConsoleEnvironment EngineConsoleEnvironment::system() {
  EngineConsoleEnvironment environment;
  // The file is looked up and decoded when a mode calls this, not when the environment is made, so
  // a missing model becomes that mode's printed error.
  environment.models = [] { return EngineConsole::loadModels(EngineConsole::modelFile()); };
  xkb::LinuxLayoutSource::Options options;
  // A variable that is set but empty counts as not set.
  if (const char* file = std::getenv(EngineConsole::keyboardConfigurationVariable); file != nullptr && *file != '\0') {
    options.keyboardConfiguration = file;
  }
  environment.layouts = std::make_shared<xkb::LinuxLayoutSource>(std::move(options));
  return environment;
}

namespace EngineConsole {

std::filesystem::path modelFile() {
  const auto data = paths::dataDirectory();
  std::error_code ec;
  // The candidates are tried in order of preference. The `error_code` form makes a missing or
  // unreadable path count as no match instead of throwing.
  for (const auto& candidate : {data / "Models" / "morvelt-models.mvtm", data / "morvelt-models.mvtm"}) {
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::filesystem::path("Resources") / "Models" / "morvelt-models.mvtm";
}

// Failures arrive in two ways, as an error result or as an exception from the reading or decoding;
// both become text, so callers have one case to handle.
Result<layout::NGramModelSet, std::string> loadModels(const std::filesystem::path& file) {
  try {
    auto decoded = layout::NGramModelSet::load(file);
    if (!decoded) return fail(decoded.error().describe());
    return std::move(decoded).value();
  } catch (const std::exception& e) {
    return fail(std::string(e.what()));
  }
}

ConsoleLayouts consoleLayouts(layout::LayoutSource& source) {
  ConsoleLayouts layouts;
  layouts.keyboardType = source.currentKeyboardType();
  layouts.resolved = layout::LayoutResolver::resolve(source, layouts.keyboardType);
  for (const auto& r : layouts.resolved) {
    if (r.isEnabled) layouts.tables.push_back(r.table);
  }
  // Reached when nothing is enabled. The tables can still be empty afterwards if the resolver
  // found no layouts, so the callers check before they use one.
  if (layouts.tables.empty()) {
    for (const auto& r : layouts.resolved) layouts.tables.push_back(r.table);
  }
  return layouts;
}

// The policy's `margin` goes to the detector and its `contextMargin` to the corrector. `runCheck`
// prints the first as its threshold, so the two places must keep using the same value.
layout::SelectionCorrector consoleCorrector(const layout::NGramModelSet& models, const std::vector<LayoutTable>& layouts) {
  layout::GuardList guards;
  guards.minimumLength = 2;
  layout::LayoutDetector detector(models.models, layout::CorrectionPolicy::production.margin, guards);
  return layout::SelectionCorrector(std::move(detector), layouts, layout::CorrectionPolicy::production.contextMargin,
                                    nullptr, layout::LexiconVeto::off, std::make_shared<layout::EmptyLexicon>());
}

std::string shown(std::string_view sourceID) {
  std::string out;
  out.reserve(sourceID.size());
  // Goes through the text byte by byte and drops the prefix wherever it begins:
  // "com.apple.keylayout.US" becomes "US". Other bytes are copied in order, so UTF-8 text stays
  // whole.
  while (!sourceID.empty()) {
    if (sourceID.substr(0, kPrefix.size()) == kPrefix) {
      sourceID.remove_prefix(kPrefix.size());
    } else {
      out.push_back(sourceID.front());
      sourceID.remove_prefix(1);
    }
  }
  return out;
}

std::string twoDecimals(double value) { return fmt::format("{:.2f}", value); }

}  // namespace EngineConsole

namespace {

// What both engine modes run on: the models and the layouts in use.
struct ConsoleEngine {
  layout::NGramModelSet models;
  EngineConsole::ConsoleLayouts layouts;
};

// Nothing, with the failure printed, when the models do not load.
std::optional<ConsoleEngine> consoleEngine(ConsoleOutput& out, const EngineConsoleEnvironment& environment) {
  auto models = environment.models();
  if (!models) {
    out.line("помилка: " + models.error());
    return std::nullopt;
  }
  return ConsoleEngine{std::move(models).value(), EngineConsole::consoleLayouts(*environment.layouts)};
}

}  // namespace

// The exit status tells whether the check could run, not what it decided: a text left unchanged
// still ends with `kRan`. Only missing models or the lack of an active layout give `kFailed`.
int runCheck(std::span<const std::string> arguments, ConsoleOutput& out, const EngineConsoleEnvironment& environment) {
  using namespace EngineConsole;
  const auto engine = consoleEngine(out, environment);
  if (!engine) return kFailed;
  const auto& models = engine->models;
  const ConsoleLayouts& layouts = engine->layouts;

  std::optional<std::string> activeID = environment.layouts->currentKeyboardLayoutSourceID();
  ConsoleArguments args(arguments);
  if (auto wanted = args.take("--active")) {
    activeID = *wanted;
    // The dot lets a short name match only a whole last part: "US" becomes ".US" and matches
    // "com.apple.keylayout.US", but not an identifier ending in "PlusUS". The first match in table
    // order wins; with no match the name stays as given and the lease below decides.
    const std::string suffix = "." + *wanted;
    for (const auto& t : layouts.tables) {
      const std::string& id = t.sourceID();
      if (id == *wanted || (id.size() >= suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0)) {
        activeID = id;
        break;
      }
    }
  }

  const auto snapshot = layout::LayoutSnapshot::from(layouts.resolved, activeID, layouts.keyboardType, 1);
  const auto lease = layout::LayoutLease::resolve(
      snapshot, activeID ? std::optional<std::string_view>(*activeID) : std::nullopt);
  // The lease may settle on another identifier than the one asked for, so the code below works
  // with the table's own identifier and prints the requested one beside it when they differ.
  const LayoutTable* active = lease.activeID ? snapshot.table(*lease.activeID) : nullptr;
  if (active == nullptr) {
    out.line("немає розкладок");
    return kFailed;
  }

  std::vector<std::string> tags;
  for (const auto& [tag, model] : models.models) tags.emplace_back(layout::rawValue(tag));
  // Sorting keeps the printed line independent of the order in which the models are stored.
  std::sort(tags.begin(), tags.end());
  out.line("моделі: " + joined(tags, ", "));
  std::vector<std::string> ids;
  for (const auto& t : layouts.tables) ids.push_back(shown(t.sourceID()));
  out.line("розкладки: " + joined(ids, ", "));
  std::string activeLine = "активна: " + shown(active->sourceID());
  if (activeID && *activeID != active->sourceID()) {
    activeLine += " (система каже " + shown(*activeID) + " — та сама розкладка)";
  }
  out.line(activeLine);
  out.line(fmt::format("поріг: {}", layout::CorrectionPolicy::production.margin));
  out.line("");

  const auto corrector = consoleCorrector(models, layouts.tables);
  // The switch is filtered out of the texts below, so it may stand before, between or after them
  // without being checked as a word.
  const bool ladder = args.has("--ladder");
  for (const auto& text : args.without({"--ladder"})) {
    // The ladder only adds output ahead of the verdict; the correction below is computed the same
    // way with or without it.
    if (ladder) {
      for (const auto& word : corrector.ladder(text, *active)) {
        out.line("драбина «" + word.word + "»:");
        for (const auto& step : word.steps) {
          out.line(std::string("    ") + (step.chosen ? "→" : " ") + " " + step.text + "  " +
                   step.best.value_or("немає свідчень") + "  Δ " + twoDecimals(step.delta));
        }
      }
    }
    const auto correction = corrector.correct(text, *active, "");
    if (!correction.edits.empty()) {
      out.line("«" + text + "» → «" + correction.corrected + "»");
      for (const auto& edit : correction.edits) {
        out.line("    " + edit.original + " → " + edit.replacement + "  Δ " + twoDecimals(edit.margin) + "  [" +
                 shown(edit.targetSourceID) + "]");
      }
    } else {
      // An unchanged text is reported with the corrector's reasons for skipping, when it gave
      // some.
      std::string line = "«" + text + "» → без змін";
      if (!correction.skipped.empty()) line += "  [" + skipsText(correction.skipped) + "]";
      out.line(line);
    }
  }
  return kRan;
}

namespace Simulate {

const LayoutTable* table(std::string_view sourceID, std::span<const LayoutTable> layouts) {
  for (const auto& t : layouts) {
    if (t.sourceID() == sourceID) return &t;
  }
  return nullptr;
}

// An exact key comes first, so a layout that types this very apostrophe uses its own key for it.
// Among the other variants the order of `Apostrophe::ordered` decides.
std::optional<layout::KeyStroke> keyFor(std::string_view character, const LayoutTable& table) {
  if (auto stroke = table.stroke(character)) return stroke;
  // Every apostrophe is the same character to the engine, and layouts differ in which one
  // their apostrophe key types (XKB's Ukrainian layouts type U+0027, not U+02BC).
  if (layout::Apostrophe::isVariant(character)) {
    for (const auto variant : layout::Apostrophe::ordered) {
      if (auto stroke = table.stroke(variant)) return stroke;
    }
  }
  return std::nullopt;
}

// `layouts` must not be empty, since the first one is the starting choice and stays the answer for
// a word without letters, such as "123". If one layout types five of a word's six letters and a
// later one all six, the later one wins.
const LayoutTable& ownLayout(std::string_view word, std::span<const LayoutTable> layouts) {
  const auto characters = unicode::graphemes(word);
  const LayoutTable* best = &layouts.front();
  std::size_t bestCount = 0;
  for (const auto& t : layouts) {
    std::size_t count = 0;
    for (const auto c : characters) {
      if (unicode::isLetter(c) && keyFor(c, t)) ++count;
    }
    if (count > bestCount) {
      best = &t;
      bestCount = count;
    }
  }
  return *best;
}

// With US, ABC and Ukrainian installed in that order, a US word skips ABC and gets Ukrainian,
// while a Ukrainian word gets US. With US alone the last step returns the word's own layout, so
// its keys are rendered in the layout they came from.
const LayoutTable& wrongLayout(const LayoutTable& own, std::span<const LayoutTable> layouts, const LayoutTable& us) {
  for (const auto& t : layouts) {
    if (isLatin(t) != isLatin(own)) return t;
  }
  for (const auto& t : layouts) {
    if (t.sourceID() != own.sourceID()) return t;
  }
  return us;
}

// Works through keys, not letters: each character is traced to its key in `own`, and that key is
// read again in `wrong`. With a Ukrainian `own` and a US `wrong`, "привіт" becomes "ghbdsn".
std::string typedUnder(std::string_view word, const LayoutTable& own, const LayoutTable& wrong) {
  std::string typed;
  typed.reserve(word.size() * 2);
  for (const auto c : unicode::graphemes(word)) {
    std::optional<std::string_view> rendered;
    if (const auto stroke = keyFor(c, own)) rendered = wrong.character(*stroke);
    typed += rendered ? *rendered : c;
  }
  return typed;
}

}  // namespace Simulate

int runSimulate(std::span<const std::string> arguments, ConsoleOutput& out, const EngineConsoleEnvironment& environment) {
  using namespace EngineConsole;
  const auto engine = consoleEngine(out, environment);
  if (!engine) return kFailed;
  const ConsoleLayouts& layouts = engine->layouts;
  const auto corrector = consoleCorrector(engine->models, layouts.tables);
  // US must be among the tables in use, even when ABC is there. Finding it also proves the list is
  // not empty, which `ownLayout` needs for its first choice.
  const LayoutTable* us = Simulate::table(layout::InputSourceID::us, layouts.tables);
  if (us == nullptr) {
    out.line("немає US");
    return kFailed;
  }

  std::size_t restored = 0;
  for (const auto& word : arguments) {
    // The word is judged as the engine sees it: with its apostrophes unified, an apostrophe
    // counts as a letter of the layouts that have an apostrophe key.
    const std::string normalised = layout::Apostrophe::normalise(word);
    const LayoutTable& own = Simulate::ownLayout(normalised, layouts.tables);
    const LayoutTable& wrong = Simulate::wrongLayout(own, layouts.tables, *us);
    const std::string typed = Simulate::typedUnder(normalised, own, wrong);
    // The corrector is told that `wrong` was active, just as if the user had typed the word
    // without switching layouts.
    const auto correction = corrector.correct(typed, wrong, "");
    // Both sides are normalised, so a result that differs from the given word only in its kind of
    // apostrophe still counts as restored.
    const bool ok = layout::Apostrophe::normalise(correction.corrected) == layout::Apostrophe::normalise(word);
    if (ok) ++restored;
    out.line(std::string(ok ? "✓" : "✗") + "  " + word);
    out.line("   набрано:  " + typed);
    if (!ok) {
      out.line("   вийшло:   " + correction.corrected);
      // Skip reasons are shown only when nothing was edited; after a wrong edit, the output line
      // above already shows what happened.
      if (correction.edits.empty() && !correction.skipped.empty()) {
        out.line("   guard:    " + skipsText(correction.skipped));
      }
    }
  }
  out.line("");
  out.line(fmt::format("{}/{} відновлено", restored, arguments.size()));
  // One word not restored fails the whole run, so a script can rely on the status. With no words
  // the counts are 0 and 0, which passes.
  return restored == arguments.size() ? kRan : kFailed;
}

}  // namespace morvelt::app
