/*
 * Decodes MS ADPCM and IMA/DVI ADPCM input to 8- or 16-bit PCM as a chain stage and passes other
 * formats through. Prepare decides from the input format whether to decode, and publishes the PCM
 * format built by adpcmBuildFormatHeader. Opened sizes the source buffer in whole blocks.
 * BufferLoad pulls chunks from Input into FSrc behind any partial block kept from before; Decode
 * turns them into FOut, and CopyPending hands FOut to the caller. DropPending clears this state on
 * start, reset and close.
 */
#include "sources/ADPCMConverter.h"

#include <cstring>

#include "engine/Errors.h"
#include "engine/GlobalMem.h"
#include "engine/ValueHelpers.h"
#include "platform/acm/AcmFormats.h"
#include "sources/ACMConverter.h"

namespace {

// Source bytes asked of Input per pull, rounded down to whole blocks in Opened.
constexpr int32_t kSourceChunk = 4096;

bool IsMsAdpcm(const TWaveFormatEx* Format) { return Format->wFormatTag == WAVE_FORMAT_ADPCM; }

// The IMA stream tag counts only at 4 bits per sample; the DVI tags count at any bit depth.
bool IsStream(const TWaveFormatEx* Format) {
  const uint16_t tag = Format->wFormatTag;
  return tag == WAVE_FORMAT_DVI_ADPCM || tag == WAVE_FORMAT_DVI_ADPCM_ALT ||
         (tag == WAVE_FORMAT_IMA_STREAM && Format->wBitsPerSample == 4);
}

bool MonoOrStereo(const TWaveFormatEx* Format) { return Format->nChannels == 1 || Format->nChannels == 2; }

void CopyLoopFields(const TMMWaveHdr* From, TMMWaveHdr* To) {
  To->dwLooping = From->dwLooping;
  To->dwLoopCount = From->dwLoopCount;
  To->dwLoopsLeft = From->dwLoopsLeft;
  To->dwLoopRestarted = From->dwLoopRestarted;
}

}  // namespace

bool IsStageADPCM(const TWaveFormatEx* Format) {
  return Format != nullptr && (IsMsAdpcm(Format) || IsStream(Format));
}

// The PCM format keeps the input's channels and rate at Bits per sample; MS ADPCM also needs
// AcmDescribeSource to accept its format.
bool adpcmBuildFormatHeader(const TWaveFormatEx* Adpcm, PWaveFormatEx Pcm, int32_t Bits) {
  if (!IsStageADPCM(Adpcm) || !MonoOrStereo(Adpcm) || Adpcm->nSamplesPerSec == 0) return false;
  if (IsMsAdpcm(Adpcm)) {
    TAcmSource source;
    if (!AcmDescribeSource(Adpcm, source)) return false;
  }
  pcmBuildWaveHeader(Pcm, static_cast<uint16_t>(Bits), Adpcm->nChannels, static_cast<int32_t>(Adpcm->nSamplesPerSec));
  return true;
}

int32_t adpcmDecode4Bit(const TWaveFormatEx* Format, const uint8_t* Src, int32_t Bytes, int16_t* Out) {
  TAcmSource source;
  if (!AcmDescribeSource(Format, source) || source.Codec != TAcmCodec::MsAdpcm) return 0;
  const int32_t channels = source.Channels;
  int32_t written = 0;
  // Walks block by block, and a short last block decodes only the frames its bytes hold. Example:
  // BlockAlign 256 and Bytes 600 give blocks at 0 and 256, then 88 bytes at 512. The count
  // returned is samples over all channels.
  for (int32_t at = 0; at < Bytes; at += source.BlockAlign) {
    const int32_t frames = MsAdpcmFramesInBytes(Min(source.BlockAlign, Bytes - at), channels, source.FramesPerBlock);
    if (frames <= 0) break;
    MsAdpcmDecodeBlock(Src + at, channels, frames, source.Coefs, Out + written);
    written += frames * channels;
  }
  return written;
}

TMMADPCMConverter::TMMADPCMConverter(TComponent* AOwner) : TMMDSPComponent(AOwner) {}

TMMADPCMConverter::~TMMADPCMConverter() {
  Destroying();
  FreeWaveHeader(FHeader);
  GlobalFreeMem(FInputFormat);
}

