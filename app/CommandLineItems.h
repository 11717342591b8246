#pragma once
// The program's arguments as playlist items: each argument one item, in the order given, and a
// relative name resolved in the folder it was given in, so that it means the same file to a
// running copy that was started elsewhere and to the next run that restores the list.
#include <optional>
#include <string>
#include <vector>

// Folder is where the arguments were typed (the caller's working folder). Empty arguments are
// dropped; CD track names ("D:\Track03.cda") are kept as they are; "file://" addresses become
// their paths.
std::vector<std::string> CommandLineItems(const std::vector<std::string>& Arguments, const std::string& Folder);

// This process's working folder; empty when it cannot be told (it was removed).
std::string WorkingFolder();

// Where the items added to a list start: the old length when After is Before with items
// appended; nothing when the list was replaced (a playlist file among the names) or nothing
// was added.
std::optional<int> FirstAppended(const std::vector<std::string>& Before, const std::vector<std::string>& After);
