// OrdensCompra.cpp - the generation-1 import's purchase orders (the memo, its
// lookup, the order items of the "Itens Compra" grid), the item grid's lookup
// buttons and F3, and the DANFE preview.
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/PreviewDocumento.h"

namespace xml_import::generation1 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

namespace {

// The quotes are part of the constant, so it can be spliced into TO_CHAR as a SQL literal. It
// holds twelve integer digits and two decimals; a larger amount comes back from Oracle as # signs.
// G and D follow the session's separators, so 1234.5 reads 1.234,50 under Brazilian settings.
constexpr const char* kMascara = "'999G999G999G999D99'";

// Gives one row per order that still has an approved item to receive; the join to ITEM_COMPRA
// drops the others. Pending value sums the missing quantity times unit price: 10 ordered, 4
// received at 5.00 gives 30.00 before the index factor. The supplier subquery widens the issuer's
// CGC to its group: suppliers sharing its head office, the head office itself, and those it is
// head office of, so a branch's invoice can find an order placed with headquarters.
std::string sqlOrdensAbertas() {
  // NULLIF turns a zero index value into null and NVL turns null into 1, so the factor can neither
  // wipe out nor blank the amounts it multiplies.
  const std::string fator =
      "NVL(NULLIF(TALVO_FIN.VALOR_INDICE(O.CODIGO_INDICE, :DATA_ENTRADA), 0), 1)";
  return "SELECT SUBSTR(O.ANO_ORDEM_COMPRA||'/'||O.NUMERO_ORDEM_COMPRA, 1, 12) \"Ordem Compra\", "
         "O.NUMERO_ORDEM \"Documento\", O.DATA_EMISSAO \"Data\", "
         "SUBSTR(DECODE(O.NUMERO_PROCESSO_COMPRA, NULL, NULL, O.ANO_PROCESSO_COMPRA||'/'||O.NUMERO_PROCESSO_COMPRA), "
         "1, 12) \"Processo Compra\", O.PREVISAO_ENTREGA \"Previsão Entrega\", "
         "TRUNC(SYSDATE) - O.PREVISAO_ENTREGA \"Atraso\", "
         "TO_CHAR(O.VALOR_TOTAL * " + fator + ", " + kMascara + ") \"Valor\", "
         "TO_CHAR(SUM((I.QUANTIDADE - NVL(I.QUANTIDADE_RECEBIDA, 0)) * I.VALOR_UNITARIO) * " + fator + ", " +
         kMascara + ") \"Vr.Pendente\", X.DESCRICAO \"Índice\", "
         "TO_CHAR(O.VALOR_TOTAL, " + kMascara + ") \"Valor Índice\" "
         "FROM TALVO_MAT.ORDEM_COMPRA O, TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.V_MATERIAL M, TALVO_FIN.INDICE X "
         "WHERE I.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA AND I.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA "
         "AND M.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND X.CODIGO_INDICE(+) = O.CODIGO_INDICE "
         "AND NVL(I.QUANTIDADE_RECEBIDA, 0) < I.QUANTIDADE AND I.APROVADO = 1 "
         "AND O.ENVIADA = 1 AND O.APROVADO = 'S' AND O.DATA_BAIXA IS NULL AND O.CODIGO_EMPRESA = :CODIGO_EMPRESA "
         "AND O.CODIGO_FORNECEDOR IN (SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR WHERE CGC = :CGC "
         "UNION SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR WHERE CGC_MATRIZ IN "
         "(SELECT CGC_MATRIZ FROM TALVO_MAT.FORNECEDOR WHERE CGC = :CGC) "
         "UNION SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR WHERE CGC IN "
         "(SELECT CGC_MATRIZ FROM TALVO_MAT.FORNECEDOR WHERE CGC = :CGC) "
         "UNION SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR WHERE CGC_MATRIZ = :CGC) "
         "GROUP BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA, O.NUMERO_ORDEM, O.DATA_EMISSAO, O.ANO_PROCESSO_COMPRA, "
         "O.NUMERO_PROCESSO_COMPRA, O.PREVISAO_ENTREGA, O.VALOR_TOTAL, O.CODIGO_INDICE, X.DESCRICAO "
         "ORDER BY 1";
}

}  // namespace

