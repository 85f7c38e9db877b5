#pragma once
// Names parameterised cases after their `name` field.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace rekovo::test {

// A text made fit for a test name: what is not a letter or digit becomes '_'.
inline std::string CaseIdentifier(const std::string& text) {
    std::string id;
    for (char c : text) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

// Names cases that are strings after the string.
struct StringCaseName {
    std::string operator()(const testing::TestParamInfo<std::string>& c) const {
        return CaseIdentifier(c.param);
    }
};

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& c) const {
        return c.param.name;
    }
};

}  // namespace rekovo::test
