// U_Titulo_Pagar_Detalhe_Modalidade_CodBarras.cpp - codes typed into the
// modality editor: the boleto barcode or payment line of the thirteen title
// sub-tabs (checked on leaving, split on Enter by the field layout of the
// row's barcode type into the row, shown in the field grid), the barcode
// type's lookup and exit, the utility and tribute bills with barcode of five
// banks (barcode and the four blocks of its payment line kept in step) and
// the PIX key editors (filter, length, exit check, QR code).
//
// Every boleto tab is one row of kBoletos, every bills tab one of kContas.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/utils/DigitoVerificador.h"
#include "payables/ChavePix.h"
#include "payables/CodigoBarras.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdint>
#include <string>
#include <vector>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;
using namespace detalhe;
using namespace modalidade;

namespace {

/// When F3 in the type edit runs the lookup: the button enabled, the edit enabled, the button visible, never.
enum class F3 { Botao, Campo, Visivel, Nunca };

/// A boleto tab's barcode controls (the supplier-bank edit is the favoured unit's).
struct BoletoDef {
  // Indexes m_abas directly, so these numbers depend on the order in which the tabs are built. The
  // code also branches on single values: 0 and 1 take their sheet from a member, 2 wants a bank
  // before the lookup, 5 trims its text, 7 keeps the whole barcode in the row.
  int aba;  ///< index in the editor's tabs
  // Control names. All but `banco` are given to controls built in montaCodBarras and used again by
  // the handlers through Controle, which throws on an unknown name; the `banco` edit must exist by
  // the time a handler runs.
  const char *campo, *rotulo, *leiaute, *tipo, *descricao, *pesquisa, *banco, *limpa, *valor, *grade;
  // Compared by umDe with MODALIDADE_PAGAMENTO. A row in another launch form leaves the edit
  // without any length or digit check, though its payment line is still split.
  const char* codigos;  ///< the launch forms whose codes are checked
  bool exigeBanco;      ///< leaving with a code needs the supplier bank (the type exit always does)
  F3 f3;
  bool falhaAoErro;  ///< a failing type description reaches the error form and the grid stays
};

// clang-format off
const BoletoDef kBoletos[] = {
    {0, "ed_Codigo_Barra", "lb_Linha_Barra", "rg_Linha_Barra", "dbtTipoCodBar", "lblTipoCodBar", "psqTipoCodBar", "edBanco", "SpeedButton1", "dbeCampoBoletoBrd", "DBCtrlGridBrd", "31", false, F3::Botao, false},
    {1, "edtCodBarHSBC", "lblLinhaBarraHSBC", "rgTipoLayoutHSBC", "dbtTipoCodBarHSBC", "lblTipoCodBarHSBC", "psqTipoCodBarHSBC", "DBEdit13", "SpeedButton12", "dbeCampoBoletoHSBC", "DBCtrlGridHSBC", "31", false, F3::Botao, false},
    {2, "edtCodBarBB", "lblLinhaBarraBB", "rgTipoLayoutBB", "dbtTipoCodBarBB", "lblTipoCodBarBB", "psqTipoCodBarBB", "dbtCodBancoFornBB", "btnApagaCodBarBB", "dbeCampoBoletoBB", "DBCtrlGridBB", "30, 31", false, F3::Campo, false},
    {3, "edtCodBarReal", "lblLinhaBarraReal", "rgTipoLayoutReal", "dbtTipoCodBarReal", "lblTipoCodBarReal", "psqTipoCodBarReal", "dbtCodBancoFornReal", "SpeedButton16", "dbeCampoBoletoReal", "DBCtrlGridReal", "30, 31", false, F3::Botao, false},
    {4, "edtCodBarUnb", "lblLinhaBarraUnb", "rgTipoLayoutUnb", "dbtTipoCodBarUnb", "lblTipoCodBarUnb", "psqTipoCodBarUnb", "dbtCodBancoFornUnb", "SpeedButton18", "dbeCampoBoletoUnb", "DBCtrlGridUnb", "30, 31", false, F3::Botao, false},
    {5, "edtCodBarCtb", "lblLinhaBarraCtb", "rgTipoLayoutCtb", "dbtTipoCodBarCtb", "lblTipoCodBarCtb", "psqTipoCodBarCtb", "dbtCodBancoFornCtb", "SpeedButton20", "dbeCampoBoletouCtb", "DBCtrlGridCtb", "081", false, F3::Botao, false},
    {6, "edtCodBarItau", "lblLinhaBarraItau", "rgTipoLayoutItau", "dbtTipoCodBarItau", "lblTipoCodBarItau", "psqTipoCodBarItau", "dbtCodBancoFornItau", "SpeedButton22", "dbeCampoBoletoItau", "DBCtrlGridItau", "13, 19, 28, 30, 31", false, F3::Botao, false},
    {7, "edtCodBarSantander", "lblLinhaBarraSantander", "rgTipoLayoutSantander", "dbtTipoCodBarSantander", "lblTipoCodBarSantander", "psqTipoCodBarSantander", "dbtCodBancoFornSantander", "SpeedButton23", "dbeCampoBoletoSantander", "DBCtrlGridSantander", "11, 30, 31", false, F3::Botao, false},
    {8, "edtCodBarBradesco", "lblLinhaBarraBradesco", "rgTipoLayoutBradesco", "dbtTipoCodBarBradesco", "lblTipoCodBarBradesco", "psqTipoCodBarbradesco", "dbtCodBancoFornBradesco", "SpeedButton26", "DBEdit157", "DBCtrlGridBradesco", "19, 30, 31", false, F3::Botao, false},
    {9, "EdtCodBarraSicoob", "LblLinhaBarraSicoob", "RdGTipoLayoutSicoob", "DBEdTipoCodBarSicoob", "LblTipoCodigoBarraSicoob", "SpBTipoCodigoBarraSicoob", "DBEdtCodBancoFornSicoob", "SpBCodigoBarraSicoob", "DBEdit184", "DBCtrlGridSicoob", "30, 31", true, F3::Nunca, true},
    {10, "edtSofisaCodBarraTT", "lblSofisaLinhaBarraTT", "rgpSofisaTipoLayout", "edtSofisaTipoCodBarraTT", "LblTipoCodigoBarraSofisa", "btnSofisaTipoCodigoBarra", "edtSofisaBancoFornecedorTT", "btnSofisaCodBarraLimpa", "edtSofisaCampoCodBarraTT", "DBCtrlGridSofisa", "30, 31", true, F3::Visivel, true},
    {11, "edtBanrisulCodBarraTT", "lblBanrisulLinhaBarraTT", "rgpBanrisulTipoLayout", "edtBanrisulTipoCodBarraTT", "LblTipoCodigoBarraBanrisul", "btnBanrisulTipoCodigoBarra", "edtBanrisulBancoFornecedorTT", "btnBanrisulCodBarraLimpa", "edtBanrisulCampoCodBarraTT", "DBCtrlGridBanrisul", "30, 31", true, F3::Visivel, true},
    {12, "edtSafraCodBarraTT", "lblSafraLinhaBarraTT", "rgpSafraTipoLayout", "edtSafraTipoCodBarraTT", "LblTipoCodigoBarraSafra", "btnSafraTipoCodigoBarra", "edtSafraBancoFornecedorTT", "btnSafraCodBarraLimpa", "edtSafraCampoCodBarraTT", "DBCtrlGridSafra", "CAB, COB", true, F3::Visivel, true},
};

/// A bills tab ("Contas e Tributos com Código de Barras"): barcode, the four blocks, due and payment dates, value,
/// layout choice, the barcode and payment-line clear buttons.
struct ContaDef {
  // Index in m_abas, matched by SetaLeiauteContasTributos after it maps the bank number to a tab.
  // Tab 7 also receives the decoded value in VALOR_DOCUMENTO.
  int aba;
  const char* campo;
  // In payment-line order and in step with kColunasBloco: the handlers join them and fill them by
  // position.
  const char* blocos[4];
  const char *vencimento, *pagamento, *valor, *leiaute, *limpaCodigo, *limpaLinha;
  bool focoBloco1;  ///< Banrisul and Sofisa: a failed block check focuses the barcode or block 1
};

// The handlers take the position in this array, not the tab index, and here the two differ:
// position 0 is tab 8, position 1 is tab 7.
const ContaDef kContas[] = {
    {8, "edtCodBarraBradescoCtaTriComCodigoBarra", {"edtLinDig1BradescoCtaTriComCodigoBarra", "edtLinDig2BradescoCtaTriComCodigoBarra", "edtLinDig3BradescoCtaTriComCodigoBarra", "edtLinDig4BradescoCtaTriComCodigoBarra"}, "edtDataVencimentoCtaTriComCodigoBarra", "edtDataPagamentoCtaTriComCodigoBarra", "edtValorCtaTriComCodigoBarra", "rgTipoLayoutBradescoCtaTriComCodigoBarra", "SpeedButton27", "SpeedButton13", false},
    {7, "edtCodBarraSantanderCtaTriComCodigoBarra", {"edtLinDig1SantanderCtaTriComCodigoBarra", "edtLinDig2SantanderCtaTriComCodigoBarra", "edtLinDig3SantanderCtaTriComCodigoBarra", "edtLinDig4SantanderCtaTriComCodigoBarra"}, "edtDataVencimentoSantanderCtaTriComCodigoBarra", "edtDataPagamentoSantanderCtaTriComCodigoBarra", "edtValorSantanderCtaTriComCodigoBarra", "rgTipoLayoutSantanderCtaTriComCodigoBarra", "SpeedButton24", "SpeedButton28", false},
    {9, "EdtCodBarraSicoobCtaTriComCodigoBarra", {"EdtLinDig1SicoobCtaTriComCodigoBarra", "EdtLinDig2SicoobCtaTriComCodigoBarra", "EdtLinDig3SicoobCtaTriComCodigoBarra", "EdtLinDig4SicoobCtaTriComCodigoBarra"}, "EdtDataVencimentoSicoobCtaTriComCodigoBarra", "EdtDataPagamentoSicoobCtaTriComCodigoBarra", "edtValorSicoobCtaTriComCodigoBarra", "RdGTipoLayoutTributosSicoob", "SpeedButton30", "SpeedButton32", false},
    {10, "EdtCodBarraSofisaCtaTriComCodigoBarra", {"EdtLinDig1SofisaCtaTriComCodigoBarra", "EdtLinDig2SofisaCtaTriComCodigoBarra", "EdtLinDig3SofisaCtaTriComCodigoBarra", "EdtLinDig4SofisaCtaTriComCodigoBarra"}, "EdtDataVencimentoSofisaCtaTriComCodigoBarra", "EdtDataPagamentoSofisaCtaTriComCodigoBarra", "edtValorSofisaCtaTriComCodigoBarra", "RdGTipoLayoutTributosSofisa", "btnCodBarraSofisaCtaTriComCodigoBarra", "btnSofisaCodBrrasLimpaLinhaDigitavel", true},
    {11, "EdtCodBarraBanrisulCtaTriComCodigoBarra", {"EdtLinDig1BanrisulCtaTriComCodigoBarra", "edtLinDig2BanrisulCtaTriComCodigoBarra", "edtLinDig3BanrisulCtaTriComCodigoBarra", "edtLinDig4BanrisulCtaTriComCodigoBarra"}, "edtDataVencimentoBanrisulCtaTriComCodigoBarra", "edtDataPagamentoBanrisulCtaTriComCodigoBarra", "edtValorBanrisulCtaTriComCodigoBarra", "RdGTipoLayoutTributosBanrisul", "SpeedButton39", "btnBanrisulCodBrrasLimpaLinhaDigitavel", true},
};
// clang-format on

constexpr const char* kColunasBloco[4] = {"LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BLOCO2", "LINHA_DIGITAVEL_BLOCO3",
                                          "LINHA_DIGITAVEL_BLOCO4"};
constexpr const char* kInformeBanco = "Informe o banco do fornecedor/pagamento para continuar!";
constexpr const char* kAdvertencia = ".:: Advertência ::.";

/// Characters of a UTF-8 text.
std::size_t caracteres(const std::string& s) {
  std::size_t n = 0;
  // Counts the bytes that do not continue a UTF-8 sequence, so "Ação", six bytes long, counts as
  // 4.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

/// Characters `de` (1 the first) to `de + n - 1` of the text, cut at its end.
std::string copia(const std::string& s, long long de, long long n) {
  // A start before the first character uses up part of the length: from -1 for 5 covers positions
  // -1 to 3, so three characters remain, taken from position 1.
  if (de < 1) {
    n += de - 1;
    de = 1;
  }
  // Guards substr, which throws on a start past the end, and keeps a negative length from turning
  // into a huge unsigned one. A piece that begins inside the text but runs past it is simply
  // shortened.
  if (n <= 0 || static_cast<std::size_t>(de) > s.size()) return "";
  return s.substr(static_cast<std::size_t>(de - 1), static_cast<std::size_t>(n));
}

/// A code among those of a list written as text ("30, 31"), whole codes only.
bool umDe(std::string_view lista, const std::string& codigo) {
  // A row without a launch form matches no list, so its code goes unchecked.
  if (codigo.empty()) return false;
  // Cuts at the commas and trims every part: "30, 31" gives "30" and "31". A code "3" matches
  // neither, where a plain substring search would find it.
  for (std::size_t i = 0; i < lista.size();) {
    std::size_t f = lista.find(',', i);
    if (f == std::string_view::npos) f = lista.size();
    if (platform::Trim(std::string(lista.substr(i, f - i))) == codigo) return true;
    i = f + 1;
  }
  return false;
}

// Columns whose text is made with "0.##", both when the split appends a further piece and when the
// grid shows the value.
bool ehDouble(const TField& f) {
  using platform::db::TFieldType;
  return f.DataType() == TFieldType::ftFloat || f.DataType() == TFieldType::ftCurrency ||
         f.DataType() == TFieldType::ftBCD;
}

/// A string literal of the text, its quotes doubled.
std::string literal(const std::string& s) {
  // The surrounding quotes are not added. MontaGridCampoBoleto pastes the result into SQL text,
  // where a single quote in a description or value would end the literal early: "D'Oeste" becomes
  // "D''Oeste".
  std::string r;
  for (char c : s) r += c == '\'' ? std::string("''") : std::string(1, c);
  return r;
}

/// The warning box of a missing supplier bank, the focus on its edit, the action aborted.
[[noreturn]] void semBanco(TWinControl* banco) {
  // Control does not come back from here, so callers may use the bank's value on their next line
  // without testing it again.
  Application->MessageBox(kInformeBanco, kAdvertencia, MB_OK | MB_ICONWARNING);
  foca(banco);
  platform::Abort();
}

// One search form is created on first use, without an owner, and shared afterwards. It keeps the
// settings of its last caller, so set the SQL, the parameters, ResultField and WordSearch before
// every Open.
core::TF_PesquisaGlobal& pesquisa() {
  if (!core::F_PesquisaGlobal) core::F_PesquisaGlobal = Create<core::TF_PesquisaGlobal>(nullptr);
  return *core::F_PesquisaGlobal;
}

}  // namespace

// ---- the controls --------------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::montaCodBarras() {
  platform::db::TDataSource* fonte = ds();
  Q_Grid = std::make_unique<TQuery>();
  Q_Grid->Name = "Q_Grid";
  Q_Grid->DatabaseName = "Data_Base";
  // The grid's rows are produced by SQL text that MontaGridCampoBoleto writes, so edits of
  // VALOR_CAMPO have to stay in memory. They reach the row through SetaValorCampoBoleto, not
  // through an update of this query.
  Q_Grid->SetCachedUpdates(true);
  Upd_Grid = std::make_unique<platform::db::TUpdateSQL>();
  Upd_Grid->Name = "Upd_Grid";
  Q_Grid->UpdateObject = Upd_Grid.get();
  DS_Grid = std::make_unique<platform::db::TDataSource>();
  DS_Grid->Name = "DS_Grid";
  DS_Grid->SetDataSet(Q_Grid.get());
  // the grid takes no new rows; its scrolls carry the field being left into the row
  Q_Grid->BeforeInsert = [](platform::db::TDataSet&) { platform::Abort(); };
  // Opening, closing or walking Q_Grid in code can scroll it too. Such code must raise
  // m_gravandoGrade first, or these events would copy grid values into the row.
  Q_Grid->BeforeScroll = [this](platform::db::TDataSet&) { SetaValorCampoBoleto(false); };
  // By now the current record is the field arrived at, so its value as shown in the grid is copied
  // as well.
  Q_Grid->AfterScroll = [this](platform::db::TDataSet&) { SetaValorCampoBoleto(false); };

