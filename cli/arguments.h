#pragma once
// Command-line arguments after the command word.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace rekovo::cli {

enum ExitCode { EXIT_DONE = 0, EXIT_STOPPED = 1, EXIT_USAGE = 2, EXIT_SOURCE = 3 };

// The options one command takes.
struct OptionRules {
    std::set<std::string> flags;     // e.g. "--deleted"
    std::set<std::string> single;    // take one value, given at most once: "--to"
    std::set<std::string> repeated;  // take one value, may be given again: "--select"
};

struct Arguments {
    std::vector<std::string> positional;
    std::set<std::string> flags;
    std::map<std::string, std::vector<std::string>> values;  // e.g. "--select" -> patterns

    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
    // The value given for an option, or `fallback`.
    std::string value(const std::string& option, const std::string& fallback = "") const;
    std::vector<std::string> all(const std::string& option) const;
};

// Parses argv[first..]; options may come anywhere, "--" ends them. False with
// a problem text for an option the command does not take, a missing value or
// a single-valued option given twice.
bool ParseArguments(int argc, char** argv, int first, const OptionRules& rules, Arguments& args,
                    std::string& problem);

}  // namespace rekovo::cli
