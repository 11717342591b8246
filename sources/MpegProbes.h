#pragma once
// Whether a file is MPEG audio, and what it holds, without a component.
#include <string>

#include "platform/mpegdec/MpegDec.h"

bool IsMpegFile(const std::string& Name);
bool IsMpegFileEx(const std::string& Name, TMpegDecodeCallback DecodeCallback, uintptr_t User);
bool GetMpegFileInfo(const std::string& Name, TMpegFileInfo& Info);
bool GetMpegFileInfoEx(const std::string& Name, TMpegFileInfo& Info, TMpegDecodeCallback DecodeCallback, uintptr_t User);
// ScanVariable: a variable-bit-rate result is made exact by a scan, unless a file of the same
// name with the extension ".scn" exists.
bool GetMpegFileInfoExx(const std::string& Name, TMpegFileInfo& Info, bool ScanVariable, uintptr_t User,
                        TMpegDecodeCallback DecodeCallback);
