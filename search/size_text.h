#pragma once
// Size texts of the drive and disk lists.

#include <cstdint>
#include <string>

namespace rekovo {

// A mounted drive: whole kilobytes below 1 MiB, then MB below 1 GiB, then GB.
std::string MountedDriveSizeText(uint64_t bytes);
// A found drive: as above, with the kilobytes' fractions kept.
std::string FoundDriveSizeText(uint64_t bytes);
// A physical disk's label: "model (N.NN MB)" below 1 GB, else "model (N.NN GB)",
// in single precision.
std::string DiskLabel(const std::string& model, uint64_t bytes);

}  // namespace rekovo
