/*
 * Turns the items on a pasteboard into one captured content: representations to store, a joined
 * text, a preview, a thumbnail and a kind. For each item the offered types are filtered, one
 * winner is chosen per family (image, rich text, plain text, file), and only the winners and a few
 * extra types are read. The text of an item is then taken from what was read, by falling back from
 * plain text through rich text to addresses. Flags and texts gathered over all items settle the
 * kind and the joined text at the end.
 */
#include "ClipCore/RepresentationSelector.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "ClipCore/ImagePipeline.h"
#include "ClipCore/TextNormalizer.h"
#include "ClipCore/UniformType.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::clip {
namespace {

using ReadMap = std::vector<std::pair<std::string, Bytes>>;

// The pointer leads into `read` and holds only while that list is unchanged; null means the type
// was not asked for or gave no data.
const Bytes* find(const ReadMap& read, std::string_view type) {
  for (const auto& [t, bytes] : read) {
    if (t == type) return &bytes;
  }
  return nullptr;
}

// Text fit for the content hash, the preview, the search text and the secret scan: valid
// UTF-8 without NUL, which would cut it short in C strings and the database's text functions.
bool isStorableText(std::string_view text) noexcept {
  return text.find('\0') == std::string_view::npos && unicode::isValidUtf8(text);
}

std::optional<std::string> utf8(const Bytes& bytes) {
  std::string text(bytes.begin(), bytes.end());
  if (!isStorableText(text)) return std::nullopt;
  return text;
}

template <class Range>
bool contains(const Range& range, std::string_view value) {
  return std::find(range.begin(), range.end(), value) != range.end();
}

// A URL as far as the clipboard needs one: a scheme, then no white space or control
// characters anywhere.
struct ParsedURL {
  std::string scheme;
  std::vector<std::string> components;  // the path's components, percent-decoded
  bool hasPath = false;
};

std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      // Both digits are checked before `std::stoi` sees them, as it throws on text that is no
      // number. "%41" passes and gives "A"; "%4" at the end of the text fails the whole decoding.
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        return std::nullopt;
      }
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::optional<ParsedURL> parseURL(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return std::nullopt;
  }
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  ParsedURL url;
  url.scheme = std::string(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  if (rest.starts_with("//")) {
    const auto slash = rest.find('/', 2);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  }
  // Query and fragment are cut off before decoding, so an escaped "%3F" in a file name stays part
  // of the name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  url.hasPath = !rest.empty();
  std::size_t start = 0;
  while (start <= rest.size()) {
    auto end = rest.find('/', start);
    if (end == std::string_view::npos) end = rest.size();
    // Empty components are skipped: "/a//b/" gives "a" and "b". Splitting comes before decoding,
    // so an escaped slash does not split a component.
    if (end > start) {
      auto component = percentDecoded(rest.substr(start, end - start));
      if (!component) return std::nullopt;
      url.components.push_back(std::move(*component));
    }
    start = end + 1;
  }
  return url;
}

}  // namespace

RepresentationSelector::RepresentationSelector(const RichTextDecoding& decoder, Bookmarker bookmark)
    : decoder_(decoder), bookmark_(std::move(bookmark)) {
  // Without a bookmarker given, a file's bookmark is the JSON that `fileReference` builds.
  if (!bookmark_) bookmark_ = [](std::string_view url) { return fileReference(url); };
}

std::vector<std::string> RepresentationSelector::candidates(const std::vector<std::string>& types) {
  std::vector<std::string> kept;
  for (const auto& type : types) {
    if (contains(dropExact, type)) continue;
    if (std::any_of(dropPrefixes.begin(), dropPrefixes.end(),
                    [&](std::string_view prefix) { return type.starts_with(prefix); })) {
      continue;
    }
    kept.push_back(type);
  }
  // Looks at all the offered types, not at `kept`, because the filter above may already have
  // removed some. Only the full set counts; if one link type is missing, the others stay.
  const bool wordLinks = std::all_of(wordLinkTypes.begin(), wordLinkTypes.end(),
                                     [&](std::string_view link) { return contains(types, link); });
  if (wordLinks) {
    std::erase_if(kept, [](const std::string& type) { return contains(wordLinkTypes, type) || type == wordExtraDrop; });
  }
  return kept;
}

