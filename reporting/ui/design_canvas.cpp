#include "reporting/ui/design_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include "reporting/ui/band_caption.h"
#include "reporting/ui/design_document.h"
#include "reporting/ui/template_defaults.h"

namespace orv::reporting {

namespace {

constexpr double kHandle = 7;     // selection handle size in pixels
constexpr double kEdgeGrip = 3;   // pixels around a band's bottom edge that grab it
constexpr double kGridMm = 5;     // dot grid of band bodies
const QColor kCanvas(0xe4, 0xe7, 0xeb);
const QColor kAccent(0x25, 0x74, 0xd4);
const QColor kMarginGuide(0xc3, 0xcb, 0xd5);
const QColor kGridDot(0xd3, 0xd8, 0xdf);

// Positions snap to half millimetres; with Alt held they move freely (tenths).
double Snap(double mm, bool free) {
  return free ? std::round(mm * 10) / 10 : std::round(mm * 2) / 2;
}

std::array<QPointF, 8> HandlePoints(const QRectF& r) {
  const QPointF c = r.center();
  return {QPointF(r.left(), r.top()),    QPointF(c.x(), r.top()),     QPointF(r.right(), r.top()),
          QPointF(r.right(), c.y()),     QPointF(r.right(), r.bottom()), QPointF(c.x(), r.bottom()),
          QPointF(r.left(), r.bottom()), QPointF(r.left(), c.y())};
}

bool IsLine(const ReportObject& o) { return o.kind == ObjectKind::Line; }

double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double len2 = QPointF::dotProduct(d, d);
  const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
  const QPointF q = a + t * d - p;
  return std::sqrt(QPointF::dotProduct(q, q));
}

}  // namespace

DesignCanvas::DesignCanvas(DesignDocument* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setMouseTracking(true);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(doc_, &DesignDocument::templateChanged, this, [this] {
    UpdateSize();
    update();
  });
  connect(doc_, &DesignDocument::selectionChanged, this, qOverload<>(&QWidget::update));
  UpdateSize();
}

double DesignCanvas::pxPerMm() const { return zoom_ * logicalDpiX() / 25.4; }

DesignGeometry DesignCanvas::Geometry() const { return DesignGeometry(doc_->page(), pxPerMm(), width()); }

void DesignCanvas::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  UpdateSize();
  update();
}

void DesignCanvas::UpdateSize() {
  const QSizeF s = DesignGeometry(doc_->page(), pxPerMm(), 0).contentSize();
  setMinimumSize(s.toSize() + QSize(1, 1));
  updateGeometry();
}

QSize DesignCanvas::sizeHint() const { return minimumSize(); }

void DesignCanvas::ArmInsert(ObjectKind kind, ShapeKind shape) {
  insert_ = std::make_pair(kind, shape);
  setCursor(Qt::CrossCursor);
}

void DesignCanvas::DisarmInsert() {
  if (!insert_) return;
  insert_.reset();
  unsetCursor();
  emit insertDisarmed();
}

// ---- painting ----

void DesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kCanvas);
  const DesignGeometry g = Geometry();
  const QRectF paper = g.paper();
  p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 40));
  p.fillRect(paper, Qt::white);
  p.setPen(QColor(0xb0, 0xb6, 0xbe));
  p.drawRect(paper.adjusted(0, 0, -1, -1));
  p.setPen(QPen(kMarginGuide, 1, Qt::DashLine));
  p.drawRect(g.printable());
  for (int i = 0; i < static_cast<int>(g.bands().size()); ++i) PaintBand(p, g, i);
  PaintSelection(p, g);
  if (!dropHint_.isEmpty()) {
    p.setPen(QPen(kAccent, 1.5, Qt::DashLine));
    p.setBrush(QColor(0x25, 0x74, 0xd4, 40));
    p.drawRect(dropHint_);
  }
}

