// U_Banco_Detalhe_Abas.cpp - the bank editor's barcode-type and statement
// tabs: their buttons, the new rows' defaults, the one-default rule, the
// type delete with its fields and the copy.
//
// Deleting a type asks about its fields and about the type first and then
// deletes both in one transaction: an answer of No to either leaves the
// type with all its fields.
#include "banking/cadastro/U_Banco_Detalhe.h"

#include "banking/cadastro/U_Banco.h"
#include "banking/cadastro/U_Banco_Detalhe_Extrato_Bancario.h"
#include "banking/cadastro/U_Copia_Config_Boleto.h"
#include "banking/cadastro/U_TipoCodBar.h"
#include "core/RotinasBanco.h"
#include "core/forms/Gravacao.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

namespace banking {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

constexpr const char* kAdvertencia = ".:: Advertência ::.";
constexpr const char* kConfirmacao = ".:: Confirmação ::.";
constexpr const char* kInformacao = ".:: Informação ::.";

// The add and edit handlers ask this after GravaBancoAntes has run, so the button state that
// counts is the one that call leaves behind, not the one at the moment of the click.
bool usavel(const TSpeedButton& b) { return b.Enabled() && b.Visible(); }

}  // namespace

// ---- barcode types ----------------------------------------------------------------------------------

void TF_Banco_Detalhe::bt_AdicionaTpCodBarClick(TObject*) {
  GravaBancoAntes();
  if (!usavel(*bt_AdicionaTpCodBar)) return;
  F_TipoCodBar->NovoRegistro(*Q_TipoCodBar);
}

void TF_Banco_Detalhe::bt_ModificaTpCodBarClick(TObject*) {
  GravaBancoAntes();
  if (!usavel(*bt_ModificaTpCodBar) || Q_TipoCodBar->IsEmpty()) return;
  F_TipoCodBar->AlteraRegistro(*Q_TipoCodBar);
}

