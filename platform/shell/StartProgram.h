#pragma once
// Starting other programs: always with an argument list, never through a shell, so names and
// addresses with blanks or shell characters reach the program as they are.
#include <functional>
#include <string>
#include <vector>

// Starts Arguments[0] (looked up in PATH) with the rest as its arguments, without waiting for it.
// False when it could not be started (not found, not executable, out of resources).
bool StartProgram(const std::vector<std::string>& Arguments);

// Tests put their own launcher in place; an empty one restores the real one. Returns the old one.
using TProgramLauncher = std::function<bool(const std::vector<std::string>& Arguments)>;
TProgramLauncher SetProgramLauncher(TProgramLauncher Launcher);

// Splits a command text at blanks; double quotes keep blanks inside one argument.
std::vector<std::string> SplitCommandLine(const std::string& Command);

// Hands a document, address or "mailto:" link to the desktop's opener (xdg-open).
bool ShellOpen(const std::string& Target);
