/*
 * Saves the last print's filters as a three-row name/value table and reads back only its
 * start-time row. The writer and the reader both define the same two fields through DefineFields
 * before they create or load the table, so the file's layout is fixed by that one helper.
 */
#include "reports/filters/last_used_filters.h"

#include <QDir>
#include <QFile>

#include "data/error.h"
#include "data/field.h"
#include "data/mem_dataset.h"

namespace orv::reports {

namespace {

const QString kNameField = QStringLiteral("FilterName");
const QString kValuesField = QStringLiteral("Values");

void DefineFields(data::MemDataset& table) {
  table.AddField(kNameField, data::FieldType::String, 20);
  table.AddField(kValuesField, data::FieldType::String, 255);
}

// The file sits directly in `folder` under the name kLastUsedFiltersFile.
QString FilePath(const QString& folder) { return QDir(folder).filePath(QLatin1String(kLastUsedFiltersFile)); }

}  // namespace

void WriteLastUsedFilters(const QString& folder, const LastUsedFilters& filters) {
  data::MemDataset table(QStringLiteral("tblSavedFilters"));
  DefineFields(table);
  table.CreateDataSet();
  // The rows are written as Companies, Branches, StartTime; the reader finds StartTime by name, so
  // this order does not matter to it.
  for (const auto& [name, value] : {std::pair{QStringLiteral("Companies"), filters.companies},
                                    std::pair{QStringLiteral("Branches"), filters.branches},
                                    std::pair{QStringLiteral("StartTime"), filters.startTime}}) {
    table.Append();
    table.FieldByName(kNameField).SetAsString(name);
    // A value is cut to 255 characters, the declared width of the Values field.
    table.FieldByName(kValuesField).SetAsString(value.left(255));
    table.Post();
  }
  table.SaveToFile(FilePath(folder));
}

std::optional<QString> ReadLastUsedStartTime(const QString& folder) {
  const QString path = FilePath(folder);
  if (!QFile::exists(path)) return std::nullopt;
  data::MemDataset table(QStringLiteral("tblSavedFilters"));
  DefineFields(table);
  // Only a DatasetError from loading or opening removes the file so that the next run starts
  // without it; any other exception passes to the caller.
  try {
    table.LoadFromFile(path);
    table.Open();
  } catch (const data::DatasetError&) {
    // Nothing in it is worth more than a clean start.
    QFile::remove(path);
    return std::nullopt;
  }
  // A file without a StartTime row gives nullopt and is kept.
  if (!table.Locate(kNameField, {QStringLiteral("StartTime")})) return std::nullopt;
  return table.FieldByName(kValuesField).AsString();
}

}  // namespace orv::reports
