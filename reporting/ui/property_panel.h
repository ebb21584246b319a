#pragma once
// The designer's property panel: a form for the selected object, band or (nothing selected)
// the page and report. Each edit is one undoable step of the DesignDocument.
#include <functional>
#include <optional>

#include <QHash>
#include <QStringList>
#include <QWidget>

class QFormLayout;
class QLabel;
class QStackedWidget;

namespace orv::reporting {

class DesignDocument;
class UserPrompts;
struct Band;
struct PageTemplate;
struct ReportObject;
struct ReportTemplate;

class PropertyPanel : public QWidget {
  Q_OBJECT
 public:
  // Opens the expression editor on `text` (`textMode`: a text with [expressions]); returns
  // the edited text, or nothing when cancelled.
  using ExpressionEditorFn = std::function<std::optional<QString>(const QString& text, bool textMode)>;

  PropertyPanel(DesignDocument* doc, UserPrompts* prompts, QWidget* parent = nullptr);
  // Dataset names offered for bands, charts and cross tables.
  void SetDatasets(const QStringList& names);
  void SetExpressionEditor(ExpressionEditorFn fn) { expressionEditor_ = std::move(fn); }
  // Replaces the dialogs for colours and pictures (not owned).
  void SetPrompts(UserPrompts* prompts) { prompts_ = prompts; }
  // The editor widget of a property, e.g. "object.left", "band.height", "page.marginTop".
  QWidget* editor(const QString& property) const { return editors_.value(property); }
  // Shows the selection's values.
  void Load();

 private:
  QWidget* BuildObjectForm();
  QWidget* BuildBandForm();
  QWidget* BuildPageForm();
  void LoadObject(const ReportObject& o);
  void LoadBand(const Band& b);
  void LoadPage(const ReportTemplate& t, const PageTemplate& p);
  void EditObject(const QString& label, const std::function<void(ReportObject&)>& fn);
  void EditBand(const QString& label, const std::function<void(Band&)>& fn);
  void EditPage(const QString& label, const std::function<void(ReportTemplate&, PageTemplate&)>& fn);
  // Adds a row `label` with editor `w`, known as `property`.
  template <typename W>
  W* Add(QFormLayout* form, const QString& property, const QString& label, W* w) {
    Register(form, property, label, w);
    return w;
  }
  void Register(QFormLayout* form, const QString& property, const QString& label, QWidget* w);
  QWidget* WithButton(QWidget* editor, QWidget* button);

  DesignDocument* doc_;
  UserPrompts* prompts_;
  ExpressionEditorFn expressionEditor_;
  QLabel* title_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* objectPage_ = nullptr;
  QWidget* bandPage_ = nullptr;
  QWidget* pagePage_ = nullptr;
  QFormLayout* objectForm_ = nullptr;
  QFormLayout* bandForm_ = nullptr;
  QHash<QString, QWidget*> editors_;
  QHash<QString, QWidget*> rows_;  // the row widget of each property in its form
  QStringList datasets_;
  bool loading_ = false;
};

}  // namespace orv::reporting
