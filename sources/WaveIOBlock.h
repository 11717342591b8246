#pragma once
// Helpers the wave file routines share: allocating and releasing control blocks.
#include <cstdint>

#include "sources/WaveIO.h"

namespace wio_detail {

// A zero-filled block with FormatBytes of room for the format; nullptr when memory runs out.
PWAVEIOCB AllocBlock(int32_t FormatBytes);
// A GlobalAllocMem copy of Size bytes plus a terminating zero; nullptr when memory runs out.
char* CopyBytes(const void* Data, int32_t Size);
// The name to open a block's source by: its path, or the MMIOINFO kept for a memory image.
const void* SourceName(const TWAVEIOCB* Block);
// Frees the block's lists and path and the block itself (the handle must be closed).
void ReleaseBlock(PWAVEIOCB& Block);

}  // namespace wio_detail
