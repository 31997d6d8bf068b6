// Cnab.h - fixed-width records of the bank remittance and return files.
//
// A remittance record is built by a Registro: a line of blanks into which
// the layout writes its fields left to right, each at its 1-based position
// and width, in the notation of the record tables (Z right-aligned and
// zero-filled, E left-aligned with blanks, D right-aligned with blanks, EZ
// left-aligned and zero-filled on the right; amounts in cents; dates). A
// value that cannot be written in its field (a negative amount, a number
// wider than the field) stops the remittance with a message naming the
// title, never a cut or shifted field.
//
// A return record is read through a Leitura, which names the line in every
// message: a number or date that is not one, a record of the wrong length.
// Blank or all-zero dates read as no date (0); blank amounts as zero.
//
// The layouts themselves live beside their banks (banks/blCob341Arquivos.cpp,
// banks/blCob104Arquivos.cpp); the bank units install them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "banking/blCobranca.h"
#include "platform/Currency.h"
#include "platform/SysUtils.h"

namespace platform {
class TStringList;
}

namespace banking {

class TblCobranca;

namespace cnab {

enum class FormatoData { ddmmyy, ddmmyyyy, hhmmss };

/// One remittance record under construction.
class Registro {
 public:
  /// A line of `tamanho` blanks; `titulo`, when given, is named in the messages.
  explicit Registro(std::size_t tamanho, const TblTitulo* titulo = nullptr);

  // Each writer fills positions de .. de + n − 1. Fields follow each other
  // with no gap or overlap (asserted in debug builds).
  Registro& Z(std::size_t de, std::size_t n, std::string_view v);
  Registro& E(std::size_t de, std::size_t n, std::string_view v);
  Registro& D(std::size_t de, std::size_t n, std::string_view v);
  Registro& EZ(std::size_t de, std::size_t n, std::string_view v);
  /// The text as it stands; its length is the width.
  Registro& Literal(std::size_t de, std::string_view texto);
  Registro& Brancos(std::size_t de, std::size_t n);
  Registro& Zeros(std::size_t de, std::size_t n);
  /// Zero-filled; a negative number or one wider than n throws EBoletoError.
  Registro& Numero(std::size_t de, std::size_t n, std::int64_t v);
  /// Whole cents, an exact half to the even cent; throws as Numero.
  Registro& Centavos(std::size_t de, std::size_t n, platform::Currency v);
  /// Six or eight characters by the pattern; the date 0 is 30/12/1899 as the runtime writes it.
  Registro& Data(std::size_t de, FormatoData f, platform::TDateTime data);
  /// As Data, but zeros for the date 0.
  Registro& DataOuZeros(std::size_t de, FormatoData f, platform::TDateTime data);

  /// The finished line; every position must have been written.
  std::string Linha() &&;

 private:
  char* campo(std::size_t de, std::size_t n);
  [[noreturn]] void naoCabe(std::string_view valor, std::size_t de, std::size_t n) const;

  std::string m_linha;
  std::size_t m_proxima = 1;
  const TblTitulo* m_titulo;
};

/// One return record: positions are 1-based and inclusive; past the end reads blanks.
class Leitura {
 public:
  Leitura(std::string_view linha, std::size_t numero) : m_linha(linha), m_numero(numero) {}

  std::size_t NumeroLinha() const { return m_numero; }
  char Em(std::size_t pos) const;
  /// The characters as they stand, bytes above 0x7F taken as Latin-1.
  std::string Texto(std::size_t de, std::size_t ate) const;
  std::string Aparado(std::size_t de, std::size_t ate) const;
  bool Igual(std::size_t de, std::string_view texto) const;
  /// Digits divided by 100, blanks around them allowed; blank is zero.
  platform::Currency Valor(std::size_t de, std::size_t ate) const;
  /// Trimmed digits; blank is zero.
  int Inteiro(std::size_t de, std::size_t ate) const;
  /// ddmmyy (yy over 69 is 19yy, else 20yy) or ddmmyyyy; blank or zeros give 0.
  platform::TDateTime Data(std::size_t de, FormatoData f) const;
  /// Throws EBoletoError "Linha N: " + motivo.
  [[noreturn]] void Falha(std::string_view motivo) const;

