#pragma once
// Toolbar icons of the preview and the designer, drawn as vector shapes so they look the same
// on every platform and at every screen scale, without image resources.
#include <QIcon>

namespace orv::framework {

enum class Glyph {
  Print, PageSetup, Open, Save, SaveAs, New, ExportPdf, ExportXls, ExportXml, Mail,
  ZoomIn, ZoomOut, FitWidth, FitPage, Find, Outline, First, Prior, Next, Last, Close,
  Undo, Redo, Text, Line, Rectangle, Ellipse, Picture, Band, Delete, Preview, Expression,
};

// The icon of `g`.
QIcon MakeIcon(Glyph g);

}  // namespace orv::framework
