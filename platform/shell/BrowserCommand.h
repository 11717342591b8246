#pragma once
// The command line prefix that opens a web page: the user's $BROWSER, else the desktop's opener.
#include <string>

// $BROWSER (its first entry when it lists several, separated by ':') cut just before "%s" or
// "%1" where it has one, else "xdg-open"; followed by one blank, ready for the address.
std::string GetBrowserCommand();
