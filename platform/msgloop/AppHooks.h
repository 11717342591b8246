#pragma once
// What components ask of the application besides message boxes: its error display, for errors
// that reached no caller (worker threads, message handlers), and the busy cursor. The Qt
// application installs its own hooks; without them errors go to stderr and the cursor is left.
#include <functional>
#include <string>

using TErrorDisplayHook = std::function<void(const std::string& Text)>;
using TBusyCursorHook = std::function<void(bool Busy)>;

// Setting an empty hook brings the default back.
void SetErrorDisplayHook(TErrorDisplayHook Hook);
void SetBusyCursorHook(TBusyCursorHook Hook);

void ShowApplicationError(const std::string& Text);
void SetBusyCursor(bool Busy);
