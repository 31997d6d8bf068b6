// U_Nota_Entrada_Detalhe_Item_Novo.cpp - the item editor's window, show,
// save, new item, exit, close and page changes.
//
// The window is laid out once at construction; FormShow recomputes which
// parts show and which are locked from the invoice header, the category
// and the item, in the order the steps below are numbered. The values and
// unit cost live in _Valores.cpp, the first row's handlers in _Material.cpp.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "entry_invoice/items/ItensNotaEntrada.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"

#include <algorithm>
#include <cassert>

namespace entry_invoice {

using namespace platform::vcl;
using item_editor::Habilita;
using item_editor::novo;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace item_editor {

// The close comes before the parameters are set and the open after them, so the rows read belong
// to the new values. Parameters the caller doesn't list are left untouched here, so a query with
// two parameters needs both in the list on its first opening.
void Reabre(TQuery& q, const std::vector<std::pair<const char*, Variant>>& params) {
  q.Close();
  for (const auto& [nome, valor] : params) q.ParamByName(nome).SetValue(valor);
  q.Open();
}

// The caller owns the returned query, which is already open on its first row or empty. The rows
// must be read while the pointer lives, since the query goes with it.
std::unique_ptr<TQuery> Consulta(const std::string& sql, const std::vector<std::pair<const char*, Variant>>& params) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  Reabre(*q, params);
  return q;
}

// Runs a statement that returns no rows, on a query of its own that ends with the call. It neither
// starts nor commits a transaction, so the caller decides whether the statement belongs to a
// larger save.
void Executa(const std::string& sql, const std::vector<std::pair<const char*, Variant>>& params) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, valor] : params) q->ParamByName(nome).SetValue(valor);
  q->ExecSQL();
}

// Null and zero become the same number here. A caller that must tell an empty field from a typed 0
// has to test IsNull or IsClear itself.
double Numero(const Variant& v) { return v.IsClear() ? 0 : v.AsFloat(); }

void PoeSeMudou(platform::db::TField& f, double v) {
  if (f.IsNull() || f.AsFloat() != v) f.SetValue(Variant(v));
}

// The text form follows the same rule: a null field is written even when v is empty, because null
// is tested before the texts are compared.
void PoeSeMudou(platform::db::TField& f, const std::string& v) {
  if (f.IsNull() || f.AsString() != v) f.SetValue(Variant(v));
}

// State and colour change together, so a locked edit also looks locked. A caller that wants
// another colour must set it after this call, as FormShow does with clWhite for DBEdit11.
void Habilita(TControl& c, bool on) {
  c.SetEnabled(on);
  c.SetColor(on ? clWindow : clMenu);
}

// The check lives in the assert alone: a build with NDEBUG drops it, which is why banco is marked
// as possibly unused. Finding no database passes, since there can then be no open transaction on
// it.
void SemTransacaoAberta() {
  [[maybe_unused]] platform::db::TDatabase* banco = platform::db::TDatabase::FindDatabase("Data_Base");
  assert(!(banco && banco->InTransaction()) && "a self-committing block runs only outside a save");
}

// Sets a box from code without running its click handler, which would otherwise act as if the
// clerk had clicked. The handler is parked in a local, and OnClick is set to nullptr explicitly
// because a moved-from function object may still hold something.
void Marca(TCustomCheckBox& c, bool on) {
  TNotifyEvent clique = std::move(c.OnClick);
  c.OnClick = nullptr;
  c.SetChecked(on);
  c.OnClick = std::move(clique);
}

}  // namespace item_editor

namespace {

// Asked by FormClose, where Yes saves, No discards and the third answer keeps the window open.
constexpr const char* kPergunta = "Dados alterados. Deseja gravar o registro?";
// Shown at the end of FormShow, when the value line is locked although the save will need a stock
// quantity.
constexpr const char* kSemEstoque =
    "A categoria desta nota não movimenta estoque: a quantidade e o valor unitário do item só são liberados "
    "quando a nota tem uma ordem de compra entregue ou um boletim de ocorrência.\r"
    "A gravação do item exige a quantidade de estoque: vincule a ordem de compra à nota antes de incluir o item.";

// Only names the query and gives it its text; nothing is opened. The text is appended, so a second
// call on the same query would join two statements. An empty text leaves a named query for another
// area to fill.
void prepara(TQuery& q, const char* nome, const std::string& sql) {
  q.Name = nome;
  q.DatabaseName = "Data_Base";
  q.SQL.Add(sql);
}

// An unset configuration reads as 0 and a fraction is cut off, so callers can compare the result
// with a plain integer.
int configuracao(const char* coluna) {
  const Variant v = core::BuscaConfiguracao(coluna);
  return v.IsClear() ? 0 : static_cast<int>(v.AsFloat());
}

}  // namespace

// ---- construction ---------------------------------------------------------------------

TF_Nota_Entrada_Detalhe_Item_Novo::TF_Nota_Entrada_Detalhe_Item_Novo(TComponent* owner)
    : TF_DetailGrid2(owner), d(std::make_unique<Impl>()) {
  SetName("F_Nota_Entrada_Detalhe_Item_Novo");
  SetCaption("Detalhes Item Entrada");
  BorderStyle = TFormBorderStyle::bsSingle;
  SetBounds(0, 0, 1018, 671);
  // The data must be built before the controls, because montaTela hands DS_Unidade to the unit
  // combo as its ListSource and the pointer is set in montaDados.
  montaDados();
  montaTela();
  // Runs on a move of the window and pushes it back inside the screen. A position that already
  // fits comes out of naTela unchanged, so repeating the call moves nothing.
  OnMove = [this](TObject*) { MantemFormNaTela(); };
  montaSituacao();
  montaDistribuicao();
  montaLotes();
  montaICMS();
  // Entry points of the areas built later: they do nothing until those land.
  DBEdit1Exit = [] {};
  montaCiap();
  montaPatrimonio();
  montaSeriePlaca();
  montaImpostos();
  montaPrevidencia();
  montaImportacao();
}

// The two callbacks capture this form. They are removed from the item set, which could otherwise
// call into a destroyed editor.
TF_Nota_Entrada_Detalhe_Item_Novo::~TF_Nota_Entrada_Detalhe_Item_Novo() {
  if (Nota.Itens) Nota.Itens->EditorItem.HabilitaMaterial = nullptr;
  if (Nota.Itens) Nota.Itens->EditorItem.CFOPExit = nullptr;
}

// Ties the editor to one item set: the callbacks leave the former set, the bound controls go to
// the new data source, and the callbacks are installed on the new set. Calling it again with the
// same set just repeats the binding. The controls must exist before this runs, since d->liga is
// filled while they are built.
void TF_Nota_Entrada_Detalhe_Item_Novo::LigaItens(TItensNotaEntrada& itens) {
  if (Nota.Itens && Nota.Itens != &itens) Nota.Itens->EditorItem.HabilitaMaterial = nullptr;
  if (Nota.Itens && Nota.Itens != &itens) Nota.Itens->EditorItem.CFOPExit = nullptr;
  Nota.Itens = &itens;
  // Remembered so that FormShow can compare it with the current item set and bind again only when
  // the source differs.
  d->ligado = &itens.DS_Item_Entrada;
  // Each entry was stored by campo in montaTela or by a similar builder, and gives one control its
  // data source and field name.
  for (auto& l : d->liga) l(d->ligado);
  // Lets the item set open the material search, the warehouse edit and its search button from
  // outside the form. It only enables; locking them again is left to FormShow.
  itens.EditorItem.HabilitaMaterial = [this] {
    b_fornecedor->SetEnabled(true);
    DBEdit11->SetEnabled(true);
    b_almoxarifado->SetEnabled(true);
  };
  // Runs the CFOP edit's exit handler with that edit as sender, as if the clerk had just left the
  // field.
  itens.EditorItem.CFOPExit = [this] { DBEdit18Exit(DBEdit18); };
}

