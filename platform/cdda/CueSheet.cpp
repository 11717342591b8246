/*
 * Makes a cue sheet or cdrdao toc file openable by libcdio. Each file line's data file is resolved
 * beside the sheet, found again ignoring letter case when the named file is absent, and rewritten
 * as an absolute quoted path. When anything changed, or a cue sheet has no .bin named like itself,
 * the rewritten text goes to a new temporary folder, with an image.bin link to the first data file
 * for cue sheets. The caller opens OpenPath and passes the fix to RemoveCueFix afterwards.
 */
#include "platform/cdda/CueSheet.h"

#include <stdlib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool SameIgnoringCase(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

enum TSheetKind { skNone, skCue, skToc };

// The extension is compared ignoring case, so a.CUE and a.Toc both count; any other file is left
// alone.
TSheetKind SheetKind(const std::string& Path) {
  const std::string ext = fs::path(Path).extension().string();
  if (SameIgnoringCase(ext, ".cue")) return skCue;
  if (SameIgnoringCase(ext, ".toc")) return skToc;
  return skNone;
}

// The file a line names after one of the sheet's file keywords: quoted, or the next word.
bool ParseFileLine(const std::string& Line, TSheetKind Kind, size_t& NameStart, size_t& NameEnd) {
  // Example: for FILE "Track 1.BIN" BINARY, NameStart lands after the opening quote and NameEnd on
  // the closing one; an unterminated quote answers false.
  size_t p = Line.find_first_not_of(" \t");
  if (p == std::string::npos) return false;
  const size_t wordEnd = std::min(Line.find_first_of(" \t", p), Line.size());
  const std::string word = Line.substr(p, wordEnd - p);
  const bool isFile = SameIgnoringCase(word, "FILE") ||
                      (Kind == skToc && (SameIgnoringCase(word, "DATAFILE") || SameIgnoringCase(word, "AUDIOFILE")));
  if (!isFile) return false;
  p = Line.find_first_not_of(" \t", wordEnd);
  if (p == std::string::npos) return false;
  if (Line[p] == '"') {
    NameStart = p + 1;
    NameEnd = Line.find('"', NameStart);
    return NameEnd != std::string::npos;
  }
  NameStart = p;
  NameEnd = Line.find_first_of(" \t", p);
  if (NameEnd == std::string::npos) NameEnd = Line.size();
  return true;
}

// The file in Folder whose name equals Name but for letter case, or empty.
std::string FindIgnoringCase(const fs::path& Folder, const std::string& Name) {
  // If the folder cannot be opened, the error leaves the iteration empty and the answer empty;
  // otherwise the first match in directory order wins.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Folder, ec))
    if (SameIgnoringCase(entry.path().filename().string(), Name)) return entry.path().string();
  return std::string();
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

TCueFix FixCueFileCase(const std::string& CuePath) {
  TCueFix fix{CuePath, ""};
  const TSheetKind kind = SheetKind(CuePath);
  // The untouched fix, with OpenPath set to CuePath and TempPath empty, is the answer for every
  // case that needs no copy or cannot make one.
  if (kind == skNone) return fix;
  std::ifstream in(CuePath, std::ios::binary);
  if (!in) return fix;
  std::error_code ec;
  const fs::path cue(CuePath);
  const fs::path folder = cue.parent_path().empty() ? fs::path(".") : cue.parent_path();
  std::ostringstream out;
  std::string firstData;
  bool changed = false;
  std::string line;
  while (std::getline(in, line)) {
    size_t start = 0, end = 0;
    if (ParseFileLine(line, kind, start, end)) {
      const std::string name = line.substr(start, end - start);
      const fs::path named = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
      std::string found = fs::exists(named, ec) ? named.string() : std::string();
      if (found.empty()) {
        found = FindIgnoringCase(named.parent_path(), named.filename().string());
        changed = changed || !found.empty();
      }
      // libcdio looks for a toc's data files in the working folder, not beside the toc.
      changed = changed || (kind == skToc && !found.empty() && !fs::path(name).is_absolute());
      if (!found.empty()) {
        found = fs::absolute(found, ec).string();
        if (firstData.empty()) firstData = found;
        // Example: FILE "a.BIN" BINARY becomes FILE "/dir/a.bin" BINARY; the old quotes are
        // dropped with the old name, and an unquoted name is replaced the same way.
        const size_t nameFrom = line[start - 1] == '"' ? start - 1 : start;
        const std::string trail = line.substr(end + (line[start - 1] == '"' ? 1 : 0));
        line = line.substr(0, nameFrom) + "\"" + found + "\"" + trail;
      }
    }
    out << line << '\n';
  }
  // libcdio also insists on a cue sheet's data file being named like the sheet, with ".bin".
  const bool binBeside = kind == skToc || fs::exists(folder / (cue.stem().string() + ".bin"), ec);
  // No copy is made when nothing changed and the cue has its .bin, or when no data file was found
  // at all.
  if ((!changed && binBeside) || firstData.empty()) return fix;
  std::string pattern = TempFolder() + "/tarq-cue-XXXXXX";
  // mkdtemp replaces the trailing X characters in place, so pattern then holds the created
  // folder's name.
  if (mkdtemp(pattern.data()) == nullptr) return fix;
  const fs::path sheet = fs::path(pattern) / (kind == skToc ? "image.toc" : "image.cue");
  std::ofstream(sheet, std::ios::binary) << out.str();
  if (kind == skCue) fs::create_symlink(firstData, fs::path(pattern) / "image.bin", ec);
  // A failed link or sheet write removes the folder and falls back to the original sheet.
  if (ec || !fs::exists(sheet)) {
    fs::remove_all(pattern, ec);
    return fix;
  }
  fix.OpenPath = sheet.string();
  fix.TempPath = pattern;
  return fix;
}

void RemoveCueFix(TCueFix& Fix) {
  std::error_code ec;
  if (!Fix.TempPath.empty()) fs::remove_all(Fix.TempPath, ec);
  // Clearing both paths means a second call deletes nothing.
  Fix = TCueFix{};
}
