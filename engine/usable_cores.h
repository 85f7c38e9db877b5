#pragma once
// How many threads work that parallelises may use.

namespace rekovo {

// The cores this process may run on (its CPU affinity, as `taskset` sets
// it), not the machine's.
unsigned UsableCores();

}  // namespace rekovo
