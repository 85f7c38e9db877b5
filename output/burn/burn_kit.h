#pragma once
// The disc-burning kit as the burn page and the burn job use it: the drives,
// the selected drive's medium, and one ISO 9660 image (Joliet and Rock Ridge
// names) written to it on the kit's own thread. One implementation drives
// real and `stdio:` drives through libburn and libisofs; tests put a fake
// behind the same interface for the states no pseudo-drive can take.

#include <cstdint>
#include <string>

namespace rekovo {

// What the selected drive holds.
enum class MediumState {
    NoMedium,     // no disc in the drive, or one of an unknown type
    NotReady,     // the drive does not answer TEST UNIT READY yet
    Blank,        // blank, or an overwritable medium
    Appendable,   // holds sessions and takes another one
    Closed,       // finalised: cannot take another session
    NotWritable,  // a medium this drive cannot write
};

// Where a write stands, read while it runs.
enum class WriteState { Idle, Writing, Written, Failed, Cancelled };

struct WriteProgress {
    WriteState state = WriteState::Idle;
    uint32_t writtenBlocks = 0;
};

class BurnKit {
public:
    virtual ~BurnKit() = default;

    // Device side; all but the list act on the selected drive.
    virtual int burnerDeviceCount() const = 0;
    // "ADDRESS: VENDOR PRODUCT REVISION", e.g. "/dev/sr0: HL-DT-ST DVDRAM GH24NSD1 LG00";
    // a stdio: drive by its address alone.
    virtual std::string burnerDeviceName(int index) const = 0;
    // The drive becomes current; false when it does not answer.
    virtual bool burnerSelectDevice(int index) = 0;
    virtual bool burnerCanWrite() = 0;
    virtual MediumState burnerMediumState() = 0;
    // Blocks of 2048 bytes left for a new session.
    virtual uint64_t burnerFreeBlocks() = 0;
    virtual void burnerEject() = 0;

    // Image side: an empty image, the medium's last session imported into
    // its root, the label, the cache's content, then the layout.
    virtual void imageReset() = 0;
    virtual bool imageImportLastSession(std::string& error) = 0;
    virtual void imageSetVolumeLabel(const std::string& label) = 0;
    // The folder's whole content, with relative paths, in the image root.
    virtual bool imageAddFolder(const std::string& folder, std::string& error) = 0;
    // The file in the image root under its own name.
    virtual bool imageAddFile(const std::string& file, std::string& error) = 0;
    // Layout done; the image's size in blocks, or false with the reason.
    virtual bool imageBuild(uint64_t& blocks, std::string& error) = 0;
    // Starts the write on the kit's thread; false with the reason when it
    // could not start.
    virtual bool imageStartWrite(std::string& error) = 0;
    virtual WriteProgress imageProgress() = 0;
    // Abandons a running write; returns once the drive is idle, so nothing
    // the image reads from is still in use.
    virtual void imageCancelWrite() = 0;
    // Why the last write failed, "" when it did not.
    virtual std::string imageWriteError() = 0;
};

}  // namespace rekovo
