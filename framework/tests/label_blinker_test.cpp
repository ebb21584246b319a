// The blinking labels: every label of a blinker shows and hides its text on the same beat, in
// its own colour, and the timer runs from the start at the named interval.
#include "framework/label_blinker.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

namespace orv::framework {
namespace {

QColor TextColor(const QLabel& l) { return l.palette().color(QPalette::WindowText); }

TEST(LabelBlinker, LabelsShowAndHideTheirTextTogetherInTheirOwnColour) {
  QWidget window;
  auto* blinker = new LabelBlinker(&window);
  QLabel note(QStringLiteral("Date range for sending report by email "), &window);
  QLabel caption(QStringLiteral("Saved Filters"), &window);
  const QColor maroon(0x80, 0, 0), black(Qt::black);
  blinker->Add(&note, maroon);
  blinker->Add(&caption, black);

  EXPECT_TRUE(blinker->timer()->isActive());
  EXPECT_EQ(blinker->timer()->interval(), LabelBlinker::kIntervalMs);
  const struct {
    bool shown;
    QColor note, caption;
  } beats[] = {
      {true, maroon, black},
      {false, Qt::transparent, Qt::transparent},
      {true, maroon, black},
      {false, Qt::transparent, Qt::transparent},
  };
  for (int beat = 0; beat < 4; ++beat) {
    SCOPED_TRACE(beat);
    if (beat > 0) blinker->Step();
    EXPECT_EQ(blinker->shown(), beats[beat].shown);
    EXPECT_EQ(TextColor(note), beats[beat].note);
    EXPECT_EQ(TextColor(caption), beats[beat].caption);
  }
  // A label added while the texts are hidden starts hidden, in step with the others.
  QLabel late(QStringLiteral("late"), &window);
  blinker->Add(&late, maroon);
  EXPECT_EQ(TextColor(late), QColor(Qt::transparent));
  blinker->Step();
  EXPECT_EQ(TextColor(late), maroon);
}

}  // namespace
}  // namespace orv::framework
