// U_Nota_Entrada_Detalhe_Novo_DocumentosRelacionados.cpp - three tabs of the
// entry-invoice record editor and their datasets:
//
//   Documentos Relacionados  q_DocumentosRelacionados (eight selects united,
//                            insert and modify, no delete: a deletion is a
//                            statement of its own), the kind of reference
//                            and manual apportionment, the checks of a row
//                            posted by the referenced-document editor
//   Histórico do Bem         Q_HistoricoEquip, one note per asset the items
//                            distribute costs to, edited in its own editor
//   Invoices                 Q_NotaEntradaInvoice, the expense charged to each
//                            export invoice, each row written as it is posted
//
// Refusals are a message and a silent abort (EAbort); the referenced
// document's save rolls back whole, the rows a romaneio added included.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/utils/DigitoVerificador.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Historico_Equipamento_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "entry_invoice/U_Nota_entrada_Detalhe_Documento_Referenciados_Novo.h"

#include <cmath>
#include <optional>
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;
using platform::db::TUpdateSQL;

// Holds the datasets of the three tabs, while the form works through plain pointers into it that
// montaDocumentosRelacionados sets; they are valid as long as this object lives. The queries are
// declared before the data sources that take their addresses, so they are built first and
// destroyed last.
struct TF_Nota_Entrada_Detalhe_Novo::DocumentosRelacionados {
  TQuery documentos, tipos, insereRomaneio, historico, invoices, invoice;
  TUpdateSQL updDocumentos, updHistorico, updInvoices;
  platform::db::TDataSource dsDocumentos{&documentos}, dsTipos{&tipos}, dsHistorico{&historico},
      dsInvoices{&invoices};
  /// The last expense sum the footer showed, to report a new excess once.
  std::optional<double> somaInvoices;
  /// The kinds' codes in the combo's order.
  std::vector<std::string> codigos;
};

namespace sql_documentos {

// Columns of every select, in order; the first select types them.
constexpr const char* kFiltro =
    "   AND D.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
    "   AND D.NP_NUMERO_NOTA_FISCAL_PRODUTOR IS NULL\n"
    "   AND NVL(D.TIPO, ' ') <> 'C'\n";

// Builds one statement out of selects joined by UNION ALL. Column names come from the first select
// and the rest match by position, so a new column must be added at the same place in each of them.
// The nulls of the first select are wrapped in TO_NUMBER or TO_CHAR to give their columns a type.
std::string Selecao() {
  std::string s;
  // 1: an entry invoice of a customer
  s += "SELECT /*PRG #1754*/ DECODE(D.TIPO, 'I', 'Inconsistência', 'Entrada') TIPO, NE.ESPECIE, NE.SERIE,\n"
       "       NE.NOTA_ENTRADA NUMERO_DOCUMENTO, NE.DATA_EMISSAO, NE.DATA_ENTRADA, C.RAZAO_SOCIAL CLIENTE_FORNECEDOR,\n"
       "       NE.VALOR_TOTAL, D.ID_NOTA_ENTRADA_DOCUMENTOS, C.CGC CODIGO_FORNECEDOR,\n"
       "       TO_NUMBER(NULL) CODIGO_ENTIDADE, TO_CHAR(NULL) DESCRICAO_FORNECEDOR, TO_CHAR(NULL) DESCRICAO_NOTA,\n"
       "       D.ID_RECEBIMENTO_GADO, D.ID_NOTA_FISCAL_PRODUTOR, D.SEQUENCIAL_NOTA_ENTRADA,\n"
       "       TO_NUMBER(NULL) SEQUENCIAL_NOTA_SAIDA, D.NOTA_ENTRADA_RELACIONADA, D.NOTA_SAIDA_RELACIONADA,\n"
       "       D.SEQUENCIAL_ROMANEIO, 0 VALOR_FRETE, NVL(NF.CHAVE_ACESSO, NE.CHAVE_ACESSO_NFE) CHAVE_ACESSO,\n"
       "       NVL(D.VALOR_RATEIO, 0) VALOR_RATEIO, D.NP_MODELO_DOCUMENTO_FISCAL, D.NP_ID_PROPRIEDADE_RURAL,\n"
       "       TO_CHAR(NULL) DESC_PROPRIEDADE_RURAL, D.NP_ID_ENTIDADE, D.ID_CTE\n"
       "  FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D, TALVO_MAT.NOTA_ENTRADA NE, TALVO_FIN.CLIENTE C,\n"
       "       TALVO_NFE.NOTA_FISCAL NF\n"
       " WHERE NE.SEQUENCIAL_NOTA_ENTRADA = D.NOTA_ENTRADA_RELACIONADA\n"
       "   AND C.CODIGO_CLIENTE = NE.CODIGO_CLIENTE\n"
       "   AND NF.ID_NOTA_FISCAL(+) = NE.ID_NOTA_FISCAL\n";
  // The filter begins with AND, so it can only follow a select that already has its WHERE. It
  // leaves out typed producer invoices and CT-e rows, which the last two selects read. NVL keeps
  // rows without a type, because in SQL a null compared with 'C' is not true.
  s += kFiltro;
  // 2: an entry invoice of a supplier, with the freight of the orders its references delivered
  s += "UNION ALL\n"
       "SELECT DECODE(D.TIPO, 'I', 'Inconsistência', 'Entrada'), NE.ESPECIE, NE.SERIE, NE.NOTA_ENTRADA,\n"
       "       NE.DATA_EMISSAO, NE.DATA_ENTRADA, F.RAZAO_SOCIAL, NE.VALOR_TOTAL, D.ID_NOTA_ENTRADA_DOCUMENTOS, F.CGC,\n"
       "       NULL, F.RAZAO_SOCIAL, NULL, D.ID_RECEBIMENTO_GADO, D.ID_NOTA_FISCAL_PRODUTOR,\n"
       "       D.SEQUENCIAL_NOTA_ENTRADA, NULL, D.NOTA_ENTRADA_RELACIONADA, D.NOTA_SAIDA_RELACIONADA,\n"
       "       D.SEQUENCIAL_ROMANEIO,\n"
       "       NVL((SELECT SUM(OC.FRETE) FROM TALVO_MAT.ORDEM_COMPRA OC\n"
       "             WHERE EXISTS (SELECT 1 FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE OE,\n"
       "                                         TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D2\n"
       "                            WHERE OE.ANO_ORDEM_COMPRA = OC.ANO_ORDEM_COMPRA\n"
       "                              AND OE.NUMERO_ORDEM_COMPRA = OC.NUMERO_ORDEM_COMPRA\n"
       "                              AND OE.SEQUENCIAL_NOTA_ENTRADA = D2.NOTA_ENTRADA_RELACIONADA\n"
       "                              AND D2.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA)), 0),\n"
       "       NVL(NF.CHAVE_ACESSO, NE.CHAVE_ACESSO_NFE), NVL(D.VALOR_RATEIO, 0), D.NP_MODELO_DOCUMENTO_FISCAL,\n"
       "       D.NP_ID_PROPRIEDADE_RURAL, NULL, D.NP_ID_ENTIDADE, D.ID_CTE\n"
       "  FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D, TALVO_MAT.NOTA_ENTRADA NE, TALVO_MAT.FORNECEDOR F,\n"
       "       TALVO_NFE.NOTA_FISCAL NF\n"
       " WHERE NE.SEQUENCIAL_NOTA_ENTRADA = D.NOTA_ENTRADA_RELACIONADA\n"
       "   AND F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR\n"
       "   AND NF.ID_NOTA_FISCAL(+) = NE.ID_NOTA_FISCAL\n";
  // The freight subquery covers the orders delivered by the invoices this entry references. EXISTS
  // counts an order once: one with freight 50 delivered in two referenced invoices adds 50, not
  // 100.
  s += kFiltro;
  // 3: an exit invoice
  s += "UNION ALL\n"
       "SELECT DECODE(D.TIPO, 'I', 'Inconsistência', 'Saída'), NS.ESPECIE, NS.SERIE, NS.NOTA_SAIDA, NS.DATA_EMISSAO,\n"
       "       NS.DATA_EMISSAO, C.RAZAO_SOCIAL, NS.VALOR_TOTAL, D.ID_NOTA_ENTRADA_DOCUMENTOS, NULL, NULL, NULL, NULL,\n"
       "       D.ID_RECEBIMENTO_GADO, D.ID_NOTA_FISCAL_PRODUTOR, D.SEQUENCIAL_NOTA_ENTRADA,\n"
       "       NS.SEQUENCIAL_NOTA_SAIDA, D.NOTA_ENTRADA_RELACIONADA, D.NOTA_SAIDA_RELACIONADA,\n"
       "       NS.SEQUENCIAL_ROMANEIO, NVL(P.VALOR_FRETE_PAGAR, 0), NF.CHAVE_ACESSO, 0,\n"
       "       D.NP_MODELO_DOCUMENTO_FISCAL, D.NP_ID_PROPRIEDADE_RURAL, NULL, D.NP_ID_ENTIDADE, D.ID_CTE\n"
       "  FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D, TALVO_MAT.NOTA_SAIDA NS, TALVO_FIN.CLIENTE C,\n"
       "       TALVO_VEN.PEDIDO P, TALVO_NFE.NOTA_FISCAL NF\n"
       " WHERE NS.SEQUENCIAL_NOTA_SAIDA = D.NOTA_SAIDA_RELACIONADA\n"
       "   AND C.CODIGO_CLIENTE(+) = NS.CODIGO_CLIENTE\n"
       "   AND P.NUMERO_PEDIDO(+) = NS.NUMERO_PEDIDO\n"
       "   AND NF.ID_NOTA_FISCAL(+) = NS.ID_NOTA_FISCAL\n";
  // The outer joins keep an exit invoice that has no customer, order or electronic invoice. The
  // issue date also fills the entry-date column, and the freight comes from the order.
  s += kFiltro;
  // 4 and 5: a producer invoice of a cattle purchase, with its first receipt or the row's
  for (bool doRegistro : {false, true}) {
    // The two passes differ only in how the cattle receipt is found. Rows without a receipt of
    // their own take the lowest receipt id of the same purchase order; rows with one use it. The
    // conditions IS NULL and IS NOT NULL exclude each other, so a reference does not come out of
    // both passes.
    s += "UNION ALL\n"
         "SELECT DECODE(D.TIPO, 'I', 'Inconsistência', 'Recebimento'), P.ESPECIE, P.SERIE, P.NUMERO,\n"
         "       P.DATA_EMISSAO, P.DATA_EMISSAO, F.RAZAO_SOCIAL, P.VALOR_TOTAL, D.ID_NOTA_ENTRADA_DOCUMENTOS, F.CGC,\n"
         "       NULL, F.RAZAO_SOCIAL, P.NUMERO || ' - ' || TO_CHAR(P.DATA_EMISSAO, 'DD/MM/YYYY'),\n"
         "       RG.ID_RECEBIMENTO_GADO, D.ID_NOTA_FISCAL_PRODUTOR, D.SEQUENCIAL_NOTA_ENTRADA, NULL,\n"
         "       D.NOTA_ENTRADA_RELACIONADA, D.NOTA_SAIDA_RELACIONADA, D.SEQUENCIAL_ROMANEIO,\n"
         "       NVL(RG.VALOR_FRETE, 0), NULL, 0, D.NP_MODELO_DOCUMENTO_FISCAL, D.NP_ID_PROPRIEDADE_RURAL, NULL,\n"
         "       D.NP_ID_ENTIDADE, D.ID_CTE\n"
         "  FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D, TALVO_PEC.NOTA_FISCAL_PRODUTOR P, TALVO_MAT.FORNECEDOR F,\n"
         "       TALVO_PEC.RECEBIMENTO_GADO RG\n"
         " WHERE P.ID_NOTA_FISCAL_PRODUTOR = D.ID_NOTA_FISCAL_PRODUTOR\n"
         "   AND F.ID_ENTIDADE(+) = P.ID_ENTIDADE\n";
    s += doRegistro ? "   AND D.ID_RECEBIMENTO_GADO IS NOT NULL\n"
                      "   AND RG.ID_RECEBIMENTO_GADO(+) = D.ID_RECEBIMENTO_GADO\n"
                    : "   AND D.ID_RECEBIMENTO_GADO IS NULL\n"
                      "   AND RG.ID_RECEBIMENTO_GADO(+) = (SELECT MIN(R2.ID_RECEBIMENTO_GADO)\n"
                      "                                      FROM TALVO_PEC.RECEBIMENTO_GADO R2\n"
                      "                                     WHERE R2.ID_ORDEM_COMPRA_GADO = P.ID_ORDEM_COMPRA_GADO)\n";
    s += kFiltro;
  }
  // 6: no document of the system (the import's rows of documents it did not find)
  s += "UNION ALL\n"
       "SELECT DECODE(D.TIPO, 'I', 'Inconsistência', 'Recebimento'), D.MODELO, D.SERIE, D.NUMERO_DOCUMENTO,\n"
       "       D.DATA_EMISSAO, D.DATA_EMISSAO, NULL, 0, D.ID_NOTA_ENTRADA_DOCUMENTOS, NULL, NULL,\n"
       "       DECODE(D.MODELO, 'NFP', 'NFP não encontrada', 'nfe não encontrada'), NULL, D.ID_RECEBIMENTO_GADO,\n"
       "       D.ID_NOTA_FISCAL_PRODUTOR, D.SEQUENCIAL_NOTA_ENTRADA, NULL, D.NOTA_ENTRADA_RELACIONADA,\n"
       "       D.NOTA_SAIDA_RELACIONADA, D.SEQUENCIAL_ROMANEIO, 0, D.CHAVE_ACESSO, 0, D.NP_MODELO_DOCUMENTO_FISCAL,\n"
       "       D.NP_ID_PROPRIEDADE_RURAL, NULL, D.NP_ID_ENTIDADE, D.ID_CTE\n"
       "  FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D\n"
       " WHERE D.NOTA_ENTRADA_RELACIONADA IS NULL\n"
       "   AND D.NOTA_SAIDA_RELACIONADA IS NULL\n"
       "   AND D.ID_NOTA_FISCAL_PRODUTOR IS NULL\n";
  // There is no document to join here, so number, series, date and key are read from the reference
  // row itself, and its total is shown as 0.
  s += kFiltro;
  // 7: a producer invoice typed in
  s += "UNION ALL\n"
       "SELECT DECODE(D.TIPO, 'I', 'Inconsistência', 'Nota Fiscal Produtor'), D.NP_ESPECIE, D.NP_SERIE,\n"
       "       D.NP_NUMERO_NOTA_FISCAL_PRODUTOR, D.NP_DATA_EMISSAO, D.NP_DATA_EMISSAO, E.NOME, D.VALOR_RATEIO,\n"
       "       D.ID_NOTA_ENTRADA_DOCUMENTOS, E.CPF_CNPJ, E.CODIGO_ENTIDADE, NULL, NULL, D.ID_RECEBIMENTO_GADO,\n"
       "       D.ID_NOTA_FISCAL_PRODUTOR, D.SEQUENCIAL_NOTA_ENTRADA, NULL, D.NOTA_ENTRADA_RELACIONADA,\n"
       "       D.NOTA_SAIDA_RELACIONADA, D.SEQUENCIAL_ROMANEIO, 0, D.NP_CHAVE_ACESSO, NVL(D.VALOR_RATEIO, 0),\n"
       "       D.NP_MODELO_DOCUMENTO_FISCAL, D.NP_ID_PROPRIEDADE_RURAL, PR.DESCRICAO, D.NP_ID_ENTIDADE, D.ID_CTE\n"
       "  FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D, TALVO_VEN.ENTIDADE E, TALVO_PEC.PROPRIEDADE_RURAL PR\n"
       " WHERE D.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
       "   AND D.TIPO IN ('P', 'I')\n"
       "   AND E.ID_ENTIDADE = D.NP_ID_ENTIDADE\n"
       "   AND PR.ID_PROPRIEDADE_RURAL(+) = D.NP_ID_PROPRIEDADE_RURAL\n";
  // 8: a CT-e, with this invoice's party
  s += "UNION ALL\n"
       "SELECT DECODE(D.TIPO, 'I', 'Inconsistência', 'CT-e'), CT.ESPECIE, TO_CHAR(CT.SERIE), CT.NUMERO_DOCUMENTO,\n"
       "       CT.DATA_EMISSAO, CT.DATA_EMISSAO, NVL(F.RAZAO_SOCIAL, C.RAZAO_SOCIAL), CT.VALOR_PRESTACAO_SERVICO_TOTAL,\n"
       "       D.ID_NOTA_ENTRADA_DOCUMENTOS, NVL(F.CGC, C.CGC), NULL, NULL, NULL, D.ID_RECEBIMENTO_GADO,\n"
       "       D.ID_NOTA_FISCAL_PRODUTOR, D.SEQUENCIAL_NOTA_ENTRADA, NULL, D.NOTA_ENTRADA_RELACIONADA,\n"
       "       D.NOTA_SAIDA_RELACIONADA, D.SEQUENCIAL_ROMANEIO, 0, CT.CHAVE_ACESSO, NVL(D.VALOR_RATEIO, 0),\n"
       "       D.NP_MODELO_DOCUMENTO_FISCAL, D.NP_ID_PROPRIEDADE_RURAL, NULL, D.NP_ID_ENTIDADE, D.ID_CTE\n"
       "  FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D, TALVO_FIS.CTE CT, TALVO_MAT.NOTA_ENTRADA N,\n"
       "       TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE C\n"
       " WHERE D.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
       "   AND D.TIPO = 'C'\n"
       "   AND CT.ID_CTE = D.ID_CTE\n"
       "   AND N.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA\n"
       "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
       "   AND C.CODIGO_CLIENTE(+) = N.CODIGO_CLIENTE\n";
  // The last two selects do not take kFiltro, as it would remove their own rows. They repeat the
  // same parameter name, so one bind of sequencial_nota_entrada serves the whole statement.
  return s;
}

// The typed producer invoice's columns: stored only for kind P, decided by `tipo`.
std::string colunasNP(const char* tipo) {
  // Each value is wrapped by the small lambda: for ":TIPO" and ":ESPECIE" the result is
  // "DECODE(:TIPO, 'P', :ESPECIE, NULL)". The order of the eight values must stay that of
  // kColunasNP, since both statements pair them by position.
  const std::string t = tipo;
  auto se = [&](const char* valor) { return std::string("DECODE(") + t + ", 'P', " + valor + ", NULL)"; };
  return se(":NP_MODELO_DOCUMENTO_FISCAL") + ", " + se(":ESPECIE") + ", " + se(":CHAVE_ACESSO") + ", " +
         se(":NUMERO_DOCUMENTO") + ", " + se(":SERIE") + ", " + se(":NP_ID_PROPRIEDADE_RURAL") + ", " +
         se(":NP_ID_ENTIDADE") + ", " + se(":DATA_EMISSAO");
}

// Paired by position with colunasNP: NP_ESPECIE receives :ESPECIE, NP_NUMERO_NOTA_FISCAL_PRODUTOR
// receives :NUMERO_DOCUMENTO, and so on. Change both together.
constexpr const char* kColunasNP =
    "NP_MODELO_DOCUMENTO_FISCAL, NP_ESPECIE, NP_CHAVE_ACESSO, NP_NUMERO_NOTA_FISCAL_PRODUTOR, NP_SERIE,\n"
    "  NP_ID_PROPRIEDADE_RURAL, NP_ID_ENTIDADE, NP_DATA_EMISSAO";

std::string Insercao() {
  // A related invoice key of 0 means none. The BeforePost handler writes 0 into the side that does
  // not apply, and DECODE stores it as NULL, while a key such as 123 goes in unchanged.
  return std::string(
             "INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (\n"
             "  ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, TIPO, NOTA_ENTRADA_RELACIONADA,\n"
             "  NOTA_SAIDA_RELACIONADA, ID_NOTA_FISCAL_PRODUTOR, ID_RECEBIMENTO_GADO, SEQUENCIAL_ROMANEIO,\n"
             "  VALOR_RATEIO, ID_CTE, ") +
         kColunasNP +
         ")\n"
         "VALUES (\n"
         "  :ID_NOTA_ENTRADA_DOCUMENTOS, :SEQUENCIAL_NOTA_ENTRADA, :TIPO,\n"
         "  DECODE(:NOTA_ENTRADA_RELACIONADA, 0, NULL, :NOTA_ENTRADA_RELACIONADA),\n"
         "  DECODE(:NOTA_SAIDA_RELACIONADA, 0, NULL, :NOTA_SAIDA_RELACIONADA), :ID_NOTA_FISCAL_PRODUTOR,\n"
         "  :ID_RECEBIMENTO_GADO, :SEQUENCIAL_ROMANEIO, :VALOR_RATEIO, :ID_CTE,\n  " +
         colunasNP(":TIPO") + ")";
}

std::string Alteracao() {
  std::string s =
      "UPDATE TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS SET\n"
      "  NOTA_ENTRADA_RELACIONADA = DECODE(:NOTA_ENTRADA_RELACIONADA, 0, NULL, :NOTA_ENTRADA_RELACIONADA),\n"
      "  NOTA_SAIDA_RELACIONADA = DECODE(:NOTA_SAIDA_RELACIONADA, 0, NULL, :NOTA_SAIDA_RELACIONADA),\n"
      "  ID_NOTA_FISCAL_PRODUTOR = :ID_NOTA_FISCAL_PRODUTOR, ID_RECEBIMENTO_GADO = :ID_RECEBIMENTO_GADO,\n"
      "  VALOR_RATEIO = :VALOR_RATEIO, SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO, ID_CTE = :ID_CTE,\n  (";
  s += kColunasNP;
  // The kind is read from the stored row and not from :TIPO, because the select returns a
  // description such as 'Entrada' in that column and would never equal 'P'. TIPO is missing from
  // the SET list too, so a change keeps the kind the row was inserted with.
  s += ") = (SELECT " + colunasNP("D.TIPO") +
       " FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D\n"
       "        WHERE D.ID_NOTA_ENTRADA_DOCUMENTOS = :OLD_ID_NOTA_ENTRADA_DOCUMENTOS)\n"
       "WHERE ID_NOTA_ENTRADA_DOCUMENTOS = :OLD_ID_NOTA_ENTRADA_DOCUMENTOS";
  return s;
}

}  // namespace sql_documentos

