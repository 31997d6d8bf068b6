// U_Nota_Entrada_Detalhe_Item_Novo_Localizacao.cpp - where the assets of an
// item go (page "Localização" of the tab "Patrimônio"): the locations grid
// by cost object and, at close, the hand-out of the item's assets to those
// locations.
//
// Rules:
//   1. the locations grid writes each post and each delete at once; its
//      footer warns of a sum above the purchase quantity once per change of
//      the sum, and the close compares the sum the footer last showed;
//   2. the hand-out gives each location as many assets as its quantity
//      (none for 0), in one transaction.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"

#include "core/RotinasBanco.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/cxGrid.h"

#include <vector>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;

namespace {

std::unique_ptr<TQuery> consulta(const std::string& sql, const std::vector<std::pair<const char*, Variant>>& params) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, valor] : params) q->ParamByName(nome).SetValue(valor);
  q->Open();
  return q;
}

void executa(const std::string& sql, const std::vector<std::pair<const char*, Variant>>& params) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, valor] : params) q->ParamByName(nome).SetValue(valor);
  q->ExecSQL();
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::montaLocalizacao() {
  Q_Localizacao_Bem = &d->localizacaoBem;
  TQuery& q = *Q_Localizacao_Bem;
  q.Name = "Q_Localizacao_Bem";
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("SELECT /*PRG #1757*/ L.ID_LOCALIZACAO_BEM, L.SEQUENCIAL_ITEM_ENTRADA, L.CODIGO_OBJETO_CUSTO,\n"
                "       L.QUANTIDADE, O.DESCRICAO\n"
                "  FROM TALVO_FIS.LOCALIZACAO_BEM L, TALVO_GER.OBJETO_CUSTO O\n"
                " WHERE L.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
                "   AND O.CODIGO_OBJETO_CUSTO = L.CODIGO_OBJETO_CUSTO\n"
                " ORDER BY L.ID_LOCALIZACAO_BEM");
  platform::db::TUpdateSQL& upd = d->updLocalizacaoBem;
  upd.Name = "Upd_Localizacao_Bem";
  upd.InsertSQL.SetText(
      "INSERT /*PRG #1757*/ INTO TALVO_FIS.LOCALIZACAO_BEM (ID_LOCALIZACAO_BEM, SEQUENCIAL_ITEM_ENTRADA,\n"
      "  CODIGO_OBJETO_CUSTO, QUANTIDADE)\n"
      "VALUES (:ID_LOCALIZACAO_BEM, :SEQUENCIAL_ITEM_ENTRADA, :CODIGO_OBJETO_CUSTO, :QUANTIDADE)");
  upd.ModifySQL.SetText(
      "UPDATE /*PRG #1757*/ TALVO_FIS.LOCALIZACAO_BEM\n"
      "   SET CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, QUANTIDADE = :QUANTIDADE\n"
      " WHERE ID_LOCALIZACAO_BEM = :OLD_ID_LOCALIZACAO_BEM");
  upd.DeleteSQL.SetText(
      "DELETE /*PRG #1757*/ FROM TALVO_FIS.LOCALIZACAO_BEM WHERE ID_LOCALIZACAO_BEM = :OLD_ID_LOCALIZACAO_BEM");
  q.UpdateObject = &upd;
  q.SetCachedUpdates(true);
  q.AfterInsert = [this](TDataSet& ds) { Q_Localizacao_BemAfterInsert(ds); };
  q.AfterPost = [this](TDataSet& ds) { Q_Localizacao_BemAfterPost(ds); };
  q.AfterDelete = [this](TDataSet& ds) { Q_Localizacao_BemAfterDelete(ds); };

  cxGrid1 = item_editor::novo<TcxGrid>(this, TabObjetoCusto, "cxGrid1", 0, 0, 600, 160);
  cxGrid1DBTableView1 = new TcxGridDBTableView(this);
  TcxGridDBTableView& v = *cxGrid1DBTableView1;
  v.SetName("cxGrid1DBTableView1");
  v.DataController.DataSource = &d->dsLocalizacaoBem;
  v.DataController.KeyFieldNames = "ID_LOCALIZACAO_BEM";
  v.OptionsView.Footer = true;
  v.OptionsView.GroupByBox = false;
  const std::tuple<const char*, const char*, bool> colunas[] = {
      {"CODIGO_OBJETO_CUSTO", "Objeto Custo", true},
      {"DESCRICAO", "Descrição", false},
      {"QUANTIDADE", "Quantidade", true},
  };
  for (const auto& [campo, titulo, editavel] : colunas)
    v.CreateColumn(std::string("cxGrid1DBTableView1") + campo, titulo, campo, editavel);
  TcxGridSummaryItem soma;
  soma.Column = v.GetColumnByFieldName("QUANTIDADE");
  soma.Format = "0";
  v.FooterSummaryItems.push_back(soma);
  cxGrid1->AddLevel(&v);
  b_AdicionaHistorico = item_editor::novo<TSpeedButton>(this, TabObjetoCusto, "b_AdicionaHistorico", 605, 0, 80, 25);
  b_AdicionaHistorico->SetCaption("Adiciona");
  b_ExcluiHistorico = item_editor::novo<TSpeedButton>(this, TabObjetoCusto, "b_ExcluiHistorico", 605, 27, 80, 25);
  b_ExcluiHistorico->SetCaption("Exclui");
  b_AdicionaHistorico->OnClick = [this](TObject* s) { b_AdicionaHistoricoClick(s); };
  b_ExcluiHistorico->OnClick = [this](TObject* s) { b_ExcluiHistoricoClick(s); };
  AdicionaLocalizacao->ShortCut = ShortCut(VK_INSERT, 0);
  ExcluiLocalizacao->ShortCut = ShortCut(VK_DELETE, ssCtrl);
  AdicionaLocalizacao->OnClick = [this](TObject* s) { b_AdicionaHistoricoClick(s); };
  ExcluiLocalizacao->OnClick = [this](TObject* s) { b_ExcluiHistoricoClick(s); };
  if (auto* menu = dynamic_cast<TPopupMenu*>(FindComponent("PopupMenuLocalizacao"))) cxGrid1->SetPopupMenu(menu);
}

