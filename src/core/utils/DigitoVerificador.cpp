// DigitoVerificador.cpp - check digits of fiscal and banking numbers.
//
// Access key of an electronic fiscal document, 44 digits:
//
//   OFFSET LEN FIELD
//        0   2 state (UF) code
//        2   2 year of issue, YY
//        4   2 month of issue, MM
//        6  14 issuer's CNPJ or CPF
//       20   2 document model
//       22   3 series (890-899: issued by the tax authority for a party)
//       25   9 document number
//       34   9 emission type and numeric code
//       43   1 check digit, modulus 11 of offsets 0-42
//
// Boleto barcode, 44 digits:
//
//   OFFSET LEN FIELD
//        0   3 bank
//        3   1 currency
//        4   1 general check digit, modulus 11 of the other 43
//        5   4 due-date factor
//        9  10 amount in cents
//       19  25 free field
//
// Payment line, 47 digits (the barcode rearranged):
//
//   OFFSET LEN FIELD
//        0   9 bank, currency, free field 0-4
//        9   1 field 1 digit, modulus 10
//       10  10 free field 5-14
//       20   1 field 2 digit
//       21  10 free field 15-24
//       31   1 field 3 digit
//       32   1 general check digit of the barcode
//       33  14 due-date factor and amount
#include "core/utils/DigitoVerificador.h"

#include "core/utils/Caracteres.h"
#include "core/utils/Texto.h"

#include <string>

