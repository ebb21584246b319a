#pragma once
// What the data tree hands to the page canvas when a field is dragged onto a band.
#include <QString>

class QMimeData;

namespace orv::reporting {

struct FieldDrop {
  QString text;          // the Text object's content: [Data."Total"], [Page#], [D1]
  bool numeric = false;  // numbers are aligned right
};

// Mime data carrying `drop` (also as plain text, for dropping into text editors).
QMimeData* EncodeFieldDrop(const FieldDrop& drop);
// The drop in `mime`, or false when it carries none.
bool DecodeFieldDrop(const QMimeData* mime, FieldDrop* drop);

}  // namespace orv::reporting
