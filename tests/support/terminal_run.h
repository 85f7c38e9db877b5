#pragma once
// Running a command on a pseudo-terminal, as a person at a terminal runs it.

#include <string>

namespace rekovo::test {

struct TerminalRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr as the terminal received them
};

// Runs `command` through sh with stdin, stdout and stderr on a new
// pseudo-terminal. When `prompt` is given, `typed` is written to the
// terminal once the output holds it ("\x03" is Ctrl-C).
TerminalRun RunOnTerminal(const std::string& command, const std::string& prompt = "",
                          const std::string& typed = "");

}  // namespace rekovo::test
