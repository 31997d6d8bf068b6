// U_Nota_Entrada_Detalhe_Titulo_Adiantamento.cpp - the advance picker of the
// add-due-date action.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Titulo_Adiantamento.h"

#include "core/RotinasBanco.h"
#include "core/forms/C_EntryGrid2.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;

// Lets the clerk pick open supplier titles and attach them to the invoice held by
// F_Nota_Entrada_Novo. The constructor builds the query, grid and button but loads no rows; Abre
// does that, taking the supplier and company from the current invoice record. The button handler
// then writes the invoice's key into the selected titles one at a time. Once past the
// empty-selection check, it reloads both this list and the editor's titles however it ends, so the
// two stay in step with the database.
TF_Nota_Entrada_Detalhe_Titulo_Adiantamento* F_Nota_Entrada_Detalhe_Titulo_Adiantamento = nullptr;

namespace {

/// The advance record's reimbursements and the title's links, as VALOR_ABERTO subtracts them.
constexpr const char* kUsado =
    "(NVL((SELECT SUM(VN.VALOR_PAGO) FROM TALVO_MAT.VENCIMENTOS_NOTA VN\n"
    "       WHERE VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0)\n"
    "   + TALVO_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(AF.ID_ADIANTAMENTO_FORNECEDOR))";

// Builds the picker's SELECT. The computed VALOR_ABERTO is filtered from outside, through X,
// because Oracle does not let a WHERE clause use an alias of its own SELECT. A title of 1000 with
// 400 linked, 100 compensated and 0 reimbursed is open by 500 and is listed; with 600 compensated
// it still passes the inner test (1000 > 400), but is open by 0 and the outer filter drops it.
std::string sqlAdiantamentos() {
  // The outer join on AF keeps titles without an advance record from being dropped by the join;
  // they get 0 in RESSARCIMENTO_ABERTO through NVL. MAX reduces each head-office lookup to a
  // single row even if several suppliers share the CGC. With no head office it yields NULL, which
  // equals nothing, so only the other family conditions can match.
  return std::string(
             "SELECT /*PRG 1766*/ X.* FROM (\n"
             "SELECT T.CODIGO_EMPRESA, T.SEQUENCIAL_TITULO_PAGAR, T.DATA_EMISSAO, T.NUMERO_TITULO, T.DATA_VENCIMENTO,\n"
             "       T.VALOR, T.VALOR - (NVL((SELECT SUM(VN.VALOR_PAGO) FROM TALVO_MAT.VENCIMENTOS_NOTA VN\n"
             "                                WHERE VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0)\n"
             "         + NVL(TALVO_FIN.PKG_TITULO_PAGAR.ValorCompensacaoAdiantamento(T.SEQUENCIAL_TITULO_PAGAR), 0)\n"
             "         + TALVO_FIN.PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO(AF.ID_ADIANTAMENTO_FORNECEDOR)) "
             "VALOR_ABERTO,\n"
             "       NVL((SELECT SUM(TALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER))\n"
             "              FROM TALVO_FIN.TITULO_RECEBER TR, TALVO_FIN.ADIANTAMENTO_RESARCIMENTO AR\n"
             "             WHERE TR.SEQUENCIAL_TITULO_RECEBER = AR.SEQUENCIAL_TITULO_RECEBER\n"
             "               AND AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR), 0) "
             "RESSARCIMENTO_ABERTO,\n"
             "       T.DATA_BAIXA, DECODE(T.ORIGEM, 'M', 'Materiais', 'T', 'Contratos', 'A', 'Adiantamento', 'D', "
             "'Diversos', 'P', 'Previsões', '') DESCRICAO_ORIGEM,\n"
             "       T.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL RAZAO_SOCIAL_FORNECEDOR\n"
             "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.FORNECEDOR F, TALVO_FIN.ADIANTAMENTO_FORNECEDOR AF\n"
             " WHERE T.ORIGEM IN ('A', 'T')\n"
             "   AND F.CODIGO_FORNECEDOR(+) = T.CODIGO_FORNECEDOR\n"
             "   AND AF.SEQUENCIAL_TITULO_PAGAR(+) = T.SEQUENCIAL_TITULO_PAGAR\n"
             // the supplier's family: itself, its head office, its sister branches and its own branches
             "   AND T.CODIGO_FORNECEDOR IN (\n"
             "         SELECT FO.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR FO WHERE FO.CGC = :CGC_FORNECEDOR\n"
             "            OR FO.CGC_MATRIZ = (SELECT MAX(F1.CGC_MATRIZ) FROM TALVO_MAT.FORNECEDOR F1\n"
             "                                  WHERE F1.CGC = :CGC_FORNECEDOR)\n"
             "            OR FO.CGC = (SELECT MAX(F2.CGC_MATRIZ) FROM TALVO_MAT.FORNECEDOR F2 WHERE F2.CGC = :CGC_FORNECEDOR)\n"
             "            OR FO.CGC_MATRIZ = :CGC_FORNECEDOR)\n"
             // the company's group: itself, its head offices and the branches of either
             "   AND (T.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
             "        OR T.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM TALVO_FIS.FILIAL FI\n"
             "                                 WHERE FI.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA)\n"
             "        OR T.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA_FILIAL FROM TALVO_FIS.FILIAL FI\n"
             "                                 WHERE FI.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
             "                                    OR FI.CODIGO_EMPRESA IN (SELECT F3.CODIGO_EMPRESA FROM TALVO_FIS.FILIAL F3\n"
             "                                                              WHERE F3.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA)))\n"
             // not used up
             "   AND ((NOT EXISTS (SELECT 1 FROM TALVO_MAT.VENCIMENTOS_NOTA VN\n"
             "                      WHERE VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
             "         AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL)\n"
             "        OR T.VALOR > ") +
         kUsado +
         ")\n"
         ") X WHERE X.VALOR_ABERTO > 0\n"
         " ORDER BY X.DATA_VENCIMENTO, X.NUMERO_TITULO";
}

}  // namespace

