// The message boxes follow the application's reading direction and appear where they are asked
// to: at a left edge, a top edge, or centred on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <optional>

#include "framework/mail_details_dialog.h"
#include "framework/message_dialogs.h"
#include "framework/user_prompts.h"
#include "testsupport/layout_direction.h"
#include "testsupport/qt_print.h"

namespace orv::framework {
namespace {

using Direction = testsupport::LayoutDirectionScope;

// The centre x of the box's icon and of its text, in the box's coordinates.
std::pair<int, int> IconAndTextCentres(QMessageBox& box) {
  // Both labels are found by the object names QMessageBox gives them; if either is missing the
  // helper returns -1 for both, which the caller's ASSERT_GE catches.
  auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
  auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!icon || !text) return {-1, -1};
  return {icon->geometry().center().x(), text->geometry().center().x()};
}

TEST(MessageDialogs, TheBoxRunsInTheApplicationsDirection) {
  struct Case {
    Qt::LayoutDirection direction;
    bool iconRightOfText;
  };
  // Each direction with whether the icon's centre should lie right of the text's.
  for (const Case c : {Case{Qt::LeftToRight, false}, Case{Qt::RightToLeft, true}}) {
    SCOPED_TRACE(c.direction == Qt::RightToLeft ? "right to left" : "left to right");
    // The scope object sets the application's direction for this iteration.
    Direction direction(c.direction);
    std::unique_ptr<QMessageBox> box =
        CreateBiDiMessageDialog(QStringLiteral("User ID not Exist"), QMessageBox::Critical, QMessageBox::Ok);
    EXPECT_EQ(box->layoutDirection(), c.direction);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
    EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    // Labels have their final geometry only after the box is shown and events are processed.
    box->show();
    QApplication::processEvents();
    const auto [icon, text] = IconAndTextCentres(*box);
    ASSERT_GE(icon, 0) << "the box has no icon and text labels";
    EXPECT_EQ(icon > text, c.iconRightOfText) << "icon at " << icon << ", text at " << text;
    if (c.iconRightOfText) {
      // The icon stands at the mirrored place of the left-to-right box.
      auto* iconLabel = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
      // A left-to-right box of the same size gives the reference position to mirror.
      Direction ltr(Qt::LeftToRight);
      std::unique_ptr<QMessageBox> plain =
          CreateBiDiMessageDialog(QStringLiteral("User ID not Exist"), QMessageBox::Critical, QMessageBox::Ok);
      plain->resize(box->size());
      plain->show();
      QApplication::processEvents();
      auto* plainIcon = plain->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
      // Mirroring across the width: for a 400 px box whose plain icon starts at 10 and is 32 wide,
      // the right-to-left icon must start at 400 - 10 - 32 = 358, within one pixel.
      EXPECT_NEAR(iconLabel->x(), box->width() - plainIcon->x() - plainIcon->width(), 1);
    }
  }
}

TEST(MessageDialogs, ShowDialogAtPlacesTheGivenEdges) {
  // The centred case is measured against the primary screen's available area.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    int x, y;
  };
  for (const Case c : {Case{"both given", 40, 60}, Case{"only x", 70, -1}, Case{"only y", -1, 30},
                       Case{"centred", -1, -1}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QMessageBox> box =
        CreateBiDiMessageDialog(QStringLiteral("Incorrect password"), QMessageBox::Warning, QMessageBox::Ok);
    // A known start position lets the test check that an edge given as -1 keeps its old value: top
    // 7 or left 5.
    box->move(5, 7);
    QRect shownAt;
    // The zero timer fires inside the dialog's modal loop, after it is shown; it records the frame
    // and accepts, which ends the loop.
    QTimer::singleShot(0, box.get(), [&] {
      shownAt = box->frameGeometry();
      box->accept();
    });
    // ShowDialogAt returns the dialog's result, here Accepted.
    EXPECT_EQ(ShowDialogAt(*box, c.x, c.y), int(QDialog::Accepted));
    ASSERT_TRUE(shownAt.isValid());
    if (c.x >= 0) EXPECT_EQ(shownAt.left(), c.x);
    if (c.y >= 0) EXPECT_EQ(shownAt.top(), c.y);
    if (c.x >= 0 && c.y < 0) EXPECT_EQ(shownAt.top(), 7);
    if (c.y >= 0 && c.x < 0) EXPECT_EQ(shownAt.left(), 5);
    if (c.x < 0 && c.y < 0) {
      // The box settles its size when shown; a few pixels of that are not a placement fault.
      EXPECT_NEAR(shownAt.center().x(), screen.center().x(), 3);
      EXPECT_NEAR(shownAt.center().y(), screen.center().y(), 3);
    }
  }
}

TEST(MessageDialogs, BiDiMessageDlgReturnsTheButtonPressed) {
  for (const QMessageBox::StandardButton pressed : {QMessageBox::Yes, QMessageBox::No}) {
    // Queued before the modal loop starts, the timer finds the open box and presses the chosen
    // button; BiDiMessageDlg must return that button's value.
    QTimer::singleShot(0, [pressed] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box) box->button(pressed)->click();
    });
    EXPECT_EQ(BiDiMessageDlg(QStringLiteral("Delete the task?"), QMessageBox::Question,
                             QMessageBox::Yes | QMessageBox::No),
              int(pressed));
  }
}

