// U_Nota_Entrada_Detalhe_Novo_Boletim.cpp - the return occurrence reports
// ("Boletim Ocorrência", GroupBox6) of an entry invoice: the linked reports,
// adding and removing one with its product total, and the financial rule a
// card-paid sales order imposes.
//
// A link is its own statement, committed by itself; the first report's is
// committed with the header save that gives the invoice the report's
// customer, so a failure leaves both as they were. A report is linked only
// while it is free (no other invoice holds it), and unlinked only from this
// invoice. The report lookup binds the invoice's company, customer and CNPJ.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/Gravacao.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Tributacao_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <cmath>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// True while the row is open in edit or insert. The callers test it first and call Edit() only on
// a row that is merely being browsed.
bool editando(const TQuery& q) { return q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert; }

/// The report's link to the invoice set (`liga`) or taken back, NOTA_ENTRADA with it when the category
/// asks; the rows it touched. Linking takes only a report no other invoice holds; unlinking only this one.
int vinculo(bool liga, double bo, double nota, bool atualizaBoletim) {
  auto q = core::NovaQuery();
  q->SQL.Add("UPDATE /*PRG #1754*/ TALVO_VEN.BOLETIM_OCORRENCIA_DEV");
  if (liga) {
    q->SQL.Add("   SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");
    if (atualizaBoletim) q->SQL.Add("      ,NOTA_ENTRADA = 1");
    q->SQL.Add(" WHERE ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV AND OPERACAO <> 'R'");
    // A null NOTA_ENTRADA counts as 0, so a report never marked can still be linked. One already
    // marked 1 matches no row, and the update touches nothing.
    q->SQL.Add("   AND NVL(NOTA_ENTRADA, 0) = 0");
    // A null link is replaced by the invoice's own key and so passes. For invoice 500: null
    // becomes 500 and matches, 500 matches, 412 does not. The test and the write are one
    // statement, so two users cannot both take the same free report.
    q->SQL.Add("   AND NVL(SEQUENCIAL_NOTA_ENTRADA, :SEQUENCIAL_NOTA_ENTRADA) = :SEQUENCIAL_NOTA_ENTRADA");
  } else {
    q->SQL.Add("   SET SEQUENCIAL_NOTA_ENTRADA = NULL");
    if (atualizaBoletim) q->SQL.Add("      ,NOTA_ENTRADA = 0");
    q->SQL.Add(" WHERE ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV AND OPERACAO <> 'R'");
    // Requires this invoice's key, so an unlink repeated, or tried for a link that was not made,
    // changes no rows.
    q->SQL.Add("   AND SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");
  }
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(nota);
  q->ParamByName("ID_BOLETIM_OCORRENCIA_DEV").SetAsFloat(bo);
  q->ExecSQL();
  // The row count is the answer: 0 means the WHERE refused the report. SpeedButton8Click turns
  // that 0 into its "já está vinculado" error.
  return q->RowsAffected();
}

// Prints a key held as a double without decimals for the messages, 1234.0 as "1234".
std::string numero(double v) { return platform::FormatFloat("0", v); }

}  // namespace

