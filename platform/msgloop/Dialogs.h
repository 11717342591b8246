#pragma once
// What components show the user: a message box, the application's error display, and the busy
// cursor. The Qt application installs its own hooks; without them the texts go to stderr.
#include <functional>
#include <string>

using TMessageBoxHook = std::function<void(const std::string& Caption, const std::string& Text)>;
using TErrorDisplayHook = std::function<void(const std::string& Text)>;
using TBusyCursorHook = std::function<void(bool Busy)>;

// Setting an empty hook brings the default back.
void SetMessageBoxHook(TMessageBoxHook Hook);
void SetErrorDisplayHook(TErrorDisplayHook Hook);
void SetBusyCursorHook(TBusyCursorHook Hook);

void ShowMessageBox(const std::string& Caption, const std::string& Text);
// Errors that reached no caller (worker threads, message handlers).
void ShowApplicationError(const std::string& Text);
void SetBusyCursor(bool Busy);