// The queries and data sources are members of Impl; the names set here are plain pointers into it,
// so they need no delete and are valid as long as d lives. Queries get their text here and are
// opened later, when the header and the item supply the parameters.
void TF_Nota_Entrada_Detalhe_Item_Novo::montaDados() {
  Q_Categoria = &d->categoria;
  Q_Unidade = &d->unidade;
  F_UNIDADE_COMPRA = &d->unidadeCompra;
  Q_ValidaNotaAlmoxarifado = &d->validaNotaAlmoxarifado;
  Q_FormatoICMSSTRetido = &d->formatoICMSSTRetido;
  Q_Objeto_Custo_Empenho = &d->objetoCustoEmpenho;
  Q_Total_Custo = &d->totalCusto;
  Q_Viagem_Despesa = &d->viagemDespesa;
  Q_NF_Complementar = &d->nfComplementar;
  Q_NF_Item = &d->nfItem;
  Q_NF_Origem = &d->nfOrigem;
  Q_LoteValidade = &d->loteValidade;
  Q_TotalLote = &d->totalLote;
  DS_Unidade = &d->dsUnidade;
  DS_Objeto_Custo_Empenho = &d->dsObjetoCusto;

  // NVL turns missing flags into 0, so FormShow can compare them with 1 directly.
  // OPERACAO_CONTROLE_PATRIMONIAL has no default and may come back null.
  prepara(*Q_Categoria, "Q_Categoria",
          "SELECT /*PRG #1757*/ SEQUENCIAL_CATEGORIA_ENTRADA, NVL(CONTROLE_PATRIMONIAL, 0) CONTROLE_PATRIMONIAL,\n"
          "       OPERACAO_CONTROLE_PATRIMONIAL, NVL(SOLICITAR_BOLETIM_OCORRENCIA, 0) SOLICITAR_BOLETIM_OCORRENCIA,\n"
          "       NVL(NOTA_COMPLEMENTO, 0) NOTA_COMPLEMENTO, NVL(IMPORTACAO, 0) IMPORTACAO,\n"
          "       NVL(NOTA_TRANSFERENCIA_ICMS, 0) NOTA_TRANSFERENCIA_ICMS,\n"
          "       NVL(POSSUI_REGIME_ESPECIAL, 0) POSSUI_REGIME_ESPECIAL\n"
          "  FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA\n"
          " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
  // Lists only units that have a conversion row for the material. A material without conversions
  // gives an empty list.
  prepara(*Q_Unidade, "Q_Unidade",
          "SELECT /*PRG #1757*/ U.CODIGO_UNIDADE_MEDIDA, U.DESCRICAO\n"
          "  FROM TALVO_MAT.UNIDADE_MEDIDA U, TALVO_MAT.CONVERSAO_UNIDADE C\n"
          " WHERE U.CODIGO_UNIDADE_MEDIDA = C.UNIDADE_MEDIDA_CONVERSAO\n"
          "   AND C.CODIGO_MATERIAL = :MATERIAL\n"
          " ORDER BY U.CODIGO_UNIDADE_MEDIDA");
  // Selecting the stored function from DUAL gives exactly one row, with the answer in the column
  // RESULT.
  prepara(*F_UNIDADE_COMPRA, "F_UNIDADE_COMPRA",
          "SELECT /*PRG #1757*/ TALVO_MAT.F_UNIDADE_COMPRA(:SEQUENCIAL_NOTA_ENTRADA, :CODIGO_MATERIAL) RESULT "
          "FROM DUAL");
  // An item appears only when a reception line of the same note carries the same warehouse, so no
  // match means no rows. The outer join on A keeps a row whose warehouse has no record there, with
  // a null name.
  prepara(*Q_ValidaNotaAlmoxarifado, "Q_ValidaNotaAlmoxarifado",
          "SELECT /*PRG #1757*/ I.CODIGO_MATERIAL, I.CODIGO_ALMOXARIFADO, IR.CODIGO_ALMOXARIFADO ALMOXARIFADO_RECEPCAO,\n"
          "       A.NOME NOME_ALMOXARIFADO, N.NOTA_ENTRADA, N.SERIE, N.DATA_EMISSAO\n"
          "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.ITEM_ENTRADA I, TALVO_VEN.RECEPCAO_PRODUTO R,\n"
          "       TALVO_VEN.ITEM_RECEPCAO_PRODUTO IR, TALVO_MAT.ALMOXARIFADO A\n"
          " WHERE I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
          "   AND N.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
          "   AND N.NOTA_ENTRADA = :NOTA_ENTRADA\n"
          "   AND N.SERIE = :SERIE\n"
          "   AND N.CODIGO_FORNECEDOR = :ENTIDADE\n"
          "   AND R.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
          "   AND R.NUMERO_NOTA_ENTRADA = N.NOTA_ENTRADA\n"
          "   AND R.SERIE = N.SERIE\n"
          "   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO\n"
          "   AND IR.CODIGO_ALMOXARIFADO = I.CODIGO_ALMOXARIFADO\n"
          "   AND A.CODIGO_ALMOXARIFADO (+) = IR.CODIGO_ALMOXARIFADO\n"
          " ORDER BY I.SEQUENCIAL_ITEM_ENTRADA");
  // The first SELECT adds a row with a null code, which lets the clerk choose no format.
  prepara(*Q_FormatoICMSSTRetido, "Q_FormatoICMSSTRetido",
          "SELECT /*PRG #1757*/ NULL CODIGO, '' DESCRICAO FROM DUAL\n"
          "UNION ALL\n"
          "SELECT CODIGO, DESCRICAO FROM TALVO_FIS.VW_FORMATO_ICMS_ST_RETIDO");
  // Q_Objeto_Custo_Empenho and Q_Total_Custo: the distribution tab prepares them.
  prepara(*Q_Viagem_Despesa, "Q_Viagem_Despesa",
          "SELECT /*PRG #1757*/ ID_CTE_VIAGEM, ID_CTE_VIAGEM_DESPESA FROM TALVO_FIS.CTE_VIAGEM_DESPESA\n"
          " WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :ID_OBJETO_CUSTO_ITEM_ENTRADA");
  // The complement chain of the unit cost.
  prepara(*Q_NF_Complementar, "Q_NF_Complementar",
          "SELECT /*PRG #1757*/ C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_EMPRESA,\n"
          "       DECODE(NVL(T.DEVOLUCAO, 0), 0, C.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE) COD_CLI_FOR,\n"
          "       NVL(T.DEVOLUCAO, 0) DEVOLUCAO\n"
          "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.NOTA_ENTRADA C, TALVO_MAT.CATEGORIA_NOTA_ENTRADA T\n"
          " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
          "   AND C.CODIGO_EMPRESA = :EMPRESA\n"
          "   AND C.NOTA_COMPLEMENTO = N.NOTA_ENTRADA\n"
          "   AND C.SERIE_COMPLEMENTO = N.SERIE\n"
          "   AND DECODE(:DEVOLUCAO, 0, C.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE) = :CLI_FOR\n"
          "   AND T.SEQUENCIAL_CATEGORIA_ENTRADA (+) = C.SEQUENCIAL_CATEGORIA_ENTRADA\n"
          " ORDER BY C.SEQUENCIAL_NOTA_ENTRADA");
  // Returns the lines of one invoice that hold one material, with the header's totals repeated on
  // each row. The same material on two lines gives two rows, in the order of their keys.
  prepara(*Q_NF_Item, "Q_NF_Item",
          "SELECT /*PRG #1757*/ I.SEQUENCIAL_ITEM_ENTRADA, I.QUANTIDADE_UND, I.VALOR_MERCADORIA, I.VALOR_IPI,\n"
          "       I.VALOR_FRETE, I.IPI, I.ICMS, I.REDUCAO_ICMS, I.VALOR_PIS_NFE, I.VALOR_COFINS_NFE,\n"
          "       I.VALOR_ICMS_ST, I.VALOR_ICMS_ST_RETIDO, I.VALOR_DIFERENCIAL_ALIQUOTA, I.CREDITA_IPI,\n"
          "       I.CREDITA_ICMS, I.CREDITA_PIS, I.CREDITA_COFINS, N.CODIGO_INDICE, N.DATA_EMISSAO, N.CODIGO_EMPRESA,\n"
          "       N.TOTAL_PRODUTOS TOTAL_PRODUTOS_NOTA, N.DESCONTOS DESCONTOS_NOTA,\n"
          "       N.DESPESAS_ACESSORIAS DESPESAS_ACESSORIAS_NOTA, N.FRETE FRETE_NOTA\n"
          "  FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.NOTA_ENTRADA N\n"
          " WHERE N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA\n"
          "   AND I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
          "   AND I.CODIGO_MATERIAL = :CODIGO_MATERIAL\n"
          " ORDER BY I.SEQUENCIAL_ITEM_ENTRADA");
  // Goes the opposite way to Q_NF_Complementar: from a complementary note to the note it names. A
  // note whose NOTA_COMPLEMENTO is 480 and SERIE_COMPLEMENTO is 1 finds note 480, series 1. With
  // :DEVOLUCAO at 0 the partner is compared with the supplier code, with any other value with the
  // client code. The outer join keeps a note that has no category, with DEVOLUCAO read as 0.
  prepara(*Q_NF_Origem, "Q_NF_Origem",
          "SELECT /*PRG #1757*/ O.SEQUENCIAL_NOTA_ENTRADA, O.CODIGO_EMPRESA,\n"
          "       DECODE(NVL(T.DEVOLUCAO, 0), 0, O.CODIGO_FORNECEDOR, O.CODIGO_CLIENTE) COD_CLI_FOR,\n"
          "       NVL(T.DEVOLUCAO, 0) DEVOLUCAO\n"
          "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.NOTA_ENTRADA O, TALVO_MAT.CATEGORIA_NOTA_ENTRADA T\n"
          " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
          "   AND N.CODIGO_EMPRESA = :EMPRESA\n"
          "   AND O.NOTA_ENTRADA = N.NOTA_COMPLEMENTO\n"
          "   AND O.SERIE = N.SERIE_COMPLEMENTO\n"
          "   AND DECODE(:DEVOLUCAO, 0, O.CODIGO_FORNECEDOR, O.CODIGO_CLIENTE) = :CLI_FOR\n"
          "   AND T.SEQUENCIAL_CATEGORIA_ENTRADA (+) = O.SEQUENCIAL_CATEGORIA_ENTRADA\n"
          " ORDER BY O.SEQUENCIAL_NOTA_ENTRADA");
  // A category with a null flag reads as 0, but a category that doesn't exist gives no row at all,
  // so a reader has to allow for an empty result.
  prepara(d->devolucao, "Q_Devolucao",
          "SELECT /*PRG #1757*/ nvl(Devolucao,0) DEVOLUCAO FROM Talvo_Mat.Categoria_Nota_Entrada\n"
          " WHERE Sequencial_Categoria_Entrada = :SEQUENCIAL_CATEGORIA_ENTRADA");
  // Q_LoteValidade and Q_TotalLote: the lot tab writes their SQL.
  prepara(*Q_LoteValidade, "Q_LoteValidade", "");
  prepara(*Q_TotalLote, "Q_TotalLote", "");
}

// The local helpers below create a control, place it and, for data controls, queue its binding. No
// item set is needed yet: the window can be built first and tied to data later by LigaItens. Event
// handlers are connected at the end, when the controls they name exist.
void TF_Nota_Entrada_Detalhe_Item_Novo::montaTela() {
  auto rotulo = [this](TWinControl* pai, const char* nome, const char* texto, int x, int y) {
    auto* l = novo<TLabel>(this, pai, nome, x, y, 120, 13);
    l->SetCaption(texto);
    return l;
  };
  // Numbers the captions made by edit, giving Label_1, Label_2 and so on, so that component names
  // don't clash. Captions with a name of their own don't use it.
  int rotulos = 0;
  // Queues the binding instead of making it, since the data source isn't known yet. The closure
  // keeps the bare nomeCampo pointer, so the name must be a string literal or something else that
  // outlives the form. Returning the control lets the call wrap its creation.
  auto campo = [&](auto* c, const char* nomeCampo) {
    d->liga.push_back([c, nomeCampo](platform::db::TDataSource* ds) {
      c->SetDataSource(ds);
      c->SetDataField(nomeCampo);
    });
    return c;
  };
  // The caption sits 14 pixels above the edit, so an edit at y = 85 has its caption at 71. A null
  // texto makes no caption, for edits whose label is created separately.
  auto edit = [&](TWinControl* pai, const char* nome, const char* nomeCampo, const char* texto, int x, int y,
                  int w = 90) {
    if (texto) rotulo(pai, ("Label_" + std::to_string(++rotulos)).c_str(), texto, x, y - 14);
    return campo(novo<TDBEdit>(this, pai, nome, x, y, w, 21), nomeCampo);
  };
  auto botao = [this](TWinControl* pai, const char* nome, int x, int y, const char* dica) {
    auto* b = novo<TSpeedButton>(this, pai, nome, x, y, 23, 22);
    b->SetHint(dica);
    b->SetShowHint(true);
    return b;
  };
  // Checked and unchecked are stored as 1 and 0, the same values the code tests in fields such as
  // APLICACAO_DIRETA.
  auto caixa = [&](TWinControl* pai, const char* nome, const char* nomeCampo, const char* texto, int x, int y,
                   int w = 90) {
    auto* c = campo(novo<TDBCheckBox>(this, pai, nome, x, y, w, 17), nomeCampo);
    c->SetCaption(texto);
    c->ValueChecked = "1";
    c->ValueUnchecked = "0";
    return c;
  };
  auto texto = [&](TWinControl* pai, const char* nome, const char* nomeCampo, int x, int y, int w) {
    return campo(novo<TDBText>(this, pai, nome, x, y, w, 17), nomeCampo);
  };
  // The sheet is created without a parent or size, because its place comes from the page control
  // it is given two lines below.
  auto aba = [this](TPageControl* pc, const char* nome, const char* titulo) {
    auto* t = novo<TTabSheet>(this, nullptr, nome, 0, 0, 0, 0);
    t->SetCaption(titulo);
    t->SetPageControl(pc);
    return t;
  };

  // upper panel
  Panel1 = novo<TPanel>(this, this, "Panel1", 0, 37, 1018, 440);
  pnlCodigo = novo<TPanel>(this, Panel1, "pnlCodigo", 0, 0, 1018, 45);
  pnlCodigoProduto = novo<TPanel>(this, pnlCodigo, "pnlCodigoProduto", 0, 0, 450, 45);
  DBEdit1 = edit(pnlCodigoProduto, "DBEdit1", "CODIGO_MATERIAL", "Código Produto", 8, 20, 80);
  b_fornecedor = botao(pnlCodigoProduto, "b_fornecedor", 90, 19, "Pesquisa de materiais (F3)");
  DBText1 = texto(pnlCodigoProduto, "DBText1", "NOME_MATERIAL", 116, 22, 330);
  pnlNotaSaida = novo<TPanel>(this, pnlCodigo, "pnlNotaSaida", 450, 0, 140, 45);
  edtNotaRemessa = edit(pnlNotaSaida, "edtNotaRemessa", "NOTA_REMESSA", "Nota Remessa", 8, 20, 100);
  btnNotaRemessa = botao(pnlNotaSaida, "btnNotaRemessa", 110, 19, "Pesquisa de notas de remessa (F3)");
  pnlFabricante = novo<TPanel>(this, pnlCodigo, "pnlFabricante", 590, 0, 150, 45);
  rotulo(pnlFabricante, "Label_Fabricante", "Código Fabricante", 8, 5);
  Edit1 = novo<TEdit>(this, pnlFabricante, "Edit1", 8, 20, 130, 21);
  pnlAplicacaoDireta = novo<TPanel>(this, pnlCodigo, "pnlAplicacaoDireta", 740, 0, 140, 45);
  cbTipoAplicacao = caixa(pnlAplicacaoDireta, "cbTipoAplicacao", "APLICACAO_DIRETA", "Aplicação Direta", 8, 20, 120);
  rotulo(Panel1, "Label_Descricao", "Descrição", 8, 48);
  DBMemo1 = campo(novo<TDBMemo>(this, Panel1, "DBMemo1", 8, 63, 1000, 40), "DETALHES");

  // values: a row every 35 pixels, each box under its caption, the group "Estoque" filling the rest
  pnlValores = novo<TPanel>(this, Panel1, "pnlValores", 0, 105, 330, 335);
  DBEdit11 = edit(pnlValores, "DBEdit11", "CODIGO_ALMOXARIFADO", "Almoxarifado", 8, 15, 60);
  b_almoxarifado = botao(pnlValores, "b_almoxarifado", 70, 14, "Pesquisa de almoxarifados (F3)");
  DBText3 = texto(pnlValores, "DBText3", "NOME_ALMOXARIFADO", 96, 17, 230);
  // This caption is made by hand and kept in a member, because FormShow shows or hides it together
  // with DBEdit19.
  Label23 = rotulo(pnlValores, "Label23", "Quantidade Caixas / Peças", 8, 36);
  DBEdit19 = edit(pnlValores, "DBEdit19", "QUANTIDADE_CAIXA", nullptr, 8, 50);
  DBEdit13 = edit(pnlValores, "DBEdit13", "QUANTIDADE_CONVERSAO", "Quantidade Compra", 8, 85);
  DBLookupComboBox1 = campo(novo<TDBLookupComboBox>(this, pnlValores, "DBLookupComboBox1", 108, 85, 110, 21),
                            "CODIGO_UNIDADE_MEDIDA");
  // The combo works on two sources: the list comes from DS_Unidade, showing DESCRICAO, and the
  // chosen CODIGO_UNIDADE_MEDIDA goes to the item's field bound above.
  DBLookupComboBox1->ListSource = DS_Unidade;
  DBLookupComboBox1->KeyField = "CODIGO_UNIDADE_MEDIDA";
  DBLookupComboBox1->ListField = "DESCRICAO";
  DBLookupComboBox1->SetDataCaption("Unidade");
  DBTxtQdtEstoque = edit(pnlValores, "DBTxtQdtEstoque", "QUANTIDADE_UND", "Quantidade Estoque", 8, 120);
  DBTxtDescUnidadeEntrada = texto(pnlValores, "DBTxtDescUnidadeEntrada", "DESC_UNIDADE_ENTRADA", 108, 124, 120);
  DBEdit3 = edit(pnlValores, "DBEdit3", "VALOR_UNITARIO_ITEM", "Valor Unitário", 8, 155);
  DBEdit17 = edit(pnlValores, "DBEdit17", "VALOR_DESCONTO_ITEM", "Desconto", 100, 155, 70);
  DBEdit12 = edit(pnlValores, "DBEdit12", "PERCENTUAL_DESCONTO_ITEM", "%", 172, 155, 50);
  DBEdit14 = edit(pnlValores, "DBEdit14", "VALOR_MERCADORIA", "Valor Total", 8, 190);
  DBEdit15 = edit(pnlValores, "DBEdit15", "VALOR_IPI", "Valor IPI", 100, 190);
  DBEdit46 = edit(pnlValores, "DBEdit46", "VALOR_FRETE", "Frete", 192, 190);
  DBEditDespesas = edit(pnlValores, "DBEditDespesas", "DESPESAS_ACESSORIAS", "Despesas Acessórias", 8, 225, 100);
  DBEditDescontoNota = edit(pnlValores, "DBEditDescontoNota", "DESCONTO_NOTA", "Desconto Nota", 116, 225);
  // These two amounts are for reading only, so the Tab key passes over them.
  for (TDBEdit* e : {DBEditDespesas, DBEditDescontoNota}) {
    e->SetReadOnly(true);
    e->SetTabStop(false);
  }

  // The height of 89 here, and the tops 68 and 64 of the cost line below, are repeated in step 4
  // of FormShow, which puts them back after the compact layout. A change here must be made there
  // too.
  GroupBox2 = novo<TGroupBox>(this, pnlValores, "GroupBox2", 8, 246, 320, 89);
  GroupBox2->SetCaption("Estoque");
  Label10 = rotulo(GroupBox2, "Label10", "Custo Médio Unitário", 8, 68);
  DBEdit10 = edit(GroupBox2, "DBEdit10", "VALOR_UNITARIO", nullptr, 120, 64);
  DBEdit10->SetEnabled(false);
  Label10->FocusControl = DBEdit10;
  cbIpi = caixa(GroupBox2, "cbIpi", "CREDITA_IPI", "IPI (-)", 8, 16, 70);
  cbIcms = caixa(GroupBox2, "cbIcms", "CREDITA_ICMS", "ICMS (-)", 80, 16, 70);
  cbPis = caixa(GroupBox2, "cbPis", "CREDITA_PIS", "PIS (-)", 152, 16, 70);
  cbCofins = caixa(GroupBox2, "cbCofins", "CREDITA_COFINS", "COFINS (-)", 8, 40, 80);
  CBICMSST = caixa(GroupBox2, "CBICMSST", "CREDITA_ICMS_ST", "ICMS ST (+)", 90, 40, 90);
  cbxDifAliquota = caixa(GroupBox2, "cbxDifAliquota", "CREDITA_DIFERENCIAL_ALIQUOTA", "DIF (+)", 182, 40, 70);

  GroupBox1 = novo<TGroupBox>(this, Panel1, "GroupBox1", 335, 105, 680, 335);
  GroupBox1->SetCaption("Tributação");
  DBEdit18 = edit(GroupBox1, "DBEdit18", "CODIGO_NATUREZA_OPERACAO", "CFOP", 8, 30, 60);
  b_cfop = botao(GroupBox1, "b_cfop", 70, 29, "Pesquisa de CFOP (F3)");
  DBTextCFOP = texto(GroupBox1, "DBTextCFOP", "DESCRICAO_NATUREZA_OPERACAO", 96, 32, 250);
  DBEditNCM = edit(GroupBox1, "DBEditNCM", "NCM", "NCM", 350, 30, 90);
  cbNaoConsideraDesconto = caixa(GroupBox1, "cbNaoConsideraDesconto", "NAO_CONSIDERA_DESCONTO",
                                 "Não Considerar Desconto nos Impostos", 445, 32, 230);
  btnVisualizaRegrasImpostos = botao(GroupBox1, "btnVisualizaRegrasImpostos", 516, 4, "Regras de impostos");
  btnVisualizaRegrasImpostos->SetWidth(160);
  PageControl4 = novo<TPageControl>(this, GroupBox1, "PageControl4", 4, 56, 672, 275);
  TabSheet10 = aba(PageControl4, "TabSheet10", "ICMS");
  TSICMSST = aba(PageControl4, "TSICMSST", "ICMS ST");
  TabSheet12 = aba(PageControl4, "TabSheet12", "IPI");
  TabSheet13 = aba(PageControl4, "TabSheet13", "PIS/COFINS");
  TabSheet14 = aba(PageControl4, "TabSheet14", "ISS");
  TabIVA = aba(PageControl4, "TabIVA", "IVA");
  tbDifal = aba(PageControl4, "tbDifal", "DIFAL");
  tbPrevidencia = aba(PageControl4, "tbPrevidencia", "Previdência");
  // The member and the component name differ for this edit, as they do for the ones named
  // DBEdit27, DBEdit7, DBEdit8 and DBEdit9. A lookup by component name has to use the quoted name.
  DBEditSitICMS = edit(TabSheet10, "DBEdit6", "CODIGO_SITUACAO_TRIBUTARIA", "Situação Tributária", 8, 20, 50);
  // The release boxes on the tax pages have an empty caption and are 17 pixels wide, so only the
  // box itself shows.
  chkLiberadaBaseICMS = caixa(TabSheet10, "chkLiberadaBaseICMS", "TRIBUTACAO_ALTERADA_MANUAL", "", 200, 20, 17);
  chkLiberadoICMS = caixa(TabSheet10, "chkLiberadoICMS", "LIBERADO_VALOR_ICMS_NFE", "", 200, 60, 17);
  chkLiberadaValorDesoneracao =
      caixa(TabSheet10, "chkLiberadaValorDesoneracao", "LIBERA_VALOR_DESONERACAO", "", 200, 100, 17);
  DBEditAliqST = edit(TSICMSST, "DBEdit27", "ALIQUOTA_ICMS_ST", "Alíquota", 8, 20, 50);
  DBLCBFormatoICMSST = campo(novo<TDBLookupComboBox>(this, TSICMSST, "DBLCBFormatoICMSST", 8, 60, 200, 21),
                             "FORMATO_ICMS_ST_RETIDO");
  DBEditSitIPI = edit(TabSheet12, "DBEdit7", "SITUACAO_TRIBUTARIA_IPI", "Situação Tributária", 8, 20, 50);
  chkLiberadoIPI = caixa(TabSheet12, "chkLiberadoIPI", "LIBERADO_VALOR_IPI_NFE", "", 200, 20, 17);
  DBEditSitPIS = edit(TabSheet13, "DBEdit8", "SITUACAO_TRIBUTARIA_PIS", "Situação Tributária", 8, 20, 50);
  chkLiberadoPIS = caixa(TabSheet13, "chkLiberadoPIS", "LIBERADO_VALOR_PIS_NFE", "", 200, 20, 17);
  chkLiberadoCOFINS = caixa(TabSheet13, "chkLiberadoCOFINS", "LIBERADO_VALOR_COFINS_NFE", "", 200, 60, 17);
  DBEditBaseISS = edit(TabSheet14, "DBEdit9", "BASE_CALCULO_ISS", "Base Cálculo", 8, 20);
  chkLiberadoISS = caixa(TabSheet14, "chkLiberadoISS", "LIBERADO_VALOR_ISS", "", 200, 20, 17);
  chkLiberaBaseDifal = caixa(tbDifal, "chkLiberaBaseDifal", "LIBERA_BASE_DIF_ALIQUOTA", "", 200, 20, 17);
  chkPossuiContribuicao = caixa(tbPrevidencia, "chkPossuiContribuicao", "PREV_POSSUI_CONTRIBUICAO",
                                "Possui Retenção da Contribuição Previdenciária", 8, 8, 300);
  lblPrevProcessoPrincipal = rotulo(tbPrevidencia, "lblPrevProcessoPrincipal", "Detalhes", 8, 40);
  lblPrevProcessoAdicional = rotulo(tbPrevidencia, "lblPrevProcessoAdicional", "Detalhes", 8, 60);
  PageControl4->OnChange = [this](TObject* s) { PageControl4Change(s); };

  // lower pages
  PageControl1 = novo<TPageControl>(this, this, "PageControl1", 0, 477, 1018, 227);
  TabSheet2 = aba(PageControl1, "TabSheet2", "Distribuição Financeira");
  TabLoteValidade = aba(PageControl1, "TabLoteValidade", "Lote Validade");
  TabSheet1 = aba(PageControl1, "TabSheet1", "Patrimônio");
  TS_Importacao = aba(PageControl1, "TS_Importacao", "Importação");
  b_exc_obj_custo_empenho = botao(TabSheet2, "b_exc_obj_custo_empenho", 150, 2, "Exclui");
  btnDespesa = botao(TabSheet2, "btnDespesa", 230, 2, "Despesas de viagem");
  b_add_lote = botao(TabLoteValidade, "b_add_lote", 0, 2, "Adiciona");
  b_mod_lote = botao(TabLoteValidade, "b_mod_lote", 30, 2, "Modifica");
  b_exc_lote = botao(TabLoteValidade, "b_exc_lote", 60, 2, "Exclui");
  PageControl2 = novo<TPageControl>(this, TabSheet1, "PageControl2", 0, 0, 1010, 200);
  TabSheet11 = aba(PageControl2, "TabSheet11", "Bem");
  TabSheet7 = aba(PageControl2, "TabSheet7", "Agregado");
  TabObjetoCusto = aba(PageControl2, "TabObjetoCusto", "Objeto Custo");
  // Hidden from the start. FormShow makes it the active page only if other code has made it
  // visible by then.
  TabObjetoCusto->SetTabVisible(false);
  // The menu and its items get this form as owner, so the form frees them and no member has to
  // keep the menu.
  auto* menuLocalizacao = new TPopupMenu(this);
  menuLocalizacao->SetName("PopupMenuLocalizacao");
  AdicionaLocalizacao = new TMenuItem(this);
  AdicionaLocalizacao->SetName("AdicionaLocalizacao");
  AdicionaLocalizacao->Caption = "Adiciona";
  ExcluiLocalizacao = new TMenuItem(this);
  ExcluiLocalizacao->SetName("ExcluiLocalizacao");
  ExcluiLocalizacao->Caption = "Exclui";
  menuLocalizacao->Items().Add(AdicionaLocalizacao);
  menuLocalizacao->Items().Add(ExcluiLocalizacao);
  // Changing the lower page can save a new item, so this handler does more than refresh the
  // display.
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };

  // handlers of the values and the first row
  DBEdit13->OnEnter = [this](TObject* s) { DBEdit13Enter(s); };
  DBEdit13->OnExit = [this](TObject* s) { DBEdit13Exit(s); };
  // Leaving the unit combo or clicking in it runs the quantity's exit handler, so a change of unit
  // takes the same path as a change of quantity.
  DBLookupComboBox1->OnExit = [this](TObject* s) { DBEdit13Exit(s); };
  DBLookupComboBox1->OnClick = [this](TObject* s) { DBEdit13Exit(s); };
  DBLookupComboBox1->OnKeyUp = [this](TObject* s, WORD& k, TShiftState sh) { DBLookupComboBox1KeyUp(s, k, sh); };
  // One row of the table below: an edit, the two members that remember its value before and after,
  // and whether entering it first checks for an occurrence report. DBEdit13 has handlers of its
  // own and isn't in the table.
  struct Par {
    TDBEdit* edit;
    double* antigo;
    double* novo;
    bool boletim;
  };
  for (const Par& p : {Par{DBEdit3, &valor_unitario_Old, &valor_unitario_new, true},
                       Par{DBEdit12, &desconto_Old, &desconto_New, false},
                       Par{DBEdit14, &valor_total_Old, &valor_total_New, true},
                       Par{DBEdit15, &valor_ipi_Old, &valor_ipi_New, false},
                       Par{DBEdit17, &valorDescontoOld, &valorDescontoNew, false},
                       Par{DBEdit46, &valor_frete_Old, &valor_frete_New, false},
                       Par{DBEdit19, &qtde_caixas_Old, &qtde_caixas_New, false}}) {
    // The row is captured by value because the list ends with the loop, while the pointers inside
    // it lead to members that stay. On entry the field's current number becomes the old value:
    // with 150 in VALOR_MERCADORIA, valor_total_Old becomes 150. An edit without a bound field
    // counts as 0.
    p.edit->OnEnter = [this, p](TObject*) {
      if (p.boletim) verificaBoletimNotaEntrada();
      *p.antigo = p.edit->Field() ? item_editor::Numero(p.edit->Field()->Value()) : 0;
    };
    // saidaValor receives the new and old members of this very edit, in that order. The last
    // argument is true for the IPI edit alone.
    p.edit->OnExit = [this, p](TObject*) { saidaValor(*p.edit, *p.novo, *p.antigo, p.edit == DBEdit15); };
  }
  cbNaoConsideraDesconto->OnClick = [this](TObject* s) { cbNaoConsideraDescontoClick(s); };
  b_fornecedor->OnClick = [this](TObject* s) { b_fornecedorClick(s); };
  // F3 acts as a click on the search button, and only while the button is enabled, so a locked
  // material can't be changed from the keyboard either.
  DBEdit1->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3 && b_fornecedor->Enabled()) b_fornecedor->Click();
  };
  // The lambda reads DBEdit1Exit when the event fires, not now. A function assigned after
  // construction therefore takes effect without connecting the event again.
  DBEdit1->OnExit = [this](TObject*) { DBEdit1Exit(); };
  Edit1->OnExit = [this](TObject* s) { Edit1Exit(s); };
  b_almoxarifado->OnClick = [this](TObject* s) { b_almoxarifadoClick(s); };
  DBEdit11->OnExit = [this](TObject* s) { DBEdit11Exit(s); };
  DBEdit11->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { DBEdit11KeyDown(s, k, sh); };
  cbTipoAplicacao->OnClick = [this](TObject* s) { cbTipoAplicacaoClick(s); };
  btnNotaRemessa->OnClick = [this](TObject* s) { btnNotaRemessaClick(s); };
  edtNotaRemessa->OnExit = [this](TObject* s) { edtNotaRemessaExit(s); };
  edtNotaRemessa->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { edtNotaRemessaKeyDown(s, k, sh); };
}

