/*
 * Decodes a whole file with libmpg123 reading it directly, counting the PCM bytes and optionally
 * collecting them. Gapless trimming is turned off so that nothing is trimmed, and output is held
 * to signed 16-bit at the first format found, so later format changes are converted.
 */
#include "platform/mpegdec/PlainDecode.h"

#include "platform/mpegdec/MpegDec.h"
#include "platform/mpegdec/Mpg123Library.h"

namespace {

int64_t Decode(const std::string& Name, long Flags, std::vector<uint8_t>* Out) {
  const TMpg123Api& api = Mpg123();
  int error = MPG123_OK;
  mpg123_handle* decoder = api.mpg123_new(nullptr, &error);
  if (decoder == nullptr) return -1;
  api.mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  api.mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | Flags, 0.0);
  api.mpg123_format_none(decoder);
  const long* rates = nullptr;
  size_t count = 0;
  api.mpg123_rates(&rates, &count);
  // Any rate offered, mono or stereo, so the first frame decides the format.
  for (size_t i = 0; i < count; ++i) api.mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  int64_t total = -1;
  if (api.mpg123_open(decoder, Name.c_str()) == MPG123_OK &&
      api.mpg123_getformat(decoder, &rate, &channels, &encoding) == MPG123_OK) {
    api.mpg123_format_none(decoder);
    api.mpg123_format(decoder, rate, channels, MPG123_ENC_SIGNED_16);
    unsigned char buffer[16384];
    // total stays -1 unless the file opened and gave a format; a file that decodes to nothing
    // yields 0.
    total = 0;
    for (;;) {
      size_t done = 0;
      const int result = api.mpg123_read(decoder, buffer, sizeof buffer, &done);
      total += static_cast<int64_t>(done);
      if (Out != nullptr) Out->insert(Out->end(), buffer, buffer + done);
      // MPG123_DONE or any error ends the loop, and the bytes already read are kept.
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    }
  }
  api.mpg123_delete(decoder);
  return total;
}

}  // namespace

int64_t Mpg123PlainDecode(const std::string& Name, std::vector<uint8_t>* Out) {
  if (!mpegLoadDecoder()) return -1;
  if (Out != nullptr) Out->clear();
  const int64_t total = Decode(Name, 0, Out);
  // A single frame has no next header to confirm it; libmpg123 needs telling.
  return total >= 0 ? total : Decode(Name, MPG123_NO_READAHEAD, Out);
}
