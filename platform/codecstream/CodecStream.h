#pragma once
// Any audio file that FFmpeg can demultiplex and decode (FLAC, Ogg Vorbis and Opus, AAC and ALAC
// in MP4, AIFF, WavPack, Monkey's Audio, WMA, ...; native FLAC through libFLAC), delivered the way the chain takes samples from
// every other reader: 16-bit interleaved PCM, mono or stereo, at the file's own rate, gapless
// (the encoder's priming and padding are not part of the song) and seekable to the sample.
//
// The file is recognised by its content, so a misnamed file still opens. One instance belongs to
// one thread at a time; it keeps no state outside itself.
#include <cstdint>
#include <memory>
#include <string>

struct TCodecStreamInfo {
  std::string CodecName;      // "flac", "opus", "aac", ...
  std::string ContainerName;  // "flac", "ogg", "mov,mp4,m4a,3gp,3g2,mj2", ...
  int32_t SampleRate = 0;
  int32_t SourceChannels = 0;
  int32_t Channels = 0;       // delivered: 1 or 2 (more are mixed down to stereo)
  int32_t SourceBits = 0;     // precision of a lossless source; 0 for lossy codecs
  int32_t BitRate = 0;        // average, bits per second; 0 when unknown
  bool Lossless = false;
  int64_t Length = 0;         // samples per channel; 0 when the file does not say
};

class TCodecStream {
 public:
  TCodecStream();
  ~TCodecStream();
  TCodecStream(const TCodecStream&) = delete;
  TCodecStream& operator=(const TCodecStream&) = delete;

  // Opens Path and decodes its first samples; on failure returns false with the reason in Error
  // and leaves the stream closed.
  bool Open(const std::string& Path, std::string& Error);
  void Close();
  bool IsOpen() const;
  const TCodecStreamInfo& Info() const;

  // Up to Frames frames (Info().Channels samples each) into Out; fewer only at the end of the
  // stream, 0 past it.
  int32_t Read(int16_t* Out, int32_t Frames);
  // Moves to the sample (per channel) Sample; a position past the end stands at the end.
  bool Seek(int64_t Sample);
  // The sample the next Read delivers first.
  int64_t Position() const;
  // Why the stream ended before its length, empty when it did not.
  const std::string& DamageText() const;

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

// A cheap look at the content: true when Path opens as audio that TCodecStream decodes.
bool IsCodecStreamFile(const std::string& Path);
