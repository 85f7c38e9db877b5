#pragma once
// The UDisks2 service over D-Bus (sd-bus): what it says about the block
// devices, read without opening any of them, and a read-only descriptor of
// one a user may not open, after polkit's authorisation.
//
// The service lives on the system bus. REKOVO_UDISKS_BUS_ADDRESS, a D-Bus
// address, points the client at another bus instead: a test hook, so that
// tests talk to a fake service of their own and never to the machine's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rekovo {

constexpr const char* kUdisksBusVariable = "REKOVO_UDISKS_BUS_ADDRESS";

// One object of the service that has the Block interface, with what its
// Drive, Partition and PartitionTable interfaces add.
struct UdisksBlock {
    std::string objectPath;
    std::string device;  // e.g. /dev/sdb1
    std::vector<std::string> symlinks;
    uint64_t sizeBytes = 0;
    std::string idUsage, idType, idVersion, idLabel, idUuid;
    bool readOnly = false;
    bool hintIgnore = false;
    bool hintSystem = false;
    bool isPartition = false;
    uint32_t partitionNumber = 0;
    uint64_t partitionOffset = 0;   // bytes from the disk's start
    bool isContainer = false;       // an extended partition, which holds logical ones
    bool isPartitionTable = false;  // a whole disk that partitions hang below
    // Of the drive the block belongs to; empty for a loop device and the like.
    std::string drivePath, model, vendor, serial, connectionBus;
    bool removable = false;
    bool optical = false;
};

// Every block object the service lists, sorted by device; nullopt when the
// bus or the service cannot be reached.
std::optional<std::vector<UdisksBlock>> ReadUdisksBlocks();

// How asking the service for a descriptor ended.
enum class UdisksOpenStatus {
    Opened,
    Unavailable,    // no bus, or no UDisks2 on it
    UnknownDevice,  // the service lists no block device by that path
    Refused,        // polkit said no, or the user dismissed the request
    Failed,         // any other error; `message` holds the service's text
};

struct UdisksOpenResult {
    UdisksOpenStatus status = UdisksOpenStatus::Unavailable;
    int fd = -1;  // owned by the caller when Opened
    std::string message;
};

// Asks the service for a descriptor of the block device at `path`
// (Block.OpenDevice), read-only: mode "r", and only ever that. Interactive
// authorisation is allowed, so polkit's agent may ask for a password; the
// call waits for the answer.
UdisksOpenResult OpenThroughUdisks(const std::string& path);

// Something that lets polkit ask the user on this process's behalf while it
// lives (a text agent on a terminal). The command line sets it; the desktop
// has an agent of its own.
using AuthorisationAgent = std::function<std::shared_ptr<void>()>;
void SetAuthorisationAgent(AuthorisationAgent agent);

}  // namespace rekovo
