#pragma once
// TfrmESTBCONFIGDef: the branch settings window ("ESTB CONFIG FORM"), an MDI child of which
// several may be open at once, each with its own data module. A grid over ESTBCONFIG.DBF,
// grouped by company, where the administrator types each store's delivery-charge reference and
// appends stores in a last, new row; a search bar; and the buttons "&Add All Stores",
// "&Delete Store" and "&Refresh".
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>

#include "admin/branches/estbconfig_data.h"
#include "framework/application_events.h"

class QPushButton;

namespace orv::store {
class TdmZR;
}
namespace orv::data {
class DatasetModel;
class GroupedRowsModel;
}
namespace orv::framework {
class GridSearchBar;
class UserPrompts;
}

namespace orv::admin {

// The stores grid: one group row per company (the company's name; stores whose company has no
// name under an empty one), sorted by name, expanded at first, the stores under it in stored
// order; a last, empty new row to type a store into. Escape outside a cell editor drops the
// changes to the row being typed (a new row with them).
class StoresGrid : public QTreeView {
 public:
  using QTreeView::QTreeView;
  // Commits and closes the open cell editor, if any.
  void CommitEditing();
  // Called on Escape outside a cell editor.
  std::function<void()> OnCancelRow;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TfrmESTBCONFIGDef : public QWidget {
  Q_OBJECT

 public:
  enum class TOperationType { otIdle, otLoading, otStopping };

  // FormCreate: its data module, the grid on tblStores, CENTCNFG.DBF and ESTBCONFIG.DBF opened,
  // the first search choice ("By Store No"). A table that cannot be opened is shown in the
  // error box and the window stays, empty. `dm` and `prompts` must outlive the window.
  TfrmESTBCONFIGDef(store::TdmZR& dm, framework::UserPrompts& prompts, QWidget* parent = nullptr);
  ~TfrmESTBCONFIGDef() override;

  TdmEstbconfigDefData& VodmEstbconfigDefData() { return *data_; }
  TOperationType VenuOperationType() const { return operation_; }

  StoresGrid* ESTBcxGrid;
  framework::GridSearchBar* FindBar;  // "By Store No" / "By Store Name" / "All", edit, spin buttons
  QPushButton* LoadStoreButton;       // "&Add All Stores"
  QPushButton* DeleteStoreButton;     // "&Delete Store", Ctrl+D
  QPushButton* RefreshButton;         // "&Refresh": rows other windows wrote

  // The buttons' handlers; errors reach the error box.
  void LoadStoreActionExecute();
  void DeleteStoreActionExecute();
  void RefreshActionExecute();

 protected:
  // A row still being typed is posted first; when the post is refused, the user chooses
  // between closing without it and staying.
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void RefreshButtons();
  // The dataset row the grid's focused row shows; -1 on a group row, the new row or none.
  int FocusedStore() const;
  // Group rows span the grid; groups are open unless the user closed them before a reload.
  void ShowGroups();

  framework::UserPrompts& prompts_;
  framework::TOVApplicationEvents events_;  // the error box, through prompts_
  std::unique_ptr<TdmEstbconfigDefData> data_;
  data::DatasetModel* model_ = nullptr;
  data::GroupedRowsModel* groups_ = nullptr;  // what the grid shows: model_ grouped by company
  QStringList closedGroups_;                  // groups the user closed, kept across reloads
  TOperationType operation_ = TOperationType::otIdle;
};

}  // namespace orv::admin
