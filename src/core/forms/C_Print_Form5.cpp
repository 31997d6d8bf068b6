// C_Print_Form5.cpp - TF_Print_Form5: toolbar, wrapped report buttons,
// preview, spreadsheet and PDF exports.
//
// Spreadsheets go through TPlanilha (core/Planilha.h): written beside the
// target and renamed over it once complete, so a failure leaves the old
// file (or none), never half a workbook. Rows are read in place: the query
// does not move.
#include "core/forms/C_Print_Form5.h"

#include "core/Planilha.h"
#include "core/forms/RelatorioComum.h"
#include "core/forms/U_Preview.h"
#include "core/forms/U_RelatorioExportar.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/os/Shell.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace core {

using namespace platform::vcl;
using platform::db::TDataSet;
using platform::db::TField;
using platform::db::TFieldType;

// Serves report windows with a preview, two spreadsheet exports and a PDF export. Both spreadsheet
// routines walk the dataset through cadaLinha and write cells to a TPlanilha, but exportar_excel
// judges each value by its text and exportar_excel2 by the field's type. Preview and
// exportar_relatorio each create a window, run it and release it even when it throws.
TF_Print_Form5* F_Print_Form5 = nullptr;

namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so column widths follow what
// is seen: "ação" has 6 bytes and counts as 4.
int caracteres(std::string_view s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool existe(const std::string& caminho) {
  // With an error code the check does not throw on a file system error; a path that cannot be
  // examined counts as absent.
  std::error_code ec;
  return std::filesystem::exists(caminho, ec);
}

/// The spreadsheet program's width of a column nobody widened.
constexpr double kLarguraPadrao = 8.43;

// A new file raises no question; for an existing one, any answer but Yes keeps it.
bool sobrescreve(const std::string& caminho) {
  return !existe(caminho) ||
         MessageDlg("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?",
                    TMsgDlgType::mtWarning, mbYesNo) == mrYes;
}

void exportado() { MessageDlg("Relatório exportado com sucesso", TMsgDlgType::mtInformation, mbOK); }

/// Calls visit(row) for rows 1.. of the dataset, read in place.
template <class F>
void cadaLinha(TDataSet& ds, F visit) {
  // A closed dataset gives no visits.
  if (!ds.Active()) return;
  const int n = ds.RecordCount();
  for (int r = 1; r <= n; ++r) {
    // While linha lives, field reads on ds come from row r. It ends with each pass, so visit must
    // take its values before returning.
    platform::db::TRowReader linha(ds, r);
    visit(r);
  }
}

}  // namespace

TF_Print_Form5::TF_Print_Form5(TComponent* owner) : TForm(owner) {
  // The generated name lets several report windows share one owner without a name clash.
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_Print_Form5"));
  forms::MontaRelatorio(*this, "Exibir o relatório em vídeo", "Imprimir o relatório");
  B_Exportar = forms::NovoBotao(*this, *ToolBar1, "B_Exportar", "E&xportar", "Exportar");
  // This button and B_Envia start hidden; a form that offers them must show them.
  B_Exportar->SetVisible(false);
  B_Envia = forms::NovoBotao(*this, *ToolBar1, "B_Envia", "&Envia", "Enviar E-mail");
  B_Envia->SetVisible(false);
  B_Sair = forms::NovoBotao(*this, *ToolBar1, "B_Sair", "&Sair", "Fechar a janela");
  PrintDialog1 = new TPrintDialog(this);
  PrintDialog1->SetName("PrintDialog1");
  forms::LigaRelatorio(*this);
}

TF_Print_Form5::~TF_Print_Form5() {
  // Another instance may hold the global, so it is cleared only when it points to this one.
  if (F_Print_Form5 == this) F_Print_Form5 = nullptr;
}

void TF_Print_Form5::FormCreate(TObject*) {
  forms::EmbrulhaBotoes(*this, *B_Visualiza, *B_Imprime, EventoVisualizaFilho, EventoImprimeFilho,
                        BotaoClicado);
}