void TF_Banco_Detalhe::bt_ExcluirTpCodBarClick(TObject*) {
  if (!usavel(*bt_ExcluirTpCodBar)) return;
  TQuery& tipos = *Q_TipoCodBar;
  if (!tipos.Active() || tipos.IsEmpty()) {
    Application->MessageBox("Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!", kAdvertencia,
                            MB_OK | MB_ICONWARNING);
    return;
  }
  // The key is copied out before anything is deleted, so the count, the question and the field
  // delete all speak of the same type.
  const Variant id = tipos.FieldByName("ID_TIPO_CODBAR").Value();
  // A cleared result counts as no fields. With 3 rows in CONFIG_BOLETO temCampos is true, and the
  // first question and the field delete take part; with 0 rows both are skipped and only the
  // general confirmation is asked.
  const Variant n = core::BuscaValorCampo("TALVO_FIN.CONFIG_BOLETO", "COUNT(1)", "ID_TIPO_CODBAR", "", id);
  const bool temCampos = !n.IsClear() && n.AsFloat() > 0;
  if (temCampos && Application->MessageBox("Existem registros de campos para esse tipo de CodBar.\n"
                                           "Deseja excluir eles para poder continuar?",
                                           kConfirmacao, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Both questions come before the transaction guard, so no transaction is held open while a
  // dialog waits for the user.
  if (MessageDlg("Deseja excluir registro?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  {
    // The guard spans both deletes, and Commit is its last step. An exception from either delete
    // leaves the block before Commit, so the fields cannot disappear while their type stays.
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    // Declared after tx and therefore destroyed before it: its whole lifetime lies inside the
    // transaction.
    core::TGravacaoAninhada aninha;
    if (temCampos) {
      // The field rows carry the type's key, so they go before the type; the other order would
      // leave them pointing at a deleted type, if only until the commit.
      auto del = core::NovaQuery();
      del->SQL.SetText(" DELETE TALVO_FIN.CONFIG_BOLETO\n  WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR");
      del->ParamByName("ID_TIPO_CODBAR").SetValue(id);
      del->ExecSQL();
    }
    // The type's editor is not opened for a delete, so its MainTable is set here to the dataset at
    // hand before its OnCommit is passed on. The lambda gives the delete a way to drop the
    // dataset's pending updates.
    F_TipoCodBar->MainTable = &tipos;
    core::forms::ExcluiDaTabela(tipos, F_TipoCodBar->OnCommit, [&tipos] { tipos.CancelUpdates(); });
    tx.Commit();
  }
  // Once the delete is committed the bank's own row is put into edit. A row already in insert or
  // edit is left as it is, and an empty query has no row to edit.
  TQuery& banco = *Lista().Q_Banco;
  if (banco.State() == TDataSetState::dsBrowse && !banco.IsEmpty()) banco.Edit();
}

void TF_Banco_Detalhe::b_copiaTpCodBarClick(TObject*) {
  TQuery& tipos = *Q_TipoCodBar;
  if (!tipos.Active() || tipos.IsEmpty()) {
    Application->MessageBox("Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!", kAdvertencia,
                            MB_OK | MB_ICONWARNING);
    return;
  }
  // Kept in a variable because the query is closed and reopened below, which loses the current
  // row.
  const Variant atual = tipos.FieldByName("ID_TIPO_CODBAR").Value();
  {
    auto* f = Create<TF_Copia_Config_Boleto>(this);
    // Frees the dialog on every way out of the block, including an exception while the captions
    // are read or from ShowModal.
    struct Libera {
      TF_Copia_Config_Boleto* f;
      ~Libera() { f->Free(); }
    } libera{f};
    TQuery& banco = *Lista().Q_Banco;
    // The dialog gets its source through plain fields, which must be set before ShowModal. Its
    // copy statement binds only idTipoCodBarOrigem; the two captions just show the user what is
    // being copied.
    f->codigoBancoOrigem = CodigoBanco();
    f->idTipoCodBarOrigem = atual.AsFloat();
    f->lblBancoOrigem->SetCaption(banco.FieldByName("CODIGO_BANCO").AsString() + " - " +
                                  banco.FieldByName("NOME").AsString());
    f->lblTipoCodBar->SetCaption(atual.AsString() + " - " + tipos.FieldByName("DESCRICAO").AsString());
    f->ShowModal();
  }
  // The query is reopened whether or not the dialog copied anything, so a new type that belongs to
  // its result appears in the grid.
  tipos.Close();
  tipos.Open();
  // Going back to the earlier row is only a convenience, so a platform::Exception from Locate is
  // dropped and does not disturb a copy that is already committed.
  try {
    tipos.Locate("ID_TIPO_CODBAR", atual);
  } catch (const platform::Exception&) {
  }
}

// The key is drawn from the sequence at insert and not at post, so the row already has its
// identity when Q_TipoCodBarBeforePost needs it to leave the row out of the default search. An
// insert that is cancelled uses up its number. New types start as not default.
void TF_Banco_Detalhe::Q_TipoCodBarAfterInsert(TDataSet& q) {
  q.FieldByName("ID_TIPO_CODBAR").SetAsFloat(core::BuscaSequencia("TALVO_FIN.SQ_TIPO_CODBAR"));
  q.FieldByName("CODIGO_BANCO").SetValue(Lista().Q_Banco->FieldByName("CODIGO_BANCO").Value());
  q.FieldByName("CODIGO_BARRA_PADRAO").SetAsInteger(0);
}

// Tells whether another type of the bank is already the default. The row's own key is excluded so
// that a default type can be saved again: for type 7 the query looks at keys other than 7, so type
// 7 alone gives false, while a default type 5 in the same bank gives true.
bool TF_Banco_Detalhe::ExisteTipoCodBarPadrao(double CodigoBanco, double IdTipoCodBar) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT CODIGO_BARRA_PADRAO FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BARRA_PADRAO = 1 "
      "AND CODIGO_BANCO = :CODIGO_BANCO AND ID_TIPO_CODBAR <> :ID_TIPO_CODBAR");
  q->ParamByName("CODIGO_BANCO").SetAsFloat(CodigoBanco);
  q->ParamByName("ID_TIPO_CODBAR").SetAsFloat(IdTipoCodBar);
  q->Open();
  return !q->IsEmpty();
}

// Keeps at most one default type per bank at the time of the post. The choice is read from the
// editor's check box and not from the field, and a null bank or key is searched as 0. Abort raises
// the silent exception that stops the post after the message.
void TF_Banco_Detalhe::Q_TipoCodBarBeforePost(TDataSet& q) {
  const bool padrao = F_TipoCodBar->DBCheckBox1->Checked();
  const auto numero = [&](const char* c) { return q.FieldByName(c).IsNull() ? 0.0 : q.FieldByName(c).AsFloat(); };
  if (padrao && ExisteTipoCodBarPadrao(numero("CODIGO_BANCO"), numero("ID_TIPO_CODBAR"))) {
    Application->MessageBox("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco.",
                            kInformacao, MB_OK | MB_ICONINFORMATION);
    platform::Abort();
  }
  // Only the checked case is written here; with the box unchecked this handler leaves the field
  // alone.
  if (padrao) q.FieldByName("CODIGO_BARRA_PADRAO").SetAsInteger(1);
}

// The selected row is white whatever its type, so its text stays readable on the highlight; among
// the others the default type is blue. The value is read by row number because the row being
// painted need not be the current one.
TColor TF_Banco_Detalhe::DBGrid1DrawColumnCell(int recNo, bool selecionada) const {
  if (selecionada) return clWhite;
  const Variant padrao = Q_TipoCodBar->RowValue(recNo, "CODIGO_BARRA_PADRAO");
  return !padrao.IsClear() && padrao.AsFloat() == 1 ? clBlue : clBlack;
}

// ---- statement histories ----------------------------------------------------------------------------

void TF_Banco_Detalhe::b_adicionaClick(TObject*) {
  GravaBancoAntes();
  F_Banco_Detalhe_Extrato_Bancario->NovoRegistro(*Q_HistConcBanco);
}

void TF_Banco_Detalhe::b_modificaClick(TObject*) {
  GravaBancoAntes();
  if (Q_HistConcBanco->IsEmpty()) return;
  F_Banco_Detalhe_Extrato_Bancario->AlteraRegistro(*Q_HistConcBanco);
}

void TF_Banco_Detalhe::b_excluiClick(TObject*) {
  GravaBancoAntes();
  if (Q_HistConcBanco->IsEmpty()) return;
  F_Banco_Detalhe_Extrato_Bancario->ExcluiRegistro(*Q_HistConcBanco);
}

// The starting values match the editor's controls: ATUALIZA_EXTRATO 1 is the checked value of its
// check box, and FORMA_BUSCA_HIST_BANCARIO 0 is its first choice, "Texto Exato".
void TF_Banco_Detalhe::Q_HistConcBancoAfterInsert(TDataSet& q) {
  q.FieldByName("ID_HISTOR_CONCILIACAO_EXTRATO")
      .SetAsFloat(core::BuscaSequencia("TALVO_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO"));
  q.FieldByName("CODIGO_BANCO").SetValue(F_Banco->Q_Banco->FieldByName("CODIGO_BANCO").Value());
  q.FieldByName("ATUALIZA_EXTRATO").SetAsInteger(1);
  q.FieldByName("FORMA_BUSCA_HIST_BANCARIO").SetAsInteger(0);
}

// The text is trimmed first, so one made only of spaces is refused like an empty one. Abort then
// stops the post and the row stays open for correction.
void TF_Banco_Detalhe::Q_HistConcBancoBeforePost(TDataSet& q) {
  if (platform::Trim(q.FieldByName("HISTORICO_CORRESPONDENTE").AsString()).empty()) {
    MessageDlg("Campo descrição precisa ser preenchido.", TMsgDlgType::mtInformation, mbOK);
    platform::Abort();
  }
}

}  // namespace banking
