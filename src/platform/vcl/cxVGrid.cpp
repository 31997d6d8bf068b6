// cxVGrid.cpp - the vertical data grid over the current record.
#include "platform/vcl/cxVGrid.h"

#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"

namespace platform::vcl {

namespace {

// Keeps an ordered list of rows, each naming a field, and turns a row into text on request.
// DisplayText goes through Field, which looks the field up in the dataset on each call, so no
// value is stored here. Row lookup by name ignores letter case.
bool mesmoNome(std::string_view a, std::string_view b) { return platform::SameText(a, b); }

}  // namespace

TcxVerticalGridRow& TcxDBVerticalGrid::AddRow(std::string_view caption, std::string_view fieldName, bool visible) {
  m_rows.push_back({std::string(caption), std::string(fieldName), visible, {}});
  return m_rows.back();
}

const TcxVerticalGridRow* TcxDBVerticalGrid::RowByFieldName(std::string_view fieldName) const {
  // When two rows name the same field, the one added first wins.
  for (const TcxVerticalGridRow& r : m_rows)
    if (mesmoNome(r.FieldName, fieldName)) return &r;
  return nullptr;
}

std::vector<std::string> TcxDBVerticalGrid::VisibleCaptions() const {
  std::vector<std::string> r;
  for (const TcxVerticalGridRow& row : m_rows)
    if (row.Visible) r.push_back(row.Caption);
  return r;
}

db::TField* TcxDBVerticalGrid::Field(int index) const {
  db::TDataSource* ds = DataController.DataSource;
  db::TDataSet* dados = ds ? ds->DataSet() : nullptr;
  // Tested before Rows(index), so an out-of-range index gives nullptr without data but throws
  // std::out_of_range once there are records.
  if (!dados || !dados->Active() || dados->IsEmpty()) return nullptr;
  return dados->FindField(Rows(index).FieldName);
}

std::string TcxDBVerticalGrid::DisplayText(int index) const {
  db::TField* f = Field(index);
  // A null value leaves here, before a mask could format it.
  if (!f || f->IsNull()) return {};
  const std::string& formato = Rows(index).DisplayFormat;
  if (formato.empty()) return f->DisplayText();
  const platform::Variant v = f->Value();
  switch (v.Type()) {
    case platform::VarType::Date: return platform::FormatDateTime(formato, v.AsDateTime());
    case platform::VarType::Integer:
    case platform::VarType::Int64:
    case platform::VarType::Double:
    case platform::VarType::Currency: return platform::FormatFloat(formato, v.AsFloat());
    // For other value types the mask is ignored.
    default: return f->DisplayText();
  }
}

}  // namespace platform::vcl
