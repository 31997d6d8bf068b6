// U_Nota_Entrada_Detalhe_Novo_Vinculos.cpp - the record editor's links: the
// delivered purchase orders (and the order-item history), the cattle and
// supply orders, the product reception, the freight apportionment and the
// attachments, with their datasets, buttons and menus.
//
// Delivered and cattle orders are written as soon as a row is posted or
// deleted; supply orders are linked by a column of their own; freight links
// and attachments are saved in their editors' transactions.
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/Gravacao.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/AnexoTemporario.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Anexos_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_OC_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Ordem_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Frete_Novo.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/os/Paths.h"
#include "platform/os/Shell.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <iterator>
#include <memory>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// Shared by b_add_ordemClick, which refuses before the order editor opens, and by
// Q_Ordem_Compra_EntregueBeforePost, which refuses again at the post, so both checks speak with
// the same text.
constexpr const char* kVariasOrdens =
    "Operação não permitida! Está configurado nos Parâmetros Nota Entrada que não permite Várias Ordens de "
    "Compra para a mesma nota fiscal. Por favor verifique.";

// Builds a button of fixed size, 50 by 24, and attaches no click handler: each caller sets OnClick
// itself, and one that needs a narrower button calls SetWidth afterwards. `owner` is the component
// that frees it, `parent` the control it is drawn in.
TSpeedButton* botao(TComponent* owner, TWinControl* parent, const char* nome, const char* caption,
                    const char* dica, int x, int y) {
  auto* b = new TSpeedButton(owner);
  b->SetName(nome);
  b->SetParent(parent);
  b->SetCaption(caption);
  b->SetHint(dica);
  b->SetShowHint(true);
  b->SetBounds(x, y, 50, 24);
  return b;
}

// The action is moved into the item's OnClick and called without the sender, so one lambda is
// enough for a menu entry. An empty `atalho` leaves the item without a shortcut; it must be a
// string, not null, because its first character is read.
TMenuItem* itemMenu(TComponent* owner, TPopupMenu& menu, const char* nome, const char* caption,
                    const char* atalho, std::function<void()> acao) {
  auto* i = new TMenuItem(owner);
  i->SetName(nome);
  i->Caption = caption;
  if (*atalho) i->ShortCut = TextToShortCut(atalho);
  i->OnClick = [acao = std::move(acao)](TObject*) { acao(); };
  menu.Items().Add(i);
  return i;
}

TPopupMenu* menu(TComponent* owner, const char* nome) {
  auto* m = new TPopupMenu(owner);
  m->SetName(nome);
  return m;
}

/// A read-only grid over `ds`, columns caption / field.
TcxGridDBTableView* grade(TComponent* owner, TcxGrid* grid, const char* nome, platform::db::TDataSource* ds,
                          std::initializer_list<std::pair<const char*, const char*>> colunas) {
  return CriaVisao(owner, *grid, nome, ds, colunas);
}

// Sets only how the value is shown, never the value. A column that the dataset does not have is
// skipped silently, so a list of names may be tried against any statement.
void formato(TDataSet& q, const char* campo, const char* mascara) {
  if (platform::db::TField* f = q.FindField(campo)) f->DisplayFormat = mascara;
}

// Common setup of the datasets here. With an update object the query works on cached updates: Post
// and Delete change only the local copy until ApplyUpdates runs the object's statements. Without
// one no caching is switched on, and the dataset serves for reading.
void configura(TQuery& q, const char* nome, const std::string& sql, platform::db::TUpdateSQL* upd = nullptr) {
  q.Name = nome;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(sql);
  if (upd) {
    q.UpdateObject = upd;
    q.SetCachedUpdates(true);
  }
}

// Lists the orders linked to one invoice, with the payment term worked out from the order itself.
// The (+) joins keep a link in the list even if its order row is not found; the term's source
// columns are then null.
std::string sqlOrdemCompraEntregue() {
  return "SELECT /*PRG #1754*/ V.*,\n       " + sql_vinculos::PrazoPagamento("O") +
         " PRAZO_PAGAMENTO\n"
         "  FROM TALVO_MAT.V_ORDEM_COMPRA_ENTREGUE V, TALVO_MAT.ORDEM_COMPRA O\n"
         " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
         "   AND O.ANO_ORDEM_COMPRA(+) = V.ANO_ORDEM_COMPRA\n"
         "   AND O.NUMERO_ORDEM_COMPRA(+) = V.NUMERO_ORDEM_COMPRA\n"
         " ORDER BY V.ANO_ORDEM_COMPRA, V.NUMERO_ORDEM_COMPRA";
}


}  // namespace

