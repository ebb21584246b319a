#include "reporting/ui/expression_editor.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orv::reporting {

namespace {

constexpr int kInsertRole = Qt::UserRole;

QTreeWidgetItem* Group(QTreeWidget* tree, const QString& title) {
  auto* g = new QTreeWidgetItem(tree, {title});
  QFont f = g->font(0);
  f.setBold(true);
  g->setFont(0, f);
  return g;
}

void Entry(QTreeWidgetItem* group, const QString& label, const QString& insert) {
  auto* item = new QTreeWidgetItem(group, {label});
  item->setData(0, kInsertRole, insert);
  item->setToolTip(0, QObject::tr("Double-click to insert %1").arg(insert));
}

}  // namespace

QStringList ExpressionEditor::FunctionSignatures() {
  return {"IIF(condition, ifTrue, ifFalse)", "Copy(s, from, count)", "Pos(sub, s)", "Length(s)",
          "Trim(s)", "TrimLeft(s)", "TrimRight(s)", "UpperCase(s)", "LowerCase(s)",
          "IntToStr(n)", "FloatToStr(x)", "StrToInt(s)", "StrToFloat(s)", "FormatFloat(format, x)",
          "FormatDateTime(format, d)", "DateToStr(d)", "TimeToStr(t)", "Round(x, places)",
          "Trunc(x)", "Int(x)", "Frac(x)", "Abs(x)", "YearOf(d)", "MonthOf(d)", "DayOf(d)",
          "StringOfChar(c, n)", "IsNull(x)"};
}

ExpressionEditor::ExpressionEditor(Mode mode, const ReportTemplate& t,
                                   std::vector<const DataSource*> sources, QWidget* parent)
    : QDialog(parent), mode_(mode), t_(t), sources_(std::move(sources)) {
  setWindowTitle(mode == Mode::Text ? tr("Text editor") : tr("Expression editor"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(760, 460);

  edit_ = new QPlainTextEdit;
  edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edit_->setPlaceholderText(mode == Mode::Text ? tr("Total: [SUM(<Data.\"Total\">)]")
                                               : tr("<Data.\"CoID\">"));
  items_ = new QTreeWidget;
  items_->setHeaderHidden(true);
  items_->setUniformRowHeights(true);
  FillItems();
  connect(items_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { InsertItem(item); });

  auto* splitter = new QSplitter;
  splitter->addWidget(edit_);
  splitter->addWidget(items_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);

  status_ = new QLabel;
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  auto* hint = new QLabel(mode == Mode::Text
                              ? tr("Text with expressions in square brackets. Double-click an item to insert it.")
                              : tr("An expression. Double-click an item to insert it."));
  hint->setStyleSheet("color: #5a6573;");
  layout->addWidget(hint);
  layout->addWidget(splitter, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons_);
  connect(edit_, &QPlainTextEdit::textChanged, this, &ExpressionEditor::Validate);
  Validate();
}

void ExpressionEditor::FillItems() {
  for (const DataSource* s : sources_) {
    QTreeWidgetItem* g = Group(items_, s->name());
    for (const QString& f : s->fieldNames()) Entry(g, f, QString("<%1.\"%2\">").arg(s->name(), f));
  }
  if (!t_.variables.empty()) {
    QTreeWidgetItem* g = Group(items_, tr("Variables"));
    for (const VariableDef& v : t_.variables) Entry(g, v.name, QString("<%1>").arg(v.name));
  }
  QTreeWidgetItem* system = Group(items_, tr("System values"));
  for (const char* name : {"Page#", "TotalPages#", "Date", "Time", "Now", "Line#"})
    Entry(system, name, QString("<%1>").arg(name));
  QTreeWidgetItem* functions = Group(items_, tr("Functions"));
  for (const QString& sig : FunctionSignatures()) Entry(functions, sig, sig.left(sig.indexOf('(') + 1));
  QTreeWidgetItem* aggregates = Group(items_, tr("Aggregates"));
  QStringList dataBands;
  for (const PageTemplate& p : t_.pages)
    for (const Band& b : p.bands)
      if (IsDataBand(b.kind)) dataBands << b.name;
  const QString band = dataBands.isEmpty() ? QStringLiteral("MasterData1") : dataBands.front();
  for (const char* agg : {"SUM", "AVG", "MIN", "MAX"})
    Entry(aggregates, QString("%1(expression, %2)").arg(agg, band), QString("%1(").arg(agg));
  Entry(aggregates, QString("COUNT(%1)").arg(band), QString("COUNT(%1)").arg(band));
  if (!dataBands.isEmpty()) {
    QTreeWidgetItem* bands = Group(items_, tr("Data bands"));
    for (const QString& b : dataBands) Entry(bands, b, b);
  }
  if (items_->topLevelItemCount() > 0) items_->topLevelItem(0)->setExpanded(true);
}

void ExpressionEditor::SetText(const QString& text) { edit_->setPlainText(text); }
QString ExpressionEditor::text() const { return edit_->toPlainText(); }

void ExpressionEditor::InsertItem(QTreeWidgetItem* item) {
  if (!item) return;
  QString insert = item->data(0, kInsertRole).toString();
  if (insert.isEmpty()) return;
  // In a text, an item becomes a bracketed expression unless the cursor is inside one.
  if (mode_ == Mode::Text) {
    const QString before = edit_->toPlainText().left(edit_->textCursor().position());
    if (before.count('[') <= before.count(']')) insert = '[' + insert + ']';
  }
  edit_->insertPlainText(insert);
  edit_->setFocus();
}

void ExpressionEditor::Validate() {
  check_ = mode_ == Mode::Text ? CheckTextTemplate(text(), t_, sources_)
                               : CheckExpression(text(), t_, sources_);
  QPushButton* ok = buttons_->button(QDialogButtonBox::Ok);
  switch (check_.level) {
    case ExpressionCheck::Level::Ok:
      status_->setText(tr("✔ Valid"));
      status_->setStyleSheet("color: #1d8348;");
      ok->setEnabled(true);
      break;
    case ExpressionCheck::Level::Warning:
      status_->setText(tr("⚠ %1 (it may still be bound when the report runs)").arg(check_.message));
      status_->setStyleSheet("color: #b9770e;");
      ok->setEnabled(true);
      break;
    case ExpressionCheck::Level::Error:
      status_->setText(tr("✖ %1").arg(check_.message));
      status_->setStyleSheet("color: #c0392b;");
      ok->setEnabled(false);
      break;
  }
}

}  // namespace orv::reporting