// ---- construction ---------------------------------------------------------------------------------

namespace {

template <class T>
T* novo(TComponent* owner, TWinControl* parent, const char* nome, int x, int y, int w = 70, int h = 24) {
  return CriaControle<T>(owner, parent, nome, x, y, w, h);
}

// Buttons stand in one column: x and size are fixed, and callers advance y by 28, which leaves two
// pixels between buttons 26 high.
TSpeedButton* botao(TComponent* owner, TWinControl* parent, const char* nome, const char* dica, int y,
                    std::function<void(TObject*)> h) {
  auto* b = novo<TSpeedButton>(owner, parent, nome, 4, y, 26, 26);
  b->SetHint(dica);
  b->SetShowHint(true);
  b->OnClick = std::move(h);
  return b;
}

// The item clicks the button instead of calling the handler, so menu, shortcut and button share
// one path and its checks. The button is captured by pointer and has to exist before its menu item
// is built.
TMenuItem* item(TComponent* owner, TPopupMenu& menu, const char* nome, const char* caption, const char* atalho,
                TSpeedButton* b) {
  auto* i = new TMenuItem(owner);
  i->SetName(nome);
  i->Caption = caption;
  i->ShortCut = TextToShortCut(atalho);
  i->OnClick = [b](TObject*) { b->Click(); };
  menu.Items().Add(i);
  return i;
}

struct Coluna {
  const char* caption;
  const char* campo;
  int largura;
};

// Creates the grid in g and returns its view. Columns start out read-only, and a caller that wants
// typing turns Editing on afterwards. Their names join the view's name and the field, which keeps
// them distinct between grids as long as a field appears once per grid.
TcxGridDBTableView* grade(TComponent* owner, TWinControl* parent, TcxGrid*& g, const char* nomeGrade,
                          const char* nomeView, platform::db::TDataSource* ds, const char* chave,
                          std::initializer_list<Coluna> colunas) {
  g = novo<TcxGrid>(owner, parent, nomeGrade, 36, 60, 960, 200);
  auto* v = new TcxGridDBTableView(owner);
  v->SetName(nomeView);
  v->DataController.DataSource = ds;
  v->DataController.KeyFieldNames = chave;
  v->OptionsView.GroupByBox = false;
  for (const Coluna& c : colunas) {
    TcxGridDBColumn* col = v->CreateColumn();
    col->SetName(std::string(nomeView) + c.campo);
    col->Caption = c.caption;
    col->DataBinding.FieldName = c.campo;
    col->Width = c.largura;
    col->Options.Editing = false;
  }
  g->AddLevel(v);
  return v;
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Novo::montaDocumentosRelacionados() {
  // The deleter is supplied here, where the struct is fully defined. This method must run before
  // the other methods of the three tabs, because it sets the dataset pointers they use.
  m_documentos = {new DocumentosRelacionados, [](DocumentosRelacionados* p) { delete p; }};
  DocumentosRelacionados& m = *m_documentos;
  q_DocumentosRelacionados = &m.documentos;
  Q_TipoDocRelacionados = &m.tipos;
  Q_InsereNotasRomaneioRef = &m.insereRomaneio;
  Q_HistoricoEquip = &m.historico;
  Q_NotaEntradaInvoice = &m.invoices;
  Q_Invoice = &m.invoice;
  UPD_DocumentosRelacionados = &m.updDocumentos;
  Upd_HistoricoEquip = &m.updHistorico;
  Upd_NotaEntradaInvoice = &m.updInvoices;
  ds_DocumentosRelacionados = &m.dsDocumentos;
  DS_TipoDocRelacionados = &m.dsTipos;
  DS_HistoricoEquip = &m.dsHistorico;
  DS_NotaEntradaInvoice = &m.dsInvoices;
  const std::pair<TQuery*, const char*> nomes[] = {
      {q_DocumentosRelacionados, "q_DocumentosRelacionados"}, {Q_TipoDocRelacionados, "Q_TipoDocRelacionados"},
      {Q_InsereNotasRomaneioRef, "Q_InsereNotasRomaneioRef"}, {Q_HistoricoEquip, "Q_HistoricoEquip"},
      {Q_NotaEntradaInvoice, "Q_NotaEntradaInvoice"},         {Q_Invoice, "Q_Invoice"}};
  for (auto [q, n] : nomes) {
    q->Name = n;
    q->DatabaseName = "Data_Base";
  }
  ds_DocumentosRelacionados->Name = "ds_DocumentosRelacionados";
  DS_TipoDocRelacionados->Name = "DS_TipoDocRelacionados";
  DS_HistoricoEquip->Name = "DS_HistoricoEquip";
  DS_NotaEntradaInvoice->Name = "DS_NotaEntradaInvoice";

  // referenced documents
  static const std::string kSelecao = sql_documentos::Selecao(), kInsercao = sql_documentos::Insercao(),
                           kAlteracao = sql_documentos::Alteracao();
  // The texts are static, so they are built for the first form and reused by the later ones.
  q_DocumentosRelacionados->SQL.SetText(kSelecao);
  UPD_DocumentosRelacionados->Name = "UPD_DocumentosRelacionados";
  UPD_DocumentosRelacionados->InsertSQL.SetText(kInsercao);
  UPD_DocumentosRelacionados->ModifySQL.SetText(kAlteracao);
  q_DocumentosRelacionados->UpdateObject = UPD_DocumentosRelacionados;
  // With cached updates, Post runs BeforePost and keeps the row in memory; the statements of the
  // update object run when the updates are applied. A union cannot be updated through the query
  // itself, which is why insert and modify are written by hand.
  q_DocumentosRelacionados->SetCachedUpdates(true);
  q_DocumentosRelacionados->AfterOpen = [this](TDataSet& ds) { q_DocumentosRelacionadosAfterOpen(ds); };
  q_DocumentosRelacionados->AfterInsert = [this](TDataSet& ds) { q_DocumentosRelacionadosAfterInsert(ds); };
  q_DocumentosRelacionados->BeforePost = [this](TDataSet& ds) { q_DocumentosRelacionadosBeforePost(ds); };
  // These codes are what the invoice stores in TIPO_DOCUMENTOS_RELACIONADOS. Other methods compare
  // with the literal texts, such as "NE" for manual apportionment and "NP" for typed producer
  // invoices, so a code changed here must be changed there too.
  Q_TipoDocRelacionados->SQL.SetText(
      "SELECT 'NE' CODIGO, 'Nota Entrada' DESCRICAO FROM DUAL UNION ALL\n"
      "SELECT 'NS', 'Nota Saída' FROM DUAL UNION ALL\n"
      "SELECT 'RG', 'Recebimento de Gado' FROM DUAL UNION ALL\n"
      "SELECT 'NP', 'Nota Fiscal Produtor' FROM DUAL UNION ALL\n"
      "SELECT 'CT', 'CT-e' FROM DUAL");
  // Used when a whole romaneio is referenced: it runs once per exit invoice, writes straight to
  // the table and draws its key from the sequence. As in the insert above, a related key of 0 is
  // stored as NULL.
  Q_InsereNotasRomaneioRef->SQL.SetText(
      "BEGIN\n"
      "  INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA,\n"
      "    NOTA_ENTRADA_RELACIONADA, NOTA_SAIDA_RELACIONADA, TIPO, SEQUENCIAL_ROMANEIO)\n"
      "  VALUES (TALVO_MAT.SQ_NOTA_ENTRADA_DOCUMENTOS.NEXTVAL, :sequencial_nota_entrada,\n"
      "    DECODE(:nota_entrada_relacionada, 0, NULL, :nota_entrada_relacionada),\n"
      "    DECODE(:nota_saida_relacionada, 0, NULL, :nota_saida_relacionada), :tipo, :sequencial_romaneio);\n"
      "END;");
  dbcomboTipo->OnSelect = [this](TObject* s) {
    const int i = dbcomboTipo->ItemIndex();
    TQuery& nota = *m_lista->Q_Nota_Entrada;
    // ItemIndex is -1 with nothing selected, and the list of codes is empty until
    // AbreDocumentosRelacionados fills it. In both cases the invoice is not touched, but the
    // controls are still adjusted by the call below.
    if (i >= 0 && i < static_cast<int>(m_documentos->codigos.size())) {
      if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) nota.Edit();
      nota.FieldByName("TIPO_DOCUMENTOS_RELACIONADOS").SetAsString(m_documentos->codigos[std::size_t(i)]);
    }
    dbcomboTipoCloseUp(s);
  };
  checkRateioManual->OnClick = [this](TObject* s) { checkRateioManualClick(s); };
  b_addDocumentosRelacionados = botao(this, Panel22, "b_addDocumentosRelacionados", "Adiciona registro ", 0,
                                      [this](TObject* s) { b_addDocumentosRelacionadosClick(s); });
  b_delDocumentosRelacionados = botao(this, Panel22, "b_delDocumentosRelacionados", "Exclui registro ", 28,
                                      [this](TObject* s) { b_delDocumentosRelacionadosClick(s); });
  B_modificaRef = botao(this, Panel22, "B_modificaRef", "Modifica registro ", 56,
                        [this](TObject* s) { B_modificaRefClick(s); });
  Panel22->SetBounds(0, 0, 36, 260);
  view_DocRelacionados = grade(this, tsDocumentosRelacionados, grd_DocRelacionados, "grd_DocRelacionados",
                               "view_DocRelacionados", ds_DocumentosRelacionados, "ID_NOTA_ENTRADA_DOCUMENTOS",
                               {{"Rateio", "VALOR_RATEIO", 70},
                                {"Espécie", "ESPECIE", 50},
                                {"Série", "SERIE", 40},
                                {"Documento", "NUMERO_DOCUMENTO", 80},
                                {"Data Entrada", "DATA_ENTRADA", 80},
                                {"Data Emissão", "DATA_EMISSAO", 80},
                                {"Cliente/Fornecedor", "CLIENTE_FORNECEDOR", 250},
                                {"Valor Documento", "VALOR_TOTAL", 90},
                                {"Valor Frete", "VALOR_FRETE", 80},
                                {"Romaneio", "SEQUENCIAL_ROMANEIO", 70}});
  // Columns are fetched by position in the list above: 0 is the apportionment, 4 the entry date, 5
  // the issue date and 8 the freight. A column inserted before one of them shifts these numbers
  // and those of the footer sums.
  view_DocRelacionadosRateio = static_cast<TcxGridDBColumn*>(view_DocRelacionados->Columns(0));
  view_DocRelacionadosRateio->SetName("view_DocRelacionadosRateio");
  view_DocRelacionadosDataEntrada = static_cast<TcxGridDBColumn*>(view_DocRelacionados->Columns(4));
  view_DocRelacionadosDataEntrada->SetName("view_DocRelacionadosDataEntrada");
  view_DocRelacionadosDataEmissao = static_cast<TcxGridDBColumn*>(view_DocRelacionados->Columns(5));
  view_DocRelacionadosDataEmissao->SetName("view_DocRelacionadosDataEmissao");
  view_DocRelacionadosVALOR_FRETE = static_cast<TcxGridDBColumn*>(view_DocRelacionados->Columns(8));
  view_DocRelacionados->OptionsView.Footer = true;
  for (int c : {0, 7, 8})
    view_DocRelacionados->FooterSummaryItems.push_back(
        {view_DocRelacionados->Columns(c), "", TcxSummaryKind::skSum, " ,0.00;- ,0.00"});
  auto* menu13 = new TPopupMenu(this);
  menu13->SetName("PopupMenu13");
  B_InsereDocRef = item(this, *menu13, "B_InsereDocRef", "Adiciona", "Ins", b_addDocumentosRelacionados);
  // "Modifica" changes the current row (it does not add one).
  B_ModificaDocRef = item(this, *menu13, "B_ModificaDocRef", "Modifica", "Alt+Enter", B_modificaRef);
  B_ExcluiDocRef = item(this, *menu13, "B_ExcluiDocRef", "Exclui", "Ctrl+Del", b_delDocumentosRelacionados);
  grd_DocRelacionados->SetPopupMenu(menu13);

  // equipment history
  Q_HistoricoEquip->SQL.SetText(
      "SELECT /*PRG #1754*/ B.DESCRICAO, H.ID_HISTORICO_NOTA_EQUIPAMENTO, H.ID_BEM, H.SEQUENCIAL_NOTA_ENTRADA,\n"
      "       H.OBSERVACOES, B.CODIGO_BEM, RPAD(NVL(H.OBSERVACOES, ' '), 50) OBSERVACAO\n"
      "  FROM TALVO_MAT.HISTORICO_NOTA_EQUIPAMENTO H, TALVO_FIS.BEM B\n"
      " WHERE B.ID_BEM = H.ID_BEM\n"
      "   AND H.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      " ORDER BY H.ID_HISTORICO_NOTA_EQUIPAMENTO");
  Upd_HistoricoEquip->Name = "Upd_HistoricoEquip";
  // Only the columns of the history table are written. The asset's code and description come from
  // the join, and OBSERVACAO is a shortened copy for the grid.
  Upd_HistoricoEquip->InsertSQL.SetText(
      "INSERT INTO TALVO_MAT.HISTORICO_NOTA_EQUIPAMENTO\n"
      "  (ID_HISTORICO_NOTA_EQUIPAMENTO, ID_BEM, SEQUENCIAL_NOTA_ENTRADA, OBSERVACOES)\n"
      "VALUES (:ID_HISTORICO_NOTA_EQUIPAMENTO, :ID_BEM, :SEQUENCIAL_NOTA_ENTRADA, :OBSERVACOES)");
  // The OLD_ prefix binds the value the field had when the row was read, so the statement finds
  // the stored row even if the field was changed in memory.
  Upd_HistoricoEquip->ModifySQL.SetText(
      "UPDATE TALVO_MAT.HISTORICO_NOTA_EQUIPAMENTO SET ID_BEM = :ID_BEM, OBSERVACOES = :OBSERVACOES\n"
      " WHERE ID_HISTORICO_NOTA_EQUIPAMENTO = :OLD_ID_HISTORICO_NOTA_EQUIPAMENTO");
  Upd_HistoricoEquip->DeleteSQL.SetText(
      "DELETE FROM TALVO_MAT.HISTORICO_NOTA_EQUIPAMENTO\n"
      " WHERE ID_HISTORICO_NOTA_EQUIPAMENTO = :OLD_ID_HISTORICO_NOTA_EQUIPAMENTO");
  Q_HistoricoEquip->UpdateObject = Upd_HistoricoEquip;
  Q_HistoricoEquip->SetCachedUpdates(true);
  Q_HistoricoEquip->AfterInsert = [this](TDataSet& ds) { Q_HistoricoEquipAfterInsert(ds); };
  Q_HistoricoEquip->BeforePost = [this](TDataSet& ds) { Q_HistoricoEquipBeforePost(ds); };
  auto* pHist = novo<TPanel>(this, TabSheetEquipamento, "PanelHistorico", 0, 0, 36, 260);
  b_AdicionaHistorico = botao(this, pHist, "b_AdicionaHistorico", "Adiciona registro ", 0,
                              [this](TObject* s) { b_AdicionaHistoricoClick(s); });
  b_ModificaHist = botao(this, pHist, "b_ModificaHist", "Modifica registro ", 28,
                         [this](TObject* s) { b_ModificaHistClick(s); });
  b_ExcluiHistorico = botao(this, pHist, "b_ExcluiHistorico", "Exclui registro ", 56,
                            [this](TObject* s) { b_ExcluiHistoricoClick(s); });
  view_HistoricoEquip = grade(this, TabSheetEquipamento, grd_HistoricoEquip, "grd_HistoricoEquip",
                              "view_HistoricoEquip", DS_HistoricoEquip, "ID_HISTORICO_NOTA_EQUIPAMENTO",
                              {{"Bem", "CODIGO_BEM", 80}, {"Descrição", "DESCRICAO", 300}, {"Observação", "OBSERVACAO", 400}});
  // A double click follows the state of the button, so it does nothing where modifying is
  // disabled.
  view_HistoricoEquip->OnDblClick = [this](TObject*) {
    if (b_ModificaHist->Enabled()) b_ModificaHist->Click();
  };
  auto* menu9 = new TPopupMenu(this);
  menu9->SetName("PopupMenu9");
  AdicionaHist = item(this, *menu9, "AdicionaHist", "Adiciona", "Ins", b_AdicionaHistorico);
  ModificaHist = item(this, *menu9, "ModificaHist", "Modifica", "Enter", b_ModificaHist);
  ExcluiHist = item(this, *menu9, "ExcluiHist", "Exclui", "Ctrl+Del", b_ExcluiHistorico);
  grd_HistoricoEquip->SetPopupMenu(menu9);

  // expenses by export invoice
  Q_NotaEntradaInvoice->SQL.SetText(
      "SELECT /*PRG #1754*/ NI.ID_NOTA_ENTRADA_INVOICE, NI.SEQUENCIAL_NOTA_ENTRADA, NI.ID_INVOICE, NI.VALOR,\n"
      "       I.NUMERO_INVOICE, OV.ID_ORDEM_VENDA, OV.DESCRICAO\n"
      "  FROM TALVO_MAT.NOTA_ENTRADA_INVOICE NI, TALVO_VEN.INVOICE I, TALVO_VEN.ORDEM_VENDA OV\n"
      " WHERE I.ID_INVOICE = NI.ID_INVOICE\n"
      "   AND OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA\n"
      "   AND NI.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      " ORDER BY NI.ID_NOTA_ENTRADA_INVOICE");
  Upd_NotaEntradaInvoice->Name = "Upd_NotaEntradaInvoice";
  Upd_NotaEntradaInvoice->InsertSQL.SetText(
      "INSERT INTO TALVO_MAT.NOTA_ENTRADA_INVOICE (ID_NOTA_ENTRADA_INVOICE, SEQUENCIAL_NOTA_ENTRADA, ID_INVOICE, VALOR)\n"
      "VALUES (:ID_NOTA_ENTRADA_INVOICE, :SEQUENCIAL_NOTA_ENTRADA, :ID_INVOICE, :VALOR)");
  Upd_NotaEntradaInvoice->ModifySQL.SetText(
      "UPDATE TALVO_MAT.NOTA_ENTRADA_INVOICE SET ID_INVOICE = :ID_INVOICE, VALOR = :VALOR\n"
      " WHERE ID_NOTA_ENTRADA_INVOICE = :OLD_ID_NOTA_ENTRADA_INVOICE");
  Upd_NotaEntradaInvoice->DeleteSQL.SetText(
      "DELETE FROM TALVO_MAT.NOTA_ENTRADA_INVOICE WHERE ID_NOTA_ENTRADA_INVOICE = :OLD_ID_NOTA_ENTRADA_INVOICE");
  Q_NotaEntradaInvoice->UpdateObject = Upd_NotaEntradaInvoice;
  Q_NotaEntradaInvoice->SetCachedUpdates(true);
  Q_NotaEntradaInvoice->AfterInsert = [this](TDataSet& ds) { Q_NotaEntradaInvoiceAfterInsert(ds); };
  Q_NotaEntradaInvoice->BeforePost = [this](TDataSet& ds) { Q_NotaEntradaInvoiceBeforePost(ds); };
  // Updates are cached for this query as well, but these two handlers apply them at once, so a
  // posted or deleted row does not wait for the invoice to be saved.
  Q_NotaEntradaInvoice->AfterPost = [this](TDataSet& ds) { Q_NotaEntradaInvoiceAfterPost(ds); };
  Q_NotaEntradaInvoice->AfterDelete = [this](TDataSet& ds) { Q_NotaEntradaInvoiceAfterDelete(ds); };
  Q_NotaEntradaInvoice->AfterOpen = [this](TDataSet& ds) { Q_NotaEntradaInvoiceAfterOpen(ds); };
  // Reads the display columns of one chosen invoice, which the search button copies into the grid
  // row.
  Q_Invoice->SQL.SetText(
      "SELECT I.ID_INVOICE, I.NUMERO_INVOICE, I.ID_ORDEM_VENDA, OV.DESCRICAO\n"
      "  FROM TALVO_VEN.INVOICE I, TALVO_VEN.ORDEM_VENDA OV\n"
      " WHERE OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA AND I.ID_INVOICE = :id_invoice");
  auto* pInv = novo<TPanel>(this, TabInvoice, "PanelInvoice", 0, 0, 36, 260);
  SpeedButton4 = botao(this, pInv, "SpeedButton4", "Adiciona registro ", 0, [this](TObject* s) { SpeedButton4Click(s); });
  SpeedButton6 = botao(this, pInv, "SpeedButton6", "Exclui registro ", 28, [this](TObject* s) { SpeedButton6Click(s); });
  view_NotaEntradaInvoice = grade(this, TabInvoice, grd_NotaEntradaInvoice, "grd_NotaEntradaInvoice",
                                  "view_NotaEntradaInvoice", DS_NotaEntradaInvoice, "ID_NOTA_ENTRADA_INVOICE",
                                  {{"Número Invoice", "NUMERO_INVOICE", 120},
                                   {"Ordem de Venda", "ID_ORDEM_VENDA", 90},
                                   {"Descrição", "DESCRICAO", 300},
                                   {"Valor Despesa", "VALOR", 100}});
  // Of the columns in this grid, the value is the one typed by hand.
  view_NotaEntradaInvoice->Columns(3)->Options.Editing = true;
  // "Número Invoice": a read-only text with its search button, F3 in the grid as well.
  TcxGridColumn* numero = view_NotaEntradaInvoice->Columns(0);
  // Editing must be on for the button in the cell to work, while ReadOnly prevents typing. The
  // number therefore comes from the search, which sets ID_INVOICE together with it.
  numero->Options.Editing = true;
  numero->Properties.ReadOnly = true;
  numero->Properties.OnButtonClick = [this](TObject* s, int) {
    cxGrid1DBTableView1NUMERO_INVOICEPropertiesButtonClick(s);
  };
  // Gives the keyboard the same search as the button. Without a row there would be nothing to
  // receive the choice, so an empty or closed dataset is ignored.
  grd_NotaEntradaInvoice->OnKeyDown = [this](TObject* s, WORD& key, TShiftState) {
    if (key != VK_F3 || !Q_NotaEntradaInvoice->Active() || Q_NotaEntradaInvoice->IsEmpty()) return;
    // Marks the key as handled, so the grid does not process F3 as well.
    key = 0;
    cxGrid1DBTableView1NUMERO_INVOICEPropertiesButtonClick(s);
  };
  view_NotaEntradaInvoice->OptionsView.Footer = true;
  // This is summary item 0, the index at which the footer handler reads the sum; another item must
  // be added after it.
  view_NotaEntradaInvoice->FooterSummaryItems.push_back(
      {view_NotaEntradaInvoice->Columns(3), "", TcxSummaryKind::skSum, "0.00"});
  auto* menu11 = new TPopupMenu(this);
  menu11->SetName("PopupMenu11");
  AdicionaInvoice = item(this, *menu11, "AdicionaInvoice", "Adiciona", "Ins", SpeedButton4);
  ExcluiInvoice = item(this, *menu11, "ExcluiInvoice", "Exclui", "Ctrl+Del", SpeedButton6);
  grd_NotaEntradaInvoice->SetPopupMenu(menu11);

  // origin invoice of a complementary invoice
  b_NF_Origem->OnClick = [this](TObject* s) { b_NF_OrigemClick(s); };
  // Tests the enabled state first, so F3 cannot start a search that the button would refuse.
  dbNFOrigem->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && b_NF_Origem->Enabled()) b_NF_Origem->Click();
  };
}

// ---- small readers ----------------------------------------------------------------------------------

namespace {

// Does not return: Abort throws an exception that shows no message of its own. Inside a BeforePost
// handler this also stops the post, so callers need no return after it.
void abandona(std::string_view msg, TMsgDlgType tipo = TMsgDlgType::mtInformation) {
  MessageDlg(msg, tipo, mbOK);
  platform::Abort();
}

// A sum over no rows comes back null and is read as 0 here.
double numero(const Variant& v) { return v.IsClear() ? 0 : v.AsFloat(); }

/// The first column of the first row; Null when none.
Variant valor(const std::string& sql, const std::vector<std::pair<std::string, Variant>>& binds) {
  // No row and a null in the first row give the same result. Existence checks therefore select the
  // constant 1, so that Null can only mean that nothing was found.
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [n, v] : binds) q->ParamByName(n).SetValue(v);
  q->Open();
  return q->IsEmpty() ? Variant::Null() : q->Fields(0).Value();
}

/// "Valor Frete" shows for exit invoices on a freight invoice of a company that closes freight with billing.
bool mostraFrete(TDataSet& nota, const std::string& tipo) {
  // The kind and the freight flag are already in memory and are tested first, so the company
  // parameter is queried only when it can change the answer.
  if (tipo != "NS" || nota.FieldByName("EH_FRETE").AsInteger() != 1) return false;
  const Variant fecha = valor(
      "SELECT FECHAMENTO_FRETE_FATURAMENTO FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :E",
      {{"E", nota.FieldByName("CODIGO_EMPRESA").Value()}});
  return numero(fecha) == 1;
}

bool editandoOuInserindo(const TDataSet& q) {
  return q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert;
}

}  // namespace

