// U_Nota_Entrada_Detalhe_Item_Novo_ICMS.cpp - the item editor's tabs "ICMS"
// and "ICMS ST": their layout, the enter and exit handlers of the rate,
// reduction, base, value, situation, deferral, exemption and ICMS-on-NF-e
// edits, the books' observation group, the rate differential group and the
// substitution values and format.
//
// Each edit with an old/new pair stores its value when it gets the focus and
// when it loses it (null as 0); its exit compares the two, releases the
// overrides a changed input invalidates (LiberaCaixa) and hands the
// recalculation to verifica_situacao with the flags of its row:
//
//   DBEdit4  rate        unit cost; release ICMS value when changed; value; the "090" edits; exemption
//   DBEdit16 reduction   release ICMS value when changed; base, value
//   DBEdit43 base        release ICMS value, PIS, COFINS when changed; value; PIS/COFINS when changed
//   DBEdit44 value       AtualizaICMSDestacadoNfe when changed (and on every change of its text)
//   DBEdit20 situation   the situation exit (DBEdit20Exit)
//
// Writes to the item happen only while it is edited or inserted: a closed
// invoice's item is shown in browse state and its exits change nothing.
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_NotaEntradaRotinas.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "platform/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace entry_invoice {

using platform::Variant;
using platform::db::TField;
using platform::db::TQuery;
using namespace platform::vcl;
using item_editor::clInactiveBorder;
using item_editor::novo;

namespace {

// Both search buttons, b_STributariaClick and b_cst_obsicmsClick, open this list and store what
// the search returns in a situation code column. A change to its columns therefore concerns both
// calls.
const char* const kSqlSituacoes =
    "SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\"\n"
    "  FROM TALVO_FIS.SITUACAO_TRIBUTARIA\n"
    " ORDER BY DESCRICAO";

/// The description and tax type of an ICMS situation; tipo -1 when it has no row.
struct SituacaoICMS {
  std::string descricao;
  // The -1 is told apart from 0, which means that the situation exists but has no tax type. Code
  // that only asks whether the type is 1 treats both alike.
  int tipo = -1;
};

// Looks one situation up by its code and has three outcomes. An empty code returns the defaults
// without a query, a code without a row returns them after it, and a found row fills both fields.
// The caller has to trim the code first, because it is compared as given.
SituacaoICMS LeSituacaoICMS(const std::string& cst) {
  SituacaoICMS s;
  if (cst.empty()) return s;
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1757*/ DESCRICAO, CODIGO_TIPO_TRIBUTACAO FROM TALVO_FIS.SITUACAO_TRIBUTARIA "
             "WHERE CODIGO_SITUACAO_TRIBUTARIA = :CODIGO_SITUACAO_TRIBUTARIA");
  q->ParamByName("CODIGO_SITUACAO_TRIBUTARIA").SetAsString(cst);
  q->Open();
  if (q->IsEmpty()) return s;
  s.descricao = q->Fields(0).AsString();
  // A null type becomes 0 here, so that -1 keeps its single meaning of no row. A stored 1 arrives
  // as 1.0 and is cast back to 1.
  s.tipo = q->Fields(1).IsNull() ? 0 : static_cast<int>(q->Fields(1).AsFloat());
  return s;
}

}  // namespace

