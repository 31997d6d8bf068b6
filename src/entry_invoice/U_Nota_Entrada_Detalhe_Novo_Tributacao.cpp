// U_Nota_Entrada_Detalhe_Novo_Tributacao.cpp - the record editor's taxes
// tab: the operation nature (Edit1), the ICMS/IPI/PIS/COFINS/ISS lines
// (Q_Grid_Tributacao) with "Processar" and the manual lines, the other taxes
// (Q_Outra_Tributacao), the refresh of both grids, and the routines the
// taxes share with the items (Observacao_Imposto, ArredondaCasas, PesoNota).
//
// One regeneration of the automatic lines (GeraTributacaoAutomatica): the
// delete of the generated lines and the package's generation in one
// transaction, the caller's when one is open. "Processar", the closing of an
// imported invoice and the save of an other-tax line use it; the other-tax
// line and the lines it regenerates commit together, inside that save.
// Lines entered by hand, here or as other taxes, carry ORIGEM 'M' and stay.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Tributacao_p.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Outra_Tributacao_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Tributacao_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <cmath>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// Display masks for amounts (two decimals) and rates (four). The 0 before the point keeps a
// leading zero, so 0.5 shows as 0.50 with kValor; the stored value is not rounded by them.
constexpr const char* kValor = "#,###,###,##0.00";
constexpr const char* kAliquota = "#,###,###,##0.0000";

// FindField returns null for a column the dataset does not have, and the mask is then skipped, so
// the caller need not know which columns the view returns.
void formato(TDataSet& q, const char* campo, const char* mascara) {
  if (platform::db::TField* f = q.FindField(campo)) f->DisplayFormat = mascara;
}

/// ORIGEM 'A' or null: a line the package generated.
bool gerada(const TDataSet& q) {
  // The same reading of ORIGEM as the nvl(origem,'A') = 'A' in the delete of
  // GeraTributacaoAutomatica. The two must agree: a row that counts as generated here is one the
  // next regeneration removes. Callers test for an empty dataset first, because there is no
  // current row to read then.
  const std::string o = q.FieldByName("ORIGEM").AsString();
  return o.empty() || o == "A";
}

// The component owner frees the item, so the returned pointer must not be deleted. It is returned
// so that the caller can attach OnClick and later switch Enabled.
TMenuItem* item(TComponent* owner, TPopupMenu& menu, const char* nome, const char* caption, TShortCut atalho) {
  auto* i = new TMenuItem(owner);
  i->SetName(nome);
  i->Caption = caption;
  i->ShortCut = atalho;
  menu.Items().Add(i);
  return i;
}

// The key column lets the grid tell its records apart. Editing in the cells is off, so that
// changes go through the sub-forms and the button handlers with their checks.
TcxGridDBTableView* vista(TComponent* owner, TcxGrid& grade, const char* nome, platform::db::TDataSource* ds,
                          const char* chave, std::initializer_list<std::pair<const char*, const char*>> colunas) {
  TcxGridDBTableView* v = CriaVisao(owner, grade, nome, ds, colunas);
  v->DataController.KeyFieldNames = chave;
  v->OptionsData.Editing = false;
  return v;
}

