// The cleaner's after-removal step for the AI model stores: once a blob is gone, nothing in its
// store may still point at it.
//   removed ...\models--acme--tiny-llm\blobs\<anything>  => the dangling links of its snapshots go
//   removed ...\.ollama\models\blobs\sha256-<64 digits>  => every manifest using that digest goes to
//                                                          the Recycle Bin, taking its model along
//   removed ...\.ollama\models\blobs\sha256-x.partial    => nothing
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace kelpa {

// Reports nothing and cannot fail the clean: whatever cannot be read, removed or moved stays.
void repair_model_store(const platform::Platform& platform, std::string_view path);

// Removes every link below `folder` (down to six folders deep) whose target is gone: the link
// itself, never what it names. A link whose target cannot be checked stays.
void remove_dangling_links(const platform::Platform& platform, std::string_view folder, uint32_t depth);

}  // namespace kelpa
