/*
 * Supplies the engine tests with decoded layouts, language models and a simulated text field.
 * layout() is the base: trio() copies its tables, keys() looks characters up in them, and
 * typeLive() feeds the resulting keystrokes to a corrector and edits the field as corrections
 * arrive. Tables and models are built on first use, kept for the whole process and handed out as
 * const references, so tests share them. Fixtures that cannot be made fail the test through gtest
 * or an exception.
 */
#include "LayoutCore/EngineFixtures.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "LayoutCore/NGramModelSet.h"
#include "LayoutCore/Transposer.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout::testing {

// Returned references stay valid for the rest of the process: inserting into a std::map does not
// move existing entries, and none is erased.
const LayoutTable& layout(std::string_view sourceID) {
  static std::mutex mutex;
  static std::map<std::string, LayoutTable, std::less<>> cache;
  // The lock is held while decoding too, so two threads asking for the same layout cannot both
  // decode it.
  std::lock_guard lock(mutex);
  if (const auto it = cache.find(sourceID); it != cache.end()) return it->second;
  auto decoded = xkb::decodeInputSource(sourceID);
  if (!decoded) {
    ADD_FAILURE() << "no XKB layout for " << sourceID << ": " << decoded.error().describe();
    // The empty table is cached as well, so the caller still gets a reference and later requests
    // do not report the failure again.
    return cache.emplace(std::string(sourceID), LayoutTable()).first->second;
  }
  return cache.emplace(std::string(sourceID), std::move(decoded).value()).first->second;
}

const std::vector<LayoutTable>& trio() {
  static const std::vector<LayoutTable> layouts{us(), ukrainian(), russian()};
  return layouts;
}

std::vector<KeyStroke> keys(std::string_view text, const LayoutTable& table) {
  auto found = Transposer::keySequence(text, table);
  if (!found) {
    ADD_FAILURE() << "no keys for \"" << text << "\" in " << table.sourceID();
    return {};
  }
  return *found;
}

// Word choice decides the scores: "привіт" stands only in the Ukrainian sentences and "привет"
// only in the Russian ones. Changing a sentence can shift leads and winners in the detector tests.
const std::map<LanguageTag, NGramModel>& tinyModels() {
  static const std::map<LanguageTag, NGramModel> models{
      {LanguageTag::uk,
       NGramModel::train("привіт як справи привіт друже привітання жовтий колір жовті листя жовтий світ "
                         "мій рідний край пʼять слів вітаю тебе дякую будь ласка добрий день вечір "
                         "тиждень прийти побачити зробити",
                         LanguageTag::uk)},
      {LanguageTag::ru, NGramModel::train("привет как дела привет друг приветствие желтый цвет желтые листья мир мой "
                                          "родной край пять слов спасибо пожалуйста добрый день вечер неделя прийти "
                                          "увидеть сделать здравствуйте хорошо",
                                          LanguageTag::ru)},
      {LanguageTag::en,
       NGramModel::train("hello how are you hello friend the yellow colour of leaves the world is mine "
                         "thank you please good day evening week come see make there where when what "
                         "this that with have from they will would could should people",
                         LanguageTag::en)},
  };
  return models;
}

const std::map<LanguageTag, NGramModel>& shippedModels() {
  // If the load throws, the static stays uninitialised and the next call tries again.
  static const std::map<LanguageTag, NGramModel> models = [] {
    auto set = NGramModelSet::load(paths::dataDirectory() / "Models" / "morvelt-models.mvtm");
    if (!set) throw std::runtime_error("models did not load: " + set.error().describe());
    return set->models;
  }();
  return models;
}

StreamCorrector shippedLiveCorrector() {
  // The one level goes to both the detector and the corrector, so their settings agree.
  const AggressivenessLevel& level = AggressivenessLevel::balanced();
  return StreamCorrector(LayoutDetector(shippedModels(), level), trio(), level);
}

std::string typeLive(StreamCorrector& corrector, std::string_view typed, const LayoutTable& active,
                     std::vector<Correction>* made) {
  // One element per visible character, so the corrector's selectLength can be taken off the end
  // directly, whatever the byte length.
  std::vector<std::string> field;
  const StreamContext context{};
  auto press = [&](KeyStroke key, std::string_view shown) {
    // The character is shown before the corrector is asked, because a correction also selects the
    // key that triggered it. For "ghbdsn " seven elements go and the seven of "привіт " take their
    // place.
    field.emplace_back(shown);
    if (auto correction = corrector.typed(key, active, context)) {
      if (made != nullptr) made->push_back(*correction);
      field.resize(field.size() - static_cast<std::size_t>(correction->selectLength));
      // The replacement is split the same way, or the next correction would remove the wrong
      // number of elements.
      for (std::string_view c : unicode::graphemes(correction->replacement)) field.emplace_back(c);
    }
  };
  const KeyStroke space{StreamCorrector::spaceKeyCode, 0};
  for (std::string_view c : unicode::graphemes(typed)) {
    if (c == " ") {
      press(space, " ");
      continue;
    }
    // One character may need several keystrokes, and each is shown as the active layout types it.
    for (const KeyStroke key : keys(c, active)) press(key, active.character(key).value());
  }
  // The closing blank ends the last word, giving the corrector its chance to act on it.
  press(space, " ");
  std::string out;
  for (const auto& c : field) out += c;
  return out;
}

}  // namespace morvelt::layout::testing
