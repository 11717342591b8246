/*
 * Wraps one TStreamDecoder behind a small state object. Open tries the libFLAC decoder for native
 * FLAC files and falls back to FFmpeg for other files or when that fails. Every other call
 * forwards to the decoder, or answers an empty value while the stream is closed.
 */
#include "platform/codecstream/CodecStream.h"

#include "platform/codecstream/StreamDecoder.h"

struct TCodecStream::TState {
  std::unique_ptr<TStreamDecoder> Decoder;
};

TCodecStream::TCodecStream() = default;
TCodecStream::~TCodecStream() = default;

bool TCodecStream::Open(const std::string& Path, std::string& Error) {
  // Any earlier stream is closed first, so a failed Open leaves the object closed.
  Close();
  std::unique_ptr<TStreamDecoder> decoder;
  // A FLAC file libFLAC cannot take (no sample count, say) is still FFmpeg's to try.
  if (IsNativeFlacFile(Path)) decoder = OpenFlacDecoder(Path, Error);
  if (!decoder) decoder = OpenFfmpegDecoder(Path, Error);
  if (!decoder) return false;
  F = std::make_unique<TState>();
  F->Decoder = std::move(decoder);
  return true;
}

void TCodecStream::Close() { F.reset(); }

bool TCodecStream::IsOpen() const { return F != nullptr; }

const TCodecStreamInfo& TCodecStream::Info() const {
  static const TCodecStreamInfo none;
  return F ? F->Decoder->Info() : none;
}

int32_t TCodecStream::Read(int16_t* Out, int32_t Frames) {
  if (!F || Out == nullptr || Frames <= 0) return 0;
  return F->Decoder->Read(Out, Frames);
}

bool TCodecStream::Seek(int64_t Sample) { return F && F->Decoder->Seek(Sample); }

int64_t TCodecStream::Position() const { return F ? F->Decoder->Position() : 0; }

const std::string& TCodecStream::DamageText() const {
  static const std::string none;
  return F ? F->Decoder->DamageText() : none;
}

bool IsCodecStreamFile(const std::string& Path) {
  // Opens the file completely just to learn whether any decoder accepts it; the error text is
  // dropped.
  TCodecStream stream;
  std::string error;
  return stream.Open(Path, error);
}