void TMMADPCMConverter::SetBitLength(TMMBits Value) {
  if (Value == FBitLength) return;
  FBitLength = Value;
  Prepare();
}

void TMMADPCMConverter::ChangePWaveFormat(PWaveFormatEx Format) {
  if (Format != FInputFormat) {
    GlobalFreeMem(FInputFormat);
    FInputFormat = wioCopyWaveFormat(Format);
  }
  Prepare();
}

void TMMADPCMConverter::Prepare() {
  FDecodes = false;
  FCanConvert = false;
  if (FInputFormat == nullptr) {
    TMMDSPComponent::SetPWaveFormat(nullptr);
    return;
  }
  if (IsStageADPCM(FInputFormat)) {
    TWaveFormatEx pcm{};
    // FDecodes is set even when the header cannot be built; the input format is then published and
    // FCanConvert stays false.
    FCanConvert = adpcmBuildFormatHeader(FInputFormat, &pcm, FBitLength == b8Bit ? 8 : 16);
    FDecodes = true;
    TMMDSPComponent::SetPWaveFormat(FCanConvert ? &pcm : FInputFormat);
    return;
  }
  // Non-ADPCM input passes through; FCanConvert records only whether it is PCM.
  FCanConvert = FInputFormat->wFormatTag == WAVE_FORMAT_PCM;
  TMMDSPComponent::SetPWaveFormat(FInputFormat);
}

void TMMADPCMConverter::Opened() {
  if (IsOpen()) return;
  if (Decoding()) {
    if (!FCanConvert) throw EMMADPCMError(kUnableToConvert);
    // Stream formats use a block of 1; MS ADPCM uses nBlockAlign. FSrc holds one chunk plus one
    // block for a kept partial block. Example: block 1024 gives a chunk of 4096 and an FSrc of
    // 5120; block 5000 gives a chunk of 5000.
    const int32_t block = IsMsAdpcm(FInputFormat) ? Max(FInputFormat->nBlockAlign, 1) : 1;
    FChunk = Max(kSourceChunk - kSourceChunk % block, block);
    FSrc.assign(static_cast<size_t>(FChunk + block), 0);
    FSrcKept = 0;
    if (FHeader == nullptr) FHeader = AllocWaveHeader(0);
  }
  TMMDSPComponent::Opened();
}

void TMMADPCMConverter::Closed() {
  FreeWaveHeader(FHeader);
  FSrc.clear();
  FWork.clear();
  FOut.clear();
  DropPending();
  TMMDSPComponent::Closed();
}

void TMMADPCMConverter::DropPending() {
  FOutRead = FOutAvail = 0;
  FSrcKept = 0;
  // The stream decoders take FState and continue from it, so it is cleared with the buffered data.
  FState = TADPCMState{};
  FReaderMore = false;
  FReaderEnded = false;
}

void TMMADPCMConverter::Started() {
  if (!IsOpen() || IsStarted()) return;
  TMMDSPComponent::Started();
  DropPending();
}

void TMMADPCMConverter::Reseting() { DropPending(); }

void TMMADPCMConverter::CopyPending(PWaveHdr Header) {
  const int32_t room = static_cast<int32_t>(Header->dwBufferLength - Header->dwBytesRecorded);
  const int32_t n = Min(FOutAvail - FOutRead, room);
  if (n <= 0) return;
  std::memcpy(Header->lpData + Header->dwBytesRecorded, FOut.data() + FOutRead, static_cast<size_t>(n));
  Header->dwBytesRecorded += static_cast<uint32_t>(n);
  FOutRead += n;
}

