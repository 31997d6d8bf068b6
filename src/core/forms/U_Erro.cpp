// U_Erro.cpp - the error form.
//
// Translate keeps the raw message for support staff and shows the wording
// that TALVO.PKG_ERRO.MENSAGEM_ERRO gives for it, in a modal form reused
// for every error. The silent abort never gets here (the application object
// lets it pass). An error of the on-line accounting (its message holds
// "CTB_ONLINE") takes another road: the run's inconsistencies are recorded,
// listed in TF_ProcessarContabilizacaoInconsistencia when there are any, and
// cleared; the error form is not shown.
#include "core/forms/U_Erro.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;

TF_Erro* F_Erro = nullptr;

TF_Erro::TF_Erro(TComponent* owner) : TForm(owner) {
  SetName("F_Erro");
  SetCaption("Mensagem");
  SetColor(clWhite);
  BorderStyle = TFormBorderStyle::bsNone;
  Position = TPosition::poScreenCenter;
  Image1 = new TImage(this);
  Image1->SetName("Image1");
  Image1->SetParent(this);
  Image1->Stretch = true;
  Image2 = new TImage(this);
  Image2->SetName("Image2");
  Image2->SetParent(this);
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  Copiarinformaestcnicas1 = new TMenuItem(this);
  Copiarinformaestcnicas1->SetName("Copiarinformaestcnicas1");
  Copiarinformaestcnicas1->Caption = "Copiar informações técnicas";
  Copiarinformaestcnicas1->OnClick = [this](TObject* s) { Copiarinformaestcnicas1Click(s); };
  PopupMenu1->Items().Add(Copiarinformaestcnicas1);
  Fechar1 = new TMenuItem(this);
  Fechar1->SetName("Fechar1");
  Fechar1->Caption = "Fechar";
  Fechar1->ShortCut = VK_RETURN;
  Fechar1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  PopupMenu1->Items().Add(Fechar1);
  Memo1 = new TMemo(this);
  Memo1->SetName("Memo1");
  Memo1->SetParent(this);
  Memo1->SetReadOnly(true);
  Memo1->SetPopupMenu(PopupMenu1);
  Memo1->SetDataCaption("Mensagem");
  SpeedButton1 = new TSpeedButton(this);
  SpeedButton1->SetName("SpeedButton1");
  SpeedButton1->SetParent(this);
  SpeedButton1->SetCaption("&OK");
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  // The banner across the top, the icon at the left of the message under its caption, OK below it:
  // wide and tall enough for a worded error of a few lines.
  SetBounds(0, 0, 480, 212);
  Image1->SetBounds(0, 0, 480, 36);
  Image2->SetBounds(12, 60, 32, 32);
  Memo1->SetBounds(56, 60, 412, 108);
  SpeedButton1->SetBounds(388, 178, 80, 25);
}

TF_Erro::~TF_Erro() = default;

namespace {

void executaBloco(const char* bloco) {
  auto q = NovaQuery();
  q->SQL.Add(bloco);
  q->ExecSQL();
}

/// Records, lists and clears the inconsistencies of the failed run; the
/// clean-up runs also when listing fails, whose failure then goes on.
void inconsistenciasContabeis() {
  executaBloco("BEGIN  TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
  const auto libera = [] {
    if (F_ProcessarContabilizacaoInconsistencia) F_ProcessarContabilizacaoInconsistencia->Release();
    F_ProcessarContabilizacaoInconsistencia = nullptr;
  };
  const auto limpa = [] {
    executaBloco("BEGIN  TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
                 "DELETE TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
  };
  try {
    Application->CreateForm(F_ProcessarContabilizacaoInconsistencia);
    platform::db::TQuery& q = *F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
    q.Close();
    q.Open();
    if (!q.IsEmpty()) F_ProcessarContabilizacaoInconsistencia->ShowModal();
  } catch (...) {
    libera();
    try {
      limpa();
    } catch (...) {
      // the listing's failure is the one passed on
    }
    throw;
  }
  libera();
  limpa();
}

}  // namespace

void TF_Erro::Translate(TObject*, const std::exception& E) {
  if (std::string_view(E.what()).find("CTB_ONLINE") != std::string_view::npos) {
    inconsistenciasContabeis();
    return;
  }
  sMensagemTecnica = E.what();
  platform::db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("select talvo.pkg_erro.mensagem_erro(:1) mensagem from dual");
  q.ParamByName("1").SetAsString(sMensagemTecnica);
  q.Open();
  Memo1->SetText(q.FieldByName("MENSAGEM").AsString());
  q.Close();
  ShowModal();
}

void TF_Erro::SpeedButton1Click(TObject*) { SetModalResult(mrOk); }

void TF_Erro::Copiarinformaestcnicas1Click(TObject*) {
  Clipboard().SetAsText("****** Mensagem Exibida ******\r\n" + Memo1->Text() +
                        "\r\n\r\n****** Mensagem Técnica ******\r\n" + sMensagemTecnica);
}

}  // namespace core
