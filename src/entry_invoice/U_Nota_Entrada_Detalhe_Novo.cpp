// U_Nota_Entrada_Detalhe_Novo.cpp - the entry-invoice record editor: its
// controls, its datasets, creation, show, the tabs' lazy loading, the item
// search, closing and destruction, and the list's way in.
//
// The screen state is in U_Nota_Entrada_Detalhe_Novo_Tela.cpp, the header
// dataset's events and the origin walk in U_Nota_Entrada_Detalhe_Novo_Validacao.cpp,
// the statements in U_Nota_Entrada_Detalhe_Novo_SQL.cpp.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/forms/Montagem.h"
#include "entry_invoice/ConsultaSefaz.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Custo_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Historico_Equipamento_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

// Pointers to the live editor and its sub-forms. FormCreate fills them; FormDestroy frees the
// sub-forms and sets the pointers back to null, so code using them outside the editor's life has
// to expect null. F_Nota_Entrada_Detalhe_Item_Novo can be null even while the editor lives, when
// no item editor has been registered.
TF_Nota_Entrada_Detalhe_Novo* F_Nota_Entrada_Detalhe_Novo = nullptr;
TCustomForm* F_Nota_Entrada_Frete_Novo = nullptr;
TCustomForm* F_Nota_Entrada_Detalhe_Ordem_Novo = nullptr;
TCustomForm* F_Nota_Entrada_Detalhe_Item_Novo = nullptr;
TCustomForm* F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo = nullptr;
TCustomForm* F_Consulta_Divergencia_Detalhe_Novo = nullptr;
TCustomForm* F_Nota_Entrada_Detalhe_Custo_Novo = nullptr;
TCustomForm* F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo = nullptr;
TCustomForm* F_Nota_Entrada_Detalhe_Tributacao_Novo = nullptr;
TCustomForm* F_Nota_Entrada_Detalhe_Anexos_Novo = nullptr;

// The contract is a function-local static, built on the first call. Code that registers an item
// editor during static initialisation therefore finds it ready, whatever order the translation
// units start in. FormCreate asks Disponivel() before it calls the contract.
core::TContrato<TCustomForm*()>& CriaEditorItem() {
  static core::TContrato<TCustomForm*()> c("O editor de itens da nota de entrada");
  return c;
}

// Built on first use like CriaEditorItem. A registered action receives the editor it works on and
// a string.
core::TContrato<void(TF_Nota_Entrada_Detalhe_Novo&, const std::string&)>& AcaoVencimento() {
  static core::TContrato<void(TF_Nota_Entrada_Detalhe_Novo&, const std::string&)> c("Os vencimentos");
  return c;
}

namespace {

template <class T>
T* novo(TComponent* owner, TWinControl* parent, const char* nome, int x = 0, int y = 0, int w = 80,
        int h = 21) {
  return CriaControle<T>(owner, parent, nome, x, y, w, h);
}

// Works for a control type that has SetCaption, edit boxes included; there the text becomes the
// initial caption in the same way as on a label or button.
template <class T>
T* comTexto(TComponent* owner, TWinControl* parent, const char* nome, const char* texto, int x = 0,
            int y = 0, int w = 80, int h = 21) {
  T* c = novo<T>(owner, parent, nome, x, y, w, h);
  c->SetCaption(texto);
  return c;
}

// The item is owned by the given component and shown by the menu it is added to. A caption of "-"
// makes a separator line.
TMenuItem* item(TComponent* owner, TPopupMenu& menu, const char* nome, const char* caption) {
  auto* i = new TMenuItem(owner);
  i->SetName(nome);
  i->Caption = caption;
  menu.Items().Add(i);
  return i;
}

/// A button of an area built later: it says so when clicked.
TSpeedButton* adiado(TComponent* owner, TWinControl* parent, const char* nome, const char* caption,
                     const char* oQue, int x = 0, int y = 0, int largura = 70) {
  auto* b = comTexto<TSpeedButton>(owner, parent, nome, caption, x, y, largura, 24);
  // The handler keeps the pointer oQue, not a copy of the text, so callers have to pass a string
  // literal or another string that lives as long as the button.
  b->OnClick = [oQue](TObject*) { core::Indisponivel(oQue); };
  return b;
}

/// The sub-forms, in creation (and release) order: global, name, caption.
struct SubForm {
  // Address of the global pointer, not its value: one table can then serve FormCreate, which
  // stores the form there, and FormDestroy, which frees it and writes null.
  TCustomForm** global;
  const char* nome;
  const char* caption;
};
// Name and caption are applied only to the entries FormCreate builds as plain forms. The cost,
// item and equipment-history entries are recognised by the address of their global and come from
// their own factories, which leave these two texts unused.
const SubForm kSubForms[] = {
    {&F_Nota_Entrada_Frete_Novo, "F_Nota_Entrada_Frete_Novo", "Rateio de Frete"},
    {&F_Nota_Entrada_Detalhe_Ordem_Novo, "F_Nota_Entrada_Detalhe_Ordem_Novo", "Detalhes Ordem Compra"},
    {&F_Nota_Entrada_Detalhe_Item_Novo, "F_Nota_Entrada_Detalhe_Item_Novo", "Detalhes Item Entrada"},
    {&F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo, "F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo",
     "Detalhes Imposto"},
    {&F_Consulta_Divergencia_Detalhe_Novo, "F_Consulta_Divergencia_Detalhe_Novo", "Detalhes Divergências"},
    {&F_Nota_Entrada_Detalhe_Custo_Novo, "F_Nota_Entrada_Detalhe_Custo_Novo",
     "Detalhes Distribuição Financeira"},
    {&F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo, "F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo",
     "Detalhes Histórico do Equipamento"},
    {&F_Nota_Entrada_Detalhe_Tributacao_Novo, "F_Nota_Entrada_Detalhe_Tributacao_Novo",
     "Nota Entrada Tributação Detalhe "},
    {&F_Nota_Entrada_Detalhe_Anexos_Novo, "F_Nota_Entrada_Detalhe_Anexos_Novo", "Detalhes Anexos"},
};

constexpr const char* kItens = "Os itens da nota de entrada";

/// A numeric configuration column; 0 when null or without a row.
int configuracao(const char* coluna) {
  const Variant v = core::BuscaConfiguracao(coluna);
  // A null value becomes 0, so the tests against 1 in this form read a switch that was never set
  // as off. Fractions are cut: 1.9 gives 1.
  return v.IsClear() ? 0 : static_cast<int>(v.AsFloat());
}

}  // namespace

// ---- construction -----------------------------------------------------------------------

