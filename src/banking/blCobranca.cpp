// blCobranca.cpp - boleto title, barcode and payment line.
//
// Barcode (44 digits):
//
//   OFFSET  LEN  FIELD
//        0    3  bank code (229 is written as 237, whose rules serve it)
//        3    1  currency, "9"
//        4    1  general check digit, Modulo 11 of the other 43; 0 and 1 give 1
//        5    4  due-date factor
//        9   10  value in cents
//       19   25  free field of the bank's rules
//
// Payment line (47 digits in five groups, 54 characters):
//
//   GROUP  FROM BARCODE OFFSETS          PRINTED
//       1  0..3 + 19..23 + Modulo10      ddddd.ddddd
//       2  24..33 + Modulo10             ddddd.dddddd
//       3  34..43 + Modulo10             ddddd.dddddd
//       4  4 (general check digit)       d
//       5  5..18 (factor and value)      dddddddddddddd
//
// A barcode is returned only when every one of its 44 characters is a digit
// and each field fits: a value of 100.000.000,00 or more, a negative value,
// a due date before the factor's base or a free field that is not 25 digits
// is refused with a message, never written into a longer or shorter code.
#include "banking/blCobranca.h"

#include "banking/BancoBase.h"
#include "banking/Digitos.h"

namespace banking {

namespace {

// The check-digit loop indexes the code by fixed offsets, so it counts on the exact sum
// 3+1+1+4+10+25 = 44.
constexpr std::size_t kTamanhoCodigo = 44;
constexpr std::size_t kTamanhoCampoLivre = 25;
// Ten nines, the most the ten-digit value field can hold: 99.999.999,99.
constexpr std::int64_t kMaiorValorCentavos = 9'999'999'999;

// An empty bank code comes out as "000", so a title without a bank goes through the same lookup as
// the others.
std::string codigoBanco(const TblTitulo& t) {
  return FormatarCampo(t.Cedente.ContaBancaria.Banco.Codigo(), 3, false, '0');
}

std::string valorTexto(platform::Currency v) {
  return platform::FormatFloat("#,##0.00", v.ToLongDouble());
}

CodigoBarraResultado falha(CodigoBarraStatus status, std::string mensagem) {
  CodigoBarraResultado r;
  r.status = status;
  r.mensagem = std::move(mensagem);
  return r;
}

std::string dicaDigitos() {
  return ". Agência, conta, carteira, código do beneficiário e nosso número devem ter só "
         "dígitos.";
}

constexpr const char* kSemBoletos = "Os boletos para o banco %s não estão disponíveis";

}  // namespace

// Throws nothing of its own when the class or the method is missing; the caller tests the result
// and picks the exception. codigo is filled before the lookup, so it can be used in messages on
// success too.
ClasseBancoResultado ClasseBancoPara(std::string_view codigo, MetodoBanco metodo,
                                     std::string_view semClasse, std::string_view semMetodo) {
  const std::string banco = FormatarCampo(codigo, 3, false, '0');
  ClasseBancoResultado r;
  r.codigo = std::string(CodigoBancoMapeado(banco));
  const ClasseBanco* c = ClasseDoBanco(banco);
  r.semClasse = c == nullptr;
  if (c != nullptr && c->Publica(metodo)) {
    r.classe = c;
    return r;
  }
  r.mensagem = std::string(r.semClasse ? semClasse : semMetodo);
  // Replaces the first "%s" alone; a text without one stays as it is. For code 229, "O banco %s
  // não está disponível" names 237.
  if (const auto at = r.mensagem.find("%s"); at != std::string::npos)
    r.mensagem.replace(at, 2, r.codigo);
  return r;
}

// ---- people, accounts, bank --------------------------------------------

void TblEndereco::Assign(const TblEndereco& Source) { *this = Source; }

// "1" is stored as "001". "000" becomes empty, so "no bank" has a single form, the one Digito
// tests for. The result is built in a local first, which keeps valor readable when Assign passes a
// view of this object's own code.
void TblBanco::SetCodigo(std::string_view valor) {
  std::string codigo = FormatarCampo(valor, 3, false, '0');
  if (codigo == "000") codigo.clear();
  if (codigo != m_codigo) m_codigo = std::move(codigo);
}

std::string TblBanco::Digito() const {
  return m_codigo.empty() ? std::string() : Modulo11(m_codigo, 9, false);
}

std::string TblBanco::Nome() const {
  const ClasseBancoResultado r =
      ClasseBancoPara(m_codigo, MetodoBanco::GetNomeBanco, "O banco %s não está disponível",
                      "O nome do banco %s não está disponível");
  if (!r) throw EBoletoError(r.mensagem);
  return r.classe->cria()->GetNomeBanco();
}

// Copies field by field because a plain assignment would also overwrite the fields that must stay.
// A new field is not copied until it is added here.
void TblContaBancaria::Assign(const TblContaBancaria& Source) {
  Banco.Assign(Source.Banco);
  CodigoAgencia = Source.CodigoAgencia;
  DigitoAgencia = Source.DigitoAgencia;
  PostoAgencia = Source.PostoAgencia;
  NumeroConta = Source.NumeroConta;
  DigitoConta = Source.DigitoConta;
  NomeCliente = Source.NomeCliente;
  TipoConta = Source.TipoConta;
  UsoBanco = Source.UsoBanco;
  TipoContrato = Source.TipoContrato;
  NumeroContrato = Source.NumeroContrato;
  DigitoContrato = Source.DigitoContrato;
}

// Assign is not virtual: called on a payee through a TblPessoa reference, it copies the person's
// part alone.
void TblPessoa::Assign(const TblPessoa& Source) {
  TipoInscricao = Source.TipoInscricao;
  NumeroCPFCGC = Source.NumeroCPFCGC;
  Nome = Source.Nome;
  EnderecoCedente = Source.EnderecoCedente;
  RazaoSocial = Source.RazaoSocial;
  Endereco.Assign(Source.Endereco);
  ContaBancaria.Assign(Source.ContaBancaria);
}

// The base name must be spelled out, since a bare Assign(Source) would call this same method
// without end.
void TblCedente::Assign(const TblCedente& Source) {
  TblPessoa::Assign(Source);
  CodigoConvenio = Source.CodigoConvenio;
  CodigoCedente = Source.CodigoCedente;
  DigitoCodigoCedente = Source.DigitoCodigoCedente;
  LinhaDigitavelRecibPagador = Source.LinhaDigitavelRecibPagador;
  Cedente7posicoes = Source.Cedente7posicoes;
}

// ---- barcode and payment line ------------------------------------------

CodigoBarraResultado MontaCodigoBarra(const TblTitulo& ATitulo) {
  // The checks run in the order bank, due date, value, free field, and the first failure returns.
  // A title with several errors therefore reports one at a time.
  const ClasseBancoResultado busca = ClasseBancoPara(
      codigoBanco(ATitulo), MetodoBanco::GetCampoLivreCodigoBarra, kSemBoletos,
      "A geração de código de barras para títulos do banco %s não está disponível");
  if (!busca)
    return falha(busca.semClasse ? CodigoBarraStatus::BancoIndisponivel
                                 : CodigoBarraStatus::MetodoIndisponivel,
                 busca.mensagem);
  const ClasseBanco* classe = busca.classe;
  const std::string& mapeado = busca.codigo;

  // An empty factor is how the due-date function signals a date it cannot express.
  const std::string fator = FatorVencimentoCodigoBarra(ATitulo.DataVencimento);
  if (fator.empty())
    return falha(CodigoBarraStatus::VencimentoInvalido,
                 "A data de vencimento " + platform::DateToStr(ATitulo.DataVencimento) +
                     " é anterior a 07/10/1997, base do fator de vencimento do código de barras");

  // Whole cents, the nearest cent with halves away from zero, as the
  // platform's number formatting rounds.
  const std::int64_t raw = ATitulo.ValorDocumento.Raw();
  // Raw holds ten-thousandths of the currency unit. The sign is tested before rounding because
  // adding 50 rounds correctly for non-negative amounts alone, and a tiny negative would otherwise
  // turn into zero.
  if (raw < 0)
    return falha(CodigoBarraStatus::ValorInvalido,
                 "O valor do documento (" + valorTexto(ATitulo.ValorDocumento) +
                     ") não pode ser negativo no código de barras");
  // 12,3450 has raw 123450, and (123450 + 50) / 100 gives 1235 cents; 12,3449 gives 1234.
  const std::int64_t centavos = (raw + 50) / 100;
  if (centavos > kMaiorValorCentavos)
    return falha(CodigoBarraStatus::ValorInvalido,
                 "O valor do documento (" + valorTexto(ATitulo.ValorDocumento) +
                     ") não cabe no código de barras: o valor máximo é 99.999.999,99");

  CodigoBarraResultado r;
  // Failures in the bank's rules become a status instead of leaving this function. The conversion
  // handler stands first so that bad digits keep their own status, which CodigoBarra later turns
  // back into EConvertError.
  try {
    r.campoLivre = classe->cria()->GetCampoLivreCodigoBarra(ATitulo);
  } catch (const platform::EConvertError& e) {
    return falha(CodigoBarraStatus::DigitoInvalido,
                 "Não foi possível gerar o código de barras do banco " + mapeado + ": " +
                     e.what() + dicaDigitos());
  } catch (const std::exception& e) {
    return falha(CodigoBarraStatus::CampoLivreInvalido,
                 "Não foi possível gerar o código de barras do banco " + mapeado + ": " +
                     e.what());
  }
  // Characters are checked before the length, so a free field that is both too short and holds a
  // letter is reported for the letter, the more useful hint.
  for (char c : r.campoLivre)
    if (c < '0' || c > '9')
      return falha(CodigoBarraStatus::DigitoInvalido,
                   "Não foi possível gerar o código de barras do banco " + mapeado +
                       ": o campo livre \"" + r.campoLivre + "\" contém \"" + std::string(1, c) +
                       "\", que não é dígito" + dicaDigitos());
  // An empty free field passes the loop above and is caught here. The length must be exact because
  // later steps read the code by offset.
  if (r.campoLivre.size() != kTamanhoCampoLivre)
    return falha(CodigoBarraStatus::CampoLivreInvalido,
                 "Não foi possível gerar o código de barras do banco " + mapeado +
                     ": o campo livre tem " + std::to_string(r.campoLivre.size()) +
                     " dígitos em vez de 25. Verifique os tamanhos de agência, conta e "
                     "nosso número.");

  // bank, currency, check digit placeholder, factor, value, free field
  std::string& c = r.codigo;
  c.reserve(kTamanhoCodigo);
  // "90" is two fields: currency 9 and a 0 that holds the place of the general check digit until
  // it is known.
  c.append(mapeado).append("90").append(fator);
  char valor[10];
  std::int64_t v = centavos;
  // Filled from the right, so short values get leading zeros: 1235 becomes "0000001235". The limit
  // checked earlier ensures that no higher digit is lost.
  for (int k = 9; k >= 0; --k, v /= 10) valor[k] = static_cast<char>('0' + v % 10);
  c.append(valor, 10).append(r.campoLivre);

  // The general digit covers the 43 other digits: weights from the right
  // skip the placeholder at offset 4.
  int soma = 0;
  // Weights run 2 to 9 and start again: offset 43 has weight 2, offset 36 has 9, offset 35 has 2
  // again.
  int peso = 2;
  for (std::size_t i = kTamanhoCodigo; i-- > 0;) {
    // Skipping before the weight advances keeps the sequence unbroken across the gap: offset 5 has
    // weight 8 and offset 3 has 9.
    if (i == 4) continue;
    soma += (c[i] - '0') * peso;
    peso = peso >= 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 1. A sum
  // of 250 leaves 8 and gives 3. The digit is thus between 1 and 9.
  const int dv = (resto == 0 || resto == 1) ? 1 : 11 - resto;
  c[4] = static_cast<char>('0' + dv);
  return r;
}

bool MontaLinhaDigitavel(std::string_view codigo, std::string& linha) {
  // This test comes before the fixed-offset reads below, which rely on 44 characters being there.
  if (codigo.size() != kTamanhoCodigo || !SoDigitos(codigo)) return false;
  // The first group joins two separate pieces of the code, so it needs a buffer; the other groups
  // are views into codigo. The buffer has no terminator, hence the explicit length in g1.
  char campo1[9];
  codigo.copy(campo1, 4, 0);
  codigo.copy(campo1 + 4, 5, 19);
  const std::string_view g1(campo1, 9), g2 = codigo.substr(24, 10), g3 = codigo.substr(34, 10);
  const char d1 = static_cast<char>('0' + Modulo10Valor(g1));
  const char d2 = static_cast<char>('0' + Modulo10Valor(g2));
  const char d3 = static_cast<char>('0' + Modulo10Valor(g3));

  std::string out;
  out.reserve(54);
  // The point goes after the fifth digit and the Modulo 10 digit closes the group. Groups 4 and 5
  // get no such digit. With the spaces, the lengths are 12 + 13 + 13 + 2 + 14 = 54.
  out.append(g1.substr(0, 5)).append(1, '.').append(g1.substr(5)).append(1, d1).append(1, ' ');
  out.append(g2.substr(0, 5)).append(1, '.').append(g2.substr(5)).append(1, d2).append(1, ' ');
  out.append(g3.substr(0, 5)).append(1, '.').append(g3.substr(5)).append(1, d3).append(1, ' ');
  out.append(1, codigo[4]).append(1, ' ').append(codigo.substr(5, 14));
  // Assigned last, so linha changes only once the whole line is built.
  linha = std::move(out);
  return true;
}

// Codigo is a public field and may hold anything, so it is checked on each call rather than when
// it is set.
std::string TblCobCodBar::LinhaDigitavel() const {
  std::string linha;
  if (!MontaLinhaDigitavel(Codigo, linha))
    throw platform::EConvertError("Código de barras inválido para a linha digitável: \"" +
                                  Codigo + "\" não tem 44 dígitos");
  return linha;
}

// ---- title -------------------------------------------------------------

TblCobCodBar TblTitulo::CodigoBarra() {
  CodigoBarraResultado r = MontaCodigoBarra(*this);
  // There is no default branch, so a compiler that checks enum switches can point out a status
  // added later without an exception chosen for it.
  switch (r.status) {
    case CodigoBarraStatus::Ok:
      break;
    case CodigoBarraStatus::DigitoInvalido:
      throw platform::EConvertError(r.mensagem);
    case CodigoBarraStatus::BancoIndisponivel:
    case CodigoBarraStatus::MetodoIndisponivel:
    case CodigoBarraStatus::VencimentoInvalido:
    case CodigoBarraStatus::ValorInvalido:
    case CodigoBarraStatus::CampoLivreInvalido:
      throw EBoletoError(r.mensagem);
  }
  // Reached only on success; after a failure ChaveASBACE keeps the value of an earlier call. The
  // key is a side effect, so code that needs it must call CodigoBarra first.
  ChaveASBACE = codigoBanco(*this) == "021" ? r.campoLivre : std::string();
  TblCobCodBar cb;
  cb.Codigo = std::move(r.codigo);
  return cb;
}

std::string TblTitulo::CalcularDigitoNossoNumero() const {
  const ClasseBancoResultado busca = ClasseBancoPara(
      codigoBanco(*this), MetodoBanco::CalcularDigitoNossoNumero, kSemBoletos,
      "O cálculo do dígito do nosso número para o banco %s não está disponível");
  if (!busca) throw EBoletoError(busca.mensagem);
  // A conversion error is thrown again with the bank and the hint added; other exceptions pass
  // through unchanged.
  try {
    return busca.classe->cria()->CalcularDigitoNossoNumero(*this);
  } catch (const platform::EConvertError& e) {
    throw platform::EConvertError("Não foi possível calcular o dígito do nosso número do banco " +
                                  busca.codigo + ": " + e.what() + dicaDigitos());
  }
}

// TblTituloList::Add copies through this method, so a new field left out here is also missing from
// titles in a list. A copy has no ChaveASBACE until its own CodigoBarra runs.
void TblTitulo::Assign(const TblTitulo& ATitulo) {
  OcorrenciaOriginal = ATitulo.OcorrenciaOriginal;
  TipoOcorrencia = ATitulo.TipoOcorrencia;
  MotivoRejeicaoComando = ATitulo.MotivoRejeicaoComando;
  Cedente.Assign(ATitulo.Cedente);
  Sacado.Assign(ATitulo.Sacado);
  SacadoAvalista.Assign(ATitulo.SacadoAvalista);
  LocalPagamento = ATitulo.LocalPagamento;
  SeuNumero = ATitulo.SeuNumero;
  NossoNumero = ATitulo.NossoNumero;
  NumeroDocumento = ATitulo.NumeroDocumento;
  Carteira = ATitulo.Carteira;
  AceiteDocumento = ATitulo.AceiteDocumento;
  ImprimeComprovanteEntrega = ATitulo.ImprimeComprovanteEntrega;
  ImprimeFichaRegistro = ATitulo.ImprimeFichaRegistro;
  EspecieDocumento = ATitulo.EspecieDocumento;
  DataProcessamento = ATitulo.DataProcessamento;
  DataDocumento = ATitulo.DataDocumento;
  DataVencimento = ATitulo.DataVencimento;
  DataOcorrencia = ATitulo.DataOcorrencia;
  DataCredito = ATitulo.DataCredito;
  DataAbatimento = ATitulo.DataAbatimento;
  DataDesconto = ATitulo.DataDesconto;
  DataMoraJuros = ATitulo.DataMoraJuros;
  DataProtesto = ATitulo.DataProtesto;
  DataBaixa = ATitulo.DataBaixa;
  ValorDocumento = ATitulo.ValorDocumento;
  DescontoAbatimento = ATitulo.DescontoAbatimento;
  ValorCobrado = ATitulo.ValorCobrado;
  ValorDespesaCobranca = ATitulo.ValorDespesaCobranca;
  ValorAbatimento = ATitulo.ValorAbatimento;
  ValorDesconto = ATitulo.ValorDesconto;
  ValorMoraJuros = ATitulo.ValorMoraJuros;
  ValorIOF = ATitulo.ValorIOF;
  ValorOutrasDespesas = ATitulo.ValorOutrasDespesas;
  ValorOutrosCreditos = ATitulo.ValorOutrosCreditos;
  Instrucoes.Assign(ATitulo.Instrucoes);
  EmissaoBoleto = ATitulo.EmissaoBoleto;
  Parcela = ATitulo.Parcela;
  TipoIdentificadorBoleto = ATitulo.TipoIdentificadorBoleto;
  CobrancaRegistrada = ATitulo.CobrancaRegistrada;
  GeraObsevacaoPadraoVariaveis = ATitulo.GeraObsevacaoPadraoVariaveis;
}

std::string TblTitulo::ModuloHsbc(std::string_view Valor1, std::string_view Valor2,
                                  std::string_view Valor3) const {
  // The cast on the first term makes both additions run in long double, as they are evaluated from
  // left to right.
  const long double soma = static_cast<long double>(platform::StrToFloat(Valor1)) +
                           platform::StrToFloat(Valor2) + platform::StrToFloat(Valor3);
  return platform::FloatToStr(soma);
}

// ---- title list --------------------------------------------------------

void TblTituloList::verificaIndice(int Index, int limite) const {
  // limite is itself allowed: Insert passes Count(), the others Count() - 1. For an empty list
  // that is -1, which refuses every index.
  if (Index < 0 || Index > limite)
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

// The copy is a plain TblTitulo even when the argument is of a derived class, and Name and Tag
// keep their defaults. Insert keeps the object's real type, which matters to FindInstanceOf.
int TblTituloList::Add(const TblTitulo& ATitulo) {
  auto copia = std::make_unique<TblTitulo>();
  copia->Assign(ATitulo);
  m_itens.push_back(std::move(copia));
  return Count() - 1;
}

// Index equal to Count() appends. Ownership passes with the call, so when the index is refused the
// title is freed along with the parameter.
void TblTituloList::Insert(int Index, std::unique_ptr<TblTitulo> ATitulo) {
  verificaIndice(Index, Count());
  m_itens.insert(m_itens.begin() + Index, std::move(ATitulo));
}

void TblTituloList::SetItem(int Index, std::unique_ptr<TblTitulo> ATitulo) {
  verificaIndice(Index, Count() - 1);
  // Pointers to the old item obtained from GetItem dangle after this. A null title leaves an empty
  // slot, which FindInstanceOf skips.
  m_itens[static_cast<std::size_t>(Index)] = std::move(ATitulo);
}

// The list still owns the title. Its address survives insertions and removals of other items,
// because the vector moves the owning pointers and not the titles.
TblTitulo* TblTituloList::GetItem(int Index) const {
  verificaIndice(Index, Count() - 1);
  return m_itens[static_cast<std::size_t>(Index)].get();
}

// Compares addresses, not contents: the object given to Add is not found, since the list holds a
// copy of it.
int TblTituloList::IndexOf(const TblTitulo* ATitulo) const {
  for (std::size_t i = 0; i < m_itens.size(); ++i)
    if (m_itens[i].get() == ATitulo) return static_cast<int>(i);
  return -1;
}

int TblTituloList::Remove(const TblTitulo* ATitulo) {
  const int i = IndexOf(ATitulo);
  // Later items move down by one index, and ATitulo must not be used after it was found and
  // erased.
  if (i >= 0) m_itens.erase(m_itens.begin() + i);
  return i;
}

}  // namespace banking
