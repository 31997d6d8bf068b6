// libFuzzer target: arbitrary (also invalid UTF-8) text through the text,
// number, check-digit, digest and key-scrambling routines. Only the
// documented EConvertError is expected; anything else is a fault.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utils/Caracteres.h"
#include "core/utils/ChaveBoleto.h"
#include "core/utils/DigitoVerificador.h"
#include "core/utils/Radix64.h"
#include "core/utils/SHA1.h"
#include "core/utils/Texto.h"
#include "core/utils/Valores.h"
#include "platform/SysUtils.h"

using namespace core;

namespace {

template <typename F>
void Expecting(F&& f) {
  try {
    f();
  } catch (const platform::EConvertError&) {
  }
}

std::string_view Part(std::string_view s, std::size_t pos, std::size_t n) {
  return pos < s.size() ? s.substr(pos, n) : std::string_view{};
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void Textos(std::string_view s, int tamanho) {
  RemoveAcentos(s);
  Check(SomenteNumeros(s).find_first_not_of("0123456789") == std::string::npos);
  RemoveBrancos(s);
  AlinhaDireita(s, tamanho);
  AlinhaDireitaZeros(s, tamanho);
  ApagaTrecho(s, tamanho, tamanho / 3);
  TrocaCaractere(s, U'a', U'\u00e1');
  Numero15Digitos(s);
  NomeArquivoValido(s);
  SeparaTexto(s, ";");
  ComprimentoTexto(s);
  CodigosTexto(s);
  TextoDeBytes(BytesPorCaractere(s));
  TextoParaValor(s, -1.0);
}

void Digitos(std::string_view s, int n) {
  LeChaveAcesso(s).description();
  LeCodigoBarrasBoleto(s).description();
  LeLinhaDigitavel(s).description();
  // A text the readers accept passes the validators; others may raise.
  if (LeCodigoBarrasBoleto(s)) Check(ValidaCodigoBarrasBoleto(s));
  if (LeLinhaDigitavel(s)) Check(ValidaLinhaDigitavel(s));
  Expecting([&] { ValidaCodigoBarrasBoleto(s); });
  Expecting([&] { ValidaLinhaDigitavel(s); });
  CalculaDigitoModulo(s, 10);
  CalculaDigitoModulo(s, 11);
  CalculaDigitoModulo(s, n);
  Expecting([&] { CalculaDigitoModulo11(s, 9, false); });
  Expecting([&] { CalculaDigitoModulo11(s, n % 12, (n & 1) != 0); });
  Expecting([&] { DigitoContaBancaria(s); });
  std::string_view cnpj = s.substr(0, 14);
  Expecting([&] { ValidaChaveAcesso(s, n % 60, cnpj, 40000.0 + n, n % 100, n, n * 1000, ""); });
  Expecting([&] { ValidaChaveAcesso(s, 52, cnpj, 45000.0, 55, 1, 123, Part(s, 2, 14)); });
}

void Chaves(std::string_view s, std::uint8_t b) {
  std::string_view chave = s.substr(0, b % 32);
  std::string_view texto = s.substr(chave.size());
  Expecting([&] { CifraChaveBoleto("D", s, chave); });
  Expecting([&] { CifraChaveBoleto("D", texto, chave); });
  CifraChaveBoleto("X", texto, chave);
  std::string cifrado = CifraChaveBoletoInicio(texto, chave, b);
  // Restoring reads at least one pair after the first, so an empty text has no
  // inverse; the sums are modulo 255, so code 0 comes back as 255.
  if (!texto.empty() && texto.find('\0') == std::string_view::npos && SomenteAscii(texto) &&
      SomenteAscii(chave))
    Check(CifraChaveBoleto("D", cifrado, chave) == texto);
  DigestSHA1 d;
  CalculaSHA1(s, d);
  SHA1ParaHex(d);
  Check(CodificaRadix64(s).size() <= (s.size() * 4 + 2) / 3);
  Radix64DeBytes(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view s(reinterpret_cast<const char*>(data), size);
  std::uint8_t b = size ? data[0] : 0;
  int n = static_cast<int>(b) - 20;  // small sizes and indexes, negative ones too
  Textos(s, n * 2);
  Digitos(s, n);
  Chaves(s, b);
  return 0;
}
