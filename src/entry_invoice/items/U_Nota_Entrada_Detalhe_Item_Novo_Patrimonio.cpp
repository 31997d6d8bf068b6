// U_Nota_Entrada_Detalhe_Item_Novo_Patrimonio.cpp - the fixed assets an item
// brings in: the tab "Patrimônio" laid out by the category's operation (A and
// T create assets from an initial code, R refers to one that exists), the
// identification (existing asset, category, brand, model), depreciation,
// aggregate and complement; the asset step of the item save (GerarBem for a
// new item, atualizaDadosBemPatrimonio for a changed one), the depreciation
// base and life, and the hand-out of the item's assets to its locations at
// close.
//
// Rules:
//   1. each show lays the tab out from its designed state, so a letter other
//      than A, T or R shows that state whatever an earlier show hid;
//   2. a new item whose tab is entered before it has asset data is stored
//      at once: its asset data then goes through the changed item's step;
//   3. a code typed for an existing asset or an aggregate is bound as text;
//      one the register does not hold changes nothing;
//   4. both save steps run in the item save's transaction: a code another
//      editor stored meanwhile fails the save whole (the register holds a
//      code once per company);
//   5. an item of operation A or T with asset data gets its assets from the
//      code entered (or, when another item holds it, the next free one), at
//      its first save or, when it was stored before its asset data, at the
//      first save that has them;
//   6. a changed item updates every asset it created; an empty general cost
//      object keeps what the hand-out gave each;
//   7. the hand-out gives each location as many assets as its quantity
//      (none for 0), in one transaction;
//   8. the locations grid writes each post and each delete at once; its
//      footer warns of a sum above the purchase quantity once per change of
//      the sum, and the close compares the sum the footer last showed.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/cxGrid.h"

#include <cmath>
#include <vector>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// MAX runs over numbers, not text, so codes 9 and 10 give 11, where a text comparison would take 9
// as the highest. An empty table gives 1. TO_NUMBER needs each stored code to be numeric, and the
// statement spans all companies, since it has no filter.
constexpr const char* kProximoCodigo =
    "SELECT /*PRG #1757*/ DECODE(COUNT(CODIGO_BEM),0,1,MAX(TO_NUMBER(CODIGO_BEM))+1) PROXIMO FROM TALVO_FIS.BEM";

// The outer joins keep the asset's row when its category, brand, model, cost object or location is
// missing; the description then reads as Null. The column aliases are the left-hand names of
// kCopiaBem, so the two lists must change together. The order by ID_BEM settles which row comes
// first when a code is held more than once.
constexpr const char* kBem =
    "SELECT /*PRG #1757*/ B.ID_BEM, B.DESCRICAO, B.COMPLEMENTO, B.ID_CATEGORIA, B.ID_MARCA_BEM, B.ID_MODELO_BEM,\n"
    "       B.NUMERO_SERIE, B.VALOR_BASE_DEPRECIACAO, B.VIDA_UTIL, B.TAXA_DEPRECIACAO, B.VALOR_DEPRECIACAO_ACUMULADA,\n"
    "       B.CODIGO_OBJETO_CUSTO, B.ID_LOCAL, B.RESPONSAVEL, C.DESCRICAO DESC_CATEGORIA, M.CODIGO_MARCA_BEM,\n"
    "       M.DESCRICAO DESC_MARCA_BEM, MD.CODIGO_MODELO_BEM, MD.DESCRICAO DESC_MODELO_BEM,\n"
    "       O.DESCRICAO DESC_OBJETO_CUSTO, L.DESCRICAO DESC_LOCAL\n"
    "  FROM TALVO_FIS.BEM B, TALVO_FIS.CATEGORIA C, TALVO_FIS.MARCA_BEM M, TALVO_FIS.MODELO_BEM MD,\n"
    "       TALVO_GER.OBJETO_CUSTO O, TALVO_FIS.LOCAL L\n"
    " WHERE B.CODIGO_BEM = :CODIGO_BEM\n"
    "   AND C.ID_CATEGORIA (+) = B.ID_CATEGORIA\n"
    "   AND M.ID_MARCA_BEM (+) = B.ID_MARCA_BEM\n"
    "   AND MD.ID_MODELO_BEM (+) = B.ID_MODELO_BEM\n"
    "   AND O.CODIGO_OBJETO_CUSTO (+) = B.CODIGO_OBJETO_CUSTO\n"
    "   AND L.ID_LOCAL (+) = B.ID_LOCAL\n"
    " ORDER BY B.ID_BEM";

/// The assets in service, for the existing asset and the aggregate.
constexpr const char* kBensEmUso =
    "SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", CODIGO_BEM \"Código\"\n"
    "  FROM TALVO_FIS.BEM WHERE DATA_BAIXA IS NULL ORDER BY DESCRICAO";

/// The asset's columns an item of operation R takes, by the item's name.
constexpr std::pair<const char*, const char*> kCopiaBem[] = {
    {"DESCRICAO", "DESCRICAO_BEM"},
    {"ID_BEM", "ID_BEM"},
    {"COMPLEMENTO", "COMPLEMENTO_BEM"},
    {"ID_CATEGORIA", "ID_CATEGORIA_BEM"},
    {"ID_MARCA_BEM", "ID_MARCA_BEM"},
    {"ID_MODELO_BEM", "ID_MODELO_BEM"},
    {"NUMERO_SERIE", "NUMERO_SERIE_BEM"},
    {"VALOR_BASE_DEPRECIACAO", "VALOR_BASE_DEPRECIACAO_BEM"},
    {"VIDA_UTIL", "VIDA_UTIL_BEM"},
    {"TAXA_DEPRECIACAO", "TAXA_DEPRECIACAO_BEM"},
    {"VALOR_DEPRECIACAO_ACUMULADA", "VALOR_DEPRECIACAO_ACUMULADA"},
    {"CODIGO_OBJETO_CUSTO", "CODIGO_OBJETO_CUSTO_BEM"},
    {"ID_LOCAL", "ID_LOCAL_BEM"},
    {"RESPONSAVEL", "RESPONSAVEL_BEM"},
    {"DESC_CATEGORIA", "DESC_CATEGORIA"},
    {"CODIGO_MARCA_BEM", "CODIGO_MARCA_BEM"},
    {"DESC_MARCA_BEM", "DESC_MARCA_BEM"},
    {"CODIGO_MODELO_BEM", "CODIGO_MODELO_BEM"},
    {"DESC_MODELO_BEM", "DESC_MODELO_BEM"},
    {"DESC_OBJETO_CUSTO", "DESC_OBJETO_CUSTO"},
    {"DESC_LOCAL", "DESC_LOCAL"},
};