// ---- construction ---------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::montaVinculos() {
  // These pointers are aliases of objects held by `d`, which keeps them alive; nothing here is to
  // be freed through them. They are set before anything else because the rest of the method, its
  // grids and its lambdas work through them.
  Q_Ordem_Compra_Entregue = &d->ordemCompraEntregue;
  Q_ItensOrdemCompra = &d->itensOrdemCompra;
  Q_OrdemAbastecimento = &d->ordemAbastecimento;
  Q_Frete_Nota = &d->freteNota;
  Q_NotaEntradaAnexos = &d->anexos;
  DS_Ordem_Compra_Entregue = &d->dsOrdemCompraEntregue;
  DS_ItensOrdemCompra = &d->dsItensOrdemCompra;
  dsOrdCompAnimais = &d->dsOrdCompAnimais;
  DS_OrdemAbastecimento = &d->dsOrdemAbastecimento;
  DS_Frete_Nota = &d->dsFreteNota;
  DS_NotaEntradaAnexos = &d->dsAnexos;
  Upd_Ordem_Compra_Entregue = &d->updOrdemCompraEntregue;
  updOrdCompAnimais = &d->updOrdCompAnimais;
  Upd_Frete_Nota = &d->updFreteNota;
  UPD_NotaEntradaAnexos = &d->updAnexos;

  // delivered purchase orders
  configura(*Q_Ordem_Compra_Entregue, "Q_Ordem_Compra_Entregue", sqlOrdemCompraEntregue(), Upd_Ordem_Compra_Entregue);
  Upd_Ordem_Compra_Entregue->Name = "Upd_Ordem_Compra_Entregue";
  // Only the three link columns are written. The other columns of the view, such as CODIGO_EMPENHO
  // or PRAZO_PAGAMENTO, are filled in the row for display and never reach the table from here.
  Upd_Ordem_Compra_Entregue->InsertSQL.SetText(
      "INSERT INTO TALVO_MAT.ORDEM_COMPRA_ENTREGUE (SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA)\n"
      "VALUES (:SEQUENCIAL_NOTA_ENTRADA, :ANO_ORDEM_COMPRA, :NUMERO_ORDEM_COMPRA)");
  // The OLD_ parameters carry the values from before the edit. The order's year and number are
  // part of the row's key and may themselves be changed, so searching by the new values would miss
  // the stored row.
  Upd_Ordem_Compra_Entregue->ModifySQL.SetText(
      "UPDATE TALVO_MAT.ORDEM_COMPRA_ENTREGUE SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA,\n"
      "       ANO_ORDEM_COMPRA = :ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA = :NUMERO_ORDEM_COMPRA\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA AND ANO_ORDEM_COMPRA = :OLD_ANO_ORDEM_COMPRA\n"
      "   AND NUMERO_ORDEM_COMPRA = :OLD_NUMERO_ORDEM_COMPRA");
  Upd_Ordem_Compra_Entregue->DeleteSQL.SetText(
      "DELETE FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA AND ANO_ORDEM_COMPRA = :OLD_ANO_ORDEM_COMPRA\n"
      "   AND NUMERO_ORDEM_COMPRA = :OLD_NUMERO_ORDEM_COMPRA");
  // The new row gets its invoice key at once, so the user and the order editor need to supply only
  // the order.
  Q_Ordem_Compra_Entregue->AfterInsert = [this](TDataSet& ds) {
    ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  };
  Q_Ordem_Compra_Entregue->BeforePost = [this](TDataSet& ds) { Q_Ordem_Compra_EntregueBeforePost(ds); };
  // With cached updates a post alone would stay in memory. These two hooks send each posted or
  // deleted row on through gravaAgora, so callers of this dataset need no ApplyUpdates of their
  // own.
  Q_Ordem_Compra_Entregue->AfterPost = [this](TDataSet&) { gravaAgora(*Q_Ordem_Compra_Entregue); };
  Q_Ordem_Compra_Entregue->AfterDelete = [this](TDataSet&) { gravaAgora(*Q_Ordem_Compra_Entregue); };
  Q_Ordem_Compra_Entregue->AfterOpen = [](TDataSet& ds) { formato(ds, "VALOR_TOTAL", "###,###,##0.00"); };
  // Read only, with two parameters set by AbreItensOrdemCompra: the invoice picks the orders
  // through their links and the material picks the lines. Nulls count as zero in the derived
  // columns: 100 ordered and 30 received leave a balance of 70, and with nothing received yet the
  // balance is 100.
  configura(*Q_ItensOrdemCompra, "Q_ItensOrdemCompra",
            "SELECT /*PRG #1754*/ IC.ANO_ORDEM_COMPRA, IC.NUMERO_ORDEM_COMPRA, IC.ID_ITEM_COMPRA, IC.CODIGO_MATERIAL,\n"
            "       M.NOME_MATERIAL DESCR_MATERIAL, IC.QUANTIDADE, IC.QUANTIDADE_RECEBIDA, IC.CODIGO_UNIDADE_MEDIDA,\n"
            "       IC.VALOR_UNITARIO, IC.FRETE, NVL(IC.VALOR_ICMS_ST, 0) + NVL(IC.VALOR_IPI, 0) VALOR_IMPOSTOS,\n"
            "       IC.DESCONTO_VALOR, IC.ACRESCIMO_VALOR, IC.VALOR_TOTAL,\n"
            "       IC.ANO_ORDEM_COMPRA || '/' || IC.NUMERO_ORDEM_COMPRA ANO_NUMERO_ORDEM_COMPRA,\n"
            "       NVL(IC.QUANTIDADE, 0) - NVL(IC.QUANTIDADE_RECEBIDA, 0) QUANTIDADE_SALDO,\n"
            "       IC.CODIGO_MATERIAL || ' - ' || M.NOME_MATERIAL CODIGO_DESCRICAO_MATERIAL\n"
            "  FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE OC, TALVO_MAT.ITEM_COMPRA IC, TALVO_MAT.MATERIAL M\n"
            " WHERE OC.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
            "   AND IC.ANO_ORDEM_COMPRA = OC.ANO_ORDEM_COMPRA AND IC.NUMERO_ORDEM_COMPRA = OC.NUMERO_ORDEM_COMPRA\n"
            "   AND IC.CODIGO_MATERIAL = :codigo_material\n"
            "   AND M.CODIGO_MATERIAL(+) = IC.CODIGO_MATERIAL\n"
            " ORDER BY IC.ANO_ORDEM_COMPRA, IC.NUMERO_ORDEM_COMPRA, IC.ID_ITEM_COMPRA");
  Q_ItensOrdemCompra->AfterScroll = [this](TDataSet& ds) { Q_ItensOrdemCompraAfterScroll(ds); };

  // cattle orders (the dataset and its statement are the editor's)
  qryOrdCompAnimais->UpdateObject = updOrdCompAnimais;
  // No AfterPost or AfterDelete hook is attached to this dataset here, unlike the delivered
  // orders, so btnAdicionaOcClick and btnExcluiOcClick call gravaAgora themselves after changing
  // it.
  qryOrdCompAnimais->SetCachedUpdates(true);
  updOrdCompAnimais->Name = "updOrdCompAnimais";
  updOrdCompAnimais->InsertSQL.SetText(
      "INSERT INTO TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO (ID_NOTA_ENTRADA_ORD_COMP_GADO, SEQUENCIAL_NOTA_ENTRADA,\n"
      "       ID_ORDEM_COMPRA_GADO) VALUES (:ID_NOTA_ENTRADA_ORD_COMP_GADO, :SEQUENCIAL_NOTA_ENTRADA, :ID_ORDEM_COMPRA_GADO)");
  updOrdCompAnimais->ModifySQL.SetText(
      "UPDATE TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA,\n"
      "       ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
      " WHERE ID_NOTA_ENTRADA_ORD_COMP_GADO = :OLD_ID_NOTA_ENTRADA_ORD_COMP_GADO");
  updOrdCompAnimais->DeleteSQL.SetText(
      "DELETE FROM TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO\n"
      " WHERE ID_NOTA_ENTRADA_ORD_COMP_GADO = :OLD_ID_NOTA_ENTRADA_ORD_COMP_GADO");
  // The row's own id comes from the sequence when the row is started. It is the sole column by
  // which the update and delete statements find the row, so it has to be filled before the row is
  // posted.
  qryOrdCompAnimais->AfterInsert = [this](TDataSet& ds) {
    ds.FieldByName("ID_NOTA_ENTRADA_ORD_COMP_GADO")
        .SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_NOTA_ENTRADA_ORD_COMP_GADO"));
    ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  };
  qryOrdCompAnimais->AfterOpen = [](TDataSet& ds) { formato(ds, "VALOR_TOTAL", "###,###,##0.00"); };

  // supply orders
  configura(*Q_OrdemAbastecimento, "Q_OrdemAbastecimento",
            "SELECT /*PRG #1754*/ A.*, V.ID_CTE_VIAGEM, V.DATA_EMISSAO\n"
            "  FROM TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO A, TALVO_FIS.CTE_VIAGEM V\n"
            " WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
            "   AND V.ID_CTE_VIAGEM(+) = A.ID_CTE_VIAGEM\n"
            " ORDER BY A.CODIGO_ORDEM_ABASTECIMENTO");
  // The mask pads to at least five digits: order 123 shows as 00123, and a longer number is shown
  // whole.
  Q_OrdemAbastecimento->AfterOpen = [](TDataSet& ds) { formato(ds, "CODIGO_ORDEM_ABASTECIMENTO", "#00000"); };

  // freight
  configura(*Q_Frete_Nota, "Q_Frete_Nota",
            "SELECT /*PRG #1754*/ FN.SEQUENCIAL_FRETE_NOTA_ENTRADA, FN.SEQUENCIAL_NOTA_FRETE, FN.SEQUENCIAL_NOTA_ENTRADA,\n"
            "       N.NOTA_ENTRADA, N.SERIE, N.ESPECIE, N.DATA_ENTRADA, N.VALOR_TOTAL,\n"
            "       F.RAZAO_SOCIAL, F.CODIGO_FORNECEDOR\n"
            "  FROM TALVO_MAT.FRETE_NOTA_ENTRADA FN, TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.FORNECEDOR F\n"
            " WHERE FN.SEQUENCIAL_NOTA_FRETE = :sequencial_nota_entrada\n"
            "   AND N.SEQUENCIAL_NOTA_ENTRADA(+) = FN.SEQUENCIAL_NOTA_ENTRADA\n"
            "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
            " ORDER BY FN.SEQUENCIAL_FRETE_NOTA_ENTRADA",
            Upd_Frete_Nota);
  // In this link the invoice on screen is the freight one, matched on SEQUENCIAL_NOTA_FRETE even
  // though the parameter is called sequencial_nota_entrada. SEQUENCIAL_NOTA_ENTRADA is the other
  // invoice, the one that takes a share of the freight, and the number, supplier and value columns
  // describe that one.
  Upd_Frete_Nota->Name = "Upd_Frete_Nota";
  Upd_Frete_Nota->InsertSQL.SetText(
      "INSERT INTO TALVO_MAT.FRETE_NOTA_ENTRADA (SEQUENCIAL_FRETE_NOTA_ENTRADA, SEQUENCIAL_NOTA_FRETE,\n"
      "       SEQUENCIAL_NOTA_ENTRADA) VALUES (:SEQUENCIAL_FRETE_NOTA_ENTRADA, :SEQUENCIAL_NOTA_FRETE,\n"
      "       :SEQUENCIAL_NOTA_ENTRADA)");
  Upd_Frete_Nota->ModifySQL.SetText(
      "UPDATE TALVO_MAT.FRETE_NOTA_ENTRADA SET SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_FRETE,\n"
      "       SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      " WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA");
  Upd_Frete_Nota->DeleteSQL.SetText(
      "DELETE FROM TALVO_MAT.FRETE_NOTA_ENTRADA WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA");
  // Fills the link's id and the freight side with the current invoice. The other side,
  // SEQUENCIAL_NOTA_ENTRADA, stays empty here and has to be chosen before the post, since
  // Q_Frete_NotaBeforePost looks that invoice up.
  Q_Frete_Nota->AfterInsert = [this](TDataSet& ds) {
    ds.FieldByName("SEQUENCIAL_FRETE_NOTA_ENTRADA").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_FRETE_NOTA_ENTRADA"));
    ds.FieldByName("SEQUENCIAL_NOTA_FRETE").SetAsFloat(chaveNota());
  };
  Q_Frete_Nota->BeforePost = [this](TDataSet& ds) { Q_Frete_NotaBeforePost(ds); };
  Q_Frete_Nota->AfterOpen = [](TDataSet& ds) { formato(ds, "VALOR_TOTAL", "###,###,##0.00"); };

  // attachments
  configura(*Q_NotaEntradaAnexos, "Q_NotaEntradaAnexos", SqlAnexosNota(), UPD_NotaEntradaAnexos);
  UPD_NotaEntradaAnexos->Name = "UPD_NotaEntradaAnexos";
  // The file's content is not among these columns: Q_NotaEntradaAnexosAfterPost writes ARQUIVO
  // with a statement of its own once the row exists. TIPO, ORIGEM and ID_ANEXO are not stored by
  // this statement either.
  UPD_NotaEntradaAnexos->InsertSQL.SetText(
      "INSERT INTO TALVO_MAT.NOTA_ENTRADA_ANEXOS (DESCRICAO, NOME_ARQUIVO, ID_NOTA_ENTRADA_ANEXOS,\n"
      "       SEQUENCIAL_NOTA_ENTRADA) VALUES (:DESCRICAO, :NOME_ARQUIVO, :ID_NOTA_ENTRADA_ANEXOS,\n"
      "       :SEQUENCIAL_NOTA_ENTRADA)");
  // A change touches the description and the file name alone; the attachment cannot be moved to
  // another invoice this way.
  UPD_NotaEntradaAnexos->ModifySQL.SetText(
      "UPDATE TALVO_MAT.NOTA_ENTRADA_ANEXOS SET DESCRICAO = :DESCRICAO, NOME_ARQUIVO = :NOME_ARQUIVO\n"
      " WHERE ID_NOTA_ENTRADA_ANEXOS = :OLD_ID_NOTA_ENTRADA_ANEXOS");
  UPD_NotaEntradaAnexos->DeleteSQL.SetText(
      "DELETE FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS WHERE ID_NOTA_ENTRADA_ANEXOS = :OLD_ID_NOTA_ENTRADA_ANEXOS");
  Q_NotaEntradaAnexos->AfterScroll = [this](TDataSet& ds) { Q_NotaEntradaAnexosAfterScroll(ds); };
  // Opening runs the scroll handler too, so the buttons are settled even when the list comes up
  // empty and there is no row to scroll to.
  Q_NotaEntradaAnexos->AfterOpen = [this](TDataSet& ds) { Q_NotaEntradaAnexosAfterScroll(ds); };
  // TIPO, ORIGEM and ID_ANEXO are set by hand so that the new row behaves like one read back from
  // the database. TIPO "N" marks an attachment of the invoice itself; without it the modify and
  // delete buttons would treat the row as foreign. ID_ANEXO repeats the row's id because that is
  // the key AbreAnexo receives.
  Q_NotaEntradaAnexos->AfterInsert = [this](TDataSet& ds) {
    const double id = core::BuscaSequencia("TALVO_MAT.SQ_NOTA_ENTRADA_ANEXOS");
    ds.FieldByName("ID_NOTA_ENTRADA_ANEXOS").SetAsFloat(id);
    ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
    ds.FieldByName("TIPO").SetAsString("N");
    ds.FieldByName("ORIGEM").SetAsString("Nota Entrada");
    ds.FieldByName("ID_ANEXO").SetAsFloat(id);
  };
  Q_NotaEntradaAnexos->BeforePost = [this](TDataSet& ds) { Q_NotaEntradaAnexosBeforePost(ds); };
  Q_NotaEntradaAnexos->AfterPost = [this](TDataSet& ds) { Q_NotaEntradaAnexosAfterPost(ds); };

  // ---- controls ----
  TWinControl* r = pnTopoDireito;
  // The add and delete buttons of the cattle orders already exist when this method runs; here they
  // only get their handlers, while the grid and its menu are created.
  btnAdicionaOc->OnClick = [this](TObject* s) { btnAdicionaOcClick(s); };
  btnExcluiOc->OnClick = [this](TObject* s) { btnExcluiOcClick(s); };
  grd_OrdCompAnimais = new TcxGrid(this);
  grd_OrdCompAnimais->SetName("grd_OrdCompAnimais");
  grd_OrdCompAnimais->SetParent(groupOrdemCompraAnimais);
  grd_OrdCompAnimais->SetBounds(4, 40, 118, 60);
  view_OrdCompAnimais = grade(this, grd_OrdCompAnimais, "view_OrdCompAnimais", dsOrdCompAnimais,
                              {{"Núumero", "ID_ORDEM_COMPRA_GADO"}, {"Pecuarista", "PECUARISTA"},
                               {"Propriedade", "PROPRIEDADE"}, {"Valor Total", "VALOR_TOTAL"}});
  PopupMenu15 = menu(this, "PopupMenu15");
  // Menu entries go through the button's Click instead of calling the handler directly. The
  // handlers test Enabled first, so disabling the button also stops the action when it comes from
  // the menu or its shortcut.
  Adiciona15 = itemMenu(this, *PopupMenu15, "Adiciona15", "Adiciona", "Ins", [this] { btnAdicionaOc->Click(); });
  Modifica15 = itemMenu(this, *PopupMenu15, "Modifica15", "Modifica", "", [] {});
  // A link is added or removed, never edited, so the modify entry stays hidden, disabled and
  // without an action. Modifica1 of the delivered orders is switched off in the same way.
  Modifica15->Visible = false;
  Modifica15->Enabled = false;
  Exclui15 = itemMenu(this, *PopupMenu15, "Exclui15", "Exclui", "Ctrl+Del", [this] { btnExcluiOc->Click(); });
  grd_OrdCompAnimais->SetPopupMenu(PopupMenu15);

  b_add_ordem->SetHint("Adiciona registro ");
  b_exclui_ordem->SetHint("Exclui registro ");
  b_add_ordem->OnClick = [this](TObject* s) { b_add_ordemClick(s); };
  b_exclui_ordem->OnClick = [this](TObject* s) { b_exclui_ordemClick(s); };
  grd_OC = new TcxGrid(this);
  grd_OC->SetName("grd_OC");
  grd_OC->SetParent(GroupBox1);
  grd_OC->SetBounds(4, 62, 118, 60);
  view_OC = grade(this, grd_OC, "view_OC", DS_Ordem_Compra_Entregue,
                  {{"Ano", "ANO_ORDEM_COMPRA"}, {"Número", "NUMERO_ORDEM_COMPRA"},
                   {"Conta Contábil", "CODIGO_EMPENHO"}, {"Prazo Pagamento", "PRAZO_PAGAMENTO"}});
  Adiciona1->OnClick = [this](TObject*) { b_add_ordem->Click(); };
  Modifica1->Visible = false;
  Modifica1->Enabled = false;
  Exclui1->OnClick = [this](TObject*) { b_exclui_ordem->Click(); };
  grd_OC->SetPopupMenu(PopupMenu2);
  b_Historico_OC->SetHint("Histórico OC");
  b_Historico_OC->OnClick = [this](TObject* s) { b_Historico_OCClick(s); };
  // Below each item row: the delivered orders' items of the same material (key CODIGO_MATERIAL).
  view_ItensOrdemCompra = new TcxGridDBTableView(this);
  view_ItensOrdemCompra->SetName("view_ItensOrdemCompra");
  view_ItensOrdemCompra->DataController.DataSource = DS_ItensOrdemCompra;
  view_ItensOrdemCompra->DataController.KeyFieldNames = "CODIGO_MATERIAL";
  view_ItensOrdemCompra->OptionsView.GroupByBox = false;
  // Each column's component name is the view's name followed by the field, for example
  // view_ItensOrdemCompraQUANTIDADE, which keeps the names distinct within the form. Editing is
  // turned off column by column.
  for (const auto& [caption, campo] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Ordem Compra", "ANO_NUMERO_ORDEM_COMPRA"}, {"Quantidade", "QUANTIDADE"},
           {"Qtde. Recebida", "QUANTIDADE_RECEBIDA"}, {"Saldo", "QUANTIDADE_SALDO"},
           {"Unid.", "CODIGO_UNIDADE_MEDIDA"}, {"Valor Unitário", "VALOR_UNITARIO"}, {"Valor Total", "VALOR_TOTAL"}})
    view_ItensOrdemCompra->CreateColumn(std::string("view_ItensOrdemCompra") + campo, caption, campo)
        ->Options.Editing = false;
  grd_ItensEntrada->AddLevel(view_ItensOrdemCompra, view_ItensEntrada);
  // The record index counts from 0 and the row asked of RowValue from 1, hence the + 1: expanding
  // the first record reads row 1. The detail view has a single dataset, so each expansion reloads
  // it for the material just opened and replaces the rows of the one before.
  view_ItensEntrada->OnRecordExpanded = [this](TcxGridTableView&, int registro) {
    AbreItensOrdemCompra(Q_Item_Entrada->RowValue(registro + 1, "CODIGO_MATERIAL"));
  };

  btnAdicionaOrdemAbastecimento =
      botao(this, gbOrdemAbastecimento, "btnAdicionaOrdemAbastecimento", "+", "Adiciona registro ", 30, 16);
  // The helper gives every button a width of 50; this one carries only a plus sign and is narrowed
  // afterwards. SpeedButton5 further down is treated likewise.
  btnAdicionaOrdemAbastecimento->SetWidth(24);
  btnAdicionaOrdemAbastecimento->OnClick = [this](TObject* s) { btnAdicionaOrdemAbastecimentoClick(s); };
  btnExcluiOrdemAbastecimento->SetHint("Exclui registro ");
  btnExcluiOrdemAbastecimento->OnClick = [this](TObject* s) { btnExcluiOrdemAbastecimentoClick(s); };
  grd_OrdemAbastecimento = new TcxGrid(this);
  grd_OrdemAbastecimento->SetName("grd_OrdemAbastecimento");
  grd_OrdemAbastecimento->SetParent(gbOrdemAbastecimento);
  grd_OrdemAbastecimento->SetBounds(4, 40, 118, 60);
  view_OrdemAbastecimento = grade(this, grd_OrdemAbastecimento, "view_OrdemAbastecimento", DS_OrdemAbastecimento,
                                  {{"Abastecimento", "CODIGO_ORDEM_ABASTECIMENTO"}, {"Viagem", "ID_CTE_VIAGEM"},
                                   {"Data Emissão", "DATA_EMISSAO"}});
  PopupMenu12 = menu(this, "PopupMenu12");
  Adiciona12 = itemMenu(this, *PopupMenu12, "Adiciona12", "Adiciona", "Ins",
                        [this] { btnAdicionaOrdemAbastecimento->Click(); });
  Exclui12 = itemMenu(this, *PopupMenu12, "Exclui12", "Exclui", "Ctrl+Del",
                      [this] { btnExcluiOrdemAbastecimento->Click(); });
  grd_OrdemAbastecimento->SetPopupMenu(PopupMenu12);

  // product reception, in its panel, and the same lookup at the top of the form
  auto* rotulo = new TLabel(this);
  rotulo->SetParent(PnRecepcao);
  rotulo->SetCaption("Recepção Produto");
  rotulo->SetBounds(0, 4, 100, 16);
  DBEdit16 = new TDBEdit(this);
  DBEdit16->SetName("DBEdit16");
  DBEdit16->SetParent(PnRecepcao);
  DBEdit16->SetBounds(104, 2, 80, 21);
  // The edit is bound to the invoice row of the list form, so what is typed goes straight into the
  // header's ID_RECEPCAO_PRODUTO. Leaving the field runs the check in DBEdit16Exit.
  DBEdit16->SetDataSource(m_lista->DS_Nota_Entrada);
  DBEdit16->SetDataField("ID_RECEPCAO_PRODUTO");
  DBEdit16->OnExit = [this](TObject* s) { DBEdit16Exit(s); };
  SpeedButton7 = botao(this, PnRecepcao, "SpeedButton7", "", "", 186, 2);
  SpeedButton7->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
  SpeedButton5 = botao(this, r, "SpeedButton5", "", "", 356, 0);
  SpeedButton5->SetWidth(24);
  // Both search buttons share one handler, which ignores its sender, so the result does not depend
  // on which of them was pressed.
  SpeedButton5->OnClick = [this](TObject* s) { SpeedButton7Click(s); };
  // F3 in the field opens the same search as the button, but only while the button is enabled, so
  // a locked form is not opened up from the keyboard.
  DBEdit16->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && SpeedButton7->Enabled()) SpeedButton7->Click();
  };

  // freight
  B_Adiciona_Nota = botao(this, panelFrete, "B_Adiciona_Nota", "Adiciona", "Adiciona registro ", 0, 2);
  B_Exclui_Nota = botao(this, panelFrete, "B_Exclui_Nota", "Exclui", "Exclui registro ", 72, 2);
  B_Adiciona_Nota->OnClick = [this](TObject* s) { B_Adiciona_NotaClick(s); };
  B_Exclui_Nota->OnClick = [this](TObject* s) { B_Exclui_NotaClick(s); };
  view_FreteNota = grade(this, grd_FreteNota, "view_FreteNota", DS_Frete_Nota,
                         {{"Esp.", "ESPECIE"}, {"Nota Entrada", "NOTA_ENTRADA"}, {"Série", "SERIE"},
                          {"Fornecedor", "CODIGO_FORNECEDOR"}, {"Razão Social", "RAZAO_SOCIAL"},
                          {"Valor", "VALOR_TOTAL"}});
  PopupMenu6 = menu(this, "PopupMenu6");
  Adiciona4 = itemMenu(this, *PopupMenu6, "Adiciona4", "Adiciona", "Ins", [this] { B_Adiciona_Nota->Click(); });
  Exclui4 = itemMenu(this, *PopupMenu6, "Exclui4", "Exclui", "Ctrl+Del", [this] { B_Exclui_Nota->Click(); });
  grd_FreteNota->SetPopupMenu(PopupMenu6);

  // attachments
  B_AdicionaAnexos = dynamic_cast<TSpeedButton*>(FindComponent("B_AdicionaAnexos"));
  B_AdicionaAnexos->SetCaption("Adiciona Anexo");
  B_ModificaAnexos->SetCaption("Modifica Anexo");
  B_ExcluiAnexos->SetCaption("Exclui Anexo");
  B_AdicionaAnexos->OnClick = [this](TObject* s) { B_AdicionaAnexosClick(s); };
  B_ModificaAnexos->OnClick = [this](TObject* s) { B_ModificaAnexosClick(s); };
  B_ExcluiAnexos->OnClick = [this](TObject* s) { B_ExcluiAnexosClick(s); };
  grd_Anexos = new TcxGrid(this);
  grd_Anexos->SetName("grd_Anexos");
  grd_Anexos->SetParent(tabAnexos);
  grd_Anexos->SetBounds(0, 30, 1000, 240);
  view_Anexos = grade(this, grd_Anexos, "view_Anexos", DS_NotaEntradaAnexos,
                      {{"Origem", "ORIGEM"}, {"Descrição", "DESCRICAO"}, {"Arquivo", "NOME_ARQUIVO"}});
  view_Anexos->OnDblClick = [this](TObject* s) { B_ModificaAnexosClick(s); };
  // "Arquivo" is a link: a click on the file name opens it.
  view_Anexos->GetColumnByFieldName("NOME_ARQUIVO")->Properties.OnStartClick = [this](TObject* s) {
    cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(s);
  };
  PopupMenu14 = menu(this, "PopupMenu14");
  Adiciona14 = itemMenu(this, *PopupMenu14, "Adiciona14", "Adiciona", "Ins", [this] { B_AdicionaAnexos->Click(); });
  Modifica14 =
      itemMenu(this, *PopupMenu14, "Modifica14", "Modifica", "Alt+Enter", [this] { B_ModificaAnexos->Click(); });
  Exclui14 = itemMenu(this, *PopupMenu14, "Exclui14", "Exclui", "Ctrl+Del", [this] { B_ExcluiAnexos->Click(); });
  grd_Anexos->SetPopupMenu(PopupMenu14);
}