/// The lines' grid reopened for the invoice, with its display formats.
void abreGrid(TQuery& g, TQuery& nota) {
  // The query must be closed before the new parameters are bound, since they take effect at Open.
  // Reopening also drops cached changes that were not applied. A null EH_FRETE reads as 0, which
  // selects the kinds of an ordinary invoice.
  g.Close();
  g.ParamByName("Sequencial_Nota_Entrada").SetAsFloat(nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
  g.ParamByName("frete").SetAsFloat(nota.FieldByName("EH_FRETE").AsFloat());
  g.Open();
  formato(g, "BASE_CALCULO", kValor);
  formato(g, "IMPOSTO_CREDITADO", kValor);
  formato(g, "ALIQUOTA", kAliquota);
}

/// The other taxes reopened for the invoice, its company's country and kind.
void abreOutra(TQuery& o, TQuery& nota) {
  o.Close();
  o.ParamByName("sequencial_nota_entrada").SetAsFloat(nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
  // The country is found by joining the invoice's company to its country row. It decides which
  // kinds the query lists: 55 leaves out those of the first grid, while a null counts as 0 in the
  // SQL and so lists taxed lines of every kind.
  o.ParamByName("codigo_pais")
      .SetValue(core::BuscaValorCampo("talvo_fis.pais pais, talvo_fis.empresa empresa", "pais.codigo_pais",
                                      "empresa.codigo_empresa", "pais.id_pais = empresa.id_pais",
                                      nota.FieldByName("CODIGO_EMPRESA").Value()));
  o.ParamByName("frete").SetAsFloat(nota.FieldByName("EH_FRETE").AsFloat());
  o.Open();
}

// The lines of the first grid: kinds 1, 2, 3, 4 and 11 (1 to 4 on a freight
// invoice), types 1 to 5; kind 1 reads "IVA" for the company country 5860.
constexpr const char* kGridTributacao =
    "SELECT /*PRG #1754*/ V.*,\n"
    "       DECODE(V.CODIGO_TIPO_IMPOSTO, 1, NVL((SELECT MAX(DECODE(C.CODIGO_PAIS_EMPRESA, 5860, 'IVA'))\n"
    "                                              FROM TALVO.CONFIG_TALVO C), 'ICMS'),\n"
    "              2, 'IPI', 3, 'PIS', 4, 'COFINS', 11, 'ISS') TIPO_IMPOSTO\n"
    "  FROM TALVO_MAT.V_TRIBUTACAO_ENTRADA V\n"
    " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :Sequencial_Nota_Entrada\n"
    "   AND ((NVL(:frete, 0) = 0 AND V.CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11))\n"
    "     OR (NVL(:frete, 0) = 1 AND V.CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4)))\n"
    "   AND V.CODIGO_TIPO_TRIBUTACAO IN (1, 2, 3, 4, 5)\n"
    " ORDER BY TIPO_IMPOSTO, V.SEQUENCIAL_TRIBUTACAO_ENTRADA";

// The other taxes: taxed lines (type 1) of any kind outside Brazil; in Brazil the kinds the first
// grid does not list (a freight invoice's ISS among them).
constexpr const char* kOutraTributacao =
    "SELECT /*PRG #1754*/ V.*, TI.DESCRICAO NOME_IMPOSTO, TI.RETENCAO_FONTE, TI.BASE_CALCULO_CUMULATIVA,\n"
    "       TI.TIPO_ALIQUOTA_IMP_RETENCAO\n"
    "  FROM TALVO_MAT.V_TRIBUTACAO_ENTRADA V, TALVO_FIS.TIPO_IMPOSTO TI\n"
    " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
    "   AND V.CODIGO_TIPO_TRIBUTACAO = 1\n"
    "   AND TI.CODIGO_TIPO_IMPOSTO = V.CODIGO_TIPO_IMPOSTO\n"
    "   AND (NVL(:codigo_pais, 0) <> 55 OR V.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11)\n"
    "        OR (NVL(:frete, 0) = 1 AND V.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)))\n"
    " ORDER BY V.SEQUENCIAL_TRIBUTACAO_ENTRADA";

}  // namespace


// ---- construction -------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::montaTributacao() {
  // One object owns both queries, their update objects and their data sources. The members
  // assigned below are plain pointers into it, so they are valid only while m_tributacao lives and
  // must not be deleted on their own.
  m_tributacao = {new Tributacao, [](Tributacao* t) { delete t; }};
  Tributacao& t = *m_tributacao;
  Q_Grid_Tributacao = &t.grid;
  Q_Outra_Tributacao = &t.outra;
  UpdateSQL1 = &t.updGrid;
  Upd_Outra_Tributacao = &t.updOutra;
  ds_grid_tributacao = &t.dsGrid;
  DS_Outra_Tributacao = &t.dsOutra;
  ds_grid_tributacao->Name = "ds_grid_tributacao";
  DS_Outra_Tributacao->Name = "DS_Outra_Tributacao";

  // Both selects read a view joined or decorated with extra columns, so the rows are written
  // through the update object's own SQL on the base table. With cached updates a Post stays in
  // memory until the updates are applied; until then the database and the package do not see the
  // line.
  auto configura = [](TQuery& q, const char* nome, const char* sql, platform::db::TUpdateSQL& upd,
                      const char* nomeUpd) {
    q.Name = nome;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(sql);
    q.UpdateObject = &upd;
    q.SetCachedUpdates(true);
    upd.Name = nomeUpd;
  };
  configura(*Q_Grid_Tributacao, "Q_Grid_Tributacao", kGridTributacao, *UpdateSQL1, "UpdateSQL1");
  // ORIGEM is written from the row, where Q_Grid_TributacaoAfterInsert has put 'M'. Columns that
  // exist for display, such as TIPO_IMPOSTO and TRIBUTACAO, are not written.
  UpdateSQL1->InsertSQL.SetText(
      "INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,\n"
      "       CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA,\n"
      "       IMPOSTO_CREDITADO, OBSERVACOES, REDUCAO_BASE_ICMS, IMPOSTO_CALCULADO, ID_TRIBUTACAO_BASE,\n"
      "       ALIQUOTA_ICMS_CORRESP, ORIGEM)\n"
      "VALUES (:SEQUENCIAL_TRIBUTACAO_ENTRADA, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_TIPO_IMPOSTO,\n"
      "       :CODIGO_TIPO_TRIBUTACAO, :CODIGO_NATUREZA_OPERACAO, :BASE_CALCULO, :ALIQUOTA, :IMPOSTO_CREDITADO,\n"
      "       :OBSERVACOES, :REDUCAO_BASE_ICMS, :IMPOSTO_CALCULADO, :ID_TRIBUTACAO_BASE, :ALIQUOTA_ICMS_CORRESP,\n"
      "       :ORIGEM)");
  // ORIGEM is left out, so changing a line does not turn a generated one into a manual one or the
  // reverse. The OLD_ parameter carries the key as it was read, which finds the row even if the
  // key field was changed in memory.
  UpdateSQL1->ModifySQL.SetText(
      "UPDATE TALVO_MAT.TRIBUTACAO_ENTRADA SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA,\n"
      "       CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO = :CODIGO_TIPO_TRIBUTACAO,\n"
      "       CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO, BASE_CALCULO = :BASE_CALCULO,\n"
      "       ALIQUOTA = :ALIQUOTA, IMPOSTO_CREDITADO = :IMPOSTO_CREDITADO, OBSERVACOES = :OBSERVACOES,\n"
      "       REDUCAO_BASE_ICMS = :REDUCAO_BASE_ICMS, IMPOSTO_CALCULADO = :IMPOSTO_CALCULADO,\n"
      "       ID_TRIBUTACAO_BASE = :ID_TRIBUTACAO_BASE, ALIQUOTA_ICMS_CORRESP = :ALIQUOTA_ICMS_CORRESP\n"
      " WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA");
  UpdateSQL1->DeleteSQL.SetText(
      "DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA\n"
      " WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA");
  Q_Grid_Tributacao->AfterOpen = [this](TDataSet& ds) { Q_Grid_TributacaoAfterOpen(ds); };
  Q_Grid_Tributacao->AfterInsert = [this](TDataSet& ds) { Q_Grid_TributacaoAfterInsert(ds); };
  Q_Grid_Tributacao->BeforePost = [this](TDataSet& ds) { Q_Grid_TributacaoBeforePost(ds); };
  // OnDataChange fires when the current row changes as well as when a field does, which keeps the
  // delete button in step with the origin of the focused line.
  ds_grid_tributacao->OnDataChange = [this](platform::db::TDataSource&, platform::db::TField*) { ds_grid_tributacaoDataChange(this); };

  configura(*Q_Outra_Tributacao, "Q_Outra_Tributacao", kOutraTributacao, *Upd_Outra_Tributacao,
            "Upd_Outra_Tributacao");
  // A line entered here is the user's (ORIGEM 'M'): the regeneration keeps it.
  Upd_Outra_Tributacao->InsertSQL.SetText(
      "INSERT INTO TALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,\n"
      "       CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO,\n"
      "       CODIGO_NATUREZA_OPERACAO, DESTACADO, ID_TIPO_RETENCAO_IRRF, LIBERADO_IMPOSTO_CREDITADO, ORIGEM)\n"
      "VALUES (:SEQUENCIAL_TRIBUTACAO_ENTRADA, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_TIPO_IMPOSTO, 1,\n"
      "       NVL(:BASE_CALCULO, 0), NVL(:ALIQUOTA, 0), NVL(:IMPOSTO_CREDITADO, 0), :CODIGO_NATUREZA_OPERACAO,\n"
      "       :DESTACADO, :ID_TIPO_RETENCAO_IRRF, :LIBERADO_IMPOSTO_CREDITADO, 'M')");
  // Null amounts are stored as 0, as in the insert. The nature, the taxation type and ORIGEM keep
  // the values given at insertion, because this statement does not list them.
  Upd_Outra_Tributacao->ModifySQL.SetText(
      "UPDATE TALVO_MAT.TRIBUTACAO_ENTRADA SET SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA,\n"
      "       CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO, BASE_CALCULO = NVL(:BASE_CALCULO, 0),\n"
      "       ALIQUOTA = NVL(:ALIQUOTA, 0), IMPOSTO_CREDITADO = NVL(:IMPOSTO_CREDITADO, 0),\n"
      "       DESTACADO = :DESTACADO, ID_TIPO_RETENCAO_IRRF = :ID_TIPO_RETENCAO_IRRF,\n"
      "       LIBERADO_IMPOSTO_CREDITADO = :LIBERADO_IMPOSTO_CREDITADO\n"
      " WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA");
  Upd_Outra_Tributacao->DeleteSQL.SetText(
      "DELETE FROM TALVO_MAT.TRIBUTACAO_ENTRADA\n"
      " WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA");
  Q_Outra_Tributacao->AfterOpen = [this](TDataSet& ds) { Q_Outra_TributacaoAfterOpen(ds); };
  Q_Outra_Tributacao->AfterInsert = [this](TDataSet& ds) { Q_Outra_TributacaoAfterInsert(ds); };
  Q_Outra_Tributacao->BeforePost = [this](TDataSet& ds) { Q_Outra_TributacaoBeforePost(ds); };
  Q_Outra_Tributacao->AfterPost = [this](TDataSet& ds) { Q_Outra_TributacaoAfterPost(ds); };
  // Modify and delete depend on the focused row, so they are worked out again at each move.
  Q_Outra_Tributacao->AfterScroll = [this](TDataSet& ds) { Q_Outra_TributacaoAfterScroll(ds); };

  // the nature and "Processar"
  Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
  Edit1->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { Edit1KeyDown(s, k, sh); };
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  // This button is also the way in for a regeneration asked for from outside the form:
  // RegistraRegeneraTributacao clicks it, so it must exist before that action runs.
  b_gera_tributacao = CriaControle<TSpeedButton>(this, Panel8, "b_gera_tributacao", 420, 2, 80, 24);
  b_gera_tributacao->SetCaption("Processar");
  b_gera_tributacao->OnClick = [this](TObject* s) { b_gera_tributacaoClick(s); };

  // The buttons of both groups, on top of their grids.
  b_add_tributacao = CriaControle<TSpeedButton>(this, GrOutrosImpostos, "b_add_tributacao", 0, 0, 70, 24);
  b_add_tributacao->SetCaption("Adiciona");
  // The table copies the button pointers, so b_add_tributacao has to be created before it.
  // Positions step by 72, a width of 70 plus a gap of 2: 4, 76, 148.
  const struct {
    TSpeedButton* botao;
    TGroupBox* grupo;
    int x;
    const char* dica;
    void (TF_Nota_Entrada_Detalhe_Novo::*clique)(TObject*);
  } botoes[] = {
      {b_adiciona_tributacao, GrIcmsIpi, 4, "Adiciona registro", &TF_Nota_Entrada_Detalhe_Novo::b_adiciona_tributacaoClick},
      {b_exclui_tributacao, GrIcmsIpi, 76, "Exclui registro", &TF_Nota_Entrada_Detalhe_Novo::b_exclui_tributacaoClick},
      {b_add_tributacao, GrOutrosImpostos, 4, "Adiciona registro ", &TF_Nota_Entrada_Detalhe_Novo::b_add_tributacaoClick},
      {b_modifica_tributacao, GrOutrosImpostos, 76, "Modifica registro ",
       &TF_Nota_Entrada_Detalhe_Novo::b_modifica_tributacaoClick},
      {b_del_tributacao, GrOutrosImpostos, 148, "Exclui registro ", &TF_Nota_Entrada_Detalhe_Novo::b_del_tributacaoClick},
  };
  for (const auto& b : botoes) {
    b.botao->SetParent(b.grupo);
    b.botao->SetBounds(b.x, 14, 70, 24);
    b.botao->SetHint(b.dica);
    // The member pointer is captured by value. The table is local to this method and is gone by
    // the time a click arrives, so a reference to its row would dangle.
    b.botao->OnClick = [this, c = b.clique](TObject* s) { (this->*c)(s); };
  }

  // the lines' grid (in GrIcmsIpi), its menu
  grd_Tributacao->SetBounds(0, 40, 1000, 78);
  view_Tributacao = vista(this, *grd_Tributacao, "view_Tributacao", ds_grid_tributacao,
                          "SEQUENCIAL_TRIBUTACAO_ENTRADA",
                          {{"Tipo Imposto", "TIPO_IMPOSTO"},
                           {"Natureza", "CODIGO_NATUREZA_OPERACAO"},
                           {"Descrição", "DESCRICAO_NATUREZA_OPERACAO"},
                           {"Tipo", "TRIBUTACAO"},
                           {"Base Cálculo", "BASE_CALCULO"},
                           {"Alíquota", "ALIQUOTA"},
                           {"Valor Imposto", "IMPOSTO_CREDITADO"},
                           {"Observações", "OBSERVACOES"}});
  // The event fires for keyboard moves as well as clicks, so Edit1 follows the focused line either
  // way.
  view_Tributacao->OnFocusedRecordChanged = [this](TcxGridTableView&, int) { view_TributacaoCellClick(this); };
  // The grid's menu: "Adiciona" (Ins) and "Exclui" (Ctrl+Del); the two twins the page change names
  // follow the same buttons and stay out of sight.
  MenuItem1->ShortCut = ShortCut(VK_INSERT, {});
  MenuItem3->ShortCut = ShortCut(VK_DELETE, ssCtrl);
  MenuItem9->OnClick = [this](TObject*) { b_adiciona_tributacao->Click(); };
  MenuItem11->OnClick = [this](TObject*) { b_exclui_tributacao->Click(); };
  MenuItem9->Visible = false;
  MenuItem11->Visible = false;
  // The order matters here: the menu grd_OutrosImpostos has at this point is handed to the first
  // grid, and only afterwards does the other-taxes grid receive PopupMenu7. Done later, the first
  // grid would get the menu that acts on the other taxes.
  if (grd_OutrosImpostos->PopupMenu()) grd_Tributacao->SetPopupMenu(grd_OutrosImpostos->PopupMenu());

  // the other taxes (in GrOutrosImpostos)
  Panel12->SetVisible(false);
  grd_OutrosImpostos->SetParent(GrOutrosImpostos);
  grd_OutrosImpostos->SetBounds(0, 40, 1000, 68);
  view_OutrosImpostos = vista(this, *grd_OutrosImpostos, "view_OutrosImpostos", DS_Outra_Tributacao,
                              "SEQUENCIAL_TRIBUTACAO_ENTRADA",
                              {{"Imposto", "NOME_IMPOSTO"},
                               {"Base Cálculo", "BASE_CALCULO"},
                               {"Alíquota", "ALIQUOTA"},
                               {"Valor", "IMPOSTO_CREDITADO"}});
  view_OutrosImpostos->OnDblClick = [this](TObject* s) { view_OutrosImpostosDblClick(s); };
  PopupMenu7 = new TPopupMenu(this);
  PopupMenu7->SetName("PopupMenu7");
  Adiciona7 = item(this, *PopupMenu7, "Adiciona7", "Adiciona", ShortCut(VK_INSERT, {}));
  Modifica7 = item(this, *PopupMenu7, "Modifica7", "Modifica", ShortCut(VK_RETURN, {}));
  Exclui7 = item(this, *PopupMenu7, "Exclui7", "Exclui", ShortCut(VK_DELETE, ssCtrl));
  // The entries click the buttons instead of repeating their work, so the Enabled tests inside the
  // button handlers cover the menu and its shortcuts too.
  Adiciona7->OnClick = [this](TObject*) { b_add_tributacao->Click(); };
  Modifica7->OnClick = [this](TObject*) { b_modifica_tributacao->Click(); };
  Exclui7->OnClick = [this](TObject*) { b_del_tributacao->Click(); };
  grd_OutrosImpostos->SetPopupMenu(PopupMenu7);
  montaBoletim();
}