// A column the dataset does not have counts as empty, as do Null and blanks only. Callers can
// therefore pass the result of FindField without testing it first.
bool vazio(const platform::db::TField* f) { return !f || f->IsNull() || platform::Trim(f->AsString()).empty(); }

/// A column of the first row; Null when there is none.
Variant primeiraLinha(TQuery& q, const char* coluna) {
  // The row test comes first, so a lookup that finds nothing yields Null, and writing that to the
  // item clears the column.
  return q.IsEmpty() ? Variant::Null() : q.FieldByName(coluna).Value();
}

// Codes travel as double in some calls but are compared as text in the register. Rounding first
// gives "1050" for 1050.0 and also for 1049.9999999, where a plain cast would cut the latter to
// "1049".
std::string textoCodigo(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

}  // namespace

// ---- construction -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::montaPatrimonio() {
  using item_editor::novo;
  // These short builders fix the sizes used across the tab. The edits and texts are also tied
  // through d->liga to the item column named in the call, so a wrong column name shows up as a
  // wrong binding and not as a compile error.
  auto rotulo = [this](TWinControl* pai, const char* nome, const char* texto, int x, int y) {
    auto* l = novo<TLabel>(this, pai, nome, x, y, 110, 13);
    l->SetCaption(texto);
    return l;
  };
  auto edit = [this](TWinControl* pai, const char* nome, const char* campo, int x, int y, int w) {
    return item_editor::Liga(d->liga, novo<TDBEdit>(this, pai, nome, x, y, w, 21), campo);
  };
  auto texto = [this](TWinControl* pai, const char* nome, const char* campo, int x, int y, int w) {
    return item_editor::Liga(d->liga, novo<TDBText>(this, pai, nome, x, y, w, 17), campo);
  };
  auto botao = [this](TWinControl* pai, const char* nome, int x, int y) {
    return novo<TSpeedButton>(this, pai, nome, x, y, 23, 22);
  };
  // The sheet is created with no parent and no bounds because SetPageControl places it in
  // PageControl2, which then sizes it.
  auto pagina = [this](const char* nome, const char* titulo) {
    auto* t = novo<TTabSheet>(this, nullptr, nome, 0, 0, 0, 0);
    t->SetCaption(titulo);
    t->SetPageControl(PageControl2);
    return t;
  };
  // page "Bem": the codes, the description, and the category, brand and model
  rotulo(TabSheet11, "Label_CodigoBem", "Código do Bem", 8, 5);
  // Two code fields share this row: CODIGO_BEM_INICIAL for assets the item creates and CODIGO_BEM
  // for one that already exists. mostraPatrimonio decides by the operation letter which of them is
  // visible.
  DBEdit34 = edit(TabSheet11, "DBEdit34", "CODIGO_BEM_INICIAL", 8, 20, 90);
  rotulo(TabSheet11, "Label_CodigoBemExistente", "Código do Bem", 104, 5);
  DBEdit29 = edit(TabSheet11, "DBEdit29", "CODIGO_BEM", 104, 20, 90);
  SpeedButton8 = botao(TabSheet11, "SpeedButton8", 196, 19);
  rotulo(TabSheet11, "Label_DescricaoBem", "Descrição", 226, 5);
  DBEdit21 = edit(TabSheet11, "DBEdit21", "DESCRICAO_BEM", 226, 20, 400);
  Label43 = rotulo(TabSheet11, "Label43", "Acumulada", 636, 5);
  DBEdit32 = edit(TabSheet11, "DBEdit32", "VALOR_DEPRECIACAO_ACUMULADA", 636, 20, 90);
  // Category, brand and model sit on a panel of their own so that mostraPatrimonio can hide all of
  // them, labels and buttons included, with one call.
  PnlPatrimonioGeral = novo<TPanel>(this, TabSheet11, "PnlPatrimonioGeral", 0, 48, 1000, 45);
  TPanel* geral = PnlPatrimonioGeral;
  rotulo(geral, "Label_CategoriaBem", "Categoria do Bem", 8, 2);
  DBEdit22 = edit(geral, "DBEdit22", "ID_CATEGORIA_BEM", 8, 17, 60);
  SpeedButton3 = botao(geral, "SpeedButton3", 70, 16);
  DBTextCategoria = texto(geral, "DBTextCategoria", "DESC_CATEGORIA", 96, 20, 200);
  rotulo(geral, "Label_MarcaBem", "Marca", 310, 2);
  DBEdit25 = edit(geral, "DBEdit25", "CODIGO_MARCA_BEM", 310, 17, 60);
  B_Marca = botao(geral, "B_Marca", 372, 16);
  DBText10 = texto(geral, "DBText10", "DESC_MARCA_BEM", 398, 20, 200);
  rotulo(geral, "Label_ModeloBem", "Modelo", 610, 2);
  DBEdit24 = edit(geral, "DBEdit24", "CODIGO_MODELO_BEM", 610, 17, 60);
  SpeedButton4 = botao(geral, "SpeedButton4", 672, 16);
  DBText9 = texto(geral, "DBText9", "DESC_MODELO_BEM", 698, 20, 200);
  // page "Depreciação"
  TabDepreciacao = pagina("TabDepreciacao", "Depreciação");
  rotulo(TabDepreciacao, "Label_BaseDepreciacao", "Base Depreciação", 8, 5);
  // The base appears twice on this page, here as plain text and in DBEdit30 for typing; both are
  // bound to the same column.
  DBText19 = texto(TabDepreciacao, "DBText19", "VALOR_BASE_DEPRECIACAO_BEM", 120, 5, 120);
  PnlPatrimonioDepreciacao = novo<TPanel>(this, TabDepreciacao, "PnlPatrimonioDepreciacao", 0, 25, 1000, 45);
  TPanel* depreciacao = PnlPatrimonioDepreciacao;
  rotulo(depreciacao, "Label_ValorBase", "Valor Base", 8, 2);
  DBEdit30 = edit(depreciacao, "DBEdit30", "VALOR_BASE_DEPRECIACAO_BEM", 8, 17, 90);
  rotulo(depreciacao, "Label_TaxaAnual", "Taxa Anual", 110, 2);
  DBEdit31 = edit(depreciacao, "DBEdit31", "TAXA_DEPRECIACAO_BEM", 110, 17, 70);
  rotulo(depreciacao, "Label_VidaUtil", "Vida Útil", 190, 2);
  DBEdit27 = edit(depreciacao, "DBEdit27", "VIDA_UTIL_BEM", 190, 17, 70);
  // page "Agregado"
  rotulo(TabSheet7, "Label_Agregado", "Bem a ser Agregado", 8, 5);
  DBEdit35 = edit(TabSheet7, "DBEdit35", "CODIGO_AGREGADO", 8, 20, 90);
  SpeedButton9 = botao(TabSheet7, "SpeedButton9", 100, 19);
  DBText12 = texto(TabSheet7, "DBText12", "DESC_AGREGADO", 126, 24, 400);
  // page "Complemento"
  TabComplemento = pagina("TabComplemento", "Complemento");
  DBMemo2 = item_editor::Liga(d->liga, novo<TDBMemo>(this, TabComplemento, "DBMemo2", 0, 0, 1000, 170),
                              "COMPLEMENTO_BEM");

  // The text of Q_Bem is set once here and AbreBem only binds another code. The query serves both
  // the existing asset and the aggregate, so each load replaces the row of the one before.
  Q_Bem = &d->bem;
  Q_Bem->Name = "Q_Bem";
  Q_Bem->DatabaseName = "Data_Base";
  Q_Bem->SQL.SetText(kBem);

  // Entering the tab can store a new item, see TabSheet1Enter. The exit handlers below turn a
  // typed code into the IDs and descriptions that the save steps send.
  TabSheet1->OnEnter = [this](TObject* s) { TabSheet1Enter(s); };
  DBEdit34->OnEnter = [this](TObject* s) { DBEdit34Enter(s); };
  DBEdit34->OnExit = [this](TObject* s) { DBEdit34Exit(s); };
  DBEdit31->OnExit = [this](TObject* s) { DBEdit31Exit(s); };
  DBEdit29->OnExit = [this](TObject* s) { DBEdit29Exit(s); };
  DBEdit22->OnExit = [this](TObject* s) { DBEdit22Exit(s); };
  DBEdit25->OnExit = [this](TObject* s) { DBEdit25Exit(s); };
  DBEdit24->OnExit = [this](TObject* s) { DBEdit24Exit(s); };
  DBEdit35->OnExit = [this](TObject* s) { DBEdit35Exit(s); };
  SpeedButton8->OnClick = [this](TObject* s) { SpeedButton8Click(s); };
  SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  B_Marca->OnClick = [this](TObject* s) { B_MarcaClick(s); };
  SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
  SpeedButton9->OnClick = [this](TObject* s) { SpeedButton9Click(s); };
  const std::pair<TDBEdit*, TSpeedButton*> f3[] = {
      {DBEdit29, SpeedButton8}, {DBEdit22, SpeedButton3}, {DBEdit25, B_Marca},
      {DBEdit24, SpeedButton4}, {DBEdit35, SpeedButton9}};
  // Each handler keeps its own copy of the button pointer, because the table f3 ends with this
  // method. A disabled button ignores F3, so a locked asset code cannot be replaced from the
  // keyboard.
  for (const auto& [e, b] : f3)
    e->OnKeyDown = [b](TObject*, WORD& k, TShiftState) {
      if (k == VK_F3 && b->Enabled()) b->Click();
    };
  montaLocalizacao();
  // The asset step of an insert save ends with the unit rows read again, whatever it met.
  GerarBem = [this] {
    // The work sits in a destructor so that it runs on a normal return and also when GeraBensItem
    // throws.
    struct Rele {
      TF_Nota_Entrada_Detalhe_Item_Novo& e;
      ~Rele() {
        // A destructor that lets an exception out while another one is unwinding ends the program,
        // so a failure of the reread has to be caught here.
        try {
          e.ReabreSeriePlaca();
        } catch (const platform::Exception&) {
          // The step's own failure is the one the save reports.
        }
      }
    } rele{*this};
    // The return value is computed before rele is destroyed, so the unit rows are read after the
    // package calls have changed them.
    return GeraBensItem();
  };
  // When this step ends up creating assets it calls GeraBensItem directly and not through
  // GerarBem, so the reread of the unit rows above is not part of it.
  atualizaDadosBemPatrimonio = [this] { AtualizaBensItem(); };
  Base_Depreciacao_Bem = [this] { BaseDepreciacaoBem(); };
}

