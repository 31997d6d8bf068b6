// BancoBase.cpp - the bank-class registry, the helpers of the bank rules and
// the bank-file answers every bank unit inherits from BancoCodigo.
//
// The registry is a name-to-class map filled at start-up (RegistraClassesBanco)
// and read afterwards; the library runs on one thread, so it takes no lock.
// Tests may register and remove classes of their own between cases.
#include "banking/BancoBase.h"

#include <map>
#include <mutex>
#include <vector>

#include "banking/Bancos.h"

namespace banking {

namespace {

// The map is a function-local static, built on the first call, so a registration can't reach it
// before it exists. std::less<> lets find take a string_view without building a string.
std::map<std::string, ClasseBanco, std::less<>>& registro() {
  static std::map<std::string, ClasseBanco, std::less<>> r;
  return r;
}

// Either pointer may stay null. GeradorRemessaBanco and LeitorRetornoBanco then return null, just
// as for a code with no entry.
struct Arquivos {
  ArquivoBanco gerar = nullptr;
  ArquivoBanco ler = nullptr;
};

std::map<std::string, Arquivos, std::less<>>& arquivos() {
  static std::map<std::string, Arquivos, std::less<>> a;
  return a;
}

}  // namespace

TblBancoBase::~TblBancoBase() = default;

// On an unknown name metodo keeps the caller's value, so test the result before using it.
bool MetodoBancoPorNome(std::string_view nome, MetodoBanco& metodo) {
  static constexpr struct { std::string_view nome; MetodoBanco m; } kMetodos[] = {
      {"GetNomeBanco", MetodoBanco::GetNomeBanco},
      {"CalcularDigitoNossoNumero", MetodoBanco::CalcularDigitoNossoNumero},
      {"GetCampoLivreCodigoBarra", MetodoBanco::GetCampoLivreCodigoBarra},
      {"FormatarBoleto", MetodoBanco::FormatarBoleto},
      {"GerarRemessa", MetodoBanco::GerarRemessa},
      {"LerRetorno", MetodoBanco::LerRetorno},
  };
  for (const auto& m : kMetodos)
    if (m.nome == nome) {
      metodo = m.m;
      return true;
    }
  return false;
}

void RegistraClasseBanco(std::string nome, FabricaBanco cria, unsigned metodos) {
  // The name is copied into the class before the next line moves it into the key. Swapping the two
  // steps would store an empty name.
  ClasseBanco c{nome, cria, metodos};
  registro().insert_or_assign(std::move(nome), std::move(c));
}

// Erasing ends the life of the entry, so a pointer obtained earlier from ProcuraClasseBanco must
// not be used afterwards. An unregistered name is ignored.
void RemoveClasseBanco(std::string_view nome) {
  auto& r = registro();
  if (auto it = r.find(nome); it != r.end()) r.erase(it);
}

// The pointer leads into the map itself. Map nodes don't move, so it survives other registrations,
// and after a replacement under the same name it shows the new class.
const ClasseBanco* ProcuraClasseBanco(std::string_view nome) {
  const auto& r = registro();
  const auto it = r.find(nome);
  return it == r.end() ? nullptr : &it->second;
}

void RegistraClassesBanco() {
  static std::once_flag feito;
  // Once this has completed, a bank class taken out with RemoveClasseBanco is not brought back by
  // another call; it has to be registered again by name.
  std::call_once(feito, [] {
#define BANCO(codigo) RegistraTblBanco##codigo();
#include "banking/banks/Bancos.def"
#undef BANCO
  });
}

const std::vector<std::string_view>& CodigosBancos() {
  // The # operator turns each code into a literal, which keeps leading zeros and lets the views
  // stay valid for the whole run.
  static const std::vector<std::string_view> codigos{
#define BANCO(codigo) #codigo,
#include "banking/banks/Bancos.def"
#undef BANCO
  };
  return codigos;
}

// Unless the code is mapped, the result views the caller's own text and must not outlive it.
std::string_view CodigoBancoMapeado(std::string_view codigo) {
  return codigo == "229" ? std::string_view("237") : codigo;
}

const ClasseBanco* ClasseDoBanco(std::string_view codigo) {
  char nome[16] = "TblBanco";
  const std::string_view mapeado = CodigoBancoMapeado(codigo);
  // The prefix takes 8 of the 16 bytes and one is kept for the terminator, so a code may have up
  // to 7 characters. "229" becomes "237" and looks up "TblBanco237"; a longer code gives nullptr
  // before anything is copied.
  if (mapeado.size() > sizeof nome - 9) return nullptr;
  mapeado.copy(nome + 8, mapeado.size());
  return ProcuraClasseBanco(std::string_view(nome, 8 + mapeado.size()));
}

void RegistraArquivosBanco(std::string_view codigo, ArquivoBanco gerarRemessa,
                           ArquivoBanco lerRetorno) {
  // Both pointers are replaced together, so passing null for one uninstalls it. The code is stored
  // as given, without CodigoBancoMapeado.
  arquivos().insert_or_assign(std::string(codigo), Arquivos{gerarRemessa, lerRetorno});
}

ArquivoBanco GeradorRemessaBanco(std::string_view codigo) {
  const auto it = arquivos().find(codigo);
  return it == arquivos().end() ? nullptr : it->second.gerar;
}

ArquivoBanco LeitorRetornoBanco(std::string_view codigo) {
  const auto it = arquivos().find(codigo);
  return it == arquivos().end() ? nullptr : it->second.ler;
}

// ---- helpers of the rules -----------------------------------------------

namespace regra {

std::string Primeiros(std::string_view x, std::size_t n) { return Trecho(x, 1, n); }

std::string Trecho(std::string_view x, std::size_t de, std::size_t ate) {
  // code points de..ate, 1-based
  std::size_t cp = 0, inicio = x.size(), fim = x.size();
  // Only bytes that start a character are counted, so a cut never splits an accented letter:
  // characters 1 to 3 of "São Paulo" are the 4 bytes of "São". Both offsets begin at the end of
  // the text, which clamps a large ate and leaves a de past the end with an empty result.
  for (std::size_t i = 0; i < x.size(); ++i) {
    const auto c = static_cast<unsigned char>(x[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    ++cp;
    if (cp == de) inicio = i;
    if (cp == ate + 1) { fim = i; break; }
  }
  if (de == 0 || inicio >= x.size() || ate < de) return {};
  return std::string(x.substr(inicio, fim - inicio));
}

// Remainders 0 and 1 would give 11 and 10, which don't fit one digit, hence their own answers. The
// others give 9 down to 1: remainder 4 gives "7".
std::string DigitoP(std::string_view base) {
  const int r = Modulo11Resto(base, 7);
  if (r == 1) return "P";
  if (r == 0) return "0";
  return std::string(1, static_cast<char>('0' + 11 - r));
}

const TblContaBancaria& Conta(const TblTitulo& t) { return t.Cedente.ContaBancaria; }

// A date of 0 counts as not filled in. With both dates missing, the result depends on the day the
// program runs.
std::string AnoTitulo(const TblTitulo& t) {
  platform::TDateTime data = t.DataDocumento;
  if (data == 0) data = t.DataVencimento;
  if (data == 0) data = platform::Date();
  return platform::FormatDateTime("yy", data);
}

}  // namespace regra

// ---- bank files ------------------------------------------------------------

namespace {

// Being noreturn, it lets the two methods below end in a call to it without a return value.
[[noreturn]] void indisponivel(std::string_view acao, std::string_view codigo,
                               std::string_view nome) {
  throw EBoletoError(std::string(acao) + " não está disponível para o banco " +
                     std::string(codigo) + " - " + std::string(nome));
}

}  // namespace

bool BancoCodigo::GerarRemessa(TblCobranca& ACobranca, platform::TStringList& Remessa) const {
  switch (m_arquivos) {
    case ArquivosKind::Recusados:
      return false;
    case ArquivosKind::Instalados:
      // The lookup happens at each call, so a writer installed after the bank object was created
      // is still found. With none installed, control falls to the message below.
      if (const ArquivoBanco gerar = GeradorRemessaBanco(m_codigo)) return gerar(ACobranca, Remessa);
      break;
    case ArquivosKind::Indisponiveis:
    case ArquivosKind::RetornoComoRemessa:
      break;
  }
  indisponivel("Geração de arquivo remessa", m_codigo, GetNomeBanco());
}

bool BancoCodigo::LerRetorno(TblCobranca& ACobranca, platform::TStringList& Retorno) const {
  switch (m_arquivos) {
    case ArquivosKind::Recusados:
      return false;
    case ArquivosKind::Instalados:
      if (const ArquivoBanco ler = LeitorRetornoBanco(m_codigo)) return ler(ACobranca, Retorno);
      break;
    case ArquivosKind::Indisponiveis:
      break;
    // No break is needed because the call throws. Only this method tells RetornoComoRemessa from
    // Indisponiveis; GerarRemessa treats them alike.
    case ArquivosKind::RetornoComoRemessa:
      indisponivel("Processamento de arquivo remessa", m_codigo, GetNomeBanco());
  }
  indisponivel("Processamento de arquivo retorno", m_codigo, GetNomeBanco());
}

}  // namespace banking
