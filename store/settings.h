#pragma once
// Settings that Linux needs and the tables do not hold, read once from "orvenstar.ini" beside
// the programs (keys and defaults in store/README.md). A missing file or key gives the default.
#include <QMap>
#include <QString>
#include <QStringList>

#include "store/password.h"
#include "xbase/options.h"

namespace orv::store {

struct Settings {
  // [Tables]
  QString codePageOverride;                      // CodePageOverride; "" = the tables' language byte
  QString defaultCodePage = QStringLiteral("WINDOWS-1252");  // DefaultCodePage
  xb::CtodFormat ctodFormat = xb::CtodFormat::DMY;           // CtodFormat: DMY, MDY or YMD
  int lockTimeoutMs = 5000;                      // LockTimeoutMs
  // [Mail]
  QString mailCaFile;                            // CaFile; "" = the system's certificate store
  // [Security]
  QString adminDefaultPassword = QStringLiteral("tulip");  // AdminDefaultPassword
  // Not in the file: the hash cost of passwords set or upgraded (2^k PBKDF2 iterations). Tests
  // of the login rules lower it to kMinPasswordCost; one test keeps the production cost.
  int passwordCost = kPasswordCost;
  // [Scheduler] AllowedPrograms: programs a scheduled job may start besides the mail engine of
  // the program's folder (paths; relative ones are taken from the program's folder).
  QStringList schedulerPrograms;
  // [DriveMap]: drive letter (upper case, no colon) -> folder standing for "X:\" in stored paths.
  QMap<QString, QString> driveMap;

  // The settings of "<programFolder>/orvenstar.ini". Throws StoreError for an unreadable file
  // or a value that is not allowed (the message names the key).
  static Settings Load(const QString& programFolder);
  // The same for an INI file named in full.
  static Settings FromFile(const QString& iniPath);

  // The engine options these settings give.
  xb::Options TableOptions() const;
  // `stored` with a leading "X:" replaced by the folder mapped to drive X; unchanged otherwise.
  QString MapDrive(const QString& stored) const;
};

}  // namespace orv::store
