// U_Banco_Detalhe.cpp - the bank editor: its controls on the list's row and
// on its three tab datasets, the show (tab grids reopened, identity locked
// for a homologated bank), the code and ISPB rules, a new bank's defaults,
// the products tab and the cheque buttons. The barcode-type and statement
// tabs are in U_Banco_Detalhe_Abas.cpp.
//
// Keys and codes reach every statement as bound parameters.
#include "banking/cadastro/U_Banco_Detalhe.h"

#include "banking/cadastro/Controles.h"
#include "banking/cadastro/U_Banco.h"
#include "banking/cadastro/U_Banco_Detalhe_Extrato_Bancario.h"
#include "banking/cadastro/U_Detalhe_Banco_Cheque.h"
#include "banking/cadastro/U_TipoCodBar.h"
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

namespace banking {

using namespace platform::vcl;
using cadastro::CriaControle;
using cadastro::CriaBotao;
using cadastro::CampoDe;
using cadastro::CriaRotulo;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// Binds one tab query to its SELECT and to the three statements that write its rows back. With
// cached updates on, a Post or Delete only changes the local cache; the database is touched when
// ApplyUpdates runs the insert, update or delete statement that matches each changed row. In those
// statements a parameter named :OLD_x carries the value the field had before the change, which is
// how a row is still found if its key was edited.
void prepara(TQuery& q, const char* nome, const std::string& sql, platform::db::TUpdateSQL& upd,
             const std::string& ins, const std::string& mod, const std::string& del) {
  q.Name = nome;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(sql);
  upd.InsertSQL.SetText(ins);
  upd.ModifySQL.SetText(mod);
  upd.DeleteSQL.SetText(del);
  q.UpdateObject = &upd;
  q.SetCachedUpdates(true);
}

// Builds a menu item owned by the form and appends it to the given popup, so the order of the
// calls is the order on the menu. The click is not set here: ligaItem joins the item to its button
// afterwards.
TMenuItem* item(TComponent* owner, TPopupMenu& menu, const char* nome, const char* caption, const char* atalho) {
  auto* i = new TMenuItem(owner);
  i->SetName(nome);
  i->Caption = caption;
  i->ShortCut = TextToShortCut(atalho);
  menu.Items().Add(i);
  return i;
}

/// A menu item clicks its button only when the button may be used.
void ligaItem(TMenuItem* i, TSpeedButton* b) {
  // The button pointer is copied into the handler, so the button must exist before this call and
  // live as long as the menu. The enabled state is read at each click, not when the two are
  // joined, so disabling a button later also stops its menu item and shortcut.
  i->OnClick = [b](TObject*) {
    if (b->Enabled()) b->Click();
  };
}

}  // namespace

// Holds the datasets behind the three tabs that have their own tables. The public Q_, UPD_ and DS_
// pointers of the form point into this object and own nothing. The queries are declared before the
// data sources because the sources are built with the addresses of the queries, and members are
// initialised in order of declaration.
struct TF_Banco_Detalhe::Impl {
  TQuery tipo, hist, prod;
  platform::db::TUpdateSQL updTipo, updHist, updProd;
  platform::db::TDataSource dsTipo{&tipo}, dsHist{&hist}, dsProd{&prod};
};

// ---- construction -----------------------------------------------------------------------------------