  auto rotulo = [this](TWinControl* p, const char* nome, const char* texto, int x, int y, int w = 130) {
    auto* l = core::CriaControle<TLabel>(this, p, nome, x, y, w, 14);
    l->SetCaption(texto);
    return l;
  };
  // The handlers capture the position i and look the definition up again. Position and tab index
  // are equal throughout kBoletos, but it is the position that saidaCodBarra, saidaTipoCodBar and
  // pesquisaTipoCodBar expect.
  for (int i = 0; i < int(std::size(kBoletos)); ++i) {
    const BoletoDef& b = kBoletos[i];
    const Aba& a = m_abas[std::size_t(b.aba)];
    // Tabs 0 and 1 have their title sheets as named members, which must exist before this runs;
    // the others are found by the kind of sub-tab.
    TTabSheet* titulo = b.aba == 0 ? TabSheet_terceiro : b.aba == 1 ? TabSheet2 : a.sub(Sub::Liquidacao);
    // the barcode type, top left
    auto* tipo = core::CriaCampo<TDBEdit>(this, titulo, b.tipo, fonte, "ID_TIPO_CODBAR", 4, 16, 60, 21);
    rotulo(titulo, "", "Tipo CodBar", 4, 2)->FocusControl = tipo;
    auto* busca = core::CriaControle<TSpeedButton>(this, titulo, b.pesquisa, 66, 16, 23, 22);
    busca->SetHint("Pesquisa Tipo de Código de Barras");
    rotulo(titulo, b.descricao, "", 94, 20, 240);
    // the code, right of the bank
    auto* campo = core::CriaControle<TEdit>(this, titulo, b.campo, 340, 56, 400, 21);
    // One edit serves both layouts, so it admits the longer one, the payment line of 47 digits.
    // The limit of 44 for a barcode is left to saidaCodBarra.
    campo->MaxLength = 47;
    rotulo(titulo, b.rotulo, "Código de Barra", 340, 42, 200)->FocusControl = campo;
    auto* limpa = core::CriaControle<TSpeedButton>(this, titulo, b.limpa, 744, 55, 23, 22);
    limpa->SetHint("Limpar Código de Barras");
    auto* leiaute = core::CriaControle<TRadioGroup>(this, titulo, b.leiaute, 4, 170, 200, 60);
    leiaute->SetCaption(" Tipo Lay-Out ");
    leiaute->Items().Add("Código de Barra");
    leiaute->Items().Add("Linha Digitável");
    // Set before the click handler is attached, so building the form starts no grid rebuild. The
    // index is also the TIPO looked up in the field layout: 0 barcode, 1 payment line.
    leiaute->SetItemIndex(0);
    // the field grid: a description and an edit of the value per field
    auto* grade = core::CriaControle<TDBCtrlGrid>(this, titulo, b.grade, 210, 250, 590, 96);
    grade->RowCount = 3;
    grade->AllowInsert = false;
    grade->AllowDelete = false;
    grade->SetDataSource(dsGrid());
    // The tab's suffix keeps the name distinct, since all thirteen grids belong to the same form.
    core::CriaCampo<TDBText>(this, grade, (std::string("dbtDescricaoCampo") + a.sufixo).c_str(), dsGrid(),
                             "DESCRICAO_CAMPO", 4, 6, 140, 17);
    auto* valor = core::CriaCampo<TDBEdit>(this, grade, b.valor, dsGrid(), "VALOR_CAMPO", 260, 2, 300, 21);
    valor->SetDataCaption("Valor");

    campo->OnExit = [this, i](TObject*) { saidaCodBarra(i); };
    // Enter goes straight to the split. The supplier-bank, length and check-digit tests belong to
    // the exit and run when the focus leaves.
    campo->OnKeyDown = [this, i](TObject*, WORD& key, TShiftState) {
      if (key == 13) enterCodBarra(i);
    };
    // Empties the edit alone: the columns filled by an earlier split, and the grid showing them,
    // stay as they are.
    limpa->OnClick = [campo](TObject*) {
      campo->SetText("");
      foca(campo);
    };
    tipo->OnExit = [this, i](TObject*) { saidaTipoCodBar(i); };
    busca->OnClick = [this, i](TObject*) { pesquisaTipoCodBar(i); };
    const F3 f3 = b.f3;
    // F3 must not open a lookup whose button the field rules have switched off, and tabs express
    // that differently, by the button's enabled state, the edit's or the button's visibility.
    // F3::Nunca meets none of the conditions.
    tipo->OnKeyDown = [busca, tipo, f3](TObject*, WORD& key, TShiftState) {
      if (key != VK_F3) return;
      if ((f3 == F3::Botao && busca->Enabled()) || (f3 == F3::Campo && tipo->Enabled()) ||
          (f3 == F3::Visivel && busca->Visible()))
        busca->Click();
    };
    // Leaving the grid from its current field causes no scroll, so without this exit the last
    // value typed would not reach the row.
    valor->OnExit = [this](TObject*) { SetaValorCampoBoleto(false); };
    // the layout choice: the label names it and the grid follows; PagFor's goes by its bank when it has one
    TLabel* legenda = dynamic_cast<TLabel*>(FindComponent(b.rotulo));
    // Copied into a flag because the click handler outlives this turn of the loop.
    const bool pagFor = b.aba == 0;
    // On tab 0 with a supplier bank in the row, the bank edit's exit takes over and the grid is
    // not rebuilt here. That handler is looked up at click time, so it may be attached after this
    // function has run.
    leiaute->OnClick = [this, leiaute, legenda, pagFor](TObject*) {
      // With no choice made the index is -1, which the cast would turn into a huge subscript.
      if (leiaute->ItemIndex() >= 0) legenda->SetCaption(leiaute->Items()[std::size_t(leiaute->ItemIndex())]);
      if (pagFor && row().Active() && !row().FieldByName("CODIGO_BANCO_FORNECEDOR").IsNull()) {
        if (edBanco->OnExit) edBanco->OnExit(edBanco);
        return;
      }
      // Shows the row's present values under the fields of the chosen layout; the typed code is
      // not split again.
      MontaGridCampoBoleto();
    };
  }
  montaContasTributos();
  montaPix();
}

