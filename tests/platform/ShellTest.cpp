/*
 * Checks how a browser command is derived from the BROWSER variable and how programs are started
 * without a shell. GetBrowserCommand keeps the part of BROWSER before any placeholder, or the
 * first entry of a colon-separated list, falls back to xdg-open when nothing usable is left, and
 * appends one blank in every case shown. StartProgram runs an argument vector directly, and
 * ShellOpen goes through a replaceable launcher, which the test swaps out to see the command it
 * builds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/shell/BrowserCommand.h"
#include "platform/shell/StartProgram.h"

namespace {

TEST(BrowserCommand, CutBeforeThePlaceholderWithOneBlankAppended) {
  struct TCase {
    const char* Browser;  // nullptr: not set
    const char* Expected;
  } cases[] = {
      {nullptr, "xdg-open "},
      {"", "xdg-open "},
      {"firefox", "firefox "},
      {"firefox %1", "firefox  "},
      {"chromium --new-window %s", "chromium --new-window  "},
      {"links \"%s\"", "links  "},
      {"w3m:lynx", "w3m "},
      {"%s", "xdg-open "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Browser ? c.Browser : "(unset)");
    if (c.Browser) setenv("BROWSER", c.Browser, 1);
    else unsetenv("BROWSER");
    EXPECT_EQ(GetBrowserCommand(), c.Expected);
  }
  unsetenv("BROWSER");
}

TEST(StartProgram, ArgumentsReachTheProgramUntouchedByAShell) {
  // Quotes group words and join with adjacent text, so d"e f" becomes the single argument de f.
  EXPECT_EQ(SplitCommandLine("  a  \"b c\" d\"e f\"  "), (std::vector<std::string>{"a", "b c", "de f"}));
  EXPECT_TRUE(SplitCommandLine("   ").empty());

  // The file name holds shell syntax; had a shell run the command, it would expand it and the
  // expected file would not appear.
  const auto marker = std::filesystem::temp_directory_path() / ("tarq-start-" + std::to_string(::getpid()) + " $(x);");
  std::filesystem::remove(marker);
  ASSERT_TRUE(StartProgram({"touch", marker.string()}));
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove(marker);

  EXPECT_FALSE(StartProgram({"/nonexistent/program"}));
  EXPECT_FALSE(StartProgram({}));

  std::vector<std::string> seen;
  // The launcher set here records the argument vector and reports failure, so ShellOpen returns
  // false without starting anything.
  TProgramLauncher old = SetProgramLauncher([&](const std::vector<std::string>& A) {
    seen = A;
    return false;
  });
  EXPECT_FALSE(ShellOpen("mailto:someone@example.org"));
  EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", "mailto:someone@example.org"}));
  // Puts the previous launcher back so later code starts real programs.
  SetProgramLauncher(old);
}

}  // namespace
