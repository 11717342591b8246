/*
 * Implements the mpeg_ entry points over TMpegStream instances held in a process-wide registry
 * keyed by handle. Each call looks its handle up under the registry mutex, keeps a shared_ptr and
 * runs under the instance's own recursive mutex, so a running call keeps its instance alive even
 * after mpeg_Done removes it. mpegLoadDecoder loads the decoder library on first need and caches
 * the outcome until mpegSetLibraryPath resets it; mpeg_Init creates no instance until that load
 * has succeeded. mpeg_GetErrorText turns result codes into fixed English texts.
 */
#include "platform/mpegdec/MpegDec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/mpegdec/Mpg123Library.h"
#include "platform/mpegdec/MpegStream.h"
#include "platform/msgloop/MessageBox.h"

namespace {

constexpr int32_t kVersion = 20;

// ---- the loader ----

struct TLoaderState {
  std::mutex Lock;
  std::string Path = kMpegDefaultLibrary;
  // True only after a successful load from the current Path.
  bool Loaded = false;
};

// A function-local static is built on first use, so the loader also works when called from other
// static initialisers.
TLoaderState& Loader() {
  static TLoaderState state;
  return state;
}

// ---- the instances ----

struct TRegistry {
  std::mutex Lock;
  std::map<TMpegHandle, std::shared_ptr<TMpegStream>> Streams;
  // Handles count up from 1; mpeg_Init skips 0 when the counter wraps.
  TMpegHandle Next = 1;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

std::shared_ptr<TMpegStream> Find(TMpegHandle Handle) {
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  const auto it = registry.Streams.find(Handle);
  // Returns a copy of the pointer, so the instance outlives a concurrent mpeg_Done until the
  // caller drops it.
  return it == registry.Streams.end() ? nullptr : it->second;
}

// Runs Call on the instance under its lock; Fallback for an unknown handle.
template <typename R, typename F>
R WithStream(TMpegHandle Handle, R Fallback, F Call) {
  const std::shared_ptr<TMpegStream> stream = Find(Handle);
  if (stream == nullptr) return Fallback;
  // Recursive, so that a change callback fired inside a call can call the API again for the same
  // handle on the same thread.
  std::lock_guard<std::recursive_mutex> guard(stream->Lock());
  return Call(*stream);
}

// Only positive codes are listed; mpeg_GetErrorText removes the sign first, so -2 also gives the
// invalid-handle text.
const char* ErrorText(int32_t Code) {
  switch (Code) {
    case mpegErrNotLoaded: return "The MPEG decoder library is not loaded";
    case mpegErrInvalidHandle: return "Invalid MPEG decoder handle";
    case mpegErrInitCode: return "Invalid MPEG decoder initialisation code";
    case mpegErrNoFile: return "No MPEG file loaded";
    case mpegErrOpenFile: return "Unable to open the file";
    case mpegErrNotMpeg: return "Not an MPEG audio file";
    case mpegErrNotOpen: return "The MPEG file is not open";
    case mpegErrIsOpen: return "Not allowed while the MPEG file is open";
    case mpegErrSeek: return "Unable to seek in the MPEG file";
    case mpegErrDecode: return "Error decoding the MPEG file";
    case mpegErrParam: return "Invalid parameter";
    case mpegErrScanAborted: return "Scan aborted";
    case mpegErrNoMemory: return "Out of memory";
    case mpegErrRiffNotMpeg: return "The wave file does not hold MPEG audio data";
    default: return nullptr;
  }
}

}  // namespace

bool mpegLoadDecoder() {
  TLoaderState& loader = Loader();
  std::unique_lock<std::mutex> guard(loader.Lock);
  if (loader.Loaded) return true;
  // The path is copied so that the message shown after unlocking names the library that was tried,
  // even if mpegSetLibraryPath changes it meanwhile.
  const std::string path = loader.Path;
  const TMpg123LoadResult result = LoadMpg123(path);
  // A library that loads but fails the version check counts as not loaded, so the next call tries
  // again.
  const bool loaded = result == lrLoaded && mpeg_Version() >= 16;
  loader.Loaded = loaded;
  guard.unlock();
  // Shown outside the lock: a handler may take its time (a real box waits for its OK).
  if (result == lrMissing) ShowMessageBox("Unable to load " + path, "", MB_OK | MB_ICONERROR);
  else if (!loaded) ShowMessageBox("Invalid Mpeg Decoder DLL version", "", MB_OK | MB_ICONERROR);
  return loaded;
}

void mpegSetLibraryPath(const std::string& Path) {
  TLoaderState& loader = Loader();
  std::lock_guard<std::mutex> guard(loader.Lock);
  // An empty path selects the default library; clearing Loaded makes the next mpegLoadDecoder load
  // from the new path.
  loader.Path = Path.empty() ? kMpegDefaultLibrary : Path;
  loader.Loaded = false;
}

std::string mpegLibraryName() {
  TLoaderState& loader = Loader();
  std::lock_guard<std::mutex> guard(loader.Lock);
  return loader.Path;
}

int32_t mpeg_Version() { return kVersion; }

TMpegHandle mpeg_Init(int32_t& Code, TMpegChangeCallback Callback, uintptr_t User) {
  // Code is both input and output: it must hold MPEG_INIT_CODE on entry and holds the result code
  // on return.
  if (Code != MPEG_INIT_CODE) {
    Code = mpegErrInitCode;
    return 0;
  }
  if (!mpegLoadDecoder()) {
    Code = mpegErrNotLoaded;
    return 0;
  }
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  TMpegHandle handle = registry.Next++;
  // Example: once Next wraps from 0xFFFFFFFF to 0, this skips 0 and hands out 1.
  if (handle == 0) handle = registry.Next++;  // 0 is never a handle, even after wrapping
  registry.Streams[handle] = std::make_shared<TMpegStream>(handle, Callback, User);
  Code = mpegOK;
  return handle;
}

int32_t mpeg_Done(TMpegHandle& Handle) {
  std::shared_ptr<TMpegStream> stream;
  {
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    const auto it = registry.Streams.find(Handle);
    if (it == registry.Streams.end()) return mpegErrInvalidHandle;
    // Moved out and erased under the registry lock, so later calls with this handle fail with
    // mpegErrInvalidHandle at once.
    stream = std::move(it->second);
    registry.Streams.erase(it);
  }
  Handle = 0;
  // A call still running on another thread holds its own reference; wait for it here.
  std::lock_guard<std::recursive_mutex> guard(stream->Lock());
  // guard is released before stream goes out of scope (reverse declaration order), so when the
  // last reference is dropped here the mutex is unlocked before the instance is destroyed.
  return mpegOK;
}

int32_t mpeg_SetDecodeCallback(TMpegHandle Handle, TMpegDecodeCallback Callback, uintptr_t User) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) {
    s.SetDecodeCallback(Callback, User);
    return int32_t{mpegOK};
  });
}