// Unlike the barcode edits of the title tabs, the edits built here are bound to columns of the
// row. The exits then derive the remaining columns from what was typed.
void TF_Titulo_Pagar_Detalhe_Modalidade::montaContasTributos() {
  platform::db::TDataSource* fonte = ds();
  for (int i = 0; i < int(std::size(kContas)); ++i) {
    const ContaDef& c = kContas[i];
    TTabSheet* t = m_abas[std::size_t(c.aba)].sub(Sub::ContasBarras);
    // Puts the caption at y and the edit 14 pixels below it, so y = 84 places the edit at 98. It
    // captures the current sheet by reference and must not be kept beyond this turn of the loop.
    auto campo = [&](const char* nome, const char* coluna, const char* caption, int x, int y, int w) {
      auto* e = core::CriaCampo<TDBEdit>(this, t, nome, fonte, coluna, x, y + 14, w, 21);
      auto* l = core::CriaControle<TLabel>(this, t, "", x, y, w, 14);
      l->SetCaption(caption);
      l->FocusControl = e;
      return e;
    };
    auto* codigo = campo(c.campo, "CODIGO_BARRA_BOLETO", "Código de Barras", 4, 84, 360);
    codigo->MaxLength = 44;
    auto* limpaCodigo = core::CriaControle<TSpeedButton>(this, t, c.limpaCodigo, 368, 97, 23, 22);
    limpaCodigo->SetHint("Limpar Código de Barras");
    std::vector<TDBEdit*> blocos;
    for (int k = 0; k < 4; ++k) {
      const std::string caption = "Bloco " + std::to_string(k + 1);
      // The blocks stand side by side at x = 4, 104, 204 and 304, each 96 wide.
      blocos.push_back(campo(c.blocos[k], kColunasBloco[k], caption.c_str(), 4 + 100 * k, 124, 96));
      // Four blocks of 12 make up the 48 digits that saidaBloco waits for.
      blocos.back()->MaxLength = 12;
    }
    auto* limpaLinha = core::CriaControle<TSpeedButton>(this, t, c.limpaLinha, 404, 137, 23, 22);
    limpaLinha->SetHint("Limpar Linha Digitável");
    auto* vencimento = core::CriaCampo<TDBDateEdit>(this, t, c.vencimento, fonte, "DATA_VENCIMENTO_BOLETO", 4, 178, 96, 21);
    core::CriaControle<TLabel>(this, t, "", 4, 164, 96, 14)->SetCaption("Vencimento");
    // Reaches the label through the sheet's last control. Creating anything else on the sheet
    // between these two lines would link the wrong control, or dereference the null of a failed
    // cast.
    dynamic_cast<TLabel*>(t->Controls(t->ControlCount() - 1))->FocusControl = vencimento;
    auto* pagamento = core::CriaCampo<TDBDateEdit>(this, t, c.pagamento, fonte, "DATA_PAGAMENTO_BOLETO", 110, 178, 96, 21);
    core::CriaControle<TLabel>(this, t, "", 110, 164, 96, 14)->SetCaption("Pagamento");
    dynamic_cast<TLabel*>(t->Controls(t->ControlCount() - 1))->FocusControl = pagamento;
    auto* valor = campo(c.valor, "VALOR", "Valor", 216, 164, 96);
    // The value is taken from the barcode by saidaContaCodBarra and is not typed.
    valor->SetReadOnly(true);
    auto* leiaute = core::CriaControle<TRadioGroup>(this, t, c.leiaute, 440, 84, 200, 60);
    leiaute->SetCaption(" Tipo Lay-Out ");
    leiaute->Items().Add("Código de Barra");
    leiaute->Items().Add("Linha Digitável");
    leiaute->SetItemIndex(0);

    codigo->OnExit = [this, i](TObject*) { saidaContaCodBarra(i); };
    for (int k = 0; k < 4; ++k) blocos[std::size_t(k)]->OnExit = [this, i, k](TObject*) { saidaBloco(i, k); };
    // Index 1 selects payment-line entry; any other index, no choice included, selects barcode
    // entry.
    leiaute->OnClick = [this, leiaute](TObject*) { SetaLeiauteContasTributos(leiaute->ItemIndex() == 1 ? "L" : "B"); };
    limpaCodigo->OnClick = [this, codigo](TObject*) {
      codigo->SetText("");
      foca(codigo);
      // The column can be cleared only while the row is being edited. The blocks, the dates and
      // the value derived from the old code are left alone.
      if (editando(row())) row().FieldByName("CODIGO_BARRA_BOLETO").Clear();
    };
    // The vector is captured by value, since the local one is gone when the button is clicked; the
    // edits themselves belong to the form.
    limpaLinha->OnClick = [this, blocos](TObject*) {
      TQuery& m = row();
      for (TDBEdit* b : blocos) b->SetText("");
      if (!editando(m)) return;
      for (const char* coluna : kColunasBloco) m.FieldByName(coluna).Clear();
      // The joined line repeats the four blocks, so it has to go with them.
      m.FieldByName("LINHA_DIGITAVEL_BOLETO").Clear();
    };
  }
}

