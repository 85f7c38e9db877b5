/*
 * Writes to stdout until the first failure, whose errno it keeps in one file-wide value that later
 * prints and the final flush consult.
 */
#include "cli/stdout_text.h"

#include <cerrno>
#include <cstdio>

namespace rekovo::cli {
namespace {

int failure = 0;

}  // namespace

void Print(std::string_view text) {
    if (failure) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        failure = errno ? errno : EIO;
}

int StdoutFailure() {
    errno = 0;
    if (!failure && std::fflush(stdout) != 0) failure = errno ? errno : EIO;
    return failure;
}

}  // namespace rekovo::cli
