// U_ProcessarContabilizacaoInconsistencia.cpp - the inconsistency list: its
// query, grid, footer count and the company and period of the report.
#include "core/forms/U_ProcessarContabilizacaoInconsistencia.h"

#include "core/RotinasBanco.h"
#include "core/forms/Montagem.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace core {

using namespace platform::vcl;

// Lists the recorded inconsistencies in a read-only grid and prints the same rows. The constructor
// builds the query, the grid and, through montaRelatorio, the report; grid and report both read
// DS_Inconsistencia, so they share one data set and its order. FormCreate prepares the company and
// period texts, and RelatorioBeforePrint copies them into the header when a print starts.
// B_ImprimeClick sends the report to the printer.
TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(TComponent* owner)
    : TF_Single_Form5(owner),
      Q_Inconsistencia(NovaQuery()),
      DS_Inconsistencia(std::make_unique<platform::db::TDataSource>()) {
  SetName("F_ProcessarContabilizacaoInconsistencia");
  SetCaption("Inconsistências Contábeis");
  SetBounds(0, 0, 760, 420);
  Q_Inconsistencia->Name = "Q_Inconsistencia";
  // DESCRICAO is the short text for the grid, while I.* still brings the whole DESCRICAO_ERRO for
  // the report's memo. A text of 400 characters shows its first 250 in the grid.
  Q_Inconsistencia->SQL.Add("SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO");
  Q_Inconsistencia->SQL.Add("  FROM TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO I");
  Q_Inconsistencia->SQL.Add(" ORDER BY I.DATA, I.ESPECIE");
  DS_Inconsistencia->Name = "DS_Inconsistencia";
  // The grid view and the report's pipeline are both attached to this source, so a change to the
  // query reaches both.
  DS_Inconsistencia->SetDataSet(Q_Inconsistencia.get());

  B_Imprime = forms::NovoBotao(*this, *ToolBar1, "B_Imprime", "&Imprime", "Imprimir o relatório");
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };

  cxGrid1 = new TcxGrid(this);
  cxGrid1->SetName("cxGrid1");
  cxGrid1->SetBounds(0, 37, 760, 383);
  cxGrid1->SetParent(this);
  cxGrid1DBTableView1 = new TcxGridDBTableView(this);
  cxGrid1DBTableView1->SetName("cxGrid1DBTableView1");
  cxGrid1DBTableView1->DataController.DataSource = DS_Inconsistencia.get();
  cxGrid1DBTableView1->OptionsView.Footer = true;
  cxGrid1DBTableView1->OptionsView.GroupByBox = false;
  // Editing, inserting and deleting are off, so the grid can't change the recorded rows.
  cxGrid1DBTableView1->OptionsData.Editing = false;
  cxGrid1DBTableView1->OptionsData.Inserting = false;
  cxGrid1DBTableView1->OptionsData.Deleting = false;
  struct Coluna {
    const char* campo;
    const char* titulo;
    int largura;
  };
  // The widths add up to 740 of the grid's 760 pixels. The field names must match columns of the
  // query above.
  const Coluna colunas[] = {{"CODIGO_EMPRESA", "Empresa", 60}, {"DATA", "Data", 80},
                            {"CHAVE", "Chave", 120},          {"ESPECIE", "Espécie", 60},
                            {"DOCUMENTO", "Documento", 90},   {"DESCRICAO", "Descrição", 330}};
  for (const Coluna& c : colunas) {
    TcxGridDBColumn* col = cxGrid1DBTableView1->CreateColumn();
    // The field name makes the component name unique within the form, as in
    // "cxGrid1DBTableView1DATA".
    col->SetName(std::string("cxGrid1DBTableView1") + c.campo);
    col->Caption = c.titulo;
    col->DataBinding.FieldName = c.campo;
    col->Width = c.largura;
    col->Options.Editing = false;
  }
  // Must follow the loop: Columns(0) is the CODIGO_EMPRESA column created first there. The count
  // appears under it in the footer.
  cxGrid1DBTableView1->FooterSummaryItems.push_back(
      {cxGrid1DBTableView1->Columns(0), "CODIGO_EMPRESA", TcxSummaryKind::skCount, "Total:,0"});
  cxGrid1->AddLevel(cxGrid1DBTableView1);
  // Needs DS_Inconsistencia, which the report's pipeline takes as its source.
  montaRelatorio();
}

