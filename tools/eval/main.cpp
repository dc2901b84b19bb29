// morvelt-eval-models: measures a language-model file on held-out running text, as the
// layout detector would use it with the US, Ukrainian and Russian layouts installed.
//
//   morvelt-eval-models [--models FILE] --text uk=FILE --text ru=FILE --text en=FILE
//                       [--margins 1.0,1.5,2.0] [--min-length 2] [--examples N]
//                       [--sentences all|N [--sentence-shift K]] [--single-words no] [--line [+]LANG:TEXT]
//                       [--lexicon system] [--live-gaps N] [--mixed N]
//
// For each language it reports the share of words restored when typed in the other
// script's layout (and, for Ukrainian and Russian, in each other's layout), and the share of
// correctly typed words that would be changed (false corrections), at each margin.
//
// With --sentences it also corrects whole lines of the text (all of them, or N spread evenly
// over the text) with the selection corrector at the production level, typed in each wrong
// layout with that layout active and typed right, and reports per word of two or more letters;
// and it types the same lines key by key into the live corrector at the production level (a
// space closing each word, each correction applied where it lands) and reports them alike.
// --sentence-shift K takes the line K after each evenly spread one: a second set of lines
// to check on what was tuned on the first. --single-words no leaves out the single-word measure.
// --line LANG:TEXT shows a line of that language typed in each layout and what each corrector
// makes of it; a --line +LANG:TEXT after it adds a part in another language to that line. --lexicon system gives the
// selection corrector the system's spelling dictionaries (the lexicon veto and the tie between Ukrainian and Russian
// readings), as in the application.
// --live-gaps N prints, per layout, how many words the selection corrector restores and the
// live corrector does not (and, typed right, changes the live corrector alone makes) and N of
// them spread over the lines, each with its line as typed.
// --mixed N takes N sentences of each language from the texts and types them on the US layout,
// each sentence on its own language's keys: alone, two of one language one after the other, a
// Ukrainian one and a Russian one both ways round, and the same with an English one between
// them; each text is corrected whole by the selection corrector and typed into a fresh live
// corrector, and the words and texts that come back are counted per kind of text; --mixed-wrong N
// shows N texts of each kind that did not come back as meant.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "LayoutCore/CorrectionPolicy.h"
#include "LayoutCore/InputSourceID.h"
#include "LayoutCore/NGramModelSet.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "ModelTraining/CommandLine.h"
#include "ModelTraining/Evaluation.h"
#include "ModelTraining/SentenceEvaluation.h"
#include "Platform/Base/Paths.h"
#include "SpellLexicon/SystemSpellLexicon.h"

namespace fs = std::filesystem;
using namespace morvelt;
using namespace morvelt::modeltools;
using layout::LanguageTag;