// Builds the report grid and its menu at run time. It dereferences m_tributacao, m_lista,
// GroupBox6, both buttons and cxDB_RegraFinanceira, so all of them must exist before it is called.
void TF_Nota_Entrada_Detalhe_Novo::montaBoletim() {
  DS_BO = &m_tributacao->dsBO;
  DS_BO->SetDataSet(Q_BO);
  DS_BO->Name = "DS_BO";
  GroupBox6->SetBounds(0, 132, 190, 90);
  SpeedButton8->SetHint("Adiciona registro ");
  SpeedButton8->SetCaption("Adiciona");
  SpeedButton8->OnClick = [this](TObject* s) { SpeedButton8Click(s); };
  SpeedButton9->SetHint("Exclui registro ");
  SpeedButton9->SetCaption("Exclui");
  SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };
  grd_BoletimOcorrencia = CriaControle<TcxGrid>(this, GroupBox6, "grd_BoletimOcorrencia", 2, 40, 186, 48);
  view_BoletimOcorrencia = new TcxGridDBTableView(this);
  view_BoletimOcorrencia->SetName("view_BoletimOcorrencia");
  view_BoletimOcorrencia->DataController.DataSource = DS_BO;
  view_BoletimOcorrencia->DataController.KeyFieldNames = "ID_BOLETIM_OCORRENCIA_DEV";
  view_BoletimOcorrencia->OptionsView.GroupByBox = false;
  // The grid only shows rows. Links change through the two buttons, which keep the header totals
  // in step with them.
  view_BoletimOcorrencia->OptionsData.Editing = false;
  const std::pair<const char*, const char*> colunas[] = {
      {"B.O.", "ID_BOLETIM_OCORRENCIA_DEV"}, {"Data", "DATA"}, {"Pedido", "SEQUENCIAL_PEDIDO"},
      {"N.F.", "NF"}, {"Tipo Devolução", "TIPO_DEVOLUCAO"}, {"Recepção Física", "DESC_RECEPCAO_FISICA"}};
  for (const auto& [caption, campo] : colunas) {
    TcxGridDBColumn* c = view_BoletimOcorrencia->CreateColumn();
    c->SetName(std::string("view_BoletimOcorrencia") + campo);
    c->Caption = caption;
    c->DataBinding.FieldName = campo;
    // The physical reception column is created but hidden. The std::string conversion matters:
    // comparing the two char pointers directly would compare addresses, not text.
    c->Visible = std::string(campo) != "DESC_RECEPCAO_FISICA";
  }
  grd_BoletimOcorrencia->AddLevel(view_BoletimOcorrencia);
  PopupMenuBO = new TPopupMenu(this);
  PopupMenuBO->SetName("PopupMenuBO");
  // A menu item forwards to its button's Click, so menu, shortcut and button share one handler.
  // The lambda copies the button pointer because the parameter is gone when the item is clicked. A
  // null button leaves the item without an action, as for ModificaBO.
  auto item = [this](const char* nome, const char* caption, TShortCut atalho, TSpeedButton* b) {
    auto* i = new TMenuItem(this);
    i->SetName(nome);
    i->Caption = caption;
    i->ShortCut = atalho;
    if (b) i->OnClick = [b](TObject*) { b->Click(); };
    PopupMenuBO->Items().Add(i);
    return i;
  };
  AdicionaBO = item("AdicionaBO", "Adiciona", ShortCut(VK_INSERT, {}), SpeedButton8);
  ModificaBO = item("ModificaBO", "Modifica", 0, nullptr);
  ModificaBO->Visible = false;
  ExcluiBO = item("ExcluiBO", "Exclui", ShortCut(VK_DELETE, ssCtrl), SpeedButton9);
  grd_BoletimOcorrencia->SetPopupMenu(PopupMenuBO);
  // The financial rule is the invoice's REGRA_FINANCEIRA_DEVOLUCAO: 'R' refund, 'C' compensation.
  cxDB_RegraFinanceira->DataBinding.DataSource = m_lista->DS_Nota_Entrada;
  cxDB_RegraFinanceira->DataBinding.FieldName = "REGRA_FINANCEIRA_DEVOLUCAO";
  // The order matters: item 0 stands for 'R' and item 1 for 'C'. regraPorCartao selects the refund
  // by index 0, so swapping these values would make it show the wrong rule.
  cxDB_RegraFinanceira->Properties.Values = {"R", "C"};
}

