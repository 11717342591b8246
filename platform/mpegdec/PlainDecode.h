#pragma once
// libmpg123 on its own, reading the file itself: the yardstick that the decoder's results and
// speed are measured against.
#include <cstdint>
#include <string>
#include <vector>

// Decodes a whole file to 16-bit PCM with nothing trimmed; -1 when libmpg123 refuses it.
// Out, when given, receives the PCM.
int64_t Mpg123PlainDecode(const std::string& Name, std::vector<uint8_t>* Out);