TF_Nota_Entrada_Detalhe_Novo::TF_Nota_Entrada_Detalhe_Novo(TComponent* owner)
    : TF_DetailGrid2(owner), m_lista(dynamic_cast<TF_Nota_Entrada_Novo*>(owner)) {
  // The editor works directly on the list's datasets, so a null owner or one of another class
  // cannot be accepted; the cast gives null for both and construction stops here, before m_lista
  // is used.
  if (!m_lista) throw EComponentError("TF_Nota_Entrada_Detalhe_Novo: the owner must be the entry-invoice list");
  d = std::make_unique<Impl>(*m_lista->Q_Nota_Entrada);
  SetName("F_Nota_Entrada_Detalhe_Novo");
  SetCaption("Detalhes Nota Entrada");
  SetBounds(0, 0, 1024, 740);
  // The datasets come first because the builders after it bind controls to them: the header uses
  // DS_CartaFrete, the pages use DS_Item_Entrada and DS_Titulo_Pagar and hook events on
  // Q_Titulo_Pagar. The header and the pages follow, so that the later builders find those panels
  // and tabs.
  montaDados();
  montaCabecalho();
  montaPaginas();
  montaCamposCabecalho();
  montaVinculos();
  montaDocumentosRelacionados();
  montaFechamento();
  montaTributacao();  // taxes tab, other taxes, occurrence reports
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

// Defaulted here, where Impl is a complete type, because destroying d destroys the datasets held
// in it.
TF_Nota_Entrada_Detalhe_Novo::~TF_Nota_Entrada_Detalhe_Novo() = default;

// Publishes the datasets held in d as plain pointers, gives each query its name, database and
// statement, and hooks the invoice events. The pointers own nothing: they stay valid as long as d
// and must not be deleted.
void TF_Nota_Entrada_Detalhe_Novo::montaDados() {
  ItensEntrada = &d->itens;
  Q_Item_Entrada = &d->itens.Q_Item_Entrada;
  DS_Item_Entrada = &d->itens.DS_Item_Entrada;
  Upd_Item_Entrada = &d->itens.Upd_Item_Entrada;
  Q_Titulo_Pagar = &d->tituloPagar;
  qryOrdCompAnimais = &d->ordCompAnimais;
  Q_NumeroNFe = &d->numeroNFe;
  Q_ContaContabil = &d->contaContabil;
  Q_BO = &d->bo;
  Q_VerificaNotasReferenciadas = &d->verificaReferenciadas;
  Q_CartaFrete = &d->cartaFrete;
  DS_CartaFrete = &d->dsCartaFrete;
  DS_CartaFrete->Name = "DS_CartaFrete";
  DS_Titulo_Pagar = &d->dsTituloPagar;
  // The table copies the pointer members, so the assignments above have to come first. A query
  // added to the form needs both its assignment and a row here, or it is left without name,
  // database and statement.
  const std::pair<TQuery*, std::pair<const char*, std::string>> qs[] = {
      {Q_Titulo_Pagar, {"Q_Titulo_Pagar", sql_editor::TituloPagar()}},
      {qryOrdCompAnimais, {"qryOrdCompAnimais", sql_editor::OrdCompAnimais()}},
      {Q_NumeroNFe, {"Q_NumeroNFe", sql_editor::NumeroNFe()}},
      {Q_ContaContabil, {"Q_ContaContabil", sql_editor::ContaContabil()}},
      {Q_BO, {"Q_BO", sql_editor::BO()}},
      {Q_VerificaNotasReferenciadas, {"Q_VerificaNotasReferenciadas", sql_editor::VerificaNotasReferenciadas()}},
      {Q_CartaFrete, {"Q_CartaFrete", sql_editor::CartaFrete()}},
  };
  for (const auto& [q, def] : qs) {
    q->Name = def.first;
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(def.second);
  }
  DS_Titulo_Pagar->Name = "DS_Titulo_Pagar";
  // The header's events live on the list's dataset: every post of a header runs them.
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // The handlers capture this editor but sit on a dataset that belongs to the list. FormDestroy
  // has to clear the three again, or a later post in the list would call into a destroyed form.
  nota.AfterInsert = [this](platform::db::TDataSet& ds) { Q_Nota_EntradaAfterInsert(ds); };
  nota.BeforePost = [this](platform::db::TDataSet& ds) { Q_Nota_EntradaBeforePost(ds); };
  nota.AfterPost = [this](platform::db::TDataSet& ds) { Q_Nota_EntradaAfterPost(ds); };
}

// Builds the toolbar buttons, the invoice header, the lower page control and the bottom totals.
// Positions are fixed pixels relative to the parent panel. Most boxes bind to the list's
// DS_Nota_Entrada, so they edit the list's current row and not a copy.
void TF_Nota_Entrada_Detalhe_Novo::montaCabecalho() {
  platform::db::TDataSource* ds = m_lista->DS_Nota_Entrada;
  auto campo = [&](TWinControl* p, const char* nome, const char* field, int x, int y, int w = 80) {
    return CriaCampo<TDBEdit>(this, p, nome, ds, field, x, y, w, 21);
  };
  auto texto = [&](TWinControl* p, const char* nome, const char* field, int x, int y, int w = 200) {
    return CriaCampo<TDBText>(this, p, nome, ds, field, x, y, w, 17);
  };
  auto data = [&](TWinControl* p, const char* nome, const char* field, int x, int y) {
    auto* e = novo<TDBDateEdit>(this, p, nome, x, y, 100);
    e->SetDataSource(ds);
    e->SetDataField(field);
    return e;
  };
  // Search buttons start with a handler that reports the search as not available; a button with a
  // real search needs its OnClick assigned afterwards.
  auto lupa = [&](TWinControl* p, const char* nome, int x, int y) {
    auto* b = novo<TSpeedButton>(this, p, nome, x, y, 23, 22);
    b->OnClick = [](TObject*) { core::Indisponivel("A pesquisa deste campo"); };
    return b;
  };

  // toolbar and menu
  b_conferir_nota = NovoBotaoBarra("b_conferir_nota", "&Fechar Nota", "Fecha/Reabre a Nota");
  b_conferir_nota->OnClick = [](TObject*) { core::Indisponivel("O fechamento da nota"); };
  btnProtocolo = NovoBotaoBarra("btnProtocolo", "Protocolo", "Imprime Protocolo de Pagamento");
  btnProtocolo->OnClick = [](TObject*) { core::Indisponivel("O protocolo de pagamento"); };
  N2 = item(this, *PopupMenu1, "N2", "-");
  FecharNota1 = item(this, *PopupMenu1, "FecharNota1", "Fechar Nota");
  // The menu entry presses the toolbar button instead of having code of its own, so both run
  // whichever handler the button has at that moment.
  FecharNota1->OnClick = [this](TObject*) { b_conferir_nota->Click(); };
  N3 = item(this, *PopupMenu1, "N3", "-");
  BaixarDivergncias1 = item(this, *PopupMenu1, "BaixarDivergncias1", "Baixar Divergências");
  ReabrirDivergncias1 = item(this, *PopupMenu1, "ReabrirDivergncias1", "Reabrir Divergências");
  for (TMenuItem* m : {BaixarDivergncias1, ReabrirDivergncias1})
    m->OnClick = [](TObject*) { core::Indisponivel("A baixa de divergências"); };
  N4 = item(this, *PopupMenu1, "N4", "-");
  Protocolo1 = item(this, *PopupMenu1, "Protocolo1", "Protocolo");
  Protocolo1->OnClick = [this](TObject*) { btnProtocolo->Click(); };

  // header, left part: five rows, each box under its caption
  Panel1 = novo<TPanel>(this, this, "Panel1", 0, 37, 1024, 220);
  pnTopoEsquerdo = novo<TPanel>(this, Panel1, "pnTopoEsquerdo", 0, 0, 640, 220);
  TPanel* e = pnTopoEsquerdo;
  // company, entry date, currency
  DBEdit5 = campo(e, "DBEdit5", "CODIGO_EMPRESA", 8, 18, 50);
  b_empresa = lupa(e, "b_empresa", 60, 18);
  DBText2 = texto(e, "DBText2", "RAZAO_SOCIAL_EMPRESA", 88, 20, 170);
  DBDateEdit1 = data(e, "DBDateEdit1", "DATA_ENTRADA", 270, 18);
  DBEdit31 = campo(e, "DBEdit31", "CODIGO_INDICE", 490, 18, 50);
  b_moeda = lupa(e, "b_moeda", 542, 18);
  // party and rural property
  Label1 = comTexto<TLabel>(this, e, "Label1", "Fornecedor", 8, 44, 80, 13);
  DBEdit1 = campo(e, "DBEdit1", "CODIGO_FORNECEDOR", 8, 58, 70);
  DBEdtCNPJPessoa = campo(e, "DBEdtCNPJPessoa", "CGC_FORNECEDOR", 80, 58, 120);
  b_fornecedor = lupa(e, "b_fornecedor", 202, 58);
  DBText1 = texto(e, "DBText1", "RAZAO_SOCIAL_FORNECEDOR", 228, 60, 200);
  // These two unbound boxes have exactly the bounds of DBEdit1 (8, 58, 70) and DBEdtCNPJPessoa
  // (80, 58, 120), so one pair can stand in for the other on the same spot. They start hidden;
  // when one of the bound boxes is moved, its twin has to move too.
  edtCodTransparente = comTexto<TEdit>(this, e, "edtCodTransparente", "Código", 8, 58, 70);
  edtCNPJTransparente = comTexto<TEdit>(this, e, "edtCNPJTransparente", "CNPJ", 80, 58, 120);
  edtCodTransparente->SetVisible(false);
  edtCNPJTransparente->SetVisible(false);
  panel_propriedade = novo<TPanel>(this, e, "panel_propriedade", 432, 42, 206, 40);
  DBEdit32 = campo(panel_propriedade, "DBEdit32", "ID_PROPRIEDADE_RURAL", 0, 16, 50);
  b_propriedade = lupa(panel_propriedade, "b_propriedade", 52, 16);
  DBText15 = texto(panel_propriedade, "DBText15", "DESC_PROPRIEDADE_RURAL", 78, 18, 126);
  // category and the document
  DBEdit28 = campo(e, "DBEdit28", "SEQUENCIAL_CATEGORIA_ENTRADA", 8, 98, 50);
  b_categoria = lupa(e, "b_categoria", 60, 98);
  dbcategoria = texto(e, "dbcategoria", "NOME_CATEGORIA", 88, 100, 200);
  Panel19 = novo<TPanel>(this, e, "Panel19", 296, 82, 342, 40);
  Label63 = comTexto<TLabel>(this, Panel19, "Label63", "UF Destino", 0, 2, 60, 13);
  DBLookupComboBox1 = novo<TDBLookupComboBox>(this, Panel19, "DBLookupComboBox1", 0, 16, 60);
  DBLookupComboBox1->SetDataSource(ds);
  DBLookupComboBox1->SetDataField("UF_DESTINO");
  DBEdit2 = campo(Panel19, "DBEdit2", "ESPECIE", 66, 16, 50);
  DBEdit3 = campo(Panel19, "DBEdit3", "SERIE", 122, 16, 40);
  DBEdtModeloDocumento = campo(Panel19, "DBEdtModeloDocumento", "CODIGO_MODELO_DOCUMENTO", 168, 16, 44);
  dbDataEmissao = data(Panel19, "dbDataEmissao", "DATA_EMISSAO", 218, 16);
  // the access key, the tax-authority check beside it
  Panel25 = novo<TPanel>(this, e, "Panel25", 8, 122, 600, 40);
  DBEdit_ChaveAcessoNFe = campo(Panel25, "DBEdit_ChaveAcessoNFe", "CHAVE_ACESSO_NFE", 0, 16, 340);
  imgChaveValidaSefaz = novo<TImage>(this, e, "imgChaveValidaSefaz", 612, 138, 22, 22);
  imgChaveValidaSefaz->SetHint("Nota Importada, válida no SEFAZ");
  imgChaveValidaSefaz->SetShowHint(true);
  imgChaveValidaSefaz->SetVisible(false);
  // The tax-authority check beside the key: its panel, buttons, label and timer.
  ConsultaSefaz = new TConsultaSefaz(this, Panel25, *m_lista->Q_Nota_Entrada);
  // The form's members below are only aliases for controls that ConsultaSefaz created, so they
  // cannot be used before this point. The panel fills the rest of Panel25: the key box takes 0 to
  // 340 and the panel 344 to 600, the full width.
  PnConsultaChaveAcesso = ConsultaSefaz->PnConsultaChaveAcesso;
  PnConsultaChaveAcesso->SetBounds(344, 14, 256, 26);
  LblResultadoSefaz = ConsultaSefaz->LblResultadoSefaz;
  LblResultadoSefaz->SetWidth(172);
  SBResultadoSefazErro = ConsultaSefaz->SBResultadoSefazErro;
  SBResultadoSefazOk = ConsultaSefaz->SBResultadoSefazOk;
  SBSinconizaSEFAZ = ConsultaSefaz->SBSinconizaSEFAZ;
  SBConsultaSEFAZ = ConsultaSefaz->SBConsultaSEFAZ;
  TimerSefaz = ConsultaSefaz->TimerSefaz;
  // The numbers: DBEdit4, the origin fields, then DOCUMENTO (tab 3) and NUMERO_COMPLEMENTO (tab 4).
  Panel37 = novo<TPanel>(this, e, "Panel37", 8, 162, 630, 40);
  DBEdit4 = campo(Panel37, "DBEdit4", "NOTA_ENTRADA", 0, 16, 90);
  dbNFOrigem = campo(Panel37, "dbNFOrigem", "NOTA_COMPLEMENTO", 400, 16, 80);
  dbSerieOrigem = campo(Panel37, "dbSerieOrigem", "SERIE_COMPLEMENTO", 520, 16, 40);
  DBEdit25 = campo(Panel37, "DBEdit25", "DOCUMENTO", 240, 16, 70);
  DBEdit30 = campo(Panel37, "DBEdit30", "NUMERO_COMPLEMENTO", 316, 16, 70);
  // The "a" stands between the two number boxes: DOCUMENTO ends at 240 + 70 = 310, the label is 6
  // wide and NUMERO_COMPLEMENTO starts at 316. FormShow moves the boxes but not the label, so it
  // shows the label only when both are visible.
  Label29 = comTexto<TLabel>(this, Panel37, "Label29", "a", 310, 18, 6, 13);
  LblNFOrigem = comTexto<TLabel>(this, Panel37, "LblNFOrigem", "NF Origem", 400, 2, 60, 13);
  LblSerieComplemento = comTexto<TLabel>(this, Panel37, "LblSerieComplemento", "Série NF Origem", 520, 2, 90, 13);
  b_NF_Origem = lupa(Panel37, "b_NF_Origem", 484, 16);

  // header, right part
  pnTopoDireito = novo<TPanel>(this, Panel1, "pnTopoDireito", 640, 0, 384, 220);
  TPanel* r = pnTopoDireito;
  PnRecepcao = novo<TPanel>(this, r, "PnRecepcao", 0, 0, 380, 24);
  grbContratoDespesas = comTexto<TGroupBox>(this, r, "grbContratoDespesas", "Contrato Despesas", 0, 24, 380, 60);
  grbContratoDespesas->SetVisible(false);
  {
    // the expense contract's installment the invoice pays (Vencimentos.cpp has the handlers)
    TGroupBox* g = grbContratoDespesas;
    edtContrato = campo(g, "edtContrato", "ID_CONTRATO", 4, 30, 50);
    btnContrato = novo<TSpeedButton>(this, g, "btnContrato", 56, 30, 23, 22);
    txtContrato = texto(g, "txtContrato", "DESCRICAO_CONTRATO", 82, 34, 90);
    edtParcela = campo(g, "edtParcela", "NUMERO_TITULO", 176, 30, 40);
    edtParcela->SetEnabled(false);
    btnParcela = novo<TSpeedButton>(this, g, "btnParcela", 218, 30, 23, 22);
    txtValor = texto(g, "txtValor", "VALOR_TITULO", 244, 34, 60);
    edtDataVencimento = data(g, "edtDataVencimento", "VENCIMENTO_PARCELA", 306, 30);
    edtDataVencimento->SetWidth(70);
    // The casts give the four tuples one common type, which the braced list needs. The value has a
    // null target because txtValor is display text and cannot take the focus.
    for (auto [nome, caption, x, alvo] :
         {std::tuple{"lblContrato", "Contrato", 4, static_cast<TWinControl*>(edtContrato)},
          std::tuple{"lblParcela", "Parcela", 176, static_cast<TWinControl*>(edtParcela)},
          std::tuple{"lblValorParcela", "Valor", 244, static_cast<TWinControl*>(nullptr)},
          std::tuple{"lblVencimentoParcela", "Vencimento", 306, static_cast<TWinControl*>(edtDataVencimento)}})
      comTexto<TLabel>(this, g, nome, caption, x, 14, 68, 14)->FocusControl = alvo;
    btnContrato->OnClick = [this](TObject* s) { btnContratoClick(s); };
    btnParcela->OnClick = [this](TObject* s) { btnParcelaClick(s); };
    edtContrato->OnExit = [this](TObject* s) { edtContratoExit(s); };
    edtParcela->OnExit = [this](TObject* s) { edtParcelaExit(s); };
    edtDataVencimento->OnExit = [this](TObject* s) { edtDataVencimentoExit(s); };
    // Here e is the edit box of the pair and hides the panel pointer of the same name. The button
    // is copied with b = b because plain capture of a structured binding is not allowed before
    // C++20.
    for (auto [e, b] : {std::pair{edtContrato, btnContrato}, std::pair{edtParcela, btnParcela}})
      e->OnKeyDown = [b = b](TObject*, WORD& key, TShiftState) {
        if (key == VK_F3 && b->Enabled()) b->Click();
      };
  }
  PnlContaCorrente = comTexto<TPanel>(this, r, "PnlContaCorrente", "Fechamento Comissão Venda", 0, 84, 380, 24);
  Pnl_FechamentoComissaEntidade = novo<TPanel>(this, r, "Pnl_FechamentoComissaEntidade", 0, 108, 380, 24);
  Lb_ComissaoEntidade = novo<TLabel>(this, Pnl_FechamentoComissaEntidade, "Lb_ComissaoEntidade", 0, 4, 200, 16);
  gbCartaFrete = comTexto<TGroupBox>(this, r, "gbCartaFrete", "Carta Frete", 0, 132, 380, 30);
  // Hidden until FormShow finds a SEQUENCIAL_CARTA_FRETE on the invoice.
  gbCartaFrete->SetVisible(false);
  DBTextCartaFrete = CriaCampo<TDBText>(this, gbCartaFrete, "DBTextCartaFrete", DS_CartaFrete, "NUMERO_CARTA_FRETE",
                                        8, 12, 200, 15);
  GroupBox6 = comTexto<TGroupBox>(this, r, "GroupBox6", "Boletim Ocorrência", 0, 132, 190, 40);
  SpeedButton8 = adiado(this, GroupBox6, "SpeedButton8", "", "Os boletins de ocorrência", 4, 14);
  SpeedButton9 = adiado(this, GroupBox6, "SpeedButton9", "", "Os boletins de ocorrência", 80, 14);
  GRB_RegraFinanceira = comTexto<TGroupBox>(this, r, "GRB_RegraFinanceira", "Regra Financeira", 190, 132, 190, 40);
  GRB_RegraFinanceira->SetVisible(false);
  cxDB_RegraFinanceira = novo<TcxDBRadioGroup>(this, GRB_RegraFinanceira, "cxDB_RegraFinanceira", 4, 14, 180, 22);
  // Until one of the two entries is chosen the index is below 0, which is what
  // ValidaRegraFinanceira tests while the group is visible.
  cxDB_RegraFinanceira->Properties.Items.Add("Reembolso");
  cxDB_RegraFinanceira->Properties.Items.Add("Compensação");
  groupOrdemCompraAnimais = comTexto<TGroupBox>(this, r, "groupOrdemCompraAnimais", "Ordem Compra Animais", 0, 172, 126, 46);
  // The "+" and "-" of each order group side by side, each as wide as its sign.
  btnAdicionaOc = adiado(this, groupOrdemCompraAnimais, "btnAdicionaOc", "+", "As ordens de compra de animais", 4, 16, 24);
  btnExcluiOc = adiado(this, groupOrdemCompraAnimais, "btnExcluiOc", "-", "As ordens de compra de animais", 30, 16, 24);
  GroupBox1 = comTexto<TGroupBox>(this, r, "GroupBox1", "Ordem Compra", 126, 172, 126, 46);
  b_add_ordem = adiado(this, GroupBox1, "b_add_ordem", "+", "As ordens de compra", 4, 16, 24);
  b_exclui_ordem = adiado(this, GroupBox1, "b_exclui_ordem", "-", "As ordens de compra", 30, 16, 24);
  panel_Solicitante = comTexto<TPanel>(this, GroupBox1, "panel_Solicitante", "Solicitante", 0, 40, 120, 20);
  gbOrdemAbastecimento = comTexto<TGroupBox>(this, r, "gbOrdemAbastecimento", "Ordem Abastecimento", 252, 172, 126, 46);
  btnExcluiOrdemAbastecimento =
      adiado(this, gbOrdemAbastecimento, "btnExcluiOrdemAbastecimento", "-", "As ordens de abastecimento", 4, 16, 24);

  // the lower page control
  pnlPageControl2 = novo<TPanel>(this, this, "pnlPageControl2", 0, 257, 1024, 80);
  PageControl2 = novo<TPageControl>(this, pnlPageControl2, "PageControl2", 0, 0, 1024, 80);
  tbsTransporte = comTexto<TTabSheet>(this, nullptr, "tbsTransporte", "Transporte");
  tbsContabil = comTexto<TTabSheet>(this, nullptr, "tbsContabil", "Contábil");
  tbsEnergia = comTexto<TTabSheet>(this, nullptr, "tbsEnergia", "Energia");
  // The sheets are created without a parent and get their place here, so the order of this list is
  // the order of the tabs.
  for (TTabSheet* t : {tbsTransporte, tbsContabil, tbsEnergia}) t->SetPageControl(PageControl2);
  PnlTransporte = novo<TPanel>(this, tbsTransporte, "PnlTransporte", 0, 0, 1000, 50);
  PnlOBjCustoEmpenho = novo<TPanel>(this, tbsContabil, "PnlOBjCustoEmpenho", 0, 0, 1000, 50);
  pnlNotaEnergiaEletrica = novo<TPanel>(this, tbsEnergia, "pnlNotaEnergiaEletrica", 0, 0, 1000, 50);
  tbsEnergia->SetTabVisible(false);  // shown for energy invoices (their document fields)

  // bottom: the totals a row under their captions (each box as wide as its caption), the weights and
  // volumes at the right, the notes below with their caption at their left
  pnBottom = novo<TPanel>(this, this, "pnBottom", 0, 640, 1024, 100);
  PnlPeso = novo<TPanel>(this, pnBottom, "PnlPeso", 764, 0, 256, 44);
  // No member keeps this box or the next one. The caption list below finds them with
  // FindComponent, so a new name has to be changed in both places.
  campo(PnlPeso, "DBEdit_PesoBruto", "PESO_BRUTO", 0, 18, 100);
  campo(PnlPeso, "DBEdit_PesoLiquido", "PESO_LIQUIDO", 106, 18, 100);
  PnlQuantVol = novo<TPanel>(this, pnBottom, "PnlQuantVol", 700, 46, 320, 30);
  DBEdit27 = campo(pnBottom, "DBEdit27", "VALOR_IPI", 8, 18, 86);
  DBEdit8 = campo(pnBottom, "DBEdit8", "DESCONTOS", 100, 18, 86);
  // The component is called "DBMemo1" while the member is DBMemoObservacoes; a search by component
  // name has to use the first.
  DBMemoObservacoes = novo<TDBMemo>(this, pnBottom, "DBMemo1", 76, 44, 614, 52);
  DBMemoObservacoes->SetDataSource(ds);
  DBMemoObservacoes->SetDataField("OBSERVACOES");
  // The words of the header's and the bottom's boxes that no label names.
  SetDataCaptions({{DBEdit5, "Empresa"},
                   {DBDateEdit1, "Data Entrada"},
                   {DBEdtCNPJPessoa, "CNPJ"},
                   {edtCNPJTransparente, "CNPJ"},
                   {DBEdit28, "Categoria"},
                   {DBEdit_ChaveAcessoNFe, "Chave de Acesso"},
                   {DBEdit31, "Moeda"},
                   {DBEdit2, "Espécie"},
                   {DBEdit3, "Série"},
                   {DBEdtModeloDocumento, "Modelo"},
                   {dbDataEmissao, "Emissão"},
                   {DBEdit4, "Documento"},
                   {DBEdit32, "Propriedade Rural"},
                   {static_cast<TControl*>(FindComponent("DBEdit_PesoBruto")), "Peso Bruto"},
                   {static_cast<TControl*>(FindComponent("DBEdit_PesoLiquido")), "Peso Líquido"},
                   {DBEdit27, "Valor IPI"},
                   {DBEdit8, "Descontos"},
                   {DBMemoObservacoes, "Observações"}});

  // Gives the code boxes the F3 key for the search button beside them, again only while that
  // button is enabled. Supplier code and CNPJ share one button, since both identify the same
  // party.
  for (auto [edit, botao] : {std::pair{DBEdit1, b_fornecedor}, std::pair{DBEdtCNPJPessoa, b_fornecedor},
                             std::pair{DBEdit5, b_empresa}, std::pair{DBEdit28, b_categoria},
                             std::pair{DBEdit32, b_propriedade}})
    edit->OnKeyDown = [b = botao](TObject*, WORD& key, TShiftState) {
      if (key == VK_F3 && b->Enabled()) b->Click();
    };
}

// Builds the main page control: the item grid with its search, the taxes, freight, financial,
// related-document, attachment and conference tabs. The sheets are created in one loop first,
// since the sections after it and montaDistribuicao place their controls on them.
void TF_Nota_Entrada_Detalhe_Novo::montaPaginas() {
  PageControl1 = novo<TPageControl>(this, this, "PageControl1", 0, 337, 1024, 300);
  // Each row holds the address of the member, so that the loop can store the new sheet in it. The
  // order of the rows is the order of the tabs.
  const std::pair<TTabSheet**, std::pair<const char*, const char*>> abas[] = {
      {&TabSheetItens, {"TabSheetItens", "I&tens"}},
      {&TabSheetImpostos, {"TabSheetImpostos", "Imp&ostos"}},
      {&TabSheetFrete, {"TabSheetFrete", "Rateio de Frete"}},
      {&TabSheetCusto, {"TabSheetCusto", "Fin&anceiro"}},
      {&TabSheetEquipamento, {"TabSheetEquipamento", "Histórico do Bem"}},
      {&TabInvoice, {"TabInvoice", "Invoices"}},
      {&tsDocumentosRelacionados, {"tsDocumentosRelacionados", "Documentos Relacionados"}},
      {&tabAnexos, {"tabAnexos", "Anexos"}},
      {&TabSheetConferencia, {"TabSheetConferencia", "Conferência"}},
  };
  for (const auto& [aba, def] : abas) {
    *aba = comTexto<TTabSheet>(this, nullptr, def.first, def.second);
    (*aba)->SetPageControl(PageControl1);
  }
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
  TabInvoice->SetTabVisible(false);  // shown for export invoices (their area)

  // items
  Panel7 = novo<TPanel>(this, TabSheetItens, "Panel7", 0, 0, 600, 40);
  b_add_item = adiado(this, Panel7, "b_add_item", "Adiciona", kItens, 0, 8);
  b_modifica_item = adiado(this, Panel7, "b_modifica_item", "Modifica", kItens, 72, 8);
  b_exclui_item = adiado(this, Panel7, "b_exclui_item", "Exclui", kItens, 144, 8);
  b_Historico_OC = adiado(this, Panel7, "b_Historico_OC", "Histórico OC", "O histórico de ordens de compra", 216, 8);
  GroupBox2 = comTexto<TGroupBox>(this, TabSheetItens, "GroupBox2", " Pesquisa ", 600, 0, 400, 40);
  // Under the group's title, their captions at their left.
  cbCampoPesq = novo<TComboBox>(this, GroupBox2, "cbCampoPesq", 76, 14, 96);
  // The order of the two entries matters: edtPesqChange takes index 0 as a search by code and the
  // other index as a search by name.
  cbCampoPesq->Items().Add("Código");
  cbCampoPesq->Items().Add("Descrição");
  cbCampoPesq->SetItemIndex(0);
  // The handler discards each typed character, so the combo can only be changed by picking an
  // entry.
  cbCampoPesq->OnKeyPress = [this](TObject* s, char& k) { cbCampoPesqKeyPress(s, k); };
  cbCampoPesq->OnChange = [this](TObject* s) { cbCampoPesqChange(s); };
  edtPesq = novo<TEdit>(this, GroupBox2, "edtPesq", 212, 14, 182);
  edtPesq->OnChange = [this](TObject* s) { edtPesqChange(s); };
  SetDataCaptions({{cbCampoPesq, "Pesquisar por"}, {edtPesq, "Texto"}});
  grd_ItensEntrada = novo<TcxGrid>(this, TabSheetItens, "grd_ItensEntrada", 0, 40, 1000, 202);
  view_ItensEntrada = new TcxGridDBBandedTableView(this);
  view_ItensEntrada->SetName("view_ItensEntrada");
  view_ItensEntrada->DataController.DataSource = DS_Item_Entrada;
  view_ItensEntrada->DataController.KeyFieldNames = "SEQUENCIAL_ITEM_ENTRADA";
  view_ItensEntrada->OptionsView.GroupByBox = false;
  view_ItensEntrada->OptionsSelection.MultiSelect = true;
  view_ItensEntrada->OptionsData.Inserting = false;
  view_ItensEntrada->OptionsData.Deleting = false;
  // The banda numbers in the column table below are positions in this list, from 0 for "Produto"
  // to 7 for "COFINS". Inserting a band means renumbering the rows after it.
  view_ItensEntrada->Bands = {"Produto", "", "ICMS", "ST", "IPI", "DIFAL", "PIS/PASEP", "COFINS"};
  // Band, caption, field, width, visible; rates shown with 4 decimals, the
  // other numbers with their field's format.
  struct Coluna {
    int banda;
    const char* caption;
    const char* campo;
    int largura;
    bool visivel = true;
    bool quatroCasas = false;
  };
  // One row per column, in display order within its band. Rows with four values are visible and
  // keep the field's own format; a fifth value of false hides the column, and a sixth of true
  // shows four decimals. SELECIONADO has to stay the first row, because the code after the loop
  // takes column 0 as the check box.
  static const Coluna colunas[] = {
      {0, "", "SELECIONADO", 24},
      {0, "Código", "CODIGO_MATERIAL", 60},
      {0, "Nome", "NOME_MATERIAL", 240},
      {1, "Cód. Fabricante", "CODIGO_MATERIAL_FORNECEDOR", 90},
      {1, "Nota Remessa", "NOTA_REMESSA", 80, false},
      {1, "Almox.", "CODIGO_ALMOXARIFADO", 50},
      {1, "Quantidade", "QUANTIDADE_CONVERSAO", 80},
      {1, "Und", "CODIGO_UNIDADE_MEDIDA", 40},
      {1, "Unitário", "VALOR_UNITARIO_ITEM", 90},
      {1, "Valor Total", "VALOR_TOTAL", 90},
      {1, "ICMS", "ICMS", 60, false},
      {1, "% Desconto", "PERCENTUAL_DESCONTO", 70},
      {1, "Desconto", "VALOR_DESCONTO", 70},
      {1, "% Acréscimo", "PERCENTUAL_ACRESCIMO", 70},
      {1, "Acréscimo", "VALOR_ACRESCIMO", 70},
      {1, "Custo Médio", "VALOR_UNITARIO", 90},
      {1, "", "SEQUENCIAL_ITEM_ENTRADA", 60, false},
      {1, "CFOP", "CODIGO_NATUREZA_OPERACAO", 50},
      {1, "Conta Contábil", "CODIGO_CONTA_CONTABIL", 90},
      {2, "CST", "CODIGO_SITUACAO_TRIBUTARIA", 40},
      {2, "Base Cálculo", "BASE_CALCULO_ICMS", 90},
      {2, "Alíquota", "ICMS", 60, true, true},
      {2, "Redução", "REDUCAO_ICMS", 60, true, true},
      {2, "Valor Imposto", "VALOR_ICMS_NFE", 90},
      {2, "Isentas", "VALOR_ICMS_ISENTAS", 80},
      {2, "Outras", "VALOR_ICMS_OUTRAS", 80},
      {3, "Base Cálculo", "BASE_CALCULO_ICMS_ST", 90},
      {3, "Alíquota Interna", "ALIQUOTA_ICMS_ST", 60, true, true},
      {3, "Redução", "ALIQUOTA_REDUCAO_ICMS_ST", 60, true, true},
      {3, "Valor Imposto", "VALOR_ICMS_ST", 90},
      {4, "CST", "SITUACAO_TRIBUTARIA_IPI", 40},
      {4, "Base Cálculo", "BASE_CALCULO_IPI", 90},
      {4, "Alíquota", "IPI", 60, true, true},
      {4, "Valor Imposto", "VALOR_IPI_NFE", 90},
      {4, "Isentas", "VALOR_IPI_ISENTAS", 80},
      {4, "Outras", "VALOR_IPI_OUTRAS", 80},
      {5, "Base Cálculo", "DIFAL_BASE_ICMS_DESTINO", 90},
      {5, "Alíquota Interna", "DIFAL_ALIQUOTA_ICMS_DESTINO", 60, true, true},
      {5, "Redução", "DIFAL_ALIQUOTA_REDUCAO_DESTINO", 60, true, true},
      {5, "Alíquota ICMS", "DIFAL_ALIQUOTA_INTERESTADUAL", 60, true, true},
      {5, "Valor Remetente", "DIFAL_VALOR_ICMS_INICIO", 90},
      {5, "Valor Destinatário", "DIFAL_VALOR_ICMS_DESTINO", 90},
      {5, "Fundo Combate Pobreza", "DIFAL_VALOR_COMBATE_POBREZA", 90},
      {6, "CST", "SITUACAO_TRIBUTARIA_PIS", 40},
      {6, "Base Cálculo", "BASE_CALCULO_PIS", 90},
      {6, "Alíquota", "ALIQUOTA_PERCENTUAL_PIS", 60, true, true},
      {6, "MI", "BASE_PIS_MI", 80},
      {6, "NT", "BASE_PIS_NT", 80},
      {6, "EX", "BASE_PIS_EX", 80},
      {6, "Base Crédito", "BASE_CREDITO_PIS", 90},
      {6, "Valor Crédito", "VALOR_CREDITO_PIS", 90},
      {7, "CST", "SITUACAO_TRIBUTARIA_COFINS", 40},
      {7, "Base Cálculo", "BASE_CALCULO_COFINS", 90},
      {7, "Alíquota", "ALIQUOTA_PERCENTUAL_COFINS", 60, true, true},
      {7, "MI", "BASE_COFINS_MI", 80},
      {7, "NT", "BASE_COFINS_NT", 80},
      {7, "EX", "BASE_COFINS_EX", 80},
      {7, "Base Crédito", "BASE_CREDITO_COFINS", 90},
      {7, "Valor Crédito", "VALOR_CREDITO_COFINS", 90},
  };
  for (const Coluna& c : colunas) {
    // A field shown twice: the second column's name takes a number.
    std::string nome = std::string("view_ItensEntrada") + c.campo;
    // ICMS is in the table twice, hidden in band 1 and as "Alíquota" in band 2. The first becomes
    // view_ItensEntradaICMS and the second view_ItensEntradaICMS1. The suffix is tried only once,
    // so a field can have at most two columns.
    if (FindComponent(nome)) nome += "1";
    TcxGridDBColumn* col = view_ItensEntrada->CreateColumn(nome, c.caption, c.campo);
    col->BandIndex = c.banda;
    col->Width = c.largura;
    col->Visible = c.visivel;
    // A rate of 18 is shown with four decimals after the separator, and larger numbers get
    // thousands separators.
    if (c.quatroCasas) col->Properties.DisplayFormat = ",0.0000";
  }
  view_ItensEntradaSELECIONADO = static_cast<TcxGridDBColumn*>(view_ItensEntrada->Columns(0));
  view_ItensEntradaSELECIONADO->Kind = TcxColumnKind::CheckBox;
  view_ItensEntradaSELECIONADO->Options.Editing = true;
  // ContaItensSelecionados compares each row's displayed text with this value, so the tick has to
  // stay a value the column also displays.
  view_ItensEntradaSELECIONADO->Properties.ValueChecked = "1";
  view_ItensEntradaSELECIONADO->Properties.ValueUnchecked = "0";
  view_ItensEntradaVALOR_TOTAL = static_cast<TcxGridDBColumn*>(view_ItensEntrada->GetColumnByFieldName("VALOR_TOTAL"));
  view_ItensEntradaNOTA_REMESSA = static_cast<TcxGridDBColumn*>(view_ItensEntrada->GetColumnByFieldName("NOTA_REMESSA"));
  // The grid is sorted by the item key although its column is hidden, so the items are listed in
  // ascending key order.
  view_ItensEntrada->GetColumnByFieldName("SEQUENCIAL_ITEM_ENTRADA")->SortOrder = TcxDataSortOrder::soAscending;
  grd_ItensEntrada->AddLevel(view_ItensEntrada);
  view_ItensEntrada->OnDblClick = [](TObject*) { core::Indisponivel(kItens); };

  // taxes
  Panel8 = novo<TPanel>(this, TabSheetImpostos, "Panel8", 0, 0, 1000, 30);
  Edit1 = novo<TComboBox>(this, Panel8, "Edit1", 4, 4, 80);
  Edit1->SetDataCaption("Natureza de Operação");
  SpeedButton1 = adiado(this, Panel8, "SpeedButton1", "", "A natureza de operação dos impostos", 86, 4);
  Label32 = novo<TLabel>(this, Panel8, "Label32", 112, 6, 300, 16);
  GrIcmsIpi = comTexto<TGroupBox>(this, TabSheetImpostos, "GrIcmsIpi", "ICMS/IPI/PIS/COFINS/ISS", 0, 30, 1000, 120);
  grd_Tributacao = novo<TcxGrid>(this, GrIcmsIpi, "grd_Tributacao", 0, 14, 1000, 100);
  Panel13 = novo<TPanel>(this, TabSheetImpostos, "Panel13", 0, 150, 1000, 30);
  b_adiciona_tributacao = adiado(this, Panel13, "b_adiciona_tributacao", "Adiciona", "Os outros impostos", 0, 2);
  b_modifica_tributacao = adiado(this, Panel13, "b_modifica_tributacao", "Modifica", "Os outros impostos", 72, 2);
  b_exclui_tributacao = adiado(this, Panel13, "b_exclui_tributacao", "Exclui", "Os outros impostos", 144, 2);
  grd_OutrosImpostos = novo<TcxGrid>(this, TabSheetImpostos, "grd_OutrosImpostos", 0, 180, 1000, 80);
  Panel12 = novo<TPanel>(this, TabSheetImpostos, "Panel12", 0, 260, 1000, 30);
  b_del_tributacao = adiado(this, Panel12, "b_del_tributacao", "Exclui", "Os impostos da nota", 0, 2);
  auto* menuTributacao = new TPopupMenu(this);
  menuTributacao->SetName("PopupMenuTributacao");
  MenuItem1 = item(this, *menuTributacao, "MenuItem1", "Adiciona");
  // These two entries press the buttons of the other-taxes panel, so a handler assigned to a
  // button serves the menu as well.
  MenuItem1->OnClick = [this](TObject*) { b_adiciona_tributacao->Click(); };
  MenuItem3 = item(this, *menuTributacao, "MenuItem3", "Exclui");
  MenuItem3->OnClick = [this](TObject*) { b_exclui_tributacao->Click(); };
  MenuItem9 = item(this, *menuTributacao, "MenuItem9", "Adiciona");
  MenuItem11 = item(this, *menuTributacao, "MenuItem11", "Exclui");
  for (TMenuItem* m : {MenuItem9, MenuItem11})
    m->OnClick = [](TObject*) { core::Indisponivel("Os impostos da nota"); };
  grd_OutrosImpostos->SetPopupMenu(menuTributacao);

  // freight
  panelFrete = novo<TPanel>(this, TabSheetFrete, "panelFrete", 0, 0, 1000, 30);
  grd_FreteNota = novo<TcxGrid>(this, TabSheetFrete, "grd_FreteNota", 0, 30, 1000, 240);

  // financial
  montaDistribuicao();
  auto* painelTitulos = novo<TPanel>(this, TabSheetCusto, "PanelVencimentos", 0, 150, 1000, 26);
  b_add_vencimento = comTexto<TSpeedButton>(this, painelTitulos, "b_add_vencimento", "Adiciona", 0, 0, 70, 24);
  b_modifica_vencimento = comTexto<TSpeedButton>(this, painelTitulos, "b_modifica_vencimento", "Modifica", 72, 0, 70, 24);
  b_exclui_vencimento = comTexto<TSpeedButton>(this, painelTitulos, "b_exclui_vencimento", "Exclui", 144, 0, 70, 24);
  b_add_vencimento->SetHint("Adiciona um novo registro");
  b_modifica_vencimento->SetHint("Edita o registro corrente");
  b_exclui_vencimento->SetHint("Exclui o registro corrente");
  b_add_vencimento->OnClick = [this](TObject* s) { b_add_vencimentoClick(s); };
  b_modifica_vencimento->OnClick = [this](TObject* s) { b_modifica_vencimentoClick(s); };
  b_exclui_vencimento->OnClick = [this](TObject* s) { b_exclui_vencimentoClick(s); };
  // Follows the current installment, so that what depends on the selected row can be brought up to
  // date on each move.
  Q_Titulo_Pagar->AfterScroll = [this](platform::db::TDataSet& t) { Q_Titulo_PagarAfterScroll(t); };
  // The formats are set after each open, because reabreComChave closes and reopens this dataset
  // for each invoice shown and each visit to the tab. All nine columns have to stay in the
  // statement: FieldByName fails on a missing one.
  Q_Titulo_Pagar->AfterOpen = [](platform::db::TDataSet& t) {
    for (const char* c : {"VALOR", "VALOR_TITULO", "VALOR_PAGO", "VALOR_TOTAL", "DESPESAS", "ABATIMENTO", "DESCONTO",
                          "MULTA", "MORA_DIARIA"})
      t.FieldByName(c).DisplayFormat = ",0.00";
  };
  grd_Titulo_Pagar = novo<TcxGrid>(this, TabSheetCusto, "grd_Titulo_Pagar", 0, 176, 1000, 90);
  auto* menuTitulos = new TPopupMenu(this);
  menuTitulos->SetName("PopupMenuTitulos");
  Adiciona2 = item(this, *menuTitulos, "Adiciona2", "Adiciona");
  Modifica2 = item(this, *menuTitulos, "Modifica2", "Modifica");
  Exclui2 = item(this, *menuTitulos, "Exclui2", "Exclui");
  // Insert, Enter and Ctrl+Delete work on the installments through the menu attached to the grid.
  Adiciona2->ShortCut = ShortCut(VK_INSERT, {});
  Modifica2->ShortCut = ShortCut(VK_RETURN, {});
  Exclui2->ShortCut = ShortCut(VK_DELETE, ssCtrl);
  // The entries test the button before pressing it, so an action that the screen state has
  // disabled cannot be reached by menu or shortcut either.
  for (auto [m, b] : {std::pair{Adiciona2, b_add_vencimento}, std::pair{Modifica2, b_modifica_vencimento},
                      std::pair{Exclui2, b_exclui_vencimento}})
    m->OnClick = [b = b](TObject*) {
      if (b->Enabled()) b->Click();
    };
  grd_Titulo_Pagar->SetPopupMenu(menuTitulos);
  view_Titulo_Pagar = new TcxGridDBTableView(this);
  view_Titulo_Pagar->SetName("view_Titulo_Pagar");
  view_Titulo_Pagar->DataController.DataSource = DS_Titulo_Pagar;
  view_Titulo_Pagar->DataController.KeyFieldNames = "SEQUENCIAL_TITULO_PAGAR";
  view_Titulo_Pagar->OptionsData.Editing = false;
  view_Titulo_Pagar->OptionsData.Inserting = false;
  view_Titulo_Pagar->OptionsData.Deleting = false;
  view_Titulo_Pagar->OptionsView.Footer = true;
  view_Titulo_Pagar->OptionsView.GroupByBox = false;
  for (auto [campo, caption] : {std::pair{"DATA_VENCIMENTO", "Vencimento"}, std::pair{"NUMERO_TITULO", "Título"},
                                std::pair{"CIFRA", "Moeda"}, std::pair{"MORA_DIARIA", "Mora Diária"},
                                std::pair{"MULTA", "Multa"}, std::pair{"VALOR_TITULO", "Valor"}})
    view_Titulo_Pagar->CreateColumn(std::string("view_Titulo_Pagar") + campo, caption, campo);
  TcxGridSummaryItem somaTitulos;
  // Column 5 is VALOR_TITULO, the last of the six created above, counted from 0. A column inserted
  // before it would move the footer total to another field unless this index changes too.
  somaTitulos.Column = view_Titulo_Pagar->Columns(5);
  somaTitulos.Format = ",0.00";
  view_Titulo_Pagar->FooterSummaryItems.push_back(somaTitulos);
  grd_Titulo_Pagar->AddLevel(view_Titulo_Pagar);
  // A double click on an installment edits it under the same condition as the button.
  view_Titulo_Pagar->OnDblClick = [this](TObject*) {
    if (b_modifica_vencimento->Enabled()) b_modifica_vencimento->Click();
  };

  // referenced documents, attachments, conference
  Panel22 = novo<TPanel>(this, tsDocumentosRelacionados, "Panel22", 0, 0, 1000, 30);
  dbcomboTipo = novo<TComboBox>(this, tsDocumentosRelacionados, "dbcomboTipo", 0, 32, 120);
  checkRateioManual = comTexto<TCheckBox>(this, tsDocumentosRelacionados, "checkRateioManual", "Rateio Manual", 130, 32, 120);
  Panel26 = novo<TPanel>(this, tabAnexos, "Panel26", 0, 0, 1000, 30);
  adiado(this, Panel26, "B_AdicionaAnexos", "Adiciona", "Os anexos", 0, 2);
  B_ModificaAnexos = adiado(this, Panel26, "B_ModificaAnexos", "Modifica", "Os anexos", 72, 2);
  B_ExcluiAnexos = adiado(this, Panel26, "B_ExcluiAnexos", "Exclui", "Os anexos", 144, 2);
  pgcConferencia = novo<TPageControl>(this, TabSheetConferencia, "pgcConferencia", 0, 30, 1000, 240);
  tbsDivergenciaNota = comTexto<TTabSheet>(this, nullptr, "tbsDivergenciaNota", "Divergências Nota");
  tbsDivergenciaCompra = comTexto<TTabSheet>(this, nullptr, "tbsDivergenciaCompra", "Divergências Compra");
  tbsDivergenciaResolvida = comTexto<TTabSheet>(this, nullptr, "tbsDivergenciaResolvida", "Divergências Resolvidas");
  // The order here makes tbsDivergenciaNota page 0, the one FormShow selects.
  for (TTabSheet* t : {tbsDivergenciaNota, tbsDivergenciaCompra, tbsDivergenciaResolvida})
    t->SetPageControl(pgcConferencia);
  b_baixar = adiado(this, TabSheetConferencia, "b_baixar", "Baixar", "A baixa de divergências", 0, 2);
  b_reabrir = adiado(this, TabSheetConferencia, "b_reabrir", "Reabrir", "A baixa de divergências", 72, 2);
  b_EnviarAnalise = adiado(this, TabSheetConferencia, "b_EnviarAnalise", "Enviar Análise", "O envio para análise", 144, 2);
}

// Adds a button of width 80 to the base form's toolbar and returns it without a handler; the
// caller has to assign OnClick.
TSpeedButton* TF_Nota_Entrada_Detalhe_Novo::NovoBotaoBarra(const char* nome, const char* caption,
                                                            const char* dica) {
  TSpeedButton* b = core::forms::NovoBotao(*this, *ToolBar1, nome, caption, dica, 80);
  b->Flat = false;
  return b;
}

// ---- life -------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::FormCreate(TObject* Sender) {
  // The base form prepares itself first. The loop then creates the sub-forms without an owner,
  // which leaves freeing them to FormDestroy. The calls after it run when the table's globals are
  // filled, with the item editor's possibly null.
  TF_DetailGrid2::FormCreate(Sender);
  LblResultadoSefaz->SetCaption("");
  for (const SubForm& s : kSubForms) {
    // The comparison is between addresses of the globals, so it picks the table row and does not
    // depend on what the pointer holds at that time.
    if (s.global == &F_Nota_Entrada_Detalhe_Custo_Novo) {
      *s.global = CriaEditorCusto(*this);
      continue;
    }
    if (s.global == &F_Nota_Entrada_Detalhe_Item_Novo) {
      // The item editor is its area's; until it registers, the items say they are not available.
      *s.global = CriaEditorItem().Disponivel() ? CriaEditorItem()() : nullptr;
      continue;
    }
    if (s.global == &F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo) {  // equipment history
      *s.global = CriaHistoricoEquipamento(*this);
      continue;
    }
    // The remaining entries become plain forms that carry only the name and caption of their row.
    auto* f = Create<TForm>(nullptr);
    f->SetName(s.nome);
    f->SetCaption(s.caption);
    *s.global = f;
  }
  criaSubFormsVinculos();
  LigaEditorItem(*this);  // items
  criaSubFormsTributacao();  // the tax lines' and other taxes' editors
  codigo_fornecedor_pesquisa_lupa = 0;
  GrCusto->SetHeight(TabSheetCusto->Height() / 2);
  // Published last, once the sub-forms exist, so whoever sees the pointer set finds a fully
  // created editor.
  F_Nota_Entrada_Detalhe_Novo = this;
}

