#pragma once
// The designer's data tree: the datasets given to the designer with their fields, the
// template's variables and the system values. Items are dragged onto bands to make Text
// objects showing them.
#include <vector>

#include <QTreeWidget>

#include "reporting/data_source.h"
#include "reporting/report_template.h"

namespace orv::reporting {

class FieldTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit FieldTree(QWidget* parent = nullptr);
  // Lists `sources` (not owned, only their names and fields are read) and `t`'s variables.
  void Fill(const std::vector<const DataSource*>& sources, const ReportTemplate& t);
  // The item of `field` in `dataset`, or nullptr.
  QTreeWidgetItem* FieldItem(const QString& dataset, const QString& field) const;
  // What dragging `item` carries (caller owns it), or nullptr for a group item.
  QMimeData* DragData(QTreeWidgetItem* item) const { return mimeData({item}); }

 protected:
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  QStringList mimeTypes() const override;
};

}  // namespace orv::reporting