void TF_Nota_Entrada_Detalhe_Novo::criaSubFormsTributacao() {
  // Pairs each global sub-form pointer with the function that builds it for this editor. The
  // globals hold one instance at a time, so after this call they serve the editor that made it
  // last.
  const std::pair<TCustomForm**, std::function<TCustomForm*()>> subs[] = {
      {&F_Nota_Entrada_Detalhe_Tributacao_Novo,
       [this] { return Create<TF_Nota_Entrada_Detalhe_Tributacao_Novo>(*this); }},
      {&F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo,
       [this] { return Create<TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo>(*this); }},
  };
  for (const auto& [global, cria] : subs) {
    // The previous instance is freed before its replacement is built, and the pointer is nulled in
    // between. If the creation throws, the global is null instead of pointing at a freed form, and
    // subForm then reports it as unavailable.
    if (*global) (*global)->Free();
    *global = nullptr;
    *global = cria();
  }
}

// ---- the regeneration -----------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::GeraTributacaoAutomatica() {
  // While an imported invoice is being processed its key comes from SequenceNotaEntradaImportacao,
  // otherwise from the record open in the editor. A flag left on would send both the delete and
  // the generation to the imported invoice, which is why b_modifica_tributacaoClick clears it.
  const double nota = NotaImportadaXML ? SequenceNotaEntradaImportacao : chaveNota();
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  // The old generated lines go first, so that those of the previous run do not stand beside the
  // new ones. An exception in either statement skips the Commit below, so this method does not
  // commit a delete without its generation.
  auto apaga = core::NovaQuery();
  apaga->SQL.Add("delete /*PRG# 4488*/ talvo_mat.tributacao_entrada where SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");
  apaga->SQL.Add("  and nvl(origem,'A') = 'A' ");
  apaga->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(nota);
  apaga->ExecSQL();
  // No COMMIT in the block: it would end the caller's transaction.
  auto gera = core::NovaQuery();
  gera->SQL.Add("BEGIN");
  gera->SQL.Add(" talvo_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota);");
  gera->SQL.Add("END;");
  gera->ParamByName("sequencial_nota").SetAsFloat(nota);
  gera->ExecSQL();
  tx.Commit();
}