// ---- the boleto tabs ---------------------------------------------------------------------------------

int TF_Titulo_Pagar_Detalhe_Modalidade::boletoAtual() const {
  // Goes from the row's bank to its tab and from there to the barcode definition. For bank 237 the
  // layout decides between two tabs, so the bank number alone would not be enough. The tabs are
  // compared by address, which works because AbaDoBanco points into m_abas. No active row, no bank
  // and a bank without a tab all give -1.
  TQuery& m = row();
  if (!m.Active() || m.FieldByName("CODIGO_BANCO_MODALIDADE").IsNull()) return -1;
  const Aba* a = AbaDoBanco(static_cast<int>(m.FieldByName("CODIGO_BANCO_MODALIDADE").AsFloat()));
  if (!a) return -1;
  for (int i = 0; i < int(std::size(kBoletos)); ++i)
    if (&m_abas[std::size_t(kBoletos[i].aba)] == a) return i;
  return -1;
}

// The order matters: the missing bank is refused first, then the length, then the check digits,
// and only a code that passed is stored or split. A refusal leaves the row's columns untouched.
void TF_Titulo_Pagar_Detalhe_Modalidade::saidaCodBarra(int tab) {
  const BoletoDef& b = kBoletos[tab];
  TQuery& m = row();
  if (!m.Active()) return;
  auto* campo = dynamic_cast<TEdit*>(&Controle(b.campo));
  auto* leiaute = dynamic_cast<TRadioGroup*>(&Controle(b.leiaute));
  auto* banco = dynamic_cast<TWinControl*>(&Controle(b.banco));
  // 1
  if (b.exigeBanco && platform::Trim(banco->Text()).empty() && !platform::Trim(campo->Text()).empty())
    semBanco(banco);
  // 2: the text as typed
  const std::string texto = campo->Text();
  // An empty edit is accepted, so the user can leave the field without typing a code.
  if (umDe(b.codigos, m.FieldByName("MODALIDADE_PAGAMENTO").AsString()) && !texto.empty()) {
    const bool linha = leiaute->ItemIndex() != 0;
    // Counted in characters, so an accented letter typed by mistake counts once in the length
    // test.
    const std::size_t n = caracteres(texto);
    // a separator or letter the digit routines cannot read fails the check as a wrong digit does
    auto confere = [&](bool (*rotina)(std::string_view)) {
      try {
        return rotina(texto);
      } catch (const platform::Exception&) {
        return false;
      }
    };
    // The edit stops typing at 47 characters; this also covers text placed there by code. A
    // shorter line is left for the check-digit routine to judge.
    if (linha && n > 47)
      recusa("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!", TMsgDlgType::mtError, campo);
    if (linha && !confere(core::ValidaLinhaDigitavel))
      recusa("Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável não conferem!", TMsgDlgType::mtError,
             campo);
    // Reachable by typing, because the shared edit admits up to 47 characters.
    if (!linha && n > 44)
      recusa("Atenção! Quantidade de dígitos do Código de Barra Incorreta!", TMsgDlgType::mtError, campo);
    if (!linha && !confere(core::ValidaCodigoBarrasBoleto))
      recusa("Atenção! Código de Barra Incorreto!\nDígito verificador do Código de Barras não confere!",
             TMsgDlgType::mtError, campo);
    // 3
    if (b.aba == 7) {
      // Tab 7 keeps the full barcode in the row besides the split columns. A payment line is
      // converted first, so the column has the same form whichever layout was used.
      if (!editando(m)) m.Edit();
      m.FieldByName("CODIGO_BARRA_BOLETO").SetAsString(linha ? LinhaDigitavelParaCodBarra(texto) : texto);
    }
  }
  // 4: a payment line is split on leaving, a barcode only on Enter
  if (leiaute->ItemIndex() == 1) enterCodBarra(tab);
}

