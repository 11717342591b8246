/*
 * Reads a wave file's sample rate, bits and channels, or an MPEG file's bit rate, mode and layer.
 * Each kind uses one file component, kept for the probe's lifetime and pointed at the new name on
 * each call.
 */
#include "app/StreamProbe.h"

#include "sources/MMMPEGFile.h"
#include "sources/Wave.h"
#include "sources/WaveFile.h"

// The components live behind a pointer so that their headers stay in this unit.
struct TStreamProbe::TFiles {
  TMMWaveFile SrcFile;
  TMMMPEGFile MMMPEGFile;
};

TStreamProbe::TStreamProbe() : FFiles(std::make_unique<TFiles>()) {}
TStreamProbe::~TStreamProbe() = default;

TWaveLabels TStreamProbe::ReadWave(const std::string& Name) {
  TMMWave& Wave = *FFiles->SrcFile.Wave();
  Wave.SetFileName(Name);
  TWaveLabels Labels;
  // Without a format, all three labels stay 0.
  if (PWaveFormatEx Format = Wave.PWaveFormat()) {
    Labels.SampleRate = static_cast<int>(Format->nSamplesPerSec);
    Labels.Bits = Format->wBitsPerSample;
    Labels.Channels = Format->nChannels;
  }
  return Labels;
}

TMpegLabels TStreamProbe::ReadMpeg(const std::string& Name) {
  TMMMPEGFile& File = FFiles->MMMPEGFile;
  File.SetFileName(Name);
  TMpegLabels Labels;
  Labels.BitRate = File.BitRate();
  Labels.Mono = File.Mode() == smSingleChannel;
  Labels.Layer = File.Layer();
  return Labels;
}
