/*
 * Maps characters into non-overlapping ranges: letters 0 to 25, digits 31 to 40, punctuation 42 to
 * 61 by position in kPunctuation, and single symbols at 26, 27 and 62 to 66, so '(' at position 2
 * gives 44.
 */
#include "skin/BitmapFont.h"

#include <cstring>

int BitmapFontCell(QChar Char) {
  const char16_t C = Char.toUpper().unicode();
  if (C >= u'A' && C <= u'Z') return C - u'A';
  if (C >= u'0' && C <= u'9') return 31 + (C - u'0');
  switch (C) {
    case u'"': return 26;
    case u'@': return 27;
    case 0xDC: return 62;  // U with diaeresis
    case 0xD6: return 63;  // O with diaeresis
    case 0xC4: return 64;  // A with diaeresis
    case u'?': return 65;
    case u'*': return 66;
    default: break;
  }
  static const char kPunctuation[] = ".:()-'!_+\\/[]^&%,=$#";
  // Zero is excluded because strchr would match the terminating null.
  if (C < 128 && C != 0) {
    if (const char* At = std::strchr(kPunctuation, static_cast<char>(C))) return 42 + static_cast<int>(At - kPunctuation);
  }
  return kBlankFontCell;
}