void DesignCanvas::PaintBand(QPainter& p, const DesignGeometry& g, int index) {
  const Band& band = doc_->page().bands[index];
  const BandGeometry& bg = g.bands()[index];
  const QColor color = BandColor(band.kind);
  const bool selected = doc_->selection().kind == DesignSelection::Kind::Band &&
                        doc_->selection().band == index;
  p.fillRect(bg.caption, selected ? color.darker(125) : color);
  QFont f = font();
  f.setPixelSize(11);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(bg.caption.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(f).elidedText(BandCaption(band), Qt::ElideRight,
                                        static_cast<int>(bg.caption.width()) - 12));
  // Body: a light tint of the band colour with a dot grid every 5 mm.
  QColor tint = color;
  tint.setAlpha(14);
  p.fillRect(bg.body, tint);
  const double step = kGridMm * g.pxPerMm();
  if (step >= 6) {
    p.setPen(kGridDot);
    for (double y = bg.body.top() + step; y < bg.body.bottom() - 1; y += step)
      for (double x = bg.body.left() + step; x < bg.body.right() - 1; x += step)
        p.drawPoint(QPointF(x, y));
  }
  p.setPen(QPen(color.lighter(130), 1));
  p.drawLine(bg.body.bottomLeft(), bg.body.bottomRight());
  p.setRenderHint(QPainter::TextAntialiasing);
  for (const ReportObject& o : band.objects)
    objects_.Paint(p, o, g.ObjectRect(index, o), g.pxPerMm(), zoom_);
  if (selected) {
    p.setPen(QPen(color.darker(125), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bg.caption.united(bg.body).adjusted(-1, -1, 1, 1));
  }
}

void DesignCanvas::PaintSelection(QPainter& p, const DesignGeometry& g) {
  const ReportObject* o = doc_->selectedObject();
  if (!o) return;
  const QRectF r = g.ObjectRect(doc_->selection().band, *o);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(kAccent, 1, Qt::DashLine));
  p.setBrush(Qt::NoBrush);
  if (!IsLine(*o)) p.drawRect(r.normalized());
  const auto pts = HandlePoints(r);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(kAccent);
  for (int i = 0; i < 8; ++i) {
    if (IsLine(*o) && i != 0 && i != 4) continue;
    p.drawRect(QRectF(pts[i].x() - kHandle / 2, pts[i].y() - kHandle / 2, kHandle, kHandle));
  }
}

// ---- hit tests ----

int DesignCanvas::HandleAt(const DesignGeometry& g, QPointF p) const {
  const ReportObject* o = doc_->selectedObject();
  if (!o) return -1;
  const auto pts = HandlePoints(g.ObjectRect(doc_->selection().band, *o));
  for (int i = 0; i < 8; ++i) {
    if (IsLine(*o) && i != 0 && i != 4) continue;
    if (std::abs(p.x() - pts[i].x()) <= kHandle / 2 + 1 && std::abs(p.y() - pts[i].y()) <= kHandle / 2 + 1)
      return i;
  }
  return -1;
}

int DesignCanvas::BandEdgeAt(const DesignGeometry& g, QPointF p) const {
  for (int i = 0; i < static_cast<int>(g.bands().size()); ++i) {
    const QRectF& body = g.bands()[i].body;
    if (p.x() >= body.left() && p.x() <= body.right() && p.y() >= body.bottom() - 1 &&
        p.y() <= body.bottom() + kEdgeGrip)
      return i;
  }
  return -1;
}

bool DesignCanvas::ObjectAt(const DesignGeometry& g, QPointF p, int* band, int* object) const {
  const auto& bands = doc_->page().bands;
  // Later bands and later objects are drawn on top: test them first.
  for (int b = static_cast<int>(bands.size()) - 1; b >= 0; --b) {
    for (int i = static_cast<int>(bands[b].objects.size()) - 1; i >= 0; --i) {
      const ReportObject& o = bands[b].objects[i];
      const QRectF r = g.ObjectRect(b, o);
      const bool hit = IsLine(o) ? DistanceToSegment(p, r.topLeft(), r.bottomRight()) <= 4
                                 : r.normalized().adjusted(-1, -1, 1, 1).contains(p);
      if (hit) {
        *band = b;
        *object = i;
        return true;
      }
    }
  }
  return false;
}