std::optional<std::string> RepresentationSelector::winner(std::span<const std::string_view> priority,
                                                          const std::vector<std::string>& candidates, bool isImage,
                                                          std::optional<std::string_view> conformingTo) {
  // The order of `priority` decides here, not the order in which the application offered its
  // types.
  for (auto wanted : priority) {
    if (contains(candidates, wanted)) return std::string(wanted);
  }
  // The fallback takes the first offered type that conforms to the target. An explicit
  // `conformingTo` goes ahead of the image target; with neither, only the listed types can win.
  std::optional<std::string_view> target = conformingTo;
  if (!target && isImage) target = UniformType::image;
  if (!target) return std::nullopt;
  for (const auto& candidate : candidates) {
    if (UniformType::conforms(candidate, *target)) return candidate;
  }
  return std::nullopt;
}

std::optional<Bytes> RepresentationSelector::fileReference(std::string_view fileURL) {
  auto url = parseURL(fileURL);
  if (!url || url->scheme != "file" || !url->hasPath) return std::nullopt;
  std::string path;
  for (const auto& component : url->components) path += "/" + component;
  if (path.empty()) path = "/";
  // A NUL would name another file; a path that is not UTF-8 cannot be written as JSON.
  if (!isStorableText(path)) return std::nullopt;
  // The file must exist now, or there is no reference. `stat` follows symbolic links, so device
  // and inode are those of the file linked to, while the path stays that of the link.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const nlohmann::json reference{{"path", path},
                                 {"device", static_cast<std::uint64_t>(info.st_dev)},
                                 {"inode", static_cast<std::uint64_t>(info.st_ino)}};
  const std::string text = reference.dump();
  return Bytes(text.begin(), text.end());
}

std::optional<std::string> RepresentationSelector::fileText(std::string_view fileURL) {
  auto url = parseURL(fileURL);
  if (!url) return std::nullopt;
  const auto& parts = url->components;
  // Percent escapes may spell any bytes: an address whose names are not text gives none.
  if (!std::all_of(parts.begin(), parts.end(), [](const std::string& part) { return isStorableText(part); })) {
    return std::nullopt;
  }
  if (parts.empty()) return std::string("/");
  std::string text = parts.back();
  // The parent of a top-level entry is the root, named "/".
  const std::string parent = parts.size() >= 2 ? parts[parts.size() - 2] : std::string(url->hasPath ? "/" : "");
  if (!parent.empty()) text += " " + parent;
  return text;
}

std::optional<std::string> RepresentationSelector::canonicalText(const ReadMap& read,
                                                                 const std::optional<std::string>& plain) const {
  // Every source's text is checked alike: a decoder's too.
  const auto usable = [](const std::optional<std::string>& text) {
    return text && !text->empty() && isStorableText(*text);
  };
  // Sources are tried in turn, and one that is absent, empty or not storable gives way to the
  // next. Only types in `read` can be found, so a rich type that was not chosen for reading plays
  // no part.
  if (plain) {
    if (const Bytes* bytes = find(read, *plain)) {
      if (auto text = utf8(*bytes); usable(text)) return text;
    }
  }
  if (const Bytes* rtf = find(read, "public.rtf")) {
    if (auto text = decoder_.plainText(*rtf, false); usable(text)) return text;
  }
  if (const Bytes* rtfd = find(read, "com.apple.flat-rtfd")) {
    if (auto text = decoder_.plainText(*rtfd, true); usable(text)) return text;
  }
  // HTML above the limit is not decoded for its text; `select` can still store its bytes.
  if (const Bytes* html = find(read, "public.html"); html && static_cast<std::int64_t>(html->size()) <= htmlLimit) {
    if (auto text = decoder_.plainTextOfHTML(*html); usable(text)) return text;
  }
  if (const Bytes* file = find(read, "public.file-url")) {
    if (auto address = utf8(*file)) {
      if (auto text = fileText(*address)) return text;
    }
  }
  if (const Bytes* address = find(read, urlType)) {
    if (auto text = utf8(*address)) return text;
  }
  return std::nullopt;
}