// ---- locations by cost object ----------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::ReabreLocalizacao() {
  item_editor::Reabre(*Q_Localizacao_Bem, {{"SEQUENCIAL_ITEM_ENTRADA", Variant(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"))}});
  qtde_objeto.reset();
  d->somaAvisada.reset();
  cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_AdicionaHistoricoClick(TObject*) {
  if (editando()) {
    Grava();
    if (!editando()) MainTable->Edit();
  }
  TQuery& l = *Q_Localizacao_Bem;
  if (!l.Active()) ReabreLocalizacao();
  item_editor::Foca(cxGrid1);
  l.Insert();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_ExcluiHistoricoClick(TObject*) {
  if (editando()) {
    Grava();
    if (!editando()) MainTable->Edit();
  }
  TQuery& l = *Q_Localizacao_Bem;
  if (!l.Active() || l.IsEmpty()) return;
  if (MessageDlg("Deseja excluir registro?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  l.Delete();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_Localizacao_BemAfterInsert(TDataSet& ds) {
  ds.FieldByName("ID_LOCALIZACAO_BEM").SetAsFloat(core::BuscaSequencia("talvo_fis.sq_localizacao_bem"));
  ds.FieldByName("SEQUENCIAL_ITEM_ENTRADA").SetValue(Variant(colunaCiap("SEQUENCIAL_ITEM_ENTRADA")));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_Localizacao_BemAfterPost(TDataSet&) {
  TQuery& l = *Q_Localizacao_Bem;
  {
    platform::db::TransactionGuard tx(item_editor::Banco());
    l.ApplyUpdates();
    tx.Commit();
  }
  l.CommitUpdates();
  cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_Localizacao_BemAfterDelete(TDataSet& ds) { Q_Localizacao_BemAfterPost(ds); }

std::string TF_Nota_Entrada_Detalhe_Item_Novo::cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText() {
  const TcxGridDBTableView& v = *cxGrid1DBTableView1;
  const Variant soma = v.FooterSummaryValue(0);
  if (soma.IsClear()) {
    qtde_objeto.reset();
    return v.FooterSummaryText(0);
  }
  qtde_objeto = soma.AsFloat();
  TQuery* item = itemCiap();
  platform::db::TField* compra = item ? item->FindField("QUANTIDADE_CONVERSAO") : nullptr;
  const bool acima = *qtde_objeto > 0 && compra && !compra->IsNull() && *qtde_objeto > compra->AsFloat();
  // Drawn again with the same sum, the footer says nothing new.
  if (acima && d->somaAvisada != qtde_objeto) {
    d->somaAvisada = qtde_objeto;
    MessageDlg("A soma das quantidades não poderá ultrapassar a quantidade Compra do Item da Nota! ",
               TMsgDlgType::mtError, mbOK);
    item_editor::Foca(cxGrid1);
  } else if (!acima) {
    d->somaAvisada.reset();
  }
  return v.FooterSummaryText(0);
}

// ---- close: the assets handed out to the locations --------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Item_Novo::FechaPatrimonio() {
  const std::string op = operacaoCiap();
  if (op != "A" && op != "T") return true;
  const Variant chave(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"));
  auto locais = consulta("SELECT /*PRG #1757*/ ID_LOCALIZACAO_BEM, CODIGO_OBJETO_CUSTO, QUANTIDADE\n"
                         "  FROM TALVO_FIS.LOCALIZACAO_BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM\n"
                         " ORDER BY ID_LOCALIZACAO_BEM",
                         {{"ITEM", chave}});
  // The sum the footer last showed, asked about only while its page is shown.
  const bool desenhada = TabObjetoCusto->TabVisible() && qtde_objeto.has_value();
  const double soma = qtde_objeto.value_or(0);
  TQuery* item = itemCiap();
  platform::db::TField* compra = item ? item->FindField("QUANTIDADE_CONVERSAO") : nullptr;
  if (desenhada && compra && !compra->IsNull() && soma != compra->AsFloat() &&
      MessageDlg("A soma das quantidades informada na aba Patrimônio->Localização->Objeto Custo deverá ser igual a "
                 "quantidade Compra do Item da Nota! Deseja continuar?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return false;
  if (locais->IsEmpty()) return true;
  auto bens = consulta("SELECT /*PRG #1757*/ ID_BEM FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM\n"
                       " ORDER BY ID_BEM",
                       {{"ITEM", chave}});
  platform::db::TransactionGuard tx(item_editor::Banco());
  bens->First();
  for (locais->First(); !locais->Eof() && !bens->Eof(); locais->Next()) {
    const long quantidade = static_cast<long>(item_editor::Numero(locais->FieldByName("QUANTIDADE").Value()));
    for (long n = 0; n < quantidade && !bens->Eof(); ++n, bens->Next())
      executa("UPDATE /*PRG #1757*/ talvo_fis.bem SET codigo_objeto_custo = :CODIGO_OBJETO_CUSTO WHERE id_bem = :ID_BEM",
              {{"CODIGO_OBJETO_CUSTO", locais->FieldByName("CODIGO_OBJETO_CUSTO").Value()},
               {"ID_BEM", bens->FieldByName("ID_BEM").Value()}});
  }
  tx.Commit();
  return true;
}

}  // namespace entry_invoice
