#include "MorveltApp/Console/SimulateMode.h"

#include <fmt/format.h>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/InputSourceID.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::console {

using layout::LayoutTable;

namespace {

constexpr int kRan = exitCode(ConsoleStatus::ranToEnd);
constexpr int kFailed = exitCode(ConsoleStatus::failed);

bool isLatin(const LayoutTable& table) {
  return table.sourceID() == layout::InputSourceID::us || table.sourceID() == layout::InputSourceID::abc;
}

}  // namespace

namespace Simulate {

const LayoutTable* table(std::string_view sourceID, std::span<const LayoutTable> layouts) {
  for (const auto& t : layouts) {
    if (t.sourceID() == sourceID) return &t;
  }
  return nullptr;
}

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

const LayoutTable& wrongLayout(const LayoutTable& own, std::span<const LayoutTable> layouts, const LayoutTable& us) {
  for (const auto& t : layouts) {
    if (isLatin(t) != isLatin(own)) return t;
  }
  for (const auto& t : layouts) {
    if (t.sourceID() != own.sourceID()) return t;
  }
  return us;
}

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

int runSimulate(std::span<const std::string> arguments, ConsoleOutput& out,
                const EngineConsoleEnvironment& environment) {
  using namespace EngineConsole;
  const auto engine = consoleEngine(out, environment);
  if (!engine) return kFailed;
  const ConsoleLayouts& layouts = engine->layouts;
  const auto corrector = consoleCorrector(engine->models, layouts.tables);
  // With one layout there is no other to type the words in: every word would come back as
  // typed and count as restored.
  if (layouts.tables.size() == 1) {
    out.line("нічого симулювати: знайдено лише одну розкладку, " + shown(layouts.tables.front().sourceID()));
    out.line(originLine(environment));
    return kFailed;
  }
  const LayoutTable* us = Simulate::table(layout::InputSourceID::us, layouts.tables);
  if (us == nullptr) {
    out.line("немає US");
    if (layouts.tables.empty()) out.line(originLine(environment));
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
    const auto correction = corrector.correct(typed, wrong, "");
    const bool ok = layout::Apostrophe::normalise(correction.corrected) == layout::Apostrophe::normalise(word);
    if (ok) ++restored;
    out.line(std::string(ok ? "✓" : "✗") + "  " + word);
    out.line("   набрано:  " + typed);
    if (!ok) {
      out.line("   вийшло:   " + correction.corrected);
      if (correction.edits.empty() && !correction.skipped.empty()) {
        out.line("   guard:    " + skipsText(correction.skipped));
      }
    }
  }
  out.line("");
  out.line(fmt::format("{}/{} відновлено", restored, arguments.size()));
  return restored == arguments.size() ? kRan : kFailed;
}

}  // namespace morvelt::console