namespace {

struct Options {
  fs::path models;
  std::map<LanguageTag, fs::path> texts;
  std::vector<double> margins{1.0, 1.5, 2.0};
  std::int64_t minimumLength = 2;
  std::size_t examples = 0;
  std::vector<std::pair<LanguageTag, std::string>> explain;
  // Lines to show typed in each layout, each of one or more parts in a language of their own.
  std::vector<std::vector<std::pair<LanguageTag, std::string>>> lines;
  std::size_t sentenceLines = 0;  // lines per language for the sentence measure; 0 none
  std::size_t sentenceShift = 0;  // how far past each evenly spread line the line taken lies
  bool singleWords = true;        // whether to run the single-word measure
  bool lexicon = false;           // whether the selection corrector asks the system's spelling dictionaries
  std::size_t liveGaps = 0;       // words the live corrector alone misses to show per layout
  std::size_t mixed = 0;          // sentences per language for the measure of mixed texts; 0 none
  std::size_t mixedWrong = 0;     // mixed texts not restored to show per kind
};

const CommandLine cli(
    "morvelt-eval-models",
    "morvelt-eval-models [--models FILE] --text LANG=FILE... [--margins A,B,...] "
    "[--min-length N] [--examples N] [--sentences all|N [--sentence-shift K]] [--single-words no] [--line [+]LANG:TEXT] [--lexicon system] [--live-gaps N] [--mixed N [--mixed-wrong N]]");

double number(std::string_view text, std::string_view option) {
  try {
    std::size_t used = 0;
    const double value = std::stod(std::string(text), &used);
    if (used != text.size()) throw std::invalid_argument("trailing");
    return value;
  } catch (const std::exception&) {
    cli.usage(fmt::format("{} takes numbers, not \"{}\"", option, text));
  }
}

Options parse(int argc, char** argv) {
  Options options;
  cli.parse(argc, argv, [&](std::string_view arg, const std::string& value) {
    if (arg == "--models") {
      options.models = value;
    } else if (arg == "--text") {
      const auto eq = value.find('=');
      const auto tag = eq == std::string::npos ? std::nullopt : layout::languageTag(value.substr(0, eq));
      if (!tag) cli.usage("--text takes LANG=FILE with LANG one of en, ru, uk");
      options.texts[*tag] = value.substr(eq + 1);
    } else if (arg == "--margins") {
      options.margins.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) options.margins.push_back(number(item, arg));
      if (options.margins.empty()) cli.usage("--margins needs at least one margin");
      std::sort(options.margins.begin(), options.margins.end());
    } else if (arg == "--min-length") {
      options.minimumLength = static_cast<std::int64_t>(number(value, arg));
    } else if (arg == "--explain") {
      const auto colon = value.find(':');
      const auto tag = colon == std::string::npos ? std::nullopt : layout::languageTag(value.substr(0, colon));
      if (!tag) cli.usage("--explain takes LANG:WORD");
      options.explain.emplace_back(*tag, value.substr(colon + 1));
    } else if (arg == "--line") {
      // "+LANG:TEXT" goes on the line before, a blank after it.
      const bool more = !value.empty() && value[0] == '+' && !options.lines.empty();
      const auto colon = value.find(':');
      const auto tag = colon == std::string::npos
                           ? std::nullopt
                           : layout::languageTag(value.substr(more ? 1 : 0, colon - (more ? 1 : 0)));
      if (!tag) cli.usage("--line takes LANG:TEXT or +LANG:TEXT");
      if (!more) options.lines.emplace_back();
      options.lines.back().emplace_back(*tag, value.substr(colon + 1));
    } else if (arg == "--examples") {
      options.examples = static_cast<std::size_t>(number(value, arg));
    } else if (arg == "--lexicon") {
      if (value != "system" && value != "none") cli.usage("--lexicon takes system or none");
      options.lexicon = value == "system";
    } else if (arg == "--mixed-wrong") {
      options.mixedWrong = static_cast<std::size_t>(number(value, arg));
    } else if (arg == "--mixed") {
      options.mixed = static_cast<std::size_t>(number(value, arg));
    } else if (arg == "--live-gaps") {
      options.liveGaps = static_cast<std::size_t>(number(value, arg));
    } else if (arg == "--single-words") {
      if (value != "yes" && value != "no") cli.usage("--single-words takes yes or no");
      options.singleWords = value == "yes";
    } else if (arg == "--sentence-shift") {
      options.sentenceShift = static_cast<std::size_t>(number(value, arg));
    } else if (arg == "--sentences") {
      options.sentenceLines = value == "all" ? SIZE_MAX : static_cast<std::size_t>(number(value, arg));
    } else {
      cli.usage(fmt::format("unknown option {}", arg));
    }
  });
  if (options.texts.empty() && options.explain.empty() && options.lines.empty()) {
    cli.usage("no --text, --explain or --line given");
  }
  if (options.models.empty()) {
    const fs::path local = "resources/Models/morvelt-models.mvtm";
    options.models = fs::exists(local) ? local : paths::dataDirectory() / "Models" / "morvelt-models.mvtm";
  }
  return options;
}

