#pragma once
// A folder of this process's own for short-lived files, in the user's runtime folder when there
// is one (private to the user, cleared at log-out), else in the temporary folder.
#include <string>

// Creates a new folder, readable by the user only; empty when none can be made.
std::string MakePrivateFolder(const std::string& Prefix);
// Removes the folder and everything in it; quietly does nothing for an empty name.
void RemovePrivateFolder(const std::string& Folder);
