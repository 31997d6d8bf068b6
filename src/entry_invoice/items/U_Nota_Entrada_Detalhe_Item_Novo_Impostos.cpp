// U_Nota_Entrada_Detalhe_Item_Novo_Impostos.cpp - the item editor's tabs
// "IPI", "PIS/COFINS", "ISS" and "IVA": their edits, the five lookups, the
// situation, credit and heading exits, and the enter/exit pairs of the
// rates and bases.
//
// An edit's old value is taken when it gets the focus and its new value
// when it loses it (a null reads as 0, an empty situation as ""); a change
// releases the override boxes it depends on, then verifica_situacao
// recomputes what is not overridden. Exits do nothing while the item is
// only browsed (a closed invoice).
#include "core/RotinasBanco.h"
#include "core/utils/ImpostoItem.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_NotaEntradaRotinas.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_RegrasImposto.h"
#include "platform/vcl/Dialogs.h"

namespace entry_invoice {

using namespace platform::vcl;
using item_editor::novo;
using platform::Variant;
using platform::db::TField;
using platform::db::TQuery;

namespace item_editor {

// The configured country code is compared as a number, so text such as "0586" and "586" would
// count as the same code. The situation exits ask this after a validation has failed: for an IVA
// company the failure does not stop the exit.
bool PaisIVA() { return Numero(core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA")) == core::kPaisParaguai; }

void Foca(TWinControl* c) {
  // A control that cannot take the focus, such as a disabled one or one on a hidden page, is left
  // alone. Callers therefore have to bring the right tab to the front before calling this, or the
  // call does nothing.
  if (c->CanFocus()) c->SetFocus();
}

}  // namespace item_editor

namespace {

using item_editor::Foca;
using item_editor::Numero;
using item_editor::PaisIVA;

/// Releases a ticked override box (its click handler runs).
void solta(TDBCheckBox* c) {
  // The test keeps the click handler from running for a box that is already clear.
  if (c->Checked()) c->SetChecked(false);
}

// Drops the decimals that std::to_string would print for a double: 1102.0 gives "1102", not
// "1102.000000". The lookups need this form inside their quoted CFOP literal. A fraction is cut
// towards zero, not rounded.
std::string inteiro(double v) { return std::to_string(static_cast<long long>(v)); }

}  // namespace

// Builds the controls of these tabs first and hooks up their events afterwards, because the event
// code dereferences the control pointers at once. DBEdit5, DBEdit53, DBEdit54, DBEditBaseISS,
// DBEdit59, the two situation edits, DBEdit18, b_cfop and the rules button are not created here,
// so they must exist before this runs.
void TF_Nota_Entrada_Detalhe_Item_Novo::montaImpostos() {
  // Ties a control to its column and hands the same pointer back, so creation and binding fit in
  // one assignment.
  auto campo = [this](auto* c, const char* nomeCampo) {
    // The binding is queued in d->liga and takes effect when that entry is called with a data
    // source, so the controls can be built before one is known. The closure keeps the bare name
    // pointer, which must outlive it; the string literals passed here do.
    d->liga.push_back([c, nomeCampo](platform::db::TDataSource* ds) {
      c->SetDataSource(ds);
      c->SetDataField(nomeCampo);
    });
    return c;
  };
  // Numbers the captions so that each gets a component name of its own, Label_Imposto_1,
  // Label_Imposto_2 and so on; components of one owner may not share a name.
  int rotulos = 0;
  auto edit = [&](TWinControl* pai, const char* nome, const char* nomeCampo, const char* titulo, int x, int y,
                  int w = 80) {
    // The caption sits 15 pixels above its edit: an edit at y = 60 has its label at 45, and with a
    // height of 13 the label ends at 58, two pixels clear of the edit.
    auto* l = novo<TLabel>(this, pai, ("Label_Imposto_" + std::to_string(++rotulos)).c_str(), x, y - 15, w, 13);
    l->SetCaption(titulo);
    return campo(novo<TDBEdit>(this, pai, nome, x, y, w, 21), nomeCampo);
  };
  auto texto = [&](TWinControl* pai, const char* nome, const char* nomeCampo, int x, int y) {
    return campo(novo<TDBText>(this, pai, nome, x, y + 3, 300, 17), nomeCampo);
  };
  auto botao = [this](TWinControl* pai, const char* nome, int x, int y) {
    auto* b = novo<TSpeedButton>(this, pai, nome, x, y - 1, 23, 22);
    b->SetHint("Pesquisa (F3)");
    b->SetShowHint(true);
    return b;
  };
  // "IPI": the situation edit, rate and value are laid out with the tax state.
  SpeedButton11 = botao(TabSheet12, "SpeedButton11", 60, 20);
  DBText13 = texto(TabSheet12, "DBText13", "DESCRICAO_SITUACAO_IPI", 86, 20);
  DBEdit47 = edit(TabSheet12, "DBEdit47", "BASE_CALCULO_IPI", "Base Cálculo", 200, 60);
  // "PIS/COFINS"
  b_sit_pis_cofins = botao(TabSheet13, "b_sit_pis_cofins", 60, 20);
  DBText16 = texto(TabSheet13, "DBText16", "descricao_situacao_pis_cofins", 86, 20);
  DBEdit52 = edit(TabSheet13, "DBEdit52", "BASE_CALCULO_PIS", "Base Cálculo Pis", 200, 60);
  Edt_BaseCalculoCofins = edit(TabSheet13, "Edt_BaseCalculoCofins", "BASE_CALCULO_COFINS", "Base Cálculo COFINS",
                               200, 100);
  DBEdit55 = edit(TabSheet13, "DBEdit55", "CREDITO_PRESUMIDO_PIS_COFINS", "Crédito Presumido", 300, 60);
  DBEdit49 = edit(TabSheet13, "DBEdit49", "CODIGO_BASE_CREDITO", "Base de Crédito", 8, 140, 50);
  b_base_credito = botao(TabSheet13, "b_base_credito", 60, 140);
  DBText14 = texto(TabSheet13, "DBText14", "DESCRICAO_BASE_CREDITO", 86, 140);
  DBEdit50 = edit(TabSheet13, "DBEdit50", "CODIGO_TIPO_CREDITO", "Tipo de Crédito", 8, 180, 50);
  b_tipo_credito = botao(TabSheet13, "b_tipo_credito", 60, 180);
  DBText15 = texto(TabSheet13, "DBText15", "DESCRICAO_TIPO_CREDITO", 86, 180);
  // "IVA"
  DBEditRubro = edit(TabIVA, "DBEditRubro", "CODIGO_SITUACAO_TRIBUTARIA", "Rubro", 8, 20, 50);
  B_Rubro = botao(TabIVA, "B_Rubro", 60, 20);
  DBText20 = texto(TabIVA, "DBText20", "DESCRICAO_SITUACAO_TRIBUTARIA", 86, 20);
  // The IVA tab has no rate, base or value columns of its own: it edits the item's ICMS,
  // BASE_CALCULO_ICMS and VALOR_ICMS_NFE, and the rubro is the ICMS situation code. A change to
  // how those columns are handled therefore reaches both taxes.
  DBEditAliquotaIVA = edit(TabIVA, "DBEditAliquotaIVA", "ICMS", "Alíquota", 8, 60);
  DBEditBaseIVA = edit(TabIVA, "DBEditBaseIVA", "BASE_CALCULO_ICMS", "Base Cálculo", 100, 60);
  DBEditImpostoIVA = edit(TabIVA, "DBEditImpostoIVA", "VALOR_ICMS_NFE", "Valor Imposto", 200, 60);
  DBEditInciso = edit(TabIVA, "DBEditInciso", "IVA_INCISO", "Inciso", 8, 100);
  DBEditCasilla = edit(TabIVA, "DBEditCasilla", "IVA_CAIXA", "Casilla", 100, 100);

  // Enter and exit of the rates and bases.
  struct Par {
    // One row per edit: the control, where its value is kept on entry, where it is kept on exit,
    // and what to do on leaving. The two pointers aim at members of the form, so other methods can
    // read the same old and new values.
    TDBEdit* edit;
    double* antigo;
    double* novo;
    std::function<void(bool mudou)> saida;
  };
  // Asked at the moment of the exit, after solta. With a ticked box, a changed value first clears
  // the box and this then gives true, so the tax is recomputed; an unchanged value leaves the box
  // ticked, this gives false, and the override stands.
  auto livre = [](TDBCheckBox* c) { return !c->Checked(); };
  const Par pares[] = {
      {DBEdit5, &aliq_IPI_Old, &aliq_IPI_New,
       [=, this](bool mudou) {
         // Must come before verificaItem, whose fifth argument is read from this same box. In the
         // other order a newly typed rate would be passed on as still overridden.
         if (mudou) solta(chkLiberadoIPI);
         verificaItem(false, false, false, false, livre(chkLiberadoIPI), false, false, false, false, false, false);
         // Runs after the recalculation, so it works on the item as verificaItem left it.
         Valor_Unitario(DBEdit5);
       }},
      {DBEdit47, &base_ipi_old, &base_ipi_New,
       [=, this](bool mudou) {
         if (mudou) solta(chkLiberadoIPI);
         verificaItem(false, false, false, false, livre(chkLiberadoIPI), false, false, false, false, false, false);
       }},
      {DBEdit52, &base_pis_cofins_old, &base_pis_cofins_new,
       [=, this](bool mudou) {
         // A new PIS base releases the COFINS box as well, and both taxes are offered for
         // recalculation. The COFINS base below releases its own box alone.
         if (mudou) {
           solta(chkLiberadoPIS);
           solta(chkLiberadoCOFINS);
         }
         verificaItem(false, false, false, false, false, false, false, livre(chkLiberadoPIS),
                      livre(chkLiberadoCOFINS), false, false);
       }},
      {Edt_BaseCalculoCofins, &Base_Calculo_Cofins_old, &Base_Calculo_Cofins_new,
       [=, this](bool mudou) {
         if (mudou) solta(chkLiberadoCOFINS);
         // PIS is still passed on here when its box is clear, although a COFINS base change never
         // clears that box. A ticked PIS override thus survives an edit of the COFINS base.
         verificaItem(false, false, false, false, false, false, false, livre(chkLiberadoPIS),
                      livre(chkLiberadoCOFINS), false, false);
       }},
      {DBEdit53, &aliq_pis_old, &aliq_pis_new,
       [=, this](bool mudou) {
         if (mudou) solta(chkLiberadoPIS);
         verificaItem(false, false, false, false, false, false, false, livre(chkLiberadoPIS), false, false, false);
         Valor_Unitario(DBEdit53);
       }},
      {DBEdit54, &aliq_cofins_old, &aliq_cofins_new,
       [=, this](bool mudou) {
         if (mudou) solta(chkLiberadoCOFINS);
         verificaItem(false, false, false, false, false, false, false, false, livre(chkLiberadoCOFINS), false,
                      false);
         Valor_Unitario(DBEdit54);
       }},
      {DBEditBaseISS, &base_iss_old, &base_iss_new,
       [=, this](bool mudou) {
         if (mudou) solta(chkLiberadoISS);
         verificaItem(false, false, false, false, false, false, false, false, false, livre(chkLiberadoISS), false);
       }},
      {DBEdit59, &aliq_iss_old, &aliq_iss_new,
       [=, this](bool mudou) {
         if (mudou) solta(chkLiberadoISS);
         verificaItem(false, false, false, false, false, false, false, false, false, livre(chkLiberadoISS), false);
       }},
      {DBEditAliquotaIVA, &aliq_Old, &aliq_New,
       [this](bool mudou) {
         Valor_Unitario(DBEditAliquotaIVA);
         // No override box takes part for IVA: the change itself is the flag. A new rate sets the
         // second and third arguments, while a new base sets the third alone; an unchanged rate
         // still calls verificaItem, with all flags false.
         verificaItem(false, mudou, mudou, false, false, false, false, false, false, false, false);
       }},
      {DBEditBaseIVA, &base_Old, &base_New,
       [this](bool mudou) {
         verificaItem(false, false, mudou, false, false, false, false, false, false, false, false);
         // The mark is set when the base really changed and is never cleared here, so passing
         // through the edit without typing leaves the item's earlier mark as it was.
         if (mudou) MainTable->FieldByName("TRIBUTACAO_ALTERADA_MANUAL").SetValue(Variant(1));
       }},
      {DBEditImpostoIVA, &valor_icms_old, &valor_icms_new,
       [this](bool mudou) {
         // A typed tax value is marked as manual without calling verificaItem, so this exit starts
         // no recalculation over the amount just entered.
         if (mudou) MainTable->FieldByName("TRIBUTACAO_ALTERADA_MANUAL").SetValue(Variant(1));
       }},
  };
  for (const Par& p : pares) {
    // The row is captured by copy because pares is local and gone once this method returns; the
    // handlers run much later. A null column is kept as 0, so typing 0 over a null does not count
    // as a change.
    p.edit->OnEnter = [this, p](TObject*) { *p.antigo = f(p.edit->DataField().c_str()); };
    p.edit->OnExit = [this, p](TObject*) {
      // Checked before the new value is stored, so in a browsed item neither the kept values nor
      // the record are touched.
      if (!editando()) return;
      *p.novo = f(p.edit->DataField().c_str());
      // An exact comparison of the numbers, not of the typed text: retyping 18 as 18,00 is no
      // change, while 18 to 17,5 is one.
      p.saida(*p.novo != *p.antigo);
    };
  }

  // Situations, credits, heading and lookups.
  DBEditSitIPI->OnEnter = [this](TObject*) { sitTribIPIOld = MainTable->FieldByName("SITUACAO_TRIBUTARIA_IPI").AsString(); };
  DBEditSitPIS->OnEnter = [this](TObject*) {
    sit_trib_pis_cofins_old = MainTable->FieldByName("SITUACAO_TRIBUTARIA_PIS").AsString();
  };
  DBEditRubro->OnEnter = [this](TObject*) {
    sit_trib_Old = MainTable->FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString();
  };
  DBEditSitIPI->OnExit = [this](TObject* s) { DBEdit38Exit(s); };
  DBEditSitPIS->OnExit = [this](TObject* s) { DBEdit51Exit(s); };
  DBEdit49->OnExit = [this](TObject* s) { DBEdit49Exit(s); };
  DBEdit50->OnExit = [this](TObject* s) { DBEdit50Exit(s); };
  DBEditRubro->OnExit = [this](TObject* s) { DBEditRubroExit(s); };
  const std::pair<TDBEdit*, TSpeedButton*> f3[] = {{DBEditSitIPI, SpeedButton11},
                                                   {DBEdit49, b_base_credito},
                                                   {DBEdit50, b_tipo_credito},
                                                   {DBEditSitPIS, b_sit_pis_cofins},
                                                   {DBEditRubro, B_Rubro}};
  // F3 goes through the button's Click, so key and mouse share one handler. The Enabled test keeps
  // the key from opening a lookup whose button has been disabled.
  for (const auto& [e, b] : f3)
    e->OnKeyDown = [b](TObject*, WORD& k, TShiftState) {
      if (k == VK_F3 && b->Enabled()) b->Click();
    };
  SpeedButton11->OnClick = [this](TObject* s) { SpeedButton11Click(s); };
  b_base_credito->OnClick = [this](TObject* s) { b_base_creditoClick(s); };
  b_tipo_credito->OnClick = [this](TObject* s) { b_tipo_creditoClick(s); };
  b_sit_pis_cofins->OnClick = [this](TObject* s) { b_sit_pis_cofinsClick(s); };
  B_Rubro->OnClick = [this](TObject* s) { B_RubroClick(s); };

  // CFOP, material entry and the automatic rules.
  DBEdit18->OnEnter = [this](TObject* s) { DBEdit18Enter(s); };
  DBEdit18->OnExit = [this](TObject* s) { DBEdit18Exit(s); };
  DBEdit18->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3 && b_cfop->Enabled()) b_cfop->Click();
  };
  b_cfop->OnClick = [this](TObject* s) { b_cfopClick(s); };
  btnVisualizaRegrasImpostos->SetCaption("Visualizar Regras de Impostos");
  btnVisualizaRegrasImpostos->OnClick = [this](TObject* s) { btnVisualizaRegrasImpostosClick(s); };
  // These two are callable members rather than control events, so code elsewhere in the form can
  // trigger material entry and the automatic tax decision without knowing which method does the
  // work.
  DBEdit1Exit = [this] { entradaMaterial(); };
  HabilitaDesabilitaImpostoEntradaAutomatico = [this] { decideImpostoAutomatico(); };
  montaDifal();
  // The rules window, made with the editor and freed with it.
  F_Nota_Entrada_Detalhe_Item_RegrasImposto = new TF_Nota_Entrada_Detalhe_Item_RegrasImposto(this);
}

// ---- situation exits -------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit38Exit(TObject*) {
  const Impl::Acao acao(*d);
  if (!editando()) return;
  TField& sit = MainTable->FieldByName("SITUACAO_TRIBUTARIA_IPI");
  sitTribIPINew = sit.AsString();
  // An emptied situation loses its description and leaves at once: no validation, no release of
  // the override and no recalculation.
  if (DBEditSitIPI->Text().empty()) {
    MainTable->FieldByName("DESCRICAO_SITUACAO_IPI").Clear();
    return;
  }
  const bool mudou = sitTribIPINew != sitTribIPIOld;
  // Done before the validation, which receives the same box and so sees it already released when
  // the code is new.
  if (mudou) solta(chkLiberadoIPI);
  // PaisIVA is evaluated only after a failed validation. Outside IVA, the tab is activated first
  // because the edit cannot take the focus while its page is hidden; the description and the taxes
  // then stay as they were.
  if (!ValidaSituacaoTributariaIPI(sitTribIPINew, false, *DBEdit5, *DBEdit48, chkLiberadoIPI) && !PaisIVA()) {
    PageControl4->SetActivePage(TabSheet12);
    Foca(DBEditSitIPI);
    return;
  }
  const Variant descricao = core::BuscaValorCampo("TALVO_FIS.SITUACAO_TRIBUTARIA_IPI", "DESCRICAO",
                                                  "CODIGO_SITUACAO_IPI", "", Variant(sitTribIPINew));
  // An unknown code gives an empty description, so the text of the previous situation does not
  // linger beside the new code.
  MainTable->FieldByName("DESCRICAO_SITUACAO_IPI").SetValue(Variant(descricao.IsClear() ? "" : descricao.AsString()));
  // Read again from the record, so the member matches the field at the moment verificaItem starts.
  sitTribIPINew = sit.AsString();
  // The fourth argument says that the situation changed, the fifth that IPI is not overridden.
  // They are independent: an unchanged code with a clear box still passes the fifth as true.
  verificaItem(false, false, false, mudou, !chkLiberadoIPI->Checked(), false, false, false, false, false, false);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit51Exit(TObject*) {
  const Impl::Acao acao(*d);
  if (!editando()) return;
  TQuery& item = *MainTable;
  if (DBEditSitPIS->Text().empty()) {
    item.FieldByName("descricao_situacao_pis_cofins").Clear();
    return;
  }
  sit_trib_pis_cofins_new = item.FieldByName("SITUACAO_TRIBUTARIA_PIS").AsString();
  const bool mudou = sit_trib_pis_cofins_new != sit_trib_pis_cofins_old;
  // One situation edit governs both taxes here, so a new code releases both overrides.
  if (mudou) {
    solta(chkLiberadoPIS);
    solta(chkLiberadoCOFINS);
  }
  if (!ValidaSituacaoTributariaPisCofins(sit_trib_pis_cofins_new, false, *DBEdit53, *DBEdit56, *DBEdit54, *DBEdit57,
                                         chkLiberadoPIS, chkLiberadoCOFINS) &&
      !PaisIVA()) {
    PageControl4->SetActivePage(TabSheet13);
    Foca(DBEditSitPIS);
    return;
  }
  // Limited to the entry situations, OPERACAO = 'E', as is the list the lookup button offers.
  item.FieldByName("descricao_situacao_pis_cofins")
      .SetValue(core::BuscaValorCampo("TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "DESCRICAO",
                                      "CODIGO_SITUACAO_PIS_COFINS", "OPERACAO = 'E'",
                                      Variant(sit_trib_pis_cofins_new)));
  // The two tables have no join between them: each is pinned by its own parameter, so the result
  // pairs the one situation with the one company. The company's regime picks the rates: 1 or null
  // takes the non-cumulative pair, any other value the cumulative pair.
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1757*/ S.CODIGO_TIPO_TRIBUTACAO, NVL(S.INCIDE_CUSTO_MEDIO, 0) INCIDE_CUSTO_MEDIO,\n"
             "       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO\n"
             "            ELSE S.ALIQ_PIS_CUMULATIVO END ALIQUOTA_PIS,\n"
             "       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO\n"
             "            ELSE S.ALIQ_COFINS_CUMULATIVO END ALIQUOTA_COFINS,\n"
             "       NVL(S.POSSUI_EXCECAO_BASE_PIS_COFINS, 0) POSSUI_EXCECAO_BASE_PIS_COFINS,\n"
             "       NVL(S.DEDUZ_ICMS_BASE_PIS, 0) DEDUZ_ICMS_BASE_PIS, NVL(S.DEDUZ_ICMS_BASE_COFINS, 0) "
             "DEDUZ_ICMS_BASE_COFINS,\n"
             "       NVL(S.DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS, NVL(S.DEDUZ_FECP_BASE_COFINS, 0) "
             "DEDUZ_FECP_BASE_COFINS\n"
             "  FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S, TALVO_FIS.EMPRESA E\n"
             " WHERE S.CODIGO_SITUACAO_PIS_COFINS = :SITUACAO\n"
             "   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA");
  q->ParamByName("SITUACAO").SetAsString(sit_trib_pis_cofins_new);
  q->ParamByName("CODIGO_EMPRESA").SetValue(Variant(h("CODIGO_EMPRESA")));
  q->Open();
  // Without a row the credit boxes, the base flags and the rates keep their values, and the
  // recalculation below still runs.
  if (!q->IsEmpty()) {
    auto n = [&](const char* c) { return Numero(q->FieldByName(c).Value()); };
    // Both conditions are needed: taxation type 1 with INCIDE_CUSTO_MEDIO at 0 gives no credit,
    // and neither does type 2 with it at 1.
    const bool credita = n("CODIGO_TIPO_TRIBUTACAO") == 1 && n("INCIDE_CUSTO_MEDIO") == 1;
    // PIS and COFINS go through the same steps and end up disabled, so once a situation is found
    // the credit follows from it and cannot be ticked by hand.
    for (TDBCheckBox* c : {cbPis, cbCofins}) {
      item_editor::Marca(*c, credita);
      c->Click();
      c->SetEnabled(false);
    }
    // The base rules are copied into the item on each exit that finds the situation, changed or
    // not. They have to be written before verificaItem is called, so that it finds the current
    // rules in the record.
    for (const char* c : {"POSSUI_EXCECAO_BASE_PIS_COFINS", "DEDUZ_ICMS_BASE_PIS", "DEDUZ_ICMS_BASE_COFINS",
                          "DEDUZ_FECP_BASE_PIS", "DEDUZ_FECP_BASE_COFINS"})
      item.FieldByName(c).SetValue(Variant(n(c)));
    // The table's rates replace the item's only for a new situation. A rate typed by hand
    // therefore survives when the user merely tabs through an unchanged code.
    if (mudou) {
      item.FieldByName("ALIQUOTA_PERCENTUAL_PIS").SetValue(Variant(n("ALIQUOTA_PIS")));
      item.FieldByName("ALIQUOTA_PERCENTUAL_COFINS").SetValue(Variant(n("ALIQUOTA_COFINS")));
    }
  }
  verificaItem(false, false, false, false, false, mudou, false, !chkLiberadoPIS->Checked(),
               !chkLiberadoCOFINS->Checked(), false, false);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit49Exit(TObject*) {
  if (!editando()) return;
  if (DBEdit49->Text().empty()) {
    MainTable->FieldByName("DESCRICAO_BASE_CREDITO").Clear();
    return;
  }
  // The credit base is validated together with the item's CFOP, so a code accepted under one CFOP
  // may be refused under another. The description control goes along as an argument.
  if (!ValidaBaseCreditoPisCofins(*DBText14, f("CODIGO_NATUREZA_OPERACAO"), f("CODIGO_BASE_CREDITO"))) {
    // The focus has to be returned first: Abort raises a silent exception and nothing after it
    // runs. When the exit was called by a lookup, that exception also leaves pesquisa.
    Foca(DBEdit49);
    platform::Abort();
  }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit50Exit(TObject*) {
  if (!editando()) return;
  if (DBEdit50->Text().empty()) {
    MainTable->FieldByName("DESCRICAO_TIPO_CREDITO").Clear();
    return;
  }
  // Same pattern as the credit base, against the credit types: an empty code just clears its
  // description, a refused one returns the focus and aborts.
  if (!ValidaTipoCreditoPisCofins(*DBText15, f("CODIGO_NATUREZA_OPERACAO"), f("CODIGO_TIPO_CREDITO"))) {
    Foca(DBEdit50);
    platform::Abort();
  }
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEditRubroExit(TObject*) {
  if (!editando()) return;
  TQuery& item = *MainTable;
  // Stricter than the other situations: an empty rubro clears the description and then aborts, so
  // whatever called the exit is cut short too.
  if (DBEditRubro->Text().empty()) {
    item.FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").Clear();
    platform::Abort();
  }
  const std::string sit = item.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString();
  const Variant descricao = core::BuscaValorCampo("TALVO_FIS.SITUACAO_TRIBUTARIA", "DESCRICAO",
                                                  "CODIGO_SITUACAO_TRIBUTARIA", "", Variant(sit));
  item.FieldByName("DESCRICAO_SITUACAO_TRIBUTARIA").SetValue(Variant(descricao.IsClear() ? "" : descricao.AsString()));
  sit_trib_New = sit;
  const bool mudou = sit_trib_New != sit_trib_Old;
  // The books' observation box of the ICMS tab, when that tab has laid it out.
  if (auto* livros = dynamic_cast<TDBCheckBox*>(FindComponent("dbCheckImprimeObsLivros"))) {
    if (hs("SITUACAO") != "F") {
      // The box is available exactly when the rate edit is disabled. The state is read before
      // verificaItem runs below, so it is the one in force on leaving the edit.
      const bool aliquotaFechada = !DBEditAliquotaIVA->Enabled();
      livros->SetEnabled(aliquotaFechada);
      if (mudou) {
        // With no earlier situation there is no old type to compare, so the click is made directly
        // and both type lookups are skipped.
        if (sit_trib_Old.empty()) {
          livros->Click();
        } else {
          auto tipo = [](const std::string& s) {
            return core::BuscaValorCampo("TALVO_FIS.SITUACAO_TRIBUTARIA", "CODIGO_TIPO_TRIBUTACAO",
                                         "CODIGO_SITUACAO_TRIBUTARIA", "", Variant(s))
                .AsString();
          };
          const std::string antes = tipo(sit_trib_Old), depois = tipo(sit_trib_New);
          // Only crossing the border of type 1 touches the box. From 2 to 1 it is set to whether
          // the rate is closed, from 1 to 2 it is clicked, and from 1 to 1 or 2 to 3 it stays as
          // it is.
          if (antes != "1" && depois == "1") livros->SetChecked(aliquotaFechada);
          else if (antes == "1" && depois != "1") livros->Click();
        }
      }
    } else {
      livros->SetEnabled(false);
    }
  }
  // An unchanged rubro still asks for the rate and base work while the inciso edit can take the
  // focus. Otherwise verificaItem is called with every flag false.
  if (mudou || DBEditInciso->CanFocus())
    verificaItem(false, true, true, false, false, false, false, false, false, false, false);
  else
    verificaItem(false, false, false, false, false, false, false, false, false, false, false);
  Valor_Unitario(DBEditRubro);
}

// ---- lookups ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::pesquisa(TDBEdit& edit, const std::string& sql, int resultado, int padrao,
                                                 const std::vector<const char*>& colunas,
                                                 const std::function<void()>& saida) {
  // Focusing the edit before the dialog opens lets its OnEnter keep the old value while the field
  // still holds it; the exit called at the end compares against that.
  Foca(&edit);
  const Variant codigo = core::F_PesquisaGlobal2->Open(sql, resultado, padrao, 1, core::pgStyle::pgWordSearch);
  // A clear result means nothing was chosen. The editing test comes after the dialog, so a browsed
  // item can still consult the list, but the choice is not written.
  if (codigo.IsClear() || !editando()) return;
  for (const char* c : colunas) MainTable->FieldByName(c).SetValue(codigo);
  // Setting the field from code does not leave the edit, so the exit is called by hand to validate
  // the code, fill in its description and recompute.
  saida();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::SpeedButton11Click(TObject* Sender) {
  // Capturing Sender by reference is fine here because pesquisa calls the exit before it returns.
  // The code is the second column, hence 2, 1.
  pesquisa(*DBEditSitIPI,
           "SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", Codigo_situacao_ipi \"Código\"\n"
           "  FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE OPERACAO = 'E' ORDER BY DESCRICAO",
           2, 1, {"SITUACAO_TRIBUTARIA_IPI"}, [&] { DBEdit38Exit(Sender); });
}

// The join lists just the bases linked to the item's CFOP; a null CFOP reads as 0 and so matches
// links to 0.
void TF_Nota_Entrada_Detalhe_Item_Novo::b_base_creditoClick(TObject* Sender) {
  // The CFOP is the item's number, written in as the quoted literal the dialog's statement takes.
  pesquisa(*DBEdit49,
           "SELECT /*PRG #1757*/ B.CODIGO_CREDITO \"Código\", B.DESCRICAO \"Descrição\"\n"
           "  FROM TALVO_FIS.BASE_CREDITO_PIS_COFINS B, TALVO_FIS.BASE_CREDITO_CFOP C\n"
           " WHERE C.CODIGO_BASE_CREDITO = B.CODIGO_CREDITO\n"
           "   AND C.CODIGO_NATUREZA_OPERACAO = TO_NUMBER('" +
               inteiro(f("CODIGO_NATUREZA_OPERACAO")) + "')\n ORDER BY B.CODIGO_CREDITO",
           1, 2, {"CODIGO_BASE_CREDITO"}, [&] { DBEdit49Exit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_tipo_creditoClick(TObject* Sender) {
  // Like the base lookup but over the type tables. The code comes first in this SELECT, hence 1,
  // 2.
  pesquisa(*DBEdit50,
           "SELECT /*PRG #1757*/ T.CODIGO_CREDITO \"Código\", T.DESCRICAO \"Descrição\"\n"
           "  FROM TALVO_FIS.TIPO_CREDITO_PIS_COFINS T, TALVO_FIS.TIPO_CREDITO_CFOP C\n"
           " WHERE C.CODIGO_TIPO_CREDITO = T.CODIGO_CREDITO\n"
           "   AND C.CODIGO_NATUREZA_OPERACAO = TO_NUMBER('" +
               inteiro(f("CODIGO_NATUREZA_OPERACAO")) + "')\n ORDER BY T.CODIGO_CREDITO",
           1, 2, {"CODIGO_TIPO_CREDITO"}, [&] { DBEdit50Exit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_sit_pis_cofinsClick(TObject* Sender) {
  // The chosen code goes into both the PIS and the COFINS situation, which keeps the two equal;
  // the exit then reads the PIS one.
  pesquisa(*DBEditSitPIS,
           "SELECT /*PRG #4489*/ codigo_situacao_pis_cofins \"Código\", descricao \"Descrição\"\n"
           "  FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE operacao = 'E' ORDER BY 1",
           1, 2, {"SITUACAO_TRIBUTARIA_PIS", "SITUACAO_TRIBUTARIA_COFINS"}, [&] { DBEdit51Exit(Sender); });
}

void TF_Nota_Entrada_Detalhe_Item_Novo::B_RubroClick(TObject* Sender) {
  // Lists the whole situation table, with no filter on operation, unlike the IPI and PIS/COFINS
  // lists.
  pesquisa(*DBEditRubro,
           "SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\"\n"
           "  FROM TALVO_FIS.SITUACAO_TRIBUTARIA ORDER BY DESCRICAO",
           2, 1, {"CODIGO_SITUACAO_TRIBUTARIA"}, [&] { DBEditRubroExit(Sender); });
}

}  // namespace entry_invoice
