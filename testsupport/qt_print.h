#pragma once
// Qt in tests: readable QString values in failure messages.
#include <QString>
#include <ostream>

// Found by GoogleTest through the global namespace, where QString lives.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
