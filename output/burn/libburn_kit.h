#pragma once
// The burning kit over libburn (the drives, the write) and libisofs (the
// ISO 9660 image with Joliet and Rock Ridge names). Real drives are found
// when the kit is made; `stdio:FILE` pseudo-drives, a disc image file used
// as a writable drive, are added by address.

#include <memory>
#include <string>
#include <vector>

#include "output/burn/burn_kit.h"

namespace rekovo {

class LibburnKit : public BurnKit {
public:
    // Looks for real drives only when `scanDrives` is set: the scan takes
    // seconds and tests use pseudo-drives.
    explicit LibburnKit(bool scanDrives = true);
    ~LibburnKit() override;
    LibburnKit(const LibburnKit&) = delete;
    LibburnKit& operator=(const LibburnKit&) = delete;

    // Adds "stdio:FILE" (FILE made absolute) to the list, once; false with
    // the reason when the address is not a stdio: one.
    bool addPseudoDrive(const std::string& address, std::string& error);
    // The list position of `address` (as listed, or a stdio: one as given
    // to addPseudoDrive), -1 when it is not listed.
    int deviceIndex(const std::string& address) const;
    // The address of device `index`: a device file, or "stdio:FILE".
    std::string deviceAddress(int index) const;
    // Write speed in kB/s (1000 bytes) for the writes to come, 0 for the
    // drive's fastest; a stdio: drive is fed the image at that speed.
    void setWriteSpeed(int kilobytesPerSecond);

    int burnerDeviceCount() const override;
    std::string burnerDeviceName(int index) const override;
    bool burnerSelectDevice(int index) override;
    bool burnerCanWrite() override;
    MediumState burnerMediumState() override;
    uint64_t burnerFreeBlocks() override;
    void burnerEject() override;

    void imageReset() override;
    bool imageImportLastSession(std::string& error) override;
    void imageSetVolumeLabel(const std::string& label) override;
    bool imageAddFolder(const std::string& folder, std::string& error) override;
    bool imageAddFile(const std::string& file, std::string& error) override;
    bool imageBuild(uint64_t& blocks, std::string& error) override;
    bool imageStartWrite(std::string& error) override;
    WriteProgress imageProgress() override;
    void imageCancelWrite() override;
    std::string imageWriteError() override;

    struct Device {
        std::string address;
        std::string vendor, product, revision;
    };

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace rekovo
