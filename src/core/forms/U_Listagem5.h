// U_Listagem5.h - a grid or a grid view printed as a listing.
//
// TF_Listagem5 is TF_Relatorio_Default5 without its two lines, with a
// silver column header (18 pixels) and a white detail band (14 pixels).
// CriaRelatorio builds the listing as TF_Listagem does (MolduraRelatorio.h)
// from:
//   - a TDBGrid: every column; right-aligned for whole, float, currency and
//     BCD fields, else left;
//   - a table view: every column; right-aligned for string, whole, float,
//     currency, BCD and date-time fields, else left;
//   - a banded view: its visible columns, aligned as a table view's.
#pragma once

#include "core/forms/U_Relatorio_Default5.h"

namespace platform::vcl {
class TDBGrid;
class TcxGridDBBandedTableView;
class TcxGridTableView;
}  // namespace platform::vcl

namespace core {

class TF_Listagem5 : public TF_Relatorio_Default5, public TBandasListagem {
 public:
  explicit TF_Listagem5(platform::vcl::TComponent* owner = nullptr);
  ~TF_Listagem5() override;
  VCL_CLASS(TF_Listagem5, TF_Relatorio_Default5)

  void CriaRelatorio(platform::vcl::TDBGrid* Grid);
  void CriaRelatorio(platform::vcl::TcxGridTableView* cxGridTV);
  void CriaRelatorio(platform::vcl::TcxGridDBBandedTableView* cxGridBDTV);
};

}  // namespace core
