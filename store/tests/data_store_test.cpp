// Preparation of the own tables: schemas on a first start (read back by python3-dbfread), a
// second start that changes nothing but the ESTBCONFIG.DBF pack, and a failure midway.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>

#include "store/error.h"
#include "store/login.h"
#include "store/password.h"
#include "store_fixture.h"
#include "xbase/error.h"

namespace orv::store {
namespace {

using namespace testing;

struct SchemaCase {
  const char* file;
  std::vector<std::tuple<const char*, const char*, int>> fields;  // as stored: upper case, 10 letters
  int rows;
};

TEST(FirstStart, CreatesEveryTableWithItsSchema) {
  const std::vector<SchemaCase> cases = {
      {"RecipientGroups.DBF", {{"ID", "N", 4}, {"NAME", "C", 30}, {"GUSERS", "N", 8}, {"ACTIVE", "L", 1}}, 0},
      {"Recipients.DBF", {{"ID", "N", 4}, {"NAME", "C", 30}, {"EMAIL", "C", 80}}, 0},
      {"AGENTS.DBF", {{"ID", "N", 4}, {"NAME", "C", 30}, {"PASSWORD", "C", 30}, {"LEVEL", "N", 2}, {"ACTIVE", "L", 1}}, 2},
      {"SECLEVELS.DBF",
       {{"ID", "N", 4}, {"NAME", "C", 30}, {"ACCESS_R", "N", 8}, {"ACCESS_REV", "N", 8}, {"COMPANIES", "C", 80}, {"BRANCHES", "C", 250}},
       0},
      {"SMTPConfig.DBF", {{"ID", "N", 4}, {"USERNAME", "C", 30}, {"PASSWORD", "C", 30}, {"SMTPHOST", "C", 30}, {"SMTPPORT", "N", 4}}, 0},
      {"FilterMaster.DBF", {{"ID", "N", 4}, {"FILTERNAME", "C", 30}, {"REPORTKEY", "N", 8}}, 0},
      {"Task.DBF", {{"ID", "N", 4}, {"TASKNAME", "C", 30}, {"RECGROUPID", "N", 4}, {"EXPORTTYPE", "N", 4}, {"COMMENT", "C", 100}}, 0},
      {"TaskReports.DBF", {{"TASKID", "N", 4}, {"FILTERID", "N", 8}, {"FILTERNAME", "C", 30}}, 0},
      {"FiltersDetail.DBF", {{"ID", "N", 4}, {"FILTERNAME", "C", 50}, {"FILTERVALU", "C", 250}}, 0},
      {"ESTBCONFIG.DBF", {{"EST_NO", "N", 4}, {"CEN_NO", "N", 4}, {"EST_NAME", "C", 30}, {"EST_DIR", "C", 40}, {"DREF_NO", "N", 6}}, 0},
  };
  Store store;
  EXPECT_TRUE(store.state.VbSystemStarted);
  // The criteria table exists, empty and active, from the data module's creation.
  const data::MemDataset& criteria = store.dm->tblFilters;
  EXPECT_TRUE(criteria.active() && criteria.FieldCount() == 2);
  EXPECT_EQ(criteria.FieldByName(QStringLiteral("FilterName")).size(), 20);
  EXPECT_EQ(criteria.FieldByName(QStringLiteral("Filter")).size(), 512);
  EXPECT_TRUE(fs::is_directory(store.dir.path() / "KQDB"));
  EXPECT_TRUE(fs::is_directory(store.dir.path() / "MailReports"));
  std::vector<fs::path> files;
  for (const SchemaCase& c : cases) files.push_back(store.Kq(c.file));
  const QJsonObject peer = DbfReadPeer(files);

  for (const SchemaCase& c : cases) {
    SCOPED_TRACE(c.file);
    const QJsonObject table = peer.value(QLatin1String(c.file)).toObject();
    const QJsonArray fields = table.value(QStringLiteral("fields")).toArray();
    ASSERT_EQ(fields.size(), static_cast<qsizetype>(c.fields.size()));
    for (size_t i = 0; i < c.fields.size(); ++i) {
      const QJsonArray f = fields[static_cast<qsizetype>(i)].toArray();
      EXPECT_EQ(f[0].toString(), QLatin1String(std::get<0>(c.fields[i])));
      EXPECT_EQ(f[1].toString(), QLatin1String(std::get<1>(c.fields[i])));
      EXPECT_EQ(f[2].toInt(), std::get<2>(c.fields[i]));
    }
    EXPECT_EQ(table.value(QStringLiteral("records")).toArray().size(), c.rows);
    EXPECT_EQ(table.value(QStringLiteral("deleted")).toInt(), 0);
  }

  // The built-in users, in this order, their passwords stored hashed.
  const QJsonArray users = peer.value(QStringLiteral("AGENTS.DBF")).toObject().value(QStringLiteral("records")).toArray();
  ASSERT_EQ(users.size(), 2);
  const struct {
    int id;
    const char* name;
    int level;
    const char* password;
  } builtIn[] = {{1, "No user logged in", -1, kDefaultUserPassword}, {2, "tulip", -2, "tulip"}};
  for (int i = 0; i < 2; ++i) {
    const QJsonObject u = users[i].toObject();
    EXPECT_EQ(u.value(QStringLiteral("ID")).toInt(), builtIn[i].id);
    EXPECT_EQ(u.value(QStringLiteral("NAME")).toString(), QLatin1String(builtIn[i].name));
    EXPECT_EQ(u.value(QStringLiteral("LEVEL")).toInt(), builtIn[i].level);
    EXPECT_TRUE(u.value(QStringLiteral("ACTIVE")).toBool());
    const QString stored = u.value(QStringLiteral("PASSWORD")).toString();
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(PasswordMatches(stored, QLatin1String(builtIn[i].password)));
  }
  // Nothing but the tables is left in KQDB (no temporary files).
  int entries = 0;
  for (const auto& e : fs::directory_iterator(store.dir.path() / "KQDB")) {
    ++entries;
    EXPECT_EQ(e.path().extension(), ".DBF") << e.path();
  }
  EXPECT_EQ(entries, 10);
}

std::map<std::string, std::string> FileBytes(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

struct SecondStartCase {
  const char* name;
  std::function<void(Store&)> before;  // runs after the first start
  int estbLiveRows;
};

TEST(SecondStart, ChangesNothingButThePackOfESTBCONFIG) {
  const std::vector<SecondStartCase> cases = {
      {"untouched tables", [](Store&) {}, 0},
      {"rows in the tables",
       [](Store& s) {
         TdmZR& dm = *s.dm;
         dm.tblAgents.Open();
         dm.tblAgents.Append();
         Fill(dm.tblAgents, {{"NAME", "clerk"}, {"PASSWORD", "pw"}});
         dm.tblAgents.Post();
         dm.tblAgents.Close();
         dm.tblRecipientGroups.Open();
         dm.tblRecipientGroups.Append();
         Fill(dm.tblRecipientGroups, {{"NAME", "managers"}, {"GUSERS", 10}});
         dm.tblRecipientGroups.Post();
         dm.tblRecipientGroups.Close();
         PlantRow(s.Kq("ESTBCONFIG.DBF"), {{"EST_NO", 1}, {"EST_NAME", QStringLiteral("North")}});
       },
       1},
      {"branch settings rows marked deleted",
       [](Store& s) {
         PlantRow(s.Kq("ESTBCONFIG.DBF"), {{"EST_NO", 1}, {"EST_NAME", QStringLiteral("North")}}, true);
         PlantRow(s.Kq("ESTBCONFIG.DBF"), {{"EST_NO", 2}, {"EST_NAME", QStringLiteral("South")}});
         PlantRow(s.Kq("ESTBCONFIG.DBF"), {{"EST_NO", 3}, {"EST_NAME", QStringLiteral("East")}}, true);
       },
       1},
      {"AGENTS.DBF without the built-in users",
       [](Store& s) {
         fs::remove(s.Kq("AGENTS.DBF"));
         xb::Table::Create(s.Kq("AGENTS.DBF"), OwnTableSchemas()[2].fields);
         PlantRow(s.Kq("AGENTS.DBF"), {{"ID", 7}, {"NAME", QStringLiteral("only")}, {"LEVEL", 1}});
       },
       0},
  };
  for (const SecondStartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Store store;
    c.before(store);
    std::map<std::string, std::string> before = FileBytes(store.dir.path() / "KQDB");
    store.Restart();
    EXPECT_TRUE(store.state.VbSystemStarted);
    std::map<std::string, std::string> after = FileBytes(store.dir.path() / "KQDB");
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [file, bytes] : before) {
      if (file == "ESTBCONFIG.DBF") continue;
      EXPECT_TRUE(after[file] == bytes) << file << " changed";
    }
    const QJsonObject estb = DbfReadPeer({store.Kq("ESTBCONFIG.DBF")}).value(QStringLiteral("ESTBCONFIG.DBF")).toObject();
    EXPECT_EQ(estb.value(QStringLiteral("records")).toArray().size(), c.estbLiveRows);
    EXPECT_EQ(estb.value(QStringLiteral("deleted")).toInt(), 0);
    EXPECT_EQ(FileRecordCount(store.Kq("ESTBCONFIG.DBF")), static_cast<uint32_t>(c.estbLiveRows));
  }
}

// Runs the first start in a child whose files may not grow past `limit` bytes, so that writing
// the second built-in user fails; returns the child's message.
std::string FirstStartWithFileLimit(const fs::path& folder, rlim_t limit, pid_t* childPid) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    std::string message;
    {
      Common state;
      TdmZR dm(QString::fromStdString(folder.string()), state, Settings{});
      message = MessageOf([&] { PrepareDataStore(dm, QString::fromStdString(folder.string())); });
      if (state.VbSystemStarted) message += " (started)";
    }
    (void)!::write(out[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  *childPid = pid;
  return message;
}

struct MidwayCase {
  const char* name;
  // Prepares the obstacle in the working folder; returns the message the start must fail with.
  std::function<std::string(const fs::path& work)> obstacle;
  std::vector<const char*> created;  // tables that exist afterwards
  bool runInLimitedChild = false;
};

TEST(FirstStart, FailureMidwayStopsWithTheStepsMessage) {
  const std::vector<const char*> all = {"RecipientGroups.DBF", "Recipients.DBF", "AGENTS.DBF",     "SECLEVELS.DBF",    "SMTPConfig.DBF",
                                        "FilterMaster.DBF",    "Task.DBF",       "TaskReports.DBF", "FiltersDetail.DBF", "ESTBCONFIG.DBF"};
  const std::vector<MidwayCase> cases = {
      {"KQDB cannot be made: a file has its name",
       [](const fs::path& w) {
         std::ofstream(w / "KQDB") << "x";
         return "Cann't Create RecipientGroups Table Error:[cannot create " + (w / "KQDB/RecipientGroups.DBF").string() +
                ": Not a directory]";
       },
       {}},
      {"SECLEVELS.DBF is taken by a folder",
       [](const fs::path& w) {
         fs::create_directories(w / "KQDB/SECLEVELS.DBF");
         return "Cann't Create SECLEVELS Table Error:[cannot create table " + (w / "KQDB/SECLEVELS.DBF").string() +
                ": the file already exists]";
       },
       {"RecipientGroups.DBF", "Recipients.DBF", "AGENTS.DBF"}},
      {"AGENTS.DBF is taken by a folder: the finished table cannot get its name",
       [](const fs::path& w) {
         fs::create_directories(w / "KQDB/AGENTS.DBF");
         return "Cann't Create AGENTS Table Error:[cannot create table " + (w / "KQDB/AGENTS.DBF").string() +
                ": the file already exists]";
       },
       {"RecipientGroups.DBF", "Recipients.DBF"}},
      {"the disk refuses the second built-in user",
       [](const fs::path& w) {
         fs::create_directories(w / "KQDB");
         return std::string("Cann't Create AGENTS Table Error:[cannot write ") + (w / "KQDB/AGENTS.DBF.new").string();
       },
       {"RecipientGroups.DBF", "Recipients.DBF"},
       true},
      {"ESTBCONFIG.DBF is damaged: the pack fails with the engine's text",
       [](const fs::path& w) {
         fs::create_directories(w / "KQDB");
         std::ofstream(w / "KQDB/ESTBCONFIG.DBF") << "not a table at all, only text";
         return MessageOf([&] { xb::Table::Open(w / "KQDB/ESTBCONFIG.DBF", xb::OpenMode::Exclusive); });
       },
       {"RecipientGroups.DBF", "Recipients.DBF", "AGENTS.DBF", "SECLEVELS.DBF", "SMTPConfig.DBF", "FilterMaster.DBF",
        "Task.DBF", "TaskReports.DBF", "FiltersDetail.DBF", "ESTBCONFIG.DBF"}},
  };
  for (const MidwayCase& c : cases) {
    SCOPED_TRACE(c.name);
    Store store(Settings{}, false);
    const fs::path work = store.dir.path();
    const std::string expected = c.obstacle(work);
    if (c.runInLimitedChild) {
      pid_t child = 0;
      const std::string message = FirstStartWithFileLimit(work, 300, &child);
      // The temporary table is named after the process that wrote it.
      // A failed append leaves the table as it was, and says so.
      EXPECT_EQ(message, expected + std::to_string(child) + ": File too large; the row was not added and the table is as it was]");
    } else {
      EXPECT_EQ(MessageOf([&] { PrepareDataStore(*store.dm, store.dir.qpath()); }), expected);
      EXPECT_FALSE(store.state.VbSystemStarted);
    }
    for (const char* file : all) {
      const bool shouldExist = std::find_if(c.created.begin(), c.created.end(), [&](const char* f) { return std::string(f) == file; }) != c.created.end();
      EXPECT_EQ(fs::is_regular_file(work / "KQDB" / file), shouldExist) << file;
    }
    // No half-written table and no temporary file is left behind.
    if (fs::is_directory(work / "KQDB")) {
      for (const auto& e : fs::directory_iterator(work / "KQDB"))
        EXPECT_TRUE(e.path().filename().string().find(".new") == std::string::npos &&
                    e.path().filename().string().find(".tmp") == std::string::npos)
            << e.path();
    }
    // With AGENTS.DBF written, users 1 and 2 are protected in this failed run as well.
    if (!c.runInLimitedChild && fs::is_regular_file(work / "KQDB/AGENTS.DBF")) {
      TdmZR& dm = *store.dm;
      dm.tblAgents.Open();
      ASSERT_TRUE(dm.tblAgents.Locate(QStringLiteral("ID"), {2}));
      dm.tblAgents.Edit();
      EXPECT_EQ(MessageOf([&] { dm.tblAgents.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("x")); }),
                "Cannot Change  Admin User Name ");
      dm.tblAgents.Cancel();
      dm.tblAgents.Close();
    }
  }
}

}  // namespace
}  // namespace orv::store