// Shared by the Enter key and by the exit of a payment line, which is why the checks of
// saidaCodBarra are not repeated here.
void TF_Titulo_Pagar_Detalhe_Modalidade::enterCodBarra(int tab) {
  const BoletoDef& b = kBoletos[tab];
  std::string texto = Controle(b.campo).Text();
  // On tab 5 a text of blanks counts as empty. The trimmed copy serves this test alone, as
  // SetarCodBarraBoleto reads the edit again.
  if (b.aba == 5) texto = platform::Trim(texto);
  if (!texto.empty() && texto != "!") SetarCodBarraBoleto();
}

// The row's bank decides which tab's edit and layout are read. The layout rows say which column
// takes which stretch of the code. One pass saves and clears the target columns and a second fills
// them, so a column still holding its old value cannot be mistaken for one that already received a
// piece.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetarCodBarraBoleto() {
  // 1
  const int tab = boletoAtual();
  if (tab < 0) return;
  const BoletoDef& b = kBoletos[tab];
  const std::string texto = Controle(b.campo).Text();
  if (texto.empty() || texto == "!") return;
  const int tipo = dynamic_cast<TRadioGroup&>(Controle(b.leiaute)).ItemIndex();
  TQuery& m = row();
  // 2
  auto q = core::NovaQuery();
  // The window function repeats on every row the last position the layout needs. Fields at
  // position 1 with length 3 and at 20 with length 25 end at 3 and 44, so posicao_maxima is 44.
  // ORDEM fixes the order in which pieces of the same column are joined.
  q->SQL.SetText(
      "SELECT /*PRG #6018 */ C.*, MAX(C.posicao + C.tamanho - 1) over() posicao_maxima\n"
      "  FROM talvo_fin.V_Config_Boleto C\n"
      " WHERE C.ID_TIPO_CODBAR = :Id_Tipo_CodBar\n"
      "   AND C.TIPO = :Tipo\n"
      " ORDER BY C.ORDEM");
  q->ParamByName("Id_Tipo_CodBar").SetAsFloat(valorDe(m.FieldByName("ID_TIPO_CODBAR").Value()));
  q->ParamByName("Tipo").SetAsInteger(tipo);
  q->Open();
  // 3
  if (q->IsEmpty()) return;
  // 4
  const long long maxima = static_cast<long long>(q->FieldByName("posicao_maxima").AsFloat());
  const std::size_t n = caracteres(texto);
  // Tested before the row is touched, so a code that is too short loses nothing: with a maximum of
  // 44, a text of 43 characters is refused.
  if (static_cast<long long>(n) < maxima) {
    MessageDlg("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização desse "
               "banco!\nExistem campos parametrizados que vão até a posição " +
                   std::to_string(maxima) + " e o código de barras informado possui apenas " + std::to_string(n) +
                   " posições.",
               TMsgDlgType::mtError, mbOK);
    // The grid returns to the values the row still holds before the action is aborted.
    MontaGridCampoBoleto();
    platform::Abort();
  }
  // the columns as they were, put back when a piece cannot be taken
  std::vector<std::pair<TField*, Variant>> antes;
  // Covers the clearing as well as the filling: a layout naming an unknown column, or a piece its
  // column rejects, must not leave the row half split.
  try {
    if (!editando(m)) m.Edit();
    // 5
    for (q->First(); !q->Eof(); q->Next()) {
      TField& f = m.FieldByName(q->FieldByName("NOME_CAMPO").AsString());
      // Saved before the clearing. A column named by two layout rows is saved twice, the second
      // time already empty.
      antes.emplace_back(&f, f.Value());
      f.Clear();
    }
    // 6
    for (q->First(); !q->Eof(); q->Next()) {
      const std::string nome = q->FieldByName("NOME_CAMPO").AsString();
      TField& f = m.FieldByName(nome);
      // POSICAO counts from 1. The length test above has made sure that the text reaches the end
      // of every field of the layout.
      const std::string peca = copia(texto, static_cast<long long>(q->FieldByName("POSICAO").AsFloat()),
                                     static_cast<long long>(q->FieldByName("TAMANHO").AsFloat()));
      // The first pass emptied the columns, so a value found here is an earlier piece from this
      // same pass, and the new one is appended to it.
      if (!f.IsNull()) {
        // A number is turned back into text before joining: 12 followed by the piece "34" becomes
        // "1234" and is stored as 1234.
        f.SetAsString((ehDouble(f) ? platform::FormatFloat("0.##", f.AsFloat()) : f.AsString()) + peca);
      } else if (nome == "VALOR_DOCUMENTO") {
        // the value in cents, exactly
        const std::string aparada = platform::Trim(peca);
        // Built up in integers and divided once at the end: "0000012345" gives 12345 cents and
        // then 123.45.
        std::int64_t centavos = 0;
        // Eighteen digits stay below the limit of a 64-bit integer, so the sum cannot overflow. An
        // empty piece, a longer one or one with a non-digit counts as no number.
        bool numero = !aparada.empty() && aparada.size() <= 18;
        for (char c : aparada) {
          if (c < '0' || c > '9') numero = false;
          else centavos = centavos * 10 + (c - '0');
        }
        // Raises a conversion error, which the handler below answers by restoring the columns.
        if (!numero)
          throw platform::EConvertError("'" + peca + "' não é um valor válido para o campo " + nome + ".");
        f.SetAsFloat(static_cast<double>(centavos) / 100.0);
      } else {
        f.SetAsString(peca);
      }
    }
  } catch (...) {
    // Restored backwards because of columns saved twice. With 100 saved first and empty second,
    // going back writes empty and then 100; going forward would end on empty.
    for (auto it = antes.rbegin(); it != antes.rend(); ++it) it->first->SetValue(it->second);
    MontaGridCampoBoleto();
    // The error goes on to the caller once the columns are back. The row stays in edit state.
    throw;
  }
  // 7
  MontaGridCampoBoleto();
}

// Builds the grid from the row's columns, not from the typed code, so it also serves rows loaded
// with values already split. Each field of the layout becomes one SELECT of literals, and the
// SELECTs are joined into a single query.
void TF_Titulo_Pagar_Detalhe_Modalidade::MontaGridCampoBoleto() {
  // 1
  const int tab = boletoAtual();
  if (tab < 0) return;
  TQuery& m = row();
  // Without a barcode type there is no layout to show, and the grid is left as it stands.
  if (m.FieldByName("ID_TIPO_CODBAR").IsNull()) return;
  const int tipo = dynamic_cast<TRadioGroup&>(Controle(kBoletos[tab].leiaute)).ItemIndex();
  // 2
  auto q = core::NovaQuery();
  // DISTINCT gives one grid line to a column fed by several pieces under the same description,
  // where the joined value appears once.
  q->SQL.SetText(
      "SELECT /*PRG #6018 */ DISTINCT C.DESCRICAO, C.NOME_CAMPO\n"
      "  FROM talvo_fin.V_Config_Boleto C\n"
      " WHERE NVL(C.Id_Tipo_CodBar,0) = :Id_Tipo_CodBar\n"
      "   AND C.TIPO = :Tipo");
  q->ParamByName("Id_Tipo_CodBar").SetAsFloat(m.FieldByName("ID_TIPO_CODBAR").AsFloat());
  q->ParamByName("Tipo").SetAsInteger(tipo);
  q->Open();
  // 3
  m_gravandoGrade = true;
  Q_Grid->Close();
  m_gravandoGrade = false;
  // A type without fields for this layout leaves the grid closed, and SetaValorCampoBoleto then
  // does nothing.
  if (q->IsEmpty()) return;
  // 4
  Q_Grid->SQL.Clear();
  for (q->First(); !q->Eof(); q->Next()) {
    const std::string nome = q->FieldByName("NOME_CAMPO").AsString();
    const TField& f = m.FieldByName(nome);
    // An empty text or date is shown as one blank, which SetaValorCampoBoleto recognises on the
    // way back. Numbers are shown with at most two decimals.
    std::string valor;
    if (ehDouble(f)) valor = platform::FormatFloat("0.##", f.AsFloat());
    else valor = f.AsString().empty() ? " " : f.AsString();
    // Goes before every SELECT except the first: three fields give two UNION ALL.
    if (Q_Grid->SQL.Count() > 0) Q_Grid->SQL.Add(" UNION ALL ");
    // The placeholders of each copy are filled before the next copy is added. Replacing them after
    // the loop could not tell the SELECTs apart.
    Q_Grid->SQL.Add(m_sqlBoleto);
    core::SubstituiSQL(*Q_Grid, "/*NOME_CAMPO*/", literal(nome));
    core::SubstituiSQL(*Q_Grid, "/*DESCRICAO_CAMPO*/", literal(q->FieldByName("DESCRICAO").AsString()));
    core::SubstituiSQL(*Q_Grid, "/*VALOR_CAMPO*/", literal(valor));
  }
  // Raised again for the Open, whose positioning on the first record would otherwise copy a value
  // into the row.
  m_gravandoGrade = true;
  try {
    Q_Grid->Open();
  } catch (...) {
    // The flag has to fall on failure too; left raised, it would silence later copies from the
    // grid to the row.
    m_gravandoGrade = false;
    throw;
  }
  m_gravandoGrade = false;
}

