#pragma once

#include "Platform/Base/Unicode.h"

namespace morvelt::transform::detail {

template <class Pred>
std::string_view trim(std::string_view text, Pred&& matches) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!matches(unicode::decodeNext(text, next))) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t previous = end;
    if (!matches(decodePrevious(text, previous))) break;
    end = previous;
  }
  return text.substr(start, end - start);
}

template <class Pred, class Visit>
void forEachPiece(std::string_view text, Pred&& isSeparator, Visit&& visit) {
  std::size_t pieceStart = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    const char32_t c = unicode::decodeNext(text, pos);
    if (isSeparator(c)) {
      visit(text.substr(pieceStart, at - pieceStart));
      pieceStart = pos;
    }
  }
  visit(text.substr(pieceStart));
}

template <class Visit>
void forEachLiteralPiece(std::string_view text, std::string_view separator, Visit&& visit) {
  if (separator.empty()) {
    visit(text);
    return;
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = text.find(separator, start);
    if (found == std::string_view::npos) break;
    visit(text.substr(start, found - start));
    start = found + separator.size();
  }
  visit(text.substr(start));
}

template <class Pred>
std::vector<std::string_view> cutAt(std::string_view text, Pred&& isSeparator) {
  std::vector<std::string_view> pieces;
  forEachPiece(text, isSeparator, [&](std::string_view piece) { pieces.push_back(piece); });
  return pieces;
}

}  // namespace morvelt::transform::detail