int32_t TMMADPCMConverter::Decode(const uint8_t* Src, int32_t Bytes, bool Final) {
  if (!MonoOrStereo(FInputFormat) || Bytes <= 0) return 0;
  const int32_t channels = FInputFormat->nChannels;
  int32_t used = Bytes;
  int32_t samples = 0;
  if (IsMsAdpcm(FInputFormat)) {
    const int32_t block = FInputFormat->nBlockAlign;
    // Except on the final call, only whole blocks are decoded. Example: block 256 and Bytes 700
    // give used 512, with 188 bytes kept. On the final call a trailing partial block is decoded
    // too.
    if (!Final) used = Bytes - Bytes % block;
    const int32_t blocks = (used + block - 1) / block;
    // Room for every block, counting a partial one as whole.
    FWork.resize(static_cast<size_t>(Max(blocks, 1)) * static_cast<size_t>(MsAdpcmFramesPerBlock(block, channels) * channels));
    samples = adpcmDecode4Bit(FInputFormat, Src, used, FWork.data());
  } else {
    // Room for two samples per source byte.
    FWork.resize(static_cast<size_t>(2 * Bytes));
    const bool dvi = FInputFormat->wFormatTag != WAVE_FORMAT_IMA_STREAM;
    if (channels == 1) samples = dvi ? WMDVITOPCM(Src, Bytes, FWork.data(), FState) : WMIMATOPCM(Src, Bytes, FWork.data(), FState);
    else samples = dvi ? WSDVITOPCM(Src, Bytes, FWork.data(), FState) : WSIMATOPCM(Src, Bytes, FWork.data(), FState);
  }
  // What is left of a block waits for the rest of it.
  FSrcKept = Bytes - used;
  // Src is FSrc itself, so the overlapping move needs memmove; the next pull appends after these
  // bytes.
  if (FSrcKept > 0) std::memmove(FSrc.data(), Src + used, static_cast<size_t>(FSrcKept));
  const bool eight = FBitLength == b8Bit;
  FOut.resize(static_cast<size_t>(samples) * (eight ? 1 : 2));
  if (eight) {
    // 8-bit output keeps the high byte of each sample and adds 128 to make it unsigned: -32768
    // becomes 0, 0 becomes 128, and 32767 becomes 255.
    for (int32_t i = 0; i < samples; ++i) FOut[static_cast<size_t>(i)] = static_cast<uint8_t>((FWork[static_cast<size_t>(i)] >> 8) + 128);
  } else {
    std::memcpy(FOut.data(), FWork.data(), FOut.size());
  }
  FOutRead = 0;
  FOutAvail = static_cast<int32_t>(FOut.size());
  return samples;
}

int32_t TMMADPCMConverter::PullAndDecode(PMMWaveHdr Caller) {
  PMMWaveHdr own = FHeader;
  std::memset(static_cast<void*>(own), 0, sizeof(TMMWaveHdr));
  // Input writes after the kept partial block, so the decode sees that block completed in front.
  own->lpData = reinterpret_cast<char*>(FSrc.data() + FSrcKept);
  own->dwBufferLength = static_cast<uint32_t>(FChunk);
  CopyLoopFields(Caller, own);
  bool more = false;
  FInput->BufferLoad(own, more);
  CopyLoopFields(own, Caller);
  const int32_t delivered = Min(static_cast<int32_t>(own->dwBytesRecorded), FChunk);
  // Input counts as ended when it says so or delivers nothing; that final decode includes any
  // partial block, and the kept bytes are then dropped.
  FReaderMore = more && delivered > 0;
  if (!FReaderMore) FReaderEnded = true;
  const int32_t total = FSrcKept + delivered;
  const int32_t samples = Decode(FSrc.data(), total, FReaderEnded);
  if (samples <= 0 && delivered >= FChunk && FReaderMore) {
    // Whole chunks that decode to nothing: the data is not what its format says.
    FCanConvert = false;
    FReaderEnded = true;
    FReaderMore = false;
  }
  if (FReaderEnded) FSrcKept = 0;
  return delivered;
}

void TMMADPCMConverter::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
  if (!Decoding()) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    return;
  }
  // Nothing is delivered once FCanConvert is false, including after PullAndDecode finds data that
  // does not decode.
  if (!IsOpen() || !IsStarted() || !FCanConvert) return;
  PMMWaveHdr header = AsMMWaveHdr(lpWaveHdr);
  for (;;) {
    CopyPending(header);
    // When input has ended, the output of its last decode was already copied at the top of this
    // round; any that did not fit waits for the next call.
    if (header->dwBytesRecorded >= header->dwBufferLength || header->dwLoopRestarted != 0 || FReaderEnded) break;
    PullAndDecode(header);
  }
  // More is reported while Input continues or decoded output remains unread.
  MoreBuffers = (FReaderMore && !FReaderEnded) || FOutRead < FOutAvail;
  if (header->dwBytesRecorded > 0 && OnBufferFilled) OnBufferFilled(this, lpWaveHdr);
}