void TF_Print_Form5::FormShow(TObject*) {}

void TF_Print_Form5::FormKeyPress(TObject*, char& Key) {
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna, forms::EnterNoMemo::FicaNoMemo);
}

void TF_Print_Form5::B_SairClick(TObject*) { Close(); }
void TF_Print_Form5::ToolButton6Click(TObject*) { Close(); }
void TF_Print_Form5::B_ConfiguraClick(TObject*) { PrintDialog1->Execute(); }
void TF_Print_Form5::B_VisualizaClick(TObject*) {}
void TF_Print_Form5::B_ImprimeClick(TObject*) {}

void TF_Print_Form5::Preview(TObject*, platform::print::TppReport* Report) {
  Application->CreateForm(F_Preview);
  // The local copy keeps the release on this window even if the global changes while the preview
  // runs.
  TF_Preview* janela = F_Preview;
  try {
    janela->Execute(Report);
  } catch (...) {
    janela->Release();
    throw;
  }
  janela->Release();
}

void TF_Print_Form5::exportar_excel(TDataSet* Q_Registro, const std::string& arquivo,
                                    int NumeroTotalColunas) {
  // A null dataset or a refused overwrite ends quietly, before anything is created.
  if (!Q_Registro || !sobrescreve(arquivo)) return;
  auto p = TPlanilha::Cria(FormatoPlanilha::Xlsx, arquivo, "Plan1");
  const int campos = Q_Registro->FieldCount();
  // Zero, negative or too large means all fields: with 10 fields, 0 and 12 both give 10, while 4
  // gives 4.
  const int colunas = NumeroTotalColunas <= 0 || NumeroTotalColunas > campos ? campos : NumeroTotalColunas;
  std::vector<double> larguras(std::size_t(colunas), kLarguraPadrao);
  {
    // The block restores the cursor before the success message opens.
    TCursorGuard espera(crSQLWait);
    cadaLinha(*Q_Registro, [&](int j) {
      // An empty dataset therefore yields a sheet without captions, unlike exportar_excel2.
      if (j == 1)  // the header comes with the first row
        for (int i = 0; i < colunas; ++i) {
          const std::string& nome = Q_Registro->Fields(i).Caption();
          double& largura = larguras[std::size_t(i)];
          // A 12-character caption widens 8.43 to 15; one of 8 characters leaves it alone.
          if (largura < caracteres(nome)) largura = caracteres(nome) + 3;
          p->Texto(0, i, nome);
        }
      for (int i = 0; i < colunas; ++i) {
        TField& f = Q_Registro->Fields(i);
        double& largura = larguras[std::size_t(i)];
        const std::string texto = f.AsString();
        // Columns only grow: at width 15, a 20-character value gives 25, and a later one of 23
        // changes nothing.
        if (!f.IsNull() && largura < caracteres(texto)) largura = caracteres(texto) + 5;
        // Whatever reads as a number is one, then whatever reads as a date.
        double numero = 0;
        platform::TDateTime data = 0;
        if (platform::TryStrToFloat(texto, numero)) p->Numero(j, i, numero, "");
        else if (platform::TryStrToDateTime(texto, data)) p->DataHora(j, i, data);
        else p->Texto(j, i, texto);
      }
    });
  }
  // Final widths are known only after the last row.
  for (int i = 0; i < colunas; ++i) p->Largura(i, larguras[std::size_t(i)]);
  // The target file is replaced only here, so an exception earlier also skips the success message.
  p->Fecha();
  exportado();
}