// Undoes FormCreate and the event hooks of montaDados. The sub-forms go while the editor's members
// still exist, since some of them hold a reference to it. The list's dataset outlives the editor,
// hence the three events are cleared.
void TF_Nota_Entrada_Detalhe_Novo::FormDestroy(TObject*) {
  // Freed now, not released: the editor goes with the list, often at the library's exit,
  // when no message loop runs again to free a released form.
  for (const SubForm& s : kSubForms) {
    // The item editor's global may be null, so each pointer is tested. Setting it to null
    // afterwards keeps other code from using a freed form.
    if (*s.global) (*s.global)->Free();
    *s.global = nullptr;
  }
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  nota.AfterInsert = nullptr;
  nota.BeforePost = nullptr;
  nota.AfterPost = nullptr;
  // Cleared only when it still points here, so destroying one editor does not wipe out the pointer
  // to another.
  if (F_Nota_Entrada_Detalhe_Novo == this) F_Nota_Entrada_Detalhe_Novo = nullptr;
}

// Key of the list's current invoice, read from the dataset on each call, so it follows the row. A
// double holds whole numbers exactly up to 2^53, so integer keys below that pass through it
// unchanged.
double TF_Nota_Entrada_Detalhe_Novo::chaveNota() const {
  return m_lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
}