std::string percent(std::size_t part, std::size_t whole, int decimals = 1) {
  if (whole == 0) return "-";
  return fmt::format("{:.{}f}%", 100.0 * static_cast<double>(part) / static_cast<double>(whole), decimals);
}

std::string perMargin(const std::map<double, std::size_t>& counts, std::size_t whole, int decimals = 1) {
  std::string out;
  for (const auto& [margin, count] : counts) {
    if (!out.empty()) out += "  ";
    out += fmt::format("{:>6}", percent(count, whole, decimals));
  }
  return out;
}

void printSentenceRow(const SentenceResult& r, std::string_view path) {
  const auto& t = r.tally;
  const auto name = fmt::format("{} {}", r.trial.active.substr(r.trial.active.rfind('.') + 1), path);
  if (r.trial.typedRight()) {
    std::cout << fmt::format("  {:<28} {:>7} {:>8}   false corrections {} of the words ({} edits), lines changed {}\n",
                             name + " (own layout)", t.lines, t.words, percent(t.edits, t.words, 2), t.edits,
                             percent(t.linesChanged, t.lines, 2));
    return;
  }
  std::cout << fmt::format("  {:<28} {:>7} {:>8}   {:>8}  {:>8}  {:>8}  {:>8}\n", name, t.lines, t.differing,
                           percent(t.restored, t.differing), percent(t.spoiled, t.words - t.differing, 2),
                           percent(t.linesRestored, t.lines), percent(t.singlesRestored, t.singles));
  std::string kinds;
  for (const auto& [kind, count] : t.failures) {
    kinds += fmt::format("{}{}: {}", kinds.empty() ? "" : "; ", modeltools::name(kind), percent(count, t.differing));
  }
  if (!kinds.empty()) std::cout << fmt::format("  {:<28} not restored: {}\n", "", kinds);
}

// The words the selection corrector restores and the live one does not (typed right: the words
// the live corrector alone changes), counted, and some of them shown with their line as typed.
void printLiveGaps(const SentenceResult& selection, const SentenceResult& live, const std::vector<std::string>& lines,
                   std::span<const layout::LayoutTable> pool, const Options& options) {
  const auto& sel = selection.outcomes;
  const auto& liv = live.outcomes;
  if (sel.size() != liv.size()) {
    std::cout << "  live gaps: the two correctors judged different words\n";
    return;
  }
  const bool right = selection.trial.typedRight();
  std::vector<std::size_t> gaps;
  std::size_t reverse = 0;
  for (std::size_t i = 0; i < sel.size(); ++i) {
    if (sel[i].differing != right) {
      if (sel[i].back && !liv[i].back) gaps.push_back(i);
      if (!sel[i].back && liv[i].back) ++reverse;
    }
  }
  std::cout << fmt::format("  {}: {} words {} the live corrector alone, {} the selection corrector alone\n",
                           selection.trial.name(), gaps.size(), right ? "changed by" : "not restored by", reverse);
  const auto& home = tableOf(pool, selection.trial.home);
  const auto& active = tableOf(pool, selection.trial.active);
  const std::size_t shown = std::min(options.liveGaps, gaps.size());
  for (std::size_t k = 0; k < shown; ++k) {
    const WordOutcome& s = sel[gaps[k * gaps.size() / shown]];
    const WordOutcome& l = liv[gaps[k * gaps.size() / shown]];
    const std::string& line = lines[s.line];
    std::cout << fmt::format("    {:<16} {} -> live {} | sel {}\n      line: {}\n", s.word, s.typed, l.became, s.became,
                             right ? line : typedLine(line, home, active));
  }
  if (right) return;
  // Words typed as meant among the wrong ones (a Latin name in a Cyrillic line) that the live
  // corrector alone changed.
  std::vector<std::size_t> spoiled;
  for (std::size_t i = 0; i < sel.size(); ++i) {
    if (!sel[i].differing && sel[i].back && !liv[i].back) spoiled.push_back(i);
  }
  std::cout << fmt::format("  {}: {} words typed as meant changed by the live corrector alone\n",
                           selection.trial.name(), spoiled.size());
  for (std::size_t k = 0; k < std::min(options.liveGaps, spoiled.size()); ++k) {
    const WordOutcome& l = liv[spoiled[k * spoiled.size() / std::min(options.liveGaps, spoiled.size())]];
    std::cout << fmt::format("    {:<16} {} -> live {}\n      line: {}\n", l.word, l.typed, l.became,
                             typedLine(lines[l.line], home, active));
  }
}