TF_Banco_Detalhe::TF_Banco_Detalhe(TComponent* owner, TF_Banco& lista)
    : TF_DetailGrid2(owner), d(std::make_unique<Impl>()), m_lista(lista) {
  SetName("F_Banco_Detalhe");
  SetCaption("Detalhes do Banco");
  SetBounds(0, 0, 760, 520);
  // Header, payment and cheque controls all bind to the list's data source, so typing here changes
  // the list's current row directly and there is no copy to hand back. The list must therefore
  // have created DS_Banco and Q_Banco before it constructs this editor.
  platform::db::TDataSource* ds = lista.DS_Banco;

  DBEdit1 = CampoDe<TDBEdit>(this, this, "DBEdit1", ds, "CODIGO_BANCO", 8, 60, 60);
  CriaRotulo(this, this, "Label1", "Banco", 8, 44, DBEdit1);
  DBEdit2 = CampoDe<TDBEdit>(this, this, "DBEdit2", ds, "NOME", 76, 60, 300);
  CriaRotulo(this, this, "Label2", "Nome", 76, 44, DBEdit2);
  DBEdit3 = CampoDe<TDBEdit>(this, this, "DBEdit3", ds, "HOME_PAGE", 384, 60, 200);
  CriaRotulo(this, this, "Label3", "Página Web", 384, 44, DBEdit3);
  DBCheckBox1 = CampoDe<TDBCheckBox>(this, this, "DBCheckBox1", ds, "BANCO_CORRESPONDENTE", 592, 60, 150);
  DBCheckBox1->SetCaption("Banco Correspondente");
  // These strings are what the box writes to and recognises in BANCO_CORRESPONDENTE. They agree
  // with the 0 that Q_BancoAfterInsert stores, so a new bank starts unchecked.
  DBCheckBox1->ValueChecked = "1";
  DBCheckBox1->ValueUnchecked = "0";

  PageControl1 = CriaControle<TPageControl>(this, this, "PageControl1", 0, 90, 720, 430);
  auto aba = [&](const char* nome, const char* caption) { return core::CriaAba(this, PageControl1, nome, caption); };
  TabSheet1 = aba("TabSheet1", "Pagamento Eletrônico");
  TabSheet2 = aba("TabSheet2", "Cheque");
  TabSheet3 = aba("TabSheet3", "Tipos de Códigos de Barra");
  TabSheet4 = aba("TabSheet4", "Extrato Bancário");
  TabSheet5 = aba("TabSheet5", "Produtos Financeiros");
  PageControl1->SetActivePage(TabSheet1);

  // "Pagamento Eletrônico"
  auto campo = [&](TWinControl* p, const char* nome, const char* field, const char* rotulo, const char* nomeRotulo,
                   int x, int y, int w) {
    // The label goes at y and the edit 16 pixels below it: the call with y = 8 puts Label4 at 8
    // and DBEdit4 at 24, level with the layout combo. Labels of edits narrower than 120 get 160
    // pixels, because their captions are longer than the box; DBEdit6 is 60 wide at x = 180, its
    // label reaches 340, and the next column starts at 350.
    auto* e = CampoDe<TDBEdit>(this, p, nome, ds, field, x, y + 16, w);
    CriaRotulo(this, p, nomeRotulo, rotulo, x, y, e, w < 120 ? 160 : w);
    return e;
  };
  DBEdit4 = campo(TabSheet1, "DBEdit4", "REMESSA_PAGAMENTO_ELETRONICO", "Gera Remessa", "Label4", 8, 8, 300);
  DBEdit4->SetCharCase(TEditCharCase::ecLowerCase);
  DBEdit5 = campo(TabSheet1, "DBEdit5", "RETORNO_PAGAMENTO_ELETRONICO", "Processa Retorno", "Label5", 8, 48, 300);
  DBEdit5->SetCharCase(TEditCharCase::ecLowerCase);
  DBComboBox1 = CampoDe<TDBComboBox>(this, TabSheet1, "DBComboBox1", ds, "LEIAUTE_PAGFOR", 320, 24, 120);
  // A drop-down list accepts only its own items, so the default "CNAB 240" written by
  // Q_BancoAfterInsert has to be spelled exactly like an entry added below.
  DBComboBox1->Style = TComboBoxStyle::csDropDownList;
  for (const char* l : {"CNAB 240", "CNAB 320", "CNAB 400", "CNAB 500", "CNAB 600"}) DBComboBox1->Items().Add(l);
  CriaRotulo(this, TabSheet1, "Label6", "Leiaute", 320, 8, DBComboBox1);
  edtCodigoISPB = campo(TabSheet1, "edtCodigoISPB", "CODIGO_ISPB", "Codigo ISPB", "Label7", 8, 88, 100);
  DBEdit6 = campo(TabSheet1, "DBEdit6", "VERSAO_LEIAUTE_ARQUIVO_PAGFOR", "Versão Layout Arquivo", "Label8", 180, 88,
                  60);
  DBEdit6->MaxLength = 3;
  DBEdit6->SetCharCase(TEditCharCase::ecLowerCase);
  DBEdit7 = campo(TabSheet1, "DBEdit7", "DENSIDADE_GRAVACAO_PAGFOR", "Densidade Gravação Remessa", "Label9", 350,
                  88, 60);
  DBEdit7->MaxLength = 5;
  DBEdit7->SetCharCase(TEditCharCase::ecLowerCase);
  DBEdit8 = campo(TabSheet1, "DBEdit8", "NUMERO_INICIAL_REMESSA_PAGFOR", "Número Inícial Remessa", "Label10", 520,
                  88, 60);
  DBEdit8->MaxLength = 5;
  DBEdit8->SetCharCase(TEditCharCase::ecUpperCase);
  // The ISPB rule is held in three places: the key filter drops other characters, the change
  // handler limits the length, and Q_BancoBeforePost checks the whole text again. A change to the
  // rule has to be made in all of them.
  edtCodigoISPB->OnKeyPress = [this](TObject* s, char& k) { edtCodigoISPBKeyPress(s, k); };
  edtCodigoISPB->OnChange = [this](TObject* s) { edtCodigoISPBChange(s); };

  // "Cheque": the mock cheque
  b_valor = CriaBotao(this, TabSheet2, "b_valor", "&R$ 1.234,78", 540, 10, 140);
  CriaRotulo(this, TabSheet2, "Label11", "Pague por este cheque", 8, 44);
  b_extenso1 = CriaBotao(this, TabSheet2, "b_extenso1", "(&Hum mil, Duzentos e trinta e quatro reais e Setenta e ",
                         140, 40, 540);
  // The caption continues the amount in words begun on b_extenso1 and fills the rest of the line
  // with 81 asterisks, as on a written cheque. The joined string is a temporary that lives until
  // the end of this statement, so the pointer from c_str() is valid during the call but must not
  // be stored in a variable for later use.
  b_extenso2 = CriaBotao(this, TabSheet2, "b_extenso2", (std::string("&Oito Centavos)") + std::string(81, '*')).c_str(),
                         8, 70, 672);
  CriaRotulo(this, TabSheet2, "Label12", "Nominal a", 8, 104);
  b_nominal = CriaBotao(this, TabSheet2, "b_nominal", "No&me da Empresa", 90, 100, 300);
  b_cidade = CriaBotao(this, TabSheet2, "b_cidade", "C&idade, Dia de Mês ", 300, 134, 260);
  b_ano = CriaBotao(this, TabSheet2, "b_ano", "&Ano", 570, 134, 60);
  btVencimento = CriaBotao(this, TabSheet2, "btVencimento", "&Vencimento", 8, 134, 120);
  CriaRotulo(this, TabSheet2, "Label13", "Assinatura", 420, 190);
  auto chequeCampo = [&](const char* nome, const char* field, const char* rotulo, const char* nomeRotulo, int x) {
    // Reuses campo with y fixed at 230, so the four labels sit in one row at 230 and their edits
    // at 246.
    return campo(TabSheet2, nome, field, rotulo, nomeRotulo, x, 230, 80);
  };
  DBEdit9 = chequeCampo("DBEdit9", "QUANTIDADE_CHEQUES", "Quantidade Cheques", "Label14", 8);
  DBEdit10 = chequeCampo("DBEdit10", "QUANTIDADE_LINHAS", "Quantidade Linhas", "Label15", 180);
  DBEdit11 = chequeCampo("DBEdit11", "LARGURA", "Largura", "Label16", 350);
  DBEdit12 = chequeCampo("DBEdit12", "DIGITO_IMPRESSORA_CHEQUE", "Digito Impressora", "Label17", 520);
  b_valor->OnClick = [this](TObject* s) { b_valorClick(s); };
  b_extenso1->OnClick = [this](TObject* s) { b_extenso1Click(s); };
  b_extenso2->OnClick = [this](TObject* s) { b_extenso2Click(s); };
  b_nominal->OnClick = [this](TObject* s) { b_nominalClick(s); };
  b_cidade->OnClick = [this](TObject* s) { b_cidadeClick(s); };
  b_ano->OnClick = [this](TObject* s) { b_anoClick(s); };
  btVencimento->OnClick = [this](TObject* s) { btVencimentoClick(s); };

  // the tab datasets
  Q_TipoCodBar = &d->tipo;
  Q_HistConcBanco = &d->hist;
  Q_ProdutoFinanceiro = &d->prod;
  UPD_TipoCodBar = &d->updTipo;
  UPD_HistConcBanco = &d->updHist;
  UPD_ProdutoFinanceiro = &d->updProd;
  DS_TipoCodBar = &d->dsTipo;
  DS_HistConcBanco = &d->dsHist;
  DS_ProdutoFinanceiro = &d->dsProd;
  prepara(*Q_TipoCodBar, "Q_TipoCodBar",
          "SELECT t.* --PRG# 3467\n  FROM TALVO_FIN.TIPO_CODBAR t\n WHERE t.CODIGO_BANCO = :codigo_banco\n"
          " ORDER BY t.ID_TIPO_CODBAR",
          *UPD_TipoCodBar,
          "INSERT --PRG# 3467\n INTO TALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, "
          "CODIGO_BARRA_PADRAO)\nVALUES (:ID_TIPO_CODBAR, :CODIGO_BANCO, :DESCRICAO, :CODIGO_BARRA_PADRAO)",
          "UPDATE --PRG# 3467\n TALVO_FIN.TIPO_CODBAR SET ID_TIPO_CODBAR = :ID_TIPO_CODBAR, CODIGO_BANCO = "
          ":CODIGO_BANCO,\n       DESCRICAO = :DESCRICAO, CODIGO_BARRA_PADRAO = :CODIGO_BARRA_PADRAO\n"
          " WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR",
          "DELETE --PRG# 3467\n FROM TALVO_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR");
  // The column list of the insert, in the same order as the VALUES list below. A column added here
  // needs its parameter at the same position there, and an assignment in the update statement as
  // well.
  const char* colunasHist =
      "ID_HISTOR_CONCILIACAO_EXTRATO, CODIGO_BANCO, HISTORICO_CORRESPONDENTE, CODIGO_HISTORICO_BANCARIO, "
      "CODIGO_HISTORICO_BANCARIO_DEB, ATUALIZA_EXTRATO, FORMA_BUSCA_HIST_BANCARIO";
  // HISTORICO_BANCARIO is joined twice, once for the credit code and once for the debit code, to
  // show both descriptions in the grid. The (+) makes both joins outer: a row with only a credit
  // code still appears, with an empty DESC_HIST_DEB, whereas a plain join would drop it from the
  // tab. The two descriptions are read-only extras and are not part of the statements that write.
  prepara(*Q_HistConcBanco, "Q_HistConcBanco",
          "SELECT /*PRG# 3467*/ H.*, C.DESCRICAO DESC_HIST_CRE, D.DESCRICAO DESC_HIST_DEB\n"
          "  FROM TALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO H, TALVO_FIN.HISTORICO_BANCARIO C,\n"
          "       TALVO_FIN.HISTORICO_BANCARIO D\n"
          " WHERE H.CODIGO_BANCO = :CODIGO_BANCO\n"
          "   AND C.CODIGO_HISTORICO_BANCARIO(+) = H.CODIGO_HISTORICO_BANCARIO\n"
          "   AND D.CODIGO_HISTORICO_BANCARIO(+) = H.CODIGO_HISTORICO_BANCARIO_DEB\n"
          " ORDER BY H.ID_HISTOR_CONCILIACAO_EXTRATO",
          *UPD_HistConcBanco,
          std::string("INSERT /*PRG# 3467*/ INTO TALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO (") + colunasHist +
              ")\nVALUES (:ID_HISTOR_CONCILIACAO_EXTRATO, :CODIGO_BANCO, :HISTORICO_CORRESPONDENTE, "
              ":CODIGO_HISTORICO_BANCARIO,\n        :CODIGO_HISTORICO_BANCARIO_DEB, :ATUALIZA_EXTRATO, "
              ":FORMA_BUSCA_HIST_BANCARIO)",
          "UPDATE /*PRG# 3467*/ TALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO\n"
          "   SET ID_HISTOR_CONCILIACAO_EXTRATO = :ID_HISTOR_CONCILIACAO_EXTRATO, CODIGO_BANCO = :CODIGO_BANCO,\n"
          "       HISTORICO_CORRESPONDENTE = :HISTORICO_CORRESPONDENTE,\n"
          "       CODIGO_HISTORICO_BANCARIO = :CODIGO_HISTORICO_BANCARIO,\n"
          "       CODIGO_HISTORICO_BANCARIO_DEB = :CODIGO_HISTORICO_BANCARIO_DEB,\n"
          "       ATUALIZA_EXTRATO = :ATUALIZA_EXTRATO, FORMA_BUSCA_HIST_BANCARIO = :FORMA_BUSCA_HIST_BANCARIO\n"
          " WHERE ID_HISTOR_CONCILIACAO_EXTRATO = :OLD_ID_HISTOR_CONCILIACAO_EXTRATO",
          "DELETE /*PRG# 3467*/ FROM TALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO\n"
          " WHERE ID_HISTOR_CONCILIACAO_EXTRATO = :OLD_ID_HISTOR_CONCILIACAO_EXTRATO");
  // BP.* supplies the stored link and P.DESCRICAO only the text for the grid. The insert names
  // three columns, so a description set on the cached row is displayed but not stored. The grid is
  // read-only and the tab's buttons only add or remove links.
  prepara(*Q_ProdutoFinanceiro, "Q_ProdutoFinanceiro",
          "SELECT /*PRG# 3467*/ BP.*, P.DESCRICAO\n"
          "  FROM TALVO_FIN.BANCO_PRODUTO_FINANCEIRO BP, TALVO_FIN.PRODUTO_FINANCEIRO P\n"
          " WHERE BP.CODIGO_BANCO = :CODIGO_BANCO\n"
          "   AND P.ID_PRODUTO_FINANCEIRO = BP.ID_PRODUTO_FINANCEIRO\n"
          " ORDER BY BP.ID_BANCO_PRODUTO_FINANCEIRO",
          *UPD_ProdutoFinanceiro,
          "INSERT /*PRG# 3467*/ INTO TALVO_FIN.BANCO_PRODUTO_FINANCEIRO (ID_BANCO_PRODUTO_FINANCEIRO, "
          "ID_PRODUTO_FINANCEIRO, CODIGO_BANCO)\nVALUES (:ID_BANCO_PRODUTO_FINANCEIRO, :ID_PRODUTO_FINANCEIRO, "
          ":CODIGO_BANCO)",
          "", 
          "DELETE /*PRG# 3467*/ FROM TALVO_FIN.BANCO_PRODUTO_FINANCEIRO\n"
          " WHERE ID_BANCO_PRODUTO_FINANCEIRO = :OLD_ID_BANCO_PRODUTO_FINANCEIRO");
  // These events fill in keys and apply rules whichever code inserts or posts. Only the product
  // dataset gets AfterPost and AfterDelete handlers, so its changes reach the database at once; a
  // post on the other two stays in the cache until their updates are applied.
  Q_TipoCodBar->AfterInsert = [this](TDataSet& q) { Q_TipoCodBarAfterInsert(q); };
  Q_TipoCodBar->BeforePost = [this](TDataSet& q) { Q_TipoCodBarBeforePost(q); };
  Q_HistConcBanco->AfterInsert = [this](TDataSet& q) { Q_HistConcBancoAfterInsert(q); };
  Q_HistConcBanco->BeforePost = [this](TDataSet& q) { Q_HistConcBancoBeforePost(q); };
  Q_ProdutoFinanceiro->AfterInsert = [this](TDataSet& q) { Q_ProdutoFinanceiroAfterInsert(q); };
  Q_ProdutoFinanceiro->AfterPost = [this](TDataSet& q) { Q_ProdutoFinanceiroAfterPost(q); };
  Q_ProdutoFinanceiro->AfterDelete = [this](TDataSet& q) { Q_ProdutoFinanceiroAfterDelete(q); };

  // "Tipos de Códigos de Barra"
  DBGrid1 = CriaControle<TDBGrid>(this, TabSheet3, "DBGrid1", 8, 8, 560, 360);
  DBGrid1->SetDataSource(DS_TipoCodBar);
  DBGrid1->ReadOnly = true;
  DBGrid1->AddColumn("ID_TIPO_CODBAR", "Código", 60);
  DBGrid1->AddColumn("DESCRICAO", "Descrição", 400);
  // A null column yields a null grid for the sort routine, so the handler itself does not
  // dereference a missing column.
  DBGrid1->OnTitleClick = [](TColumn* c) { core::CliqueTituloGrid(c ? c->Grid() : nullptr, c); };
  // The colour is worked out per record and applied to the row's style, so the cells of a barcode
  // type share it.
  DBGrid1->OnGetRowStyle = [this](TDBGrid&, int recNo, bool selecionada, TDBGridRowStyle& estilo) {
    estilo.TextColor = DBGrid1DrawColumnCell(recNo, selecionada);
  };
  bt_AdicionaTpCodBar = CriaBotao(this, TabSheet3, "bt_AdicionaTpCodBar", "Adiciona", 580, 8);
  bt_ModificaTpCodBar = CriaBotao(this, TabSheet3, "bt_ModificaTpCodBar", "Modifica", 580, 40);
  bt_ExcluirTpCodBar = CriaBotao(this, TabSheet3, "bt_ExcluirTpCodBar", "Exclui", 580, 72);
  b_copiaTpCodBar = CriaBotao(this, TabSheet3, "b_copiaTpCodBar", "&Copia", 580, 104);
  auto* quadrado = CriaControle<TPanel>(this, TabSheet3, "Panel1", 8, 374, 14, 14);
  // This small square and the label beside it are the legend for the colour that
  // DBGrid1DrawColumnCell gives the default barcode type. Changing one colour means changing the
  // other.
  quadrado->SetColor(clNavy);
  CriaRotulo(this, TabSheet3, "Label18", "Código de Barra Padrão", 28, 374, nullptr, 200);
  PopupMenu3 = new TPopupMenu(this);
  PopupMenu3->SetName("PopupMenu3");
  Adiciona2 = item(this, *PopupMenu3, "Adiciona2", "Adiciona", "Ins");
  Modifica2 = item(this, *PopupMenu3, "Modifica2", "Modifica", "Alt+Enter");
  Exclui2 = item(this, *PopupMenu3, "Exclui2", "Exclui", "Ctrl+Del");
  Copia1 = item(this, *PopupMenu3, "Copia1", "Cópia", "");
  DBGrid1->SetPopupMenu(PopupMenu3);
  // Button, menu item and double click all end in the button's OnClick, so each action has a
  // single implementation. The double click tests Enabled just as ligaItem does.
  ligaItem(Adiciona2, bt_AdicionaTpCodBar);
  ligaItem(Modifica2, bt_ModificaTpCodBar);
  ligaItem(Exclui2, bt_ExcluirTpCodBar);
  ligaItem(Copia1, b_copiaTpCodBar);
  bt_AdicionaTpCodBar->OnClick = [this](TObject* s) { bt_AdicionaTpCodBarClick(s); };
  bt_ModificaTpCodBar->OnClick = [this](TObject* s) { bt_ModificaTpCodBarClick(s); };
  bt_ExcluirTpCodBar->OnClick = [this](TObject* s) { bt_ExcluirTpCodBarClick(s); };
  b_copiaTpCodBar->OnClick = [this](TObject* s) { b_copiaTpCodBarClick(s); };
  DBGrid1->OnDblClick = [this](TObject*) {
    if (bt_ModificaTpCodBar->Enabled()) bt_ModificaTpCodBar->Click();
  };

  // "Extrato Bancário"
  DBGrid3 = CriaControle<TDBGrid>(this, TabSheet4, "DBGrid3", 8, 8, 560, 380);
  DBGrid3->SetDataSource(DS_HistConcBanco);
  DBGrid3->ReadOnly = true;
  DBGrid3->AddColumn("HISTORICO_CORRESPONDENTE", "Descrição Extrato", 160);
  DBGrid3->AddColumn("CODIGO_HISTORICO_BANCARIO", "Histórico Crédito", 80);
  DBGrid3->AddColumn("DESC_HIST_CRE", "Descrição", 120);
  DBGrid3->AddColumn("CODIGO_HISTORICO_BANCARIO_DEB", "Histórico Débito", 80);
  DBGrid3->AddColumn("DESC_HIST_DEB", "Descrição", 120);
  DBGrid3->OnTitleClick = [](TColumn* c) { core::CliqueTituloGrid(c ? c->Grid() : nullptr, c); };
  b_adiciona = CriaBotao(this, TabSheet4, "b_adiciona", "&Adiciona", 580, 8);
  b_modifica = CriaBotao(this, TabSheet4, "b_modifica", "&Modifica", 580, 40);
  b_exclui = CriaBotao(this, TabSheet4, "b_exclui", "&Exclui", 580, 72);
  PopupMenu4 = new TPopupMenu(this);
  PopupMenu4->SetName("PopupMenu4");
  // The shortcuts are the same as on PopupMenu3. Each menu is attached to its own grid on its own
  // tab, and its items act on that tab's buttons.
  MenuItem1 = item(this, *PopupMenu4, "MenuItem1", "Adiciona", "Ins");
  MenuItem2 = item(this, *PopupMenu4, "MenuItem2", "Modifica", "Alt+Enter");
  MenuItem3 = item(this, *PopupMenu4, "MenuItem3", "Exclui", "Ctrl+Del");
  DBGrid3->SetPopupMenu(PopupMenu4);
  ligaItem(MenuItem1, b_adiciona);
  ligaItem(MenuItem2, b_modifica);
  ligaItem(MenuItem3, b_exclui);
  b_adiciona->OnClick = [this](TObject* s) { b_adicionaClick(s); };
  b_modifica->OnClick = [this](TObject* s) { b_modificaClick(s); };
  b_exclui->OnClick = [this](TObject* s) { b_excluiClick(s); };
  DBGrid3->OnDblClick = [this](TObject*) {
    if (b_modifica->Enabled()) b_modifica->Click();
  };

  // "Produtos Financeiros"
  DBGrid2 = CriaControle<TDBGrid>(this, TabSheet5, "DBGrid2", 8, 8, 560, 380);
  DBGrid2->SetDataSource(DS_ProdutoFinanceiro);
  DBGrid2->ReadOnly = true;
  DBGrid2->AddColumn("ID_PRODUTO_FINANCEIRO", "Código", 60);
  DBGrid2->AddColumn("DESCRICAO", "Descrição", 400);
  SpeedButton2 = CriaBotao(this, TabSheet5, "SpeedButton2", "Adiciona", 580, 8);
  SpeedButton4 = CriaBotao(this, TabSheet5, "SpeedButton4", "Exclui", 580, 40);
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };

  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  // FormDestroy does not override a base method in this class, unlike FormCreate and FormShow, so
  // it has to be hooked to the event here or the two sub-editors would not be released by it.
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  // The rules for new and posted banks are installed on the list's own query and capture this
  // editor. They also apply when the list inserts or posts a bank itself, so the editor must exist
  // whenever Q_Banco does either. Another handler assigned to these events later would replace the
  // rules.
  lista.Q_Banco->AfterInsert = [this](TDataSet& q) { Q_BancoAfterInsert(q); };
  lista.Q_Banco->BeforePost = [this](TDataSet& q) { Q_BancoBeforePost(q); };
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it,
// and Impl is defined only in this source file.
TF_Banco_Detalhe::~TF_Banco_Detalhe() = default;

