#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ClipCore/SQLValue.h"

namespace morvelt::clip {
namespace {

TEST(SQLValue, AccessorsConvertOnlyBetweenNumbers) {
  struct Row {
    const char* name;
    SQLValue value;
    std::optional<std::int64_t> intValue;
    std::optional<double> doubleValue;
    std::optional<std::string> textValue;
    bool isNull;
  };
  const double huge = 1e19;
  const std::vector<Row> rows = {
      {"int", SQLValue::integer(-7), -7, -7.0, std::nullopt, false},
      {"real truncates toward zero", SQLValue::real(-2.9), -2, -2.9, std::nullopt, false},
      {"real beyond 64 bits", SQLValue::real(huge), std::nullopt, huge, std::nullopt, false},
      {"real not finite", SQLValue::real(std::numeric_limits<double>::infinity()), std::nullopt,
       std::numeric_limits<double>::infinity(), std::nullopt, false},
      {"real at -2^63", SQLValue::real(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min(),
       -9223372036854775808.0, std::nullopt, false},
      {"text of digits", SQLValue::text("12"), std::nullopt, std::nullopt, "12", false},
      {"blob", SQLValue::blob({1}), std::nullopt, std::nullopt, std::nullopt, false},
      {"null", SQLValue::null(), std::nullopt, std::nullopt, std::nullopt, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.value.intValue(), row.intValue);
    EXPECT_EQ(row.value.doubleValue(), row.doubleValue);
    EXPECT_EQ(row.value.textValue(), row.textValue);
    EXPECT_EQ(row.value.isNull(), row.isNull);
  }
  EXPECT_EQ(SQLValue::blob({1, 2}).blobValue(), (Bytes{1, 2}));
}

TEST(SQLValue, InitialisersPickTheCaseTheStoresExpect) {
  EXPECT_EQ(SQLValue(true), SQLValue::integer(1));
  EXPECT_EQ(SQLValue(false), SQLValue::integer(0));
  EXPECT_EQ(SQLValue("x"), SQLValue::text("x"));
  EXPECT_EQ(SQLValue(std::optional<std::string>()), SQLValue::null());
  EXPECT_EQ(SQLValue(std::optional<Bytes>(Bytes{})), SQLValue::blob({}));
  EXPECT_EQ(SQLValue(std::optional<std::int64_t>(5)), SQLValue::integer(5));
  EXPECT_NE(SQLValue::integer(1), SQLValue::real(1.0));
  EXPECT_NE(SQLValue::blob({}), SQLValue::null());
}

}  // namespace
}  // namespace morvelt::clip