// Runs last in the constructor, because it sets the click handlers of B_OrdemCompra and B_LimpaOC,
// which must exist by then. The order items query is prepared here but not opened;
// atualizaItensCompra does that once the memo has lines to match.
void TF_Nota_Entrada_DE_PARA_Produtos::criaOrdensCompra() {
  // The form is passed as owner, so the query and its data source live as long as the form and
  // qryItensCompra can stay a plain pointer into this object. The query is declared before the
  // data source, which is built with its address.
  struct Dono : TComponent {
    TQuery itens;
    platform::db::TDataSource ds{&itens};
    explicit Dono(TComponent* o) : TComponent(o) {}
  };
  auto* dono = new Dono(this);
  qryItensCompra = &dono->itens;
  qryItensCompra->Name = "qryItensCompra";
  qryItensCompra->DatabaseName = "Data_Base";
  qryItensCompra->SQL.Add(
      "SELECT O.ANO_ORDEM_COMPRA||'/'||O.NUMERO_ORDEM_COMPRA ORDEM_COMPRA, I.CODIGO_MATERIAL, M.NOME "
      "DESCRICAO_MATERIAL, I.QUANTIDADE, I.CODIGO_UNIDADE_MEDIDA, I.VALOR_UNITARIO, I.VALOR_TOTAL");
  qryItensCompra->SQL.Add("  FROM TALVO_MAT.ORDEM_COMPRA O, TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.V_MATERIAL M");
  qryItensCompra->SQL.Add(
      " WHERE I.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA AND I.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA");
  qryItensCompra->SQL.Add("   AND M.CODIGO_MATERIAL = I.CODIGO_MATERIAL");
  // The chosen orders reach the query through rows of CLAUSULA_IN, so the SQL text stays the same
  // however many there are. The comparison is on the exact text, such as 2024/123.
  qryItensCompra->SQL.Add("   AND O.ANO_ORDEM_COMPRA||'/'||O.NUMERO_ORDEM_COMPRA IN (SELECT C.CARACTER FROM TALVO.CLAUSULA_IN C "
                          "WHERE C.CHAVE = " + std::to_string(kClausulaOrdens) + ")");
  qryItensCompra->SQL.Add(" ORDER BY 1, 2");
  // Formats are set after each opening, when the fields can be looked up by name; a field that is
  // not found is skipped.
  qryItensCompra->AfterOpen = [](platform::db::TDataSet& q) {
    if (platform::db::TField* f = q.FindField("QUANTIDADE")) f->DisplayFormat = ",0.00";
    for (const char* c : {"VALOR_UNITARIO", "VALOR_TOTAL"})
      if (platform::db::TField* f = q.FindField(c)) f->DisplayFormat = "###,###,##0.00";
  };
  auto* grade = new TcxGrid(this);
  grade->SetName("grdItensCompra");
  grade->SetParent(this);
  grade->SetBounds(0, 600, 1180, 130);
  // Starts hidden. CarregaDadosNotaFiscal finds the grid by the name given above and shows it for
  // an NF-e, so renaming it here would silently leave it hidden.
  grade->SetVisible(false);
  auto* view = new TcxGridDBTableView(this);
  view->SetName("grdItensCompraDBTableView1");
  view->DataController.DataSource = &dono->ds;
  view->OptionsData.Editing = false;
  const struct {
    const char *caption, *campo;
  } colunas[] = {{"Ordem Compra", "ORDEM_COMPRA"},       {"Código Material", "CODIGO_MATERIAL"},
                 {"Descrição", "DESCRICAO_MATERIAL"},    {"Qtde Compra", "QUANTIDADE"},
                 {"Unidade", "CODIGO_UNIDADE_MEDIDA"},   {"Valor Unitário", "VALOR_UNITARIO"},
                 {"Valor Total", "VALOR_TOTAL"}};
  for (const auto& c : colunas) view->CreateColumn(std::string("grdItensCompra") + c.campo, c.caption, c.campo);
  grade->AddLevel(view);
  B_OrdemCompra->OnClick = [this](TObject* s) { B_OrdemCompraClick(s); };
  B_LimpaOC->OnClick = [this](TObject* s) { B_LimpaOCClick(s); };
  btnPreview->OnClick = [this](TObject* s) { btnPreviewClick(s); };
  for (const char* campo :
       {"ProdutoPara", "CfopPara", "IcmsPara", "IpiPara", "CofinsPara", "CodigoAlmoxarifado", "UnidadeMaterial"})
    if (TcxGridColumn* col = ColunaItem(campo)) {
      // The handler keeps its own copy of the column name, since it runs long after this loop has
      // ended.
      const std::string c = campo;
      col->Properties.OnButtonClick = [this, c](TObject*, int) { BotaoColunaItem(c); };
    }
}

// Makes the grid follow the memo: the clause rows are thrown away, written again from the memo's
// lines, and the query is reopened. An empty memo leaves no clause rows and so an empty grid. An
// order listed twice still shows its items once, because IN does not multiply rows.
void TF_Nota_Entrada_DE_PARA_Produtos::atualizaItensCompra() {
  core::LimpaClausulaIn(kClausulaOrdens);
  const platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    // Trimmed because the SQL compares whole texts; a blank line would add a useless clause row.
    const std::string linha = platform::Trim(linhas[i]);
    if (!linha.empty()) core::InsereClausulaIn(kClausulaOrdens, Variant(linha));
  }
  // Opening a query that is already open does not run it again, so it is closed first.
  qryItensCompra->Close();
  qryItensCompra->Open();
}

