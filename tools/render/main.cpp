// tarq-render: plays a file (or a CD track) through the player's chain into a WAV file, as
// fast as the machine allows, or describes a file with --info.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "tools/render/ListItems.h"
#include "tools/render/Render.h"
#include "tools/render/RenderOptions.h"

namespace {

// Device errors put the call's name on a line of its own; on a terminal one line reads better.
std::string OneLine(std::string Text) {
  for (char& c : Text)
    if (c == '\n' || c == '\r') c = ' ';
  std::string out;
  for (char c : Text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

int Fail(const std::string& Subject, const std::string& Text) {
  std::cerr << "tarq-render: " << (Subject.empty() ? "" : Subject + ": ") << OneLine(Text) << "\n";
  return 1;
}

// A temporary file beside the target, so that the final rename stays on one file system. Its
// name never holds a ';', which would split the device list the output is named in.
std::string MakeTempBeside(const std::string& Target) {
  const size_t slash = Target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : Target.substr(0, slash + 1);
  if (folder.find(';') != std::string::npos) return "";
  std::string pattern = folder + (slash == std::string::npos ? "/" : "") + ".tarq-render-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return "";
  close(fd);
  return name.data();
}

int Render(const TRenderOptions& Options) {
  const std::string subject = Options.Cd.empty() ? Options.Input : Options.Cd;
  const std::string temp = MakeTempBeside(Options.Output);
  if (temp.empty()) return Fail(Options.Output, "cannot create the output file");
  try {
    if (Options.Cd.empty()) RenderFile(Options, temp);
    else RenderCdTrack(Options, temp);
  } catch (const std::exception& e) {
    unlink(temp.c_str());
    return Fail(subject, e.what());
  }
  if (std::rename(temp.c_str(), Options.Output.c_str()) != 0) {
    unlink(temp.c_str());
    return Fail(Options.Output, "cannot write the output file");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = ParseRenderOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "tarq-render: " << error << "\n" << kRenderUsage;
    return 1;
  }
  if (!options->Info && !options->List) return Render(*options);
  try {
    if (options->List) ListPlayList(options->Input, std::cout);
    else DescribeFile(options->Input, std::cout);
  } catch (const std::exception& e) {
    return Fail(options->Input, e.what());
  }
  return 0;
}
