#pragma once

namespace rekovo {

struct ItemNode;

// Last-access and last-write times of an open output file from the item's
// lastDate, at 00:00:00 UTC; a date that does not convert leaves them as they
// are. (Linux keeps no settable creation time; creationDate goes into the
// archive's timestamp field instead.) Failures are not reported.
void SetOutputFileTimes(int fd, const ItemNode& item);

}  // namespace rekovo
