#pragma once
// Text from files: UTF-8 inside the program; old files that are not valid UTF-8 are taken as
// Windows-1252, which is what lists and settings written on Windows hold.
#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view Bytes);
std::string Cp1252ToUtf8(std::string_view Bytes);
// Strips a UTF-8 byte-order mark; converts from Windows-1252 when the bytes are not UTF-8.
std::string DecodeTextFile(std::string_view Bytes);
// UTF-16 text without its byte-order mark; an odd last byte and lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view Bytes, bool BigEndian);
// As DecodeTextFile, and also UTF-16 text that starts with its byte-order mark, as lists
// written by Windows programs often are.
std::string DecodeTextWithBom(std::string_view Bytes);
