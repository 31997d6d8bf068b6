// blBoletoSaida.cpp - a title's boleto on the screen, the printer, a PDF, a picture.
//
// The form follows the payee's bank: 399 without registration prints on
// TBoletoSemRegistro, 104 on TBoleto104, 021 on TBoleto021, every other
// bank on TBoleto. Each call makes its own form, fills it and frees it,
// also when filling or output fails (the failure goes on to the caller).
//
// GerarPDF writes "Tit" + nosso número + document number + the digits of
// the current date and time + ".pdf" into the user's private temporary
// folder (0700). The name is made a plain file name first (the characters a
// file name cannot hold become "-"), and the file is written beside its
// name and renamed over it, so a link planted under the name is replaced,
// never followed. Two calls in one second for one title write one file.
#include "banking/blBoleto021.h"
#include "banking/blBoleto104.h"
#include "banking/blBoleto5.h"
#include "banking/blBoleto5SemRegistro.h"
#include "banking/blCobranca.h"

#include "core/utils/Texto.h"
#include "platform/SysUtils.h"
#include "platform/os/Paths.h"
#include "platform/print/Devices.h"
#include "platform/print/Render.h"

namespace banking {

using platform::print::TMonoPicture;

std::unique_ptr<TFormBoleto> TblTitulo::CriarBoleto() {
  const std::string& banco = Cedente.ContaBancaria.Banco.Codigo();
  if (banco == "399" && CobrancaRegistrada == 0) {
    auto f = std::make_unique<TBoletoSemRegistro>();
    PrepararBoletoSemRegistro(*f);
    return f;
  }
  if (banco == "104") {
    auto f = std::make_unique<TBoleto104>();
    PrepararBoleto104(*f);
    return f;
  }
  if (banco == "021") {
    auto f = std::make_unique<TBoleto021>();
    PrepararBoleto021(*f);
    return f;
  }
  auto f = std::make_unique<TBoleto>();
  PrepararBoleto(*f);
  return f;
}

void TblTitulo::Visualizar() { CriarBoleto()->Preview(); }

void TblTitulo::Imprimir() { CriarBoleto()->Print(); }

namespace {

/// The first of the spooler's printers whose name holds "PDF" becomes the
/// report's; without one the report keeps its printer.
void selecionarImpressoraPDF(TFormBoleto& form) {
  for (const std::string& nome : platform::print::Printers())
    if (platform::UpperCase(nome).find("PDF") != std::string::npos) {
      if (form.PrinterName != nome) form.PrinterName = nome;
      return;
    }
}

/// The report's pages into the file, each PDF page the size of its page.
void exportarRelatorioPDF(TFormBoleto& form, const std::string& caminho, const std::string& origem) {
  if (origem != "A") selecionarImpressoraPDF(form);
  form.Prepare();
  platform::print::SavePDF(*form.Document(), caminho);
}

}  // namespace

std::string TblTitulo::GerarPDF(const std::string& Operacao, const std::string& OrigemGeracao,
                                platform::TStringList& MensagemInstrucao) {
  const auto& fs = platform::FormatSettings();
  std::string digitos;
  for (char c : platform::FormatDateTime(fs.ShortDateFormat + fs.LongTimeFormat, platform::Now()))
    if (c >= '0' && c <= '9') digitos += c;
  const std::string nome = core::NomeArquivoValido("Tit" + NossoNumero + NumeroDocumento + digitos + ".pdf");
  if (!platform::os::IsPlainFileName(nome))
    throw EBoletoError("Nome de arquivo inválido para o boleto: " + nome);
  std::unique_ptr<TFormBoleto> form = CriarBoleto();
  const std::string caminho = platform::os::JoinPath(platform::os::PrivateTempDir(), nome);
  MensagemInstrucao.Clear();
  if (const auto* memo = form->Texto("txtInstrucoes")) MensagemInstrucao.AddStrings(memo->Lines);
  exportarRelatorioPDF(*form, caminho, OrigemGeracao);
  if (!Operacao.empty() && Operacao[0] == 'I') form->Print();
  else if (!Operacao.empty() && Operacao[0] == 'V') form->Preview();
  return caminho;
}

std::unique_ptr<TMonoPicture> TblTitulo::ImagemBoleto() {
  TBoleto form;
  PrepararBoleto(form);
  form.Prepare();
  return std::make_unique<TMonoPicture>(platform::print::RenderMonochrome(*form.Document(), 0));
}

std::unique_ptr<TMonoPicture> TblTitulo::ImagemFichaCompensacao() {
  const std::unique_ptr<TMonoPicture> boleto = ImagemBoleto();
  const int w = boleto->Width(), h = boleto->Height();
  return std::make_unique<TMonoPicture>(boleto->Stretched(35, 720, 762, h, w, std::max(0, h - 719)));
}

}  // namespace banking
