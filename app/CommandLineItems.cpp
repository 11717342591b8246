#include "app/CommandLineItems.h"

#include <QUrl>
#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// "D:\Track03.cda" and "D:/..." name a CD drive the way the playlist does, not a file here.
bool HasDriveLetter(const std::string& Name) {
  return Name.size() >= 3 && std::isalpha(static_cast<unsigned char>(Name[0])) && Name[1] == ':' &&
         (Name[2] == '\\' || Name[2] == '/');
}

std::string Resolved(const std::string& Name, const std::string& Folder) {
  if (Name.starts_with("file://")) return QUrl(QString::fromStdString(Name)).toLocalFile().toStdString();
  const std::filesystem::path Path(Name);
  if (Path.is_absolute() || HasDriveLetter(Name) || Folder.empty()) return Name;
  // "./song.mp3" loses its dot and ".." steps back in the text, as the shell's own cd does.
  return (std::filesystem::path(Folder) / Path).lexically_normal().string();
}

}  // namespace

std::vector<std::string> CommandLineItems(const std::vector<std::string>& Arguments, const std::string& Folder) {
  std::vector<std::string> Items;
  for (const std::string& Argument : Arguments)
    if (!Argument.empty()) Items.push_back(Resolved(Argument, Folder));
  return Items;
}

std::string WorkingFolder() {
  std::error_code Error;
  const std::filesystem::path Folder = std::filesystem::current_path(Error);
  return Error ? std::string() : Folder.string();
}

std::optional<int> FirstAppended(const std::vector<std::string>& Before, const std::vector<std::string>& After) {
  if (After.size() <= Before.size() || !std::equal(Before.begin(), Before.end(), After.begin())) return std::nullopt;
  return static_cast<int>(Before.size());
}
