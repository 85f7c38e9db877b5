#pragma once
// Read-only access to a block device node or an image file. There is no
// write operation at all: the descriptor is opened O_RDONLY.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rekovo {

class BlockDevice {
public:
    virtual ~BlockDevice() = default;
    // One positioned read of `count` bytes at byte `offset`. Returns 0 or an
    // errno value. Bytes past the end of the device read as zeros; a read
    // that meets the end brings sizeBytes() up to date, as a source may
    // shrink while it is read. Safe to call from several threads at once,
    // as the NTFS scan reads the $MFT and folder indexes on its workers.
    virtual int readAt(void* buffer, size_t count, uint64_t offset) = 0;
    // Size in bytes, as found at open or at the last read that met the end.
    virtual uint64_t sizeBytes() const = 0;
    // Tells the device that `count` bytes at `offset` will be read soon, so
    // that it may start reading them now; reads nothing into any buffer and
    // may do nothing at all. Safe from several threads, as readAt.
    virtual void willRead(uint64_t offset, size_t count) {
        static_cast<void>(offset);
        static_cast<void>(count);
    }
    // Whether the first bytes of the range (a page's worth at most) are in
    // the system's cache, so that reading them would not wait for the
    // medium; false when the device cannot tell.
    virtual bool inMemory(uint64_t offset, size_t count) {
        static_cast<void>(offset);
        static_cast<void>(count);
        return false;
    }
    // The medium's logical sector size in bytes; 0 when it does not tell
    // (an image file), so the volume's boot sector has to.
    virtual uint32_t logicalSectorSize() const { return 0; }
};

class FileBlockDevice : public BlockDevice {
public:
    // Opens `path` read-only; on failure returns null and sets *error to errno.
    static std::unique_ptr<FileBlockDevice> open(const std::string& path, int* error);
    // Takes over an already open descriptor (one UDisks2 passed, say). A
    // descriptor open for writing is refused (EROFS) and closed, as is any
    // that fails; *error then holds the errno.
    static std::unique_ptr<FileBlockDevice> adopt(int fd, int* error);
    ~FileBlockDevice() override;

    int readAt(void* buffer, size_t count, uint64_t offset) override;
    void willRead(uint64_t offset, size_t count) override;
    bool inMemory(uint64_t offset, size_t count) override;
    uint64_t sizeBytes() const override { return size_.load(std::memory_order_relaxed); }
    uint32_t logicalSectorSize() const override { return sectorSize_; }
    int descriptor() const { return fd_; }
    bool isBlockDevice() const { return sectorSize_ != 0; }

private:
    FileBlockDevice(int fd, uint64_t size, uint32_t sectorSize, size_t alignment)
        : fd_(fd), size_(size), sectorSize_(sectorSize), alignment_(alignment) {}
    int readPlain(void* buffer, size_t count, uint64_t offset);
    void refreshSize();
    int readAligned(void* buffer, size_t count, uint64_t offset);

    int fd_;
    // Read and refreshed by whichever thread reads; pread itself shares nothing.
    std::atomic<uint64_t> size_;
    uint32_t sectorSize_;  // BLKSSZGET of a block device, 0 for a file
    size_t alignment_;     // logical block size when opened with O_DIRECT, else 0
};

// A range of another device, read as a device of its own: a partition of a
// whole-disk image. Bytes past the range read as zeros, like past the end of
// any device.
class OffsetBlockDevice : public BlockDevice {
public:
    OffsetBlockDevice(std::unique_ptr<BlockDevice> whole, uint64_t offset, uint64_t size);

    int readAt(void* buffer, size_t count, uint64_t offset) override;
    void willRead(uint64_t offset, size_t count) override;
    bool inMemory(uint64_t offset, size_t count) override;
    uint64_t sizeBytes() const override { return size_; }
    uint32_t logicalSectorSize() const override { return whole_->logicalSectorSize(); }

private:
    std::unique_ptr<BlockDevice> whole_;
    uint64_t offset_;
    uint64_t size_;
};

}  // namespace rekovo
