// The program end to end: a file named on the command line plays through the whole chain into
// the capture device, and the player closes the device when the list is done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if defined(TARQ_PLAYER_EXE) && defined(TARQ_RENDER_EXE)
namespace {

namespace fs = std::filesystem;

// The samples of a canonical PCM WAV file (the data chunk's bytes).
std::string DataOf(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::string Bytes((std::istreambuf_iterator<char>(In)), {});
  for (size_t At = 12; At + 8 <= Bytes.size();) {
    const uint32_t Size = static_cast<uint8_t>(Bytes[At + 4]) | static_cast<uint8_t>(Bytes[At + 5]) << 8 |
                          static_cast<uint8_t>(Bytes[At + 6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(Bytes[At + 7])) << 24;
    if (Bytes.compare(At, 4, "data") == 0) return Bytes.substr(At + 8, Size);
    At += 8 + Size + (Size & 1);
  }
  return "";
}

class PlayerEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("tarq-e2e-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
  }
  void TearDown() override { fs::remove_all(Folder); }

  // Runs the player on File until the capture device has been closed (the list is done).
  bool Play(const fs::path& File, const fs::path& Capture) {
    const pid_t Pid = ::fork();
    if (Pid == 0) {
      ::setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1);
      ::setenv("TARQ_PLAYER_HOME", (Folder / "home").c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("TARQ_AUDIO_DEVICE", ("capture:" + Capture.string()).c_str(), 1);
      ::execl(TARQ_PLAYER_EXE, TARQ_PLAYER_EXE, File.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    bool Closed = false;
    for (int Waited = 0; Waited < 30000 && !Closed; Waited += 100) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Closed = fs::exists(Capture);
    }
    ::kill(Pid, SIGTERM);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    return Closed && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
  }

  void ExpectSameAsRenderer(const fs::path& File) {
    const fs::path Capture = Folder / (File.filename().string() + "-played.wav");
    const fs::path Reference = Folder / (File.filename().string() + "-rendered.wav");
    ASSERT_TRUE(Play(File, Capture)) << "the player did not finish " << File;
    ASSERT_EQ(std::system((std::string(TARQ_RENDER_EXE) + " " + File.string() + " " + Reference.string()).c_str()), 0);
    const std::string Played = DataOf(Capture), Rendered = DataOf(Reference);
    ASSERT_GT(Rendered.size(), 10000u);
    // The output may pad its last buffer; everything the renderer made was heard, unchanged.
    ASSERT_GE(Played.size(), Rendered.size());
    EXPECT_EQ(Played.substr(0, Rendered.size()), Rendered);
  }

  fs::path Folder;
};

}  // namespace

TEST_F(PlayerEndToEndTest, WaveAndMpegPlayAsTheRendererMakesThem) {
  const fs::path Wave = Folder / "tone.wav", Mpeg = Folder / "tone.mp3";
  if (std::system(("sox -n -r 44100 -c 2 -b 16 " + Wave.string() + " synth 1.5 sine 440 sine 660 2>/dev/null").c_str()) != 0 ||
      std::system(("lame --silent -b 128 " + Wave.string() + " " + Mpeg.string()).c_str()) != 0)
    GTEST_SKIP() << "sox or lame is not installed";
  ExpectSameAsRenderer(Wave);
  ExpectSameAsRenderer(Mpeg);
}
#endif
