// Names the rows of a table of cases after their labels, so a failing row says which case it is:
//
//   struct WidthCase { const char* label; int width; int expected; };
//   INSTANTIATE_TEST_SUITE_P(Widths, WidthTest, ::testing::ValuesIn(kWidthCases),
//                            testsupport::RowName());
//
// A test name holds only letters, digits and '_': every other run of characters in a label
// becomes one '_', and a '-' before a digit reads "minus" ("Int8 -1 read as Byte" ->
// "Int8_minus1_read_as_Byte").
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace testsupport {

std::string rowLabel(std::string_view label);

template <typename Row, typename = void>
struct HasLabel : std::false_type {};
template <typename Row>
struct HasLabel<Row, std::void_t<decltype(std::declval<Row>().label)>> : std::true_type {};

// The name generator of tables whose rows have a `label` member, else a `name` member.
struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    if constexpr (HasLabel<Row>::value)
      return rowLabel(info.param.label);
    else
      return rowLabel(info.param.name);
  }
};

}  // namespace testsupport
