#pragma once
// What a user sees of a window, for the tests of the console's windows: columns shown whole,
// no label showing an access letter's "&", a window inside its workspace. Each check returns
// what it found wrong (empty: nothing), so a failure names the column or the label.
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace orv::testsupport {

// The captions of the shown columns of the window's shown grids that are narrower than their
// caption needs or that end past the grid's visible width (off-screen until scrolled to).
inline QStringList ClippedColumns(const QWidget& window) {
  QStringList clipped;
  for (const QHeaderView* header : window.findChildren<QHeaderView*>()) {
    if (header->orientation() != Qt::Horizontal || !header->isVisible()) continue;
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i)) continue;
      const QString caption = header->model()->headerData(i, Qt::Horizontal).toString();
      const int size = header->sectionSize(i), hint = header->sectionSizeHint(i);
      const int end = header->sectionViewportPosition(i) + size;
      if (size < hint)
        clipped << QStringLiteral("\"%1\" is %2 wide, its caption needs %3").arg(caption).arg(size).arg(hint);
      else if (end > header->viewport()->width())
        clipped << QStringLiteral("\"%1\" ends at %2, past the grid's %3").arg(caption).arg(end).arg(header->viewport()->width());
    }
  }
  return clipped;
}

// The texts of the window's labels that show a literal "&": an access letter without a buddy.
inline QStringList LabelsShowingAmpersand(const QWidget& window) {
  QStringList shown;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    QString text = label->text();
    text.remove(QStringLiteral("&&"));
    if (text.contains(QLatin1Char('&')) && label->textFormat() != Qt::RichText && !label->buddy()) shown << label->text();
  }
  return shown;
}

// Whether `sub` lies wholly inside the workspace of `area`.
inline bool InsideWorkspace(const QMdiArea& area, const QMdiSubWindow& sub) {
  return area.viewport()->rect().contains(sub.geometry());
}

}  // namespace orv::testsupport
