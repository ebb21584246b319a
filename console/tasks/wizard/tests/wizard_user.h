#pragma once
// A user at the new-task wizard: what they type and choose on each page, and the walk through
// the pages with Next, as the wizard tests and the mailing test play it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <functional>

#include "console/tasks/trigger_page.h"
#include "console/tasks/wizard/task_wizard.h"

namespace orv::console::testing {

struct WizardAnswers {
  QString name;
  QStringList filters;  // the saved filters ticked, by name
  QString group;        // the recipient group chosen, by name ("" none)
  int exportType = 1;   // position in the export lookup: 0 "As XLSX file", 1 "As PDF file", -1 none
  QString comment = QStringLiteral("memComments");
  QString schedule = QStringLiteral("Daily");                // the entry of "Perform this task:"
  std::function<void(TriggerPanelsWidget&)> details = {};  // edits on the Trigger Details page
};

inline void FillCustomData(TNewTaskWizard& w, const WizardAnswers& a) {
  w.edtTaskName()->setText(a.name);
  for (int i = 0; i < w.ReportscxCheckListBox()->count(); ++i) {
    QListWidgetItem* item = w.ReportscxCheckListBox()->item(i);
    item->setCheckState(a.filters.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
  }
  w.RecipientGroupsDBLookup()->setCurrentIndex(w.RecipientGroupsDBLookup()->findText(a.group));
  w.DBLookupComboBox1()->setCurrentIndex(a.exportType);
  w.memComments()->setPlainText(a.comment);
}

// Presses Next, which must be enabled.
inline void Next(TNewTaskWizard& w) {
  EXPECT_TRUE(w.btnNext()->isEnabled()) << "Next is disabled on " << w.pages()->currentWidget()->objectName().toStdString();
  w.btnNext()->click();
}

// From the start page to the Finish page, answering every page; the Trigger Details page only
// when the wizard shows it. Returns whether the Finish page was reached.
inline bool WalkToFinishPage(TNewTaskWizard& w, const WizardAnswers& a) {
  Next(w);
  FillCustomData(w, a);
  Next(w);
  if (w.pages()->currentWidget() != w.tsTaskName()) return false;
  w.ComboBox1()->setCurrentIndex(w.ComboBox1()->findText(a.schedule));
  Next(w);
  if (w.pages()->currentWidget() == w.tsTriggerDetails()) {
    if (a.details) a.details(*w.triggerPanels());
    Next(w);
  }
  return w.pages()->currentWidget() == w.tsFinished();
}

// The user making task `a`: every page answered, then "&Finish".
inline void FinishTask(TNewTaskWizard& w, const WizardAnswers& a) {
  EXPECT_TRUE(WalkToFinishPage(w, a));
  EXPECT_EQ(w.btnNext()->text(), "&Finish");
  w.btnNext()->click();
}

// The user inside the wizard when it is shown through the prompts' ExecModal: `user` plays it
// and the wizard's own result is the answer; any other dialog fails the test.
inline std::function<int(QDialog&)> PlayWizard(std::function<void(TNewTaskWizard&)> user) {
  return [user = std::move(user)](QDialog& d) {
    auto* w = dynamic_cast<TNewTaskWizard*>(&d);
    if (!w) {
      ADD_FAILURE() << "another dialog: " << d.windowTitle().toStdString();
      return int(QDialog::Rejected);
    }
    user(*w);
    return d.result();
  };
}

}  // namespace orv::console::testing
