#include "engine/carve/carver.h"

namespace rekovo {

std::vector<CarvedFile> CarveUnclaimed(const VolumeReadFn&, const std::vector<ByteRange>&, uint32_t,
                                       const CarveControl&) {
    return {};
}

}  // namespace rekovo
