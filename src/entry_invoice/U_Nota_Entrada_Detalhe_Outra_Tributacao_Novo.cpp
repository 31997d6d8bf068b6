// U_Nota_Entrada_Detalhe_Outra_Tributacao_Novo.cpp - the other tax's editor
// and the reads of the kinds and withholding codes it may use.
//
// Typed codes reach the statements as bound parameters; the barred kinds are
// the program's own numbers.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Outra_Tributacao_Novo.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

// ---- kinds and withholding codes ------------------------------------------------------------------

namespace outra_tributacao {

namespace {

/// The company's country code (PAIS.CODIGO_PAIS), as a subquery on :EMPRESA.
constexpr const char* kPaisEmpresa =
    "(SELECT P.CODIGO_PAIS FROM TALVO_FIS.PAIS P, TALVO_FIS.EMPRESA E"
    " WHERE E.CODIGO_EMPRESA = :EMPRESA AND P.ID_PAIS = E.ID_PAIS)";

// Returns the tax kinds to exclude, as the inside of a NOT IN list. Without freight the field
// check and the save check use the same list. With freight the field bars only 1 and 2, while the
// save also bars 3, 4 and 8; 11 is free for freight in both.
std::string barrados(bool frete, bool gravacao) {
  if (gravacao) return frete ? "1, 2, 3, 4, 8" : "1, 2, 3, 4, 8, 11";
  return frete ? "1, 2" : "1, 2, 3, 4, 8, 11";
}

/// The kinds usable on the invoice's entries, as conditions on TI.
std::string condicoes(Exclusoes modo, bool frete) {
  // The field check returns here with no reference to :EMPRESA, which is why LeTipoImposto binds
  // that parameter only for the save check.
  if (modo == Exclusoes::Campo) return "   AND TI.CODIGO_TIPO_IMPOSTO NOT IN (" + barrados(frete, false) + ")\n";
  // On saving, the kind must be meant for entries and be registered for the company's country. The
  // barred list applies only when the country code is 55; a company in another country is limited
  // by the first two conditions alone.
  return std::string("   AND NVL(TI.ENTRADA, 0) = 1\n") +
         "   AND EXISTS (SELECT 1 FROM TALVO_FIS.PAIS_TIPO_IMPOSTO PT, TALVO_FIS.EMPRESA E\n" +
         "                WHERE PT.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO AND E.CODIGO_EMPRESA = :EMPRESA\n" +
         "                  AND PT.ID_PAIS = E.ID_PAIS)\n" +
         "   AND (NVL(" + kPaisEmpresa + ", 0) <> 55 OR TI.CODIGO_TIPO_IMPOSTO NOT IN (" + barrados(frete, true) +
         "))\n";
}

/// The lookup's kinds: for entries in the company's country, barred as at the field.
std::string condicoesPesquisa(bool frete) {
  // Applies the field's barred list whatever the country, together with the entry and country
  // conditions. It always contains :EMPRESA, so the caller must bind it. The text begins with AND
  // and needs a WHERE before it.
  return std::string("   AND NVL(TI.ENTRADA, 0) = 1\n") +
         "   AND EXISTS (SELECT 1 FROM TALVO_FIS.PAIS_TIPO_IMPOSTO PT, TALVO_FIS.EMPRESA E\n" +
         "                WHERE PT.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO AND E.CODIGO_EMPRESA = :EMPRESA\n" +
         "                  AND PT.ID_PAIS = E.ID_PAIS)\n" +
         "   AND TI.CODIGO_TIPO_IMPOSTO NOT IN (" + barrados(frete, false) + ")\n";
}

// Counts the kind's entries for the invoice's category. It refers to the outer alias TI and needs
// :CATEGORIA; a null category matches nothing and gives 0.
constexpr const char* kListada =
    "(SELECT COUNT(*) FROM TALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C"
    " WHERE C.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO AND C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA)";

}  // namespace

// Reads one tax kind under the rules of the given mode. A null code, an unknown kind and a barred
// kind all come back the same way, with `encontrado` unset, so the caller cannot tell them apart.
// Whether the category allows the kind is reported separately and does not prevent it from being
// found.
TTipoImposto LeTipoImposto(const Variant& codigo, TDataSet& nota, Exclusoes modo) {
  TTipoImposto t;
  if (codigo.IsClear()) return t;
  const bool frete = nota.FieldByName("EH_FRETE").AsInteger() == 1;
  auto q = core::NovaQuery();
  q->SQL.SetText(std::string("SELECT /*PRG #1754*/ TI.DESCRICAO, NVL(TI.RETENCAO_FONTE, 0) RETENCAO_FONTE,\n") +
                 "       NVL(TI.INCLUIR_DIRF, 0) INCLUIR_DIRF, TI.TIPO_ALIQUOTA_IMP_RETENCAO,\n" +
                 "       NVL(TI.ALIQUOTA_FIXA_IMP_RETENCAO, 0) ALIQUOTA_FIXA_IMP_RETENCAO,\n" +
                 "       NVL(TI.BASE_CALCULO_CUMULATIVA, 0) BASE_CALCULO_CUMULATIVA,\n" +
                 "       NVL(TI.PERMITIR_TODAS_CATEGORIAS, 1) PERMITIR_TODAS_CATEGORIAS, " + kListada + " LISTADA\n" +
                 "  FROM TALVO_FIS.TIPO_IMPOSTO TI\n" +
                 " WHERE TI.CODIGO_TIPO_IMPOSTO = :TIPO\n" + condicoes(modo, frete));
  q->ParamByName("TIPO").SetValue(codigo);
  q->ParamByName("CATEGORIA").SetValue(nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value());
  if (modo == Exclusoes::Gravacao) q->ParamByName("EMPRESA").SetValue(nota.FieldByName("CODIGO_EMPRESA").Value());
  q->Open();
  if (q->IsEmpty()) return t;
  t.encontrado = true;
  t.descricao = q->FieldByName("DESCRICAO").AsString();
  t.retencaoFonte = q->FieldByName("RETENCAO_FONTE").AsInteger();
  t.incluirDirf = q->FieldByName("INCLUIR_DIRF").AsInteger();
  t.tipoAliquota = q->FieldByName("TIPO_ALIQUOTA_IMP_RETENCAO").AsString();
  t.aliquotaFixa = q->FieldByName("ALIQUOTA_FIXA_IMP_RETENCAO").AsFloat();
  t.baseCalculoCumulativa = q->FieldByName("BASE_CALCULO_CUMULATIVA").AsInteger();
  // A kind open to all categories passes at once, and a null flag was already read as 1. Otherwise
  // it needs a listing: flag 0 with one listing is allowed, flag 0 with none is not.
  t.permitidoNaCategoria =
      q->FieldByName("PERMITIR_TODAS_CATEGORIAS").AsInteger() == 1 || q->FieldByName("LISTADA").AsInteger() > 0;
  return t;
}

// Finds a withholding code among those permitted for the tax kind. A cleared `id` in the result
// means the pair is not permitted, and callers must test it before using the description.
TRetencao RetencaoPermitida(const Variant& tipoImposto, const Variant& codigoRetencao) {
  TRetencao r;
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT /*PRG #1754*/ R.ID_TIPO_RETENCAO_IRRF, R.DESCRICAO\n"
      "  FROM TALVO_FIS.TIPO_IMPOSTO_RET_PERMITIDO P, TALVO_FIS.TIPO_RETENCAO_IRRF R\n"
      " WHERE P.CODIGO_TIPO_IMPOSTO = :TIPO AND R.ID_TIPO_RETENCAO_IRRF = P.ID_TIPO_RETENCAO_IRRF\n"
      "   AND R.CODIGO_RETENCAO = :CODIGO");
  q->ParamByName("TIPO").SetValue(tipoImposto);
  q->ParamByName("CODIGO").SetValue(codigoRetencao);
  q->Open();
  if (q->IsEmpty()) return r;
  r.id = q->FieldByName("ID_TIPO_RETENCAO_IRRF").Value();
  r.descricao = q->FieldByName("DESCRICAO").AsString();
  return r;
}

}  // namespace outra_tributacao