// ---- layout ----------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::montaICMS() {
  // Controls that show a column go through Liga with the same list to which this method adds a
  // callback at its end. That callback takes a data source, so controls and text watcher get
  // theirs by one route.
  auto liga = [this](auto* c, const char* nomeCampo) { return item_editor::Liga(d->liga, c, nomeCampo); };
  // The counter is shared by all calls of rotulo and makes each label's name unique within the
  // form: LabelICMS_1, LabelICMS_2 and so on. Adding a label in the middle renumbers the later
  // ones.
  int rotulos = 0;
  auto rotulo = [&](TWinControl* pai, const char* texto, int x, int y) {
    // The y passed in is that of the control below, and the label goes 15 above it. An edit placed
    // at 60 gets its label at 45, which leaves 2 free under a label 13 high.
    auto* l = novo<TLabel>(this, pai, ("LabelICMS_" + std::to_string(++rotulos)).c_str(), x, y - 15, 110, 13);
    l->SetCaption(texto);
  };
  // An existing control placed (and named as the tab knows it), or a new edit.
  auto poe = [&](TControl* c, TWinControl* pai, const char* nome, const char* texto, int x, int y, int w) {
    c->SetParent(pai);
    // Without a name the control keeps the one it has. The situation edit is renamed this way: its
    // member is DBEditSitICMS, its component name DBEdit20, and its handlers follow the component
    // name.
    if (nome) c->SetName(nome);
    c->SetBounds(x, y, w, c->Height());
    if (texto) rotulo(pai, texto, x, y);
  };
  auto edit = [&](TWinControl* pai, const char* nome, const char* nomeCampo, const char* texto, int x, int y,
                  int w) {
    auto* e = liga(novo<TDBEdit>(this, pai, nome, x, y, w, 21), nomeCampo);
    if (texto) rotulo(pai, texto, x, y);
    return e;
  };
  auto botao = [this](TWinControl* pai, const char* nome, int x, int y) {
    auto* b = novo<TSpeedButton>(this, pai, nome, x, y, 23, 22);
    b->SetHint("Pesquisa de situações tributárias (F3)");
    b->SetShowHint(true);
    return b;
  };
  auto dica = [](TDBCheckBox* c, const char* texto) {
    c->SetHint(texto);
    c->SetShowHint(true);
  };

  // "ICMS"
  TWinControl* icms = TabSheet10;
  poe(DBEditSitICMS, icms, "DBEdit20", nullptr, 8, 20, 40);
  b_STributaria = botao(icms, "b_STributaria", 50, 19);
  DBText6 = liga(novo<TDBText>(this, icms, "DBText6", 76, 22, 330, 17), "DESCRICAO_SITUACAO_TRIBUTARIA");
  poe(Edt_ValorIcmsDestacadoNfe, icms, nullptr, "ICMS Destacado Nota", 420, 20, 90);
  poe(DBEdit4, icms, nullptr, "Alíquota", 8, 60, 60);
  // Each box at least as wide as its caption.
  poe(DBEdit16, icms, nullptr, "Aliquota Redução", 76, 60, 90);
  poe(DBEdit43, icms, nullptr, "Base Cálculo", 174, 60, 90);
  poe(chkLiberadaBaseICMS, icms, nullptr, nullptr, 266, 62, 17);
  poe(DBEdit44, icms, nullptr, "Valor Imposto", 290, 60, 90);
  poe(chkLiberadoICMS, icms, nullptr, nullptr, 382, 62, 17);
  poe(edtIcmsDiferido, icms, nullptr, "ICMS Diferido", 406, 60, 70);
  poe(Edt_AliquotaDesoneracao, icms, nullptr, "Alíq. Desoneração", 8, 100, 96);
  poe(Edt_ValorDesoneracao, icms, nullptr, "Valor Desoneração", 112, 100, 100);
  poe(chkLiberadaValorDesoneracao, icms, nullptr, nullptr, 214, 102, 17);
  dica(chkLiberadaBaseICMS, "Alterar o valor da base de cálculo");
  dica(chkLiberadoICMS, "Alterar o valor do imposto");
  dica(chkLiberadaValorDesoneracao, "Alterar o valor da Desoneração");
  dbCheckImprimeObsLivros =
      liga(novo<TDBCheckBox>(this, icms, "dbCheckImprimeObsLivros", 240, 102, 200, 17), "IMPRIME_OBS_LIVROS");
  dbCheckImprimeObsLivros->SetCaption("Imprime na OBS. dos Livros");
  dbCheckImprimeObsLivros->ValueChecked = "1";
  // HabilitaObsLivros writes 0 to this same column when it closes the group, which is the value
  // shown here as an unticked box. The two places have to agree on it.
  dbCheckImprimeObsLivros->ValueUnchecked = "0";

  GPObsIcms = novo<TGroupBox>(this, icms, "GPObsIcms", 8, 128, 320, 112);
  DBEditCSTOBS = edit(GPObsIcms, "DBEditCSTOBS", "IMPRIME_OBS_CST_ICMS_NOTA", "CST Nota", 8, 32, 40);
  b_cst_obsicms = botao(GPObsIcms, "b_cst_obsicms", 50, 31);
  DBText20ObsCst = liga(novo<TDBText>(this, GPObsIcms, "DBText20ObsCst", 76, 34, 236, 17), "DESC_CST_OBS_ICMS");
  DBEditObsAliq = edit(GPObsIcms, "DBEditObsAliq", "IMPRIME_OBS_ALIQUOTA_ICMS", "Alíquota", 8, 76, 50);
  DBEditObsAliqRed =
      edit(GPObsIcms, "DBEditObsAliqRed", "IMPRIME_OBS_ALIQUOTA_REDUCAO", "Alíquota Redução", 64, 76, 90);
  DBEditObsBase = edit(GPObsIcms, "DBEditObsBase", "IMPRIME_OBS_BASE_CALCULO_ICMS", "Base Cálculo", 160, 76, 76);
  DBEditObsValor = edit(GPObsIcms, "DBEditObsValor", "IMPRIME_OBS_VALOR_ICMS", "Valor", 242, 76, 72);

  GroupBox5 = novo<TGroupBox>(this, icms, "GroupBox5", 336, 128, 320, 112);
  GroupBox5->SetCaption("Diferencial de Alíquota");
  poe(DBEditBASEDIFERENCIAL, GroupBox5, nullptr, "Base Cálculo", 8, 32, 80);
  poe(chkLiberaBaseDifal, GroupBox5, nullptr, nullptr, 90, 34, 17);
  dica(chkLiberaBaseDifal, "Alterar o valor da base de cálculo diferencial aliquota");
  poe(DBEdit45, GroupBox5, nullptr, "Diferencial Aliquota", 112, 32, 100);
  DBEdit45->SetEnabled(false);
  poe(DBEdit37, GroupBox5, nullptr, "Aliq. ICMS Interno", 220, 32, 92);
  poe(Edt_AliquotaEstadoOrigem, GroupBox5, nullptr, "Alíquota Origem", 8, 76, 84);
  Edt_ValorDiferencialAliquota =
      edit(GroupBox5, "Edt_ValorDiferencialAliquota", "VALOR_DIFERENCIAL_ALIQUOTA", "Valor Dif. Alíquota", 100, 76, 96);
  Edt_ValorDiferencialAliquota->SetEnabled(false);

  // "ICMS ST": disabled until verifica_situacao opens a group
  TGroupBox* sem = GBSemAproveitamentoCreditoICMSST;
  TGroupBox* com = GBAproveitamentoCreditoICMSST;
  sem->SetBounds(8, 8, 650, 100);
  com->SetBounds(8, 116, 650, 70);
  poe(DBEditBaseSTRetido, sem, "DbEdtBaseCalculoSAproveitamentoICMSST", "Base Cálculo", 8, 34, 90);
  poe(DBEditAliqSTRetido, sem, "DbEdtAliquotaSAproveitamentoICMSST", "Alíquota", 104, 34, 60);
  poe(DBEditRedSTRetido, sem, "DbEdtAliquotaRedSAproveitamentoICMSST", "Alíquota Redução", 172, 34, 90);
  poe(DBEditValorSTRetido, sem, "DbEdtValorSAproveitamentoICMSST", "Valor", 270, 34, 90);
  poe(DBLCBFormatoICMSST, sem, nullptr, "Formato", 368, 34, 276);
  DBLCBFormatoICMSST->ListSource = &d->dsFormatoICMSSTRetido;
  DBLCBFormatoICMSST->KeyField = "CODIGO";
  DBLCBFormatoICMSST->ListField = "DESCRICAO";
  poe(DBEditBaseST, com, "DbEdtBaseCalculoAproveitamentoICMSST", "Base Cálculo", 8, 34, 90);
  poe(DBEditAliqST, com, "DbEdtAliquotaAproveitamentoICMSST", "Alíquota", 104, 34, 60);
  poe(DBEditRedST, com, "DbEdtAliquotaRedAproveitamentoICMSST", "Alíquota Redução", 172, 34, 90);
  poe(DBEditValorST, com, "DbEdtValorAproveitamentoICMSST", "Valor", 270, 34, 90);
  // The boxes and the edits inside them are disabled separately, here and in the next loop.
  // Enabling a box alone therefore leaves its edits closed; both levels have to be opened.
  for (TControl* c : {static_cast<TControl*>(sem), static_cast<TControl*>(com)}) c->SetEnabled(false);
  for (TControl* c : {static_cast<TControl*>(DBEditBaseSTRetido), static_cast<TControl*>(DBEditAliqSTRetido),
                      static_cast<TControl*>(DBEditRedSTRetido), static_cast<TControl*>(DBEditValorSTRetido),
                      static_cast<TControl*>(DBLCBFormatoICMSST), static_cast<TControl*>(DBEditBaseST),
                      static_cast<TControl*>(DBEditAliqST), static_cast<TControl*>(DBEditRedST),
                      static_cast<TControl*>(DBEditValorST)})
    c->SetEnabled(false);

  // handlers
  DBEdit4->OnEnter = [this](TObject* s) { DBEdit4Enter(s); };
  DBEdit16->OnEnter = [this](TObject* s) { DBEdit16Enter(s); };
  DBEdit43->OnEnter = [this](TObject* s) { DBEdit43Enter(s); };
  DBEdit44->OnEnter = [this](TObject* s) { DBEdit44Enter(s); };
  Edt_AliquotaDesoneracao->OnEnter = [this](TObject* s) { Edt_AliquotaDesoneracaoEnter(s); };
  Edt_ValorIcmsDestacadoNfe->OnEnter = [this](TObject* s) { Edt_ValorIcmsDestacadoNfeEnter(s); };
  DBEdit37->OnEnter = [this](TObject* s) { DBEdit37Enter(s); };
  Edt_AliquotaEstadoOrigem->OnEnter = [this](TObject* s) { Edt_AliquotaEstadoOrigemEnter(s); };
  // The situation edit and its button work with the DBEdit20 handlers. The enter handler has to
  // stay paired with the exit handler, which takes its decision on a change from the code stored
  // on entry.
  DBEditSitICMS->OnEnter = [this](TObject* s) { DBEdit20Enter(s); };
  DBEdit4->OnExit = [this](TObject* s) { DBEdit4Exit(s); };
  DBEdit16->OnExit = [this](TObject* s) { DBEdit16Exit(s); };
  DBEdit43->OnExit = [this](TObject* s) { DBEdit43Exit(s); };
  DBEdit44->OnExit = [this](TObject* s) { DBEdit44Exit(s); };
  DBEdit44->OnChange = [this](TObject* s) { DBEdit44Change(s); };
  DBEditSitICMS->OnExit = [this](TObject* s) { DBEdit20Exit(s); };
  DBEditSitICMS->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { DBEdit20KeyDown(s, k, sh); };
  DBEditSitICMS->OnKeyPress = [this](TObject* s, char& k) { DBEdit20KeyPress(s, k); };
  b_STributaria->OnClick = [this](TObject* s) { b_STributariaClick(s); };
  edtIcmsDiferido->OnExit = [this](TObject* s) { edtIcmsDiferidoExit(s); };
  Edt_AliquotaDesoneracao->OnExit = [this](TObject* s) { Edt_AliquotaDesoneracaoExit(s); };
  Edt_ValorIcmsDestacadoNfe->OnExit = [this](TObject* s) { Edt_ValorIcmsDestacadoNfeExit(s); };
  dbCheckImprimeObsLivros->OnClick = [this](TObject* s) { dbCheckImprimeObsLivrosClick(s); };
  b_cst_obsicms->OnClick = [this](TObject* s) { b_cst_obsicmsClick(s); };
  DBEditCSTOBS->OnExit = [this](TObject* s) { DBEditCSTOBSExit(s); };
  DBEditCSTOBS->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { DBEditCSTOBSKeyDown(s, k, sh); };
  DBEdit37->OnExit = [this](TObject* s) { DBEdit37Exit(s); };
  Edt_AliquotaEstadoOrigem->OnExit = [this](TObject* s) { Edt_AliquotaEstadoOrigemExit(s); };
  DBEditBASEDIFERENCIAL->OnExit = [this](TObject* s) { DBEditBASEDIFERENCIALExit(s); };
  DBEdit45->OnExit = [this](TObject* s) { DBEdit45Exit(s); };
  // The two substitution values share one exit, because either one leads to the same copy by
  // format and the same new totals.
  for (TDBEdit* e : {DBEditValorSTRetido, DBEditValorST})
    e->OnExit = [this](TObject* s) { DbEdtValorSAproveitamentoICMSSTExit(s); };
  // The lookup combo tells a pick by its click, after the key is written: the close-up.
  DBLCBFormatoICMSST->OnClick = [this](TObject* s) { DBLCBFormatoICMSSTCloseUp(s); };

  // DBEdit44's text follows VALOR_ICMS_NFE: a change made by a recalculation is a change of its text too.
  d->textoValorICMS.muda = [this, ultimo = std::string()](TField* campo) mutable {
    platform::db::TDataSet* ds = d->textoValorICMS.DataSet();
    // A notification without a field may concern the whole row, for example after a move to
    // another record, so it is examined as well. One that names another column is dropped.
    if (campo && campo->FieldName() != "VALOR_ICMS_NFE") return;
    TField* valor = ds ? ds->FindField("VALOR_ICMS_NFE") : nullptr;
    // A missing data set, a missing column and a closed data set all read as empty text, so
    // closing the item counts as a change from a filled value to nothing.
    const std::string agora = valor && ds->Active() ? valor->AsString() : std::string();
    if (agora == ultimo) return;
    // The new text is remembered before the call. DBEdit44Change can write to the item and so
    // bring further notifications in here; they find the text already known and stop.
    ultimo = agora;
    DBEdit44Change(DBEdit44);
  };
  d->liga.push_back([this](platform::db::TDataSource* ds) { d->textoValorICMS.SetDataSource(ds); });
}

