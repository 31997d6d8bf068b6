// ContratosFaturamento.h - what the document manager's invoicing jobs call of
// the boleto area and of the outside-service clients, through contracts
// (Contratos.h): each area registers its entries when the library loads; an
// entry not registered yet says plainly that it is not available.
//
// The manager fills and empties the IN-list keys these entries read: 8 the
// outgoing invoices paid by duplicate, 9 those paid by boleto.
#pragma once

#include "core/forms/Contratos.h"

#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
}
namespace platform::vcl {
class TCustomRichEdit;
}

namespace core {

// ---- boletos and duplicates -----------------------------------------------------------------------

/// The boleto form's run on the invoices of key 9 (TF_eDocImpressaoBoleto.GerenciarGeracaoBoleto): the company,
/// EnviaBoletoApenasSeNaoExistir, the operation (0 send, 1 resend, 2 view), send, payment line only; true on
/// success. The form is created and released by the call.
TContrato<bool(double empresa, int enviaApenasSeNaoExistir, int operacao, bool enviar, bool somenteLinha)>&
GeracaoBoletos();
/// The duplicates of the invoices of key 8 previewed in the boleto form's standard report; false when none.
TContrato<bool(double empresa)>& VisualizacaoDuplicatas();
/// The text of the open receivables a boleto registration reads (one row a title, parameters OPCAO_VALOR and
/// DATA_BASE, sections "CRITERIO-00" the titles of key 10 and "CRITERIO-01" the invoices of key 9).
TContrato<std::string()>& SelecaoTitulosBoleto();
/// The boleto service: each title registered (the remark dataset read per title), results in the log (may be
/// absent); the PDFs of the registered titles asked for and stored (origin, mode); one PDF of them printed
/// ("Print") or opened ("Open").
TContrato<void(platform::db::TDataSet& titulos, platform::db::TDataSet& observacoes,
               platform::vcl::TCustomRichEdit* log)>&
RegistroBoletosServico();
TContrato<void(platform::db::TDataSet& titulos, const std::string& origem, const std::string& modo)>&
PdfBoletosServico();
TContrato<void(platform::db::TDataSet& titulos, const std::string& acao)>& ImpressaoBoletosServico();

// ---- outside services -----------------------------------------------------------------------------

/// The card-payment checkout of one run: each call "OK" on success, otherwise the error text.
class TCheckoutCartao {
 public:
  virtual ~TCheckoutCartao() = default;
  /// Captures the order's pre-authorisation (with the invoice total when it differs).
  virtual std::string CapturarTransacao(const std::string& pedido, std::string& jsonRetorno) = 0;
  /// Reads the order's card payment and records it in the order's card history.
  virtual std::string ConsultarPagamentoCheckoutOrderNumber(const std::string& pedido, std::string& jsonRetorno) = 0;
};
/// A checkout for one run.
TContrato<std::unique_ptr<TCheckoutCartao>()>& CheckoutCartao();

/// What the trip-monitoring service answered: Codigo below 1 is a failure.
struct TRetornoViagemMonitoramento {
  std::string XMLEnvio, XMLRetorno, Mensagem;
  int Codigo = -1;
};
/// The manifest sent as a trip (romaneio, empresa, gravar: the result recorded on the manifest).
TContrato<TRetornoViagemMonitoramento(double romaneio, double empresa, bool gravar)>& EnvioViagemMonitoramento();
/// The monitored trip cancelled (its protocol, the manifest as text, a CNPJ, the company, gravar).
TContrato<TRetornoViagemMonitoramento(int protocolo, const std::string& romaneio, const std::string& cnpj,
                                      double empresa, bool gravar)>&
CancelamentoViagemMonitoramento();
/// The manifest's traceability sent (romaneio, empresa, regerar); raises on a failure, which it records itself.
TContrato<void(double romaneio, double empresa, bool regerar)>& EnvioRastreabilidadeRomaneio();

// ---- document templates ---------------------------------------------------------------------------

/// The templates of the CT-e of key 16 (TF_eDocImpressaoDocumentos), shown modally and released.
TContrato<void(platform::vcl::TComponent* owner)>& DocumentosModeloCTe();
/// One template printed without its screen (TF_ImprimeDocumento.ImprimeDocumentoSemTela) with the string
/// parameter SEQUENCIAL_ROMANEIO.
TContrato<void(platform::vcl::TComponent* owner, int idDocumento, const std::string& romaneios)>&
ImprimeDocumentoRomaneios();

}  // namespace core
