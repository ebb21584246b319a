#pragma once
// The designer's model: the template being edited, the page shown, the selection, and the
// undo stack. Every change to the template is one undoable step holding the template before
// and after it (templates are small; snapshots make every edit undoable the same way).
#include <functional>

#include <QObject>
#include <QString>

#include "reporting/report_template.h"

class QUndoStack;

namespace orv::reporting {

struct DesignSelection {
  enum class Kind { None, Page, Band, Object };
  Kind kind = Kind::None;
  int band = -1;    // index in the shown page's bands (Band and Object)
  int object = -1;  // index in that band's objects (Object)

  static DesignSelection Page() { return {Kind::Page, -1, -1}; }
  static DesignSelection OfBand(int band) { return {Kind::Band, band, -1}; }
  static DesignSelection OfObject(int band, int object) { return {Kind::Object, band, object}; }
  bool operator==(const DesignSelection&) const = default;
};

class DesignDocument : public QObject {
  Q_OBJECT
 public:
  // A template edit: changes the template and may move the selection.
  using Edit = std::function<void(ReportTemplate&, DesignSelection&)>;

  explicit DesignDocument(QObject* parent = nullptr);
  ~DesignDocument() override;

  // Starts over with `t` (a new or opened template): no undo history, nothing selected.
  void Reset(ReportTemplate t, const QString& filePath = {});
  const ReportTemplate& tpl() const { return tpl_; }
  QUndoStack* undoStack() const { return undo_; }
  // Whether there are changes since Reset or MarkSaved.
  bool isModified() const;
  void MarkSaved(const QString& filePath);
  const QString& filePath() const { return filePath_; }

  // The page shown (the template gets a page when it has none).
  int pageIndex() const { return page_; }
  void SetPageIndex(int page);
  const PageTemplate& page() const { return tpl_.pages[page_]; }

  const DesignSelection& selection() const { return selection_; }
  void Select(const DesignSelection& s);
  const Band* selectedBand() const;            // the band selected or holding the object
  const ReportObject* selectedObject() const;

  // Applies `edit` to a copy of the template as one undoable step named `label`. Nothing is
  // recorded when the template stays the same. Returns whether it changed.
  bool Apply(const QString& label, const Edit& edit);

  // Mouse drags change the template live and become one step when they end.
  void BeginLive();
  void UpdateLive(const Edit& edit);  // applies to the template as it was at BeginLive
  void EndLive(const QString& label);
  void CancelLive();
  bool isLive() const { return live_; }

 signals:
  void templateChanged();
  void selectionChanged();

 private:
  friend class SnapshotCommand;
  void Restore(const ReportTemplate& t, const DesignSelection& s);
  DesignSelection Valid(DesignSelection s) const;

  ReportTemplate tpl_;
  DesignSelection selection_;
  int page_ = 0;
  QString filePath_;
  QUndoStack* undo_;
  bool live_ = false;
  ReportTemplate liveBefore_;
  DesignSelection liveSelection_;
};

}  // namespace orv::reporting
