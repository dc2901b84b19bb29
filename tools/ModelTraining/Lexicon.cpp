/*
 * Tells whether a normalised word is a known form, from a fixed set or a Hunspell dictionary. The
 * set normalises its forms as they go in, so a lookup compares the caller's word as it stands.
 */
#include "ModelTraining/Lexicon.h"

#include <fstream>

#include <hunspell/hunspell.hxx>

#include "Platform/Base/Unicode.h"

namespace morvelt::modeltools {

WordSetLexicon::WordSetLexicon(const std::vector<std::string>& forms) {
  forms_.reserve(forms.size());
  for (const auto& form : forms) forms_.insert(normalizedWord(form));
}

bool WordSetLexicon::knows(std::string_view word) const { return forms_.find(word) != forms_.end(); }

Result<std::unique_ptr<HunspellLexicon>, CorpusError> HunspellLexicon::open(const std::filesystem::path& base) {
  auto aff = base;
  aff += ".aff";
  auto dic = base;
  dic += ".dic";
  // Checked first because a constructor cannot return an error; this way the message names the
  // file that failed.
  for (const auto& file : {aff, dic}) {
    if (!std::ifstream(file)) return fail(CorpusError{file, 0, "cannot be opened"});
  }
  auto engine = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
  if (std::string_view(engine->get_dict_encoding()) != "UTF-8") {
    return fail(CorpusError{aff, 0, "is not a UTF-8 dictionary"});
  }
  return std::unique_ptr<HunspellLexicon>(new HunspellLexicon(std::move(engine)));
}

HunspellLexicon::HunspellLexicon(std::unique_ptr<Hunspell> engine) : engine_(std::move(engine)) {}
// Defined here because unique_ptr needs the complete Hunspell type to delete it, and the header
// only declares that type.
HunspellLexicon::~HunspellLexicon() = default;

bool HunspellLexicon::knows(std::string_view word) const {
  if (word.empty()) return false;
  const std::string asWritten(word);
  if (engine_->spell(asWritten)) return true;
  // One grapheme and not one byte, so a Cyrillic first letter, two bytes in UTF-8, is capitalised
  // whole.
  const auto first = unicode::graphemePrefixBytes(asWritten, 1);
  const std::string capitalised = unicode::uppercased(asWritten.substr(0, first)) + asWritten.substr(first);
  return capitalised != asWritten && engine_->spell(capitalised);
}

}  // namespace morvelt::modeltools
