// DBTimeEdit.h - a time edit over a field holding "HH:MM".
#pragma once

#include "platform/vcl/DBCtrls.h"

namespace platform::vcl {

/// The mask "!90:00;1;_"; typed text stays pending as in TDBEdit and reaches the field at the exit.
class TDBTimeEdit : public TDBPendingEdit<TCustomMaskEdit> {
 public:
  explicit TDBTimeEdit(TComponent* owner = nullptr) : TDBPendingEdit<TCustomMaskEdit>(owner) {
    EditMask = "!90:00;1;_";
  }
  VCL_CLASS(TDBTimeEdit, TCustomMaskEdit)
};

}  // namespace platform::vcl
