// U_Titulo_Pagar_Detalhe_Distribuicao.cpp - the payable editor's tab
// "Distribuição Financeira": the title's cost rows (every row listed, also
// one whose commitment is gone, so that what is counted can be deleted), their
// totals, the rights of the three buttons, the new row's proposal, the row
// check before a row is posted and the delete rule of invoice titles under
// the cost system. Rows are typed in TF_Titulo_Pagar_Detalhe_Custo; each save
// or delete is its own unit.
#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "core/forms/Montagem.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "payables/U_Titulo_Pagar_Detalhe_p.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace payables {

using namespace aba;

namespace {

// Keeps a title's cost rows in a cached dataset and compares their stored sum with the title's
// value. montaDistribuicao must run before the rows are opened, since the events it connects use
// the grid it builds. The buttons check the user's rights, save the title first when its value has
// changed, and then hand the dataset to the row editor. Posting a row goes through
// Q_Custo_Titulo_PagarBeforePost, which can refuse it, and then through GeraCustoTituloPagar. The
// totals query reads stored rows only, so it is reopened after a move, an insert or a delete, and
// its AfterOpen rewrites the remaining amount in both forms.
constexpr const char* kCusto =
    "SELECT /*PRG #4044*/ C.ID_CUSTO_TITULO_PAGAR, C.SEQUENCIAL_TITULO_PAGAR, C.CODIGO_OBJETO_CUSTO, C.CODIGO_EMPENHO,\n"
    "       C.VALOR, C.ORIGEM, C.OBSERVACAO, C.ID_HISTORICO,\n"
    "       CASE WHEN C.CODIGO_OBJETO_CUSTO IS NULL THEN NULL\n"
    "            ELSE '(' || TRIM(C.CODIGO_OBJETO_CUSTO) || ') ' || TRIM(O.DESCRICAO) END DESCRICAO_OBJETO_CUSTO,\n"
    "       '(' || TRIM(C.CODIGO_EMPENHO) || ') ' || TRIM(E.DESCRICAO) DESCRICAO_EMPENHO,\n"
    "       H.CODIGO_HISTORICO, H.DESCRICAO DESCRICAO_HISTORICO\n"
    "  FROM TALVO_FIN.CUSTO_TITULO_PAGAR C, TALVO_GER.OBJETO_CUSTO O, TALVO_GER.EMPENHO E, TALVO_FIS.HISTORICO H\n"
    " WHERE C.SEQUENCIAL_TITULO_PAGAR = :sequencial\n"
    "   AND O.CODIGO_OBJETO_CUSTO(+) = C.CODIGO_OBJETO_CUSTO\n"
    "   AND E.CODIGO_EMPENHO(+) = C.CODIGO_EMPENHO\n"
    "   AND H.ID_HISTORICO(+) = C.ID_HISTORICO\n"
    " ORDER BY C.CODIGO_OBJETO_CUSTO, C.ID_CUSTO_TITULO_PAGAR";

/// No row while the title has no stored cost row.
constexpr const char* kTotalCusto =
    "SELECT /*PRG #4044*/ SUM(C.VALOR) VALOR_DISTRIBUIDO, T.VALOR - SUM(C.VALOR) A_DISTRIBUIR\n"
    "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.CUSTO_TITULO_PAGAR C\n"
    " WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial AND C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
    " GROUP BY T.VALOR";

/// A right of the connected user's employee row; Null without a row.
Variant direito(const char* sql) { return busca(sql, {}); }

/// A count of `sql` with the binds.
double conta(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> binds) {
  // Callers compare the result with 0: no row found means the rule is not met.
  return valorDe(busca(sql, binds));
}

}  // namespace

