#pragma once
// TfrmGrid: the check-list dialog of the five pick lists. Each use empties and refills the
// list; closing it (OK or Cancel alike) turns the ticked items into the result, the numbers
// they carry in list order joined by commas. It runs through framework::UserPrompts::ExecModal,
// so tests play the user in it.
#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "reports/filters/pick_lists.h"

class QDialogButtonBox;
class QLabel;
class QListWidget;

namespace orv::framework {
class UserPrompts;
}

namespace orv::reports {

class TfrmGrid : public QDialog {
  Q_OBJECT

 public:
  // Client area 340 x 329; the list in a fixed-pitch font, items 17 pixels high.
  explicit TfrmGrid(QWidget* parent = nullptr);

  QListWidget* AGrid;
  QDialogButtonBox* RzDialogButtons1;  // OK, Cancel
  QLabel* lblFilter;                   // hidden; carries the result

  // Sets the caption and replaces the list by `items`, unticked.
  void Fill(const QString& caption, const std::vector<PickItem>& items);
  // Places the dialog in the middle of `mainWindow` (nothing when null).
  void CentreOn(QWidget* mainWindow);
  // The result of the last close: "2,5,11", or "" when nothing was ticked.
  QString Result() const;
  // Offers `items` for ticking under `caption`, centred on `mainWindow`, modally through
  // `prompts`: the numbers of the ticked items ("" when none) when the user presses OK,
  // nullopt on Cancel.
  std::optional<QString> Ask(framework::UserPrompts& prompts, const QString& caption,
                             const std::vector<PickItem>& items, QWidget* mainWindow);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

}  // namespace orv::reports
