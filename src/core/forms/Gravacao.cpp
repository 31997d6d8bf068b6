// Gravacao.cpp - the editors' unit of work (Gravacao.h) and their save and
// delete sequences.
#include "core/forms/Gravacao.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <optional>

namespace core {

namespace {

using platform::db::TDatabase;
using platform::db::TQuery;

/// Saves running and nesting scopes alive (the library has one UI thread).
int g_aninhamento = 0;

/// Runs the step that puts the dataset back after a failure; its own
/// failure does not replace the one being reported.
void aposFalha(const std::function<void()>& passo) noexcept {
  try {
    passo();
  } catch (...) {
  }
}

/// One save's unit (rules 1 to 3 of Gravacao.h).
class Unidade {
 public:
  explicit Unidade(TDatabase& db) : m_db(db), m_alheia(db.InTransaction() && g_aninhamento == 0) {
    m_guarda.emplace(db);
    ++g_aninhamento;
  }
  ~Unidade() { --g_aninhamento; }
  Unidade(const Unidade&) = delete;
  Unidade& operator=(const Unidade&) = delete;

  void Confirma() {
    m_guarda->Commit();
    if (m_alheia && m_db.InTransaction()) m_db.Commit();
  }
  /// Never throws: the failure on its way is the one reported.
  void Desfaz() noexcept {
    m_guarda.reset();
    try {
      if (m_alheia && m_db.InTransaction()) m_db.Rollback();
    } catch (...) {
    }
  }

 private:
  TDatabase& m_db;
  bool m_alheia;  ///< rule 3: the transaction was someone else's
  std::optional<platform::db::TransactionGuard> m_guarda;
};

TDatabase& bancoDe(TQuery& tabela) {
  TDatabase* db = tabela.Database();
  if (!db) throw platform::db::EDatabaseError("Unknown database: " + tabela.DatabaseName);
  return *db;
}

}  // namespace

TGravacaoAninhada::TGravacaoAninhada() { ++g_aninhamento; }
TGravacaoAninhada::~TGravacaoAninhada() { --g_aninhamento; }
bool TGravacaoAninhada::Ativa() { return g_aninhamento > 0; }

namespace forms {

void GravaTabela(TQuery& tabela, const std::function<void(bool)>& onCommit,
                 const std::function<void()>& altera) {
  Unidade u(bancoDe(tabela));
  try {
    tabela.Post();
    tabela.ApplyUpdates();
    if (onCommit) onCommit(false);
    u.Confirma();
  } catch (...) {
    u.Desfaz();
    aposFalha(altera);
    throw;
  }
  tabela.CommitUpdates();
}

void ExcluiDaTabela(TQuery& tabela, const std::function<void(bool)>& onCommit,
                    const std::function<void()>& cancela) {
  Unidade u(bancoDe(tabela));
  try {
    tabela.Delete();
    tabela.ApplyUpdates();
    if (onCommit) onCommit(true);
    u.Confirma();
  } catch (...) {
    u.Desfaz();
    aposFalha(cancela);
    throw;
  }
  tabela.CommitUpdates();
}

}  // namespace forms

}  // namespace core