// ---- reading ----------------------------------------------------------------------------------------

std::string TF_Nota_Entrada_Detalhe_Item_Novo::ProximoCodigoBem() {
  // This only reads. Nothing reserves the code, so two editors can be proposed the same one until
  // a save stores it; GeraBensItem therefore checks the code again.
  return textoCodigo(item_editor::Numero(item_editor::Consulta(kProximoCodigo, {})->FieldByName("PROXIMO").Value()));
}

// Returns the ID of the asset with this code in the given company, or 0 when there is none. The
// code is bound as text through textoCodigo, so 1050.0 is looked up as "1050".
double TF_Nota_Entrada_Detalhe_Item_Novo::BuscaIdBem(double CodigoBem, double Empresa) {
  auto q = item_editor::Consulta(
      "SELECT /*PRG #1757*/ ID_BEM FROM TALVO_FIS.BEM\n"
      " WHERE CODIGO_EMPRESA = :EMPRESA AND CODIGO_BEM = :CODIGO_BEM",
      {{"EMPRESA", Variant(Empresa)}, {"CODIGO_BEM", Variant(textoCodigo(CodigoBem))}});
  return q->IsEmpty() ? 0 : item_editor::Numero(q->FieldByName("ID_BEM").Value());
}

// Tells whether the item holds enough to create assets from: any one of four columns filled, or
// GERAR_CIAP_BEM at 1. The initial code is deliberately not in the list, so a code that was merely
// proposed on entering the field creates nothing. confirmaPatrimonio and both save steps use this
// same test, which keeps the question asked and the work done in agreement.
bool TF_Nota_Entrada_Detalhe_Item_Novo::temDadosBem() const {
  TQuery* i = itemCiap();
  if (!i) return false;
  for (const char* c : {"DESCRICAO_BEM", "ID_CATEGORIA_BEM", "CODIGO_MARCA_BEM", "CODIGO_MODELO_BEM"})
    if (platform::db::TField* f = i->FindField(c); f && !f->IsNull() && !f->AsString().empty()) return true;
  // The flag suffices alone, even with all four columns empty.
  return colunaCiap("GERAR_CIAP_BEM") == 1;
}

