/*
 * Locates the message file and reads a single translated text from it through the profile reader,
 * where "none" is both the default for a missing key and the way to leave a text empty.
 */
#include "app/MessageTexts.h"

#include "platform/profile/Profile.h"
#include "platform/shell/InstallFolder.h"

std::string MessageFileFor(const std::string& InstallFolder) {
  if (InstallFolder.size() < 4) return "EMsg.ini";
  return InstallFolder + "/EMsg.ini";
}

std::string MessageFile() { return MessageFileFor(GetInstallFolder()); }

std::string ReadMessageText(const std::string& Section, const std::string& Key) {
  const std::string value = GetPrivateProfileString(Section, Key, "none", MessageFile(), 511);
  return value == "none" ? std::string() : value;
}
