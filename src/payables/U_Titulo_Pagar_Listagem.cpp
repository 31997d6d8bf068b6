// U_Titulo_Pagar_Listagem.cpp - the payable list's listing report
// ("Listagem de Títulos a Pagar", shown in the preview) and its cheque
// request: the titles selected in the grid printed, then marked as asked for
// a cheque, only once they printed, in one unit.
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/Montagem.h"
#include "core/forms/U_Preview.h"
#include "entry_invoice/items/SqlDistribuicao.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Relatorio_p.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <optional>

namespace payables {

using namespace platform::vcl;
using namespace platform::print;
using platform::Variant;
using platform::db::TQuery;
using namespace detalhe;

namespace {

// Lays the list's report out by hand, fills it in at print time, and runs a separate cheque
// request over the selected rows. montaListagem creates the bands and texts and hooks the report's
// BeforePrint; B_PrintClick then writes the filter captions and hands the report to the preview,
// and ppRelatorioBeforePrint adds user, company and totals. These share the labels in ppCaixas and
// ppTotais, so the layout has to be built before the other two run. The cheque request builds a
// report of its own and throws it away.
struct Coluna {
  const char* titulo;
  const char* campo;
  int x, w;
  bool valor;
};

// One row gives a heading, a detail field and, when valor is set, a total, so the three line up.
// The columns end at 674 + 72 = 746, the printable width. Four rows have valor set, and soma[4]
// and the caption loop in ppRelatorioBeforePrint count on four: a fifth amount column needs them
// widened.
constexpr Coluna kColunas[] = {
    {"Emp.", "CODIGO_EMPRESA", 0, 24, false},          {"Chave", "SEQUENCIAL_TITULO_PAGAR", 26, 40, false},
    {"Esp.", "CODIGO_ESPECIE", 68, 28, false},         {"Número", "NUMERO_TITULO", 98, 60, false},
    {"Favorecido", "RAZAO_SOCIAL_FORNECEDOR", 160, 150, false}, {"Emissão", "DATA_EMISSAO", 312, 62, false},
    {"Vencimento", "DATA_VENCIMENTO", 376, 62, false}, {"Vr. Original", "VALOR", 440, 72, true},
    {"Vr. Aberto", "VALOR_ABERTO", 514, 72, true},     {"Vr. Atualizado", "VALOR_ATUALIZADO", 588, 84, true},
    {"Vr.Pago", "VALOR_PAGO", 674, 72, true},
};

using relatorio::Montador;

std::string marca(bool ligado, const char* texto) { return std::string(ligado ? "[X] " : "[ ] ") + texto; }

}  // namespace

void TF_Titulo_Pagar::montaListagem() {
  B_Print->SetEnabled(true);
  b_solicitacao = core::forms::NovoBotao(*this, *ToolBar1, "b_solicitacao", "Solicitação de C&heque",
                                         "Solicitação de cheque dos títulos selecionados", 130);
  b_solicitacao->SetVisible(false);  // nothing shows it
  b_solicitacao->OnClick = [this](TObject* s) { b_solicitacaoClick(s); };
  B_Recibo = core::forms::NovoBotao(*this, *ToolBar1, "B_Recibo", "&Recibo", "Imprime o recibo de pagamento", 70);
  B_Recibo->SetVisible(false);  // the show sets it by RECIBO_TITULO_PAGAR
  B_Recibo->OnClick = [this](TObject* s) { B_ReciboClick(s); };

  ppRelatorio = relatorio::Novo(this, "ppRelatorio", "Listagem de Títulos a Pagar", DS_TituloPagar);
  ppRelatorio->BeforePrint = [this](TObject*) { ppRelatorioBeforePrint(); };
  auto* cabecalho = new TppHeaderBand(this);
  auto* detalhe = new TppDetailBand(this);
  auto* resumo = new TppSummaryBand(this);
  auto* rodape = new TppFooterBand(this);
  // The headings sit at 94 and are 16 high, so the header must reach at least 110; a detail band
  // of 16 is one text high and leaves no gap between rows.
  cabecalho->Height = 112;
  detalhe->Height = 16;
  resumo->Height = 24;
  rodape->Height = 22;
  for (TReportBand* b : std::initializer_list<TReportBand*>{cabecalho, detalhe, resumo, rodape}) b->SetReport(ppRelatorio);
  Montador m{this};
  ppImage1 = new TppImage(this);
  ppImage1->SetName("ppImage1");
  ppImage1->SetBand(cabecalho);
  ppImage1->Width = 150;
  ppImage1->Height = 50;
  auto* titulo = m.rotulo(cabecalho, "Listagem de Títulos a Pagar", 300, 0, 446);
  titulo->Alignment = TAlignment::taRightJustify;
  titulo->Font.Size = 11;
  titulo->Font.Style = fsBold;
  m.rotulo(cabecalho, "Empresa:", 0, 56, 60)->Font.Style = fsItalic;
  ppEmpresa = m.rotulo(cabecalho, "", 64, 56, 400);
  int x = 0;
  // Placed empty, 114 apart; B_PrintClick writes the captions by the same index.
  for (TppLabel*& c : ppCaixas) {
    c = m.rotulo(cabecalho, "", x, 74, 110);
    x += 114;
  }
  for (const Coluna& c : kColunas) {
    TppLabel* t = m.rotulo(cabecalho, c.titulo, c.x, 94, c.w);
    t->Font.Size = 7;
    if (c.valor) t->Alignment = TAlignment::taRightJustify;
    TppDBText* v = m.campo(detalhe, nullptr, c.campo, c.x, 0, c.w);
    v->Font.Size = 7;
    if (c.valor) {
      v->Alignment = TAlignment::taRightJustify;
      v->DisplayFormat = "##,##0.00";
    }
  }
  m.rotulo(resumo, "Total", 392, 4, 60)->Font.Style = fsBold;
  int i = 0;
  // i advances only on amount columns: Vr. Original takes slot 0, Vr. Aberto 1, Vr. Atualizado 2
  // and Vr.Pago 3. ppRelatorioBeforePrint walks the table the same way, so each sum lands under
  // its own column.
  for (const Coluna& c : kColunas)
    if (c.valor) {
      ppTotais[i] = m.rotulo(resumo, "", c.x, 4, c.w);
      ppTotais[i++]->Alignment = TAlignment::taRightJustify;
    }
  auto* linha = new TppLine(this);
  linha->SetBand(rodape);
  linha->Width = 746;
  linha->Height = 2;
  m.rotulo(rodape, "TALVO - Sistemas Corporativos", 0, 6, 200);
  m.rotulo(rodape, "Emissão:", 210, 6, 50);
  auto* emissao = new TppSystemVariable(this);
  emissao->Data = vtPrintDateTime;
  emissao->DisplayFormat = "dd/mm/yyyy h:nn:ss";  // the report's dates are day first
  m.poe(emissao, rodape, 262, 6, 130);
  ppUsuario = m.rotulo(rodape, "", 400, 6, 220);
  auto* pagina = new TppSystemVariable(this);
  pagina->Data = vtPageNo;
  pagina->Alignment = TAlignment::taRightJustify;
  m.poe(pagina, rodape, 640, 6, 106);
}

void TF_Titulo_Pagar::ppRelatorioBeforePrint() {
  relatorio::Logotipo(ppImage1);
  ppUsuario->Caption = "Usuário: " + core::BuscaUsuarioBanco();
  // With no company chosen the index is -1; it is turned away before the cast to an unsigned type,
  // and the label is left blank.
  const int i = Combo_Empresa->ItemIndex();
  ppEmpresa->Caption = i >= 0 && static_cast<std::size_t>(i) < Combo_Empresa->Items().Count() ? Combo_Empresa->Items()[i] : "";
  // the totals of the listed titles
  TQuery& q = *Q_TituloPagar;
  double soma[4] = {};
  // Rows are read by number, from 1 to RecordCount, without stepping the query. Amounts of 100 and
  // 250.50 in VALOR bring soma[0] to 350.50; an empty list skips the loop and prints zeros.
  for (int r = 1; r <= q.RecordCount(); ++r) {
    int k = 0;
    for (const Coluna& c : kColunas)
      if (c.valor) soma[k++] += valorDe(q.RowValue(r, c.campo));
  }
  for (int k = 0; k < 4; ++k) ppTotais[k]->Caption = platform::FormatFloat("##,##0.00", soma[k]);
}

void TF_Titulo_Pagar::B_PrintClick(TObject* Sender) {
  const TCheckBox* const caixas[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
  const char* const textos[] = {"Abertos", "Liquidados", "Vencidos", "PagFor"};
  for (int k = 0; k < 4; ++k) ppCaixas[k]->Caption = marca(caixas[k]->Checked(), textos[k]);
  // A call with another sender stops here, with the captions renewed and no preview opened.
  if (Sender != B_Print) return;
  ppRelatorio->DeviceType = "Screen";
  auto* preview = Create<core::TF_Preview>(this);
  // Frees the preview when the method is left, also by an exception from Execute; otherwise each
  // one would stay with the form until it closes.
  platform::UndoGuard libera([preview] { preview->Free(); });
  preview->Execute(ppRelatorio);
}

// ---- the cheque request ------------------------------------------------------------------------------

void TF_Titulo_Pagar::b_solicitacaoClick(TObject*) {
  TQuery& q = *Q_TituloPagar;
  if (!q.Active() || q.IsEmpty()) return;
  TPrintDialog dialogo;
  if (!dialogo.Execute()) return;
  // the keys of the rows selected in the grid (program's numbers only reach the text)
  std::string chaves;
  {
    // Visiting the selected rows moves the list's own cursor, so the controls are held still
    // meanwhile. The guard undoes it on an exception too, and leaves the list on its first row,
    // not on the one that was current.
    q.DisableControls();
    platform::UndoGuard volta([&q] {
      q.First();
      q.EnableControls();
    });
    for (const platform::db::TBookmark& b : DBGrid1->SelectedRows()) {
      q.GotoBookmark(b);
      chaves += (chaves.empty() ? "" : ",") +
                entry_invoice::distribuicao::Literal(valorDe(q.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value()));
    }
  }
  // Nothing selected would give IN (), which Oracle rejects.
  if (chaves.empty()) return;
  {
    TQuery relatorio;
    relatorio.Name = "Q_Relatorio";
    relatorio.DatabaseName = "Data_Base";
    // VALOR_MORA is the daily charge times the whole days past due: 2.50 a day and four days late
    // give 10.00. GREATEST holds it at 0 for a title not yet due, whose day count is negative.
    relatorio.SQL.SetText(
        "SELECT /*PRG #4043*/ V_TITULO_PAGAR.*,\n"
        "       NVL(MORA_DIARIA, 0) * GREATEST(TRUNC(SYSDATE) - TRUNC(DATA_VENCIMENTO), 0) VALOR_MORA,\n"
        "       NVL(VALOR, 0) * NVL(DESCONTO, 0) / 100 VALOR_DESCONTO\n"
        "  FROM TALVO_FIN.V_TITULO_PAGAR\n"
        " WHERE (SEQUENCIAL_TITULO_PAGAR IN (" + chaves + "))\n"
        " ORDER BY SEQUENCIAL_TITULO_PAGAR");
    relatorio.Open();
    platform::db::TDataSource fonte(&relatorio);
    // Declared after the query and its source, so it is destroyed first and takes the report with
    // it while both still exist.
    TComponent dono;
    TppReport* r = relatorio::Novo(&dono, "ppSolicitacaoCheque", "Solicitação de Cheque", &fonte);
    auto* cabecalho = new TppHeaderBand(&dono);
    auto* detalhe = new TppDetailBand(&dono);
    cabecalho->Height = 40;
    detalhe->Height = 16;
    cabecalho->SetReport(r);
    detalhe->SetReport(r);
    Montador m{&dono};
    m.rotulo(cabecalho, "Solicitação de Cheque", 0, 0, 746)->Font.Style = fsBold;
    struct {
      const char* titulo;
      const char* campo;
      int x, w;
    } const colunas[] = {{"Chave", "SEQUENCIAL_TITULO_PAGAR", 0, 60}, {"Número", "NUMERO_TITULO", 62, 90},
                         {"Vencimento", "DATA_VENCIMENTO", 154, 70},   {"Valor", "VALOR", 226, 90},
                         {"Mora", "VALOR_MORA", 318, 80},              {"Desconto", "VALOR_DESCONTO", 400, 80},
                         {"Finalidade", "FINALIDADE_CHEQUE", 482, 264}};
    for (const auto& c : colunas) {
      m.rotulo(cabecalho, c.titulo, c.x, 22, c.w)->Font.Style = fsBold;
      TppDBText* v = m.campo(detalhe, nullptr, c.campo, c.x, 0, c.w);
      if (std::string(c.campo) == "VALOR" || std::string(c.campo).rfind("VALOR_", 0) == 0) {
        v->Alignment = TAlignment::taRightJustify;
        v->DisplayFormat = "##,##0.00";
      }
    }
    r->DeviceType = "Printer";
    // The printer dialog was already accepted above, so the report must not ask again.
    r->ShowPrintDialog = false;
    r->Copies = dialogo.Copies;
    r->Print();  // a failure leaves every title as it was
  }
  // Opened after the report's block has ended, so no transaction is held while printing. Commit is
  // the last step and is not reached if the update throws.
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  auto u = core::NovaQuery();
  // The record's own insert and update leave PEDIDO_CHEQUE alone, so it is set here. A title
  // already marked just gets 1 again.
  u->SQL.SetText("UPDATE /*PRG #4043*/ TALVO_FIN.TITULO_PAGAR \n   SET PEDIDO_CHEQUE = 1 \n WHERE SEQUENCIAL_TITULO_PAGAR IN (" +
                 chaves + ")");
  u->ExecSQL();
  tx.Commit();
}

}  // namespace payables
