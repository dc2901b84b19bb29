#pragma once
// Unicode text helpers over UTF-8 strings, backed by ICU.
//
// A "character" throughout Morvelt is an extended grapheme cluster; texts are compared
// after canonical composition (NFC); lower-casing is the full, locale-independent mapping.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvelt::unicode {

// Decodes the scalar at `pos` and advances `pos`; malformed bytes give U+FFFD.
char32_t decodeNext(std::string_view text, std::size_t& pos) noexcept;
// Appends the UTF-8 form of a scalar.
void appendUtf8(std::string& out, char32_t scalar);
std::string fromScalar(char32_t scalar);
// The first scalar of a text, or nothing when it is empty.
std::optional<char32_t> firstScalar(std::string_view text) noexcept;
// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view text) noexcept;

// Extended grapheme clusters.
std::size_t graphemeCount(std::string_view text);
std::vector<std::string_view> graphemes(std::string_view text);
// Calls `visit` with each cluster in order; stops early when it returns false.
void forEachGrapheme(std::string_view text, const std::function<bool(std::string_view)>& visit);
// Byte offset after the first `count` clusters (or the text's size).
std::size_t graphemePrefixBytes(std::string_view text, std::size_t count);

// Normalisation and case.
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);
bool isNFC(std::string_view text);
bool canonicallyEqual(std::string_view a, std::string_view b);
// The last `count` characters of a text (all of it when it has fewer).
std::string_view graphemeSuffix(std::string_view text, std::size_t count);
// Whether `text` ends with the characters of `suffix`, compared as canonically equal texts.
bool canonicallyEndsWith(std::string_view text, std::string_view suffix);
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Scalar properties.
bool isAlphabetic(char32_t scalar) noexcept;
bool isWhitespace(char32_t scalar) noexcept;
bool isUppercase(char32_t scalar) noexcept;
bool isLowercase(char32_t scalar) noexcept;
bool isDigit(char32_t scalar) noexcept;  // decimal digit (numeric type decimal)

// The text without white space (line breaks included) at either end.
std::string_view trimmed(std::string_view text);
// Any Unicode numeric type: decimal digits of any script, fractions, numerals.
bool isNumeric(char32_t scalar) noexcept;
// General category of punctuation (Pc Pd Ps Pe Pi Pf Po) or symbol (Sm Sc Sk So).
bool isPunctuationOrSymbol(char32_t scalar) noexcept;
// A letter is a character whose first scalar has the Alphabetic property.
bool isLetter(std::string_view character) noexcept;

// UTF-16 views of a text, for offsets exchanged with other applications.
std::u16string toUtf16(std::string_view text);
std::string toUtf8(std::u16string_view text);
std::size_t utf16Length(std::string_view text) noexcept;
// The byte offset where the first `units` UTF-16 units of a text end (the text's size when it
// has fewer); a count that ends inside a surrogate pair takes the whole scalar.
std::size_t utf8Offset(std::string_view text, std::size_t units) noexcept;

}  // namespace morvelt::unicode
