#include "textpool/text_pool.h"

#include <gtest/gtest.h>

#include <map>

namespace orv::textpool {
namespace {

// Many texts with repeats, checked against a map: same text -> same id, new text -> next id,
// and every id reads back its text, across the table's growth.
TEST(TextPool, IdsMatchAMapOverManyTextsWithRepeats) {
  TextPool pool;
  std::map<QString, uint32_t> oracle;
  for (int i = 0; i < 20000; ++i) {
    const QString text = QString("Customer %1").arg((i * 7919) % 3001);
    const uint32_t id = pool.Intern(text);
    auto [it, added] = oracle.emplace(text, static_cast<uint32_t>(oracle.size()));
    EXPECT_EQ(id, it->second) << text.toStdString() << (added ? " (new)" : " (repeat)");
  }
  ASSERT_EQ(pool.size(), oracle.size());
  for (const auto& [text, id] : oracle) EXPECT_EQ(pool.at(id), text);
}

TEST(TextPool, NullAndEmptyAreDifferentTexts) {
  TextPool pool;
  const uint32_t null = pool.Intern(QString());
  const uint32_t empty = pool.Intern(QStringLiteral(""));
  EXPECT_NE(null, empty);
  EXPECT_TRUE(pool.at(null).isNull());
  EXPECT_FALSE(pool.at(empty).isNull());
  EXPECT_TRUE(pool.at(empty).isEmpty());
  EXPECT_EQ(pool.Intern(QString()), null);
  EXPECT_EQ(pool.Intern(QString("")), empty);
}

TEST(TextPool, TextOutlivesTheCallersCopy) {
  TextPool pool;
  uint32_t id;
  {
    QString s = QString("Branch %1").arg(17);
    id = pool.Intern(s);
    s[0] = QChar('X');  // the caller changes its copy afterwards
  }
  EXPECT_EQ(pool.at(id), QString("Branch 17"));
}

TEST(TextPool, ClearStartsIdsAgain) {
  TextPool pool;
  pool.Intern("a");
  pool.Intern("b");
  pool.Clear();
  EXPECT_EQ(pool.size(), 0u);
  EXPECT_EQ(pool.Intern("b"), 0u);
  EXPECT_EQ(pool.at(0), QString("b"));
}

}  // namespace
}  // namespace orv::textpool
