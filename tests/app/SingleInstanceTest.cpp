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

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <optional>

#include "app/HandOverMessage.h"
#include "app/SingleInstance.h"
#include "tests/app/PlayerFixture.h"
#include "tests/app/QtApp.h"

namespace {

// TestApp provides the event loop that QTest::qWaitFor runs while the first copy serves the
// socket; each test uses its own folder, named with the process id.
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

TEST_F(SingleInstanceTest, SecondCopyHandsOverEachArgumentWhole) {
  TSingleInstance First(Folder.string());
  ASSERT_TRUE(First.Acquire());
  std::vector<std::vector<std::string>> Received;
  // Called once for each hand-over, with that hand-over's list.
  First.OnHandOver = [&](const std::vector<std::string>& Paths) { Received.push_back(Paths); };
  TSingleInstance Second(Folder.string());
  // The first copy still holds the lock, so this one must hand over instead.
  EXPECT_FALSE(Second.Acquire());
  // Longer than the old receive buffer, with blanks that must not split it.
  const std::string Long = "/music/" + std::string(400, 'x') + " two words.mp3";
  std::atomic<bool> Done{false};
  bool Ok = false, RaiseOk = false;
  // HandOver waits for an answer, which the first copy can give only while this thread runs
  // qWaitFor; calling HandOver on this thread would block both sides.
  std::thread Later([&] {
    Ok = Second.HandOver({Long, "/music/b.wav"});
    // An empty list is still delivered, as a request only to raise the window.
    RaiseOk = Second.HandOver({});
    Done = true;
  });
  // Waits for both: the sender's end and the second delivery.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Done.load() && Received.size() == 2; }, 10000));
  Later.join();
  EXPECT_TRUE(Ok);
  EXPECT_TRUE(RaiseOk);
  ASSERT_EQ(Received.size(), 2u);
  EXPECT_EQ(Received[0], (std::vector<std::string>{Long, "/music/b.wav"})) << "one name per argument, in order";
  EXPECT_TRUE(Received[1].empty()) << "no arguments: only raise";
  // The socket is the user's alone.
  EXPECT_EQ(std::filesystem::status(First.SocketPath()).permissions() &
                (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

// The handler blocks in its own loop until the sending thread ends, so the sender can finish only
// if the first copy answers before it runs the handler.
TEST_F(SingleInstanceTest, SecondCopyEndsWhileTheFirstIsStillBusyWithTheList) {
  TSingleInstance First(Folder.string());
  ASSERT_TRUE(First.Acquire());
  std::atomic<bool> Done{false};
  bool Handled = false, EndedDuringQuestion = false;
  // The first copy shows a question (a nested loop) while it takes the list in; it is answered
  // only once the later copy has ended, or after 10 s.
  First.OnHandOver = [&](const std::vector<std::string>&) {
    // True only when the sender ended within 10 s while the handler was still waiting.
    EndedDuringQuestion = QTest::qWaitFor([&] { return Done.load(); }, 10000);
    Handled = true;
  };
  bool Ok = false;
  std::thread Later([&] {
    Ok = TSingleInstance(Folder.string()).HandOver({"/music/a.mp3"});
    Done = true;
  });
  // The outer wait is longer than the handler's 10 s, so a sender that never finishes shows up as
  // EndedDuringQuestion being false, not as this wait timing out.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Done.load() && Handled; }, 30000));
  Later.join();
  EXPECT_TRUE(Ok);
  EXPECT_TRUE(EndedDuringQuestion) << "the later copy waited until the question was answered";
}

// The two files exist with no process holding them.
TEST_F(SingleInstanceTest, LeftoversOfACrashedCopyNeverBlock) {
  // A crashed copy leaves its lock file and its socket file, but holds no lock any more.
  std::ofstream(Folder / "tarq-player.lock") << "";
  std::ofstream(Folder / "tarq-player.sock") << "";
  TSingleInstance Next(Folder.string());
  // The stale files must not stop Acquire from succeeding.
  EXPECT_TRUE(Next.Acquire());
  TSingleInstance Later(Folder.string());
  // After Next has acquired, the lock is held again.
  EXPECT_FALSE(Later.Acquire());
}

namespace {

// Exit codes of the child in SendFromChild; the child also uses 3 when it cannot change user, and
// the parent gives -1 on a timeout or a signal.
enum TAnswer { kAnswered = 0, kRefused = 1, kNoConnection = 2 };

// Sends Bytes to the socket from a child process running as User (when given) and tells
// whether the first copy answered, while this process keeps serving.
int SendFromChild(const std::string& SocketPath, const std::string& Bytes, std::optional<uid_t> User = std::nullopt) {
  // The connection comes from a separate process, so it reaches the first copy as another peer,
  // and as another user when User is given.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is changed before the user, since once the user changes, a process that is no
    // longer root cannot change its group.
    if (User && (::setgid(*User) != 0 || ::setuid(*User) != 0)) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most size minus one bytes; the zeroed address keeps the last byte as the
    // terminator.
    std::strncpy(address.sun_path, SocketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(kNoConnection);
    // A five-second receive limit: if no answer comes, the read fails and the child reports
    // kRefused instead of hanging.
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // A partial write also counts as refused.
    if (::write(fd, Bytes.data(), Bytes.size()) != static_cast<ssize_t>(Bytes.size())) ::_exit(kRefused);
    char answer[3] = {};
    ::_exit(::read(fd, answer, 3) == 3 && std::string(answer, 3) == "OK\n" ? kAnswered : kRefused);
  }
  int status = -1;
  // Polls with qWaitFor, not a blocking waitpid, so the first copy in this process keeps serving
  // the child while we wait; after 15 s the child is killed.
  if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 15000)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  // A child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only the group and others bits are kept, so none means the path is the owner's alone.
std::filesystem::perms OthersAndGroup(const std::filesystem::path& Path) {
  return std::filesystem::status(Path).permissions() &
         (std::filesystem::perms::group_all | std::filesystem::perms::others_all);
}

}  // namespace

// Without XDG_RUNTIME_DIR, construction has to fall back; the variable is restored right after, so
// later tests still see it.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheSocketLivesInAFolderOfTheUsersOwn) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = runtime ? runtime : "";
  ::unsetenv("XDG_RUNTIME_DIR");
  const TSingleInstance Instance;
  if (!saved.empty()) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  const std::filesystem::path folder = std::filesystem::path(Instance.SocketPath()).parent_path();
  // The fallback folder is named after the effective user id.
  EXPECT_EQ(folder, "/tmp/tarq-player-" + std::to_string(::geteuid()));
  struct stat info{};
  // lstat, not stat, so a symbolic link in the folder's place is not taken for a directory.
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(OthersAndGroup(folder), std::filesystem::perms::none);
}

TEST_F(SingleInstanceTest, AFolderSomeoneElseCouldWriteIsNotUsed) {
  // A folder that anyone can write must not hold the socket.
  std::filesystem::permissions(Folder, std::filesystem::perms::all);
  TSingleInstance First(Folder.string());
  // The copy still runs, but alone, with no socket for others to reach.
  EXPECT_TRUE(First.Acquire()) << "runs alone";
  EXPECT_FALSE(std::filesystem::exists(First.SocketPath()));
  // The 300 limit keeps this failing hand-over short.
  EXPECT_FALSE(TSingleInstance(Folder.string()).HandOver({"/music/a.mp3"}, 300));
  // The rest needs root, to give the folder to another owner.
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root to make";
  std::filesystem::permissions(Folder, std::filesystem::perms::owner_all);
  ASSERT_EQ(::chown(Folder.c_str(), 65534, 65534), 0);
  TSingleInstance InOthersFolder(Folder.string());
  EXPECT_TRUE(InOthersFolder.Acquire());
  EXPECT_FALSE(std::filesystem::exists(InOthersFolder.SocketPath()));
  EXPECT_FALSE(TSingleInstance(Folder.string()).HandOver({"/music/a.mp3"}, 300));
}

TEST_F(SingleInstanceTest, OnlyAWellFormedListOfPathsFromThisUserIsTaken) {
  TSingleInstance First(Folder.string());
  ASSERT_TRUE(First.Acquire());
  // The socket gets no group or others permissions.
  EXPECT_EQ(OthersAndGroup(First.SocketPath()), std::filesystem::perms::none);
  std::vector<std::string> Received;
  First.OnHandOver = [&](const std::vector<std::string>& Paths) { Received.insert(Received.end(), Paths.begin(), Paths.end()); };
  // Quotes, a newline, a shell substitution and a byte that is not valid UTF-8; the canary file
  // appears only if the name is ever run through a shell.
  const std::string hostile = "-\"it's\"\n$(touch " + (Folder / "canary").string() + ")\xFF.mp3";
  // Properly encoded, even this name is taken and answered.
  EXPECT_EQ(SendFromChild(First.SocketPath(), EncodeHandOver({hostile})), kAnswered);
  // A bare path with no header is refused.
  EXPECT_EQ(SendFromChild(First.SocketPath(), "/music/song.mp3\n"), kRefused);
  // A third message that is malformed is refused as well.
  EXPECT_EQ(SendFromChild(First.SocketPath(), "TARQ-HANDOVER 1\n1\n3\nabcdef"), kRefused);
  // Only the encoded name got through, unchanged.
  ASSERT_EQ(Received, std::vector<std::string>{hostile});
  EXPECT_FALSE(std::filesystem::exists(Folder / "canary"));
  if (::geteuid() != 0) GTEST_SKIP() << "a connection of another user needs root to make";
  // Even through a socket opened to everyone, another user's list is dropped unanswered.
  std::filesystem::permissions(First.SocketPath(), std::filesystem::perms::all);
  // The child runs as user 65534, not as the first copy's user.
  EXPECT_EQ(SendFromChild(First.SocketPath(), EncodeHandOver({"/music/theirs.mp3"}), 65534), kRefused);
  EXPECT_EQ(Received.size(), 1u);
}

// There is nothing at the socket, so the hand-over fails within its limit.
TEST_F(SingleInstanceTest, NoFirstCopyAnsweringEndsTheHandOverQuietly) {
  TSingleInstance Lonely(Folder.string());
  EXPECT_FALSE(Lonely.HandOver({"song.mp3"}, 300));
}

#ifdef TARQ_PLAYER_EXE
namespace {

// The child runs the real player with a null audio device, the test folder as its runtime folder
// (so its socket is Folder/tarq-player.sock), a home inside it, and Qt's offscreen platform.
pid_t StartPlayer(const std::filesystem::path& Runtime, const std::vector<std::string>& Args,
                  const std::string& Device = "null") {
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    ::setenv("TARQ_AUDIO_DEVICE", Device.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
    ::setenv("TARQ_PLAYER_HOME", (Runtime / "home").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // execv takes non-const char pointers; the strings live until the exec replaces the process.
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
  // Counts the 50 ms steps, not the time that really passed.
  for (int Waited = 0; Waited < TimeoutMs; Waited += 50) {
    int Status = 0;
    // A process ended by a signal gives 128 plus the signal number, as shells report it.
    if (::waitpid(Pid, &Status, WNOHANG) == Pid) return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(Pid, SIGKILL);
  ::waitpid(Pid, nullptr, 0);
  return -1;
}

// Polls every 50 ms until the path exists or the time is up.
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
  // The socket appearing shows that the first copy is up and serving.
  ASSERT_TRUE(Exists(Folder / "tarq-player.sock", 10000));
  // Without arguments the later copy only raises the first, and both ends are answered.
  EXPECT_EQ(WaitFor(StartPlayer(Folder, {}), 10000), 0);
  // waitpid with WNOHANG returns 0 while the process still runs.
  EXPECT_EQ(::waitpid(First, nullptr, WNOHANG), 0) << "the first copy keeps running";
  // Closing like the close button: the first copy ends normally and removes its socket.
  ::kill(First, SIGTERM);
  EXPECT_EQ(WaitFor(First, 10000), 0);
  EXPECT_FALSE(std::filesystem::exists(Folder / "tarq-player.sock"));
}

// SIGKILL leaves the lock and socket files behind, with no cleanup.
TEST_F(SingleInstanceTest, ACopyKilledHardDoesNotBlockTheNextStart) {
  const pid_t Crashed = StartPlayer(Folder, {});
  ASSERT_TRUE(Exists(Folder / "tarq-player.sock", 10000));
  ::kill(Crashed, SIGKILL);
  ::waitpid(Crashed, nullptr, 0);
  const pid_t Next = StartPlayer(Folder, {});
  // Long enough that a copy which could not become the first one would have ended already.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // Still running, so this start took the lock despite the leftovers.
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
  // A 1.5 s stereo 16-bit sine at 44100 Hz; without sox the test skips.
  if (std::system(("sox -n -r 44100 -c 2 -b 16 " + First.string() + " synth 1.5 sine 440 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "sox is not installed";
  WriteWave(Second.string(), 22050, 16, 1);
  // The capture device writes what the first copy plays into Out.
  const pid_t Player = StartPlayer(Folder, {First.string()}, "capture:" + Out.string());
  ASSERT_TRUE(Exists(Folder / "tarq-player.sock", 10000));
  // Well inside the first song, which starts shortly after the window appears.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(WaitFor(StartPlayer(Folder, {Second.string()}), 10000), 0);
  // Out appears when the first song's output closes.
  ASSERT_TRUE(Exists(Out, 10000));
  // Each song is followed by the equalizer's delay of 32 frames, which its filter gives back.
  const auto FirstSize = std::filesystem::file_size(Out);
  // 32 frames of 4 bytes each, two channels at 16 bits.
  EXPECT_EQ(FirstSize, std::filesystem::file_size(First) + 32 * 4) << "the song playing was not cut short";
  // Waits up to 10 s for Out to be written again with a new size.
  for (int Waited = 0; Waited < 10000 && std::filesystem::file_size(Out) == FirstSize; Waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Here 32 frames of 2 bytes each, which the test expects for the handed-over song.
  EXPECT_EQ(std::filesystem::file_size(Out), std::filesystem::file_size(Second) + 32 * 2)
      << "then the handed-over song played";
  ::kill(Player, SIGTERM);
  EXPECT_EQ(WaitFor(Player, 10000), 0);
}
#endif
