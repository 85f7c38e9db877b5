#pragma once

#include <cstdint>

#include "engine/extract/extract_result.h"
#include "frontend/frontend.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
class OutputSink;

// Writes a found file's content by the volume's kind.
ExtractResult ExtractFile(RecoveryContext& ctx, const ItemNode& node, OutputSink& output);

// One file's content written as an operation of its own, and how much of it
// was found and read.
struct FileExtraction {
    OperationOutcome outcome = OperationOutcome::Completed;
    ExtractResult result = ExtractResult::Written;
    uint64_t bytes = 0;            // written
    uint64_t unreadableBytes = 0;  // written as zeros: the source could not be read there
};

FileExtraction ExtractFileAsOperation(RecoveryContext& ctx, const ItemNode& node,
                                      OutputSink& output);

}  // namespace rekovo
