#pragma once
// Names the cases of a table after their name field.

#include <gtest/gtest.h>

#include <string>

namespace kelo::test {

struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& param) const {
    return param.param.name;
  }
};

}  // namespace kelo::test
