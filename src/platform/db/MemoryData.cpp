// MemoryData.cpp - the in-memory table: rows exist only in the buffer.
#include "platform/db/MemoryData.h"

namespace platform::db {

// Provides a dataset whose columns come from its own field definitions and whose rows are added by
// code. Opening passes the stored fields to the base class as columns, with no rows. CopyStructure
// can set up the fields beforehand, and LoadFromDataSet then adds rows through the ordinary Append
// and Post.
TRxMemoryData::TRxMemoryData() = default;
TRxMemoryData::~TRxMemoryData() = default;

void TRxMemoryData::OpenCursor() {
  std::vector<TColumnDef> columns;
  for (int i = 0; i < FieldCount(); ++i) {
    const TField& f = Fields(i);
    if (!f.Calculated()) columns.push_back(TColumnDef{f.FieldName(), f.DataType(), f.Size()});
  }
  SetResult(std::move(columns), {});
}

void TRxMemoryData::EmptyTable() {
  if (Active()) ClearRows();
}

void TRxMemoryData::CopyStructure(const TDataSet& source) {
  ClearFields();
  for (int i = 0; i < source.FieldCount(); ++i) {
    const TField& s = source.Fields(i);
    TField& f = AddField(s.FieldName(), s.DataType(), s.Size(), s.FieldKind());
    f.DisplayLabel = s.DisplayLabel;
    f.DisplayFormat = s.DisplayFormat;
    f.EditFormat = s.EditFormat;
    f.EditMask = s.EditMask;
    f.Visible = s.Visible;
  }
}

int TRxMemoryData::LoadFromDataSet(TDataSet& source) {
  Open();
  source.DisableControls();
  int count = 0;
  try {
    // The source is walked with its own cursor, so its position is saved here and restored after
    // the loop.
    const TBookmark mark = source.GetBookmark();
    source.First();
    while (!source.Eof()) {
      Append();
      for (int i = 0; i < FieldCount(); ++i) {
        TField& f = Fields(i);
        if (f.Calculated()) continue;
        if (const TField* s = source.FindField(f.FieldName())) f.SetValue(s->Value());
      }
      Post();
      ++count;
      source.Next();
    }
    if (source.BookmarkValid(mark)) source.GotoBookmark(mark);
  } catch (...) {
    // Balances DisableControls when a row fails; rows already posted remain.
    source.EnableControls();
    throw;
  }
  source.EnableControls();
  return count;
}

}  // namespace platform::db
