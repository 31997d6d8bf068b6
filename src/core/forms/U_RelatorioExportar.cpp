// U_RelatorioExportar.cpp - the export dialog: path, format, save.
#include "core/forms/U_RelatorioExportar.h"

#include "core/forms/C_Print_Form5.h"
#include "core/forms/Montagem.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

// Turns the inherited consult form into an export dialog. FormCreate creates the F_Print_Form5
// that does the writing, and FormDestroy releases it. B_LocalizaClick checks the path and passes
// it on with the report for PDF or the data set for Excel. Q_Registro and ppRelatorio start as
// null, so the caller sets the one its format needs before saving.
TF_RelatorioExportar* F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(TComponent* owner) : TF_Consult_Form5(owner) {
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_RelatorioExportar"));
  SetCaption("Exportar");
  SetBounds(0, 0, 460, 150);
  // The inherited search button becomes the save button, so saving runs through the
  // B_LocalizaClick override.
  B_Localiza->SetCaption("&Salvar");
  B_Localiza->SetHint("Salvar");
  b_detalhe->SetVisible(false);
  b_imprime->SetVisible(false);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetCaption("Caminho");
  Label1->SetParent(this);
  Label1->SetBounds(8, 48, 60, 13);
  caminho = new TEdit(this);
  caminho->SetName("caminho");
  caminho->SetParent(this);
  caminho->SetBounds(8, 64, 400, 21);
  b_arquivo = new TSpeedButton(this);
  b_arquivo->SetName("b_arquivo");
  b_arquivo->SetCaption("...");
  b_arquivo->SetParent(this);
  b_arquivo->SetBounds(412, 64, 24, 21);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName("SaveDialog1");
  SaveDialog1->DefaultExt = "xlsx";
  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetCaption("Formato");
  Label2->SetParent(this);
  Label2->SetBounds(8, 92, 60, 13);
  cxComboFormaExportar = new TComboBox(this);
  cxComboFormaExportar->SetName("cxComboFormaExportar");
  cxComboFormaExportar->SetParent(this);
  cxComboFormaExportar->SetBounds(8, 108, 120, 21);
  cxComboFormaExportar->Style = TComboBoxStyle::csDropDownList;
  // B_LocalizaClick and FormShow use these exact texts, so a renamed format must change there too.
  cxComboFormaExportar->Items().Add("Excel");
  cxComboFormaExportar->Items().Add("PDF");
  b_arquivo->OnClick = [this](TObject* s) { b_arquivoClick(s); };
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
  // Leaves the global alone when it points at another dialog.
  if (F_RelatorioExportar == this) F_RelatorioExportar = nullptr;
}

void TF_RelatorioExportar::FormCreate(TObject* Sender) {
  TF_Consult_Form5::FormCreate(Sender);
  // Fills the global that B_LocalizaClick uses without a null test, so this must run before a
  // save.
  Application->CreateForm(F_Print_Form5);
}

void TF_RelatorioExportar::FormShow(TObject* Sender) {
  TF_Consult_Form5::FormShow(Sender);
  cxComboFormaExportar->SetText("Excel");
}

void TF_RelatorioExportar::FormDestroy(TObject* Sender) {
  TF_Consult_Form5::FormDestroy(Sender);
  // Release puts off the deletion until the form's pending messages are handled.
  if (F_Print_Form5) F_Print_Form5->Release();
}

void TF_RelatorioExportar::b_arquivoClick(TObject*) {
  // Cancelling the dialog keeps the path already typed.
  if (SaveDialog1->Execute()) caminho->SetText(SaveDialog1->FileName);
}

void TF_RelatorioExportar::B_LocalizaClick(TObject* Sender) {
  TF_Consult_Form5::B_LocalizaClick(Sender);
  const std::string arquivo = caminho->Text();
  // Stops before either export, and the dialog stays open for the user to fill in the path.
  if (arquivo.empty()) {
    MessageDlg("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!",
               TMsgDlgType::mtInformation, mbOK);
    caminho->SetFocus();
    return;
  }
  // The PDF path gets its extension here, so "lista" becomes "lista.pdf", while the Excel export
  // gets the path as typed. Any other format text exports nothing.
  if (cxComboFormaExportar->Text() == "PDF") F_Print_Form5->exportar_pdf(ppRelatorio, arquivo + ".pdf");
  else if (cxComboFormaExportar->Text() == "Excel") F_Print_Form5->exportar_excel2(Q_Registro, arquivo);
}

}  // namespace core