namespace ot = outra_tributacao;

namespace {

constexpr TColor kAmareloClaro = RGB(255, 255, 128);

// The owner frees the label and the parent displays it, so the two differ for labels placed inside
// a panel.
TLabel* rotulo(TComponent* owner, TWinControl* parent, const char* texto, int x, int y) {
  auto* l = new TLabel(owner);
  l->SetParent(parent);
  l->SetCaption(texto);
  l->SetBounds(x, y, 110, 16);
  return l;
}

// Enables or disables a control and sets its colour to match, so a locked field also looks locked.
void liga(TWinControl* c, bool on, TColor ligado = clWindow) {
  c->SetEnabled(on);
  c->SetColor(on ? ligado : clMenu);
}

// SetFocus raises an error on a hidden or disabled control, so focus moves only where it can.
void foca(TWinControl* c) {
  if (c->CanFocus()) c->SetFocus();
}

// Shows the warning and then raises EAbort, which ends the current action without a second
// message. Nothing after a call to this runs, so callers need no return.
[[noreturn]] void adverte(const std::string& texto) {
  MessageDlg(texto, TMsgDlgType::mtWarning, mbOK);
  platform::Abort();
}

// The status is read from the list form's query. 'F' and 'C' are the values that lock this editor.
std::string situacaoNota(TF_Nota_Entrada_Detalhe_Novo& e) {
  return e.Lista().Q_Nota_Entrada->FieldByName("SITUACAO").AsString();
}

}  // namespace

