#include "platform/codecs/Gsm610.h"

#include <gsm.h>

TGsm610Decoder::TGsm610Decoder() {
  gsm handle = gsm_create();
  if (handle == nullptr) return;
  int wav49 = 1;
  gsm_option(handle, GSM_OPT_WAV49, &wav49);
  FHandle = handle;
}

TGsm610Decoder::~TGsm610Decoder() {
  if (FHandle != nullptr) gsm_destroy(static_cast<gsm>(FHandle));
}

bool TGsm610Decoder::DecodeBlock(const uint8_t* Block, int16_t* Out) {
  if (FHandle == nullptr) return false;
  auto handle = static_cast<gsm>(FHandle);
  // With WAV49 packing the library alternates between the 33-byte and the 32-byte frame
  // itself, so the two halves must always be fed as a pair.
  gsm_byte* data = const_cast<gsm_byte*>(Block);
  const bool first = gsm_decode(handle, data, Out) >= 0;
  const bool second = gsm_decode(handle, data + 33, Out + 160) >= 0;
  return first && second;
}
