/*
 * Counts the processors in this process's affinity mask, falling back to the hardware count, and
 * returns at least 1.
 */
#include "engine/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace rekovo {

unsigned UsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
}

}  // namespace rekovo
