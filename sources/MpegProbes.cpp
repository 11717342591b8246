#include "sources/MpegProbes.h"

#include <sys/stat.h>

#include "platform/mpegdec/RiffWave.h"

namespace {

// A decoder instance that lives as long as one probe.
class TProbeInstance {
 public:
  TProbeInstance(TMpegDecodeCallback DecodeCallback, uintptr_t User) {
    int32_t code = MPEG_INIT_CODE;
    FHandle = mpeg_Init(code, nullptr, 0);
    // A failed init leaves the handle 0, so Load returns false and the destructor skips mpeg_Done.
    if (code != 0) FHandle = 0;
    if (FHandle != 0 && DecodeCallback != nullptr) mpeg_SetDecodeCallback(FHandle, DecodeCallback, User);
  }
  ~TProbeInstance() {
    if (FHandle != 0) mpeg_Done(FHandle);
  }
  TProbeInstance(const TProbeInstance&) = delete;
  TProbeInstance& operator=(const TProbeInstance&) = delete;

  TMpegHandle Handle() const { return FHandle; }
  bool Load(const std::string& Name) const {
    return FHandle != 0 && mpeg_SetFileName(FHandle, Name.c_str()) == 0 && !mpeg_GetEmpty(FHandle);
  }

 private:
  TMpegHandle FHandle = 0;
};

bool FileExists(const std::string& Name) {
  struct stat st {};
  // Directories and other non-regular entries count as missing.
  return stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool MayProbe(const std::string& Name) {
  if (Name.empty()) return false;
  // Names containing this marker skip the file check.
  if (!FileExists(Name) && Name.find("RESOURCE://") == std::string::npos) return false;
  return mpegLoadDecoder();
}

std::string WithExtension(const std::string& Name, const std::string& Extension) {
  const size_t slash = Name.find_last_of('/');
  const size_t dot = Name.find_last_of('.');
  // Only a dot after the last slash starts an extension: "/x/song.mp3" gives "/x/song.scn",
  // "/a.b/c" gives "/a.b/c.scn".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? Name.substr(0, dot) : Name) + Extension;
}

}  // namespace

bool IsMpegFile(const std::string& Name) { return IsMpegFileEx(Name, nullptr, 0); }

bool IsMpegFileEx(const std::string& Name, TMpegDecodeCallback DecodeCallback, uintptr_t User) {
  if (!MayProbe(Name)) return false;
  // A WAVE file says what it holds; its format tag decides without the decoder.
  const TRiffWaveData riff = ReadRiffWave(Name);
  // A WAVE file without a format chunk is not MPEG.
  if (riff.IsRiffWave) return riff.HasFormat && IsMpegWaveTag(riff.FormatTag);
  return TProbeInstance(DecodeCallback, User).Load(Name);
}

bool GetMpegFileInfo(const std::string& Name, TMpegFileInfo& Info) {
  return GetMpegFileInfoExx(Name, Info, false, 0, nullptr);
}

bool GetMpegFileInfoEx(const std::string& Name, TMpegFileInfo& Info, TMpegDecodeCallback DecodeCallback,
                       uintptr_t User) {
  return GetMpegFileInfoExx(Name, Info, false, User, DecodeCallback);
}

bool GetMpegFileInfoExx(const std::string& Name, TMpegFileInfo& Info, bool ScanVariable, uintptr_t User,
                        TMpegDecodeCallback DecodeCallback) {
  if (!MayProbe(Name)) return false;
  const TProbeInstance probe(DecodeCallback, User);
  const TMpegHandle handle = probe.Handle();
  // Info is read only after an open and a close have both succeeded; any non-zero result makes the
  // probe false.
  if (!probe.Load(Name) || mpeg_OpenFile(handle) != 0 || mpeg_CloseFile(handle) != 0 ||
      mpeg_GetFileInfo(handle, &Info) != 0)
    return false;
  // A bit rate of 0 is taken as variable; the scan's own result is ignored and the info is read
  // again.
  if (ScanVariable && Info.BitRate == 0 && !FileExists(WithExtension(Name, ".scn"))) {
    mpeg_ScanFile(handle, true, 0, nullptr);
    return mpeg_GetFileInfo(handle, &Info) == 0;
  }
  return true;
}
