// BoletoExt.cpp - the component's factory and our stand-in: a page per
// document, its properties in a fixed order (BoletoExt.h).
#include "banking/boleto/BoletoExt.h"

#include "core/RotinasArquivo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/os/Paths.h"
#include "platform/print/ppReport.h"

#include <map>
#include <vector>

namespace banking {

using platform::Variant;

// Defined here, not in the header, so the class's virtual table has one home in this source file.
TBoletoExt::~TBoletoExt() = default;

namespace {

using Propriedades = std::map<std::string, Variant>;

/// What one page shows: a caption and the property it reads.
struct Linha {
  const char* rotulo;
  const char* caminho;
};

// The row order is the order on the page. Each path must equal the one passed to Conta, or its
// line is left out without an error.
constexpr Linha kConta[] = {{"Agência", "CodigoAgencia"},
                            {"Conta corrente", "NumeroContaCorrente"},
                            {"Código do cedente", "CodigoCedente"}};
// Paths are compared with upper and lower case distinct, so each must be spelled just as the
// caller sets it.
constexpr Linha kDocumento[] = {
    {"Número do documento", "NumeroDocumento"}, {"Nosso número", "NossoNumero"},
    {"Sacado", "NomeSacado"},                   {"CPF", "CPFSacado"},
    {"CNPJ", "CNPJSacado"},                     {"Endereço", "EnderecoSacado"},
    {"Bairro", "BairroSacado"},                 {"Cidade", "CidadeSacado"},
    {"Estado", "EstadoSacado"},                 {"CEP", "CepSacado"},
    {"Data do documento", "DataDocumento"},     {"Vencimento", "DataVencimento"},
    {"Valor do documento", "ValorDocumento"},   {"Desconto", "ValorDesconto"},
    {"Juros por dia", "ValorJurosDiaAtraso"},   {"Juros por dia (%)", "PercentualJurosDiaAtraso"},
    {"Multa", "valorMultaAtraso"},              {"Multa (%)", "PercentualMultaAtraso"},
    {"Instruções", "PadroesBoleto/InstrucoesCaixa"}};

// Keeps the properties in maps until printing: one for the account, shared by all pages, and one
// per document. Setting a path again replaces its value.
class BoletoExtLocal final : public TBoletoExt {
 public:
  void Conta(const std::string& caminho, const Variant& valor) override { m_conta[caminho] = valor; }
  void LimpaDocumentos() override { m_documentos.clear(); }
  void NovoDocumento() override { m_documentos.emplace_back(); }
  void Documento(const std::string& caminho, const Variant& valor) override {
    // back() on an empty vector is undefined, so a property set before the first NovoDocumento
    // throws instead.
    if (m_documentos.empty()) throw platform::Exception("BoletoExt: nenhum documento de cobrança incluído");
    m_documentos.back()[caminho] = valor;
  }
  int MascaraNossoNumero() const override { return 11; }

  // Makes a separate report and PDF for each document. The documents are kept afterwards, so a
  // second call prints them again unless LimpaDocumentos comes between.
  void ImprimeBoletosSemPreview() override {
    for (std::size_t n = 0; n < m_documentos.size(); ++n) {
      platform::print::TppReport relatorio;
      relatorio.Title = "Boleto de Cobrança";
      auto* banda = new platform::print::TppTitleBand(&relatorio);
      banda->SetReport(&relatorio);
      banda->Height = 900;
      auto* texto = new platform::print::TppMemo(&relatorio);
      texto->SetBand(banda);
      texto->Width = 700;
      texto->Height = 880;
      texto->Lines.Add("Boleto de Cobrança");
      for (const Linha& l : kConta) acrescenta(*texto, l, m_conta);
      for (const Linha& l : kDocumento) acrescenta(*texto, l, m_documentos[n]);
      // Names are numbered from 1, so the first is BoletoExt1.pdf; a later call uses the same
      // names again.
      const std::string pdf = platform::os::JoinPath(platform::os::PrivateTempDir(),
                                                     "BoletoExt" + std::to_string(n + 1) + ".pdf");
      relatorio.DeviceType = "PDFFile";
      relatorio.ShowPrintDialog = false;
      relatorio.TextFileName = pdf;
      relatorio.Print();
      // Must follow Print, which produces the PDF handed over here.
      core::ImprimeArquivo(pdf);
    }
  }

 private:
  static void acrescenta(platform::print::TppMemo& texto, const Linha& l, const Propriedades& p) {
    const auto it = p.find(l.caminho);
    // A property not set, or set to an empty Variant, gives no line, so a payer with only a CPF
    // shows no CNPJ caption.
    if (it == p.end() || it->second.IsClear()) return;
    texto.Lines.Add(std::string(l.rotulo) + ": " + it->second.AsString());
  }
  Propriedades m_conta;
  std::vector<Propriedades> m_documentos;
};

TFabricaBoletoExt& fabrica() {
  static TFabricaBoletoExt f;
  return f;
}

}  // namespace

std::unique_ptr<TBoletoExt> CriaBoletoExt() {
  // The first call gets the stored function and the second runs it.
  if (fabrica()) return fabrica()();
  return std::make_unique<BoletoExtLocal>();
}

TFabricaBoletoExt InstalaFabricaBoletoExt(TFabricaBoletoExt nova) {
  // A moved-from std::function has an unspecified value, so the new one must be assigned before
  // the next use. Passing the returned one back restores the earlier state, even if it was empty.
  TFabricaBoletoExt anterior = std::move(fabrica());
  fabrica() = std::move(nova);
  return anterior;
}

}  // namespace banking
