#pragma once
// Everything the commands print on stdout goes through Print, so that a
// failed write (a full disk, a closed pipe) is noticed with its reason, however
// much was printed before it.

#include <string_view>

namespace rekovo::cli {

void Print(std::string_view text);

// 0 when every write so far and the final flush succeeded, else the errno of
// the first failure. Printing stops at the first failure.
int StdoutFailure();

}  // namespace rekovo::cli