void TF_Titulo_Pagar_Detalhe::montaDistribuicao() {
  TQuery& q = d->custo;
  Upd_Custo_Titulo_Pagar = &d->updCusto;
  DS_Total_Custo = &d->dsTotalCusto;
  DS_Total_Custo->Name = "DS_Total_Custo";
  // The outer joins keep a row whose cost object, commitment or history is not found. With rows of
  // 60 and 40, the second without its commitment, an inner join would list 60 while the total,
  // which does not join these tables, still says 100.
  q.SQL.SetText(kCusto);
  // For a title of 1000 with stored rows of 300 and 450 this gives 750 and 250. Without stored
  // rows the join yields no row at all, not a zero, so each reader of A_DISTRIBUIR tests for empty
  // and takes the title's value instead.
  d->totalCusto.SQL.SetText(kTotalCusto);
  Upd_Custo_Titulo_Pagar->Name = "Upd_Custo_Titulo_Pagar";
  // DECODE treats NULL as equal to NULL, so a row without a value is stored as 0. ORIGEM is not
  // written here or in the update, and the description columns of the joins are for display only.
  Upd_Custo_Titulo_Pagar->InsertSQL.SetText(
      "INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR,\n"
      "  ID_CUSTO_TITULO_PAGAR, OBSERVACAO, ID_HISTORICO)\n"
      "VALUES (:SEQUENCIAL_TITULO_PAGAR, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, DECODE(:VALOR,NULL,0,:VALOR),\n"
      "  :ID_CUSTO_TITULO_PAGAR, :OBSERVACAO, :ID_HISTORICO)");
  // The row is found by the key it was loaded with, the OLD_ value, as in the delete below.
  Upd_Custo_Titulo_Pagar->ModifySQL.SetText(
      "UPDATE TALVO_FIN.CUSTO_TITULO_PAGAR SET SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR,\n"
      "       CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO,\n"
      "       VALOR = DECODE(:VALOR,NULL,0,:VALOR), OBSERVACAO = :OBSERVACAO, ID_HISTORICO = :ID_HISTORICO\n"
      " WHERE ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR");
  Upd_Custo_Titulo_Pagar->DeleteSQL.SetText(
      "DELETE FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR");
  q.UpdateObject = Upd_Custo_Titulo_Pagar;
  // With cached updates a post stays in the dataset's cache, and the three statements above run
  // when the updates are applied. The SELECT joins four tables, so the dataset needs these
  // statements to know what to write.
  q.SetCachedUpdates(true);
  q.AfterOpen = [this](TDataSet& ds) { Q_Custo_Titulo_PagarAfterOpen(ds); };
  q.AfterInsert = [this](TDataSet& ds) { Q_Custo_Titulo_PagarAfterInsert(ds); };
  q.BeforePost = [this](TDataSet& ds) { Q_Custo_Titulo_PagarBeforePost(ds); };
  q.AfterPost = [this](TDataSet& ds) { Q_Custo_Titulo_PagarAfterPost(ds); };
  q.BeforeDelete = [this](TDataSet& ds) { Q_Custo_Titulo_PagarBeforeDelete(ds); };
  q.AfterScroll = [this](TDataSet& ds) { Q_Custo_Titulo_PagarAfterScroll(ds); };
  d->totalCusto.AfterOpen = [this](TDataSet& ds) { Q_Total_CustoAfterOpen(ds); };

  auto botao = [&](const char* nome, const char* caption, int x) {
    auto* b = core::CriaControle<TSpeedButton>(this, TabSheet2, nome, x, 0, 80, 24);
    b->SetCaption(caption);
    return b;
  };
  b_adiciona = botao("b_adiciona", "A&diciona", 0);
  b_modifica = botao("b_modifica", "M&odifica", 82);
  b_exclui = botao("b_exclui", "E&xclui", 164);
  b_adiciona->OnClick = [this](TObject* s) { b_adicionaClick(s); };
  b_modifica->OnClick = [this](TObject* s) { b_modificaClick(s); };
  b_exclui->OnClick = [this](TObject* s) { b_excluiClick(s); };
  DBGrid2 = core::CriaControle<TDBGrid>(this, TabSheet2, "DBGrid2", 0, 44, 892, 330);
  DBGrid2->SetDataSource(DS_Custo_Titulo_Pagar);
  DBGrid2->ReadOnly = true;
  DBGrid2->AddColumn("VALOR", "Valor", 100);
  DBGrid2->AddColumn("DESCRICAO_OBJETO_CUSTO", "Objeto Custo", 300);
  DBGrid2->AddColumn("DESCRICAO_EMPENHO", "Empenho", 380);
  // Calls the handler directly and not through the button, which is why b_modificaClick tests by
  // itself whether the button is enabled.
  DBGrid2->OnDblClick = [this](TObject* s) { b_modificaClick(s); };
  auto* menu = core::forms::NovoMenu(*this, "PopupMenu3");
  // The menu items and their shortcuts press the button, and only while it is enabled, so
  // disabling a button also shuts off its menu item and key.
  for (auto [nome, caption, atalho, b] : {std::tuple{"Adiciona4", "A&diciona", "Ins", b_adiciona},
                                         std::tuple{"Modifica4", "M&odifica", "Alt+Enter", b_modifica},
                                         std::tuple{"Exclui4", "E&xclui", "Ctrl+Del", b_exclui}})
    core::forms::NovoItem(*this, *menu, nome, caption, atalho)->OnClick = [b = b](TObject*) {
      if (b->Enabled()) b->Click();
    };
  DBGrid2->SetPopupMenu(menu);
  auto rotulo = [&](const char* texto, int x) {
    auto* l = core::CriaControle<TLabel>(this, TabSheet2, "", x, 380, 90, 16);
    l->SetCaption(texto);
  };
  rotulo("Valor Título", 4);
  // Shows the value as it stands in the title's dataset, also while being edited; the two figures
  // beside it come from stored data.
  auto* valor = core::CriaControle<TDBText>(this, TabSheet2, "DBText9", 94, 380, 110, 16);
  valor->SetDataSource(m_lista.DS_TituloPagar);
  valor->SetDataField("VALOR");
  rotulo("Distribuído", 220);
  auto* distribuido = core::CriaControle<TDBText>(this, TabSheet2, "DBText14", 310, 380, 110, 16);
  distribuido->SetDataSource(DS_Total_Custo);
  distribuido->SetDataField("VALOR_DISTRIBUIDO");
  rotulo("A Distribuir", 440);
  // A plain label despite its name, since there is no row to bind to while nothing is distributed.
  // Q_Total_CustoAfterOpen writes its caption.
  DBText12 = core::CriaControle<TLabel>(this, TabSheet2, "DBText12", 530, 380, 110, 16);
}