namespace core {
namespace {

struct Campo {
  std::size_t offset, tamanho;
};

constexpr std::size_t kTamanhoChave = 44;
constexpr Campo kChaveUF{0, 2};
constexpr Campo kChaveAno{2, 2};
constexpr Campo kChaveMes{4, 2};
constexpr Campo kChaveCNPJ{6, 14};
constexpr Campo kChaveModelo{20, 2};
constexpr Campo kChaveSerie{22, 3};
constexpr Campo kChaveNumero{25, 9};
constexpr std::size_t kChaveDigito = 43;

constexpr std::size_t kTamanhoBarras = 44;
constexpr std::size_t kBarrasDigito = 4;

constexpr std::size_t kTamanhoLinha = 47;
constexpr Campo kLinhaCampos[3] = {{0, 9}, {10, 10}, {21, 10}};  // each followed by its digit
constexpr std::size_t kLinhaMinimo = 32;

constexpr const char* kCRLF = "\r\n";

// Digit at a 0-based position; -1 for a character that is not a digit.
int digito(std::u32string_view s, std::size_t pos) {
  const char32_t c = s[pos];
  return c >= U'0' && c <= U'9' ? int(c - U'0') : -1;
}

// The conversion error a caller of the system routines gets for a non-digit.
[[noreturn]] void erroConversao(std::u32string_view s, std::size_t pos) {
  std::string texto;
  if (pos < s.size()) AcrescentaCaractere(texto, s[pos]);
  throw platform::EConvertError("'" + texto + "' is not a valid integer value");
}

std::string campoTexto(std::u32string_view s, Campo c) {
  std::string r;
  for (std::size_t i = c.offset; i < c.offset + c.tamanho && i < s.size(); ++i)
    AcrescentaCaractere(r, s[i]);
  return r;
}

int campoNumero(std::u32string_view s, Campo c) {
  int v = 0;
  for (std::size_t i = c.offset; i < c.offset + c.tamanho; ++i) {
    const int d = digito(s, i);
    if (d < 0) erroConversao(s, i);
    v = v * 10 + d;
  }
  return v;
}

// Modulus-11 weighted sum of s[0, n), weights 2..pesoMaximo from the right.
// Returns false with `ruim` at the first non-digit from the right.
bool somaModulo11(std::u32string_view s, std::size_t n, int pesoMaximo, int& soma,
                  std::size_t& ruim) {
  soma = 0;
  int peso = 2;
  for (std::size_t i = n; i-- > 0;) {
    const int d = digito(s, i);
    if (d < 0) {
      ruim = i;
      return false;
    }
    soma += d * peso;
    peso = peso >= pesoMaximo ? 2 : peso + 1;
  }
  return true;
}

int digitoChave(std::u32string_view s) {
  int soma = 0;
  std::size_t ruim = 0;
  if (!somaModulo11(s, kChaveDigito, 9, soma, ruim)) erroConversao(s, ruim);
  const int r = soma % 11;
  return r > 1 ? 11 - r : 0;
}

// Barcode check: digits at offsets 0-43 but 4 (0 past the end), weights 2..9 from 43.
LeituraResult confereBarras(std::u32string_view s) {
  int soma = 0, peso = 2;
  for (std::size_t i = kTamanhoBarras; i-- > 0;) {
    if (i == kBarrasDigito) continue;
    const int d = i < s.size() ? digito(s, i) : 0;
    if (d < 0) return {LeituraStatus::CaractereInvalido, i};
    soma += d * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int informado = digito(s, kBarrasDigito);
  if (informado < 0) return {LeituraStatus::CaractereInvalido, kBarrasDigito};
  const int r = soma % 11;
  const int calculado = r == 0 || r == 1 || r == 10 ? 1 : 11 - r;
  if (calculado != informado) return {LeituraStatus::DigitoInvalido, kBarrasDigito};
  return {};
}

// Payment-line check: each field's modulus-10 digit follows it (0 past the end).
LeituraResult confereLinha(std::u32string_view s) {
  auto em = [&s](std::size_t i) { return i < s.size() ? digito(s, i) : 0; };
  for (const Campo& c : kLinhaCampos) {
    int soma = 0, peso = 2;
    for (std::size_t i = c.offset + c.tamanho; i-- > c.offset;) {
      const int d = em(i);
      if (d < 0) return {LeituraStatus::CaractereInvalido, i};
      const int p = d * peso;
      soma += p > 9 ? p / 10 + p % 10 : p;
      peso = 3 - peso;
    }
    const std::size_t pos = c.offset + c.tamanho;
    const int informado = em(pos);
    if (informado < 0) return {LeituraStatus::CaractereInvalido, pos};
    const int calculado = soma % 10 == 0 ? 0 : 10 - soma % 10;
    if (calculado != informado) return {LeituraStatus::DigitoInvalido, pos};
  }
  return {};
}

LeituraResult somenteDigitos(std::u32string_view s, std::size_t tamanho) {
  if (s.size() != tamanho) return {LeituraStatus::TamanhoInvalido, s.size()};
  for (std::size_t i = 0; i < s.size(); ++i)
    if (digito(s, i) < 0) return {LeituraStatus::CaractereInvalido, i};
  return {};
}

}  // namespace

const char* LeituraResult::description() const {
  switch (status) {
    case LeituraStatus::Ok: return "Ok";
    case LeituraStatus::TamanhoInvalido: return "Quantidade de dígitos incorreta";
    case LeituraStatus::CaractereInvalido: return "Caractere que não é dígito";
    case LeituraStatus::DigitoInvalido: return "Dígito verificador inválido";
  }
  return "";
}

std::string CalculaDigitoModulo11(std::string_view Numero, int PesoMaximo, bool Resto) {
  const std::u32string s = CodigosTexto(Numero);
  int soma = 0;
  std::size_t ruim = 0;
  if (!somaModulo11(s, s.size(), PesoMaximo, soma, ruim)) erroConversao(s, ruim);
  const int r = soma % 11;
  if (Resto) return std::to_string(r);
  return std::to_string(r > 1 ? 11 - r : 0);
}

int CalculaDigitoModulo(std::string_view Numero, int Modulo) {
  if (Modulo != 10 && Modulo != 11) return 0;
  int soma = 0, peso = 2;
  for (std::size_t i = Numero.size(); i-- > 0;) {
    const char c = Numero[i];
    if (c < '0' || c > '9') continue;
    const int p = (c - '0') * peso;
    if (Modulo == 10) {
      soma += p / 10 + p % 10;
      peso = 3 - peso;
    } else {
      soma += p;
      peso = peso == 9 ? 2 : peso + 1;
    }
  }
  const int r = soma < 1 ? 0 : soma % Modulo;
  if (r == 0) return 0;
  if (Modulo == 10) return 10 - r;
  return r == 1 ? 0 : 11 - r;
}

std::string ValidaChaveAcesso(std::string_view Chave, int UF, std::string_view CNPJ,
                              platform::TDateTime DataEmissao, int Modelo, int Serie, int Numero,
                              std::string_view CNPJAlternativo) {
  const std::u32string s = CodigosTexto(Chave);
  if (s.size() != kTamanhoChave) return std::string("Chave de Acesso deve possuir 44 dígitos") + kCRLF;
  if (digito(s, kChaveDigito) != digitoChave(s)) return std::string("Chave de Acesso Inválida!") + kCRLF;
  if (CNPJ.empty()) return "";

  std::string erros;
  auto falha = [&erros](const char* mensagem) { erros += std::string(mensagem) + kCRLF; };
  if (campoNumero(s, kChaveUF) != UF) falha("   Estado inválido");
  if (campoTexto(s, kChaveMes) != platform::FormatDateTime("mm", DataEmissao)) falha("   Mês Inválido");
  if (campoTexto(s, kChaveAno) != platform::FormatDateTime("yy", DataEmissao)) falha("   Ano Inválido");
  const std::string cnpjChave = campoTexto(s, kChaveCNPJ);
  const int serieChave = campoNumero(s, kChaveSerie);
  const bool serieFisco = serieChave >= 890 && serieChave <= 899;
  if (cnpjChave != AlinhaDireitaZeros(CNPJ, 14) && !CNPJAlternativo.empty() &&
      cnpjChave != CNPJAlternativo && !serieFisco)
    falha("   CNPJ/CPF inválido");
  if (campoNumero(s, kChaveModelo) != Modelo) falha("   Modelo inválido");
  if (serieChave != Serie) falha("   Série inválida");
  if (campoNumero(s, kChaveNumero) != Numero) falha("   Número inválido");
  if (erros.empty()) return "";
  return std::string("Divergencia entre Chave de Acesso e Informação Digitada na Nota: ") + kCRLF +
         erros + "Por Favor Corrija a Informação e Tente Novamente!";
}

bool ValidaCodigoBarrasBoleto(std::string_view Codigo) {
  const std::u32string s = CodigosTexto(Codigo);
  if (s.size() <= kBarrasDigito) return false;
  const LeituraResult r = confereBarras(s);
  if (r.status == LeituraStatus::CaractereInvalido) erroConversao(s, r.offset);
  return bool(r);
}

bool ValidaLinhaDigitavel(std::string_view Linha) {
  const std::u32string s = CodigosTexto(Linha);
  if (s.size() < kLinhaMinimo) return false;
  const LeituraResult r = confereLinha(s);
  if (r.status == LeituraStatus::CaractereInvalido) erroConversao(s, r.offset);
  return bool(r);
}

std::string DigitoContaBancaria(std::string_view Numero) {
  static constexpr int kPesos[7] = {2, 7, 6, 5, 4, 3, 2};
  const std::u32string s = CodigosTexto(AlinhaDireitaZeros(Numero, 7));
  int soma = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    const int d = i < s.size() ? digito(s, i) : -1;
    if (d < 0) erroConversao(s, i);
    soma += d * kPesos[i];
  }
  const int r = soma % 11;
  return std::to_string(r <= 1 ? 0 : 11 - r);
}

namespace {

/// The document's digits, or "" when it holds a character other than a digit or a separator.
std::string digitosDocumento(std::string_view d) {
  std::string s;
  for (char c : d) {
    if (c >= '0' && c <= '9')
      s += c;
    else if (c != '.' && c != '-' && c != '/' && c != ' ')
      return {};
  }
  return s;
}

bool repetido(const std::string& s) { return s.find_first_not_of(s[0]) == std::string::npos; }

/// Modulus-11 digit of the first `n` digits, weights 2.. from the right up to `pesoMaximo`.
int digitoDocumento(const std::string& s, std::size_t n, int pesoMaximo) {
  int soma = 0, peso = 2;
  for (std::size_t i = n; i-- > 0;) {
    soma += (s[i] - '0') * peso;
    peso = peso == pesoMaximo ? 2 : peso + 1;
  }
  const int r = soma % 11;
  return r < 2 ? 0 : 11 - r;
}

}  // namespace

bool ValidaCPF(std::string_view Documento) {
  const std::string s = digitosDocumento(Documento);
  if (s.size() != 11 || repetido(s)) return false;
  return digitoDocumento(s, 9, 11) == s[9] - '0' && digitoDocumento(s, 10, 11) == s[10] - '0';
}

bool ValidaCNPJ(std::string_view Documento) {
  const std::string s = digitosDocumento(Documento);
  if (s.size() != 14 || repetido(s)) return false;
  return digitoDocumento(s, 12, 9) == s[12] - '0' && digitoDocumento(s, 13, 9) == s[13] - '0';
}

LeituraResult LeChaveAcesso(std::string_view Chave) {
  const std::u32string s = CodigosTexto(Chave);
  if (LeituraResult r = somenteDigitos(s, kTamanhoChave); !r) return r;
  if (digito(s, kChaveDigito) != digitoChave(s)) return {LeituraStatus::DigitoInvalido, kChaveDigito};
  return {};
}

LeituraResult LeCodigoBarrasBoleto(std::string_view Codigo) {
  const std::u32string s = CodigosTexto(Codigo);
  if (LeituraResult r = somenteDigitos(s, kTamanhoBarras); !r) return r;
  return confereBarras(s);
}

LeituraResult LeLinhaDigitavel(std::string_view Linha) {
  const std::u32string s = CodigosTexto(Linha);
  if (LeituraResult r = somenteDigitos(s, kTamanhoLinha); !r) return r;
  return confereLinha(s);
}

}  // namespace core
