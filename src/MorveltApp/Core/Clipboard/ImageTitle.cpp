/*
 * Turns a byte count into a localised label, in bytes below 1024 and in whole kilobytes from
 * there.
 */
#include "MorveltApp/Core/Clipboard/ImageTitle.h"

#include <algorithm>

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {

std::string ImageTitle::of(std::int64_t byteSize) {
  const std::int64_t bytes = std::max<std::int64_t>(byteSize, 0);
  if (bytes < 1024) return l10n::localizedFormat(textDomain, "image %lld B", {static_cast<long long>(bytes)});
  // Adding 1023 rounds up: 1024 bytes give 1 KB, 1025 give 2 KB.
  return l10n::localizedFormat(textDomain, "image %lld KB", {static_cast<long long>((bytes + 1023) / 1024)});
}

}  // namespace morvelt::app
