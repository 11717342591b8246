#include "platform/shell/BrowserCommand.h"

#include <cstdlib>

std::string GetBrowserCommand() {
  const char* value = std::getenv("BROWSER");
  std::string command = value != nullptr ? value : "";
  command = command.substr(0, command.find(':'));
  for (const char* placeholder : {"%s", "%1"}) {
    const size_t at = command.find(placeholder);
    if (at != std::string::npos) command.erase(at);
  }
  // A placeholder written in quotes ("%s") leaves an opening quote behind; it would swallow
  // the address.
  size_t quotes = 0;
  for (char c : command) quotes += c == '"';
  if (quotes % 2 == 1 && command.rfind('"') != std::string::npos) command.erase(command.rfind('"'), 1);
  if (command.find_first_not_of(' ') == std::string::npos) command = "xdg-open";
  return command + " ";
}
