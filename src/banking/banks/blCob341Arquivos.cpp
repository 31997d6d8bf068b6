// blCob341Arquivos.cpp - CNAB 400 remittance and return files of bank 341,
// which bank 653 writes and reads with the same records under its own code
// and name.
//
// Remittance, 400 characters a record, the sequence number in 395–400:
//
//   RECORD   1ST CHAR  FROM
//   header   "0"       the file and the first title's payee account
//   detail   "1"       one per title, in list order (sequence index + 2)
//   trailer  "9"       the count (number of titles + 2)
//
// Return: header (checked for "02RETORNO01COBRANCA" and the bank's code),
// details "1", trailer "9" last. Each detail gives one title; the payee's
// bank and name come from the header. The field positions are the calls
// below, one per field, in record order.
#include "banking/Cnab.h"
#include "banking/blCobrancaArquivos.h"

namespace banking::cnab {

namespace {

using F = FormatoData;
using O = TTipoOcorrencia;

// Turns a list of titles into fixed-width records and turns return records back into titles, with
// the bank code given by the caller. Writing goes from GerarRemessa341 through header and detalhe;
// reading goes from LerRetorno341 through tituloLido, and code tables translate kinds and
// occurrences in each direction. Both entry points build their result in local variables and hand
// it over at the end, so an exception on the way leaves the caller's list or collection as it was.
constexpr std::size_t kTamanho = 400;

// Holds remittance occurrences only; what comes back is translated by ocorrenciaLida, whose
// numbers mean other things. Code 09, for instance, asks for protest here but reports a write-off
// there.
constexpr CodigoOcorrencia kOcorrencias[] = {
    {O::toRemessaRegistrar, "01"},          {O::toRemessaBaixar, "02"},
    {O::toRemessaConcederAbatimento, "04"}, {O::toRemessaCancelarAbatimento, "05"},
    {O::toRemessaAlterarVencimento, "06"},  {O::toRemessaAlterarNumeroControle, "08"},
    {O::toRemessaProtestar, "09"},          {O::toRemessaCancelarInstrucaoProtesto, "18"},
    {O::toRemessaDispensarJuros, "47"},
};

// Several kinds share a code, so writing and reading back can lose detail:
// edDuplicataServicoIndicacao goes out as "08" and especieLida returns edDuplicataServico.
const char* especie(TEspecieDocumento e) {
  using E = TEspecieDocumento;
  switch (e) {
    case E::edContrato: return "06";
    case E::edCosseguros: return "07";
    case E::edDuplicataMercantil: case E::edDuplicataMercantialIndicacao: return "01";
    case E::edDuplicataServico: case E::edDuplicataServicoIndicacao: return "08";
    case E::edLetraCambio: return "09";
    case E::edMensalidadeEscolar: return "04";
    case E::edNotaDebito: return "13";
    case E::edNotaPromissoria: case E::edNotaPromissoriaRural: return "02";
    case E::edNotaSeguro: return "03";
    case E::edRecibo: return "05";
    case E::edAluguel: case E::edApoliceSeguro: case E::edCheque:
    case E::edContribuicaoConfederativa: case E::edDividaAtivaEstado:
    case E::edDividaAtivaMunicipio: case E::edDividaAtivaUniao: case E::edDuplicataRural:
    case E::edFatura: case E::edNotaCreditoComercial: case E::edNotaCreditoExportacao:
    case E::edNotaCreditoIndustrial: case E::edNotaCreditoRural: case E::edOutros:
    case E::edParcelaConsorcio: case E::edTriplicataMercantil: case E::edTriplicataServico:
    case E::edWarrant:
      return "99";
  }
  // Reached only by a value outside the listed enumerators. The switch has no default, which lets
  // a compiler that checks enumerations point out a kind added later.
  return "99";
}

// Takes the code as a number, so "01" arrives as 1. Code 99 and unknown codes both become
// edOutros, and reading goes on.
TEspecieDocumento especieLida(int codigo) {
  using E = TEspecieDocumento;
  switch (codigo) {
    case 1: return E::edDuplicataMercantil;
    case 2: return E::edNotaPromissoria;
    case 3: return E::edNotaSeguro;
    case 4: return E::edMensalidadeEscolar;
    case 5: return E::edRecibo;
    case 6: return E::edContrato;
    case 7: return E::edCosseguros;
    case 8: return E::edDuplicataServico;
    case 9: return E::edLetraCambio;
    case 13: return E::edNotaDebito;
    default: return E::edOutros;
  }
}

// Many codes fold into one occurrence, such as 6 and 8 into toRetornoLiquidado, so the bank's
// exact code cannot be recovered from the result. An unlisted code is kept as
// toRetornoOutrasOcorrencias instead of stopping the file.
O ocorrenciaLida(int codigo) {
  switch (codigo) {
    case 2: return O::toRetornoRegistroConfirmado;
    case 3: return O::toRetornoRegistroRecusado;
    case 6: case 8: return O::toRetornoLiquidado;
    case 9: return O::toRetornoBaixado;
    case 11: return O::toRetornoTituloEmSer;
    case 12: return O::toRetornoAbatimentoConcedido;
    case 13: return O::toRetornoAbatimentoCancelado;
    case 14: return O::toRetornoVencimentoAlterado;
    case 16: case 17: return O::toRetornoComandoRecusado;
    case 19: return O::toRetornoRecebimentoInstrucaoProtestar;
    case 20: return O::toRetornoRecebimentoInstrucaoSustarProtesto;
    case 23: return O::toRetornoEncaminhadoACartorio;
    case 32: return O::toRetornoProtestado;
    case 34: case 45: return O::toRetornoDespesasProtesto;
    case 35: case 46: return O::toRetornoDespesasSustacaoProtesto;
    // The run has gaps: 45 and 46 belong to the protest expenses above, while 31, 47, 49 and 50
    // fall to the default.
    case 26: case 27: case 28: case 29: case 30: case 33: case 36: case 37: case 38: case 39:
    case 40: case 41: case 42: case 43: case 44: case 48: case 51: case 52: case 53: case 54:
    case 55: case 56:
      return O::toRetornoDebitoTarifas;
    default: return O::toRetornoOutrasOcorrencias;
  }
}

// Each field starts where the previous one ends: the agency at 27 takes 4 columns, so the literal
// follows at 31. Changing a width means moving everything after it, up to the sequence number that
// closes column 400.
std::string header(const TblCobranca& c, const TblTitulo& t, const std::string& nomeBanco) {
  const TblContaBancaria& conta = t.Cedente.ContaBancaria;
  Registro r(kTamanho);
  r.Literal(1, "01REMESSA01")
      .E(12, 15, "COBRANCA")
      .Z(27, 4, conta.CodigoAgencia)
      .Literal(31, "00")
      .Z(33, 5, conta.NumeroConta)
      .E(38, 1, conta.DigitoConta)
      .Brancos(39, 8)
      .E(47, 30, t.Cedente.Nome)
      .Z(77, 3, conta.Banco.Codigo())
      .E(80, 15, nomeBanco)
      .Data(95, F::ddmmyy, c.DataArquivo)
      .Brancos(101, 294)
      .Literal(395, "000001");
  // Linha is called on an rvalue, so the record must be complete by now and r is not used again.
  return std::move(r).Linha();
}

// The index is zero-based and counts titles, not lines; index 0 yields 000002 because the header
// took 000001.
std::string detalhe(const TblTitulo& t, std::size_t indice) {
  const TblContaBancaria& conta = t.Cedente.ContaBancaria;
  const TblPessoa& sac = t.Sacado;
  Registro r(kTamanho, &t);
  r.Literal(1, "1")
      .Literal(2, Inscricao400(t.Cedente.TipoInscricao))
      .Z(4, 14, t.Cedente.NumeroCPFCGC)
      .Z(18, 4, conta.CodigoAgencia)
      .Literal(22, "00")
      .Z(24, 5, conta.NumeroConta)
      .E(29, 1, conta.DigitoConta)
      .Brancos(30, 8)
      .E(38, 25, t.SeuNumero)
      .Z(63, 8, t.NossoNumero)
      .Zeros(71, 13)
      .Z(84, 3, t.Carteira)
      .Brancos(87, 21)
      .Literal(108, "I")
      .Literal(109, CodigoDaOcorrencia(kOcorrencias, t))
      .E(111, 10, t.NumeroDocumento)
      .Data(121, F::ddmmyy, t.DataVencimento)
      .Centavos(127, 13, t.ValorDocumento)
      .Z(140, 3, conta.Banco.Codigo())
      .Zeros(143, 5)
      .Literal(148, especie(t.EspecieDocumento))
      .Literal(150, t.AceiteDocumento == TAceiteDocumento::adSim ? "A" : "N")
      .Data(151, F::ddmmyy, t.DataDocumento)
      .Brancos(157, 4)
      .Centavos(161, 13, t.ValorMoraJuros)
      .DataOuZeros(174, F::ddmmyy, t.DataDesconto)
      .Centavos(180, 13, t.ValorDesconto)
      .Centavos(193, 13, t.ValorIOF)
      .Centavos(206, 13, t.ValorAbatimento)
      .Literal(219, Inscricao400(sac.TipoInscricao))
      .Z(221, 14, sac.NumeroCPFCGC)
      .E(235, 30, sac.Nome)
      .Brancos(265, 10)
      .E(275, 40, EnderecoSacado(sac.Endereco))
      .E(315, 12, sac.Endereco.Bairro)
      .EZ(327, 8, sac.Endereco.CEP)
      .E(335, 15, sac.Endereco.Cidade)
      .D(350, 2, sac.Endereco.Estado)
      .Brancos(352, 43)
      .Numero(395, 6, static_cast<std::int64_t>(indice) + 2);
  return std::move(r).Linha();
}

// One detail of the return into a new title.
std::unique_ptr<TblTitulo> tituloLido(const Leitura& d, const std::string& banco,
                                      const std::string& cedente) {
  auto t = std::make_unique<TblTitulo>();
  TblCedente& ced = t->Cedente;
  TblContaBancaria& conta = ced.ContaBancaria;
  // Leitura takes first and last columns, whereas Registro takes a start and a width: columns 4 to
  // 17 here are the 14 characters written by Z(4, 14).
  ced.TipoInscricao = InscricaoLida(d.Texto(2, 3), "01", "02");
  ced.NumeroCPFCGC = d.Texto(4, 17);
  conta.Banco.SetCodigo(banco);
  ced.Nome = cedente;
  conta.CodigoAgencia = d.Texto(18, 21);
  conta.NumeroConta = d.Texto(24, 28);
  // The payee code and its digit are copied from the account, so FormatarBoleto of bank 341, which
  // prints the payee code, shows the account for a title read from a return.
  ced.CodigoCedente = conta.NumeroConta;
  conta.DigitoConta = d.Texto(29, 29);
  ced.DigitoCodigoCedente = conta.DigitoConta;
  t->SeuNumero = d.Texto(38, 62);
  t->NossoNumero = d.Texto(63, 70);
  // The return has its own layout: the wallet is at 83 to 85 here but at 84 to 86 in the
  // remittance, and the kind is at 174 instead of 148. Positions cannot be copied from detalhe.
  t->Carteira = d.Texto(83, 85);
  t->TipoOcorrencia = ocorrenciaLida(d.Inteiro(109, 110));
  ValoresCnab400(d, *t);
  t->EspecieDocumento = especieLida(d.Inteiro(174, 175));
  t->DataCredito = d.Data(296, F::ddmmyy);
  t->Sacado.Nome = d.Texto(325, 354);
  t->Sacado.TipoInscricao = TTipoInscricao::tiOutro;
  return t;
}

}  // namespace

bool GerarRemessa341(TblCobranca& ACobranca, platform::TStringList& Remessa,
                     std::string_view banco) {
  const TblTituloList& titulos = ACobranca.Titulos;
  // Has to precede the header, which takes item 0 for its account and payee name.
  ExigeTitulos(titulos);
  const std::string nomeBanco = NomeDoBanco(banco);
  platform::TStringList linhas;
  linhas.Add(header(ACobranca, *titulos.GetItem(0), nomeBanco));
  for (int i = 0; i < titulos.Count(); ++i) {
    const TblTitulo& t = *titulos.GetItem(i);
    // One title of another bank rejects the whole remittance, even when earlier details are
    // already built. The first title is checked here too, after its account has gone into the
    // header.
    if (t.Cedente.ContaBancaria.Banco.Codigo() != banco)
      throw EBoletoError("Titulo não pertence ao banco " + std::string(banco) + " - " + nomeBanco);
    linhas.Add(detalhe(t, static_cast<std::size_t>(i)));
  }
  // Receives the number of titles, not of lines: with three titles the details are 2 to 4 and the
  // trailer is 5.
  linhas.Add(Trailer400(static_cast<std::size_t>(titulos.Count())));
  Remessa = std::move(linhas);
  return true;
}

bool LerRetorno341(TblCobranca& ACobranca, platform::TStringList& Retorno,
                   std::string_view banco) {
  // Must run before Retorno[0] is read on the next line.
  ExigeLinhas(Retorno);
  const Leitura h(Retorno[0], 1);
  // Tests columns 1 to 19 before the bank code, so a file of another type gets the message about
  // its type and not one about the bank.
  if (!h.Igual(1, "02RETORNO01COBRANCA"))
    throw EBoletoError(ACobranca.NomeArquivo + " não é um arquivo de retorno de cobrança");
  if (!h.Igual(77, banco))
    throw EBoletoError("Este não é um retorno de cobrança do banco " + std::string(banco) + " - " +
                       NomeDoBanco(banco));
  const std::string codigo = h.Texto(77, 79);
  const std::string cedente = h.Aparado(47, 76);
  const platform::TDateTime data = h.Data(95, F::ddmmyy);
  const int numero = h.Inteiro(109, 113);
  // The callback holds references to codigo and cedente, locals of this function, so it must not
  // outlive the call.
  TblTituloList lidos = DetalhesCnab400(
      Retorno, [&](const Leitura& d) { return tituloLido(d, codigo, cedente); });
  // Replaces the titles already in the collection; nothing is merged with them.
  ACobranca.Titulos = std::move(lidos);
  ACobranca.DataArquivo = data;
  ACobranca.NumeroArquivo = numero;
  return true;
}

}  // namespace banking::cnab
