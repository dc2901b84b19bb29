#pragma once
// Shared fixtures of the engine tests: real layout tables decoded from XKB, the keys that
// type a text, and small models trained from a handful of sentences per language.

#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "LayoutCore/KeyStroke.h"
#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/LayoutTable.h"
#include "LayoutCore/NGramModel.h"
#include "LayoutCore/StreamCorrector.h"

namespace morvelt::layout::testing {

// The table of a known identifier ("com.apple.keylayout.US"), decoded once per process.
const LayoutTable& layout(std::string_view sourceID);
inline const LayoutTable& us() { return layout("com.apple.keylayout.US"); }
inline const LayoutTable& abc() { return layout("com.apple.keylayout.ABC"); }
inline const LayoutTable& ukrainian() { return layout("com.apple.keylayout.Ukrainian-PC"); }
inline const LayoutTable& russian() { return layout("com.apple.keylayout.RussianWin"); }

// US, Ukrainian-PC and RussianWin: the usual trio of candidate layouts.
const std::vector<LayoutTable>& trio();

// The keys that type `text` in `table`; fails the test when a character has none.
std::vector<KeyStroke> keys(std::string_view text, const LayoutTable& table);

// The object behind a pointer that must be there; throws (failing the test) when it is not.
template <class T>
const T& must(const T* pointer) {
  if (pointer == nullptr) throw std::logic_error("expected a value, found none");
  return *pointer;
}

// Models trained from a few sentences of Ukrainian, Russian and English.
const std::map<LanguageTag, NGramModel>& tinyModels();

// The language models the application ships, loaded once from its data folder; throws (failing
// the test) when they do not load.
const std::map<LanguageTag, NGramModel>& shippedModels();

// The live corrector of the balanced level over the shipped models and the trio of layouts.
StreamCorrector shippedLiveCorrector();

// Types `typed` and a closing space key by key with `active` on (a blank on the space bar), each
// correction replacing its characters before the caret as the application does; returns the
// field's text after it, and keeps the corrections made in `made` when given.
std::string typeLive(StreamCorrector& corrector, std::string_view typed, const LayoutTable& active,
                     std::vector<Correction>* made = nullptr);

}  // namespace morvelt::layout::testing
