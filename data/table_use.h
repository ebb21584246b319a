#pragma once
// Handles are opened around each use. OpenedFor is that use: it selects the rows, and closes
// the handle when the use ends, also on error. PackExclusive is the one place that switches a
// handle to exclusive use for a pack and back.
#include <optional>

#include "data/dbf_dataset.h"
#include "xbase/builder.h"

namespace orv::data {

class OpenedFor {
 public:
  // Selects `condition` on `handle` (nullopt: every live row; an open handle is queried again
  // in place) and moves to the first row. The handle must outlive this object.
  OpenedFor(DbfDataset& handle, const std::optional<xb::Term>& condition);
  // Closes the handle (a pending edit is cancelled); an error while closing is swallowed so
  // that the use's own error is the one the caller sees.
  ~OpenedFor();
  OpenedFor(const OpenedFor&) = delete;
  OpenedFor& operator=(const OpenedFor&) = delete;

  DbfDataset& operator*() const { return handle_; }
  DbfDataset* operator->() const { return &handle_; }

 private:
  DbfDataset& handle_;
};

// Removes the rows marked deleted from `handle`'s file: closes it, opens it exclusively, packs,
// and then (also on error) restores its open mode and reopens it when it was open before.
// Throws the engine's error (xb::LockError while another handle has the file open).
// REQUIRES: the handle in browse mode or closed.
void PackExclusive(DbfDataset& handle);

}  // namespace orv::data