// The way back from the grid to the row. With false it copies the current grid record, as the
// scroll events and the value edit's exit need; with true it walks through all of them.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetaValorCampoBoleto(bool todosCampos) {
  TQuery& m = row();
  TQuery& g = *Q_Grid;
  // Outside edit state the row is not touched, so scrolling through the grid of a row that is
  // merely shown changes nothing.
  if (m_gravandoGrade || !editando(m) || !g.Active() || g.IsEmpty()) return;
  auto copia = [&] {
    const std::string nome = g.FieldByName("NOME_CAMPO").AsString();
    if (nome.empty()) return;
    TField& f = m.FieldByName(nome);
    // Read as text whatever the column's type, leaving the conversion to the row's field; text
    // that the column cannot take fails there.
    const std::string valor = g.FieldByName("VALOR_CAMPO").AsString();
    // the blank the grid shows for an empty column: kept in a text column, empty in a number or a date
    if (valor == " " && f.DataType() != platform::db::TFieldType::ftString) f.Clear();
    else f.SetAsString(valor);
  };
  if (!todosCampos) {
    copia();
    return;
  }
  // the walk's own scrolls copy nothing more
  m_gravandoGrade = true;
  try {
    // The walk leaves the grid past its last record; the earlier position is not restored.
    for (g.First(); !g.Eof(); g.Next()) copia();
  } catch (...) {
    m_gravandoGrade = false;
    throw;
  }
  m_gravandoGrade = false;
}

double TF_Titulo_Pagar_Detalhe_Modalidade::BuscaTipoCodBarPadrao(double CodigoBanco) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT /*PRG #6018 */ ID_TIPO_CODBAR FROM TALVO_FIN.TIPO_CODBAR\n"
      " WHERE CODIGO_BANCO = :banco AND CODIGO_BARRA_PADRAO = 1");
  q->ParamByName("banco").SetAsFloat(CodigoBanco);
  q->Open();
  // If a bank has several types marked as default, the first row returned is used; the query sets
  // no order among them.
  return q->IsEmpty() ? 0 : valorDe(q->Fields(0).Value());
}

std::string TF_Titulo_Pagar_Detalhe_Modalidade::LinhaDigitavelParaCodBarra(const std::string& Linha) {
  // The qualification is needed: inside the class the bare name means this method, and the call
  // would recurse without end.
  return payables::LinhaDigitavelParaCodBarra(Linha);
}

// ---- the barcode type ---------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::pesquisaTipoCodBar(int tab) {
  const BoletoDef& b = kBoletos[tab];
  TQuery& m = row();
  // A speed button does not take the focus, so it is moved by hand. The edit being left runs its
  // exit before the lookup reads the row.
  foca(dynamic_cast<TWinControl*>(&Controle(b.tipo)));
  // On tab 2 a missing supplier bank sends the user to the bank edit without a message, and the
  // lookup does not open.
  if (b.aba == 2 && m.FieldByName("CODIGO_BANCO_FORNECEDOR").IsNull()) {
    foca(dynamic_cast<TWinControl*>(&Controle(b.banco)));
    return;
  }
  core::TF_PesquisaGlobal& p = pesquisa();
  p.Query->Close();
  p.Query->SQL.SetText(
      "SELECT /*PRG #6018 */ descricao \"Descrição\", id_tipo_codbar \"Código\" FROM TALVO_FIN.TIPO_CODBAR\n"
      " WHERE Codigo_Banco = :codigo_banco AND descricao like :wordsearch");
  // The list is limited to the types of the supplier's bank, which can differ from the paying bank
  // that selects the tab.
  p.Query->ParamByName("codigo_banco").SetAsFloat(valorDe(m.FieldByName("CODIGO_BANCO_FORNECEDOR").Value()));
  // The second column of the SELECT, the type's id, is what comes back; the description in the
  // first is there for the user to search.
  p.ResultField = 2;
  p.WordSearch = true;
  const Variant escolha = p.Open();
  // Tested before the row is put into edit state, so closing the search without a choice changes
  // nothing.
  if (escolha.IsClear()) return;
  if (!editando(m)) m.Edit();
  m.FieldByName("ID_TIPO_CODBAR").SetAsFloat(escolha.AsFloat());
  // Writing the column does not run the edit's exit, so it is called here to show the description
  // and rebuild the grid.
  saidaTipoCodBar(tab);
}

// Shows the type's description and then rebuilds the grid. The supplier bank is required because a
// type is looked up within its bank.
void TF_Titulo_Pagar_Detalhe_Modalidade::saidaTipoCodBar(int tab) {
  const BoletoDef& b = kBoletos[tab];
  TQuery& m = row();
  if (!m.Active()) return;
  const TField& banco = m.FieldByName("CODIGO_BANCO_FORNECEDOR");
  if (banco.IsNull()) semBanco(dynamic_cast<TWinControl*>(&Controle(b.banco)));
  auto* descricao = dynamic_cast<TLabel*>(&Controle(b.descricao));
  // A type that belongs to another bank finds nothing and empties the label. The bank goes through
  // an integer because to_string of the floating value would write 237 as "237.000000".
  auto mostra = [&] {
    const Variant d = core::BuscaValorCampo(
        "TALVO_FIN.TIPO_CODBAR", "descricao", "Id_Tipo_CodBar",
        "Codigo_Banco = " + std::to_string(static_cast<long long>(banco.AsFloat())),
        m.FieldByName("ID_TIPO_CODBAR").IsNull() ? Variant::Null() : Variant(m.FieldByName("ID_TIPO_CODBAR").AsString()));
    descricao->SetCaption(d.IsClear() ? std::string() : d.AsString());
  };
  // On tabs 9 to 12 an error in the lookup ends the exit before the grid is rebuilt; on the others
  // the grid is rebuilt all the same.
  if (b.falhaAoErro) {
    mostra();
  } else {
    try {
      mostra();
    } catch (const platform::Exception&) {
      // the description is only shown: it keeps what it showed
    }
  }
  MontaGridCampoBoleto();
}

// ---- the bills with barcode ---------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Modalidade::ConverteCodBarFEBRABAN(const std::string& Codigo, TCodBarFEBRABAN& Dados) {
  // The title's issue date goes with the code into the decoding; a title without one passes 0.
  const TField& emissao = m_editor.MainTable->FieldByName("DATA_EMISSAO");
  // The refused cases have no break because recusa does not return; were it to return, the first
  // would run on into the second message.
  switch (payables::ConverteCodBarFEBRABAN(Codigo, emissao.IsNull() ? 0 : emissao.AsDateTime(), Dados)) {
    case StatusFEBRABAN::Ok: return;
    case StatusFEBRABAN::TamanhoExcedido:
      recusa("Atenção! Quantidade de dígitos do Código de Barra Incorreta!", TMsgDlgType::mtError);
    case StatusFEBRABAN::DigitoInvalido: recusa("Atenção! Dígito Verificador não confere!", TMsgDlgType::mtError);
  }
}

