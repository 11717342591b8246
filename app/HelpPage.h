#pragma once
// The user guide the Help menu opens: shipped inside the program, copied out on first start.
#include <cstddef>
#include <span>
#include <string>

struct TEmbeddedFile {
  const char* Name;            // file name without folders
  const unsigned char* Data;
  std::size_t Size;
};

// help.html and the pictures it shows (generated at build time from data/help and docs).
std::span<const TEmbeddedFile> ShippedHelpFiles();

// Fills "Help" in the installation folder from the shipped guide when "Help/help.html" is missing
// there; a page already present (perhaps edited by the user) is kept as it is. The page is written
// last, so an interrupted copy is completed on the next start. False when no page could be had.
bool EnsureHelpPage(const std::string& InstallFolder);

