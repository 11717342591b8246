// Saves that cannot happen (a full disk, a read-only folder, a folder that vanished) fail with
// a message and leave the user's file as it was, with no temporary file beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "SmallDisk.h"
#include "UserFileWriters.h"

namespace {

namespace fs = std::filesystem;
using namespace user_files;

// True when any entry in the file's folder starts with the file's full name plus a dot, as
// "list.ini.tmp" beside "list.ini"; the file itself never matches, since its name has no trailing
// dot.
bool HasTemporaryBeside(const fs::path& File) {
  for (const auto& entry : fs::directory_iterator(File.parent_path()))
    if (entry.path().filename().string().rfind(File.filename().string() + ".", 0) == 0) return true;
  return false;
}

// The cast to unsigned char keeps bytes above 127 out of the negative range, where std::tolower is
// undefined.
std::string Lower(std::string Text) {
  for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Text;
}

// The parameter is an index into AllWriters(), so each writer gets its own run of every test and
// its own disk folder, named after that index.
class SaveFailure : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    Writer = AllWriters()[GetParam()];
    // One TSmallDisk per run; it is mounted only under root, and its destructor detaches the
    // mount.
    Disk = std::make_unique<TSmallDisk>(ScratchFolder() / ("disk-" + std::to_string(GetParam())));
  }
  // Prepares generation 0 in Folder and keeps its bytes.
  bool Prepare(const fs::path& Folder) {
    fs::create_directories(Folder);
    // A writer whose fixture cannot be prepared returns false, and the tests then skip rather than
    // fail.
    if (!Writer->Prepare(Folder)) return false;
    Old = FileBytes(Writer->File);
    return true;
  }
  // The message must name one of Reasons (letter case aside).
  void ExpectRefusedAndKept(const std::vector<std::string>& Reasons) {
    // Tries to write generation 1 over generation 0; an empty message means the save succeeded.
    const std::string message = Writer->Save(1);
    EXPECT_FALSE(message.empty()) << Writer->Name << ": a failed save reported success";
    // Writers that give no reason only need to report a failure; the text is checked only for
    // writers that do.
    if (Writer->GivesReason)
      EXPECT_TRUE(std::any_of(Reasons.begin(), Reasons.end(), [&](const std::string& Reason) {
        return Lower(message).find(Lower(Reason)) != std::string::npos;
      })) << message;
    // Compared with the bytes kept by Prepare, so a partly written file fails here.
    EXPECT_EQ(FileBytes(Writer->File), Old) << Writer->Name;
    EXPECT_FALSE(HasTemporaryBeside(Writer->File)) << Writer->Name;
  }
  TWriterPtr Writer;
  std::unique_ptr<TSmallDisk> Disk;
  std::string Old;
};

// Prepare runs before Fill, so generation 0 is already on the disk when no space is left.
TEST_P(SaveFailure, AFullDiskKeepsTheOldFile) {
  if (!Disk->Mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  if (!Prepare(Disk->Path())) GTEST_SKIP() << Writer->Name << ": fixture not available";
  Disk->Fill();
  // The text comes from the C library, so it matches whatever wording the system uses for a full
  // disk.
  ExpectRefusedAndKept({std::strerror(ENOSPC)});
}

TEST_P(SaveFailure, AReadOnlyFolderKeepsTheOldFile) {
  // On a real mount the whole file system goes read-only; without one, only the folder's
  // permissions are taken away.
  if (Disk->Mounted()) {
    if (!Prepare(Disk->Path())) GTEST_SKIP() << Writer->Name << ": fixture not available";
    ASSERT_TRUE(Disk->MakeReadOnly());
    ExpectRefusedAndKept({std::strerror(EROFS), "read-only"});
  } else {
    const fs::path folder = ScratchFolder() / ("read-only-" + std::to_string(GetParam()));
    if (!Prepare(folder)) GTEST_SKIP() << Writer->Name << ": fixture not available";
    // Owner read and execute without write: the folder can be listed and read, but nothing can be
    // created or renamed in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    ExpectRefusedAndKept({std::strerror(EACCES), "read-only"});
    // Write permission comes back so the scratch folder can be removed later.
    fs::permissions(folder, fs::perms::owner_all);
  }
}

TEST_P(SaveFailure, AVanishedFolderIsReportedAndNotRecreated) {
  const fs::path folder = ScratchFolder() / ("vanishing-" + std::to_string(GetParam()));
  if (!Prepare(folder)) GTEST_SKIP() << Writer->Name << ": fixture not available";
  // The folder goes after generation 0 is written, so the save finds its target gone.
  fs::remove_all(folder);
  EXPECT_FALSE(Writer->Save(1).empty()) << Writer->Name << ": a failed save reported success";
  // The writer must not create the missing folder again.
  EXPECT_FALSE(fs::exists(folder));
}

// testing::Range(0, N) yields 0 to N-1, one instance for each writer, named by WriterTestName.
INSTANTIATE_TEST_SUITE_P(EveryWriter, SaveFailure,
                         testing::Range(0, static_cast<int>(AllWriters().size())), WriterTestName);

}  // namespace