// Asks before an item of operation A or T is saved without asset data. False means the user
// declined: the caller is expected to stop, and the cursor is already on the description. Other
// letters, and an item not being edited, pass without a question.
bool TF_Nota_Entrada_Detalhe_Item_Novo::confirmaPatrimonio() {
  const std::string op = operacaoCiap();
  if ((op != "A" && op != "T") || !editando()) return true;
  // A description still being typed counts: the save writes it before the asset step.
  for (TDBEdit* e : {DBEdit21, DBEdit22, DBEdit25, DBEdit24}) e->UpdateRecord();
  if (temDadosBem()) return true;
  // An item that already has assets is not asked, because the message speaks of assets that will
  // not be created.
  const bool semBens =
      item_editor::Consulta("SELECT /*PRG #1757*/ ID_BEM FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM",
                            {{"ITEM", Variant(f("SEQUENCIAL_ITEM_ENTRADA"))}})
          ->IsEmpty();
  // The first operand short-circuits, so the dialog opens only when the item has no assets. Any
  // answer other than Yes, closing the dialog included, goes on to the lines below.
  if (!semBens || MessageDlg("Os bens deste item não serão gerados: falta a Descrição do bem (aba Patrimônio, "
                             "página Bem).\rDeseja gravar o item sem gerar os bens?",
                             TMsgDlgType::mtConfirmation, mbYesNo) == mrYes)
    return true;
  // The outer page is activated first, then the inner one, then the focus moves: a VCL control on
  // a page that is not showing cannot take the focus.
  PageControl1->SetActivePage(TabSheet1);
  PageControl2->SetActivePage(TabSheet11);
  item_editor::Foca(DBEdit21);
  return false;
}