// The OK/Cancel question: its title, text, the two buttons with Cancel the default, and the
// answer of each button (closing the box counts as Cancel).
TEST(DialogPrompts, ConfirmOkCancelAsksWithOkAndCancelAndIsTrueForOkAlone) {
  DialogPrompts prompts;
  struct Case {
    const char* name;
    std::optional<QMessageBox::StandardButton> pressed;  // nullopt: the box is closed
    bool answer;
  };
  for (const Case& c : {Case{"ok", QMessageBox::Ok, true}, Case{"cancel", QMessageBox::Cancel, false},
                        Case{"closed", std::nullopt, false}}) {
    SCOPED_TRACE(c.name);
    QString title, text;
    QMessageBox::StandardButtons buttons;
    bool cancelIsDefault = false;
    // The timer reads the box's state while it is open, then answers it with the case's button or
    // rejects it.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      buttons = box->standardButtons();
      // Compared with the Cancel button itself, and false when no default is set.
      cancelIsDefault = box->defaultButton() && box->defaultButton() == box->button(QMessageBox::Cancel);
      // reject() stands for closing the box, which must count as Cancel.
      if (c.pressed) box->button(*c.pressed)->click();
      else box->reject();
    });
    EXPECT_EQ(prompts.ConfirmOkCancel(nullptr, QStringLiteral("Orvenstar Reports"), QStringLiteral("Drop the changes?")),
              c.answer);
    EXPECT_EQ(title, QStringLiteral("Orvenstar Reports"));
    EXPECT_EQ(text, QStringLiteral("Drop the changes?"));
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Cancel));
    // Every case, whatever the answer, must offer OK and Cancel with Cancel as the default.
    EXPECT_TRUE(cancelIsDefault);
  }
}

TEST(MailDetailsDialog, OkOnlyForAnAddressAndTheDetailsAsTyped) {
  // The dialog starts with the given subject in its subject field.
  MailDetailsDialog dialog(QStringLiteral("Branch Sales"));
  QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
  EXPECT_EQ(dialog.subjectEdit()->text(), QStringLiteral("Branch Sales"));
  // OK stays disabled for an empty address, one without @, one ending in @ and one with a space
  // inside; spaces around a valid address are allowed.
  for (const auto& [address, enabled] : std::vector<std::pair<QString, bool>>{
           {"", false}, {"ann", false}, {"ann@", false}, {"a b@example.com", false}, {" ann@example.com ", true}}) {
    dialog.addressEdit()->setText(address);
    EXPECT_EQ(ok->isEnabled(), enabled) << address.toStdString();
  }
  dialog.textEdit()->setPlainText(QStringLiteral("Sales of the week\nattached"));
  const MailDetails d = dialog.details();
  // details() trims the address and returns subject and text as typed, line break included.
  EXPECT_EQ(d.address, QStringLiteral("ann@example.com"));
  EXPECT_EQ(d.subject, QStringLiteral("Branch Sales"));
  EXPECT_EQ(d.text, QStringLiteral("Sales of the week\nattached"));
}

}  // namespace
}  // namespace orv::framework