// Every field is bound to the editor's DS_Outra_Tributacao, so edits go straight into its current
// row. The editor is held by reference and must outlive the form.
TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo(
    TF_Nota_Entrada_Detalhe_Novo& editor)
    : TF_DetailGrid2(nullptr), m_editor(editor) {
  SetName("F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo");
  SetCaption("Detalhes Imposto");
  SetBounds(0, 0, 560, 260);
  platform::db::TDataSource* ds = editor.DS_Outra_Tributacao;
  auto lupa = [this](TWinControl* p, const char* nome, int x, int y) {
    return CriaControle<TSpeedButton>(this, p, nome, x, y, 23, 22);
  };
  rotulo(this, this, "Imposto", 8, 40);
  DBEdit4 = CriaCampo<TDBEdit>(this, this, "DBEdit4", ds, "CODIGO_TIPO_IMPOSTO", 8, 56, 70, 21);
  b_imposto = lupa(this, "b_imposto", 80, 56);
  DBText3 = CriaCampo<TDBText>(this, this, "DBText3", ds, "NOME_IMPOSTO", 108, 58, 400, 17);
  // The withholding code, its button and its description share one panel, so DBEdit4Exit can show
  // or hide them together.
  PanelCodigoRetencao = CriaControle<TPanel>(this, this, "PanelCodigoRetencao", 0, 80, 560, 44);
  rotulo(this, PanelCodigoRetencao, "Código Retenção", 8, 2);
  DBEdit5 = CriaCampo<TDBEdit>(this, PanelCodigoRetencao, "DBEdit5", ds, "CODIGO_RETENCAO", 8, 18, 70, 21);
  b_CodigoRetencao = lupa(PanelCodigoRetencao, "b_CodigoRetencao", 80, 18);
  DBText1 = CriaCampo<TDBText>(this, PanelCodigoRetencao, "DBText1", ds, "DESCRICAO_CODIGO_RETENCAO", 108, 20, 400, 17);
  rotulo(this, this, "Base Cálculo", 8, 128);
  DBEdit1 = CriaCampo<TDBEdit>(this, this, "DBEdit1", ds, "BASE_CALCULO", 8, 144, 110, 21);
  rotulo(this, this, "Alíquota", 126, 128);
  DBEdit2 = CriaCampo<TDBEdit>(this, this, "DBEdit2", ds, "ALIQUOTA", 126, 144, 80, 21);
  rotulo(this, this, "Valor", 214, 128);
  DBEdit3 = CriaCampo<TDBEdit>(this, this, "DBEdit3", ds, "IMPOSTO_CREDITADO", 214, 144, 110, 21);
  chkLiberadoImposto = CriaControle<TCheckBox>(this, this, "chkLiberadoImposto", 330, 146, 20, 17);
  chkLiberadoImposto->SetHint("Alterar o valor do imposto");
  chkLiberadoImposto->SetShowHint(true);

  // Handlers are attached once all controls exist, since they reach across the form: DBEdit4Exit,
  // for one, uses the panel, DBEdit5 and the check box.
  DBEdit4->OnExit = [this](TObject* s) { DBEdit4Exit(s); };
  DBEdit4->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3) b_imposto->Click();
  };
  b_imposto->OnClick = [this](TObject* s) { b_impostoClick(s); };
  DBEdit5->OnExit = [this](TObject* s) { DBEdit5Exit(s); };
  DBEdit5->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3) b_CodigoRetencao->Click();
  };
  b_CodigoRetencao->OnClick = [this](TObject* s) { b_CodigoRetencaoClick(s); };
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  chkLiberadoImposto->OnClick = [this](TObject* s) { chkLiberadoImpostoClick(s); };
}

