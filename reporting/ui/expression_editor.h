#pragma once
// The expression editor: a text box, a list of what can be used (fields, variables, system
// values, functions, aggregates) inserted by double click, and a line telling whether the
// text is valid, checked by the engine's own parser as the user types.
#include <vector>

#include <QDialog>

#include "reporting/data_source.h"
#include "reporting/report_template.h"
#include "reporting/ui/expression_check.h"

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv::reporting {

class ExpressionEditor : public QDialog {
  Q_OBJECT
 public:
  enum class Mode {
    Expression,  // a band condition or outline: one expression
    Text,        // a Text object's content: literal text with [expressions]
  };

  // The function names offered, each with its argument list ("Copy(s, from, count)").
  static QStringList FunctionSignatures();

  ExpressionEditor(Mode mode, const ReportTemplate& t, std::vector<const DataSource*> sources,
                   QWidget* parent = nullptr);
  void SetText(const QString& text);
  QString text() const;
  // The check of the current text (OK is disabled on an Error).
  const ExpressionCheck& check() const { return check_; }
  // Inserts `item`'s text at the cursor, as a double click does.
  void InsertItem(QTreeWidgetItem* item);
  QTreeWidget* itemTree() const { return items_; }

 private:
  void Validate();
  void FillItems();

  Mode mode_;
  const ReportTemplate& t_;
  std::vector<const DataSource*> sources_;
  QPlainTextEdit* edit_ = nullptr;
  QTreeWidget* items_ = nullptr;
  QLabel* status_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  ExpressionCheck check_;
};

}  // namespace orv::reporting
