// Writes the short demo piece the player plays when started without a file: a few bars of a
// plucked arpeggio over a soft pad and bass, with a little stereo echo. 44.1 kHz, 16-bit stereo.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Used both to turn seconds into sample indices and as the sample rate in the header.
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
// One beat is 0.625 s, so a bar of four beats is 2.5 s.
constexpr double kBeat = 60.0 / 96.0;  // 96 beats per minute

// Equal temperament with note 69 at 440 Hz; note 60 gives about 261.6 Hz.
double MidiToHz(int Note) { return 440.0 * std::pow(2.0, (Note - 69) / 12.0); }

// Float buffers that every voice adds into; they are scaled to 16-bit only when written.
struct Stereo {
  std::vector<float> Left, Right;
  explicit Stereo(size_t Frames) : Left(Frames), Right(Frames) {}
};

// A plucked tone: a few harmonics decaying at different speeds, panned.
void Pluck(Stereo& Out, double Start, int Note, double Level, double Pan) {
  const double hz = MidiToHz(Note);
  const size_t first = static_cast<size_t>(Start * kRate);
  const size_t length = static_cast<size_t>(2.5 * kRate);
  for (size_t i = 0; i < length && first + i < Out.Left.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Linear fade-in over 4 ms (about 176 samples) so the onset does not click.
    const double attack = std::min(1.0, t / 0.004);
    double v = 0;
    // Harmonic h has amplitude 1/h² and decays at 2.2 + 1.6h per second, so the fundamental
    // (3.8/s) outlasts the upper ones.
    for (int h = 1; h <= 5; ++h) v += std::sin(2 * kPi * hz * h * t) * std::exp(-t * (2.2 + 1.6 * h)) / (h * h);
    v *= attack * Level;
    // Pan -0.35 gives the left side 1.35 and the right 0.65 of the tone.
    Out.Left[first + i] += static_cast<float>(v * (1 - Pan));
    Out.Right[first + i] += static_cast<float>(v * (1 + Pan));
  }
}

// A soft pad chord: slightly detuned sines with slow attack and release.
void Pad(Stereo& Out, double Start, double Length, const std::vector<int>& Notes, double Level) {
  const size_t first = static_cast<size_t>(Start * kRate);
  const size_t frames = static_cast<size_t>(Length * kRate);
  for (size_t i = 0; i < frames && first + i < Out.Left.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Rises over 0.6 s and falls over the last 0.5 s, whichever is lower; the caller's extra 0.3 s
    // lets neighbouring chords cross-fade.
    const double envelope = std::min({1.0, t / 0.6, (Length - t) / 0.5});
    double l = 0, r = 0;
    for (int note : Notes) {
      const double hz = MidiToHz(note);
      // Each side is detuned by 0.2% in opposite directions, which widens the pad.
      l += std::sin(2 * kPi * hz * 0.998 * t);
      r += std::sin(2 * kPi * hz * 1.002 * t);
    }
    Out.Left[first + i] += static_cast<float>(l * envelope * Level);
    Out.Right[first + i] += static_cast<float>(r * envelope * Level);
  }
}

void Echo(Stereo& Out, double Delay, double Feedback) {
  const size_t d = static_cast<size_t>(Delay * kRate);
  // Works in place, so an echo already added is echoed again and again, each time scaled by
  // Feedback.
  for (size_t i = d; i < Out.Left.size(); ++i) {
    // Ping-pong: each side hears the other's past.
    Out.Left[i] += static_cast<float>(Out.Right[i - d] * Feedback);
    Out.Right[i] += static_cast<float>(Out.Left[i - d] * Feedback);
  }
}

void PutLE(std::FILE* File, uint32_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) std::fputc(static_cast<int>((Value >> (8 * i)) & 0xFF), File);
}

// Header fields: PCM tag 1, 2 channels, 44100 Hz, 176400 bytes per second, block align 4, 16 bits.
bool WriteWav(const char* Path, const Stereo& Music) {
  std::FILE* file = std::fopen(Path, "wb");
  if (file == nullptr) return false;
  const uint32_t frames = static_cast<uint32_t>(Music.Left.size());
  const uint32_t dataBytes = frames * 4;
  std::fwrite("RIFF", 1, 4, file);
  PutLE(file, 36 + dataBytes, 4);
  std::fwrite("WAVEfmt ", 1, 8, file);
  PutLE(file, 16, 4);
  PutLE(file, 1, 2);
  PutLE(file, 2, 2);
  PutLE(file, kRate, 4);
  PutLE(file, kRate * 4, 4);
  PutLE(file, 4, 2);
  PutLE(file, 16, 2);
  std::fwrite("data", 1, 4, file);
  PutLE(file, dataBytes, 4);
  // Normalizes so the loudest sample lands at 0.8 of full scale; the 1e-6 floor keeps silence from
  // dividing by zero.
  float peak = 1e-6f;
  for (uint32_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(Music.Left[i]), std::fabs(Music.Right[i])});
  const float gain = 0.8f * 32767.0f / peak;
  for (uint32_t i = 0; i < frames; ++i) {
    // Going through int16 then uint16 writes the two's-complement bytes of negative samples.
    PutLE(file, static_cast<uint16_t>(static_cast<int16_t>(std::lround(Music.Left[i] * gain))), 2);
    PutLE(file, static_cast<uint16_t>(static_cast<int16_t>(std::lround(Music.Right[i] * gain))), 2);
  }
  // Write errors still buffered surface only at close, so its result decides success.
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
    return 2;
  }
  // C - Am - F - G, one bar each, then a closing C.
  const std::vector<std::vector<int>> chords = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  const std::vector<int> bass = {36, 33, 29, 31};
  const double bar = 4 * kBeat;
  // Four 2.5 s bars plus a 3.5 s tail: 13.5 s, or 595350 frames.
  Stereo music(static_cast<size_t>((bar * 4 + 3.5) * kRate));
  for (size_t c = 0; c < chords.size(); ++c) {
    const double start = c * bar;
    Pad(music, start, bar + 0.3, chords[c], 0.035);
    Pluck(music, start, bass[c], 0.55, 0.0);
    // The bass repeats one octave higher on the third beat.
    Pluck(music, start + 2 * kBeat, bass[c] + 12, 0.25, 0.0);
    // An arpeggio in eighths that climbs and turns.
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int step = 0; step < 8; ++step) {
      const int index = pattern[step];
      // Index 3 plays the root two octaves up, the others one octave up; for C (60, 64, 67) that
      // gives 72, 76, 79, 84.
      const int note = index < 3 ? chords[c][index] + 12 : chords[c][0] + 24;
      Pluck(music, start + step * kBeat / 2, note, 0.22, step % 2 == 0 ? -0.35 : 0.35);
    }
  }
  const double end = 4 * bar;
  Pad(music, end, 3.0, {48, 55, 60, 64}, 0.03);
  Pluck(music, end, 36, 0.5, 0.0);
  // Staggered by 0.02 s per semitone, so 84 sounds 0.24 s after 72, like a strum.
  for (int note : {72, 76, 79, 84}) Pluck(music, end + (note - 72) * 0.02, note, 0.18, 0.0);
  // A delay of 0.75 beat is about 0.469 s, or 20671 samples.
  Echo(music, kBeat * 0.75, 0.28);
  if (!WriteWav(argv[1], music)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
