#include "dsp/FFTFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "dsp/FFT.h"
#include "dsp/FFTWindow.h"
#include "engine/GlobalMem.h"

namespace {

int32_t FrameBytes(const TFFTFilter* F) { return F->Channels * 2; }
int32_t BlockBytes(const TFFTFilter* F) { return FrameBytes(F) * F->FFTLen; }

bool ResponseIsFlat(const TFFTFilter* F) {
  for (int32_t k = 1; k <= F->HalfLen; ++k)
    if (F->Response[k] != F->Response[0]) return false;
  return true;
}

// Called with the lock held. Frequency sampling: a zero-phase response shifted to N/4,
// windowed over M + 1 taps, and transformed back to a spectrum scaled by 1/N.
void ComputeKernel(TFFTFilter* F) {
  float A[kFFTFilterArray];
  const int32_t N = F->FFTLen, M = F->HalfLen;
  for (int32_t k = 0; k <= M; ++k) A[k] = F->Response[k];
  for (int32_t k = M + 1; k < kFFTFilterArray; ++k) A[k] = 0;
  A[0] *= 0.5f;
  A[M] *= 0.5f;
  for (int32_t k = 0; k <= M; ++k) {
    // The shift turns bin k by k quarter turns: exactly 1, j, -1 or -j.
    static constexpr float kQuarterTurns[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const float* turn = kQuarterTurns[k % 4];
    F->Work[k] = TfCplx{A[k] * turn[0], A[k] * turn[1]};
  }
  for (int32_t k = M + 1; k < kFFTFilterArray; ++k) F->Work[k] = TfCplx{0, 0};
  DoCplxFFTb(F->FFT, F->Work, 1);
  for (int32_t j = 0; j < N; ++j) {
    A[j] = CalcWindowFunc(F->Window, j, M) * F->Work[j].re;
    F->Work[j] = TfCplx{0, 0};
  }
  for (int32_t j = 0; j <= M; ++j) F->Work[j].re = A[j];
  // The taps A[j] / N of a flat response vanish but for the one at N/4 (to within rounding).
  F->Flat = N >= 4 && ResponseIsFlat(F);
  F->FlatTap = F->Flat ? A[N / 4] / static_cast<float>(N) : 0.0f;
  DoCplxFFTb(F->FFT, F->Work, -2);
  std::memcpy(F->Kernel, F->Work, sizeof(TfCplx) * N);
}

// One block through the single-tap kernel of a flat response: what the transforms give, to
// within their rounding, at a fraction of the cost. The overlap is kept as the transforms
// keep it, so the response can turn flat or stop being flat between any two blocks.
void DelayBlock(TFFTFilter* F, TFFTFilterChannel& C) {
  const int32_t N = F->FFTLen, M = F->HalfLen, D = N / 4;
  const float g = F->FlatTap;
  int32_t* block = C.Block;
  float* overlap = C.Overlap;
  // Separate loops without branches, so the compiler can vectorise each.
  float delayed[kFFTFilterArray];
  for (int32_t n = 0; n < D; ++n) delayed[n] = overlap[n];
  for (int32_t n = D; n < M; ++n) delayed[n] = g * static_cast<float>(block[n - D]) + overlap[n];
  for (int32_t n = M; n < N; ++n) delayed[n] = g * static_cast<float>(block[n - D]);
  for (int32_t j = 0; j < D; ++j) overlap[j] = g * static_cast<float>(block[N - D + j]);
  for (int32_t j = D; j < M; ++j) overlap[j] = 0.0f;
  for (int32_t n = 0; n < N; ++n) block[n] = static_cast<int32_t>(delayed[n]);
}

// One N-frame block of one channel: Block in, Block out, the tail kept in Overlap.
void FilterBlock(TFFTFilter* F, TFFTFilterChannel& C) {
  const int32_t N = F->FFTLen, M = F->HalfLen;
  TCriticalSectionGuard guard(F->Lock);
  if (F->Flat) {
    DelayBlock(F, C);
    return;
  }
  // The two halves of the block ride as real and imaginary parts of one transform; the
  // kernel is real, so they come back apart.
  for (int32_t n = 0; n < M; ++n) F->Work[n] = TfCplx{static_cast<float>(C.Block[n]), static_cast<float>(C.Block[n + M])};
  for (int32_t n = M; n < N; ++n) F->Work[n] = TfCplx{0, 0};
  DoCplxFFTb(F->FFT, F->Work, 1);
  fvecMul2(N, F->Work, F->Kernel);
  DoCplxFFTb(F->FFT, F->Work, -1);
  for (int32_t j = 0; j < M; ++j) {
    C.Block[j] = static_cast<int32_t>(F->Work[j].re + C.Overlap[j]);
    C.Block[j + M] = static_cast<int32_t>(F->Work[j + M].re + F->Work[j].im);
    C.Overlap[j] = F->Work[j + M].im;
  }
}

// The per-sample moves between the interleaved queues and a channel's block, with the stride
// fixed at compile time so the compiler can use vector instructions.
template <int Stride>
void GatherChannel(const int16_t* In, int32_t* Block, int32_t Count) {
  for (int32_t n = 0; n < Count; ++n) Block[n] = In[n * Stride];
}

// Stores the block limited to 16 bits; whether a sample had to be limited.
template <int Stride>
bool ScatterLimited(const int32_t* Block, int16_t* Out, int32_t Count) {
  int32_t over = 0;
  for (int32_t n = 0; n < Count; ++n) {
    const int32_t v = Block[n];
    over |= (v > 32767) | (v < -32768);
    Out[n * Stride] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
  }
  return over != 0;
}

// Both channels of a stereo block at once: the pairs are split and joined in single passes,
// which vectorise where a strided store per channel does not.
void SplitStereo(const int16_t* In, int32_t* Left, int32_t* Right, int32_t Count) {
  for (int32_t n = 0; n < Count; ++n) {
    Left[n] = In[2 * n];
    Right[n] = In[2 * n + 1];
  }
}

bool JoinStereoLimited(const int32_t* Left, const int32_t* Right, int16_t* Out, int32_t Count) {
  int32_t over = 0;
  for (int32_t n = 0; n < Count; ++n) {
    const int32_t l = Left[n], r = Right[n];
    over |= (l > 32767) | (l < -32768) | (r > 32767) | (r < -32768);
    Out[2 * n] = static_cast<int16_t>(std::clamp(l, -32768, 32767));
    Out[2 * n + 1] = static_cast<int16_t>(std::clamp(r, -32768, 32767));
  }
  return over != 0;
}

void FilterChannelBlock(TFFTFilter* F, TFFTFilterChannel& State, const int16_t* In, int16_t* Out, bool& Limited) {
  if (F->Channels == 2) {
    GatherChannel<2>(In, State.Block, F->FFTLen);
    FilterBlock(F, State);
    Limited |= ScatterLimited<2>(State.Block, Out, F->FFTLen);
  } else {
    GatherChannel<1>(In, State.Block, F->FFTLen);
    FilterBlock(F, State);
    Limited |= ScatterLimited<1>(State.Block, Out, F->FFTLen);
  }
}

// Filters the whole blocks queued in InBuf into OutBuf; returns whether a sample was limited.
bool FilterQueued(TFFTFilter* F, TMMChannel Channel) {
  const int32_t frames = F->Channels;
  const int32_t blocks = F->InFill / FrameBytes(F) / F->FFTLen;
  int32_t first = 0, last = frames - 1;
  if (Channel == chLeft) {
    last = 0;
  } else if (Channel == chRight && frames == 2) {
    first = 1;
  }
  bool limited = false;
  int16_t* out = F->OutBuf + F->OutFill / 2;
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t base = b * F->FFTLen * frames;
    if (frames == 2 && first == 0 && last == 1) {
      TFFTFilterChannel& left = F->Channel[0];
      TFFTFilterChannel& right = F->Channel[1];
      SplitStereo(F->InBuf + base, left.Block, right.Block, F->FFTLen);
      FilterBlock(F, left);
      FilterBlock(F, right);
      limited |= JoinStereoLimited(left.Block, right.Block, out + base, F->FFTLen);
      continue;
    }
    for (int32_t ch = first; ch <= last; ++ch)
      FilterChannelBlock(F, F->Channel[ch], F->InBuf + base + ch, out + base + ch, limited);
  }
  const int32_t processed = blocks * BlockBytes(F);
  if (processed > 0) {
    // The head of the first block went out ahead of it.
    const int32_t early = F->Provisional * FrameBytes(F);
    std::memmove(out, reinterpret_cast<char*>(out) + early, processed - early);
    F->Provisional = 0;
    F->OutFill += processed - early;
    F->InFill -= processed;
    std::memmove(F->InBuf, reinterpret_cast<char*>(F->InBuf) + processed, F->InFill);
  }
  return limited;
}

// The output of the block still being queued is exact as far as its input has come: the
// kernel looks back only. So a call whose output the whole blocks cannot fill takes the rest
// from that block, filtered ahead with silence after its input, on copies of the channels'
// state; the block's own filtering later drops what went out ahead.
bool FilterAhead(TFFTFilter* F, TMMChannel Channel, int32_t Frames) {
  const int32_t channels = F->Channels;
  const int32_t queued = F->InFill / FrameBytes(F);
  const int32_t first = Channel == chRight && channels == 2 ? 1 : 0;
  const int32_t last = Channel == chLeft ? 0 : channels - 1;
  Frames = std::min(Frames, queued - F->Provisional);
  if (Frames <= 0) return false;
  int16_t* out = F->OutBuf + F->OutFill / 2;
  bool limited = false;
  for (int32_t ch = first; ch <= last; ++ch) {
    TFFTFilterChannel ahead = F->Channel[ch];
    for (int32_t n = 0; n < F->FFTLen; ++n) ahead.Block[n] = n < queued ? F->InBuf[n * channels + ch] : 0;
    FilterBlock(F, ahead);
    for (int32_t n = 0; n < Frames; ++n) {
      const int32_t v = ahead.Block[F->Provisional + n];
      limited |= v > 32767 || v < -32768;
      out[n * channels + ch] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
  }
  F->Provisional += Frames;
  F->OutFill += Frames * FrameBytes(F);
  return limited;
}

// Hands out the oldest queued output at the end of Buffer, silence in front of it should the
// queue hold less. A single channel of stereo data touches only that channel's samples.
void Deliver(TFFTFilter* F, TMMChannel Channel, char* Buffer, int32_t Bytes) {
  const int32_t E = Bytes < F->OutFill ? Bytes : F->OutFill;
  const int32_t lead = Bytes - E;
  const bool single = F->Channels == 2 && (Channel == chLeft || Channel == chRight);
  if (!single) {
    std::memset(Buffer, 0, lead);
    std::memcpy(Buffer + lead, F->OutBuf, E);
  } else {
    const int32_t which = Channel == chRight ? 1 : 0;
    auto* samples = reinterpret_cast<int16_t*>(Buffer);
    const int32_t leadSamples = lead / 2;
    for (int32_t s = which; s < Bytes / 2; s += 2)
      samples[s] = s < leadSamples ? 0 : F->OutBuf[s - leadSamples];
  }
  F->OutFill -= E;
  std::memmove(F->OutBuf, reinterpret_cast<char*>(F->OutBuf) + E, F->OutFill);
}

bool FilterChunk(TFFTFilter* F, TMMChannel Channel, char* Buffer, int32_t Bytes) {
  std::memcpy(reinterpret_cast<char*>(F->InBuf) + F->InFill, Buffer, Bytes);
  F->InFill += Bytes;
  bool limited = FilterQueued(F, Channel);
  if (F->OutFill < Bytes) limited |= FilterAhead(F, Channel, (Bytes - F->OutFill) / FrameBytes(F));
  Deliver(F, Channel, Buffer, Bytes);
  return limited;
}

}  // namespace

PFFTFilter InitFFTFilter(const TWaveFormatEx* Format, int32_t MaxLen, int32_t WorkSize) {
  if (Format == nullptr || Format->wFormatTag != WAVE_FORMAT_PCM || Format->wBitsPerSample != 16 ||
      (Format->nChannels != 1 && Format->nChannels != 2))
    return nullptr;
  int32_t n = 2, order = 1;
  const int32_t limit = MaxLen < kFFTFilterMaxLen ? MaxLen : kFFTFilterMaxLen;
  if (limit < 2) return nullptr;
  while (2 * n <= limit) {
    n *= 2;
    ++order;
  }
  auto* F = new (std::nothrow) TFFTFilter();
  if (F == nullptr) return nullptr;
  F->DataType = 1 | (Format->nChannels == 2 ? 2 : 0);
  F->SampleRate = static_cast<int32_t>(Format->nSamplesPerSec);
  F->Channels = Format->nChannels;
  F->FFTLen = n;
  F->HalfLen = n / 2;
  F->Order = order;
  F->Window = fwHamming;
  // Room for one buffer on top of less than one block, whatever work size a caller names.
  const int32_t work = WorkSize > BlockBytes(F) ? WorkSize : BlockBytes(F);
  F->QueueBytes = 2 * work;
  F->FFT = InitCplxFFT(order);
  try {
    F->InBuf = static_cast<int16_t*>(GlobalAllocMem(F->QueueBytes));
    F->OutBuf = static_cast<int16_t*>(GlobalAllocMem(F->QueueBytes));
  } catch (const std::bad_alloc&) {
  }
  if (F->FFT == nullptr || F->InBuf == nullptr || F->OutBuf == nullptr) {
    DoneFFTFilter(F);
    return nullptr;
  }
  ResetFFTFilter(F);
  SetFFTFilterBand(F, 0, static_cast<float>(F->SampleRate / 2), 0);
  return F;
}

void DoneFFTFilter(PFFTFilter& Filter) {
  if (Filter == nullptr) return;
  DoneCplxFFT(Filter->FFT);
  GlobalFreeMem(Filter->InBuf);
  GlobalFreeMem(Filter->OutBuf);
  delete Filter;
  Filter = nullptr;
}

void ResetFFTFilter(PFFTFilter Filter) {
  if (Filter == nullptr) return;
  TCriticalSectionGuard guard(Filter->QueueLock);
  Filter->InFill = 0;
  Filter->OutFill = 0;
  Filter->Provisional = 0;
  for (int32_t ch = 0; ch < Filter->Channels; ++ch) {
    std::memset(Filter->Channel[ch].Block, 0, sizeof(Filter->Channel[ch].Block));
    std::memset(Filter->Channel[ch].Overlap, 0, sizeof(Filter->Channel[ch].Overlap));
  }
}

void SetFFTFilterWindow(PFFTFilter Filter, int32_t Window) {
  if (Filter == nullptr) return;
  TCriticalSectionGuard guard(Filter->Lock);
  Filter->Window = Window;
  ComputeKernel(Filter);
}

void SetFFTFilterBand(PFFTFilter Filter, float Low, float High, float GainDB) {
  if (Filter == nullptr) return;
  const int32_t nyquist = Filter->SampleRate / 2;
  if (Low >= nyquist) Low = static_cast<float>(nyquist - 1);
  if (High > nyquist) High = static_cast<float>(nyquist);
  if (Low > High) std::swap(Low, High);
  if (Low == High) High = High + 1;
  const float width = static_cast<float>(Filter->SampleRate) / Filter->FFTLen;
  // Negative frequencies and rounding past Nyquist would index outside the response.
  int32_t first = static_cast<int32_t>(Low / width);
  int32_t last = static_cast<int32_t>(High / width);
  if (first < 0) first = 0;
  if (last > Filter->HalfLen) last = Filter->HalfLen;
  const float gain = static_cast<float>(std::pow(10.0L, (static_cast<long double>(GainDB) + 6) / 20));
  TCriticalSectionGuard guard(Filter->Lock);
  for (int32_t bin = first; bin <= last; ++bin) Filter->Response[bin] = gain;
  ComputeKernel(Filter);
}

bool DoFFTFilter(PFFTFilter Filter, TMMChannel Channel, void* Buffer, int32_t Bytes) {
  if (Filter == nullptr || Buffer == nullptr) return false;
  // A trailing part of a frame is no sample of any channel; it is left as it is.
  const int32_t frame = FrameBytes(Filter);
  Bytes -= Bytes % frame;
  if (Bytes <= 0) return false;
  TCriticalSectionGuard guard(Filter->QueueLock);
  // A buffer larger than the queues can take goes through in pieces of whole blocks, so the
  // pieces keep the output as continuous as the whole would.
  const int32_t block = BlockBytes(Filter);
  const int32_t chunk = (Filter->QueueBytes - block) / block * block;
  auto* data = static_cast<char*>(Buffer);
  bool limited = false;
  for (int32_t done = 0; done < Bytes; done += chunk) {
    const int32_t size = Bytes - done < chunk ? Bytes - done : chunk;
    limited |= FilterChunk(Filter, Channel, data + done, size);
  }
  return limited;
}
