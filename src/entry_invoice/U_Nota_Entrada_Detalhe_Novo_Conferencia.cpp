// U_Nota_Entrada_Detalhe_Novo_Conferencia.cpp - the "Conferência" tab: the
// invoice's divergences, those handed to purchasing and those it resolved,
// the physical-reception comparison; sending the divergences to analysis;
// and the payment protocol of the invoice's payable titles.
//
// Sending to analysis saves the pending edits first: a refused save sends
// nothing, and the reload that follows drops nothing unsaved.
#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "core/forms/U_Preview.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Fechamento_p.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "suite/RecepcaoFisica.h"

#include <set>

namespace entry_invoice {

using namespace platform::vcl;
using namespace platform::print;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// The selection background shared by corDivergencia and the style handler of view_RecepcaoFisica;
// both pair it with white text.
constexpr TColor kAzulSelecao = RGB(10, 36, 106);

// The divergences of one invoice. The computed SITUACAO comes from the invoice alone: status F, C
// or R gives 'R', any other status gives 'P', so all rows of one invoice carry the same value.
// With :console at 0 or null every divergence is returned; otherwise those that already have an
// occurrence item are left out, because sqlDivergenciaCompra or sqlItensOcorrencias lists them.
std::string sqlCompra() {
  return "SELECT /*PRG #1754*/ D.DESCRICAO OCORRENCIA, D.VALOR_A, D.VALOR_B, D.TIPO, D.ID_NOTA_ENTRADA_DIVERGENCIA,\n"
         "       DECODE(N.SITUACAO, 'F', 'R', 'C', 'R', 'R', 'R', 'P') SITUACAO, N.SITUACAO SITUACAO_NOTA\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA D, TALVO_MAT.NOTA_ENTRADA N\n"
         " WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND (NVL(:console, 0) = 0\n"
         "        OR NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_OCORR_ITEM O\n"
         "                        WHERE O.ID_NOTA_ENTRADA_DIVERGENCIA = D.ID_NOTA_ENTRADA_DIVERGENCIA))\n"
         " ORDER BY D.ID_NOTA_ENTRADA_DIVERGENCIA";
}

// The divergences that have an occurrence item whose occurrence is not yet 'R'; a null occurrence
// status counts as 'P' and stays in. The join goes through the items, so a divergence with two
// items appears twice. SITUACAO is 'R' when the invoice is F, C or R, and otherwise depends on the
// item: 'A' gives 'R', anything else 'P'.
std::string sqlDivergenciaCompra() {
  return "SELECT /*PRG #1754*/ D.DESCRICAO OCORRENCIA, D.VALOR_A, D.VALOR_B, D.TIPO, D.ID_NOTA_ENTRADA_DIVERGENCIA,\n"
         "       DECODE(N.SITUACAO, 'F', 'R', 'C', 'R', 'R', 'R', DECODE(OI.SITUACAO, 'A', 'R', 'P')) SITUACAO,\n"
         "       N.SITUACAO SITUACAO_NOTA, O.ID_NOTA_ENTRADA_OCORRENCIA,\n"
         "       DECODE(OI.SITUACAO, 'A', 'Aguardando Aprovação', 'Pendente') SITUACAO_OCORRENCIA\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA D, TALVO_MAT.NOTA_ENTRADA N,\n"
         "       TALVO_MAT.NOTA_ENTRADA_OCORR_ITEM OI, TALVO_MAT.NOTA_ENTRADA_OCORRENCIA O\n"
         " WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND OI.ID_NOTA_ENTRADA_DIVERGENCIA = D.ID_NOTA_ENTRADA_DIVERGENCIA\n"
         "   AND O.ID_NOTA_ENTRADA_OCORRENCIA = OI.ID_NOTA_ENTRADA_OCORRENCIA\n"
         "   AND NVL(O.SITUACAO, 'P') <> 'R'\n"
         " ORDER BY D.ID_NOTA_ENTRADA_DIVERGENCIA";
}

// The counterpart of sqlDivergenciaCompra: only occurrences whose status is exactly 'R', so the
// two lists share no occurrence. OCORRENCIAS_COMPRAS is outer joined, so an item with no
// purchasing occurrence chosen still shows, with those columns null. Codes that the DECODEs don't
// know come through as they are.
std::string sqlItensOcorrencias() {
  return "SELECT /*PRG #1754*/ O.ID_NOTA_ENTRADA_OCORRENCIA, OI.ID_NOTA_ENTRADA_OCORR_ITEM, D.DESCRICAO,\n"
         "       DECODE(D.TIPO_DIVERGENCIA, 'NO', 'Nota Entrada x Ordem Compra', 'NF', 'Nota Entrada x Físico',\n"
         "              D.TIPO_DIVERGENCIA) TIPO_DIVERGENCIA,\n"
         "       DECODE(OI.SITUACAO, 'P', 'Pendente', 'N', 'Aguardando Aprovação', 'A', 'Aprovada',\n"
         "              'R', 'Reprovada', OI.SITUACAO) SITUACAO_ITEM,\n"
         "       OC.DESCRICAO OCORRENCIA_COMPRA, OC.NECESSITA_JUSTIFICATIVA, OC.NECESSITA_APROVACAO, OC.OPERACAO,\n"
         "       'Resolvida' SITUACAO_OCORRENCIA\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA D, TALVO_MAT.NOTA_ENTRADA_OCORR_ITEM OI,\n"
         "       TALVO_MAT.NOTA_ENTRADA_OCORRENCIA O, TALVO_MAT.OCORRENCIAS_COMPRAS OC\n"
         " WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND OI.ID_NOTA_ENTRADA_DIVERGENCIA = D.ID_NOTA_ENTRADA_DIVERGENCIA\n"
         "   AND O.ID_NOTA_ENTRADA_OCORRENCIA = OI.ID_NOTA_ENTRADA_OCORRENCIA\n"
         "   AND O.SITUACAO = 'R'\n"
         "   AND OC.ID_OCORRENCIA_COMPRA(+) = OI.ID_OCORRENCIA_COMPRA\n"
         " ORDER BY O.ID_NOTA_ENTRADA_OCORRENCIA";
}

// The comparison rows come from a pipelined function bound by :P_SEQUENCIAL_NOTA_ENTRADA, a
// different name from the other queries, which is why AbreConferencia passes it. TOLERANCIA_DESC
// is text made for display: 2.5 becomes "2.50", then "2,50%", then is padded on the left to nine
// characters so the figures line up. A null tolerance reads as 0,00%.
std::string sqlRecepcaoFisica() {
  return "SELECT /*PRG #1754*/ T.*,\n"
         "       SUBSTR(T.CODIGO_MATERIAL || ' - ' || T.DESCRICAO_MATERIAL, 1, 255) PRODUTO,\n"
         "       LPAD(REPLACE(TO_CHAR(NVL(T.TOLERANCIA, 0), 'FM9999990.00'), '.', ',') || '%', 9) TOLERANCIA_DESC\n"
         "  FROM TABLE(TALVO_MAT.PKG_NOTA_ENTRADA.PPL_DIVERGENCIA_NOTA(:P_SEQUENCIAL_NOTA_ENTRADA)) T\n"
         " ORDER BY T.CODIGO_MATERIAL";
}

// The reception detail: the eight sources summed per product and parent material (weights only in KG),
// rows without a parent dropped, by parent. The parent is tested after grouping: a WHERE pushed into the
// branches re-runs their parent subqueries for every row.
std::string sqlRecepcaoFisicaDet() {
  // The sums are appended straight after X.CODIGO_MATERIAL, so the text from SomasRecepcaoFisica
  // has to bring its own leading comma. The four blanks before PRODUTO indent the source rows
  // under their material in the grid. Any column added to the select outside the sums must be
  // added to the GROUP BY as well.
  return "SELECT /*PRG #1754*/ '    ' || X.PRODUTO PRODUTO, X.DESCRICAO, X.UNIDADE, X.CODIGO_MATERIAL_PAI,\n"
         "       X.CODIGO_MATERIAL" + suite::SomasRecepcaoFisica("X") + "\n"
         "  FROM (\n" + suite::FontesRecepcaoFisica() + ") X\n"
         " GROUP BY X.PRODUTO, X.DESCRICAO, X.UNIDADE, X.CODIGO_MATERIAL_PAI, X.CODIGO_MATERIAL\n"
         "HAVING X.CODIGO_MATERIAL_PAI IS NOT NULL\n"
         " ORDER BY X.CODIGO_MATERIAL_PAI";
}

// The invoice's payable titles (origin 'A' never), direct or through VENCIMENTOS_NOTA, with the
// supplier's data and the payee's bank (the payee, else the supplier); by due date.
std::string sqlProtocolo() {
  // A title is reached in one of two ways: VENCIMENTOS_NOTA links it to this invoice, or it names
  // the invoice itself and has no VENCIMENTOS_NOTA row at all. The NOT EXISTS keeps a title that
  // is linked to another invoice from being printed here too. A null origin counts as 'M' and is
  // kept. Bank code 0 or null makes BANCO_FAV null, which the detail band uses to hide the bank
  // line; agency 1234 with digit 5 prints as 1234-5, and without a digit as 1234.
  return "SELECT /*PRG #1754*/ T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.DATA_EMISSAO,\n"
         "       T.VALOR VALOR_TITULO, T.NUMERO_BOLETO, T.OBSERVACAO,\n"
         "       TALVO.FORMATA_CNPJ(F.CGC) CNPJ, F.CODIGO_FORNECEDOR || ' - ' || F.RAZAO_SOCIAL FORNECEDOR,\n"
         "       F.NOME_FANTASIA, F.ENDERECO || ', ' || F.NUMERO_ENDERECO ENDERECO,\n"
         "       'CEP ' || F.CEP || ' - ' || F.BAIRRO || ' - ' || F.CIDADE || ' - ' || F.UF CIDADE,\n"
         "       N.ESPECIE, N.NOTA_ENTRADA, N.DATA_ENTRADA, N.VALOR_TOTAL VALOR_NOTA, N.CODIGO_EMPRESA,\n"
         "       C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO CATEGORIA,\n"
         "       FV.NOME_VENDEDOR NOME_VENDEDOR_FAV,\n"
         "       DECODE(NVL(FV.CODIGO_BANCO, 0), 0, NULL, FV.CODIGO_BANCO || ' - ' || FV.NOME_BANCO) BANCO_FAV,\n"
         "       FV.AGENCIA || DECODE(FV.DIGITO_AGENCIA, NULL, NULL, '-' || FV.DIGITO_AGENCIA) AGENCIA_FAV,\n"
         "       FV.CONTA_CORRENTE CONTA_FAV, FV.DIGITO_CONTA DIGITO_FAV\n"
         "  FROM TALVO_FIN.V_TITULO_PAGAR T, TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.FORNECEDOR F,\n"
         "       TALVO_MAT.FORNECEDOR FV, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
         " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
         "   AND NVL(T.ORIGEM, 'M') <> 'A'\n"
         "   AND (T.SEQUENCIAL_TITULO_PAGAR IN (SELECT V.SEQUENCIAL_TITULO_PAGAR FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
         "                                       WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)\n"
         "        OR (T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA\n"
         "            AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA V\n"
         "                             WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)))\n"
         "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
         "   AND FV.CODIGO_FORNECEDOR(+) = NVL(T.CODIGO_FAVORECIDO, N.CODIGO_FORNECEDOR)\n"
         "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA(+) = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
         " ORDER BY T.DATA_VENCIMENTO";
}

/// Divergence rows: red text for a mandatory one; the selected row white on dark blue.
void corDivergencia(TcxGridTableView& view, int record, bool selected, TcxCellStyle& style) {
  // Selection is settled first and returns, so a mandatory row never shows red text on the dark
  // blue background.
  if (selected) {
    style.TextColor = clWhite;
    style.Color = kAzulSelecao;
    return;
  }
  // The type is read through the view's own column, so every view that uses this function needs a
  // column bound to TIPO; the shared loop in montaConferencia creates it for both. A null type is
  // drawn in black.
  const Variant tipo = view.Values(record, view.GetColumnByFieldName("TIPO"));
  style.TextColor = !tipo.IsClear() && tipo.AsString() == "O" ? clRed : clBlack;
}

}  // namespace