// Replaces the three global sub-form pointers with editors created for this record editor. It has
// to run before the add and delete buttons of orders, freight and attachments can work, since
// subForm accepts an object only if it is of the expected class.
void TF_Nota_Entrada_Detalhe_Novo::criaSubFormsVinculos() {
  // The placeholders of these three become their editors.
  const std::pair<TCustomForm**, std::function<TCustomForm*()>> subs[] = {
      {&F_Nota_Entrada_Detalhe_Ordem_Novo, [this] { return Create<TF_Nota_Entrada_Detalhe_Ordem_Novo>(*this); }},
      {&F_Nota_Entrada_Frete_Novo, [this] { return Create<TF_Nota_Entrada_Frete_Novo>(*this); }},
      {&F_Nota_Entrada_Detalhe_Anexos_Novo, [this] { return Create<TF_Nota_Entrada_Detalhe_Anexos_Novo>(*this); }},
  };
  for (const auto& [global, cria] : subs) {
    // The old object is freed and the pointer cleared before the new one is made. Should the
    // creation throw, the global is left null instead of pointing at freed memory, and subForm
    // then reports the function as not available.
    if (*global) (*global)->Free();
    *global = nullptr;
    *global = cria();
  }
}

// ---- show, tabs, restrictions -----------------------------------------------------------------