void TF_Print_Form5::exportar_excel2(TDataSet* Q_Registro, const std::string& arquivo) {
  // Failures of the platform::Exception family end in the error dialog; others reach the caller.
  try {
    if (!Q_Registro) throw EPlanilhaError("Nenhum dado para exportar.");
    auto p = TPlanilha::Cria(FormatoPlanilha::Xlsx, arquivo, "Relatório");
    p->AcrescentaAba("Plan2");
    // Captions are written before the rows, so they appear even when there are none.
    for (int i = 0; i < Q_Registro->FieldCount(); ++i) p->Texto(0, i, Q_Registro->Fields(i).Caption());
    cadaLinha(*Q_Registro, [&](int linha) {
      for (int i = 0; i < Q_Registro->FieldCount(); ++i) {
        TField& f = Q_Registro->Fields(i);
        // Leaves the cell empty instead of writing a converted null as a value.
        if (f.IsNull()) continue;
        switch (f.DataType()) {
          case TFieldType::ftFloat:
          case TFieldType::ftCurrency:
          case TFieldType::ftBCD: p->Numero(linha, i, f.AsFloat(), ""); break;
          case TFieldType::ftSmallint:
          case TFieldType::ftInteger:
          // A double holds whole numbers exactly up to 2^53; 9007199254740993 would be stored as
          // 9007199254740992.
          case TFieldType::ftLargeint: p->Numero(linha, i, double(f.AsLargeInt()), ""); break;
          case TFieldType::ftDate:
          case TFieldType::ftTime:
          case TFieldType::ftDateTime: p->DataHora(linha, i, f.AsDateTime()); break;
          case TFieldType::ftUnknown:
          case TFieldType::ftString:
          case TFieldType::ftBoolean:
          case TFieldType::ftMemo:
          case TFieldType::ftBlob: p->Texto(linha, i, f.DisplayText()); break;
        }
      }
    });
    // Closing inside the try makes a failed completion count as a failed export.
    p->Fecha();
  } catch (const platform::Exception&) {
    MessageDlg("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.",
               TMsgDlgType::mtInformation, mbOK);
    // Without this return the completion question would follow the error.
    return;
  }
  if (Application->MessageBox("Exportação concluída! \r\nDeseja visualizar a planilha?",
                              ".:: Processo Concluído ::.", MB_ICONQUESTION | MB_YESNO) == IDYES)
    AbrePlanilha(arquivo);
}

void TF_Print_Form5::AbrePlanilha(const std::string& arquivo) {
  try {
    // The workbook is already saved, so a shell failure only brings a warning.
    platform::os::Shell().Open(arquivo);
    return;
  } catch (const platform::os::EShellError&) {
    // the warning below
  }
  Application->MessageBox(
      "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes "
      "softwares estão instalado!",
      ".:: Advertência ::.", MB_ICONWARNING);
}

void TF_Print_Form5::exportar_pdf(platform::print::TppReport* relatorio, const std::string& arquivo) {
  // A missing report throws here, while exportar_excel returns quietly on a missing dataset.
  if (!relatorio) throw platform::print::EPrintError("Nenhum relatório para exportar.");
  if (!sobrescreve(arquivo)) return;
  // These settings must precede Print and stay on the caller's report afterwards; nothing here
  // restores them.
  relatorio->DeviceType = "PDFFile";
  relatorio->TextFileName = arquivo;
  relatorio->ShowPrintDialog = false;
  relatorio->Print();
  exportado();
}

void TF_Print_Form5::exportar_relatorio(TDataSet* Q_Registro, platform::print::TppReport* relatorio,
                                        int NumeroTotalColunas) {
  Application->CreateForm(F_RelatorioExportar);
  TF_RelatorioExportar* dialogo = F_RelatorioExportar;
  // The dialog gets its inputs before ShowModal. It works on the caller's dataset and report,
  // which must outlive the modal run.
  dialogo->Q_Registro = Q_Registro;
  dialogo->ppRelatorio = relatorio;
  dialogo->NumeroTotalColunas = NumeroTotalColunas;
  try {
    dialogo->ShowModal();
  } catch (...) {
    dialogo->Release();
    throw;
  }
  dialogo->Release();
}

}  // namespace core
