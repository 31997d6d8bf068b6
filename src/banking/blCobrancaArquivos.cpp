// blCobrancaArquivos.cpp - remittance, return and report of a collection.
//
// A collection serves one file at a time:
//
//   1. GerarRemessa: the bank of the first title writes the records into a
//      line list; the list goes to NomeArquivo through a temporary file and a
//      rename, so the name holds the old file or the whole new one.
//   2. LerRetorno: the first line's length tells the layout (240 or 400) and
//      where the bank code is; the bank reads the lines and hands over the
//      titles, number and date only when the whole file was read.
//   3. GerarRelatorio: text lines of the file and each title, in list order.
//
// Bank classes are found by name, as everywhere in the boleto code; a bank
// without files answers with its own message or false (BancoBase.h).
#include "banking/blCobrancaArquivos.h"

#include <filesystem>
#include <system_error>

#include "banking/BancoBase.h"
#include "banking/Cnab.h"
#include "banking/Digitos.h"
#include "platform/os/AtomicFile.h"

namespace banking {

namespace {

using O = TTipoOcorrencia;

// The bank class serving a file method, or the message for the user.
const ClasseBanco& classeDosArquivos(const std::string& banco, MetodoBanco metodo,
                                     std::string_view semMetodo) {
  // The result tests false when no class serves the method, and its message then becomes the
  // exception text, so callers need no check of their own. The reference returned is to what
  // r.classe points at, not to r, which ends here.
  const ClasseBancoResultado r = ClasseBancoPara(
      banco, metodo, "Processamento de arquivos remessa / retorno para o banco %s não está disponível",
      semMetodo);
  if (!r) throw EBoletoError(r.mensagem);
  return *r.classe;
}

// ---- report ----------------------------------------------------------------------

// Masks of the report, with one digit slot per digit: eleven for a CPF,
// fourteen for a CNPJ, eight for a postcode.
constexpr std::string_view kMascaraCPF = "!###\\.###\\.###\\-##;0; ";
// The backslashes are doubled for C++ only; the mask itself holds one before each literal
// character. The slots 2+3+3+4+2 make the fourteen digits.
constexpr std::string_view kMascaraCNPJ = "!##\\.###\\.###\\/####\\-##;0; ";
constexpr std::string_view kMascaraCEP = "#####\\-###;0; ";

// Pairs a kind of occurrence with its report text. texto points at a string literal, so nothing
// here owns or frees memory.
struct TextoOcorrencia {
  O tipo;
  const char* texto;
};
// Searched from the top by textoOcorrencia, so the order of rows matters only if a kind were
// listed twice: the first would win. A kind without a row gets the fallback text there.
constexpr TextoOcorrencia kTextosOcorrencia[] = {
    {O::toRemessaRegistrar, "Registrar o título no banco"},
    {O::toRemessaBaixar, "Baixar o título no banco"},
    {O::toRemessaDebitarEmConta, "Debitar em conta"},
    {O::toRemessaConcederAbatimento, "Conceder abatimento"},
    {O::toRemessaCancelarAbatimento, "Cancelar abatimento"},
    {O::toRemessaConcederDesconto, "Conceder desconto"},
    {O::toRemessaCancelarDesconto, "Cancelar desconto"},
    {O::toRemessaAlterarVencimento, "Alterar vencimento"},
    {O::toRemessaProtestar, "Protestar o título"},
    {O::toRemessaCancelarInstrucaoProtesto, "Cancelar instrução de protesto"},
    {O::toRemessaDispensarJuros, "Dispensar juros"},
    {O::toRemessaAlterarNomeEnderecoSacado, "Alterar nome e endereço do sacado"},
    {O::toRemessaOutrasOcorrencias, "Outras ocorrências de remessa"},
    {O::toRetornoRegistroConfirmado, "Registro do título foi confirmado"},
    {O::toRetornoRegistroRecusado, "Registro do título foi recusado"},
    {O::toRetornoComandoRecusado, "Comando recusado"},
    {O::toRetornoLiquidado, "O título foi liquidado"},
    {O::toRetornoBaixado, "O título foi baixado"},
    {O::toRetornoRecebimentoInstrucaoBaixar, "Recebimento de instrução para baixar título"},
    {O::toRetornoBaixaOuLiquidacaoEstornada, "Baixa / liquidação estornada"},
    {O::toRetornoTituloEmSer, "Título em ser"},
    {O::toRetornoRecebimentoInstrucaoConcederAbatimento,
     "Recebimento de instrução para conceder abatimento"},
    {O::toRetornoAbatimentoConcedido, "Abatimento concedido"},
    {O::toRetornoRecebimentoInstrucaoCancelarAbatimento,
     "Recebimento de instrução para cancelar abatimento"},
    {O::toRetornoAbatimentoCancelado, "Abatimento cancelado"},
    {O::toRetornoRecebimentoInstrucaoConcederDesconto,
     "Recebimento de instrução para conceder desconto"},
    {O::toRetornoDescontoConcedido, "Desconto concedido"},
    {O::toRetornoRecebimentoInstrucaoCancelarDesconto,
     "Recebimento de instrução para cancelar desconto"},
    {O::toRetornoDescontoCancelado, "Desconto cancelado"},
    {O::toRetornoRecebimentoInstrucaoAlterarDados, "Recebimento de instrução para alterar dados"},
    {O::toRetornoDadosAlterados, "Dados alterados"},
    {O::toRetornoRecebimentoInstrucaoAlterarVencimento,
     "Recebimento de instrução para alterar vencimento"},
    {O::toRetornoVencimentoAlterado, "Vencimento alterado"},
    {O::toRetornoRecebimentoInstrucaoProtestar, "Recebimento de instrução para protestar título"},
    {O::toRetornoProtestado, "Título protestado"},
    {O::toRetornoRecebimentoInstrucaoSustarProtesto,
     "Recebimento de instrução para sustar protesto"},
    {O::toRetornoProtestoSustado, "Protesto sustado"},
    {O::toRetornoDebitoEmConta, "Debitado em conta"},
    {O::toRetornoRecebimentoInstrucaoAlterarNomeSacado,
     "Recebimento de instrução para alterar nome do sacado"},
    {O::toRetornoNomeSacadoAlterado, "Nome do sacado alterado"},
    {O::toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
     "Recebimento instrução para alterar endereço do sacado"},
    {O::toRetornoEnderecoSacadoAlterado, "Endereço do sacado alterado"},
    {O::toRetornoEncaminhadoACartorio, "Título encaminhado para cartório"},
    {O::toRetornoRetiradoDeCartorio, "Título retirado do cartório"},
    {O::toRetornoRecebimentoInstrucaoDispensarJuros, "Recebimento de instrucão para dispensar juros"},
    {O::toRetornoJurosDispensados, "Juros dispensados"},
    {O::toRetornoManutencaoTituloVencido, "Manutenção de título vencido"},
    {O::toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
     "Recebimento de instrução para alterar tipo de cobrança"},
    {O::toRetornoTipoCobrancaAlterado, "Tipo de cobrança alterado"},
    {O::toRetornoDespesasProtesto, "Despesas com protesto"},
    {O::toRetornoDespesasSustacaoProtesto, "Despesas com sustação de protesto"},
    {O::toRetornoProtestoOuSustacaoEstornado, "Protesto ou sustação estornado"},
    {O::toRetornoDebitoTarifas, "Débito de tarifas"},
    {O::toRetornoOutrasOcorrencias, "Outra ocorrência de retorno"},
};

// Linear search; the pointer returned is to a literal and stays valid for the whole run. Since
// this is no switch, the compiler won't warn when a new kind lacks a row.
const char* textoOcorrencia(O tipo) {
  for (const TextoOcorrencia& t : kTextosOcorrencia)
    if (t.tipo == tipo) return t.texto;
  return "Outra ocorrência não identificada";
}

// A field holding only blanks counts as empty, so padded values from fixed-width records don't
// produce report lines.
bool emBranco(std::string_view s) { return platform::Trim(s).empty(); }

// The format groups thousands and keeps at least one digit before the decimal separator and two
// after it, so a zero amount still prints in full.
std::string valor(platform::Currency v) {
  return platform::FormatFloat("#,##0.00", v.ToLongDouble());
}

// The switch has no default, which lets the compiler warn when a new layout is left out.
std::string layoutTexto(TLayoutArquivo l) {
  switch (l) {
    case TLayoutArquivo::laCNAB240: return "CNAB240";
    case TLayoutArquivo::laCNAB400: return "CNAB400";
    case TLayoutArquivo::laOutro: return "Outro";
  }
  // Reached only by a value outside the enumerators, and keeps every path returning a string.
  return "Outro";
}

std::string movimentoTexto(TTipoMovimento m) {
  switch (m) {
    case TTipoMovimento::tmRemessa: return "Remessa";
    case TTipoMovimento::tmRetorno: return "Retorno";
    case TTipoMovimento::tmRemessaTeste: return "Remessa - Teste";
    case TTipoMovimento::tmRetornoTeste: return "Retorno - Teste";
    case TTipoMovimento::tmOutro: return "Outro";
  }
  return "Outro";
}

// Shared by the payee and payer sections of linhasTitulo. The name line depends on the kind of
// registration; the address and bank lines are added only when there is something to show.
void linhasPessoa(const TblPessoa& p, platform::TStringList& rel) {
  switch (p.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
      rel.Add(" Nome / CPF      : " + p.Nome + " / " + FormatarMascara(kMascaraCPF, p.NumeroCPFCGC));
      break;
    case TTipoInscricao::tiPessoaJuridica:
      rel.Add(" Nome / CNPJ     : " + p.Nome + " / " + FormatarMascara(kMascaraCNPJ, p.NumeroCPFCGC));
      break;
    case TTipoInscricao::tiOutro:
      // The number is printed as it stands, because neither the CPF nor the CNPJ mask applies to
      // this kind.
      rel.Add(" Nome / Inscrição: " + p.Nome + " / " + p.NumeroCPFCGC);
      break;
  }
  const TblEndereco& e = p.Endereco;
  // The fields are joined just for the test: a single filled one is enough to print the line, and
  // the blank ones then leave their separators behind.
  if (!emBranco(e.Rua + e.Numero + e.Complemento + e.Bairro + e.Cidade + e.Estado + e.CEP))
    rel.Add(" Endereço        : " + e.Rua + " " + e.Numero + " " + e.Complemento + " - " + e.Bairro +
            " - " + e.Cidade + " - " + e.Estado + " - " + FormatarMascara(kMascaraCEP, e.CEP));
  const TblContaBancaria& c = p.ContaBancaria;
  // A person without a bank code gets no line, and Digito and Nome are then not asked of the bank
  // at all.
  if (!c.Banco.Codigo().empty())
    rel.Add(" Banco/Ag./Conta : " + c.Banco.Codigo() + "-" + c.Banco.Digito() + " - " +
            c.Banco.Nome() + " / " + platform::Trim(c.CodigoAgencia) + " / " +
            platform::Trim(c.NumeroConta) + "-" + platform::Trim(c.DigitoConta));
}

// Adds one title's block. Texts appear when not blank, dates when not 0 and optional amounts when
// above zero; the occurrence, the document value and the two person headings appear for every
// title.
void linhasTitulo(const TblTitulo& t, platform::TStringList& rel) {
  using platform::DateToStr;
  // A default-made Currency serves as the zero for the comparisons below. They are strict, so a
  // negative amount gets no line of its own either.
  const platform::Currency zero;
  rel.Add("");
  rel.Add(std::string("Tipo ocorrência  : ") + textoOcorrencia(t.TipoOcorrencia));
  if (!emBranco(t.MotivoRejeicaoComando)) rel.Add("Motivo rejeição  : " + t.MotivoRejeicaoComando);
  if (!emBranco(t.SeuNumero)) rel.Add("Seu número       : " + t.SeuNumero);
  if (!emBranco(t.NossoNumero)) {
    std::string nn = "Nosso número     : " + t.NossoNumero;
    // The check digit is calculated by the title and appended only when the account's flag is
    // exactly 1; with another value the number stands alone.
    if (t.Cedente.ContaBancaria.ImprimirDigitoBoleto == 1) nn += "-" + t.CalcularDigitoNossoNumero();
    rel.Add(std::move(nn));
  }
  if (!emBranco(t.Carteira)) rel.Add("Carteira         : " + t.Carteira);
  if (!emBranco(t.NumeroDocumento)) rel.Add("Número documento : " + t.NumeroDocumento);
  if (t.DataDocumento != 0) rel.Add("Data documento   : " + DateToStr(t.DataDocumento));
  if (t.DataVencimento != 0) rel.Add("Data vencimento  : " + DateToStr(t.DataVencimento));
  if (t.DataOcorrencia != 0) rel.Add("Data ocorrência  : " + DateToStr(t.DataOcorrencia));
  if (t.DataCredito != 0) rel.Add("Data crédito     : " + DateToStr(t.DataCredito));
  rel.Add("Valor documento  : " + valor(t.ValorDocumento));
  if (t.ValorDespesaCobranca > zero) rel.Add("Despesa cobrança : " + valor(t.ValorDespesaCobranca));
  if (t.DataAbatimento != 0) rel.Add("Abatimento até   : " + DateToStr(t.DataAbatimento));
  if (t.ValorAbatimento > zero) rel.Add("Valor abatimento : " + valor(t.ValorAbatimento));
  if (t.ValorDesconto > zero) {
    // The date decides how the discount is read. With one, 5.00 is shown as an amount per day
    // after a line with the limit date; without one, the same 5.00 is a single flat discount.
    if (t.DataDesconto != 0) {
      rel.Add("Desconto até     : " + DateToStr(t.DataDesconto));
      rel.Add("Vr. desconto/dia : " + valor(t.ValorDesconto));
    } else {
      rel.Add("Valor desconto   : " + valor(t.ValorDesconto));
    }
  }
  if (t.ValorMoraJuros > zero) {
    // Same choice as for the discount: a start date makes the amount a daily rate, no date makes
    // it one total.
    if (t.DataMoraJuros != 0) {
      rel.Add("Juros a partir de: " + DateToStr(t.DataMoraJuros));
      rel.Add("Valor juros/dia  : " + valor(t.ValorMoraJuros));
    } else {
      rel.Add("Valor mora/juros : " + valor(t.ValorMoraJuros));
    }
  }
  if (t.ValorOutrosCreditos > zero) rel.Add("Outros acréscimos: " + valor(t.ValorOutrosCreditos));
  if (t.ValorIOF > zero) rel.Add("Valor IOF        : " + valor(t.ValorIOF));
  // The credit is calculated, not read from a field, and shown only with a credit date. A document
  // of 100.00 with 2.00 of collection cost, 10.00 of discount and 1.00 of interest gives 100 - 2 -
  // 10 + 1 = 89.00.
  if (t.DataCredito != 0)
    rel.Add("Valor do crédito : " +
            valor(t.ValorDocumento - t.ValorDespesaCobranca - t.ValorAbatimento - t.ValorDesconto +
                  t.ValorMoraJuros + t.ValorOutrosCreditos - t.ValorOutrasDespesas));
  if (t.DataProtesto != 0) rel.Add("Protestar em     : " + DateToStr(t.DataProtesto));
  if (t.DataBaixa != 0) rel.Add("Baixar em        : " + DateToStr(t.DataBaixa));
  rel.Add("CEDENTE");
  linhasPessoa(t.Cedente, rel);
  // Code and digit are tested together, so either one alone prints the line, with the dash still
  // in place.
  if (!emBranco(t.Cedente.CodigoCedente + t.Cedente.DigitoCodigoCedente))
    rel.Add(" Código cedente  : " + platform::Trim(t.Cedente.CodigoCedente) + "-" +
            platform::Trim(t.Cedente.DigitoCodigoCedente));
  rel.Add("SACADO");
  linhasPessoa(t.Sacado, rel);
  // Text() joins the instructions, so they go in as one list item and not as one item per
  // instruction.
  if (!emBranco(t.Instrucoes.Text())) {
    rel.Add("<INSTRUÇÕES>     :");
    rel.Add(t.Instrucoes.Text());
  }
  rel.Add("");
  // The rule closes each title's block, as wide as the rules around the file's header in
  // GerarRelatorio.
  rel.Add(std::string(80, '-'));
}

}  // namespace

bool TblCobranca::GerarRemessa() {
  // Must come first, because the bank is taken from title 0 below.
  if (Titulos.Count() == 0)
    throw EBoletoError(
        "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
  // A test remittance stays a test; other kinds, including the default tmRetorno, become
  // tmRemessa. This is done before the writer gets the collection, and it stays changed when a
  // later step fails.
  if (TipoMovimento != TTipoMovimento::tmRemessa && TipoMovimento != TTipoMovimento::tmRemessaTeste)
    TipoMovimento = TTipoMovimento::tmRemessa;

  // Only the first title chooses the bank; the others aren't compared here. The code is brought to
  // three characters, with zero as filler, for the lookup by name.
  const std::string banco =
      FormatarCampo(Titulos.GetItem(0)->Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
  const ClasseBanco& classe = classeDosArquivos(
      banco, MetodoBanco::GerarRemessa, "A geração de arquivo remessa para o banco %s não está disponível");

  // The records are gathered in memory first, so a bank that returns false or throws leaves the
  // file at NomeArquivo untouched.
  platform::TStringList remessa;
  // The object made by cria() is a temporary that lives until the end of this condition, long
  // enough for the whole call.
  if (!classe.cria()->GerarRemessa(*this, remessa)) return false;
  // A failed save becomes an exception, so a false result from this method means that the bank's
  // writer gave false.
  if (const platform::os::SaveResult r = platform::os::SaveLinesAtomically(remessa, NomeArquivo); !r)
    throw EBoletoError("Não foi possível gravar o arquivo remessa: " + r.error);
  return true;
}

bool TblCobranca::LerRetorno() {
  std::error_code ec;
  // The error_code form doesn't throw a filesystem error; a path that can't be examined is
  // reported as not found.
  if (!std::filesystem::exists(NomeArquivo, ec))
    throw EBoletoError("O arquivo " + NomeArquivo + " não foi localizado");
  platform::TStringList linhas;
  // A folder also exists, so the kind is checked before loading. The load is tried only on a
  // regular file.
  if (!std::filesystem::is_regular_file(NomeArquivo, ec) || !linhas.LoadFromFile(NomeArquivo))
    throw EBoletoError("O arquivo " + NomeArquivo + " não pôde ser lido");
  // Leaves before any member is changed, LayoutArquivo included, and also guarantees that the
  // first line read below exists.
  if (linhas.Count() < 3) return false;

  const cnab::Leitura primeira(linhas[0], 1);
  std::string banco;
  // The length must match exactly: a first line of 241 characters, say with one trailing blank,
  // goes to the default branch.
  switch (linhas[0].size()) {
    case 240:
      LayoutArquivo = TLayoutArquivo::laCNAB240;
      // Positions count from 1. In CNAB240 the header has 1 here for a remittance and 2 for a
      // return, so a remittance file is refused. The layout is set before this check so that it
      // tells what was seen even when it throws.
      if (primeira.Em(143) != '2')
        throw EBoletoError(NomeArquivo +
                           " não é um arquivo de retorno de cobrança com layout CNAB240");
      banco = primeira.Texto(1, 3);
      break;
    case 400:
      LayoutArquivo = TLayoutArquivo::laCNAB400;
      // The literal covers positions 1 to 19 of the header: record type, return code, the word
      // RETORNO, service 01 and its name. The bank code follows at 77 to 79.
      if (!primeira.Igual(1, "02RETORNO01COBRANCA"))
        throw EBoletoError(NomeArquivo +
                           " não é um arquivo de retorno de cobrança com layout CNAB400");
      banco = primeira.Texto(77, 79);
      break;
    default:
      LayoutArquivo = TLayoutArquivo::laOutro;
      throw EBoletoError(NomeArquivo +
                         " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400");
  }

  // The bank comes from the file's own header, so Titulos may be empty before reading.
  const ClasseBanco& classe = classeDosArquivos(
      banco, MetodoBanco::LerRetorno, "O processamento de arquivo retorno do banco %s não está disponível");
  if (!classe.cria()->LerRetorno(*this, linhas)) return false;
  // Set only after the bank accepted the file. A collection marked tmRetornoTeste becomes
  // tmRetorno too.
  TipoMovimento = TTipoMovimento::tmRetorno;
  return true;
}

// Changes nothing in the collection and returns a new list. With no titles the result is just the
// header between its two rules.
platform::TStringList TblCobranca::GerarRelatorio() const {
  platform::TStringList rel;
  rel.Add(std::string(80, '='));
  rel.Add("");
  rel.Add("Nome do arquivo  : " + NomeArquivo);
  rel.Add("Número do arquivo: " + platform::IntToStr(NumeroArquivo));
  rel.Add("Data do arquivo  : " + platform::DateTimeToStr(DataArquivo));
  rel.Add("Layout do arquivo: " + layoutTexto(LayoutArquivo));
  rel.Add("Tipo de movimento: " + movimentoTexto(TipoMovimento));
  rel.Add("");
  rel.Add(std::string(80, '='));
  for (int i = 0; i < Titulos.Count(); ++i) linhasTitulo(*Titulos.GetItem(i), rel);
  return rel;
}

}  // namespace banking
