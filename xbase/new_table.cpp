#include "xbase/new_table.h"

#include <system_error>

#include "xbase/dbf_layout.h"
#include "xbase/error.h"
#include "xbase/format.h"
#include "xbase/identifier.h"
#include "xbase/names.h"

namespace xb {

namespace fs = std::filesystem;

std::string FieldSpecText(const FieldSpec& s) {
  std::string text = s.name;
  text.append(" (").append(1, static_cast<char>(s.type)).append(" ").append(std::to_string(s.length));
  if (s.decimals) text.append(",").append(std::to_string(s.decimals));
  return text.append(")");
}

void ValidateFieldSpec(const FieldSpec& s) {
  if (!IsIdentifier(s.name))
    throw XBaseError("field name \"" + s.name + "\" is not a name of letters, digits and underscores");
  auto bad = [&](const std::string& why) { throw XBaseError("field " + FieldSpecText(s) + ": " + why); };
  if (s.type != FieldType::Numeric && s.type != FieldType::Float && s.decimals != 0)
    bad("only N and F fields have decimals");
  switch (s.type) {
    case FieldType::Character:
      if (s.length < 1 || s.length > 65535) bad("C fields hold 1 to 65535 characters");
      break;
    case FieldType::Numeric:
    case FieldType::Float:
      if (s.length < 1 || s.length > 20) bad("N fields are 1 to 20 characters wide");
      // Room for at least one digit and the point in front of the decimals.
      if (s.decimals < 0 || (s.decimals > 0 && s.decimals >= s.length - 1))
        bad("too many decimals for the width");
      break;
    case FieldType::Date:
      if (s.length != 8) bad("D fields are 8 characters wide");
      break;
    case FieldType::Logical:
      if (s.length != 1) bad("L fields are 1 character wide");
      break;
    case FieldType::Memo:
      if (s.length != format::kMemoFieldLength) bad("M fields are 10 characters wide");
      break;
    default:
      bad("unknown field type");
  }
}

NewTableLayout LayOutNewTable(const fs::path& path, const std::vector<FieldSpec>& specs) {
  if (specs.empty()) throw XBaseError("cannot create table " + path.string() + " without fields");
  if (specs.size() > static_cast<size_t>(dbf::kMaxFields))
    throw XBaseError("cannot create table " + path.string() + ": more than " +
                     std::to_string(dbf::kMaxFields) + " fields");
  NewTableLayout layout;
  size_t recordLength = 1;
  for (const FieldSpec& s : specs) {
    ValidateFieldSpec(s);
    FieldDef f;
    f.name = StoredFieldName(s.name);
    if (FindField(layout.fields, f.name) >= 0)
      throw XBaseError("cannot create table " + path.string() + ": two fields are named " + f.name);
    f.type = s.type;
    f.length = s.length;
    f.decimals = s.decimals;
    f.offset = static_cast<int>(recordLength);
    layout.memo = layout.memo || s.type == FieldType::Memo;
    recordLength += static_cast<size_t>(s.length);
    layout.fields.push_back(std::move(f));
  }
  if (recordLength > 65535)
    throw XBaseError("cannot create table " + path.string() + ": records of " + std::to_string(recordLength) +
                     " bytes exceed 65535");
  layout.recordLength = static_cast<int>(recordLength);
  layout.headerLength = dbf::HeaderLengthFor(specs.size());
  return layout;
}

void RefuseExistingTable(const fs::path& path) {
  std::error_code ec;
  if (FileExistsInFolder(path.parent_path(), path.filename().string()) || fs::exists(fs::symlink_status(path, ec)))
    throw XBaseError("cannot create table " + path.string() + ": the file already exists");
}

fs::path NewMemoPath(const fs::path& path) {
  const std::string ext = path.extension().string();
  const bool lower = ext.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
  const std::string dbtName = path.stem().string() + (lower ? ".dbt" : ".DBT");
  const fs::path folder = path.parent_path();
  if (FileExistsInFolder(folder, dbtName))
    throw XBaseError("cannot create table " + path.string() + ": its memo file " + dbtName + " already exists");
  return folder / dbtName;
}

std::string CodePageForNewTable(const Options& options) {
  return options.codePageOverride.empty() ? options.defaultCodePage : options.codePageOverride;
}

}  // namespace xb