// ---- readers ------------------------------------------------------------------------------

platform::db::TDataSet& TF_Nota_Entrada_Detalhe_Item_Novo::cabecalho() const {
  assert(Nota.Cabecalho && "the record editor sets the header before the item editor runs");
  return *Nota.Cabecalho;
}

// Reads a header field as a number. A field the header query doesn't have, a null and a real 0 all
// give 0, so flags can be tested without further checks.
double TF_Nota_Entrada_Detalhe_Item_Novo::h(const char* campo) const {
  platform::db::TField* c = cabecalho().FindField(campo);
  return c ? item_editor::Numero(c->Value()) : 0;
}

// The text reader of the header; a missing field gives an empty string.
std::string TF_Nota_Entrada_Detalhe_Item_Novo::hs(const char* campo) const {
  platform::db::TField* c = cabecalho().FindField(campo);
  return c ? c->AsString() : std::string();
}

// The same reader for the item. It also accepts a missing MainTable and then gives 0, so it can be
// called before an item is loaded.
double TF_Nota_Entrada_Detalhe_Item_Novo::f(const char* campo) const {
  platform::db::TField* c = MainTable ? MainTable->FindField(campo) : nullptr;
  return c ? item_editor::Numero(c->Value()) : 0;
}

bool TF_Nota_Entrada_Detalhe_Item_Novo::inserindo() const {
  return MainTable && MainTable->State() == TDataSetState::dsInsert;
}

