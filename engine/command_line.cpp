#include "engine/command_line.h"

namespace orv::engine {

QString TaskNameFromArguments(const QStringList& arguments) {
  QString name;
  for (const QString& argument : arguments) {
    // The first character is the switch sign, whatever it is ("/", "-", or anything else).
    const QString rest = argument.mid(1).toLower();
    const qsizetype eq = rest.indexOf(u'=');
    if (eq < 0 || rest.left(eq) != QLatin1String("taskname")) continue;
    name = rest.mid(eq + 1).trimmed();
  }
  return name;
}

}  // namespace orv::engine
