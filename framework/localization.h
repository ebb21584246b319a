#pragma once
// TOVLocalization: the interface language, English or Arabic, kept per program and per Linux
// user (QSettings, organisation "Quillmere", application = the program's name), applied at start
// and, when changed, stored and followed by a restart of the program in the same working folder.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace orv::framework {

inline constexpr const char* kEnglish = "English";
inline constexpr const char* kArabic = "Arabic";

class TOVLocalization {
 public:
  // Ends this program and starts `program` again in `workingFolder` (no arguments).
  using Restart = std::function<void(const QString& program, const QString& workingFolder)>;

  // Reads the stored language (ReadStoredLanguage) for the program `programPath`. `settings`:
  // where the language is kept (null: the user's settings of "Quillmere" / the program's name).
  // `restart`: empty = quit the application and start the program detached.
  TOVLocalization(QString programPath, std::unique_ptr<QSettings> settings = nullptr, Restart restart = {});

  // The program's name: its file name up to its first "." (the whole name when it has none).
  static QString ProgramName(const QString& programPath);
  static QStringList Languages() { return {QLatin1String(kEnglish), QLatin1String(kArabic)}; }

  QString ActiveLang() const { return language_; }
  // Sets the language. A change (outside ReadStoredLanguage) is stored and the program restarted.
  // Throws std::invalid_argument for a language other than English and Arabic.
  void SetActiveLang(const QString& language);

  // The layout direction of `language`: right to left for Arabic.
  static Qt::LayoutDirection Direction(const QString& language);

 private:
  void ReadStoredLanguage();
  void StoreLanguage();
  void Apply();

  QString program_;
  std::unique_ptr<QSettings> settings_;
  Restart restart_;
  QString language_ = QLatin1String(kEnglish);
  bool FIniLang = false;
};

}  // namespace orv::framework
