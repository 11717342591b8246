#pragma once
// Message boxes raised from below the user interface (library loaders and the like). The
// application installs a handler that shows a real box; until then the text goes to stderr,
// so a headless program still tells its user what went wrong.
#include <cstdint>
#include <functional>
#include <string>

constexpr uint32_t MB_OK = 0x00000000;
constexpr uint32_t MB_ICONERROR = 0x00000010;

using TMessageBoxHandler =
    std::function<void(const std::string& Text, const std::string& Caption, uint32_t Flags)>;

// Installs the handler (an empty one restores the stderr default); returns the previous one.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler Handler);
void ShowMessageBox(const std::string& Text, const std::string& Caption, uint32_t Flags);
