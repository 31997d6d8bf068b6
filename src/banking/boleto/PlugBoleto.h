// PlugBoleto.h - the boleto-registration service's client and the
// registration of titles.
//
// Five settings: PlugBoletoUrl (the service's base address), PlugBoletoUrlImpressao
// (the print download's), PlugBoletoCnpjSh, PlugBoletoTokenSh (a secret
// header: refused over plain http unless PermiteSenhaHttpSemTLS) and
// PlugBoletoCnpjCedente; none is logged or shown. Bodies go in UTF-8
// ("application/json; charset=utf-8") and replies are read once as UTF-8.
//
// IncluiBoletosPlugBoleto posts each title as an array of one object, reads
// the reply, and stores the integration id and the account's route on the
// receivable. What it decides beyond the service's rules:
// - a title already registered (its ID_INTEGRACAO_PLUGBOLETO set) is passed
//   over with a log line, so the service never gets it twice;
// - a status other than 200, 400 and 403 is a red log line (a warning box
//   without log) naming the status and the title;
// - the instruction text is cut at each "." and what follows the last one
//   is the next line.
#pragma once

#include "banking/boleto/UDeDadosParaJSON.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
}
namespace platform::http {
class TIdHTTP;
}
namespace platform::vcl {
class TCustomRichEdit;
}

namespace banking {

/// A client of the service: the three headers, JSON in UTF-8, the deployment's TLS settings.
std::unique_ptr<platform::http::TIdHTTP> CriaClientePlugBoleto();

/// Registers every row of the titles (see above); the log may be absent.
void IncluiBoletosPlugBoleto(platform::db::TDataSet& Titulos, platform::db::TDataSet& Observacao,
                             platform::vcl::TCustomRichEdit* Log);
/// The titles as a JSON array, one object a row from the first: the map's members, then the instruction
/// lines "TituloMensagem01" to "08". An absent dataset gives an empty array.
Json MontaJsonBoletosPlugBoleto(platform::db::TDataSet* Titulos, const TMapeamento& Mapa,
                                platform::db::TDataSet& Observacao);
void GravaIntegracaoPlugBoleto(const std::string& IdIntegracao, std::int64_t SequencialTitulo,
                               const std::string& TipoRemessa);
/// "" when the account has none.
std::string BuscaTipoRemessaConta(double SequencialConta);

/// "SUCESSO" when _dados._sucesso has an element, else "ERRO".
std::string SituacaoInclusaoPlugBoleto(const Json& Resposta);
/// idintegracao of the first success; "" when none.
std::string IdIntegracaoPlugBoleto(const Json& Resposta);
/// The erros object of the first failure as text, without braces.
std::string MensagemErroPlugBoleto(const Json& Resposta);

/// The instruction placeholders of a title (each also on the database for the receivable `Titulo`).
std::string SubstituiNumeroNota(std::string Texto, double Titulo);
std::string SubstituiNumeroPedido(std::string Texto, double Titulo);
std::string SubstituiCodigoClienteAgente(std::string Texto, double Titulo);
std::string SubstituiValorAbatimento(std::string Texto, double Valor);
std::string SubstituiValorMulta(std::string Texto, double Valor);
std::string SubstituiDiasProtesto(std::string Texto, double Dias);

// ---- the print batch and its PDFs (PlugBoletoPdf.cpp) ------------------------------------------------
//
// Before each download the service is given its time (5 s for one title, 6 s for a batch, through the
// wait below); a reply that is no PDF (it does not begin with "%PDF-") is asked for again, up to the
// setting PlugBoletoTentativasDownload (5), and never stored or printed. With no title to print
// nothing is posted ("Não foi possível solicitar os Boletos"). The batch's file goes to the given
// folder, else to the private temporary folder.

/// One downloaded PDF to store.
struct TDadosBoleto {
  double sequencialTitulo = 0;
  double valorBoleto = 0;
  std::string nomeArquivo;  ///< "pb_dd-mm-yyyy_<id>.pdf"
  std::string origem, justificativa;
  std::string arquivoBoleto;
};

/// The wait before a download, in milliseconds; tests install their own.
using TEsperaPlugBoleto = std::function<void(int milissegundos)>;
/// Installs `espera` (empty: the real one); returns the one before.
TEsperaPlugBoleto InstalaEsperaPlugBoleto(TEsperaPlugBoleto espera);

/// Each titled row's PDF asked for; stored by the mode ("E-DOC": only for a receivable without one,
/// "TITULOS_RECEBER": always, any other: never).
void GeraPdfBoletosPlugBoleto(platform::db::TDataSet& Titulos, const std::string& Origem, const std::string& Modo,
                              const std::string& Justificativa);
/// One PDF of every printable title saved as "BRIVANTAPlugBoleto.pdf" and printed ("Print"), opened ("Open")
/// or only saved.
void ImprimeBoletosPlugBoleto(platform::db::TDataSet& Titulos, const std::string& Acao,
                              platform::vcl::TCustomRichEdit* Log, const std::string& Pasta);
/// The row of TITULO_RECEBER_BOLETO ('M' for "FINANCEIRO", 'A' for "GESTAO_VENDAS"); a failure in a box.
void GravaBoletoPlugBoleto(const TDadosBoleto& Dados, const std::string& Origem, const std::string& Justificativa);
bool SemBoletoGravadoTitulo(double SequencialTitulo);
std::string ProtocoloImpressaoPlugBoleto(const std::string& Resposta);
/// False for FALHA, SALVO and REJEITADO in any case.
bool SituacaoPermiteImpressaoPlugBoleto(const std::string& Situacao);

/// A log line in the colour (bold unless black); nothing without a log.
void RegistraLogPlugBoleto(platform::vcl::TCustomRichEdit* Log, const std::string& Texto, platform::vcl::TColor Cor);

}  // namespace banking
