#pragma once
// Values that do not fit their DBF field are refused with a message, never cut or starred:
// numbers wider than an N field, comma lists longer than a C field.
#include <QString>
#include <cstdint>
#include <vector>

namespace orv::data {
class DbfDataset;
class Field;
}

namespace orv::store {

// The smallest and largest whole numbers an N field of `length` characters stores (0 decimals).
int64_t SmallestFitting(int length);
int64_t LargestFitting(int length);

// Throws StoreError naming the field and its range when a numeric field of the row being
// posted through `ds` (open) holds a value its file field cannot store in full.
void CheckNumbersFit(data::DbfDataset& ds);

// Sets `field` to `numbers` joined by "," without blanks ("3,17,120"). Throws StoreError when
// the text is longer than the field holds; the field then keeps its value.
void SetNumberList(data::Field& field, const std::vector<int64_t>& numbers);

}  // namespace orv::store
