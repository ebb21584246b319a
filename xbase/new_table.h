#pragma once
// What Table::Create and TableWriter both check and decide before a new table is written, so
// that both accept exactly the same tables. Internal to the table engine.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/field.h"
#include "xbase/options.h"
#include "xbase/table.h"

namespace xb {

// "NAME (N 8,2)": a requested field as error messages show it.
std::string FieldSpecText(const FieldSpec& s);

// Throws XBaseError with the reason when the requested field cannot be stored: a name that is
// not a plain identifier, decimals outside N/F, a width the type does not allow.
void ValidateFieldSpec(const FieldSpec& s);

// The stored fields of a new table and its sizes.
struct NewTableLayout {
  std::vector<FieldDef> fields;  // stored names, offsets from 1
  int recordLength = 1;          // deletion flag included
  int headerLength = 0;          // header, descriptors and terminator
  bool memo = false;             // an M field needs a DBT beside the table
};

// Checks every requested field (ValidateFieldSpec, at least one, at most dbf::kMaxFields,
// stored names distinct, records of at most 65535 bytes) and lays them out. Throws XBaseError
// naming `path`.
NewTableLayout LayOutNewTable(const std::filesystem::path& path, const std::vector<FieldSpec>& specs);

// Throws XBaseError when anything already has the name `path` (any case for regular files).
void RefuseExistingTable(const std::filesystem::path& path);

// The memo file of the new table `path`, spelled with the case of the table's extension
// (SALES.DBF + SALES.DBT, sales.dbf + sales.dbt). Throws XBaseError when it already exists.
std::filesystem::path NewMemoPath(const std::filesystem::path& path);

// The code page a new table is written in: the override when set, else the default.
std::string CodePageForNewTable(const Options& options);

}  // namespace xb
