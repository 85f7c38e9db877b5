#pragma once
// Command-line arguments after the command word.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace rekovo::cli {

enum ExitCode { EXIT_DONE = 0, EXIT_STOPPED = 1, EXIT_USAGE = 2, EXIT_SOURCE = 3 };

struct Arguments {
    std::vector<std::string> positional;
    std::set<std::string> flags;                              // e.g. "--deleted"
    std::map<std::string, std::vector<std::string>> values;  // e.g. "--select" -> patterns

    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    // The last value given for an option, or `fallback`.
    std::string value(const std::string& option, const std::string& fallback = "") const;
    std::vector<std::string> all(const std::string& option) const;
};

// Parses argv[first..]; options may come anywhere. False with a problem text
// for an unknown option or a missing value.
bool ParseArguments(int argc, char** argv, int first, Arguments& args, std::string& problem);

}  // namespace rekovo::cli
