#pragma once
// Closing brackets and quotes that an editor puts after the caret as their opening one is typed
// (KDE's editor as installed, code editors): the closer stays after the caret while the user types
// on between the two. A word corrected live whose opening bracket was a letter meant in the other
// layout ("ghbt[fkb" for "приехали") leaves such a closer behind it, and a replacement that types
// an opening quote (Shift+2 of the Russian layout: «"Добре,», or «"Добре".» with its closing one)
// gets a second one from the editor.
// These functions say how many characters after the caret are such closers; the text after the
// caret is counted in characters, each of them one UTF-16 unit.

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvelt::keytap::AutoClosers {

// Whether `text` holds an opener that editors close (an opening bracket, a straight quote or a
// backtick): only then can a closer of its stand after the caret.
constexpr bool mayClose(std::string_view text) noexcept {
  return text.find_first_of("([{\"'`") != std::string_view::npos;
}

// The character that closes `opener` as editors close it: ) ] } for ( [ {, a straight quote or
// backtick for itself; nothing for any other character.
std::optional<char32_t> closerOf(char32_t opener) noexcept;

// How many characters at the start of `after` (the text after the caret) are the closers of the
// openers typed in `typed` that the `replacement` does not keep, innermost first, as an editor that
// closes brackets as they are typed put them there.
std::int64_t strayAfterTyped(std::string_view typed, std::string_view replacement, std::string_view after);

// How many characters at the start of `now` (the text after the caret once `replacement` was
// typed) the editor added while it was typed: closers of the openers in `replacement`, at most
// one for each opener, also for an opener whose closer the replacement typed too (an editor need
// not step over it), with what stood after the caret before (`before`) whole right behind them.
// `now` is read further than `before` was, by at least the closers.
std::int64_t addedWhileTyping(std::string_view replacement, std::string_view before, std::string_view now);

}  // namespace morvelt::keytap::AutoClosers
