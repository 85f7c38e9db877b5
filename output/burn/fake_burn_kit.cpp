/*
 * Plays a burning kit in memory: the image calls record what they were given and add up a block
 * count, and the write advances one step per imageProgress call, without a thread or a clock. A
 * write therefore ends only if its progress is read, or by imageCancelWrite.
 */
#include "output/burn/fake_burn_kit.h"

#include <filesystem>
#include <system_error>

namespace rekovo {

std::string FakeBurnKit::burnerDeviceName(int index) const {
    return index >= 0 && index < burnerDeviceCount() ? names[static_cast<size_t>(index)] : "";
}

// A refused selection leaves the earlier one in place.
bool FakeBurnKit::burnerSelectDevice(int index) {
    if (!answers || index < 0 || index >= burnerDeviceCount()) return false;
    selected = index;
    return true;
}

// Clears the image's records only; the label, the selection and the started, cancelled and eject
// marks stay.
void FakeBurnKit::imageReset() {
    folders.clear();
    files.clear();
    folderContent.clear();
    imported = false;
    blocks_ = 0;
    state_ = WriteState::Idle;
}

bool FakeBurnKit::imageImportLastSession(std::string&) {
    imported = medium == MediumState::Appendable;
    return true;
}

bool FakeBurnKit::imageAddFolder(const std::string& folder, std::string&) {
    folders.push_back(folder);
    std::error_code failure;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, failure)) {
        folderContent.push_back(std::filesystem::relative(entry.path(), folder).string());
        // Rounds up to whole blocks: 1 byte takes 1 block, 2048 take 1, 2049 take 2.
        if (entry.is_regular_file()) blocks_ += (entry.file_size() + 2047) / 2048;
    }
    return true;
}

bool FakeBurnKit::imageAddFile(const std::string& file, std::string&) {
    files.push_back(file);
    std::error_code failure;
    blocks_ += (std::filesystem::file_size(file, failure) + 2047) / 2048;
    return true;
}

bool FakeBurnKit::imageBuild(uint64_t& blocks, std::string&) {
    blocks_ += 200;  // descriptors and directories
    blocks = blocks_;
    return true;
}

bool FakeBurnKit::imageStartWrite(std::string&) {
    started = true;
    steps_ = 0;
    state_ = WriteState::Writing;
    return true;
}

WriteProgress FakeBurnKit::imageProgress() {
    // With writeSteps at 3, reads one to three report Writing and the fourth reports writeEnd. For
    // 400 blocks they give 100, 200, 300 and then 0.
    if (state_ == WriteState::Writing && ++steps_ > writeSteps) state_ = writeEnd;
    const uint64_t done = state_ == WriteState::Writing
                              ? blocks_ * static_cast<uint64_t>(steps_) / (writeSteps + 1)
                              : 0;
    return {state_, static_cast<uint32_t>(done)};
}

void FakeBurnKit::imageCancelWrite() {
    // A write that has already ended keeps its result.
    if (state_ != WriteState::Writing) return;
    cancelled = true;
    state_ = WriteState::Cancelled;
}

}  // namespace rekovo
