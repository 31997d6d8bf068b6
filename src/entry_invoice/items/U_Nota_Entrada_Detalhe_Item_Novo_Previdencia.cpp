// U_Nota_Entrada_Detalhe_Item_Novo_Previdencia.cpp - the item editor's tab
// "Previdência": the social-security retention of a service item (EFD-REINF).
//
// The principal retention is the rate on the base, less the subcontractors'
// retention and what suspension processes keep from being retained; the
// additional one is the 15, 20 and 25-year rates on their bases, less its
// processes. The database computes both retentions
// (TALVO_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA); an override box
// keeps a typed retention instead, and only the totals follow it. The totals
// are not rounded. The processes are rows of TALVO_MAT.ITEM_ENTRADA_PROCESSO,
// edited in their own window once the item is stored.
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Processos.h"
#include "platform/Exception.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/Dialogs.h"

namespace entry_invoice {

using namespace platform::vcl;
using item_editor::Foca;
using item_editor::novo;
using item_editor::Numero;
using platform::Variant;
using platform::db::TFieldType;
using platform::db::TParamType;

namespace {

// The background that liberaRetencao gives a retention field whose override is on, so a typed
// value stands out from a computed one.
constexpr TColor kAmareloClaro = RGB(255, 255, 174);

// Used to put a key into the text of a statement; the cast drops the decimals that std::to_string
// of a double would write, so 12.0 gives "12" and not "12.000000".
std::string inteiro(double v) { return std::to_string(static_cast<long long>(v)); }

/// The tax types offered for an invoice of category `:categoria` (a condition on T).
constexpr const char* kOferta =
    "T.ENTRADA = 1 AND T.REINF_RETENCAO_PREVIDENCIARIA = 1\n"
    "   AND (NVL(T.PERMITIR_TODAS_CATEGORIAS, 1) = 1\n"
    "        OR EXISTS (SELECT 1 FROM TALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA C\n"
    "                    WHERE C.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO\n"
    "                      AND C.SEQUENCIAL_CATEGORIA_ENTRADA = ";

}  // namespace

// Builds the tab once. The controls, the parameters of the procedure and the handlers must exist
// before the closing call to HabilitaPrevidencia, which goes through the components and sets them
// to the closed state.
void TF_Nota_Entrada_Detalhe_Item_Novo::montaPrevidencia() {
  auto campo = [this](auto* c, const char* nomeCampo) { return item_editor::Liga(d->liga, c, nomeCampo); };
  int rotulos = 0;
  // The labels are never referred to by name, but component names under one owner have to be
  // unique, so a running number supplies them.
  auto rotulo = [&](TWinControl* pai, const char* titulo, int x, int y, int w = 120) {
    auto* l = novo<TLabel>(this, pai, ("Label_Previdencia_" + std::to_string(++rotulos)).c_str(), x, y, w, 13);
    l->SetCaption(titulo);
    return l;
  };
  // The argument etiqueta sets Tag to 1, which marks the fields the user may type in whenever the
  // tab is open; HabilitaPrevidencia switches colour and read-only on that mark. Fields without it
  // are governed elsewhere. A null title means no label.
  auto edit = [&](TWinControl* pai, const char* nome, const char* nomeCampo, const char* titulo, int x, int y,
                  bool etiqueta, int w = 90) {
    if (titulo) rotulo(pai, titulo, x, y - 15, w);
    auto* e = campo(novo<TDBEdit>(this, pai, nome, x, y, w, 21), nomeCampo);
    if (etiqueta) e->SetTag(1);
    return e;
  };
  auto botao = [this](TWinControl* pai, const char* nome, int x, int y) {
    auto* b = novo<TSpeedButton>(this, pai, nome, x, y - 1, 23, 22);
    b->SetHint("Pesquisa (F3)");
    b->SetShowHint(true);
    b->SetTag(1);
    return b;
  };
  auto somenteLeitura = [](TDBEdit* e) {
    e->SetReadOnly(true);
    e->SetColor(clBtnFace);
  };
  strprcdCalculaPrevidencia = &d->calculaPrevidencia;
  {
    // The parameters are declared by hand, so their names have to match the ones
    // CalculaPrevidencia sets and reads. Only the two retentions are in-out; the bases and rates
    // go in.
    platform::db::TStoredProc& p = d->calculaPrevidencia;
    p.Name = "strprcdCalculaPrevidencia";
    p.DatabaseName = "Data_base";
    p.StoredProcName = "TALVO_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA";
    for (const char* nome : {"p_prev_base_calculo", "p_prev_aliquota", "p_valor_principal", "p_prev_base_15_anos",
                             "p_prev_aliquota_15_anos", "p_prev_base_20_anos", "p_prev_aliquota_20_anos",
                             "p_prev_base_25_anos", "p_prev_aliquota_25_anos", "p_valor_adicional"}) {
      // The copy to std::string makes the comparisons below compare text; two const char pointers
      // would be compared by address.
      const std::string n = nome;
      p.Params.CreateParam(TFieldType::ftFloat, n,
                           n == "p_valor_principal" || n == "p_valor_adicional" ? TParamType::ptInputOutput
                                                                                : TParamType::ptInput);
    }
  }

  pnlPrevClient = novo<TPanel>(this, tbPrevidencia, "pnlPrevClient", 0, 0, 664, 210);
  pnlTotalPrev = novo<TPanel>(this, tbPrevidencia, "pnlTotalPrev", 0, 210, 664, 37);
  // The box is not created here, only moved onto the new panel and positioned; the two process
  // labels further down are treated the same way.
  chkPossuiContribuicao->SetParent(pnlPrevClient);
  chkPossuiContribuicao->SetBounds(8, 4, 300, 17);
  edtTipoImposto = edit(pnlPrevClient, "edtTipoImposto", "CODIGO_TIPO_IMPOSTO", "Tipo Imposto", 8, 40, true, 60);
  btnTipoImposto = botao(pnlPrevClient, "btnTipoImposto", 70, 40);
  txtTipoImposto = campo(novo<TDBText>(this, pnlPrevClient, "txtTipoImposto", 96, 43, 230, 17), "DESCRICAO_TIPO_IMPOSTO");
  edtTipoServico = edit(pnlPrevClient, "edtTipoServico", "CODIGO_TIPO_SERVICO", "Tipo Serviço", 330, 40, true, 80);
  btnTipoServico = botao(pnlPrevClient, "btnTipoServico", 412, 40);
  txtTipoServico = campo(novo<TDBText>(this, pnlPrevClient, "txtTipoServico", 438, 43, 220, 17), "DESCRICAO_TIPO_SERVICO");
  pgctrlPrevidRetencoes = novo<TPageControl>(this, pnlPrevClient, "pgctrlPrevidRetencoes", 4, 66, 656, 140);
  // The sheets are owned by the form through the constructor argument, so the form frees them and
  // nothing here has to.
  tbPrincipal = new TTabSheet(this);
  tbPrincipal->SetName("tbPrincipal");
  tbPrincipal->SetCaption("Retenção Principal");
  tbPrincipal->SetPageControl(pgctrlPrevidRetencoes);
  tbAdicional = new TTabSheet(this);
  tbAdicional->SetName("tbAdicional");
  tbAdicional->SetCaption("Retenção Adicional");
  tbAdicional->SetPageControl(pgctrlPrevidRetencoes);

  // "Retenção Principal"
  edtPrevBaseCalculo = edit(tbPrincipal, "edtPrevBaseCalculo", "PREV_BASE_CALCULO", "Base Retenção", 8, 24, true);
  edtPrincipalAliq = edit(tbPrincipal, "edtPrincipalAliq", "PREV_ALIQUOTA", "Alíquota", 104, 24, false, 60);
  edtPrincipalRetApurada =
      edit(tbPrincipal, "edtPrincipalRetApurada", "PREV_RETENCAO_PRINCIPAL", "Retenção Apurada (+)", 170, 24, false);
  chkLiberaRetencaoPrincipal = campo(novo<TDBCheckBox>(this, tbPrincipal, "chkLiberaRetencaoPrincipal", 262, 26, 17, 17),
                                     "LIBERA_RETENCAO_PRINCIPAL");
  edtPrincipalSub =
      edit(tbPrincipal, "edtPrincipalSub", "PREV_RETENCAO_SUBCONTRATADO", "Ret. Subcontratados (-)", 284, 24, true);
  edtPrincipalRetido = edit(tbPrincipal, "edtPrincipalRetido", "PREV_VALOR_PROCESSO_PRINCIPAL",
                            "Não Retidos por Processos (-)", 380, 24, false);
  lblPrevProcessoPrincipal->SetParent(tbPrincipal);
  lblPrevProcessoPrincipal->SetBounds(380, 50, 50, 13);
  lblPrevProcessoPrincipal->SetTag(1);
  edtPrincipalTotal = edit(tbPrincipal, "edtPrincipalTotal", "PREV_TOTAL_PRINCIPAL", "TOTAL   = ", 476, 24, false);
  // "Retenção Adicional"
  edt15Anos = edit(tbAdicional, "edt15Anos", "PREV_BASE_15_ANOS", "15 anos", 8, 24, true);
  edt20anos = edit(tbAdicional, "edt20anos", "PREV_BASE_20_ANOS", "20 anos", 8, 64, true);
  edt25Anos = edit(tbAdicional, "edt25Anos", "PREV_BASE_25_ANOS", "25 anos", 8, 104, true);
  edtAliq15Anos = edit(tbAdicional, "edtAliq15Anos", "PREV_ALIQUOTA_15_ANOS", nullptr, 104, 24, false, 60);
  edtAliq20Anos = edit(tbAdicional, "edtAliq20Anos", "PREV_ALIQUOTA_20_ANOS", nullptr, 104, 64, false, 60);
  edtAliq25Anos = edit(tbAdicional, "edtAliq25Anos", "PREV_ALIQUOTA_25_ANOS", nullptr, 104, 104, false, 60);
  // These three fields were built without a label of their own, so their captions are given
  // separately.
  SetDataCaptions({{edtAliq15Anos, "Alíquota 15 anos"}, {edtAliq20Anos, "Alíquota 20 anos"},
                   {edtAliq25Anos, "Alíquota 25 anos"}});
  edtAdicionalApurada =
      edit(tbAdicional, "edtAdicionalApurada", "PREV_RETENCAO_ADICIONAL", "Retenção Apurada (+)", 170, 64, false);
  chkLiberaRetencaoAdicional = campo(novo<TDBCheckBox>(this, tbAdicional, "chkLiberaRetencaoAdicional", 262, 66, 17, 17),
                                     "LIBERA_RETENCAO_ADICIONAL");
  edtValorProcessoAdicional = edit(tbAdicional, "edtValorProcessoAdicional", "PREV_VALOR_PROCESSO_ADICIONAL",
                                   "Não Retido por Processo (-)", 284, 64, false);
  lblPrevProcessoAdicional->SetParent(tbAdicional);
  lblPrevProcessoAdicional->SetBounds(284, 90, 50, 13);
  lblPrevProcessoAdicional->SetTag(1);
  edtAdicionalTotal = edit(tbAdicional, "edtAdicionalTotal", "PREV_TOTAL_ADICIONAL", "TOTAL    =", 380, 64, false);
  // total
  edtTotalGeralPrevidencia =
      edit(pnlTotalPrev, "edtTotalGeralPrevidencia", "PREV_TOTAL_GERAL", "Total Retenção", 476, 12, false);
  // The boxes are bound to columns that hold 1 or 0, so both values have to be stated for the box
  // to read and write them.
  for (TDBCheckBox* c : {chkLiberaRetencaoPrincipal, chkLiberaRetencaoAdicional}) {
    c->ValueChecked = "1";
    c->ValueUnchecked = "0";
  }
  // These fields start read-only. Three kinds can open later: the rates through
  // aliquotasPrevidencia, and the two computed retentions through liberaRetencao. The totals and
  // the process values are only ever filled by code.
  for (TDBEdit* e : {edtPrincipalAliq, edtPrincipalRetApurada, edtPrincipalRetido, edtPrincipalTotal, edtAliq15Anos,
                     edtAliq20Anos, edtAliq25Anos, edtAdicionalApurada, edtValorProcessoAdicional, edtAdicionalTotal,
                     edtTotalGeralPrevidencia})
    somenteLeitura(e);

  tbPrevidencia->OnShow = [this](TObject* s) { tbPrevidenciaShow(s); };
  chkPossuiContribuicao->OnClick = [this](TObject* s) { chkPossuiContribuicaoClick(s); };
  edtTipoImposto->OnExit = [this](TObject* s) { edtTipoImpostoExit(s); };
  edtTipoServico->OnExit = [this](TObject* s) { edtTipoServicoExit(s); };
  edtTipoImposto->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3 && btnTipoImposto->Enabled()) btnTipoImposto->Click();
  };
  edtTipoServico->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3 && btnTipoServico->Enabled()) btnTipoServico->Click();
  };
  // A changed base, subcontractor value or rate runs the full calculation, while a typed retention
  // only brings the totals up to date.
  for (TDBEdit* e : {edtPrevBaseCalculo, edtPrincipalSub, edt15Anos, edt20anos, edt25Anos})
    e->OnExit = [this](TObject* s) { edtPrevBaseCalculoExit(s); };
  for (TDBEdit* e : {edtPrincipalAliq, edtAliq15Anos, edtAliq20Anos, edtAliq25Anos})
    e->OnExit = [this](TObject* s) { edtPrincipalAliqExit(s); };
  edtPrincipalRetApurada->OnExit = [this](TObject* s) { edtPrincipalRetApuradaExit(s); };
  edtAdicionalApurada->OnExit = [this](TObject* s) { edtAdicionalApuradaExit(s); };
  chkLiberaRetencaoPrincipal->OnClick = [this](TObject* s) { chkLiberaRetencaoPrincipalClick(s); };
  chkLiberaRetencaoAdicional->OnClick = [this](TObject* s) { chkLiberaRetencaoAdicionalClick(s); };
  // This has to stay last: it visits only components that exist already, and anything created
  // after it would start open.
  HabilitaPrevidencia(false);
}

