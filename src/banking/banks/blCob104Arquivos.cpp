// blCob104Arquivos.cpp - CNAB 240 and CNAB 400 remittance and return files of
// bank 104, Caixa Econômica Federal.
//
// CNAB 240 remittance, 240 characters a record, the record type at 8:
//
//   RECORD         TYPE  LINES
//   file header    "0"   1
//   batch header   "1"   1 (batch 0001, service "R01")
//   segment P      "3"   per title: bank and money; number in batch 2i + 1
//   segment Q      "3"   per title: the payer;       number in batch 2i + 2
//   batch trailer  "5"   1, counting the lines before it (2 + 2n)
//   file trailer   "9"   1, counting every line (2n + 4)
//
// The number in the batch has five digits, so one file holds at most 49,999
// titles; more are refused rather than numbered twice.
//
// CNAB 400 remittance: header "0", one detail "1" per title (sequence index
// + 2 in 395–400), trailer "9" as bank 341's.
//
// Returns: CNAB 240 file header, batch header "T01", detail segments T
// (each starting a title) and U (completing it; other segments are
// skipped), batch trailer, file trailer. CNAB 400: header, details "1",
// trailer "9". The layout is chosen by the length of the first line.
#include "banking/BancoBase.h"
#include "banking/Cnab.h"
#include "banking/Digitos.h"
#include "banking/blCobrancaArquivos.h"

