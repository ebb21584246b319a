#pragma once
// The data of the message catalogue: entries with their English and Arabic texts, and the
// database server's message patterns by error number.
#include <cstddef>

namespace orv::framework::catalogue {

struct Entry {
  const char* name;
  const char* english;
  const char* arabic;  // UTF-8
};
struct ServerPattern {
  int code;
  const char* pattern;
};

extern const Entry kEntries[];
extern const size_t kEntryCount;
extern const ServerPattern kServerPatterns[];
extern const size_t kServerPatternCount;

}  // namespace orv::framework::catalogue
