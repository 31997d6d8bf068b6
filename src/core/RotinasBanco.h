// RotinasBanco.h - the shared database routines every screen calls.
//
// Small lookups by key, configuration values, the current company and the
// server clock, sequences, IN-list keys, optional SQL sections, re-reading a
// query, unsaved-change detection, the audit log and package-error wording.
// Each routine runs its own query on the main connection "Data_Base" and
// joins whatever transaction is open there; only the audit block commits.
// Key values are always bound; table, column and condition texts come from
// the calling code, never from the user.
#pragma once

#include "platform/Variant.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class TParams;
class TQuery;
}  // namespace platform::db

namespace core {

/// Set by the list-form bases when they are created; the audit log writes only once it is true.
extern bool EntryGridCriado;

/// A new query on the main connection "Data_Base", SQL empty.
std::unique_ptr<platform::db::TQuery> NovaQuery();
/// A new query on "Data_Base" named `Nome` (as a form's dataset is) with the text `Sql`.
std::unique_ptr<platform::db::TQuery> NovaQuery(std::string_view Nome, std::string_view Sql);

// ---- lookups ----------------------------------------------------------------

/// First column of the first row, Null when none; Chave is bound as text.
platform::Variant BuscaValorCampo(std::string_view Tabela, std::string_view Campo,
                                  std::string_view CampoChave, std::string_view Condicao,
                                  const platform::Variant& Chave);
/// One in-out parameter per column (column type, text value, "" for Null); nullptr when no row.
std::unique_ptr<platform::db::TParams> BuscaRegistro(std::string_view Tabela,
                                                     std::string_view Campos,
                                                     std::string_view CampoChave,
                                                     std::string_view Condicao,
                                                     const platform::Variant& Chave);
/// Null when the configuration table has no row.
platform::Variant BuscaConfiguracao(std::string_view Coluna);
/// While one lives (they nest), BuscaConfiguracao reads each column once and
/// hands the value read to every later call: for a save or a field change that
/// asks the same configuration over and over, which nothing of it writes.
class ConfiguracaoMantida {
 public:
  ConfiguracaoMantida();
  ~ConfiguracaoMantida();
  ConfiguracaoMantida(const ConfiguracaoMantida&) = delete;
  ConfiguracaoMantida& operator=(const ConfiguracaoMantida&) = delete;
};
/// Integer variant; 0 when the session has no company.
platform::Variant BuscaEmpresaAtual();
platform::TDateTime BuscaDataServidor();
/// Throws "Sequence <name> não existe!" on any failure.
double BuscaSequencia(std::string_view Sequencia);
std::string BuscaUsuarioBanco();
int BuscaCodigoUsuarioBanco();
/// Upper case of the smallest NAME of TALVO.PARAMETERS; "" when empty.
std::string BuscaNomeInstalacao();
/// "<Todas>" for a code of zero or less; "" for an unknown company.
std::string BuscaNomeEmpresa(double CodigoEmpresa);
/// The current company's logo bytes; nullopt when absent, NULL or unreadable.
std::optional<std::string> BuscaLogotipoEmpresa();
/// "" when the company does not exist.
std::string BuscaRamoAtividade(double Empresa);
/// 0 when the party does not exist.
int EntidadeAtiva(double IdEntidade);
bool RecursoIntegracaoHabilitado(std::string_view NomeApi, std::string_view NomeRecurso);
/// TiposNatureza is a quoted list written by the caller ("'DE','FE'"); Null when no row.
platform::Variant BuscaOperacaoSTDief(std::string_view TiposNatureza, double CodigoNatureza,
                                      double ValorImposto);
/// Warns and aborts silently when the user may not invoice a CT-e.
void VerificaPermissaoFaturarCTe();
/// Rights live in TALVO.PERMISSAO_ACAO; a user without a granting row is refused.
bool VerificaPermissao(std::string_view Acao, std::string_view Formulario);

// ---- SQL text, queries and records ------------------------------------------

/// Every occurrence, left to right, case-sensitive; an empty Antigo changes nothing.
std::string SubstituiTexto(std::string_view Texto, std::string_view Antigo, std::string_view Novo);
/// Line by line: an occurrence split across two lines stays.
void SubstituiSQL(platform::db::TQuery& Query, std::string_view Antigo, std::string_view Novo);
/// Lines trimmed and joined with one blank.
std::string UneLinhas(std::string_view Texto);
/// Switches the named sections off (comment, colons doubled) or back on.
void AtivaSecoesSQL(platform::db::TQuery& Query, const std::vector<std::string>& Secoes,
                    bool Ativa);
/// The same on a bare text; sections whose closing marker comes first are left alone.
std::string AtivaSecoesTexto(std::string Texto, const std::vector<std::string>& Secoes,
                             bool Ativa);
/// A new open query on the main connection, stored in Query (any previous one is freed).
platform::db::TQuery* AbreQuery(std::unique_ptr<platform::db::TQuery>& Query,
                                std::string_view SQL);
/// Reopens and returns to the same row by bookmark; CampoChave is not consulted.
void AtualizaQuery(platform::db::TQuery& Query, std::string_view CampoChave);
/// False for no query, a closed or an empty one; a new row's defaults (NewRecordValue) are no change.
bool RegistroAlterado(const platform::db::TQuery* Query);

// ---- IN-list keys -----------------------------------------------------------

void LimpaClausulaIn(int Chave);
/// Numbers to NUMERO, dates to DATA, strings to CARACTER; "Tipo de dado inválido!" otherwise.
void InsereClausulaIn(int Chave, const platform::Variant& Dado);

// ---- audit and messages -----------------------------------------------------

/// Writes when "ativa_log_auditoria" is 0, the user is not TALVO and a list form exists.
void GravaLogAuditoria(std::string& Observacao, std::string_view Acao,
                       std::string_view Formulario);
/// The package's wording, or Mensagem when it has none.
std::string TraduzMensagemErro(std::string_view Mensagem);

}  // namespace core
