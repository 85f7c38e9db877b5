/*
 * Turns the item's FAT date into two equal timestamps and sets them through the open descriptor,
 * so no path is looked up.
 */
#include "output/file_times.h"

#include <sys/stat.h>

#include "engine/item_node.h"
#include "output/dos_time.h"

namespace rekovo {

void SetOutputFileTimes(int fd, const ItemNode& item) {
    int64_t seconds = 0;
    if (!DosDateToUnixTime(item.lastDate, seconds)) return;
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0},
                                {static_cast<time_t>(seconds), 0}};
    futimens(fd, times);
}

}  // namespace rekovo
