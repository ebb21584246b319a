// The designer window, driven with mouse and keyboard events on an offscreen screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include "reporting/template_file.h"
#include "reporting/ui/band_caption.h"
#include "reporting/ui/design_canvas.h"
#include "reporting/ui/design_document.h"
#include "reporting/ui/designer_window.h"
#include "reporting/ui/field_tree.h"
#include "reporting/ui/preview_window.h"
#include "reporting/ui/property_panel.h"
#include "reporting/ui/property_widgets.h"
#include "reporting/ui/template_defaults.h"
#include "sales_sample.h"
#include "testsupport/temp_folder.h"
#include "ui_fixtures.h"

namespace orv::reporting {
namespace {

using test::FakePrompts;

class DesignerTest : public ::testing::Test {
 protected:
  DesignerTest() {
    report.SetTemplate(test::SalesTemplate());
    w = std::make_unique<DesignerWindow>(&report, std::vector<const DataSource*>{&data.data}, prompts);
    w->resize(1280, 820);
    w->show();
    QApplication::processEvents();
  }
  ~DesignerTest() override {
    prompts.saveChoice = UserPrompts::SaveChoice::Discard;
    w->reject();
  }
  DesignCanvas* canvas() { return w->canvas(); }
  DesignDocument* doc() { return w->document(); }
  int BandIndex(const QString& name) {
    const auto& bands = doc()->page().bands;
    for (size_t i = 0; i < bands.size(); ++i)
      if (bands[i].name == name) return static_cast<int>(i);
    return -1;
  }
  const ReportObject& Object(const QString& band, int i) {
    return doc()->page().bands[BandIndex(band)].objects[i];
  }
  QRect ObjectRect(const QString& band, int i) {
    return canvas()->Geometry().ObjectRect(BandIndex(band), Object(band, i)).toAlignedRect();
  }
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(canvas(), Qt::LeftButton, mods, from);
    QTest::mouseMove(canvas(), from + (to - from) / 2);
    QTest::mouseMove(canvas(), to);
    QTest::mouseRelease(canvas(), Qt::LeftButton, mods, to);
  }

  test::SalesSample data{3};
  Report report;
  FakePrompts prompts;
  std::unique_ptr<DesignerWindow> w;
};

TEST_F(DesignerTest, ShowsBandsAsCaptionedStrips) {
  const QImage shot = canvas()->grab().toImage();
  const DesignGeometry g = canvas()->Geometry();
  const auto& bands = doc()->page().bands;
  ASSERT_EQ(g.bands().size(), bands.size());
  for (size_t i = 0; i < bands.size(); ++i) {
    // The right end of the caption strip (past its text) has the band colour.
    const QRectF c = g.bands()[i].caption;
    const QColor at = shot.pixelColor(int(c.right()) - 4, int(c.center().y()));
    const QColor want = BandColor(bands[i].kind);
    EXPECT_LE(std::abs(at.red() - want.red()) + std::abs(at.green() - want.green()) +
                  std::abs(at.blue() - want.blue()), 12)
        << bands[i].name.toStdString();
    // The caption's text is drawn in white over it, at the left.
    int light = 0;
    for (int x = int(c.left()) + 6; x < int(c.left()) + 70; ++x)
      if (qGray(shot.pixel(x, int(c.center().y()))) > 200) ++light;
    EXPECT_GT(light, 3) << bands[i].name.toStdString();
  }
  // Below the last band the paper is white.
  const QRectF last = g.bands().back().body;
  EXPECT_EQ(shot.pixelColor(int(last.center().x()), int(last.bottom()) + 40), QColor(Qt::white));
  // With an object selected: handles drawn around it and nowhere else, its name in the panel.
  const QRect object = ObjectRect("MasterData1", 2);
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, object.center());
  QApplication::processEvents();
  const QImage selected = canvas()->grab().toImage();
  ASSERT_EQ(selected.size(), shot.size());
  const QRect handles = object.adjusted(-6, -6, 6, 6);  // 7-pixel handles centred on the edges
  int near = 0, elsewhere = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (selected.pixel(x, y) != shot.pixel(x, y)) ++(handles.contains(x, y) ? near : elsewhere);
  EXPECT_GT(near, 8 * 5 * 5);  // at least the insides of the eight handles
  EXPECT_EQ(elsewhere, 0);
  QLineEdit* name = w->properties()->objectEditors().name;
  ASSERT_TRUE(name && name->isVisible());
  EXPECT_EQ(name->text(), "Memo9");
}

