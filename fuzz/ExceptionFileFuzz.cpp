// The legacy exceptions file ("exceptions.json"): loading any text, and asking and teaching
// the index made of what loads.

#include "FuzzInput.h"
#include "LayoutCore/ExceptionIndex.h"
#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/ExceptionStore.h"

using namespace morvelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::MemoryFile file(fuzz::text(data, size));
  layout::FileExceptionStore store(file.path());
  auto rows = store.load();
  if (!rows) {
    (void)rows.error().describe();
    return 0;
  }
  layout::ExceptionIndex index;
  index.reload(*rows);
  for (const auto& row : *rows) {
    const auto key = layout::ExceptionKey::fromString(row.sampleText.value_or("ghbdsn"));
    if (!key) continue;
    (void)index.isHardSkipped(*key, row.scope);
    (void)index.bias(*key, row.scope);
    (void)index.recordUndo(*key, row.scope, row.updatedAt);
    index.accepted(std::span(&*key, 1), row.scope, row.updatedAt);
  }
  return 0;
}