// The sentence measure of one language: its lines typed in each wrong layout, then typed
// right, corrected whole by the selection corrector and word by word by the live corrector.
void reportSentences(const layout::SelectionCorrector& corrector, const layout::StreamCorrector& live,
                     LanguageTag language, std::string_view text, const std::map<LanguageTag, std::string>& home,
                     const std::map<LanguageTag, std::vector<std::string>>& wrong,
                     std::span<const layout::LayoutTable> pool, const Options& options) {
  // The live corrections go through the same lexicon's veto as in the application (none
  // without dictionaries: the empty lexicon has no opinion).
  const layout::LexiconOracle* lexicon = &corrector.lexicon();
  std::vector<std::string> lines = runningLines(text);
  const std::size_t all = lines.size();
  if (options.sentenceLines < lines.size()) {
    // Spread evenly over the text, so that every page has its share.
    std::vector<std::string> taken;
    taken.reserve(options.sentenceLines);
    for (std::size_t i = 0; i < options.sentenceLines; ++i) {
      taken.push_back(std::move(lines[(i * all / options.sentenceLines + options.sentenceShift) % all]));
    }
    lines = std::move(taken);
  }
  std::cout << fmt::format(
      "  sentences: {} of {} lines corrected whole by the selection corrector (margin {:.2f}, "
      "context margin {:.2f}) and typed key by key into the live corrector, judged per word of two or more "
      "letters\n",
      lines.size(), all, layout::CorrectionPolicy::production.margin,
      layout::CorrectionPolicy::production.contextMargin);
  std::cout << fmt::format("  {:<28} {:>7} {:>8}   {:>8}  {:>8}  {:>8}  {:>8}\n", "typed in", "lines", "words",
                           "restored", "spoiled", "lines ok", "1-letter");
  std::vector<SentenceResult> results;
  std::vector<Trial> trials;
  for (const auto& active : wrong.at(language)) trials.push_back({language, home.at(language), active});
  trials.push_back({language, home.at(language), home.at(language)});
  const bool outcomes = options.liveGaps > 0;
  for (const Trial& trial : trials) {
    results.push_back(runSentenceTrial(corrector, trial, lines, pool, options.examples, outcomes));
    printSentenceRow(results.back(), "selection");
    results.push_back(runLiveTrial(live, trial, lines, pool, options.examples, lexicon, outcomes));
    printSentenceRow(results.back(), "live");
  }
  if (outcomes) {
    for (std::size_t i = 0; i + 1 < results.size(); i += 2)
      printLiveGaps(results[i], results[i + 1], lines, pool, options);
  }
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    if (r.examples.empty()) continue;
    std::cout << fmt::format("  most frequent words {} in whole lines, {}, {}:\n",
                             r.trial.typedRight() ? "changed" : "not restored or spoiled", r.trial.name(),
                             i % 2 == 0 ? "selection" : "live");
    for (const auto& e : r.examples) {
      std::cout << fmt::format("    {:>6}  {:<20} {}\n", e.occurrences, e.word, e.outcome);
    }
  }
}

