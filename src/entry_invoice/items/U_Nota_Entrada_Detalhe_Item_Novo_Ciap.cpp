// U_Nota_Entrada_Detalhe_Item_Novo_Ciap.cpp - the ICMS credit of an asset
// item in installments (CIAP): the panel of the tab "Patrimônio" (credit per
// unit, count, starting value, "Gerar Parcelas"), the page "CIAP" with the
// installments (TALVO_MAT.ITEM_ENTRADA_BEM_CIAP), the check that they add
// up (validaSomaParcelaCIAPBem) and their removal (excluirCiapItem).
//
// Rules:
//   1. the check reads the invoice's category at every call: an item of an
//      asset category is checked whether or not the editor was shown;
//   2. unticking "Gerar CIAP" saves the item and deletes its installments in
//      one transaction; generating saves, calls the package and saves again
//      in one transaction; when that transaction fails the item is read back
//      from the database and the user's values put back in edit (a save
//      inside may have taken them as stored);
//   3. the silent save refuses a credit above 0 that is not below the unit
//      price; a credit of 0 is no CIAP and never blocks it;
//   4. excluirCiapItem writes in the caller's transaction (the item delete).
#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/Gravacao.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/cxGrid.h"

#include <functional>
#include <vector>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// Installment 1 falls in the month of the entry date and each later one a month after: for an
// entry of 15 November 2023, installment 3 adds two months and reads ANO 2024, MES 01. A null date
// leaves both columns empty but still returns the rows. TOTAL_PARCELAS repeats the same sum on
// every row and is worked out when the query opens, so a value edited afterwards shows in it only
// after a new opening.
constexpr const char* kParcelas =
    "SELECT /*PRG #1757*/ C.ID_ITEM_ENTRADA_BEM_CIAP, C.SEQUENCIAL_ITEM_ENTRADA, C.NUMERO_PARCELA, C.VALOR,\n"
    "       TO_CHAR(ADD_MONTHS(:DATA_AQUISICAO, C.NUMERO_PARCELA - 1), 'YYYY') ANO,\n"
    "       TO_CHAR(ADD_MONTHS(:DATA_AQUISICAO, C.NUMERO_PARCELA - 1), 'MM') MES,\n"
    "       SUM(C.VALOR) OVER () TOTAL_PARCELAS\n"
    "  FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP C\n"
    " WHERE C.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA\n"
    " ORDER BY C.NUMERO_PARCELA";

constexpr const char* kAvisoAba = " \rPor favor, verifique na aba CIAP dentro da aba Patrimônio!";

