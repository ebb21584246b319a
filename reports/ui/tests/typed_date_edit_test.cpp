// The filter window's date edit typed into as a user types: select all, type a date, leave
// with Tab (or Return, or Escape to drop it). The date taken, where the focus goes, and when
// dateEdited tells the window that the user set the date by hand.
#include "reports/ui/typed_date_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include "testsupport/keyboard.h"

namespace orv::reports {
namespace {

const QDate kShown(2016, 12, 14);

class TypedDateEditTest : public ::testing::Test {
 protected:
  TypedDateEditTest() : edit(new TypedDateEdit(&window)), next(new QLineEdit(&window)), edited(edit, &TypedDateEdit::dateEdited) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    // The locale's own order, with four-digit years, as the filter window sets it.
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setDate(kShown);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  // Selects everything in the edit and types `text`.
  void TypeOver(const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  QWidget window;
  TypedDateEdit* edit;
  QLineEdit* next;
  QSignalSpy edited;
};

TEST_F(TypedDateEditTest, ADateTypedWholeIsTakenWhenTheUserLeavesTheEdit) {
  const struct {
    const char* typed;
    QDate taken;  // invalid: the date shown stays
  } cases[] = {
      {"1 Nov 2016", {2016, 11, 1}},       {"01/11/2016", {2016, 11, 1}},  {"1/11/2016", {2016, 11, 1}},
      {"2 December 2016", {2016, 12, 2}},  {"2016-10-31", {2016, 10, 31}}, {"  3 Nov 2016 ", {2016, 11, 3}},
      {"31/02/2016", {}},                  {"not a date", {}},             {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    edit->setDate(kShown);
    edited.clear();
    TypeOver(QString::fromLatin1(c.typed));
    if (*c.typed) {
      ASSERT_NE(edit->typingField(), nullptr) << "the typing goes to the field";
      EXPECT_EQ(edit->typingField()->text(), QString::fromLatin1(c.typed)) << "the selection was replaced";
    }
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->typingField(), nullptr);
    const QDate expected = c.taken.isValid() ? c.taken : kShown;
    EXPECT_EQ(edit->date(), expected);
    EXPECT_EQ(edit->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(edited.count(), c.taken.isValid() ? 1 : 0);
    EXPECT_TRUE(next->hasFocus()) << "Tab leaves the edit";
  }
}

TEST_F(TypedDateEditTest, ReturnTakesTheDateEscapeDropsItAndOnlyTheUsersChangesAreEdits) {
  TypeOver(QStringLiteral("1 Nov 2016"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->date(), QDate(2016, 11, 1));
  EXPECT_TRUE(edit->hasFocus()) << "Return keeps the focus in the edit";
  EXPECT_EQ(edited.count(), 1);

  TypeOver(QStringLiteral("5 Nov 2016"));
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->typingField(), nullptr);
  EXPECT_EQ(edit->date(), QDate(2016, 11, 1));
  EXPECT_EQ(edited.count(), 1);

  // The same date typed again is no change.
  TypeOver(QStringLiteral("1 Nov 2016"));
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(edited.count(), 1);

  // A date set by the program is no edit; a step with the arrow key is.
  edit->setDate(QDate(2016, 11, 20));
  EXPECT_EQ(edited.count(), 1);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_NE(edit->date(), QDate(2016, 11, 20));
  ASSERT_EQ(edited.count(), 2);
  EXPECT_EQ(edited.at(1).at(0).toDate(), edit->date());
}

// Typed at the keyboard the keys reach the field while it is open, among them keys it has no
// use for: Shift before a capital, an arrow, a function key. They change nothing.
TEST_F(TypedDateEditTest, KeysTheFieldHasNoUseForLeaveTheTypingAsItWas) {
  const struct {
    const char* name;
    Qt::Key key;
  } cases[] = {{"Shift", Qt::Key_Shift}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}, {"F5", Qt::Key_F5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit->setDate(kShown);
    edit->setFocus();
    ASSERT_TRUE(testsupport::KeyAtFocus(Qt::Key_A, Qt::ControlModifier));
    ASSERT_TRUE(testsupport::TypeAtFocus(QStringLiteral("1 ")));
    ASSERT_NE(edit->typingField(), nullptr);
    ASSERT_TRUE(testsupport::KeyAtFocus(c.key));
    ASSERT_TRUE(testsupport::TypeAtFocus(QStringLiteral("Nov 2016")));
    EXPECT_EQ(edit->typingField()->text(), QStringLiteral("1 Nov 2016"));
    ASSERT_TRUE(testsupport::KeyAtFocus(Qt::Key_Tab));
    EXPECT_EQ(edit->date(), QDate(2016, 11, 1));
    EXPECT_TRUE(next->hasFocus());
  }
}

TEST_F(TypedDateEditTest, TheLocalesShortAndLongFormsAreTaken) {
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom),
                                QLocale(QLocale::German, QLocale::Germany)}) {
    SCOPED_TRACE(locale.name().toStdString());
    edit->setLocale(locale);
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
      QString form = locale.dateFormat(type);
      if (!form.contains(QLatin1String("yyyy"))) form.replace(QLatin1String("yy"), QLatin1String("yyyy"));
      const QDate date(2016, 11, 7);
      EXPECT_EQ(edit->ParseTyped(locale.toString(date, form)), date) << form.toStdString();
    }
  }
}

}  // namespace
}  // namespace orv::reports
