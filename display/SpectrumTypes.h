#pragma once
// The value types of the spectrum display.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Component.h"

// A PCM format record: the wave format fields without the trailing extra-size field.
#pragma pack(push, 1)
struct TPCMWaveFormat {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(TPCMWaveFormat) == 16, "TPCMWaveFormat keeps the PCMWAVEFORMAT layout");

enum TMMSpectrumKind { skDots, skLines, skVLines, skBars, skPeaks, skScroll };
enum TMMSpectrumGain { sgNone, sg3db, sg6db, sg9db, sg12db };
enum TMMDecayMode { dmNone, dmStepUp, dmExponential, dmUniform };

// One run of neighbouring columns that show the same bin.
struct TDrawVal {
  int32_t Left;
  int32_t Right;     // the column after the run
  int32_t Value;     // height in pixels
  int32_t Peak;      // in spots for the bar kinds, in pixels for the line kinds
  int32_t PeakTime;  // hold countdown in ticks
};
// Runs in column order, ended by an entry whose Left is -1.
using TDrawArray = std::vector<TDrawVal>;

// The strongest column of the last frame.
struct TPeak {
  float Freq;
  float Amp;  // 1.0 = full scale
  float dB;
  int32_t Max;  // height in pixels
  int32_t Bin;
  int32_t Column;
};

// Fills the column-to-bin and column-end arrays in place of the built-in mapping.
using TMMGetXScaleEvent = std::function<void(TComponent* Sender, int32_t* ColumnBin, int32_t* ColumnEnd)>;
