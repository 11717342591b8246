#pragma once
// Block FFT convolution with overlap-add: a linear-phase FIR kernel designed by frequency
// sampling from per-bin gains, applied to 16-bit PCM through input and output queues.
#include <cstdint>

#include "dsp/FFTTypes.h"
#include "engine/Enums.h"
#include "engine/WaveFormat.h"
#include "platform/sync/Sync.h"

constexpr int32_t kFFTFilterMaxLen = 1024;
constexpr int32_t kFFTFilterArray = kFFTFilterMaxLen + 2;

struct TFFTFilterChannel {
  int32_t Block[kFFTFilterArray];    // one channel's block of samples, then its output
  float Overlap[kFFTFilterArray];    // tail carried into the next block
};

struct TFFTFilter {
  int32_t DataType;     // -1 if not PCM; else bit 0 = 16-bit, bit 1 = stereo
  int32_t SampleRate;
  int32_t Channels;
  int32_t FFTLen;       // N: block length in frames and transform length
  int32_t HalfLen;
  int32_t Order;
  PFFTCplx FFT;
  int16_t* InBuf;
  int32_t InFill;       // bytes
  int16_t* OutBuf;
  int32_t OutFill;      // bytes
  int32_t Window;       // TMMFFTWindow ordinal
  TFFTFilterChannel Channel[2];
  float Response[kFFTFilterArray];   // linear gain per bin 0 ... N/2
  TfCplx Kernel[kFFTFilterArray];
  TfCplx Work[kFFTFilterArray];
  // Guards Response, Kernel and Work: the kernel is rebuilt from the user-interface thread
  // while the audio thread filters.
  TCriticalSection Lock;
  // Serialises whole filtering calls with resets, which clear the queues and overlaps the
  // filtering owns.
  TCriticalSection QueueLock;
  int32_t QueueBytes;   // capacity of each queue
  // Frames of the output of the block still being queued that were handed out ahead of it;
  // dropped from that block's output once it is whole.
  int32_t Provisional;
  // A flat response designs a kernel with a single tap, N/4 frames in: the filter is then a
  // plain delay with this gain, applied without transforms (under Lock, like the kernel).
  bool Flat;
  float FlatTap;
};
using PFFTFilter = TFFTFilter*;

// None when the format is not 16-bit PCM with one or two channels, or memory runs out.
// N = the largest power of two <= min(MaxLen, 1024). The queues hold 2 x WorkSize bytes.
PFFTFilter InitFFTFilter(const TWaveFormatEx* Format, int32_t MaxLen, int32_t WorkSize);
void DoneFFTFilter(PFFTFilter& Filter);
// Empties the queues and the channels' history.
void ResetFFTFilter(PFFTFilter Filter);
void SetFFTFilterWindow(PFFTFilter Filter, int32_t Window);
// Sets the bins of Low ... High Hz to GainDB (+6 dB, which the one-sided design halves away)
// and rebuilds the kernel.
void SetFFTFilterBand(PFFTFilter Filter, float Low, float High, float GainDB);
// Filters Bytes of Buffer in place, delayed by the kernel's N/4 frames whatever the sizes of
// the calls; true when a sample was limited.
bool DoFFTFilter(PFFTFilter Filter, TMMChannel Channel, void* Buffer, int32_t Bytes);