// ---- referenced documents: the tab --------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::AbreDocumentosRelacionados() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  reabreComChave(*q_DocumentosRelacionados, "sequencial_nota_entrada");
  Q_TipoDocRelacionados->Close();
  Q_TipoDocRelacionados->Open();
  // The combo and the list of codes are emptied and filled in the same loop. That keeps ItemIndex
  // usable as the index of the code: the item added third has index 2 and its code is codigos[2].
  dbcomboTipo->Items().Clear();
  m_documentos->codigos.clear();
  for (Q_TipoDocRelacionados->First(); !Q_TipoDocRelacionados->Eof(); Q_TipoDocRelacionados->Next()) {
    m_documentos->codigos.push_back(Q_TipoDocRelacionados->FieldByName("CODIGO").AsString());
    dbcomboTipo->Items().Add(Q_TipoDocRelacionados->FieldByName("DESCRICAO").AsString());
  }
  // The tab's controls by situation first: the kind's and the delete's rules below narrow them.
  const std::string sit = situacao();
  core::HabilitaControles(*tsDocumentosRelacionados, sit != "F" && sit != "C");
  const std::string tipo = nota.FieldByName("TIPO_DOCUMENTOS_RELACIONADOS").AsString();
  // Stays -1 when the invoice has no kind yet or a code that is not in the list, and the combo
  // then shows no selection.
  int indice = -1;
  for (std::size_t i = 0; i < m_documentos->codigos.size(); ++i)
    if (m_documentos->codigos[i] == tipo) indice = static_cast<int>(i);
  dbcomboTipo->SetItemIndex(indice);
  checkRateioManual->SetChecked(nota.FieldByName("RATEIO_MANUAL").AsInteger() == 1);
  // Existing rows were entered under the current kind and apportionment mode, so both are locked
  // while there are rows. In an empty list the manual option is offered for kind "NE" alone.
  if (!q_DocumentosRelacionados->IsEmpty()) {
    dbcomboTipo->SetEnabled(false);
    checkRateioManual->SetEnabled(false);
  } else {
    checkRateioManual->SetVisible(tipo == "NE");
    checkRateioManual->SetEnabled(tipo == "NE");
  }
  view_DocRelacionadosRateio->Visible = nota.FieldByName("RATEIO_MANUAL").AsInteger() == 1;
  // The deletes follow the user's right, as the list's do.
  const bool podeExcluir = !NO_Delete;
  // Combined with the current state, because the situation of the invoice may already have
  // disabled this button and the user's right must not enable it again.
  b_delDocumentosRelacionados->SetEnabled(podeExcluir && b_delDocumentosRelacionados->Enabled());
  B_ExcluiDocRef->Enabled = podeExcluir;
  b_ExcluiHistorico->SetEnabled(podeExcluir);
  ExcluiHist->Enabled = podeExcluir;
  SpeedButton6->SetEnabled(podeExcluir);
  ExcluiInvoice->Enabled = podeExcluir;
}

