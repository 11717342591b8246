#pragma once
// Open and save dialogs as settings plus a runner, so a window's dialogs can be answered by
// something other than a person (tests), and the chosen names stay with the dialog afterwards.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

enum TFileDialogKind { fdOpen, fdSave };

struct TFileDialog {
  TFileDialogKind Kind = fdOpen;
  std::string Title;
  // Pairs of description and patterns: "Tarq Playlist|*.pl|Winamp Playlist|*.m?u".
  std::string Filter;
  // Appended, with a point, to a chosen name that has no extension.
  std::string DefaultExt;
  bool MultiSelect = false;
  // The preset before running, the (first) chosen name after OK; kept as it was on Cancel.
  std::string FileName;
  // Every chosen name after OK.
  std::vector<std::string> Files;
};

// Shows the dialog; true on OK, with FileName and Files filled in.
using TFileDialogRunner = std::function<bool(TFileDialog& Dialog)>;

// The runner that asks the user with Qt's file dialog.
bool RunQtFileDialog(QWidget* Parent, TFileDialog& Dialog);
// "A|*.a;*.b|B|*.c" in the form Qt's dialogs take: "A (*.a *.b);;B (*.c)".
QString QtNameFilters(const std::string& Filter);