// The barcode-type and statement editors are created once and reused for every bank, unlike the
// cheque editors, which are created at each click. Both receive this form as owner and as a
// reference, so they work on its datasets.
void TF_Banco_Detalhe::FormCreate(TObject* Sender) {
  TF_DetailGrid2::FormCreate(Sender);
  FirstTabField = DBEdit1;
  F_TipoCodBar = Create<TF_TipoCodBar>(this, *this);
  F_Banco_Detalhe_Extrato_Bancario = Create<TF_Banco_Detalhe_Extrato_Bancario>(this, *this);
}

void TF_Banco_Detalhe::FormDestroy(TObject*) {
  // Frees the sub-editors explicitly and then clears the pointers, so later code sees null instead
  // of a freed form and a repeated call does nothing.
  if (F_TipoCodBar) F_TipoCodBar->Free();
  if (F_Banco_Detalhe_Extrato_Bancario) F_Banco_Detalhe_Extrato_Bancario->Free();
  F_TipoCodBar = nullptr;
  F_Banco_Detalhe_Extrato_Bancario = nullptr;
}

// A bank whose code is not yet typed gives 0, so the callers can bind the result as a parameter
// without a separate null case.
double TF_Banco_Detalhe::CodigoBanco() const {
  const auto& f = m_lista.Q_Banco->FieldByName("CODIGO_BANCO");
  return f.IsNull() ? 0 : f.AsFloat();
}

