// Data-aware widgets: a line edit, a check box and a lookup combo bound to fields.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

#include "data/ui/field_check_box_binding.h"
#include "data/ui/field_line_edit_binding.h"
#include "data/ui/lookup_combo_binding.h"
#include "data/mem_dataset.h"

namespace orv::data {
namespace {

class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agents_.AddField("ID", FieldType::Int32);
    agents_.AddField("NAME", FieldType::String, 10);
    agents_.AddField("ACTIVE", FieldType::Boolean);
    agents_.AddField("LEVEL", FieldType::Int32);
    agents_.CreateDataSet();
    for (auto [id, name, active, level] : {std::tuple{1, "one", true, 3}, {2, "two", false, 2}}) {
      agents_.Append();
      agents_.FieldByName("ID").SetAsInteger(id);
      agents_.FieldByName("NAME").SetAsString(name);
      agents_.FieldByName("ACTIVE").SetAsBool(active);
      agents_.FieldByName("LEVEL").SetAsInteger(level);
      agents_.Post();
    }
    agents_.First();
  }
  MemDataset agents_{"tblAgents"};
};

TEST_F(BindingTest, LineEditFollowsTheRowAndWritesOnPost) {
  QLineEdit edit;
  auto* binding = new FieldLineEditBinding(&edit, &agents_, "name");
  EXPECT_EQ(edit.text(), "one");
  EXPECT_EQ(edit.maxLength(), 10);
  agents_.Next();
  EXPECT_EQ(edit.text(), "two");

  QTest::keyClicks(&edit, "s");
  EXPECT_EQ(agents_.state(), DatasetState::Edit);  // typing starts the edit
  EXPECT_EQ(agents_.FieldByName("NAME").AsString(), "two");  // not written yet
  agents_.Post();
  EXPECT_EQ(agents_.FieldByName("NAME").AsString(), "twos");
  EXPECT_EQ(edit.text(), "twos");

  // A value OnValidate refuses stops the post; the typed text stays for correction.
  agents_.FieldByName("NAME").OnValidate = [](Field& f) {
    if (f.AsString().contains('!')) throw std::runtime_error("Must Enter Agent Name");
  };
  QTest::keyClicks(&edit, "!");
  EXPECT_THROW(agents_.Post(), std::runtime_error);
  EXPECT_EQ(agents_.state(), DatasetState::Edit);
  EXPECT_EQ(edit.text(), "twos!");
  EXPECT_EQ(agents_.StoredValueAt(1, 1).toString(), "twos");
  agents_.Cancel();
  EXPECT_EQ(edit.text(), "twos");

  // Return ends the editing: the field takes the text; a refusal is reported, not thrown.
  QSignalSpy errors(binding, &FieldBinding::errorOccurred);
  QTest::keyClicks(&edit, "x");
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(agents_.FieldByName("NAME").AsString(), "twosx");
  QTest::keyClicks(&edit, "!");
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(agents_.FieldByName("NAME").AsString(), "twosx");
  EXPECT_EQ(edit.text(), "twosx");

  // Changes made in code show at once; a read-only field cannot be typed into.
  agents_.FieldByName("NAME").SetAsString("code");
  EXPECT_EQ(edit.text(), "code");
  agents_.Post();
  agents_.FieldByName("NAME").SetReadOnly(true);
  agents_.First();
  EXPECT_TRUE(edit.isReadOnly());
  agents_.Close();
  EXPECT_EQ(edit.text(), "");
}

TEST_F(BindingTest, CheckBoxWritesAtOnce) {
  QCheckBox box;
  auto* binding = new FieldCheckBoxBinding(&box, &agents_, "ACTIVE");
  EXPECT_TRUE(box.isChecked());
  agents_.Next();
  EXPECT_FALSE(box.isChecked());
  box.click();
  EXPECT_EQ(agents_.state(), DatasetState::Edit);
  EXPECT_TRUE(agents_.FieldByName("ACTIVE").AsBool());
  agents_.Post();
  agents_.FieldByName("ACTIVE").OnValidate = [](Field&) { throw std::runtime_error("Admin User Cannot Be Inactive"); };
  QSignalSpy errors(binding, &FieldBinding::errorOccurred);
  box.click();
  EXPECT_EQ(errors.count(), 1);
  EXPECT_EQ(errors.at(0).at(0).toString(), "Admin User Cannot Be Inactive");
  EXPECT_TRUE(box.isChecked());  // back to the field's value
  EXPECT_TRUE(agents_.FieldByName("ACTIVE").AsBool());
}

TEST_F(BindingTest, LookupComboListsAndWritesTheKey) {
  MemDataset levels("LKPtblSecLevels");
  levels.AddField("ID", FieldType::Int32);
  levels.AddField("NAME", FieldType::String, 30);
  levels.CreateDataSet();
  for (auto [id, name] : {std::pair{2, "Managers"}, {3, "Cashiers"}}) {
    levels.Append();
    levels.FieldByName("ID").SetAsInteger(id);
    levels.FieldByName("NAME").SetAsString(name);
    levels.Post();
  }
  QComboBox combo;
  new LookupComboBinding(&combo, &agents_, "LEVEL", &levels, "ID", "NAME");
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemText(0), "Managers");
  EXPECT_EQ(combo.currentText(), "Cashiers");  // agent one has level 3
  EXPECT_EQ(levels.RecNo(), 2);                // listing does not move the list dataset
  agents_.Next();
  EXPECT_EQ(combo.currentText(), "Managers");

  combo.setCurrentIndex(1);
  emit combo.activated(1);  // what a user's choice emits
  EXPECT_EQ(agents_.state(), DatasetState::Edit);
  EXPECT_EQ(agents_.FieldByName("LEVEL").AsInteger(), 3);
  agents_.Post();

  levels.Append();
  levels.FieldByName("ID").SetAsInteger(7);
  levels.FieldByName("NAME").SetAsString("Auditors");
  levels.Post();
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.currentText(), "Cashiers");
  agents_.Edit();
  agents_.FieldByName("LEVEL").SetAsInteger(99);  // no such level
  EXPECT_EQ(combo.currentIndex(), -1);
}

}  // namespace
}  // namespace orv::data
