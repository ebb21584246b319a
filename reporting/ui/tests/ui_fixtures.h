#pragma once
// Shared helpers of the window tests: a stand-in for the user's answers, small prepared
// reports and pixel counting on screenshots.
#include <ostream>

#include <QImage>
#include <QStringList>

#include "reporting/prepared_report.h"
#include "testsupport/fake_prompts.h"
#include "testsupport/qt_print.h"

namespace orv::reporting::test {

using testsupport::FakePrompts;

// A text item on page `page` of `r` at (x, y) mm, w x h mm, in style 0.
inline void AddText(PreparedReport& r, int page, const QString& text, float x, float y, float w,
                    float h) {
  DrawItem it;
  it.kind = ItemKind::Text;
  it.text = text;
  it.x = x, it.y = y, it.w = w, it.h = h;
  r.pages[page].items.push_back(it);
}

// A filled black box on page `page` (a marker easy to find in screenshots).
inline void AddBox(PreparedReport& r, int page, float x, float y, float w, float h) {
  DrawItem it;
  it.kind = ItemKind::Rect;
  it.style = 1;
  it.x = x, it.y = y, it.w = w, it.h = h;
  r.pages[page].items.push_back(it);
}

// `pages` A4 pages; style 0 is Arial 14, style 1 a black-filled shape. Page k has the text
// "Page k+1" at (20, 20) and a black 20 x 10 mm box at x = 20 + 30 k (k < 5), y = 40.
inline PreparedReport MakePages(int pages) {
  PreparedReport r;
  r.title = "Test report";
  TextStyle text;
  text.font.size = 14;
  r.styles.push_back(text);
  TextStyle box;
  box.fill = QColor(0, 0, 0);
  r.styles.push_back(box);
  r.pages.resize(pages);
  for (int k = 0; k < pages; ++k) {
    AddText(r, k, QString("Page %1").arg(k + 1), 20, 20, 80, 8);
    AddBox(r, k, 20 + 30 * (k % 5), 40, 20, 10);
  }
  return r;
}

// Pixels darker than mid grey inside `rect` of `img`.
inline int DarkPixels(const QImage& img, const QRect& rect) {
  int n = 0;
  const QRect r = rect.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(img.pixel(x, y)) < 110) ++n;
  return n;
}

// The bounding box of the dark pixels inside `rect` (empty when none).
inline QRect DarkBounds(const QImage& img, const QRect& rect) {
  QRect box;
  const QRect r = rect.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(img.pixel(x, y)) < 110) box = box.united(QRect(x, y, 1, 1));
  return box;
}

}  // namespace orv::reporting::test
