/*
 * Gathers what the engine modes run on and formats what they print.
 * EngineConsoleEnvironment::system sets up a deferred model loader, a layout source and a closure
 * that tells where the layouts came from; consoleEngine then calls the loader and, if it succeeds,
 * takes one snapshot of the layouts. The other helpers work on that snapshot: they find the layout
 * a user names, decode one the engine does not model, or build the corrector. Model failures
 * travel as printable text and are written out by consoleEngine.
 */
#include "MorveltApp/Console/EngineConsole.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "LayoutCore/CorrectionPolicy.h"
#include "LayoutCore/GuardList.h"
#include "LayoutCore/KeyLayoutDecoder.h"
#include "LayoutCore/LayoutDetector.h"
#include "LayoutCore/LexiconOracle.h"
#include "LayoutXkb/InMemoryLayoutSource.h"
#include "LayoutXkb/LinuxLayoutSource.h"
#include "LayoutXkb/XkbLayoutName.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/TextFile.h"

namespace morvelt::console {

using layout::LayoutTable;

namespace {

constexpr std::string_view kPrefix = "com.apple.keylayout.";

}  // namespace

EngineConsoleEnvironment EngineConsoleEnvironment::system() {
  EngineConsoleEnvironment environment;
  // Nothing is read here. The model file is located and decoded when consoleEngine calls this
  // function, so building the environment does not fail over a missing model.
  environment.models = [] { return EngineConsole::loadModels(EngineConsole::modelFile()); };
  xkb::LinuxLayoutSource::Options options;
  // A variable that is set but empty counts as unset and leaves the default path of the options in
  // place.
  if (const char* file = std::getenv(EngineConsole::keyboardConfigurationVariable); file != nullptr && *file != '\0') {
    options.keyboardConfiguration = file;
  }
  // Copied before the options are moved into the source on the next line; the closure below needs
  // the path for its report.
  const std::filesystem::path file = options.keyboardConfiguration;
  auto source = std::make_shared<xkb::LinuxLayoutSource>(std::move(options));
  environment.layouts = source;
  // Captures the shared source itself, so the report concerns the same object that supplies the
  // layouts, and the closure keeps it alive.
  environment.layoutOrigin = [source, file] {
    EngineConsole::LayoutOrigin origin;
    if (const char* display = std::getenv("DISPLAY"); display != nullptr) origin.display = display;
    origin.displayAnswered = source->readsDisplay();
    origin.file = file;
    const auto text = files::readIfPresent(file);
    // A missing file and a failed read both leave this false, and describe then reports the
    // default layout.
    origin.fileRead = text.ok() && text.value().has_value();
    return origin.describe();
  };
  return environment;
}

namespace EngineConsole {

std::string LayoutOrigin::describe() const {
  const bool hasDisplay = display && !display->empty();
  // With DISPLAY=":1" and a server that answered, the text is "X-сервер :1" and the file is not
  // mentioned. If nothing answered, the reason names the display, and the ending depends on
  // whether the file was read.
  if (hasDisplay && displayAnswered) return "X-сервер " + *display;
  const std::string why = hasDisplay ? "за DISPLAY=" + *display + " немає X-сервера" : "DISPLAY не задано";
  if (fileRead) return why + ", тож файл " + file.string();
  return why + ", тож файла " + file.string() + " немає — типова розкладка XKB (us)";
}

std::string layoutOrigin(const EngineConsoleEnvironment& environment) {
  return environment.layoutOrigin ? environment.layoutOrigin() : std::string("?");
}

std::string originLine(const EngineConsoleEnvironment& environment) { return "  звідки: " + layoutOrigin(environment); }

std::filesystem::path modelFile() {
  const auto data = paths::dataDirectory();
  std::error_code ec;
  for (const auto& candidate : {data / "Models" / "morvelt-models.mvtm", data / "morvelt-models.mvtm"}) {
    // The error code overload makes a candidate that cannot be examined count as absent instead of
    // throwing, so the search goes on to the next one.
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::filesystem::path("Resources") / "Models" / "morvelt-models.mvtm";
}

Result<layout::NGramModelSet, std::string> loadModels(const std::filesystem::path& file) {
  // Failures can arrive in two ways, as an error result or as a standard exception. Both become
  // text here, so the caller has a single path to handle.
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
  layouts.installed = source.installedKeyboardLayouts();
  // Resolved from the same list, so that both views are of one moment.
  xkb::InMemoryLayoutSource asked(layouts.installed, std::nullopt, layouts.keyboardType);
  layouts.resolved = layout::LayoutResolver::resolve(asked, layouts.keyboardType);
  // Tables are collected in the resolver's order, which namedLayout relies on to settle which
  // match comes first.
  for (const auto& r : layouts.resolved) {
    if (r.isEnabled) layouts.tables.push_back(r.table);
  }
  // When no resolved layout is enabled, all of them are used, so two disabled layouts still give
  // two tables. The list stays empty if nothing was resolved.
  if (layouts.tables.empty()) {
    for (const auto& r : layouts.resolved) layouts.tables.push_back(r.table);
  }
  return layouts;
}

std::string namedLayout(std::string_view wanted, const ConsoleLayouts& layouts) {
  // The leading dot makes the match cover a whole last part: "US" finds "com.apple.keylayout.US"
  // but not an identifier ending in ".AUS".
  const std::string suffix = "." + std::string(wanted);
  for (const auto& t : layouts.tables) {
    const std::string& id = t.sourceID();
    if (id == wanted || id.ends_with(suffix)) return id;
  }
  const auto isInstalled = [&](std::string_view id) {
    return std::any_of(layouts.installed.begin(), layouts.installed.end(),
                       [&](const layout::InstalledLayout& l) { return l.sourceID == id; });
  };
  if (isInstalled(wanted)) return std::string(wanted);
  // Tried after the direct matches. For "ua(winkeys)" the identifier "xkb:ua(winkeys)" is looked
  // for first, and the known identifier is accepted just when such a layout is installed. Text
  // that fits nothing is returned unchanged, so the caller has to be ready for an identifier no
  // layout has.
  if (const auto name = xkb::XkbLayoutName::parse(wanted)) {
    // The group of exactly this layout goes by its "xkb:" identifier when an earlier group
    // took the known one ("ua(winkeys)" after "ua").
    const std::string own = "xkb:" + name->text();
    if (isInstalled(own)) return own;
    if (const auto known = xkb::knownInputSourceID(*name); known && isInstalled(*known)) {
      return std::string(*known);
    }
  }
  return std::string(wanted);
}

std::optional<LayoutTable> unmodelledTable(std::string_view sourceID, const ConsoleLayouts& layouts) {
  for (const auto& r : layouts.resolved) {
    // Aliases are checked before anything is decoded: a layout served under any of its identifiers
    // must not get a second table of its own.
    if (std::find(r.aliases.begin(), r.aliases.end(), sourceID) != r.aliases.end()) return std::nullopt;
  }
  for (const auto& l : layouts.installed) {
    if (l.sourceID != sourceID) continue;
    auto table = layout::KeyLayoutDecoder::decode(l.keyLayoutData, l.sourceID, layouts.keyboardType);
    // The first installed layout with this identifier decides. If its key map does not decode, the
    // result is nothing, the same as for an unknown identifier.
    if (!table) return std::nullopt;
    return std::move(table).value();
  }
  return std::nullopt;
}

layout::SelectionCorrector consoleCorrector(const layout::NGramModelSet& models,
                                            const std::vector<LayoutTable>& layouts,
                                            std::shared_ptr<layout::ExceptionIndex> exceptions) {
  // The guards are filled in before the detector is built from them. Margins come from the
  // production policy, and the veto is off with an empty lexicon, so no spelling dictionary
  // affects what the modes report.
  layout::GuardList guards;
  guards.minimumLength = 2;
  layout::LayoutDetector detector(models.models, layout::CorrectionPolicy::production.margin, guards);
  return layout::SelectionCorrector(std::move(detector), layouts, layout::CorrectionPolicy::production.contextMargin,
                                    std::move(exceptions), layout::LexiconVeto::off,
                                    std::make_shared<layout::EmptyLexicon>());
}

std::string shown(std::string_view sourceID) {
  std::string out;
  out.reserve(sourceID.size());
  while (!sourceID.empty()) {
    // The prefix is tested at each position, not just at the start, so identifiers inside a longer
    // text are shortened too: "com.apple.keylayout.US" becomes "US". Bytes that start no prefix
    // are copied one by one, which leaves UTF-8 text intact.
    if (sourceID.substr(0, kPrefix.size()) == kPrefix) {
      sourceID.remove_prefix(kPrefix.size());
    } else {
      out.push_back(sourceID.front());
      sourceID.remove_prefix(1);
    }
  }
  return out;
}

std::string shownWithName(std::string_view sourceID, const ConsoleLayouts& layouts) {
  std::string text = shown(sourceID);
  // Looked up by the full identifier, since the shortened text would not match the installed list.
  // A name that is empty or merely repeats the identifier is left out.
  const auto installed = std::find_if(layouts.installed.begin(), layouts.installed.end(),
                                      [&](const layout::InstalledLayout& l) { return l.sourceID == sourceID; });
  if (installed != layouts.installed.end() && !installed->localizedName.empty() &&
      installed->localizedName != installed->sourceID) {
    text += " «" + installed->localizedName + "»";
  }
  return text;
}

// fmt ignores the locale for this format, so 0.5 prints as "0.50" with a point even under
// Ukrainian settings.
std::string twoDecimals(double value) { return fmt::format("{:.2f}", value); }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string skipsText(const std::vector<layout::Skip>& skips) {
  std::vector<std::string> parts;
  parts.reserve(skips.size());
  for (const auto& s : skips) parts.push_back(s.text + "=" + std::string(layout::name(s.reason)));
  return joined(parts, " ");
}

std::optional<ConsoleEngine> consoleEngine(ConsoleOutput& out, const EngineConsoleEnvironment& environment) {
  // Models come first: if they fail, the error is printed and the layout source is not asked. The
  // environment must hold a callable loader and a non-null source, as neither is tested here.
  auto models = environment.models();
  if (!models) {
    out.line("помилка: " + models.error());
    return std::nullopt;
  }
  return ConsoleEngine{std::move(models).value(), consoleLayouts(*environment.layouts)};
}

}  // namespace EngineConsole

}  // namespace morvelt::console
