#pragma once
// Reading a found file for a preview. The bytes come from the same extraction
// as a save, so a preview shows exactly what a save would write (holes as
// zeros, compressed data expanded, data listed by an attribute list), held in
// memory no larger than the preview limit.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/extract/output_sink.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// The largest file a preview reads: 30 MiB.
constexpr uint64_t kPreviewLimit = 31457280;

// Passes on the first `limit` bytes written to it and drops the rest, so no
// record, however damaged, can make a preview hold or write more than its
// file.
class CappedOutputSink : public OutputSink {
public:
    CappedOutputSink(OutputSink& inner, uint64_t limit) : inner_(inner), room_(limit) {}
    int write(const void* data, size_t count) override;

private:
    OutputSink& inner_;
    uint64_t room_;
};

enum class PreviewOutcome {
    Ready,     // the content is there (possibly empty: an unusable record)
    TooLarge,  // over the limit, or no memory for it
    Stopped,   // the user stopped it
    Failed,    // ended by an error the user was shown
};

// True when the file is small enough to preview.
bool FitsPreview(const ItemNode& node);

// Runs `extract` as one operation (RunOperation: stopped and paused by the
// front end like any other), with the written-byte count from 0; nothing is
// left running afterwards.
PreviewOutcome RunPreviewOperation(RecoveryContext& ctx, const std::function<void()>& extract);

// The bytes of a file read for the character view.
struct HexPreview {
    PreviewOutcome outcome = PreviewOutcome::Failed;
    std::vector<uint8_t> bytes;  // the file's `size` bytes when Ready; else none
};

// Reads the file's `size` bytes. Meant for a worker thread; stopped through
// ctx.keepRunning.
HexPreview PrepareHexPreview(RecoveryContext& ctx, const ItemNode& node);

}  // namespace rekovo
