// The playlist window with 100 000 items: loading a list file, rebuilding the rows, and the name
// order, each beside a reference in the same run (reading the bytes alone, filling a plain list
// widget with the same row texts, std::sort of the same strings). Each should stay under a second.
#include <QApplication>
#include <QListWidget>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "app/PlayList.h"
#include "playlist/PlayListFile.h"
#include "platform/fs/AtomicFile.h"

namespace {

constexpr int kItems = 100000;

// This player does nothing, so the window runs without a real player. It reports index 0, never
// asks to play or expect a stop, and lends out its own drag state.
struct TQuietPlayer : IPlayListPlayer {
  TDragState Drag;
  void SetCDDrive(char) override {}
  int CurrentIndex() const override { return 0; }
  void SetCurrentIndex(int) override {}
  bool PlayRequested() const override { return false; }
  void SetPlayRequested(bool) override {}
  bool StopExpected() const override { return false; }
  void SetStopExpected(bool) override {}
  void StopClick() override {}
  void NextClick() override {}
  void StopForNewPlayList() override {}
  void SetSongLabel(const std::string&) override {}
  std::string CommandLineText() const override { return ""; }
  std::vector<std::string> OpenDialogFiles() const override { return {}; }
  std::vector<std::string> DroppedNames() const override { return {}; }
  void PlayListWindowClosed() override {}
  TDragState& DragState() override { return Drag; }
};

// A detail view whose calls have no effect.
struct TQuietDetail : IPlayListDetail {
  void SetIsCurrent(bool) override {}
  void SetRow(int) override {}
  void SetFileName(const std::string&) override {}
  void ShowDetail() override {}
};

// The fixed seed 42 gives the same list on every run. Each path draws an artist out of 900, an
// album out of 20 and a random song number, so the names sort in no simple order. Items with i % 3
// == 0 end in ".WAV": item 0 does, and item 1 gets ".mp3".
std::vector<std::string> MusicLibrary() {
  std::mt19937 random(42);
  std::vector<std::string> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i)
    items.push_back("/home/user/Music/Artist " + std::to_string(random() % 900) + "/Album " +
                    std::to_string(random() % 20) + "/" + std::to_string(i % 17) + " - Song " +
                    std::to_string(random()) + (i % 3 ? ".mp3" : ".WAV"));
  return items;
}

// Members are set up in declaration order, so Dir exists before File is built from it. Player and
// Detail are declared before List, which takes them, so they are destroyed after it.
struct TWorld {
  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("tarq-bench-playlist-" + std::to_string(::getpid()));
  std::vector<std::string> Items = MusicLibrary();
  std::string File = (Dir / "big.pl").string();
  TQuietPlayer Player;
  TQuietDetail Detail;
  std::unique_ptr<TPlayList> List;

  TWorld() {
    std::filesystem::create_directories(Dir);
    // The player's home is pointed at the temporary directory before the playlist window is
    // created.
    setenv("TARQ_PLAYER_HOME", Dir.c_str(), 1);
    WritePlayListFile(File, Items);
    List = std::make_unique<TPlayList>(Player, Detail);
    List->show();
  }
  ~TWorld() { std::filesystem::remove_all(Dir); }
};

TWorld& World() {
  // The world is created on first use, shared by every benchmark, and never deleted.
  static TWorld& world = *new TWorld;
  return world;
}

void BM_LoadModel(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) w.List->LoadModel(w.File);
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_ReadFileOnly(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeFile(w.File));
  state.SetLabel("reference: the bytes alone");
}

void BM_RefreshListBox(benchmark::State& state) {
  TWorld& w = World();
  // The file is loaded once, outside the timing, so each refresh rebuilds 100 000 rows.
  w.List->LoadModel(w.File);
  for (auto _ : state) w.List->RefreshListBox();
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_PlainListWidgetFill(benchmark::State& state) {
  TWorld& w = World();
  QStringList rows;
  // This needs PlayListBox to already hold kItems rows, because item(i) is read for every index;
  // the earlier benchmarks in registration order leave it filled.
  for (int i = 0; i < kItems; ++i) rows << w.List->PlayListBox->item(i)->text();
  QListWidget plain;
  plain.setUniformItemSizes(true);
  for (auto _ : state) {
    plain.clear();
    plain.addItems(rows);
  }
  state.SetLabel("reference: the same rows in a plain list widget");
}

void BM_NameOrder(benchmark::State& state) {
  TWorld& w = World();
  for (auto _ : state) {
    // The reload is kept out of the timing so that each timed sort starts from file order, not
    // from the order the previous sort left.
    state.PauseTiming();
    w.List->LoadModel(w.File);
    state.ResumeTiming();
    w.List->btnNameOrderClick();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetLabel("sort and rebuild of the rows");
}

void BM_StdSortOnly(benchmark::State& state) {
  const std::vector<std::string> items = World().Items;
  for (auto _ : state) {
    state.PauseTiming();
    // The copy is left out of the timing because std::sort reorders it in place.
    std::vector<std::string> copy = items;
    state.ResumeTiming();
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetLabel("reference: std::sort of the same strings");
}

}  // namespace

BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshListBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListWidgetFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The offscreen platform is used unless the caller has already chosen one, so no display is
  // needed.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt requires argc and argv to stay valid for the application's lifetime, so they are kept in
  // statics.
  static int appArgc = 1;
  static char appName[] = "bench_playlist";
  static char* appArgv[] = {appName, nullptr};
  new QApplication(appArgc, appArgv);  // lives to the end of the program
  // The QApplication exists before any benchmark runs, so World can create its widgets during the
  // first one.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
