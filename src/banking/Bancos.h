// Bancos.h - entry points of the bank units and the pieces their rules share.
//
// Only the bank units, the registry and the tests include this. Every bank
// class derives from BancoCodigo, which answers the bank-file methods for its
// code; banks that follow the rules of bank 212 or 237 derive from
// BancoRegra212 or BancoRegra237 and keep only what they print differently.
//
// The short formatters follow the notation of the rule tables: Z(x, n)
// right-aligned and zero-filled, E(x, n) left-aligned with blanks, D(x, n)
// right-aligned with blanks, EZ(x, n) left-aligned and zero-filled on the
// right.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "banking/BancoBase.h"
#include "banking/Digitos.h"
#include "banking/blCobranca.h"

namespace banking {

#define BANCO(codigo) void RegistraTblBanco##codigo();
#include "banking/banks/Bancos.def"
#undef BANCO

/// Julian date of bank 399: day of the year then the year's last digit (45 of 2025: 455).
int DataJuliano(platform::TDateTime DT);

/// The double check digit of bank 021 for a digit text.
std::string DigitoDuploAsbace(std::string_view s);

/// Modulo 10 of nosso número (15), agency (4) and account (7): the digit of
/// bank 356, which bank 275 shares.
std::string DigitoBanco356(const TblTitulo& t);

/// What a bank answers to GerarRemessa and LerRetorno.
enum class ArquivosKind {
  Indisponiveis,       ///< both raise the not-available messages
  RetornoComoRemessa,  ///< as Indisponiveis, the return message in the remittance wording
  Recusados,           ///< both return false
  Instalados,          ///< the writer and reader installed for the code, else as Indisponiveis
};

/// Base of the bank units: the bank's code and its bank-file methods.
class BancoCodigo : public TblBancoBase {
 public:
  bool GerarRemessa(TblCobranca& ACobranca, platform::TStringList& Remessa) const final;
  bool LerRetorno(TblCobranca& ACobranca, platform::TStringList& Retorno) const final;

 protected:
  /// codigo is a literal: the view is kept.
  BancoCodigo(std::string_view codigo, ArquivosKind arquivos)
      : m_codigo(codigo), m_arquivos(arquivos) {}

 private:
  std::string_view m_codigo;
  ArquivosKind m_arquivos;
};

/// How a bank of bank 212's rules prints its nosso número.
struct Impressao212 {
  bool tracoAntesDoDigito = true;
  bool usoBancoAparado = true;  ///< UsoBanco trimmed, else as stored
};

/// Banks with bank 212's digit (Modulo 10 of agency (4), wallet (3) and
/// nosso número (10)) and free field (agency, wallet, agreement (7), nosso
/// número, digit). The printed nosso número is agency "/" wallet (3) "/"
/// nosso número (10), a dash and the digit; wallet (3) and "DM" follow.
class BancoRegra212 : public BancoCodigo {
 public:
  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const final;
  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const final;
  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const final;

 protected:
  BancoRegra212(std::string_view codigo, ArquivosKind arquivos, Impressao212 impressao = {})
      : BancoCodigo(codigo, arquivos), m_impressao(impressao) {}
  /// The printed agency and payee; bank 212's: agency (5) "/" payee (8) and its digit.
  virtual std::string AgenciaCodigoCedente(const TblTitulo& t) const;
  /// The agency that opens the printed nosso número; bank 212's: agency (4) and its digit (1).
  virtual std::string AgenciaNossoNumero(const TblTitulo& t) const;

 private:
  Impressao212 m_impressao;
};

/// Banks with bank 237's plain rules: the digit is DigitoP of wallet (2) and
/// nosso número (11); the free field agency (4), wallet (2), nosso número
/// (11), account (7), "0".
class BancoRegra237 : public BancoCodigo {
 public:
  std::string CalcularDigitoNossoNumero(const TblTitulo& t) const override;
  std::string GetCampoLivreCodigoBarra(const TblTitulo& t) const override;
  /// Agency texts as AgenciaCodigoCedente237; nosso número wallet (2) "/"
  /// nosso número (11) "-" digit; wallet (2); "DM"; UsoBanco as stored.
  void FormatarBoleto(const TblTitulo& t, std::string& AAgenciaCodigoCedente,
                      std::string& ANossoNumero, std::string& ACarteira,
                      std::string& AEspecieDocumento, std::string& AUsoBanco) const override;

 protected:
  using BancoCodigo::BancoCodigo;
  /// The payee code zero-filled to 7, or to its own length when longer.
  static std::string CodigoCedenteMinimo7(const TblCedente& ced);
  /// Agency (4) "-" its digit "/" CodigoCedenteMinimo7 "-" its digit.
  static std::string AgenciaCodigoCedente237(const TblTitulo& t);
};

/// Registers T under nome.
template <class T>
void RegistraBanco(std::string nome) {
  RegistraClasseBanco(std::move(nome),
                      []() -> std::unique_ptr<TblBancoBase> { return std::make_unique<T>(); });
}

namespace regra {

inline std::string Z(std::string_view x, int n) { return FormatarCampo(x, n, false, '0'); }
inline std::string E(std::string_view x, int n) { return FormatarCampo(x, n, true, ' '); }
inline std::string D(std::string_view x, int n) { return FormatarCampo(x, n, false, ' '); }
inline std::string EZ(std::string_view x, int n) { return FormatarCampo(x, n, true, '0'); }

/// The first n characters (code points) of x.
std::string Primeiros(std::string_view x, std::size_t n);
/// Characters de..ate (1-based, inclusive) of x, clamped.
std::string Trecho(std::string_view x, std::size_t de, std::size_t ate);

/// Remainder of Modulo11 base 7: 1 gives "P", 0 gives "0", else 11 − r.
std::string DigitoP(std::string_view base);

/// The payee's account and the payee of a title.
const TblContaBancaria& Conta(const TblTitulo& t);

/// Two digits of the year the title belongs to: its document date, else its
/// due date, else the clock's date.
std::string AnoTitulo(const TblTitulo& t);

}  // namespace regra
}  // namespace banking
