#include "store/common.h"

namespace orv::store {

int BitOf(int n) {
  if (n < 0 || n > 30) return 0;
  return 1 << n;
}

}  // namespace orv::store
