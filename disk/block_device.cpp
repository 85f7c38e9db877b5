#include "disk/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace rekovo {

std::unique_ptr<FileBlockDevice> FileBlockDevice::open(const std::string& path, int* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    return adopt(fd, error);
}

std::unique_ptr<FileBlockDevice> FileBlockDevice::adopt(int fd, int* error) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        *error = errno;
        ::close(fd);
        return nullptr;
    }
    // A descriptor handed over by another process must not be one that writes.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY) {
        ::close(fd);
        *error = flags < 0 ? errno : EROFS;
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        *error = EISDIR;
        return nullptr;
    }
    if (!S_ISBLK(info.st_mode)) {
        return std::unique_ptr<FileBlockDevice>(
            new FileBlockDevice(fd, static_cast<uint64_t>(info.st_size), 0, 0));
    }
    uint64_t size = 0;
    ioctl(fd, BLKGETSIZE64, &size);
    int blockSize = 0;
    if (ioctl(fd, BLKSSZGET, &blockSize) != 0 || blockSize <= 0) blockSize = 512;
    const auto sectorSize = static_cast<uint32_t>(blockSize);
    // Unbuffered reads, as a recovery tool should not fill the page cache with
    // a whole disk; buffered reads where O_DIRECT is refused. Set on the
    // descriptor itself, as one passed by UDisks2 cannot be opened again.
    if (fcntl(fd, F_SETFL, flags | O_DIRECT) != 0)
        return std::unique_ptr<FileBlockDevice>(new FileBlockDevice(fd, size, sectorSize, 0));
    return std::unique_ptr<FileBlockDevice>(new FileBlockDevice(fd, size, sectorSize, sectorSize));
}

FileBlockDevice::~FileBlockDevice() {
    ::close(fd_);
}

int FileBlockDevice::readAt(void* buffer, size_t count, uint64_t offset) {
    if (count == 0) return 0;
    if (alignment_ == 0) return readPlain(buffer, count, offset);
    return readAligned(buffer, count, offset);
}

// Reads through the page cache start the reads in the background; a device
// read with O_DIRECT bypasses that cache, so a hint would only fill it.
void FileBlockDevice::willRead(uint64_t offset, size_t count) {
    if (alignment_ != 0 || count == 0) return;
    posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(count), POSIX_FADV_WILLNEED);
}

// A read that must not wait (RWF_NOWAIT) succeeds only from the page cache.
bool FileBlockDevice::inMemory(uint64_t offset, size_t count) {
    if (alignment_ != 0 || count == 0) return false;
    std::array<uint8_t, 4096> probe;
    iovec into{probe.data(), std::min(count, probe.size())};
    return preadv2(fd_, &into, 1, static_cast<off_t>(offset), RWF_NOWAIT) ==
           static_cast<ssize_t>(into.iov_len);
}

// A source can shrink while it is read (an image truncated, a device
// resized): the end of file met is the new size, so what lies past it counts
// as unreadable rather than as zeros read.
void FileBlockDevice::refreshSize() {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return;
    if (!S_ISBLK(info.st_mode)) {
        size_.store(static_cast<uint64_t>(info.st_size), std::memory_order_relaxed);
        return;
    }
    uint64_t size = 0;
    if (ioctl(fd_, BLKGETSIZE64, &size) == 0) size_.store(size, std::memory_order_relaxed);
}

// pread until done or end of file; what lies past the end reads as zeros.
int FileBlockDevice::readPlain(void* buffer, size_t count, uint64_t offset) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) {
            std::memset(out + done, 0, count - done);
            refreshSize();
            break;
        }
        done += static_cast<size_t>(got);
    }
    return 0;
}

// O_DIRECT wants buffer, offset and length aligned to the logical block size:
// read the aligned range that covers the request through a bounce buffer when
// the caller's is not aligned.
int FileBlockDevice::readAligned(void* buffer, size_t count, uint64_t offset) {
    const uint64_t a = alignment_;
    bool aligned =
        offset % a == 0 && count % a == 0 && reinterpret_cast<uintptr_t>(buffer) % a == 0;
    if (aligned) return readPlain(buffer, count, offset);
    uint64_t start = offset / a * a;
    uint64_t end = (offset + count + a - 1) / a * a;
    size_t span = static_cast<size_t>(end - start);
    void* bounce = nullptr;
    if (posix_memalign(&bounce, a, span) != 0) return ENOMEM;
    std::memset(bounce, 0, span);
    int error = readPlain(bounce, span, start);
    if (error == 0) std::memcpy(buffer, static_cast<uint8_t*>(bounce) + (offset - start), count);
    std::free(bounce);
    return error;
}

OffsetBlockDevice::OffsetBlockDevice(std::unique_ptr<BlockDevice> whole, uint64_t offset,
                                     uint64_t size)
    : whole_(std::move(whole)), offset_(offset), size_(size) {}

int OffsetBlockDevice::readAt(void* buffer, size_t count, uint64_t offset) {
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t inside =
        offset >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
    std::memset(out + inside, 0, count - inside);
    if (inside == 0) return 0;
    return whole_->readAt(out, inside, offset_ + offset);
}

void OffsetBlockDevice::willRead(uint64_t offset, size_t count) {
    if (offset >= size_) return;
    whole_->willRead(offset_ + offset,
                     static_cast<size_t>(std::min<uint64_t>(count, size_ - offset)));
}

bool OffsetBlockDevice::inMemory(uint64_t offset, size_t count) {
    if (offset >= size_) return false;
    return whole_->inMemory(offset_ + offset,
                            static_cast<size_t>(std::min<uint64_t>(count, size_ - offset)));
}

}  // namespace rekovo
