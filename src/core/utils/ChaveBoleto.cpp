// ChaveBoleto.cpp - scrambling of the boleto homologation key.
//
// Scrambling, with K = key + fixed text cycled one position per character
// and M = 255:
//   v0 random byte, written as two hex digits;
//   v  := ((v + code(c)) mod M) xor K[p], written as two hex digits.
// Restoring reads v0, then for each pair w: d := w xor K[p];
//   c := d - v when v < d, else d - v + M; v := w.
// Characters of codes 1 to 255 survive the round trip; code 0 comes back as 255.
#include "core/utils/ChaveBoleto.h"

#include "core/utils/Caracteres.h"
#include "platform/SysUtils.h"
#include "platform/os/Settings.h"

#include <chrono>
#include <random>

namespace core {
namespace {

constexpr int kModulo = 255;
constexpr std::string_view kTextoCifraPadrao = "Talvo.Boleto:homologacao/impressao#chave-fixa47";
static_assert(kTextoCifraPadrao.size() == 47, "the fixed scrambling text has 47 characters");

// The installation's fixed text. An empty value would leave short keys almost
// in the clear, so it falls back to the default.
std::string textoCifra() {
  std::string texto = platform::os::Setting(kSettingTextoCifra, kTextoCifraPadrao);
  if (texto.empty()) texto = kTextoCifraPadrao;
  return texto;
}

std::string chaveMistura(std::string_view chave) { return BytesPorCaractere(chave) + textoCifra(); }

std::uint8_t inicioAleatorio() {
  static std::mt19937 gerador(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count() ^ std::random_device{}()));
  return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(gerador));
}

void acrescentaHex(std::string& r, unsigned v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  r += kHex[(v >> 4) & 15];
  r += kHex[v & 15];
}

int valorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

[[noreturn]] void erroHex(std::string_view par) {
  throw platform::EConvertError("'$" + std::string(par) + "' is not a valid integer value");
}

unsigned parHex(std::string_view texto, std::size_t i) {
  const std::string_view par = texto.substr(i, 2);
  if (par.size() < 2) erroHex(par);
  const int alto = valorHex(par[0]), baixo = valorHex(par[1]);
  if (alto < 0 || baixo < 0) erroHex(par);
  return unsigned(alto * 16 + baixo);
}

std::string restaura(std::string_view texto, std::string_view chave) {
  if (texto.size() < 4 || texto.size() % 2 != 0) erroHex(texto.substr(texto.size() & ~std::size_t(1)));
  const std::string k = chaveMistura(chave);
  std::string r;
  unsigned v = parHex(texto, 0);
  std::size_t p = 0;
  for (std::size_t i = 2; i < texto.size(); i += 2) {
    const unsigned w = parHex(texto, i);
    const int d = int(w ^ static_cast<unsigned char>(k[p]));
    p = (p + 1) % k.size();
    AcrescentaCaractere(r, char32_t(int(v) < d ? d - int(v) : d - int(v) + kModulo));
    v = w;
  }
  return r;
}

}  // namespace

std::string CifraChaveBoletoInicio(std::string_view Texto, std::string_view Chave,
                                   std::uint8_t Inicio) {
  const std::string k = chaveMistura(Chave);
  const std::string bytes = BytesPorCaractere(Texto);
  std::string r;
  unsigned v = Inicio;
  acrescentaHex(r, v);
  std::size_t p = 0;
  for (unsigned char c : bytes) {
    v = ((v + c) % kModulo) ^ static_cast<unsigned char>(k[p]);
    p = (p + 1) % k.size();
    acrescentaHex(r, v);
  }
  return r;
}

std::string CifraChaveBoleto(std::string_view Modo, std::string_view Texto, std::string_view Chave) {
  if (Modo == "E") return CifraChaveBoletoInicio(Texto, Chave, inicioAleatorio());
  if (Modo == "D") return restaura(Texto, Chave);
  return "";
}

std::string MensagemContaNaoHomologada(std::string_view Conta, double IdEspecieCobranca) {
  return "ATENÇÃO: Não está homologada a impressão de boleto para a conta " + std::string(Conta) +
         ", espécie de cobrança " + platform::FormatFloat("00000", IdEspecieCobranca) + " " +
         " e não será possível a emissão do boleto, por favor, contacte o administrador do sistema!";
}

}  // namespace core