void TF_Nota_Entrada_Detalhe_Novo::MostraDocumentosRelacionados() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Active is tested before IsEmpty because the tab may be shown before its query has been opened.
  // No rows are read here; only locks and column visibility are adjusted.
  if (q_DocumentosRelacionados->Active() && !q_DocumentosRelacionados->IsEmpty()) {
    dbcomboTipo->SetEnabled(false);
    checkRateioManual->SetEnabled(false);
  }
  const std::string tipo = nota.FieldByName("TIPO_DOCUMENTOS_RELACIONADOS").AsString();
  view_DocRelacionadosVALOR_FRETE->Visible = mostraFrete(nota, tipo);
  // Exactly one of the two date columns is visible: the issue date for kind "CT", the entry date
  // for the others.
  view_DocRelacionadosDataEmissao->Visible = tipo == "CT";
  view_DocRelacionadosDataEntrada->Visible = tipo != "CT";
}

void TF_Nota_Entrada_Detalhe_Novo::q_DocumentosRelacionadosAfterOpen(TDataSet& DataSet) {
  // FindField gives a null pointer for a column that is absent, which is then skipped instead of
  // raising an error.
  for (const char* c : {"VALOR_TOTAL", "VALOR_FRETE", "VALOR_RATEIO"})
    if (TField* f = DataSet.FindField(c)) f->DisplayFormat = "0.00";
  // The groups add up to 2+4+14+2+3+9+9+1 = 44 digits. The 0 after the first semicolon keeps the
  // separators out of the stored text, so the BeforePost handler can cut the CNPJ out by position.
  if (TField* f = DataSet.FindField("CHAVE_ACESSO"))
    f->EditMask = "99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_";
}