std::string TF_Nota_Entrada_Detalhe_Novo::ChaveFornecedor() const {
  // Gives the key by which orders are matched to the supplier: CGC_MATRIZ when it holds something,
  // otherwise CGC_FORNECEDOR. A value of nothing but blanks counts as empty because it is trimmed
  // first. Q_Ordem_Compra_EntregueBeforePost passes the result as :fornecedor.
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const std::string matriz = platform::Trim(nota.FieldByName("CGC_MATRIZ").AsString());
  return matriz.empty() ? nota.FieldByName("CGC_FORNECEDOR").AsString() : matriz;
}

// The tab depends on EH_FRETE being exactly 1; a null reads as 0 and hides it. Called on each
// reload of the links so that the tab follows the current record.
void TF_Nota_Entrada_Detalhe_Novo::MostraAbaFrete() {
  TabSheetFrete->SetTabVisible(m_lista->Q_Nota_Entrada->FieldByName("EH_FRETE").AsInteger() == 1);
}

// Brings the links up to date for the current invoice. The key parameter's name is passed where
// the statement spells it in lower case, and the supply orders use the default. Attachments are
// not loaded here; they wait until their tab is shown.
void TF_Nota_Entrada_Detalhe_Novo::ReabreVinculos() {
  reabreComChave(*Q_Ordem_Compra_Entregue, "sequencial_nota_entrada");
  reabreComChave(*Q_OrdemAbastecimento);
  reabreComChave(*Q_Frete_Nota, "sequencial_nota_entrada");
  MostraAbaFrete();
  RestringeExclusaoVinculos();
}