void TF_Nota_Entrada_Detalhe_Novo::RegistraRegeneraTributacao() {
  // The registered action is a click on "Processar", so whoever runs it gets both the regeneration
  // and the refresh of the two grids, and does not have to know this form's methods.
  RegeneraTributacao().Registra([](TF_Nota_Entrada_Detalhe_Novo& e) { e.b_gera_tributacao->Click(); });
}

namespace {
// The comma expression runs the registration during static initialisation, before any editor
// exists, and gives the constant its value. Removing this seemingly idle constant would leave the
// action unregistered.
const bool kRegeneraRegistrado = (TF_Nota_Entrada_Detalhe_Novo::RegistraRegeneraTributacao(), true);
}  // namespace

// ---- the operation nature ------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::Edit1Exit(TObject*) {
  // Checks the typed nature, shows its name and rereads the lines. Besides leaving the field, the
  // search button, the grids' refresh and the opening of the record call it. An empty text stops
  // right after "Processar" is disabled, leaving the label and the grid as they are; "0" also
  // disables the button but goes on to the lookup.
  const std::string texto = platform::Trim(Edit1->Text());
  b_gera_tributacao->SetEnabled(!texto.empty() && texto != "0");
  if (texto.empty()) return;
  // Text that is not a number raises a conversion error here, before the query and before the grid
  // is touched.
  const double codigo = platform::StrToFloat(texto);
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1754*/ TIPO_NATUREZA, NOME ");
  q->SQL.Add("  FROM TALVO_MAT.NATUREZA_OPERACAO");
  q->SQL.Add(" WHERE CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO");
  q->ParamByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(codigo);
  q->Open();
  // A refusal: its message, the divergence noted, the focus back and a silent abort when
  // Edit1 can take it; false when it cannot (the caller goes on without the checks left).
  auto recusa = [&](const char* texto, bool mostraAba) {
    MessageDlg(texto, TMsgDlgType::mtError, mbOK);
    encontrouDivergencia = true;
    if (mostraAba) PageControl1->SetActivePage(TabSheetImpostos);
    if (Edit1->CanFocus()) {
      Edit1->SetFocus();
      platform::Abort();
    }
  };
  // With no row found there is no name to show, so Label32 keeps its text if the method goes on
  // after the refusal.
  bool mostraNome = true;
  if (q->IsEmpty()) {
    recusa("CFOP inexistente !", false);
    mostraNome = false;
  } else if (nota.FieldByName("EH_FRETE").AsInteger() == 0 &&
             core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA").AsString() != "5860") {
    // Nature type expected from the two states. With the company in SP, a party in SP needs "DE",
    // a party in "EX" needs "EI" and a party in RJ needs "FE". Freight invoices and the company
    // country 5860 skip these checks.
    const std::string tipo = q->FieldByName("TIPO_NATUREZA").AsString();
    const std::string ufEmpresa = nota.FieldByName("UF_EMPRESA").AsString();
    const std::string ufParte = nota.FieldByName("UF_CLIENTE_FORNECEDOR").AsString();
    // Three checks in order; one refused without the focus skips the others.
    const struct {
      bool falha;
      const char* texto;
      bool mostraAba;
    } checagens[] = {
        {ufEmpresa == ufParte && tipo != "DE", "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!", false},
        {ufParte == "EX" && tipo != "EI", "Não pode utilizar esta CFOP, pois não é Exportação/Importação !", false},
        {ufEmpresa != ufParte && tipo != "FE" && ufParte != "EX",
         "Não pode utilizar esta CFOP, pois não é Fora do Estado!", true},
    };
    // A worked case: company SP, party "EX", nature type "FE". The first row passes because the
    // states differ, the second fails because the type is not "EI", and the third excludes "EX"
    // anyway. The break is reached when Edit1 could not take the focus; otherwise recusa has
    // already left by Abort.
    for (const auto& c : checagens)
      if (c.falha) {
        recusa(c.texto, c.mostraAba);
        break;
      }
  }
  if (mostraNome) Label32->SetCaption(q->FieldByName("NOME").AsString());
  // Reached after an accepted nature, and also after a refusal that could not take the focus.
  // Reopening moves the grid to its first line.
  abreGrid(*Q_Grid_Tributacao, nota);
}

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton1Click(TObject*) {
  if (Edit1->CanFocus()) Edit1->SetFocus();
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Offers the natures that the checks in Edit1Exit accept, by the same comparison of states. A
  // freight invoice leaves the filter empty and sees every nature whose OPERACAO is 'E'. The text
  // joined into the SQL is one of three literals, not user input.
  std::string filtro;
  if (nota.FieldByName("EH_FRETE").AsInteger() != 1) {
    const std::string ufEmpresa = nota.FieldByName("UF_EMPRESA").AsString();
    const std::string ufParte = nota.FieldByName("UF_CLIENTE_FORNECEDOR").AsString();
    filtro = ufEmpresa == ufParte ? "DE" : ufParte == "EX" ? "EI" : "FE";
  }
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  const std::string sql =
      std::string("SELECT /*PRG #1754*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\"\n") +
      "  FROM TALVO_MAT.NATUREZA_OPERACAO\n WHERE OPERACAO = 'E'" +
      (filtro.empty() ? "" : " AND TIPO_NATUREZA = '" + filtro + "'") + "\n ORDER BY NOME";
  const Variant v = core::F_PesquisaGlobal5->Open(sql, 2, 1, 1, core::pgStyle::pgWordSearch, "");
  // An empty result means nothing was chosen, so the nature already typed stays.
  if (v.IsClear()) return;
  Edit1->SetText(v.AsString());
  // Setting the text does not fire OnExit, so the checks, the name and the grid refresh are asked
  // for explicitly.
  Edit1Exit(Edit1);
}

