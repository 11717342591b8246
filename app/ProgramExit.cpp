/*
 * Runs a program body so that any exception escaping it is printed after the program's name and
 * ends with status 1.
 */
#include "app/ProgramExit.h"

#include <cstdio>
#include <exception>

int RunProgram(const char* Name, const std::function<int()>& Body) {
  try {
    return Body();
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s: %s\n", Name, Error.what());
  } catch (...) {
    std::fprintf(stderr, "%s: an unknown error ended the program\n", Name);
  }
  return 1;
}
