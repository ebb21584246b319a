#pragma once
// The report designer: a modal window over a Report's template with the page canvas, the data
// tree, the property panel, undo and redo, open and save of ".fr3" files (starting in the
// "OVReports" folder of the working folder), and a preview with the given datasets. Closing it
// hands the edited template back to the Report unless the user discards the changes.
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>

#include "reporting/data_source.h"
#include "reporting/report.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QAction;
class QActionGroup;
class QToolBar;

namespace orv::framework {
class UserPrompts;
}  // namespace orv::framework

namespace orv::reporting {

class DesignCanvas;
class DesignDocument;
class FieldTree;
class PreviewWindow;
class PropertyPanel;
using framework::UserPrompts;

class DesignerWindow : public QDialog {
  Q_OBJECT
 public:
  // Designs `report`'s template (not owned; an empty one starts as a new template), offering
  // `sources` (not owned) in the data tree and binding them for the preview. Every question,
  // message and modal window (its preview, the expression editor) goes through `prompts` (not
  // owned; it must outlive the window).
  DesignerWindow(Report* report, std::vector<const DataSource*> sources, UserPrompts& prompts,
                 QWidget* parent = nullptr);
  ~DesignerWindow() override;

  // The file that Save writes without asking (the template the report was loaded from).
  void SetTemplateFile(const QString& path);
  // Where the open and save dialogs start; "OVReports" under the working folder by default.
  void SetTemplateFolder(const QString& folder) { folder_ = folder; }
  const QString& templateFolder() const { return folder_; }

  DesignDocument* document() const { return doc_; }
  DesignCanvas* canvas() const { return canvas_; }
  PropertyPanel* properties() const { return properties_; }
  FieldTree* fieldTree() const { return fields_; }

  // Loads / writes a template file; failures are told to the user and return false.
  bool OpenFile(const QString& path);
  bool SaveFile(const QString& path);
  // Prepares the current template with the report's inputs and the sources; the preview
  // window is returned unshown, or nullptr after telling the user why preparing failed.
  std::unique_ptr<PreviewWindow> CreatePreview();
  // Opens the expression editor on `text`; the edited text, or nothing when cancelled.
  std::optional<QString> EditExpression(const QString& text, bool textMode);

  // Closing: asks about unsaved changes first, then hands the template back to the report.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void NewTemplate();
  void Open();
  bool Save();
  bool SaveAs();
  void Preview();
  void AddBand(BandKind kind);
  void EditSelectedText();

 private:
  void BuildToolbar();
  void UpdateTitle();
  void UpdatePages();
  void FitCanvasWidth();  // zoom so the paper fills the canvas area's width

  Report* report_;
  std::vector<const DataSource*> sources_;
  UserPrompts& prompts_;
  QString folder_;
  DesignDocument* doc_ = nullptr;
  DesignCanvas* canvas_ = nullptr;
  PropertyPanel* properties_ = nullptr;
  FieldTree* fields_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  bool fitWidth_ = true;
  QActionGroup* insertGroup_ = nullptr;
  QComboBox* pageBox_ = nullptr;
  QAction* pageAction_ = nullptr;
  QLabel* position_ = nullptr;
  bool touched_ = false;                  // anything edited, opened or created
  std::optional<ReportTemplate> saved_;   // the template as last saved in this session
};

}  // namespace orv::reporting
