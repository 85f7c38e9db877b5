#pragma once
// The one process-wide state record the engine and the front ends share.
// There is one instance per process, owned by the front end's application
// object and passed by reference; tests build their own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "disk/block_device.h"
#include "engine/condition/cluster_set.h"
#include "engine/condition/cluster_use_table.h"
#include "engine/context/pause_gate.h"
#include "engine/item_tree.h"
#include "engine/listing_facts.h"
#include "engine/ntfs/run_list.h"
#include "engine/volume_info.h"

namespace rekovo {

class Frontend;
class ArchiveWriter;

// Bytes of a read's buffer that could not be read from the device and hold
// zeros instead.
struct ReadGap {
    size_t offset;
    size_t length;
};

struct RecoveryContext {
    RecoveryContext();
    RecoveryContext(const RecoveryContext&) = delete;
    RecoveryContext& operator=(const RecoveryContext&) = delete;
    ~RecoveryContext();

    // The engine's only way to a user; never null (a silent one by default).
    Frontend* frontend;

    // Drive and device.
    std::string partitionName;  // path of the device or image to open
    std::string fileSystemText;
    std::string sizeText;
    std::unique_ptr<BlockDevice> deviceHandle;  // the one open device, read-only
    // The device node or image file deviceHandle reads (for a partition of an
    // image, the image; for a found drive, the searched disk): what a save
    // must never write onto. "" while nothing is open.
    std::string sourcePath;
    VolumeInfo volume;
    std::vector<VolumeInfo> foundDrives;    // lost drives of the last search
    bool searchStopped = false;             // the user stopped that search
    std::vector<uint64_t> fatStartMarkers;  // sectors that look like a FAT's start

    // Found-item tree and scan.
    ItemTree itemTree;
    ItemNode* rootItem = nullptr;
    ItemIndex itemIndex;  // folders by key, while a scan runs
    RunList mftRunList;
    uint32_t mftRecordCount = 0;
    std::vector<uint32_t> clusterChain;  // FAT chain being read
    uint64_t filesVisited = 0;
    uint64_t filesFound = 0;
    ScanFacts scanFacts;  // how partial the tree is
    // Deleted files' condition (engine/condition): the volume's allocation
    // while a scan runs, and the cluster counts of every checked file.
    std::optional<ClusterSet> allocation;
    ClusterUseTable clusterUse;

    // Operation control (engine/context/operation.h). keepRunning is written
    // by the front end's thread while a worker reads it; a paused worker
    // waits in running() at the gate.
    std::atomic<uint32_t> keepRunning{0};
    PauseGate pauseGate;
    bool operationFailed = false;  // set by the worker when an error ended it
    // How the reader waits before the next sector after a busy device.
    std::function<void(unsigned milliseconds)> pause;
    // What the last ReadSectors could not read.
    std::vector<ReadGap> lastReadGaps;

    // Results browser.
    uint64_t totalFolderCount = 0;
    uint64_t totalFileCount = 0;
    uint64_t totalBytes = 0;
    uint64_t tickedFolderCount = 0;
    uint64_t tickedFileCount = 0;
    uint64_t tickedBytes = 0;
    std::unordered_set<const ItemNode*> foundItems;  // find hits shown so far

    // Saving options and save state.
    std::string destinationFolder;
    bool compressOutput = false;
    bool exclusionsOn = false;
    std::vector<std::u16string> excludedTypes;  // newest first
    uint64_t savedItemCount = 0;
    std::string currentOutputName;  // UTF-8, as written: at most 255 characters
    int currentOutputFile = -1;
    uint64_t currentFileBytes = 0;
    // Bytes of the current file written as zeros because the source could
    // not be read there; the caller resets it with currentFileBytes.
    uint64_t currentFileUnreadableBytes = 0;
    // The save cursor: the folder the walk writes into, as a descriptor (the
    // process's working folder is never changed), and its full path.
    int workingFolder = -1;
    std::string currentFolderPath;
    bool skipAllExisting = false;
    bool renameAllExisting = false;
    std::shared_ptr<ArchiveWriter> currentArchive;
    uint32_t archiveNumber = 1;
    uint64_t archiveBytes = 0;
    // Largest archive content and largest archivable file; tests lower it.
    uint64_t archiveLimit = 0xF3333333;

    // What the destination of a save is checked against.
    const std::string& guardedSource() const {
        return sourcePath.empty() ? partitionName : sourcePath;
    }

    // The worker's poll: blocks while the operation is paused.
    bool running() const {
        pauseGate.pass(keepRunning);
        return keepRunning.load(std::memory_order_relaxed) != 0;
    }
};

}  // namespace rekovo