TEST_F(DesignerTest, DraggingAnObjectMovesItAndUndoPutsItBack) {
  const ReportObject before = Object("MasterData1", 2);  // Memo9 at left 140
  const QRect r = ObjectRect("MasterData1", 2);
  const double px = canvas()->pxPerMm();
  const QPoint from = r.center();
  const QPoint to = from + QPoint(int(std::lround(-20 * px)), 0);  // 20 mm to the left
  Drag(from, to);
  const ReportObject& after = Object("MasterData1", 2);
  EXPECT_EQ(after.name, "Memo9");
  EXPECT_NEAR(after.left, before.left - 20, 0.51);
  EXPECT_DOUBLE_EQ(after.top, before.top);
  EXPECT_DOUBLE_EQ(after.width, before.width);
  EXPECT_EQ(doc()->undoStack()->count(), 1);  // the whole drag is one step
  doc()->undoStack()->undo();
  EXPECT_DOUBLE_EQ(Object("MasterData1", 2).left, before.left);
  doc()->undoStack()->redo();
  EXPECT_NEAR(Object("MasterData1", 2).left, before.left - 20, 0.51);
}

TEST_F(DesignerTest, EscapeCancelsADragAndClicksChangeNothing) {
  const ReportTemplate before = doc()->tpl();
  const QPoint from = ObjectRect("MasterData1", 2).center();
  QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
  QTest::mouseMove(canvas(), from + QPoint(-60, 0));
  QTest::keyClick(canvas(), Qt::Key_Escape);
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, from + QPoint(-60, 0));
  EXPECT_TRUE(doc()->tpl() == before);
  // A click without moving only selects.
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, from);
  EXPECT_TRUE(doc()->tpl() == before);
  EXPECT_EQ(doc()->selectedObject()->name, "Memo9");
  EXPECT_EQ(doc()->undoStack()->count(), 0);
  EXPECT_FALSE(doc()->isModified());
}

TEST_F(DesignerTest, DraggingIntoAnotherBandMovesTheObjectThere) {
  const QRect r = ObjectRect("MasterData1", 0);  // Memo7
  const QRectF target = canvas()->Geometry().bands()[BandIndex("GroupFooter1")].body;
  Drag(r.center(), QPoint(r.center().x(), int(target.top()) + 5));
  const auto& footer = doc()->page().bands[BandIndex("GroupFooter1")];
  ASSERT_EQ(footer.objects.size(), 2u);
  EXPECT_EQ(footer.objects[1].name, "Memo7");
  EXPECT_EQ(doc()->page().bands[BandIndex("MasterData1")].objects.size(), 2u);
  EXPECT_EQ(doc()->selectedObject()->name, "Memo7");
  doc()->undoStack()->undo();
  EXPECT_EQ(Object("MasterData1", 0).name, "Memo7");
}

TEST_F(DesignerTest, HandlesResizeAndTheBandEdgeSetsTheHeight) {
  const double px = canvas()->pxPerMm();
  // Select Memo7, then drag its bottom-right handle 10 mm right and 2 mm down.
  const QRect r = ObjectRect("MasterData1", 0);
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, r.center());
  const ReportObject before = Object("MasterData1", 0);
  const QPointF br = canvas()->Geometry().ObjectRect(BandIndex("MasterData1"), before).bottomRight();
  Drag(br.toPoint(), (br + QPointF(10 * px, 2 * px)).toPoint());
  EXPECT_NEAR(Object("MasterData1", 0).width, before.width + 10, 0.51);
  EXPECT_NEAR(Object("MasterData1", 0).height, before.height + 2, 0.51);
  EXPECT_DOUBLE_EQ(Object("MasterData1", 0).left, before.left);
  // The band's bottom edge, dragged down 8 mm.
  const int band = BandIndex("GroupFooter1");
  const double height = doc()->page().bands[band].height;
  const QRectF body = canvas()->Geometry().bands()[band].body;
  const QPoint edge(int(body.left()) + 20, int(std::lround(body.bottom())));
  Drag(edge, edge + QPoint(0, int(std::lround(8 * px))));
  EXPECT_NEAR(doc()->page().bands[band].height, height + 8, 0.51);
  doc()->undoStack()->undo();
  EXPECT_DOUBLE_EQ(doc()->page().bands[band].height, height);
}