// The stored situation letter of the current invoice. It is read again on each call, because
// saving or reloading the invoice can change it.
std::string TF_Nota_Entrada_Detalhe_Novo::situacao() const {
  return m_lista->Q_Nota_Entrada->FieldByName("SITUACAO").AsString();
}

// Points a detail query at the current invoice. It has to be closed before the key is set: Open on
// a dataset that is already open would keep the rows of the previous invoice. The query's
// statement must contain the named parameter.
void TF_Nota_Entrada_Detalhe_Novo::reabreComChave(TQuery& q, const char* parametro) {
  q.Close();
  q.ParamByName(parametro).SetAsFloat(chaveNota());
  q.Open();
}

void TF_Nota_Entrada_Detalhe_Novo::FormShow(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Taken once at the start, so the steps below agree on whether the invoice is new even if one of
  // them touches the dataset.
  const bool inserindo = nota.State() == TDataSetState::dsInsert;
  // 1, 2
  V_Carrega_CPF_CNPJ = false;
  WindowState = TWindowState::wsMaximized;
  v_credito_icms_ativo_permanente = 0;
  nao_gravou_detalhe = false;
  v_larguracoluna = 193;
  OnCommit = [this](bool exclusao) { EnviaReclassificacaoWebHooks(exclusao); };
  // Cleared for each invoice, as the form is reused. The values of the category replace these
  // zeros further down.
  utiliza_registroc100 = vObrigatorioTituloPagar = vRealizaApontamentoRetornoNotaRemessa = 0;
  FirstTabField = DBEdit1;
  // Holds the supplier's code as text, not the CGC. It is taken before the base FormShow runs.
  vCGCFornecedorold = nota.FieldByName("CODIGO_FORNECEDOR").AsString();
  TF_DetailGrid2::FormShow(Sender);
  // 3, 4
  quebraPeso = utilizaQuantidadeCaixa = vNFE_Produtor_Rural = 0;
  auxT = inserindo ? 0 : 1;
  // The customer and supplier as they were when the form was shown, kept apart from the fields the
  // user can change.
  v_codigo_cliente_old = nota.FieldByName("CODIGO_CLIENTE").AsFloat();
  v_codigo_fornecedor_old = nota.FieldByName("CODIGO_FORNECEDOR").AsFloat();
  GERAR_ITEM_ENTRADA = configuracao("GERAR_ITEM_ENTRADA");
  // 5 (the other tabs' datasets come with their areas)
  ReabreParametros();
  reabreComChave(*Q_Titulo_Pagar);
  {
    // vSelecao is true just while the items are reopened. The inner block limits the guard's life,
    // so the flag is false again before the taxes are opened.
    vSelecao = true;
    platform::UndoGuard fim([this] { vSelecao = false; });
    reabreComChave(*Q_Item_Entrada);
  }
  AbreTributacao();  // 5, 7, 8 (taxes)
  // 6
  ConfiguraNotaEnergia();
  // 9-11
  abreDistribuicao();
  ReabreVinculos();
  // 9, 11
  AbreDocumentosRelacionados();
  AbreNotaEntradaInvoice();
  // 12
  ValidaNaturezaAbertura();
  // 13, 14
  PageControl1->SetActivePage(TabSheetItens);
  pgcConferencia->SetActivePageIndex(0);
  // Two settings decide on the number boxes: VISUALIZA_NUMERO_COMPLEMENTO shows DBEdit30 and
  // DOCUMENTO_NOTA_ENTRADA shows DBEdit25. The result is set in full on each show, since the boxes
  // keep the positions of the previous one.
  const bool complemento = configuracao("VISUALIZA_NUMERO_COMPLEMENTO") == 1;
  DBEdit30->SetVisible(complemento);
  Label29->SetVisible(complemento);
  // With the setting at 1, DBEdit25 stands at 240 with tab order 3 and DBEdit30 at 316 with 4.
  // Otherwise they swap, so DBEdit30 closes the gap of the hidden box, and the "a" between them
  // goes away.
  if (configuracao("DOCUMENTO_NOTA_ENTRADA") == 1) {
    DBEdit25->SetVisible(true);
    Label29->SetVisible(DBEdit30->Visible());
    DBEdit25->SetLeft(240);
    DBEdit25->SetTabOrder(3);
    DBEdit30->SetLeft(316);
    DBEdit30->SetTabOrder(4);
  } else {
    DBEdit25->SetVisible(false);
    Label29->SetVisible(false);
    DBEdit30->SetLeft(240);
    DBEdit30->SetTabOrder(3);
    DBEdit25->SetLeft(316);
    DBEdit25->SetTabOrder(4);
  }
  tbsContabil->SetTabVisible(configuracao("UTILIZA_OBJETO_CUSTO_ENTRADA") == 1);
  // 15
  const bool recepcao = nota.FieldByName("ORIGEM").AsString() == "R";
  // Installment buttons and their menu entries are locked together for an invoice of origin "R" or
  // when v_credito_icms_ativo_permanente is 1. That value starts at 0 in this method, so the steps
  // above have to run before it is tested here.
  for (TSpeedButton* b : {b_add_vencimento, b_modifica_vencimento, b_exclui_vencimento})
    b->SetEnabled(!recepcao && v_credito_icms_ativo_permanente != 1);
  for (TMenuItem* m : {Adiciona2, Modifica2, Exclui2}) m->Enabled = !recepcao && v_credito_icms_ativo_permanente != 1;
  grd_Titulo_Pagar->SetEnabled(true);
  GroupBox1->SetEnabled(!recepcao);
  b_add_item->SetEnabled(!recepcao);
  b_exclui_item->SetEnabled(!recepcao);
  // 16
  DBEdit28Exit(this);
  // 17
  for (TWinControl* c : {static_cast<TWinControl*>(DBEdit28), static_cast<TWinControl*>(DBEdit31)}) {
    c->SetEnabled(inserindo);
    c->SetColor(inserindo ? clWindow : clMenu);
  }
  b_categoria->SetEnabled(inserindo);
  b_moeda->SetEnabled(inserindo);
  // Focuses the first control of the list that can take the focus and reports whether there was
  // one, so that the caller can fall back.
  auto foca = [](std::initializer_list<TWinControl*> ordem) {
    for (TWinControl* c : ordem)
      if (c->CanFocus()) {
        c->SetFocus();
        return true;
      }
    return false;
  };
  // A new invoice starts at the category, which is why the enabling above has to come first, and
  // goes down the list when a box is hidden or disabled. An existing one starts at its number or,
  // failing that, on the items tab.
  if (inserindo) foca({DBEdit28, DBEdtCNPJPessoa, DBEdit4, DBEdit25, DBEdit30, dbNFOrigem, dbSerieOrigem});
  else if (!foca({DBEdit4})) foca({TabSheetItens});
  // 18 (2.121): divergence buttons, closing and protocol by situation
  const std::string sit = situacao();
  BotoesPorSituacao(*this, sit);
  b_conferir_nota->SetEnabled(sit != "C" && sit != "R");
  // 19
  if (nota.State() == TDataSetState::dsEdit) numero_antigo = nota.FieldByName("NOTA_ENTRADA").AsFloat();
  // 20
  const Variant custoNE = core::BuscaConfiguracao("DATA_SISTEMA_CUSTO_NE");
  if (inserindo) {
    GrCusto->SetVisible(!custoNE.IsClear());
    if (!custoNE.IsClear()) {
      grd_Titulo_Pagar->SetEnabled(true);
      // On a new invoice with the distribution in use, the installments can be looked at but not
      // added, changed or deleted by hand. This overrides the enabling done above, so it has to
      // come later.
      for (TSpeedButton* b : {b_add_vencimento, b_modifica_vencimento, b_exclui_vencimento}) b->SetEnabled(false);
      for (TMenuItem* m : {Adiciona2, Modifica2, Exclui2}) m->Enabled = false;
    }
  } else {
    const Variant entrada = nota.FieldByName("DATA_ENTRADA").Value();
    // An existing invoice shows the distribution when its entry date is on or after the start
    // date; the equal date counts. Both null tests come first, so no comparison is made with an
    // empty date.
    GrCusto->SetVisible(!custoNE.IsClear() && !entrada.IsClear() && custoNE.AsDateTime() <= entrada.AsDateTime());
  }
  // 21
  plano_contas_unificado = configuracao("PLANO_CONTAS_UNIFICADO");
  // The top panel of the distribution is shown only with the unified chart of accounts and when
  // the items tab is hidden.
  pnDistribuicaoFinanceiraTopo->SetVisible(plano_contas_unificado == 1 && !TabSheetItens->TabVisible());
  L_Empenho->SetCaption(plano_contas_unificado == 1 ? "Conta Contábil" : "Empenho");
  colunasDistribuicao();
  if (nota.State() == TDataSetState::dsEdit && plano_contas_unificado == 1)
    verifica_conta_contabil(nota.FieldByName("CODIGO_EMPENHO").AsFloat());
  // 22: the category's switches
  {
    auto q = core::NovaQuery();
    q->SQL.Add("SELECT /*PRG #1754*/ NVL(OBRIGATORIO_ORDEM_COMPRA, 1) OBRIGATORIO_ORDEM_COMPRA,");
    q->SQL.Add("       NVL(CONTRATO_DESPESA, 0) CONTRATO_DESPESA, VALIDA_COMISSAO, VALIDA_COMISSAO_COMPRA,");
    q->SQL.Add("       VALIDA_FECHAMENTO_FRETE_COMPRA, SOLICITAR_BOLETIM_OCORRENCIA, EXIGE_ORDEM_ABASTECIMENTO,");
    q->SQL.Add("       EFD_REGISTROC100, OBRIGATORIO_TITULO_PAGAR,");
    q->SQL.Add("       NVL(REALIZAR_APONTAMENTO_RET_REM, 0) REALIZAR_APONTAMENTO_RET_REM");
    q->SQL.Add("  FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :C");
    q->ParamByName("C").SetAsFloat(nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat());
    q->Open();
    // Two cases lead to 1: a category whose column is null, through the NVL, and a missing
    // category, through IsEmpty. A purchase order is thus required unless the category clearly
    // says otherwise.
    obriga_ordem_compra = q->IsEmpty() ? 1 : q->FieldByName("OBRIGATORIO_ORDEM_COMPRA").AsInteger();
    contrato_despesa = q->FieldByName("CONTRATO_DESPESA").AsInteger();
    // Read without NVL: anything but 1, null included, counts as false.
    valida_comissao = q->FieldByName("VALIDA_COMISSAO").AsInteger() == 1;
    valida_comissao_compra = q->FieldByName("VALIDA_COMISSAO_COMPRA").AsInteger() == 1;
    valida_fechamento_frete_compra = q->FieldByName("VALIDA_FECHAMENTO_FRETE_COMPRA").AsInteger() == 1;
    solicita_boletim_ocorrencia = q->FieldByName("SOLICITAR_BOLETIM_OCORRENCIA").AsInteger();
    exige_ordem_abastecimento = q->FieldByName("EXIGE_ORDEM_ABASTECIMENTO").AsInteger();
    utiliza_registroc100 = q->FieldByName("EFD_REGISTROC100").AsInteger();
    vObrigatorioTituloPagar = q->FieldByName("OBRIGATORIO_TITULO_PAGAR").AsInteger();
    vRealizaApontamentoRetornoNotaRemessa = q->FieldByName("REALIZAR_APONTAMENTO_RET_REM").AsInteger();
  }
  // 23, 24
  const bool editando = nota.State() == TDataSetState::dsEdit;
  // Depends on the category just read, so it cannot move above that block. The occurrence reports
  // are open only on an existing invoice whose category asks for them.
  SpeedButton8->SetEnabled(editando && solicita_boletim_ocorrencia == 1);
  SpeedButton9->SetEnabled(editando && solicita_boletim_ocorrencia == 1);
  {
    auto q = core::NovaQuery();
    // MAX without a group returns one row even when no workflow matches, and NVL turns its null
    // into 0. Flags 0 and 1 give 1, so a single active group is enough and no test for an empty
    // result is needed.
    q->SQL.Add("SELECT NVL(MAX(ATIVO), 0) ATIVO FROM TALVO_GER.GRUPO_WORKFLOW WHERE ID_TABELA_BASE = 1");
    q->Open();
    utiliza_workflow = q->FieldByName("ATIVO").AsInteger();
  }
  // The requester is shown only when the workflow is active and the category demands neither a
  // purchase order nor an expense contract.
  panel_Solicitante->SetVisible(utiliza_workflow == 1 && obriga_ordem_compra == 0 && contrato_despesa == 0);
  // 25
  if (tbsTransporte->TabVisible()) ExibePlacaVeiculo();
  // 26
  ExibePaineisComissao();
  // 27
  reabreComChave(*Q_BO);
  reabreComChave(*qryOrdCompAnimais);
  valida_ordem_compra_animais = true;
  // 28
  new_despesas_acessorias = old_despesas_acessorias = nota.FieldByName("DESPESAS_ACESSORIAS").AsFloat();
  new_total_produtos = old_total_produtos = nota.FieldByName("TOTAL_PRODUTOS").AsFloat();
  new_descontos = old_descontos = nota.FieldByName("DESCONTOS").AsFloat();
  // 29: the header's discount open only while the items carry none (a fixed-asset category keeps it locked)
  if (auto* itemEditor = EditorItemNota(); itemEditor && v_credito_icms_ativo_permanente != 1) {
    itemEditor->Nota.EditDescontos = DBEdit8;
    itemEditor->configurarCampoDesconto(0, 0, "N");
  }
  // 30
  const bool iva = m_lista->Q_ConfigTalvo->Active() &&
                   m_lista->Q_ConfigTalvo->FieldByName("CODIGO_PAIS_EMPRESA").AsFloat() == 5860;
  if (iva) view_ItensEntradaVALOR_TOTAL->Caption = "IVA";
  GrIcmsIpi->SetCaption(iva ? "IVA" : "ICMS/IPI/PIS/COFINS/ISS");
  // 31
  if (nota.FieldByName("TIPO_ENTIDADE").AsString() == "E") {
    nota.FieldByName("NOTA_ENTRADA").DisplayFormat.clear();
    // Display format and edit mask are both cleared, so the number is shown and typed as it is for
    // this kind of party.
    nota.FieldByName("NOTA_ENTRADA").EditMask.clear();
  }
  // 32
  reabreComChave(*Q_VerificaNotasReferenciadas);
  const Variant cartaFrete = nota.FieldByName("SEQUENCIAL_CARTA_FRETE").Value();
  Q_CartaFrete->Close();
  // Without a freight letter the dataset stays closed and the group hidden. The query was closed
  // beforehand, so the letter of the previous invoice does not remain on the screen.
  if (!cartaFrete.IsClear()) {
    Q_CartaFrete->ParamByName("SEQUENCIAL_CARTA_FRETE").SetValue(cartaFrete);
    Q_CartaFrete->Open();
  }
  gbCartaFrete->SetVisible(!cartaFrete.IsClear());
  // 33
  AlternaCamposFornecedor();
  verificaWorkflow();  // the divergence settlement's screen
  habilitaDesabilitaCampos();
  // True leaves the screen open for editing: situation "D" gives true, "F" gives false.
  // PageControl1Change repeats this test on each change of tab, so a new locking letter has to be
  // added in both places.
  ativaDesativaTela(sit != "F" && sit != "C" && sit != "R" && sit != "O");
  botoesDistribuicao();
  exibePageControlInferior();
  // 34
  ReabreEspecieSerie();
  // 35
  HabilitaRegraFinanceira();
  // 36
  v_codigo_modelo_documento_old = nota.FieldByName("CODIGO_MODELO_DOCUMENTO").AsString();
  v_sequencial_categoria_entrada_old = nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsString();
  // Wipes the result of the tax-authority check of the previous invoice. AtualizaConsultaSefaz
  // comes after this, so that what it sets for the current one is kept.
  ErroChaveAcessoSefaz = "N";
  v_ChaveAcessoNfe.clear();
  SincronizaTecnoSpeed = 0;
  SBResultadoSefazErro->SetVisible(false);
  SBResultadoSefazOk->SetVisible(false);
  SBSinconizaSEFAZ->SetEnabled(false);
  SBConsultaSEFAZ->SetEnabled(false);
  LblResultadoSefaz->SetCaption("");
  // 37
  AtualizaConsultaSefaz();
  AtualizaPropriedadeRural();
  // 38, 39
  if (encontrouDivergencia) {
    PageControl1->SetActivePage(TabSheetConferencia);
    // The change handler is called directly, because it is what opens the conference's datasets;
    // selecting the page is not relied on to do so.
    PageControl1Change(this);
  }
  V_Carrega_CPF_CNPJ = true;
  // 40 (2.121): awaiting analysis locks the screen
  const std::string sitNota = nota.FieldByName("SITUACAO_NOTA").AsString();
  // This is SITUACAO_NOTA, a different field from the SITUACAO held in sit. It is tested last so
  // that its lock prevails over what the earlier steps enabled.
  if (sitNota != "O") {
    HabilitaTela(true);
  } else {
    HabilitaTela(false);
    // Both locks are applied before b_EnviarAnalise is enabled; in the other order they could
    // switch the button off again.
    ativaDesativaTela(false);
    b_conferir_nota->SetCaption("&Fechar Nota");
    FecharNota1->Caption = "Fechar Nota";
    b_EnviarAnalise->SetEnabled(true);  // sending to analysis stays possible
  }
  // 41: an invoice the XML import generates pays the installment it names
  if (NotaImportadaXML && contrato_despesa == 1) {
    if (!nota.Editing()) nota.Edit();
    nota.FieldByName("NUMERO_TITULO").SetAsString(m_lista->v_numero_titulo);
    edtParcelaExit(edtParcela);
  }
  // A new invoice as the show prepared it is untouched: closing it asks nothing until the user changes it.
  nota.MarkNewRecordValues();
}

