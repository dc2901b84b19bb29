#include "KeyTapCore/AutoClosers.h"

#include <algorithm>
#include <vector>

#include "Platform/Base/Unicode.h"

namespace morvelt::keytap::AutoClosers {
namespace {

bool isQuote(char32_t c) noexcept { return c == U'"' || c == U'\'' || c == U'`'; }

std::u32string scalars(std::string_view text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(unicode::decodeNext(text, pos));
  return out;
}

// The openers of a text left without their closer, outermost first.
std::u32string unclosed(std::string_view text) {
  std::u32string open;
  for (const char32_t c : scalars(text)) {
    if (isQuote(c)) {
      if (!open.empty() && open.back() == c) {
        open.pop_back();
      } else {
        open.push_back(c);
      }
    } else if (closerOf(c)) {
      open.push_back(c);
    } else if (!open.empty() && closerOf(open.back()) == c) {
      open.pop_back();
    }
  }
  return open;
}

}  // namespace

std::optional<char32_t> closerOf(char32_t opener) noexcept {
  switch (opener) {
    case U'(': return U')';
    case U'[': return U']';
    case U'{': return U'}';
    case U'"':
    case U'\'':
    case U'`': return opener;
    default: return std::nullopt;
  }
}

std::int64_t strayAfterTyped(std::string_view typed, std::string_view replacement, std::string_view after) {
  const std::u32string open = unclosed(typed);
  std::u32string kept = unclosed(replacement);
  const std::u32string next = scalars(after);
  std::int64_t count = 0;
  // Innermost first: the closer of an opener the replacement keeps belongs to it, and so do the
  // ones behind it.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (const auto k = kept.find(*it); k != std::u32string::npos) break;
    if (static_cast<std::size_t>(count) >= next.size() || next[static_cast<std::size_t>(count)] != *closerOf(*it)) {
      break;
    }
    ++count;
  }
  return count;
}

std::int64_t addedWhileTyping(std::string_view replacement, std::string_view before, std::string_view now) {
  // Each opener the replacement typed may have been closed by the editor, also one whose closer
  // the replacement typed after it: KDE's editor puts a quote typed over a selection (the word
  // the replacement takes) around it and then does not step over the closing quote typed later,
  // so «"Добре".» leaves one quote after the caret.
  std::u32string closable;
  for (const char32_t c : scalars(replacement)) {
    if (const auto closer = closerOf(c)) closable.push_back(*closer);
  }
  const std::u32string was = scalars(before);
  const std::u32string is = scalars(now);
  // The longest run of such closers, each for an opener of its own.
  std::size_t closers = 0;
  for (; closers < is.size(); ++closers) {
    const auto at = closable.find(is[closers]);
    if (at == std::u32string::npos) break;
    closable.erase(at, 1);
  }
  for (std::size_t k = closers;; --k) {
    // What stood after the caret follows them whole (the read after the typing reaches further).
    if (is.size() - k >= was.size() &&
        std::equal(was.begin(), was.end(), is.begin() + static_cast<std::ptrdiff_t>(k))) {
      return static_cast<std::int64_t>(k);
    }
    if (k == 0) break;
  }
  return 0;
}

}  // namespace morvelt::keytap::AutoClosers
