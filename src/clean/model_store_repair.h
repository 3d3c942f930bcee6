// The cleaner's after-removal step for the AI model stores: once a blob is gone, nothing in its
// store may still point at it.
//   removed ...\models--acme--tiny-llm\blobs\<anything>  => the dangling links of its snapshots go
//   removed ...\.ollama\models\blobs\sha256-<64 digits>  => every manifest using that digest goes to
//                                                          the Recycle Bin, taking its model along
//   removed ...\.ollama\models\blobs\sha256-x.partial    => nothing
#pragma once

#include <string_view>

#include "clean/clean_context.h"
#include "clean/real_location.h"

namespace kelpa {

// `removed` is the real location of the blob that went. Every entry the repair removes is taken and
// judged as any selected path is, and goes only when it really lies where the walk found it.
// Reports nothing and cannot fail the clean: whatever cannot be read, removed or moved stays.
void repair_model_store(const CleanContext& context, std::string_view removed);

}  // namespace kelpa