TEST_F(DesignerTest, PropertyPanelEditsTheTemplate) {
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, ObjectRect("MasterData1", 2).center());
  ASSERT_TRUE(doc()->selectedObject());
  PropertyPanel* panel = w->properties();
  // Typing a new name and Return.
  auto* name = panel->objectEditors().name;
  ASSERT_TRUE(name && name->isVisible());
  name->setFocus();
  name->selectAll();
  QTest::keyClicks(name, "TotalMemo");
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(Object("MasterData1", 2).name, "TotalMemo");
  // A position in mm.
  auto* left = panel->objectEditors().left;
  left->setValue(120.5);
  EXPECT_DOUBLE_EQ(Object("MasterData1", 2).left, 120.5);
  // Word wrap, by clicking its box.
  auto* wrap = panel->objectEditors().wordWrap;
  QTest::mouseClick(wrap, Qt::LeftButton, {}, QPoint(wrap->height() / 2, wrap->height() / 2));
  EXPECT_TRUE(Object("MasterData1", 2).style.wordWrap);
  EXPECT_EQ(doc()->undoStack()->count(), 3);
  doc()->undoStack()->undo();
  doc()->undoStack()->undo();
  doc()->undoStack()->undo();
  EXPECT_EQ(Object("MasterData1", 2).name, "Memo9");
  EXPECT_DOUBLE_EQ(Object("MasterData1", 2).left, 140);
  EXPECT_FALSE(Object("MasterData1", 2).style.wordWrap);
  EXPECT_EQ(name->text(), "Memo9");  // the panel follows the undo

  // A band's properties: click its caption, then keep together.
  const int band = BandIndex("MasterData1");
  QTest::mouseClick(canvas(), Qt::LeftButton, {},
                    canvas()->Geometry().bands()[band].caption.center().toPoint());
  ASSERT_EQ(doc()->selection(), DesignSelection::OfBand(band));
  auto* keep = panel->bandEditors().keepTogether;
  ASSERT_TRUE(keep->isVisible());
  EXPECT_FALSE(panel->bandEditors().condition->isVisible());  // only group headers have one
  keep->setChecked(true);
  EXPECT_TRUE(doc()->page().bands[band].keepTogether);
  auto* dataset = panel->bandEditors().outline;
  dataset->setText("<Data.\"BranchID\">");
  emit dataset->editingFinished();
  EXPECT_EQ(doc()->page().bands[band].outline, "<Data.\"BranchID\">");
}

TEST_F(DesignerTest, DroppedFieldBecomesATextObject) {
  FieldTree* tree = w->fieldTree();
  QTreeWidgetItem* item = tree->FieldItem("Data", "Total");
  ASSERT_TRUE(item);
  std::unique_ptr<QMimeData> mime(tree->DragData(item));
  ASSERT_TRUE(mime);
  const int band = BandIndex("GroupFooter1");
  const QRectF body = canvas()->Geometry().bands()[band].body;
  const double px = canvas()->pxPerMm();
  const QPointF at(body.left() + 30 * px, body.top() + 1 * px);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
  QApplication::sendEvent(canvas(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
  QApplication::sendEvent(canvas(), &drop);
  ASSERT_TRUE(drop.isAccepted());
  const auto& objects = doc()->page().bands[band].objects;
  ASSERT_EQ(objects.size(), 2u);
  const ReportObject& o = objects[1];
  EXPECT_EQ(o.kind, ObjectKind::Text);
  EXPECT_EQ(o.text, "[Data.\"Total\"]");
  EXPECT_EQ(o.style.hAlign, HAlign::Right);  // a number
  EXPECT_NEAR(o.left, 30, 0.51);
  EXPECT_NEAR(o.top, 1, 0.51);
  EXPECT_EQ(o.style.font, doc()->tpl().defaultFont);
  EXPECT_EQ(doc()->selectedObject()->name, o.name);
  // Outside any band nothing is made.
  EXPECT_FALSE(canvas()->DropField({"[x]", false}, QPointF(2, 2)));
  doc()->undoStack()->undo();
  EXPECT_EQ(doc()->page().bands[band].objects.size(), 1u);
}

TEST_F(DesignerTest, InsertModePlacesANewObjectWhereClicked) {
  canvas()->ArmInsert(ObjectKind::Shape, ShapeKind::Ellipse);
  const QRectF body = canvas()->Geometry().bands()[BandIndex("ReportTitle1")].body;
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(int(body.left() + 150 * canvas()->pxPerMm()), int(body.top()) + 4));
  EXPECT_FALSE(canvas()->isInsertArmed());
  const ReportObject* o = doc()->selectedObject();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->kind, ObjectKind::Shape);
  EXPECT_EQ(o->shape, ShapeKind::Ellipse);
  EXPECT_NEAR(o->left, 150, 0.51);
  // Delete removes it again.
  QTest::keyClick(canvas(), Qt::Key_Delete);
  EXPECT_EQ(doc()->page().bands[BandIndex("ReportTitle1")].objects.size(), 2u);
}