// Wires the whole tab: queries, grids, events and the report. It must run before any other method
// here, since they all use the pointers set in it. The queries are members of m_fechamento and are
// only pointed to, so that object has to exist already and outlive the form's use of them. The tab
// sheets and buttons are used here without being created, so they must exist too.
void TF_Nota_Entrada_Detalhe_Novo::montaConferencia() {
  Fechamento& f = *m_fechamento;
  Q_Compra = &f.compra;
  Q_DivergenciaCompra = &f.divergenciaCompra;
  Q_ItensOcorencias = &f.itensOcorrencias;
  Q_DivergenciaRecepcaoFisica = &f.recepcaoFisica;
  Q_Protocolo = &f.protocolo;
  Q_DivergenciaRecepcaoFisicaDet = &f.recepcaoFisicaDet;
  // The table copies the pointer values, so it has to come after the assignments above. The order
  // of its rows doesn't matter, as nothing is opened here.
  const std::pair<TQuery*, std::pair<const char*, std::string>> qs[] = {
      {Q_Compra, {"Q_Compra", sqlCompra()}},
      {Q_DivergenciaCompra, {"Q_DivergenciaCompra", sqlDivergenciaCompra()}},
      {Q_ItensOcorencias, {"Q_ItensOcorencias", sqlItensOcorrencias()}},
      {Q_DivergenciaRecepcaoFisica, {"Q_DivergenciaRecepcaoFisica", sqlRecepcaoFisica()}},
      {Q_Protocolo, {"Q_Protocolo", sqlProtocolo()}},
      {Q_DivergenciaRecepcaoFisicaDet, {"Q_DivergenciaRecepcaoFisicaDet", sqlRecepcaoFisicaDet()}},
  };
  for (const auto& [q, def] : qs) {
    q->Name = def.first;
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(def.second);
  }
  // Q_CompraBeforeOpen: the console setting of the invoice's company.
  Q_Compra->BeforeOpen = [this](platform::db::TDataSet&) {
    TQuery& p = *m_lista->Q_NotaEntradaParametro;
    // Read each time Q_Compra opens, not once at setup, so a reopen follows the parameters of the
    // moment. A closed or empty parameter query, or a null setting, gives 0, and then sqlCompra
    // returns every divergence.
    const Variant console =
        p.Active() && !p.IsEmpty() ? p.FieldByName("UTILIZA_CONSOLE_DIVERGENCIA").Value() : Variant(0);
    Q_Compra->ParamByName("console").SetValue(console.IsClear() ? Variant(0) : console);
  };
  // Both reception queries finish their work in AfterOpen, so every reopen sets the display
  // formats and expands the rows again without the callers having to ask.
  Q_DivergenciaRecepcaoFisica->AfterOpen = [this](platform::db::TDataSet& ds) {
    Q_DivergenciaRecepcaoFisicaAfterOpen(ds);
  };
  Q_DivergenciaRecepcaoFisicaDet->AfterOpen = [this](platform::db::TDataSet& ds) {
    Q_DivergenciaRecepcaoFisicaDetAfterOpen(ds);
  };

  auto grade = [&](TTabSheet* pagina, const char* nome, int y, int h) {
    auto* g = new TcxGrid(this);
    g->SetName(nome);
    g->SetParent(pagina);
    g->SetBounds(0, y, 990, h);
    return g;
  };
  // Adds a read-only column named after the view plus the field, for instance
  // view_ConferenciaTIPO. The view must therefore be named before its columns are made, and a
  // field used twice in one view would give two columns the same name. The band counts only in
  // banded views; the plain ones leave it at 0.
  auto coluna = [&](TcxGridTableView* v, const char* caption, const char* campo, int banda = 0) {
    TcxGridDBColumn* c = v->CreateColumn();
    c->SetName(std::string(v->Name()) + campo);
    c->Caption = caption;
    c->DataBinding.FieldName = campo;
    c->Options.Editing = false;
    c->BandIndex = banda;
    return c;
  };
  // "Divergências Nota": the reception comparison above, the divergences below.
  grd_RecepcaoFisica = grade(tbsDivergenciaNota, "grd_RecepcaoFisica", 0, 120);
  view_RecepcaoFisica = new TcxGridDBBandedTableView(this);
  view_RecepcaoFisica->SetName("view_RecepcaoFisica");
  view_RecepcaoFisica->DataController.DataSource = &f.dsRecepcaoFisica;
  view_RecepcaoFisica->DataController.KeyFieldNames = "CODIGO_MATERIAL";
  view_RecepcaoFisica->OptionsView.GroupByBox = false;
  // The position in this list is the band number used below: 0 is Produto, 1 Nota Fiscal, 6 NF
  // Saída and 9 Diferença. Inserting or moving a band means renumbering medidas and the range test
  // of the detail columns.
  view_RecepcaoFisica->Bands = {"Produto",       "Nota Fiscal", "Recepção",  "Refaturamento", "Ajus.Entrada(-)",
                                "Ajus.Saída(+)", "NF Saída",    "NF Compl.", "NF Dev.",       "Diferença"};
  coluna(view_RecepcaoFisica, "Produto", "PRODUTO", 0)->SetName("RecepcaoFisicaDBProduto");
  coluna(view_RecepcaoFisica, "Tolerância", "TOLERANCIA_DESC", 0);
  // Caption, field and band of each measure, a weight and a quantity per band. The same table
  // feeds the master view and, filtered by band, the detail view, so a change here reaches both.
  const std::tuple<const char*, const char*, int> medidas[] = {
      {"Peso", "PESO_NOTA", 1},           {"Qtde", "QTDE_NOTA", 1},           {"Peso", "PESO_RECEPCAO", 2},
      {"Qtde", "QTDE_RECEPCAO", 2},       {"Peso", "PESO_REFATURAMENTO", 3},  {"Qtde", "QTDE_REFATURAMENTO", 3},
      {"Peso", "AJUSTE_ENTRADA", 4},      {"Qtde", "AJUSTE_ENTRADA_PC", 4},   {"Peso", "AJUSTE_SAIDA", 5},
      {"Qtde", "AJUSTE_SAIDA_PC", 5},     {"Peso", "PESO_SAIDA", 6},          {"Qtde", "QUANTIDADE_SAIDA", 6},
      {"Peso", "PESO_NF_COMPLEMENTO", 7}, {"Qtde", "QTDE_NF_COMPLEMENTO", 7}, {"Peso", "PESO_NF_DEVOLUCAO", 8},
      {"Qtde", "QTDE_NF_DEVOLUCAO", 8},   {"Peso", "DIFERENCA_PESO", 9},      {"Qtde", "DIFERENCA_QTDE", 9},
  };
  for (const auto& [caption, campo, banda] : medidas) {
    TcxGridDBColumn* c = coluna(view_RecepcaoFisica, caption, campo, banda);
    if (std::string_view(campo) == "DIFERENCA_PESO") c->SetName("RecepcaoFisicaDBDifPeso");
  }
  // The weight difference: red bold when negative; the selection colours unless a row was chosen.
  view_RecepcaoFisica->OnGetCellStyle = [this](TcxGridTableView& v, int r, TcxGridColumn* c, bool sel,
                                               TcxCellStyle& st) {
    // While itemRecepcaoSelect is set, the selected row skips the blue and keeps its own colours,
    // so a negative difference stays red even there.
    if (sel && !itemRecepcaoSelect) {
      st.TextColor = clWhite;
      st.Color = kAzulSelecao;
      return;
    }
    if (c->DataBinding.FieldName != "DIFERENCA_PESO") return;
    // A null difference is not treated as negative: -0.5 is red and bold, while 0 and null are
    // plain black. The font style is set in both cases, not just for bold.
    const Variant d = v.Values(r, c);
    const bool negativa = !d.IsClear() && d.AsFloat() < 0;
    st.TextColor = negativa ? clRed : clBlack;
    st.FontStyle = negativa ? fsBold : 0;
  };
  // Moving to another record clears the flag, which brings the selection colours back.
  view_RecepcaoFisica->OnFocusedRecordChanged = [this](TcxGridTableView&, int) { itemRecepcaoSelect = false; };
  grd_RecepcaoFisica->AddLevel(view_RecepcaoFisica);
  // The detail level: the sources of each compared material.
  view_RecepcaoFisicaDet = new TcxGridDBTableView(this);
  view_RecepcaoFisicaDet->SetName("view_RecepcaoFisicaDet");
  view_RecepcaoFisicaDet->DataController.DataSource = &f.dsRecepcaoFisicaDet;
  // The detail rows carry their master's CODIGO_MATERIAL in CODIGO_MATERIAL_PAI;
  // Q_DivergenciaRecepcaoFisicaDetAfterOpen relies on the same pairing.
  view_RecepcaoFisicaDet->DataController.KeyFieldNames = "CODIGO_MATERIAL_PAI";
  view_RecepcaoFisicaDet->OptionsView.GroupByBox = false;
  coluna(view_RecepcaoFisicaDet, "Produto", "PRODUTO");
  coluna(view_RecepcaoFisicaDet, "Unidade", "UNIDADE");
  // Keeps bands 2 to 5, 7 and 8, which gives twelve columns. The invoice's own figures (1), NF
  // Saída (6) and the difference (9) appear on the master row only. The view has no bands, so the
  // band number only filters and is not passed on.
  for (const auto& [caption, campo, banda] : medidas)
    if (banda >= 2 && banda <= 8 && banda != 6) coluna(view_RecepcaoFisicaDet, caption, campo);
  grd_RecepcaoFisica->AddLevel(view_RecepcaoFisicaDet, view_RecepcaoFisica);
  DBMemoComoResolver = new TDBMemo(this);
  DBMemoComoResolver->SetName("DBMemoComoResolver");
  DBMemoComoResolver->SetParent(tbsDivergenciaNota);
  DBMemoComoResolver->SetBounds(0, 122, 590, 40);
  // Shares the data source of the comparison grid, so the memo shows COMO_RESOLVER for whichever
  // material is current there.
  DBMemoComoResolver->SetDataSource(&f.dsRecepcaoFisica);
  DBMemoComoResolver->SetDataField("COMO_RESOLVER");
  DBMemoComoResolver->SetReadOnly(true);
  DBMemoComoResolver->SetDataCaption("Como Resolver");

  grd_Conferencia = grade(tbsDivergenciaNota, "grd_Conferencia", 164, 100);
  grd_Conferencia->SetWidth(590);
  view_Conferencia = new TcxGridDBTableView(this);
  view_Conferencia->SetName("view_Conferencia");
  view_Conferencia->DataController.DataSource = &f.dsCompra;
  view_Conferencia->OptionsView.GroupByBox = false;
  grd_DivergenciaCompra = grade(tbsDivergenciaCompra, "grd_DivergenciaCompra", 30, 200);
  view_DivergenciaCompra = new TcxGridDBTableView(this);
  view_DivergenciaCompra->SetName("view_DivergenciaCompra");
  view_DivergenciaCompra->DataController.DataSource = &f.dsDivergenciaCompra;
  view_DivergenciaCompra->OptionsView.GroupByBox = false;
  // Both divergence views get the same first four columns and the same colouring. The handler
  // captures nothing because the view is handed to it.
  for (TcxGridDBTableView* v : {view_Conferencia, view_DivergenciaCompra}) {
    coluna(v, "Tipo", "TIPO");
    coluna(v, "Ocorrência", "OCORRENCIA");
    coluna(v, "Valor A", "VALOR_A");
    coluna(v, "Valor B", "VALOR_B");
    v->OnGetCellStyle = [](TcxGridTableView& view, int r, TcxGridColumn*, bool sel, TcxCellStyle& st) {
      corDivergencia(view, r, sel, st);
    };
  }
  // Added to this view alone: sqlCompra does not select these two columns.
  coluna(view_DivergenciaCompra, "Ocorrência", "ID_NOTA_ENTRADA_OCORRENCIA");
  coluna(view_DivergenciaCompra, "Situação", "SITUACAO_OCORRENCIA");
  grd_Conferencia->AddLevel(view_Conferencia);
  grd_DivergenciaCompra->AddLevel(view_DivergenciaCompra);

  grd_ItensOcorrencias = grade(tbsDivergenciaResolvida, "grd_ItensOcorrencias", 0, 230);
  view_ItensOcorrencias = new TcxGridDBBandedTableView(this);
  view_ItensOcorrencias->SetName("view_ItensOcorrencias");
  view_ItensOcorrencias->DataController.DataSource = &f.dsItensOcorrencias;
  view_ItensOcorrencias->Bands = {"Divergência", "Ocorrência de Resolução", "Criação", "Aprovação"};
  coluna(view_ItensOcorrencias, "Divergência", "DESCRICAO", 0);
  coluna(view_ItensOcorrencias, "Tipo", "TIPO_DIVERGENCIA", 0);
  coluna(view_ItensOcorrencias, "Ocorrência", "OCORRENCIA_COMPRA", 1);
  coluna(view_ItensOcorrencias, "Operação", "OPERACAO", 1);
  coluna(view_ItensOcorrencias, "Justificativa", "NECESSITA_JUSTIFICATIVA", 2);
  coluna(view_ItensOcorrencias, "Aprovação", "NECESSITA_APROVACAO", 3);
  coluna(view_ItensOcorrencias, "Situação", "SITUACAO_ITEM", 3);
  grd_ItensOcorrencias->AddLevel(view_ItensOcorrencias);

  // The caption is also the state of the button: b_EnviarAnaliseClick compares it with this exact
  // text to choose between sending and undoing. Any change of wording must be made in every place
  // that sets or compares it.
  b_EnviarAnalise->SetCaption("Enviar para Análise");
  b_EnviarAnalise->SetParent(tbsDivergenciaCompra);
  b_EnviarAnalise->OnClick = [this](TObject* s) { b_EnviarAnaliseClick(s); };
  TabSheetConferencia->OnShow = [this](TObject* s) { TabSheetConferenciaShow(s); };
  pgcConferencia->OnChange = [this](TObject* s) { pgcConferenciaChange(s); };
  tbsDivergenciaNota->OnShow = [this](TObject* s) { tbsDivergenciaNotaShow(s); };
  tbsDivergenciaCompra->OnShow = [this](TObject* s) { tbsDivergenciaCompraShow(s); };
  tbsDivergenciaResolvida->OnShow = [this](TObject* s) { tbsDivergenciaResolvidaShow(s); };
  btnProtocolo->OnClick = [this](TObject* s) { btnProtocoloClick(s); };

  // The payment protocol: one detail band per title.
  ppProtocolo = new TppReport(this);
  ppProtocolo->SetName("ppProtocolo");
  ppProtocolo->DeviceType = "Screen";
  auto* pipeline = new TppDBPipeline(this);
  pipeline->SetName("ppDBPipelineProtocolo");
  pipeline->DataSource = &f.dsProtocolo;
  ppProtocolo->DataPipeline = pipeline;
  ppProtocolo->BeforePrint = [this](TObject* s) { ppProtocoloBeforePrint(s); };
  auto* cabecalho = new TppHeaderBand(this);
  auto* detalhe = new TppDetailBand(this);
  detalhe->SetName("ppDetailBand1");
  cabecalho->Height = 30;
  // Tall enough for the lowest element, the separator line, which ends at 246.
  detalhe->Height = 250;
  cabecalho->SetReport(ppProtocolo);
  detalhe->SetReport(ppProtocolo);
  auto texto = [this](TReportText* t, TReportBand* banda, const char* nome, int x, int y, int w) {
    t->SetName(nome);
    t->SetBand(banda);
    t->Left = x;
    t->Top = y;
    t->Width = w;
    t->Height = 16;
    return t;
  };
  // Numbers the labels so that each gets its own name, ppLabel1, ppLabel2 and so on. The seller
  // and bank labels are renamed afterwards, because the band's BeforePrint looks them up by name.
  int rotulos = 0;
  auto rotulo = [&](TReportBand* banda, const char* caption, int x, int y, int w = 90) {
    auto* l = new TppLabel(this);
    l->Caption = caption;
    return texto(l, banda, ("ppLabel" + std::to_string(++rotulos)).c_str(), x, y, w);
  };
  auto campo = [&](const char* nome, const char* field, int x, int y, int w = 250) {
    auto* t = new TppDBText(this);
    t->DataField = field;
    return texto(t, detalhe, nome, x, y, w);
  };
  TReportText* titulo = rotulo(cabecalho, "Protocolo de Pagamento", 0, 4, 718);
  titulo->Font.Size = 14;
  titulo->Font.Style = fsBold;
  titulo->Alignment = TAlignment::taCenter;
  // Label caption, field element name, column, left and top. Rows are 18 apart in two columns, at
  // 0 and 360. Each value starts 95 to the right of its label: 95 to 345 in the first column, 455
  // to 705 in the second. The notes take the full width instead, 95 to 715.
  const std::tuple<const char*, const char*, const char*, int, int> linhas[] = {
      {"Vencimento:", "ppDBVencimento", "DATA_VENCIMENTO", 0, 4},
      {"CNPJ:", "ppDBCNPJ", "CNPJ", 360, 4},
      {"Fornecedor:", "ppDBFornecedor", "FORNECEDOR", 0, 22},
      {"Emissão:", "ppDBEmissao", "DATA_EMISSAO", 360, 40},
      {"Empresa:", "ppDBEmpresa", "CODIGO_EMPRESA", 0, 40},
      {"Nota Entrada:", "ppDBNotaEntrada", "NOTA_ENTRADA", 0, 58},
      {"Data Entrada:", "ppDBDataEntrada", "DATA_ENTRADA", 360, 58},
      {"Categoria:", "ppDBCategoria", "CATEGORIA", 0, 76},
      {"Valor Nota:", "ppDBValorNota", "VALOR_NOTA", 360, 76},
      {"Número Boleto:", "ppDBNumeroBoleto", "NUMERO_BOLETO", 0, 94},
      {"Chave:", "ppDBChave", "NUMERO_TITULO", 360, 94},
      {"Observações", "ppDBObservacao", "OBSERVACAO", 0, 112},
  };
  for (const auto& [caption, nome, field, x, y] : linhas) {
    rotulo(detalhe, caption, x, y);
    campo(nome, field, x + 95, y, std::string_view(field) == "OBSERVACAO" ? 620 : 250);
  }
  rotulo(detalhe, "Empresa Local", 0, 130);
  auto* vendedor = rotulo(detalhe, "Vendedor:", 0, 148);
  vendedor->SetName("ppLabelVendedor");
  campo("ppDBVendedor", "NOME_VENDEDOR_FAV", 95, 148);
  const std::tuple<const char*, const char*, const char*, int> banco[] = {
      {"Banco:", "ppDBBanco", "BANCO_FAV", 0},
      {"Agência:", "ppDBAgencia", "AGENCIA_FAV", 250},
      {"Conta:", "ppDBConta", "CONTA_FAV", 420},
      {"Dígito:", "ppDBDigito", "DIGITO_FAV", 600},
  };
  for (const auto& [caption, nome, field, x] : banco) {
    // The label's name is "ppLabel" plus the full field element name, as in ppLabelppDBBanco.
    // BeforePrint builds the same string to find it, so the two must change together.
    rotulo(detalhe, caption, x, 166, 60)->SetName(std::string("ppLabel") + nome);
    campo(nome, field, x + 62, 166, 100);
  }
  // Counts the signature places: the lines start at 0, 240 and 480, each 200 wide, with the
  // caption just below. The increment sits in the last use of the turn, so line and caption share
  // the same offset.
  int assinatura = 0;
  for (const char* s : {"Autorização", "Conferência", "Recepção"}) {
    auto* linha = new TppLine(this);
    linha->SetName("ppLineAssinatura" + std::to_string(assinatura));
    linha->SetBand(detalhe);
    linha->Left = assinatura * 240;
    linha->Top = 210;
    linha->Width = 200;
    linha->Height = 2;
    rotulo(detalhe, s, assinatura++ * 240, 214, 200);
  }
  auto* separador = new TppLine(this);
  separador->SetName("ppLineSeparador");
  separador->SetBand(detalhe);
  separador->Top = 244;
  separador->Width = 718;
  separador->Height = 2;
  detalhe->BeforePrint = [this, detalhe, separador](TObject*) {
    // ppDetailBand1BeforePrint: the seller and the payee's bank only when there are any.
    separador->Enabled = detalhe->ElementCount() != 2;
    // Reads the current row of Q_Protocolo, so the decision is made again for each title printed.
    // An element switched off for one title is switched on again for the next one that has a
    // seller.
    const bool vendedor = !Q_Protocolo->FieldByName("NOME_VENDEDOR_FAV").AsString().empty();
    const bool banco = !Q_Protocolo->FieldByName("BANCO_FAV").AsString().empty();
    for (const char* n : {"ppLabelVendedor", "ppDBVendedor"})
      if (auto* e = dynamic_cast<TReportElement*>(FindComponent(n))) e->Enabled = vendedor;
    // The four bank fields and their labels are switched together on BANCO_FAV alone, so an agency
    // or account without a bank is not printed. A name that isn't found is skipped.
    for (const char* n : {"ppDBBanco", "ppDBAgencia", "ppDBConta", "ppDBDigito"})
      for (const std::string& nome : {std::string(n), std::string("ppLabel") + n})
        if (auto* e = dynamic_cast<TReportElement*>(FindComponent(nome))) e->Enabled = banco;
  };
}

