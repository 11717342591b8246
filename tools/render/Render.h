#pragma once
// Rendering a file or a CD track through the player's chain into a WAV file, and describing a
// file. Failures raise EMMError with the text the user sees.
#include <ostream>

#include "tools/render/RenderOptions.h"

void RenderFile(const TRenderOptions& Options, const std::string& TargetPath);
void RenderCdTrack(const TRenderOptions& Options, const std::string& TargetPath);
void DescribeFile(const std::string& Input, std::ostream& Out);
