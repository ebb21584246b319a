#pragma once
// A small picture for templates and prepared reports under test.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace orv::testsupport {

// The PNG bytes of a `width` x `height` image filled with `color`.
inline QByteArray SolidPng(int width, int height, const QColor& color) {
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(color);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return png;
}

}  // namespace orv::testsupport