void TF_Nota_Entrada_Detalhe_Novo::Edit1KeyDown(TObject*, WORD& Key, TShiftState) {
  // The shortcut follows the button's state, so the search cannot be opened by key while the
  // button is disabled.
  if (Key == VK_F3 && SpeedButton1->Enabled()) SpeedButton1->Click();
}

// ---- the lines ---------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_gera_tributacaoClick(TObject* Sender) {
  // The generation replaces rows directly in the database, behind the datasets, so the grids have
  // to be reread after it. If it raises, the refresh is skipped and the grids keep what they
  // showed.
  GeraTributacaoAutomatica();
  AtualizaGridsTributacao(Sender);
}

namespace {

template <class T>
T& subForm(TCustomForm* f, const char* oQue) {
  // A null global and a form of another class both end as a null pointer here. The dereference
  // below relies on Indisponivel not returning.
  auto* e = dynamic_cast<T*>(f);
  if (!e) core::Indisponivel(oQue);
  return *e;
}

constexpr const char* kLinhas = "Os impostos da nota";
constexpr const char* kOutros = "Os outros impostos";

}  // namespace

void TF_Nota_Entrada_Detalhe_Novo::b_adiciona_tributacaoClick(TObject*) {
  // The button state is tested in the handler itself, so a call that does not come from a mouse
  // click obeys it too.
  if (!b_adiciona_tributacao->Enabled()) return;
  auto& sub = subForm<TF_Nota_Entrada_Detalhe_Tributacao_Novo>(F_Nota_Entrada_Detalhe_Tributacao_Novo, kLinhas);
  // The nature is required because Q_Grid_TributacaoBeforePost converts this same text to store it
  // in the line, and an empty text would raise there, after the user had filled in the form.
  if (platform::Trim(Edit1->Text()).empty()) {
    MessageDlg("Informe a Natureza de Operação!", TMsgDlgType::mtError, mbOK);
    if (Edit1->CanFocus()) Edit1->SetFocus();
    platform::Abort();
  }
  // The header comes before the line, because the new row takes its SEQUENCIAL_NOTA_ENTRADA from
  // chaveNota().
  gravaCabecalho(true);
  // The sub-form works on this dataset, so it must be open before the new record is started. A
  // grid already open is not reread.
  if (!Q_Grid_Tributacao->Active()) abreGrid(*Q_Grid_Tributacao, *m_lista->Q_Nota_Entrada);
  sub.rtipoimposto->SetEnabled(true);
  sub.PnlTributacao->SetVisible(true);
  sub.NovoRegistro(*Q_Grid_Tributacao);
  PageControl1Change(this);
}

void TF_Nota_Entrada_Detalhe_Novo::b_exclui_tributacaoClick(TObject*) {
  if (!b_exclui_tributacao->Enabled() || NO_Delete) return;
  auto& sub = subForm<TF_Nota_Entrada_Detalhe_Tributacao_Novo>(F_Nota_Entrada_Detalhe_Tributacao_Novo, kLinhas);
  // The delete button can be enabled with no lines, since ds_grid_tributacaoDataChange leaves it
  // on when the items tab is hidden; this test covers that case with a warning.
  if (!Q_Grid_Tributacao->Active() || Q_Grid_Tributacao->IsEmpty()) {
    Application->MessageBox("Não existe Tributação gerada para ser removida!", kAdvertencia, MB_OK | MB_ICONWARNING);
    platform::Abort();
  }
  sub.ExcluiRegistro(*Q_Grid_Tributacao);
  // The parameters bound by abreGrid are kept across Close and Open, so the same invoice is
  // reread.
  Q_Grid_Tributacao->Close();
  Q_Grid_Tributacao->Open();
  PageControl1Change(this);
}

void TF_Nota_Entrada_Detalhe_Novo::view_TributacaoCellClick(TObject*) {
  TQuery& g = *Q_Grid_Tributacao;
  if (!g.Active() || g.IsEmpty()) return;
  const std::string codigo = g.FieldByName("CODIGO_NATUREZA_OPERACAO").AsString();
  if (codigo.empty()) return;
  // Compared as numbers, so spaces or leading zeros in the text do not count as a difference. An
  // empty text counts as 0 and an unreadable one as -1. With 1102 in the row, "1102" returns at
  // the next test, while "abc" gives -1 and is replaced.
  double atual = 0;
  const std::string texto = platform::Trim(Edit1->Text());
  if (!texto.empty() && !platform::TryStrToFloat(texto, atual)) atual = -1;
  if (g.FieldByName("CODIGO_NATUREZA_OPERACAO").AsFloat() == atual) return;
  // Only the code and its name are copied. Calling Edit1Exit here would reopen the very grid whose
  // focus change is being handled and send it back to the first line.
  Edit1->SetText(codigo);
  Label32->SetCaption(core::BuscaValorCampo("TALVO_MAT.NATUREZA_OPERACAO", "NOME", "CODIGO_NATUREZA_OPERACAO", "",
                                            Variant(codigo))
                          .AsString());
}

void TF_Nota_Entrada_Detalhe_Novo::ds_grid_tributacaoDataChange(TObject*) {
  TQuery& g = *Q_Grid_Tributacao;
  const bool linhas = g.Active() && !g.IsEmpty();
  // The button and its two menu entries change together, and NO_Delete overrides whatever the row
  // would allow.
  auto exclui = [&](bool on) {
    on = on && !NO_Delete;
    b_exclui_tributacao->SetEnabled(on);
    MenuItem3->Enabled = on;
    MenuItem11->Enabled = on;
  };
  // With the items tab visible, the generated lines come from the items, so just a line entered by
  // hand can be deleted. With no lines the test stops at linhas and does not read ORIGEM.
  if (TabSheetItens->TabVisible()) {
    exclui(linhas && !gerada(g));
    return;
  }
  // Without the items tab the origin does not matter and the delete is offered for any line,
  // subject to NO_Delete.
  exclui(true);
  if (!linhas) {
    MenuItem1->Enabled = MenuItem9->Enabled = true;
    b_adiciona_tributacao->SetEnabled(true);
  }
}