// ---- show -------------------------------------------------------------------------------------------

void TF_Banco_Detalhe::FormShow(TObject* Sender) {
  // 1
  TF_DetailGrid2::FormShow(Sender);
  // 2
  const double codigo = CodigoBanco();
  // Each query is closed before its parameter changes, because an open one would keep showing the
  // previous bank's rows. Opening again also rereads what was stored meanwhile. The name passed to
  // ParamByName follows the spelling in each SELECT: lower case for the barcode types, upper case
  // for the other two.
  for (TQuery* q : {Q_TipoCodBar, Q_ProdutoFinanceiro, Q_HistConcBanco}) {
    q->Close();
    q->ParamByName(q == Q_TipoCodBar ? "codigo_banco" : "CODIGO_BANCO").SetAsFloat(codigo);
    q->Open();
  }
  // 3
  if (m_lista.Q_Banco->State() == TDataSetState::dsInsert) HabilitaCamposBanco(true);
  else HabilitaCamposBanco(!BancoHomologado(codigo));
}

// The result depends only on whether any row comes back, so each branch selects a constant. The
// first finds a homologated account held at one of the bank's branches. The second finds a
// homologated account P that names an account of this bank as its correspondent: if account 20 is
// homologated and points to account 10, the bank of account 10 is locked, whichever bank account
// 20 belongs to.
bool TF_Banco_Detalhe::BancoHomologado(double CodigoBanco) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT /*PRG# 3467*/ 1\n"
      "  FROM TALVO_FIN.CONTA_CORRENTE C, TALVO_FIN.AGENCIA A, TALVO_FIN.HOMOLOGACAO_BOLETO H\n"
      " WHERE A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA AND A.CODIGO_BANCO = :CODIGO_BANCO\n"
      "   AND H.SEQUENCIAL_CONTA_CORRENTE = C.SEQUENCIAL_CONTA_CORRENTE\n"
      "UNION\n"
      "SELECT 1\n"
      "  FROM TALVO_FIN.CONTA_CORRENTE C, TALVO_FIN.AGENCIA A, TALVO_FIN.CONTA_CORRENTE P,\n"
      "       TALVO_FIN.HOMOLOGACAO_BOLETO H\n"
      " WHERE A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA AND A.CODIGO_BANCO = :CODIGO_BANCO\n"
      "   AND P.SEQ_CONTA_CORRESPONDENTE IS NOT NULL\n"
      "   AND P.SEQ_CONTA_CORRESPONDENTE = C.SEQUENCIAL_CONTA_CORRENTE\n"
      "   AND H.SEQUENCIAL_CONTA_CORRENTE = P.SEQUENCIAL_CONTA_CORRENTE");
  q->ParamByName("CODIGO_BANCO").SetAsFloat(CodigoBanco);
  q->Open();
  return !q->IsEmpty();
}