// Loads a tab's data when the tab is opened, so attachments cost nothing until someone looks at
// them. The delete restriction is applied again at the end, after the reopened datasets have run
// their own handlers.
void TF_Nota_Entrada_Detalhe_Novo::MostraAbaVinculos(TTabSheet* aba) {
  if (aba == tabAnexos) reabreComChave(*Q_NotaEntradaAnexos);
  if (aba == TabSheetFrete) reabreComChave(*Q_Frete_Nota, "sequencial_nota_entrada");
  RestringeExclusaoVinculos();
}

// Only ever disables, and does nothing when deleting is allowed: it never gives a button back.
// Call it after any step that may enable these buttons, and after montaVinculos has created the
// menu items it walks through.
void TF_Nota_Entrada_Detalhe_Novo::RestringeExclusaoVinculos() {
  if (!NO_Delete) return;
  for (TSpeedButton* b : {b_exclui_ordem, B_Exclui_Nota, B_ExcluiAnexos, btnExcluiOc, btnExcluiOrdemAbastecimento})
    b->SetEnabled(false);
  for (TMenuItem* m : {Exclui1, Exclui4, Exclui14, Exclui15, Exclui12}) m->Enabled = false;
}

// Sends a dataset's cached changes to the database at once. Inside a nested save it only applies
// them and opens no transaction, so a failure later in that save can still undo the row. Outside
// one, it runs a transaction of its own.
void TF_Nota_Entrada_Detalhe_Novo::gravaAgora(TQuery& q) {
  if (core::TGravacaoAninhada::Ativa()) {
    // Inside an editor's save: its unit keeps or undoes the row with the rest.
    q.ApplyUpdates();
    q.CommitUpdates();
    return;
  }
  // Order matters here. The cached changes are marked as done only after the database commit has
  // succeeded; if applying or committing fails, CancelUpdates drops them, so the grid does not go
  // on showing a row that was never stored, and the error goes on to the caller.
  try {
    platform::db::TransactionGuard tx(*q.Database());
    q.ApplyUpdates();
    tx.Commit();
  } catch (...) {
    q.CancelUpdates();
    throw;
  }
  q.CommitUpdates();
}

namespace {

/// A link's sub-form, of its own class once its area made it; else the button says it is not available.
template <class T>
T& subForm(TCustomForm* f, const char* oQue) {
  // A null pointer and a placeholder of another class both give null from the cast. The function
  // counts on Indisponivel leaving by an exception, because the line after it dereferences the
  // pointer.
  auto* e = dynamic_cast<T*>(f);
  if (!e) core::Indisponivel(oQue);
  return *e;
}

/// A delete button's action may run: enabled, allowed, a row current.
bool podeExcluir(const TSpeedButton& b, bool NO_Delete, const TQuery& q) {
  // Active is tested before IsEmpty, so a closed dataset gives false and is not asked for its
  // rows. NO_Delete is checked as well as the button's state, which keeps the ban in force even if
  // the button was enabled again.
  return b.Enabled() && !NO_Delete && q.Active() && !q.IsEmpty();
}

/// PERMITE_VARIAS_ORDENS_COMPRA of the list's per-company parameters (0 or null forbid more than one order).
bool permiteVariasOrdens(TF_Nota_Entrada_Novo& lista) {
  // A parameter dataset that is not open counts as forbidding too, so the stricter rule applies
  // when the setting cannot be read.
  TQuery& p = *lista.Q_NotaEntradaParametro;
  return p.Active() && p.FieldByName("PERMITE_VARIAS_ORDENS_COMPRA").AsInteger() != 0;
}

/// One statement committed by itself.
void executaSozinho(std::unique_ptr<TQuery> u) {
  // Takes over the query and frees it on return. Without the final Commit, for instance when
  // ExecSQL throws, the statement is not made permanent.
  platform::db::TransactionGuard tx(*u->Database());
  u->ExecSQL();
  tx.Commit();
}

/// The invoice saved as the link buttons save it: edit state, Grava, edit state again.
void gravaNota(TF_Nota_Entrada_Detalhe_Novo& e) {
  // The link rows refer to the invoice by its key, so the header has to be stored before a link is
  // written; for a new invoice it would not be there yet. Edit is called once more because the
  // user goes on working in the form after the save. If Grava throws, the link action stops here.
  TQuery& nota = *e.MainTable;
  if (!nota.Editing()) nota.Edit();
  e.Grava();
  nota.Edit();
}

}  // namespace

