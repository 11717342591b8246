// Every writer of a user's file, killed (SIGKILL) at random points while it saves over and over:
// after each kill the file is some generation, whole, never a mixture or a stub.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "UserFileWriters.h"

namespace {

namespace fs = std::filesystem;
using namespace user_files;
using Clock = std::chrono::steady_clock;

constexpr int kKills = 200;

// Temporary files a killed save left beside the target: proof that the kill came mid-save.
int RemoveLeftTemporaries(const fs::path& File) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(File.parent_path()))
    if (entry.path().filename().string().rfind(File.filename().string() + ".", 0) == 0) {
      fs::remove(entry.path());
      ++count;
    }
  return count;
}

// Starts a child that saves generation From, From + 1, ... without end and kills it after Delay.
void KillSaverAfter(const TWriter& Writer, int From, std::chrono::microseconds Delay) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int generation = From;; ++generation)
      if (!Writer.Save(generation).empty()) ::_exit(3);
  }
  std::this_thread::sleep_for(Delay);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << Writer.Name << ": the saving child stopped by itself, status " << status;
}

std::chrono::microseconds TimeOfOneSave(const TWriter& Writer) {
  const auto start = Clock::now();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Writer.Save(i), "");
  return std::chrono::duration_cast<std::chrono::microseconds>((Clock::now() - start) / 3);
}

class CrashSafeSave : public testing::TestWithParam<int> {};

TEST_P(CrashSafeSave, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  const TWriterPtr writer = AllWriters()[GetParam()];
  const fs::path folder = ScratchFolder() / ("kill-" + std::to_string(GetParam()));
  fs::create_directories(folder);
  if (!writer->Prepare(folder)) GTEST_SKIP() << writer->Name << ": fixture not available (lame or test data missing)";
  const auto save = TimeOfOneSave(*writer);
  // Kills spread over the child's start and its first few saves.
  std::mt19937 random(20261213 + GetParam());
  std::uniform_int_distribution<long> delay(0, 4 * save.count() + 2000);
  std::set<int> seen;
  int midSave = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const int from = 10 + kill * 7 % 500;
    KillSaverAfter(*writer, from, std::chrono::microseconds(delay(random)));
    if (HasFatalFailure()) return;
    const std::optional<int> generation = writer->WholeGeneration();
    ASSERT_TRUE(generation.has_value()) << writer->Name << ": damaged after kill " << kill;
    seen.insert(*generation);
    midSave += RemoveLeftTemporaries(writer->File);
  }
  // The kills did land while saves were under way and after some had finished.
  EXPECT_GT(midSave, 0) << writer->Name;
  EXPECT_GT(seen.size(), 1u) << writer->Name;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, CrashSafeSave,
                         testing::Range(0, static_cast<int>(AllWriters().size())), WriterTestName);

}  // namespace
