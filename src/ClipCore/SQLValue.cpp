/*
 * Reads the variant behind SQLValue and prints it for diagnostics. The numeric getters convert
 * between integer and real, while the text and blob getters accept only their own case and return
 * a copy.
 */
#include "ClipCore/SQLValue.h"

#include <cmath>

namespace morvelt::clip {

// Truncation drops the fraction on both sides of zero: 2.9 gives 2 and -2.9 gives -2.
std::optional<std::int64_t> SQLValue::intValue() const noexcept {
  if (const auto* i = std::get_if<0>(&storage_)) return *i;
  if (const auto* d = std::get_if<1>(&storage_)) {
    // 2^63 is exactly representable; every double in [-2^63, 2^63) converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(*d)) return std::nullopt;
    const double t = std::trunc(*d);
    // This has to precede the cast, because converting an out-of-range double to an integer is
    // undefined behaviour.
    if (t < -limit || t >= limit) return std::nullopt;
    return static_cast<std::int64_t>(t);
  }
  return std::nullopt;
}

std::optional<double> SQLValue::doubleValue() const noexcept {
  if (const auto* d = std::get_if<1>(&storage_)) return *d;
  // Above 2^53 in magnitude, an integer may be rounded to the nearest double.
  if (const auto* i = std::get_if<0>(&storage_)) return static_cast<double>(*i);
  return std::nullopt;
}

std::optional<std::string> SQLValue::textValue() const {
  if (!std::holds_alternative<std::string>(storage_)) return std::nullopt;
  return std::get<std::string>(storage_);
}

std::optional<Bytes> SQLValue::blobValue() const {
  if (!std::holds_alternative<Bytes>(storage_)) return std::nullopt;
  return std::get<Bytes>(storage_);
}

std::ostream& operator<<(std::ostream& os, const SQLValue& v) {
  switch (v.kind()) {
    // The matched kind guarantees that the getter returns a value to dereference.
    case SQLValue::Kind::integer: return os << "int(" << *v.intValue() << ")";
    case SQLValue::Kind::real: return os << "real(" << *v.doubleValue() << ")";
    case SQLValue::Kind::text: return os << "text(\"" << v.textValue().value_or("") << "\")";
    case SQLValue::Kind::blob: return os << "blob(" << v.blobValue().value_or(Bytes{}).size() << " bytes)";
    case SQLValue::Kind::null: return os << "null";
  }
  return os;
}

}  // namespace morvelt::clip
