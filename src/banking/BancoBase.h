// BancoBase.h - per-bank rule classes and the registry that finds them by name.
//
// Each supported bank has a class "TblBanco" + three-digit code (one unit per
// bank in banks/) with the bank's name, nosso-número digit, barcode free
// field, printed texts and bank files. Callers never name a bank class: they
// look it up by that name, create an instance for one call, check that the
// method they need is published, call it and drop the instance.
//
// Registration is explicit: RegistraClassesBanco() registers the classes
// listed in banks/Bancos.def once (static initialisers would be dropped from
// a static library); the library's start-up calls it, and so do the tests.
// Adding a bank is its unit in banks/ and one line in that table.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TStringList;
}

namespace banking {

class TblTitulo;
class TblCobranca;  // remittance and return collection

/// Published methods of a bank class, by the names callers look them up with.
enum class MetodoBanco : unsigned {
  GetNomeBanco = 1u << 0,
  CalcularDigitoNossoNumero = 1u << 1,
  GetCampoLivreCodigoBarra = 1u << 2,
  FormatarBoleto = 1u << 3,
  GerarRemessa = 1u << 4,
  LerRetorno = 1u << 5,
};
constexpr unsigned kTodosMetodosBanco = 0x3F;

/// False when the name is none of the six.
bool MetodoBancoPorNome(std::string_view nome, MetodoBanco& metodo);

/// The rules of one bank; instances hold no state.
class TblBancoBase {
 public:
  virtual ~TblBancoBase();
  virtual std::string GetNomeBanco() const = 0;
  virtual std::string CalcularDigitoNossoNumero(const TblTitulo& ATitulo) const = 0;
  /// Barcode positions 20 to 44.
  virtual std::string GetCampoLivreCodigoBarra(const TblTitulo& ATitulo) const = 0;
  /// Sets the five printed texts; an output the bank does not set keeps the caller's text.
  virtual void FormatarBoleto(const TblTitulo& ATitulo, std::string& AAgenciaCodigoCedente,
                              std::string& ANossoNumero, std::string& ACarteira,
                              std::string& AEspecieDocumento, std::string& AUsoBanco) const = 0;
  virtual bool GerarRemessa(TblCobranca& ACobranca, platform::TStringList& Remessa) const = 0;
  virtual bool LerRetorno(TblCobranca& ACobranca, platform::TStringList& Retorno) const = 0;
};

using FabricaBanco = std::unique_ptr<TblBancoBase> (*)();

/// One registered class.
struct ClasseBanco {
  std::string nome;
  FabricaBanco cria = nullptr;
  unsigned metodos = kTodosMetodosBanco;
  bool Publica(MetodoBanco m) const { return (metodos & static_cast<unsigned>(m)) != 0; }
};

/// Registers (or replaces) a class under its name.
void RegistraClasseBanco(std::string nome, FabricaBanco cria,
                         unsigned metodos = kTodosMetodosBanco);
/// Removes a class; for tests that register classes of their own.
void RemoveClasseBanco(std::string_view nome);
/// nullptr when no class has that name (exact letter case).
const ClasseBanco* ProcuraClasseBanco(std::string_view nome);

/// Registers the bank classes of banks/Bancos.def; later calls do nothing.
void RegistraClassesBanco();
/// The codes of banks/Bancos.def, ascending ("001", "004", ...).
const std::vector<std::string_view>& CodigosBancos();

/// "237" for "229", else the code itself: the class that serves a bank code.
std::string_view CodigoBancoMapeado(std::string_view codigo);
/// The class of a (three-digit) bank code after the mapping; nullptr when none.
const ClasseBanco* ClasseDoBanco(std::string_view codigo);

/// Remittance and return writers of a bank, installed by the bank-file code.
using ArquivoBanco = bool (*)(TblCobranca& ACobranca, platform::TStringList& Linhas);
void RegistraArquivosBanco(std::string_view codigo, ArquivoBanco gerarRemessa,
                           ArquivoBanco lerRetorno);
/// nullptr when none was installed.
ArquivoBanco GeradorRemessaBanco(std::string_view codigo);
ArquivoBanco LeitorRetornoBanco(std::string_view codigo);

}  // namespace banking
