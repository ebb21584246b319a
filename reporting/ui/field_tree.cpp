#include "reporting/ui/field_tree.h"

#include <QHeaderView>
#include <QMimeData>

#include "reporting/ui/field_mime.h"

namespace orv::reporting {

namespace {

constexpr int kTextRole = Qt::UserRole;         // the Text object content the item makes
constexpr int kNumericRole = Qt::UserRole + 1;

QString TypeName(FieldKind k) {
  switch (k) {
    case FieldKind::String: return QObject::tr("text");
    case FieldKind::Integer: return QObject::tr("integer");
    case FieldKind::Float: return QObject::tr("number");
    case FieldKind::Boolean: return QObject::tr("yes/no");
    case FieldKind::Date: return QObject::tr("date");
    case FieldKind::DateTime: return QObject::tr("date-time");
    case FieldKind::Memo: return QObject::tr("memo");
  }
  return {};
}

QTreeWidgetItem* Group(QTreeWidget* tree, const QString& title) {
  auto* item = new QTreeWidgetItem(tree, {title});
  QFont f = item->font(0);
  f.setBold(true);
  item->setFont(0, f);
  item->setFlags(Qt::ItemIsEnabled);
  return item;
}

void Leaf(QTreeWidgetItem* parent, const QString& name, const QString& type, const QString& text,
          bool numeric) {
  auto* item = new QTreeWidgetItem(parent, {name, type});
  item->setData(0, kTextRole, text);
  item->setData(0, kNumericRole, numeric);
  item->setToolTip(0, QObject::tr("Drag onto a band: %1").arg(text));
  item->setForeground(1, QColor(0x70, 0x78, 0x84));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
}

}  // namespace

FieldTree::FieldTree(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(2);
  setHeaderLabels({tr("Data"), tr("Type")});
  header()->setSectionResizeMode(0, QHeaderView::Stretch);
  header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  header()->setStretchLastSection(false);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  setRootIsDecorated(true);
}

void FieldTree::Fill(const std::vector<const DataSource*>& sources, const ReportTemplate& t) {
  clear();
  for (const DataSource* s : sources) {
    QTreeWidgetItem* group = Group(this, s->name());
    const QStringList names = s->fieldNames();
    for (int i = 0; i < names.size(); ++i) {
      const FieldKind k = s->fieldType(i);
      const bool numeric = k == FieldKind::Integer || k == FieldKind::Float;
      Leaf(group, names[i], TypeName(k), QString("[%1.\"%2\"]").arg(s->name(), names[i]), numeric);
    }
    group->setExpanded(true);
  }
  if (!t.variables.empty()) {
    QTreeWidgetItem* group = Group(this, tr("Variables"));
    for (const VariableDef& v : t.variables) Leaf(group, v.name, {}, QString("[%1]").arg(v.name), false);
    group->setExpanded(true);
  }
  QTreeWidgetItem* system = Group(this, tr("System values"));
  const std::pair<const char*, QString> values[] = {{"Page#", tr("page number")},
                                                    {"TotalPages#", tr("page count")},
                                                    {"Date", tr("today")},
                                                    {"Time", tr("now")},
                                                    {"Line#", tr("row number")}};
  for (const auto& [name, what] : values) Leaf(system, name, what, QString("[%1]").arg(name), false);
}

QTreeWidgetItem* FieldTree::FieldItem(const QString& dataset, const QString& field) const {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* group = topLevelItem(i);
    if (group->text(0).compare(dataset, Qt::CaseInsensitive) != 0) continue;
    for (int j = 0; j < group->childCount(); ++j)
      if (group->child(j)->text(0).compare(field, Qt::CaseInsensitive) == 0) return group->child(j);
  }
  return nullptr;
}

QStringList FieldTree::mimeTypes() const { return {QStringLiteral("text/plain")}; }

QMimeData* FieldTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
  if (items.isEmpty() || items.front()->data(0, kTextRole).toString().isEmpty()) return nullptr;
  FieldDrop drop;
  drop.text = items.front()->data(0, kTextRole).toString();
  drop.numeric = items.front()->data(0, kNumericRole).toBool();
  return EncodeFieldDrop(drop);
}

}  // namespace orv::reporting
