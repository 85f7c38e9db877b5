/*
 * Sorts the command-line words into positional arguments, flags and option values by the rules of
 * one command. The scan runs left to right and ends at the first problem with args partly filled,
 * so args is complete only after true.
 */
#include "cli/arguments.h"

namespace rekovo::cli {

std::string Arguments::value(const std::string& option, const std::string& fallback) const {
    auto it = values.find(option);
    // For an option given several times the last value counts; all() returns every one in the
    // order given.
    return it == values.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> Arguments::all(const std::string& option) const {
    auto it = values.find(option);
    return it == values.end() ? std::vector<std::string>{} : it->second;
}

namespace {

bool LooksLikeOption(const std::string& arg) {
    // A lone "-" is no option, so it can be a value or a positional argument, while "-5" is
    // refused as a value.
    return arg.size() > 1 && arg[0] == '-';
}

}  // namespace

bool ParseArguments(int argc, char** argv, int first, const OptionRules& rules, Arguments& args,
                    std::string& problem) {
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || !LooksLikeOption(arg)) {
            args.positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (rules.flags.count(arg)) {
            args.flags.insert(arg);
        } else if (rules.single.count(arg) || rules.repeated.count(arg)) {
            // A value that looks like an option is a forgotten value, not a name.
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1])) {
                problem = arg + " needs a value";
                return false;
            }
            std::vector<std::string>& given = args.values[arg];
            if (!given.empty() && rules.single.count(arg)) {
                problem = arg + " is given twice; it takes one value";
                return false;
            }
            // Takes the value's word too, so the loop does not see it again.
            given.push_back(argv[++i]);
        } else {
            problem = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

}  // namespace rekovo::cli
