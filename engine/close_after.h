#pragma once
// Tables are opened around each use; this closes one when the use ends, also on error.
#include "data/dbf_dataset.h"

namespace orv::engine {

class CloseAfter {
 public:
  explicit CloseAfter(data::DbfDataset& handle) : handle_(handle) {}
  ~CloseAfter() { handle_.Close(); }
  CloseAfter(const CloseAfter&) = delete;
  CloseAfter& operator=(const CloseAfter&) = delete;

 private:
  data::DbfDataset& handle_;
};

}  // namespace orv::engine
