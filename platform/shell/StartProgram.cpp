/*
 * Starts programs from an argument list, either through posix_spawnp or through a launcher set by
 * SetProgramLauncher; that launcher is shared state behind one mutex. A detached thread reaps each
 * spawned child. SplitCommandLine turns command text into such a list, and ShellOpen hands one
 * target to xdg-open.
 */
#include "platform/shell/StartProgram.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

std::mutex LauncherLock;
TProgramLauncher CurrentLauncher;

bool SpawnDetached(const std::vector<std::string>& Arguments) {
  if (Arguments.empty() || Arguments.front().empty()) return false;
  std::vector<char*> argv;
  for (const std::string& argument : Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Someone must collect the child's exit status, or it stays behind as a zombie.
  std::thread([child] {
    int status = 0;
    // Retries only on EINTR; any other failure ends the reaping thread.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

TProgramLauncher SetProgramLauncher(TProgramLauncher Launcher) {
  std::lock_guard<std::mutex> lock(LauncherLock);
  TProgramLauncher old = std::move(CurrentLauncher);
  CurrentLauncher = std::move(Launcher);
  return old;
}

bool StartProgram(const std::vector<std::string>& Arguments) {
  TProgramLauncher launcher;
  {
    std::lock_guard<std::mutex> lock(LauncherLock);
    // The launcher is copied under the lock and called outside it, so a launcher may itself call
    // SetProgramLauncher or StartProgram without deadlocking.
    launcher = CurrentLauncher;
  }
  return launcher ? launcher(Arguments) : SpawnDetached(Arguments);
}

std::vector<std::string> SplitCommandLine(const std::string& Command) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : Command) {
    // Example: a "b c" d gives {a, b c, d}, and "" alone gives one empty word because a quote sets
    // inWord.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

bool ShellOpen(const std::string& Target) { return StartProgram({"xdg-open", Target}); }