void TF_Nota_Entrada_Detalhe_Novo::q_DocumentosRelacionadosAfterInsert(TDataSet& DataSet) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // The key is drawn when the row is created, not when it is saved, because the checks before the
  // post need it: the apportionment sum leaves the row out by this key, and the romaneio path
  // marks the provisional row with it.
  DataSet.FieldByName("ID_NOTA_ENTRADA_DOCUMENTOS").SetAsFloat(core::BuscaSequencia("talvo_mat.sq_nota_entrada_documentos"));
  // Suggests what is still open of the invoice total, so a single document receives the full value
  // and a further one the remainder.
  if (nota.FieldByName("RATEIO_MANUAL").AsInteger() == 1)
    DataSet.FieldByName("VALOR_RATEIO").SetAsFloat(retornaValorPendenteRel());
  if (nota.FieldByName("TIPO_DOCUMENTOS_RELACIONADOS").AsString() == "NP") {
    DataSet.FieldByName("ESPECIE").SetAsString("NFP");
    // Supplier and property are copied together or not at all, since the BeforePost handler checks
    // that the property belongs to the entity on the row.
    if (!nota.FieldByName("CODIGO_FORNECEDOR").IsNull() && !nota.FieldByName("ID_PROPRIEDADE_RURAL").IsNull()) {
      DataSet.FieldByName("CODIGO_ENTIDADE").SetValue(nota.FieldByName("CODIGO_FORNECEDOR").Value());
      DataSet.FieldByName("CLIENTE_FORNECEDOR").SetValue(nota.FieldByName("RAZAO_SOCIAL_FORNECEDOR").Value());
      DataSet.FieldByName("NP_ID_PROPRIEDADE_RURAL").SetValue(nota.FieldByName("ID_PROPRIEDADE_RURAL").Value());
      DataSet.FieldByName("DESC_PROPRIEDADE_RURAL").SetValue(nota.FieldByName("DESC_PROPRIEDADE_RURAL").Value());
    }
    DataSet.FieldByName("DATA_EMISSAO").SetValue(nota.FieldByName("DATA_EMISSAO").Value());
    // This letter is what the insert statement tests. Without it, the typed columns of the
    // producer invoice would be stored as NULL.
    DataSet.FieldByName("TIPO").SetAsString("P");
    DataSet.FieldByName("NP_MODELO_DOCUMENTO_FISCAL").SetAsInteger(4);
  }
}

/// The reopen after an add, a change or a delete: the kind locked while rows exist.
static void reabreDocumentos(TF_Nota_Entrada_Detalhe_Novo& e, double chave) {
  // A fresh read is needed because the display columns come from joins, and because rows may have
  // been inserted or deleted by direct statements that the open dataset does not know of.
  e.q_DocumentosRelacionados->Close();
  e.q_DocumentosRelacionados->ParamByName("sequencial_nota_entrada").SetAsFloat(chave);
  e.q_DocumentosRelacionados->Open();
  if (!e.q_DocumentosRelacionados->IsEmpty()) {
    e.dbcomboTipo->SetEnabled(false);
    e.checkRateioManual->SetEnabled(false);
  } else {
    // With the last row gone the kind may be chosen again, and the combo's handler restores the
    // manual-apportionment option that fits it.
    e.dbcomboTipo->SetEnabled(true);
    e.dbcomboTipoCloseUp(e.dbcomboTipo);
  }
}

