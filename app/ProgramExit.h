#pragma once
// How a program of this project ends when something it did not handle went wrong.
#include <functional>

// Runs Body and returns its exit status. An exception that reaches here is fatal: it is written
// to stderr after the program's name, and the status is 1, so callers and scripts see a failure.
int RunProgram(const char* Name, const std::function<int()>& Body);
