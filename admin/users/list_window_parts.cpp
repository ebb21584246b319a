/*
 * Free-standing builders for the grid and the five record buttons that the list windows share,
 * plus helpers that lock or unlock list and tree ticks. MakeRecordButtons only creates the buttons
 * as children of the parent; the caller lays them out and connects their clicked signals.
 * MakeListGrid returns a grid with no model, which the caller must set.
 */
#include "admin/users/list_window_parts.h"

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace orv::admin {

RecordButtons MakeRecordButtons(QWidget* parent, const RecordButtonCaptions& captions) {
  auto button = [parent](const QString& caption, const QKeySequence& shortcut) {
    auto* b = new QPushButton(caption, parent);
    // An empty sequence, as given to New, leaves the button without a shortcut.
    if (!shortcut.isEmpty()) b->setShortcut(shortcut);
    return b;
  };
  // Brace initialisation follows RecordButtons' member order (New, Edit, Save, Delete, Cancel), so
  // reordering the struct would hand each caption to the wrong member.
  return {button(captions.New, {}), button(captions.Edit, QKeySequence(QStringLiteral("Ctrl+E"))),
          button(captions.Save, QKeySequence(QStringLiteral("Ctrl+S"))),
          button(captions.Delete, QKeySequence(QStringLiteral("Ctrl+D"))),
          button(captions.Cancel, QKeySequence(QStringLiteral("Ctrl+L")))};
}

QTableView* MakeListGrid(QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  return grid;
}

namespace {

template <typename Item>
void SetCheckable(Item* item, bool changeable) {
  const Qt::ItemFlags flags = item->flags();
  // Only the user-checkable flag changes, and the check state is untouched, so ticks stay visible
  // while the user cannot change them.
  item->setFlags(changeable ? flags | Qt::ItemIsUserCheckable : flags & ~Qt::ItemFlags(Qt::ItemIsUserCheckable));
}

}  // namespace

void SetTicksChangeable(QListWidget* list, bool changeable) {
  for (int i = 0; i < list->count(); ++i) SetCheckable(list->item(i), changeable);
}

void SetTicksChangeable(QTreeWidget* tree, bool changeable) {
  // The iterator visits every node at every depth, so companies and branches are all locked or
  // unlocked together.
  for (QTreeWidgetItemIterator it(tree); *it; ++it) SetCheckable(*it, changeable);
  tree->setSelectionMode(changeable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
  // NoSelection stops new selections, and clearing removes any selection left over from editing.
  if (!changeable) tree->clearSelection();
}

}  // namespace orv::admin