// ---- pages ------------------------------------------------------------------------------------

namespace {
// True only when the parameter query is open, has a row and holds exactly 1. With no parameters
// loaded the form behaves as if the console were off.
bool usaConsole(TF_Nota_Entrada_Novo& lista) {
  TQuery& p = *lista.Q_NotaEntradaParametro;
  return p.Active() && !p.IsEmpty() && p.FieldByName("UTILIZA_CONSOLE_DIVERGENCIA").AsInteger() == 1;
}
}  // namespace

// The comparison must be opened before its sources: the AfterOpen of the detail query walks the
// open master to expand its rows and gives up if the master is closed. The reception queries take
// the invoice key under their own bind names.
void TF_Nota_Entrada_Detalhe_Novo::AbreConferencia() {
  reabreComChave(*Q_Compra);
  reabreComChave(*Q_DivergenciaRecepcaoFisica, "P_SEQUENCIAL_NOTA_ENTRADA");
  reabreComChave(*Q_DivergenciaRecepcaoFisicaDet, "p_sequencial_nota");
}

// Without the console, only the invoice's own divergences page remains visible.
void TF_Nota_Entrada_Detalhe_Novo::TabSheetConferenciaShow(TObject*) {
  const bool console = usaConsole(*m_lista);
  tbsDivergenciaCompra->SetTabVisible(console);
  tbsDivergenciaResolvida->SetTabVisible(console);
}

