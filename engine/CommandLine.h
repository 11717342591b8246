#pragma once
// The program's command-line arguments (without the program name), for components that read
// switches from it. The program hands them over at start; tests set their own.
#include <string>
#include <vector>

void SetCommandLineArguments(std::vector<std::string> Arguments);
std::vector<std::string> CommandLineArguments();