void DesignCanvas::UpdateCursor(const DesignGeometry& g, QPointF p) {
  if (insert_) return setCursor(Qt::CrossCursor);
  const int h = HandleAt(g, p);
  if (h >= 0) {
    static constexpr Qt::CursorShape shapes[8] = {
        Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
        Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    return setCursor(shapes[h]);
  }
  int b, o;
  if (ObjectAt(g, p, &b, &o)) return setCursor(Qt::SizeAllCursor);
  if (BandEdgeAt(g, p) >= 0) return setCursor(Qt::SplitVCursor);
  unsetCursor();
}

// ---- mouse ----

void DesignCanvas::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (e->button() != Qt::LeftButton) return;
  const DesignGeometry g = Geometry();
  const QPointF p = e->position();
  pressPos_ = p;
  if (insert_) {
    ReportObject o = NewObject(insert_->first, doc_->tpl());
    o.shape = insert_->second;
    const QString label = tr("Insert %1").arg(o.name);
    if (PlaceObject(o, p, label)) DisarmInsert();
    return;
  }
  const int handle = HandleAt(g, p);
  if (handle >= 0) {
    drag_ = Drag::Pending;
    handle_ = handle;
    dragBand_ = doc_->selection().band;
    dragObject_ = doc_->selection().object;
    dragOrigin_ = *doc_->selectedObject();
    return;
  }
  int band = -1, object = -1;
  const int edge = BandEdgeAt(g, p);
  if (edge >= 0 && !ObjectAt(g, p, &band, &object)) {
    doc_->Select(DesignSelection::OfBand(edge));
    drag_ = Drag::Pending;
    handle_ = -2;  // the band edge
    dragBand_ = edge;
    bandOrigin_ = doc_->page().bands[edge].height;
    return;
  }
  if (ObjectAt(g, p, &band, &object)) {
    doc_->Select(DesignSelection::OfObject(band, object));
    drag_ = Drag::Pending;
    handle_ = -1;
    dragBand_ = band;
    dragObject_ = object;
    dragOrigin_ = doc_->page().bands[band].objects[object];
    return;
  }
  const int b = g.BandAtY(p.y());
  if (b >= 0 && p.x() >= g.bands()[b].body.left() && p.x() <= g.bands()[b].body.right())
    doc_->Select(DesignSelection::OfBand(b));
  else
    doc_->Select(DesignSelection::Page());
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e) {
  const QPointF p = e->position();
  const DesignGeometry g = Geometry();
  const int b = g.BandAtY(p.y());
  if (b >= 0) {
    const QPointF mm = g.ToBandMm(b, p);
    emit positionChanged(tr("%1: %2 mm, %3 mm").arg(doc_->page().bands[b].name)
                             .arg(mm.x(), 0, 'f', 1).arg(mm.y(), 0, 'f', 1));
  }
  if (drag_ == Drag::None || !(e->buttons() & Qt::LeftButton)) {
    if (drag_ != Drag::None) {  // the button went up outside the widget
      drag_ = Drag::None;
      doc_->EndLive(tr("Move"));
    }
    UpdateCursor(g, p);
    return;
  }
  if (drag_ == Drag::Pending) {
    if ((p - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    drag_ = handle_ == -2 ? Drag::BandHeight : handle_ >= 0 ? Drag::Resize : Drag::Move;
    doc_->BeginLive();
  }
  DragTo(p, e->modifiers());
}

void DesignCanvas::DragTo(QPointF p, Qt::KeyboardModifiers mods) {
  const bool free = mods & Qt::AltModifier;
  const double px = pxPerMm();
  const double dx = (p.x() - pressPos_.x()) / px, dy = (p.y() - pressPos_.y()) / px;
  const int page = doc_->pageIndex(), bi = dragBand_, oi = dragObject_;
  if (drag_ == Drag::BandHeight) {
    const double h = std::max(0.0, Snap(bandOrigin_ + dy, free));
    doc_->UpdateLive([=](ReportTemplate& t, DesignSelection&) { t.pages[page].bands[bi].height = h; });
    return;
  }
  const ReportObject o0 = dragOrigin_;
  if (drag_ == Drag::Move) {
    doc_->UpdateLive([=](ReportTemplate& t, DesignSelection&) {
      ReportObject& o = t.pages[page].bands[bi].objects[oi];
      o.left = Snap(o0.left + dx, free);
      o.top = Snap(o0.top + dy, free);
    });
    return;
  }
  const int h = handle_;
  doc_->UpdateLive([=](ReportTemplate& t, DesignSelection&) {
    ReportObject& o = t.pages[page].bands[bi].objects[oi];
    const bool moveLeft = h == 0 || h == 6 || h == 7, moveRight = h == 2 || h == 3 || h == 4;
    const bool moveTop = h == 0 || h == 1 || h == 2, moveBottom = h == 4 || h == 5 || h == 6;
    const double minSize = IsLine(o0) ? -1e9 : 1.0;  // lines may point any way
    const double right = o0.left + o0.width, bottom = o0.top + o0.height;
    if (moveLeft) {
      o.left = std::min(Snap(o0.left + dx, free), right - minSize);
      o.width = right - o.left;
    }
    if (moveRight) o.width = std::max(Snap(right + dx, free) - o0.left, minSize);
    if (moveTop) {
      o.top = std::min(Snap(o0.top + dy, free), bottom - minSize);
      o.height = bottom - o.top;
    }
    if (moveBottom) o.height = std::max(Snap(bottom + dy, free) - o0.top, minSize);
  });
}

void DesignCanvas::FinishMove(QPointF p) {
  // Dropped over another band: the object moves to it, keeping where it shows on the page.
  const DesignGeometry g = Geometry();
  const int target = g.BandAtY(p.y());
  const ReportObject* o = doc_->selectedObject();
  if (target < 0 || target == dragBand_ || !o) return;
  const QPointF topLeft = g.ObjectRect(dragBand_, *o).topLeft();
  const double top = std::max(0.0, Snap(g.ToBandMm(target, topLeft).y(), false));
  const int page = doc_->pageIndex(), bi = dragBand_, oi = dragObject_;
  const ReportObject moved = *o;
  doc_->UpdateLive([=](ReportTemplate& t, DesignSelection& s) {
    auto& bands = t.pages[page].bands;
    ReportObject copy = moved;
    copy.top = top;
    bands[bi].objects.erase(bands[bi].objects.begin() + oi);
    bands[target].objects.push_back(copy);
    s = DesignSelection::OfObject(target, static_cast<int>(bands[target].objects.size()) - 1);
  });
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const Drag was = drag_;
  drag_ = Drag::None;
  switch (was) {
    case Drag::Move:
      FinishMove(e->position());
      doc_->EndLive(tr("Move %1").arg(dragOrigin_.name));
      break;
    case Drag::Resize: doc_->EndLive(tr("Resize %1").arg(dragOrigin_.name)); break;
    case Drag::BandHeight:
      doc_->EndLive(tr("Resize %1").arg(doc_->page().bands[dragBand_].name));
      break;
    default: break;
  }
  UpdateCursor(Geometry(), e->position());
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
  int band, object;
  if (ObjectAt(Geometry(), e->position(), &band, &object)) {
    doc_->Select(DesignSelection::OfObject(band, object));
    if (doc_->selectedObject()->kind == ObjectKind::Text) emit textEditRequested();
  }
}

// ---- keyboard ----

void DesignCanvas::DeleteSelection() {
  const DesignSelection s = doc_->selection();
  const int page = doc_->pageIndex();
  if (s.kind == DesignSelection::Kind::Object) {
    doc_->Apply(tr("Delete %1").arg(doc_->selectedObject()->name),
                [=](ReportTemplate& t, DesignSelection& sel) {
                  auto& objects = t.pages[page].bands[s.band].objects;
                  objects.erase(objects.begin() + s.object);
                  sel = DesignSelection::OfBand(s.band);
                });
  } else if (s.kind == DesignSelection::Kind::Band) {
    doc_->Apply(tr("Delete %1").arg(doc_->selectedBand()->name),
                [=](ReportTemplate& t, DesignSelection& sel) {
                  auto& bands = t.pages[page].bands;
                  bands.erase(bands.begin() + s.band);
                  sel = DesignSelection::Page();
                });
  }
}

void DesignCanvas::Nudge(double dx, double dy) {
  const DesignSelection s = doc_->selection();
  if (s.kind != DesignSelection::Kind::Object) return;
  const int page = doc_->pageIndex();
  doc_->Apply(tr("Move %1").arg(doc_->selectedObject()->name),
              [=](ReportTemplate& t, DesignSelection&) {
                ReportObject& o = t.pages[page].bands[s.band].objects[s.object];
                o.left = Snap(o.left + dx, true);
                o.top = Snap(o.top + dy, true);
              });
}

void DesignCanvas::keyPressEvent(QKeyEvent* e) {
  const double step = (e->modifiers() & Qt::ShiftModifier) ? 5.0 : 0.5;
  switch (e->key()) {
    case Qt::Key_Delete: DeleteSelection(); return;
    case Qt::Key_Escape:
      if (drag_ != Drag::None) {
        drag_ = Drag::None;
        doc_->CancelLive();
      } else {
        DisarmInsert();
      }
      return;
    case Qt::Key_Left: Nudge(-step, 0); return;
    case Qt::Key_Right: Nudge(step, 0); return;
    case Qt::Key_Up: Nudge(0, -step); return;
    case Qt::Key_Down: Nudge(0, step); return;
    default: QWidget::keyPressEvent(e);
  }
}

// ---- new objects and dropped fields ----

bool DesignCanvas::PlaceObject(ReportObject o, QPointF pos, const QString& label) {
  const DesignGeometry g = Geometry();
  const int b = g.BandAtY(pos.y());
  if (b < 0) return false;
  const Band& band = doc_->page().bands[b];
  const QPointF mm = g.ToBandMm(b, pos);
  const double bandWidth = g.bands()[b].body.width() / g.pxPerMm();
  o.left = Snap(std::clamp(mm.x(), 0.0, std::max(0.0, bandWidth - 5)), false);
  o.width = std::min(o.width, std::max(5.0, Snap(bandWidth - o.left, false)));
  o.top = Snap(std::clamp(mm.y(), 0.0, std::max(0.0, band.height - o.height)), false);
  const int page = doc_->pageIndex();
  doc_->Apply(label, [=](ReportTemplate& t, DesignSelection& s) {
    auto& objects = t.pages[page].bands[b].objects;
    objects.push_back(o);
    s = DesignSelection::OfObject(b, static_cast<int>(objects.size()) - 1);
  });
  return true;
}

bool DesignCanvas::DropField(const FieldDrop& drop, QPointF pos) {
  ReportObject o = NewObject(ObjectKind::Text, doc_->tpl());
  o.text = drop.text;
  if (drop.numeric) o.style.hAlign = HAlign::Right;
  return PlaceObject(o, pos, tr("Add %1").arg(drop.text));
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* e) {
  FieldDrop drop;
  if (DecodeFieldDrop(e->mimeData(), &drop)) e->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* e) {
  FieldDrop drop;
  const DesignGeometry g = Geometry();
  const int b = g.BandAtY(e->position().y());
  if (!DecodeFieldDrop(e->mimeData(), &drop) || b < 0) {
    dropHint_ = {};
    e->ignore();
  } else {
    const QRectF body = g.bands()[b].body;
    const double px = g.pxPerMm();
    const double x = std::clamp(e->position().x(), body.left(), body.right() - 5 * px);
    const double y = std::clamp(e->position().y(), body.top(), std::max(body.top(), body.bottom() - 5 * px));
    dropHint_ = QRectF(x, y, std::min(40 * px, body.right() - x), 5 * px);
    e->acceptProposedAction();
  }
  update();
}

void DesignCanvas::dragLeaveEvent(QDragLeaveEvent*) {
  dropHint_ = {};
  update();
}

void DesignCanvas::dropEvent(QDropEvent* e) {
  dropHint_ = {};
  FieldDrop drop;
  if (DecodeFieldDrop(e->mimeData(), &drop) && DropField(drop, e->position())) {
    e->acceptProposedAction();
    setFocus();
  } else {
    e->ignore();
  }
  update();
}

}  // namespace orv::reporting