// Insert counts as editing too, so an existing item being changed is one for which editando is
// true and inserindo is false.
bool TF_Nota_Entrada_Detalhe_Item_Novo::editando() const {
  return MainTable && (MainTable->State() == TDataSetState::dsEdit || MainTable->State() == TDataSetState::dsInsert);
}

// ---- life --------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::FormCreate(TObject* Sender) {
  TF_DetailGrid2::FormCreate(Sender);
  // The cost-line editor, the addition editor and the rules window come with their areas.
}

// The steps go from broad to narrow: early ones open whole panels, later ones lock or hide single
// fields, and many read flags set before them. Moving a step can undo a lock. The form is kept
// between items, so a state set for one item must be set back for the next.
void TF_Nota_Entrada_Detalhe_Item_Novo::FormShow(TObject* Sender) {
  const Impl::Acao acao(*d);
  assert(MainTable && "the editor is entered through NovoRegistro or AlteraRegistro");
  // naMostra tells the other handlers that the changes come from the show and not from the clerk.
  // Its reset is left to a guard because the many calls below may leave by an exception.
  d->naMostra = true;
  platform::UndoGuard mostrada([this] { d->naMostra = false; });
  // These containers hold results gathered for the item shown before. They are emptied so that
  // none of them is taken for this item's.
  d->formasDifal.clear();
  d->difais.clear();
  d->devolucoes.clear();
  d->elos.clear();
  d->modosAutomaticos.clear();
  d->impostoItem.EsquecePais();
  // The optional refresh must come before the first read of Nota or of the header, since the locks
  // below depend on both.
  if (Nota.Atualiza) Nota.Atualiza(Nota);
  if (Nota.Itens && d->ligado != &Nota.Itens->DS_Item_Entrada) LigaItens(*Nota.Itens);
  TQuery& item = *MainTable;
  const bool novoItem = inserindo();
  // Only the first letter of the situation counts. An empty text is allowed, as substr(0, 1) of it
  // is empty, and the invoice then counts as open.
  const std::string sit = hs("SITUACAO").substr(0, 1);
  // Four letters stop the unlocking in step 3, but only F and O trigger the full lock in step 30.
  // With C or R, step 3 neither opens nor locks the panels.
  const bool fechada = sit == "C" || sit == "F" || sit == "O" || sit == "R";
  auto fld = [&](const char* c) { return item.FindField(c); };
  // Writes only if the field exists and the item is in edit or insert state, so showing an item
  // that is merely browsed changes nothing.
  auto escreve = [&](const char* c, const Variant& v) {
    if (platform::db::TField* x = fld(c); x && editando()) x->SetValue(v);
  };

  // 1.
  ValorUnitarioAntigo = f("VALOR_UNITARIO");
  Q_FormatoICMSSTRetido->Close();
  Q_FormatoICMSSTRetido->Open();
  // Held off while the remembered values and the tax type are loaded, and switched on again after
  // step 7.
  executaVerificaSituacao = false;
  vCalculaQtdeEstoque = true;
  // 2.
  bool semItemPedidoBO = false;
  // All three conditions are needed: the setting is 1, the callback exists and it reports no
  // lines. Without a callback the quantity is still calculated.
  if (Nota.vInformarQtdeAuxMovEstoque == 1 && Nota.ItemPedidoBOComLinhas && !Nota.ItemPedidoBOComLinhas()) {
    vCalculaQtdeEstoque = false;
    semItemPedidoBO = true;
  }
  // 3. Locking by invoice state.
  if (h("IMPORTADA") == 1 && !fechada) {
    // The two panels are locked first, because the fields opened again below lie inside pnlValores
    // and the walk would lock them.
    core::HabilitaControles(*pnlCodigo, false);
    core::HabilitaControles(*pnlValores, false);
    DBLookupComboBox1->SetEnabled(true);
    DBLookupComboBox1->ReadOnly = false;
    for (TDBEdit* e : {DBEdit19, DBEdit15}) {
      e->SetEnabled(true);
      e->SetReadOnly(false);
    }
  } else if (!fechada) {
    // Panel1 holds pnlCodigo and pnlValores: one walk enables them too.
    for (TWinControl* c : {static_cast<TWinControl*>(Panel1), static_cast<TWinControl*>(PageControl1),
                           static_cast<TWinControl*>(DBLCBFormatoICMSST)})
      core::HabilitaControles(*c, true);
    // Menu items aren't controls inside the panels, so the walk above doesn't reach them.
    AdicionaLocalizacao->Enabled = true;
    ExcluiLocalizacao->Enabled = true;
  }
  // 4. Country.
  const bool iva = configuracao("CODIGO_PAIS_EMPRESA") == 5860;
  // With iva set, the six credit boxes go and the cost line takes their place: label and edit both
  // move up 51 pixels, from 68 to 17 and from 64 to 13. The group shrinks from 89 to 45. The other
  // values restore the layout for the next show.
  for (TDBCheckBox* c : {cbIpi, cbIcms, cbPis, cbCofins, CBICMSST, cbxDifAliquota}) c->SetVisible(!iva);
  Label10->SetTop(iva ? 17 : 68);
  DBEdit10->SetTop(iva ? 13 : 64);
  GroupBox2->SetHeight(iva ? 45 : 89);
  for (TTabSheet* t : {TabSheet10, TSICMSST, TabSheet12, TabSheet13, TabSheet14}) t->SetTabVisible(!iva);
  TabIVA->SetTabVisible(iva);
  // 5.
  if (fld("ALIQUOTA_ESTADO_ORIGEM") && fld("ALIQUOTA_ESTADO_ORIGEM")->IsNull() && f("ALIQUOTAESTADOORIGEM") > 0)
    escreve("ALIQUOTA_ESTADO_ORIGEM", Variant(f("ALIQUOTAESTADOORIGEM")));
  // 6. Remembered values.
  auto par = [&](double& a, double& b, const char* c) { a = b = f(c); };
  // The text version of par; a missing field sets both strings to empty.
  auto parTexto = [&](std::string& a, std::string& b, const char* c) {
    a = b = fld(c) ? fld(c)->AsString() : std::string();
  };
  // Old and new start out equal, so comparing them finds no change until something is typed. With
  // VALOR_MERCADORIA at 150, both members hold 150.
  par(valor_total_Old, valor_total_New, "VALOR_MERCADORIA");
  par(valor_frete_Old, valor_frete_New, "VALOR_FRETE");
  par(quantidade_Old, quantidade_new, "QUANTIDADE_CONVERSAO");
  par(valor_unitario_Old, valor_unitario_new, "VALOR_UNITARIO_ITEM");
  par(valor_ipi_Old, valor_ipi_New, "VALOR_IPI");
  par(desconto_Old, desconto_New, "PERCENTUAL_DESCONTO_ITEM");
  par(qtde_caixas_Old, qtde_caixas_New, "QUANTIDADE_CAIXA");
  par(base_Old, base_New, "BASE_CALCULO_ICMS");
  par(aliq_Old, aliq_New, "ICMS");
  par(aliq_red_Old, aliq_red_New, "REDUCAO_ICMS");
  parTexto(sit_trib_Old, sit_trib_New, "CODIGO_SITUACAO_TRIBUTARIA");
  parTexto(sit_trib_pis_cofins_old, sit_trib_pis_cofins_new, "SITUACAO_TRIBUTARIA_PIS");
  parTexto(sitTribIPIOld, sitTribIPINew, "SITUACAO_TRIBUTARIA_IPI");
  par(valorDescontoOld, valorDescontoNew, "VALOR_DESCONTO_ITEM");
  par(valorBaseCiapOld, valorBaseCiapNew, "VALOR_BASE_CIAP_BEM");
  par(Custo_medio_unit_old, Custo_medio_unit_new, "VALOR_UNITARIO");
  par(aliq_Desoneracao_Old, aliq_Desoneracao_New, "ALIQUOTA_DESONERACAO");
  par(aliq_estado_origem_old, aliq_estado_origem_new, "ALIQUOTA_ESTADO_ORIGEM");
  par(aliq_icms_interno_old, aliq_icms_interno_new, "ALIQUOTA_ICMS_INTERNO");
  qtd_compra_old = f("QUANTIDADE_CONVERSAO");
  qtd_estoque_old = f("QUANTIDADE_UND");
  // 7.
  V_CodigoTipoTributacao = fld("CODIGO_TIPO_TRIBUTACAO") && !sit_trib_Old.empty()
                               ? static_cast<int>(f("CODIGO_TIPO_TRIBUTACAO"))
                               : -1;
  // The argument is -1 when the item lacks the type's field or has no ICMS situation yet. That
  // keeps the case apart from the 0 that f gives for an empty type.
  HabilitaICMSDestacadoNfe(V_CodigoTipoTributacao);
  executaVerificaSituacao = true;
  // 8.
  item_editor::Reabre(*Q_Categoria, {{"SEQUENCIAL_CATEGORIA_ENTRADA", Variant(h("SEQUENCIAL_CATEGORIA_ENTRADA"))}});
  // Gives 0 when the header has no category row or the column is missing, so every category flag
  // then counts as off.
  auto categoria = [&](const char* c) {
    platform::db::TField* x = Q_Categoria->FindField(c);
    return x && !Q_Categoria->IsEmpty() ? item_editor::Numero(x->Value()) : 0;
  };
  if (!novoItem) verificaItem(false, false, false, false, false, false, false, false, false, false, false);
  // 9.
  parTexto(Cfop_Old, CFOP_new, "CODIGO_NATUREZA_OPERACAO");
  parTexto(codBemOld, codBemNew, "CODIGO_BEM_INICIAL");
  // 10.
  plano_contas_unificado = configuracao("plano_contas_unificado");
  mostraDistribuicao();
  // 11.
  if (novoItem) cbTipoAplicacao->SetEnabled(true);
  // Provisional: each branch of step 14 sets this edit again, once the distribution is known.
  DBEdit1->SetEnabled(true);
  // 12.
  if (Nota.solicita_boletim_ocorrencia == 0) {
    // A new item may choose its warehouse, an existing one may not. When the invoice asks for an
    // occurrence report, this step is skipped and the earlier state stays.
    Habilita(*DBEdit11, novoItem);
    if (novoItem) DBEdit11->SetColor(clWhite);
    b_almoxarifado->SetEnabled(novoItem);
  }
  // 13. Value-line lock.
  const bool semPedido = !Nota.Q_Ordem_Compra_Entregue || Nota.Q_Ordem_Compra_Entregue->IsEmpty();
  // A query that was never supplied counts the same as an empty one, here and for the purchase
  // order above.
  const bool semBO = !Nota.Q_BO || Nota.Q_BO->IsEmpty();
  // The line is locked only when all three hold: no stock movement, no delivered purchase order
  // and no occurrence report. With Estoque at 0 and one delivered order, semPedido is false and
  // the line stays open.
  const bool travaValores = Nota.Estoque == 0 && semPedido && semBO;
  for (TDBEdit* e : {DBEdit19, DBEdit13, DBEdit3, DBEdit17, DBEdit12}) {
    e->SetEnabled(!travaValores);
    e->SetColor(travaValores ? clMenu : clWhite);
  }
  // Zeroes go into the locked fields so that no earlier amount stays behind an edit the clerk
  // can't reach. The stock quantity is cleared with them, although its edit isn't in the loop
  // above. An item that is only browsed keeps its values.
  if (travaValores)
    for (const char* c : {"QUANTIDADE_CAIXA", "QUANTIDADE_CONVERSAO", "QUANTIDADE_UND", "VALOR_UNITARIO_ITEM",
                          "PERCENTUAL_DESCONTO_ITEM", "VALOR_DESCONTO_ITEM"})
      escreve(c, Variant(0));
  // 14. Material edit and first focus. The distribution is reopened for the shown item first.
  ReabreDistribuicao();
  // Valid only after the reopening just above; before it, the query could still hold the lines of
  // the item shown earlier.
  const bool semDistribuicao = Q_Objeto_Custo_Empenho->IsEmpty();
  TWinControl* foco = nullptr;
  if (configuracao("compra_grade") == 1) {
    DBEdit1->SetEnabled(semDistribuicao);
    DBEdit1->SetColor(clWindow);
    // The search button follows the field's ReadOnly flag, which B_NovoClick clears for a new
    // item.
    b_fornecedor->SetEnabled(!(fld("CODIGO_MATERIAL") && fld("CODIGO_MATERIAL")->ReadOnly));
    if (novoItem) {
      DBEdit1->SetEnabled(true);
      b_fornecedor->SetEnabled(true);
      foco = DBEdit1;
    } else if (DBEdit19->Visible()) {
      // The unit combo takes the focus when the invoice moves no stock. An existing item from a
      // header of origin R, with the boxes hidden, gets no target and foco stays null.
      foco = Nota.Estoque == 1 ? static_cast<TWinControl*>(DBEdit19) : DBLookupComboBox1;
    } else if (hs("ORIGEM") != "R") {
      foco = Nota.Estoque == 1 ? static_cast<TWinControl*>(DBEdit13) : DBLookupComboBox1;
    }
  } else if (novoItem) {
    Habilita(*DBEdit1, semDistribuicao);
    b_fornecedor->SetEnabled(true);
    foco = DBEdit1;
  } else {
    Habilita(*DBEdit1, false);
    b_fornecedor->SetEnabled(false);
    // Picks the first open edit, warehouse before quantity, or none when both are locked. The
    // later SetFocus tests for null.
    foco = DBEdit11->Enabled() ? static_cast<TWinControl*>(DBEdit11) : DBEdit13->Enabled() ? DBEdit13 : nullptr;
  }
  // 15.
  if (novoItem) mostraObsLivrosNovoItem();
  // 16.
  FirstTabField = DBEdit1->Enabled()    ? static_cast<TWinControl*>(DBEdit1)
                  : DBEdit11->Enabled() ? static_cast<TWinControl*>(DBEdit11)
                  : DBEdit13->Enabled() ? DBEdit13
                                        : foco;
  // FirstTabField must be chosen before the base class shows the form. A different foco takes over
  // afterwards, so that it isn't overridden by the base.
  TF_DetailGrid2::FormShow(Sender);
  if (foco && foco != FirstTabField && foco->CanFocus()) foco->SetFocus();
  // 17.
  if (fld("UTILIZACAO") && fld("UTILIZACAO")->AsString().empty()) escreve("UTILIZACAO", Variant("C"));
  // 18. (the asset locations are reopened by their tab)
  ReabreAdicoes();
  // The units depend on the material, so the list is read again for each item. A new item without
  // a material searches for 0.
  item_editor::Reabre(*Q_Unidade, {{"MATERIAL", Variant(static_cast<int>(f("CODIGO_MATERIAL")))}});
  // 19.
  Qtde_Old = Redonda(4, f("QUANTIDADE_CONVERSAO"));
  UNIDADE_MEDIDA_OLD = fld("CODIGO_UNIDADE_MEDIDA") ? fld("CODIGO_UNIDADE_MEDIDA")->AsString() : std::string();
  ReabreTotalCusto();
  // 20.
  ValorAntigo = 0;
  Novo = false;
  // 21. Distribution tab.
  const double objetoCusto = item_editor::Numero(
      core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "NVL(OBJETO_CUSTO_ITEM_NOTA_ENTRADA, 0)",
                            "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(h("SEQUENCIAL_CATEGORIA_ENTRADA"))));
  // Either the category or the item itself can call for a distribution: a category flag of 0 with
  // APLICACAO_DIRETA at 1 still shows the tab.
  const bool distribuicao = objetoCusto != 0 || f("APLICACAO_DIRETA") == 1;
  TabSheet2->SetTabVisible(distribuicao);
  if (distribuicao) TabSheet2Show();
  // 22. Lot tab.
  mostraLotes();
  // 23. Boxes.
  const bool caixas = item_editor::Numero(core::BuscaValorCampo(
                          "TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "UTILIZA_QUANTIDADE_CAIXA",
                          "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(h("SEQUENCIAL_CATEGORIA_ENTRADA")))) == 1;
  // Provisional as well: step 36 hides the pair again when the stock quantity is typed by hand.
  Label23->SetVisible(caixas);
  DBEdit19->SetVisible(caixas);
  // 24. Header origin "R": only the lots' expiry dates stay open (the lot grid is the lot tab's).
  const bool recepcao = hs("ORIGEM") == "R";
  // Disabling the container blocks everything inside without touching each control's own state.
  // PageControl1 isn't disabled here, so the lot tab can still be reached.
  Panel1->SetEnabled(!recepcao);
  TabSheet2->SetEnabled(!recepcao);
  // 25. Description memo of an edited item.
  if (!novoItem) {
    const std::string tipo = core::BuscaValorCampo("TALVO_MAT.MATERIAL", "TIPO_MATERIAL", "CODIGO_MATERIAL", "",
                                                   Variant(f("CODIGO_MATERIAL")))
                                 .AsString();
    // Only a material of type S has an editable description. This applies to existing items; for a
    // new one the memo keeps the state from the earlier steps.
    Habilita(*DBMemo1, tipo == "S");
    if (tipo == "S") DBMemo1->SetColor(clWhite);
  }
  // 26.
  PosicionaPaineisCodigo();
  VerificaAplicacaoDireta();
  // 27.
  GroupBox1->SetVisible(!(h("CODIGO_PAIS") != 55 && !iva));
  // 28. Assets: the pages inside are laid out by the asset area.
  controle_patrimonial = static_cast<int>(categoria("CONTROLE_PATRIMONIAL"));
  vOperacaoControlePatrimonial =
      Q_Categoria->IsEmpty() ? std::string() : Q_Categoria->FieldByName("OPERACAO_CONTROLE_PATRIMONIAL").AsString();
  TabSheet1->SetTabVisible(controle_patrimonial == 1);
  // Without asset control the operation is emptied, so code that tests only the text also finds
  // nothing to do.
  if (controle_patrimonial != 1) vOperacaoControlePatrimonial.clear();
  mostraCiap();
  // The active page is chosen after the steps that show or hide tabs, because it may only be one
  // that is visible.
  if (TabObjetoCusto->TabVisible()) PageControl2->SetActivePage(TabObjetoCusto);
  if (TabSheet2->TabVisible()) PageControl1->SetActivePage(TabSheet2);
  // 29.
  PageControl4->SetActivePage(iva ? TabIVA : TabSheet10);
  TS_Importacao->SetTabVisible(categoria("IMPORTACAO") == 1);
  // 30. Closed invoice.
  const bool encerrada = sit == "F" || sit == "O";
  lblPrevProcessoPrincipal->SetEnabled(!encerrada);
  lblPrevProcessoAdicional->SetEnabled(!encerrada);
  if (encerrada) {
    // Placed after the unlocking in steps 3 to 14, so it overrides what they opened in both areas.
    core::HabilitaControles(*Panel1, false);
    core::HabilitaControles(*PageControl1, false);
    AdicionaLocalizacao->Enabled = false;
    ExcluiLocalizacao->Enabled = false;
    DBLCBFormatoICMSST->SetEnabled(false);
  }
  // The state of B_Grava also steers the exit: when it is disabled, B_SairClick discards the item
  // instead of going through the base class.
  B_Novo->SetEnabled(!encerrada);
  B_Grava->SetEnabled(!encerrada);
  Novo1->Enabled = !encerrada;
  Grava1->Enabled = !encerrada;
  // 31.
  if (!novoItem && fld("NUMERO_PARCELA_CIAP_BEM")) {
    const Variant parcela = core::BuscaValorCampo("TALVO_MAT.ITEM_ENTRADA", "NUMERO_PARCELA_CIAP_BEM",
                                                  "SEQUENCIAL_ITEM_ENTRADA", "", Variant(f("SEQUENCIAL_ITEM_ENTRADA")));
    // The stored number is put back only into an item being edited, and only if it differs. An
    // equal value causes no write, so the show alone doesn't make the item look changed.
    if (editando() && fld("NUMERO_PARCELA_CIAP_BEM")->Value().AsString() != parcela.AsString())
      fld("NUMERO_PARCELA_CIAP_BEM")->SetValue(parcela);
  }
  // 32.
  AjustaForm();
  validaBaseCiap = true;
  MostraViaTransporte();
  // 33. Item discount edits, the opposite of the header's.
  if (Nota.EditDescontos) {
    // Discount is given either on the header or on the items. A header discount of 50 in an open
    // edit locks the item discounts; with 0, or with the header edit locked, they open, provided
    // the value line isn't locked.
    const bool itens = !Nota.EditDescontos->Enabled() || h("DESCONTOS") == 0;
    DBEdit17->SetEnabled(itens && !travaValores);
    DBEdit12->SetEnabled(itens && !travaValores);
  }
  // 34.
  old_total_item = new_total_item = novoItem ? 0 : f("VALOR_MERCADORIA");
  // 35. The trip-expense button follows the distribution's delete button.
  habilitaDespesa();
  MostraIntermediador();
  // 36. Stock quantity field.
  if (!(Nota.vInformarQtdeAuxMovEstoque == 1 && semItemPedidoBO)) {
    // The calculated quantity is made to look like text: same top and height as the unit beside
    // it, with no typing and no tab stop. The other branch has to reverse every one of these
    // properties, because the form is reused.
    DBTxtQdtEstoque->SetTop(DBTxtDescUnidadeEntrada->Top());
    DBTxtQdtEstoque->SetHeight(DBTxtDescUnidadeEntrada->Height());
    DBTxtQdtEstoque->SetReadOnly(true);
    DBTxtQdtEstoque->SetTabStop(false);
    DBTxtQdtEstoque->SetColor(clBtnFace);
    DBTxtQdtEstoque->Font().Color = clNavy;
    DBTxtQdtEstoque->Font().Style = fsBold;
    vCalculaQtdeEstoque = true;
  } else {
    // The field becomes a normal edit, 21 pixels high and raised by 4 so that its text lines up
    // with the unit text.
    DBTxtQdtEstoque->SetTop(DBTxtDescUnidadeEntrada->Top() - 4);
    DBTxtQdtEstoque->SetHeight(21);
    DBTxtQdtEstoque->SetReadOnly(false);
    DBTxtQdtEstoque->SetTabStop(true);
    DBTxtQdtEstoque->SetColor(clWindow);
    DBTxtQdtEstoque->Font().Color = clWindowText;
    DBTxtQdtEstoque->Font().Style = 0;
    Label23->SetVisible(false);
    DBEdit19->SetVisible(false);
    // Boxes play no part when the stock quantity is typed, so the field is set to null rather than
    // 0.
    if (editando()) escreve("QUANTIDADE_CAIXA", Variant::Null());
    // Read again because the field may just have been cleared after step 6 remembered it; a null
    // gives 0 for both members.
    qtde_caixas_Old = qtde_caixas_New = f("QUANTIDADE_CAIXA");
    vCalculaQtdeEstoque = false;
  }
  // 37. The override boxes.
  mostraLiberacoesICMS();
  mostraLiberacoesImpostos();
  // 38. The material edit takes the focus when it can; the situations' exits, the DIFAL tab, the
  // automatic mode, the ICMS on the NF-e, then the contribution's steps.
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  // The exit handler is run by hand, with the situation edit as sender, so that what depends on
  // the situation is set up without the clerk visiting the field.
  DBEdit20Exit(DBEditSitICMS);
  mostraImpostos();
  HabilitaDesabilitaImpostoEntradaAutomatico();
  // 38 (end), 39.
  mostraICMS();
  // 38: the retention's totals, its first page, the switch and its override boxes.
  MostraPrevidencia();
  // The value line locked (13) while the save will ask for a stock quantity: the item cannot be saved
  // until the invoice has what opens the line, so the clerk is told before typing it.
  if (travaValores && !fechada && (Nota.obriga_ordem_compra != 0 || Nota.contrato_despesa != 0) &&
      categoria("NOTA_COMPLEMENTO") == 0 && categoria("NOTA_TRANSFERENCIA_ICMS") == 0)
    MessageDlg(kSemEstoque, TMsgDlgType::mtWarning, mbOK);
}

// ---- save, new, exit, close -------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::B_GravaClick(TObject* Sender) {
  const Impl::Acao acao(*d);
  // Both calculations run before the base class saves, so anything they write to the item is
  // stored with it.
  Valor_Total(Sender);
  Valor_Unitario(Sender);
  if (Nota.ReabreTotalCusto) Nota.ReabreTotalCusto();
  // The contribution needs both codes. f gives 0 for a null or missing field, so a tax type of 3
  // with an empty service type is refused as well.
  if (chkPossuiContribuicao->Checked() && (f("CODIGO_TIPO_IMPOSTO") == 0 || f("CODIGO_TIPO_SERVICO") == 0)) {
    MessageDlg("Atenção! Esta Nota exige que seja informado o Tipo Imposto e Tipo Serviço do item da Nota de "
               "Entrada!",
               TMsgDlgType::mtWarning, mbOK);
    // Abort raises a silent exception: the message above is the only one shown, and the base class
    // save isn't reached.
    platform::Abort();
  }
  if (!confirmaPatrimonio()) platform::Abort();
  TF_DetailGrid2::B_GravaClick(Sender);
}

// Novo is true only while the base class creates the item. The catch resets it before passing the
// exception on, so a refused insert doesn't leave later code believing a new item is under way.
void TF_Nota_Entrada_Detalhe_Item_Novo::B_NovoClick(TObject* Sender) {
  const Impl::Acao acao(*d);
  Novo = true;
  try {
    TF_DetailGrid2::B_NovoClick(Sender);
  } catch (...) {
    Novo = false;
    throw;
  }
  Novo = false;
  Habilita(*DBEdit11, true);
  b_almoxarifado->SetEnabled(true);
  // Clearing the flag on the field itself matters, since FormShow may derive the search button's
  // state from it.
  if (platform::db::TField* m = MainTable->FindField("CODIGO_MATERIAL")) m->ReadOnly = false;
  b_fornecedor->SetEnabled(true);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::B_SairClick(TObject* Sender) {
  if (B_Grava->Enabled()) {
    TF_DetailGrid2::B_SairClick(Sender);
    return;
  }
  // A closed invoice: nothing of the item is kept.
  MainTable->CancelUpdates();
  // Both cancels come before Close, so FormClose finds neither pending updates nor an item in edit
  // and doesn't ask about saving.
  MainTable->Cancel();
  Close();
}

// The checks run in a fixed order, and the first that fails sets caNone and returns, which keeps
// the window open with the item as it was. The question about saving comes after them, so it is
// asked only once assets and lots are settled.
void TF_Nota_Entrada_Detalhe_Item_Novo::FormClose(TObject*, TCloseAction& Action) {
  // 1.
  if (!validaSomaParcelaCIAPBem()) {
    Action = TCloseAction::caNone;
    return;
  }
  // 2. The item's assets handed out to its locations.
  if (!FechaPatrimonio()) {
    Action = TCloseAction::caNone;
    return;
  }
  // 3. Lots.
  TQuery& item = *MainTable;
  if (!FechaLotes()) {
    Action = TCloseAction::caNone;
    return;
  }
  // 4. Pending changes: an item in edit or insert state is asked about only once a value of it changed
  // (browsing its tabs, or a new item's defaults, change nothing).
  if (!NO_Update && (item.UpdatesPending() || (editando() && core::RegistroAlterado(&item)))) {
    const int r = MessageDlg(kPergunta, TMsgDlgType::mtConfirmation, mbYesNoCancel);
    if (r == mrYes) {
      Grava();
    } else if (r == mrNo) {
      // Answering No separates two cases: an existing item, or one with pending updates, goes
      // through the distribution check, while a new item without updates goes to the branch that
      // clears its material.
      if (item.UpdatesPending() || item.State() == TDataSetState::dsEdit) {
        const double distribui = item_editor::Numero(
            core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "NVL(OBJETO_CUSTO_ITEM_NOTA_ENTRADA, 0)",
                                  "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(h("SEQUENCIAL_CATEGORIA_ENTRADA"))));
        // Even when the changes are refused, an item that distributes its cost must pass the
        // apportionment check. Without an item set the check is skipped and the discard goes on.
        if ((distribui == 1 || f("APLICACAO_DIRETA") == 1) && Nota.Itens &&
            !Nota.Itens->Verifica_RateioItem(Q_Objeto_Custo_Empenho, false)) {
          // The item goes back to edit state if it has left it, so the clerk can correct the
          // distribution in the window that stays open.
          if (!editando()) item.Edit();
          Action = TCloseAction::caNone;
          return;
        }
      } else if (platform::db::TField* m = item.FindField("CODIGO_MATERIAL")) {
        // Reached only in insert state, since the outer condition needs edit or insert when
        // nothing is pending and the branch above takes edit. The material is emptied before the
        // insert is cancelled.
        m->Clear();
      }
      Cancela();
      item.Cancel();
    } else {
      // Anything other than Yes or No lands here, including a dialog closed without an answer.
      Action = TCloseAction::caNone;
      return;
    }
  }
  // 5. The next show runs the CIAP box's handler in its show mode again.
  cbGerarCIAP->SetTag(0);
}

// ---- pages and placement ---------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::PageControl1Change(TObject*) {
  // The lower pages work with a stored item, so a new one is saved first and then put back into
  // edit state for the clerk to go on.
  if (inserindo()) {
    Grava();
    MainTable->Edit();
    TagLoteValidade = 1;
  }
  // The rest concerns lots only; for any other page the work ends with the save above.
  if (PageControl1->ActivePage() != TabLoteValidade || !loteNaAba()) return;
  DBGrid2->SetEnabled(true);
  if (hs("ORIGEM") != "R")
    for (TSpeedButton* b : {b_add_lote, b_mod_lote, b_exc_lote}) b->SetEnabled(true);
  // The key is read after the save above, because the lots are searched by it.
  const Variant chave(f("SEQUENCIAL_ITEM_ENTRADA"));
  item_editor::Reabre(*Q_LoteValidade, {{"SEQUENCIAL_ITEM_ENTRADA", chave}});
  // Existing lots end the method here, so the package proposes lots only for an item that has
  // none.
  if (!Q_LoteValidade->IsEmpty()) return;
  // The proposal commits by itself: it must not end a save of the caller's.
  item_editor::SemTransacaoAberta();
  auto q = core::NovaQuery();
  q->SQL.Add("BEGIN /*PRG #1757*/ ");
  q->SQL.Add("  talvo_mat.pkg_lote_validade.gera_lote_validade(:sequencial_item,:codigo_material);");
  q->SQL.Add("  COMMIT; ");
  q->SQL.Add("END;");
  q->ParamByName("sequencial_item").SetValue(chave);
  q->ParamByName("codigo_material").SetValue(Variant(f("CODIGO_MATERIAL")));
  q->ExecSQL();
  // The list is read again to bring in what the package created. It may still be empty, and then
  // the focus stays where it was.
  ReabreLotes();
  if (!Q_LoteValidade->IsEmpty()) {
    item_editor::Foca(DBGrid2);
    DBGrid2->SetSelectedIndex(0);
  }
}

// Moves the cursor to the first edit of the ICMS, ICMS ST, IPI, PIS/COFINS or ISS page. Other
// pages give null and leave the focus alone.
void TF_Nota_Entrada_Detalhe_Item_Novo::PageControl4Change(TObject*) {
  TTabSheet* t = PageControl4->ActivePage();
  TWinControl* primeiro = t == TabSheet10   ? static_cast<TWinControl*>(DBEditSitICMS)
                          : t == TSICMSST   ? DBEditAliqST
                          : t == TabSheet12 ? DBEditSitIPI
                          : t == TabSheet13 ? DBEditSitPIS
                          : t == TabSheet14 ? DBEditBaseISS
                                            : nullptr;
  // CanFocus is asked first because setting the focus on a locked or hidden control fails.
  if (primeiro && primeiro->CanFocus()) primeiro->SetFocus();
}

namespace {

// Pulls a form inside the screen, keeping margemInferior pixels free at the bottom. On a 1024 by
// 768 screen with a margin of 30, a form of 1018 by 742 at (20, 50) goes to x = 6, since 20 + 1018
// exceeds 1024. For y, 768 - 30 - 742 is -4, which becomes 0: a form too large keeps its top left
// corner visible.
void naTela(TCustomForm& f, int margemInferior) {
  const int largura = Screen->Width(), altura = Screen->Height();
  int x = std::max(0, f.Left()), y = std::max(0, f.Top());
  if (x + f.Width() > largura) x = std::max(0, largura - f.Width());
  if (y + f.Height() > altura - margemInferior) y = std::max(0, altura - margemInferior - f.Height());
  f.SetLeft(x);
  f.SetTop(y);
}

}  // namespace

// Must run after the tabs have been shown or hidden, as the height depends on whether any lower
// tab is left. It also brings the form back inside the screen, because the taller size may no
// longer fit.
void TF_Nota_Entrada_Detalhe_Item_Novo::AjustaForm() {
  const bool inferior = TabSheet2->TabVisible() || TabLoteValidade->TabVisible() || TabSheet1->TabVisible() ||
                        TS_Importacao->TabVisible();
  // The short height is the tall one without the lower pages: 742 less their 227 is 515.
  SetHeight(inferior ? 742 : 515);
  PageControl1->SetVisible(inferior);  // no tab to show: the form ends above it
  naTela(*this, 30);
}

// While the window is being moved no bottom margin is kept, so the clerk can place it lower than
// the 30 pixels that AjustaForm reserves.
void TF_Nota_Entrada_Detalhe_Item_Novo::MantemFormNaTela() { naTela(*this, 0); }

// Runs when the clerk enters the unit value or the total. It acts only on invoices that ask for an
// occurrence report, and warns when one is linked.
void TF_Nota_Entrada_Detalhe_Item_Novo::verificaBoletimNotaEntrada() {
  if (Nota.FsolicitarBoletimOcorrencia != 1) return;
  const bool comBO = Nota.Q_BO && !Nota.Q_BO->IsEmpty();
  if (comBO)
    MessageDlg("Não é possível alterar o \"Valor Produtos\", pois existe Boletim de Ocorrencia vinculado na Nota de "
               "Entrada ",
               TMsgDlgType::mtWarning, mbOK);
  // The loop works both ways: a linked report locks quantity, unit value and total, and its
  // absence opens them again. The edit being entered can be among those locked.
  for (TDBEdit* e : {DBEdit13, DBEdit3, DBEdit14}) e->SetEnabled(!comBO);
}

}  // namespace entry_invoice
