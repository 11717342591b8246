// One player per user: the lock, the hand-over socket, and two real copies of the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <thread>

#include "app/SingleInstance.h"
#include "tests/app/PlayerFixture.h"
#include "tests/app/QtApp.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    Folder = std::filesystem::temp_directory_path() / ("tarq-single-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  std::filesystem::path Folder;
};

}  // namespace

TEST(CutAtCharacterTest, NeverEndsInsideACharacter) {
  EXPECT_EQ(CutAtCharacter("short", 275), "short");
  EXPECT_EQ(CutAtCharacter(std::string(300, 'a'), 275).size(), 275u);
  // "é" is two bytes; a cut between them keeps neither half.
  EXPECT_EQ(CutAtCharacter("ab\xC3\xA9", 3), "ab");
  EXPECT_EQ(CutAtCharacter("ab\xC3\xA9", 4), "ab\xC3\xA9");
  // A four-byte character cut after its second byte.
  EXPECT_EQ(CutAtCharacter("x\xF0\x9F\x8E\xB5y", 3), "x");
}

TEST_F(SingleInstanceTest, SecondCopyHandsOverItsCommandLine) {
  TSingleInstance First(Folder.string());
  ASSERT_TRUE(First.Acquire());
  std::vector<std::string> Received;
  First.OnHandOver = [&](const std::string& Text) { Received.push_back(Text); };
  TSingleInstance Second(Folder.string());
  EXPECT_FALSE(Second.Acquire());
  const std::string Long = "/music/" + std::string(400, 'x') + ".mp3";
  std::atomic<bool> Done{false};
  bool Ok = false, RaiseOk = false;
  std::thread Later([&] {
    Ok = Second.HandOver(CutAtCharacter(Long, kHandOverLimit));
    RaiseOk = Second.HandOver("");
    Done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return Done.load(); }, 10000));
  Later.join();
  EXPECT_TRUE(Ok);
  EXPECT_TRUE(RaiseOk);
  ASSERT_EQ(Received.size(), 2u);
  EXPECT_EQ(Received[0], Long.substr(0, 275));
  EXPECT_EQ(Received[1], "") << "no arguments: only raise";
  // The socket is the user's alone.
  EXPECT_EQ(std::filesystem::status(First.SocketPath()).permissions() &
                (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

TEST_F(SingleInstanceTest, LeftoversOfACrashedCopyNeverBlock) {
  // A crashed copy leaves its lock file and its socket file, but holds no lock any more.
  std::ofstream(Folder / "tarq-player.lock") << "";
  std::ofstream(Folder / "tarq-player.sock") << "";
  TSingleInstance Next(Folder.string());
  EXPECT_TRUE(Next.Acquire());
  TSingleInstance Later(Folder.string());
  EXPECT_FALSE(Later.Acquire());
}

TEST_F(SingleInstanceTest, NoFirstCopyAnsweringEndsTheHandOverQuietly) {
  TSingleInstance Lonely(Folder.string());
  EXPECT_FALSE(Lonely.HandOver("song.mp3", 300));
}

#ifdef TARQ_PLAYER_EXE
namespace {

pid_t StartPlayer(const std::filesystem::path& Runtime, const std::vector<std::string>& Args,
                  const std::string& Device = "null") {
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    ::setenv("TARQ_AUDIO_DEVICE", Device.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
    ::setenv("TARQ_PLAYER_HOME", (Runtime / "home").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> Argv{const_cast<char*>(TARQ_PLAYER_EXE)};
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    ::execv(TARQ_PLAYER_EXE, Argv.data());
    ::_exit(127);
  }
  return Pid;
}

// The exit code, or -1 when the process did not end in time (it is then killed).
int WaitFor(pid_t Pid, int TimeoutMs) {
  for (int Waited = 0; Waited < TimeoutMs; Waited += 50) {
    int Status = 0;
    if (::waitpid(Pid, &Status, WNOHANG) == Pid) return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(Pid, SIGKILL);
  ::waitpid(Pid, nullptr, 0);
  return -1;
}

bool Exists(const std::filesystem::path& Path, int TimeoutMs) {
  for (int Waited = 0; Waited < TimeoutMs; Waited += 50) {
    if (std::filesystem::exists(Path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

TEST_F(SingleInstanceTest, TwoRealCopiesShareOnePlayer) {
  const pid_t First = StartPlayer(Folder, {});
  ASSERT_TRUE(Exists(Folder / "tarq-player.sock", 10000));
  // Without arguments the later copy only raises the first, and both ends are answered.
  EXPECT_EQ(WaitFor(StartPlayer(Folder, {}), 10000), 0);
  EXPECT_EQ(::waitpid(First, nullptr, WNOHANG), 0) << "the first copy keeps running";
  // Closing like the close button: the first copy ends normally and removes its socket.
  ::kill(First, SIGTERM);
  EXPECT_EQ(WaitFor(First, 10000), 0);
  EXPECT_FALSE(std::filesystem::exists(Folder / "tarq-player.sock"));
}

TEST_F(SingleInstanceTest, ACopyKilledHardDoesNotBlockTheNextStart) {
  const pid_t Crashed = StartPlayer(Folder, {});
  ASSERT_TRUE(Exists(Folder / "tarq-player.sock", 10000));
  ::kill(Crashed, SIGKILL);
  ::waitpid(Crashed, nullptr, 0);
  const pid_t Next = StartPlayer(Folder, {});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(::waitpid(Next, nullptr, WNOHANG), 0) << "the next start became the first copy";
  ::kill(Next, SIGTERM);
  EXPECT_EQ(WaitFor(Next, 10000), 0);
}
#endif

#ifdef TARQ_PLAYER_EXE
TEST_F(SingleInstanceTest, AFileHandedOverWhilePlayingIsPlayedAfterTheCurrentSong) {
  // The capture device writes its file each time the output closes: first the song playing,
  // then the handed-over one.
  const std::filesystem::path First = Folder / "first.wav", Second = Folder / "second.wav", Out = Folder / "out.wav";
  if (std::system(("sox -n -r 44100 -c 2 -b 16 " + First.string() + " synth 1.5 sine 440 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "sox is not installed";
  WriteWave(Second.string(), 22050, 16, 1);
  const pid_t Player = StartPlayer(Folder, {First.string()}, "capture:" + Out.string());
  ASSERT_TRUE(Exists(Folder / "tarq-player.sock", 10000));
  // Well inside the first song, which starts shortly after the window appears.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(WaitFor(StartPlayer(Folder, {Second.string()}), 10000), 0);
  ASSERT_TRUE(Exists(Out, 10000));
  // Each song is followed by the equalizer's delay of 32 frames, which its filter gives back.
  const auto FirstSize = std::filesystem::file_size(Out);
  EXPECT_EQ(FirstSize, std::filesystem::file_size(First) + 32 * 4) << "the song playing was not cut short";
  for (int Waited = 0; Waited < 10000 && std::filesystem::file_size(Out) == FirstSize; Waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(std::filesystem::file_size(Out), std::filesystem::file_size(Second) + 32 * 2)
      << "then the handed-over song played";
  ::kill(Player, SIGTERM);
  EXPECT_EQ(WaitFor(Player, 10000), 0);
}
#endif