// ---- readers ----------------------------------------------------------------------------------------

double TF_Nota_Entrada_Detalhe_Item_Novo::categoriaICMS(const char* coluna) const {
  // A closed or empty category query, or one without the column, yields 0. To the callers that
  // test for 1 this means no special treatment, but HabilitaDesoneracao takes 0 as the order to
  // clear the exemption of an item being edited.
  TField* x = Q_Categoria->Active() && !Q_Categoria->IsEmpty() ? Q_Categoria->FindField(coluna) : nullptr;
  return x ? item_editor::Numero(x->Value()) : 0;
}

namespace {

/// Writes the column while the item is edited; a column the dataset lacks or keeps read-only is left.
void escreve(TQuery& item, bool editando, const char* coluna, const Variant& v) {
  if (!editando) return;
  if (TField* c = item.FindField(coluna); c && !c->ReadOnly) c->SetValue(v);
}

}  // namespace

// ---- show ------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraObsLivrosNovoItem() {
  // Closing the observation group for a new item also empties its columns, since
  // HabilitaObsLivros(false) writes to an item in edit. While the editor is hidden nothing is
  // touched.
  if (!Showing()) return;
  HabilitaObsLivros(false);
  dbCheckImprimeObsLivros->SetEnabled(false);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraLiberacoesICMS() {
  // The click handler is run without a click for the three override boxes, so that what it derives
  // from their state fits the item now shown. Each box is passed as the sender, which tells the
  // handler which one is meant.
  for (TDBCheckBox* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadaValorDesoneracao}) chkLiberadoICMSClick(c);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraICMS() {
  // 38
  AtualizaICMSDestacadoNfe();
  // 39
  HabilitaDesoneracao(*Edt_AliquotaDesoneracao, *Edt_ValorDesoneracao, *chkLiberadaValorDesoneracao,
                      categoriaICMS("POSSUI_REGIME_ESPECIAL"));
  // Of this sequence only the enabled states and colours reach an item in browse state; the steps
  // that write test editando() themselves. The order matters for the last two: the rate
  // differential is computed first, and the mark is then decided from it.
  Edt_ValorDiferencialAliquota->SetEnabled(false);
  Edt_ValorDiferencialAliquota->SetColor(clInactiveBorder);
  RecalculaDiferencialAliquota();
  MarcaDifAliquota();
}

