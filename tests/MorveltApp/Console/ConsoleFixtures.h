/*
 * Runs the check and simulate modes inside the test process, with no desktop and no model file.
 * Keyboard tables are decoded once per identifier and kept until the process ends; a Desk turns
 * some of them into installed layouts, and its environment() joins these with the small models and
 * an origin text into what runCheck and runSimulate take. Each run captures its own output and
 * returns the status with the lines. Environments share the Desk's layout source, but they copy
 * its failure and origin, so those two have to be set before the run.
 */
#pragma once
// What the console tests share: real XKB layouts by identifier, tiny trained models, and a desk
// of installed layouts that the engine modes (and the rules drill) run on.

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/NGramModel.h"
#include "LayoutXkb/InMemoryLayoutSource.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "MorveltApp/Console/CheckMode.h"
#include "MorveltApp/Console/Console.h"
#include "MorveltApp/Console/EngineConsole.h"
#include "MorveltApp/Console/SimulateMode.h"

namespace morvelt::console::fixtures {

using Lines = std::vector<std::string>;

// Decodes on the first request for an identifier and serves the cached table afterwards. The
// returned reference stays valid while other tables are added, because std::map does not move its
// nodes. A failed decode throws before anything is stored, so a later call tries again.
inline const layout::LayoutTable& table(std::string_view id) {
  static std::map<std::string, layout::LayoutTable, std::less<>> cache;
  if (auto it = cache.find(id); it != cache.end()) return it->second;
  auto decoded = xkb::decodeInputSource(id);
  if (!decoded) throw std::runtime_error("no XKB layout for " + std::string(id));
  return cache.emplace(std::string(id), std::move(decoded).value()).first->second;
}
inline const layout::LayoutTable& us() { return table(layout::InputSourceID::us); }
inline const layout::LayoutTable& abc() { return table(layout::InputSourceID::abc); }  // us(mac)
inline const layout::LayoutTable& ukrainian() { return table(layout::InputSourceID::ukrainianModern); }
inline const layout::LayoutTable& russian() { return table(layout::InputSourceID::russianPC); }

// Training runs once, on the first call; later calls return the same set.
inline const layout::NGramModelSet& tinyModels() {
  using layout::LanguageTag;
  static const layout::NGramModelSet models{{
      {LanguageTag::uk, layout::NGramModel::train("привіт як справи привіт друже привітання жовтий колір жовті листя "
                                                  "мій рідний край пʼять слів вітаю тебе дякую будь ласка добрий день "
                                                  "вечір тиждень слово слова прийти побачити зробити",
                                                  LanguageTag::uk)},
      {LanguageTag::ru, layout::NGramModel::train("привет как дела привет друг приветствие желтый цвет мир мой родной "
                                                  "край пять слов спасибо пожалуйста добрый день вечер неделя слово "
                                                  "прийти увидеть сделать здравствуйте хорошо",
                                                  LanguageTag::ru)},
      {LanguageTag::en,
       layout::NGramModel::train("hello how are you hello friend the yellow colour of leaves the world "
                                 "is mine thank you please good day evening week come see make there "
                                 "where when what this that with have from they will would people",
                                 LanguageTag::en)},
  }};
  return models;
}

// The lines as standard output shows them: a text printed with a leading line feed is an empty
// line and the text.
inline Lines printedLines(const CapturedOutput& out) {
  // Only text closed by a line feed counts: "\na\n" gives an empty line and "a", and characters
  // after the last line feed are left out.
  Lines lines;
  std::string text = out.text();
  std::size_t from = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', from)) {
    lines.push_back(text.substr(from, nl - from));
    from = nl + 1;
  }
  return lines;
}

// Installed layouts, the current one and the models the engine modes run on.
struct Desk {
  std::shared_ptr<xkb::InMemoryLayoutSource> source = std::make_shared<xkb::InMemoryLayoutSource>();
  std::optional<std::string> modelFailure;
  std::string origin = "файл /etc/default/keyboard";

  // Every pointer is dereferenced here, so none may be null. The one enabled flag applies to all
  // the tables, and the default current layout is US whether or not it is among them.
  explicit Desk(std::vector<const layout::LayoutTable*> tables,
                std::optional<std::string> current = std::string(layout::InputSourceID::us), bool enabled = true) {
    std::vector<layout::InstalledLayout> installed;
    for (const auto* t : tables) installed.push_back(xkb::InMemoryLayoutSource::installed(*t, enabled));
    source->setLayouts(std::move(installed));
    source->setCurrent(std::move(current));
  }
  Desk() : Desk({&us(), &ukrainian(), &russian()}) {}

  [[nodiscard]] EngineConsoleEnvironment environment() const {
    EngineConsoleEnvironment e;
    e.layouts = source;
    // The closures hold copies and not this, so an environment can outlive its Desk. With
    // modelFailure set, loading the models yields that text as the error.
    auto failure = modelFailure;
    e.models = [failure]() -> Result<layout::NGramModelSet, std::string> {
      if (failure) return fail(*failure);
      return tinyModels();
    };
    e.layoutOrigin = [o = origin] { return o; };
    return e;
  }

  struct Run {
    int status;
    Lines lines;
  };
  // A returned entry may itself contain a line feed, as the mode printed it; printedLines is what
  // splits at each one.
  [[nodiscard]] Run check(Lines args) const {
    CapturedOutput out;
    const int status = runCheck(args, out, environment());
    return {status, out.lines()};
  }
  [[nodiscard]] Run simulate(Lines args) const {
    CapturedOutput out;
    const int status = runSimulate(args, out, environment());
    return {status, out.lines()};
  }
};

}  // namespace morvelt::console::fixtures
