// U_Listagem5.cpp - a TDBGrid or a grid view as a listing.
#include "core/forms/U_Listagem5.h"

#include "platform/db/DataSet.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace core {

using platform::db::TField;
using platform::db::TFieldType;
using platform::vcl::TAlignment;

namespace {

/// Right for whole, float, currency and BCD fields (and, for views, for
/// string and date-time fields too), else left.
TAlignment alinhamento(const TField* f, bool grade) {
  // A column with no field behind it has no type to go by and stays on the left.
  if (!f) return TAlignment::taLeftJustify;
  switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: return TAlignment::taRightJustify;
    case TFieldType::ftString:
    case TFieldType::ftDateTime:
      // Only these two types depend on the source: a string goes left for a TDBGrid column and
      // right for a view column.
      return grade ? TAlignment::taLeftJustify : TAlignment::taRightJustify;
    case TFieldType::ftUnknown:
    case TFieldType::ftBoolean:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftMemo:
    case TFieldType::ftBlob: return TAlignment::taLeftJustify;
  }
  // Reached only by a value outside the enumerators above; without it the function could end with
  // no result.
  return TAlignment::taLeftJustify;
}

}  // namespace

TF_Listagem5::TF_Listagem5(platform::vcl::TComponent* owner) : TF_Relatorio_Default5(owner) {
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_Listagem5"));
  // The cast makes the TBandasListagem base the target, so the assignment leaves the report part
  // of the object alone.
  static_cast<TBandasListagem&>(*this) = MontaListagem(*this, *this);
}

TF_Listagem5::~TF_Listagem5() = default;

void TF_Listagem5::CriaRelatorio(platform::vcl::TDBGrid* Grid) {
  // A null grid, or one without a dataset, leaves DataSet null and adds no columns.
  DataSet = Grid ? Grid->DataSet() : nullptr;
  if (!DataSet) return;
  for (int i = 0; i < Grid->ColumnCount(); ++i) {
    const platform::vcl::TColumn& c = Grid->Columns(i);
    const TAlignment a = alinhamento(c.Field(), true);
    AdicionaColuna(*this, *this, *ColumnHeaderBand1, *DetailBand1, DataSet, c.Title.Caption,
                   c.FieldName, c.Width, a, a);
  }
}

// Serves both view overloads. The dataset is stored before the test, so a view without one leaves
// the report with a null DataSet and no columns.
static void colunasDaVisao(TF_Listagem5& rep, platform::vcl::TcxGridTableView& v, bool visiveis) {
  rep.DataSet = v.DataSet();
  if (!rep.DataSet) return;
  for (int i = 0; i < v.ColumnCount(); ++i) {
    platform::vcl::TcxGridColumn* c = v.Columns(i);
    if (visiveis && !c->Visible) continue;
    const TAlignment a = alinhamento(c->Field(), false);
    AdicionaColuna(rep, rep, *rep.ColumnHeaderBand1, *rep.DetailBand1, rep.DataSet, c->Caption,
                   c->DataBinding.FieldName, c->Width, a, a);
  }
}

void TF_Listagem5::CriaRelatorio(platform::vcl::TcxGridTableView* cxGridTV) {
  // Cleared first, so a null view does not leave the report on the dataset of an earlier call.
  DataSet = nullptr;
  if (cxGridTV) colunasDaVisao(*this, *cxGridTV, false);
}

void TF_Listagem5::CriaRelatorio(platform::vcl::TcxGridDBBandedTableView* cxGridBDTV) {
  DataSet = nullptr;
  // With true, hidden columns are skipped; the plain table view passes false and lists them too.
  if (cxGridBDTV) colunasDaVisao(*this, *cxGridBDTV, true);
}

}  // namespace core
