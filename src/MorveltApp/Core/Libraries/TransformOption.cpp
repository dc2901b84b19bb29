#include "MorveltApp/Core/Libraries/TransformOption.h"

#include <ostream>

namespace morvelt::app {

bool sameOutcome(const std::optional<TransformOutcome>& a, const std::optional<TransformOutcome>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->ok() != b->ok()) return false;
  return a->ok() ? a->value() == b->value() : a->error() == b->error();
}

bool operator==(const TransformOption& a, const TransformOption& b) {
  return a.chain == b.chain && a.title == b.title && a.subtitle == b.subtitle && a.enabled == b.enabled &&
         sameOutcome(a.result, b.result) && a.mergeSeparator == b.mergeSeparator;
}

void PrintTo(const TransformOption& option, std::ostream* out) {
  *out << "{title: \"" << option.title << "\", subtitle: ";
  if (option.subtitle) {
    *out << '"' << *option.subtitle << '"';
  } else {
    *out << "none";
  }
  *out << ", enabled: " << (option.enabled ? "yes" : "no") << ", result: ";
  if (!option.result) {
    *out << "none";
  } else if (option.result->ok()) {
    *out << '"' << option.result->value() << '"';
  } else {
    transform::PrintTo(option.result->error(), out);
  }
  *out << "}";
}

}  // namespace morvelt::app
