#include "data/table_use.h"

namespace orv::data {

OpenedFor::OpenedFor(DbfDataset& handle, const std::optional<xb::Term>& condition) : handle_(handle) {
  try {
    handle_.Requery(condition);
  } catch (...) {
    handle_.Close();
    throw;
  }
}

OpenedFor::~OpenedFor() {
  try {
    handle_.Close();
  } catch (...) {
    // The handle is being used by an event that is still running; it closes with that use.
  }
}

void PackExclusive(DbfDataset& handle) {
  const OpenMode mode = handle.openMode();
  const bool wasOpen = handle.active();
  auto restore = [&] {
    handle.Close();
    handle.SetOpenMode(mode);
    if (wasOpen) handle.Open();
  };
  handle.Close();
  try {
    handle.SetOpenMode(OpenMode::Exclusive);
    handle.Open();
    handle.Pack();
  } catch (...) {
    try {
      restore();
    } catch (...) {
      // The pack's error is the one to report; a handle that cannot reopen stays closed.
    }
    throw;
  }
  restore();
}

}  // namespace orv::data