bool editavel(const TDataSet& ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

/// Runs `acao`, which saves the item inside, in one transaction with the nested saves. On failure the item row
/// is read back from the database (a save inside may have taken the user's values as stored) and what the user
/// had in it is put back in edit: cancelling shows what the database holds, saving again stores the user's values.
void numaTransacao(TF_Nota_Entrada_Detalhe_Item_Novo& e, const std::function<void()>& acao) {
  TQuery& item = *e.MainTable;
  // Names and values are copied, not field references, because the handler below reopens the
  // dataset. Calculated and read-only fields are left out, since they cannot be assigned back.
  std::vector<std::pair<std::string, Variant>> digitado;
  for (int i = 0; i < item.FieldCount(); ++i)
    if (const platform::db::TField& c = item.Fields(i); !c.Calculated() && !c.ReadOnly)
      digitado.emplace_back(c.FieldName(), c.Value());
  // The key is read before the action, while the cursor is still on the user's row.
  const Variant chave = item.FieldByName("SEQUENCIAL_ITEM_ENTRADA").Value();
  try {
    // Both guards end before the handler below starts, so the item is read back outside the failed
    // transaction. Commit is reached only when the whole action has returned.
    platform::db::TransactionGuard tx(item_editor::Banco());
    core::TGravacaoAninhada aninha;
    acao();
    tx.Commit();
  } catch (...) {
    // Only the invoice's own item dataset can be reopened through Abre. With another dataset, or
    // without a header, the error goes on and nothing is restored.
    if (e.Nota.Itens && &e.Nota.Itens->Q_Item_Entrada == &item && e.Nota.Cabecalho) {
      // A pending edit is dropped first, so that reopening starts from a dataset at rest.
      if (editavel(item)) item.Cancel();
      e.Nota.Itens->Abre(e.Nota.Cabecalho->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
      // Abre loads the items of the whole invoice, so the cursor has to be brought back to this
      // one. An item that is not found was never stored, and it returns as a new row in insert.
      if (item.Locate("SEQUENCIAL_ITEM_ENTRADA", chave))
        item.Edit();
      else
        item.Insert();
      // Only values that differ from the row just read are written, so untouched fields get no
      // assignment.
      for (const auto& [nome, valor] : digitado)
        if (platform::db::TField& c = item.FieldByName(nome); !(c.Value() == valor)) c.SetValue(valor);
    }
    // Callers rely on the error going on: after a failure neither the closing of the grid nor the
    // reopening of the installments that follows the call is run.
    throw;
  }
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::montaCiap() {
  // Builds the query, the panel and the page in that order, and attaches the control handlers at
  // the end, so that filling the count list and the share box does not run them. TabSheet1 and
  // PageControl2 must exist already.
  Q_CiapBem = &d->ciapBem;
  Q_CiapBem->Name = "Q_CiapBem";
  Q_CiapBem->DatabaseName = "Data_Base";
  Q_CiapBem->SQL.SetText(kParcelas);
  platform::db::TUpdateSQL& upd = d->updCiapBem;
  upd.Name = "upd_CiapBem";
  // VALOR is the one column the grid can store; the row is found by its old key.
  upd.ModifySQL.SetText("UPDATE /*PRG #1757*/ TALVO_MAT.ITEM_ENTRADA_BEM_CIAP SET VALOR = :VALOR\n"
                        " WHERE ID_ITEM_ENTRADA_BEM_CIAP = :OLD_ID_ITEM_ENTRADA_BEM_CIAP");
  Q_CiapBem->UpdateObject = &upd;
  // With cached updates a Post stays in memory until Q_CiapBemAfterPost applies it.
  Q_CiapBem->SetCachedUpdates(true);
  Q_CiapBem->BeforeOpen = [this](TDataSet& ds) { Q_CiapBemBeforeOpen(ds); };
  Q_CiapBem->AfterPost = [this](TDataSet& ds) { Q_CiapBemAfterPost(ds); };
  Q_CiapBem->AfterOpen = [](TDataSet& ds) {
    for (const char* c : {"VALOR", "TOTAL_PARCELAS"})
      if (platform::db::TField* f = ds.FindField(c)) f->DisplayFormat = "R$ ,0.000;-R$ ,0.000";
  };
  // Rows are not added or removed by hand: the package is called to generate them and
  // excluirCiapItem deletes them. The grid options below forbid the same from its side.
  Q_CiapBem->BeforeInsert = [](TDataSet&) { platform::Abort(); };
  Q_CiapBem->BeforeDelete = [](TDataSet&) { platform::Abort(); };

  auto rotulo = [this](TWinControl* pai, const char* nome, const char* texto, int x, int y) {
    auto* l = item_editor::novo<TLabel>(this, pai, nome, x, y, 110, 13);
    l->SetCaption(texto);
    l->SetVisible(false);
    return l;
  };
  PnlPatrimonioCiap = item_editor::novo<TPanel>(this, TabSheet1, "PnlPatrimonioCiap", 0, 200, 1010, 30);
  cbGerarCIAP = item_editor::Liga(
      d->liga, item_editor::novo<TDBCheckBox>(this, PnlPatrimonioCiap, "cbGerarCIAP", 4, 8, 90, 17), "GERAR_CIAP_BEM");
  cbGerarCIAP->SetCaption("Gerar CIAP");
  cbGerarCIAP->ValueChecked = "1";
  cbGerarCIAP->ValueUnchecked = "0";
  lblValorCredito = rotulo(PnlPatrimonioCiap, "lblValorCredito", "Valor ICMS Unitário", 100, 0);
  DBValorCredito = item_editor::Liga(
      d->liga, item_editor::novo<TDBEdit>(this, PnlPatrimonioCiap, "DBValorCredito", 100, 14, 90, 21),
      "VALOR_BASE_CIAP_BEM");
  lblNumeroParcela = rotulo(PnlPatrimonioCiap, "lblNumeroParcela", "Número Parcela(s)", 200, 0);
  cbNumeroParcela = item_editor::novo<TComboBox>(this, PnlPatrimonioCiap, "cbNumeroParcela", 200, 14, 60, 21);
  // The blank first entry makes the list index equal to the count: index 0 is no choice and index
  // 48 is "48". The count handlers use the index as the number, so an entry put before or between
  // these would shift it.
  cbNumeroParcela->Items().Add("");
  for (int i = 1; i <= 48; ++i) cbNumeroParcela->Items().Add(std::to_string(i));
  lblValorParcela = rotulo(PnlPatrimonioCiap, "lblValorParcela", "Valor Parcela", 270, 0);
  edtValorParcela = item_editor::novo<TEdit>(this, PnlPatrimonioCiap, "edtValorParcela", 270, 14, 90, 21);
  lblValorOriginalCiap = rotulo(PnlPatrimonioCiap, "lblValorOriginalCiap", "Valor Original CIAP", 370, 0);
  dbeValorOriginalCiap = item_editor::Liga(
      d->liga, item_editor::novo<TDBEdit>(this, PnlPatrimonioCiap, "dbeValorOriginalCiap", 370, 14, 90, 21),
      "VALOR_ORIGINAL_CIAP_BEM");
  bGerarParcelas = item_editor::novo<TButton>(this, PnlPatrimonioCiap, "bGerarParcelas", 470, 12, 100, 25);
  bGerarParcelas->SetCaption("Gerar Parcelas");
  // The controls start hidden like their labels; cbGerarCIAPClick decides which of them appear.
  for (TControl* c : std::initializer_list<TControl*>{DBValorCredito, cbNumeroParcela, edtValorParcela,
                                                      dbeValorOriginalCiap, bGerarParcelas})
    c->SetVisible(false);
  ValorParcela(0);

  TabCiap = item_editor::novo<TTabSheet>(this, nullptr, "TabCiap", 0, 0, 0, 0);
  TabCiap->SetCaption("CIAP");
  TabCiap->SetPageControl(PageControl2);
  cxgCiap = item_editor::novo<TcxGrid>(this, TabCiap, "cxgCiap", 0, 0, 600, 170);
  cxgCiapDBTableView1 = new TcxGridDBTableView(this);
  TcxGridDBTableView& v = *cxgCiapDBTableView1;
  v.SetName("cxgCiapDBTableView1");
  v.DataController.DataSource = &d->dsCiapBem;
  v.DataController.KeyFieldNames = "ID_ITEM_ENTRADA_BEM_CIAP";
  v.OptionsData.Inserting = v.OptionsData.Deleting = false;
  v.OptionsView.Footer = true;
  const std::pair<const char*, const char*> colunas[] = {
      {"NUMERO_PARCELA", "Parcela"}, {"ANO", "Ano"}, {"MES", "Mês"}, {"VALOR", "Valor"}};
  for (const auto& [campo, titulo] : colunas) v.CreateColumn(std::string("cxgCiapDBTableView1") + campo, titulo, campo);
  TcxGridSummaryItem soma;
  soma.Column = v.GetColumnByFieldName("VALOR");
  soma.Format = "R$ ,0.000;-R$ ,0.000";
  v.FooterSummaryItems.push_back(soma);
  cxgCiap->AddLevel(&v);
  // The grid stays disabled until cbGerarCIAPClick finds the box ticked and the item in edit.
  cxgCiap->SetEnabled(false);

  cbGerarCIAP->OnClick = [this](TObject* s) { cbGerarCIAPClick(s); };
  DBValorCredito->OnEnter = [this](TObject* s) { DBValorCreditoEnter(s); };
  DBValorCredito->OnExit = [this](TObject* s) { DBValorCreditoExit(s); };
  cbNumeroParcela->OnChange = [this](TObject* s) { cbNumeroParcelaChange(s); };
  cbNumeroParcela->OnExit = [this](TObject* s) { cbNumeroParcelaExit(s); };
  bGerarParcelas->OnClick = [this](TObject* s) { bGerarParcelasClick(s); };
  PageControl2->OnChange = [this](TObject* s) { pcPatrimonioChange(s); };

  validaSomaParcelaCIAPBem = [this] { return ValidaSomaParcelaCIAPBem(); };
  // The check applies from its first call: an item posted before the editor was ever shown is checked too.
  validaBaseCiap = true;
  // The function uses nothing of the form, only the item number it is given. An item without
  // installments deletes no rows and raises no error. There is no commit here: unticking the box
  // calls it inside numaTransacao.
  excluirCiapItem = [](double item) {
    auto q = core::NovaQuery();
    q->SQL.SetText("BEGIN /*PRG #1757*/\n"
                   "  DELETE FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA;\n"
                   "END;");
    q->ParamByName("SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(item);
    q->ExecSQL();
  };
}

// ---- reading ----------------------------------------------------------------------------------------

TQuery* TF_Nota_Entrada_Detalhe_Item_Novo::itemCiap() const {
  // The editor's own dataset comes first, then the invoice's item dataset, which lets the check
  // run on an item whose editor was not opened. Null means that neither is open.
  if (MainTable && MainTable->Active()) return MainTable;
  if (Nota.Itens && Nota.Itens->Q_Item_Entrada.Active()) return &Nota.Itens->Q_Item_Entrada;
  return nullptr;
}

double TF_Nota_Entrada_Detalhe_Item_Novo::colunaCiap(const char* campo) const {
  // A missing dataset or column reads as 0, so callers cannot tell it from a stored 0.
  TQuery* i = itemCiap();
  platform::db::TField* c = i ? i->FindField(campo) : nullptr;
  return c ? item_editor::Numero(c->Value()) : 0;
}

std::string TF_Nota_Entrada_Detalhe_Item_Novo::operacaoCiap() const {
  // The invoice's category as it stands now, not as the last show read it.
  if (!Nota.Cabecalho || !Nota.Cabecalho->Active()) return "";
  // Empty is the answer for no open header, no category, a category not found and one without
  // asset control. Callers therefore only compare the result with "A" and "T".
  platform::db::TField* cat = Nota.Cabecalho->FindField("SEQUENCIAL_CATEGORIA_ENTRADA");
  if (!cat || cat->IsNull()) return "";
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT /*PRG #1757*/ NVL(CONTROLE_PATRIMONIAL, 0) CONTROLE_PATRIMONIAL, "
                 "OPERACAO_CONTROLE_PATRIMONIAL\n"
                 "  FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA");
  q->ParamByName("CATEGORIA").SetValue(cat->Value());
  q->Open();
  if (q->IsEmpty() || item_editor::Numero(q->FieldByName("CONTROLE_PATRIMONIAL").Value()) != 1) return "";
  return q->FieldByName("OPERACAO_CONTROLE_PATRIMONIAL").AsString();
}

double TF_Nota_Entrada_Detalhe_Item_Novo::ValorParcela() const {
  // The share box is not bound to a field; its text is the value. Empty or unreadable text counts
  // as 0, which bGerarParcelasClick takes as a request to work the share out.
  try {
    return edtValorParcela->Text().empty() ? 0 : platform::StrToFloat(edtValorParcela->Text());
  } catch (const platform::Exception&) {
    return 0;
  }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::ValorParcela(double valor) {
  edtValorParcela->SetText(platform::FormatFloat("#,##0.000", valor));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::ReabreCiap() {
  // Opening an already open query would keep the old rows. Closing first makes BeforeOpen bind the
  // current item and date again.
  Q_CiapBem->Close();
  Q_CiapBem->Open();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_CiapBemBeforeOpen(TDataSet&) {
  // The parameters are bound at each opening, so the query follows the item that is current then.
  // Without an item the key is 0; without a header the date is null, which empties only the year
  // and month columns.
  Q_CiapBem->ParamByName("SEQUENCIAL_ITEM_ENTRADA").SetValue(Variant(colunaCiap("SEQUENCIAL_ITEM_ENTRADA")));
  platform::db::TField* data = Nota.Cabecalho ? Nota.Cabecalho->FindField("DATA_ENTRADA") : nullptr;
  Q_CiapBem->ParamByName("DATA_AQUISICAO").SetValue(data ? data->Value() : Variant::Null());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Q_CiapBemAfterPost(TDataSet&) {
  // The order matters: the change goes to the database, is committed, and only then leaves the
  // cache. If applying or committing fails, CommitUpdates is not reached and the change stays
  // pending. This transaction belongs to the installment alone, apart from the saving of the item.
  platform::db::TransactionGuard tx(item_editor::Banco());
  Q_CiapBem->ApplyUpdates();
  tx.Commit();
  Q_CiapBem->CommitUpdates();
}

// ---- show and page ----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraCiap() {
  // The tab's layout (the CIAP panel and page among it), then the check box in its show mode.
  mostraPatrimonio();
  if (controle_patrimonial != 1) return;
  // Tag 0 marks the call as display only. Without it, showing an item in edit with the box
  // unticked would run the branch that zeroes the CIAP data, saves the item and deletes its
  // installments. The tag goes back to 1 for the user's own clicks.
  cbGerarCIAP->SetTag(0);
  cbGerarCIAPClick(cbGerarCIAP);
  cbGerarCIAP->SetTag(1);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::paginaCiap() {
  // The value column takes typing only for operation "T" and a status that does not start with
  // "F". An empty status gives an empty prefix and does not block.
  const bool editavelValor = hs("SITUACAO").substr(0, 1) != "F" && vOperacaoControlePatrimonial == "T";
  cxgCiapDBTableView1->GetColumnByFieldName("VALOR")->Options.Editing = editavelValor;
}

// ---- the check box, the credit and the count --------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::cbGerarCIAPClick(TObject*) {
  // The first branch needs the box ticked and the item in edit. Everything else takes the second,
  // so a ticked item that is only being browsed also has its panel hidden and its installments
  // closed.
  TQuery& item = *MainTable;
  const bool edita = editavel(item);
  const bool t = vOperacaoControlePatrimonial == "T";
  if (cbGerarCIAP->Checked() && edita) {
    for (TControl* c : std::initializer_list<TControl*>{lblValorCredito, DBValorCredito, lblValorOriginalCiap,
                                                        dbeValorOriginalCiap, bGerarParcelas})
      c->SetVisible(true);
    cxgCiap->SetEnabled(true);
    // The count and the share are a choice only for "T"; the other operation works with a fixed
    // count of 48, set below.
    for (TControl* c : std::initializer_list<TControl*>{lblNumeroParcela, cbNumeroParcela, lblValorParcela,
                                                        edtValorParcela})
      c->SetVisible(t);
    // This must come after the first loop, which shows these two for either operation.
    lblValorOriginalCiap->SetVisible(t);
    dbeValorOriginalCiap->SetVisible(t);
    cxgCiapDBTableView1->GetColumnByFieldName("VALOR")->Options.Editing = t;
    if (t) {
      item.FieldByName("NUMERO_PARCELA_CIAP_BEM").Clear();
      cbNumeroParcela->SetItemIndex(0);
    } else {
      item.FieldByName("NUMERO_PARCELA_CIAP_BEM").SetAsFloat(48);
    }
    ReabreCiap();
  } else {
    for (TControl* c : std::initializer_list<TControl*>{lblValorCredito, DBValorCredito, lblNumeroParcela,
                                                        cbNumeroParcela, lblValorParcela, edtValorParcela,
                                                        lblValorOriginalCiap, dbeValorOriginalCiap, bGerarParcelas})
      c->SetVisible(false);
    ValorParcela(0);
    // Data is changed only by a real click on an item in edit; the display call comes with tag 0
    // and stops at hiding the controls.
    if (cbGerarCIAP->Tag() == 1 && edita) {
      // The item saved without its CIAP data and its installments deleted: both or neither.
      numaTransacao(*this, [&] {
        item.FieldByName("GERAR_CIAP_BEM").SetAsFloat(0);
        // The old credit is read before the loop sets it to 0: an item with 150 leaves old 150 and
        // new 0. Zeroing before the save also lets it through the price check in
        // GravaItemSemEventos, which ignores a credit of 0.
        valorBaseCiapOld = colunaCiap("VALOR_BASE_CIAP_BEM");
        for (const char* c : {"VALOR_BASE_CIAP_BEM", "VALOR_ORIGINAL_CIAP_BEM", "NUMERO_PARCELA_CIAP_BEM"})
          item.FieldByName(c).SetAsFloat(0);
        valorBaseCiapNew = 0;
        GravaItemSemEventos(false);
        excluirCiapItem(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"));
      });
    }
    // Reached only when the removal succeeded or was not asked for.
    Q_CiapBem->Close();
    cxgCiap->SetEnabled(false);
  }
  // The state is read again instead of using `edita`, because the save inside the transaction may
  // have ended the edit.
  if (editavel(item) && Base_Depreciacao_Bem) Base_Depreciacao_Bem();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBValorCreditoEnter(TObject*) {
  // Kept so that DBValorCreditoExit can tell a changed credit from a mere pass through the box.
  valorBaseCiapOld = colunaCiap("VALOR_BASE_CIAP_BEM");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBValorCreditoExit(TObject*) {
  TQuery& item = *MainTable;
  if (!editavel(item)) return;
  const double credito = colunaCiap("VALOR_BASE_CIAP_BEM");
  platform::db::TField& n = item.FieldByName("NUMERO_PARCELA_CIAP_BEM");
  // A credit without a count gets 48, and a credit of 0 loses its count. With 96 typed and no
  // count, the count becomes 48 and the original value 96; with 0 the count is null, so the
  // original value below is not touched.
  if (credito != 0 && item_editor::Numero(n.Value()) == 0) n.SetAsFloat(48);
  if (credito == 0) n.Clear();
  valorBaseCiapNew = credito;
  if (item_editor::Numero(n.Value()) == 48) item.FieldByName("VALOR_ORIGINAL_CIAP_BEM").SetAsFloat(credito);
  // An unchanged credit stops here, which keeps a share typed by the user.
  if (valorBaseCiapNew == valorBaseCiapOld) return;
  ValorParcela(0);
  if (Base_Depreciacao_Bem) Base_Depreciacao_Bem();
  // For "T" the list has the last word: the handler writes the count from its own index, replacing
  // the default of 48 set above, and works out the share from the new credit.
  if (vOperacaoControlePatrimonial == "T") cbNumeroParcelaChange(cbNumeroParcela);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::cbNumeroParcelaChange(TObject*) {
  // The index is the count itself. Both 0 (blank) and -1 (nothing selected) clear the field and
  // give a share of 0, which also avoids dividing by zero.
  const int n = cbNumeroParcela->ItemIndex();
  if (editavel(*MainTable)) {
    platform::db::TField& c = MainTable->FieldByName("NUMERO_PARCELA_CIAP_BEM");
    if (n > 0)
      c.SetAsFloat(n);
    else
      c.Clear();
  }
  // The share keeps three decimals: a credit of 100 in 48 installments gives 2.08333 and shows
  // 2.083. It is shown even when the item is not in edit; only the field needs that.
  ValorParcela(n > 0 ? Redonda(3, colunaCiap("VALOR_BASE_CIAP_BEM") / n) : 0);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::cbNumeroParcelaExit(TObject*) {
  TQuery& item = *MainTable;
  const double credito = colunaCiap("VALOR_BASE_CIAP_BEM");
  const bool todas = cbNumeroParcela->ItemIndex() == 48;
  // With all 48 installments the original value is the credit itself, so the box is closed to
  // typing; with fewer it has to be informed separately.
  item_editor::Habilita(*dbeValorOriginalCiap, !todas);
  if (!editavel(item)) return;
  if (todas)
    item.FieldByName("VALOR_ORIGINAL_CIAP_BEM").SetAsFloat(credito);
  else if (colunaCiap("VALOR_ORIGINAL_CIAP_BEM") == credito)
    item.FieldByName("VALOR_ORIGINAL_CIAP_BEM").SetAsFloat(0);
}

// ---- generation -------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::GravaItemSemEventos(bool) {
  // The flag in the signature is not used. With a unit price of 10.00, a credit of 10.00 is
  // refused and one of 9.99 goes on to GravaItemPrimeiro.
  const double credito = colunaCiap("VALOR_BASE_CIAP_BEM"), preco = colunaCiap("VALOR_UNITARIO_ITEM");
  if (credito > 0 && credito >= preco)
    item_editor::RecusaErro("ATENÇÃO! O valor ICMS unitário do CIAP " + platform::FormatFloat("#,##0.00", credito) +
           " (Aba Patrimônio) deve ser menor que o valor unitário do item " +
           platform::FormatFloat("#,##0.00", preco));
  GravaItemPrimeiro();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::bGerarParcelasClick(TObject*) {
  // Outside asset control, or with another operation, the click does nothing and gives no message.
  if (controle_patrimonial != 1 || (vOperacaoControlePatrimonial != "A" && vOperacaoControlePatrimonial != "T"))
    return;
  // Only "T" needs a chosen count, as the other operation has the field filled with 48. Index 0 is
  // the blank entry.
  if (vOperacaoControlePatrimonial == "T" && cbNumeroParcela->ItemIndex() <= 0)
    item_editor::RecusaErro("O número de parcelas do CIAP deve ser informado. Por favor verifique!");
  if (!(colunaCiap("VALOR_BASE_CIAP_BEM") > 0))
    item_editor::RecusaErro("O Valor Crédito do CIAP deve ser maior que zero. Por favor verifique!");
  numaTransacao(*this, [&] {
    // The item is saved before the package is called, so that the package finds in the database
    // the row whose key it receives.
    GravaItemSemEventos(false);
    const double n = colunaCiap("NUMERO_PARCELA_CIAP_BEM"), credito = colunaCiap("VALOR_BASE_CIAP_BEM");
    // A share typed in the visible box is respected. A share of 0, or a hidden box, whose text may
    // be old, is replaced: a credit of 480 in 48 installments gives 10.000.
    if (ValorParcela() == 0 || !edtValorParcela->Visible()) ValorParcela(n > 0 ? Redonda(3, credito / n) : 0);
    auto q = core::NovaQuery();
    q->SQL.SetText("BEGIN /*PRG #1757*/\n"
                   "  TALVO_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA(:SEQUENCIAL_ITEM_ENTRADA,\n"
                   "    :NUMERO_PARCELAS, :VALOR_CREDITO, :VALOR_PARCELA);\n"
                   "END;");
    q->ParamByName("SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"));
    q->ParamByName("NUMERO_PARCELAS").SetAsFloat(n);
    q->ParamByName("VALOR_CREDITO").SetAsFloat(credito);
    q->ParamByName("VALOR_PARCELA").SetAsFloat(ValorParcela());
    q->ExecSQL();
    GravaItemSemEventos(false);
  });
  ReabreCiap();
  // In the VCL, Edit on an empty dataset becomes an insert, which the BeforeInsert handler would
  // abort.
  if (!Q_CiapBem->IsEmpty()) Q_CiapBem->Edit();
}

// ---- the check --------------------------------------------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Item_Novo::ValidaSomaParcelaCIAPBem() {
  // The destructor sets the flag back to true on every way out, exceptions included. Setting
  // validaBaseCiap to false therefore silences a single call, even one that returns early.
  struct Volta {
    bool& v;
    ~Volta() { v = true; }
  } volta{validaBaseCiap};
  const std::string op = operacaoCiap();
  if ((op != "A" && op != "T") || !itemCiap()) return true;
  if (!validaBaseCiap || colunaCiap("GERAR_CIAP_BEM") != 1) return true;
  // The rows are read again because the total comes from the database and an open query may still
  // hold the sum from before an edit.
  ReabreCiap();
  // Returns false after the message, so each failing test can inform and refuse in one return.
  auto aviso = [](const std::string& texto) {
    MessageDlg(texto, TMsgDlgType::mtInformation, mbOK);
    return false;
  };
  // Emptiness is tested first, because the total below is read from the current row. The tests
  // then go from the count to the sum, and the first that fails gives the only message.
  if (Q_CiapBem->IsEmpty()) return aviso(std::string("As parcelas do CIAP não foram geradas.") + kAvisoAba);
  if (Q_CiapBem->RecordCount() != static_cast<int>(colunaCiap("NUMERO_PARCELA_CIAP_BEM")))
    return aviso(std::string("A quantidade de parcelas do CIAP não confere com o número de parcelas informado.") +
                 kAvisoAba);
  const double total = item_editor::Numero(Q_CiapBem->FieldByName("TOTAL_PARCELAS").Value());
  const double credito = colunaCiap("VALOR_BASE_CIAP_BEM");
  // Rounding to four decimals hides the noise of binary fractions, such as 0.30000000000000004
  // against 0.3, but still refuses a difference of one thousandth, the smallest step of a share.
  if (Redonda(4, total) != Redonda(4, credito))
    return aviso("A Soma das parcelas do CIAP (R$ " + platform::FormatFloat("#,##0.00", total) +
                 ") não confere com o valor do Crédito (R$ " + platform::FormatFloat("#,##0.00", credito) +
                 "). \rPor favor, verifique os valores na aba CIAP dentro da aba Patrimônio!");
  return true;
}

}  // namespace entry_invoice