// ---- tabs ----------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::geraTributacao() {
  // Tax lines are generated only when the invoice has none, so visiting the tab again keeps the
  // existing ones. The combo is then filled with the distinct operation natures of the lines, and
  // the tax grids are refreshed for the first of them.
  auto tem = core::NovaQuery();
  tem->SQL.Add("SELECT 1 FROM TALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :N");
  tem->ParamByName("N").SetAsFloat(chaveNota());
  tem->Open();
  if (tem->IsEmpty()) {
    auto b = core::NovaQuery();
    b->SQL.Add("BEGIN");
    b->SQL.Add("  talvo_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota);");
    // The block commits by itself, which ends the session's current transaction: the generated
    // lines stay even if the user then cancels the edit.
    b->SQL.Add("  COMMIT;");
    b->SQL.Add("END;");
    b->ParamByName("sequencial_nota").SetAsFloat(chaveNota());
    b->ExecSQL();
  }
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1754*/ DISTINCT codigo_natureza_operacao FROM TALVO_MAT.tributacao_entrada");
  q->SQL.Add(" WHERE sequencial_nota_entrada = :nota ORDER BY codigo_natureza_operacao");
  q->ParamByName("nota").SetAsFloat(chaveNota());
  q->Open();
  Edit1->Items().Clear();
  for (q->First(); !q->Eof(); q->Next()) Edit1->Items().Add(q->Fields(0).AsString());
  // Without any tax lines the index is -1, no selection, and the description label is emptied so
  // that it does not keep a text from before.
  Edit1->SetItemIndex(Edit1->Items().Count() > 0 ? 0 : -1);
  if (Edit1->Items().Count() == 0) Label32->SetCaption("");
  AtualizaGridsTributacao(this);
}

