#pragma once
// Lines of a text file, whatever its line ends: CR LF, CR or LF.
#include <string>
#include <string_view>
#include <vector>

// Every line, empty ones included; a final line end adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view Text);
// Without the blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view Text);
// ASCII letters folded to lower case, for keys and extensions.
std::string LowerAscii(std::string_view Text);
