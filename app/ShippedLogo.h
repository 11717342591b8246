#pragma once
// The logo shown for songs without a picture lives in the installation folder as
// "tarqlogo.bmp", where a user may replace it; the program carries the one the skin generator drew.
#include <string>

std::string LogoPathIn(const std::string& InstallFolder);
// Writes the shipped logo into the folder when it has none; a logo already there is kept. False
// when the folder is unknown or the file could not be written.
bool EnsureLogo(const std::string& InstallFolder);
