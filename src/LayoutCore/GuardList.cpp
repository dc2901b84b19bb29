#include "LayoutCore/GuardList.h"

#include <vector>

#include "LayoutCore/Apostrophe.h"
#include "LayoutCore/ScriptGate.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::layout {
namespace {

bool isControlScalar(char32_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isNumberCharacter(std::string_view character) noexcept {
  const auto first = unicode::firstScalar(character);
  return first && unicode::isNumeric(*first);
}

bool isSingleScalar(std::string_view character) noexcept {
  std::size_t pos = 0;
  (void)unicode::decodeNext(character, pos);
  return pos == character.size();
}

bool isLowercaseCharacter(std::string_view character) {
  if (character.empty()) return false;
  if (isSingleScalar(character)) return unicode::isLowercase(*unicode::firstScalar(character));
  return unicode::lowercased(character) == character && unicode::uppercased(character) != character;
}

bool isUppercaseCharacter(std::string_view character) {
  if (character.empty()) return false;
  if (isSingleScalar(character)) return unicode::isUppercase(*unicode::firstScalar(character));
  return unicode::uppercased(character) == character && unicode::lowercased(character) != character;
}

bool sameCharacter(std::string_view a, std::string_view b) { return unicode::canonicallyEqual(a, b); }

bool startsWithLowercaseWww(std::string_view text) noexcept {
  if (text.size() < 4) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (text[i] != 'w' && text[i] != 'W') return false;
  }
  return text[3] == '.';
}

bool looksLikePath(std::string_view text, const std::vector<std::string_view>& chars, const CharacterSet& word) {
  for (std::string_view prefix : {"/", "~/", "./", "../", "\\\\"}) {
    if (text.starts_with(prefix)) return true;
  }
  for (std::size_t i = 1; i + 1 < chars.size(); ++i) {
    const std::string_view c = chars[i];
    if ((c == "/" || c == "\\") && !word.contains(c)) return true;
  }
  return false;
}

bool looksLikeIdentifier(const std::vector<std::string_view>& chars) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == "_") return true;
    if (i + 1 < chars.size() && isLowercaseCharacter(chars[i]) && isUppercaseCharacter(chars[i + 1])) return true;
  }
  return false;
}

}  // namespace

std::optional<GuardReason> guardReason(std::uint8_t raw) noexcept {
  for (GuardReason reason : allGuardReasons) {
    if (rawValue(reason) == raw) return reason;
  }
  return std::nullopt;
}

std::string_view name(GuardReason reason) noexcept {
  switch (reason) {
    case GuardReason::controlChar: return "controlChar";
    case GuardReason::url: return "url";
    case GuardReason::emailOrMention: return "emailOrMention";
    case GuardReason::path: return "path";
    case GuardReason::digits: return "digits";
    case GuardReason::identifier: return "identifier";
    case GuardReason::tooShort: return "tooShort";
    case GuardReason::allCaps: return "allCaps";
    case GuardReason::mixedScript: return "mixedScript";
    case GuardReason::notWordLike: return "notWordLike";
    case GuardReason::repeated: return "repeated";
    case GuardReason::userException: return "userException";
    case GuardReason::lexiconVeto: return "lexiconVeto";
  }
  return "";
}

std::optional<GuardReason> GuardList::check(std::string_view text) const {
  if (auto reason = checkSpan(text)) return reason;
  return checkToken(text);
}

std::optional<GuardReason> GuardList::checkSpan(std::string_view text) const { return checkSpan(text, wordCharacters); }

std::optional<GuardReason> GuardList::checkToken(std::string_view text) const {
  return checkToken(text, minimumLength, wordCharacters);
}

std::optional<GuardReason> GuardList::checkSpan(std::string_view text, const CharacterSet& wordCharacters) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (isControlScalar(unicode::decodeNext(text, pos))) return GuardReason::controlChar;
  }
  if (text.find("://") != std::string_view::npos || startsWithLowercaseWww(text)) return GuardReason::url;

  const std::vector<std::string_view> chars = unicode::graphemes(text);
  std::size_t ats = 0;
  for (std::string_view c : chars) {
    if (c == "@") ++ats;
  }
  if (ats == 1) return GuardReason::emailOrMention;
  if (looksLikePath(text, chars, wordCharacters)) return GuardReason::path;
  for (std::string_view c : chars) {
    if (isNumberCharacter(c)) return GuardReason::digits;
  }
  if (looksLikeIdentifier(chars)) return GuardReason::identifier;
  return std::nullopt;
}

std::optional<GuardReason> GuardList::checkToken(std::string_view text, std::int64_t minimumLength,
                                                 const CharacterSet& wordCharacters) {
  const std::vector<std::string_view> chars = unicode::graphemes(text);
  const auto count = static_cast<std::int64_t>(chars.size());
  if (count < minimumLength) return GuardReason::tooShort;

  // An acronym, also in the English plural ("APIs", "CPUs").
  const bool plural = count > 2 && chars.back() == "s";
  const std::int64_t acronymLength = plural ? count - 1 : count;
  if (acronymLength <= GuardList::maximumAcronymLength) {
    std::size_t letters = 0;
    bool lower = false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(acronymLength); ++i) {
      if (unicode::isLetter(chars[i])) ++letters;
      if (isLowercaseCharacter(chars[i])) lower = true;
    }
    if (letters >= 2 && !lower) return GuardReason::allCaps;
  }

  if (ScriptGate::script(text) == ScriptGate::Script::mixed) return GuardReason::mixedScript;

  bool anchored = false;
  for (std::string_view c : chars) {
    const bool letter = unicode::isLetter(c);
    const bool word = !letter && wordCharacters.contains(c);
    if (letter || word) {
      anchored = true;
      continue;
    }
    if (Apostrophe::isVariant(c) || c == "-" || c == "\u2011") continue;
    return GuardReason::notWordLike;
  }
  if (!anchored) return GuardReason::notWordLike;

  for (std::size_t i = 2; i < chars.size(); ++i) {
    if (sameCharacter(chars[i], chars[i - 1]) && sameCharacter(chars[i - 1], chars[i - 2])) {
      return GuardReason::repeated;
    }
  }
  return std::nullopt;
}

}  // namespace morvelt::layout
