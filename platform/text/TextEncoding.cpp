/*
 * Converts file bytes to UTF-8. DecodeTextWithBom routes text with a UTF-16 mark to Utf16ToUtf8.
 * Otherwise DecodeTextFile strips a UTF-8 mark and keeps the bytes if IsValidUtf8 accepts them. If
 * it does not, each byte is mapped as Windows-1252. Both converters encode through AppendUtf8.
 */
#include "platform/text/TextEncoding.h"

#include <cstdint>

namespace {

// Code points of 0x80..0x9F in Windows-1252; the five unassigned bytes map to themselves.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Encodes one code point in 1 to 4 bytes; e.g. U+00E9 gives 0xC0|0x3 = 0xC3, then 0x80|0x29 =
// 0xA9.
void AppendUtf8(std::string& Out, char32_t Code) {
  if (Code < 0x80) {
    Out += static_cast<char>(Code);
  } else if (Code < 0x800) {
    Out += static_cast<char>(0xC0 | (Code >> 6));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else if (Code < 0x10000) {
    Out += static_cast<char>(0xE0 | (Code >> 12));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Code >> 18));
    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Code & 0x3F));
  }
}

}  // namespace

bool IsValidUtf8(std::string_view Bytes) {
  size_t i = 0;
  while (i < Bytes.size()) {
    const auto lead = static_cast<uint8_t>(Bytes[i]);
    size_t extra;
    char32_t code;
    if (lead < 0x80) { ++i; continue; }
    if ((lead & 0xE0) == 0xC0) { extra = 1; code = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; code = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; code = lead & 0x07; }
    else return false;
    // All continuation bytes must be present, so a two-byte lead as the last byte fails here.
    if (i + extra >= Bytes.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(Bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are not UTF-8.
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0 in two bytes and fails the minimum of 0x80; F4 90 80 80 decodes to
    // 0x110000, past the limit.
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view Bytes) {
  std::string out;
  out.reserve(Bytes.size() * 2);
  for (char c : Bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // Only 0x80 to 0x9F differ from Latin-1; every other byte is its own code point.
    if (byte >= 0x80 && byte < 0xA0) AppendUtf8(out, kHighControls[byte - 0x80]);
    else AppendUtf8(out, byte);
  }
  return out;
}

std::string DecodeTextFile(std::string_view Bytes) {
  // The mark is dropped before validation; plain ASCII passes IsValidUtf8 and is returned
  // unchanged.
  if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
  if (IsValidUtf8(Bytes)) return std::string(Bytes);
  return Cp1252ToUtf8(Bytes);
}

std::string Utf16ToUtf8(std::string_view Bytes, bool BigEndian) {
  const auto unit = [&](size_t At) -> char32_t {
    const auto first = static_cast<uint8_t>(Bytes[At]);
    const auto second = static_cast<uint8_t>(Bytes[At + 1]);
    return BigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  std::string out;
  out.reserve(Bytes.size());
  size_t i = 0;
  for (; i + 1 < Bytes.size(); i += 2) {
    char32_t code = unit(i);
    // A high surrogate joins the next unit only when that whole unit exists and is a low
    // surrogate; e.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < Bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // A lone half of a surrogate pair has no UTF-8 form.
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    AppendUtf8(out, code);
  }
  // A single byte left after the last whole unit becomes one U+FFFD.
  if (i < Bytes.size()) AppendUtf8(out, 0xFFFD);
  return out;
}

std::string DecodeTextWithBom(std::string_view Bytes) {
  // FF FE marks little-endian and FE FF big-endian; the two mark bytes are cut off before
  // decoding.
  if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(Bytes.substr(2), false);
  if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(Bytes.substr(2), true);
  return DecodeTextFile(Bytes);
}