// The measure of mixed texts: sentences of each language alone, two of one language, and
// Ukrainian and Russian ones one after the other both ways round, with and without an English
// one between them, typed on the US layout.
void reportMixed(const layout::SelectionCorrector& selection, const layout::StreamCorrector& live,
                 const std::map<LanguageTag, std::string>& texts, const std::map<LanguageTag, std::string>& home,
                 std::span<const layout::LayoutTable> pool, const Options& options) {
  std::map<LanguageTag, std::vector<std::string>> sentences;
  for (const auto& [language, text] : texts) {
    const std::vector<std::string> lines = runningLines(text);
    std::vector<std::string> all = sentencesOf(lines, 4, 20);
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < options.mixed && !all.empty(); ++i) {
      taken.push_back(all[(i * all.size() / options.mixed + options.sentenceShift) % all.size()]);
    }
    sentences[language] = std::move(taken);
  }
  for (const LanguageTag language : {LanguageTag::uk, LanguageTag::ru, LanguageTag::en}) {
    if (!sentences.contains(language) || sentences[language].empty()) {
      std::cout << fmt::format("\nmixed texts: no {} sentences (--text {}=FILE)\n", layout::rawValue(language),
                               layout::rawValue(language));
      return;
    }
  }
  const std::size_t n = std::min(
      {sentences[LanguageTag::uk].size(), sentences[LanguageTag::ru].size(), sentences[LanguageTag::en].size()});
  const auto& us = tableOf(pool, home.at(LanguageTag::en));
  const auto part = [&](LanguageTag language, std::size_t i) {
    return Part{sentences[language][i % n], &tableOf(pool, home.at(language))};
  };
  using L = LanguageTag;
  const std::vector<std::pair<std::string, std::vector<std::pair<L, std::size_t>>>> kinds{
      {"uk", {{L::uk, 0}}},
      {"ru", {{L::ru, 0}}},
      {"uk+uk", {{L::uk, 0}, {L::uk, 1}}},
      {"ru+ru", {{L::ru, 0}, {L::ru, 1}}},
      {"uk+ru", {{L::uk, 0}, {L::ru, 0}}},
      {"ru+uk", {{L::ru, 0}, {L::uk, 0}}},
      {"uk+en+ru", {{L::uk, 0}, {L::en, 0}, {L::ru, 0}}},
      {"ru+en+uk", {{L::ru, 0}, {L::en, 0}, {L::uk, 0}}},
  };
  std::cout << fmt::format(
      "\nmixed texts: {} sentences of each language (4 to 20 words), typed on the US layout each on its own "
      "language's keys, a blank between them; corrected whole by the selection corrector and typed into a fresh "
      "live corrector{}\n",
      n, options.lexicon ? ", with the system's spelling dictionaries" : "");
  std::cout << fmt::format("  {:<22} {:>6} {:>7}   {:>8}  {:>8}  {:>8}  {:>8}\n", "text", "texts", "words", "restored",
                           "spoiled", "texts ok", "sentences ok");
  const layout::LexiconOracle* lexicon = options.lexicon ? &selection.lexicon() : nullptr;
  for (const auto& [name, order] : kinds) {
    MixedTrial trial{name, {}};
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<Part> text;
      for (const auto& [language, offset] : order) text.push_back(part(language, i + offset));
      trial.texts.push_back(std::move(text));
    }
    const auto [bySelection, byLive] = runMixedTrial(selection, live, trial, us, pool, options.examples, lexicon);
    for (const auto* r : {&bySelection, &byLive}) {
      const auto& t = r->words.tally;
      std::cout << fmt::format("  {:<22} {:>6} {:>7}   {:>8}  {:>8}  {:>8}  {:>8}\n",
                               name + (r == &bySelection ? " selection" : " live"), t.lines, t.differing,
                               percent(t.restored, t.differing), percent(t.spoiled, t.words - t.differing, 2),
                               percent(t.linesRestored, t.lines), percent(r->sentencesRestored, r->sentences));
      for (const auto& e : r->words.examples) {
        std::cout << fmt::format("    {:>6}  {:<20} {}\n", e.occurrences, e.word, e.outcome);
      }
    }
    // The texts either corrector did not bring back as meant.
    std::size_t shown = 0;
    for (std::size_t i = 0; i < trial.texts.size() && shown < options.mixedWrong; ++i) {
      std::string meant;
      std::string shownMeant;  // the sentences set apart
      for (const Part& p : trial.texts[i]) {
        meant += (meant.empty() ? "" : " ") + std::string(p.text);
        shownMeant += (shownMeant.empty() ? "" : " ‖ ") + std::string(p.text);
      }
      const std::string& selected = bySelection.texts[i].second;
      const std::string& typedLive = byLive.texts[i].second;
      if (selected == meant && typedLive == meant) continue;
      ++shown;
      std::cout << fmt::format("    typed:     {}\n    meant:     {}\n    selection: {}\n    live:      {}\n",
                               bySelection.texts[i].first, shownMeant, selected == meant ? "=" : selected,
                               typedLive == meant ? "=" : typedLive);
    }
  }
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parse(argc, argv);
  auto models = layout::NGramModelSet::load(options.models);
  if (!models.ok()) cli.die(fmt::format("{}: {}", options.models.string(), models.error().describe()));

  // The layouts of a user who types all three languages, from the real XKB layouts.
  const std::string us(layout::InputSourceID::us);
  const std::string ua(layout::InputSourceID::ukrainianModern);
  const std::string ru(layout::InputSourceID::russianPC);
  std::vector<layout::LayoutTable> pool;
  for (const auto& id : {us, ua, ru}) {
    auto table = xkb::decodeInputSource(id);
    if (!table.ok()) cli.die(fmt::format("the layout {} did not decode: {}", id, table.error().describe()));
    pool.push_back(std::move(*table));
  }
  layout::GuardList guards;
  guards.minimumLength = options.minimumLength;
  const layout::LayoutDetector detector(models->models, options.margins.front(), guards);

  const std::map<LanguageTag, std::string> home{{LanguageTag::en, us}, {LanguageTag::uk, ua}, {LanguageTag::ru, ru}};
  const std::map<LanguageTag, std::vector<std::string>> wrong{
      {LanguageTag::en, {ua, ru}}, {LanguageTag::uk, {us, ru}}, {LanguageTag::ru, {us, ua}}};

  // How one line fares: typed in each layout, corrected by each corrector.
  if (!options.lines.empty()) {
    const auto selection = sentenceCorrector(
        *models, pool, options.lexicon ? std::make_shared<const spell::SystemSpellLexicon>() : nullptr);
    const auto live = liveCorrector(*models, pool);
    const layout::LexiconOracle* lexicon = options.lexicon ? &selection.lexicon() : nullptr;
    for (const auto& line : options.lines) {
      for (const auto& active : pool) {
        std::vector<Part> parts;
        std::string typed;
        for (const auto& [language, text] : line) {
          const auto& own = tableOf(pool, home.at(language));
          parts.push_back({text, &own});
          if (!typed.empty()) typed += ' ';
          typed += active.sourceID() == own.sourceID() ? text : typedLine(text, own, active);
        }
        layout::StreamCorrector corrector = live;
        std::size_t corrections = 0;
        std::cout << fmt::format("{} typed in {}: {}\n  selection: {}\n  live:      {}\n",
                                 layout::rawValue(line.front().first), active.sourceID(), typed,
                                 selection.correct(typed, active, "").corrected,
                                 typeLive(corrector, parts, active, pool, corrections, lexicon));
      }
    }
    if (options.texts.empty()) return 0;
  }

  // How one word fares: its keys read in every layout, with each reading's score.
  for (const auto& [language, word] : options.explain) {
    const auto& own = tableOf(pool, home.at(language));
    const auto keys = typedKeys(word, own);
    if (!keys) {
      std::cout << fmt::format("{}: no keys in {}\n", word, own.sourceID());
      continue;
    }
    for (const auto& active : pool) {
      const auto evidence = detector.evidence(*keys, active, pool, nullptr, true);
      std::cout << fmt::format("{} ({}) typed in {}: ", word, layout::rawValue(language), active.sourceID());
      if (!evidence) {
        std::cout << "no evidence\n";
        continue;
      }
      std::cout << fmt::format("observed {} {:.3f}\n", evidence->observed, evidence->observedValue);
      for (const auto& reading : evidence->distinct) {
        // The other layouts that read the same text, with their own scores.
        std::string alike;
        for (const auto& variant : reading.group) {
          const auto rendered = evidence->renderings.find(variant.target.sourceID());
          if (variant.target.sourceID() == reading.target.sourceID() || rendered == evidence->renderings.end())
            continue;
          alike += fmt::format("; also {} {:.3f}", variant.target.sourceID(), rendered->second.score);
        }
        std::cout << fmt::format("    {:<20} {:8.3f}  {:+.3f}  {}{}{}\n", reading.text, reading.value,
                                 evidence->delta(reading), reading.target.sourceID(), alike,
                                 detector.acceptableIgnoringMargin(reading, *evidence) ? "" : "  (not acceptable)");
      }
    }
  }

  std::string marginHeader;
  for (double m : options.margins)
    marginHeader += fmt::format("{}{:>6}", marginHeader.empty() ? "" : "  ", fmt::format("{:.2f}", m));
  std::cout << fmt::format("models: {}\nlayouts: US, Ukrainian-PC, RussianWin; minimum length {}\n",
                           options.models.string(), options.minimumLength);

  const auto sentences = sentenceCorrector(
      *models, pool, options.lexicon ? std::make_shared<const spell::SystemSpellLexicon>() : nullptr);
  const auto live = liveCorrector(*models, pool);
  for (const auto& [language, path] : options.texts) {
    const std::string text = cli.readAll(path);
    const auto words = runningWords(text, language);
    std::cout << fmt::format("\n{}: {} running words from {}\n", layout::rawValue(language), words.size(),
                             path.string());
    if (!options.singleWords) {
      if (options.sentenceLines > 0) reportSentences(sentences, live, language, text, home, wrong, pool, options);
      continue;
    }
    std::cout << fmt::format("  {:<28} {:>7}   {}\n", "typed in", "words", "margin " + marginHeader);
    std::vector<TrialResult> results;
    for (const auto& active : wrong.at(language)) {
      results.push_back(runTrial(detector, {language, home.at(language), active}, words, pool, options.margins,
                                 options.examples, 1.5));
    }
    results.push_back(runTrial(detector, {language, home.at(language), home.at(language)}, words, pool, options.margins,
                               options.examples, 1.5));
    for (const auto& r : results) {
      const auto& t = r.tally;
      const auto name = std::string(r.trial.active.substr(r.trial.active.rfind('.') + 1));
      if (r.trial.typedRight()) {
        std::cout << fmt::format("  {:<28} {:>7}   false corrections {}\n", name + " (its own layout)", t.words,
                                 perMargin(t.miscorrected, t.words, 2));
        continue;
      }
      const std::size_t differing = t.words - t.unchanged;
      std::cout << fmt::format("  {:<28} {:>7}   restored          {}\n", name, differing,
                               perMargin(t.restored, differing));
      std::cout << fmt::format("  {:<28} {:>7}   other text        {}\n", "", "", perMargin(t.miscorrected, differing));
      std::cout << fmt::format("  {:<28} {:>7}   restored of the {} words the guards let through: {}\n", "", "",
                               differing - t.guarded, perMargin(t.restored, differing - t.guarded));
    }
    if (options.examples > 0) {
      for (const auto& r : results) {
        std::cout << fmt::format("  most frequent {} at margin 1.50, {}:\n",
                                 r.trial.typedRight() ? "false corrections" : "words not restored", r.trial.name());
        for (const auto& e : r.examples) {
          std::cout << fmt::format("    {:>6}  {:<20} {}\n", e.occurrences, e.word, e.outcome);
        }
      }
    }
    if (options.sentenceLines > 0) reportSentences(sentences, live, language, text, home, wrong, pool, options);
  }
  if (options.mixed > 0) {
    std::map<LanguageTag, std::string> texts;
    for (const auto& [language, path] : options.texts) texts[language] = cli.readAll(path);
    reportMixed(sentences, live, texts, home, pool, options);
  }
  return 0;
} catch (const std::exception& e) {
  cli.die(e.what());
}
