#pragma once
// The "preference" menu's outside pieces: the help page and the large sibling player.
#include <string>

// Folder + "/Help/help.html"; empty when the folder is unknown.
std::string HelpPagePath(const std::string& Folder);
// Opens the help page with the browser command; false when there is no folder or it failed.
bool OpenHelpPage(const std::string& Folder);
// The sibling program "TarqPlayer" in Folder (the bare name for a folder under 4 characters).
std::string BigPlayerPath(const std::string& Folder);
// Whether "Big Player" is offered: the program exists and may be run.
bool BigPlayerAvailable(const std::string& Folder);
// Starts the large player; false when it could not be started.
bool StartBigPlayer(const std::string& Folder);
