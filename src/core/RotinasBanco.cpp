// RotinasBanco.cpp - shared database routines on the main connection.
//
// Every routine builds a query on "Data_Base", binds its values, runs it and
// frees it (or, under ConsultasMantidas, closes it for the next run of its
// text); AbreQuery alone hands its query to the caller. Text helpers
// (SubstituiTexto, UneLinhas, the optional-section rewriting) are pure.
//
// Optional section S:   active   /*S(I)*/ ... :P ... /*S(F)*/
//                       inactive /*S(R) ... ::P ... S(R)*/
// The inactive form is one comment, and a doubled colon is a literal colon
// to the query, so the section's parameters leave the parameter list.
#include "core/RotinasBanco.h"

#include "core/ConsultasMantidas.h"

#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/ThreadCache.h"
#include "platform/db/Query.h"
#include "platform/oracle/Lexer.h"
#include "platform/vcl/Dialogs.h"

#include <map>
#include <utility>

namespace core {

using platform::Variant;
using platform::VarType;
using platform::db::TField;
using platform::db::TFieldKind;
using platform::db::TParams;
using platform::db::TParamType;
using platform::db::TQuery;

// While this is false GravaLogAuditoria returns before touching the database, so nothing is
// audited until some other code sets it.
bool EntryGridCriado = false;

// The query comes back closed and without text, and belongs to the caller, who binds and opens it.
std::unique_ptr<TQuery> NovaQuery() {
  auto q = std::make_unique<TQuery>();
  q->DatabaseName = "Data_Base";
  return q;
}

std::unique_ptr<TQuery> NovaQuery(std::string_view Nome, std::string_view Sql) {
  auto q = NovaQuery();
  q->Name = std::string(Nome);
  q->SQL.SetText(std::string(Sql));
  return q;
}

namespace {

// Opens at once, leaving no moment to bind a value, so it serves only statements without
// parameters.
Consulta abre(std::string_view sql) {
  Consulta q(sql);
  q->Open();
  return q;
}

std::string str(std::string_view s) { return std::string(s); }

}  // namespace

// ---- lookups ----------------------------------------------------------------

static Consulta consultaPorChave(std::string_view Tabela, std::string_view Campos,
                                std::string_view CampoChave, std::string_view Condicao) {
  // Table, fields and key column are joined into the text because names cannot be bound; the key
  // itself travels as parameter "1".
  const std::string selecao = "SELECT " + str(Campos) + " FROM " + str(Tabela) + " WHERE " + str(CampoChave) + " = :1";
  if (Condicao.empty()) return Consulta(selecao);
  // The parentheses keep an OR inside Condicao from escaping the key test: "A = 1 OR B = 2"
  // becomes "AND (A = 1 OR B = 2)".
  return Consulta({selecao, "AND (" + str(Condicao) + ")"});
}

Variant BuscaValorCampo(std::string_view Tabela, std::string_view Campo,
                        std::string_view CampoChave, std::string_view Condicao,
                        const Variant& Chave) {
  auto q = consultaPorChave(Tabela, Campo, CampoChave, Condicao);
  // The key is bound as text here, whereas BuscaRegistro binds the Variant with its own type.
  q->ParamByName("1").SetAsString(Chave.AsString());
  q->Open();
  // A missing row gives Null, which the caller cannot tell from a row whose column is null.
  if (q->IsEmpty()) return Variant::Null();
  return q->Fields(0).Value();
}

std::unique_ptr<TParams> BuscaRegistro(std::string_view Tabela, std::string_view Campos,
                                       std::string_view CampoChave, std::string_view Condicao,
                                       const Variant& Chave) {
  auto q = consultaPorChave(Tabela, Campos, CampoChave, Condicao);
  q->ParamByName("1").SetValue(Chave);
  q->Open();
  if (q->IsEmpty()) return nullptr;
  // The row is copied into parameters named after the fields, so it outlives the query. Each one
  // is created with the field's data type but is given the value as text.
  auto r = std::make_unique<TParams>();
  for (int i = 0; i < q->FieldCount(); ++i) {
    const TField& f = q->Fields(i);
    r->CreateParam(f.DataType(), f.FieldName(), TParamType::ptInputOutput)
        .SetValue(Variant(f.AsString()));
  }
  return r;
}

namespace {

// escopos counts the ConfiguracaoMantida objects alive on this thread, and valores maps a column
// name to the value read for it.
struct Mantidas {
  int escopos = 0;
  std::map<std::string, Variant, std::less<>> valores;
};

/// This thread's kept values; nullptr at exit, once they are gone (a scope in a static object).
Mantidas* mantidas() { return platform::ThreadCache<Mantidas>::Get(); }

}  // namespace

namespace {

// emUso is true while a Consulta holds the query. That handle keeps raw pointers to the query and
// to this flag, which stay valid as other texts are added because map nodes do not move.
struct ConsultaGuardada {
  std::unique_ptr<TQuery> query;
  bool emUso = false;
};

// The key of consultas is the whole statement, each line ended by a line feed, as the Consulta
// constructor builds it.
struct Guardadas {
  int escopos = 0;
  std::map<std::string, ConsultaGuardada, std::less<>> consultas;
};

/// This thread's kept queries; nullptr at exit, once they are gone (a scope in a static object).
Guardadas* guardadas() { return platform::ThreadCache<Guardadas>::Get(); }

std::unique_ptr<TQuery> novaCom(std::span<const std::string_view> linhas) {
  auto q = NovaQuery();
  for (std::string_view l : linhas) q->SQL.Add(str(l));
  return q;
}

}  // namespace

ConsultasMantidas::ConsultasMantidas() {
  if (Guardadas* g = guardadas()) ++g->escopos;
}

// Only the end of the outermost scope drops the queries: with two nested scopes the count goes
// from 2 to 1 and returns, then from 1 to 0 and erases.
ConsultasMantidas::~ConsultasMantidas() {
  Guardadas* g = guardadas();
  if (!g || --g->escopos > 0) return;
  // One still in use (a handle that outlives the scope) stays for its handle.
  std::erase_if(g->consultas, [](const auto& c) { return !c.second.emUso; });
}

Consulta::Consulta(std::string_view Sql) : Consulta({Sql}) {}

// Inside a ConsultasMantidas scope the handle borrows the kept query of the same text, creating it
// on first use; otherwise it owns a new one. Nothing here resets a borrowed query beyond the Close
// of its last handle, so bind every parameter before each Open.
Consulta::Consulta(std::span<const std::string_view> Linhas) {
  Guardadas* g = guardadas();
  if (g && g->escopos > 0) {
    std::string texto;
    // The line feed after each line keeps different splits apart: "AB", "C" and "A", "BC" give
    // different keys.
    for (std::string_view l : Linhas) {
      texto += l;
      texto += '\n';
    }
    auto it = g->consultas.find(texto);
    if (it == g->consultas.end()) it = g->consultas.emplace(std::move(texto), ConsultaGuardada{novaCom(Linhas)}).first;
    // A text already in use, as when a routine runs it again while still reading its rows, falls
    // through to a private query; sharing would disturb the outer reader's cursor.
    if (!it->second.emUso) {
      it->second.emUso = true;
      m_emUso = &it->second.emUso;
      m_query = it->second.query.get();
      return;
    }
  }
  m_propria = novaCom(Linhas);
  m_query = m_propria.get();
}

// The source is left with null pointers, so its destructor neither closes the query nor marks it
// free while the new handle still uses it.
Consulta::Consulta(Consulta&& outra) noexcept
    : m_propria(std::move(outra.m_propria)),
      m_query(std::exchange(outra.m_query, nullptr)),
      m_emUso(std::exchange(outra.m_emUso, nullptr)) {}

Consulta::~Consulta() {
  if (!m_emUso) return;  // its own query goes with it
  // An exception leaving a destructor would end the program, so it is caught here. The flag then
  // stays true, and later handles for the same text get queries of their own.
  try {
    m_query->Close();
  } catch (...) {
    return;  // a query that cannot close is not handed out again
  }
  *m_emUso = false;
}

ConfiguracaoMantida::ConfiguracaoMantida() {
  if (Mantidas* m = mantidas()) ++m->escopos;
}

// Values go when the outermost scope ends, so the next scope reads the table afresh.
ConfiguracaoMantida::~ConfiguracaoMantida() {
  Mantidas* m = mantidas();
  if (m && --m->escopos == 0) m->valores.clear();
}

// Coluna is both part of the statement and the name of the result field, so it must be a bare
// column name, not an expression. Within a ConfiguracaoMantida scope a column is read once and
// later changes to the table go unseen; the kept names are case-sensitive.
Variant BuscaConfiguracao(std::string_view Coluna) {
  Mantidas* m = mantidas();
  const bool mantem = m && m->escopos > 0;
  if (mantem)
    if (auto it = m->valores.find(Coluna); it != m->valores.end()) return it->second;
  auto q = abre("SELECT " + str(Coluna) + " FROM TALVO.CONFIG_TALVO");
  Variant v = q->IsEmpty() ? Variant::Null() : q->FieldByName(Coluna).Value();
  // Null from an empty table is kept too, while a query that throws keeps nothing and is tried
  // again on the next call.
  if (mantem) m->valores.emplace(str(Coluna), v);
  return v;
}

Variant BuscaEmpresaAtual() {
  auto q = abre("select TALVO.PKG_TALVO.Get_Empresa EMPRESA from dual");
  return Variant(q->FieldByName("EMPRESA").AsInteger());
}

platform::TDateTime BuscaDataServidor() {
  auto q = abre("SELECT SYSDATE DATA FROM DUAL");
  return q->FieldByName("DATA").AsDateTime();
}

// Each successful call consumes a number: NEXTVAL advances the sequence, and a rollback does not
// give the number back.
double BuscaSequencia(std::string_view Sequencia) {
  const std::string nome = platform::Trim(Sequencia);
  // The name goes into the statement's text: nothing but a sequence name may.
  if (!platform::oracle::IsPlainName(nome, true)) throw platform::Exception("Sequence " + nome + " não existe!");
  try {
    auto q = abre("SELECT " + nome + ".NEXTVAL SEQUENCIAL FROM DUAL");
    return q->FieldByName("SEQUENCIAL").AsFloat();
  } catch (const platform::Exception&) {
    // Whatever platform::Exception the query raises is replaced by this message, so the database's
    // own error text does not reach the caller.
    throw platform::Exception("Sequence " + nome + " não existe!");
  }
}

std::string BuscaUsuarioBanco() {
  auto q = abre("SELECT USER USUARIO FROM DUAL");
  return q->FieldByName("USUARIO").AsString();
}

int BuscaCodigoUsuarioBanco() {
  auto q = abre("SELECT UID CODIGO FROM DUAL");
  return q->FieldByName("CODIGO").AsInteger();
}

std::string BuscaNomeInstalacao() {
  // MIN without GROUP BY returns one row even from an empty table, so there is a row to read.
  auto q = abre("SELECT MIN(NAME) NOME FROM TALVO.PARAMETERS");
  return platform::AnsiUpperCase(q->FieldByName("NOME").AsString());
}

std::string BuscaNomeEmpresa(double CodigoEmpresa) {
  // Zero and negative codes stand for all companies and never reach the database.
  if (CodigoEmpresa <= 0) return "<Todas>";
  auto q = NovaQuery();
  q->SQL.Add("SELECT RAZAO_SOCIAL FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  q->ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  q->Open();
  return platform::AnsiUpperCase(q->FieldByName("RAZAO_SOCIAL").AsString());
}

std::optional<std::string> BuscaLogotipoEmpresa() {
  // No row, a null logo and a failed query all end as nullopt, so a caller can go on without a
  // logo.
  try {
    auto q = abre(
        "SELECT LOGOTIPO FROM TALVO_FIS.EMPRESA "
        "WHERE CODIGO_EMPRESA = TALVO.PKG_TALVO.GET_EMPRESA");
    if (q->IsEmpty() || q->FieldByName("LOGOTIPO").IsNull()) return std::nullopt;
    return q->FieldByName("LOGOTIPO").AsString();
  } catch (const platform::Exception&) {
    return std::nullopt;
  }
}

std::string BuscaRamoAtividade(double Empresa) {
  auto q = NovaQuery();
  q->SQL.Add(
      "SELECT RAMO_ATIVIDADE FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  q->ParamByName("CODIGO_EMPRESA").SetAsFloat(Empresa);
  q->Open();
  return q->FieldByName("RAMO_ATIVIDADE").AsString();
}

int EntidadeAtiva(double IdEntidade) {
  // Going through Consulta lets a loop over many entities reuse one query under ConsultasMantidas;
  // a NovaQuery is built anew on each call.
  Consulta q("SELECT ATIVA FROM TALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = :ID_ENTIDADE");
  q->ParamByName("ID_ENTIDADE").SetAsFloat(IdEntidade);
  q->Open();
  return q->FieldByName("ATIVA").AsInteger();
}

bool RecursoIntegracaoHabilitado(std::string_view NomeApi, std::string_view NomeRecurso) {
  auto q = NovaQuery();
  q->SQL.Add("SELECT COUNT(*) QUANTIDADE");
  q->SQL.Add("  FROM TALVO_MAT.INTEGRACAO_RECURSO R, TALVO_MAT.INTEGRACAO_API A");
  q->SQL.Add(" WHERE R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API");
  q->SQL.Add("   AND UPPER(R.NOME_RECURSO) = UPPER(:NOME_RECURSO)");
  // The API name matches as a substring, ignoring case, so "frete" finds "API Fretes"; the
  // resource name above must match whole.
  q->SQL.Add("   AND INSTR(UPPER(A.NOME), UPPER(:NOME_API)) > 0");
  q->SQL.Add("   AND A.URL IS NOT NULL");
  q->ParamByName("NOME_RECURSO").SetAsString(NomeRecurso);
  q->ParamByName("NOME_API").SetAsString(NomeApi);
  q->Open();
  return q->FieldByName("QUANTIDADE").AsInteger() > 0;
}

Variant BuscaOperacaoSTDief(std::string_view TiposNatureza, double CodigoNatureza,
                            double ValorImposto) {
  auto q = NovaQuery();
  q->SQL.Add("SELECT OPERACAO_ST_DIEF_SEM, OPERACAO_ST_DIEF");
  q->SQL.Add("  FROM TALVO_MAT.NATUREZA_OPERACAO");
  q->SQL.Add(" WHERE CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA");
  // A list cannot be bound as one parameter, so it goes in as text: "1,2" gives IN (1,2). The
  // caller supplies the commas and any quotes, and at least one item.
  q->SQL.Add("   AND TIPO_NATUREZA IN (" + str(TiposNatureza) + ")");
  q->ParamByName("CODIGO_NATUREZA").SetAsFloat(CodigoNatureza);
  q->Open();
  if (q->IsEmpty()) return Variant::Null();
  // Only a tax of exactly zero selects the _SEM column.
  return q->FieldByName(ValorImposto == 0 ? "OPERACAO_ST_DIEF_SEM" : "OPERACAO_ST_DIEF").Value();
}

void VerificaPermissaoFaturarCTe() {
  auto q = NovaQuery();
  q->SQL.Add("SELECT NVL(CTE_PERMITIR_FATURAR, 1) PERMITE");
  q->SQL.Add("  FROM TALVO_RH.FUNCIONARIO WHERE USERNAME = :USUARIO");
  q->ParamByName("USUARIO").SetAsString(platform::Trim(BuscaUsuarioBanco()));
  q->Open();
  // An employee row with a null permission passes, since NVL turns it into 1; a user with no
  // employee row is refused like one with 0.
  if (q->IsEmpty() || q->FieldByName("PERMITE").AsInteger() == 0) {
    platform::vcl::MessageDlg(
        "O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário aba "
        "\"Permissões\" sub-aba \"CTe\". Por Favor Verifique!",
        platform::vcl::TMsgDlgType::mtWarning, platform::vcl::mbOK);
    // Abort leaves by exception, so the caller's next statement runs only when permission was
    // given.
    platform::Abort();
  }
}

bool VerificaPermissao(std::string_view Acao, std::string_view Formulario) {
  // A row for the exact form and action, or a '*' for either, grants or
  // (PERMITIDO = 0) refuses; the most specific row wins; no row refuses.
  auto q = NovaQuery();
  q->SQL.Add("SELECT PERMITIDO FROM TALVO.PERMISSAO_ACAO");
  q->SQL.Add(" WHERE USUARIO = USER");
  q->SQL.Add("   AND (UPPER(FORMULARIO) = UPPER(:FORMULARIO) OR FORMULARIO = '*')");
  q->SQL.Add("   AND (UPPER(ACAO) = UPPER(:ACAO) OR ACAO = '*')");
  // The form weighs more than the action. The order is exact form and action (0,0), exact form
  // with '*' (0,1), '*' with exact action (1,0), then '*' for both (1,1). Only the first row is
  // read, so a refusal for one form and '*' beats a grant for '*' and one action.
  q->SQL.Add(" ORDER BY DECODE(FORMULARIO, '*', 1, 0), DECODE(ACAO, '*', 1, 0)");
  q->ParamByName("FORMULARIO").SetAsString(Formulario);
  q->ParamByName("ACAO").SetAsString(Acao);
  q->Open();
  return !q->IsEmpty() && q->FieldByName("PERMITIDO").AsInteger() == 1;
}

// ---- SQL text ---------------------------------------------------------------

std::string SubstituiTexto(std::string_view Texto, std::string_view Antigo,
                           std::string_view Novo) {
  if (Antigo.empty()) return str(Texto);
  return platform::StringReplace(Texto, Antigo, Novo, platform::ReplaceFlags::ReplaceAll);
}

void SubstituiSQL(TQuery& Query, std::string_view Antigo, std::string_view Novo) {
  // Replacement runs line by line on a copy that is assigned back once, so an Antigo spanning a
  // line break is not found.
  platform::TStringList linhas = Query.SQL;
  for (std::size_t i = 0; i < linhas.Count(); ++i)
    linhas[i] = SubstituiTexto(linhas[i], Antigo, Novo);
  Query.SQL = linhas;
}

std::string UneLinhas(std::string_view Texto) {
  platform::TStringList linhas;
  linhas.SetText(Texto);
  std::string r;
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    // A blank line still adds its separator: "a", "", "b" gives "a", two spaces, "b". Only the
    // ends are trimmed.
    if (i) r += ' ';
    r += platform::Trim(linhas[i]);
  }
  return platform::Trim(r);
}

std::string AtivaSecoesTexto(std::string Texto, const std::vector<std::string>& Secoes,
                             bool Ativa) {
  for (const std::string& s : Secoes) {
    const std::string ativoIni = "/*" + s + "(I)*/", ativoFim = "/*" + s + "(F)*/";
    const std::string inativoIni = "/*" + s + "(R)", inativoFim = s + "(R)*/";
    const std::string& abre = Ativa ? inativoIni : ativoIni;
    const std::string& fecha = Ativa ? inativoFim : ativoFim;
    const std::string& novoAbre = Ativa ? ativoIni : inativoIni;
    const std::string& novoFecha = Ativa ? ativoFim : inativoFim;
    // Each pass rewrites the first section at or after `de`; the rewritten
    // text never holds the markers searched for, so the walk ends.
    std::size_t de = 0;
    while (true) {
      std::size_t ini = Texto.find(abre, de);
      if (ini == std::string::npos) break;
      std::size_t fim = Texto.find(fecha, ini + abre.size());
      // An opening marker with no closing one leaves the rest of the text as it is.
      if (fim == std::string::npos) break;
      fim += fecha.size();
      std::string secao = Texto.substr(ini, fim - ini);
      secao = SubstituiTexto(secao, abre, novoAbre);
      secao = SubstituiTexto(secao, fecha, novoFecha);
      // Every colon in the section changes, those in literals too: 'HH24:MI' becomes 'HH24::MI'
      // and returns on activation. Asking for the state a section already has finds no markers, so
      // colons are not doubled twice.
      secao = Ativa ? SubstituiTexto(secao, "::", ":") : SubstituiTexto(secao, ":", "::");
      Texto = Texto.substr(0, ini) + secao + Texto.substr(fim);
      de = ini + secao.size();
    }
  }
  return Texto;
}

void AtivaSecoesSQL(TQuery& Query, const std::vector<std::string>& Secoes, bool Ativa) {
  // The text is rewritten as a whole, so a section may span several lines.
  Query.SQL.SetText(AtivaSecoesTexto(Query.SQL.Text(), Secoes, Ativa));
}

// ---- queries and records ----------------------------------------------------

TQuery* AbreQuery(std::unique_ptr<TQuery>& Query, std::string_view SQL) {
  auto q = NovaQuery();
  q->SQL.SetText(SQL);
  q->Open();
  // Query is replaced only after Open succeeded; if it throws, the caller keeps the previous
  // query. The returned pointer is valid only while Query holds this object.
  Query = std::move(q);
  return Query.get();
}

void AtualizaQuery(TQuery& Query, std::string_view) {
  platform::db::TBookmark marca = Query.GetBookmark();
  Query.Close();
  Query.Open();
  // The row may have vanished between Close and Open; the cursor then stays where Open left it.
  if (!Query.IsEmpty() && marca && Query.BookmarkValid(marca)) Query.GotoBookmark(marca);
  Query.FreeBookmark(marca);
}

bool RegistroAlterado(const TQuery* Query) {
  using platform::db::TDataSetState;
  // No query, a closed one and one without rows all count as unchanged.
  if (!Query || !Query->Active() || Query->IsEmpty()) return false;
  const TDataSetState estado = Query->State();
  for (int i = 0; i < Query->FieldCount(); ++i) {
    const TField& f = Query->Fields(i);
    // A calculated field is derived from others, so it says nothing about an edit by the user.
    if (f.FieldKind() == TFieldKind::fkCalculated) continue;
    if (f.IsBlob() && f.Modified()) return true;
    // Values are compared as text, so a field changed and then typed back to its old value does
    // not count.
    if (estado == TDataSetState::dsEdit && f.OldValue().AsString() != f.Value().AsString())
      return true;
    // A new row's own defaults are not a change: only a value that differs from them is.
    if (estado == TDataSetState::dsInsert && !f.IsNull() && f.Value().AsString() != f.NewRecordValue().AsString())
      return true;
  }
  return false;
}

// ---- IN-list keys -----------------------------------------------------------

void LimpaClausulaIn(int Chave) {
  auto q = NovaQuery();
  // Rows stay under their key until deleted, so clear a key before filling it again or the old
  // values join the new list.
  q->SQL.Add("DELETE FROM TALVO.CLAUSULA_IN WHERE CHAVE = :Chave");
  q->ParamByName("Chave").SetAsInteger(Chave);
  q->ExecSQL();
}

void InsereClausulaIn(int Chave, const Variant& Dado) {
  const char* coluna = nullptr;
  // The value's type picks the column that receives it. Types without a column leave the pointer
  // null and are refused before any statement is built.
  switch (Dado.Type()) {
    case VarType::Integer:
    case VarType::Double:
    case VarType::Currency: coluna = "NUMERO ) "; break;
    case VarType::Date: coluna = "DATA )"; break;
    case VarType::String: coluna = "CARACTER ) "; break;
    case VarType::Empty:
    case VarType::Null:
    case VarType::Int64:
    case VarType::Boolean: break;
  }
  if (!coluna) throw platform::Exception("Tipo de dado inválido!");
  auto q = NovaQuery();
  q->SQL.Add("INSERT INTO TALVO.CLAUSULA_IN ( CHAVE , ");
  q->SQL.Add(coluna);
  q->SQL.Add("VALUES ( :CHAVE , :DADOS )");
  q->ParamByName("CHAVE").SetAsInteger(Chave);
  // Every type is bound as text and the database converts it for the NUMERO and DATA columns, so
  // number and date texts must suit the session's formats.
  q->ParamByName("DADOS").SetAsString(Dado.AsString());
  q->ExecSQL();
}

// ---- audit and messages -----------------------------------------------------

void GravaLogAuditoria(std::string& Observacao, std::string_view Acao,
                       std::string_view Formulario) {
  // The stored switch reads inverted (0 writes), and deployments rely on it.
  if (!EntryGridCriado) return;
  const Variant ativa = BuscaConfiguracao("ativa_log_auditoria");
  // A missing or null setting writes nothing; only a stored 0 goes on.
  if (ativa.IsClear() || !(ativa == Variant(0))) return;
  if (platform::SameText(platform::Trim(BuscaUsuarioBanco()), "TALVO")) return;
  // One block that inserts and commits; its own failures are swallowed by the
  // block's handler, so the audit never stops the caller.
  auto q = NovaQuery();
  q->SQL.Add("BEGIN");
  q->SQL.Add("  BEGIN");
  q->SQL.Add("    INSERT INTO TALVO.LOG_TALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)");
  q->SQL.Add("    VALUES (USER, SYSDATE, :form, :action, :log);");
  // The COMMIT acts on the whole session, so it also makes permanent whatever the caller has
  // pending there. If the INSERT fails, control jumps to the handler and no commit happens.
  q->SQL.Add("    COMMIT;");
  q->SQL.Add("  EXCEPTION");
  q->SQL.Add("    WHEN OTHERS THEN NULL;");
  q->SQL.Add("  END;");
  q->SQL.Add("END;");
  q->ParamByName("form").SetAsString(Formulario);
  q->ParamByName("action").SetAsString(Acao);
  q->ParamByName("log").SetAsString(Observacao);
  q->ExecSQL();
}

std::string TraduzMensagemErro(std::string_view Mensagem) {
  auto q = NovaQuery();
  q->SQL.Add("select talvo.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual");
  q->ParamByName("mensagem").SetAsString(Mensagem);
  q->Open();
  std::string r = q->FieldByName("mensagem").AsString();
  // A blank translation falls back to the original message, so the user is never shown an empty
  // error.
  if (platform::Trim(r).empty()) return str(Mensagem);
  return r;
}

}  // namespace core