int32_t mpeg_Clear(TMpegHandle Handle) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [](TMpegStream& s) {
    s.Clear();
    return int32_t{mpegOK};
  });
}

int32_t mpeg_SetTrailingHeader(TMpegHandle Handle, int32_t Value) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) {
    s.SetTrailingHeader(Value);
    return int32_t{mpegOK};
  });
}

int32_t mpeg_SetFileOffset(TMpegHandle Handle, int32_t Start, int32_t Length) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) {
    s.SetFileOffset(Start, Length);
    return int32_t{mpegOK};
  });
}

int32_t mpeg_SetExactPosition(TMpegHandle Handle, bool Value) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) {
    s.SetExactPosition(Value);
    return int32_t{mpegOK};
  });
}

int32_t mpeg_SetFileName(TMpegHandle Handle, const char* Name) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) { return s.SetFileName(Name); });
}

int32_t mpeg_GetFileName(TMpegHandle Handle, char* Buffer, int32_t Size) {
  if (Buffer == nullptr || Size <= 0) return mpegErrParam;
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) {
    const std::string& name = s.FileName();
    // Copies at most Size - 1 bytes and always terminates; a longer name is cut and still returns
    // mpegOK. With Size 4, "song.mp3" becomes "son".
    const size_t n = std::min(name.size(), static_cast<size_t>(Size - 1));
    std::memcpy(Buffer, name.data(), n);
    Buffer[n] = '\0';
    return int32_t{mpegOK};
  });
}

