#pragma once
// Raising the wave object's numbered errors.
#include "engine/Errors.h"
#include "engine/LibraryTexts.h"

[[noreturn]] inline void RaiseWaveError(int Text) { throw EMMWaveError(LoadResStr(Text)); }