// ---- calculation ------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::CalculaPrevidencia() {
  // Sends the bases and rates to the procedure, takes back the two retentions and renews the
  // totals. All inputs are read from the item's columns, so callers must have written them first.
  platform::db::TStoredProc& p = *strprcdCalculaPrevidencia;
  const char* const entradas[][2] = {{"p_prev_base_calculo", "PREV_BASE_CALCULO"},
                                     {"p_prev_aliquota", "PREV_ALIQUOTA"},
                                     {"p_prev_base_15_anos", "PREV_BASE_15_ANOS"},
                                     {"p_prev_aliquota_15_anos", "PREV_ALIQUOTA_15_ANOS"},
                                     {"p_prev_base_20_anos", "PREV_BASE_20_ANOS"},
                                     {"p_prev_aliquota_20_anos", "PREV_ALIQUOTA_20_ANOS"},
                                     {"p_prev_base_25_anos", "PREV_BASE_25_ANOS"},
                                     {"p_prev_aliquota_25_anos", "PREV_ALIQUOTA_25_ANOS"}};
  for (const auto& [parametro, coluna] : entradas) p.ParamByName(parametro).SetAsFloat(f(coluna));
  // The two results are in-out parameters, so they are reset before each run; otherwise the values
  // of the previous run would go in.
  p.ParamByName("p_valor_principal").SetAsFloat(0);
  p.ParamByName("p_valor_adicional").SetAsFloat(0);
  p.ExecProc();
  // The item can only be written while it is being edited; outside that the results are dropped.
  if (!editando()) return;
  // The procedure always computes both retentions, but each is taken only when its override box is
  // off. With only the principal box ticked, the typed principal stays and the additional one is
  // replaced.
  if (!chkLiberaRetencaoPrincipal->Checked())
    MainTable->FieldByName("PREV_RETENCAO_PRINCIPAL").SetAsFloat(Numero(p.ParamByName("p_valor_principal").Value()));
  if (!chkLiberaRetencaoAdicional->Checked())
    MainTable->FieldByName("PREV_RETENCAO_ADICIONAL").SetAsFloat(Numero(p.ParamByName("p_valor_adicional").Value()));
  CalculaTotaisPrevidencia();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::CalculaTotaisPrevidencia() {
  if (!editando()) return;
  // With a retention of 1100, 200 retained by subcontractors and 300 kept back by processes, the
  // principal total is 600. An additional 150 less 50 gives 100, and the general total is 700. The
  // results are not held at zero.
  const double principal =
      f("PREV_RETENCAO_PRINCIPAL") - f("PREV_RETENCAO_SUBCONTRATADO") - f("PREV_VALOR_PROCESSO_PRINCIPAL");
  const double adicional = f("PREV_RETENCAO_ADICIONAL") - f("PREV_VALOR_PROCESSO_ADICIONAL");
  MainTable->FieldByName("PREV_TOTAL_PRINCIPAL").SetAsFloat(principal);
  MainTable->FieldByName("PREV_TOTAL_ADICIONAL").SetAsFloat(adicional);
  MainTable->FieldByName("PREV_TOTAL_GERAL").SetAsFloat(principal + adicional);
}