// An unknown handle counts as empty.
bool mpeg_GetEmpty(TMpegHandle Handle) {
  return WithStream(Handle, true, [](TMpegStream& s) { return s.Empty(); });
}

int32_t mpeg_GetFileInfo(TMpegHandle Handle, TMpegFileInfo* Info) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) { return s.GetFileInfo(Info); });
}

int32_t mpeg_SetChannelMode(TMpegHandle Handle, TChannelMode Mode) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) { return s.SetChannelMode(Mode); });
}

int32_t mpeg_GetChannelMode(TMpegHandle Handle, int32_t* Mode) {
  if (Mode == nullptr) return mpegErrParam;
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) {
    *Mode = s.ChannelMode();
    return int32_t{mpegOK};
  });
}

int32_t mpeg_SetPosition(TMpegHandle Handle, int32_t Frame) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [&](TMpegStream& s) { return s.SetPosition(Frame); });
}

int32_t mpeg_GetPosition(TMpegHandle Handle) {
  // An unknown handle gives 0, the same as frame 0.
  return WithStream(Handle, int32_t{0}, [](TMpegStream& s) { return s.Position(); });
}

int32_t mpeg_OpenFile(TMpegHandle Handle) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [](TMpegStream& s) { return s.OpenFile(); });
}

int32_t mpeg_CloseFile(TMpegHandle Handle) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [](TMpegStream& s) { return s.CloseFile(); });
}

int32_t mpeg_ResetFile(TMpegHandle Handle) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle}, [](TMpegStream& s) { return s.ResetFile(); });
}

int32_t mpeg_ReadDataBytes(TMpegHandle Handle, void* Buffer, int32_t Bytes) {
  // The result is a byte count, so errors come back negated: an unknown handle gives -2.
  return WithStream(Handle, int32_t{-mpegErrInvalidHandle},
                    [&](TMpegStream& s) { return s.ReadDataBytes(Buffer, Bytes); });
}

bool mpeg_GetDone(TMpegHandle Handle) {
  // An unknown handle reads as done.
  return WithStream(Handle, true, [](TMpegStream& s) { return s.Done(); });
}

int32_t mpeg_ScanFile(TMpegHandle Handle, bool Full, uint32_t User, TMpegProgressCallback Progress) {
  return WithStream(Handle, int32_t{mpegErrInvalidHandle},
                    [&](TMpegStream& s) { return s.ScanFile(Full, User, Progress); });
}

bool mpeg_ReadID3Tag(TMpegHandle Handle, void* Tag128) {
  return WithStream(Handle, false, [&](TMpegStream& s) { return s.ReadID3Tag(Tag128); });
}

int32_t mpeg_GetErrorText(int32_t Code, char* Buffer, int32_t Size) {
  // Codes of either sign are accepted; 0 and unknown codes have no text and give mpegErrParam.
  const char* text = ErrorText(Code < 0 ? -Code : Code);
  if (text == nullptr || Buffer == nullptr || Size <= 0) return mpegErrParam;
  // Like mpeg_GetFileName, a text longer than Size - 1 is cut and still terminated.
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(Size - 1));
  std::memcpy(Buffer, text, n);
  Buffer[n] = '\0';
  return mpegOK;
}
