// U_LayoutNotaFiscalDetalhe.cpp - the layout editor and its designer.
#include "edoc/printing/U_LayoutNotaFiscalDetalhe.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "edoc/printing/U_LayoutNotaFiscal.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/print/Modelo.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace edoc {

using namespace platform::vcl;
using platform::db::TDataSet;
using platform::db::TQuery;

namespace {

// Edits one layout row and, through a modal designer, its template text. The fields work on the
// list's table; the open button saves a pending edit first, then DesignReport loads the stored
// text into m_layout and hands it to the designer. Saving comes back through a callback to
// gravarLayout, which test-loads the text before writing it. RB_Designer is set only while
// DesignReport runs, and DesignerClose relies on it. The message below serves both the check
// before posting and the one on the button.
constexpr const char* kSemDescricao = "É necessário preencher o campo Descrição! Por favor, verifique!";

}  // namespace

TF_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe(TF_LayoutNotaFiscal& lista) : TF_DetailGrid5(&lista) {
  SetName("F_LayoutNotaFiscalDetalhe");
  SetCaption("Detalhes Layout Nota Fiscal");
  SetBounds(0, 0, 460, 200);
  platform::db::TDataSource* ds = lista.DS_MainTable.get();
  LabelCodigo = core::CriaControle<TLabel>(this, this, "LabelCodigo", 8, 44, 60, 16);
  LabelCodigo->SetCaption("Código");
  DBTextCodigo = core::CriaCampo<TDBText>(this, this, "DBTextCodigo", ds, "ID_LAYOUT_NOTA_FISCAL", 8, 62, 80, 21);
  LabelDescricao = core::CriaControle<TLabel>(this, this, "LabelDescricao", 100, 44, 80, 16);
  LabelDescricao->SetCaption("Descrição");
  DBEditDescricao = core::CriaCampo<TDBEdit>(this, this, "DBEditDescricao", ds, "DESCRICAO", 100, 62, 340, 21);
  DBEditDescricao->SetCharCase(TEditCharCase::ecUpperCase);
  DBEditDescricao->MaxLength = 40;
  DBEditDescricao->SetHint("Descrição");
  GroupBoxLayout = core::CriaControle<TGroupBox>(this, this, "GroupBoxLayout", 8, 92, 432, 64);
  GroupBoxLayout->SetCaption("Layout");
  B_AbrirArquivo = core::CriaControle<TButton>(this, GroupBoxLayout, "B_AbrirArquivo", 12, 24, 120, 26);
  B_AbrirArquivo->SetCaption("A&brir Arquivo");
  B_AbrirArquivo->OnClick = [this](TObject* s) { B_AbrirArquivoClick(s); };
  FirstTabField = DBEditDescricao;

  Q_NotaFiscal = core::NovaQuery();
  Q_NotaFiscal->Name = "Q_NotaFiscal";
  Q_ItemNota = core::NovaQuery();
  Q_ItemNota->Name = "Q_ItemNota";
  // This query gets its SQL once, here; AtualizaQuerysReport sets the text of the other two.
  Q_Imprime_Comprovante_Retencao = core::NovaQuery("Q_Imprime_Comprovante_Retencao", kSqlComprovanteRetencao);
  AtualizaQuerysReport();
  ppQ_Reports = core::NovaQuery();
  ppQ_Reports->Name = "ppQ_Reports";
  // The row is looked up by description, so the description has to be saved before LoadReport can
  // find it.
  ppQ_Reports->SQL.SetText("SELECT * FROM TALVO_FIS.LAYOUT_NOTA_FISCAL WHERE DESCRICAO = :NOME");
  // The hook sits on the list's own table and captures this editor, so the table must not post
  // after the editor is freed.
  lista.MainTable->BeforePost = [this](TDataSet& d) { MainTableBeforePost(d); };
}

TF_LayoutNotaFiscalDetalhe::~TF_LayoutNotaFiscalDetalhe() = default;

// Trimming makes a description of blanks count as empty; the exception stops the post.
void TF_LayoutNotaFiscalDetalhe::MainTableBeforePost(TDataSet& DataSet) {
  if (platform::Trim(DataSet.FieldByName("DESCRICAO").AsString()).empty()) throw platform::Exception(kSemDescricao);
}

// A row in edit is saved before the designer opens, because LoadReport searches the database by
// description and gravarLayout updates by key, and neither would find an unsaved new row. The
// description is checked first, so an empty one gives a message here and not an exception from the
// post.
void TF_LayoutNotaFiscalDetalhe::B_AbrirArquivoClick(TObject*) {
  if (MainTable->Editing()) {
    ExecutaOnExit();
    if (platform::Trim(MainTable->FieldByName("DESCRICAO").AsString()).empty()) {
      MessageDlg(kSemDescricao, TMsgDlgType::mtError, mbOK);
      return;
    }
    Grava();
    Altera();
  }
  DesignReport();
}

