/*
 * Chooses the folder from the environment in a fixed order, trims trailing slashes (a lone "/"
 * stays), creates it, and returns it only if it is then a directory, else empty.
 */
#include "platform/shell/InstallFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string FromEnvironment(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string ChosenFolder() {
  if (std::string home = FromEnvironment("TARQ_PLAYER_HOME"); !home.empty()) return home;
  if (std::string config = FromEnvironment("XDG_CONFIG_HOME"); !config.empty()) return config + "/tarq-player";
  if (std::string user = FromEnvironment("HOME"); !user.empty()) return user + "/.config/tarq-player";
  return "";
}

}  // namespace

std::string GetInstallFolder() {
  std::string folder = ChosenFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return "";
  std::error_code error;
  // Failures land in error rather than throwing, and is_directory then decides, so a plain file in
  // the way gives empty.
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) return "";
  return folder;
}