void TF_Nota_Entrada_Detalhe_Novo::tbsDivergenciaNotaShow(TObject*) { Q_Compra->SetFiltered(false); }

void TF_Nota_Entrada_Detalhe_Novo::tbsDivergenciaCompraShow(TObject*) {
  // Filters on the computed SITUACAO of sqlCompra. Since that value is the same for the whole
  // invoice, the filter keeps either all rows or none: none once the invoice is F, C or R.
  Q_Compra->SetFilter("Situacao = 'P' ");
  Q_Compra->SetFiltered(true);
  b_EnviarAnalise->SetEnabled(true);
}

void TF_Nota_Entrada_Detalhe_Novo::tbsDivergenciaResolvidaShow(TObject*) {}

void TF_Nota_Entrada_Detalhe_Novo::pgcConferenciaChange(TObject*) {
  // The filter is removed on every page change, even when the console is off, so that one page's
  // filter doesn't carry over to another. The reopening below is done only with the console on,
  // and only for the page being shown.
  Q_Compra->SetFiltered(false);
  if (!usaConsole(*m_lista)) return;
  TTabSheet* pagina = pgcConferencia->ActivePage();
  if (pagina == tbsDivergenciaNota) {
    reabreComChave(*Q_Compra);
  } else if (pagina == tbsDivergenciaCompra) {
    reabreComChave(*Q_DivergenciaCompra);
    b_EnviarAnalise->SetEnabled(!Q_DivergenciaCompra->IsEmpty());
    // 'O' is the status that b_EnviarAnaliseClick writes when sending, so an invoice already sent
    // offers the undo instead.
    b_EnviarAnalise->SetCaption(m_lista->Q_Nota_Entrada->FieldByName("SITUACAO_NOTA").AsString() == "O"
                                    ? "Desfazer Envio"
                                    : "Enviar para Análise");
  } else if (pagina == tbsDivergenciaResolvida) {
    reabreComChave(*Q_ItensOcorencias);
    for (int r = 0; r < view_ItensOcorrencias->RecordCount(); ++r) view_ItensOcorrencias->SetExpanded(r, true);
  }
}

