/*
 * Turns the dialog settings into a Qt file dialog and copies the user's choice back. QtNameFilters
 * converts the pipe-separated pairs into Qt's filter form. RunQtFileDialog sets the mode, suffix
 * and preset, runs the dialog modally, and fills FileName and Files only on OK.
 */
#include "app/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

QString QtNameFilters(const std::string& Filter) {
  const QStringList parts = QString::fromStdString(Filter).split('|');
  QStringList filters;
  // The parts are read in pairs, and a trailing description without patterns is dropped; for
  // example "A|*.a|B" gives "A (*.a)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << parts[i] + " (" + patterns + ")";
  }
  return filters.join(";;");
}

bool RunQtFileDialog(QWidget* Parent, TFileDialog& Dialog) {
  QFileDialog dialog(Parent, QString::fromStdString(Dialog.Title));
  dialog.setNameFilter(QtNameFilters(Dialog.Filter));
  dialog.setDefaultSuffix(QString::fromStdString(Dialog.DefaultExt));
  if (Dialog.Kind == fdSave) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(Dialog.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!Dialog.FileName.empty()) {
    const QFileInfo preset(QString::fromStdString(Dialog.FileName));
    // A relative preset only selects its name, in whatever folder the dialog opens in.
    if (preset.isAbsolute()) dialog.setDirectory(preset.absolutePath());
    dialog.selectFile(preset.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  Dialog.Files.clear();
  for (const QString& file : dialog.selectedFiles()) Dialog.Files.push_back(file.toStdString());
  // Accepted with no names counts as Cancel: Files is then empty and FileName keeps its preset.
  if (Dialog.Files.empty()) return false;
  Dialog.FileName = Dialog.Files.front();
  return true;
}