// Lets the database package create the items of an invoice that has none, then shows them.
// PageControl1Change calls it only when the items tab is opened, the item query is empty and
// GERAR_ITEM_ENTRADA is 1.
void TF_Nota_Entrada_Detalhe_Novo::geraItens() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (situacao() != "F") {
    // Unless the situation is "F", the invoice is saved first, because the package works on the
    // stored row and would not see pending values. Grava needs a dataset in edit or insert state,
    // and the second Edit lets the user go on changing the invoice after the save.
    if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) nota.Edit();
    Grava();
    nota.Edit();
  }
  auto b = core::NovaQuery();
  b->SQL.Add("BEGIN");
  b->SQL.Add("  talvo_mat.pkg_item_entrada.gera_item_entrada(:sequencial_nota);");
  b->SQL.Add("  COMMIT;");
  // As with the taxes, the commit is inside the block, so the items remain when the edit is
  // cancelled. The reopen below is needed because the open query still shows no rows.
  b->SQL.Add("END;");
  b->ParamByName("sequencial_nota").SetAsFloat(chaveNota());
  b->ExecSQL();
  reabreComChave(*Q_Item_Entrada);
}

// Loads the data of the tab just opened and then works out the buttons again. Reading on each
// visit picks up what another tab or sub-form changed in the meantime. The datasets come before
// the screen state, since the button rules depend on the rows found.
void TF_Nota_Entrada_Detalhe_Novo::PageControl1Change(TObject*) {
  TTabSheet* aba = PageControl1->ActivePage();
  reabreComChave(*Q_VerificaNotasReferenciadas);
  if (aba == TabSheetImpostos && GrIcmsIpi->Visible()) geraTributacao();
  if (aba == TabSheetEquipamento) reabreComChave(*Q_HistoricoEquip);  // 7
  if (aba == TabSheetItens) {
    {
      // The same temporary flag as in FormShow, limited by the block to the reopening of the
      // items.
      vSelecao = true;
      platform::UndoGuard fim([this] { vSelecao = false; });
      reabreComChave(*Q_Item_Entrada);
    }
    if (Q_Item_Entrada->IsEmpty() && GERAR_ITEM_ENTRADA == 1) geraItens();
    cbCampoPesq->SetItemIndex(0);
    // Empties the search. This fires edtPesqChange, which returns at once on an empty text, so the
    // grid stays on its row.
    edtPesq->SetText("");
    if (TabSheetItens->Enabled() && edtPesq->CanFocus()) edtPesq->SetFocus();
    // The remittance column is created hidden and appears only for categories that record the
    // return of remittances.
    view_ItensEntradaNOTA_REMESSA->Visible = vRealizaApontamentoRetornoNotaRemessa == 1;
  }
  habilitaDesabilitaCampos();
  if (aba == TabSheetConferencia) {  // 6: the conference's datasets; the reception detail for composite items
    AbreConferencia();
    // Level 1 of the reception grid is shown only when the invoice has composite items, so this is
    // decided again for each visit.
    grd_RecepcaoFisica->SetLevelVisible(1, existemItensCompostos());
  }
  if (aba == TabSheetCusto) {
    reabreComChave(*Q_Titulo_Pagar);
    abreAbaFinanceiro();
    controlaBotoesTitulosPagar();  // 13
  }
  if (aba == tsDocumentosRelacionados) MostraDocumentosRelacionados();  // 14
  if (m_lista->Q_Nota_Entrada->State() == TDataSetState::dsInsert) {
    // On a new invoice the entry date is locked as soon as installments exist and opened again
    // when they are gone. It comes after the financial tab's reopen above, so it judges the
    // current rows.
    const bool titulos = !Q_Titulo_Pagar->IsEmpty();
    DBDateEdit1->SetEnabled(!titulos);
    DBDateEdit1->SetReadOnly(titulos);
  }
  const std::string sit = situacao();
  // The same test as in FormShow, with the situation read again because generating items may have
  // saved the invoice. The more specific routines follow and adjust what this general switch sets.
  ativaDesativaTela(sit != "F" && sit != "C" && sit != "R" && sit != "O");
  botoesDistribuicao();
  Panel13->SetVisible(false);
  MostraAbaVinculos(aba);
  // 16
  verificaWorkflow();  // the divergence settlement's screen
  MostraAbaTributacao(aba);  // 9, 11, after the screen state: the tax buttons by row
}