// ---- opening and closing the tab ----------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::HabilitaPrevidencia(bool Habilita) {
  // 1.
  if (Habilita) {
    // The click handlers come and go with the tab, so a click raised from code has no effect while
    // it is closed.
    btnTipoImposto->OnClick = [this](TObject* s) { btnTipoImpostoClick(s); };
    btnTipoServico->OnClick = [this](TObject* s) { btnTipoServicoClick(s); };
    lblPrevProcessoPrincipal->OnClick = [this](TObject* s) { lblPrevProcessoPrincipalClick(s); };
    lblPrevProcessoAdicional->OnClick = [this](TObject* s) { lblPrevProcessoAdicionalClick(s); };
  } else {
    for (TControl* c : std::initializer_list<TControl*>{btnTipoImposto, btnTipoServico, lblPrevProcessoPrincipal,
                                                        lblPrevProcessoAdicional})
      c->OnClick = nullptr;
  }
  // 2.
  for (int i = 0; i < ComponentCount(); ++i) {
    // The form owns the components of every tab, so the loop has to pick its own by direct parent.
    // Components that are not visual controls, or have no parent, are passed over.
    auto* c = dynamic_cast<TControl*>(Components(i));
    if (!c || !c->Parent()) continue;
    TWinControl* pai = c->Parent();
    if (pai != pnlPrevClient && pai != pnlTotalPrev && pai != tbPrincipal && pai != tbAdicional) continue;
    // Only labels, buttons and edits are switched. Check boxes fall through on purpose: if
    // chkPossuiContribuicao were disabled too, the user could not open the tab again. The callers
    // set the two override boxes themselves.
    const bool rotulo = dynamic_cast<TLabel*>(c) != nullptr;
    const bool botao = dynamic_cast<TSpeedButton*>(c) != nullptr;
    auto* edit = dynamic_cast<TDBEdit*>(c);
    if (!rotulo && !botao && !edit) continue;
    c->SetEnabled(Habilita);
    // Edits without the mark are enabled but keep their read-only state and colour, so opening the
    // tab does not make rates, retentions or totals typable.
    if (edit && edit->Tag() == 1) {
      edit->SetColor(Habilita ? clWhite : clBtnFace);
      edit->SetReadOnly(!Habilita);
    }
  }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::aliquotasPrevidencia(bool Permite) {
  for (TDBEdit* e : {edtPrincipalAliq, edtAliq15Anos, edtAliq20Anos, edtAliq25Anos}) {
    // This sets read-only and colour but not Enabled, which HabilitaPrevidencia controls. A rate
    // can be typed only when both allow it.
    e->SetReadOnly(!Permite);
    e->SetColor(Permite ? clWindow : clBtnFace);
  }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::tbPrevidenciaShow(TObject*) {
  // The permission is read again on each show, because the same tab serves items with different
  // tax types.
  aliquotasPrevidencia(f("PERMITIR_ALIQUOTAS_DIVERSAS") != 0);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::chkPossuiContribuicaoClick(TObject*) {
  if (!editando()) return;
  // 1.
  if (hs("SITUACAO") == "F") platform::Abort();
  const bool possui = chkPossuiContribuicao->Checked();
  // 2.
  HabilitaPrevidencia(possui);
  // 3. Freight is not part of the proposed base.
  if (possui && f("PREV_BASE_CALCULO") == 0) {
    // A base is proposed only when the item has none, so one that was typed survives the box being
    // switched off and on. Goods of 1000, other expenses of 50 and a discount of 30 give 1020, or
    // 1050 when the discount is not to be considered.
    double base = f("VALOR_MERCADORIA") + f("DESPESAS_ACESSORIAS");
    if (!cbNaoConsideraDesconto->Checked()) base -= f("DESCONTO_NOTA");
    // Only the base is written here. The retention follows when the tax type, a base or a rate
    // field is left, since those exits run CalculaPrevidencia.
    MainTable->FieldByName("PREV_BASE_CALCULO").SetAsFloat(base);
  }
  // 4.
  chkLiberaRetencaoPrincipal->SetEnabled(possui);
  chkLiberaRetencaoAdicional->SetEnabled(possui);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::MostraPrevidencia() {
  // Brings the tab in line with the current item by reusing the box's click handler, then sets
  // again what that handler may have skipped.
  CalculaTotaisPrevidencia();
  pgctrlPrevidRetencoes->SetActivePage(tbPrincipal);
  // The switch's refusal on a closed invoice is the user's: the show goes on with the tab closed.
  if (hs("SITUACAO") == "F")
    HabilitaPrevidencia(false);
  else
    chkPossuiContribuicaoClick(chkPossuiContribuicao);
  // The handler returns early when the item is not being edited and is not called for a closed
  // invoice, so the override boxes are set here for all cases.
  chkLiberaRetencaoPrincipal->SetEnabled(chkPossuiContribuicao->Checked());
  chkLiberaRetencaoAdicional->SetEnabled(chkPossuiContribuicao->Checked());
  // This must come after HabilitaPrevidencia, which enables every edit of the tab, the computed
  // retentions included; here they are closed again unless their override is on.
  liberaRetencao(*chkLiberaRetencaoPrincipal, *edtPrincipalRetApurada);
  liberaRetencao(*chkLiberaRetencaoAdicional, *edtAdicionalApurada);
}

// ---- tax type and service -------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::btnTipoImpostoClick(TObject* Sender) {
  // The text kOferta ends after an equals sign with two parentheses open. The caller supplies the
  // category and the closing pair: here the number itself, in edtTipoImpostoExit a bind.
  pesquisa(*edtTipoImposto,
           std::string("SELECT /*PRG #1757*/ T.CODIGO_TIPO_IMPOSTO \"Código\", T.DESCRICAO \"Nome\"\n"
                       "  FROM TALVO_FIS.TIPO_IMPOSTO T\n WHERE ") +
               kOferta + inteiro(h("SEQUENCIAL_CATEGORIA_ENTRADA")) + "))\n ORDER BY T.DESCRICAO",
           1, 2, {"CODIGO_TIPO_IMPOSTO"}, [&] { edtTipoImpostoExit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::edtTipoImpostoExit(TObject*) {
  if (!editando()) return;
  platform::db::TField& descricao = MainTable->FieldByName("DESCRICAO_TIPO_IMPOSTO");
  const std::string texto = platform::Trim(edtTipoImposto->Text());
  // An emptied code clears only the description; the rates and bases already on the item stay.
  if (texto.empty()) {
    descricao.Clear();
    return;
  }
  auto q = core::NovaQuery();
  // The lookup repeats the condition of the search list, so a code that exists but is not offered
  // for this category of invoice is refused as if it did not exist.
  q->SQL.SetText(std::string("SELECT /*PRG #1757*/ T.DESCRICAO, T.REINF_ALIQUOTA_PRINCIPAL, T.REINF_ALIQUOTA_CPRB,\n"
                             "       T.REINF_ALIQUOTA_15_ANOS, T.REINF_ALIQUOTA_20_ANOS, T.REINF_ALIQUOTA_25_ANOS,\n"
                             "       T.PERMITIR_ALIQUOTAS_DIVERSAS\n"
                             "  FROM TALVO_FIS.TIPO_IMPOSTO T\n"
                             " WHERE T.CODIGO_TIPO_IMPOSTO = :codigo_tipo_imposto\n   AND ") +
                 kOferta + ":categoria))");
  q->ParamByName("codigo_tipo_imposto").SetAsString(texto);
  q->ParamByName("categoria").SetValue(Variant(h("SEQUENCIAL_CATEGORIA_ENTRADA")));
  q->Open();
  // On an unknown code the rates are left as they were and the focus goes back to the field. No
  // exception is raised, so the typed code remains there for correction.
  if (q->IsEmpty()) {
    descricao.Clear();
    MessageDlg("Código tipo imposto informado não foi encontrado.\r Verifique o cadastro de Tipo Imposto!",
               TMsgDlgType::mtWarning, mbOK);
    Foca(edtTipoImposto);
    return;
  }
  descricao.SetValue(q->FieldByName("DESCRICAO").Value());
  // A supplier marked with 1 has its retention computed on the gross-revenue rate,
  // REINF_ALIQUOTA_CPRB, in place of the principal one. The choice touches only PREV_ALIQUOTA; the
  // three additional rates are the same either way.
  const double receitaBruta = Numero(core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "PREVIDENCIA_SOBRE_RECEITA_BRU",
                                                          "CODIGO_FORNECEDOR", "", Variant(h("CODIGO_FORNECEDOR"))));
  const auto taxa = [&q](const char* c) { return Numero(q->FieldByName(c).Value()); };
  MainTable->FieldByName("PREV_ALIQUOTA")
      .SetAsFloat(receitaBruta == 1 ? taxa("REINF_ALIQUOTA_CPRB") : taxa("REINF_ALIQUOTA_PRINCIPAL"));
  MainTable->FieldByName("PREV_ALIQUOTA_15_ANOS").SetAsFloat(taxa("REINF_ALIQUOTA_15_ANOS"));
  MainTable->FieldByName("PREV_ALIQUOTA_20_ANOS").SetAsFloat(taxa("REINF_ALIQUOTA_20_ANOS"));
  MainTable->FieldByName("PREV_ALIQUOTA_25_ANOS").SetAsFloat(taxa("REINF_ALIQUOTA_25_ANOS"));
  // Only Null columns are set to 0, so values already entered remain. The additional retention is
  // in the list because CalculaPrevidencia does not write it while its override is on.
  for (const char* c : {"PREV_BASE_CALCULO", "PREV_RETENCAO_SUBCONTRATADO", "PREV_BASE_15_ANOS", "PREV_BASE_20_ANOS",
                        "PREV_BASE_25_ANOS", "PREV_RETENCAO_ADICIONAL"})
    if (MainTable->FieldByName(c).IsNull()) MainTable->FieldByName(c).SetAsFloat(0);
  // The permission is read into a local before the query is released. The lambda taxa refers to q,
  // so it must not be called after the reset.
  const bool diversas = taxa("PERMITIR_ALIQUOTAS_DIVERSAS") != 0;
  q.reset();
  // The calculation reads the rates from the item, so it can only run after the writes above.
  CalculaPrevidencia();
  aliquotasPrevidencia(diversas);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::btnTipoServicoClick(TObject* Sender) {
  pesquisa(*edtTipoServico,
           "SELECT /*PRG #1757*/ CODIGO \"Código\", DESCRICAO \"Descrição\"\n"
           "  FROM TALVO_FIS.V_REINF_CLASSIFICACAO_SERVICOS ORDER BY CODIGO",
           1, 2, {"CODIGO_TIPO_SERVICO"}, [&] { edtTipoServicoExit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::edtTipoServicoExit(TObject*) {
  if (!editando()) return;
  platform::db::TField& descricao = MainTable->FieldByName("DESCRICAO_TIPO_SERVICO");
  const std::string texto = platform::Trim(edtTipoServico->Text());
  if (texto.empty()) {
    descricao.Clear();
    return;
  }
  // The code is checked against the same view that the search lists, so a typed code and a chosen
  // one pass the same test.
  const Variant nome =
      core::BuscaValorCampo("TALVO_FIS.V_REINF_CLASSIFICACAO_SERVICOS", "DESCRICAO", "CODIGO", "", Variant(texto));
  // No value means the code is unknown: the description is cleared, so it cannot go on naming the
  // service entered before, and the focus returns to the code.
  if (nome.IsClear()) {
    descricao.Clear();
    MessageDlg("Código tipo serviço informado não foi encontrado.", TMsgDlgType::mtWarning, mbOK);
    Foca(edtTipoServico);
    return;
  }
  descricao.SetValue(nome);
}

// ---- values and overrides -------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::edtPrevBaseCalculoExit(TObject*) { CalculaPrevidencia(); }

// A rate changes what the procedure computes, so the whole calculation runs and not just the
// totals.
void TF_Nota_Entrada_Detalhe_Item_Novo::edtPrincipalAliqExit(TObject*) { CalculaPrevidencia(); }

// The field can be typed in only while its override is on, and then the procedure's result would
// not be taken anyway, so summing up again is enough.
void TF_Nota_Entrada_Detalhe_Item_Novo::edtPrincipalRetApuradaExit(TObject*) { CalculaTotaisPrevidencia(); }

void TF_Nota_Entrada_Detalhe_Item_Novo::edtAdicionalApuradaExit(TObject*) { CalculaTotaisPrevidencia(); }

void TF_Nota_Entrada_Detalhe_Item_Novo::liberaRetencao(TDBCheckBox& Caixa, TDBEdit& Edit) {
  // Enabled and read-only are set together: HabilitaPrevidencia changes only Enabled for these
  // fields, so read-only keeps a retention without override closed even after the tab is opened.
  const bool liberada = Caixa.Checked();
  Edit.SetEnabled(liberada);
  Edit.SetReadOnly(!liberada);
  Edit.SetColor(liberada ? kAmareloClaro : clBtnFace);
  Edit.Font().Color = liberada ? clBlack : clGrayText;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::chkLiberaRetencaoPrincipalClick(TObject*) {
  liberaRetencao(*chkLiberaRetencaoPrincipal, *edtPrincipalRetApurada);
  // Switching the override off discards the typed value and takes the computed one back; switching
  // it on keeps the present value as the starting point. A VCL check box also fires OnClick when
  // its state is set from data, which can happen before the table is open, hence the guard.
  if (!chkLiberaRetencaoPrincipal->Checked() && MainTable && MainTable->Active()) CalculaPrevidencia();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::chkLiberaRetencaoAdicionalClick(TObject*) {
  liberaRetencao(*chkLiberaRetencaoAdicional, *edtAdicionalApurada);
  // The calculation covers both retentions, but a principal value with its own override on is left
  // alone.
  if (!chkLiberaRetencaoAdicional->Checked() && MainTable && MainTable->Active()) CalculaPrevidencia();
}

// ---- processes ------------------------------------------------------------------------------------------

std::string TF_Nota_Entrada_Detalhe_Item_Novo::TipoProcessoRetencao(int Tipo) { return Tipo == 0 ? "P" : "A"; }

void TF_Nota_Entrada_Detalhe_Item_Novo::lblPrevProcessoPrincipalClick(TObject*) {
  // The item's key is read before the item is stored, so for a new item it goes in as 0 and
  // AbreProcessosRetencao reads it again.
  AbreProcessosRetencao(0, "PREV_VALOR_PROCESSO_PRINCIPAL", h("CODIGO_EMPRESA"), f("SEQUENCIAL_ITEM_ENTRADA"));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::lblPrevProcessoAdicionalClick(TObject*) {
  AbreProcessosRetencao(1, "PREV_VALOR_PROCESSO_ADICIONAL", h("CODIGO_EMPRESA"), f("SEQUENCIAL_ITEM_ENTRADA"));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AbreProcessosRetencao(int Tipo, const std::string& Coluna,
                                                              double CodigoEmpresa, double SequencialItem) {
  // 1. The process rows refer to the stored item: a new one gets its key here.
  GravaItemPrimeiro();
  // Only a key that came in as 0 is replaced, now that the save has given the item its own.
  if (SequencialItem == 0) SequencialItem = f("SEQUENCIAL_ITEM_ENTRADA");
  // 2.
  auto* processos = new TF_Nota_Entrada_Detalhe_Item_Processos(Application, SequencialItem,
                                                               TipoProcessoRetencao(Tipo), CodigoEmpresa);
  // The guard frees the window when this method ends, also if ShowModal or a later line throws. It
  // lives until the end of the scope, so the total can still be read after the window closes.
  struct Libera {
    TF_Nota_Entrada_Detalhe_Item_Processos* f;
    ~Libera() { f->Free(); }
  } libera{processos};
  processos->ShowModal();
  // 3.
  if (!editando()) MainTable->Edit();
  // The sum of the processes replaces the column's value and is not added to it. The result of
  // ShowModal is not looked at, so the total is taken however the window was closed.
  MainTable->FieldByName(Coluna).SetAsFloat(processos->valorTotalDosProcessos());
  // Runs last because the totals subtract the value just written: a retention of 1100 with
  // processes of 300 and no subcontractors gives a principal total of 800.
  CalculaPrevidencia();
}

}  // namespace entry_invoice
