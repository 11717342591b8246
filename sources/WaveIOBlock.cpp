/*
 * Allocates wave control blocks and byte copies from the global allocator, turning std::bad_alloc
 * into a nullptr result, and frees a block together with its path, INFO list and DISP list.
 */
#include "sources/WaveIOBlock.h"

#include <climits>
#include <cstring>
#include <new>

#include "engine/GlobalMem.h"

namespace wio_detail {

PWAVEIOCB AllocBlock(int32_t FormatBytes) {
  const int32_t size = kWaveIOCBFixed + FormatBytes;
  try {
    auto* block = static_cast<PWAVEIOCB>(GlobalAllocMem(size));
    block->Size = static_cast<uint32_t>(size);
    return block;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

char* CopyBytes(const void* Data, int32_t Size) {
  // INT32_MAX is refused because the Size + 1 allocation would overflow; a zero Size still yields
  // a one-byte buffer.
  if (Data == nullptr || Size < 0 || Size == INT32_MAX) return nullptr;
  try {
    auto* copy = static_cast<char*>(GlobalAllocMem(Size + 1));
    std::memcpy(copy, Data, static_cast<size_t>(Size));
    return copy;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

const void* SourceName(const TWAVEIOCB* Block) { return Block->FilePath; }

void ReleaseBlock(PWAVEIOCB& Block) {
  if (Block == nullptr) return;
  GlobalFreeMem(Block->FilePath);
  RiffFreeINFO(Block->InfoChunk);
  RiffFreeDISP(Block->DispList, true);
  GlobalFreeMem(Block);
}

}  // namespace wio_detail
