// rekovo-cli: the command-line front end of the recovery engine.

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kUsage =
    "Usage:\n"
    "  rekovo-cli scan SOURCE [--deleted] [--json]   list every found item\n"
    "  rekovo-cli cat SOURCE PATH                    write one found file to stdout\n"
    "SOURCE is a partition device or a volume image. Raw devices need root.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::fprintf(stderr, "rekovo-cli: unknown command '%s'\n%s", argv[1], kUsage);
    return 2;
}
