/*
 * Builds the help page and sibling player paths from the installation folder and starts them as
 * separate programs. The functions that check or start something return false for an empty folder,
 * without touching the system.
 */
#include "app/settings/Preferences.h"

#include <unistd.h>

#include "platform/shell/BrowserCommand.h"
#include "platform/shell/StartProgram.h"

std::string HelpPagePath(const std::string& Folder) {
  return Folder.empty() ? std::string() : Folder + "/Help/help.html";
}

bool OpenHelpPage(const std::string& Folder) {
  if (Folder.empty()) return false;
  // The browser command is split into words and the page path is added as its last argument.
  std::vector<std::string> command = SplitCommandLine(GetBrowserCommand());
  command.push_back(HelpPagePath(Folder));
  return StartProgram(command);
}

std::string BigPlayerPath(const std::string& Folder) {
  // A folder shorter than 4 characters, such as "/a", gives the bare name, which StartBigPlayer
  // then turns into "./TarqPlayer".
  return Folder.size() < 4 ? std::string("TarqPlayer") : Folder + "/TarqPlayer";
}

bool BigPlayerAvailable(const std::string& Folder) {
  if (Folder.empty()) return false;
  // X_OK asks whether the file exists and this process may execute it.
  return ::access(BigPlayerPath(Folder).c_str(), X_OK) == 0;
}

bool StartBigPlayer(const std::string& Folder) {
  if (Folder.empty()) return false;
  const std::string path = BigPlayerPath(Folder);
  // A bare name would be looked up in PATH; the sibling is meant, so name it from here.
  return StartProgram({path.find('/') == std::string::npos ? "./" + path : path});
}
