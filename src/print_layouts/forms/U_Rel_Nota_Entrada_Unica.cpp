// U_Rel_Nota_Entrada_Unica.cpp - the single entry-invoice report's parameter form.
#include "print_layouts/forms/U_Rel_Nota_Entrada_Unica.h"

#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "print_layouts/forms/U_Relatorio_Nota_Entrada_Unica.h"

#include <cstdint>
#include <memory>

namespace print_layouts {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

// Builds the whole form in code and binds m_nota to the caller's query, which must already stand
// on the invoice to report, since nothing here opens or moves it. EmpresaDestinoID is the one box
// the user can edit; the others are filled by FormShow and the destination lookup.
TF_Rel_Nota_Entrada_Unica::TF_Rel_Nota_Entrada_Unica(TComponent* owner, TQuery& nota)
    : TF_Print_Form(owner), m_nota(nota) {
  using core::CriaControle;
  SetName("F_Rel_Nota_Entrada_Unica");
  SetCaption("Nota de Entrada");
  BorderStyle = TFormBorderStyle::bsDialog;
  SetBounds(0, 0, 470, 190);
  auto rotulo = [&](TWinControl* pai, const char* nome, const char* caption, int x, int y, int w) {
    auto* l = CriaControle<TLabel>(this, pai, nome, x, y, w, 16);
    l->SetCaption(caption);
    return l;
  };
  // `legenda`: the box's own caption, for a box no label names
  auto caixa = [&](TWinControl* pai, const char* nome, const char* dica, int x, int y, int w, bool leitura,
                   const char* legenda = nullptr) {
    auto* e = CriaControle<TEdit>(this, pai, nome, x, y, w, 21);
    e->SetHint(dica);
    if (legenda) e->SetDataCaption(legenda);
    e->SetReadOnly(leitura);
    // A read-only box leaves the tab order, so Tab does not stop on values the user cannot change.
    if (leitura) e->SetTabStop(false);
    return e;
  };
  Label1 = rotulo(this, "Label1", "Número", 12, 50, 60);
  NotaEntradaID = caixa(this, "NotaEntradaID", "Número", 80, 48, 100, true);
  GroupBox1 = CriaControle<TGroupBox>(this, this, "GroupBox1", 8, 80, 454, 100);
  GroupBox1->SetCaption("Empresa");
  Label2 = rotulo(GroupBox1, "Label2", "&Origem", 10, 26, 60);
  EmpresaOrigemID = caixa(GroupBox1, "EmpresaOrigemID", "Empresa de origem", 72, 24, 60, true);
  EmpresaOrigemRazaoSocial =
      caixa(GroupBox1, "EmpresaOrigemRazaoSocial", "Razão social da origem", 164, 24, 280, true, "Razão Social");
  Label3 = rotulo(GroupBox1, "Label3", "&Destino", 10, 68, 60);
  EmpresaDestinoID = caixa(GroupBox1, "EmpresaDestinoID", "Empresa de destino", 72, 66, 60, false);
  // Fits between the code box, which ends at 72 + 60 = 132, and the name box at 164: the button
  // covers 136 to 159.
  BtnPesquisaEmpresaDestino = CriaControle<TSpeedButton>(this, GroupBox1, "BtnPesquisaEmpresaDestino", 136, 65, 23, 22);
  BtnPesquisaEmpresaDestino->SetHint("Pesquisa a empresa de destino");
  EmpresaDestinoRazaoSocial =
      caixa(GroupBox1, "EmpresaDestinoRazaoSocial", "Razão social do destino", 164, 66, 280, true, "Razão Social");
  // With FocusControl set, the & accelerators of Label2 and Label3 move the focus to their boxes,
  // Alt+D to the destination.
  Label1->FocusControl = NotaEntradaID;
  Label2->FocusControl = EmpresaOrigemID;
  Label3->FocusControl = EmpresaDestinoID;

  // Kept for the form's lifetime and rerun by EmpresaDestinoIDExit with a new CodEmpresa for each
  // code typed or picked.
  BuscaEmpresa = std::make_unique<TQuery>();
  BuscaEmpresa->DatabaseName = "Data_Base";
  BuscaEmpresa->SQL.SetText(
      "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL\nFROM TALVO_FIS.EMPRESA\nWHERE CODIGO_EMPRESA = :CodEmpresa");

  BtnPesquisaEmpresaDestino->OnClick = [this](TObject* s) { BtnPesquisaEmpresaDestinoClick(s); };
  EmpresaDestinoID->OnExit = [this](TObject* s) { EmpresaDestinoIDExit(s); };
}

// Defaulted here, where Query.h is included, because deleting the TQuery held by BuscaEmpresa
// needs the complete type.
TF_Rel_Nota_Entrada_Unica::~TF_Rel_Nota_Entrada_Unica() = default;

void TF_Rel_Nota_Entrada_Unica::FormShow(TObject* Sender) {
  TF_Print_Form::FormShow(Sender);
  NotaEntradaID->SetText(m_nota.FieldByName("NOTA_ENTRADA").AsString());
  EmpresaOrigemID->SetText(m_nota.FieldByName("CODIGO_EMPRESA").AsString());
  EmpresaOrigemRazaoSocial->SetText(m_nota.FieldByName("RAZAO_SOCIAL_EMPRESA").AsString());
}

// A cleared Variant means nothing was picked, and the destination entered before stays as it was.
void TF_Rel_Nota_Entrada_Unica::BtnPesquisaEmpresaDestinoClick(TObject*) {
  if (EmpresaDestinoID->CanFocus()) EmpresaDestinoID->SetFocus();
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de empresas");
  const Variant v = core::F_PesquisaGlobal2->Open(
      "SELECT CODIGO_EMPRESA \"Código Empresa\", RAZAO_SOCIAL \"Razão Social\" FROM TALVO_FIS.EMPRESA ", 1, 2, 1,
      core::pgStyle::pgWordSearch);
  if (v.IsClear()) return;
  EmpresaDestinoID->SetText(v.AsString());
  // Setting the text does not fire OnExit, so the handler is called directly to look up the name
  // and renew EmpresaDestinoOK for the picked code.
  EmpresaDestinoIDExit(EmpresaDestinoID);
}

// Checks the typed code against the company table and leaves the result in EmpresaDestinoOK, which
// B_VisualizaClick relies on. The flag drops to false first, so an empty box, a non-numeric text
// or a failing query cannot keep an earlier approval: after a valid 12, typing "12a" clears the
// name, raises the message and leaves the flag false.
void TF_Rel_Nota_Entrada_Unica::EmpresaDestinoIDExit(TObject*) {
  EmpresaDestinoOK = false;
  const std::string texto = platform::Trim(EmpresaDestinoID->Text());
  if (texto.empty()) return;
  int codigo = 0;
  if (!platform::TryStrToInt(texto, codigo)) {
    EmpresaDestinoRazaoSocial->SetText("");
    throw platform::Exception("Informe o código numérico da empresa destino.");
  }
  // The query is closed before the parameter changes so that Open runs it again for the new code.
  BuscaEmpresa->Close();
  BuscaEmpresa->ParamByName("CodEmpresa").SetAsInteger(codigo);
  BuscaEmpresa->Open();
  // Eof straight after Open means no row matched. The name has to be read before the Close below.
  EmpresaDestinoOK = !BuscaEmpresa->Eof();
  EmpresaDestinoRazaoSocial->SetText(EmpresaDestinoOK ? BuscaEmpresa->FieldByName("RAZAO_SOCIAL").AsString() : "");
  BuscaEmpresa->Close();
}

void TF_Rel_Nota_Entrada_Unica::B_VisualizaClick(TObject* Sender) {
  const std::string destino = platform::Trim(EmpresaDestinoID->Text());
  // Abort raises the silent exception, so para never returns and the checks below need no return
  // of their own.
  const auto para = [this] {
    if (EmpresaDestinoID->CanFocus()) EmpresaDestinoID->SetFocus();
    platform::Abort();
  };
  if (destino.empty()) {
    MessageDlg("A empresa destino deve ser informada!", TMsgDlgType::mtError, mbOK);
    para();
  }
  if (!EmpresaDestinoOK) {
    MessageDlg("A empresa " + EmpresaDestinoID->Text() + " não existe.", TMsgDlgType::mtWarning, mbOK);
    para();
  }
  // The report lives only for this click. B_Visualiza previews it; any other sender goes through
  // the print dialog, and cancelling that prints nothing.
  auto relatorio = std::make_unique<TF_Relatorio_Nota_Entrada_Unica>(this, m_nota);
  relatorio->EmpresaDestino = EmpresaDestinoID->Text();
  if (Sender == B_Visualiza) relatorio->Preview();
  else if (PrintDialog1->Execute()) {
    relatorio->Copies = PrintDialog1->Copies;
    relatorio->Print();
  }
}

// lista owns the form and lends it Q_Nota_Entrada, which must be non-null. Release runs on both
// paths, so an exception out of ShowModal reaches the caller without leaving the form behind until
// lista is destroyed.
void MostraRelatorioNotaEntradaUnica(entry_invoice::TF_Nota_Entrada_Novo& lista) {
  auto* f = Create<TF_Rel_Nota_Entrada_Unica>(&lista, *lista.Q_Nota_Entrada);
  try {
    f->ShowModal();
  } catch (...) {
    f->Release();
    throw;
  }
  f->Release();
}

}  // namespace print_layouts