bool TF_Titulo_Pagar_Detalhe_Modalidade::TemVencimentoCodBarFEBRABAN(const std::string& Codigo) {
  const TField& emissao = m_editor.MainTable->FieldByName("DATA_EMISSAO");
  // Takes the same issue date as ConverteCodBarFEBRABAN, so both answers about a due date rest on
  // the same input.
  return payables::TemVencimentoCodBarFEBRABAN(Codigo, emissao.IsNull() ? 0 : emissao.AsDateTime());
}

// Makes the barcode the source of the four blocks, the joined line, the value and, where it
// carries one, the due date. saidaBloco ends here too, so both ways of typing a bill fill the row
// alike.
void TF_Titulo_Pagar_Detalhe_Modalidade::saidaContaCodBarra(int tab) {
  const ContaDef& c = kContas[tab];
  TQuery& m = row();
  const std::string codigo = Controle(c.campo).Text();
  // An emptied barcode does not clear the columns derived from the previous one.
  if (codigo.empty() || !m.Active()) return;
  TCodBarFEBRABAN d;
  // A refused code aborts here, before anything derived from it is written.
  ConverteCodBarFEBRABAN(codigo, d);
  if (!editando(m)) m.Edit();
  // A barcode without a due date keeps the date typed by the user.
  if (d.DataVencimento > 0) m.FieldByName("DATA_VENCIMENTO_BOLETO").SetAsDateTime(d.DataVencimento);
  const std::string blocos[4] = {d.linhaDigitavelBloco1, d.linhaDigitavelBloco2, d.linhaDigitavelBloco3,
                                 d.linhaDigitavelBloco4};
  for (int k = 0; k < 4; ++k) m.FieldByName(kColunasBloco[k]).SetAsString(blocos[k]);
  m.FieldByName("LINHA_DIGITAVEL_BOLETO").SetAsString(d.Linha());
  m.FieldByName("VALOR").SetAsFloat(d.Valor);
  if (c.aba == 7) m.FieldByName("VALOR_DOCUMENTO").SetAsFloat(d.Valor);
  // Locked when the date came from the barcode, open when the user has to supply it.
  dynamic_cast<TDBDateEdit&>(Controle(c.vencimento)).SetReadOnly(d.DataVencimento > 0);
}