// ---- delivered purchase orders -------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_add_ordemClick(TObject*) {
  if (!b_add_ordem->Enabled()) return;
  // The question is asked on the basis of items already in the database, because the order about
  // to be linked brings in items as well. It comes before the save, so answering no leaves the
  // header as it was.
  auto itens = core::NovaQuery();
  itens->SQL.SetText("SELECT 1 FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :N");
  itens->ParamByName("N").SetAsFloat(chaveNota());
  itens->Open();
  if (!itens->IsEmpty() &&
      MessageDlg("Atencão! Existem itens lançados na Nota de Entrada. Confirmar a Operação ?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  gravaNota(*this);
  // An early check that spares the user the order editor. With the parameter off and one order
  // already linked, adding stops here; with none linked, the first one goes through. The header
  // has been saved by then in either case.
  const bool varias = permiteVariasOrdens(*m_lista);
  if (!Q_Ordem_Compra_Entregue->Active()) reabreComChave(*Q_Ordem_Compra_Entregue, "sequencial_nota_entrada");
  if (!varias && !Q_Ordem_Compra_Entregue->IsEmpty()) {
    MessageDlg(kVariasOrdens, TMsgDlgType::mtError, mbOK);
    return;
  }
  auto& editor =
      subForm<TF_Nota_Entrada_Detalhe_Ordem_Novo>(F_Nota_Entrada_Detalhe_Ordem_Novo, "As ordens de compra");
  // Reopened before the editor, so that the insert starts from the stored links, and again
  // afterwards, because columns of the view such as VALOR_TOTAL are not filled by the post and
  // appear only on a fresh read.
  reabreComChave(*Q_Ordem_Compra_Entregue, "sequencial_nota_entrada");
  editor.NovoRegistro(*Q_Ordem_Compra_Entregue);
  reabreComChave(*Q_Ordem_Compra_Entregue, "sequencial_nota_entrada");
  PesoNota();  // the items the order generated weigh in
  // Runs the exit handlers of these two fields as though the user had just left them. A control
  // that is missing or has no handler is skipped. The save that follows stores whatever this and
  // PesoNota changed in the header.
  for (const char* c : {"DBEdit7", "DBEdit29"})
    if (auto* ctl = dynamic_cast<TWinControl*>(FindComponent(c)); ctl && ctl->OnExit) ctl->OnExit(ctl);
  gravaNota(*this);
}

// The editor carries out the deletion on the dataset, whose AfterDelete hook then writes it
// through gravaAgora; nothing else has to be applied here.
void TF_Nota_Entrada_Detalhe_Novo::b_exclui_ordemClick(TObject*) {
  if (!podeExcluir(*b_exclui_ordem, NO_Delete, *Q_Ordem_Compra_Entregue)) return;
  subForm<TF_Nota_Entrada_Detalhe_Ordem_Novo>(F_Nota_Entrada_Detalhe_Ordem_Novo, "As ordens de compra")
      .ExcluiRegistro(*Q_Ordem_Compra_Entregue);
}

// Turns the order number in NUMERO_ORDEM into the year and number that make up the link's key, and
// refuses the post if the order does not fit. Each refusal ends in Abort, which stops the post
// without a further error message, so the row is never cached or written.
void TF_Nota_Entrada_Detalhe_Novo::Q_Ordem_Compra_EntregueBeforePost(TDataSet& ds) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!permiteVariasOrdens(*m_lista) && !ds.FieldByName("NUMERO_ORDEM").IsNull()) {
    // Asks the database and not the open dataset, so links stored since the list was last read are
    // counted as well.
    auto ja = core::NovaQuery();
    ja->SQL.SetText("SELECT 1 FROM TALVO_MAT.V_ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = :N");
    ja->ParamByName("N").SetAsFloat(chaveNota());
    ja->Open();
    if (!ja->IsEmpty()) {
      MessageDlg(kVariasOrdens, TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
  }
  // A row without an order number is dropped without a message: there is nothing to look up.
  if (ds.FieldByName("NUMERO_ORDEM").IsNull()) platform::Abort();
  auto o = core::NovaQuery();
  // Finds the order by its trimmed number within the orders that DaFamilia accepts for
  // :fornecedor. If several match, the first by year and number is taken: with 2022/15 and 2023/15
  // both matching, the row gets 2022/15. TRIM removes blanks only, so 00123 and 123 remain
  // different numbers.
  o->SQL.SetText("SELECT /*PRG #1754*/ O.NUMERO_ORDEM_COMPRA, O.ANO_ORDEM_COMPRA, O.CODIGO_EMPENHO, O.DATA_EMISSAO,\n"
                 "       " + sql_vinculos::PrazoPagamento("O") + " PRAZO_PAGAMENTO\n"
                 "  FROM TALVO_MAT.ORDEM_COMPRA O\n"
                 " WHERE TRIM(O.NUMERO_ORDEM) = TRIM(:numero)\n"
                 "   AND " + sql_vinculos::DaFamilia("O") + "\n"
                 " ORDER BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA");
  o->ParamByName("numero").SetAsString(ds.FieldByName("NUMERO_ORDEM").AsString());
  o->ParamByName("fornecedor").SetAsString(ChaveFornecedor());
  o->Open();
  if (o->IsEmpty()) {
    MessageDlg("Ordem compra inexistente ou não pertence ao mesmo fornecedor da nota !", TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  // The first two fields are the ones the insert statement stores; the other two let the grid show
  // the order's data before the list is read again.
  for (const char* c : {"NUMERO_ORDEM_COMPRA", "ANO_ORDEM_COMPRA", "CODIGO_EMPENHO", "PRAZO_PAGAMENTO"})
    ds.FieldByName(c).SetValue(o->FieldByName(c).Value());
  // The date check runs only if the invoice's category asks for it with the value 1 and both dates
  // are known. An order issued on 10/05 is refused for an invoice issued on 09/05; equal dates
  // pass.
  const Variant validar = core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "VALIDAR_EMISSAO_ORDEM_COMPRA",
                                                "SEQUENCIAL_CATEGORIA_ENTRADA", "",
                                                nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value());
  const Variant emissaoOrdem = o->FieldByName("DATA_EMISSAO").Value();
  const Variant emissaoNota = nota.FieldByName("DATA_EMISSAO").Value();
  if (!validar.IsClear() && validar.AsInteger() == 1 && !emissaoOrdem.IsClear() && !emissaoNota.IsClear() &&
      emissaoOrdem.AsDateTime() > emissaoNota.AsDateTime()) {
    MessageDlg("A emissão da ordem compra (" + platform::FormatDateTime("dd/mm/yyyy", emissaoOrdem.AsDateTime()) +
                   ") não pode ser maior que a emissão da nota (" +
                   platform::FormatDateTime("dd/mm/yyyy", emissaoNota.AsDateTime()) + ") !",
               TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
}

// Closing first makes the open run again with the new parameters. With a null material the
// comparison in the statement is never true, so the result is empty and no error arises. Used both
// by the expanding item rows and by the history button.
void TF_Nota_Entrada_Detalhe_Novo::AbreItensOrdemCompra(const Variant& material) {
  Q_ItensOrdemCompra->Close();
  Q_ItensOrdemCompra->ParamByName("sequencial_nota_entrada").SetAsFloat(chaveNota());
  Q_ItensOrdemCompra->ParamByName("codigo_material").SetValue(material);
  Q_ItensOrdemCompra->Open();
}

// Opens the history window for the material of the current invoice item. It shares
// DS_ItensOrdemCompra with the detail rows of the item grid, so afterwards those rows show this
// material as well. Without an open item dataset the material is null and the list comes up empty.
void TF_Nota_Entrada_Detalhe_Novo::b_Historico_OCClick(TObject*) {
  AbreItensOrdemCompra(Q_Item_Entrada->Active() ? Q_Item_Entrada->FieldByName("CODIGO_MATERIAL").Value()
                                                : Variant::Null());
  TF_Nota_Entrada_Detalhe_OC_Novo* f = Create<TF_Nota_Entrada_Detalhe_OC_Novo>(*DS_ItensOrdemCompra);
  // The guard frees the window however the method ends, also when one of the queries below throws.
  platform::UndoGuard libera([f] { f->Free(); });
  f->Q_Notas->Close();
  // Loads the invoices for the order line that is current right after opening. All three values
  // come from the same row: one order can hold several materials, so year and number would not be
  // enough.
  f->Q_Notas->ParamByName("ANO_ORDEM_COMPRA").SetValue(Q_ItensOrdemCompra->FieldByName("ANO_ORDEM_COMPRA").Value());
  f->Q_Notas->ParamByName("NUMERO_ORDEM_COMPRA")
      .SetValue(Q_ItensOrdemCompra->FieldByName("NUMERO_ORDEM_COMPRA").Value());
  f->Q_Notas->ParamByName("CODIGO_MATERIAL").SetValue(Q_ItensOrdemCompra->FieldByName("CODIGO_MATERIAL").Value());
  f->Q_Notas->Open();
  for (const char* c : {"VALOR_UNITARIO", "FRETE", "VALOR_IMPOSTOS", "ACRESCIMO_VALOR", "DESCONTO_VALOR", "VALOR_TOTAL"})
    formato(*Q_ItensOrdemCompra, c, "#,###,###,##0.00");
  for (const char* c : {"QUANTIDADE", "QUANTIDADE_RECEBIDA", "QUANTIDADE_SALDO"})
    formato(*Q_ItensOrdemCompra, c, "#,###,###,##0.0000 UN");
  f->ShowModal();
}

void TF_Nota_Entrada_Detalhe_Novo::Q_ItensOrdemCompraAfterScroll(TDataSet&) { ExibeHistoricoOC(); }

// ---- cattle and supply orders, reception -----------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::btnAdicionaOcClick(TObject*) {
  if (!btnAdicionaOc->Enabled()) return;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!nota.Editing()) nota.Edit();
  // The flag is off for this one Grava, which saves the header before the order is linked. The
  // guard turns it on again at the end of the block even if the save throws; otherwise later saves
  // would run with it off. It is set to true, not back to its former value.
  valida_ordem_compra_animais = false;
  {
    platform::UndoGuard volta([this] { valida_ordem_compra_animais = true; });
    Grava();
  }
  nota.Edit();
  if (grd_OrdCompAnimais->CanFocus()) grd_OrdCompAnimais->SetFocus();
  // From here on the list is reread however the method ends: after a link is added, after a
  // cancelled search and after an error.
  platform::UndoGuard reabre([this] { reabreComChave(*qryOrdCompAnimais); });
  core::TF_PesquisaGlobal5* p = core::F_PesquisaGlobal5;
  if (!p) core::Indisponivel("A pesquisa de ordens de compra de animais");
  // Orders without a value are left out, and so are those already linked to this invoice. An order
  // linked to another invoice is still offered, since the NOT EXISTS looks only at the current
  // key. The key is written into the text as a number, so it brings no quotes into the statement.
  const Variant v = p->Open(
      "SELECT O.ID_ORDEM_COMPRA_GADO \"Número\", TO_CHAR(O.VALOR_TOTAL, 'FM999G999G999D90') \"Valor\",\n"
      "       PE.ID_PECUARISTA \"Código\", E.NOME \"Pecuarista\", P.DESCRICAO \"Propriedade\"\n"
      "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O, TALVO_PEC.PROPRIEDADE_RURAL P, TALVO_PEC.PECUARISTA PE,\n"
      "       TALVO_VEN.ENTIDADE E\n"
      " WHERE P.ID_PROPRIEDADE_RURAL(+) = O.ID_PROPRIEDADE_RURAL AND PE.ID_PECUARISTA(+) = P.ID_PECUARISTA\n"
      "   AND E.ID_ENTIDADE(+) = PE.ID_ENTIDADE AND NVL(O.VALOR_TOTAL, 0) > 0\n"
      "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_ORDEM_COMPRA_GADO G\n"
      "                    WHERE G.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO\n"
      "                      AND G.SEQUENCIAL_NOTA_ENTRADA = " + platform::FloatToStr(chaveNota()) + ")\n"
      " ORDER BY O.DATA_EMISSAO DESC",
      1, 4, 1, core::pgStyle::pgWordSearch, "");
  if (v.IsClear()) return;
  reabreComChave(*qryOrdCompAnimais);
  // Insert triggers the handler that fills the link's id and the invoice key, so only the chosen
  // order is set here. Post leaves the row in the cache and gravaAgora writes it.
  qryOrdCompAnimais->Insert();
  qryOrdCompAnimais->FieldByName("ID_ORDEM_COMPRA_GADO").SetValue(v);
  qryOrdCompAnimais->Post();
  gravaAgora(*qryOrdCompAnimais);
}

// The deletion is cached first and then written by gravaAgora. If the write fails, the cached
// deletion is cancelled and the row comes back into the grid.
void TF_Nota_Entrada_Detalhe_Novo::btnExcluiOcClick(TObject*) {
  if (!podeExcluir(*btnExcluiOc, NO_Delete, *qryOrdCompAnimais)) return;
  if (MessageDlg("Deseja excluir registro?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  qryOrdCompAnimais->Delete();
  gravaAgora(*qryOrdCompAnimais);
}

void TF_Nota_Entrada_Detalhe_Novo::btnAdicionaOrdemAbastecimentoClick(TObject*) {
  if (!btnAdicionaOrdemAbastecimento->Enabled()) return;
  if (grd_OrdemAbastecimento->CanFocus()) grd_OrdemAbastecimento->SetFocus();
  // Saved before the search, so the invoice key exists by the time the supply order is made to
  // point at it. Cancelling the search keeps this save.
  gravaNota(*this);
  core::TF_PesquisaGlobal5* p = core::F_PesquisaGlobal5;
  if (!p) core::Indisponivel("A pesquisa de ordens de abastecimento");
  // Offers supply orders of the invoice's supplier that are not cancelled and not yet tied to any
  // invoice. The link is a single column on the order, so an order can belong to one invoice at a
  // time, unlike the cattle orders, which have a link table.
  const Variant v = p->Open(
      "SELECT A.CODIGO_ORDEM_ABASTECIMENTO \"Abastecimento\", V.ID_CTE_VIAGEM \"Viagem\",\n"
      "       V.DATA_EMISSAO \"Data Emissão\"\n"
      "  FROM TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO A, TALVO_FIS.CTE_VIAGEM V\n"
      " WHERE V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM AND A.DATA_CANCELAMENTO IS NULL\n"
      "   AND A.SEQUENCIAL_NOTA_ENTRADA IS NULL\n"
      "   AND A.CODIGO_FORNECEDOR = " +
          platform::FloatToStr(m_lista->Q_Nota_Entrada->FieldByName("CODIGO_FORNECEDOR").AsFloat()),
      1, 1, 1, core::pgStyle::pgWordSearch, "");
  if (v.IsClear()) return;
  // Placed after the cancel test, so a cancelled search leaves the list alone, while a finished or
  // failed update has it read again.
  platform::UndoGuard reabre([this] { reabreComChave(*Q_OrdemAbastecimento); });
  auto u = core::NovaQuery();
  u->SQL.SetText("UPDATE TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO SET SEQUENCIAL_NOTA_ENTRADA = :N\n"
                 " WHERE CODIGO_ORDEM_ABASTECIMENTO = :C");
  u->ParamByName("N").SetAsFloat(chaveNota());
  u->ParamByName("C").SetValue(v);
  executaSozinho(std::move(u));
}

void TF_Nota_Entrada_Detalhe_Novo::btnExcluiOrdemAbastecimentoClick(TObject*) {
  if (!podeExcluir(*btnExcluiOrdemAbastecimento, NO_Delete, *Q_OrdemAbastecimento)) return;
  if (MessageDlg("Deseja remover a Ordem de Abastecimento selecionada?", TMsgDlgType::mtConfirmation, mbYesNo) !=
      mrYes)
    return;
  platform::UndoGuard reabre([this] { reabreComChave(*Q_OrdemAbastecimento); });
  auto u = core::NovaQuery();
  // Removing the link empties the column and keeps the supply order. Unless it is cancelled, the
  // order can then be found again by the search in btnAdicionaOrdemAbastecimentoClick.
  u->SQL.SetText("UPDATE TALVO_FIS.CTE_VIAGEM_ABASTECIMENTO SET SEQUENCIAL_NOTA_ENTRADA = NULL\n"
                 " WHERE ID_CTE_VIAGEM_ABASTECIMENTO = :I");
  u->ParamByName("I").SetValue(Q_OrdemAbastecimento->FieldByName("ID_CTE_VIAGEM_ABASTECIMENTO").Value());
  executaSozinho(std::move(u));
}

namespace {

// The receptions of the company and the supplier's entity that no invoice documents by number and
// series; `livre` adds that no invoice other than `chave` refers to it.
std::string sqlRecepcoes(bool livre) {
  // The two placeholders are left for the caller: DBEdit16Exit binds them as parameters,
  // SpeedButton7Click replaces them with text. Null never equals null in SQL, so a reception
  // without a number or series is not matched to an invoice by this test and stays in the list.
  std::string s =
      "SELECT R.ID_RECEPCAO_PRODUTO \"Código Recepção\", R.DATA_RECEPCAO \"Data\", R.NUMERO_ROMANEIO \"Nº Romaneio\"\n"
      "  FROM TALVO_VEN.RECEPCAO_PRODUTO R\n"
      " WHERE R.CODIGO_EMPRESA = :empresa AND R.ID_ENTIDADE = :entidade\n"
      "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA N\n"
      "                    WHERE N.NOTA_ENTRADA = R.NUMERO_NOTA_ENTRADA AND N.SERIE = R.SERIE)\n";
  // The extra condition drops a reception as soon as any stored invoice refers to it, the current
  // one included. That is why DBEdit16Exit leaves it out when the value has not changed.
  if (livre)
    s += "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA N\n"
         "                    WHERE N.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO)\n";
  return s;
}

}  // namespace

// Lets the user pick a reception for the invoice's company and supplier. The choice is written
// into the header and then goes through DBEdit16Exit, so a picked value meets the same check as a
// typed one.
void TF_Nota_Entrada_Detalhe_Novo::SpeedButton7Click(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const Variant entidade = core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "ID_ENTIDADE", "CODIGO_FORNECEDOR", "",
                                                 nota.FieldByName("CODIGO_FORNECEDOR").Value());
  core::TF_PesquisaGlobal5* p = core::F_PesquisaGlobal5;
  if (!p) core::Indisponivel("A pesquisa de recepções de produto");
  // The search window receives finished text without parameters, so the placeholders are replaced
  // here. A null company or entity becomes the word NULL, whose comparison is never true: the
  // search then comes up empty instead of failing on broken SQL.
  std::string sql = sqlRecepcoes(true);
  // Numbers of the session's row only, written as numbers.
  const auto numero = [](const Variant& v) { return v.IsClear() ? std::string("NULL") : platform::FloatToStr(v.AsFloat()); };
  // The lengths 8 and 9 are those of ":empresa" and ":entidade" with the colon and must follow any
  // renaming. Each position is looked up just before its own replacement, because the first one
  // may shift the rest of the text.
  const std::string::size_type e = sql.find(":empresa");
  sql.replace(e, 8, numero(nota.FieldByName("CODIGO_EMPRESA").Value()));
  const std::string::size_type n = sql.find(":entidade");
  sql.replace(n, 9, numero(entidade));
  const Variant v = p->Open(sql, 1, 1, 1, core::pgStyle::pgWordSearch, "");
  if (v.IsClear()) return;
  if (!nota.Editing()) nota.Edit();
  nota.FieldByName("ID_RECEPCAO_PRODUTO").SetValue(v);
  DBEdit16Exit(DBEdit16);
}

// Checks the reception in the header against the company and the supplier's entity. An empty field
// is accepted, as the reception is optional. A value that fails is cleared, the focus goes back to
// the field and Abort stops whatever was to follow.
void TF_Nota_Entrada_Detalhe_Novo::DBEdit16Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  platform::db::TField& campo = nota.FieldByName("ID_RECEPCAO_PRODUTO");
  if (campo.IsNull()) return;
  const Variant entidade = core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "ID_ENTIDADE", "CODIGO_FORNECEDOR", "",
                                                 nota.FieldByName("CODIGO_FORNECEDOR").Value());
  // Tells whether the reception is new to this invoice. A saved value of 50 that is still 50 gives
  // false, and the test for other references is skipped, since the invoice's own stored row would
  // make it fail. Changing 50 to 51, filling an empty field or inserting an invoice gives true.
  const bool mudou = nota.State() == TDataSetState::dsInsert ||
                     (nota.State() == TDataSetState::dsEdit &&
                      (campo.OldValue().IsClear() || campo.OldValue().AsFloat() != campo.AsFloat()));
  auto q = core::NovaQuery();
  // The id condition can simply be appended because the statement ends inside its WHERE clause,
  // with a line break. An ORDER BY added to sqlRecepcoes would break this.
  q->SQL.SetText(sqlRecepcoes(mudou) + "   AND R.ID_RECEPCAO_PRODUTO = :id");
  q->ParamByName("empresa").SetValue(nota.FieldByName("CODIGO_EMPRESA").Value());
  q->ParamByName("entidade").SetValue(entidade);
  q->ParamByName("id").SetAsFloat(campo.AsFloat());
  q->Open();
  if (q->IsEmpty()) {
    MessageDlg("Recepção do Produto não informada no Sistema!", TMsgDlgType::mtWarning, mbOK);
    campo.Clear();
    if (DBEdit16->CanFocus()) DBEdit16->SetFocus();
    platform::Abort();
  }
}

// ---- freight -----------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::B_Adiciona_NotaClick(TObject*) {
  if (!B_Adiciona_Nota->Enabled()) return;
  // The editor is asked for before the save, so if it is not available the action ends without
  // having touched the invoice.
  auto& editor = subForm<TF_Nota_Entrada_Frete_Novo>(F_Nota_Entrada_Frete_Novo, "O rateio de frete");
  gravaNota(*this);
  reabreComChave(*Q_Frete_Nota, "sequencial_nota_entrada");
  editor.NovoRegistro(*Q_Frete_Nota);
  // The columns of the other invoice come from the join and are not filled by the post; reading
  // the list again brings them in.
  reabreComChave(*Q_Frete_Nota, "sequencial_nota_entrada");
}

