#include "store/settings.h"

#include <QDir>
#include <QSettings>
#include <QStringList>

#include "store/error.h"
#include "xbase/codec.h"
#include "xbase/error.h"

namespace orv::store {

namespace {

const char kFileName[] = "orvenstar.ini";

// QSettings splits an INI value at commas into a list; a setting here is always one text.
QString Text(const QSettings& ini, const QString& key, const QString& fallback) {
  const QVariant v = ini.value(key);
  if (!v.isValid()) return fallback;
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
  return v.toString();
}

StoreError Bad(const QString& iniPath, const QString& key, const QString& why) {
  return StoreError(QStringLiteral("%1: %2 %3").arg(iniPath, key, why));
}

void CheckCodePage(const QString& iniPath, const QString& key, const QString& name) {
  if (name.isEmpty()) return;
  try {
    xb::Codec probe(name.toStdString());
  } catch (const xb::XBaseError&) {
    throw Bad(iniPath, key, QStringLiteral("names the code page \"%1\", which this system does not know").arg(name));
  }
}

}  // namespace

Settings Settings::Load(const QString& programFolder) {
  return FromFile(QDir(programFolder).filePath(QLatin1String(kFileName)));
}

Settings Settings::FromFile(const QString& iniPath) {
  Settings s;
  QSettings ini(iniPath, QSettings::IniFormat);
  (void)ini.allKeys();  // loads the file, so that status() tells about it
  if (ini.status() == QSettings::AccessError) throw StoreError(QStringLiteral("%1: the file cannot be read").arg(iniPath));
  if (ini.status() == QSettings::FormatError) throw StoreError(QStringLiteral("%1: the file is not a valid INI file").arg(iniPath));

  s.codePageOverride = Text(ini, QStringLiteral("Tables/CodePageOverride"), s.codePageOverride).trimmed();
  CheckCodePage(iniPath, QStringLiteral("Tables/CodePageOverride"), s.codePageOverride);
  s.defaultCodePage = Text(ini, QStringLiteral("Tables/DefaultCodePage"), s.defaultCodePage).trimmed();
  if (s.defaultCodePage.isEmpty()) throw Bad(iniPath, QStringLiteral("Tables/DefaultCodePage"), QStringLiteral("is empty"));
  CheckCodePage(iniPath, QStringLiteral("Tables/DefaultCodePage"), s.defaultCodePage);

  const QString ctod = Text(ini, QStringLiteral("Tables/CtodFormat"), QStringLiteral("DMY")).trimmed().toUpper();
  if (ctod == QLatin1String("DMY")) s.ctodFormat = xb::CtodFormat::DMY;
  else if (ctod == QLatin1String("MDY")) s.ctodFormat = xb::CtodFormat::MDY;
  else if (ctod == QLatin1String("YMD")) s.ctodFormat = xb::CtodFormat::YMD;
  else throw Bad(iniPath, QStringLiteral("Tables/CtodFormat"), QStringLiteral("is \"%1\"; it must be DMY, MDY or YMD").arg(ctod));

  const QString timeout = Text(ini, QStringLiteral("Tables/LockTimeoutMs"), QString::number(s.lockTimeoutMs)).trimmed();
  bool ok = false;
  const int ms = timeout.toInt(&ok);
  if (!ok || ms < 0 || ms > 600000)
    throw Bad(iniPath, QStringLiteral("Tables/LockTimeoutMs"), QStringLiteral("is \"%1\"; it must be a number of milliseconds from 0 to 600000").arg(timeout));
  s.lockTimeoutMs = ms;

  s.mailCaFile = Text(ini, QStringLiteral("Mail/CaFile"), s.mailCaFile).trimmed();

  s.adminDefaultPassword = Text(ini, QStringLiteral("Security/AdminDefaultPassword"), s.adminDefaultPassword);
  if (s.adminDefaultPassword.trimmed().isEmpty())
    throw Bad(iniPath, QStringLiteral("Security/AdminDefaultPassword"), QStringLiteral("is empty; the administrator needs a password"));

  // A list in the INI file is comma-separated; QSettings returns it as a string list.
  for (const QString& program : ini.value(QStringLiteral("Scheduler/AllowedPrograms")).toStringList())
    if (!program.trimmed().isEmpty()) s.schedulerPrograms << program.trimmed();

  ini.beginGroup(QStringLiteral("DriveMap"));
  for (const QString& key : ini.childKeys()) {
    const QString letter = key.trimmed().toUpper();
    if (letter.size() != 1 || letter[0] < QLatin1Char('A') || letter[0] > QLatin1Char('Z'))
      throw Bad(iniPath, QStringLiteral("DriveMap/") + key, QStringLiteral("is not a drive letter"));
    const QString folder = Text(ini, key, QString()).trimmed();
    if (folder.isEmpty()) throw Bad(iniPath, QStringLiteral("DriveMap/") + key, QStringLiteral("names no folder"));
    s.driveMap.insert(letter, folder);
  }
  ini.endGroup();
  return s;
}

xb::Options Settings::TableOptions() const {
  xb::Options o;
  o.codePageOverride = codePageOverride.toStdString();
  o.defaultCodePage = defaultCodePage.toStdString();
  o.ctodFormat = ctodFormat;
  o.lockTimeoutMs = lockTimeoutMs;
  return o;
}

QString Settings::MapDrive(const QString& stored) const {
  if (stored.size() < 2 || stored[1] != QLatin1Char(':')) return stored;
  auto it = driveMap.constFind(stored.left(1).toUpper());
  if (it == driveMap.constEnd()) return stored;
  QString rest = stored.mid(2);
  while (rest.startsWith(QLatin1Char('\\')) || rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
  QString folder = *it;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return rest.isEmpty() ? folder + QLatin1Char('/') : folder + QLatin1Char('/') + rest;
}

}  // namespace orv::store
