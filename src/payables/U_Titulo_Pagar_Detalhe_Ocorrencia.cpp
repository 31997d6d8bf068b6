// U_Titulo_Pagar_Detalhe_Ocorrencia.cpp - the occurrence editor of a payable title.
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using namespace detalhe;

TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia = nullptr;

// Keeps a reference to the title editor, which must outlive this form. Most inputs are bound to
// the editor's DS_HistoricoOcorrencia and so work directly on its current occurrence row; the
// complement box is not bound.
TF_Titulo_Pagar_Detalhe_Ocorrencia::TF_Titulo_Pagar_Detalhe_Ocorrencia(TF_Titulo_Pagar_Detalhe& editor)
    : TF_DetailGrid2(nullptr), m_editor(editor) {
  SetName("F_Titulo_Pagar_Detalhe_Ocorrencia");
  SetCaption("Detalhes Ocorrências");
  SetBounds(0, 0, 560, 330);
  platform::db::TDataSource* ds = editor.DS_HistoricoOcorrencia;
  auto rotulo = [this](const char* texto, int x, int y, TWinControl* alvo) {
    auto* l = core::CriaControle<TLabel>(this, this, "", x, y, 120, 14);
    l->SetCaption(texto);
    l->FocusControl = alvo;
  };
  DBDateEdit1 = core::CriaCampo<TDBDateEdit>(this, this, "DBDateEdit1", ds, "DATA", 8, 60, 100, 21);
  rotulo("Data", 8, 46, DBDateEdit1);
  DBEdit1 = core::CriaCampo<TDBEdit>(this, this, "DBEdit1", ds, "ID_OCORRENCIA_PAGAR", 116, 60, 70, 21);
  rotulo("Ocorrência", 116, 46, DBEdit1);
  b_ocorrencia = core::CriaControle<TSpeedButton>(this, this, "b_ocorrencia", 188, 60, 23, 22);
  b_ocorrencia->OnClick = [this](TObject* s) { b_ocorrenciaClick(s); };
  DBEdit1->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && b_ocorrencia->Enabled()) b_ocorrencia->Click();
  };
  // Leaving the code field validates the code and prepares the complement box for it.
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBText1 = core::CriaCampo<TDBText>(this, this, "DBText1", ds, "DESCRICAO_OCORRENCIA", 216, 64, 330, 17);
  AdrockMaskEdit1 = core::CriaControle<TMaskEdit>(this, this, "AdrockMaskEdit1", 8, 104, 200, 21);
  rotulo("Complemento", 8, 90, AdrockMaskEdit1);
  // As the box has no data binding, this event is what carries its text into COMPLEMENTO.
  AdrockMaskEdit1->OnChange = [this](TObject* s) { AdrockMaskEdit1Change(s); };
  DBMemo1 = core::CriaCampo<TDBMemo>(this, this, "DBMemo1", ds, "OBSERVACAO", 8, 148, 540, 170);
  DBMemo1->MaxLength = 1024;
  rotulo("Observação", 8, 134, DBMemo1);
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::FormShow(TObject* Sender) {
  FirstTabField = DBEdit1;
  TF_DetailGrid2::FormShow(Sender);
  TQuery& q = *m_editor.Q_HistoricoOcorrencia;
  // The date is that of the database server without its time, so a wrong workstation clock has no
  // effect. It is set only while the row is being inserted or edited, and the field is then locked
  // against typing.
  if (editando(q)) q.FieldByName("DATA").SetAsDateTime(platform::DateOf(core::BuscaDataServidor()));
  DBDateEdit1->SetEnabled(false);
  // Removes the mask and text that the last occurrence left, so they don't shape the next entry.
  AdrockMaskEdit1->EditMask.clear();
  AdrockMaskEdit1->SetText("");
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::B_NovoClick(TObject* Sender) {
  // Moves the focus before the inherited handler runs, so a control still being edited is left
  // first.
  foca(DBEdit1);
  TF_DetailGrid2::B_NovoClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::b_ocorrenciaClick(TObject*) {
  foca(DBEdit1);
  if (!core::F_PesquisaGlobal) core::Indisponivel("A pesquisa de ocorrências");
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  // Lists only occurrences the user may use. DBEdit1Exit asks the same function again, since a
  // code can also be typed without this search.
  p.Query->SQL.SetText(
      "SELECT /*PRG #4044*/ descricao \"Descrição\", id_ocorrencia_pagar \"Código\" FROM talvo_fin.ocorrencia_pagar\n"
      " WHERE descricao LIKE :wordsearch\n"
      "   AND talvo_fin.pkg_ocorrencia_pagar.permissao_usuario(id_ocorrencia_pagar) = 1\n"
      " ORDER BY descricao");
  // The second column of the select, the code, is what Open returns; swapping the columns means
  // changing this number.
  p.ResultField = 2;
  p.WordSearch = true;
  const Variant escolha = p.Open();
  // Closing the search without a choice leaves the row untouched.
  if (escolha.IsClear()) return;
  TQuery& q = *m_editor.Q_HistoricoOcorrencia;
  if (!editando(q)) q.Edit();
  q.FieldByName("ID_OCORRENCIA_PAGAR").SetValue(escolha);
  // Called directly so that a chosen code gets the same permission check, description and
  // complement set-up as a typed one.
  DBEdit1Exit(DBEdit1);
}

// Looks the typed code up and sets the row and complement box by the occurrence's settings. An
// empty code returns at once and changes nothing.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1Exit(TObject*) {
  TQuery& q = *m_editor.Q_HistoricoOcorrencia;
  const std::string texto = platform::Trim(DBEdit1->Text());
  if (texto.empty()) return;
  // Refuses a text that is no number before StrToFloat would raise on it.
  exigeNumero(DBEdit1, DBEdit1->Text());
  const double codigo = platform::StrToFloat(texto);
  auto o = core::NovaQuery();
  o->SQL.SetText(
      "SELECT /*PRG #4044*/ tipo_complemento, descricao, campo_modificacao, complemento,\n"
      "       talvo_fin.pkg_ocorrencia_pagar.permissao_usuario(id_ocorrencia_pagar) permissao\n"
      "  FROM talvo_fin.ocorrencia_pagar WHERE id_ocorrencia_pagar = :id");
  o->ParamByName("id").SetAsFloat(codigo);
  o->Open();
  if (!editando(q)) q.Edit();
  // An unknown code only loses its description; no message appears and the complement stays as it
  // was.
  if (o->IsEmpty()) {
    q.FieldByName("DESCRICAO_OCORRENCIA").Clear();
    return;
  }
  // 1, 2
  q.FieldByName("COMPLEMENTO").EditMask.clear();
  if (valorDe(o->FieldByName("permissao").Value()) == 0) {
    MessageDlg("Operação não permitida! Usuário: \"" + core::BuscaUsuarioBanco() +
                   "\", não tem permissão na oocorrencia a pagar: \"" + o->FieldByName("descricao").AsString() +
                   "\".  Por favor, verifique!",
               TMsgDlgType::mtError, mbOK);
    foca(DBEdit1);
    // Abort raises an exception that shows no message of its own, so whatever caused the exit
    // stops after the message above.
    platform::Abort();
  }
  auto trava = [this](bool travado) {
    AdrockMaskEdit1->SetEnabled(!travado);
    AdrockMaskEdit1->SetColor(travado ? clMenu : clWindow);
  };
  // 3, 4
  if (valorDe(o->FieldByName("complemento").Value()) != 1) {
    // An occurrence without complement stores "." in its place, written straight to the row
    // because the box is locked.
    q.FieldByName("COMPLEMENTO").SetAsString(".");
    trava(true);
  } else {
    trava(false);
    const std::string tipo = o->FieldByName("tipo_complemento").AsString();
    TQuery& titulo = *m_editor.MainTable;
    if (tipo == "D") {
      // In the VCL mask syntax the 0 between the semicolons keeps the slashes out of the text, so
      // 31/12/2024 reaches COMPLEMENTO as 31122024.
      AdrockMaskEdit1->EditMask = "!99/99/0000;0;";
    } else if (tipo == "C") {
      AdrockMaskEdit1->EditMask.clear();
      // Proposes the title's current number as a starting text for "U" and its NUMERO_TITULO_BANCO
      // for "R". For "G" the box holds "." and is locked; other values leave it open for free
      // text.
      const std::string campo = o->FieldByName("campo_modificacao").AsString();
      if (campo == "U") {
        AdrockMaskEdit1->SetText(titulo.FieldByName("NUMERO_TITULO").AsString());
      } else if (campo == "R") {
        AdrockMaskEdit1->SetText(titulo.FieldByName("NUMERO_TITULO_BANCO").AsString());
      } else if (campo == "G") {
        AdrockMaskEdit1->SetText(".");
        AdrockMaskEdit1->SetEnabled(false);
        AdrockMaskEdit1->SetColor(clBtnFace);
      }
    } else if (tipo == "V") {
      // Type "V" takes no typed complement either, so the row gets "." directly and the box is
      // disabled.
      q.FieldByName("COMPLEMENTO").SetAsString(".");
      AdrockMaskEdit1->SetEnabled(false);
    }
  }
  // 5
  q.FieldByName("DESCRICAO_OCORRENCIA").SetValue(o->FieldByName("descricao").Value());
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::AdrockMaskEdit1Change(TObject*) {
  TQuery& q = *m_editor.Q_HistoricoOcorrencia;
  // The text can change while no occurrence rows are open, and then there is no row to write to.
  if (!q.Active()) return;
  if (!editando(q)) q.Edit();
  q.FieldByName("COMPLEMENTO").SetAsString(AdrockMaskEdit1->Text());
}

}  // namespace payables