// Prepares the form for a new or a stored line. The sequence counts: the kind is evaluated first,
// then the locks are set by invoice status and line state, and the check box comes last because it
// has the final word on DBEdit3.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::FormShow(TObject* Sender) {
  TQuery& q = *m_editor.Q_Outra_Tributacao;
  // The line and the automatic lines it regenerates commit together, inside this save.
  OnCommit = [this](bool exclusao) {
    // Deleting a line does not regenerate the automatic ones.
    if (!exclusao) m_editor.GeraTributacaoAutomatica();
  };
  // 1
  FirstTabField = DBEdit4;
  TF_DetailGrid2::FormShow(Sender);
  // For a line that already has a kind, running the exit handler sets up the code panel and the
  // rate field as if the kind had just been entered.
  if (!q.FieldByName("CODIGO_TIPO_IMPOSTO").IsNull()) {
    try {
      DBEdit4Exit(DBEdit4);
    } catch (const platform::EAbort&) {
      // the kind's refusal was shown; the row stays as it is, for the user to correct
    }
  }
  // 2, 3
  const std::string sit = situacaoNota(m_editor);
  // An invoice in either status can be viewed but not changed: menus, buttons and fields are all
  // locked below.
  const bool fechada = sit == "F" || sit == "C";
  for (TMenuItem* m : {Adiciona1, Novo1, Grava1, Modifica1}) m->Enabled = !fechada;
  B_Novo->SetEnabled(!fechada);
  B_Grava->SetEnabled(!fechada);
  const bool inserindo = q.State() == TDataSetState::dsInsert;
  if (fechada) {
    for (TWinControl* c : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5}) liga(c, false);
    b_imposto->SetEnabled(false);
    b_CodigoRetencao->SetEnabled(false);
    chkLiberadoImposto->SetEnabled(false);
  } else {
    for (TWinControl* c : {DBEdit1, DBEdit2, DBEdit3}) liga(c, true);
    chkLiberadoImposto->SetEnabled(true);
    // The kind and its withholding code can be chosen only while the line is being inserted. On a
    // stored line just the base, the rate and the amount remain open.
    liga(DBEdit4, inserindo);
    liga(DBEdit5, inserindo);
    b_imposto->SetEnabled(inserindo);
    b_CodigoRetencao->SetEnabled(inserindo);
    // The loop above has just enabled the rate again, undoing the lock set by DBEdit4Exit, so a
    // stored line with a fixed rate must be locked once more.
    if (!inserindo && q.FieldByName("TIPO_ALIQUOTA_IMP_RETENCAO").AsString() == "F") liga(DBEdit2, false);
  }
  // 4
  if (DBEdit4->CanFocus())
    DBEdit4->SetFocus();
  else
    foca(DBEdit1);
  // The stored values are the starting point for spotting a change. With a base of 1000, leaving
  // the field at 1000 keeps the check box as it is, while 1200 clears it.
  baseCalculo_Old = q.FieldByName("BASE_CALCULO").AsFloat();
  aliquota_Old = q.FieldByName("ALIQUOTA").AsFloat();
  baseCalculo_New = aliquota_New = 0;
  // Setting the check box from code can fire its click handler, but only if the state changes. The
  // flag silences that event and the handler is then called once by hand, so it runs exactly once
  // in either case.
  m_mostrando = true;
  chkLiberadoImposto->SetChecked(q.FieldByName("LIBERADO_IMPOSTO_CREDITADO").AsInteger() == 1);
  m_mostrando = false;
  chkLiberadoImpostoClick(chkLiberadoImposto);
}

