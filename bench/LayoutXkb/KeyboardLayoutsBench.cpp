// Costs of learning the keyboard layouts: compiling and decoding an XKB layout, reading a
// layout back from its key-layout data, rebuilding and refreshing a catalog, and one spell
// lookup.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "LayoutCore/KeyLayoutDecoder.h"
#include "LayoutCore/LayoutCatalog.h"
#include "LayoutXkb/InMemoryLayoutSource.h"
#include "LayoutXkb/XkbLayoutDecoder.h"
#include "SpellLexicon/SystemSpellLexicon.h"

using namespace morvelt;

namespace {

// Only ids that decode may be passed, as the result is dereferenced without a test.
layout::LayoutTable table(const char* id) { return *xkb::decodeInputSource(id); }

// Returns a new source on each call, with US as the current layout, so a benchmark that switches
// the layout does not change what another one starts from.
std::shared_ptr<xkb::InMemoryLayoutSource> threeLayouts() {
  return std::make_shared<xkb::InMemoryLayoutSource>(
      std::vector<layout::InstalledLayout>{
          xkb::InMemoryLayoutSource::installed(table("com.apple.keylayout.US")),
          xkb::InMemoryLayoutSource::installed(table("com.apple.keylayout.Ukrainian-PC")),
          xkb::InMemoryLayoutSource::installed(table("com.apple.keylayout.RussianWin"))},
      "com.apple.keylayout.US");
}

void CompileAndDecodeXkbLayout(benchmark::State& state) {
  const xkb::XkbLayoutName ua{"ua", ""};
  for (auto _ : state) benchmark::DoNotOptimize(xkb::decodeLayout(ua));
}
BENCHMARK(CompileAndDecodeXkbLayout)->Unit(benchmark::kMillisecond);

void DecodeCompiledGroup(benchmark::State& state) {
  const std::vector<xkb::XkbLayoutName> names{{"us", ""}, {"ua", ""}, {"ru", ""}};
  const auto keymap = xkb::XkbKeymap::compile(names);
  // Groups count from 0 in the order of names, so 1 is ua. Reordering names means changing this
  // index and the "ua" beside it.
  for (auto _ : state) benchmark::DoNotOptimize(xkb::decodeGroup(*keymap, 1, "ua", 41));
}
BENCHMARK(DecodeCompiledGroup)->Unit(benchmark::kMicrosecond);

void DecodeKeyLayoutData(benchmark::State& state) {
  // The data is encoded once from a decoded table, so the loop times only the way back.
  const auto data = layout::KeyLayoutDecoder::encode(table("com.apple.keylayout.Ukrainian-PC"));
  for (auto _ : state) benchmark::DoNotOptimize(layout::KeyLayoutDecoder::decode(data, "ua", 41));
}
BENCHMARK(DecodeKeyLayoutData)->Unit(benchmark::kMicrosecond);

void CatalogRebuildUnchanged(benchmark::State& state) {
  // The catalog is rebuilt once before timing. The source then stays the same, so the timed
  // rebuilds find nothing new.
  layout::LayoutCatalog catalog(threeLayouts());
  (void)catalog.rebuild();
  for (auto _ : state) benchmark::DoNotOptimize(catalog.rebuild());
}
BENCHMARK(CatalogRebuildUnchanged)->Unit(benchmark::kMicrosecond);

void CatalogRefreshActiveLayout(benchmark::State& state) {
  const auto source = threeLayouts();
  layout::LayoutCatalog catalog(source);
  (void)catalog.rebuild();
  // The source starts on US, so the first pass must switch to Ukrainian-PC, the second back to US,
  // and so on. Each refresh then meets a changed layout. The time includes the setCurrent call.
  bool flip = false;
  for (auto _ : state) {
    source->setCurrent(flip ? "com.apple.keylayout.US" : "com.apple.keylayout.Ukrainian-PC");
    flip = !flip;
    benchmark::DoNotOptimize(catalog.refreshActiveLayout());
  }
}
BENCHMARK(CatalogRefreshActiveLayout)->Unit(benchmark::kMicrosecond);

void SpellLookup(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count, and a
  // static is still built only once, outside the loop.
  static const spell::SystemSpellLexicon lexicon;
  for (auto _ : state) benchmark::DoNotOptimize(lexicon.isKnownWord("привіт", layout::LanguageTag::uk));
}
BENCHMARK(SpellLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
