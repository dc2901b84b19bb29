#pragma once
// One bound parameter or one read column of the database layer.

#include <concepts>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace morvelt::clip {

using Bytes = std::vector<std::uint8_t>;

class SQLValue {
 public:
  // The cases, in their order: int (64-bit integer), real, text (UTF-8), blob, null.
  enum class Kind : std::uint8_t { integer, real, text, blob, null };

  SQLValue() = default;  // null

  static SQLValue integer(std::int64_t v) { return SQLValue(Storage(std::in_place_index<0>, v)); }
  static SQLValue real(double v) { return SQLValue(Storage(std::in_place_index<1>, v)); }
  static SQLValue text(std::string v) { return SQLValue(Storage(std::in_place_index<2>, std::move(v))); }
  static SQLValue blob(Bytes v) { return SQLValue(Storage(std::in_place_index<3>, std::move(v))); }
  static SQLValue null() { return SQLValue(); }

  // Literals and optionals, as the stores write them: text, integers (a Boolean is 1 or 0),
  // reals, bytes; an absent optional is null. Unsigned 64-bit values are refused here: store
  // their bits explicitly (`static_cast<std::int64_t>`), so no hash is converted by accident.
  SQLValue(const char* v) : SQLValue(text(v)) {}                    // NOLINT: implicit by design
  SQLValue(std::string v) : SQLValue(text(std::move(v))) {}         // NOLINT
  SQLValue(std::string_view v) : SQLValue(text(std::string(v))) {}  // NOLINT
  SQLValue(Bytes v) : SQLValue(blob(std::move(v))) {}               // NOLINT
  SQLValue(double v) : SQLValue(real(v)) {}                         // NOLINT
  SQLValue(std::nullopt_t) {}                                       // NOLINT
  // clang-format off (the requires clause keeps a line of its own)
  template <std::integral T>
  requires(!std::is_same_v<T, char> && !(std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t))) SQLValue(T v)
      : SQLValue(integer(static_cast<std::int64_t>(v))) {}  // NOLINT
  // clang-format on
  template <class T>
  SQLValue(const std::optional<T>& v) : SQLValue(v ? SQLValue(*v) : SQLValue()) {}  // NOLINT

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
  [[nodiscard]] bool isNull() const noexcept { return kind() == Kind::null; }

  // The integer of `int`; a real truncated toward zero (nothing when it is not finite or lies
  // outside the 64-bit range); nothing for text, blob and null.
  [[nodiscard]] std::optional<std::int64_t> intValue() const noexcept;
  // The real of `real`; an integer converted to floating point; nothing otherwise.
  [[nodiscard]] std::optional<double> doubleValue() const noexcept;
  // The text of `text` (no conversion from numbers); nothing otherwise.
  [[nodiscard]] std::optional<std::string> textValue() const;
  // The bytes of `blob`; nothing otherwise.
  [[nodiscard]] std::optional<Bytes> blobValue() const;

  // Borrowed views of the payload, for reading many rows without copies.
  [[nodiscard]] const std::string* textIf() const noexcept { return std::get_if<2>(&storage_); }
  [[nodiscard]] const Bytes* blobIf() const noexcept { return std::get_if<3>(&storage_); }

  friend bool operator==(const SQLValue&, const SQLValue&) = default;
  friend std::ostream& operator<<(std::ostream& os, const SQLValue& v);

 private:
  using Storage = std::variant<std::int64_t, double, std::string, Bytes, std::monostate>;
  explicit SQLValue(Storage s) : storage_(std::move(s)) {}
  Storage storage_{std::in_place_index<4>};
};

using SQLRow = std::vector<SQLValue>;

}  // namespace morvelt::clip
