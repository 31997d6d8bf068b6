// U_Listagem.cpp - a TDBGrid's visible columns as a listing.
#include "core/forms/U_Listagem.h"

#include "platform/db/DataSet.h"
#include "platform/vcl/DBCtrls.h"

namespace core {

using namespace platform::print;

TF_Listagem::TF_Listagem(platform::vcl::TComponent* owner) : TF_Relatorio_Default(owner) {
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_Listagem"));
  // The cast picks the bands base alone for the assignment, leaving the report base as
  // constructed.
  static_cast<TBandasListagem&>(*this) = MontaListagem(*this, *this);
}

TF_Listagem::~TF_Listagem() = default;

void TF_Listagem::CriaRelatorio(platform::vcl::TDBGrid* Grid) {
  // Assigned before the check, so a null grid also clears a dataset set by an earlier call.
  DataSet = Grid ? Grid->DataSet() : nullptr;
  if (!DataSet) return;
  for (int i = 0; i < Grid->ColumnCount(); ++i) {
    const platform::vcl::TColumn& c = Grid->Columns(i);
    // Skipped columns take no room; the rest are added in grid order.
    if (!c.Visible) continue;
    AdicionaColuna(*this, *this, *ColumnHeaderBand1, *DetailBand1, DataSet, c.Title.Caption,
                   c.FieldName, c.Width, c.Title.Alignment, c.Alignment);
  }
}

}  // namespace core
