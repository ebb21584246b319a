#pragma once
// Named databases: an alias ("dbZR", "dbZRKQ", "dbLoc") that gives DBF-backed datasets their
// folder. A Session holds the databases of one program and the table engine's options, so
// every handle that names "dbZR" reaches the folder "dbZR" points at when it opens.
#include <QString>
#include <filesystem>
#include <memory>
#include <vector>

#include "xbase/options.h"

namespace orv::data {

class Database {
 public:
  explicit Database(QString alias, QString folder = {}) : alias_(std::move(alias)), folder_(std::move(folder)) {}

  const QString& alias() const { return alias_; }
  // The folder as given: may be relative ("./KQDB"), Windows-like (".\KQDB\") or empty
  // (the current working folder).
  const QString& folder() const { return folder_; }
  // Re-points the database; datasets already open keep their file until reopened.
  void SetFolder(const QString& folder) { folder_ = folder; }

  // The file of table `tableName` in the folder: ".DBF" added when the name has no
  // extension, folder and name matched case-insensitively where the exact spelling is missing.
  std::filesystem::path TablePath(const QString& tableName) const;

 private:
  QString alias_;
  QString folder_;
};

class Session {
 public:
  explicit Session(xb::Options options = {}) : options_(std::move(options)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const xb::Options& options() const { return options_; }
  xb::Options& mutable_options() { return options_; }  // settings read from the INI file go here

  // Adds a database; throws DatasetError when the alias (any case) is taken. The reference
  // stays valid for the session's life.
  Database& AddDatabase(const QString& alias, const QString& folder = {});
  Database* FindDatabase(const QString& alias) const;  // any case; nullptr when missing
  Database& DatabaseNamed(const QString& alias) const; // throws DatasetError when missing

 private:
  xb::Options options_;
  std::vector<std::unique_ptr<Database>> databases_;
};

}  // namespace orv::data
