#pragma once
// Cue sheets (and cdrdao toc files) written on systems whose file names ignore letter case often name their data
// file in another case than the file on disk, and libcdio wants the data file named like the
// sheet. Such a sheet is opened through a corrected copy (absolute file names, and a link
// named like the copy) in a temporary folder; the original is never changed.
#include <string>

struct TCueFix {
  std::string OpenPath;  // the sheet to hand to libcdio
  std::string TempPath;  // the temporary folder to delete after use, or empty
};

TCueFix FixCueFileCase(const std::string& CuePath);
void RemoveCueFix(TCueFix& Fix);
