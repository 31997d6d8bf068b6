// U_Listagem.h - a grid printed as a listing.
//
// TF_Listagem is TF_Relatorio_Default without its two lines, with a silver
// column header (18 pixels) and a white detail band (14 pixels).
// CriaRelatorio takes the grid's dataset and its visible columns in order:
// the title caption over the field, each as wide as the column, the title's
// and the column's own alignment; a grid too wide for an upright page turns
// it once, and columns that still do not fit are left out. The caller
// creates the report, calls CriaRelatorio, sets QRLabel1's caption,
// previews and frees it.
#pragma once

#include "core/forms/U_Relatorio_Default.h"

namespace platform::vcl {
class TDBGrid;
}

namespace core {

class TF_Listagem : public TF_Relatorio_Default, public TBandasListagem {
 public:
  explicit TF_Listagem(platform::vcl::TComponent* owner = nullptr);
  ~TF_Listagem() override;
  VCL_CLASS(TF_Listagem, TF_Relatorio_Default)

  /// A grid without a dataset leaves an empty listing frame.
  void CriaRelatorio(platform::vcl::TDBGrid* Grid);
};

}  // namespace core
