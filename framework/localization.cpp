/*
 * Holds the interface language for one program. The constructor fills in a default settings store
 * and restart action, then loads the stored language and applies its layout direction.
 * SetActiveLang validates the name, and a real change outside loading is written and synced before
 * the restart callback runs.
 */
#include "framework/localization.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <stdexcept>

namespace orv::framework {

namespace {
constexpr const char* kLanguageKey = "Language";
constexpr const char* kOrganisation = "Quillmere";
}  // namespace

TOVLocalization::TOVLocalization(QString programPath, std::unique_ptr<QSettings> settings, Restart restart)
    : program_(std::move(programPath)), settings_(std::move(settings)), restart_(std::move(restart)) {
  if (!settings_)
    settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QLatin1String(kOrganisation), ProgramName(program_));
  if (!restart_)
    restart_ = [](const QString& program, const QString& folder) {
      // The new process is started before quit(), so the program comes back with no arguments in
      // the same folder.
      QProcess::startDetached(program, {}, folder);
      QCoreApplication::quit();
    };
  ReadStoredLanguage();
}

QString TOVLocalization::ProgramName(const QString& programPath) {
  const QString file = QFileInfo(programPath).fileName();
  const int dot = file.indexOf(QLatin1Char('.'));
  return dot < 0 ? file : file.left(dot);
}

Qt::LayoutDirection TOVLocalization::Direction(const QString& language) {
  return language == QLatin1String(kArabic) ? Qt::RightToLeft : Qt::LeftToRight;
}

void TOVLocalization::ReadStoredLanguage() {
  FIniLang = true;
  const QString stored = settings_->value(QLatin1String(kLanguageKey)).toString();
  if (Languages().contains(stored)) {
    language_ = stored;
  } else {
    // First use (or a value no one can apply): the current language is written.
    StoreLanguage();
  }
  Apply();
  FIniLang = false;
}

void TOVLocalization::StoreLanguage() {
  settings_->setValue(QLatin1String(kLanguageKey), language_);
  settings_->sync();
}

void TOVLocalization::Apply() {
  // Skipped when there is no application object or only a QCoreApplication, so loading also works
  // without a GUI.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setLayoutDirection(Direction(language_));
}

void TOVLocalization::SetActiveLang(const QString& language) {
  // Checked before the equality test, so an unknown name throws even when nothing would change.
  if (!Languages().contains(language)) throw std::invalid_argument("No interface language is named " + language.toStdString());
  if (language == language_) return;
  language_ = language;
  if (FIniLang) return;
  StoreLanguage();
  restart_(program_, QDir::currentPath());
}

}  // namespace orv::framework
