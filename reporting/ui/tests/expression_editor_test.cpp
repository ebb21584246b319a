// The expression editor and its checks against the engine's parser and the known names.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "reporting/expr_functions.h"
#include "reporting/ui/expression_check.h"
#include "reporting/ui/expression_editor.h"
#include "sales_sample.h"
#include "ui_fixtures.h"

namespace orv::reporting {
namespace {

using Level = ExpressionCheck::Level;

class ExpressionCheckTest : public ::testing::Test {
 protected:
  ExpressionCheckTest() {
    tpl = test::SalesTemplate();
    tpl.variables.push_back({"D1", "'Mon, Jan 5, 2015'"});
  }
  test::SalesSample data{1};
  ReportTemplate tpl;
  std::vector<const DataSource*> sources{&data.data};
};

TEST_F(ExpressionCheckTest, ExpressionsAreCheckedByTheEngineAndAgainstKnownNames) {
  const struct {
    const char* text;
    Level level;
    const char* says;
  } cases[] = {
      {"", Level::Ok, ""},
      {"<Data.\"Total\"> * 2", Level::Ok, ""},
      {"data.total + 1", Level::Ok, ""},
      {"SUM(<Data.\"Total\">, MasterData1)", Level::Ok, ""},
      {"IIF(<D1> = '', Page#, TotalPages#)", Level::Ok, ""},
      {"Data.Total +", Level::Error, "unexpected end"},
      {"Copy('abc', 1)) ", Level::Error, ""},
      {"<Data.\"Nope\">", Level::Warning, "no field Nope"},
      {"<Sales.\"Total\">", Level::Warning, "no dataset named Sales"},
      {"SUM(<Data.\"Total\">, GroupHeader1)", Level::Warning, "not a data band"},
      {"Rate * 2", Level::Warning, "unknown name Rate"},
  };
  for (const auto& c : cases) {
    const ExpressionCheck r = CheckExpression(c.text, tpl, sources);
    EXPECT_EQ(r.level, c.level) << c.text << ": " << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(c.says)) << c.text << ": " << r.message.toStdString();
  }
}

TEST_F(ExpressionCheckTest, TextsCheckEachBracketedPart) {
  const struct {
    const char* text;
    Level level;
  } cases[] = {
      {"Total: [SUM(<Data.\"Total\">)] of [Data.\"Checks\"]", Level::Ok},
      {"no expressions at all", Level::Ok},
      {"Total: [<Data.\"Total\">", Level::Error},       // unclosed
      {"a [] b", Level::Error},                         // nothing in the brackets
      {"[Data.Nope] then [1 +]", Level::Error},         // the error wins over the warning
      {"[Data.Nope] and [Data.Total]", Level::Warning},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckTextTemplate(c.text, tpl, sources).level, c.level) << c.text;
}

TEST_F(ExpressionCheckTest, EditorBlocksOkOnErrorsAndInsertsItems) {
  ExpressionEditor editor(ExpressionEditor::Mode::Text, tpl, sources);
  auto* ok = editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  editor.SetText("Total: [Data.Total +]");
  EXPECT_EQ(editor.check().level, Level::Error);
  EXPECT_FALSE(ok->isEnabled());
  editor.SetText("Total: ");
  EXPECT_TRUE(ok->isEnabled());
  // A field double-clicked at the end of a text becomes a bracketed expression.
  auto* edit = editor.findChild<QPlainTextEdit*>();
  edit->moveCursor(QTextCursor::End);
  QTreeWidgetItem* data = editor.itemTree()->topLevelItem(0);
  ASSERT_EQ(data->text(0), "Data");
  QTreeWidgetItem* total = nullptr;
  for (int i = 0; i < data->childCount(); ++i)
    if (data->child(i)->text(0) == "Total") total = data->child(i);
  ASSERT_TRUE(total);
  editor.InsertItem(total);
  EXPECT_EQ(editor.text(), "Total: [<Data.\"Total\">]");
  EXPECT_EQ(editor.check().level, Level::Ok);
  // Inside brackets it goes in as it is.
  editor.SetText("[ + 1]");
  QTextCursor c = edit->textCursor();
  c.setPosition(1);
  edit->setTextCursor(c);
  editor.InsertItem(total);
  EXPECT_EQ(editor.text(), "[<Data.\"Total\"> + 1]");

  ExpressionEditor condition(ExpressionEditor::Mode::Expression, tpl, sources);
  condition.SetText("<Data.\"CoID\">");
  condition.findChild<QPlainTextEdit*>()->moveCursor(QTextCursor::End);
  condition.InsertItem(total);
  EXPECT_EQ(condition.text(), "<Data.\"CoID\"><Data.\"Total\">");
  EXPECT_EQ(condition.check().level, Level::Error);
}

TEST(ExpressionEditorLists, EveryFunctionOfferedIsKnownWithThatManyArguments) {
  for (const QString& sig : ExpressionEditor::FunctionSignatures()) {
    const QString name = sig.left(sig.indexOf('('));
    const int id = FunctionId(name);
    ASSERT_GE(id, 0) << sig.toStdString();
    const int args = sig.count(',') + 1;
    EXPECT_TRUE(CheckArity(id, args).isEmpty()) << sig.toStdString();
  }
}

}  // namespace
}  // namespace orv::reporting
