// Field values: conversion and cutting on assignment, null-ness, display formats, lookups.
#include <gtest/gtest.h>

#include <QDate>

#include "data/display_format.h"
#include "data/error.h"
#include "data/field_list.h"
#include "data/mem_dataset.h"

namespace orv::data {
namespace {

class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds_.AddField("I", FieldType::Int32);
    ds_.AddField("L", FieldType::Int64);
    ds_.AddField("F", FieldType::Float);
    ds_.AddField("S", FieldType::String, 5);
    ds_.AddField("D", FieldType::Date);
    ds_.AddField("B", FieldType::Boolean);
    ds_.CreateDataSet();
    ds_.Append();
  }
  Field& F(const char* name) { return ds_.FieldByName(name); }
  MemDataset ds_{"values"};
};

TEST_F(FieldTest, StringCutsOnAssignment) {
  struct Case {
    QVariant in;
    QString kept;
  } cases[] = {
      {QString("abc"), "abc"},
      {QString("abcde"), "abcde"},
      {QString("abcdefgh"), "abcde"},
      {QString("  ab   x"), "  ab "},                        // blanks count like any character
      {QString::fromUtf8("abcd\xF0\x9F\x8D\x95"), "abcd"},     // a pair is never split
      {QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), QString::fromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9")},
      {QVariant(1234567), "12345"},                          // numbers become text first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.toString().toStdString());
    F("S").SetValue(c.in);
    EXPECT_EQ(F("S").AsString(), c.kept);
  }
  ds_.Post();
  EXPECT_EQ(ds_.StoredValueAt(0, F("S").index()).toString(), "12345");
}

TEST_F(FieldTest, ConversionsAndRefusals) {
  F("I").SetAsString(" 42 ");
  EXPECT_EQ(F("I").AsInteger(), 42);
  F("I").SetAsFloat(2.6);
  EXPECT_EQ(F("I").AsInteger(), 3);
  EXPECT_EQ(F("I").AsString(), "3");
  // Refused values leave the previous one in place.
  EXPECT_THROW(F("I").SetAsString("4x"), DatasetError);
  EXPECT_THROW(F("I").SetAsLargeInt(qint64(1) << 40), DatasetError);
  EXPECT_EQ(F("I").AsInteger(), 3);
  F("L").SetAsLargeInt(qint64(1) << 40);
  EXPECT_EQ(F("L").AsLargeInt(), qint64(1) << 40);
  EXPECT_THROW(F("L").AsInteger(), DatasetError);  // does not fit 32 bits
  F("F").SetAsString("1234.5");
  EXPECT_DOUBLE_EQ(F("F").AsFloat(), 1234.5);
  EXPECT_THROW(F("F").SetAsString("1,5"), DatasetError);
  F("D").SetAsString("2026-01-15");
  EXPECT_EQ(F("D").AsDate(), QDate(2026, 1, 15));
  F("D").SetAsString("20251231");
  EXPECT_EQ(F("D").AsDate(), QDate(2025, 12, 31));
  EXPECT_THROW(F("D").SetAsString("31/12/2025"), DatasetError);
  EXPECT_EQ(F("D").AsString(), "2025-12-31");
  for (auto [text, value] : {std::pair{"T", true}, {"yes", true}, {"False", false}, {"n", false}}) {
    F("B").SetAsString(text);
    EXPECT_EQ(F("B").AsBool(), value) << text;
  }
  EXPECT_THROW(F("B").SetAsString("maybe"), DatasetError);
}

TEST_F(FieldTest, NullsReadAsEmptyValues) {
  for (const char* name : {"I", "L", "F", "S", "D", "B"}) EXPECT_TRUE(F(name).IsNull()) << name;
  EXPECT_EQ(F("I").AsInteger(), 0);
  EXPECT_EQ(F("F").AsFloat(), 0.0);
  EXPECT_EQ(F("S").AsString(), "");
  EXPECT_FALSE(F("D").AsDate().isValid());
  EXPECT_FALSE(F("B").AsBool());
  F("I").SetAsInteger(0);
  EXPECT_FALSE(F("I").IsNull());
  F("I").SetAsString("");  // empty text clears a number
  EXPECT_TRUE(F("I").IsNull());
  F("S").SetAsString("");
  EXPECT_FALSE(F("S").IsNull());  // but is a value of a text field
  ds_.Post();
  EXPECT_TRUE(F("I").IsNull());
  EXPECT_FALSE(ds_.StoredValueAt(0, F("I").index()).isValid());
}