// ---- the totals ----------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::PreencherDados(bool Adiciona, double BO) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Per product, price and unit: the group's weight ("KG" or no unit) or quantity times the price,
  // rounded to cents, summed again over the groups.
  auto q = core::NovaQuery();
  // The rounding is done per group, not per item row. Two rows of 0.333 KG of one product at 10.01
  // give 0.666 * 10.01 = 6.66666, so 6.67; rounded row by row they would give 3.33 + 3.33 = 6.66.
  // The outer join keeps a report whose order has no outgoing invoice.
  q->SQL.SetText(
      "SELECT /*PRG #1754*/ S.NOTA_SAIDA, B.SEQUENCIAL_PEDIDO, B.CODIGO_CLIENTE, SUM(G.TOTAL) TOTAL_PRODUTOS\n"
      "  FROM (SELECT I.ID_BOLETIM_OCORRENCIA_DEV,\n"
      "               ROUND(SUM(DECODE(NVL(I.CODIGO_UNIDADE_MEDIDA, 'KG'), 'KG', NVL(I.PESO, 0), NVL(I.QUANTIDADE, 0))\n"
      "                         * NVL(I.VALOR_UNITARIO, 0)), 2) TOTAL\n"
      "          FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I\n"
      "         WHERE I.ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV\n"
      "         GROUP BY I.ID_BOLETIM_OCORRENCIA_DEV, I.SEQUENCIAL_PRODUTO, I.VALOR_UNITARIO,\n"
      "                  I.CODIGO_UNIDADE_MEDIDA) G,\n"
      "       TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_MAT.NOTA_SAIDA S\n"
      " WHERE B.ID_BOLETIM_OCORRENCIA_DEV = G.ID_BOLETIM_OCORRENCIA_DEV\n"
      "   AND S.SEQUENCIAL_PEDIDO(+) = B.SEQUENCIAL_PEDIDO\n"
      " GROUP BY S.NOTA_SAIDA, B.SEQUENCIAL_PEDIDO, B.CODIGO_CLIENTE");
  q->ParamByName("ID_BOLETIM_OCORRENCIA_DEV").SetAsFloat(BO);
  q->Open();
  // A report without items forms no group and so no row, which counts as 0. SpeedButton8Click
  // turns such a report away beforehand, so the customer read below has a row to come from.
  const double total = q->IsEmpty() ? 0 : q->FieldByName("TOTAL_PRODUTOS").AsFloat();
  // Rounds the running total to cents, because sums of doubles leave a residue: 10.1 + 20.2 is
  // 30.299999999999997, which becomes 3030 cents and then 30.30.
  auto centavos = [](double v) { return static_cast<double>(std::llround(v * 100)) / 100; };
  // Tells the first report from a later one by the rows Q_BO holds now. Callers must therefore
  // come here before they reopen Q_BO, or the new report would count as already linked.
  const bool haVinculados = Q_BO->Active() && !Q_BO->IsEmpty();
  if (!editando(nota)) nota.Edit();
  if (Adiciona && !haVinculados) {
    // Assigning the field does not fire the edit's exit event, so DBEdit1Exit is called by hand to
    // take the new customer through its check. That check may abort, and SpeedButton8Click then
    // restores the header.
    nota.FieldByName("CODIGO_CLIENTE").SetValue(q->FieldByName("CODIGO_CLIENTE").Value());
    DBEdit1Exit(DBEdit1);
    if (nota.FieldByName("DATA_EMISSAO").IsNull())
      nota.FieldByName("DATA_EMISSAO").SetAsDateTime(std::floor(core::BuscaDataServidor()));
    // The first report replaces the header totals instead of adding to them, so amounts typed
    // earlier do not stay in the sum.
    nota.FieldByName("TOTAL_PRODUTOS").SetAsFloat(total);
    nota.FieldByName("VALOR_TOTAL").SetAsFloat(total);
    return;
  }
  // With 150.00 on the header, adding a report of 37.50 gives 187.50, and removing it again gives
  // 150.00. The values change only in the open row; saving is left to the caller.
  const double produtos = nota.FieldByName("TOTAL_PRODUTOS").AsFloat() + (Adiciona ? total : -total);
  nota.FieldByName("TOTAL_PRODUTOS").SetAsFloat(centavos(produtos));
  nota.FieldByName("VALOR_TOTAL").SetAsFloat(centavos(produtos));
}

bool TF_Nota_Entrada_Detalhe_Novo::VerificaBOPedidoCartao(double SequencialNota) {
  return BOPedidoCartao(SequencialNota);
}

// One linked report whose order has a charge kind of TIPO 'CT' is enough, whatever the others are.
// The query reads the stored links, so a link must be written or removed before this is asked.
// COUNT returns a row even when nothing matches, hence no empty test.
bool BOPedidoCartao(double SequencialNota) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT /*PRG #1754*/ COUNT(*) QTDE\n"
      "  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.PEDIDO P, TALVO_FIN.ESPECIE_COBRANCA E\n"
      " WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND B.OPERACAO <> 'R'\n"
      "   AND P.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO\n"
      "   AND E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA AND E.TIPO = 'CT'");
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(SequencialNota);
  q->Open();
  return q->FieldByName("QTDE").AsInteger() > 0;
}