void TF_Banco_Detalhe::HabilitaCamposBanco(bool Habilita) {
  // Only code, name and the correspondent box are locked. The web page, the payment settings and
  // the cheque fields stay editable for a homologated bank. The edits become read-only instead of
  // disabled, so their text can still be selected.
  for (TDBEdit* e : {DBEdit1, DBEdit2}) {
    e->SetReadOnly(!Habilita);
    e->SetColor(Habilita ? clWindow : clMenu);
  }
  DBCheckBox1->SetEnabled(Habilita);
}

// ---- header rules -----------------------------------------------------------------------------------

void TF_Banco_Detalhe::DBEdit1Exit(TObject*) {
  TQuery& banco = *m_lista.Q_Banco;
  // Fields can be assigned only while the row is being edited or inserted. Merely tabbing through
  // the code of a browsed bank therefore ends here, without lookups or changes.
  if (!banco.Editing()) return;
  const Variant codigo = banco.FieldByName("CODIGO_BANCO").Value();
  const Variant nome = core::BuscaValorCampo("TALVO_FIN.BANCO", "NOME", "CODIGO_BANCO", "", codigo);
  const Variant pagina = core::BuscaValorCampo("TALVO_FIN.BANCO", "HOME_PAGE", "CODIGO_BANCO", "", codigo);
  banco.FieldByName("NOME").SetValue(nome.IsClear() ? Variant::Null() : nome);
  banco.FieldByName("HOME_PAGE").SetValue(pagina.IsClear() ? Variant::Null() : pagina);
}