namespace banking::cnab {

namespace {

using F = FormatoData;
using O = TTipoOcorrencia;

// Used to check titles and returns, to look up the bank class and in messages. The CNAB 240
// records write "104" as a literal of their own, so a change here does not reach them.
constexpr std::string_view kBanco = "104";
// The last title allowed has index 49,998, so its segments are numbered 99,997 and 99,998. One
// more title would need 100,000 for its segment Q, which is six digits in a five-digit field.
constexpr std::size_t kMaiorLote = 49'999;

// ---- codes ------------------------------------------------------------------------

const char* inscricao240(TTipoInscricao t, const char* outro) {
  // The caller chooses the code for tiOutro because it depends on the record: the two headers pass
  // "3" for the payee, segment Q passes "9" for the payer. A value outside the enumeration gets
  // the same code.
  switch (t) {
    case TTipoInscricao::tiPessoaFisica: return "1";
    case TTipoInscricao::tiPessoaJuridica: return "2";
    case TTipoInscricao::tiOutro: return outro;
  }
  return outro;
}

// Dispensing interest and changing the payer's name and address share "31".
constexpr CodigoOcorrencia kMovimentos[] = {
    {O::toRemessaRegistrar, "01"},          {O::toRemessaBaixar, "02"},
    {O::toRemessaConcederAbatimento, "04"}, {O::toRemessaCancelarAbatimento, "05"},
    {O::toRemessaAlterarVencimento, "06"},  {O::toRemessaConcederDesconto, "07"},
    {O::toRemessaCancelarDesconto, "08"},   {O::toRemessaProtestar, "09"},
    {O::toRemessaCancelarInstrucaoProtesto, "10"}, {O::toRemessaDispensarJuros, "31"},
    {O::toRemessaAlterarNomeEnderecoSacado, "31"},
};

// Returns both characters of positions 61–62 of segment P. An unknown value has no code to fall
// back on, so it stops the remittance with an error that identifies the title.
const char* emissao(const TblTitulo& t) {
  switch (t.EmissaoBoleto) {
    case TEmissaoBoleto::ebBancoEmite: return "11";
    case TEmissaoBoleto::ebClienteEmite: return "22";
    case TEmissaoBoleto::ebBancoReemite: return "41";
    case TEmissaoBoleto::ebBancoNaoReemite: return "52";
  }
  throw EBoletoError("Identificação inválida de emissão de boleto em remessa" +
                     IdentificacaoTitulo(t));
}

// The kinds that share "99" are the same ones that print as an empty string on the slip. Unlike
// emissao, this function has a code for everything, so it does not throw.
const char* especie240(TEspecieDocumento e) {
  using E = TEspecieDocumento;
  switch (e) {
    case E::edApoliceSeguro: return "20";
    case E::edCheque: return "01";
    case E::edDuplicataMercantil: return "02";
    case E::edDuplicataMercantialIndicacao: return "03";
    case E::edDuplicataRural: return "06";
    case E::edDuplicataServico: return "04";
    case E::edDuplicataServicoIndicacao: return "05";
    case E::edFatura: return "18";
    case E::edLetraCambio: return "07";
    case E::edMensalidadeEscolar: return "21";
    case E::edNotaCreditoComercial: return "08";
    case E::edNotaCreditoExportacao: return "09";
    case E::edNotaCreditoIndustrial: return "10";
    case E::edNotaCreditoRural: return "11";
    case E::edNotaDebito: return "19";
    case E::edNotaPromissoria: return "12";
    case E::edNotaPromissoriaRural: return "13";
    case E::edNotaSeguro: return "16";
    case E::edParcelaConsorcio: return "22";
    case E::edRecibo: return "17";
    case E::edTriplicataMercantil: return "14";
    case E::edTriplicataServico: return "15";
    case E::edAluguel: case E::edContrato: case E::edContribuicaoConfederativa:
    case E::edCosseguros: case E::edDividaAtivaEstado: case E::edDividaAtivaMunicipio:
    case E::edDividaAtivaUniao: case E::edOutros: case E::edWarrant:
      return "99";
  }
  return "99";
}

// Return codes are a separate list from kMovimentos, even where the numbers agree: "06" sent asks
// for a new due date, while 6 received means the title was paid. A code not listed becomes
// toRetornoOutrasOcorrencias, so it does not stop the reading of the file.
O ocorrencia240(int codigo) {
  switch (codigo) {
    case 2: return O::toRetornoRegistroConfirmado;
    case 3: case 30: return O::toRetornoRegistroRecusado;
    case 6: case 17: return O::toRetornoLiquidado;
    case 9: return O::toRetornoBaixado;
    case 12: return O::toRetornoRecebimentoInstrucaoConcederAbatimento;
    case 13: return O::toRetornoRecebimentoInstrucaoCancelarAbatimento;
    case 14: return O::toRetornoRecebimentoInstrucaoAlterarVencimento;
    case 19: return O::toRetornoRecebimentoInstrucaoProtestar;
    case 20: return O::toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return O::toRetornoEncaminhadoACartorio;
    case 24: return O::toRetornoRetiradoDeCartorio;
    case 25: return O::toRetornoProtestado;
    case 26: return O::toRetornoComandoRecusado;
    case 27: return O::toRetornoRecebimentoInstrucaoAlterarDados;
    case 28: return O::toRetornoDebitoTarifas;
    case 36: return O::toRetornoRecebimentoInstrucaoConcederDesconto;
    case 37: return O::toRetornoRecebimentoInstrucaoCancelarDesconto;
    case 43: return O::toRetornoProtestoOuSustacaoEstornado;
    case 44: return O::toRetornoBaixaOuLiquidacaoEstornada;
    case 45: return O::toRetornoDadosAlterados;
    default: return O::toRetornoOutrasOcorrencias;
  }
}

// The CNAB 400 numbers differ from those of CNAB 240, so the two functions cannot be exchanged: 2
// confirms the registration there but is a write-off here, and 3 is a refusal there but a granted
// rebate here. Codes not listed are again kept as other occurrences.
O ocorrencia400(int codigo) {
  switch (codigo) {
    case 1: return O::toRetornoRegistroConfirmado;
    case 2: case 23: case 24: return O::toRetornoBaixado;
    case 3: return O::toRetornoAbatimentoConcedido;
    case 4: return O::toRetornoAbatimentoCancelado;
    case 5: return O::toRetornoVencimentoAlterado;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 30:
      return O::toRetornoDadosAlterados;
    case 20: return O::toRetornoTituloEmSer;
    case 21: case 22: return O::toRetornoLiquidado;
    case 25: return O::toRetornoProtestado;
    case 26: return O::toRetornoEncaminhadoACartorio;
    case 27: return O::toRetornoProtestoSustado;
    case 28: case 29: return O::toRetornoProtestoOuSustacaoEstornado;
    case 31: case 32: return O::toRetornoDebitoTarifas;
    case 33: return O::toRetornoBaixaOuLiquidacaoEstornada;
    case 99: return O::toRetornoRegistroRecusado;
    default: return O::toRetornoOutrasOcorrencias;
  }
}

std::string nomeBanco() { return NomeDoBanco(kBanco); }

/// Check digit of agency (5) and account (12) written after them.
std::string digitoAgenciaConta(const TblContaBancaria& c) {
  // The digit covers agency and account together, 5 + 12 = 17 characters, with the widths the
  // records use for them. If a width changes in the records it must change here too.
  return Modulo11(FormatarCampo(c.CodigoAgencia, 5, false, '0') +
                      FormatarCampo(c.NumeroConta, 12, false, '0'),
                  9);
}

/// Whole days from the due date to a later date.
std::int64_t diasApos(const TblTitulo& t, platform::TDateTime data) {
  // Trunc drops any part of a day: a due date of 10 March at midnight and a later date of 15 March
  // at 18:00 give 5. Segment P calls this only after testing that the date is later than the due
  // date, so the result is not negative.
  return platform::Trunc(data - t.DataVencimento);
}

// ---- CNAB 240 remittance -------------------------------------------------------------

std::string header240(const TblCobranca& c, const TblTitulo& t, const std::string& dv) {
  // Payee, agency and account come from the title passed in, which remessa240 makes the first of
  // the list; the header therefore speaks for the whole file on the strength of that one title.
  const TblCedente& ced = t.Cedente;
  const TblContaBancaria& conta = ced.ContaBancaria;
  // A test remittance differs only in the text at 192; the other fields are the same.
  const bool teste = c.TipoMovimento == TTipoMovimento::tmRemessaTeste;
  // Positions count from 1 and each field starts where the one before ends: 33 + 16 = 49, and the
  // last, 212 + 29, gives 241, one past the record. A changed width moves each field after it.
  Registro r(240);
  r.Literal(1, "104")
      .Literal(4, "0000")
      .Literal(8, "0")
      .Brancos(9, 9)
      .Literal(18, inscricao240(ced.TipoInscricao, "3"))
      .Z(19, 14, ced.NumeroCPFCGC)
      .Z(33, 16, ced.CodigoCedente)
      .Brancos(49, 4)
      .Z(53, 5, conta.CodigoAgencia)
      .Z(58, 1, conta.DigitoAgencia)
      .Z(59, 12, conta.NumeroConta)
      .Z(71, 1, conta.DigitoConta)
      .Z(72, 1, dv)
      .E(73, 30, ced.Nome)
      .E(103, 30, "CAIXA ECONOMICA FEDERAL")
      .Brancos(133, 10)
      .Literal(143, "1")
      .Data(144, F::ddmmyyyy, c.DataArquivo)
      .Data(152, F::hhmmss, c.DataArquivo)
      .Numero(158, 6, c.NumeroArquivo)
      .Literal(164, "030")
      .Zeros(167, 5)
      .Brancos(172, 20)
      .E(192, 20, teste ? "REMESSA-TESTE" : "")
      .Brancos(212, 29);
  // Linha is called on the record as an rvalue, so r counts as spent here and must not receive
  // further fields.
  return std::move(r).Linha();
}

std::string lote240(const TblCobranca& c, const TblTitulo& t, const std::string& dv) {
  // This record repeats the payee data of the file header, but the taxpayer number has 15
  // positions instead of 14. From the payee code to the name, each field thus sits one position
  // later than in header240: agency at 54 and not 53, the digit dv at 73 and not 72.
  const TblCedente& ced = t.Cedente;
  const TblContaBancaria& conta = ced.ContaBancaria;
  // The file number at 184 and the date at 192 are the positions retorno240 reads from the batch
  // header of a return.
  Registro r(240);
  r.Literal(1, "104")
      .Literal(4, "0001")
      .Literal(8, "1")
      .Literal(9, "R")
      .Literal(10, "01")
      .Literal(12, "00")
      .Literal(14, "020")
      .Brancos(17, 1)
      .Literal(18, inscricao240(ced.TipoInscricao, "3"))
      .Z(19, 15, ced.NumeroCPFCGC)
      .Z(34, 16, ced.CodigoCedente)
      .Brancos(50, 4)
      .Z(54, 5, conta.CodigoAgencia)
      .Z(59, 1, conta.DigitoAgencia)
      .Z(60, 12, conta.NumeroConta)
      .Z(72, 1, conta.DigitoConta)
      .Z(73, 1, dv)
      .E(74, 30, ced.Nome)
      .Brancos(104, 40)
      .Brancos(144, 40)
      .Numero(184, 8, c.NumeroArquivo)
      .Data(192, F::ddmmyyyy, c.DataArquivo)
      .Brancos(200, 8)
      .Brancos(208, 33);
  return std::move(r).Linha();
}

// indice counts titles from 0. Title 0 gets numbers 1 and 2 in the batch, title 2 gets 5 and 6;
// the odd one is this segment and the even one is segment Q. The digit at 37 is computed from this
// title's own account, not taken from the headers.
std::string segmentoP(const TblTitulo& t, std::size_t indice, const char* mov) {
  const TblContaBancaria& conta = t.Cedente.ContaBancaria;
  const platform::Currency zero;
  Registro r(240, &t);
  r.Literal(1, "104")
      .Literal(4, "0001")
      .Literal(8, "3")
      .Numero(9, 5, static_cast<std::int64_t>(2 * indice + 1))
      .Literal(14, "P")
      .Brancos(15, 1)
      .Literal(16, mov)
      .Z(18, 5, conta.CodigoAgencia)
      .Z(23, 1, conta.DigitoAgencia)
      .Z(24, 12, conta.NumeroConta)
      .Z(36, 1, conta.DigitoConta)
      .Z(37, 1, digitoAgenciaConta(conta))
      .Brancos(38, 9)
      .Z(47, 11, t.NossoNumero)
      .Literal(58, "1")
      .Literal(59, "1")
      .Literal(60, "1")
      .Literal(61, emissao(t))
      .Z(63, 11, t.SeuNumero)
      .Brancos(74, 4)
      .Data(78, F::ddmmyyyy, t.DataVencimento)
      .Centavos(86, 15, t.ValorDocumento)
      .Zeros(101, 5)
      .Brancos(106, 1)
      .Literal(107, especie240(t.EspecieDocumento))
      .Literal(109, t.AceiteDocumento == TAceiteDocumento::adSim ? "A" : "N")
      .Data(110, F::ddmmyyyy, t.DataDocumento);
  // The chain above ends at 117. Both branches must fill 118–141: a code, eight positions of date
  // and fifteen of amount. A zero or negative amount takes the second branch, which ignores
  // DataMoraJuros.
  if (t.ValorMoraJuros > zero)
    r.Literal(118, "1").DataOuZeros(119, F::ddmmyyyy, t.DataMoraJuros).Centavos(127, 15, t.ValorMoraJuros);
  else
    r.Literal(118, "4").Zeros(119, 8).Zeros(127, 15);
  // The same pattern for 142–165, again 1 + 8 + 15 positions; without a positive discount its date
  // is not written.
  if (t.ValorDesconto > zero)
    r.Literal(142, "1").DataOuZeros(143, F::ddmmyyyy, t.DataDesconto).Centavos(151, 15, t.ValorDesconto);
  else
    r.Literal(142, "0").Zeros(143, 8).Zeros(151, 15);
  // Tax and rebate have no code before them, so they are written whatever their value. The title's
  // own number appears a second time here, in 25 positions against the 11 at 63.
  r.Centavos(166, 15, t.ValorIOF).Centavos(181, 15, t.ValorAbatimento).E(196, 25, t.SeuNumero);
  // Only a date strictly after the due date asks for protest. A due date of the 10th and a protest
  // date of the 15th write "1" and 5 days; an equal or earlier date writes "3" and "00". The field
  // has two digits, so 99 days is the most it can hold.
  if (t.DataProtesto > t.DataVencimento)
    r.Literal(221, "1").Numero(222, 2, diasApos(t, t.DataProtesto));
  else
    r.Literal(221, "3").Literal(222, "00");
  // The write-off follows the same rule in 224–227, with three digits for the days. The two dates
  // are tested independently, so a title can carry both terms or neither.
  if (t.DataBaixa > t.DataVencimento)
    r.Literal(224, "1").Numero(225, 3, diasApos(t, t.DataBaixa));
  else
    r.Literal(224, "2").Literal(225, "000");
  r.Literal(228, "09").Brancos(230, 10).Brancos(240, 1);
  return std::move(r).Linha();
}

// The second half of the title's pair. It must follow its segment P at once and carry the same
// movement code, because the number 2 * indice + 2 continues the one written there.
std::string segmentoQ(const TblTitulo& t, std::size_t indice, const char* mov) {
  const TblPessoa& sac = t.Sacado;
  Registro r(240, &t);
  r.Literal(1, "104")
      .Literal(4, "0001")
      .Literal(8, "3")
      .Numero(9, 5, static_cast<std::int64_t>(2 * indice + 2))
      .Literal(14, "Q")
      .Brancos(15, 1)
      .Literal(16, mov)
      .Literal(18, inscricao240(sac.TipoInscricao, "9"))
      .Z(19, 15, sac.NumeroCPFCGC)
      .E(34, 40, sac.Nome)
      .E(74, 40, EnderecoSacado(sac.Endereco))
      .E(114, 15, sac.Endereco.Bairro)
      .EZ(129, 8, sac.Endereco.CEP)
      .E(137, 15, sac.Endereco.Cidade)
      .D(152, 2, sac.Endereco.Estado)
      .Literal(154, "0")
      .Zeros(155, 15)
      .Brancos(170, 40)
      .Brancos(210, 3)
      .Brancos(213, 20)
      .Brancos(233, 8);
  return std::move(r).Linha();
}

// The count passed in includes the file header but not this trailer. The figure equals the batch's
// own size, since batch header, 2n segments and batch trailer also make 2n + 2: with one title, 4
// either way.
std::string trailerLote240(std::size_t linhasAntes) {
  Registro r(240);
  r.Literal(1, "104")
      .Literal(4, "0001")
      .Literal(8, "5")
      .Brancos(9, 9)
      .Numero(18, 6, static_cast<std::int64_t>(linhasAntes))
      .Zeros(24, 6)
      .Zeros(30, 17)
      .Brancos(47, 23)
      .Zeros(70, 6)
      .Zeros(76, 17)
      .Brancos(93, 31)
      .Brancos(124, 117);
  return std::move(r).Linha();
}

// Here the count includes the trailer itself, so the caller adds one before this line exists. With
// one title the file has 6 lines.
std::string trailerArquivo240(std::size_t linhas) {
  Registro r(240);
  r.Literal(1, "104")
      .Literal(4, "9999")
      .Literal(8, "9")
      .Brancos(9, 9)
      .Literal(18, "000001")
      .Numero(24, 6, static_cast<std::int64_t>(linhas))
      .Brancos(30, 6)
      .Brancos(36, 205);
  return std::move(r).Linha();
}

// Marked noreturn so that callers can use it as a plain statement after their test. The message
// names the title by its nosso número, which tells the user which one to remove from the list.
[[noreturn]] void outroBanco240(const TblTitulo& t) {
  throw EBoletoError("O título (Nosso Número: " + t.NossoNumero + ") não pertence ao banco " +
                     std::string(kBanco) + " (" + nomeBanco() + ")");
}

// Builds the whole file in a local list and hands it over at the end, so an error in any title
// leaves the caller's Remessa as it was. The result is true or an exception, not false.
bool remessa240(const TblCobranca& c, platform::TStringList& Remessa) {
  const TblTituloList& titulos = c.Titulos;
  // Must come before GetItem(0), since both headers are built from the first title.
  ExigeTitulos(titulos);
  const auto n = static_cast<std::size_t>(titulos.Count());
  if (n > kMaiorLote)
    throw EBoletoError("Uma remessa CNAB 240 do banco 104 comporta até 49999 títulos; esta tem " +
                       std::to_string(n));
  const TblTitulo& primeiro = *titulos.GetItem(0);
  // The first title is tested before its data goes into the headers. The loop tests each title
  // again, the first included, because the list may mix banks.
  if (primeiro.Cedente.ContaBancaria.Banco.Codigo() != kBanco) outroBanco240(primeiro);
  // One digit serves both headers, which describe the same account.
  const std::string dv = digitoAgenciaConta(primeiro.Cedente.ContaBancaria);

  platform::TStringList linhas;
  linhas.Add(header240(c, primeiro, dv));
  linhas.Add(lote240(c, primeiro, dv));
  for (std::size_t i = 0; i < n; ++i) {
    const TblTitulo& t = *titulos.GetItem(static_cast<int>(i));
    if (t.Cedente.ContaBancaria.Banco.Codigo() != kBanco) outroBanco240(t);
    // Looked up once per title so that segments P and Q cannot disagree on the movement.
    const char* mov = CodigoDaOcorrencia(kMovimentos, t);
    linhas.Add(segmentoP(t, i, mov));
    linhas.Add(segmentoQ(t, i, mov));
  }
  // Count is evaluated before Add runs, so the batch trailer does not count itself. With two
  // titles the list holds 6 lines here and the trailer writes 6; the next line finds 7 and adds
  // one for itself, giving 8.
  linhas.Add(trailerLote240(linhas.Count()));
  linhas.Add(trailerArquivo240(linhas.Count() + 1));
  Remessa = std::move(linhas);
  return true;
}

// ---- CNAB 400 remittance -------------------------------------------------------------

std::string header400(const TblCobranca& c, const TblTitulo& t) {
  // The first literal fills positions 1–11, record type included. The line number at 395 is fixed
  // because the header is the first line; the details continue from 2.
  const TblContaBancaria& conta = t.Cedente.ContaBancaria;
  Registro r(400);
  r.Literal(1, "01REMESSA01")
      .E(12, 15, "COBRANCA")
      .Z(27, 4, conta.CodigoAgencia)
      .Z(31, 11, conta.NumeroConta)
      .E(42, 1, conta.DigitoConta)
      .Brancos(43, 4)
      .E(47, 30, t.Cedente.Nome)
      .Z(77, 3, conta.Banco.Codigo())
      .E(80, 15, "C ECON FEDERAL")
      .Data(95, F::ddmmyy, c.DataArquivo)
      .Brancos(101, 289)
      .Numero(390, 5, c.NumeroArquivo)
      .Literal(395, "000001");
  return std::move(r).Linha();
}

// Puts a space after each line, the last one too, and gives an empty string when there are no
// instructions. The record has room for 30 characters at 77, so the first line matters most.
std::string instrucoes(const TblTitulo& t) {
  std::string s;
  for (const std::string& l : t.Instrucoes.Lines()) s.append(l).append(1, ' ');
  return s;
}

// regra is the bank object that supplies the digit at 73, which it computes over the 17-digit form
// of the nosso número rather than over the ten positions written at 63. With indice 0 the line
// number at 395 is 2, right after the header.
std::string detalhe400(const TblTitulo& t, std::size_t indice, const TblBancoBase& regra) {
  const TblContaBancaria& conta = t.Cedente.ContaBancaria;
  const TblPessoa& sac = t.Sacado;
  Registro r(400, &t);
  r.Literal(1, "1")
      .Literal(2, Inscricao400(t.Cedente.TipoInscricao))
      .Z(4, 14, t.Cedente.NumeroCPFCGC)
      .Z(18, 4, conta.CodigoAgencia)
      .Z(22, 11, conta.NumeroConta)
      .E(33, 1, conta.DigitoConta)
      .Brancos(34, 2)
      .Literal(36, "00")
      .E(38, 25, t.SeuNumero)
      .Z(63, 10, t.NossoNumero)
      .Z(73, 1, regra.CalcularDigitoNossoNumero(t))
      .Brancos(74, 3)
      .E(77, 30, instrucoes(t))
      .Z(107, 2, t.Carteira)
      .Literal(109, "01")
      .E(111, 10, t.SeuNumero)
      .Data(121, F::ddmmyy, t.DataVencimento)
      .Centavos(127, 13, t.ValorDocumento)
      .Z(140, 3, conta.Banco.Codigo())
      .Zeros(143, 5)
      .Literal(148, "09")
      .Literal(150, "N")
      .Data(151, F::ddmmyy, t.DataDocumento)
      .Brancos(157, 4)
      .Zeros(161, 13)
      .Zeros(174, 6)
      .Zeros(180, 13)
      .Zeros(193, 13)
      .Zeros(206, 13)
      .Literal(219, Inscricao400(sac.TipoInscricao))
      .Z(221, 14, sac.NumeroCPFCGC)
      .E(235, 40, sac.Nome)
      .E(275, 40, EnderecoSacado(sac.Endereco))
      .E(315, 12, sac.Endereco.Bairro)
      .EZ(327, 8, sac.Endereco.CEP)
      .E(335, 15, sac.Endereco.Cidade)
      .D(350, 2, sac.Endereco.Estado)
      .Zeros(352, 6)
      .Zeros(358, 10)
      .Brancos(368, 22)
      .Literal(390, "00")
      .Literal(392, "00")
      .Literal(394, "1")
      .Numero(395, 6, static_cast<std::int64_t>(indice) + 2);
  return std::move(r).Linha();
}

bool remessa400(const TblCobranca& c, platform::TStringList& Remessa) {
  const TblTituloList& titulos = c.Titulos;
  ExigeTitulos(titulos);
  // The result of ClasseDoBanco is used at once, so the bank class must have been registered
  // before a remittance is made. One object serves all titles, and the unique_ptr frees it even
  // when a title throws.
  const std::unique_ptr<TblBancoBase> regra = ClasseDoBanco(kBanco)->cria();  // the digit
  platform::TStringList linhas;
  // The header is written before the first title's bank is tested. That does no harm to the
  // caller: the loop tests the same title next, and an exception discards the local list.
  linhas.Add(header400(c, *titulos.GetItem(0)));
  for (int i = 0; i < titulos.Count(); ++i) {
    const TblTitulo& t = *titulos.GetItem(i);
    if (t.Cedente.ContaBancaria.Banco.Codigo() != kBanco)
      throw EBoletoError("Titulo não pertence ao banco " + std::string(kBanco) + " - " +
                         nomeBanco());
    linhas.Add(detalhe400(t, static_cast<std::size_t>(i), *regra));
  }
  // Receives the number of titles, not of lines; the two fixed lines are left for Trailer400 to
  // account for.
  linhas.Add(Trailer400(static_cast<std::size_t>(titulos.Count())));
  Remessa = std::move(linhas);
  return true;
}

// ---- returns -----------------------------------------------------------------------

[[noreturn]] void outroBancoRetorno() {
  throw EBoletoError("Este não é um retorno de cobrança do banco " + std::string(kBanco) + " - " +
                     nomeBanco());
}

// Reads into local variables and changes the titles, number and date of c only at the end.
// LayoutArquivo is the exception: it is set early and keeps its value when a later check throws.
bool retorno240(TblCobranca& c, const platform::TStringList& linhas) {
  ExigeLinhas(linhas);
  if (linhas[0].size() != 240) {
    c.LayoutArquivo = TLayoutArquivo::laOutro;
    throw EBoletoError("Tamanho de registro diferente de 240 bytes. Tamanho = " +
                       std::to_string(linhas[0].size()) + " bytes");
  }
  c.LayoutArquivo = TLayoutArquivo::laCNAB240;
  const Leitura h(linhas[0], 1);
  // Remittances carry "1" at this position, so a file produced by header240 is refused here
  // instead of being read as a return.
  if (h.Em(143) != '2')
    throw EBoletoError(c.NomeArquivo +
                       " não é um arquivo de retorno de cobrança com layout CNAB240");
  if (!h.Igual(1, kBanco)) outroBancoRetorno();
  if (h.Em(8) != '0')
    throw EBoletoError(
        "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout "
        "CNAB240");
  const std::size_t n = RegistrosDoRetorno(linhas, 240);
  // Four records make linhas[1], linhas[n - 2] and linhas[n - 1] exist and differ, and keep the
  // unsigned subtraction from wrapping. A return with exactly four is accepted and gives an empty
  // list of titles.
  if (n < 4)
    h.Falha("o retorno CNAB 240 tem " + std::to_string(n) +
            " registros; são ao menos quatro (header e trailer do arquivo e do lote)");
  const Leitura lote(linhas[1], 2);
  if (!lote.Igual(9, "T01")) throw EBoletoError("Este não é um lote de retorno de cobrança");
  // Both trailers are checked before any detail is read, so a file cut short is refused as a
  // whole. The second argument of Leitura is the line number counted from 1, hence n - 1 for index
  // n - 2.
  ExigeTipo(Leitura(linhas[n - 2], n - 1), 8, '5', "trailer do lote");
  ExigeTipo(Leitura(linhas[n - 1], n), 8, '9', "trailer do arquivo");

  // the payee of every title
  TblCedente ced;
  // Reading uses first and last position, while the remittance uses position and width: Texto(33,
  // 48) is the field written as 33, 16. The file header is read once and copied into each title,
  // since the segments below are not asked for the payee.
  ced.TipoInscricao = InscricaoLida(h.Texto(18, 18), "1", "2");
  ced.NumeroCPFCGC = h.Texto(19, 32);
  ced.CodigoCedente = h.Texto(33, 48);
  ced.ContaBancaria.CodigoAgencia = h.Texto(53, 57);
  ced.ContaBancaria.DigitoAgencia = h.Texto(58, 58);
  ced.ContaBancaria.NumeroConta = h.Texto(59, 70);
  ced.ContaBancaria.DigitoConta = h.Texto(71, 71);
  ced.Nome = h.Aparado(73, 102);
  ced.ContaBancaria.Banco.SetCodigo(h.Texto(1, 3));
  // File number and date come from the batch header, not from the file header.
  const int numero = lote.Inteiro(184, 191);
  const platform::TDateTime data = lote.Data(192, F::ddmmyyyy);

  TblTituloList lidos;
  std::unique_ptr<TblTitulo> t;  // a title whose segment T was read
  // Moves the pending title to the list and leaves t empty, so calling it again before the next
  // segment T does nothing. The three calls below rely on that.
  auto fecha = [&] {
    if (t) lidos.Insert(lidos.Count(), std::move(t));
  };
  // Skips the two headers and stops before the two trailers: with n = 6 it visits indexes 2 and 3.
  // Writing i + 2 < n avoids a subtraction on an unsigned value.
  for (std::size_t i = 2; i + 2 < n; ++i) {
    const Leitura d(linhas[i], i + 1);
    if (d.Em(8) != '3') TipoInesperado(d, 8);
    const char segmento = d.Em(14);
    if (segmento == 'T') {
      // A title still pending here had no segment U. It is kept, with only the data of its segment
      // T.
      fecha();
      t = std::make_unique<TblTitulo>();
      t->Cedente.Assign(ced);
      t->TipoOcorrencia = ocorrencia240(d.Inteiro(16, 17));
      t->NossoNumero = d.Texto(47, 56);
      t->SeuNumero = d.Texto(59, 69);
      t->DataVencimento = d.Data(74, F::ddmmyyyy);
      t->ValorDocumento = d.Valor(82, 96);
      t->Sacado.TipoInscricao = InscricaoLida(d.Texto(133, 133), "1", "2");
      t->Sacado.NumeroCPFCGC = d.Texto(134, 148);
      t->Sacado.Nome = d.Aparado(149, 188);
      t->ValorDespesaCobranca = d.Valor(199, 213);
      t->MotivoRejeicaoComando = d.Texto(214, 223);
    } else if (segmento == 'U') {
      // t is also empty after a completed title, so a second segment U in a row fails just like
      // one at the start of the batch.
      if (!t) d.Falha("segmento U sem o segmento T do título");
      t->ValorMoraJuros = d.Valor(18, 32);
      t->ValorDesconto = d.Valor(33, 47);
      t->ValorAbatimento = d.Valor(48, 62);
      t->ValorIOF = d.Valor(63, 77);
      t->ValorOutrasDespesas = d.Valor(108, 122);
      t->ValorOutrosCreditos = d.Valor(123, 137);
      t->DataCredito = d.Data(146, F::ddmmyyyy);
      fecha();
    }
    // other segments carry nothing the titles hold
  }
  // Keeps the last title when the batch ends without its segment U.
  fecha();
  c.Titulos = std::move(lidos);
  c.NumeroArquivo = numero;
  c.DataArquivo = data;
  return true;
}

// Follows the same plan as retorno240: layout first, then the checks, then local variables, and
// the titles, date and number of c last. Here one line holds a whole title, so no pending state is
// needed.
bool retorno400(TblCobranca& c, const platform::TStringList& linhas) {
  ExigeLinhas(linhas);
  if (linhas[0].size() != 400) {
    c.LayoutArquivo = TLayoutArquivo::laOutro;
    throw EBoletoError("Tamanho de registro diferente de 400 bytes. Tamanho = " +
                       std::to_string(linhas[0].size()) + " bytes");
  }
  c.LayoutArquivo = TLayoutArquivo::laCNAB400;
  const Leitura h(linhas[0], 1);
  // The nineteen characters cover record type, direction and service in one comparison; a
  // remittance begins with "01REMESSA01" and fails it.
  if (!h.Igual(1, "02RETORNO01COBRANCA"))
    throw EBoletoError(c.NomeArquivo +
                       " não é um arquivo de retorno de cobrança com layout CNAB400");
  if (!h.Igual(77, kBanco)) outroBancoRetorno();
  // The details take the payee's name from the header, so it is read before them and captured by
  // the function below.
  const std::string cedente = h.Aparado(47, 76);
  const platform::TDateTime data = h.Data(95, F::ddmmyy);
  const int numero = h.Inteiro(390, 394);
  // The function is handed to DetalhesCnab400, turns a detail line into a new title and passes on
  // its ownership. Bank code and name come from outside the line; the other payee data is read
  // from each detail.
  TblTituloList lidos = DetalhesCnab400(linhas, [&](const Leitura& d) {
    auto t = std::make_unique<TblTitulo>();
    TblCedente& ced = t->Cedente;
    ced.TipoInscricao = InscricaoLida(d.Texto(2, 3), "01", "02");
    ced.NumeroCPFCGC = d.Texto(4, 17);
    ced.ContaBancaria.Banco.SetCodigo(kBanco);
    ced.Nome = cedente;
    ced.ContaBancaria.CodigoAgencia = d.Texto(18, 21);
    ced.ContaBancaria.NumeroConta = d.Texto(22, 32);
    ced.ContaBancaria.DigitoConta = d.Texto(33, 33);
    t->SeuNumero = d.Texto(38, 62);
    t->NossoNumero = d.Texto(63, 72);
    // The three characters at 80–82 are used twice: as a number they choose the occurrence, and as
    // text they are kept as the reason, so the original code survives even when it maps to other
    // occurrences.
    t->TipoOcorrencia = ocorrencia400(d.Inteiro(80, 82));
    t->MotivoRejeicaoComando = d.Texto(80, 82);
    t->Carteira = d.Texto(107, 108);
    ValoresCnab400(d, *t);
    t->DataCredito = d.Data(294, F::ddmmyy);
    t->Sacado.Nome = d.Texto(325, 354);
    return t;
  });
  c.Titulos = std::move(lidos);
  c.DataArquivo = data;
  c.NumeroArquivo = numero;
  return true;
}

}  // namespace

// The caller chooses the layout through LayoutArquivo. laOutro returns false and leaves Remessa
// untouched; the other two return true or throw.
bool GerarRemessa104(TblCobranca& ACobranca, platform::TStringList& Remessa) {
  switch (ACobranca.LayoutArquivo) {
    case TLayoutArquivo::laCNAB240: return remessa240(ACobranca, Remessa);
    case TLayoutArquivo::laCNAB400: return remessa400(ACobranca, Remessa);
    case TLayoutArquivo::laOutro: return false;
  }
  return false;
}

bool LerRetorno104(TblCobranca& ACobranca, platform::TStringList& Retorno) {
  // Must precede the access to Retorno[0]. Only the first line decides the layout.
  ExigeLinhas(Retorno);
  const std::size_t tamanho = Retorno[0].size();
  if (tamanho == 240) {
    ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB240;
    return retorno240(ACobranca, Retorno);
  }
  if (tamanho == 400) {
    ACobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;
    return retorno400(ACobranca, Retorno);
  }
  // Set before the throw, so the caller finds laOutro and not the layout of an earlier file.
  ACobranca.LayoutArquivo = TLayoutArquivo::laOutro;
  throw EBoletoError("Tamanho de registro inválido: " + std::to_string(tamanho));
}

}  // namespace banking::cnab