void TF_Nota_Entrada_Detalhe_Novo::Q_DivergenciaRecepcaoFisicaAfterOpen(platform::db::TDataSet& ds) {
  // Sets the mask on the fields that exist and passes over the others, so a column missing from
  // the result raises no error.
  auto formato = [&](std::initializer_list<const char*> campos, const char* mascara) {
    for (const char* c : campos)
      if (auto* f = ds.FindField(c)) f->DisplayFormat = mascara;
  };
  // Decimals differ by kind: 12.5 shows as 12.5000 for these weights, 12.500 for PESO_SAIDA and
  // 12.50 for quantities, with the separators of the locale.
  formato({"PESO_NOTA", "PESO_RECEPCAO", "PESO_REFATURAMENTO", "PESO_NF_DEVOLUCAO", "PESO_NF_COMPLEMENTO",
           "AJUSTE_ENTRADA", "AJUSTE_SAIDA", "DIFERENCA_PESO"},
          "#,###,###,##0.0000");
  formato({"PESO_SAIDA"}, "#,###,###,##0.000");
  formato({"QTDE_NOTA", "QTDE_RECEPCAO", "QTDE_REFATURAMENTO", "QTDE_NF_DEVOLUCAO", "QTDE_NF_COMPLEMENTO",
           "DIFERENCA_QTDE", "QUANTIDADE_SAIDA", "AJUSTE_SAIDA_PC", "AJUSTE_ENTRADA_PC"},
          "#,###,###,##0.00");
}

