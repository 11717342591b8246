/*
 * Checks that MakePrivateFolder creates a fresh folder under XDG_RUNTIME_DIR with mode 0700, a new
 * one on each call, and falls back to the system temporary directory when the variable names a
 * folder that does not exist. The variable is restored before the folders are removed with
 * RemovePrivateFolder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/fs/PrivateFolder.h"

namespace {

TEST(PrivateFolder, InTheRuntimeFolderElseTheTemporaryOneAndOnlyForTheUser) {
  const auto runtime = std::filesystem::temp_directory_path() / ("tarq-runtime-" + std::to_string(::getpid()));
  std::filesystem::create_directories(runtime);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  // Copied now, because the setenv calls below may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";

  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string first = MakePrivateFolder("tarq-test");
  const std::string second = MakePrivateFolder("tarq-test");
  EXPECT_EQ(std::filesystem::path(first).parent_path(), runtime);
  EXPECT_NE(first, second);
  struct stat info {};
  ASSERT_EQ(::stat(first.c_str(), &info), 0);
  // Only the owner may read, write and search the folder; group and others get no bits.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  setenv("XDG_RUNTIME_DIR", (runtime / "gone").c_str(), 1);
  const std::string fallback = MakePrivateFolder("tarq-test");
  EXPECT_EQ(std::filesystem::path(fallback).parent_path(), std::filesystem::temp_directory_path());

  if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
  for (const std::string& folder : {first, second, fallback}) {
    RemovePrivateFolder(folder);
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
  RemovePrivateFolder("");  // nothing to do, no harm
  std::filesystem::remove_all(runtime);
}

}  // namespace