// ---- item search ----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::cbCampoPesqKeyPress(TObject*, char& Key) { Key = 0; }

// A text typed for the other field makes no sense after the change, so the box is emptied and
// focused for a new search. The grid keeps its row.
void TF_Nota_Entrada_Detalhe_Novo::cbCampoPesqChange(TObject*) {
  edtPesq->SetText("");
  if (edtPesq->CanFocus()) edtPesq->SetFocus();
}

// Moves to the first matching item while the user types. The invoice key is part of the search, so
// the match has to belong to the current invoice; partial and case-insensitive matching lets "par"
// find a name that begins with "PARAFUSO".
void TF_Nota_Entrada_Detalhe_Novo::edtPesqChange(TObject*) {
  const std::string texto = edtPesq->Text();
  // Stops on an empty box and on a closed item query, where there is nothing to locate.
  if (texto.empty() || !Q_Item_Entrada->Active()) return;
  const auto opcoes = platform::db::loPartialKey | platform::db::loCaseInsensitive;
  const Variant chave(chaveNota());
  if (cbCampoPesq->ItemIndex() == 0) {
    double codigo = 0;
    // The parsed number serves only as a test; Locate receives the typed text. With "12" the
    // search goes on, while "1a" empties the box. That SetText calls this handler again, and the
    // inner call ends at the empty-text test.
    if (!platform::TryStrToFloat(texto, codigo)) {
      edtPesq->SetText("");
      return;
    }
    Q_Item_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA;CODIGO_MATERIAL", {chave, Variant(texto)}, opcoes);
  } else {
    Q_Item_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA;NOME_MATERIAL", {chave, Variant(texto)}, opcoes);
  }
}

