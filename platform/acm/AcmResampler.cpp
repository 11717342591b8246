/*
 * Wraps a libsoxr resampler for interleaved doubles. The constructor creates the handle; if
 * creation fails, FSoxr stays null, IsValid is false, and Process and Flush return false. Process
 * feeds input, and Flush drains the filter once by passing null input. FFlushed then makes the
 * next Process clear the state, so a new stream starts without the old filter history.
 */
#include "platform/acm/AcmResampler.h"

#include <cmath>
#include <soxr.h>

namespace {

soxr_t Handle(void* p) { return static_cast<soxr_t>(p); }

// Spare output room per call, beyond the frames the rate ratio predicts.
constexpr size_t kOutSlack = 1024;

}  // namespace

TAcmResampler::TAcmResampler(int32_t InRate, int32_t OutRate, int32_t Channels, bool HighQuality)
    : FChannels(Channels), FRatio(static_cast<double>(OutRate) / InRate) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  // The HighQuality flag picks libsoxr's high or low quality recipe.
  const soxr_quality_spec_t quality = soxr_quality_spec(HighQuality ? SOXR_HQ : SOXR_LQ, 0);
  // One worker thread.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  soxr_t soxr = soxr_create(InRate, OutRate, static_cast<unsigned>(Channels), &error, &io, &quality, &runtime);
  if (error == nullptr) FSoxr = soxr;
}

TAcmResampler::~TAcmResampler() {
  if (FSoxr != nullptr) soxr_delete(Handle(FSoxr));
}

bool TAcmResampler::Run(const double* In, size_t Frames, std::vector<double>& Out) {
  const size_t channels = static_cast<size_t>(FChannels);
  size_t done = 0;
  // The rounds are capped at 1000; reaching the cap counts as failure.
  for (int rounds = 0; rounds < 1000; ++rounds) {
    // Room is the remaining input times the ratio, plus slack; 1000 frames at ratio 2 give 3024
    // frames.
    const size_t room = static_cast<size_t>(std::ceil((Frames - done) * FRatio)) + kOutSlack;
    const size_t start = Out.size();
    Out.resize(start + room * channels);
    size_t used = 0, made = 0;
    // Null input tells libsoxr to flush its held-back output.
    const double* in = In != nullptr ? In + done * channels : nullptr;
    if (soxr_process(Handle(FSoxr), in, Frames - done, &used, Out.data() + start, room, &made) != nullptr) {
      // On error only this round's room is dropped; output appended in earlier rounds stays in
      // Out.
      Out.resize(start);
      return false;
    }
    Out.resize(start + made * channels);
    done += used;
    // Input is done when all is used; a flush is done when a call brings nothing more.
    if (In != nullptr ? done >= Frames : made == 0) return true;
  }
  return false;
}

bool TAcmResampler::Process(const std::vector<double>& In, std::vector<double>& Out) {
  if (FSoxr == nullptr) return false;
  const size_t frames = In.size() / static_cast<size_t>(FChannels);
  // Empty input does nothing and leaves FFlushed as it is.
  if (frames == 0) return true;
  if (FFlushed) Clear();
  return Run(In.data(), frames, Out);
}

bool TAcmResampler::Flush(std::vector<double>& Out) {
  if (FSoxr == nullptr) return false;
  // A second Flush before any new input adds nothing.
  if (FFlushed) return true;
  FFlushed = true;
  return Run(nullptr, 0, Out);
}

void TAcmResampler::Clear() {
  if (FSoxr != nullptr) soxr_clear(Handle(FSoxr));
  FFlushed = false;
}
