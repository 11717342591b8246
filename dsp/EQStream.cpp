/*
 * Writes an equalizer preset to bytes and reads it back: a four-byte tag, a flag byte, a
 * length-prefixed description, the FFT length, a 16-bit band count, and for each band a
 * short-string class name, an enabled byte and three floats. Integers and float bit patterns are
 * little-endian whatever the host order. Writer appends to a growing vector; Reader walks a
 * borrowed vector with a cursor and throws EMMStreamError on overrun or a wrong tag or class name.
 */
#include "dsp/EQStream.h"

#include <cstring>

#include "engine/Errors.h"

namespace {

const char kMagic[4] = {'E', 'Q', 'U', '\0'};
const char kBandClass[] = "TMMEQFilter";
const char kInvalidStream[] = "Invalid Object stream";
const char kReadError[] = "Stream read error";

class Writer {
 public:
  void Bytes(const void* Data, size_t Count) {
    const auto* p = static_cast<const uint8_t*>(Data);
    FOut.insert(FOut.end(), p, p + Count);
  }
  void U8(uint8_t v) { FOut.push_back(v); }
  void U16(uint16_t v) { LittleEndian(v, 2); }
  void U32(uint32_t v) { LittleEndian(v, 4); }
  void F32(float v) {
    uint32_t bits;
    // memcpy moves the float's bits into an integer without breaking aliasing rules.
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  std::vector<uint8_t> Take() { return std::move(FOut); }

 private:
  void LittleEndian(uint32_t v, int Count) {
    for (int i = 0; i < Count; ++i) FOut.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t> FOut;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& Data) : FData(Data) {}
  const uint8_t* Bytes(size_t Count) {
    // Comparing the bytes left, instead of adding Count to FPos, keeps a huge length read from the
    // data from wrapping around.
    if (FData.size() - FPos < Count) throw EMMStreamError(kReadError);
    const uint8_t* p = FData.data() + FPos;
    FPos += Count;
    return p;
  }
  uint8_t U8() { return *Bytes(1); }
  uint32_t LittleEndian(int Count) {
    const uint8_t* p = Bytes(Count);
    uint32_t v = 0;
    for (int i = 0; i < Count; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
  }
  float F32() {
    const uint32_t bits = LittleEndian(4);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }

 private:
  // Only a reference is held, so the data must outlive the Reader.
  const std::vector<uint8_t>& FData;
  size_t FPos = 0;
};

}  // namespace

std::vector<uint8_t> WriteEQStream(const TMMEQStoredList& List) {
  Writer w;
  w.Bytes(kMagic, 4);
  w.U8(List.Flag);
  w.U32(static_cast<uint32_t>(List.Description.size()));
  w.Bytes(List.Description.data(), List.Description.size());
  w.U32(static_cast<uint32_t>(List.FFTLength));
  w.U16(static_cast<uint16_t>(List.Bands.size()));
  for (const TMMEQBandRecord& band : List.Bands) {
    // The class name as a short string: one length byte, then the characters.
    w.U8(static_cast<uint8_t>(sizeof(kBandClass) - 1));
    w.Bytes(kBandClass, sizeof(kBandClass) - 1);
    w.U8(band.Enabled ? 1 : 0);
    w.F32(band.f1);
    w.F32(band.f2);
    w.F32(band.Gain);
  }
  return w.Take();
}

TMMEQStoredList ReadEQStream(const std::vector<uint8_t>& Data) {
  // The tag is checked before any field is read.
  if (Data.size() < 4 || std::memcmp(Data.data(), kMagic, 4) != 0) throw EMMStreamError(kInvalidStream);
  Reader r(Data);
  r.Bytes(4);
  TMMEQStoredList list;
  list.Flag = r.U8();
  const uint32_t length = r.LittleEndian(4);
  // The description length comes from the data; a length past the end throws instead of reading.
  const uint8_t* text = r.Bytes(length);
  list.Description.assign(reinterpret_cast<const char*>(text), length);
  list.FFTLength = static_cast<int32_t>(r.LittleEndian(4));
  const uint32_t count = r.LittleEndian(2);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t nameLength = r.U8();
    const uint8_t* name = r.Bytes(nameLength);
    // Every band must carry this exact class name, or the whole stream is rejected.
    if (nameLength != sizeof(kBandClass) - 1 || std::memcmp(name, kBandClass, nameLength) != 0)
      throw EMMStreamError(kInvalidStream);
    TMMEQBandRecord band;
    band.Enabled = r.U8() != 0;
    band.f1 = r.F32();
    band.f2 = r.F32();
    band.Gain = r.F32();
    list.Bands.push_back(band);
  }
  return list;
}