// ---- rights and buttons -----------------------------------------------------------------------------------

bool TF_Titulo_Pagar_Detalhe::VerificaPermissaoDistribuicao(int operacao) {
  // The operation is an index: 0 add, 1 change, 2 delete. Any other number falls back to the first
  // word instead of reading beyond the array; it affects the message, not the rule.
  static const char* const kVerbos[] = {"adicionar", "alterar", "excluir"};
  const std::string verbo = kVerbos[operacao < 0 || operacao > 2 ? 0 : operacao];
  // 1
  if (valorDe(direito("SELECT /*PRG #4050*/ PERMITE_EXCLUIR_DISTRIB_FIN FROM TALVO_RH.FUNCIONARIO"
                      " WHERE USERNAME = USER")) == 0) {
    // This one right governs the three operations, not just the delete its column name speaks of.
    Application->MessageBox("Usuário não possui permissão para " + verbo + " a Distribuição Financeira !", "Atenção",
                            MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // 2
  TQuery& t = *m_lista.Q_TituloPagar;
  const std::string situacao = t.FieldByName("SITUACAO_APROVACAO").AsString();
  // The second right matters only when payment approval is switched on, the title is in situation
  // "A" or "V" and its origin is not "P". A title in situation "A" of origin "P" is therefore let
  // through here without reading it.
  if (configuracao("APROVACAO_PAGAMENTO") != 1 || (situacao != "A" && situacao != "V") ||
      t.FieldByName("ORIGEM").AsString() == "P")
    return true;
  // 3
  const Variant altera = direito("SELECT /*PRG #4044*/ ALTERAR_DISTRIBUICAO FROM TALVO_RH.FUNCIONARIO"
                                 " WHERE USERNAME = USER");
  // Only a stored 0 refuses. An employee row without a value, or no employee row, is let through.
  if (!altera.IsClear() && valorDe(altera) == 0) {
    Application->MessageBox("Usuário não possui permissão para " + verbo +
                                " a Distribuição Financeira de Títulos Aprovados ou Vistados !",
                            "Atenção", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

void TF_Titulo_Pagar_Detalhe::b_adicionaClick(TObject*) {
  if (!VerificaPermissaoDistribuicao(0)) return;
  TQuery& t = *m_lista.Q_TituloPagar;
  platform::db::TField& valor = t.FieldByName("VALOR");
  // OldValue is the value the title was loaded with; a title without one counts as changed.
  const bool mesmoValor = !valor.OldValue().IsClear() && valorDe(valor.OldValue()) == valorDe(valor.Value());
  if (t.State() != TDataSetState::dsInsert && mesmoValor && t.State() != TDataSetState::dsEdit) {
    t.Edit();
  } else {
    // The title is saved before the new row is made, because the proposal is computed from the
    // stored title. If the value went from 1000 to 1200 without a save, the totals query would
    // still subtract from 1000.
    Gravar(t);
    if (!editando(t)) t.Edit();
    d->custoForm->NovoRegistro(*Q_Custo_Titulo_Pagar);
  }
  if (!editando(t)) t.Edit();
  desabilita_origem_avulso();
}

void TF_Titulo_Pagar_Detalhe::b_modificaClick(TObject*) {
  // The test of the button is for the grid's double click, which arrives here without pressing it.
  if (!VerificaPermissaoDistribuicao(1) || !b_modifica->Enabled()) return;
  if (!Q_Custo_Titulo_Pagar->Active() || Q_Custo_Titulo_Pagar->IsEmpty()) return;
  TQuery& t = *m_lista.Q_TituloPagar;
  platform::db::TField& valor = t.FieldByName("VALOR");
  // A new title, or one whose value differs from the loaded one, is saved first for the same
  // reason as in b_adicionaClick: the remaining amount is taken from the stored value. An
  // unchanged title goes straight to the row editor.
  if (t.State() == TDataSetState::dsInsert || valor.OldValue().IsClear() ||
      valorDe(valor.OldValue()) != valorDe(valor.Value())) {
    Gravar(t);
    Q_Custo_Titulo_Pagar->Edit();
  }
  d->custoForm->AlteraRegistro(*Q_Custo_Titulo_Pagar);
}

void TF_Titulo_Pagar_Detalhe::b_excluiClick(TObject*) {
  if (!VerificaPermissaoDistribuicao(2)) return;
  if (!Q_Custo_Titulo_Pagar->Active() || Q_Custo_Titulo_Pagar->IsEmpty()) return;
  d->custoForm->ExcluiRegistro(*Q_Custo_Titulo_Pagar);
  // The sum must be fetched again before it is read below, or it would still include the deleted
  // row.
  reabreTotalCusto();
  TQuery& total = *Q_Total_Custo;
  // After the last row is gone the totals query is empty and the whole value of the title is
  // missing.
  const Variant falta = total.IsEmpty() ? m_lista.Q_TituloPagar->FieldByName("VALOR").Value()
                                        : total.FieldByName("A_DISTRIBUIR").Value();
  // Exactly distributed or over-distributed titles give no message. For a title of 1000 with rows
  // of 600 and 400, deleting the 400 leaves 400 missing and the warning appears.
  if (!total.IsEmpty() && valorDe(falta) <= 0) return;
  MessageDlg("Atenção! Faltam " + platform::FormatFloat("##,###,##0.00", valorDe(falta)) +
                 " a serem distribuídos na apuração dos custos!!!",
             TMsgDlgType::mtWarning, mbOK);
}

void TF_Titulo_Pagar_Detalhe::reabreTotalCusto() {
  // An open query does not follow a new parameter, so it is closed, bound to the current title and
  // opened. Opening also fires Q_Total_CustoAfterOpen, so callers need not touch the labels.
  Q_Total_Custo->Close();
  Q_Total_Custo->ParamByName("sequencial").SetValue(m_lista.Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  Q_Total_Custo->Open();
}

// ---- the dataset's events ---------------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarAfterOpen(TDataSet& ds) {
  ds.FieldByName("VALOR").DisplayFormat = "##,###,##0.00";
  // Columns(2) is the third column added in montaDistribuicao, the commitment's; adding or
  // reordering columns there means changing this index.
  DBGrid2->Columns(2).Title.Caption = configuracao("PLANO_CONTAS_UNIFICADO") == 1 ? "Conta Contábil" : "Empenho";
}

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarAfterInsert(TDataSet& ds) {
  TQuery& t = *m_lista.Q_TituloPagar;
  // The key is drawn at the insert and not by the database, so the row can be addressed by the
  // update and delete statements from the start.
  ds.FieldByName("ID_CUSTO_TITULO_PAGAR").SetAsFloat(core::BuscaSequencia("TALVO_FIN.SQ_CUSTO_TITULO_PAGAR"));
  ds.FieldByName("SEQUENCIAL_TITULO_PAGAR").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  // Fetches the sum anew so that the proposal below counts the rows stored up to now.
  reabreTotalCusto();
  // Proposes what is still missing: a title of 1000 with 750 stored gives 250, and one without
  // rows gives the full 1000. Once everything is distributed the proposal is 0.
  ds.FieldByName("VALOR").SetValue(Q_Total_Custo->IsEmpty() ? t.FieldByName("VALOR").Value()
                                                            : Q_Total_Custo->FieldByName("A_DISTRIBUIR").Value());
}

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarAfterScroll(TDataSet&) {
  // Moves are followed only while browsing; during an insert or edit the totals query is not run
  // again from here.
  if (!d->custo.Active() || d->custo.State() != TDataSetState::dsBrowse) return;
  reabreTotalCusto();
}

void TF_Titulo_Pagar_Detalhe::Q_Total_CustoAfterOpen(TDataSet& ds) {
  // The totals take the title's own display format so that the three amounts look alike. If the
  // list is closed or has no format, the default below applies.
  const std::string formato = m_lista.Q_TituloPagar->Active()
                                  ? m_lista.Q_TituloPagar->FieldByName("VALOR").DisplayFormat
                                  : std::string();
  for (const char* c : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
    if (auto* f = ds.FindField(c)) f->DisplayFormat = formato.empty() ? "##,###,##0.00" : formato;
  if (!DBText12) return;
  // Three cases: a sum exists and its remainder is shown; no row is stored and the title's value
  // is shown; or the title list is closed as well, which gives Null and a blank caption.
  const Variant falta = ds.IsEmpty() ? (m_lista.Q_TituloPagar->Active()
                                            ? m_lista.Q_TituloPagar->FieldByName("VALOR").Value()
                                            : Variant::Null())
                                     : ds.FieldByName("A_DISTRIBUIR").Value();
  const std::string texto = falta.IsClear() ? std::string() : platform::FormatFloat(
                                                                  formato.empty() ? "##,###,##0.00" : formato,
                                                                  valorDe(falta));
  DBText12->SetCaption(texto);
  // The row editor may not have been created yet when the totals open. When it exists, its label
  // gets the same text, so both forms agree.
  if (d->custoForm) d->custoForm->DBText6->SetCaption(texto);
}

namespace {

/// The invoice of a title of origin "M" falls under the cost system (its entry on or after its start).
bool notaNoSistemaDeCusto(TQuery& t) {
  // Decides without a query for titles that have no entry invoice or another origin.
  if (t.FieldByName("SEQUENCIAL_NOTA_ENTRADA").IsNull() || t.FieldByName("ORIGEM").AsString() != "M") return false;
  auto n = core::NovaQuery();
  n->SQL.SetText(" select /*PRG #1754*/ n.origem, n.data_entrada from talvo_mat.nota_entrada n "
                 "where n.sequencial_nota_entrada = :sequencial_nota_entrada ");
  n->ParamByName("sequencial_nota_entrada").SetValue(t.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  n->Open();
  // The invoice itself must also be of origin "M" and have an entry date; otherwise the title's
  // rows remain free to change.
  if (n->IsEmpty() || n->FieldByName("ORIGEM").AsString() != "M" || n->FieldByName("DATA_ENTRADA").IsNull())
    return false;
  const Variant inicio = core::BuscaConfiguracao("DATA_SISTEMA_CUSTO_NE");
  // Without a configured start no invoice falls under the system. Both sides are cut to whole
  // days, so an entry at 08:00 counts even if the start is stored as 14:00 of the same day.
  return !inicio.IsClear() &&
         platform::DateOf(inicio.AsDateTime()) <= platform::DateOf(n->FieldByName("DATA_ENTRADA").AsDateTime());
}

// Shared by the post check, step 7, and the delete check.
constexpr const char* kAjusteNaNota =
    "Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de Entrada, é "
    "necessário ajustar a Distribuição Financeira da Nota!";

}  // namespace

// Runs the checks in order and ends at the first refusal. No return follows a recusa, so it has to
// leave by exception for the post to stop. Steps 1 to 3 use the account in Q_ContaContabil as the
// row editor last loaded it; step 6 loads it again and may change the row's cost object.
void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarBeforePost(TDataSet& ds) {
  TQuery& t = *m_lista.Q_TituloPagar;
  TF_Titulo_Pagar_Detalhe_Custo& f = *d->custoForm;
  // Taken from the row editor and not from the configuration, so the row is judged in the same
  // mode in which it was typed.
  const bool unificado = f.plano_contas_unificado == 1;
  auto F = [&](const char* c) { return ds.FieldByName(c).Value(); };
  // Copies taken before step 6, which can fill or clear the cost object; later steps that need the
  // current object read the field again.
  const Variant empenho = F("CODIGO_EMPENHO"), objeto = F("CODIGO_OBJETO_CUSTO");
  const Variant empresa = t.FieldByName("CODIGO_EMPRESA").Value();
  const bool temObjeto = !objeto.IsClear();
  // Gives 0 when no account is loaded. The refusals that ask for more than one object then do not
  // fire, and step 6 decides about the account.
  auto objetosDaConta = [&] {
    return f.Q_ContaContabil->Active() && !f.Q_ContaContabil->IsEmpty()
               ? f.Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger()
               : 0;
  };
  // A fragment that starts at FROM and ends inside WHERE: a use puts SELECT COUNT(*) before it and
  // further AND conditions after it. Those conditions refer to the alias O, so it has to keep that
  // name.
  const std::string usuarioObjeto =
      " FROM TALVO_GER.OBJETO_CUSTO_FUNCIONARIO OF2, TALVO_RH.FUNCIONARIO F, TALVO_GER.OBJETO_CUSTO O\n"
      " WHERE F.USERNAME = USER AND OF2.CODIGO_FUNCIONARIO = F.CODIGO_FUNCIONARIO\n"
      "   AND O.CODIGO_OBJETO_CUSTO = OF2.CODIGO_OBJETO_CUSTO AND O.ATIVO = 1";
  // 1: the commitment and the cost object allowed to the user
  if (core::BuscaConfiguracao("CALCULO_FATURAMENTO").AsString() != "METODO_C") {
    if (unificado) {
      // The EXISTS is not tied to the cost object, so the count is all or nothing: the number of
      // the user's active objects if the account exists as a commitment, otherwise 0.
      const double n = conta(
          "SELECT /*PRG #4044*/ COUNT(*)" + usuarioObjeto +
              "\n   AND EXISTS (SELECT 1 FROM TALVO_FIS.CONTA_CONTABIL CC, TALVO_GER.EMPENHO EM\n"
              "                WHERE EM.CODIGO_EMPENHO = CC.CONTA AND NVL(EM.CODIGO_EMPENHO, :Empenho) = :Empenho)",
          {{"Empenho", empenho}});
      // With one object verifica_conta_contabil fills it in and the user has no choice to make, so
      // the refusal is kept for accounts with several.
      if (n == 0 && objetosDaConta() > 1) recusa("Conta Contábil Inexistente ou não permitida para o usuário!");
    } else if (conta("SELECT /*PRG #4044*/ COUNT(*) FROM TALVO_GER.OBJETO_CUSTO_FUNCIONARIO OF2, "
                     "TALVO_GER.EMPENHO_CONTA EC, TALVO_GER.EMPENHO EM, TALVO_RH.FUNCIONARIO F\n"
                     " WHERE F.USERNAME = USER AND OF2.CODIGO_FUNCIONARIO = F.CODIGO_FUNCIONARIO\n"
                     "   AND EC.CODIGO_OBJETO_CUSTO = OF2.CODIGO_OBJETO_CUSTO AND EC.CODIGO_EMPRESA = :empresa\n"
                     "   AND EC.CODIGO_EMPENHO = :empenho AND EM.CODIGO_EMPENHO = EC.CODIGO_EMPENHO",
                     {{"empresa", empresa}, {"empenho", empenho}}) == 0) {
      // The query above looks just for a link between user, cost object, commitment and company.
      // Whether the commitment is active and financial is tested in step 2.
      recusa("Empenho Inexistente ou não permitido para o usuário!");
    }
    if (temObjeto) {
      if (unificado) {
        // Unlike the count for the account above, this EXISTS is tied to the cost object, so the
        // typed object itself must be linked to the account.
        const double n = conta("SELECT /*PRG #4044*/ COUNT(*)" + usuarioObjeto +
                                   "\n   AND O.CODIGO_OBJETO_CUSTO = :objeto\n"
                                   "   AND EXISTS (SELECT 1 FROM TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO, "
                                   "TALVO_FIS.CONTA_CONTABIL CC WHERE CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO "
                                   "AND CC.CODIGO_CONTA_CONTABIL = CO.CODIGO_CONTA_CONTABIL AND CC.CONTA = :empenho)",
                               {{"objeto", objeto}, {"empenho", empenho}});
        if (n == 0 && objetosDaConta() > 1)
          recusa("Objeto Custo não permitido para o usuário ou Objeto de Custo não configurado para a conta, verifique "
                 "no Plano de Contas Unificado, aba Objeto Custo!");
      } else if (conta("SELECT /*PRG #4044*/ COUNT(*)" + usuarioObjeto +
                           "\n   AND O.CODIGO_OBJETO_CUSTO = :objeto\n"
                           "   AND EXISTS (SELECT 1 FROM TALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = "
                           "O.CODIGO_OBJETO_CUSTO AND EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa)",
                       {{"objeto", objeto}, {"empenho", empenho}, {"empresa", empresa}}) == 0) {
        recusa("Objeto Custo Inexistente ou não permitido para o usuário!");
      }
    }
  }
  // 2: the commitment fits the cost object (none counts as 0)
  const Variant objetoOuZero = temObjeto ? objeto : Variant(0);
  // A comparison with NULL finds nothing in SQL, so a row without an object is looked up as object
  // 0. When working by commitments it passes only if the commitment has an entry for object 0 in
  // the company; with the unified chart it is refused only if the account has several objects.
  if (unificado) {
    if (conta("SELECT /*PRG #4044*/ COUNT(*) FROM TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO, TALVO_FIS.CONTA_CONTABIL CC\n"
              " WHERE CO.CODIGO_OBJETO_CUSTO = :objeto AND CC.CODIGO_CONTA_CONTABIL = CO.CODIGO_CONTA_CONTABIL\n"
              "   AND CC.CONTA = :empenho",
              {{"objeto", objetoOuZero}, {"empenho", empenho}}) == 0 &&
        objetosDaConta() > 1)
      recusa("Conta Contábil não cadastrada ou não permitida para o objeto de custo!");
  } else if (conta("SELECT /*PRG #4044*/ COUNT(*) FROM TALVO_GER.EMPENHO_CONTA EC, TALVO_GER.EMPENHO EM\n"
                   " WHERE EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa\n"
                   "   AND EC.CODIGO_OBJETO_CUSTO = :objeto AND EM.CODIGO_EMPENHO = EC.CODIGO_EMPENHO\n"
                   "   AND EM.ATIVO = 1 AND EM.TIPO_EMPENHO_FINANCEIRO = 1",
                   {{"empenho", empenho}, {"empresa", empresa}, {"objeto", objetoOuZero}}) == 0) {
    recusa("Empenho não cadastrado ou não permitido para o objeto de custo!");
  }
  // 3: the cost object allowed to the user, whatever the billing method
  if (temObjeto) {
    // Similar to the object check of step 1, but this one also runs when the billing method skips
    // step 1. In unified mode an account number that does not exist passes here and is left to
    // step 6.
    const std::string ligacao =
        unificado ? "\n   AND (NOT EXISTS (SELECT 1 FROM TALVO_FIS.CONTA_CONTABIL CC WHERE CC.CONTA = :empenho)\n"
                    "        OR EXISTS (SELECT 1 FROM TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO, TALVO_FIS.CONTA_CONTABIL "
                    "CC WHERE CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND CC.CODIGO_CONTA_CONTABIL = "
                    "CO.CODIGO_CONTA_CONTABIL AND CC.CONTA = :empenho))"
                  : "\n   AND EXISTS (SELECT 1 FROM TALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = "
                    "O.CODIGO_OBJETO_CUSTO AND EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa)";
    // The bind lists differ because :empresa occurs only in the statement by commitments.
    const double n = unificado ? conta("SELECT /*PRG #4044*/ COUNT(*)" + usuarioObjeto +
                                           "\n   AND O.CODIGO_OBJETO_CUSTO = :objeto" + ligacao,
                                       {{"objeto", objeto}, {"empenho", empenho}})
                               : conta("SELECT /*PRG #4044*/ COUNT(*)" + usuarioObjeto +
                                           "\n   AND O.CODIGO_OBJETO_CUSTO = :objeto" + ligacao,
                                       {{"objeto", objeto}, {"empenho", empenho}, {"empresa", empresa}});
    if (n == 0 && (!unificado || objetosDaConta() > 1))
      recusa("Objeto Custo não cadastrado ou não permitido para o usuário!");
  }
  // 4: a group of expenses or non-operational
  if (busca("select /*PRG #4044*/ g.tipo from talvo_ger.empenho e, talvo_ger.grupo_empenho g "
            " where g.codigo_grupo_empenho = e.codigo_grupo_empenho "
            "   and e.codigo_empenho = :codigo_empenho "
            "   and g.tipo in ('D','I') ",
            {{"codigo_empenho", empenho}})
          .IsClear())
    recusa("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !",
           TMsgDlgType::mtError);
  // 5: the minimum span between emission and due date, the commitment's own when it has one
  {
    // Both dates are cut to whole days, so the span is a whole number of days whatever the times
    // are.
    auto p = core::NovaQuery();
    p->SQL.SetText("SELECT /*PRG #4044*/ P.DIAS_MINIMO_VENCIMENTO, TRUNC(T.DATA_VENCIMENTO) - TRUNC(T.DATA_EMISSAO) "
                   "PRAZO\n  FROM TALVO_FIN.PARAMETROS P, TALVO_FIN.TITULO_PAGAR T\n"
                   " WHERE P.CODIGO_EMPRESA = :local AND T.SEQUENCIAL_TITULO_PAGAR = :titulo");
    p->ParamByName("local").SetValue(t.FieldByName("CODIGO_EMPRESA_LOCAL").Value());
    p->ParamByName("titulo").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
    p->Open();
    // Without a parameter row the minimum is 0, and a minimum of 0 switches the check off.
    double minimo = p->IsEmpty() ? 0 : valorDe(p->Fields(0).Value());
    const double prazo = p->IsEmpty() ? 0 : valorDe(p->Fields(1).Value());
    // The aggregate returns a row even when nothing matches, and -1 marks a commitment without a
    // minimum of its own, which keeps that case apart from a minimum of 0.
    const double proprio = valorDe(busca(
        "select /*PRG #4044*/ nvl(min(e.dias_minimo_vencimento),-1) dias_minimo_vencimento from "
        "talvo_fin.parametros_empenho e, talvo_fin.parametros p, talvo_fin.titulo_pagar t "
        " where t.sequencial_titulo_pagar = :titulo and p.codigo_empresa = t.codigo_empresa "
        "   and e.id_parametro = p.id_parametro and e.codigo_empenho = :empenho",
        {{"titulo", t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value()}, {"empenho", empenho}}));
    // The commitment's own minimum replaces the general one, also when it is lower: general 10,
    // own 3 and a span of 5 days passes, while without the own value 5 is refused. An own 0 lifts
    // the limit. A span equal to the minimum passes.
    if (proprio >= 0) minimo = proprio;
    if (minimo > 0 && prazo < minimo)
      recusa("O prazo de vencimento deve ser maior que " + platform::FormatFloat("0", minimo) + " dias!",
             TMsgDlgType::mtInformation);
  }
  // 6: the account of the unified chart
  if (unificado) {
    // Reloads the account for the commitment about to be stored, so the tests below do not rest on
    // what an earlier exit left behind. The call also fills in a single object or clears one the
    // account does not take.
    f.verifica_conta_contabil(valorDe(empenho));
    TQuery& cc = *f.Q_ContaContabil;
    const bool temConta = cc.Active() && !cc.IsEmpty();
    // Here one object is enough for the check, not several as in steps 1 to 3, and the object is
    // read from the dataset again because the call above may have just filled it in.
    if (temConta && cc.FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() >= 1 &&
        conta("SELECT /*PRG #4044*/ COUNT(*) FROM TALVO_GER.OBJETO_CUSTO O, TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
              " WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.ATIVO = 1\n"
              "   AND CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND CO.CODIGO_CONTA_CONTABIL = :conta",
              {{"objeto", ds.FieldByName("CODIGO_OBJETO_CUSTO").Value()},
               {"conta", cc.FieldByName("CODIGO_CONTA_CONTABIL").Value()}}) == 0)
      recusa("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ",
             TMsgDlgType::mtError);
    // An account without a cost centre takes no cost object, the same rule as step 5 of
    // verifica_conta_contabil, applied to the dataset being posted.
    if (!temConta || cc.FieldByName("POSSUI_CENTRO_CUSTO").AsInteger() == 0) ds.FieldByName("CODIGO_OBJETO_CUSTO").Clear();
    // Repeats the conditions of the row editor's lookup: active and financial, a group of type D
    // or I, an account of the company or its head office, and no child accounts. The FILIAL
    // subquery leads from a branch to its head office.
    if (!empenho.IsClear() &&
        conta("SELECT /*PRG #4044*/ COUNT(*) FROM TALVO_GER.EMPENHO EM, TALVO_GER.GRUPO_EMPENHO G, "
              "TALVO_FIS.CONTA_CONTABIL CC\n"
              " WHERE EM.CODIGO_EMPENHO = :empenho AND EM.ATIVO = 1 AND EM.TIPO_EMPENHO_FINANCEIRO = 1\n"
              "   AND G.CODIGO_GRUPO_EMPENHO = EM.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
              "   AND CC.CONTA = EM.CODIGO_EMPENHO\n"
              "   AND (CC.CODIGO_EMPRESA = :empresa OR CC.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM "
              "TALVO_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = :empresa))\n"
              "   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0",
              {{"empenho", empenho}, {"empresa", empresa}}) == 0)
      recusa("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no cadastro de "
             "Plano de Contas! ",
             TMsgDlgType::mtError);
  }
  // 7: the invoice's distribution rules its titles' rows: only value and observation change here
  if (notaNoSistemaDeCusto(t)) {
    // An inserted row counts as a changed destination, so no row can be added to such a title. The
    // comparison comes after step 6 and therefore also sees an object that step filled in or
    // cleared.
    const bool mudouDestino =
        ds.State() == TDataSetState::dsInsert ||
        valorDe(ds.FieldByName("CODIGO_EMPENHO").OldValue()) != valorDe(ds.FieldByName("CODIGO_EMPENHO").Value()) ||
        valorDe(ds.FieldByName("CODIGO_OBJETO_CUSTO").OldValue()) !=
            valorDe(ds.FieldByName("CODIGO_OBJETO_CUSTO").Value());
    if (mudouDestino) recusa(kAjusteNaNota, TMsgDlgType::mtError);
  }
  // 8: the history the typed code names
  const Variant historico = ds.FieldByName("CODIGO_HISTORICO").Value();
  // Set last, on a row that has passed the other checks. A blank code, or one that is not found,
  // stores the row without a history.
  ds.FieldByName("ID_HISTORICO")
      .SetValue(historico.IsClear() ? Variant::Null()
                                    : busca("SELECT ID_HISTORICO FROM TALVO_FIS.HISTORICO WHERE CODIGO_HISTORICO = :c",
                                            {{"c", historico}}));
}

// Follows inserted and changed rows alike; a row refused in BeforePost does not get here.
void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarAfterPost(TDataSet&) { GeraCustoTituloPagar(); }

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarBeforeDelete(TDataSet&) {
  // Deleting has no exception like the one step 7 makes for value and observation: under the cost
  // system no row of such a title can be removed here.
  if (notaNoSistemaDeCusto(*m_lista.Q_TituloPagar)) recusa(kAjusteNaNota, TMsgDlgType::mtError);
}

}  // namespace payables