namespace {

/// The rule editable, or forced to "Reembolso" and locked for a card-paid order.
void regraPorCartao(TF_Nota_Entrada_Detalhe_Novo& e, TQuery& nota, bool forca) {
  if (!e.GRB_RegraFinanceira->Visible()) return;
  // Unlocks first and locks again below if needed, so that removing the last card-paid report
  // gives the choice back to the user.
  e.cxDB_RegraFinanceira->SetEnabled(true);
  e.cxDB_RegraFinanceira->Properties.ReadOnly = false;
  if (!e.VerificaBOPedidoCartao(nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat())) return;
  // Adding a report passes true, and 'R' is written into the invoice row. Removing one passes
  // false: the field is not assigned here, but the control is still locked while another card-paid
  // report stays linked.
  if (forca) {
    if (!editando(nota)) nota.Edit();
    nota.FieldByName("REGRA_FINANCEIRA_DEVOLUCAO").SetAsString("R");
  }
  e.cxDB_RegraFinanceira->SetItemIndex(0);
  e.cxDB_RegraFinanceira->SetEnabled(false);
  e.cxDB_RegraFinanceira->Properties.ReadOnly = true;
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Novo::HabilitaRegraFinanceira() {
  if (GRB_RegraFinanceira->Visible())
    cxDB_RegraFinanceira->SetEnabled(!VerificaBOPedidoCartao(chaveNota()));
  // After the screen state (step 33): the tax lines' and other taxes' buttons by their rows again.
  ds_grid_tributacaoDataChange(this);
  Q_Outra_TributacaoAfterScroll(*Q_Outra_Tributacao);
  // Removing a report is a delete: not for a user without the right.
  if (NO_Delete) {
    // The menu item has its own Enabled flag and its own shortcut, Ctrl+Delete, so button and item
    // are both switched off. This comes last, after the calls that set button states again.
    SpeedButton9->SetEnabled(false);
    ExcluiBO->Enabled = false;
  }
}

// ---- adding and removing ------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton8Click(TObject*) {
  if (!SpeedButton8->Enabled()) return;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  core::TF_PesquisaGlobal5& p = *core::F_PesquisaGlobal5;
  // Free reports of the company, of the invoice's customer or of a customer of its head office.
  const std::string sql =
      "SELECT /*PRG #1754*/ B.ID_BOLETIM_OCORRENCIA_DEV \"Número\", B.DATA \"Data\", B.SEQUENCIAL_PEDIDO \"Pedido\",\n"
      "       DECODE(B.GERA_RECEPCAO_FISICA, 1, 'Sim', 'Não') \"Efetuar Devolução Física\",\n"
      "       B.CODIGO_CLIENTE \"Código\", C.RAZAO_SOCIAL \"Cliente\"\n"
      "  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_FIN.CLIENTE C\n"
      " WHERE NVL(B.NOTA_ENTRADA, 0) = 0 AND B.OPERACAO <> 'R' AND B.CODIGO_EMPRESA = :EMPRESA\n"
      "   AND NVL(B.SEQUENCIAL_NOTA_ENTRADA, :NOTA) = :NOTA\n"
      "   AND C.CODIGO_CLIENTE = B.CODIGO_CLIENTE\n"
      "   AND (B.CODIGO_CLIENTE = :CLIENTE OR C.CGC_MATRIZ = :CGC)";
  // The list applies the same free-or-mine conditions as vinculo, so it offers what the update
  // would accept. Another user may still take a report while the list is open, and the row count
  // of the update decides then.
  p.Query->Close();
  p.Query->SQL.SetText(sql);
  p.Query->ParamByName("EMPRESA").SetValue(nota.FieldByName("CODIGO_EMPRESA").Value());
  p.Query->ParamByName("NOTA").SetAsFloat(chaveNota());
  p.Query->ParamByName("CLIENTE").SetValue(nota.FieldByName("CODIGO_CLIENTE").Value());
  p.Query->ParamByName("CGC").SetValue(nota.FieldByName("CGC_CLIENTE").Value());
  const Variant escolhido = p.Open(sql, 1, 1, 1, core::pgStyle::pgWordSearch, "");
  // When nothing is chosen, the linking is skipped, but the recalculation and the card rule below
  // still run.
  if (!escolhido.IsClear()) {
    const double bo = escolhido.AsFloat();
    // 2
    if (DBEdit7->Focused() && DBEdit29->CanFocus()) DBEdit29->SetFocus();
    auto itens = core::NovaQuery();
    itens->SQL.SetText(
        "SELECT /*PRG #1754*/ COUNT(*) QTDE FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B,\n"
        "       TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I\n"
        " WHERE B.ID_BOLETIM_OCORRENCIA_DEV = :ID AND B.OPERACAO <> 'R'\n"
        "   AND I.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV");
    itens->ParamByName("ID").SetAsFloat(bo);
    itens->Open();
    if (itens->FieldByName("QTDE").AsInteger() == 0) {
      MessageDlg("Não foram encontrados itens para este B.O. selecionado ! Favor verificar este B.O. ",
                 TMsgDlgType::mtWarning, mbOK);
      // Leaves the whole handler, so the recalculation below does not run either. No total and no
      // link has been changed at this point.
      platform::Abort();
    }
    // 3, 4
    const char* campos[] = {"TOTAL_PRODUTOS", "VALOR_TOTAL", "CODIGO_CLIENTE", "DATA_EMISSAO"};
    // Keeps the four header fields that PreencherDados may write, so the catch block can put them
    // back as they were.
    Variant antes[4];
    for (int i = 0; i < 4; ++i) antes[i] = nota.FieldByName(campos[i]).Value();
    // Decided before anything changes, with the same test PreencherDados uses. Both must agree on
    // what is a first report, because it selects the transaction path here and the overwriting of
    // the totals there.
    const bool primeiro = !Q_BO->Active() || Q_BO->IsEmpty();
    try {
      auto liga = [&] {
        if (vinculo(true, bo, chaveNota(), v_atualiza_boletim) == 0)
          throw platform::Exception("O B.O. " + numero(bo) + " já está vinculado a outra nota de entrada.");
      };
      if (!primeiro) {
        PreencherDados(true, bo);
        liga();
      } else {
        // The invoice takes the report's customer and is saved with the link, in one transaction.
        PreencherDados(true, bo);
        // Holds the header save and the link together. If the save fails or the link finds no free
        // report, Commit is not reached and neither stays in the database.
        platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
        {
          core::TGravacaoAninhada aninha;
          if (!editando(nota)) nota.Edit();
          Grava();
          nota.Edit();
        }
        liga();
        tx.Commit();
      }
      reabreComChave(*Q_BO);
    } catch (const std::exception& e) {
      // A refusal on the way (the customer's check) was shown already: the same road, silently.
      const bool recusa = dynamic_cast<const platform::EAbort*>(&e) != nullptr;
      // A later report's link stood by itself, so it is taken back by hand; a first report's goes
      // with the uncommitted transaction. If the link was not made, the unlink matches no row.
      if (!primeiro) vinculo(false, bo, chaveNota(), v_atualiza_boletim);
      if (!editando(nota)) nota.Edit();
      for (int i = 0; i < 4; ++i) nota.FieldByName(campos[i]).SetValue(antes[i]);
      reabreComChave(*Q_BO);
      // The bare throw passes the abort on with its type unchanged, so no second message appears.
      // Any other error is shown here, and the handler goes on to the recalculation.
      if (recusa) throw;
      MessageDlg(std::string("Problemas ao adicionar o B.O.! ") + e.what(), TMsgDlgType::mtError, mbOK);
    }
  }
  // 5
  AtualizaValorNota();
  Valor_Total(this);
  PesoNota();
  {
    // vSelecao is raised while the items are queried again, and the guard lowers it on leaving the
    // block, even when reopening throws.
    vSelecao = true;
    platform::UndoGuard fim([this] { vSelecao = false; });
    reabreComChave(*Q_Item_Entrada);
  }
  // 6
  regraPorCartao(*this, nota, true);
}

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton9Click(TObject*) {
  // Tests the delete right itself, besides the button's state, because other steps, such as the
  // category exit, enable the button without looking at NO_Delete.
  if (!SpeedButton9->Enabled() || NO_Delete || !Q_BO->Active() || Q_BO->IsEmpty()) return;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // The key and both totals are read before anything changes: reopening Q_BO moves to other rows,
  // and the catch block needs the old values.
  const double bo = Q_BO->FieldByName("ID_BOLETIM_OCORRENCIA_DEV").AsFloat();
  const Variant produtos = nota.FieldByName("TOTAL_PRODUTOS").Value();
  const Variant total = nota.FieldByName("VALOR_TOTAL").Value();
  try {
    if (MessageDlg("Deseja excluir o registro selecionado?", TMsgDlgType::mtConfirmation, mbYesNo) == mrYes) {
      vinculo(false, bo, chaveNota(), v_atualiza_boletim);
      PreencherDados(false, bo);
    }
    reabreComChave(*Q_BO);
    // Runs after the unlink, so the count no longer includes the removed report. Answering no to
    // the question also comes through here, with the links unchanged.
    regraPorCartao(*this, nota, false);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // Makes the link again and restores both totals, so that a failure halfway does not leave the
    // report free while the header still counts it, or the reverse.
    vinculo(true, bo, chaveNota(), v_atualiza_boletim);
    if (!editando(nota)) nota.Edit();
    nota.FieldByName("TOTAL_PRODUTOS").SetValue(produtos);
    nota.FieldByName("VALOR_TOTAL").SetValue(total);
    reabreComChave(*Q_BO);
    MessageDlg(std::string("Problemas ao excluir o B.O.! ") + e.what(), TMsgDlgType::mtError, mbOK);
  }
}

}  // namespace entry_invoice