void TF_Banco_Detalhe::edtCodigoISPBKeyPress(TObject*, char& Key) {
  // Setting the key to 0 discards it. Backspace reaches this event as a character too, so it must
  // be let through or the user could not erase a digit.
  if (!((Key >= '0' && Key <= '9') || Key == '\b')) Key = 0;
}

void TF_Banco_Detalhe::edtCodigoISPBChange(TObject*) {
  if (!edtCodigoISPB->Text().empty()) edtCodigoISPB->MaxLength = 8;
}

void TF_Banco_Detalhe::Q_BancoAfterInsert(TDataSet& q) {
  q.FieldByName("BANCO_CORRESPONDENTE").SetAsInteger(0);
  q.FieldByName("TIPO_NUMERACAO_BOLETO").SetAsString("B");
  q.FieldByName("NUMERO_DOCUMENTO_BOLETO").SetAsString("T");
  // Zeroes every field whose name starts with LINHA_ or COLUNA_, except the two VENCIMENTO ones,
  // which keep their initial value. rfind with position 0 matches only at the start of the name:
  // QUANTIDADE_LINHAS contains the word but does not begin with it, so it is set by name in the
  // next loop. A new position column with either prefix is picked up without a change here.
  for (int i = 0; i < q.FieldCount(); ++i) {
    platform::db::TField& f = q.Fields(i);
    const std::string& n = f.FieldName();
    const bool linha = n.rfind("LINHA_", 0) == 0 && n != "LINHA_VENCIMENTO";
    const bool coluna = n.rfind("COLUNA_", 0) == 0 && n != "COLUNA_VENCIMENTO";
    if (linha || coluna) f.SetAsInteger(0);
  }
  for (const char* n : {"IMPRESSAO_OITAVOS", "QUANTIDADE_CHEQUES", "QUANTIDADE_LINHAS", "LARGURA"})
    q.FieldByName(n).SetAsInteger(0);
  q.FieldByName("ANO_QUANTIDADE_CASAS").SetAsInteger(4);
  q.FieldByName("DESCRICAO_VENCIMENTO").SetAsString("BOM PARA ");
  q.FieldByName("LEIAUTE_PAGFOR").SetAsString("CNAB 240");
  q.FieldByName("NUMERO_INICIAL_REMESSA_PAGFOR").SetAsInteger(1);
}