// ---- overrides -------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::LiberaCaixa(TDBCheckBox& Caixa) {
  // The handler recalculates only for the active control; an exit runs while its edit is still the active one.
  if (Caixa.Checked())
    Caixa.SetChecked(false);
  else
    chkLiberadoICMSClick(&Caixa);
}

// ---- rate, reduction, base, value --------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit4Enter(TObject*) { aliq_Old = f("ICMS"); }

// Runs the rate's row of the table at the top. The unit cost comes first, then the override is
// released, and only then is the recalculation asked for, because its flag depends on the released
// box.
void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit4Exit(TObject* Sender) {
  if (!editando()) return;
  // Old and new come from the same read of the ICMS column, so a rate that was only visited
  // compares equal, although the values are doubles and no tolerance is used.
  aliq_New = f("ICMS");
  Valor_Unitario(Sender);
  // A released box is unticked, so the third flag below becomes true and the ICMS value is
  // computed again. With an unchanged rate and a ticked box the flag is false and the value typed
  // by hand stays.
  if (aliq_New != aliq_Old) LiberaCaixa(*chkLiberadoICMS);
  verificaItem(false, false, !chkLiberadoICMS->Checked(), false, false, false, false, false, false, false, false);
  // Either flag of the category is enough. Without an open category both read as 0 and the block
  // below is passed over.
  const bool especial =
      categoriaICMS("NOTA_TRANSFERENCIA_ICMS") == 1 || categoriaICMS("POSSUI_REGIME_ESPECIAL") == 1;
  if (especial && MainTable->FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString() == "090") {
    // Comes after verificaItem, so the states set here are the ones that remain. Automatic entry
    // taxes hold back the rate alone; base and override box open in either case. In DBEdit20Exit
    // the same switch holds back rate and base together.
    if (!vImpostoEntradaAutomatico) item_editor::Habilita(*DBEdit4, true);
    item_editor::Habilita(*DBEdit43, true);
    chkLiberadoICMS->SetEnabled(true);
  }
  HabilitaDesoneracao(*Edt_AliquotaDesoneracao, *Edt_ValorDesoneracao, *chkLiberadaValorDesoneracao,
                      categoriaICMS("POSSUI_REGIME_ESPECIAL"));
}

