// Cnab.cpp - building remittance records and reading return records.
//
// Registro writes straight into its line: the text fields go through
// FormatarCampoEm, numbers and dates are written digit by digit, so a record
// costs one allocation. Leitura reads slices of a line and converts them,
// naming the line and positions of anything that is not what the field
// holds.
#include "banking/Cnab.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "banking/Digitos.h"
#include "banking/blCobranca.h"
#include "platform/StringList.h"

namespace banking::cnab {

namespace {

// Writes v in exactly n digits into p; false when it does not fit.
bool digitos(char* p, std::size_t n, std::uint64_t v) {
  // Digits are filled from the right, and whatever remains of v didn't fit: 1234 in 3 positions
  // writes "234", leaves 1 and returns false. The field has been overwritten by then, so callers
  // must check the result wherever v can be too large.
  for (std::size_t k = n; k-- > 0; v /= 10) p[k] = static_cast<char>('0' + v % 10);
  return v == 0;
}

std::string posicoes(std::size_t de, std::size_t ate) {
  return de == ate ? "posição " + std::to_string(de)
                   : "posições " + std::to_string(de) + " a " + std::to_string(ate);
}

// Year, month and day of a date value without a time of day, in integers
// (the civil calendar from a day count); false for a value with a time,
// which goes to the platform's DecodeDate.
bool dataInteira(platform::TDateTime data, int& ano, int& mes, int& dia) {
  // 01/01/0001 .. 31/12/9999
  if (data != std::floor(data) || data < -693'593 || data > 2'958'465) return false;
  // days from 01/03/0000, in years that end with February
  const std::int64_t z = static_cast<std::int64_t>(data) + 693'899;
  // Days are grouped in 400-year eras of 146097 days, and doe is the day within the era. For 45658
  // (01/01/2025), z is 739557, era 5 and doe 9072.
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t doe = z - era * 146'097;
  // The leap days passed so far are taken out before dividing by 365. In the example, (9072 - 6) /
  // 365 gives year 24 of the era, and doy is then 306.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, because five months from March on add up to 153 days. Day 306
  // gives mp 10, so dia is 1 and mes is 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next civil year:
  // 24 + 2000 + 1 is 2025.
  ano = static_cast<int>(yoe + era * 400 + (mes <= 2 ? 1 : 0));
  return true;
}

// Empty text counts as blank too, so a date field that lies past the end of a line reads as no
// date.
bool branco(std::string_view s) {
  for (char c : s)
    if (c != ' ') return false;
  return true;
}

// Latin-1 byte values equal their code points, so every byte from 0x80 up becomes exactly two:
// 0xE7 (ç) turns into 0xC3 0xA7. The result is appended to out.
void latin1ParaUtf8(std::string_view s, std::string& out) {
  out.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
}

[[noreturn]] void retornoVazio() {
  throw EBoletoError("O retorno está vazio. Não há dados para processar");
}

}  // namespace

std::string IdentificacaoTitulo(const TblTitulo& t) {
  return " - Nosso número: " + t.NossoNumero + " / Seu número: " + t.SeuNumero;
}

std::string NomeDoBanco(std::string_view codigo) {
  TblBanco b;
  b.SetCodigo(codigo);
  return b.Nome();
}

// ---- pieces the layouts share ----------------------------------------------------------

const char* CodigoDaOcorrencia(std::span<const CodigoOcorrencia> tabela, const TblTitulo& t) {
  // The first matching entry wins. An occurrence the table lacks stops the remittance with an
  // error that identifies the title.
  for (const CodigoOcorrencia& c : tabela)
    if (c.tipo == t.TipoOcorrencia) return c.codigo;
  throw EBoletoError("Ocorrência inválida em remessa" + IdentificacaoTitulo(t));
}

const char* Inscricao400(TTipoInscricao t) {
  switch (t) {
    case TTipoInscricao::tiPessoaFisica: return "01";
    case TTipoInscricao::tiPessoaJuridica: return "02";
    case TTipoInscricao::tiOutro: return "03";
  }
  // Reached only by a value outside the three enumerators, which is written as "03" like tiOutro.
  return "03";
}

// The caller supplies the codes that its layout uses. Anything else, blanks included, is read as
// tiOutro without an error.
TTipoInscricao InscricaoLida(std::string_view codigo, std::string_view fisica,
                             std::string_view juridica) {
  if (codigo == fisica) return TTipoInscricao::tiPessoaFisica;
  if (codigo == juridica) return TTipoInscricao::tiPessoaJuridica;
  return TTipoInscricao::tiOutro;
}

std::string EnderecoSacado(const TblEndereco& e) {
  return e.Rua + " " + e.Numero + " " + e.Complemento;
}

void ExigeTitulos(const TblTituloList& titulos) {
  if (titulos.Count() == 0) throw EBoletoError("Não há títulos para gerar remessa");
}

std::string Trailer400(std::size_t titulos) {
  Registro r(400);
  // The count is the titles plus the header and this trailer: 3 titles write "000005" in positions
  // 395 to 400. It holds for files with one record per title.
  r.Literal(1, "9").Brancos(2, 393).Numero(395, 6, static_cast<std::int64_t>(titulos) + 2);
  return std::move(r).Linha();
}

// Only the number of lines is tested, so a list made of empty lines passes here;
// RegistrosDoRetorno returns 0 for it.
void ExigeLinhas(const platform::TStringList& linhas) {
  if (linhas.Count() == 0) retornoVazio();
}

// Each field is 13 digits in cents. A blank or zero field sets the title's value to 0, replacing
// what was there.
void ValoresCnab400(const Leitura& d, TblTitulo& t) {
  t.ValorDocumento = d.Valor(153, 165);
  t.ValorDespesaCobranca = d.Valor(176, 188);
  t.ValorIOF = d.Valor(215, 227);
  t.ValorAbatimento = d.Valor(228, 240);
  t.ValorDesconto = d.Valor(241, 253);
  t.ValorMoraJuros = d.Valor(267, 279);
  t.ValorOutrosCreditos = d.Valor(280, 292);
}

TblTituloList DetalhesCnab400(
    const platform::TStringList& linhas,
    const std::function<std::unique_ptr<TblTitulo>(const Leitura&)>& titulo) {
  // This checks the length of every record first, so the fixed positions read below exist in each
  // line.
  const std::size_t n = RegistrosDoRetorno(linhas, 400);
  if (n == 0) retornoVazio();
  // The trailer is checked before any title is read, so a truncated file fails as a whole. The
  // index is zero-based while the number given to Leitura, used in messages, starts at 1.
  ExigeTipo(Leitura(linhas[n - 1], n), 1, '9', "trailer do arquivo");
  TblTituloList lidos;
  // The first and last records are skipped as header and trailer. Writing i + 1 < n also covers a
  // file with the trailer alone, which yields an empty list.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Leitura d(linhas[i], i + 1);
    if (d.Em(1) != '1') TipoInesperado(d, 1);
    // Inserting at Count() appends, so the titles keep the order of the file.
    lidos.Insert(lidos.Count(), titulo(d));
  }
  return lidos;
}

// ---- Registro ------------------------------------------------------------------

Registro::Registro(std::size_t tamanho, const TblTitulo* titulo)
    : m_linha(tamanho, ' '), m_titulo(titulo) {}

// Every field goes through here, which turns the 1-based position into an offset and moves
// m_proxima on: campo(2, 393) makes 395 the only valid next start. The asserts vanish under
// NDEBUG, so callers must keep the order and widths themselves.
char* Registro::campo(std::size_t de, std::size_t n) {
  assert(de == m_proxima && "fields are written in order, with no gap or overlap");
  assert(de >= 1 && de - 1 + n <= m_linha.size() && "field beyond the record");
  m_proxima = de + n;
  return m_linha.data() + (de - 1);
}

void Registro::naoCabe(std::string_view valor, std::size_t de, std::size_t n) const {
  std::string msg = "O valor " + std::string(valor) + " não cabe nas " +
                    posicoes(de, de + n - 1) + " do registro " +
                    std::to_string(m_linha.size()) + " da remessa";
  // The title is held by pointer, so it has to outlive the record. Records built without one, such
  // as Trailer400's, name only the positions.
  if (m_titulo != nullptr) msg += IdentificacaoTitulo(*m_titulo);
  throw EBoletoError(msg);
}

// In this and the next three methods the flag selects left alignment and the last argument is the
// filler, in the same notation as the regra functions.
Registro& Registro::Z(std::size_t de, std::size_t n, std::string_view v) {
  FormatarCampoEm(campo(de, n), n, v, false, '0');
  return *this;
}

Registro& Registro::E(std::size_t de, std::size_t n, std::string_view v) {
  FormatarCampoEm(campo(de, n), n, v, true, ' ');
  return *this;
}

Registro& Registro::D(std::size_t de, std::size_t n, std::string_view v) {
  FormatarCampoEm(campo(de, n), n, v, false, ' ');
  return *this;
}

Registro& Registro::EZ(std::size_t de, std::size_t n, std::string_view v) {
  FormatarCampoEm(campo(de, n), n, v, true, '0');
  return *this;
}

Registro& Registro::Literal(std::size_t de, std::string_view texto) {
  // The width is the byte length of the text, and the bytes are copied unconverted. An accented
  // letter in UTF-8 would therefore take two positions.
  std::memcpy(campo(de, texto.size()), texto.data(), texto.size());
  return *this;
}

Registro& Registro::Brancos(std::size_t de, std::size_t n) {
  // The call is still needed to advance m_proxima; without it the next field would fail the order
  // check.
  campo(de, n);  // the line starts blank
  return *this;
}

Registro& Registro::Zeros(std::size_t de, std::size_t n) {
  std::memset(campo(de, n), '0', n);
  return *this;
}

Registro& Registro::Numero(std::size_t de, std::size_t n, std::int64_t v) {
  char* p = campo(de, n);
  // The sign is tested first because a negative number cast to unsigned would become a huge value.
  // A number too wide raises an error instead of being cut.
  if (v < 0 || !digitos(p, n, static_cast<std::uint64_t>(v))) naoCabe(std::to_string(v), de, n);
  return *this;
}

Registro& Registro::Centavos(std::size_t de, std::size_t n, platform::Currency v) {
  char* p = campo(de, n);
  // The field holds cents without a separator: 123456 cents in 13 positions become
  // "0000000123456". The error message shows the amount with its decimals instead.
  const std::int64_t c = v.Cents();
  if (c < 0 || !digitos(p, n, static_cast<std::uint64_t>(c)))
    naoCabe(platform::FormatFloat("#,##0.00", v.ToLongDouble()), de, n);
  return *this;
}

Registro& Registro::Data(std::size_t de, FormatoData f, platform::TDateTime data) {
  // a, b and c hold year, month and day for the date formats, but hour, minute and second for
  // hhmmss.
  int a = 0, b = 0, c = 0, ms = 0;
  const std::size_t n = f == FormatoData::ddmmyyyy ? 8 : 6;
  char* p = campo(de, n);
  switch (f) {
    case FormatoData::ddmmyy:
    case FormatoData::ddmmyyyy:
      // The integer path refuses values with a time of day or outside its range, and DecodeDate
      // then takes over.
      if (!dataInteira(data, a, b, c)) platform::DecodeDate(data, a, b, c);  // year, month, day
      digitos(p, 2, static_cast<std::uint64_t>(c));
      digitos(p + 2, 2, static_cast<std::uint64_t>(b));
      if (a < 0 || a > 9999) naoCabe(platform::DateToStr(data), de, n);
      // The year takes what is left of the field, two or four digits: 05/03/2025 is written
      // "050325" or "05032025".
      digitos(p + 4, n - 4, static_cast<std::uint64_t>(f == FormatoData::ddmmyy ? a % 100 : a));
      break;
    case FormatoData::hhmmss:
      platform::DecodeTime(data, a, b, c, ms);
      digitos(p, 2, static_cast<std::uint64_t>(a));
      digitos(p + 2, 2, static_cast<std::uint64_t>(b));
      digitos(p + 4, 2, static_cast<std::uint64_t>(c));
      break;
  }
  return *this;
}

Registro& Registro::DataOuZeros(std::size_t de, FormatoData f, platform::TDateTime data) {
  // A date of 0 means none. Passed to Data it would be written as the real day 30/12/1899. The
  // widths must match those in Data.
  if (data == 0) return Zeros(de, f == FormatoData::ddmmyyyy ? 8 : 6);
  return Data(de, f, data);
}

// The text is moved out, so the record is spent afterwards; callers write std::move(r).Linha().
std::string Registro::Linha() && {
  assert(m_proxima == m_linha.size() + 1 && "every position of the record is written");
  return std::move(m_linha);
}

// ---- Leitura ---------------------------------------------------------------------

char Leitura::Em(std::size_t pos) const {
  // A position past the end reads as a blank, so testing the record type of a short line fails
  // normally.
  return pos >= 1 && pos <= m_linha.size() ? m_linha[pos - 1] : ' ';
}

// Positions are 1-based and inclusive: 153 to 165 is 13 characters from offset 152. On a short
// line the slice is cut at the end, so it can be shorter than asked.
std::string_view Leitura::trecho(std::size_t de, std::size_t ate) const {
  if (de < 1 || de > m_linha.size() || ate < de) return {};
  return m_linha.substr(de - 1, std::min(ate, m_linha.size()) - de + 1);
}

std::string Leitura::Texto(std::size_t de, std::size_t ate) const {
  std::string out;
  latin1ParaUtf8(trecho(de, ate), out);
  return out;
}

std::string Leitura::Aparado(std::size_t de, std::size_t ate) const {
  return platform::Trim(Texto(de, ate));
}

bool Leitura::Igual(std::size_t de, std::string_view texto) const {
  // The raw bytes are compared, before the Latin-1 conversion that Texto does, so the expected
  // text should be plain ASCII.
  return trecho(de, de + texto.size() - 1) == texto;
}

void Leitura::Falha(std::string_view motivo) const {
  throw EBoletoError("Linha " + std::to_string(m_numero) + ": " + std::string(motivo));
}

void Leitura::invalido(std::size_t de, std::size_t ate, std::string_view oque) const {
  throw EBoletoError("Linha " + std::to_string(m_numero) + ", " + posicoes(de, ate) + ": \"" +
                     Texto(de, ate) + "\" não é " + std::string(oque));
}

platform::Currency Leitura::Valor(std::size_t de, std::size_t ate) const {
  std::string_view s = trecho(de, ate);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::int64_t centavos = 0;
  for (char c : s) {
    // The limit keeps centavos * 10 + 9 within INT64_MAX / 100, so the multiplication by 100 at
    // the end can't overflow. A blank inside the number is an error, while blanks around it were
    // removed above.
    if (c < '0' || c > '9' || centavos > (INT64_MAX / 100 - 9) / 10)
      invalido(de, ate, "um valor válido");
    centavos = centavos * 10 + (c - '0');
  }
  // The raw unit is a hundredth of a cent: "0000000012345" gives 12345 cents, raw 1234500, which
  // is 123.45. An all-blank field gives 0.
  return platform::Currency::FromRaw(centavos * 100);
}

int Leitura::Inteiro(std::size_t de, std::size_t ate) const {
  std::string_view s = trecho(de, ate);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  int v = 0;
  for (char c : s) {
    // The check runs before multiplying, so v never overflows; 2147483639 is the largest number
    // accepted. A blank field gives 0.
    if (c < '0' || c > '9' || v > (INT32_MAX - 9) / 10) invalido(de, ate, "um número válido");
    v = v * 10 + (c - '0');
  }
  return v;
}

platform::TDateTime Leitura::Data(std::size_t de, FormatoData f) const {
  const std::size_t n = f == FormatoData::ddmmyyyy ? 8 : 6;
  const std::size_t ate = de + n - 1;
  const std::string_view s = trecho(de, ate);
  if (branco(s)) return 0;
  // Only a full-width field of zeros means no date. A field cut short by the end of the line fails
  // the length test below, even if it holds only zeros.
  bool zeros = s.size() == n;
  for (char c : s) {
    if (c < '0' || c > '9') invalido(de, ate, "uma data válida");
    zeros = zeros && c == '0';
  }
  if (zeros) return 0;
  // This must come before num, which indexes s by fixed positions.
  if (s.size() != n) invalido(de, ate, "uma data válida");
  auto num = [&s](std::size_t i, std::size_t k) {
    int v = 0;
    for (std::size_t j = i; j < i + k; ++j) v = v * 10 + (s[j] - '0');
    return v;
  };
  int ano = num(4, n - 4);
  // Two-digit years pivot at 69: "69" becomes 2069 and "70" becomes 1970.
  if (f == FormatoData::ddmmyy) ano += ano > 69 ? 1900 : 2000;
  platform::TDateTime d = 0;
  // Digits alone don't make a date: 31/02 gets this far and is refused here.
  if (!platform::TryEncodeDate(ano, num(2, 2), num(0, 2), d)) invalido(de, ate, "uma data válida");
  return d;
}

void ExigeTipo(const Leitura& l, std::size_t pos, char tipo, std::string_view descricao) {
  if (l.Em(pos) != tipo)
    l.Falha("esperado o " + std::string(descricao) + " (registro de tipo \"" +
            std::string(1, tipo) + "\"); o arquivo pode estar incompleto");
}

void TipoInesperado(const Leitura& l, std::size_t pos) {
  // The character goes through Texto so that a Latin-1 byte appears in the message as valid UTF-8.
  l.Falha("registro de tipo \"" + l.Texto(pos, pos) + "\" inesperado aqui");
}

// Empty lines are dropped only at the end; one in the middle fails the length check. Lengths are
// in bytes, which equal characters in Latin-1. A result of 0 means there is nothing to read, and
// the caller decides what to do.
std::size_t RegistrosDoRetorno(const platform::TStringList& linhas, std::size_t tamanho) {
  std::size_t n = linhas.Count();
  while (n > 0 && linhas[n - 1].empty()) --n;
  for (std::size_t i = 0; i < n; ++i)
    if (linhas[i].size() != tamanho)
      Leitura(linhas[i], i + 1).Falha("o registro tem " + std::to_string(linhas[i].size()) +
                                      " caracteres; os registros deste arquivo têm " +
                                      std::to_string(tamanho));
  return n;
}

}  // namespace banking::cnab
