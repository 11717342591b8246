// The playlist model without a window: hand-out, marks, editing and undo.
#include <gtest/gtest.h>

#include <map>

#include "control/PlayListModel.h"

namespace {

// One hand-out over the list a, b, c: the starting cursor, repeat, direction, the expected item,
// the cursor afterwards and the row that ends up selected.
struct THandOut {
  const char* Name;
  int Cursor;
  bool Repeat;
  bool Next;  // else Previous
  const char* Item;  // "0": the end-of-list marker
  int CursorAfter;
  int Marked;  // the row marked selected, -1 for none
};

// After a hand-out the cursor sits at (row + 1) mod 3. Row 0 leaves it at 1, row 1 at 2, and the
// wrapped row 2 at 0. With repeat off, running off either end gives the "0" marker and leaves the
// cursor unchanged.
const THandOut kHandOuts[] = {
    {"NextFromTheTop", 0, false, true, "a", 1, 0},
    {"NextAfterTheLastEnds", 3, false, true, "0", 3, -1},
    {"NextAfterTheLastWrapsWithRepeat", 3, true, true, "a", 1, 0},
    {"PreviousOfTheSecond", 2, false, false, "a", 1, 0},
    {"PreviousOfTheFirstEnds", 1, false, false, "0", 1, -1},
    {"PreviousOfTheFirstWrapsWithRepeat", 1, true, false, "c", 0, 2},
    {"PreviousAtTheTopWithRepeatGivesTheOneBeforeLast", 0, true, false, "b", 2, 1},
};

class HandOutTest : public ::testing::TestWithParam<THandOut> {};

TEST_P(HandOutTest, ItemCursorAndMarks) {
  const THandOut& Case = GetParam();
  TPlayListModel Model;
  Model.Replace({"a", "b", "c"});
  Model.SetCursor(Case.Cursor);
  Model.SetRepeat(Case.Repeat);
  std::map<int, bool> Marks;
  Model.OnSelectRow = [&](int Row, bool Selected) { Marks[Row] = Selected; };
  std::string Name;
  // Index starts at -5, so a hand-out that marks a row must overwrite it with that row.
  int Index = -5;
  bool FileMode = false;
  char Drive = 0;
  if (Case.Next)
    Model.GetNextItem(Name, Index, FileMode, Drive);
  else
    Model.GetPreviousItem(Name, Index, FileMode, Drive);
  EXPECT_EQ(Name, Case.Item);
  EXPECT_EQ(Model.Cursor(), Case.CursorAfter);
  // Every row reported through OnSelectRow must be unselected except the marked one.
  for (const auto& [Row, Selected] : Marks) EXPECT_EQ(Selected, Row == Case.Marked) << "row " << Row;
  if (Case.Marked >= 0) {
    EXPECT_TRUE(Marks[Case.Marked]);
    EXPECT_EQ(Index, Case.Marked);
    EXPECT_TRUE(FileMode);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HandOutTest, ::testing::ValuesIn(kHandOuts),
                         [](const ::testing::TestParamInfo<THandOut>& Info) { return std::string(Info.param.Name); });

}  // namespace

TEST(PlayListModelTest, ACDItemIsHandedOutAsItsDriveAndTrack) {
  TPlayListModel Model;
  Model.Replace({"e:\\Track12.cda"});
  std::string Name;
  int Index = 0;
  bool FileMode = true;
  char Drive = 0;
  Model.GetNextItem(Name, Index, FileMode, Drive);
  EXPECT_FALSE(FileMode);
  EXPECT_EQ(Drive, 'E');
  // The lower-case drive letter comes out as 'E', and Track12 becomes the zero-based index 11.
  EXPECT_EQ(Index, 11);
}

TEST(PlayListModelTest, CutPasteAndUndoToggleBetweenTheTwoLists) {
  TPlayListModel Model;
  Model.Replace({"a", "b", "c", "d"});
  // The rows are given out of order, yet the clipboard keeps list order: b, then c.
  ASSERT_TRUE(Model.Cut({2, 1}));
  EXPECT_EQ(Model.ClipBoard(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "d"}));
  Model.RedoStep();
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "d"})) << "nothing to redo before an undo";
  Model.Undo();
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Undo flips between the last two lists, while UndoStep and RedoStep each move one step and stop
  // at either end.
  Model.Undo();
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "d"})) << "the button: a second undo redoes";
  Model.UndoStep();
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "b", "c", "d"}));
  Model.UndoStep();
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "b", "c", "d"})) << "Ctrl+Z twice stays back";
  Model.RedoStep();
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "d"}));
  Model.RedoStep();
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "d"})) << "Ctrl+Y twice stays forward";
  Model.UndoStep();

  // The clipboard outlives the undos, so pasting it again leaves b, c in the list twice.
  Model.Paste(0);
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "b", "c", "b", "c", "d"}));
  Model.Undo();
  EXPECT_EQ(Model.Items(), (std::vector<std::string>{"a", "b", "c", "d"})) << "the paste undone";
  // Rows 7 and -1 are outside the four-row list, so Cut returns false.
  EXPECT_FALSE(Model.Cut({7, -1})) << "rows that are not there cut nothing";
}