// ---- the save's steps -------------------------------------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Item_Novo::GeraBensItem() {
  // Creates the item's assets in a fixed order: the unit rows for the quantity, the removal of the
  // item's earlier assets, the choice of the initial code, then the insert. It serves a first save
  // and also a rebuild from AtualizaBensItem, which is why the removal runs each time.
  const std::string op = operacaoCiap();
  TQuery* item = itemCiap();
  // Having nothing to create is a success, not a failure. Every path that returns gives true; a
  // database error leaves as an exception.
  if ((op != "A" && op != "T") || !item || !temDadosBem()) return true;
  const Variant chave(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"));
  item_editor::Executa(
      "BEGIN /*PRG #1757*/\n"
      "  TALVO_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA_BEM(:SEQUENCIAL_ITEM_ENTRADA, :QUANTIDADE_NEW);\n"
      "END;",
      {{"SEQUENCIAL_ITEM_ENTRADA", chave}, {"QUANTIDADE_NEW", Variant(colunaCiap("QUANTIDADE_UND"))}});
  // The removal has to come before INCLUIR_BEM, otherwise a rebuild would add a second set beside
  // the first and meet its own codes.
  item_editor::Executa(
      "BEGIN /*PRG #1757*/\n"
      "  TALVO_MAT.PKG_ITEM_ENTRADA.EXCLUIR_BEM(:SEQUENCIAL_ITEM_ENTRADA);\n"
      "END;",
      {{"SEQUENCIAL_ITEM_ENTRADA", chave}});
  // The code entered or accepted is the item's; without one, the next free code.
  platform::db::TField* inicial = item->FindField("CODIGO_BEM_INICIAL");
  // The column is read as text, so a code keeps the form it was typed in. An item with no code
  // gets the register's highest plus one, for example 341 when the highest is 340.
  codBemNew = inicial && !inicial->IsNull() && !inicial->AsString().empty() ? inicial->AsString()
                                                                               : ProximoCodigoBem();
  // Assets that came from no item have a Null key, and in SQL a comparison with Null is not true,
  // so they would be overlooked; NVL turns the key into -1 and they count as taken. The item's own
  // assets do not count. The check spans all companies, as ProximoCodigoBem does.
  const bool tomado = !item_editor::Consulta(
                           "SELECT /*PRG #1757*/ ID_BEM FROM TALVO_FIS.BEM\n"
                           " WHERE CODIGO_BEM = :CODIGO_BEM AND NVL(SEQUENCIAL_ITEM_ENTRADA, -1) <> :ITEM",
                           {{"CODIGO_BEM", Variant(codBemNew)}, {"ITEM", chave}})
                           ->IsEmpty();
  // The replacement is silent: with 200 entered, 200 held by another item and 340 the highest
  // code, the assets start at 341. The write-back at the end shows the user which code was used.
  if (tomado) codBemNew = ProximoCodigoBem();
  // A missing or Null column goes to the package as an empty string here, unlike the lambda of the
  // same name in AtualizaBensItem, which passes Null.
  auto texto = [&](const char* c) {
    platform::db::TField* f = item->FindField(c);
    return Variant(f && !f->IsNull() ? f->AsString() : std::string());
  };
  auto numero = [&](const char* c) { return Variant(colunaCiap(c)); };
  // Parameter names and item columns do not always match. VALOR_TOTAL takes VALOR_UNITARIO_ITEM,
  // the value that AtualizaBensItem writes to VALOR_AQUISICAO; VALOR_BASE_CIAP takes
  // VALOR_BASE_CIAP_BEM; QUANTIDADE takes QUANTIDADE_UND. The initial code comes from codBemNew
  // and not from the column, since it may just have been replaced.
  item_editor::Executa(
      "BEGIN /*PRG #1757*/\n"
      "  TALVO_MAT.PKG_ITEM_ENTRADA.INCLUIR_BEM(:SEQUENCIAL_NOTA_ENTRADA, :QUANTIDADE, :SEQUENCIAL_ITEM_ENTRADA,\n"
      "    :DESCRICAO_BEM, :COMPLEMENTO_BEM, :ID_CATEGORIA_BEM, :ID_MARCA_BEM, :ID_MODELO_BEM, :VALOR_TOTAL,\n"
      "    :VALOR_BASE_DEPRECIACAO_BEM, :VIDA_UTIL_BEM, :TAXA_DEPRECIACAO_BEM, :VALOR_DEPRECIACAO_ACUMULADA,\n"
      "    :CODIGO_OBJETO_CUSTO_BEM, :ID_LOCAL_BEM, :RESPONSAVEL_BEM, :ID_BEM, :OBSERVACAO_LOCAL_BEM,\n"
      "    :CODIGO_BEM_INICIAL, :VALOR_BASE_CIAP, :CREDITA_PIS, :ALIQUOTA_PIS, :CREDITA_COFINS, :ALIQUOTA_COFINS,\n"
      "    :ID_AGREGADO, :NUMERO_PARCELA_CIAP_BEM, :VALOR_ORIGINAL_CIAP_BEM);\n"
      "END;",
      {{"SEQUENCIAL_NOTA_ENTRADA", numero("SEQUENCIAL_NOTA_ENTRADA")},
       {"QUANTIDADE", numero("QUANTIDADE_UND")},
       {"SEQUENCIAL_ITEM_ENTRADA", chave},
       {"DESCRICAO_BEM", texto("DESCRICAO_BEM")},
       {"COMPLEMENTO_BEM", texto("COMPLEMENTO_BEM")},
       {"ID_CATEGORIA_BEM", numero("ID_CATEGORIA_BEM")},
       {"ID_MARCA_BEM", numero("ID_MARCA_BEM")},
       {"ID_MODELO_BEM", numero("ID_MODELO_BEM")},
       {"VALOR_TOTAL", numero("VALOR_UNITARIO_ITEM")},
       {"VALOR_BASE_DEPRECIACAO_BEM", numero("VALOR_BASE_DEPRECIACAO_BEM")},
       {"VIDA_UTIL_BEM", numero("VIDA_UTIL_BEM")},
       {"TAXA_DEPRECIACAO_BEM", numero("TAXA_DEPRECIACAO_BEM")},
       {"VALOR_DEPRECIACAO_ACUMULADA", numero("VALOR_DEPRECIACAO_ACUMULADA")},
       {"CODIGO_OBJETO_CUSTO_BEM", texto("CODIGO_OBJETO_CUSTO_BEM")},
       {"ID_LOCAL_BEM", texto("ID_LOCAL_BEM")},
       {"RESPONSAVEL_BEM", texto("RESPONSAVEL_BEM")},
       {"ID_BEM", numero("ID_BEM")},
       {"OBSERVACAO_LOCAL_BEM", texto("OBSERVACAO_LOCAL_BEM")},
       {"CODIGO_BEM_INICIAL", Variant(codBemNew)},
       {"VALOR_BASE_CIAP", numero("VALOR_BASE_CIAP_BEM")},
       {"CREDITA_PIS", numero("CREDITA_PIS")},
       {"ALIQUOTA_PIS", numero("ALIQUOTA_PIS")},
       {"CREDITA_COFINS", numero("CREDITA_COFINS")},
       {"ALIQUOTA_COFINS", numero("ALIQUOTA_COFINS")},
       {"ID_AGREGADO", texto("ID_AGREGADO")},
       {"NUMERO_PARCELA_CIAP_BEM", numero("NUMERO_PARCELA_CIAP_BEM")},
       {"VALOR_ORIGINAL_CIAP_BEM", numero("VALOR_ORIGINAL_CIAP_BEM")}});
  // The item must carry the code really used. A dataset refuses a field write outside edit or
  // insert, hence the state test; in another state only codBemNew holds the code.
  if (item->State() == TDataSetState::dsEdit || item->State() == TDataSetState::dsInsert)
    item->FieldByName("CODIGO_BEM_INICIAL").SetAsString(codBemNew);
  return true;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AtualizaBensItem() {
  // Chooses between three ways: create the assets when an item of operation A or T has none, make
  // them again when the number of units changed, or update the existing ones in place. Other
  // letters go straight to the update.
  const std::string op = operacaoCiap();
  TQuery* item = itemCiap();
  // No operation letter means no asset control for this item, so the register is left untouched.
  if (!item || op.empty()) return;
  const Variant chave(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"));
  // This result is used twice: it picks the way for A and T, and at the end it decides which key
  // the UPDATE filters on.
  const bool temBens =
      !item_editor::Consulta("SELECT /*PRG #1757*/ ID_BEM FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM",
                             {{"ITEM", chave}})
           ->IsEmpty();
  if (op == "A" || op == "T") {
    // Stored before its asset data: its assets come now.
    if (!temBens) {
      // The return value can be ignored because GeraBensItem reports failure only by exception.
      if (temDadosBem()) GeraBensItem();
      return;
    }
    // A changed number of whole units: the unit rows follow (series and plates of the first ones kept)
    // and the assets are made again from the item's initial code.
    const auto unidades = item_editor::Consulta(
        "SELECT /*PRG #1757*/ COUNT(*) N FROM TALVO_MAT.ITEM_ENTRADA_BEM\n"
        " WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM",
        {{"ITEM", chave}});
    // Only whole units have a row, so the quantity is floored before the comparison. With 3 rows,
    // a quantity of 3.5 still matches and the assets are updated in place; a quantity of 5 has
    // them made again.
    if (unidades->FieldByName("N").AsFloat() != std::floor(colunaCiap("QUANTIDADE_UND"))) {
      GeraBensItem();
      return;
    }
  }
  // An empty column must arrive as Null here, because the NVL around the cost object below depends
  // on it.
  auto texto = [&](const char* c) {
    platform::db::TField* f = item->FindField(c);
    return f && !f->IsNull() ? Variant(f->AsString()) : Variant::Null();
  };
  auto numero = [&](const char* c) { return Variant(colunaCiap(c)); };
  // The first name of each pair is both a column of BEM and the name of its bind, so this one list
  // yields the SET clause and the parameters. A new column needs only a line here; the item's own
  // column name goes inside the call.
  const std::vector<std::pair<const char*, Variant>> valores = {
      {"DESCRICAO", texto("DESCRICAO_BEM")},
      {"COMPLEMENTO", texto("COMPLEMENTO_BEM")},
      {"ID_CATEGORIA", numero("ID_CATEGORIA_BEM")},
      {"ID_MARCA_BEM", numero("ID_MARCA_BEM")},
      {"ID_MODELO_BEM", numero("ID_MODELO_BEM")},
      {"VALOR_AQUISICAO", numero("VALOR_UNITARIO_ITEM")},
      {"VALOR_BASE_DEPRECIACAO", numero("VALOR_BASE_DEPRECIACAO_BEM")},
      {"VALOR_DEPRECIACAO_ACUMULADA", numero("VALOR_DEPRECIACAO_ACUMULADA")},
      {"VIDA_UTIL", numero("VIDA_UTIL_BEM")},
      {"TAXA_DEPRECIACAO", numero("TAXA_DEPRECIACAO_BEM")},
      {"CODIGO_OBJETO_CUSTO", texto("CODIGO_OBJETO_CUSTO_BEM")},
      {"ID_LOCAL", texto("ID_LOCAL_BEM")},
      {"RESPONSAVEL", texto("RESPONSAVEL_BEM")},
      {"OBSERVACAO_LOCAL", texto("OBSERVACAO_LOCAL_BEM")},
      {"VALOR_BASE_CIAP", numero("VALOR_BASE_CIAP_BEM")},
      {"CREDITA_PIS", numero("CREDITA_PIS")},
      {"ALIQUOTA_PIS", numero("ALIQUOTA_PIS")},
      {"CREDITA_COFINS", numero("CREDITA_COFINS")},
      {"ALIQUOTA_COFINS", numero("ALIQUOTA_COFINS")},
      {"NUMERO_PARCELA_CIAP", numero("NUMERO_PARCELA_CIAP_BEM")},
      {"VALOR_ORIGINAL_CIAP", numero("VALOR_ORIGINAL_CIAP_BEM")},
  };
  std::string sql = "UPDATE /*PRG #1757*/ TALVO_FIS.BEM SET ";
  bool primeiro = true;
  for (const auto& [coluna, valor] : valores) {
    (void)valor;
    // The text grows as "DESCRICAO = :DESCRICAO, COMPLEMENTO = :COMPLEMENTO" and so on. The cost
    // object alone is wrapped in NVL: Null leaves each asset the one it has, while for the other
    // columns Null overwrites.
    sql += std::string(primeiro ? "" : ", ") + coluna + " = " +
           (std::string(coluna) == "CODIGO_OBJETO_CUSTO" ? "NVL(:CODIGO_OBJETO_CUSTO, CODIGO_OBJETO_CUSTO)"
                                                         : std::string(":") + coluna);
    primeiro = false;
  }
  // A copy is needed because the key of the WHERE clause joins the parameters but must not appear
  // in the SET clause.
  std::vector<std::pair<const char*, Variant>> params = valores;
  if (temBens) {
    // One statement gives all assets of the item the same values, so for an item of 3 units 3 rows
    // change.
    sql += "\n WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM";
    params.emplace_back("ITEM", chave);
  } else {
    // An asset the item refers to by its initial code only.
    sql += "\n WHERE ID_BEM = :ID_BEM";
    // The lookup is limited to the item's company. When the code is not found, 0 is bound as the
    // ID.
    params.emplace_back("ID_BEM", Variant(BuscaIdBem(colunaCiap("CODIGO_BEM_INICIAL"), colunaCiap("CODIGO_EMPRESA"))));
  }
  item_editor::Executa(sql, params);
}

// ---- show and the initial code ------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraPatrimonio() {
  // Lays out the tab for the current item, so MainTable must already be open on it. Each property
  // is set in both directions and not only when hiding, because the same form is shown again for
  // other items.
  TQuery& item = *MainTable;
  platform::db::TField* inicial = item.FindField("CODIGO_BEM_INICIAL");
  // Old and new start equal; DBEdit34Exit later compares them to see whether the user changed the
  // code.
  codBemOld = codBemNew = inicial ? inicial->AsString() : std::string();
  // Each show starts from the designed layout: another letter keeps it.
  const bool controla = controle_patrimonial == 1;
  // Without asset control the letter is dropped, so the tests below fall into the designed layout.
  // Exactly one of r, at and outra is true.
  const std::string op = controla ? vOperacaoControlePatrimonial : std::string();
  const bool r = op == "R", at = op == "A" || op == "T", outra = !r && !at;
  DBEdit34->SetVisible(!r);
  // For A and T the initial code can be typed only while the item has none; once it is there the
  // field is locked.
  item_editor::Habilita(*DBEdit34, outra || (at && vazio(inicial)));
  DBEdit29->SetVisible(!at);
  SpeedButton8->SetVisible(!at);
  // For R the asset can be chosen while the item refers to none. After that both the field and its
  // search button are locked, which also turns off F3.
  const bool semBem = outra || (r && vazio(item.FindField("CODIGO_BEM")));
  item_editor::Habilita(*DBEdit29, semBem);
  SpeedButton8->SetEnabled(semBem);
  DBEdit21->SetReadOnly(r);
  DBEdit21->SetColor(r ? clMenu : clWindow);
  PnlPatrimonioGeral->SetVisible(!r);
  TabDepreciacao->SetTabVisible(!r);
  PnlPatrimonioDepreciacao->SetVisible(!r);
  // The accumulated depreciation is hidden for A alone; T and the other letters show it.
  Label43->SetVisible(op != "A");
  DBEdit32->SetVisible(op != "A");
  // The aggregate page needs asset control and either a letter other than A, T and R, or an item
  // of operation A whose QUANTIDADE_CONVERSAO is exactly 1.
  TabSheet7->SetTabVisible(controla && (outra || (op == "A" && colunaCiap("QUANTIDADE_CONVERSAO") == 1)));
  PnlPatrimonioCiap->SetVisible(!r);
  TabCiap->SetTabVisible(!r);
  // This runs before the return below, so the locations are laid out for items without asset
  // control too.
  mostraLocalizacao();
  if (!controla) return;
  // The panel is hidden for R, and MostraDepreciacao must then be skipped: with
  // CALCULAR_DEPRECIACAO at 1 it would bring back the page hidden above.
  if (PnlPatrimonioGeral->Visible()) {
    // The rate is taken from the category and not from the item, because a rate on the item may
    // have been typed by the user and says nothing about whether typing is allowed.
    const Variant taxa = core::BuscaValorCampo("TALVO_FIS.CATEGORIA", "TAXA_DEPRECIACAO", "ID_CATEGORIA", "",
                                               Variant(colunaCiap("ID_CATEGORIA_BEM")));
    MostraDepreciacao(colunaCiap("CALCULAR_DEPRECIACAO") == 1, item_editor::Numero(taxa));
  }
}

// A category rate of 0 means that it fixes none, so rate and useful life are typed. Any other
// value, such as 20, locks both, since DBEdit22Exit fills them from the category. Called on show
// and whenever the category changes.
void TF_Nota_Entrada_Detalhe_Item_Novo::MostraDepreciacao(bool Calcula, double Taxa) {
  TabDepreciacao->SetTabVisible(Calcula);
  PnlPatrimonioDepreciacao->SetVisible(Calcula);
  if (!Calcula) return;
  item_editor::Habilita(*DBEdit31, Taxa == 0);
  item_editor::Habilita(*DBEdit27, Taxa == 0);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::TabSheet1Enter(TObject*) {
  // Only a record still being inserted is stored from here; an item already in the database has
  // its key.
  if (!MainTable || MainTable->State() != TDataSetState::dsInsert) return;
  for (const char* c :
       {"CODIGO_BEM_INICIAL", "DESCRICAO_BEM", "ID_CATEGORIA_BEM", "CODIGO_MARCA_BEM", "CODIGO_MODELO_BEM"})
    if (!vazio(MainTable->FindField(c))) return;
  // Stores the whole item and then returns it to edit, so the user goes on typing in the same
  // record. If the save throws, the Edit call is not reached and the item stays as the failure
  // left it.
  Grava();
  if (!editando()) MainTable->Edit();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit34Enter(TObject*) {
  TQuery& item = *MainTable;
  // A code is proposed only into an empty field and only while the record accepts writes. Passing
  // through the field is thus enough to give the item an initial code.
  if (DBEdit34->Text().empty() &&
      (item.State() == TDataSetState::dsEdit || item.State() == TDataSetState::dsInsert))
    item.FieldByName("CODIGO_BEM_INICIAL").SetAsString(ProximoCodigoBem());
  codBemNew = item.FieldByName("CODIGO_BEM_INICIAL").AsString();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit34Exit(TObject*) {
  TQuery& item = *MainTable;
  codBemNew = item.FieldByName("CODIGO_BEM_INICIAL").AsString();
  // The item's own assets are left out through the key, and assets from no item count as taken
  // through the -1. This check is limited to the invoice's company.
  auto q = item_editor::Consulta(
      "SELECT /*PRG #1757*/ COUNT(*) QTDE FROM TALVO_FIS.BEM\n"
      " WHERE CODIGO_BEM = :CODIGO_BEM AND NVL(SEQUENCIAL_ITEM_ENTRADA, -1) <> :ITEM\n"
      "   AND CODIGO_EMPRESA = :EMPRESA",
      {{"CODIGO_BEM", Variant(codBemNew)},
       {"ITEM", Variant(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"))},
       {"EMPRESA", Variant(h("CODIGO_EMPRESA"))}});
  if (item_editor::Numero(q->FieldByName("QTDE").Value()) > 0) {
    MessageDlg("O Código do Bem informado já existe! Por favor verifique", TMsgDlgType::mtInformation, mbOK);
    item_editor::Foca(DBEdit34);
    // Abort raises the silent exception, so nothing after it runs: the focus has to be set before,
    // and the save below is not reached with a code that is already taken.
    platform::Abort();
  }
  // A changed code is stored at once only for an item in edit; a new item keeps it until its own
  // save. The unit rows are read again afterwards because the save can have changed them.
  if (codBemOld != codBemNew && item.State() == TDataSetState::dsEdit) {
    GravaItemSemEventos(false);
    ReabreSeriePlaca();
  }
}

// ---- the existing asset, category, brand, model and aggregate ------------------------------------

bool TF_Nota_Entrada_Detalhe_Item_Novo::AbreBem(const std::string& Codigo) {
  // Loads Q_Bem with the asset of this code, trimmed, and tells whether there is one. The callers
  // read the columns right after the call, before another load can replace the row.
  item_editor::Reabre(*Q_Bem, {{"CODIGO_BEM", Variant(platform::Trim(Codigo))}});
  return !Q_Bem->IsEmpty();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton8Click(TObject* Sender) {
  // The pair 2, 1 follows the column order of kBensEmUso, where the code stands second; the other
  // searches list the code first and pass 1, 2. The callback holds references to this call's
  // locals, so it has to run before the method returns.
  pesquisa(*DBEdit29, kBensEmUso, 2, 1, {"CODIGO_BEM"}, [&] { DBEdit29Exit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit29Exit(TObject*) {
  platform::db::TField* codigo = MainTable->FindField("CODIGO_BEM");
  // The conditions are in order: a blank code is not looked up, and an unknown one ends here with
  // the item as it was.
  if (vazio(codigo) || !AbreBem(codigo->AsString()) || !editando()) return;
  // Every pair is copied, Null included, so nothing of an asset chosen earlier remains in these
  // columns.
  for (const auto& [doBem, doItem] : kCopiaBem)
    MainTable->FieldByName(doItem).SetValue(Q_Bem->FieldByName(doBem).Value());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton3Click(TObject* Sender) {
  pesquisa(*DBEdit22,
           "SELECT /*PRG #1757*/ ID_CATEGORIA \"Categoria\", DESCRICAO \"Descrição\"\n"
           "  FROM TALVO_FIS.CATEGORIA ORDER BY DESCRICAO",
           1, 2, {"ID_CATEGORIA_BEM"}, [&] { DBEdit22Exit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit22Exit(TObject*) {
  if (!editando()) return;
  TQuery& item = *MainTable;
  // A category that does not exist reads as no description and no depreciation.
  auto q = item_editor::Consulta(
      "SELECT /*PRG #1757*/ DESCRICAO, CALCULAR_DEPRECIACAO, TAXA_DEPRECIACAO\n"
      "  FROM TALVO_FIS.CATEGORIA WHERE ID_CATEGORIA = :ID_CATEGORIA",
      {{"ID_CATEGORIA", item.FieldByName("ID_CATEGORIA_BEM").Value()}});
  auto coluna = [&](const char* c) { return primeiraLinha(*q, c); };
  item.FieldByName("DESC_CATEGORIA").SetValue(coluna("DESCRICAO"));
  // The flag is kept on the item as well, where mostraPatrimonio finds it on the next show without
  // asking for the category.
  item.FieldByName("CALCULAR_DEPRECIACAO").SetValue(coluna("CALCULAR_DEPRECIACAO"));
  const bool calcula = item_editor::Numero(coluna("CALCULAR_DEPRECIACAO")) == 1;
  const double taxa = item_editor::Numero(coluna("TAXA_DEPRECIACAO"));
  MostraDepreciacao(calcula, taxa);
  // When the category does not depreciate or fixes no rate, the item's own rate and life are kept.
  // This test also keeps 0 out of the division below.
  if (!calcula || taxa == 0) return;
  item.FieldByName("TAXA_DEPRECIACAO_BEM").SetAsFloat(taxa);
  // The rate is a yearly percentage, so the life is the number of years to reach 100: a rate of 20
  // gives 5, a rate of 10 gives 10.
  item.FieldByName("VIDA_UTIL_BEM").SetAsFloat(100 / taxa);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::B_MarcaClick(TObject* Sender) {
  pesquisa(*DBEdit25,
           "SELECT /*PRG #1757*/ CODIGO_MARCA_BEM \"Código\", DESCRICAO \"Marca\"\n"
           "  FROM TALVO_FIS.MARCA_BEM ORDER BY DESCRICAO",
           1, 2, {"CODIGO_MARCA_BEM"}, [&] { DBEdit25Exit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit25Exit(TObject*) {
  platform::db::TField* codigo = MainTable->FindField("CODIGO_MARCA_BEM");
  if (vazio(codigo) || !editando()) return;
  // The two lookups turn the typed code into the register's ID and the description. The ID is what
  // GeraBensItem and AtualizaBensItem send, and what the model search and lookup filter on.
  for (const auto& [coluna, campo] :
       {std::pair{"ID_MARCA_BEM", "ID_MARCA_BEM"}, std::pair{"DESCRICAO", "DESC_MARCA_BEM"}})
    MainTable->FieldByName(campo).SetValue(
        core::BuscaValorCampo("TALVO_FIS.MARCA_BEM", coluna, "CODIGO_MARCA_BEM", "", codigo->Value()));
}

// The search lists only the models of the item's brand, so the brand has to be entered first.
// textoCodigo puts the ID into the statement as whole digits, 42 and not 42.000000.
void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton4Click(TObject* Sender) {
  // The brand is the item's own number, not typed text.
  pesquisa(*DBEdit24,
           "SELECT /*PRG #1757*/ CODIGO_MODELO_BEM \"Código\", DESCRICAO \"Modelo\"\n"
           "  FROM TALVO_FIS.MODELO_BEM WHERE ID_MARCA_BEM = " +
               textoCodigo(colunaCiap("ID_MARCA_BEM")) + "\n ORDER BY DESCRICAO",
           1, 2, {"CODIGO_MODELO_BEM"}, [&] { DBEdit24Exit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit24Exit(TObject*) {
  platform::db::TField* codigo = MainTable->FindField("CODIGO_MODELO_BEM");
  platform::db::TField* marca = MainTable->FindField("ID_MARCA_BEM");
  // A model is looked up by its code together with the brand's ID, so without a brand there is
  // nothing to search in.
  if (vazio(codigo) || !marca || marca->IsNull() || !editando()) return;
  auto q = item_editor::Consulta(
      "SELECT /*PRG #1757*/ ID_MODELO_BEM, DESCRICAO FROM TALVO_FIS.MODELO_BEM\n"
      " WHERE CODIGO_MODELO_BEM = :CODIGO_MODELO_BEM AND ID_MARCA_BEM = :ID_MARCA_BEM",
      {{"CODIGO_MODELO_BEM", Variant(codigo->AsString())}, {"ID_MARCA_BEM", marca->Value()}});
  auto coluna = [&](const char* c) { return primeiraLinha(*q, c); };
  // A code unknown for this brand clears both ID and description, whereas DBEdit29Exit leaves the
  // item as it was.
  MainTable->FieldByName("ID_MODELO_BEM").SetValue(coluna("ID_MODELO_BEM"));
  MainTable->FieldByName("DESC_MODELO_BEM").SetValue(coluna("DESCRICAO"));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton9Click(TObject* Sender) {
  pesquisa(*DBEdit35, kBensEmUso, 2, 1, {"CODIGO_AGREGADO"}, [&] { DBEdit35Exit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit35Exit(TObject*) {
  // There are three outcomes: a code that exists sets description and ID, an unknown one leaves
  // both, and an emptied field clears both, so that the item no longer refers to an aggregate.
  platform::db::TField* codigo = MainTable->FindField("CODIGO_AGREGADO");
  if (!vazio(codigo)) {
    if (!AbreBem(codigo->AsString()) || !editando()) return;
    MainTable->FieldByName("DESC_AGREGADO").SetValue(Q_Bem->FieldByName("DESCRICAO").Value());
    MainTable->FieldByName("ID_AGREGADO").SetValue(Q_Bem->FieldByName("ID_BEM").Value());
  } else if (editando()) {
    MainTable->FieldByName("DESC_AGREGADO").SetAsString("");
    MainTable->FieldByName("ID_AGREGADO").Clear();
  }
}

// ---- depreciation -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::BaseDepreciacaoBem() {
  if (controle_patrimonial != 1 || !MainTable) return;
  TQuery& item = *MainTable;
  const double base = colunaCiap("VALOR_BASE_DEPRECIACAO_BEM");
  // A base that is not 0 stands, even if typed by hand, as long as none of the four old and new
  // pairs differs. A base of 0 is computed in any case.
  if (base != 0 && valor_unitario_Old == valor_unitario_new && quantidade_Old == quantidade_new &&
      valorBaseCiapOld == valorBaseCiapNew && Custo_medio_unit_old == Custo_medio_unit_new)
    return;
  if (item.State() != TDataSetState::dsEdit && item.State() != TDataSetState::dsInsert) return;
  // The base is the unit value less the CIAP base: 1000 less 120 gives 880.
  item.FieldByName("VALOR_BASE_DEPRECIACAO_BEM")
      .SetAsFloat(colunaCiap("VALOR_UNITARIO") - colunaCiap("VALOR_BASE_CIAP_BEM"));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit31Exit(TObject*) {
  TQuery& item = *MainTable;
  if (item.State() != TDataSetState::dsEdit && item.State() != TDataSetState::dsInsert) return;
  const double taxa = colunaCiap("TAXA_DEPRECIACAO_BEM");
  // The life follows a typed rate by the rule of DBEdit22Exit: 25 gives 4. A rate of 0 gives a
  // life of 0 and avoids the division.
  item.FieldByName("VIDA_UTIL_BEM").SetAsFloat(taxa == 0 ? 0 : 100 / taxa);
}

}  // namespace entry_invoice