// The report, in design pixels on A4 with 6.35 mm margins (745 pixels wide):
//
//   header (84)  title centred, bold 12             0
//                "Empresa:" pplbEmpresa             24
//                "Período:" pplbPeriodo             40
//                the six column titles, bold        62, a line under them at 80
//   detail (16)  CODIGO_EMPRESA 0, DATA 55, CHAVE 130, ESPECIE 265,
//                DOCUMENTO 320, DESCRICAO_ERRO 405 (340 wide, stretching)
//   footer (22)  a line at 0; the system at 0, "Emissão:" and the date at
//                470, "Pag.:" and the page number at 640, all at 6
void TF_ProcessarContabilizacaoInconsistencia::montaRelatorio() {
  using namespace platform::print;
  Relatorio = new TppReport(this);
  Relatorio->SetName("Relatorio");
  Relatorio->Title = "Relação Inconsistências Contabilização";
  Relatorio->Page = TPageSetup{};
  // A4 is 210 mm wide, so two margins of 6.35 leave 197.3 mm, about 745 pixels at 96 per inch.
  // Changing a side margin means changing the widths below.
  Relatorio->Page.TopMargin = Relatorio->Page.LeftMargin = Relatorio->Page.RightMargin = 6.35;
  Relatorio->Page.BottomMargin = 19.05;
  // The starting device; B_ImprimeClick changes it to the printer.
  Relatorio->DeviceType = "Screen";
  Q_Relatorio = new TppDBPipeline(this);
  Q_Relatorio->SetName("Q_Relatorio");
  Q_Relatorio->DataSource = DS_Inconsistencia.get();
  Relatorio->DataPipeline = Q_Relatorio;
  Relatorio->BeforePrint = [this](TObject* s) { RelatorioBeforePrint(s); };

  ppHeaderBand1 = new TppHeaderBand(this);
  ppDetailBand1 = new TppDetailBand(this);
  ppFooterBand1 = new TppFooterBand(this);
  ppHeaderBand1->Height = 84;
  ppDetailBand1->Height = 16;
  ppFooterBand1->Height = 22;
  for (TReportBand* b : std::initializer_list<TReportBand*>{ppHeaderBand1, ppDetailBand1, ppFooterBand1})
    b->SetReport(Relatorio);
  // Places a text element in a band with the common height of 16 and returns it, so a caller can
  // set the next property in the same expression.
  const auto texto = [this](TReportText* t, TReportBand* band, int left, int top, int width) {
    t->SetBand(band);
    t->Left = left;
    t->Top = top;
    t->Width = width;
    t->Height = 16;
    return t;
  };
  // The cast back to TppLabel holds because texto returns the very object created here.
  const auto rotulo = [&](TReportBand* band, const char* caption, int left, int top, int width) {
    auto* l = new TppLabel(this);
    l->Caption = caption;
    return static_cast<TppLabel*>(texto(l, band, left, top, width));
  };
  TppLabel* titulo = rotulo(ppHeaderBand1, "Relação Inconsistências Contabilização", 0, 0, 745);
  titulo->AlignToBand = true;
  titulo->Alignment = TAlignment::taCenter;
  titulo->Font.Size = 12;
  titulo->Font.Style = fsBold;
  rotulo(ppHeaderBand1, "Empresa:", 0, 24, 56);
  // Empty until RelatorioBeforePrint fills it, and pplbPeriodo likewise.
  pplbEmpresa = rotulo(ppHeaderBand1, "", 60, 24, 500);
  pplbEmpresa->SetName("pplbEmpresa");
  rotulo(ppHeaderBand1, "Período:", 0, 40, 56);
  pplbPeriodo = rotulo(ppHeaderBand1, "", 60, 40, 300);
  pplbPeriodo->SetName("pplbPeriodo");
  struct Coluna {
    const char* titulo;
    const char* campo;
    int left, width;
  };
  // Each column ends 5 pixels before the next begins: 0 + 50 leaves 5 before 55, and 320 + 80
  // leaves 5 before 405. The last ends at 405 + 340 = 745, the full width.
  const Coluna colunas[] = {{"Empresa", "CODIGO_EMPRESA", 0, 50}, {"Data", "DATA", 55, 70},
                            {"Chave", "CHAVE", 130, 130},        {"Espécie", "ESPECIE", 265, 50},
                            {"Documento", "DOCUMENTO", 320, 80}, {"Descrição", "DESCRICAO_ERRO", 405, 340}};
  for (const Coluna& c : colunas) {
    // The title and the value take left and width from the same entry, so they stay aligned when a
    // column is moved.
    rotulo(ppHeaderBand1, c.titulo, c.left, 62, c.width)->Font.Style = fsBold;
    // The error text can need several lines, so it gets a memo, kept in ppDBMemo1 for the settings
    // after the loop; the other fields get a plain text element. string_view makes this compare
    // characters, not pointers.
    TReportText* t = std::string_view(c.campo) == "DESCRICAO_ERRO"
                         ? static_cast<TReportText*>(ppDBMemo1 = new TppDBMemo(this))
                         : new TppDBText(this);
    texto(t, ppDetailBand1, c.left, 0, c.width)->DataField = c.campo;
  }
  ppDBMemo1->SetName("ppDBMemo1");
  // A long text makes its row grow past the band's height of 16 instead of being cut.
  ppDBMemo1->Stretch = true;
  auto* linha = new TppLine(this);
  linha->SetBand(ppHeaderBand1);
  // The titles end at 62 + 16 = 78, so the line falls just below them and inside the band's 84.
  linha->Top = 80;
  linha->Width = 745;
  linha->Height = 2;
  auto* rodape = new TppLine(this);
  rodape->SetBand(ppFooterBand1);
  rodape->Width = 745;
  rodape->Height = 2;
  rotulo(ppFooterBand1, "Talvo - Sistemas Corporativos - RB", 0, 6, 300);
  rotulo(ppFooterBand1, "Emissão:", 470, 6, 56);
  auto* data = new TppSystemVariable(this);
  texto(data, ppFooterBand1, 528, 6, 100);
  data->Data = vtPrintDate;
  rotulo(ppFooterBand1, "Pag.:", 640, 6, 40);
  auto* pagina = new TppSystemVariable(this);
  // Starts where the "Pag.:" label ends, 640 + 40, and reaches 745; right alignment keeps the
  // number at the page edge.
  texto(pagina, ppFooterBand1, 680, 6, 65);
  pagina->Data = vtPageNo;
  pagina->Alignment = TAlignment::taRightJustify;
}

// Defined here because the unique_ptr members need the complete TQuery and TDataSource to delete
// them, and the header only declares those types.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  sEmpresaContabil = BuscaNomeEmpresa(BuscaEmpresaAtual().AsFloat());
  // Read once, so both ends of the period are the same day even if midnight passes meanwhile.
  const std::string hoje = platform::DateToStr(BuscaDataServidor());
  sPeriodoContabil = hoje + " a " + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(TObject*) {
  // Must come before Print, as montaRelatorio set the device to "Screen". It stays "Printer"
  // afterwards.
  Relatorio->DeviceType = "Printer";
  Relatorio->Print();
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(TObject*) {
  // Copied at print time, so a value given to either string after FormCreate still reaches the
  // header.
  pplbEmpresa->Caption = sEmpresaContabil;
  pplbPeriodo->Caption = sPeriodoContabil;
}

}  // namespace core
