/*
 * Checks that RunCommand reports a failure anywhere in a pipeline, not just in its last command,
 * and still returns what was printed. It also checks that stderr is gathered from both sides of a
 * pipe.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"
#include "support/test_paths.h"

namespace rekovo {
namespace {

struct PipelineCase {
    const char* name;
    const char* command;
    int code;
    const char* out;
};

class RunCommandCases : public testing::TestWithParam<PipelineCase> {};

TEST_P(RunCommandCases, GivesTheCodeOfEveryCommandOfAPipeline) {
    const PipelineCase& c = GetParam();
    std::string out;
    EXPECT_EQ(test::RunCommand(c.command, &out), c.code);
    EXPECT_EQ(out, c.out);
}

// In MiddleCommandFails the last cat succeeds, so 3 can only come from the subshell before it.
INSTANTIATE_TEST_SUITE_P(
    Commands, RunCommandCases,
    testing::Values(PipelineCase{"Success", "printf ab | cat", 0, "ab"},
                    PipelineCase{"FirstCommandFails", "false | md5sum | cut -c1-3", 1, "d41\n"},
                    PipelineCase{"MiddleCommandFails", "echo x | (cat; exit 3) | cat", 3, "x\n"},
                    PipelineCase{"LastCommandFails", "echo x | false", 1, ""}),
    test::CaseName());

TEST(RunCommand, CollectsStderrOfEveryCommand) {
    std::string out, err;
    // The two sides run at once, so their order in stderr is not fixed and each word is looked for
    // separately.
    EXPECT_EQ(test::RunCommand("echo one >&2 | { echo two >&2; exit 4; }", &out, &err), 4);
    EXPECT_NE(err.find("one"), std::string::npos) << err;
    EXPECT_NE(err.find("two"), std::string::npos) << err;
}

}  // namespace
}  // namespace rekovo