 private:
  [[noreturn]] void invalido(std::size_t de, std::size_t ate, std::string_view oque) const;
  std::string_view trecho(std::size_t de, std::size_t ate) const;

  std::string_view m_linha;
  std::size_t m_numero;
};

/// Throws "Linha N: esperado o <descricao>…" unless the character at pos is tipo.
void ExigeTipo(const Leitura& l, std::size_t pos, char tipo, std::string_view descricao);

/// Throws "Linha N: registro de tipo "x" inesperado aqui" for the character at pos.
[[noreturn]] void TipoInesperado(const Leitura& l, std::size_t pos);

/// Number of records of a return: its lines less trailing empty ones. Every
/// record must be `tamanho` characters long, else EBoletoError naming the line.
std::size_t RegistrosDoRetorno(const platform::TStringList& linhas, std::size_t tamanho);

/// " - Nosso número: %s / Seu número: %s", the title's identification in messages.
std::string IdentificacaoTitulo(const TblTitulo& t);
/// The name of a bank from its rule class (GetNomeBanco).
std::string NomeDoBanco(std::string_view codigo);

// ---- pieces the layouts share ------------------------------------------------------

/// One row of a layout's table of remittance codes.
struct CodigoOcorrencia {
  TTipoOcorrencia tipo;
  const char* codigo;
};
/// The code of the title's occurrence kind; a kind the table lacks throws
/// "Ocorrência inválida em remessa - Nosso número: … / Seu número: …".
const char* CodigoDaOcorrencia(std::span<const CodigoOcorrencia> tabela, const TblTitulo& t);

/// Registration kind in CNAB 400: "01" person, "02" company, "03" other.
const char* Inscricao400(TTipoInscricao t);
/// The kind a return's code names; any code but the two is tiOutro.
TTipoInscricao InscricaoLida(std::string_view codigo, std::string_view fisica,
                             std::string_view juridica);
/// Street, number and complement, as the payer's address field holds them.
std::string EnderecoSacado(const TblEndereco& e);

/// Throws "Não há títulos para gerar remessa" for an empty list.
void ExigeTitulos(const TblTituloList& titulos);
/// The CNAB 400 trailer: "9", blanks, the record count (titles + 2) in 395–400.
std::string Trailer400(std::size_t titulos);

/// The amounts of a CNAB 400 return detail, where banks 104 and 341 both
/// have them: document 153–165, collection charge 176–188, IOF 215–227,
/// abatement 228–240, discount 241–253, interest 267–279, other credits 280–292.
void ValoresCnab400(const Leitura& d, TblTitulo& t);

/// Throws "O retorno está vazio. Não há dados para processar" for no lines.
void ExigeLinhas(const platform::TStringList& linhas);
/// The titles of a CNAB 400 return whose header was checked: every record
/// 400 characters, the last a trailer "9", each one between a detail "1"
/// read by `titulo`.
TblTituloList DetalhesCnab400(
    const platform::TStringList& linhas,
    const std::function<std::unique_ptr<TblTitulo>(const Leitura&)>& titulo);

// Readers fill a title list of their own and hand it, with the file's number
// and date, to the collection only once the whole file has been read: a
// malformed file leaves the collection's titles as they were.

// ---- layouts, installed by the bank units ------------------------------------

/// CNAB 400 records of bank 341, also written and read by bank 653 under its
/// own code (`banco`) and name.
bool GerarRemessa341(TblCobranca& ACobranca, platform::TStringList& Remessa,
                     std::string_view banco);
bool LerRetorno341(TblCobranca& ACobranca, platform::TStringList& Retorno,
                   std::string_view banco);

/// Bank 104: CNAB 240 or CNAB 400 by the collection's layout; false for laOutro.
bool GerarRemessa104(TblCobranca& ACobranca, platform::TStringList& Remessa);
/// Bank 104: CNAB 240 or CNAB 400 by the length of the first line.
bool LerRetorno104(TblCobranca& ACobranca, platform::TStringList& Retorno);

}  // namespace cnab
}  // namespace banking