// The reduction on entry, against which DBEdit16Exit decides whether a value typed by hand still
// fits. It has to be taken before the edit can change the column.
void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit16Enter(TObject*) { aliq_red_Old = f("REDUCAO_ICMS"); }

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit16Exit(TObject*) {
  if (!editando()) return;
  aliq_red_New = f("REDUCAO_ICMS");
  if (aliq_red_New != aliq_red_Old) LiberaCaixa(*chkLiberadoICMS);
  // A changed reduction releases the box of the value but not that of the base. With the base box
  // ticked, the second flag is false and the typed base is kept, while the value is computed anew
  // from the third flag.
  verificaItem(false, !chkLiberadaBaseICMS->Checked(), !chkLiberadoICMS->Checked(), false, false, false, false,
               false, false, false, false);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit43Enter(TObject*) { base_Old = f("BASE_CALCULO_ICMS"); }

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit43Exit(TObject*) {
  if (!editando()) return;
  base_New = f("BASE_CALCULO_ICMS");
  // The result is needed twice, for releasing the boxes and as a flag, so it is taken once before
  // the release can start any recalculation.
  const bool mudou = base_New != base_Old;
  if (mudou)
    for (TDBCheckBox* c : {chkLiberadoICMS, chkLiberadoPIS, chkLiberadoCOFINS}) LiberaCaixa(*c);
  // A base changed from 100 to 120 releases all three boxes and sets flags three, six, eight and
  // nine. A base left at 100 leaves the last three false, and the third follows its box. The PIS
  // and COFINS flags need no look at their boxes here, since a change has just unticked them.
  verificaItem(false, false, !chkLiberadoICMS->Checked(), false, false, mudou, false, mudou, mudou, false, false);
  // Runs on each exit of an edited item, changed or not, and after verificaItem, so that it works
  // on the item as the recalculation left it.
  CalculaDifalItem();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit44Enter(TObject*) { valor_icms_old = f("VALOR_ICMS_NFE"); }

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit44Exit(TObject*) {
  if (!editando()) return;
  valor_icms_new = f("VALOR_ICMS_NFE");
  // The text watcher may have made the same call already while the value changed. Repeating it is
  // harmless to the copied value, which is again taken from VALOR_ICMS_NFE.
  if (valor_icms_new != valor_icms_old) AtualizaICMSDestacadoNfe();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit44Change(TObject*) {
  // Only a shown editor follows the text: hidden, the item rows the record editor works on are not its own.
  if (Showing()) AtualizaICMSDestacadoNfe();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AtualizaICMSDestacadoNfe() {
  if (!editando()) return;
  TQuery& item = *MainTable;
  // Only tax type 1 carries the ICMS value over to the value shown on the NF-e; for other types
  // that column keeps what it has. The type comes from V_CodigoTipoTributacao, which DBEdit20Exit
  // sets from the situation.
  if (V_CodigoTipoTributacao == 1) item.FieldByName("VALOR_ICMS_DESTACADO_NFE").SetValue(item.FieldByName("VALOR_ICMS_NFE").Value());
  // The first five flags are false, so a change of the ICMS value does not ask for that value to
  // be computed again. What is asked for is the PIS/COFINS side: the sixth flag depends on
  // liminarICMSBasePis(), and an overridden PIS or COFINS value is spared by its ticked box.
  verificaItem(false, false, false, false, false, liminarICMSBasePis(), false, !chkLiberadoPIS->Checked(),
               !chkLiberadoCOFINS->Checked(), false, false);
}

// ---- situation ---------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit20Enter(TObject*) {
  // Without an item the old code is empty, which DBEdit20Exit handles as a situation filled in for
  // the first time.
  sit_trib_Old = MainTable ? MainTable->FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString() : std::string();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit20Exit(TObject* Sender) {
  // The object lives until the method ends and so spans the early returns below as well; it has to
  // stay the first statement.
  const Impl::Acao acao(*d);
  if (!MainTable || !MainTable->Active()) return;
  TQuery& item = *MainTable;
  // Browse state does not end this exit, as it does the others. The tax type and the enabled
  // states are still worked out for the item shown, and each write is held back by this flag.
  const bool emEdicao = editando();
  const std::string cst = platform::Trim(item.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString());
  // 1
  if (cst.empty()) {
    // An empty situation clears its description and ends here. Nothing is validated or
    // recalculated for it.
    escreve(item, emEdicao, "DESCRICAO_SITUACAO_TRIBUTARIA", Variant::Null());
    return;
  }
  // 2
  const std::string anterior = sit_trib_Old;
  sit_trib_New = cst;
  // Compared with the code stored on entry: 000 on entry and 090 now is a change. The previous
  // code is copied beforehand because step 7 needs its tax type to see which way the item moved.
  const bool mudou = sit_trib_New != sit_trib_Old;
  if (mudou) LiberaCaixa(*chkLiberadoICMS);
  const double transferencia = categoriaICMS("NOTA_TRANSFERENCIA_ICMS");
  const double regime = categoriaICMS("POSSUI_REGIME_ESPECIAL");
  // 3, 4
  if ((transferencia == 1 || regime == 1) && cst == "090") {
    // For 090 under a special category the validation is skipped. Unless entry taxes are
    // automatic, rate and base are opened and vHabilitaCheck is set, which in step 7 keeps the
    // books' box disabled.
    if (!vImpostoEntradaAutomatico) {
      vHabilitaCheck = true;
      item_editor::Habilita(*DBEdit4, true);
      item_editor::Habilita(*DBEdit43, true);
    }
  } else {
    const std::string categoria = Q_Categoria->Active() && !Q_Categoria->IsEmpty()
                                      ? Q_Categoria->FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsString()
                                      : hs("SEQUENCIAL_CATEGORIA_ENTRADA");
    // Outside the 090 case the situation has to pass the validation, which also receives the rate
    // and value edits and the override box. The category is taken from the open query, with a
    // fallback when that query is closed or empty.
    if (!ValidaSituacaoTributariaICMS(cst, false, *DBEdit4, transferencia, *DBEdit44, chkLiberadoICMS, categoria,
                                      regime)) {
      vHabilitaCheck = false;
      // A refused situation stops the exit unless the configured country is 5860. On the stop,
      // steps 5 to 11 do not run, so description, tax type and values stay as they were.
      if (item_editor::Numero(core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA")) != 5860) {
        // The tab has to be brought forward first, because a control on a hidden page cannot take
        // the focus. Without this the CanFocus() test below would fail and the user would not see
        // the refused edit.
        PageControl4->SetActivePage(TabSheet10);
        if (DBEditSitICMS->CanFocus()) DBEditSitICMS->SetFocus();
        return;
      }
    }
  }
  // 5
  HabilitaDesoneracao(*Edt_AliquotaDesoneracao, *Edt_ValorDesoneracao, *chkLiberadaValorDesoneracao, regime);
  // 6
  const SituacaoICMS nova = LeSituacaoICMS(cst);
  // The description is written only when it differs, so showing an item with the right text does
  // not change it. A code without a row has an empty description and replaces the old one.
  if (TField* c = item.FindField("DESCRICAO_SITUACAO_TRIBUTARIA"); c && c->AsString() != nova.descricao)
    escreve(item, emEdicao, "DESCRICAO_SITUACAO_TRIBUTARIA", Variant(nova.descricao));
  // A missing row counts as type 0. The type has to be set before the recalculation in step 9: if
  // that changes VALOR_ICMS_NFE, the text watcher calls AtualizaICMSDestacadoNfe, which tests this
  // type.
  V_CodigoTipoTributacao = nova.tipo < 0 ? 0 : nova.tipo;
  // 7
  if (hs("SITUACAO") != "F") {
    // The box is open to the user unless the 090 case above has set vHabilitaCheck. In situation F
    // it is closed without looking at the change at all.
    dbCheckImprimeObsLivros->SetEnabled(!vHabilitaCheck);
    if (mudou) {
      if (anterior.empty()) {
        // With no previous situation there is no direction to judge. The group is only brought in
        // line with the box as it stands.
        dbCheckImprimeObsLivrosClick(dbCheckImprimeObsLivros);
      } else {
        // Only a move into or out of type 1 acts. From type 0 to type 1 with vHabilitaCheck false,
        // an unticked box gets ticked; from 1 to 0 the box is left alone and its current state is
        // applied again. Between two types other than 1, or within type 1, nothing happens.
        const bool eraTributada = LeSituacaoICMS(anterior).tipo == 1, tributada = nova.tipo == 1;
        if (!eraTributada && tributada) {
          // The box is bound to a column, so it is set only while the item is edited and only when
          // the wanted state differs.
          if (dbCheckImprimeObsLivros->Checked() != !vHabilitaCheck && emEdicao)
            dbCheckImprimeObsLivros->SetChecked(!vHabilitaCheck);
        } else if (eraTributada && !tributada) {
          dbCheckImprimeObsLivrosClick(dbCheckImprimeObsLivros);
        }
      }
    }
  } else {
    dbCheckImprimeObsLivros->SetEnabled(false);
  }
  // 8
  if (mudou) escreve(item, emEdicao, "VALOR_ICMS_DESTACADO_NFE", Variant(0));
  // 9
  verificaItem(false, false, !chkLiberadoICMS->Checked(), false, false, false, false, false, false, false, false);
  // 10
  Valor_Unitario(Sender);
  // Unit cost and rate differential come after step 9, so that they start from the recalculated
  // item rather than from the values of the previous situation.
  CalculaDifalItem();
  // Depends on the type set in step 6, which is why it cannot move to the top with the other
  // enabling.
  HabilitaICMSDestacadoNfe(V_CodigoTipoTributacao);
  // 11
  if (mudou && liminarICMSBasePis())
    verificaItem(false, false, false, false, false, true, false, !chkLiberadoPIS->Checked(),
                 !chkLiberadoCOFINS->Checked(), false, false);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit20KeyDown(TObject*, WORD& Key, TShiftState) {
  // The key works only while the button is enabled, so F3 cannot reach the search where the button
  // is closed.
  if (Key == VK_F3 && b_STributaria->Enabled()) b_STributaria->Click();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit20KeyPress(TObject*, char& Key) {
  // Setting the character to 0 discards it. The digits and the backspace pass: a typed 0 stays, a
  // typed A disappears.
  if (!((Key >= '0' && Key <= '9') || Key == static_cast<char>(VK_BACK))) Key = 0;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_STributariaClick(TObject* Sender) {
  // Taking the focus runs DBEdit20Enter, which stores the present code before the search replaces
  // it. If the edit already had the focus, the code stored on its entry still holds.
  if (DBEditSitICMS->CanFocus()) DBEditSitICMS->SetFocus();
  // The next line uses the pointer without a further test, so this relies on Indisponivel not
  // returning.
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de situações tributárias");
  const Variant codigo = core::F_PesquisaGlobal2->Open(kSqlSituacoes, 2, 1, 1, core::pgStyle::pgWordSearch);
  // A search closed without a pick gives a cleared value and leaves the situation alone. In browse
  // state the list can be looked at, but the pick is dropped.
  if (codigo.IsClear() || !editando()) return;
  MainTable->FieldByName("CODIGO_SITUACAO_TRIBUTARIA").SetValue(codigo);
  // Storing the code from here is not an exit of the edit, so the exit's work is started by hand.
  // Without it the description, type and values would still belong to the old code.
  DBEdit20Exit(Sender);
}

// ---- deferral, exemption, ICMS on the NF-e ----------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::edtIcmsDiferidoExit(TObject*) {
  if (!editando()) return;
  // The deferral has no old/new pair: each exit asks for the ICMS value again, unless its override
  // box is ticked.
  verificaItem(false, false, !chkLiberadoICMS->Checked(), false, false, false, false, false, false, false, false);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Edt_AliquotaDesoneracaoEnter(TObject*) {
  aliq_Desoneracao_Old = f("ALIQUOTA_DESONERACAO");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Edt_AliquotaDesoneracaoExit(TObject*) {
  if (!editando()) return;
  aliq_Desoneracao_New = f("ALIQUOTA_DESONERACAO");
  // A new exemption rate makes an overridden exemption value outdated, so its box is released. The
  // last flag below then asks for the value again; with the rate unchanged and the box ticked it
  // stays false.
  if (aliq_Desoneracao_New != aliq_Desoneracao_Old) LiberaCaixa(*chkLiberadaValorDesoneracao);
  verificaItem(false, false, false, false, false, false, false, false, false, false,
               !chkLiberadaValorDesoneracao->Checked());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Edt_ValorIcmsDestacadoNfeEnter(TObject*) {
  Valor_Icms_Destacado_Nfe_Old = f("VALOR_ICMS_DESTACADO_NFE");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Edt_ValorIcmsDestacadoNfeExit(TObject*) {
  if (!editando()) return;
  Valor_Icms_Destacado_Nfe_New = f("VALOR_ICMS_DESTACADO_NFE");
  // An unchanged value ends the exit before any recalculation. A changed one sets the sixth flag
  // outright, where AtualizaICMSDestacadoNfe makes it depend on liminarICMSBasePis().
  if (Valor_Icms_Destacado_Nfe_New == Valor_Icms_Destacado_Nfe_Old) return;
  verificaItem(false, false, false, false, false, true, false, !chkLiberadoPIS->Checked(),
               !chkLiberadoCOFINS->Checked(), false, false);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::HabilitaDesoneracao(TDBEdit& Aliquota, TDBEdit& Valor, TDBCheckBox& Liberado,
                                                           double RegimeEspecial) {
  // Exactly 1 opens the rate and its box. Exactly 0 closes them and, on an item in edit, clears
  // the stored exemption. Any other number closes them and keeps what is stored.
  const bool especial = RegimeEspecial == 1;
  Aliquota.SetEnabled(especial);
  // The value edit follows the override box and not the regime. The box is read before the columns
  // are cleared further down.
  Valor.SetEnabled(Liberado.Checked());
  for (TDBEdit* e : {&Aliquota, &Valor}) e->SetColor(e->Enabled() ? clWindow : clMenu);
  Liberado.SetEnabled(Aliquota.Enabled());
  if (RegimeEspecial != 0 || !editando()) return;
  TQuery& item = *MainTable;
  // The column names are taken from the controls, so they follow the binding. For the box, both
  // its column and the one with a 1 appended are cleared: a box bound to X clears X and X1. A name
  // the item lacks is skipped by escreve.
  for (const std::string& c : {Valor.DataField(), Aliquota.DataField(), Liberado.DataField(),
                               Liberado.DataField() + "1"})
    escreve(item, true, c.c_str(), Variant(0));
}

// ---- books' observation --------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::dbCheckImprimeObsLivrosClick(TObject*) {
  // A hidden editor has to leave the item alone here, because an unticked box leads to
  // HabilitaObsLivros(false), which empties columns.
  if (Showing()) HabilitaObsLivros(dbCheckImprimeObsLivros->Checked());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::HabilitaObsLivros(bool Habilita) {
  for (TDBEdit* e : {DBEditObsAliq, DBEditCSTOBS, DBEditObsAliqRed, DBEditObsBase, DBEditObsValor})
    item_editor::Habilita(*e, Habilita);
  b_cst_obsicms->SetEnabled(Habilita);
  // Opening the group ends here and changes no data. Closing it goes on to discard the
  // observation, so false is more than a change of appearance.
  if (Habilita) return;
  // The text is blanked in browse state too, where the column behind it is not cleared.
  DBText20ObsCst->SetCaption("");
  if (!editando()) return;
  TQuery& item = *MainTable;
  for (const char* c : {"IMPRIME_OBS_ALIQUOTA_ICMS", "IMPRIME_OBS_VALOR_ICMS", "IMPRIME_OBS_BASE_CALCULO_ICMS",
                        "IMPRIME_OBS_ALIQUOTA_REDUCAO", "IMPRIME_OBS_LIVROS"})
    escreve(item, true, c, Variant(0));
  // Rates and amounts go to 0, but the code and its description go to null, since a 0 there would
  // read as a code.
  escreve(item, true, "IMPRIME_OBS_CST_ICMS_NOTA", Variant::Null());
  escreve(item, true, "DESC_CST_OBS_ICMS", Variant::Null());
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_cst_obsicmsClick(TObject* Sender) {
  if (DBEditCSTOBS->CanFocus()) DBEditCSTOBS->SetFocus();
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de situações tributárias");
  const Variant codigo = core::F_PesquisaGlobal2->Open(kSqlSituacoes, 2, 1, 1, core::pgStyle::pgWordSearch);
  if (codigo.IsClear() || !editando()) return;
  MainTable->FieldByName("IMPRIME_OBS_CST_ICMS_NOTA").SetValue(codigo);
  // As with the situation, the pick does not leave the edit, so the description is fetched by
  // calling the exit directly.
  DBEditCSTOBSExit(Sender);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEditCSTOBSExit(TObject*) {
  if (!editando()) return;
  TQuery& item = *MainTable;
  // Trimmed, so that a code of blanks counts as empty and spares the query.
  const std::string cst = platform::Trim(item.FieldByName("IMPRIME_OBS_CST_ICMS_NOTA").AsString());
  // An empty code ends the exit with the description cleared; the focus moves on.
  const std::string descricao = cst.empty() ? std::string() : LeSituacaoICMS(cst).descricao;
  // An unknown code also clears the description, while the code itself stays as typed. The missing
  // text is what shows that it was not found.
  escreve(item, true, "DESC_CST_OBS_ICMS", descricao.empty() ? Variant::Null() : Variant(descricao));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEditCSTOBSKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_F3 && b_cst_obsicms->Enabled()) b_cst_obsicms->Click();
}

// ---- rate differential --------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit37Enter(TObject*) { aliq_icms_interno_old = f("ALIQUOTA_ICMS_INTERNO"); }

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit37Exit(TObject*) {
  if (!editando()) return;
  aliq_icms_interno_new = f("ALIQUOTA_ICMS_INTERNO");
  if (aliq_icms_interno_new == aliq_icms_interno_old) return;
  // The rate differential is stored first, so that RecalculaDifal finds the new one in the item.
  // An unchanged internal rate has already ended the exit above.
  RecalculaDiferencialAliquota();
  RecalculaDifal();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Edt_AliquotaEstadoOrigemEnter(TObject*) {
  aliq_estado_origem_old = f("ALIQUOTA_ESTADO_ORIGEM");
}

void TF_Nota_Entrada_Detalhe_Item_Novo::Edt_AliquotaEstadoOrigemExit(TObject*) {
  if (!editando()) return;
  aliq_estado_origem_new = f("ALIQUOTA_ESTADO_ORIGEM");
  if (aliq_estado_origem_new == aliq_estado_origem_old) return;
  RecalculaDiferencialAliquota();
  RecalculaDifal();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEditBASEDIFERENCIALExit(TObject*) {
  if (!editando()) return;
  // The base has no old/new pair, so each exit of an edited item runs both calculations, in the
  // same order as the two rate exits.
  RecalculaDiferencialAliquota();
  RecalculaDifal();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit45Exit(TObject* Sender) {
  if (!editando()) return;
  Valor_Unitario(Sender);
  // The mark is decided last, from the differential the item holds after the unit cost has been
  // worked out.
  MarcaDifAliquota();
}

namespace {

// Tests the first letter of the situation: F is found among C, F, O and R and fixes the
// differential, while A is not found and leaves it open. The empty test protects the access to the
// first character, and an empty situation counts as open.
bool diferencialFixo(const std::string& situacao) {
  return !situacao.empty() && std::string("CFOR").find(situacao[0]) != std::string::npos;
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Item_Novo::RecalculaDiferencialAliquota() {
  // In a fixed situation the stored differential is kept even if the rates beside it differ.
  // Otherwise it is replaced by the result for the internal and origin rates.
  if (diferencialFixo(hs("SITUACAO")) || !editando()) return;
  MainTable->FieldByName("DIFERENCIAL_ALIQUOTA")
      .SetValue(Variant(CalculaDiferencialAliquota(f("ALIQUOTA_ICMS_INTERNO"), f("ALIQUOTA_ESTADO_ORIGEM"))));
  MarcaDifAliquota();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::MarcaDifAliquota() {
  if (diferencialFixo(hs("SITUACAO")) || !editando()) return;
  // Both conditions are needed: with the company's parameter at 1, a differential of 6 ticks the
  // box and 0 unticks it. A tick set by hand is overruled on the next call. The parameter is
  // queried on each call that gets this far.
  const bool marca = MarcaAutoDifal(h("CODIGO_EMPRESA")) && f("DIFERENCIAL_ALIQUOTA") > 0;
  // Set only on a difference, so that a mark already right does not count as a change of the item.
  if (cbxDifAliquota->Checked() != marca) cbxDifAliquota->SetChecked(marca);
}

bool TF_Nota_Entrada_Detalhe_Item_Novo::MarcaAutoDifal(double Empresa) {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1757*/ NVL(MARCAR_AUTO_NOTA_ENTRADA_DIFAL ,0)MARCAR_AUTO_NOTA_ENTRADA_DIFAL");
  q->SQL.Add("  FROM TALVO_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  q->ParamByName("CODIGO_EMPRESA").SetValue(Variant(Empresa));
  q->Open();
  // A company without a parameter row and one with a null parameter both count as not marking; the
  // null has become 0 in the query.
  return !q->IsEmpty() && item_editor::Numero(q->Fields(0).Value()) > 0;
}

// ---- ICMS ST ----------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::DbEdtValorSAproveitamentoICMSSTExit(TObject* Sender) {
  if (!editando()) return;
  TQuery& item = *MainTable;
  const double formato = f("FORMATO_ICMS_ST_RETIDO");
  // In formats 1 and 2 the retained value is carried over into VALOR_ICMS_ST. In other formats, or
  // with none chosen, VALOR_ICMS_ST keeps its own value.
  if (formato == 1 || formato == 2) item.FieldByName("VALOR_ICMS_ST").SetValue(item.FieldByName("VALOR_ICMS_ST_RETIDO").Value());
  // Total and unit cost come after the copy, since it may have changed the substitution value they
  // start from.
  Valor_Total(Sender);
  Valor_Unitario(Sender);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBLCBFormatoICMSSTCloseUp(TObject* Sender) {
  if (!editando()) return;
  // No flag is set, so none of the flagged recalculations is asked for; verificaItem runs only for
  // the rest of its work with the new format.
  verificaItem(false, false, false, false, false, false, false, false, false, false, false);
  // The format decides whether the retained value is copied, so picking one has to go through the
  // same steps as leaving a value.
  DbEdtValorSAproveitamentoICMSSTExit(Sender);
}

}  // namespace entry_invoice