// Expands each compared material that has source rows; the master back on its first row.
void TF_Nota_Entrada_Detalhe_Novo::Q_DivergenciaRecepcaoFisicaDetAfterOpen(platform::db::TDataSet& ds) {
  TQuery& mestre = *Q_DivergenciaRecepcaoFisica;
  if (!mestre.Active()) return;
  // The parents are collected in one pass first, so each master row needs only a lookup instead of
  // another scan of the sources.
  std::set<std::string> pais;
  for (ds.First(); !ds.Eof(); ds.Next()) pais.insert(ds.FieldByName("CODIGO_MATERIAL_PAI").AsString());
  ds.First();
  int r = 0;
  // The counter r advances with the master query and is used as the view's record number, so this
  // holds only while the grid shows the rows in the query's order.
  for (mestre.First(); !mestre.Eof(); mestre.Next(), ++r) {
    try {
      if (pais.count(mestre.FieldByName("CODIGO_MATERIAL").AsString())) view_RecepcaoFisica->SetExpanded(r, true);
    } catch (const platform::Exception&) {
      // A row that cannot expand stays collapsed.
    }
  }
  mestre.First();
}

// ---- sending to analysis ------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_EnviarAnaliseClick(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const Variant chave(chaveNota());
  // The direction is fixed here, before the captions are changed below, and every later step uses
  // this value. Declining either question aborts before anything is saved or updated.
  const bool enviar = b_EnviarAnalise->Caption() == "Enviar para Análise";
  if (enviar) {
    if (MessageDlg("Confirma o envio das divergências da Nota Fiscal de Entrada para Análise?",
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
      platform::Abort();
  } else {
    if (MessageDlg("Deseja \"desfazer\" o envio das divergências da Nota Fiscal de Entrada para Análise?",
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
      platform::Abort();
    // The undo is refused as soon as one divergence of the invoice has a status other than 'P'; a
    // null status counts as 'P'. A clear value means that no such row was found.
    if (!ValorNota("SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE SEQUENCIAL_NOTA_ENTRADA = :N "
                   "AND NVL(SITUACAO, 'P') <> 'P'",
                   {{"N", chave}})
             .IsClear()) {
      MessageDlg(
          "É necessário desfazer a Resolução no Console de Divergências Compras Suprimentos antes de Desfazer "
          "o Envio!",
          TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
  }
  // The pending edits are saved first: the reload below would drop them.
  if (nota.State() == TDataSetState::dsEdit || nota.State() == TDataSetState::dsInsert) Grava();
  if (enviar) {
    // Both right-hand sides read the row as it was before the update, so the old status is kept
    // although SITUACAO changes in the same statement: a status of 'P' ends as SITUACAO 'O' with
    // SITUACAO_ANTERIOR 'P'.
    ExecutaNota(
        "update TALVO_MAT.NOTA_ENTRADA set SITUACAO_ANTERIOR = SITUACAO, SITUACAO = 'O' "
        "where sequencial_nota_entrada = :id_nota_entrada",
        {{"id_nota_entrada", chave}});
    b_EnviarAnalise->SetCaption("Desfazer Envio");
  } else {
    // Puts back the status kept when sending and empties the place where it was held; Oracle
    // stores the empty string as null.
    ExecutaNota(
        "update TALVO_MAT.NOTA_ENTRADA set SITUACAO = SITUACAO_ANTERIOR, SITUACAO_ANTERIOR = '' "
        "where sequencial_nota_entrada = :id_nota_entrada",
        {{"id_nota_entrada", chave}});
    b_EnviarAnalise->SetCaption("Enviar para Análise");
  }
  // The status was changed directly in the table, so the invoice is read again before the screen
  // is set. The screen is then disabled after sending and enabled after an undo.
  RecarregaNota();
  HabilitaTela(!enviar);
  ativaDesativaTela(!enviar);
  b_conferir_nota->SetCaption("&Fechar Nota");
  FecharNota1->Caption = "Fechar Nota";
}

// ---- the payment protocol ------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::btnProtocoloClick(TObject*) {
  reabreComChave(*Q_Protocolo);
  Q_Protocolo->Last();
  // Leaves the query on its first title before the empty test and the report.
  Q_Protocolo->First();
  if (Q_Protocolo->IsEmpty()) {
    Application->MessageBox("Não existe Protocolo a ser impresso!", ".:: Advertência ::.", MB_OK | MB_ICONWARNING);
    return;
  }
  auto* preview = Create<core::TF_Preview>(this);
  // Nothing else here frees the preview, so the guard also covers an exception raised by Execute.
  platform::UndoGuard libera([preview] { preview->Free(); });
  preview->Execute(ppProtocolo);
  // Closed only after Execute returns, because the report reads its rows from this query through
  // the pipeline.
  Q_Protocolo->Close();
}

void TF_Nota_Entrada_Detalhe_Novo::ppProtocoloBeforePrint(TObject*) {
  TQuery& config = *m_lista->Q_ConfigTalvo;
  // With no configuration row the fields keep whatever mask they have, and the report still
  // prints.
  if (!config.Active() || config.IsEmpty()) return;
  auto formato = [&](const char* campo, const char* mascara) {
    if (auto* f = Q_Protocolo->FindField(campo)) f->EditMask = mascara;
  };
  // The invoice number gets a mask only in the 5860 branch; elsewhere just the title number does.
  if (config.FieldByName("CODIGO_PAIS_EMPRESA").AsFloat() != 5860) {
    formato("NUMERO_TITULO", "#;0;");
  } else {
    // The 0 in the second part of the mask says that the dashes are not part of the stored value,
    // so 0010011234567 prints as 001-001-1234567. The title mask takes one character more, after a
    // further dash.
    formato("NOTA_ENTRADA", "000-###-#######;0;_");
    formato("NUMERO_TITULO", "000-###-#######-#;0;");
  }
}

}  // namespace entry_invoice
