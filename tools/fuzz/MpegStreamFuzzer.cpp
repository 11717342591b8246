// libFuzzer entry for the MPEG decoder component as the player drives it: load the input as a
// file, ask what it holds, decode a stretch, seek and decode again, read its ID3v1 tag.
#include <cstdint>
#include <vector>

#include "platform/mpegdec/MpegDec.h"
#include "tools/fuzz/FuzzInputFile.h"

namespace {

void DecodeSome(TMpegHandle Handle, int32_t Bytes) {
  std::vector<char> buffer(4608);
  for (int32_t done = 0; done < Bytes && !mpeg_GetDone(Handle);) {
    const int32_t got = mpeg_ReadDataBytes(Handle, buffer.data(), static_cast<int32_t>(buffer.size()));
    if (got <= 0) break;
    done += got;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFuzzInputFile input(".mp3");
  if (Size > 256 * 1024) return 0;
  const std::string& path = input.Write(Data, Size);
  if (path.empty()) return 0;
  int32_t code = MPEG_INIT_CODE;
  TMpegHandle handle = mpeg_Init(code, nullptr, 0);
  if (handle == 0) return 0;
  if (mpeg_SetFileName(handle, path.c_str()) == mpegOK) {
    TMpegFileInfo info{};
    mpeg_GetFileInfo(handle, &info);
    char tag[128];
    mpeg_ReadID3Tag(handle, tag);
    if (mpeg_OpenFile(handle) == mpegOK) {
      DecodeSome(handle, 64 * 1024);
      if (mpeg_SetPosition(handle, static_cast<int32_t>(info.Frames / 2)) == mpegOK) DecodeSome(handle, 16 * 1024);
      mpeg_CloseFile(handle);
    }
    mpeg_ScanFile(handle, true, 0, nullptr);
  }
  mpeg_Done(handle);
  return 0;
}
