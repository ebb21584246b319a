#pragma once
// The designer's page: bands as captioned strips with their objects. Objects are selected,
// moved and resized with the mouse (handles on the selection), bands resized by dragging their
// bottom edge, and fields dropped from the data tree become Text objects. Every change goes
// through the DesignDocument, so each is one undo step.
#include <optional>

#include <QWidget>

#include "reporting/ui/design_geometry.h"
#include "reporting/ui/field_mime.h"
#include "reporting/ui/object_painter.h"

namespace orv::reporting {

class DesignDocument;

class DesignCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit DesignCanvas(DesignDocument* doc, QWidget* parent = nullptr);

  void SetZoom(double zoom);  // 1.0: paper at its real size on this screen
  double zoom() const { return zoom_; }
  double pxPerMm() const;
  // The layout of the shown page in this widget now.
  DesignGeometry Geometry() const;

  // The next click on a band places a new object of `kind` there (Escape cancels).
  void ArmInsert(ObjectKind kind, ShapeKind shape = ShapeKind::Rectangle);
  void DisarmInsert();
  bool isInsertArmed() const { return insert_.has_value(); }
  // Adds a Text object showing `drop` where widget point `pos` falls on a band, selected;
  // false when `pos` is on no band.
  bool DropField(const FieldDrop& drop, QPointF pos);
  // Deletes the selected object or band.
  void DeleteSelection();

  QSize sizeHint() const override;

 signals:
  void textEditRequested();           // a Text object was double-clicked
  void positionChanged(const QString& where);  // the mouse position, for the status line
  void insertDisarmed();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent*) override;

 private:
  enum class Drag { None, Pending, Move, Resize, BandHeight };

  void UpdateSize();
  int HandleAt(const DesignGeometry& g, QPointF p) const;
  int BandEdgeAt(const DesignGeometry& g, QPointF p) const;
  bool ObjectAt(const DesignGeometry& g, QPointF p, int* band, int* object) const;
  void UpdateCursor(const DesignGeometry& g, QPointF p);
  void DragTo(QPointF p, Qt::KeyboardModifiers mods);
  void FinishMove(QPointF p);
  void Nudge(double dx, double dy);
  bool PlaceObject(ReportObject o, QPointF pos, const QString& label);
  void PaintBand(QPainter& p, const DesignGeometry& g, int band);
  void PaintSelection(QPainter& p, const DesignGeometry& g);

  DesignDocument* doc_;
  double zoom_ = 1.0;
  Drag drag_ = Drag::None;
  QPointF pressPos_;
  int dragBand_ = -1, dragObject_ = -1, handle_ = -1;
  ReportObject dragOrigin_;
  double bandOrigin_ = 0;
  std::optional<std::pair<ObjectKind, ShapeKind>> insert_;
  QRectF dropHint_;
  ObjectPainter objects_;
};

}  // namespace orv::reporting