void TF_Banco_Detalhe::Q_BancoBeforePost(TDataSet& q) {
  // A pasted ISPB escapes the key filter: the rule holds at the post too.
  const std::string ispb = q.FieldByName("CODIGO_ISPB").AsString();
  // An empty code passes: its size is 0 and no character is outside the digits. "12345678" passes,
  // "123456789" fails on length, and "12a" fails because a non-digit is found at index 2. A
  // refused value ends in Abort, which raises a silent exception and so stops the post with the
  // row still in editing. CanFocus is asked first because the field may be on a hidden tab, where
  // setting the focus would raise an error.
  if (ispb.size() > 8 || ispb.find_first_not_of("0123456789") != std::string::npos) {
    MessageDlg("O Codigo ISPB deve ter somente dígitos, no máximo 8.", TMsgDlgType::mtWarning, mbOK);
    if (edtCodigoISPB->CanFocus()) edtCodigoISPB->SetFocus();
    platform::Abort();
  }
  auto& f = q.FieldByName("NUMERO_INICIAL_REMESSA_PAGFOR");
  if (f.IsNull() || f.AsFloat() < 1) f.SetAsInteger(1);
}

void TF_Banco_Detalhe::GravaBancoAntes() {
  // In browse state there is nothing pending, so the bank is left as it is. Otherwise it is saved
  // and reopened for editing, so the user can go on with the header. An exception during the save
  // leaves before Edit and also skips the rest of the calling button's work, so no dependent row
  // is stored for a bank that failed to save.
  TQuery& banco = *m_lista.Q_Banco;
  if (!banco.Editing()) return;
  MainTable = &banco;
  Grava();
  banco.Edit();
}

// ---- financial products -----------------------------------------------------------------------------