// The report of the previous run is freed first, since this form owns it and it would otherwise
// stay until the form goes. Clearing m_layout keeps one row's template from showing up under the
// next.
void TF_LayoutNotaFiscalDetalhe::NewReport() {
  if (CurrentReport) CurrentReport->Free();
  CurrentReport = new platform::print::TppReport(this);
  CurrentReport->PrinterName = "Epson LX-300";
  m_layout.clear();
}

void TF_LayoutNotaFiscalDetalhe::AtualizaQuerysReport() {
  Q_NotaFiscal->Close();
  Q_NotaFiscal->SQL.SetText(kSqlNotaFiscalLayout);
  Q_ItemNota->Close();
  Q_ItemNota->SQL.SetText(kSqlItemNotaLayout);
}

// NewReport has to come first because it empties m_layout. A missing row or a null LAYOUT then
// leaves the text empty, and the designer starts from an empty template.
void TF_LayoutNotaFiscalDetalhe::LoadReport() {
  NewReport();
  AtualizaQuerysReport();
  ppQ_Reports->Close();
  ppQ_Reports->ParamByName("NOME").SetAsString(MainTable->FieldByName("DESCRICAO").AsString());
  ppQ_Reports->Open();
  CurrentReport->Title = MainTable->FieldByName("DESCRICAO").AsString();
  if (!ppQ_Reports->IsEmpty() && !ppQ_Reports->FieldByName("LAYOUT").IsNull())
    m_layout = ppQ_Reports->FieldByName("LAYOUT").AsString();
}

void TF_LayoutNotaFiscalDetalhe::DesignReport() {
  LoadReport();
  RB_Designer = new platform::print::TppDesigner(this);
  // Frees the designer and clears the pointer on every way out, including an exception from
  // ShowModal.
  platform::UndoGuard libera([this] {
    RB_Designer->Free();
    RB_Designer = nullptr;
  });
  RB_Designer->SetTemplate(m_layout);
  RB_Designer->OnClose = [this](TObject* s, TCloseAction& a) { DesignerClose(s, a); };
  RB_Designer->OnSaveTemplate = [this](const std::string& t) {
    // gravarLayout has already shown its message, so the refusal is passed on as an EAbort, which
    // DesignerClose catches to keep the designer open.
    if (!gravarLayout(t)) throw platform::EAbort();
  };
  RB_Designer->ShowModal();
}

// An unmodified template closes without a question. Any answer other than Yes or No, such as
// Cancel, sets caNone and the designer stays.
void TF_LayoutNotaFiscalDetalhe::DesignerClose(TObject*, TCloseAction& Action) {
  if (!RB_Designer->Modified()) return;
  if (CurrentReport->Title.empty()) CurrentReport->Title = MainTable->FieldByName("DESCRICAO").AsString();
  switch (MessageDlg("Deseja salvar as alterações?", TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
    case mrYes:
      try {
        RB_Designer->SaveTemplate();
      } catch (const platform::EAbort&) {
        // The save was refused, so the designer stays open with the user's changes.
        Action = TCloseAction::caNone;
      }
      break;
    case mrNo:
      break;
    default:
      Action = TCloseAction::caNone;
  }
}

// Works in two stages, a trial load into a throwaway report and then the update; a failure in
// either shows its message and returns false with m_layout unchanged.
bool TF_LayoutNotaFiscalDetalhe::gravarLayout(const std::string& texto) {
  // A text that does not read as a template would fail every invoice printed on it.
  try {
    platform::print::TppReport prova;
    // Resolves the data names a template may use to this form's queries; a name outside these
    // three gets no data set.
    platform::print::LoadTemplate(prova, texto, [this](const std::string& nome) -> TDataSet* {
      if (nome == "RBpp_NotaFiscal") return Q_NotaFiscal.get();
      if (nome == "RBpp_ItemNota") return Q_ItemNota.get();
      if (nome == "RBpp_Imprime_Comprovante_Retencao") return Q_Imprime_Comprovante_Retencao.get();
      return nullptr;
    });
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
    return false;
  }
  try {
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    auto q = core::NovaQuery();
    q->SQL.SetText("UPDATE TALVO_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = :LAYOUT WHERE ID_LAYOUT_NOTA_FISCAL = :ID");
    q->ParamByName("LAYOUT").SetAsString(texto);
    q->ParamByName("ID").SetAsFloat(MainTable->FieldByName("ID_LAYOUT_NOTA_FISCAL").AsFloat());
    q->ExecSQL();
    // An error in the update jumps past the commit to the message below.
    tx.Commit();
  } catch (const std::exception& e) {
    MessageDlg(std::string("Não foi possível gravar o layout: ") + e.what(), TMsgDlgType::mtError, mbOK);
    return false;
  }
  // Reached only after the commit, so m_layout matches what is stored.
  m_layout = texto;
  return true;
}

}  // namespace edoc
