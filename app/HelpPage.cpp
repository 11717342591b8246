/*
 * Copies the embedded help files into the Help folder when its page is absent. Every other file is
 * written first and help.html last, so a page on disk means the earlier copy finished. A failed
 * write stops the copy and returns false.
 */
#include "app/HelpPage.h"
#include "app/settings/Preferences.h"

#include <filesystem>
#include <string_view>

#include "platform/fs/AtomicFile.h"

namespace {

bool IsPage(const TEmbeddedFile& File) { return std::string_view(File.Name) == "help.html"; }

bool WriteShipped(const std::string& Folder, const TEmbeddedFile& File) {
  return WriteFileAtomically(Folder + "/" + File.Name,
                             std::string(reinterpret_cast<const char*>(File.Data), File.Size));
}

}  // namespace

bool EnsureHelpPage(const std::string& InstallFolder) {
  if (InstallFolder.size() < 4) return false;  // same guard as the message file: never the root
  std::error_code error;
  const std::string page = HelpPagePath(InstallFolder);
  // An existing page ends the work, even when its pictures have gone since.
  if (std::filesystem::is_regular_file(page, error)) return true;
  const std::string folder = InstallFolder + "/Help";
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) return false;
  for (const TEmbeddedFile& file : ShippedHelpFiles())
    if (!IsPage(file) && !WriteShipped(folder, file)) return false;
  for (const TEmbeddedFile& file : ShippedHelpFiles())
    if (IsPage(file)) return WriteShipped(folder, file);
  // Reached only when the shipped set holds no help.html.
  return false;
}
