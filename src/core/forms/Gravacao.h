// Gravacao.h - the unit of work of the record editors' saves and deletes.
//
// Grava and ExcluiRegistro of TF_DetailGrid2 and TF_DetailGrid5 each run in
// one unit on the connection of the editor's MainTable:
//  1. no transaction open: a transaction of its own, committed when the
//     save ends well, rolled back when it fails;
//  2. inside another save or delete of an editor (an item saved while its
//     invoice is saved), or while a TGravacaoAninhada lives: a savepoint of
//     the transaction running (platform::db::TransactionGuard), kept when
//     the save ends well, undone when it fails; the enclosing work decides
//     about the whole;
//  3. a transaction someone else opened, outside any save: the save takes it
//     as its own, commits it at its end and rolls it back on failure, as the
//     editors always did.
// A COMMIT that a routine runs inside (an anonymous block that commits by
// itself) ends the transaction there, as on the server.
#pragma once

#include <functional>

namespace platform::db {
class TQuery;
}

namespace core {

/// While one lives, the editors' saves and deletes nest in the open
/// transaction (rule 2) instead of committing or rolling it back whole.
/// For screens that save an editor inside work of their own:
///   TransactionGuard tx(*db);  TGravacaoAninhada aninha;  F_Item->Grava();  ...  tx.Commit();
class TGravacaoAninhada {
 public:
  TGravacaoAninhada();
  ~TGravacaoAninhada();
  TGravacaoAninhada(const TGravacaoAninhada&) = delete;
  TGravacaoAninhada& operator=(const TGravacaoAninhada&) = delete;
  /// True while an editor's save or delete runs, or a TGravacaoAninhada lives.
  static bool Ativa();
};

namespace forms {

/// The save of both generations after its first step: Post, ApplyUpdates,
/// onCommit(false), the unit's commit, CommitUpdates. On any failure the
/// unit is undone, `altera` runs (the row back in edit state, the cached
/// values kept) and the error propagates.
void GravaTabela(platform::db::TQuery& tabela, const std::function<void(bool)>& onCommit,
                 const std::function<void()>& altera);
/// The delete: Delete, ApplyUpdates, onCommit(true), commit, CommitUpdates.
/// On failure the unit is undone, `cancela` runs (the row comes back) and the error propagates.
void ExcluiDaTabela(platform::db::TQuery& tabela, const std::function<void(bool)>& onCommit,
                    const std::function<void()>& cancela);

}  // namespace forms

}  // namespace core