// Field names here must match the aliases of the query behind the grid. At the default width of 88
// the eleven columns take 968 pixels, which fits the 980 of this form's grid.
void ColunasAdiantamento(TDBGrid& grade, int largura) {
  const struct {
    const char *campo, *titulo;
  } colunas[] = {{"CODIGO_EMPRESA", "Empresa"},
                 {"DATA_EMISSAO", "Data Emissão"},
                 {"NUMERO_TITULO", "Número Título"},
                 {"DESCRICAO_ORIGEM", "Origem"},
                 {"DATA_VENCIMENTO", "Vencimento"},
                 {"VALOR", "Valor Título"},
                 {"VALOR_ABERTO", "Valor Aberto"},
                 {"RESSARCIMENTO_ABERTO", "Ressarcimento em Aberto"},
                 {"DATA_BAIXA", "Data Liquidação"},
                 {"CODIGO_FORNECEDOR", "Fornecedor"},
                 {"RAZAO_SOCIAL_FORNECEDOR", "Razão Social"}};
  for (const auto& c : colunas) grade.AddColumn(c.campo, c.titulo, largura);
}

// The query is declared before the data source because ds takes its address on construction;
// members are destroyed in reverse order, so ds goes first and never outlives the query it points
// to.
struct TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::Impl {
  platform::db::TQuery adiantamentos;
  platform::db::TDataSource ds{&adiantamentos};
};

TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::TF_Nota_Entrada_Detalhe_Titulo_Adiantamento(
    TF_Nota_Entrada_Detalhe_Novo& editor)
    : TF_Single_Form(nullptr), d(std::make_unique<Impl>()), m_editor(editor) {
  SetName("F_Nota_Entrada_Detalhe_Titulo_Adiantamento");
  SetCaption("Titulo Adiantamento");
  SetBounds(0, 0, 980, 420);
  // The public pointer is only a shortcut into Impl, which owns the query: callers may use it
  // while the form lives but must not delete it.
  Q_Titulo_Adiantamento = &d->adiantamentos;
  Q_Titulo_Adiantamento->Name = "Q_Titulo_Adiantamento";
  Q_Titulo_Adiantamento->DatabaseName = "Data_Base";
  Q_Titulo_Adiantamento->SQL.SetText(sqlAdiantamentos());
  // Runs after each open, so the two-decimal format with thousands separators is set again on
  // every reload. FindField lets a column that is absent from the SELECT be skipped.
  Q_Titulo_Adiantamento->AfterOpen = [](platform::db::TDataSet& q) {
    for (const char* campo : {"VALOR", "VALOR_ABERTO", "RESSARCIMENTO_ABERTO"})
      if (platform::db::TField* f = q.FindField(campo)) f->DisplayFormat = ",0.00";
  };
  SpeedButton1 = new TSpeedButton(this);
  SpeedButton1->SetName("SpeedButton1");
  SpeedButton1->SetParent(this);
  SpeedButton1->SetBounds(84, 4, 160, 30);
  SpeedButton1->SetCaption("Adiciona no Vencimento");
  SpeedButton1->SetHint("Adiciona no Vencimento");
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  DBGrid1 = new TDBGrid(this);
  DBGrid1->SetName("DBGrid1");
  DBGrid1->SetParent(this);
  DBGrid1->SetBounds(0, 40, 980, 380);
  // Multiple selection is what SpeedButton1Click relies on: it walks the whole query and asks the
  // grid which rows are marked.
  DBGrid1->Options |= dgMultiSelect;
  DBGrid1->ReadOnly = true;
  DBGrid1->SetDataSource(&d->ds);
  ColunasAdiantamento(*DBGrid1);
  DBGrid1->OnTitleClick = [this](TColumn* c) { DBGrid1TitleClick(c); };
}

TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::~TF_Nota_Entrada_Detalhe_Titulo_Adiantamento() {
  // Cleared only when the global still points to this form, so destroying one instance cannot
  // blank the pointer to another.
  if (F_Nota_Entrada_Detalhe_Titulo_Adiantamento == this) F_Nota_Entrada_Detalhe_Titulo_Adiantamento = nullptr;
}

// Needs F_Nota_Entrada_Novo to exist and its Q_Nota_Entrada to be on the wanted invoice, since
// both parameters are read from that record at the moment of the call. Closing first makes the new
// values take effect on Open, and also makes this usable as a refresh.
void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::Abre() {
  platform::db::TQuery& nota = *F_Nota_Entrada_Novo->Q_Nota_Entrada;
  Q_Titulo_Adiantamento->Close();
  Q_Titulo_Adiantamento->ParamByName("CGC_FORNECEDOR").SetValue(nota.FieldByName("CGC_FORNECEDOR").Value());
  Q_Titulo_Adiantamento->ParamByName("CODIGO_EMPRESA").SetValue(nota.FieldByName("CODIGO_EMPRESA").Value());
  Q_Titulo_Adiantamento->Open();
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::DBGrid1TitleClick(TColumn* Column) {
  core::CliqueTituloGrid(DBGrid1, Column);
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento::SpeedButton1Click(TObject*) {
  platform::db::TQuery& q = *Q_Titulo_Adiantamento;
  // 1
  if (DBGrid1->SelectedRows().empty()) {
    MessageDlg("ATENÇÃO: É necessário selecionar o(s) Titulo(s) !", TMsgDlgType::mtError, mbOK);
    if (DBGrid1->CanFocus()) DBGrid1->SetFocus();
    return;
  }
  // 2: row by row, each by itself; the database links each to the invoice
  const Variant nota = F_Nota_Entrada_Novo->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
  // A local guard whose destructor does the refresh, so it happens after the full loop, on the
  // early return for an unsettled title and when an update throws. The selection is cleared before
  // Abre because it refers to rows of the result set about to be closed.
  struct Reabre {
    TF_Nota_Entrada_Detalhe_Titulo_Adiantamento& f;
    ~Reabre() {
      f.DBGrid1->ClearSelection();
      f.Abre();
      f.m_editor.ReabreTitulosPagar();
    }
  } reabre{*this};
  // Moves the query's cursor through all rows, in the order shown, since CurrentRowSelected
  // answers only for the row the cursor is on.
  for (q.First(); !q.Eof(); q.Next()) {
    if (!DBGrid1->CurrentRowSelected()) continue;
    // An empty DATA_BAIXA means the title is not settled. The check comes row by row, not up
    // front: with three rows selected and the second unsettled, the first is already updated, the
    // second is refused and the third is not reached.
    if (q.FieldByName("DATA_BAIXA").IsNull()) {
      MessageDlg("O adiantamento não está liquidado! Efetue a liquidação deste título (" +
                     q.FieldByName("NUMERO_TITULO").AsString() + ") para poder inclui-lo nos Vencimentos desta Nota!",
                 TMsgDlgType::mtError, mbOK);
      return;
    }
    // A separate query does the update, so Q_Titulo_Adiantamento stays open and keeps its position
    // for the loop.
    auto u = core::NovaQuery();
    u->SQL.SetText("UPDATE /*PRG 1766*/ TALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = :nota "
                   "WHERE SEQUENCIAL_TITULO_PAGAR = :titulo");
    u->ParamByName("nota").SetValue(nota);
    u->ParamByName("titulo").SetValue(q.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
    u->ExecSQL();
  }
}

}  // namespace entry_invoice