void TF_Nota_Entrada_Detalhe_Novo::B_Exclui_NotaClick(TObject*) {
  if (!podeExcluir(*B_Exclui_Nota, NO_Delete, *Q_Frete_Nota)) return;
  subForm<TF_Nota_Entrada_Frete_Novo>(F_Nota_Entrada_Frete_Novo, "O rateio de frete").ExcluiRegistro(*Q_Frete_Nota);
}

// Warns when the invoice sharing the freight and the freight invoice have different entry dates.
// It is a question and not a ban: yes lets the post go on, anything else aborts it.
void TF_Nota_Entrada_Detalhe_Novo::Q_Frete_NotaBeforePost(TDataSet& ds) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT NOTA_ENTRADA, DATA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :N");
  q->ParamByName("N").SetValue(ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  q->Open();
  const Variant entrada = q->FieldByName("DATA_ENTRADA").Value();
  const Variant minha = nota.FieldByName("DATA_ENTRADA").Value();
  const auto texto = [](const Variant& v) {
    return v.IsClear() ? std::string() : platform::FormatDateTime("dd/mm/yyyy", v.AsDateTime());
  };
  // Compared as day, month and year text, which leaves the time out: 10/05/2024 08:00 and
  // 10/05/2024 17:30 are equal. Two missing dates are equal as well, while one missing date counts
  // as a difference and shows as blank in the question.
  if (texto(entrada) == texto(minha)) return;
  // The comparison is of entry dates, so the freight invoice's entry date is the one named.
  if (MessageDlg("A nota entrada " + q->FieldByName("NOTA_ENTRADA").AsString() +
                     " a qual irá fazer o rateio possui data entrada " + texto(entrada) +
                     " diferente da nota do frete " + texto(minha) + ", deseja prosseguir ?",
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    platform::Abort();
}

// ---- attachments ----------------------------------------------------------------------------------------

namespace {

/// Add, modify or delete through the attachment editor: only the invoice's own rows for the last two;
/// a header being edited is saved first.
void anexo(TF_Nota_Entrada_Detalhe_Novo& e, bool propria,
           const std::function<void(core::TF_DetailGrid5&, TQuery&)>& entrada) {
  auto& editor = subForm<TF_Nota_Entrada_Detalhe_Anexos_Novo>(F_Nota_Entrada_Detalhe_Anexos_Novo, "Os anexos");
  TQuery& q = *e.Q_NotaEntradaAnexos;
  // With `propria` set, the action needs a current row of TIPO "N". Attachments from other origins
  // appear in the same list but are not changed from here, and the request ends without a message.
  if (propria && (!q.Active() || q.IsEmpty() || q.FieldByName("TIPO").AsString() != "N")) return;
  // A new attachment takes the invoice key, so a header still being edited is stored first. A
  // header that is not in edit state is left alone, which spares a needless save. Opening the
  // dataset comes after, so it reads with the saved key.
  if (e.MainTable->Editing()) gravaNota(e);
  if (!q.Active()) e.MostraAbaVinculos(e.tabAnexos);
  entrada(editor, q);
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Novo::B_AdicionaAnexosClick(TObject*) {
  // Adding needs no current row, hence false: it also works on an empty list or while another
  // origin's attachment is selected.
  if (B_AdicionaAnexos->Enabled())
    anexo(*this, false, [](core::TF_DetailGrid5& f, TQuery& q) { f.NovoRegistro(q); });
}

void TF_Nota_Entrada_Detalhe_Novo::B_ModificaAnexosClick(TObject*) {
  // Also reached by a double click on the grid, so the button's state is tested here as well. On a
  // row of another origin the double click does nothing.
  if (B_ModificaAnexos->Enabled())
    anexo(*this, true, [](core::TF_DetailGrid5& f, TQuery& q) { f.AlteraRegistro(q); });
}

void TF_Nota_Entrada_Detalhe_Novo::B_ExcluiAnexosClick(TObject*) {
  if (B_ExcluiAnexos->Enabled() && !NO_Delete)
    anexo(*this, true, [](core::TF_DetailGrid5& f, TQuery& q) { f.ExcluiRegistro(q); });
}

// Sets the modify and delete controls according to the current row: they are enabled only for the
// invoice's own attachments, and deletion only if NO_Delete allows it. In the situations F, C and
// R it returns at once and leaves the controls exactly as they are, so scrolling cannot enable
// them.
void TF_Nota_Entrada_Detalhe_Novo::Q_NotaEntradaAnexosAfterScroll(TDataSet& ds) {
  const std::string sit = situacao();
  if (sit == "F" || sit == "C" || sit == "R") return;
  const bool propria = ds.Active() && !ds.IsEmpty() && ds.FieldByName("TIPO").AsString() == "N";
  B_ModificaAnexos->SetEnabled(propria);
  B_ExcluiAnexos->SetEnabled(propria && !NO_Delete);
  Modifica14->Enabled = propria;
  Exclui14->Enabled = propria && !NO_Delete;
}

// Requires a file name and a description before the row is accepted; values made up of blanks
// count as missing. Abort keeps the row unposted, so the user can fill in what is lacking.
void TF_Nota_Entrada_Detalhe_Novo::Q_NotaEntradaAnexosBeforePost(TDataSet& ds) {
  if (platform::Trim(ds.FieldByName("NOME_ARQUIVO").AsString()).empty()) {
    MessageDlg("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique.",
               TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  if (platform::Trim(ds.FieldByName("DESCRICAO").AsString()).empty()) {
    MessageDlg("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique.",
               TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
}

// Stores the row first and its content second, because the UPDATE with ARQUIVO finds its row by id
// and would change nothing before the insert has been applied. No transaction is opened here: row
// and content are kept or undone together by the save that surrounds the post.
void TF_Nota_Entrada_Detalhe_Novo::Q_NotaEntradaAnexosAfterPost(TDataSet& ds) {
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Anexos_Novo*>(F_Nota_Entrada_Detalhe_Anexos_Novo);
  Q_NotaEntradaAnexos->ApplyUpdates();
  // An empty path means no new file was chosen, for example when only the description was changed;
  // the stored content is then left alone.
  if (editor && !editor->arquivoAnexado.empty()) {
    // An unreadable file fails the whole save: the row is not kept without its content.
    std::string conteudo = LeAnexo(editor->arquivoAnexado);
    auto u = core::NovaQuery();
    u->SQL.SetText("UPDATE TALVO_MAT.NOTA_ENTRADA_ANEXOS SET ARQUIVO = :ARQUIVO WHERE ID_NOTA_ENTRADA_ANEXOS = :ID");
    platform::db::TParam& p = u->ParamByName("ARQUIVO");
    // The type is set before the value so that the content is passed as binary data and not as
    // text. The string is moved in, which avoids a second copy of a large file; `conteudo` must
    // not be used after this.
    p.DataType = platform::db::TFieldType::ftBlob;
    p.SetValue(Variant(std::move(conteudo)));
    u->ParamByName("ID").SetValue(ds.FieldByName("ID_NOTA_ENTRADA_ANEXOS").Value());
    u->ExecSQL();
    // Cleared only after the content has been written. If the path stayed, the next post, perhaps
    // of another attachment, would write this file into that row.
    editor->arquivoAnexado.clear();
  }
  // Reached only when both statements succeeded. If reading the file or writing it throws, the
  // change stays pending in the cache and is not marked as done.
  Q_NotaEntradaAnexos->CommitUpdates();
}

// Opens the current row's file. The first argument tells the invoice's own attachments from those
// of other origins, and ID_ANEXO is the key passed with it, since rows of other origins do not go
// by ID_NOTA_ENTRADA_ANEXOS. A closed or empty list is ignored.
void TF_Nota_Entrada_Detalhe_Novo::cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(TObject*) {
  if (!Q_NotaEntradaAnexos->Active() || Q_NotaEntradaAnexos->IsEmpty()) return;
  AbreAnexo(Q_NotaEntradaAnexos->FieldByName("TIPO").AsString() == "N", Q_NotaEntradaAnexos->FieldByName("ID_ANEXO").Value());
}

}  // namespace entry_invoice