// Evaluates the tax kind of the current row: fills in its name, rejects it if the category does
// not allow it, sets or frees the rate, and shows the withholding code only for kinds that need
// one. The amount is not recomputed here; that happens on leaving the base or the rate.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::DBEdit4Exit(TObject*) {
  TQuery& q = *m_editor.Q_Outra_Tributacao;
  TDataSet& nota = *m_editor.Lista().Q_Nota_Entrada;
  const ot::TTipoImposto t = ot::LeTipoImposto(q.FieldByName("CODIGO_TIPO_IMPOSTO").Value(), nota, ot::Exclusoes::Campo);
  if (t.encontrado) {
    if (q.Editing()) q.FieldByName("NOME_IMPOSTO").SetAsString(t.descricao);
    // Stops here, before the rate and the code panel are changed. FormShow catches this for a
    // stored line, so the form still opens.
    if (!t.permitidoNaCategoria)
      adverte(
          "Atenção! Este tipo de imposto não é permitido para esta operação de entrada! Verifique o cadastro de "
          "Tipo Imposto!");
    // A fixed rate comes from the kind's own record and cannot be typed over.
    if (t.tipoAliquota == "F") {
      liga(DBEdit2, false);
      if (q.Editing()) q.FieldByName("ALIQUOTA").SetAsFloat(t.aliquotaFixa);
    } else {
      const std::string sit = situacaoNota(m_editor);
      // Frees the rate again after a fixed-rate kind, unless the invoice is locked.
      liga(DBEdit2, sit != "F" && sit != "C");
    }
  }
  // Noted before the panel changes. If the user left the field by clicking the check box, focus
  // stays there and is not pulled to another field.
  const bool focaLiberado = chkLiberadoImposto->Focused();
  // A kind that was not found is treated like one with INCLUIR_DIRF off: the panel is hidden and
  // any code left from an earlier kind is cleared, so it is not saved unseen.
  if (!t.encontrado || t.incluirDirf != 1) {
    PanelCodigoRetencao->SetVisible(false);
    if (q.Editing()) q.FieldByName("CODIGO_RETENCAO").Clear();
    if (!focaLiberado) foca(DBEdit1);
  } else {
    PanelCodigoRetencao->SetVisible(true);
    if (!focaLiberado) foca(DBEdit5);
  }
}

// Offers the permitted kinds and puts the chosen one through DBEdit4Exit, just like a typed code.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::b_impostoClick(TObject*) {
  TQuery& q = *m_editor.Q_Outra_Tributacao;
  TDataSet& nota = *m_editor.Lista().Q_Nota_Entrada;
  const bool frete = nota.FieldByName("EH_FRETE").AsInteger() == 1;
  if (!core::F_PesquisaGlobal) core::Indisponivel("A pesquisa de tipos de imposto");
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  // WHERE 1 = 1 is there so that fragments starting with AND can follow. The category condition
  // mirrors permitidoNaCategoria, so the list holds no kind that DBEdit4Exit would reject for its
  // category.
  p.Query->SQL.SetText(std::string("SELECT /*PRG #1754*/ TI.CODIGO_TIPO_IMPOSTO \"Código\", TI.DESCRICAO \"Nome\"\n") +
                       "  FROM TALVO_FIS.TIPO_IMPOSTO TI\n WHERE 1 = 1\n" +
                       ot::condicoesPesquisa(frete) +
                       "   AND (NVL(TI.PERMITIR_TODAS_CATEGORIAS, 1) = 1 OR EXISTS (SELECT 1 FROM "
                       "TALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C WHERE C.CODIGO_TIPO_IMPOSTO = "
                       "TI.CODIGO_TIPO_IMPOSTO AND C.SEQUENCIAL_CATEGORIA_ENTRADA = :CATEGORIA))\n"
                       " ORDER BY TI.CODIGO_TIPO_IMPOSTO");
  p.Query->ParamByName("EMPRESA").SetValue(nota.FieldByName("CODIGO_EMPRESA").Value());
  p.Query->ParamByName("CATEGORIA").SetValue(nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value());
  p.ResultField = 1;
  const Variant v = p.Open();
  // Nothing was chosen, and the row is still as it was.
  if (v.IsClear()) return;
  if (!q.Editing()) q.Edit();
  q.FieldByName("CODIGO_TIPO_IMPOSTO").SetValue(v);
  DBEdit4Exit(DBEdit4);
}

// Checks the withholding code against the current tax kind and fills in its description. A failed
// check shows a warning and aborts.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::DBEdit5Exit(TObject*) {
  // A code the user cannot change (a stored line, a kind without code) is not checked on the way out.
  if (!PanelCodigoRetencao->Visible() || !DBEdit5->Enabled()) return;
  TQuery& q = *m_editor.Q_Outra_Tributacao;
  double codigo = 0;
  // Blank text, text that is not a number, zero and negative values are all refused here, before
  // the database is asked.
  if (!platform::TryStrToFloat(platform::Trim(q.FieldByName("CODIGO_RETENCAO").AsString()), codigo) || codigo <= 0)
    adverte("Atenção! Código Retenção não localizado. Por favor verifique.");
  const ot::TRetencao r = ot::RetencaoPermitida(q.FieldByName("CODIGO_TIPO_IMPOSTO").Value(), Variant(codigo));
  if (r.id.IsClear()) adverte(ot::kRetencaoNaoPermitida);
  if (q.Editing()) q.FieldByName("DESCRICAO_CODIGO_RETENCAO").SetAsString(r.descricao);
}

