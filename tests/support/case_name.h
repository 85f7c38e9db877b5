#pragma once
// Names parameterised cases after their `name` field.

#include <gtest/gtest.h>

#include <string>

namespace rekovo::test {

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& c) const {
        return c.param.name;
    }
};

}  // namespace rekovo::test
