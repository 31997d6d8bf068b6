// cxVGrid.h - the vertical data grid: one row per field of the current
// record (caption, value), rows hidden or formatted one by one.
//
// Read-only as a whole when OptionsData says so: the stand-in never writes a
// value; a row's text is the field's value through the row's DisplayFormat
// (a number or date mask), else the field's display text; "" when the
// dataset is closed or empty, or the field does not exist.
#pragma once

#include "platform/vcl/Controls.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class TDataSource;
class TField;
}  // namespace platform::db

namespace platform::vcl {

struct TcxVerticalGridRow {
  std::string Caption;
  std::string FieldName;
  bool Visible = true;
  /// FormatFloat or FormatDateTime mask by the field's value; "" uses the field's own text.
  std::string DisplayFormat;
};

class TcxDBVerticalGrid : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  VCL_CLASS(TcxDBVerticalGrid, TCustomControl)

  struct {
    db::TDataSource* DataSource = nullptr;
  } DataController;
  struct {
    bool Editing = true;
    bool Inserting = true;
    bool Appending = true;
    bool Deleting = true;
  } OptionsData;

  /// Appends a row; its reference stays valid until the next AddRow.
  TcxVerticalGridRow& AddRow(std::string_view caption, std::string_view fieldName, bool visible = true);
  int RowCount() const { return int(m_rows.size()); }
  TcxVerticalGridRow& Rows(int index) { return m_rows.at(std::size_t(index)); }
  const TcxVerticalGridRow& Rows(int index) const { return m_rows.at(std::size_t(index)); }
  /// The first row bound to the field (any letter case); nullptr when none.
  const TcxVerticalGridRow* RowByFieldName(std::string_view fieldName) const;
  /// The visible rows' captions, in order.
  std::vector<std::string> VisibleCaptions() const;
  /// The row's value as shown.
  std::string DisplayText(int index) const;
  /// The current record's field behind the row; nullptr without data.
  db::TField* Field(int index) const;

 private:
  std::vector<TcxVerticalGridRow> m_rows;
};

}  // namespace platform::vcl