void TF_Nota_Entrada_DE_PARA_Produtos::B_OrdemCompraClick(TObject*) {
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  p.Query->SQL.SetText(sqlOrdensAbertas());
  // The entry date picks the index value that converts the amounts. While the field is empty,
  // today's date is bound instead.
  const Variant entrada = edt_Data->Text().empty() ? Variant::Null() : Variant::FromDate(edt_Data->Date());
  p.Query->ParamByName("DATA_ENTRADA").SetValue(entrada.IsNull() ? Variant::FromDate(platform::Date()) : entrada);
  p.Query->ParamByName("CGC").SetAsString(CNPJEmitente);
  p.Query->ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  // the line is the order's year/number, the text every reader of the memo compares
  p.ResultField = 1;
  p.WordSearch = false;
  p.SetWidth(750);
  const Variant v = p.Open();
  // Nothing chosen: the memo, the items and the grid stay as they were.
  if (v.IsNull() || v.AsString().empty()) return;
  Memo_OrdemCompra->Lines().Add(v.AsString());
  // The orders in the memo have just changed, so the material data is filled in again, provided a
  // document's items are loaded.
  if (RxMemoryData->Active() && !RxMemoryData->IsEmpty()) preencheDadosMaterial();
  atualizaItensCompra();
}

void TF_Nota_Entrada_DE_PARA_Produtos::B_LimpaOCClick(TObject*) {
  Memo_OrdemCompra->Lines().Clear();
  atualizaItensCompra();
}

// Maps a grid column to its lookup number and writes the chosen code into the current item.
// CfopPara, for example, opens lookup 1 and posts the row, while ProdutoPara and
// CodigoAlmoxarifado leave the row in edit. Lookup 6 is absent because the titles' supplier button
// uses it.
void TF_Nota_Entrada_DE_PARA_Produtos::BotaoColunaItem(const std::string& campo) {
  if (!RxMemoryData->Active() || RxMemoryData->IsEmpty()) return;
  const struct {
    const char* campo;
    int tipo;
    bool grava;
  } botoes[] = {{"ProdutoPara", 0, false},        {"CfopPara", 1, true},  {"IcmsPara", 2, true},
                {"IpiPara", 3, true},             {"CofinsPara", 4, true}, {"CodigoAlmoxarifado", 5, false},
                {"UnidadeMaterial", 7, true}};
  for (const auto& b : botoes) {
    if (campo != b.campo) continue;
    const std::string codigo = PesquisaCodigoDePara(b.tipo);
    if (codigo.empty()) return;
    // A row already being edited or inserted is left in that state; Edit is needed just when
    // browsing.
    if (RxMemoryData->State() == platform::db::TDataSetState::dsBrowse) RxMemoryData->Edit();
    RxMemoryData->FieldByName(campo).SetAsString(codigo);
    if (b.grava && RxMemoryData->State() != platform::db::TDataSetState::dsBrowse) RxMemoryData->Post();
    return;
  }
}

// Key 114 is F3. Warehouse and unit have a button but no F3. The null test on coluna comes first,
// as otherwise a null column would match a grid column that ColunaItem does not find.
void TF_Nota_Entrada_DE_PARA_Produtos::cxGrid1DBBandedTableView1EditKeyDown(TcxGridColumn* coluna, WORD& Key) {
  if (Key != 114 || !coluna || TipoDocumentoXML != "NFe") return;
  for (const char* campo : {"ProdutoPara", "CfopPara", "IcmsPara", "IpiPara", "CofinsPara"})
    if (coluna == ColunaItem(campo)) {
      BotaoColunaItem(campo);
      return;
    }
}

// Borrows the HTTP client, server address and delimiter of the entry invoice list form, so that
// form must exist and be configured. AbreDanfe reports failure as text; an empty text means there
// is nothing to show.
void TF_Nota_Entrada_DE_PARA_Produtos::btnPreviewClick(TObject*) {
  entry_invoice::TF_Nota_Entrada_Novo* lista = entry_invoice::F_Nota_Entrada_Novo;
  if (!lista || lista->ServerURL.empty()) core::Indisponivel("O DANFE sem o gerenciador e-Doc configurado");
  const std::string erro = AbreDanfe(*lista->IdHTTP1, lista->ServerURL, lista->e_delimitador, nChaveAcesso);
  if (!erro.empty()) MessageDlg(erro, TMsgDlgType::mtWarning, mbOK);
}

}  // namespace xml_import::generation1