void TF_Banco_Detalhe::SpeedButton2Click(TObject*) {
  // The save comes before the search, so a new bank stays stored even if the user then picks no
  // product.
  GravaBancoAntes();
  // The search form is shared through a global and created on first use with no owner, so it
  // outlives this editor. It may hold an earlier search, hence the Close and the new SQL below.
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  core::TF_PesquisaGlobal5& p = *core::F_PesquisaGlobal5;
  // Products already linked to this bank are left out, so the same product is not offered twice.
  const std::string sql =
      "SELECT /*PRG# 3467*/ P.id_produto_financeiro \"Código\", P.descricao \"Descrição\"\n"
      "  FROM TALVO_FIN.PRODUTO_FINANCEIRO P\n"
      " WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIN.BANCO_PRODUTO_FINANCEIRO BP\n"
      "                    WHERE BP.ID_PRODUTO_FINANCEIRO = P.ID_PRODUTO_FINANCEIRO\n"
      "                      AND BP.CODIGO_BANCO = :CODIGO_BANCO)";
  p.Query->Close();
  p.Query->SQL.SetText(sql);
  p.Query->ParamByName("CODIGO_BANCO").SetAsFloat(CodigoBanco());
  const Variant escolhido = p.Open(sql, 1, 2, 3, core::pgStyle::pgWordSearch, "");
  if (escolhido.IsClear()) return;
  const Variant descricao =
      core::BuscaValorCampo("TALVO_FIN.PRODUTO_FINANCEIRO", "DESCRICAO", "ID_PRODUTO_FINANCEIRO", "", escolhido);
  TQuery& q = *Q_ProdutoFinanceiro;
  // Insert fires Q_ProdutoFinanceiroAfterInsert, which supplies the link's key and bank code, so
  // only the product is set here. Post then fires the handler that stores the link, and an error
  // there comes out of this Post.
  q.Insert();
  q.FieldByName("ID_PRODUTO_FINANCEIRO").SetValue(escolhido);
  q.FieldByName("DESCRICAO").SetValue(descricao);
  q.Post();
}

void TF_Banco_Detalhe::SpeedButton4Click(TObject*) {
  TQuery& banco = *m_lista.Q_Banco;
  if (banco.State() == TDataSetState::dsBrowse && !banco.IsEmpty()) banco.Edit();
  if (!Q_ProdutoFinanceiro->Active() || Q_ProdutoFinanceiro->IsEmpty()) return;
  if (MessageDlg("Deseja excluir o registro ?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  // The deletion is cached first and then stored by Q_ProdutoFinanceiroAfterDelete. If storing
  // fails, the cached deletion is cancelled and the link is back in the grid.
  Q_ProdutoFinanceiro->Delete();
}

void TF_Banco_Detalhe::Q_ProdutoFinanceiroAfterInsert(TDataSet& q) {
  // The key is taken from the sequence when the row is inserted, not when it is stored, so a link
  // that fails to save leaves a gap in the numbers. The bank code comes from the list's current
  // row, which SpeedButton2Click has already saved.
  q.FieldByName("ID_BANCO_PRODUTO_FINANCEIRO").SetAsFloat(core::BuscaSequencia("TALVO_FIN.SQ_BANCO_PRODUTO_FINANCEIRO"));
  q.FieldByName("CODIGO_BANCO").SetValue(m_lista.Q_Banco->FieldByName("CODIGO_BANCO").Value());
}

namespace {

/// The link's cached change stored in a transaction of its own; on failure
/// the change is dropped (the grid shows the database again) and the error goes on.
void gravaVinculo(TQuery& q) {
  // The cache is cleared with CommitUpdates only after the database commit has succeeded. Done
  // earlier, a failed commit would leave CancelUpdates nothing to undo, and the grid would show a
  // link that was not stored. The guard lives inside the try block, so it is already destroyed
  // when the catch body runs.
  try {
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    q.ApplyUpdates();
    tx.Commit();
  } catch (...) {
    q.CancelUpdates();
    throw;
  }
  q.CommitUpdates();
}

}  // namespace

// The link is committed apart from the bank's own pending edits, so cancelling those later does
// not undo it.
void TF_Banco_Detalhe::Q_ProdutoFinanceiroAfterPost(TDataSet&) { gravaVinculo(*Q_ProdutoFinanceiro); }

void TF_Banco_Detalhe::Q_ProdutoFinanceiroAfterDelete(TDataSet&) { gravaVinculo(*Q_ProdutoFinanceiro); }

// ---- cheque positions -------------------------------------------------------------------------------

template <class E>
void TF_Banco_Detalhe::mostraCheque() {
  // Creates a position editor of type E for one use, with this form as owner. The template can be
  // defined in this source file because its only uses are the click handlers below.
  E* f = Create<E>(this);
  // Frees the editor when the function ends, also when ShowModal throws. Without it each click
  // would leave another hidden form alive until the owner is destroyed.
  struct Libera {
    E* f;
    ~Libera() { f->Free(); }
  } libera{f};
  f->ShowModal();
}

void TF_Banco_Detalhe::b_valorClick(TObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Valores>(); }
void TF_Banco_Detalhe::b_extenso1Click(TObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Extenso>(); }
void TF_Banco_Detalhe::b_extenso2Click(TObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Extenso2>(); }
void TF_Banco_Detalhe::b_nominalClick(TObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Nominal>(); }
void TF_Banco_Detalhe::b_cidadeClick(TObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Data>(); }
void TF_Banco_Detalhe::b_anoClick(TObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Ano>(); }
void TF_Banco_Detalhe::btVencimentoClick(TObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Vencimento>(); }

}  // namespace banking