// Checks one block as it is left. Once all four are complete, it builds the barcode and hands over
// to the barcode's exit.
void TF_Titulo_Pagar_Detalhe_Modalidade::saidaBloco(int tab, int bloco) {
  const ContaDef& c = kContas[tab];
  // With barcode entry the blocks are filled from the code and locked, so leaving one needs no
  // check.
  if (dynamic_cast<TRadioGroup&>(Controle(c.leiaute)).ItemIndex() != 1) return;
  auto* este = dynamic_cast<TWinControl*>(&Controle(c.blocos[bloco]));
  const std::string texto = este->Text();
  if (texto.empty()) return;
  auto* primeiro = dynamic_cast<TWinControl*>(&Controle(c.blocos[0]));
  auto* codigo = dynamic_cast<TWinControl*>(&Controle(c.campo));
  // An empty block was let through above, but a partly filled one is refused: 11 characters do not
  // pass.
  if (caracteres(texto) != 12)
    recusa("Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique.",
           TMsgDlgType::mtWarning, este);
  const std::string b1 = primeiro->Text();
  // Block 1 has to come first because its third character decides how the others are checked. The
  // length test also ensures that b1[2] exists.
  if (caracteres(b1) < 12)
    recusa("Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique.",
           TMsgDlgType::mtWarning, c.focoBloco1 ? codigo : este);
  // The rule comes from block 1 even when another block is being left: block 3 is checked with the
  // modulus chosen by the third character of block 1.
  if (!BlocoFEBRABANConfere(texto, ModuloFEBRABAN(b1[2])))
    recusa("Atenção! Dígito Verificardo não confere!", TMsgDlgType::mtError, c.focoBloco1 ? primeiro : este);
  std::string linha;
  for (const char* nome : c.blocos) linha += Controle(nome).Text();
  // Until the four blocks add up to 48 characters the exit stops here, and no barcode is derived
  // yet.
  if (caracteres(linha) != 48) return;
  TQuery& m = row();
  if (!editando(m)) m.Edit();
  const std::string barras = CodBarDaLinhaFEBRABAN(linha);
  // Both the column and, below, the edit's text are set, because saidaContaCodBarra reads the code
  // from the edit and not from the row.
  m.FieldByName("CODIGO_BARRA_BOLETO").SetAsString(barras);
  // the barcode's own exit: the general digit, the blocks, the line, the date and the value from it
  codigo->SetText(barras);
  saidaContaCodBarra(tab);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::SetaLeiauteContasTributos(const std::string& Tipo) {
  TQuery& m = row();
  if (!m.Active() || m.FieldByName("CODIGO_BANCO_MODALIDADE").IsNull()) return;
  const int banco = static_cast<int>(m.FieldByName("CODIGO_BANCO_MODALIDADE").AsFloat());
  // Bank 237 goes to tab 8 without asking for the layout, since its other tab has no entry in
  // kContas. A bank outside the list gives -1, which matches no entry.
  const int aba = banco == 237 ? 8 : banco == 33 ? 7 : banco == 756 ? 9 : banco == 637 ? 10 : banco == 41 ? 11 : -1;
  for (const ContaDef& c : kContas) {
    if (c.aba != aba) continue;
    const bool barras = Tipo == "B";
    // Exactly one side accepts typing: the barcode with "B", the four blocks otherwise. This keeps
    // the user from entering two different codes.
    dynamic_cast<TDBEdit&>(Controle(c.campo)).SetReadOnly(!barras);
    for (const char* b : c.blocos) dynamic_cast<TDBEdit&>(Controle(b)).SetReadOnly(barras);
    // Decided from the stored barcode, so a row that is reopened has its due date locked or open
    // as when the code was typed.
    dynamic_cast<TDBDateEdit&>(Controle(c.vencimento))
        .SetReadOnly(TemVencimentoCodBarFEBRABAN(m.FieldByName("CODIGO_BARRA_BOLETO").AsString()));
    dynamic_cast<TDBEdit&>(Controle(c.valor)).SetReadOnly(true);
  }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::leiauteContasLista(const Aba& a) {
  // The tab is recognised by its address, so the argument must be an element of m_abas and not a
  // copy. Tabs without a bills entry pass through unchanged.
  for (const ContaDef& c : kContas)
    if (&m_abas[std::size_t(c.aba)] == &a)
      SetaLeiauteContasTributos(dynamic_cast<TRadioGroup&>(Controle(c.leiaute)).ItemIndex() == 1 ? "L" : "B");
}

void TF_Titulo_Pagar_Detalhe_Modalidade::limpaCodBarraTitulo(const Aba& a) {
  // Compared by address as well: a copy of a tab would match nothing, and its edit would keep the
  // old code.
  for (const BoletoDef& b : kBoletos)
    if (&m_abas[std::size_t(b.aba)] == &a) Controle(b.campo).SetText("");
  // Without the flag, closing the grid could carry its current value into a row whose defaults are
  // just being set.
  m_gravandoGrade = true;
  Q_Grid->Close();
  m_gravandoGrade = false;
}

// ---- PIX keys ------------------------------------------------------------------------------------------

namespace {

/// A tab's PIX key editors: the key-type group, the key memo, whether a type change empties the key.
struct PixDef {
  // Control names, resolved once in montaPix through Controle.
  const char *tipo, *chave;
  bool esvazia;
};
constexpr PixDef kPix[] = {
    {"cxTipoChave", "memoChave", true},
    {"cxDBRG_tipo_chave_pix", "DBM_chave_pix", false},
    {"ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", false},
    {"ckb_Banrisul_tipo_chave_pix", "edt_Banrisul_chave_pix", false},
};

}  // namespace

void TF_Titulo_Pagar_Detalhe_Modalidade::montaPix() {
  platform::db::TDataSource* fonte = ds();
  // Sofisa's PIX sub-tab
  TTabSheet* sofisa = m_abas[10].sub(Sub::Pix);
  // Adds caption and stored value in pairs, as the group matches them by position. The height
  // follows the number of items: four give 24 + 18 * 4 = 96 pixels.
  auto grupo = [&](TWinControl* p, const char* nome, const char* coluna, const char* caption,
                   std::initializer_list<std::pair<const char*, const char*>> itens, int x, int y, int w) {
    auto* g = core::CriaCampo<TDBRadioGroup>(this, p, nome, fonte, coluna, x, y, w, 24 + 18 * int(itens.size()));
    g->SetCaption(caption);
    for (auto [texto, valor] : itens) {
      g->Items().Add(texto);
      g->Values.push_back(valor);
    }
    return g;
  };
  auto memo = [&](TWinControl* p, const char* nome, const char* coluna, const char* caption, int x, int y) {
    auto* m = core::CriaCampo<TDBMemo>(this, p, nome, fonte, coluna, x, y + 14, 360, 60);
    auto* l = core::CriaControle<TLabel>(this, p, "", x, y, 200, 14);
    l->SetCaption(caption);
    l->FocusControl = m;
    return m;
  };
  // Shared by the four account-type groups below. The list refers to an array that lives as long
  // as this variable, long enough because the groups copy the items at once.
  const std::initializer_list<std::pair<const char*, const char*>> contas = {
      {"Conta Corrente", "01"}, {"Conta Pagamento", "02"}, {"Conta Poupança", "03"}};
  // The order of the items matters beyond the display: the key filter, the length limit and the
  // exit check receive the item's index, not its stored value.
  grupo(sofisa, "ckb_Sofisa_tipo_chave_pix", "TIPO_CHAVE", "Tipo Chave",
        {{"Telefone", "01"}, {"E-mail", "02"}, {"CPF/CNPJ", "03"}, {"Chave Aleatória", "04"}}, 4, 42, 200);
  memo(sofisa, "edt_Sofisa_chave_pix", "CHAVE_PIX", "Chave PIX", 220, 42);
  memo(sofisa, "edt_sofisa_pix_qrcode", "PIX_QRCODE", "PIX QR-Code", 220, 122);
  grupo(sofisa, "rgSofisaTipoContaPix", "TIPO_CONTA", "Tipo de Conta", contas, 4, 140, 200);
  // The stored codes jump from "13" to "16", so they cannot be worked out from the item's
  // position.
  grupo(sofisa, "ckb_sofisa_tipo_do_pagamento", "FINALIDADE_DOC", "Tipo do Serviço / Tipo do Pagamento",
        {{" Crédito em Conta", "01"},
         {"Pagamento de Aluguel/Condomínio", "02"},
         {"Pagamento de Duplicata/Títulos", "03"},
         {"Pagamento de Dividendos", "04"},
         {"Pagamento de Mensalidade Escolar", "05"},
         {"Pagamento de Salários", "06"},
         {"Pagamento a Fornecedores", "07"},
         {"Operações de Câmbios/Fundos/Bolsa de Valores", "08"},
         {"Repasse de Arrecadação/Pagamento de Tributos", "09"},
         {"Transferência Internacional em Real", "10"},
         {"DOC para Poupança", "11"},
         {"DOC para Depósito Judicial", "12"},
         {"Outros", "13"},
         {"Pagamento de bolsa auxílio", "16"},
         {"Remuneração à cooperado", "17"},
         {"Pagamento de honorários", "18"},
         {"Pagamento de prebenda (Remuneração a padres e sacerdotes)", "19"}},
        590, 0, 210);
  // the account types of Itaú, Bradesco CNAB 240 and Banrisul
  grupo(m_abas[6].sub(Sub::Pix), "rgTipoConta", "TIPO_CONTA", "Tipo de Conta", contas, 590, 42, 200);
  grupo(m_abas[8].sub(Sub::Pix), "cxDBRG_tipo_conta", "TIPO_CONTA", "Tipo de Conta", contas, 590, 42, 200);
  // Placed beside the existing key-type group, which must therefore have been built already.
  grupo(ckb_Banrisul_tipo_chave_pix->Parent(), "ckb_Banrisul_tipo_conta_pix", "TIPO_CONTA", "Tipo de Conta", contas,
        430, 160, 200);

  // Runs last because Controle throws on an unknown name, and the third entry's controls are
  // created earlier in this function.
  for (const PixDef& p : kPix) {
    auto* tipo = dynamic_cast<TDBRadioGroup*>(&Controle(p.tipo));
    auto* chave = dynamic_cast<TDBMemo*>(&Controle(p.chave));
    // The limit that applies until a click on the key type sets the one for that type.
    chave->MaxLength = 36;
    chave->OnKeyPress = [tipo, chave](TObject*, char& key) {
      std::string texto = chave->Text();
      const std::string antes = texto;
      // The filter may refuse the key or change both the text so far and the key. Setting the key
      // to zero makes the memo ignore it.
      if (!FiltraTeclaChavePix(tipo->ItemIndex(), texto, key)) {
        key = 0;
        return;
      }
      // The text is replaced only when the filter changed it, as replacing it disturbs the cursor.
      // The cursor then goes to the end, so the key still being processed lands after the new
      // text.
      if (texto != antes) {
        chave->SetText(texto);
        chave->SetSelStart(static_cast<int>(caracteres(texto)));
      }
    };
    const bool esvazia = p.esvazia;
    auto troca = [this, tipo, chave, esvazia](TObject*) {
      chave->MaxLength = static_cast<int>(TamanhoMaximoChavePix(tipo->ItemIndex()));
      // Limited to edit state, so showing a row does not wipe its key.
      if (esvazia && editando(row())) row().FieldByName("CHAVE_PIX").SetAsString("");
    };
    if (p.tipo == std::string("ckb_Banrisul_tipo_chave_pix")) {
      // Banrisul's click also frees the favoured account for a transfer to bank data
      tipo->OnClick = [this, tipo, troca](TObject* s) {
        troca(s);
        // With the key type disabled, not chosen or at index 4, the payment goes by bank data and
        // the account must be open. At index 0 to 3 the key identifies the receiver and the
        // account is locked.
        const bool livre = !tipo->Enabled() || tipo->ItemIndex() < 0 || tipo->ItemIndex() == 4;
        contaFavorecidoLivre(m_abas[11], livre);
      };
    } else {
      tipo->OnClick = troca;
    }
    chave->OnExit = [this, tipo, chave](TObject*) {
      TQuery& m = row();
      const std::string texto = chave->Text();
      // An empty message means the key is accepted. The check runs even when the row is not being
      // edited, and a refusal aborts whatever called the exit.
      if (const std::string erro = VerificaChavePix(tipo->ItemIndex(), texto); !erro.empty())
        recusa(erro, TMsgDlgType::mtError);
      // Comparing first keeps a visit to the memo with an unchanged key from marking the row as
      // modified.
      if (editando(m) && m.FieldByName("CHAVE_PIX").AsString() != MaiusculaChavePix(texto))
        m.FieldByName("CHAVE_PIX").SetAsString(MaiusculaChavePix(texto));
    };
  }
  // The QR codes are kept as typed on every tab: a PIX payload is case-sensitive and carries its own check value.
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBM_chave_pixExit(TObject* Sender) {
  auto* chave = dynamic_cast<TDBMemo*>(&Controle("DBM_chave_pix"));
  // Runs the handler attached in montaPix, so the key check exists once. A refused key aborts the
  // caller as well, which is how a save that calls this is stopped.
  if (chave->OnExit) chave->OnExit(Sender);
}

}  // namespace payables