TEST_F(DesignerTest, SaveAndOpenRoundTrip) {
  testsupport::TempFolder dir;
  Drag(ObjectRect("MasterData1", 2).center(), ObjectRect("MasterData1", 2).center() + QPoint(-30, 0));
  prompts.saveName = dir.filePath("Edited");  // no extension: ".fr3" is added
  ASSERT_TRUE(w->Save());
  const QString path = dir.filePath("Edited.fr3");
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_FALSE(doc()->isModified());
  EXPECT_TRUE(LoadTemplate(path) == doc()->tpl());
  EXPECT_TRUE(prompts.captions.contains("Save the report template"));

  Report other;
  FakePrompts secondPrompts;
  DesignerWindow second(&other, {}, secondPrompts);
  secondPrompts.openName = path;
  second.Open();
  EXPECT_TRUE(secondPrompts.errors.isEmpty());
  EXPECT_TRUE(second.document()->tpl() == doc()->tpl());
  // A malformed file is told and changes nothing.
  const QString bad = dir.filePath("bad.fr3");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<OrvenstarReport version=\"1\"><Page><Band kind=\"Nonsense\"/></Page></OrvenstarReport>");
  f.close();
  EXPECT_FALSE(second.OpenFile(bad));
  ASSERT_EQ(secondPrompts.errors.size(), 1);
  EXPECT_TRUE(secondPrompts.errors[0].contains("bad.fr3"));
  EXPECT_TRUE(second.document()->tpl() == doc()->tpl());
}

TEST_F(DesignerTest, SaveAndPreviewTakeTheTextBeingTyped) {
  // The text box applies its text on focus-out; pressing Save or Preview in the toolbar leaves
  // the focus in the box, so the typing would be lost there.
  testsupport::TempFolder dir;
  const QString path = dir.filePath("BranchSales.fr3");
  w->SetTemplateFile(path);
  auto toolButton = [&](const QString& text) -> QToolButton* {
    for (QToolButton* b : w->findChildren<QToolButton*>())
      if (b->defaultAction() && b->defaultAction()->text() == text) return b;
    return nullptr;
  };
  QToolButton* save = toolButton("Save");
  ASSERT_TRUE(save);
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, ObjectRect("MasterData1", 0).center());
  ASSERT_TRUE(doc()->selectedObject());
  const QString before = Object("MasterData1", 0).text;
  CommitTextEdit* text = w->properties()->objectEditors().text;
  ASSERT_TRUE(text->isVisible());
  text->setFocus();
  text->moveCursor(QTextCursor::End);
  QTest::keyClicks(text, " net");
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(LoadTemplate(path).pages[0].bands[BandIndex("MasterData1")].objects[0].text, before + " net");
  EXPECT_FALSE(doc()->isModified());
  EXPECT_FALSE(w->windowTitle().endsWith("*")) << w->windowTitle().toStdString();

  // Typed again, previewed without leaving the box: the preview shows the new text.
  text->selectAll();
  QTest::keyClicks(text, "Typed just now");
  std::unique_ptr<PreviewWindow> preview = w->CreatePreview();
  ASSERT_TRUE(preview);
  QStringList texts;
  for (const DrawItem& it : preview->report().pages[0].items) texts << it.text;
  EXPECT_TRUE(texts.contains("Typed just now")) << texts.join("|").toStdString();
  EXPECT_TRUE(doc()->isModified());
  EXPECT_TRUE(w->windowTitle().endsWith("*")) << w->windowTitle().toStdString();
}

