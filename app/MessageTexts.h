#pragma once
// Texts a user may want to translate, from the message file "EMsg.ini".
#include <string>

// Folder + "/EMsg.ini"; a folder of three characters or fewer gives the bare name.
std::string MessageFileFor(const std::string& InstallFolder);
// The message file of this installation.
std::string MessageFile();
// The value of Key in Section; a missing key, a missing file and the value "none" give an
// empty text. At most 511 characters.
std::string ReadMessageText(const std::string& Section, const std::string& Key);
