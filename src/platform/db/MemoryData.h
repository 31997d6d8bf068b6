// MemoryData.h - an in-memory table with the dataset interface.
//
// Fields are defined in code (AddField) before Open; rows live only in memory.
// Same fields, navigation, events and filter as the other datasets.
#pragma once

#include "platform/db/DataSet.h"

namespace platform::db {

class TRxMemoryData : public TDataSet {
 public:
  TRxMemoryData();
  ~TRxMemoryData() override;

  /// Removes every row (stays open).
  void EmptyTable();
  /// Replaces the field definitions by those of source (inactive table only).
  void CopyStructure(const TDataSet& source);
  /// Opens when needed and appends every visible row of source by field name; returns the count.
  int LoadFromDataSet(TDataSet& source);

 protected:
  void OpenCursor() override;
};

}  // namespace platform::db