// ---- closing ---------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::FormClose(TObject* Sender, TCloseAction& Action) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Asked only when the invoices tab is in use and a sum has been recorded. Any answer but yes
  // aborts, which leaves the method by exception before the base class closes anything, so the
  // form stays open.
  if (TabInvoice->TabVisible() && !valor_total_invoice.IsClear() &&
      valor_total_invoice.AsFloat() != nota.FieldByName("VALOR_TOTAL").AsFloat()) {
    if (MessageDlg("A soma das despesas por Invoices deverá ser igual ao Valor total da Nota! Deseja continuar?",
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
      platform::Abort();
  }
  // With situation "D" the user has to confirm leaving, except when the list is in its installment
  // approval mode. On refusal the form stays, and the dataset returns to edit state so that work
  // can go on.
  if (!m_lista->v_AprovacaoTituloPagar && situacao() == "D") {
    if (MessageDlg("Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?",
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) {
      Action = TCloseAction::caNone;
      if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) nota.Edit();
      return;
    }
  }
  // The base class may still change Action to caNone, so the list is refreshed only after testing
  // it again.
  TF_DetailGrid2::FormClose(Sender, Action);
  Q_Item_Entrada->Close();
  if (Action != TCloseAction::caNone) {
    // The list shows the saved row again, on the same invoice.
    const Variant chave = nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
    // Changes still pending at this point are dropped, as the reopened list should show only what
    // was saved.
    if (nota.State() == TDataSetState::dsEdit || nota.State() == TDataSetState::dsInsert) nota.Cancel();
    nota.Close();
    nota.Open();
    // A null key has no row to return to, so the list then stays where the reopen puts it.
    if (!chave.IsClear()) nota.Locate("SEQUENCIAL_NOTA_ENTRADA", chave);
  }
  // Stops the tax-authority timer, so it does not go on firing behind a closed form.
  TimerSefaz->SetEnabled(false);
}

// ---- small routines ----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::RecarregaNota() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Bound controls are frozen during the reload, so they do not show the closed dataset or the
  // first row on the way. The guard turns them on again when the method ends.
  nota.DisableControls();
  platform::UndoGuard fim([&] { nota.EnableControls(); });
  // Read before Close, since the reopened dataset starts on its first row and needs the key to
  // come back to the same invoice.
  const Variant chave = nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
  nota.Close();
  nota.Open();
  nota.Locate("SEQUENCIAL_NOTA_ENTRADA", chave);
}

// "a|b|c" gives "c" and "abc|" gives an empty text. Without a bar Resultado keeps what it held
// before, so the caller has to give it a meaningful value first.
void TF_Nota_Entrada_Detalhe_Novo::TextoAposUltimaBarra(const std::string& Texto, std::string& Resultado) {
  const auto p = Texto.rfind('|');
  if (p != std::string::npos) Resultado = Texto.substr(p + 1);
}

// The choice is demanded only when the invoice has rows in Q_BO and the group is visible; a hidden
// group must not block the user. Without a choice the warning is shown and Abort stops whatever
// operation called this check.
void TF_Nota_Entrada_Detalhe_Novo::ValidaRegraFinanceira() {
  if (Q_BO->Active() && !Q_BO->IsEmpty() && GRB_RegraFinanceira->Visible() &&
      cxDB_RegraFinanceira->ItemIndex() < 0) {
    Application->MessageBox("Atenção! Para continuar escolha a Regra Financeira na aba Dados!",
                            ".:: Advertência ::.", MB_OK | MB_ICONWARNING);
    platform::Abort();
  }
}

// Counts by the text the view displays and not from the dataset, so the dataset's current row does
// not move. With rows showing "1", "0", "1" the result is 2.
int TF_Nota_Entrada_Detalhe_Novo::ContaItensSelecionados() {
  // the rows whose check box shows ticked
  const std::string& marcado = view_ItensEntradaSELECIONADO->Properties.ValueChecked;
  int n = 0;
  for (int r = 0; r < view_ItensEntrada->RecordCount(); ++r)
    if (platform::SameText(view_ItensEntrada->DisplayText(r, view_ItensEntradaSELECIONADO), marcado)) ++n;
  return n;
}

// ---- the list's way in ------------------------------------------------------------------------------------

namespace {

// Entry point of the list for a new invoice (novo) and for editing the current one. It sets what
// differs between the two, company, dates and party, before the editor opens, because the same
// editor instance serves both and keeps the state of its last use.
void editaNota(TF_Nota_Entrada_Novo& lista, bool novo) {
  auto* editor = dynamic_cast<TF_Nota_Entrada_Detalhe_Novo*>(lista.F_Nota_Entrada_Detalhe_Novo);
  // The lines below use the editor without another test, so they rely on Indisponivel not
  // returning when it is missing.
  if (!editor) core::Indisponivel("A edição de notas de entrada");
  TQuery& nota = *lista.Q_Nota_Entrada;
  if (novo) {
    // Undoes the lock that an earlier edit or a new invoice with installments left on these boxes.
    // The casts bring the three control types to one, as the braced list requires.
    for (TWinControl* c : {static_cast<TWinControl*>(editor->DBEdit5),
                           static_cast<TWinControl*>(editor->DBDateEdit1),
                           static_cast<TWinControl*>(editor->dbDataEmissao)})
      c->SetEnabled(true);
    editor->DBEdit5->SetColor(clWindow);
    editor->b_empresa->SetEnabled(true);
    editor->NovoRegistro(nota);
    return;
  }
  editor->DBEdit5->SetColor(clMenu);
  // Company and entry date are fixed once the invoice exists; the search button is closed as well,
  // so that F3 offers no way round the lock.
  editor->DBEdit5->SetEnabled(false);
  editor->b_empresa->SetEnabled(false);
  editor->DBDateEdit1->SetEnabled(false);
  editor->PageControl1->SetActivePage(editor->TabSheetItens);
  // Cleared before the record opens, because FormShow would otherwise take the invoice for an
  // imported one and write the list's installment number into it.
  NotaImportadaXML = false;
  // Chooses between supplier and customer boxes from the DEVOLUCAO field of the invoice to be
  // edited.
  editor->HabilitaFornecedorOuCliente(nota.FieldByName("DEVOLUCAO").AsInteger());
  editor->AlteraRegistro(nota);
}

// Initialising this constant at program start is what hands editaNota to the list's contract; the
// constant exists for that call, so it must not be dropped because nothing reads its value.
const bool kRegistrado = EditaNotaEntrada().Registra(&editaNota);

}  // namespace

}  // namespace entry_invoice