TEST_F(DesignerTest, ClosingHandsTheTemplateBackUnlessDiscarded) {
  const ReportTemplate original = report.reportTemplate();
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, ObjectRect("MasterData1", 0).center());
  QTest::keyClick(canvas(), Qt::Key_Delete);
  ASSERT_TRUE(doc()->isModified());
  prompts.saveChoice = UserPrompts::SaveChoice::Cancel;
  w->reject();
  EXPECT_TRUE(w->isVisible());  // cancelled: still open
  prompts.saveChoice = UserPrompts::SaveChoice::Discard;
  w->reject();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(report.reportTemplate() == original);

  // Saved before closing: the report gets the saved template.
  testsupport::TempFolder dir;
  DesignerWindow again(&report, {&data.data}, prompts);
  again.SetTemplateFile(dir.filePath("BranchSales.fr3"));
  again.canvas()->resize(1000, 1200);
  again.AddBand(BandKind::ReportSummary);
  prompts.saveChoice = UserPrompts::SaveChoice::Save;
  again.accept();
  EXPECT_TRUE(QFile::exists(dir.filePath("BranchSales.fr3")));
  EXPECT_TRUE(report.HasBand("ReportSummary1"));
}

TEST_F(DesignerTest, PreviewPreparesTheCurrentTemplate) {
  std::unique_ptr<PreviewWindow> preview = w->CreatePreview();
  ASSERT_TRUE(preview);
  EXPECT_GE(preview->pageCount(), 1);
  QStringList texts;
  for (const DrawItem& it : preview->report().pages[0].items) texts << it.text;
  EXPECT_TRUE(texts.contains("Market 1")) << texts.join("|").toStdString();
  // A broken expression: told, naming the object, and no preview.
  const int band = BandIndex("MasterData1");
  doc()->Apply("break", [&](ReportTemplate& t, DesignSelection&) {
    t.pages[0].bands[band].objects[0].text = "[Data.\"BranchName\" +]";
  });
  EXPECT_FALSE(w->CreatePreview());
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_TRUE(prompts.errors[0].contains("Memo7")) << prompts.errors[0].toStdString();
}

TEST(TemplateDefaults, NewTemplateIsA4PortraitArial10) {
  const ReportTemplate t = NewTemplate();
  ASSERT_EQ(t.pages.size(), 1u);
  const PageTemplate& p = t.pages[0];
  EXPECT_EQ(p.paperWidth, 210);
  EXPECT_EQ(p.paperHeight, 297);
  EXPECT_EQ(p.orientation, Orientation::Portrait);
  for (double m : {p.marginLeft, p.marginTop, p.marginRight, p.marginBottom}) EXPECT_EQ(m, 10);
  EXPECT_EQ(t.defaultFont.family, "Arial");
  EXPECT_EQ(t.defaultFont.size, 10);
  ASSERT_EQ(p.bands.size(), 3u);
  EXPECT_EQ(p.bands[1].name, "MasterData1");
  const ReportObject o = NewObject(ObjectKind::Text, t);
  EXPECT_EQ(o.name, "Memo1");
  EXPECT_EQ(o.style.font, t.defaultFont);
  // Names are unique across bands and objects.
  ReportTemplate u = t;
  u.pages[0].bands[1].objects.push_back(o);
  EXPECT_EQ(NewObject(ObjectKind::Text, u).name, "Memo2");
  EXPECT_EQ(NewBand(BandKind::MasterData, u).name, "MasterData2");
  // New bands go after the selected one, page headers first and page footers last.
  EXPECT_EQ(InsertBandIndex(p, BandKind::GroupHeader, 0), 1);
  EXPECT_EQ(InsertBandIndex(p, BandKind::Footer, 1), 2);
  EXPECT_EQ(InsertBandIndex(p, BandKind::Footer, 2), 2);  // never after the page footer
  EXPECT_EQ(InsertBandIndex(p, BandKind::PageFooter, 0), 3);
  EXPECT_EQ(InsertBandIndex(p, BandKind::ReportTitle, 2), 0);
}

}  // namespace
}  // namespace orv::reporting
