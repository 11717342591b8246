/*
 * Finds the user-replaceable logo in the installation folder and writes the built-in bitmap there
 * only when no file is present.
 */
#include "app/ShippedLogo.h"

#include <filesystem>

#include "platform/fs/AtomicFile.h"
#include "skin/SkinArtwork.h"

std::string LogoPathIn(const std::string& InstallFolder) {
  return InstallFolder.empty() ? "tarqlogo.bmp" : InstallFolder + "/tarqlogo.bmp";
}

bool EnsureLogo(const std::string& InstallFolder) {
  // Folders shorter than four characters, such as "" or "/", are refused before anything is looked
  // up or written.
  if (InstallFolder.size() < 4) return false;  // same guard as the message file: never the root
  std::error_code Error;
  const std::string Path = LogoPathIn(InstallFolder);
  if (std::filesystem::exists(Path, Error)) return true;
  const QByteArray Logo = TarqLogoBitmap();
  return WriteFileAtomically(Path, std::string(Logo.constData(), static_cast<size_t>(Logo.size())));
}