// Judges by type names alone and reads no data, so `select` may still return nothing after a true
// answer, when the data turns out to be absent.
bool RepresentationSelector::offersWantedType(const PasteboardItemList& items) {
  return std::any_of(items.begin(), items.end(), [](const auto& item) {
    const auto kept = candidates(item->types());
    if (winner(imagePriority, kept, true, std::nullopt) || winner(richTextPriority, kept, false, std::nullopt) ||
        winner(plainPriority, kept, false, UniformType::plainText) || winner(filePriority, kept, false, std::nullopt)) {
      return true;
    }
    return std::any_of(kept.begin(), kept.end(), [](const std::string& type) {
      return type == urlType || type == colorType || type == promiseType;
    });
  });
}

std::optional<CapturedContent> RepresentationSelector::select(const PasteboardItemList& items) const {
  std::vector<CapturedRep> reps;
  std::vector<std::string> texts;
  std::optional<Bytes> thumbnail;
  std::optional<std::string> originalImageUTI;
  std::optional<std::string> sourceURL;
  bool image = false, rich = false, file = false, address = false, color = false, promise = false;

  // The first image that yields a thumbnail supplies it; a failed attempt leaves the place open
  // for a later image.
  auto tryThumbnail = [&](const Bytes& bytes) {
    if (thumbnail) return;
    if (auto made = ImagePipeline::thumbnailHEIC(bytes, ImagePipeline::thumbnailPixels,
                                                 ImagePipeline::thumbnailQuality)) {
      thumbnail = std::move(made.value());
    }
  };

  std::size_t textBytes = 0;
  for (std::size_t position = 0; position < items.size(); ++position) {
    const auto& item = *items[position];
    const auto i = static_cast<std::int64_t>(position);
    // Past the limit an item gives only its text, and only while the text has room.
    const bool represented = position < itemLimit;
    // The total is checked before an item is read, so one long text can carry it past the limit;
    // the cap after the loop trims the joined text.
    if (!represented && textBytes > static_cast<std::size_t>(textCapBytes)) break;
    const auto kept = candidates(item.types());
    const auto imageWinner = represented ? winner(imagePriority, kept, true, std::nullopt) : std::nullopt;
    const auto richWinner = winner(richTextPriority, kept, false, std::nullopt);
    const auto plainWinner = winner(plainPriority, kept, false, UniformType::plainText);
    const auto fileWinner = winner(filePriority, kept, false, std::nullopt);

    std::vector<std::string> wanted;
    // A type may win in more than one family; listing it once keeps its data from being requested
    // twice.
    for (const auto* w : {&imageWinner, &richWinner, &plainWinner, &fileWinner}) {
      if (*w && !contains(wanted, **w)) wanted.push_back(**w);
    }
    for (auto extra : {urlType, colorType, promiseType, chromiumSourceURL}) {
      if (!represented && extra != urlType) continue;
      if (contains(kept, extra) && !contains(wanted, extra)) wanted.emplace_back(extra);
    }
    ReadMap read;
    for (const auto& type : wanted) {
      // A type that is offered but gives no data is left out, which is why each winner is looked
      // up again below before it counts.
      if (auto bytes = item.data(type)) read.emplace_back(type, std::move(*bytes));
    }
    if (!represented) {
      if (auto text = canonicalText(read, plainWinner)) {
        // The extra byte stands for the line break put between texts: "ab" and "c" count as 3 + 2,
        // and join to the 4 bytes of "ab\nc".
        textBytes += text->size() + 1;
        texts.push_back(std::move(*text));
      }
      continue;
    }

    if (imageWinner) {
      if (const Bytes* bytes = find(read, *imageWinner)) {
        bool stored = false;
        // TIFF is stored as PNG, with its first type remembered. If the conversion fails, the
        // block below keeps the TIFF bytes as they are and tries the thumbnail on its own.
        if (*imageWinner == "public.tiff") {
          auto converted = ImagePipeline::canonicalPNGWithThumbnail(
              *bytes, *imageWinner, !thumbnail, ImagePipeline::thumbnailPixels, ImagePipeline::thumbnailQuality);
          if (converted.png) {
            if (!thumbnail && converted.thumbnail) thumbnail = std::move(converted.thumbnail);
            reps.push_back({"public.png", i, std::move(converted.png.value())});
            originalImageUTI = "public.tiff";
            stored = true;
          }
        }
        if (!stored) {
          reps.push_back({*imageWinner, i, *bytes});
          tryThumbnail(*bytes);
        }
        image = true;
      }
    }
    if (richWinner) {
      if (const Bytes* bytes = find(read, *richWinner)) {
        reps.push_back({*richWinner, i, *bytes});
        rich = true;
      }
    }
    if (plainWinner) {
      if (const Bytes* bytes = find(read, *plainWinner)) reps.push_back({*plainWinner, i, *bytes});
    }
    if (fileWinner) {
      if (const Bytes* bytes = find(read, *fileWinner)) {
        reps.push_back({*fileWinner, i, *bytes});
        file = true;
        // The bookmark goes in beside the file address under the same item index. Without one the
        // address is still stored; `PasteboardWriter::groups` leaves bookmarks out when writing
        // back.
        if (auto text = utf8(*bytes); text && parseURL(*text)) {
          if (auto bookmark = bookmark_(*text)) reps.push_back({std::string(bookmarkType), i, std::move(*bookmark)});
        }
      }
    }
    if (const Bytes* bytes = find(read, urlType)) {
      reps.push_back({std::string(urlType), i, *bytes});
      address = true;
    }
    // The first source address that is valid text is kept. It adds no representation, so an item
    // with nothing else to store does not make a content.
    if (const Bytes* bytes = find(read, chromiumSourceURL); bytes && !sourceURL) sourceURL = utf8(*bytes);
    if (const Bytes* bytes = find(read, colorType)) {
      reps.push_back({std::string(colorType), i, *bytes});
      color = true;
    }
    if (const Bytes* bytes = find(read, promiseType)) {
      reps.push_back({std::string(promiseType), i, *bytes});
      promise = true;
    }
    if (auto text = canonicalText(read, plainWinner)) {
      textBytes += text->size() + 1;
      texts.push_back(std::move(*text));
    }
  }

  if (reps.empty()) return std::nullopt;

  std::optional<std::string> canonical;
  if (!texts.empty()) {
    std::string joined;
    for (std::size_t t = 0; t < texts.size(); ++t) {
      if (t > 0) joined.push_back('\n');
      joined += texts[t];
    }
    // The preview is made from the capped text, so it never shows anything the stored text lacks.
    canonical = TextNormalizer::cap(joined, textCapBytes);
  }
  std::optional<std::string> preview;
  if (canonical) preview = TextNormalizer::preview(*canonical, previewLimit);

  // The flags cover all the items, and the first match wins: a single image among several links
  // makes the whole content an image.
  ClipKind kind = ClipKind::text;
  if (image) kind = ClipKind::image;
  else if (file) kind = ClipKind::fileURL;
  else if (promise) kind = ClipKind::filePromise;
  else if (color) kind = ClipKind::color;
  else if (address) kind = ClipKind::url;
  else if (!rich) kind = ClipKind::text;
  else {
    const auto has = [&](std::string_view type) {
      return std::any_of(reps.begin(), reps.end(), [&](const CapturedRep& r) { return r.uti == type; });
    };
    // RTF in any item outranks HTML in another.
    if (has("public.rtf") || has("com.apple.flat-rtfd")) kind = ClipKind::rtf;
    else if (has("public.html")) kind = ClipKind::html;
    else kind = ClipKind::text;
  }

  // Counts what is stored: the PNG for a converted TIFF, and no bookmarks, which are made here and
  // not copied. The sum must come before the return, which moves `reps` away.
  std::int64_t byteSize = 0;
  for (const auto& rep : reps) {
    if (rep.uti != bookmarkType) byteSize += static_cast<std::int64_t>(rep.data.size());
  }
  return CapturedContent(kind, std::move(reps), std::move(canonical), std::move(preview), std::move(thumbnail),
                         byteSize, std::move(originalImageUTI), std::move(sourceURL));
}

}  // namespace morvelt::clip