// Lists only the codes permitted for the current kind, from the same two tables RetencaoPermitida
// reads, so the kind must be filled in first or the list is empty.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::b_CodigoRetencaoClick(TObject*) {
  TQuery& q = *m_editor.Q_Outra_Tributacao;
  if (!core::F_PesquisaGlobal) core::Indisponivel("A pesquisa de códigos de retenção");
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  p.Query->SQL.SetText(
      "SELECT /*PRG #1754*/ R.CODIGO_RETENCAO \"Código Retenção\", R.DESCRICAO \"Descrição\"\n"
      "  FROM TALVO_FIS.TIPO_IMPOSTO_RET_PERMITIDO P, TALVO_FIS.TIPO_RETENCAO_IRRF R\n"
      " WHERE P.CODIGO_TIPO_IMPOSTO = :TIPO AND R.ID_TIPO_RETENCAO_IRRF = P.ID_TIPO_RETENCAO_IRRF\n"
      " ORDER BY R.CODIGO_RETENCAO");
  p.Query->ParamByName("TIPO").SetValue(q.FieldByName("CODIGO_TIPO_IMPOSTO").Value());
  p.ResultField = 1;
  const Variant v = p.Open();
  if (v.IsClear()) return;
  if (!q.Editing()) q.Edit();
  q.FieldByName("CODIGO_RETENCAO").SetValue(v);
  DBEdit5Exit(DBEdit5);
}

// Recomputes the tax from the row: a rate of 1.5 on a base of 1000 gives 15. The amount is left
// alone when the rate is 0, when the row is not being edited, or when the check box marks it as
// set by hand.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::recalcula() {
  TQuery& q = *m_editor.Q_Outra_Tributacao;
  if (!q.Editing()) return;
  const double aliquota = q.FieldByName("ALIQUOTA").AsFloat();
  if (aliquota != 0 && !chkLiberadoImposto->Checked())
    q.FieldByName("IMPOSTO_CREDITADO").SetAsFloat(aliquota / 100 * q.FieldByName("BASE_CALCULO").AsFloat());
}

// Common exit of the base and the rate. `antigo` and `novo` are the form's own members, passed by
// reference: the new value becomes the old one at the end, so leaving the field again unchanged is
// not taken for a change. A null field counts as 0.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::saiDoValor(const char* campo, double& antigo, double& novo) {
  TQuery& q = *m_editor.Q_Outra_Tributacao;
  novo = q.FieldByName(campo).IsNull() ? 0 : q.FieldByName(campo).AsFloat();
  // A changed base or rate withdraws the manual amount. This must come before recalcula, which
  // keeps the amount while the box is checked.
  if (novo != antigo) chkLiberadoImposto->SetChecked(false);
  recalcula();
  antigo = novo;
}

void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::DBEdit1Exit(TObject*) {
  saiDoValor("BASE_CALCULO", baseCalculo_Old, baseCalculo_New);
}

void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::DBEdit2Exit(TObject*) {
  saiDoValor("ALIQUOTA", aliquota_Old, aliquota_New);
}

// Switches between a typed and a computed tax amount.
void TF_Nota_Entrada_Detalhe_Outra_Tributacao_Novo::chkLiberadoImpostoClick(TObject*) {
  // FormShow is only displaying the stored state here and calls this again itself.
  if (m_mostrando) return;
  TQuery& q = *m_editor.Q_Outra_Tributacao;
  const bool marcado = chkLiberadoImposto->Checked();
  // Done before the editing test, so a line that is merely being viewed also shows the right
  // state.
  DBEdit3->SetEnabled(marcado);
  DBEdit3->SetColor(marcado ? kAmareloClaro : clBtnFace);
  if (!q.Editing()) return;
  // Stored as 1 or 0; FormShow sets the check box from it when the line is opened again.
  q.FieldByName("LIBERADO_IMPOSTO_CREDITADO").SetAsFloat(marcado ? 1 : 0);
  // Checking the box takes the user to the amount. Clearing it replaces a typed amount with the
  // one computed from rate and base, if the rate is not 0.
  if (marcado)
    foca(DBEdit3);
  else
    recalcula();
}

}  // namespace entry_invoice