namespace {

/// Runs the referenced-document editor on the list; freed afterwards, also on failure.
void editaDocumento(TF_Nota_Entrada_Detalhe_Novo& e, bool novo) {
  auto* f = Create<TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo>(e);
  // Set before the editor runs: the BeforePost handler reads the active page, the typed texts and
  // the chosen keys through this global, and skips the rules of the pages when it is null.
  F_Nota_entrada_Detalhe_Documento_Referenciados_Novo = f;
  platform::UndoGuard libera([f] { f->Free(); });
  if (novo) f->NovoRegistro(*e.q_DocumentosRelacionados);
  else f->AlteraRegistro(*e.q_DocumentosRelacionados);
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Novo::b_addDocumentosRelacionadosClick(TObject*) {
  if (!b_addDocumentosRelacionados->Enabled()) return;
  // Reference rows carry the key of this invoice, so the header is saved before one can be added.
  gravaCabecalho(false);
  // Declared before the editor starts, so the list is read again on every way out, also when the
  // editor aborts. The key is fetched when the guard runs, not now.
  platform::UndoGuard reabre([this] { reabreDocumentos(*this, chaveNota()); });
  editaDocumento(*this, true);
}

void TF_Nota_Entrada_Detalhe_Novo::B_modificaRefClick(TObject*) {
  if (!B_modificaRef->Enabled() || !q_DocumentosRelacionados->Active() || q_DocumentosRelacionados->IsEmpty())
    return;
  // An import's row of a document not found is never changed, only deleted.
  if (q_DocumentosRelacionados->FieldByName("TIPO").AsString() == "Inconsistência") {
    MessageDlg("Operação Não Permitida! Não é possível alterar este registro pois não foi encontrado no sistema após "
               "a importação!Por favor, exclua e lance-o novamente!",
               TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  gravaCabecalho(true);
  platform::UndoGuard reabre([this] { reabreDocumentos(*this, chaveNota()); });
  editaDocumento(*this, false);
}

void TF_Nota_Entrada_Detalhe_Novo::b_delDocumentosRelacionadosClick(TObject*) {
  if (!b_delDocumentosRelacionados->Enabled() || NO_Delete || !q_DocumentosRelacionados->Active() ||
      q_DocumentosRelacionados->IsEmpty())
    return;
  if (MessageDlg("Confirma exclusão do registro?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  // Deletes by key with a statement of its own, as the update object of the list has no delete.
  // The row stays in the open dataset until the reopen below.
  auto q = core::NovaQuery();
  q->SQL.SetText("DELETE FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS WHERE ID_NOTA_ENTRADA_DOCUMENTOS = :ID");
  q->ParamByName("ID").SetValue(q_DocumentosRelacionados->FieldByName("ID_NOTA_ENTRADA_DOCUMENTOS").Value());
  q->ExecSQL();
  reabreDocumentos(*this, chaveNota());
}

void TF_Nota_Entrada_Detalhe_Novo::dbcomboTipoCloseUp(TObject*) {
  const int i = dbcomboTipo->ItemIndex();
  // No selection gives an empty code, which is handled like a kind without manual apportionment.
  const std::string tipo =
      i >= 0 && i < static_cast<int>(m_documentos->codigos.size()) ? m_documentos->codigos[std::size_t(i)] : "";
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (tipo != "NE") {
    checkRateioManual->SetVisible(false);
    checkRateioManual->SetEnabled(false);
    // The invoice is put into edit state only if the flag has to change; picking a kind on an
    // invoice that already holds 0 does not change this field.
    if (nota.FieldByName("RATEIO_MANUAL").AsInteger() != 0) {
      if (!editandoOuInserindo(nota)) nota.Edit();
      nota.FieldByName("RATEIO_MANUAL").SetAsInteger(0);
    }
    // Done after the field is already 0, so if this runs the click handler, it finds box and field
    // equal and changes nothing.
    checkRateioManual->SetChecked(false);
  } else {
    checkRateioManual->SetVisible(true);
    checkRateioManual->SetEnabled(true);
  }
  view_DocRelacionadosVALOR_FRETE->Visible = mostraFrete(nota, tipo);
}

void TF_Nota_Entrada_Detalhe_Novo::checkRateioManualClick(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const int marcado = checkRateioManual->Checked() ? 1 : 0;
  // The comparison matters when the box is set from the field, as AbreDocumentosRelacionados does:
  // both are then equal and an invoice that is only shown does not enter edit state.
  if (nota.FieldByName("RATEIO_MANUAL").AsInteger() != marcado) {
    if (!editandoOuInserindo(nota)) nota.Edit();
    nota.FieldByName("RATEIO_MANUAL").SetAsInteger(marcado);
  }
  view_DocRelacionadosRateio->Visible = marcado == 1;
}

// ---- referenced documents: the checks ------------------------------------------------------------------

double TF_Nota_Entrada_Detalhe_Novo::retornaValorPendenteRel() {
  // Takes the stored total and the stored rows, not the values on screen. A total of 1000.00 with
  // 700.00 already apportioned leaves 300.00. Rows without a value count as 0.
  const Variant v = valor(
      "SELECT N.VALOR_TOTAL - NVL((SELECT SUM(NVL(D.VALOR_RATEIO, 0)) FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D\n"
      "                             WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA), 0)\n"
      "  FROM TALVO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :S",
      {{"S", Variant(chaveNota())}});
  const double pendente = numero(v);
  // An over-apportioned invoice gives a negative difference, for example 1000 - 1200 = -200, and
  // then 0 is suggested.
  return pendente > 0 ? pendente : 0;
}

void TF_Nota_Entrada_Detalhe_Novo::validaValorRateioDocRel() {
  TDataSet& row = *q_DocumentosRelacionados;
  // The row being posted is left out by its key, because its stored value may be older than the
  // one just typed. The typed value is added to the sum afterwards.
  const double outros = numero(valor(
      "SELECT SUM(NVL(VALOR_RATEIO, 0)) FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :S AND ID_NOTA_ENTRADA_DOCUMENTOS <> :ID",
      {{"S", Variant(chaveNota())}, {"ID", row.FieldByName("ID_NOTA_ENTRADA_DOCUMENTOS").Value()}}));
  // With a total of 100.00 and 60.10 in the other rows, 39.90 gives 10000 cents and passes, while
  // 39.91 gives 10001 and is refused. Reaching the total exactly is allowed.
  const double soma = outros + row.FieldByName("VALOR_RATEIO").AsFloat();
  const double total = m_lista->Q_Nota_Entrada->FieldByName("VALOR_TOTAL").AsFloat();
  // Compared in cents: sums of two-decimal values are not exact in binary.
  if (std::llround(total * 100) < std::llround(soma * 100))
    abandona("Atenção! O valor do Rateio dos documentos referenciados de Entrada R$ " + platform::FloatToStr(soma) +
                 " ultrapassou o valor da nota Fiscal R$ " + platform::FloatToStr(total) + "! Por Favor Verifique!",
             TMsgDlgType::mtError);
}

double TF_Nota_Entrada_Detalhe_Novo::sequencial_nota(TTipo_Nota Tipo) {
  TDataSet& row = *q_DocumentosRelacionados;
  // Finds the key of the invoice described by the fields of the row. A result of -1 means that the
  // user has already been told why it failed, so callers abort without a second message.
  const Variant numeroDoc = row.FieldByName("NUMERO_DOCUMENTO").Value();
  const std::string serie = row.FieldByName("SERIE").AsString(), especie = row.FieldByName("ESPECIE").AsString();
  auto q = core::NovaQuery();
  if (Tipo == tn_Entrada) {
    const std::string cgc = platform::Trim(row.FieldByName("CODIGO_FORNECEDOR").AsString());
    // An entry invoice has to match number, series and kind. The party's CGC only narrows the
    // search when it is given, and it may belong to the customer or to the supplier of the
    // invoice.
    q->SQL.SetText(
        "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.SITUACAO FROM TALVO_MAT.NOTA_ENTRADA N\n"
        " WHERE N.NOTA_ENTRADA = :NUMERO AND N.SERIE = :SERIE AND N.ESPECIE = :ESPECIE\n"
        "   AND (   EXISTS (SELECT 1 FROM TALVO_FIN.CLIENTE C WHERE C.CODIGO_CLIENTE = N.CODIGO_CLIENTE\n"
        "                      AND (:CGC IS NULL OR C.CGC = :CGC))\n"
        "        OR EXISTS (SELECT 1 FROM TALVO_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR\n"
        "                      AND (:CGC IS NULL OR F.CGC = :CGC)))");
    // An empty text is bound as null, which makes the ":CGC IS NULL" part of the query true and
    // switches the party condition off.
    q->ParamByName("CGC").SetValue(cgc.empty() ? Variant::Null() : Variant(cgc));
  } else {
    // For an exit invoice only the number is required. Romaneio, series and kind each narrow the
    // search when filled and are ignored when null, so the number alone is enough if it is unique.
    q->SQL.SetText(
        "SELECT S.SEQUENCIAL_NOTA_SAIDA, S.SITUACAO FROM TALVO_MAT.NOTA_SAIDA S\n"
        " WHERE S.NOTA_SAIDA = :NUMERO\n"
        "   AND (:ROMANEIO IS NULL OR S.SEQUENCIAL_ROMANEIO = :ROMANEIO)\n"
        "   AND (:SERIE IS NULL OR S.SERIE = :SERIE)\n"
        "   AND (:ESPECIE IS NULL OR S.ESPECIE = :ESPECIE)");
    // Bound inside this branch because the entry query has no such parameter.
    q->ParamByName("ROMANEIO").SetValue(row.FieldByName("SEQUENCIAL_ROMANEIO").Value());
  }
  q->ParamByName("NUMERO").SetValue(numeroDoc);
  q->ParamByName("SERIE").SetValue(serie.empty() ? Variant::Null() : Variant(serie));
  q->ParamByName("ESPECIE").SetValue(especie.empty() ? Variant::Null() : Variant(especie));
  q->Open();
  const int n = q->RecordCount();
  const bool entrada = Tipo == tn_Entrada;
  auto falha = [](const std::string& msg) {
    MessageDlg(msg, TMsgDlgType::mtInformation, mbOK);
    return -1.0;
  };
  if (n == 0)
    return falha(entrada ? "A nota de entrada informada não foi localizada. Por favor, verifique os dados!"
                         : "A nota de saída informada não foi localizada. Por favor, verifique os dados!");
  // More than one match is refused instead of taking the first, since the row would otherwise
  // point to an arbitrary invoice. The user is sent to the search button, which supplies the key
  // directly.
  if (n > 1)
    return falha(std::string(entrada ? "Existe mais de uma nota de entrada" : "Existe mais de uma nota de saída") +
                 " cadastrada com os parametros informados. \rPor favor, localize a nota desejada pelo botão de "
                 "pesquisa!");
  const double chave = q->Fields(0).AsFloat();
  // Tested for entry invoices alone: exit invoices have keys of their own, so an exit invoice
  // numbered like the one being edited is no conflict.
  if (entrada && chave == chaveNota())
    return falha("Operação não permitida! A Nota Fiscal que está sendo editada não pode ser relacionada a ela mesma!");
  const std::string sit = q->Fields(1).AsString();
  // Both queries return the key first and the situation second, so this check serves either type.
  if (sit == "C" || sit == "R") return falha("Operação não permitida! Nota Fiscal Cancelada ou Denegada!");
  return chave;
}

bool TF_Nota_Entrada_Detalhe_Novo::verificaNotaRelacionada(const Variant& Chave) {
  TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* f = F_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
  // The page of the open editor decides which column is searched; without an editor the exit
  // column is used. True means that the document is not yet referenced by this invoice.
  const bool entrada = f && f->pc_Notas->ActivePage() == f->ts_nota_entrada;
  const Variant existe = valor(std::string("SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS\n"
                                           " WHERE SEQUENCIAL_NOTA_ENTRADA = :S AND ") +
                                   (entrada ? "NOTA_ENTRADA_RELACIONADA" : "NOTA_SAIDA_RELACIONADA") + " = :CHAVE",
                               {{"S", Variant(chaveNota())}, {"CHAVE", Chave}});
  if (existe.IsNull()) return true;
  MessageDlg("Documento já relacionado!", TMsgDlgType::mtInformation, mbOK);
  return false;
}

bool TF_Nota_Entrada_Detalhe_Novo::verificaRomaneioRelacionado(const Variant& NotaSaida, const Variant& Romaneio) {
  // A whole romaneio needs the category's permission; a single exit invoice passes.
  if (Romaneio.IsClear()) return true;
  // A category without the permission, without a value or without a row reads as 0 and is refused.
  const Variant permite = valor(
      "SELECT NVL(PERMITE_RELACIONAR_ROMANEIO, 0) FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA\n"
      " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :C",
      {{"C", m_lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value()}});
  (void)NotaSaida;
  if (numero(permite) == 1) return true;
  MessageDlg("Operação não permitida! A categoria da nota não permite relacionar um romaneio inteiro. "
             "Informe as notas de saída uma a uma.",
             TMsgDlgType::mtInformation, mbOK);
  return false;
}

// Gives the row its invoice key, then its reference according to the editor's page, then checks
// the apportionment and, for kind "NP", the typed producer invoice. Each refusal ends in Abort,
// whose exception stops the post and leaves the row for the user to correct.
void TF_Nota_Entrada_Detalhe_Novo::q_DocumentosRelacionadosBeforePost(TDataSet& DataSet) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* f = F_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
  auto F = [&](const char* c) -> platform::db::TField& { return DataSet.FieldByName(c); };
  const bool novo = DataSet.State() == TDataSetState::dsInsert;
  // 1
  F("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  // Without an editor there is no page, so the page rules below are skipped; the producer rule,
  // the apportionment and the "NP" checks still apply.
  TTabSheet* aba = f ? f->pc_Notas->ActivePage() : nullptr;
  if (f && aba == f->ts_nota_entrada) {
    // 2
    if (platform::Trim(f->edt_numero_nota_ne->Text()).empty() && f->nota_entrada_relacionada.IsClear())
      abandona("Operação não permitida! Uma nota de entrada deve ser informada!");
    // A key chosen through the search is used as it is. Otherwise the invoice is looked up by the
    // typed fields, and the key found is kept in the editor so that the following checks and the
    // row use the same one.
    if (f->nota_entrada_relacionada.IsClear()) {
      const double chave = sequencial_nota(tn_Entrada);
      if (chave == -1) platform::Abort();
      f->nota_entrada_relacionada = Variant(chave);
    }
    // Checked for new rows only: on a change, the stored row itself would be found as the
    // duplicate. For the same reason the related key is written just on insertion.
    if (novo && !verificaNotaRelacionada(f->nota_entrada_relacionada)) platform::Abort();
    F("TIPO").SetAsString("E");
    if (novo) F("NOTA_ENTRADA_RELACIONADA").SetValue(f->nota_entrada_relacionada);
    // The 0 is turned into NULL by the insert and update statements.
    F("NOTA_SAIDA_RELACIONADA").SetAsFloat(0);
  } else if (f && aba == f->ts_nota_saida) {
    // 3
    const std::string romaneioTexto = platform::Trim(f->edt_romaneio_ns->Text());
    const std::string numeroTexto = platform::Trim(f->edt_numero_nota_ns->Text());
    if (romaneioTexto.empty() && numeroTexto.empty())
      abandona("Operação não permitida! Um romaneio ou uma nota de saída deve ser informada!");
    // A romaneio without an invoice number stands for the whole load: its exit invoices are
    // inserted one by one. With a number, one invoice is referenced and the romaneio only narrows
    // the search.
    if (!romaneioTexto.empty() && numeroTexto.empty()) {
      double romaneio = 0;
      if (!platform::TryStrToFloat(romaneioTexto, romaneio)) abandona("Operação não permitida! Romaneio inválido!");
      // A fractional entry is cut to its whole part, so 12.7 is searched as 12.
      romaneio = std::trunc(romaneio);
      if (!verificaRomaneioRelacionado(f->nota_saida_relacionada, Variant(romaneio))) platform::Abort();
      auto q = core::NovaQuery();
      // Takes the invoices of this romaneio and of those that have it as master, without
      // cancelled, denied or already referenced ones, so a repeated run adds only what is missing.
      // The second column is the romaneio to store: number 20 with master 10 gives 10 when
      // TRANSBORDO_CARGA is 1, and 20 otherwise.
      q->SQL.SetText(
          "SELECT S.SEQUENCIAL_NOTA_SAIDA,\n"
          "       DECODE(NVL(R.TRANSBORDO_CARGA, 0), 1, NVL(R.SEQUENCIAL_ROMANEIO_MESTRE, S.SEQUENCIAL_ROMANEIO),\n"
          "              S.SEQUENCIAL_ROMANEIO) ROMANEIO\n"
          "  FROM TALVO_MAT.NOTA_SAIDA S, TALVO_VEN.ROMANEIO R\n"
          " WHERE R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO\n"
          "   AND (R.SEQUENCIAL_ROMANEIO = :ROMANEIO OR NVL(R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO) = :ROMANEIO)\n"
          "   AND NVL(S.SITUACAO, ' ') NOT IN ('C', 'R')\n"
          "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D\n"
          "                    WHERE D.SEQUENCIAL_NOTA_ENTRADA = :S\n"
          "                      AND D.NOTA_SAIDA_RELACIONADA = S.SEQUENCIAL_NOTA_SAIDA)\n"
          " ORDER BY S.SEQUENCIAL_NOTA_SAIDA");
      q->ParamByName("ROMANEIO").SetAsFloat(romaneio);
      q->ParamByName("S").SetAsFloat(chaveNota());
      q->Open();
      // Also reached when all the invoices of the romaneio are already referenced.
      if (q->IsEmpty()) abandona("Não existem notas disponíveis para o romaneio informado!");
      for (q->First(); !q->Eof(); q->Next()) {
        // The parameters are set again for each invoice, and the entry side receives 0, which the
        // statement stores as NULL. These inserts go directly to the database and not through the
        // list's cached updates.
        Q_InsereNotasRomaneioRef->ParamByName("sequencial_nota_entrada").SetAsFloat(chaveNota());
        Q_InsereNotasRomaneioRef->ParamByName("nota_entrada_relacionada").SetAsFloat(0);
        Q_InsereNotasRomaneioRef->ParamByName("nota_saida_relacionada").SetValue(q->Fields(0).Value());
        Q_InsereNotasRomaneioRef->ParamByName("tipo").SetAsString("S");
        Q_InsereNotasRomaneioRef->ParamByName("sequencial_romaneio").SetValue(q->Fields(1).Value());
        Q_InsereNotasRomaneioRef->ExecSQL();
      }
      // The row being posted holds no exit invoice: the save removes it by its key.
      f->chaveProvisoria = F("ID_NOTA_ENTRADA_DOCUMENTOS").Value();
      f->B_Sair->Click();
    } else {
      // As on the entry page, a key from the search is used directly and typed data is looked up
      // once.
      if (f->nota_saida_relacionada.IsClear()) {
        const double chave = sequencial_nota(tn_Saida);
        if (chave == -1) platform::Abort();
        f->nota_saida_relacionada = Variant(chave);
      }
      if (!verificaNotaRelacionada(f->nota_saida_relacionada)) platform::Abort();
      if (!verificaRomaneioRelacionado(f->nota_saida_relacionada, Variant::Null())) platform::Abort();
      F("TIPO").SetAsString("S");
      F("NOTA_SAIDA_RELACIONADA").SetValue(f->nota_saida_relacionada);
      F("NOTA_ENTRADA_RELACIONADA").SetAsFloat(0);
    }
  } else if (!F("ID_NOTA_FISCAL_PRODUTOR").IsNull()) {
    // 4
    F("TIPO").SetAsString("R");
    // A producer invoice is linked through its own id column, so both related invoice keys are set
    // to 0, which means none.
    F("NOTA_SAIDA_RELACIONADA").SetAsFloat(0);
    F("NOTA_ENTRADA_RELACIONADA").SetAsFloat(0);
  }
  // 5
  const bool manual = nota.FieldByName("RATEIO_MANUAL").AsInteger() == 1;
  // AfterInsert suggests the open remainder, which is 0 when the total is already used up, so the
  // user has to enter a value or free some of the total first.
  if (manual && F("VALOR_RATEIO").AsFloat() == 0)
    abandona("Atenção! Quando a opção Rateio Manual estiver selecionada para os documentos referenciados é "
             "obrigatório preencher o Valor de Rateio!",
             TMsgDlgType::mtError);
  if (manual) validaValorRateioDocRel();
  // 6
  if (nota.FieldByName("TIPO_DOCUMENTOS_RELACIONADOS").AsString() != "NP") {
    // These two fields belong to typed producer invoices alone. They are emptied for the other
    // kinds, and the remaining checks do not apply to those.
    F("NP_ID_PROPRIEDADE_RURAL").Clear();
    F("NP_MODELO_DOCUMENTO_FISCAL").Clear();
    return;
  }
  // 7
  const Variant propriedade = valor(
      "SELECT 1 FROM TALVO_PEC.PROPRIEDADE_RURAL P, TALVO_VEN.ENTIDADE E\n"
      " WHERE P.ID_PROPRIEDADE_RURAL = :P AND P.ID_ENTIDADE = E.ID_ENTIDADE AND E.CODIGO_ENTIDADE = :E\n"
      "   AND EXISTS (SELECT 1 FROM TALVO_VEN.RELACIONAMENTO_ENTIDADE R, TALVO_VEN.TIPO_ENTIDADE T\n"
      "                WHERE R.ID_ENTIDADE = E.ID_ENTIDADE AND T.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE\n"
      "                  AND T.CODIGO_TIPO_ENTIDADE = 5)",
      {{"P", F("NP_ID_PROPRIEDADE_RURAL").Value()}, {"E", F("CODIGO_ENTIDADE").Value()}});
  // Null means that the property is not owned by the given entity, or that the entity has no
  // relationship of type 5. The property is cleared before aborting, so the wrong choice does not
  // remain on the row.
  if (propriedade.IsNull()) {
    MessageDlg("Propriedade Rural inválida para o Pecuarista informado ! ", TMsgDlgType::mtInformation, mbOK);
    F("NP_ID_PROPRIEDADE_RURAL").Clear();
    platform::Abort();
  }
  // Text made of blanks counts as missing. Numbers and dates below are tested for null only.
  auto vazio = [&](const char* c) { return F(c).IsNull() || platform::Trim(F(c).AsString()).empty(); };
  if (F("NP_MODELO_DOCUMENTO_FISCAL").IsNull()) abandona("O modelo do documento fiscal deve ser informado ! ");
  if (vazio("ESPECIE")) abandona("A Espécie deve ser informada ! ");
  if (F("NUMERO_DOCUMENTO").IsNull()) abandona("O número do documento fiscal deve ser informado ! ");
  if (vazio("SERIE")) abandona("A Série deve ser informada ! ");
  if (F("CODIGO_ENTIDADE").IsNull()) abandona("O Pecuarista deve ser informado ! ");
  if (F("NP_ID_PROPRIEDADE_RURAL").IsNull()) abandona("A Propriedade Rural deve ser informada ! ");
  if (F("DATA_EMISSAO").IsNull()) abandona("A Data de Emissão deve ser informada ! ");
  // The access key is checked for this kind alone, compared with its exact letter case. The "NFP"
  // that AfterInsert fills in ends the checks here.
  if (F("ESPECIE").AsString() != "NFe") return;
  if (F("CHAVE_ACESSO").IsNull())
    abandona("A chave de acesso deve ser informada quando espécie for NFe! ", TMsgDlgType::mtError);
  auto q = core::NovaQuery();
  // Picks the number the key must carry: the property's own CNPJ, else the breeder's CNPJ or,
  // without one, the CPF_CNPJ, else the digits of the entity's. The issuing state's code is
  // reached through postal code, city and state, and outer joins keep the row when one of these is
  // missing.
  q->SQL.SetText(
      "SELECT ES.CODIGO_ORGAO_SEFAZ,\n"
      "       NVL(P.CNPJ_PROPRIEDADE, NVL(DECODE(NVL(PE.POSSUI_CNPJ, 0), 0, PE.CPF_CNPJ, PE.CNPJ),\n"
      "           TALVO.SO_NUMERO(E.CPF_CNPJ))) CNPJ\n"
      "  FROM TALVO_PEC.PROPRIEDADE_RURAL P, TALVO_FIN.CEP CE, TALVO_FIN.CIDADE CI, TALVO_MAT.ESTADO ES,\n"
      "       TALVO_PEC.PECUARISTA PE, TALVO_VEN.ENTIDADE E\n"
      " WHERE P.ID_PROPRIEDADE_RURAL = :P\n"
      "   AND CE.CEP(+) = P.CEP\n"
      "   AND CI.ID_CIDADE(+) = CE.ID_CIDADE\n"
      "   AND ES.UF(+) = CI.UF\n"
      "   AND PE.ID_ENTIDADE(+) = P.ID_ENTIDADE\n"
      "   AND E.ID_ENTIDADE(+) = P.ID_ENTIDADE");
  q->ParamByName("P").SetValue(F("NP_ID_PROPRIEDADE_RURAL").Value());
  q->Open();
  const std::string chave = F("CHAVE_ACESSO").AsString();
  const std::string cnpj = q->FieldByName("CNPJ").AsString();
  // In the 44-digit key, two digits of state and four of year and month come before the CNPJ, so
  // it starts at index 6: after "352403" the next 14 characters are taken. A key of 15 characters
  // yields the 9 that remain, and one of 6 or fewer yields an empty text, so substr is never asked
  // for a position past the end.
  const std::string daChave = chave.size() >= 20 ? chave.substr(6, 14) : chave.size() > 6 ? chave.substr(6) : "";
  // Compared before the general validation, so that a mismatch is reported with both numbers.
  if (daChave != cnpj)
    abandona("O CNPJ " + daChave +
                 " informado na chave de acesso diverge do CNPJ cadastrado na Propriedade rural ou Entidade " + cnpj +
                 " !",
             TMsgDlgType::mtError);
  // Reads a text field as a whole number: "001" and "1" both give 1, and text that is not a number
  // gives 0, which the validation then compares with the key.
  auto inteiro = [](const std::string& s) {
    double v = 0;
    return platform::TryStrToFloat(platform::Trim(s), v) ? static_cast<int>(v) : 0;
  };
  // The date in the editor's own field is preferred, and the row's issue date is used when there
  // is no editor or that field is empty.
  const platform::TDateTime emissao =
      f && !f->AdrockDBDateTimeEdit2->Field()->IsNull() ? f->AdrockDBDateTimeEdit2->Field()->AsDateTime()
                                                         : F("DATA_EMISSAO").AsDateTime();
  // Checks the key against the state, CNPJ, date, series and number of the row. An empty result
  // means that the key agrees; otherwise the text is shown to the user as the reason.
  const std::string erro =
      core::ValidaChaveAcesso(chave, q->FieldByName("CODIGO_ORGAO_SEFAZ").AsInteger(), cnpj, emissao, 55,
                              inteiro(F("SERIE").AsString()), inteiro(F("NUMERO_DOCUMENTO").AsString()), "");
  if (!erro.empty()) abandona(erro, TMsgDlgType::mtError);
}

// ---- origin invoice of a complementary invoice ---------------------------------------------------------

namespace {

/// The company's invoices of the party, as the origin lookup lists them; by key when `porChave`.
std::string notasDeOrigem(bool cliente, bool porChave) {
  // The positions are relied on by b_NF_OrigemClick: number, series and party code are read as
  // fields 0, 1 and 2, and "Chave NF" is fifth in both variants, matching the 5 passed to the
  // dialog.
  std::string s = "SELECT /*PRG #1754*/ N.NOTA_ENTRADA \"N° NF\", N.SERIE \"Série\",\n";
  s += cliente ? "       NVL(C.CODIGO_CLIENTE, F.CODIGO_FORNECEDOR) \"Cliente\",\n"
                 "       NVL(C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) \"Razão Social\", N.SEQUENCIAL_NOTA_ENTRADA \"Chave NF\"\n"
               : "       NVL(F.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE) \"Fornecedor\",\n"
                 "       NVL(F.RAZAO_SOCIAL, C.RAZAO_SOCIAL) \"Razão Social\", N.SEQUENCIAL_NOTA_ENTRADA \"Chave NF\",\n"
                 "       NVL(F.CGC, C.CGC) \"CGC\"\n";
  s += "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA T, TALVO_FIN.CLIENTE C,\n"
       "       TALVO_MAT.FORNECEDOR F\n"
       " WHERE T.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
       "   AND C.CODIGO_CLIENTE(+) = N.CODIGO_CLIENTE\n"
       "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
       "   AND N.CODIGO_EMPRESA = :EMPRESA\n";
  // A null party switches the condition off and lists the company's invoices of all parties. NVL
  // falls back to the other kind of party when the preferred one is missing on an invoice.
  s += cliente ? "   AND (:PARTE IS NULL OR NVL(C.CODIGO_CLIENTE, F.CODIGO_FORNECEDOR) = :PARTE)\n"
               : "   AND (:PARTE IS NULL OR NVL(F.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE) = :PARTE)\n";
  // Narrows the same statement to the chosen invoice, so the second read applies the same company
  // and party conditions as the list.
  if (porChave) s += "   AND N.SEQUENCIAL_NOTA_ENTRADA = :CHAVE\n";
  return s;
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Novo::b_NF_OrigemClick(TObject*) {
  if (dbNFOrigem->CanFocus()) dbNFOrigem->SetFocus();
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // The field the party control is bound to decides which kind of party is searched; a binding
  // other than the supplier's code counts as customer.
  const bool cliente = DBEdit1->DataField() != "CODIGO_FORNECEDOR";
  const char* campoParte = cliente ? "CODIGO_CLIENTE" : "CODIGO_FORNECEDOR";
  const Variant empresa = nota.FieldByName("CODIGO_EMPRESA").Value();
  // An empty party is passed as null, which lifts the party condition instead of searching for an
  // empty code.
  const Variant parte =
      nota.FieldByName(campoParte).AsString().empty() ? Variant::Null() : nota.FieldByName(campoParte).Value();
  // The search dialog is shared: it is created without an owner on first use and kept for later
  // searches.
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  core::TF_PesquisaGlobal5& p = *core::F_PesquisaGlobal5;
  const std::string sql = notasDeOrigem(cliente, false);
  // Bound on the dialog's query before it wraps the statement: names that remain keep their values.
  p.Query->Close();
  p.Query->SQL.SetText(sql);
  p.Query->ParamByName("EMPRESA").SetValue(empresa);
  p.Query->ParamByName("PARTE").SetValue(parte);
  const Variant chave = p.Open(sql, 5, 1, 1, core::pgStyle::pgWordSearch, "");
  // No choice was made, so the invoice is left untouched and out of edit state.
  if (chave.IsNull()) return;
  auto q = core::NovaQuery();
  // The dialog returns the key alone, so number, series and party are read again through it.
  q->SQL.SetText(notasDeOrigem(cliente, true));
  q->ParamByName("EMPRESA").SetValue(empresa);
  q->ParamByName("PARTE").SetValue(parte);
  q->ParamByName("CHAVE").SetValue(chave);
  q->Open();
  if (q->IsEmpty()) return;
  if (!editandoOuInserindo(nota)) nota.Edit();
  nota.FieldByName("NOTA_COMPLEMENTO").SetValue(q->Fields(0).Value());
  nota.FieldByName("SERIE_COMPLEMENTO").SetValue(q->Fields(1).Value());
  // The customer is looked up separately because the third column falls back to the supplier's
  // code when the origin invoice has no customer, and that code must not end up in CODIGO_CLIENTE.
  // In that case the lookup gives Null.
  if (cliente)
    nota.FieldByName("CODIGO_CLIENTE").SetValue(valor(
        "SELECT C.CODIGO_CLIENTE FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_FIN.CLIENTE C\n"
        " WHERE C.CODIGO_CLIENTE = N.CODIGO_CLIENTE AND N.SEQUENCIAL_NOTA_ENTRADA = :S",
        {{"S", chave}}));
  else
    nota.FieldByName("CODIGO_FORNECEDOR").SetValue(q->Fields(2).Value());
  // Writing the field from code does not run the control's exit event, so it is called by hand, as
  // if the user had typed the party and left the field.
  if (DBEdit1->OnExit) DBEdit1->OnExit(DBEdit1);
}

// ---- equipment history -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_AdicionaHistoricoClick(TObject*) {
  if (!b_AdicionaHistorico->Enabled()) return;
  // The note refers to the invoice by its key, so the header is saved before a row is added.
  gravaCabecalho(true);
  auto* f = dynamic_cast<core::TF_DetailGrid2*>(F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo);
  // The list must be open to take a new row; if it already is, its current rows are kept.
  if (!Q_HistoricoEquip->Active()) reabreComChave(*Q_HistoricoEquip);
  f->NovoRegistro(*Q_HistoricoEquip);
}

void TF_Nota_Entrada_Detalhe_Novo::b_ModificaHistClick(TObject*) {
  if (!b_ModificaHist->Enabled() || !Q_HistoricoEquip->Active() || Q_HistoricoEquip->IsEmpty()) return;
  auto* f = dynamic_cast<core::TF_DetailGrid2*>(F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo);
  f->AlteraRegistro(*Q_HistoricoEquip);
  // The asset's code and description come from a join, so they are right for a changed asset only
  // after a new read.
  reabreComChave(*Q_HistoricoEquip);
}

void TF_Nota_Entrada_Detalhe_Novo::b_ExcluiHistoricoClick(TObject*) {
  // The delete leaves the right to its caller: the list's rule applies here.
  if (!b_ExcluiHistorico->Enabled() || NO_Delete || !Q_HistoricoEquip->Active() || Q_HistoricoEquip->IsEmpty())
    return;
  auto* f = dynamic_cast<core::TF_DetailGrid2*>(F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo);
  f->ExcluiRegistro(*Q_HistoricoEquip);
}

void TF_Nota_Entrada_Detalhe_Novo::Q_HistoricoEquipAfterInsert(TDataSet& DataSet) {
  // Both keys are set as soon as the row exists; the BeforePost handler and the insert statement
  // depend on them.
  DataSet.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  DataSet.FieldByName("ID_HISTORICO_NOTA_EQUIPAMENTO")
      .SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_HISTORICO_NOTA_EQUIPAMENTO"));
}

void TF_Nota_Entrada_Detalhe_Novo::Q_HistoricoEquipBeforePost(TDataSet& DataSet) {
  // An asset is accepted only if an item of this invoice distributes costs to it. The check reads
  // the stored distributions, so costs not yet saved do not count.
  const Variant existe = valor(
      "SELECT /*PRG #1754*/ 1 FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :S AND ID_BEM = :B",
      {{"S", Variant(chaveNota())}, {"B", DataSet.FieldByName("ID_BEM").Value()}});
  if (existe.IsNull()) {
    MessageDlg("Bem Inválido! Não existe lançamentos para o mesmo nesta nota !", TMsgDlgType::mtInformation, mbOK);
    auto* f = dynamic_cast<TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo*>(
        F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo);
    // Takes the user back to the asset field when the note's editor is open; the abort that
    // follows keeps the row from being posted.
    if (f && f->DBEdit4->CanFocus()) f->DBEdit4->SetFocus();
    platform::Abort();
  }
  // Refreshes the shortened copy that the grid shows. It is not part of the insert or update
  // statement, and substr returns a shorter note whole.
  DataSet.FieldByName("OBSERVACAO").SetAsString(DataSet.FieldByName("OBSERVACOES").AsString().substr(0, 40));
}

// ---- expenses by export invoice -------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::AbreNotaEntradaInvoice() {
  // Forgotten before the reopen, because AfterOpen computes the footer at once. A sum remembered
  // from another invoice could otherwise equal the new one and suppress its warning.
  m_documentos->somaInvoices.reset();
  reabreComChave(*Q_NotaEntradaInvoice);
}

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton4Click(TObject*) {
  if (!SpeedButton4->Enabled()) return;
  // The header is saved first because the new row takes its key. Append then runs AfterInsert,
  // which fills both keys, and nothing is written until the row is posted.
  gravaCabecalho(true);
  if (grd_NotaEntradaInvoice->CanFocus()) grd_NotaEntradaInvoice->SetFocus();
  Q_NotaEntradaInvoice->Append();
}

void TF_Nota_Entrada_Detalhe_Novo::SpeedButton6Click(TObject*) {
  if (!SpeedButton6->Enabled() || NO_Delete || Q_NotaEntradaInvoice->IsEmpty()) return;
  gravaCabecalho(true);
  if (MessageDlg("Deseja excluir registro?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  // Runs AfterDelete, which writes the deletion at once and recomputes the footer, so there is no
  // later save that could still drop it.
  Q_NotaEntradaInvoice->Delete();
}

void TF_Nota_Entrada_Detalhe_Novo::cxGrid1DBTableView1NUMERO_INVOICEPropertiesButtonClick(TObject*) {
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  // The first number selects the column whose value is returned, here the id of the invoice.
  const Variant escolha = core::F_PesquisaGlobal5->Open(
      "SELECT I.ID_INVOICE \"Código\", I.NUMERO_INVOICE \"Número Invoice\", OV.ID_ORDEM_VENDA \"Ordem de Venda\",\n"
      "       OV.DESCRICAO \"Descrição\"\n"
      "  FROM TALVO_VEN.INVOICE I, TALVO_VEN.ORDEM_VENDA OV WHERE OV.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA",
      1, 2, 3, core::pgStyle::pgWordSearch, "");
  if (escolha.IsNull()) return;
  TQuery& q = *Q_NotaEntradaInvoice;
  // A row just appended is already in insert state and must stay in it; only a stored row is
  // switched to edit.
  if (!editandoOuInserindo(q)) q.Edit();
  q.FieldByName("ID_INVOICE").SetValue(escolha);
  // Closed before the parameter changes and opened again after, so that the row read belongs to
  // the new choice.
  Q_Invoice->Close();
  Q_Invoice->ParamByName("id_invoice").SetValue(escolha);
  Q_Invoice->Open();
  // Copies the joined columns by hand so the grid shows the chosen invoice without a new read. The
  // insert and update statements do not store them.
  for (const char* c : {"NUMERO_INVOICE", "ID_ORDEM_VENDA", "DESCRICAO"})
    q.FieldByName(c).SetValue(Q_Invoice->FieldByName(c).Value());
}

void TF_Nota_Entrada_Detalhe_Novo::Q_NotaEntradaInvoiceAfterInsert(TDataSet& DataSet) {
  DataSet.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(chaveNota());
  // Drawn now because the BeforePost handler uses it to tell the row from the others when looking
  // for a repeated invoice.
  DataSet.FieldByName("ID_NOTA_ENTRADA_INVOICE").SetAsFloat(core::BuscaSequencia("talvo_mat.sq_nota_entrada_invoice"));
}

void TF_Nota_Entrada_Detalhe_Novo::Q_NotaEntradaInvoiceBeforePost(TDataSet& DataSet) {
  if (!TabInvoice->TabVisible()) return;
  // Looks for another row of this entry invoice with the same export invoice. The row's own id is
  // excluded, so changing just the value of a stored row is accepted.
  const Variant repetida = valor(
      "SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_INVOICE\n"
      " WHERE SEQUENCIAL_NOTA_ENTRADA = :S AND ID_INVOICE = :I AND ID_NOTA_ENTRADA_INVOICE <> :ID",
      {{"S", Variant(chaveNota())},
       {"I", DataSet.FieldByName("ID_INVOICE").Value()},
       {"ID", DataSet.FieldByName("ID_NOTA_ENTRADA_INVOICE").Value()}});
  if (repetida.IsNull()) return;
  MessageDlg("Operação não permitida ! Selecione uma invoice que não esteja relacionada para esta Nota de Entrada !",
             TMsgDlgType::mtWarning, mbOK);
  // A new row goes; a changed one stays for the user to correct, the stored row untouched.
  if (DataSet.State() == TDataSetState::dsInsert) DataSet.Cancel();
  platform::Abort();
}

namespace {
/// The cached change written at once, in its own unit of work.
void aplicaJa(TQuery& q) {
  // The guard undoes the transaction if Commit is not reached. CommitUpdates, which clears the
  // cached changes, runs after the commit, so a failed write leaves the change pending instead of
  // dropping it.
  platform::db::TransactionGuard tx(*q.Database());
  q.ApplyUpdates();
  tx.Commit();
  q.CommitUpdates();
}
}  // namespace

// The footer's sum is computed again whenever the rows change: after open, post and delete.
void TF_Nota_Entrada_Detalhe_Novo::Q_NotaEntradaInvoiceAfterPost(TDataSet&) {
  aplicaJa(*Q_NotaEntradaInvoice);
  // The text itself is not needed here. The handler is called for what it does besides: it updates
  // valor_total_invoice and reports an excess over the total.
  std::string texto;
  cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(texto);
}

void TF_Nota_Entrada_Detalhe_Novo::Q_NotaEntradaInvoiceAfterDelete(TDataSet&) {
  aplicaJa(*Q_NotaEntradaInvoice);
  std::string texto;
  cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(texto);
}

void TF_Nota_Entrada_Detalhe_Novo::Q_NotaEntradaInvoiceAfterOpen(TDataSet& DataSet) {
  if (TField* f = DataSet.FindField("VALOR")) f->DisplayFormat = "###,###,##0.00";
  std::string texto;
  cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(texto);
}

void TF_Nota_Entrada_Detalhe_Novo::cxGrid1DBTableView1TcxGridDBDataControllerTcxDataSummaryFooterSummaryItems0GetText(
    std::string& AText) {
  // Index 0 is the sum of the value column, the one summary item this grid defines.
  const Variant soma = view_NotaEntradaInvoice->FooterSummaryValue(0);
  AText = view_NotaEntradaInvoice->FooterSummaryText(0);
  valor_total_invoice = soma;
  const double s = numero(soma);
  // Reported when the sum changes to above the total, not on every redraw.
  const bool mudou = !m_documentos->somaInvoices || std::llround(*m_documentos->somaInvoices * 100) != std::llround(s * 100);
  // Stored before the message is shown, so a redraw caused by the message box finds the sum
  // unchanged and does not report it again.
  m_documentos->somaInvoices = s;
  // With a total of 1000.00, going from 900.00 to 1100.00 is reported, a redraw at 1100.00 is not,
  // and a further change to 1150.00 is reported again. Sums equal to the total pass, and the
  // comparison is made in cents.
  if (mudou && s > 0 && std::llround(s * 100) > std::llround(m_lista->Q_Nota_Entrada->FieldByName("VALOR_TOTAL").AsFloat() * 100)) {
    MessageDlg("A soma das despesas por Invoice não pode ultrapassar o Valor Total da Nota! ", TMsgDlgType::mtError,
               mbOK);
    if (grd_NotaEntradaInvoice->CanFocus()) grd_NotaEntradaInvoice->SetFocus();
  }
}

}  // namespace entry_invoice