// Set at each opening, so the reopen in b_exclui_tributacaoClick, which does not pass through
// abreGrid, gets the rate masks as well.
void TF_Nota_Entrada_Detalhe_Novo::Q_Grid_TributacaoAfterOpen(TDataSet& ds) {
  formato(ds, "ALIQUOTA_ICMS_CORRESP", kAliquota);
  formato(ds, "ALIQUOTA", kAliquota);
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Grid_TributacaoAfterInsert(TDataSet& ds) {
  // The key is taken when the row is inserted, not when it is saved, so a cancelled line uses up a
  // number and leaves a gap.
  ds.FieldByName("SEQUENCIAL_TRIBUTACAO_ENTRADA").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_TRIBUTACAO_ENTRADA"));
  ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  // The amounts start at 0 instead of null because UpdateSQL1 writes them as they are, without the
  // NVL that the other taxes' SQL has.
  for (const char* c : {"IMPOSTO_CREDITADO", "ALIQUOTA", "BASE_CALCULO", "REDUCAO_BASE_ICMS", "IMPOSTO_CALCULADO"})
    ds.FieldByName(c).SetAsFloat(0);
  ds.FieldByName("ORIGEM").SetAsString("M");
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Grid_TributacaoBeforePost(TDataSet& ds) {
  // The nature of a line is whatever Edit1 holds at the time of the Post, also when an existing
  // line is changed. Text that is not a number raises here and the Post does not happen.
  const double cfop = platform::StrToFloat(platform::Trim(Edit1->Text()));
  ds.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(cfop);
  // The description here and the type's name below are filled so that the grid shows them at once,
  // before any reread; the update SQL does not store them.
  ds.FieldByName("DESCRICAO_NATUREZA_OPERACAO").SetAsString(Label32->Caption());
  static const char* const kTipos[] = {"Tributado", "Isentas", "Outras", "Diferença"};
  const int tipo = ds.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsInteger();
  // Types count from 1 and the array from 0, so type 3 reads kTipos[2], "Outras". Type 5, which
  // the grid also lists, has no name here and keeps the text the field already has.
  if (tipo >= 1 && tipo <= 4) ds.FieldByName("TRIBUTACAO").SetAsString(kTipos[tipo - 1]);
  // The standard note is looked up for a new line whose note is null. A note typed by the user, or
  // one on an existing line, is left alone.
  if (ds.State() == TDataSetState::dsInsert && ds.FieldByName("OBSERVACOES").IsNull())
    ds.FieldByName("OBSERVACOES")
        .SetValue(Observacao_Imposto(cfop, ds.FieldByName("CODIGO_TIPO_IMPOSTO").AsFloat(), tipo,
                                     m_lista->Q_Nota_Entrada->FieldByName("CODIGO_EMPRESA").AsFloat()));
}

// ---- the other taxes -------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_add_tributacaoClick(TObject*) {
  if (!b_add_tributacao->Enabled()) return;
  auto& sub = subForm<TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo>(F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo,
                                                                     kOutros);
  gravaCabecalho(true);
  sub.NovoRegistro(*Q_Outra_Tributacao);
}

namespace {

/// Other-tax rows the user may change: those entered by hand; delete also only while the invoice is open.
bool outraAlteravel(const TQuery& q) { return q.Active() && !q.IsEmpty() && !gerada(q); }
// Stricter than the change: a line entered by hand on an invoice in situation "C" or "F" can still
// be modified but not deleted.
bool outraExcluivel(const TQuery& q, const std::string& sit, bool noDelete) {
  return outraAlteravel(q) && sit != "C" && sit != "F" && !noDelete;
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Novo::b_modifica_tributacaoClick(TObject*) {
  // The row decides too: the screen state may have enabled the button for any row.
  if (!b_modifica_tributacao->Enabled() || !outraAlteravel(*Q_Outra_Tributacao)) return;
  auto& sub = subForm<TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo>(F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo,
                                                                     kOutros);
  // Saving the line regenerates the automatic ones, and GeraTributacaoAutomatica picks the invoice
  // by this flag. Cleared, the regeneration goes to the invoice on screen and not to the last one
  // imported.
  NotaImportadaXML = false;
  sub.AlteraRegistro(*Q_Outra_Tributacao);
}

void TF_Nota_Entrada_Detalhe_Novo::b_del_tributacaoClick(TObject*) {
  // Button state and row are both tested again, since the situation or the focused row may no
  // longer be those for which the button was enabled.
  if (!b_del_tributacao->Enabled() || !outraExcluivel(*Q_Outra_Tributacao, situacao(), NO_Delete)) return;
  subForm<TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo>(F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo, kOutros)
      .ExcluiRegistro(*Q_Outra_Tributacao);
}

// Calls the handler directly and not through the button, so the tests inside it are what keep a
// double click on a generated line from opening the sub-form.
void TF_Nota_Entrada_Detalhe_Novo::view_OutrosImpostosDblClick(TObject* Sender) { b_modifica_tributacaoClick(Sender); }

void TF_Nota_Entrada_Detalhe_Novo::Q_Outra_TributacaoAfterOpen(TDataSet& ds) {
  formato(ds, "ALIQUOTA", "##,###,##0.0000");
  formato(ds, "IMPOSTO_CREDITADO", kValor);
  for (const char* c : {"BASE_CALCULO", "ALIQUOTA", "IMPOSTO_CREDITADO"})
    if (platform::db::TField* f = ds.FindField(c)) f->EditMask.clear();
  // The explicit call also covers an invoice with no other taxes: outraAlteravel is false for the
  // empty dataset, and both buttons and their menu entries go off.
  Q_Outra_TributacaoAfterScroll(ds);
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Outra_TributacaoAfterInsert(TDataSet& ds) {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1754*/ TALVO_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL SEQUENCIAL FROM DUAL ");
  q->Open();
  ds.FieldByName("SEQUENCIAL_TRIBUTACAO_ENTRADA").SetValue(q->FieldByName("SEQUENCIAL").Value());
  ds.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  // Type 1 is the one kOutraTributacao selects and the one the insert SQL writes as a literal, so
  // a row with another type would not come back after a reread.
  ds.FieldByName("CODIGO_TIPO_TRIBUTACAO").SetAsFloat(1);
  const std::string cfop = platform::Trim(Edit1->Text());
  // Unlike the lines of the first grid, an other tax may be entered without a nature; the column
  // then stays null.
  if (!cfop.empty()) ds.FieldByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(platform::StrToFloat(cfop));
  // Default for a new line; Q_Outra_TributacaoBeforePost sets it to 0 when the chosen kind is
  // withheld at source.
  ds.FieldByName("DESTACADO").SetAsFloat(1);
  ds.FieldByName("LIBERADO_IMPOSTO_CREDITADO").SetAsFloat(0);
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Outra_TributacaoBeforePost(TDataSet& ds) {
  // The sub-form is needed for its controls: a refusal puts the focus on the field at fault.
  // Leaving by Abort inside BeforePost cancels the Post, so the row stays in editing with what the
  // user typed.
  auto& sub = subForm<TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo>(F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo,
                                                                     kOutros);
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto foca = [](TWinControl* c) {
    if (c->CanFocus()) c->SetFocus();
  };
  // 1: the kind, for entries in the company's country and the invoice's category
  const outra_tributacao::TTipoImposto tipo = outra_tributacao::LeTipoImposto(
      ds.FieldByName("CODIGO_TIPO_IMPOSTO").Value(), nota, outra_tributacao::Exclusoes::Gravacao);
  if (!tipo.encontrado || !tipo.permitidoNaCategoria) {
    // One message serves two cases: a kind that was not found and a kind the invoice's category
    // does not admit.
    MessageDlg("Tipo imposto inválido !", TMsgDlgType::mtError, mbOK);
    foca(sub.DBEdit4);
    platform::Abort();
  }
  // 2
  if (tipo.retencaoFonte == 1) ds.FieldByName("DESTACADO").SetAsFloat(0);
  // 3: the withholding code
  const std::string codigo = platform::Trim(ds.FieldByName("CODIGO_RETENCAO").AsString());
  // The code is demanded while its panel is visible, so that the user is not asked for a field
  // that is not on screen.
  if (sub.PanelCodigoRetencao->Visible() && codigo.empty())
    Recusa("Atenção! É obrigatório informar o Código de Retenção. Por favor verifique.", TMsgDlgType::mtWarning);
  // The table stores the internal id, not the code typed. Clearing the id with an empty code keeps
  // a changed line from holding on to the id of its previous code.
  if (codigo.empty()) {
    ds.FieldByName("ID_TIPO_RETENCAO_IRRF").Clear();
  } else {
    // The code is resolved together with the tax kind, so a code that exists but is not allowed
    // for this kind comes back with no id and is refused.
    const Variant id = outra_tributacao::RetencaoPermitida(ds.FieldByName("CODIGO_TIPO_IMPOSTO").Value(),
                                                           ds.FieldByName("CODIGO_RETENCAO").Value())
                         .id;
    if (id.IsClear()) Recusa(outra_tributacao::kRetencaoNaoPermitida, TMsgDlgType::mtWarning);
    ds.FieldByName("ID_TIPO_RETENCAO_IRRF").SetValue(id);
  }
  // 4: the base against the invoice's total
  const double base = ArredondaCasas(2, ds.FieldByName("BASE_CALCULO").AsFloat());
  const double total = ArredondaCasas(2, nota.FieldByName("VALOR_TOTAL").AsFloat());
  if (tipo.baseCalculoCumulativa == 0 && base > total) {
    MessageDlg("ATENÇÃO: a base de cálculo informada (" + platform::FormatFloat("#.00########", base) +
                   ") está maior que o total da nota (" + platform::FormatFloat("#.00########", total) + ")",
               TMsgDlgType::mtWarning, mbOK);
    foca(sub.DBEdit1);
    platform::Abort();
  }
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Outra_TributacaoAfterPost(TDataSet&) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const Variant custo = core::BuscaConfiguracao("DATA_SISTEMA_CUSTO_NE");
  const Variant entrada = nota.FieldByName("DATA_ENTRADA").Value();
  // The entry date is locked when the cost system's date is later than it. Cost date on the 10th
  // and entry on the 9th disables the field; equal values leave it enabled, and so does either one
  // being null.
  DBDateEdit1->SetEnabled(!(!custo.IsClear() && !entrada.IsClear() && custo.AsDateTime() > entrada.AsDateTime()));
  // The regeneration runs once the line is applied, in the sub-form's save (its OnCommit).
}

void TF_Nota_Entrada_Detalhe_Novo::Q_Outra_TributacaoAfterScroll(TDataSet& ds) {
  // The cast holds because this handler is attached to Q_Outra_Tributacao alone, and
  // Q_Outra_TributacaoAfterOpen passes on that same dataset.
  TQuery& q = static_cast<TQuery&>(ds);
  b_modifica_tributacao->SetEnabled(outraAlteravel(q));
  b_del_tributacao->SetEnabled(outraExcluivel(q, situacao(), NO_Delete));
  // The menu entries copy the state just given to the buttons, so the two ways of reaching an
  // action cannot differ.
  Modifica7->Enabled = b_modifica_tributacao->Enabled();
  Exclui7->Enabled = b_del_tributacao->Enabled();
}

// ---- both grids ------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::AtualizaGridsTributacao(TObject* Sender) {
  // Without a nature neither grid is reread. Both are opened before Edit1Exit is called, so a
  // refusal that aborts there still leaves them up to date.
  if (platform::Trim(Edit1->Text()).empty()) return;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  abreGrid(*Q_Grid_Tributacao, nota);  // 1, 3
  abreOutra(*Q_Outra_Tributacao, nota);  // 2
  const std::string texto = Edit1->Text();
  b_gera_tributacao->SetEnabled(texto != "0" && !texto.empty());
  if (!Q_Grid_Tributacao->IsEmpty()) {
    // The nature of the first line replaces the one typed, because the regeneration may have
    // brought lines with another nature; Edit1Exit then checks it and shows its name.
    Edit1->SetText(Q_Grid_Tributacao->FieldByName("CODIGO_NATUREZA_OPERACAO").AsString());
    Edit1Exit(Sender);
  }
  // Covers the empty grid as well, where the typed nature is the one to check. The text is read
  // again because the line's nature, possibly empty, may have replaced it above.
  if (!platform::Trim(Edit1->Text()).empty()) Edit1Exit(Sender);
}

// ---- shared with the items -----------------------------------------------------------------------------

Variant TF_Nota_Entrada_Detalhe_Novo::Observacao_Imposto(double CFOP, double Tipo_Imposto, double Tipo_Tributacao,
                                                         double Codigo_empresa) {
  // Finds the standard note for a nature, tax kind, taxation type and company. Without a match it
  // returns an empty string, not a null Variant, so a caller that stores it need not test it.
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1754*/ OBSERVACAO FROM TALVO_MAT.OBSERVACAO_IMPOSTO");
  q->SQL.Add("WHERE SEQUENCIAL_NATUREZA_OPERACAO = :SEQUENCIAL_NATUREZA_OPERACAO");
  q->SQL.Add("AND CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO");
  q->SQL.Add("AND CODIGO_TIPO_TRIBUTACAO = :CODIGO_TIPO_TRIBUTACAO");
  // A row without a company matches any company. With one general row and one for company 3, a
  // call for 3 finds both and the ordering puts its own first, while a call for 5 finds just the
  // general one.
  q->SQL.Add("AND NVL(CODIGO_EMPRESA,:CODIGO_EMPRESA) = :CODIGO_EMPRESA");
  // The company's own row before the one for every company, so "the first" is always the same.
  q->SQL.Add("ORDER BY NVL2(CODIGO_EMPRESA, 0, 1)");
  q->ParamByName("SEQUENCIAL_NATUREZA_OPERACAO").SetAsFloat(CFOP);
  q->ParamByName("CODIGO_TIPO_IMPOSTO").SetAsFloat(Tipo_Imposto);
  q->ParamByName("CODIGO_TIPO_TRIBUTACAO").SetAsFloat(Tipo_Tributacao);
  q->ParamByName("CODIGO_EMPRESA").SetAsFloat(Codigo_empresa);
  q->Open();
  return Variant(q->IsEmpty() ? std::string() : q->FieldByName("OBSERVACAO").AsString());
}

// Scales, rounds to an integer and scales back. With two places, 0.125 becomes 12.5, then 12, and
// gives 0.12, while 0.375 becomes 37.5, then 38, and gives 0.38.
double TF_Nota_Entrada_Detalhe_Novo::ArredondaCasas(int Casas, double Valor) {
  // nearbyint under the default rounding mode: halves go to the even neighbour.
  if (Casas == 4) return std::nearbyint(Valor * 10000.0) / 10000.0;
  if (Casas == 2) return std::nearbyint(Valor * 100.0) / 100.0;
  // Any number of places other than 2 and 4 returns the value unrounded.
  return Valor;
}

void TF_Nota_Entrada_Detalhe_Novo::PesoNota() {
  auto q = core::NovaQuery();
  // Net weight is the quantity for items in KG, boxes (or the quantity, without boxes) times the
  // product's net weight when APURACAO_QUANTIDADE_EXPEDIDA is 0, and the quantity otherwise. TARA
  // is added once per item row. Ten boxes of 2 give 20 net; with 4 packages of 0.1, packaging of
  // 0.5 and outer packaging of 0.3, the gross is 21.2. A product without packaging still counts
  // through the outer join, and an invoice without items gives 0 for both.
  q->SQL.SetText(
      "SELECT /*PRG #1754*/ NVL(SUM(LIQUIDO), 0) PESO_LIQUIDO, NVL(SUM(LIQUIDO + TARA), 0) PESO_BRUTO\n"
      "  FROM (SELECT CASE WHEN I.CODIGO_UNIDADE_MEDIDA = 'KG' THEN I.QUANTIDADE\n"
      "                    WHEN P.APURACAO_QUANTIDADE_EXPEDIDA = 0\n"
      "                      THEN NVL(I.QUANTIDADE_CAIXA, I.QUANTIDADE) * P.PESO_LIQUIDO\n"
      "                    ELSE I.QUANTIDADE END LIQUIDO,\n"
      "               NVL(P.QUANTIDADE_EMBALAGEM, 1) * NVL(P.EMBALAGEM_INDIVIDUAL, 0) + NVL(E.PESO, 0)\n"
      "                 + NVL(P.EMBALAGEM_COLETIVA, 0) TARA\n"
      "          FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_VEN.PRODUTO P, TALVO_VEN.EMBALAGEM E\n"
      "         WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "           AND P.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
      "           AND E.CODIGO_EMBALAGEM(+) = P.CODIGO_EMBALAGEM)");
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  q->Open();
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Field values can be assigned only in an edit state. The weights stay in the open record, and
  // posting it is left to the caller.
  if (!nota.Editing()) nota.Edit();
  nota.FieldByName("PESO_LIQUIDO").SetValue(q->FieldByName("PESO_LIQUIDO").Value());
  nota.FieldByName("PESO_BRUTO").SetValue(q->FieldByName("PESO_BRUTO").Value());
}

// ---- the show and the tab ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::AbreTributacao() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // 5, 7
  abreGrid(*Q_Grid_Tributacao, nota);
  // The first line supplies the nature, and an invoice without lines empties Edit1 so that the
  // previous record's nature does not linger. Its checks do not run here; ValidaNaturezaAbertura
  // does them from this text.
  if (!Q_Grid_Tributacao->IsEmpty())
    Edit1->SetText(Q_Grid_Tributacao->FieldByName("CODIGO_NATUREZA_OPERACAO").AsString());
  else
    Edit1->SetText("");
  // 8
  abreOutra(*Q_Outra_Tributacao, nota);
  // Called directly so that the buttons match the final state of the grid, with or without lines.
  ds_grid_tributacaoDataChange(this);
}

void TF_Nota_Entrada_Detalhe_Novo::ValidaNaturezaAbertura() {
  // The nature is checked on opening when the record is in editing and Edit1 can take the focus.
  // With the focus available a refusal ends in Abort, which the catch below absorbs; other errors,
  // such as text that is not a number, still reach the caller.
  const bool edicao = m_lista->Q_Nota_Entrada->State() == TDataSetState::dsEdit;
  if (!platform::Trim(Edit1->Text()).empty() && edicao && Edit1->CanFocus()) {
    // A refused nature is noted (encontrouDivergencia) and the rest of the show still runs.
    try {
      Edit1Exit(Edit1);
    } catch (const platform::EAbort&) {
    }
    return;
  }
  // Reached when nothing was checked, so that the name of the previous invoice's nature does not
  // stay beside this one.
  Label32->SetCaption("");
}

void TF_Nota_Entrada_Detalhe_Novo::MostraAbaTributacao(TTabSheet* aba) {
  TQuery& g = *Q_Grid_Tributacao;
  const bool linhas = g.Active() && !g.IsEmpty();
  // 9
  if (TabSheetItens->TabVisible()) {
    if (linhas) {
      // The same rule as in ds_grid_tributacaoDataChange, applied again when the tab is shown; a
      // change to one has to be made in the other.
      const bool on = !gerada(g) && !NO_Delete;
      b_exclui_tributacao->SetEnabled(on);
      MenuItem11->Enabled = on;
      MenuItem3->Enabled = on;
    }
  } else if (linhas) {
    b_exclui_tributacao->SetEnabled(!NO_Delete);
    MenuItem11->Enabled = MenuItem3->Enabled = !NO_Delete;
    // The items of an invoice without the items tab come from its delivered orders.
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    // Runs whenever a tab is shown while the invoice has tax lines and no items tab, not just the
    // first time. An exception skips the Commit and also the reread of the other taxes below.
    auto b = core::NovaQuery();
    b->SQL.Add("BEGIN");
    b->SQL.Add("  talvo_mat.pkg_item_entrada.gera_item_entrada(:sequencial_nota);");
    b->SQL.Add("END;");
    b->ParamByName("sequencial_nota").SetAsFloat(chaveNota());
    b->ExecSQL();
    tx.Commit();
  } else {
    // With no lines both additions and deletions are offered, the latter subject to NO_Delete; a
    // delete then ends in the warning of b_exclui_tributacaoClick.
    MenuItem9->Enabled = MenuItem1->Enabled = true;
    MenuItem11->Enabled = MenuItem3->Enabled = !NO_Delete;
    b_adiciona_tributacao->SetEnabled(true);
    b_exclui_tributacao->SetEnabled(!NO_Delete);
  }
  // 11
  if (aba == TabSheetImpostos) {
    // Rereads with the parameters last bound by abreOutra, so that must have run for this invoice
    // first. The reopening fires Q_Outra_TributacaoAfterOpen, which sets the masks and the buttons
    // again.
    Q_Outra_Tributacao->Close();
    Q_Outra_Tributacao->Open();
  }
}

}  // namespace entry_invoice
