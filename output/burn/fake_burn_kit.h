#pragma once
// A burning kit without drives: its medium, free space and the end of its
// write are set by the caller, so the states no pseudo-drive can take (no
// disc, a closed disc, a drive not ready, a failed write) can be gone
// through. It records what the burn asked of it.

#include <string>
#include <vector>

#include "output/burn/burn_kit.h"

namespace rekovo {

class FakeBurnKit : public BurnKit {
public:
    // What the kit answers.
    std::vector<std::string> names{"/dev/sr0: FAKE DVD-RW 1.00"};
    bool answers = true;  // burnerSelectDevice
    bool canWrite = true;
    MediumState medium = MediumState::Blank;
    uint64_t freeBlocks = 2295104;  // a DVD's
    // How the write ends, after `writeSteps` reads of its progress.
    WriteState writeEnd = WriteState::Written;
    int writeSteps = 3;
    std::string writeError = "write error on the medium";

    // What the burn asked.
    int selected = -1;
    std::string label;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    // Paths below the added folders, relative to them, as they were added.
    std::vector<std::string> folderContent;
    bool imported = false;
    bool started = false;
    bool cancelled = false;
    int ejects = 0;

    int burnerDeviceCount() const override { return static_cast<int>(names.size()); }
    std::string burnerDeviceName(int index) const override;
    bool burnerSelectDevice(int index) override;
    bool burnerCanWrite() override { return canWrite; }
    MediumState burnerMediumState() override { return medium; }
    uint64_t burnerFreeBlocks() override { return freeBlocks; }
    void burnerEject() override { ++ejects; }

    void imageReset() override;
    bool imageImportLastSession(std::string& error) override;
    void imageSetVolumeLabel(const std::string& text) override { label = text; }
    bool imageAddFolder(const std::string& folder, std::string& error) override;
    bool imageAddFile(const std::string& file, std::string& error) override;
    bool imageBuild(uint64_t& blocks, std::string& error) override;
    bool imageStartWrite(std::string& error) override;
    WriteProgress imageProgress() override;
    void imageCancelWrite() override;
    std::string imageWriteError() override {
        return state_ == WriteState::Failed ? writeError : "";
    }

private:
    uint64_t blocks_ = 0;
    int steps_ = 0;
    WriteState state_ = WriteState::Idle;
};

}  // namespace rekovo
