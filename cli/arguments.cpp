#include "cli/arguments.h"

namespace rekovo::cli {
namespace {

const std::set<std::string> kFlags = {"--deleted", "--json", "--zip"};
const std::set<std::string> kValued = {"--to", "--found", "--select", "--exclude",
                                         "--on-collision", "--sector-size"};

}  // namespace

std::string Arguments::value(const std::string& option, const std::string& fallback) const {
    auto it = values.find(option);
    return it == values.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> Arguments::all(const std::string& option) const {
    auto it = values.find(option);
    return it == values.end() ? std::vector<std::string>{} : it->second;
}

bool ParseArguments(int argc, char** argv, int first, Arguments& args, std::string& problem) {
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        if (kFlags.count(arg)) {
            args.flags.insert(arg);
        } else if (kValued.count(arg)) {
            if (i + 1 >= argc) {
                problem = arg + " needs a value";
                return false;
            }
            args.values[arg].push_back(argv[++i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            problem = "unknown option " + arg;
            return false;
        } else {
            args.positional.push_back(arg);
        }
    }
    return true;
}

}  // namespace rekovo::cli
