// ContratosFaturamento.cpp - the contracts of the invoicing jobs' neighbours.
#include "core/forms/ContratosFaturamento.h"

namespace core {

// The function type carries no parameter names, so swapped arguments of like type still compile:
// the second is enviaApenasSeNaoExistir and the third the operation, where 2 views.
TContrato<bool(double, int, int, bool, bool)>& GeracaoBoletos() {
  static TContrato<bool(double, int, int, bool, bool)> c("A geração de boletos");
  return c;
}

// A false result means there were no duplicates; an unregistered entry aborts instead, so the two
// cases don't mix.
TContrato<bool(double)>& VisualizacaoDuplicatas() {
  static TContrato<bool(double)> c("A impressão de duplicatas");
  return c;
}

TContrato<std::string()>& SelecaoTitulosBoleto() {
  static TContrato<std::string()> c("A seleção de títulos para boletos");
  return c;
}

// The log comes as a pointer because it may be null, so an entry has to test it before writing;
// both datasets are references and must be there.
TContrato<void(platform::db::TDataSet&, platform::db::TDataSet&, platform::vcl::TCustomRichEdit*)>&
RegistroBoletosServico() {
  static TContrato<void(platform::db::TDataSet&, platform::db::TDataSet&, platform::vcl::TCustomRichEdit*)> c(
      "O registro de boletos no PlugBoleto");
  return c;
}

// Origin comes before mode; both are strings, so the compiler does not catch a swap.
TContrato<void(platform::db::TDataSet&, const std::string&, const std::string&)>& PdfBoletosServico() {
  static TContrato<void(platform::db::TDataSet&, const std::string&, const std::string&)> c(
      "O PDF dos boletos do PlugBoleto");
  return c;
}

TContrato<void(platform::db::TDataSet&, const std::string&)>& ImpressaoBoletosServico() {
  static TContrato<void(platform::db::TDataSet&, const std::string&)> c("A impressão de boletos do PlugBoleto");
  return c;
}

// The caller owns the returned checkout and destroys it through the base class's virtual
// destructor.
TContrato<std::unique_ptr<TCheckoutCartao>()>& CheckoutCartao() {
  static TContrato<std::unique_ptr<TCheckoutCartao>()> c("A integração de vendas com cartão");
  return c;
}

// Codigo starts at -1, so a result returned without being filled in counts as a failure.
TContrato<TRetornoViagemMonitoramento(double, double, bool)>& EnvioViagemMonitoramento() {
  static TContrato<TRetornoViagemMonitoramento(double, double, bool)> c("O monitoramento de viagem");
  return c;
}

// The manifest travels as text here, while the sending contract takes it as a double.
TContrato<TRetornoViagemMonitoramento(int, const std::string&, const std::string&, double, bool)>&
CancelamentoViagemMonitoramento() {
  static TContrato<TRetornoViagemMonitoramento(int, const std::string&, const std::string&, double, bool)> c(
      "O cancelamento das viagens monitoradas");
  return c;
}

// With no return value, a failure reaches the caller only as an exception.
TContrato<void(double, double, bool)>& EnvioRastreabilidadeRomaneio() {
  static TContrato<void(double, double, bool)> c("A rastreabilidade Safe Trace");
  return c;
}

TContrato<void(platform::vcl::TComponent*)>& DocumentosModeloCTe() {
  static TContrato<void(platform::vcl::TComponent*)> c("A impressão de documentos do CT-e");
  return c;
}

// The manifests go as one string because the template receives them in a single string parameter.
TContrato<void(platform::vcl::TComponent*, int, const std::string&)>& ImprimeDocumentoRomaneios() {
  static TContrato<void(platform::vcl::TComponent*, int, const std::string&)> c("A impressão de modelos de documento");
  return c;
}

}  // namespace core
