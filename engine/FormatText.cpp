/*
 * Builds user-facing texts. Format names come from a tag table. Format descriptions use the list
 * and decimal separators of the user's numeric locale. Millisecond positions are written as clock
 * time.
 */
#include "engine/FormatText.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

namespace {

struct TagName {
  uint16_t Tag;
  const char* Name;
};

// Searched front to back by wioGetFormatName; the first entry with a matching tag wins.
constexpr TagName kTagNames[] = {
    {0x0000, "Unknown"},           {0x0001, "PCM"},
    {0x0002, "Microsoft ADPCM"},   {0x0003, "Mediavision's ADPCM"},
    {0x0005, "IBM CVSD"},          {0x0006, "CCITT A-Law"},
    {0x0007, "CCITT mu-Law"},      {0x0010, "OKI ADPCM"},
    {0x0011, "IMA ADPCM"},         {0x0012, "Mediaspace's ADPCM"},
    {0x0013, "Sierra's ADPCM"},    {0x0014, "CCITT G.723 ADPCM"},
    {0x0015, "Digisound DIGISTD"}, {0x0016, "Digisound DIGIFIX"},
    {0x0017, "Dialogic OKI ADPCM"},{0x0020, "Yamaha ADPCM"},
    {0x0021, "Sonarc"},            {0x0022, "DSP Group's Truespeech"},
    {0x0023, "Echo SC1"},          {0x0024, "Audiofile AF36"},
    {0x0025, "Audio Processing Technology"}, {0x0026, "Audiofile AF10"},
    {0x0030, "Dolby AC2"},         {0x0031, "GSM 6.10"},
    {0x0033, "Antex ADPCME"},      {0x0039, "CS IMA ADPCM"},
    {0x0040, "CCITT G.721 ADPCM"}, {0x0050, "Microsoft MPEG"},
    {0x0055, "MPEG Layer-3"},      {0x0200, "Creative's ADPCM"},
    {0x1001, "Olivetti's ADPCM"},  {0xFFFF, "*DEVELOPMENT ONLY TAG*"},
};

// Defaults used until a locale has been read successfully.
char gListSeparator = ',';
char gDecimalSeparator = '.';

// The user's numeric conventions, read from the environment as the C library sees it
// (LC_ALL, LC_NUMERIC, LANG). A locale that cannot be loaded keeps the current separators.
void RefreshSeparators() {
  // The empty locale name builds the locale from the environment; a zero handle means it could not
  // be loaded.
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return;
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  // Only a one-character radix is taken; an empty or longer one leaves both separators as they
  // were.
  if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') {
    gDecimalSeparator = radix[0];
    // Where the comma is the decimal mark, lists are separated by semicolons.
    gListSeparator = gDecimalSeparator == ',' ? ';' : ',';
  }
  // The radix character has already been copied out, so the locale can be freed here.
  freelocale(user);
}

}  // namespace

char wioListSeparator() { return gListSeparator; }
char wioDecimalSeparator() { return gDecimalSeparator; }

void wioGetFormatName(const TWaveFormatEx* Format, std::string& Name) {
  // Set first, so an absent format and an unlisted tag both end with this name.
  Name = "Unknown";
  if (Format == nullptr) return;
  for (const TagName& entry : kTagNames) {
    if (entry.Tag == Format->wFormatTag) {
      Name = entry.Name;
      return;
    }
  }
}

void wioGetFormat(const TWaveFormatEx* Format, std::string& Text) {
  if (Format == nullptr) {
    Text = "Unknown";
    return;
  }
  RefreshSeparators();
  const uint32_t rate = Format->nSamplesPerSec;
  // The bit depth shown comes from the data rate, so compressed formats read sensibly.
  const uint32_t bits = (rate == 0 || Format->nChannels == 0)
                            ? 0
                            : Format->nAvgBytesPerSec * 8 / rate / Format->nChannels;
  char buffer[128];
  // For 22050 Hz stereo at 88200 bytes per second, bits is 88200*8/22050/2 = 16. With the default
  // separators the text reads "22.050 kHz, 16 Bit, Stereo".
  if (Format->nChannels == 1 || Format->nChannels == 2) {
    // %.03u pads the remainder to three digits, so 8000 Hz shows as 8.000 and 44100 Hz as 44.100.
    std::snprintf(buffer, sizeof buffer, "%u%c%.03u kHz%c %u Bit%c %s", rate / 1000, gDecimalSeparator,
                  rate % 1000, gListSeparator, bits, gListSeparator,
                  Format->nChannels == 1 ? "Mono" : "Stereo");
  } else {
    // Zero channels or more than two are written as a count. A zero rate or channel count shows 0
    // Bit.
    std::snprintf(buffer, sizeof buffer, "%u%c%.03u kHz%c %u Bit%c %u Channels", rate / 1000,
                  gDecimalSeparator, rate % 1000, gListSeparator, bits, gListSeparator,
                  static_cast<unsigned>(Format->nChannels));
  }
  Text = buffer;
}

// Time is in milliseconds: 83456 gives "1:23.456" and 3723004 gives "1:02:03.004".
std::string TimeToString(int32_t Time) {
  char buffer[48];
  if (Time < 3600000) {
    std::snprintf(buffer, sizeof buffer, "%d:%2.2d.%3.3d", Time / 60000, (Time % 60000) / 1000, Time % 1000);
  } else {
    std::snprintf(buffer, sizeof buffer, "%d:%2.2d:%2.2d.%3.3d", Time / 3600000, (Time % 3600000) / 60000,
                  (Time % 60000) / 1000, Time % 1000);
  }
  return buffer;
}
