#pragma once
// The designer's property panel: a form for the selected object, band or (nothing selected)
// the page and report. Each edit is one undoable step of the DesignDocument.
#include <functional>
#include <optional>
#include <vector>

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace orv::framework {
class UserPrompts;
}  // namespace orv::framework

namespace orv::reporting {

class ColorButton;
class CommitTextEdit;
class DesignDocument;
using framework::UserPrompts;
enum class BandKind;
enum class ObjectKind;
struct Band;
struct PageTemplate;
struct ReportObject;
struct ReportTemplate;

class PropertyPanel : public QWidget {
  Q_OBJECT
 public:
  // The editors of the object form, each named after the property it edits. Owned by the
  // panel; they live as long as it does.
  struct ObjectEditors {
    QLineEdit* name = nullptr;
    QDoubleSpinBox* left = nullptr;
    QDoubleSpinBox* top = nullptr;
    QDoubleSpinBox* width = nullptr;
    QDoubleSpinBox* height = nullptr;
    CommitTextEdit* text = nullptr;
    QComboBox* format = nullptr;
    QFontComboBox* fontFamily = nullptr;
    QDoubleSpinBox* fontSize = nullptr;
    QToolButton* bold = nullptr;
    QToolButton* italic = nullptr;
    QToolButton* underline = nullptr;
    QToolButton* strikeout = nullptr;
    ColorButton* color = nullptr;
    QComboBox* hAlign = nullptr;
    QComboBox* vAlign = nullptr;
    QCheckBox* wordWrap = nullptr;
    QCheckBox* stretch = nullptr;
    QToolButton* frameLeft = nullptr;
    QToolButton* frameTop = nullptr;
    QToolButton* frameRight = nullptr;
    QToolButton* frameBottom = nullptr;
    QDoubleSpinBox* lineWidth = nullptr;
    ColorButton* frameColor = nullptr;
    ColorButton* fill = nullptr;
    QComboBox* shape = nullptr;
    QPushButton* picture = nullptr;
    QCheckBox* keepAspect = nullptr;
    QComboBox* chart = nullptr;
    QComboBox* dataset = nullptr;
    QLineEdit* categoryField = nullptr;
    QLineEdit* valueField = nullptr;
    QLineEdit* rowField = nullptr;
    QLineEdit* columnField = nullptr;
    QLineEdit* cellField = nullptr;
    QDoubleSpinBox* cellWidth = nullptr;
    QDoubleSpinBox* cellHeight = nullptr;
  };
  // The editors of the band form.
  struct BandEditors {
    QLineEdit* name = nullptr;
    QDoubleSpinBox* height = nullptr;
    QComboBox* dataset = nullptr;
    QSpinBox* rows = nullptr;
    QLineEdit* condition = nullptr;
    QLineEdit* outline = nullptr;
    QCheckBox* keepTogether = nullptr;
    QCheckBox* printOnEveryPage = nullptr;
    QCheckBox* startNewPage = nullptr;
    QLineEdit* masterFields = nullptr;
    QLineEdit* detailFields = nullptr;
  };
  // The editors of the page and report form.
  struct PageEditors {
    QLineEdit* reportName = nullptr;
    QLineEdit* title = nullptr;
    QComboBox* paper = nullptr;
    QDoubleSpinBox* paperWidth = nullptr;
    QDoubleSpinBox* paperHeight = nullptr;
    QDoubleSpinBox* marginLeft = nullptr;
    QDoubleSpinBox* marginTop = nullptr;
    QDoubleSpinBox* marginRight = nullptr;
    QDoubleSpinBox* marginBottom = nullptr;
    QComboBox* orientation = nullptr;
    QFontComboBox* fontFamily = nullptr;
    QDoubleSpinBox* fontSize = nullptr;
  };

  // Opens the expression editor on `text` (`textMode`: a text with [expressions]); returns
  // the edited text, or nothing when cancelled.
  using ExpressionEditorFn = std::function<std::optional<QString>(const QString& text, bool textMode)>;

  // The colour and picture dialogs go through `prompts` (not owned).
  PropertyPanel(DesignDocument* doc, UserPrompts& prompts, QWidget* parent = nullptr);
  // Dataset names offered for bands, charts and cross tables.
  void SetDatasets(const QStringList& names);
  void SetExpressionEditor(ExpressionEditorFn fn) { expressionEditor_ = std::move(fn); }
  // The editors of each form, as built by the constructor.
  const ObjectEditors& objectEditors() const { return object_; }
  const BandEditors& bandEditors() const { return band_; }
  const PageEditors& pageEditors() const { return page_; }
  // Shows the selection's values.
  void Load();
  // Applies what is being typed into an editor (the text box, a name, a number) as the
  // editor's own focus-out or Return would: Save, Preview and Close do not move the focus.
  void ApplyEditInProgress();

 private:
  // A row of a form that only some kinds of object or band show: its field widget and when.
  struct ObjectRow {
    QWidget* field;
    unsigned kinds;  // bit per ObjectKind
  };
  struct BandRow {
    QWidget* field;
    bool (*shown)(BandKind);
  };

  QWidget* BuildObjectForm();
  QWidget* BuildBandForm();
  QWidget* BuildPageForm();
  void LoadObject(const ReportObject& o);
  void LoadBand(const Band& b);
  void LoadPage(const ReportTemplate& t, const PageTemplate& p);
  void EditObject(const QString& label, const std::function<void(ReportObject&)>& fn);
  void EditBand(const QString& label, const std::function<void(Band&)>& fn);
  void EditPage(const QString& label, const std::function<void(ReportTemplate&, PageTemplate&)>& fn);
  // Adds the row `label` with `field` to the object form, shown for the kinds in `kinds`.
  template <typename W>
  W* AddObjectRow(const QString& label, W* field, unsigned kinds) {
    AddRow(objectForm_, label, field);
    objectRows_.push_back({field, kinds});
    return field;
  }
  // Adds the row `label` with `field` to the band form, shown for the bands `shown` accepts.
  template <typename W>
  W* AddBandRow(const QString& label, W* field, bool (*shown)(BandKind)) {
    AddRow(bandForm_, label, field);
    bandRows_.push_back({field, shown});
    return field;
  }
  static void AddRow(QFormLayout* form, const QString& label, QWidget* field);
  QWidget* WithButton(QWidget* editor, QWidget* button);

  DesignDocument* doc_;
  UserPrompts& prompts_;
  ExpressionEditorFn expressionEditor_;
  QLabel* title_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* objectPage_ = nullptr;
  QWidget* bandPage_ = nullptr;
  QWidget* pagePage_ = nullptr;
  QFormLayout* objectForm_ = nullptr;
  QFormLayout* bandForm_ = nullptr;
  ObjectEditors object_;
  BandEditors band_;
  PageEditors page_;
  std::vector<ObjectRow> objectRows_;
  std::vector<BandRow> bandRows_;
  QStringList datasets_;
  bool loading_ = false;
};

}  // namespace orv::reporting