TEST(DisplayFormatTest, Numbers) {
  struct Case {
    double value;
    const char* format;
    const char* shown;
  } cases[] = {
      {1234.5, "#,##0.00", "1,234.50"},
      {-1234567.891, "#,##0.00", "-1,234,567.89"},
      {0, "#,##0.00", "0.00"},
      {-0.001, "0.00", "0.00"},
      {999.995, "#,##0.00", "1,000.00"},
      {12, "000", "012"},
      {3.14159, "0.##", "3.14"},
      {3, "0.##", "3"},
      {1234, "#,##0", "1,234"},
      {1234.5, "$#,##0.00", "$1,234.50"},
      {-5, "#,##0;(#,##0)", "(5)"},
      {0, "#,##0;(#,##0);Nil", "Nil"},
      {50, "0%", "50%"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.format), c.shown) << c.value << " " << c.format;
}

TEST(DisplayFormatTest, DatesBooleansAndFields) {
  EXPECT_EQ(FormatDate(QDate(2026, 1, 5), "dd/mm/yyyy"), "05/01/2026");
  EXPECT_EQ(FormatDate(QDate(2026, 1, 5), "d.m.yy"), "5.1.26");
  EXPECT_EQ(DisplayText(QVariant(true), FieldType::Boolean, "Yes;No"), "Yes");
  EXPECT_EQ(DisplayText(QVariant(false), FieldType::Boolean, "Yes;No"), "No");
  EXPECT_EQ(DisplayText(QVariant(), FieldType::Float, "#,##0.00"), "");

  MemDataset ds("shown");
  Field& total = ds.AddField("TOTAL", FieldType::Float);
  total.SetDisplayFormat("#,##0.00");
  ds.CreateDataSet();
  ds.Append();
  total.SetAsFloat(98765.4);
  ds.Post();
  EXPECT_EQ(total.DisplayText(), "98,765.40");
  EXPECT_EQ(ds.DisplayTextAt(0, 0), "98,765.40");
  EXPECT_EQ(total.AsString(), "98765.4");  // the format is for views only
}

TEST(FieldListTest, Parsing) {
  struct Case {
    const char* text;
    QStringList names;
  } cases[] = {
      {"CoID; BranchID", {"CoID", "BranchID"}},
      {"coid;branchid", {"coid", "branchid"}},
      {"  CoID  ;  ; BranchID ;", {"CoID", "BranchID"}},
      {"CoID", {"CoID"}},
      {"", {}},
      {" ; ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFieldList(c.text), c.names) << c.text;
}

// The base report data: CoName looked up in the companies by CoID.
TEST(LookupFieldTest, FollowsTheSourceDataset) {
  MemDataset companies("tblCompanies");
  companies.AddField("CoID", FieldType::Int32);
  companies.AddField("CoName", FieldType::String, 30);
  companies.CreateDataSet();
  for (auto [id, name] : {std::pair{1, "North"}, {4, "South"}, {4, "Shadowed"}}) {
    companies.Append();
    companies.FieldByName("CoID").SetAsInteger(id);
    companies.FieldByName("CoName").SetAsString(name);
    companies.Post();
  }
  companies.First();

  MemDataset data("tblData");
  data.AddField("CoID", FieldType::Int32);
  Field& coName = data.AddLookupField("CoName", FieldType::String, 30, {{"CoID"}, &companies, {"CoID"}, "CoName"});
  data.AddField("BranchID", FieldType::Int32);
  data.CreateDataSet();
  EXPECT_EQ(data.FieldCount(), 3);
  EXPECT_EQ(coName.index(), 1);  // declared order is kept
  EXPECT_EQ(coName.kind(), FieldKind::Lookup);
  for (int co : {4, 1, 9}) {
    data.Append();
    data.FieldByName("CoID").SetAsInteger(co);
    EXPECT_THROW(coName.SetAsString("x"), DatasetError);  // computed, not stored
    data.Post();
  }
  EXPECT_EQ(data.ValueAt(0, 1).toString(), "South");  // the first matching row wins
  EXPECT_EQ(data.ValueAt(1, 1).toString(), "North");
  EXPECT_FALSE(data.ValueAt(2, 1).isValid());         // no company 9
  EXPECT_EQ(companies.RecNo(), 1);                    // the source did not move

  // A change in the source shows at once; during an edit the pending key counts.
  companies.Edit();
  companies.FieldByName("CoName").SetAsString("Northern");
  companies.Post();
  EXPECT_EQ(data.ValueAt(1, 1).toString(), "Northern");
  data.SetRecNo(3);
  data.Edit();
  data.FieldByName("CoID").SetAsInteger(1);
  EXPECT_EQ(coName.AsString(), "Northern");
  EXPECT_FALSE(data.StoredValueAt(2, 1).isValid());
  data.Cancel();
  companies.Close();
  EXPECT_FALSE(data.ValueAt(0, 1).isValid());
  EXPECT_EQ(data.Lookup("CoID", {4}, "BranchID"), QVariant());
  EXPECT_EQ(data.Locate("CoID", {1}), true);
  EXPECT_EQ(data.RecNo(), 2);
}

}  // namespace
}  // namespace orv::data
