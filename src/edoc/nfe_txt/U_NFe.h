// U_NFe.h - the NF-e TXT writer " Nota Fiscal Eletrônica" (TF_NFe, global F_NFe).
//
// gerarNFe prepares the NF-e of up to 200 invoices of the current company
// for its emitter (TIPO_EMISSOR of TALVO_VEN.PARAMETROS):
//   2  the NF-e TXT import file: each invoice's records (U_NFe_Layout.h),
//      its text kept in the kind's text table, one file for all of them in
//      PASTA_DESTINO_NFE, the invoices without records listed in TF_NFe_Msg;
//   1  the web NF-e application: only the invoices' fiscal documents are
//      marked (TALVO.CLAUSULA_IN set 2) and, after the conference report,
//      the browser is offered;
//   else  the invoices are walked, nothing is written.
// The text rows and the file are all or nothing: the file is written under
// a temporary name beside its own and takes its name only as the rows commit.
//
// Kinds (U_NFe_SQL.h): outgoing F (sales), A (on its own), DE (purchase
// return); entry DS (sales return), FE (cattle purchase), ES (supplies, the
// entry-invoice print path), EC (cooperative member).
#pragma once

#include "platform/vcl/Forms.h"

#include <array>
#include <string>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TLabel;
class TProgressBar;
}  // namespace platform::vcl

namespace edoc {

/// The invoice keys of one run, from index 1.
using TNronf = std::array<int, 201>;

class TF_NFe : public platform::vcl::TForm {
 public:
  explicit TF_NFe(platform::vcl::TComponent* owner = nullptr);
  ~TF_NFe() override;
  VCL_CLASS(TF_NFe, TForm)

  platform::vcl::TLabel* lblBuscandoNFs;  ///< "Buscando dados das Notas Fiscais"
  platform::vcl::TLabel* lblMontandoNFe;  ///< "Montando estrutura do arquivo NFe"
  platform::vcl::TLabel* lblGravandoNFe;  ///< "Gravando arquivo NFe"
  platform::vcl::TProgressBar* GaugeProgressao;

  /// The NF-e of invoices nronf[1..count] of kind `tpnf`; `nfini` the first
  /// test number of kind F (-1 none); `funcaoEmissor` 1 when interactive.
  /// Errors leave as exceptions with the step's prefix; more than 200
  /// invoices are refused before anything is written.
  void gerarNFe(const TNronf& nronf, int count, const std::string& tpnf, double nfini, int funcaoEmissor);

  /// The name of the file of numbers de..ate for `usuario` at `quando` (DDMMYYYYHHMMSS)
  /// with the manifest's suffix; the user and the suffix lose \ / : * ? " < > |.
  static std::string NomeArquivo(long long de, long long ate, const std::string& usuario, const std::string& quando,
                                 const std::string& sufixo);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

extern TF_NFe* F_NFe;

/// The print path's call (core::GerarNFeEntrada): F_NFe created with `owner`,
/// shown, gerarNFe on the one invoice as (invoice, 1, "ES", -1, 1), released.
void GerarNFeEntrada(platform::vcl::TComponent* owner, int sequencialNotaEntrada);

}  // namespace edoc
