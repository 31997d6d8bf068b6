// DBTypes.h - the dataset layer's error type and shared enumerations.
//
// Every failure of the dataset layer, the engine's included, reaches the
// caller as one EDatabaseError carrying the message as the engine wrote it.
#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <string>

namespace platform::db {

/// Any database or dataset failure; what() is the engine's message, or the
/// dataset's own ("Q_X: Field 'Y' not found"), prefixed by the component's Name when set.
class EDatabaseError : public platform::Exception {
 public:
  using Exception::Exception;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftMemo,
  ftBlob,
};

enum class TFieldKind { fkData, fkCalculated };

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

enum class TUpdateKind { ukModify, ukInsert, ukDelete };

enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

/// Locate options, combined with |.
enum TLocateOption : unsigned { loCaseInsensitive = 1u, loPartialKey = 2u };
using TLocateOptions = unsigned;

/// Filter options, combined with |.
enum TFilterOption : unsigned { foCaseInsensitive = 1u, foNoPartialCompare = 2u };
using TFilterOptions = unsigned;

/// A row position that survives scrolling; rows keep their bookmark while the
/// dataset stays open, and a reopened dataset maps it to the row at the same fetch position.
struct TBookmark {
  std::int64_t id = -1;
  explicit operator bool() const { return id >= 0; }
  bool operator==(const TBookmark&) const = default;
};

/// Name of a field type as the platform prints it ("String", "Float").
const char* FieldTypeName(TFieldType t);

}  // namespace platform::db
