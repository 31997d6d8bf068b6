// U_Nota_Entrada_Detalhe_Item_Novo_RegraAutomatica.cpp - the material
// entry, the CFOP edit and the automatic entry-tax rules of the item editor.
//
// Leaving the material code fills the item from the material (only for a
// changed row) and, when the automatic rules apply to the invoice, looks up
// the ICMS, IPI and PIS/COFINS rules and copies them into the rule-driven
// controls (the table below), locking what a rule fixed. A missing rule
// shows the notice and clears every rule-driven field; a failing rule block
// shows its message, clears them and aborts.
//
// A copy "enter and exit" runs the control's own enter and exit handlers
// around the write, as if the user had typed the value, so the tabs'
// handlers (whichever area binds them) recompute what depends on it.
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/U_MsgRegraNaoLocalizada.h"
#include "entry_invoice/items/U_NotaEntradaRotinas.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_RegrasImposto.h"
#include "entry_invoice/items/U_RegraImpostoEntrada.h"
#include "platform/vcl/Dialogs.h"

#include <vector>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TField;
using platform::db::TQuery;

namespace {

using item_editor::Foca;
using item_editor::Numero;
using item_editor::PaisIVA;

/// A rule element compared as a nullable number: null, or text that is not a number, is never > 0.
bool maiorQueZero(const Variant& v) {
  // A null or unreadable element answers false just as zero does, so text "12" passes while "0"
  // and "abc" do not. The copy helpers in entradaMaterial use this to decide whether a rule has
  // fixed a number.
  if (v.IsClear()) return false;
  try {
    return v.AsFloat() > 0;
  } catch (const platform::Exception&) {
    return false;
  }
}

// Situation codes are tested as text because a code such as "00" is a real value that maiorQueZero
// would reject as zero.
bool temTexto(const Variant& v) { return !v.IsClear() && !v.AsString().empty(); }

/// The element as an integer: text converted, 0 when not a number or null.
int comoInteiro(const Variant& v) {
  if (v.IsClear()) return 0;
  try {
    // The cast drops any fraction, so "1" gives 1 and "1.9" also gives 1.
    return static_cast<int>(v.AsFloat());
  } catch (const platform::Exception&) {
    return 0;
  }
}

/// The notice made for one use and freed once, also when showing it fails.
struct AvisoRegra {
  // The global pointer names the notice only while this object lives. The destructor resets it
  // before freeing the form, so nobody can reach a freed notice through it.
  explicit AvisoRegra(TComponent* dono) : aviso(new TF_MsgRegraNaoLocalizada(dono)) { F_MsgRegraNaoLocalizada = aviso; }
  ~AvisoRegra() {
    F_MsgRegraNaoLocalizada = nullptr;
    aviso->Free();
  }
  // Copying is barred because two owners would each free the same form.
  AvisoRegra(const AvisoRegra&) = delete;
  AvisoRegra& operator=(const AvisoRegra&) = delete;
  TF_MsgRegraNaoLocalizada* aviso;
};

}  // namespace

// ---- the rule-driven controls ------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::CorCamposRegraImposto(TColor Cor) {
  // This list is narrower than the one in controlesRegra: the companion buttons and
  // DBLCBFormatoICMSST are enabled and disabled with the rest but keep their colour.
  for (TWinControl* e : std::initializer_list<TWinControl*>{
           DBEdit18, DBEditSitICMS, DBEdit4, DBEdit16, edtIcmsDiferido, DBEdit45, DBEdit37, DBEditAliqST, DBEditRedST,
           DBEditSitIPI, DBEdit5, DBEdit49, DBEdit50, DBEditSitPIS, DBEdit53, DBEdit54, DBEdit55,
           Edt_AliquotaEstadoOrigem})
    e->SetColor(Cor);
  DBText13->SetColor(Cor);
}

namespace {

/// The rule-driven controls with their companion buttons; the ICMS situation's button when laid out.
std::vector<TControl*> controlesRegra(TF_Nota_Entrada_Detalhe_Item_Novo& e) {
  // The button is looked up by name at run time. FindComponent gives null when the layout has
  // none, the cast passes the null on, and the button is then simply left out of the list.
  auto* situacaoICMS = dynamic_cast<TControl*>(e.FindComponent("b_STributaria"));
  std::vector<TControl*> r{e.DBEdit18,      e.b_cfop,          e.DBEditSitICMS, e.DBEdit4,
                           e.DBEdit16,      e.edtIcmsDiferido, e.DBEdit45,      e.DBEditRedST,
                           e.DBEditAliqST,  e.DBLCBFormatoICMSST, e.Edt_AliquotaEstadoOrigem, e.DBEdit37,
                           e.DBEditSitIPI,  e.SpeedButton11,   e.DBEdit5,       e.DBEdit49,
                           e.b_base_credito, e.DBEdit50,       e.b_tipo_credito, e.DBEditSitPIS,
                           e.b_sit_pis_cofins, e.DBEdit53,     e.DBEdit54,      e.DBEdit55};
  if (situacaoICMS) r.push_back(situacaoICMS);
  return r;
}

}  // namespace

// Locks without touching the stored values. decideImpostoAutomatico calls it before any rule is
// copied, so entradaMaterial starts from everything disabled and reopens just the controls for
// which the rule gave no value.
void TF_Nota_Entrada_Detalhe_Item_Novo::BloqueiaCamposRegraImposto() {
  for (TControl* c : controlesRegra(*this)) c->SetEnabled(false);
  // The credit check boxes are locked here and not in controlesRegra, so LimpaCamposRegraImposto
  // clears their columns but leaves their enabled state alone.
  for (TControl* c : std::initializer_list<TControl*>{cbIcms, cbIpi, cbPis, cbCofins, CBICMSST, cbxDifAliquota})
    c->SetEnabled(false);
  CorCamposRegraImposto(clBtnFace);
}

// The columns are cleared only while the row is in an edit state, but the controls are locked and
// greyed in either case. FindField lets a query that lacks one of the columns pass without an
// error.
void TF_Nota_Entrada_Detalhe_Item_Novo::LimpaCamposRegraImposto() {
  if (editando())
    for (const char* c :
         {"CODIGO_NATUREZA_OPERACAO", "DESCRICAO_NATUREZA_OPERACAO", "CODIGO_SITUACAO_TRIBUTARIA",
          "DESCRICAO_SITUACAO_TRIBUTARIA", "ICMS", "REDUCAO_ICMS", "ICMS_DIFERIDO", "DIFERENCIAL_ALIQUOTA",
          "ALIQUOTA_REDUCAO_ICMS_ST", "ALIQUOTA_ICMS_ST", "CREDITA_ICMS", "CREDITA_ICMS_ST",
          "CREDITA_DIFERENCIAL_ALIQUOTA", "FORMATO_ICMS_ST_RETIDO", "ALIQUOTA_ESTADO_ORIGEM", "ALIQUOTA_ICMS_INTERNO",
          "SITUACAO_TRIBUTARIA_IPI", "DESCRICAO_SITUACAO_IPI", "IPI", "CREDITA_IPI", "CODIGO_BASE_CREDITO",
          "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "DESCRICAO_TIPO_CREDITO", "SITUACAO_TRIBUTARIA_PIS",
          "descricao_situacao_pis_cofins", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "CREDITA_PIS",
          "CREDITA_COFINS", "CREDITO_PRESUMIDO_PIS_COFINS"})
      if (TField* x = MainTable->FindField(c)) x->Clear();
  for (TControl* c : controlesRegra(*this)) c->SetEnabled(false);
  CorCamposRegraImposto(clBtnFace);
}

// ---- show and wiring -----------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraLiberacoesImpostos() {
  // These boxes share one click handler, which is told which box it serves by the sender. Calling
  // it directly brings the screen in line with the stored values without a user click.
  for (TDBCheckBox* c : {chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS, chkLiberadoISS}) chkLiberadoICMSClick(c);
  CKLIBERABASEDIFClick(chkLiberaBaseDifal);
}

// The exit handlers are called directly with their own control as sender, so the tax tabs are
// refreshed without moving the focus.
void TF_Nota_Entrada_Detalhe_Item_Novo::mostraImpostos() {
  DBEdit38Exit(DBEditSitIPI);
  DBEdit51Exit(DBEditSitPIS);
  HabilitaAbaDifal();
}

// ---- the mode ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::decideImpostoAutomatico() {
  // Read once per category while the item is shown: every tax exit asks it again.
  const double categoria = h("SEQUENCIAL_CATEGORIA_ENTRADA");
  // The answer is cached by category. A changed category gets its own entry, while a parameter
  // changed in the database is not seen for a category that is already cached.
  auto modo = d->modosAutomaticos.find(categoria);
  if (modo == d->modosAutomaticos.end()) {
    Impl::ModoAutomatico m;
    // A category qualifies only when its DEVOLUCAO is null or 0 and the general switch is on. The
    // switch is not even asked for a category marked otherwise, and the start date is read only
    // for one that qualifies.
    m.automatico = Numero(core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "NVL(DEVOLUCAO, 0)",
                                                "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(categoria))) == 0 &&
                   ImpostoEntradaAutomatico();
    if (m.automatico) m.inicio = InicioImpostoEntradaAutomatico();
    modo = d->modosAutomaticos.emplace(categoria, m).first;
  }
  // The flag and the button are put in the off state first, so each early return below leaves the
  // automatic mode off.
  vImpostoEntradaAutomatico = false;
  btnVisualizaRegrasImpostos->SetVisible(false);
  if (!modo->second.automatico) return;
  const Variant& inicio = modo->second.inicio;
  // A null start date becomes 0, which no entry date from 0 upwards precedes, so the mode then
  // applies without a lower limit.
  vDataImpostoEntradaAutomatico = inicio.IsClear() ? 0 : inicio.AsDateTime();
  TField* data = cabecalho().FindField("DATA_ENTRADA");
  // A missing entry date also counts as 0. It therefore falls before any real start date and keeps
  // the mode off.
  const platform::TDateTime entrada = data && !data->IsNull() ? data->AsDateTime() : 0;
  // Both sides are cut to whole days, so the start day itself counts. With a start of 45000.5 and
  // an entry of 45000.25 the test is 45000 < 45000, which is false, and the rules apply.
  if (platform::Trunc(entrada) < platform::Trunc(vDataImpostoEntradaAutomatico)) return;
  vImpostoEntradaAutomatico = true;
  btnVisualizaRegrasImpostos->SetVisible(true);
  // The lock is set again on each call that finds the mode on, undoing whatever an earlier
  // material had opened.
  BloqueiaCamposRegraImposto();
}

// ---- material entry -----------------------------------------------------------------------------

std::string TF_Nota_Entrada_Detalhe_Item_Novo::BuscaSituacaoMaterial(const std::string& Codigo) {
  // Returns an empty string when the material does not exist, so a caller comparing with "B"
  // treats an unknown code as not blocked. entradaMaterial checks existence beforehand.
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG #1757*/ SITUACAO FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL");
  q->ParamByName("CODIGO_MATERIAL").SetAsString(Codigo);
  q->Open();
  return q->IsEmpty() ? std::string() : q->FieldByName("SITUACAO").AsString();
}

// Runs in three stages: registration data for a changed row, tax rules while editing, then the
// closing steps. Abort raises an exception, so a refused material or a failed rule block skips all
// that follows. A missing rule returns normally but also skips the closing steps.
void TF_Nota_Entrada_Detalhe_Item_Novo::entradaMaterial() {
  const Impl::Acao acao(*d);
  if (!MainTable || !MainTable->Active()) return;
  TQuery& item = *MainTable;
  // fld demands the column and raises an error when it is absent, while poe below skips an absent
  // column. Use fld for columns the editor cannot work without and poe for those a query may leave
  // out.
  auto fld = [&](const char* c) -> TField& { return item.FieldByName(c); };
  auto poe = [&](const char* c, const Variant& v) {
    if (TField* x = item.FindField(c)) x->SetValue(v);
  };
  // The text is kept beside the numeric value so that an empty code can be told apart from 0.
  const std::string codigo = fld("CODIGO_MATERIAL").AsString();
  const Variant material(f("CODIGO_MATERIAL"));

  // The entity of the invoice's supplier, or customer, for the IPI and PIS/COFINS rules.
  auto entidade = [&] {
    auto q = core::NovaQuery();
    // Both joins are optional at first. The condition added below has no outer mark, so it makes
    // the chosen side mandatory while the other side stays optional.
    q->SQL.Add("SELECT /*PRG #1757*/ E.ID_ENTIDADE\n"
               "  FROM TALVO_VEN.ENTIDADE E, TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE C\n"
               " WHERE F.ID_ENTIDADE (+) = E.ID_ENTIDADE\n"
               "   AND C.ID_ENTIDADE (+) = E.ID_ENTIDADE");
    // A non-zero supplier wins, and the customer is used only without one. If no entity matches,
    // the result is 0, and that is what the rule searches receive.
    if (h("CODIGO_FORNECEDOR") != 0) {
      q->SQL.Add("   AND F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
      q->ParamByName("CODIGO_FORNECEDOR").SetValue(Variant(h("CODIGO_FORNECEDOR")));
    } else {
      q->SQL.Add("   AND C.CODIGO_CLIENTE = :CODIGO_CLIENTE");
      q->ParamByName("CODIGO_CLIENTE").SetValue(Variant(h("CODIGO_CLIENTE")));
    }
    q->Open();
    return q->IsEmpty() ? 0 : static_cast<int>(Numero(q->Fields(0).Value()));
  };

  // 1. Registration part, for a changed row.
  if (!codigo.empty() && core::RegistroAlterado(&item)) {
    {
      // Existence is checked before anything is written, so an unknown code aborts with the other
      // columns of the row still as they were.
      auto q = core::NovaQuery();
      q->SQL.Add("SELECT 1 FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = :P_CODIGO_MATERIAL");
      q->ParamByName("P_CODIGO_MATERIAL").SetValue(material);
      q->Open();
      if (q->IsEmpty()) {
        MessageDlg("Código Informado não é um material cadastrado!", TMsgDlgType::mtError, mbOK);
        Foca(DBEdit1);
        platform::Abort();
      }
    }
    // A blocked material only draws a warning; the fill goes on afterwards.
    if (BuscaSituacaoMaterial(codigo) == "B")
      MessageDlg("Código informado pertence a um material Bloqueado, verifique!", TMsgDlgType::mtInformation, mbOK);
    // 3. Material data.
    auto q = core::NovaQuery();
    // One row comes back per material. The outer join keeps a material without a fiscal
    // classification, and MIN reduces several matching descriptions to one, since a scalar
    // subquery may not return more than one row.
    q->SQL.Add(
        "SELECT /*PRG #1757*/ M.NOME, M.CODIGO_UNIDADE_MEDIDA, M.DESTACA_IPI_BASE_CALCULO_ICMS,\n"
        "       M.ID_CLASSIFICACAO_FISCAL, TALVO.SO_NUMERO(CF.CODIGO_NCM) NCM, CF.CODIGO_NCM,\n"
        "       CASE WHEN EXISTS (SELECT 1 FROM TALVO_VEN.PRODUTO P, TALVO_VEN.COMPOSICAO C\n"
        "                          WHERE P.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
        "                            AND C.CODIGO_PRODUTO = P.CODIGO_PRODUTO) THEN 1 ELSE 0 END POSSUI_COMPOSICAO,\n"
        "       (SELECT MIN(P.DESCRICAO_EXPORTACAO)\n"
        "          FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI,\n"
        "               TALVO_VEN.PRODUTO P, TALVO_VEN.CONTAINER_PEDIDO CP\n"
        "         WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
        "           AND BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV\n"
        "           AND P.CODIGO_PRODUTO = BI.CODIGO_PRODUTO AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
        "           AND CP.NUMERO_PEDIDO = B.NUMERO_PEDIDO AND CP.CODIGO_PRODUTO = P.CODIGO_PRODUTO) DESC_EXPORTACAO,\n"
        "       (SELECT MIN(P.DESCRICAO_FATURAMENTO)\n"
        "          FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI,\n"
        "               TALVO_VEN.PRODUTO P\n"
        "         WHERE B.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
        "           AND BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV\n"
        "           AND P.CODIGO_PRODUTO = BI.CODIGO_PRODUTO\n"
        "           AND P.CODIGO_MATERIAL = M.CODIGO_MATERIAL) DESCRICAO_FATURAMENTO\n"
        "  FROM TALVO_MAT.MATERIAL M, TALVO_FIS.CLASSIFICACAO_FISCAL CF\n"
        " WHERE CF.ID_CLASSIFICACAO_FISCAL (+) = M.ID_CLASSIFICACAO_FISCAL\n"
        "   AND M.CODIGO_MATERIAL = :CODIGO_MATERIAL");
    q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(Variant(h("SEQUENCIAL_NOTA_ENTRADA")));
    q->ParamByName("CODIGO_MATERIAL").SetValue(material);
    q->Open();
    if (!q->IsEmpty()) {
      auto col = [&](const char* c) { return q->FieldByName(c).Value(); };
      // The record editor's occurrence reports are read where they stand: its row does not move.
      const bool comBoletim = Nota.Q_BO && Nota.Q_BO->Active() && !Nota.Q_BO->IsEmpty() &&
                              Numero(Nota.Q_BO->FieldByName("ID_BOLETIM_OCORRENCIA_DEV").Value()) > 0;
      const std::string exportacao = q->FieldByName("DESC_EXPORTACAO").AsString();
      const std::string faturamento = q->FieldByName("DESCRICAO_FATURAMENTO").AsString();
      // The name is chosen in order: export description, billing description, registered name.
      // With a report open, an empty export text and a billing text "X", the item is named "X";
      // with no report open, the registered name is used even if both texts exist.
      poe("NOME_MATERIAL", comBoletim && !exportacao.empty()    ? Variant(exportacao)
                           : comBoletim && !faturamento.empty() ? Variant(faturamento)
                                                                : col("NOME"));
      poe("UNIDADE_ENTRADA", col("CODIGO_UNIDADE_MEDIDA"));
      poe("DESC_UNIDADE_ENTRADA", core::BuscaValorCampo("TALVO_MAT.UNIDADE_MEDIDA", "DESCRICAO", "CODIGO_UNIDADE_MEDIDA",
                                                        "", col("CODIGO_UNIDADE_MEDIDA")));
      for (const char* c : {"DESTACA_IPI_BASE_CALCULO_ICMS", "CODIGO_NCM", "NCM", "POSSUI_COMPOSICAO",
                            "ID_CLASSIFICACAO_FISCAL"})
        poe(c, col(c));
      // Only the display changes, not the stored number. A box quantity of 1234.56 keeps its two
      // decimals for a material with a composition and appears rounded as 1235, with a thousands
      // separator, for the others.
      if (TField* caixas = item.FindField("QUANTIDADE_CAIXA"))
        caixas->DisplayFormat = Numero(col("POSSUI_COMPOSICAO")) != 0 ? ",0.00" : ",0";
    }
    // 4. The IVA parameters of the material.
    if (PaisIVA()) {
      auto iva = core::NovaQuery();
      // The five IS NOT NULL tests make a partly filled set of parameters count as none, so the
      // item never receives half of them.
      iva->SQL.Add("SELECT /*PRG #1757*/ IVA_CODIGO_CFOP, IVA_RUBRO, IVA_INCISO, IVA_CAIXA, IVA_ALIQUOTA\n"
                   "  FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL\n"
                   "   AND IVA_CODIGO_CFOP IS NOT NULL AND IVA_RUBRO IS NOT NULL AND IVA_INCISO IS NOT NULL\n"
                   "   AND IVA_CAIXA IS NOT NULL AND IVA_ALIQUOTA IS NOT NULL");
      iva->ParamByName("CODIGO_MATERIAL").SetValue(material);
      iva->Open();
      if (!iva->IsEmpty()) {
        poe("CODIGO_NATUREZA_OPERACAO", iva->FieldByName("IVA_CODIGO_CFOP").Value());
        poe("CODIGO_SITUACAO_TRIBUTARIA", iva->FieldByName("IVA_RUBRO").Value());
        poe("IVA_INCISO", iva->FieldByName("IVA_INCISO").Value());
        poe("IVA_CAIXA", iva->FieldByName("IVA_CAIXA").Value());
        poe("ICMS", iva->FieldByName("IVA_ALIQUOTA").Value());
        // The fields must be written before these handlers are called, because DBEdit18Exit reads
        // the CFOP back from the row to check it and fill its description.
        DBEdit18Exit(DBEdit18);
        DBEditRubroExit(DBEditRubro);
        // Values taken from the material are locked, along with the base and tax amount shown
        // beside them.
        for (TControl* c : std::initializer_list<TControl*>{DBEdit18, b_cfop, DBEditRubro, B_Rubro, DBEditInciso,
                                                            DBEditCasilla, DBEditBaseIVA, DBEditAliquotaIVA,
                                                            DBEditImpostoIVA})
          c->SetEnabled(false);
      } else {
        // Here the user is told and the focus goes back to the material, but nothing aborts: the
        // unit, warehouse and later steps still run.
        MessageDlg("ATENÇÃO! \r\nO Produto informado " + codigo + " - " + fld("nome_material").AsString() +
                       "\r\n não possui Parametros IVA cadastrado para o mesmo! Por favor, verifique!",
                   TMsgDlgType::mtError, mbOK);
        Foca(DBEdit1);
      }
    }
    // 5. The purchase unit: any failure leaves the unit as it is.
    try {
      // The list must be reopened for this invoice and material before its first row is read. A
      // unit already on the item is kept, as only a null one is filled.
      item_editor::Reabre(*F_UNIDADE_COMPRA,
                          {{"SEQUENCIAL_NOTA_ENTRADA", Variant(static_cast<int>(h("SEQUENCIAL_NOTA_ENTRADA")))},
                           {"CODIGO_MATERIAL", Variant(static_cast<int>(f("CODIGO_MATERIAL")))}});
      if (fld("CODIGO_UNIDADE_MEDIDA").IsNull()) fld("CODIGO_UNIDADE_MEDIDA").SetValue(F_UNIDADE_COMPRA->Fields(0).Value());
    } catch (const platform::Exception&) {
    }
    // 6.
    item_editor::Reabre(*Q_Unidade, {{"MATERIAL", Variant(static_cast<int>(f("CODIGO_MATERIAL")))}});
    // 7. Default warehouse of a new item.
    if (inserindo() && f("CODIGO_MATERIAL") != 0) {
      auto a = core::NovaQuery();
      // Finds the material's own warehouse only if it belongs to the invoice's company. A material
      // with no warehouse cannot satisfy the join, so it goes to the fallback search below, just
      // like one whose warehouse is another company's.
      a->SQL.Add("SELECT /*PRG #1757*/ NVL(M.CODIGO_ALMOXARIFADO, -1) CODIGO_ALMOXARIFADO\n"
                 "  FROM TALVO_MAT.MATERIAL M, TALVO_MAT.V_ALMOXARIFADO A\n"
                 " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL\n"
                 "   AND A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO\n"
                 "   AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA");
      a->ParamByName("CODIGO_MATERIAL").SetValue(material);
      a->ParamByName("CODIGO_EMPRESA").SetValue(Variant(h("CODIGO_EMPRESA")));
      a->Open();
      if (!a->IsEmpty()) {
        const double proprio = Numero(a->Fields(0).Value());
        if (proprio != -1) {
          fld("CODIGO_ALMOXARIFADO").SetValue(Variant(proprio));
          // The exit handler runs after the write, as it would if the user had typed the
          // warehouse.
          DBEdit11Exit(DBEdit11);
        }
      } else {
        auto e = core::NovaQuery();
        // The fallback takes the lowest warehouse code among active stock records whose warehouse
        // belongs to this company or to none. If there is none, it settles for the warehouse
        // registered on the material, whatever its company.
        e->SQL.Add("SELECT /*PRG #1757*/ NVL((SELECT MIN(E.CODIGO_ALMOXARIFADO)\n"
                   "                           FROM TALVO_MAT.ESTOQUE E, TALVO_MAT.V_ALMOXARIFADO A\n"
                   "                          WHERE E.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
                   "                            AND E.ATIVO = '1'\n"
                   "                            AND A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO\n"
                   "                            AND NVL(A.CODIGO_EMPRESA, :CODIGO_EMPRESA) = :CODIGO_EMPRESA),\n"
                   "           M.CODIGO_ALMOXARIFADO) CODIGO_ALMOXARIFADO\n"
                   "  FROM TALVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL");
        e->ParamByName("CODIGO_MATERIAL").SetValue(material);
        e->ParamByName("CODIGO_EMPRESA").SetValue(Variant(h("CODIGO_EMPRESA")));
        e->Open();
        // No row and a null column are treated alike: a new item may not continue without a
        // warehouse, so both lead to the message and the abort.
        const Variant almoxarifado = e->IsEmpty() ? Variant::Null() : e->Fields(0).Value();
        if (almoxarifado.IsClear()) {
          MessageDlg("Este material não possui almoxarifado !", TMsgDlgType::mtError, mbOK);
          Foca(DBEdit1);
          platform::Abort();
        }
        fld("CODIGO_ALMOXARIFADO").SetValue(almoxarifado);
        DBEdit11Exit(DBEdit11);
      }
    }
    // 8. Automatic cost discount of a new item.
    if (inserindo()) {
      auto p = core::NovaQuery();
      // MAX answers whether at least one product of this material, in the material's own unit, has
      // the substitution flag set; with no such product the outer NVL gives 0.
      p->SQL.Add("SELECT /*PRG #1757*/ NVL((SELECT MAX(NVL(P.SUBSTITUICAO_PIS_COFINS, 0)) FROM TALVO_VEN.PRODUTO P\n"
                 "                          WHERE P.CODIGO_MATERIAL = M.CODIGO_MATERIAL\n"
                 "                            AND P.CODIGO_UNIDADE_MEDIDA = M.CODIGO_UNIDADE_MEDIDA), 0)\n"
                 "         SUBSTITUICAO_PIS_COFINS,\n"
                 "       NVL(PM.DESCONTO_AUTOMATICO_CUSTO, 0) DESCONTO_AUTOMATICO_CUSTO,\n"
                 "       NVL(PM.PERCENTUAL_DESCONTO_CUSTO, 0) PERCENTUAL_DESCONTO_CUSTO\n"
                 "  FROM TALVO_MAT.MATERIAL M, TALVO_MAT.PARAMETRO_MATERIAIS PM\n"
                 " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL\n"
                 "   AND PM.CODIGO_EMPRESA = :CODIGO_EMPRESA");
      p->ParamByName("CODIGO_MATERIAL").SetValue(material);
      p->ParamByName("CODIGO_EMPRESA").SetValue(Variant(h("CODIGO_EMPRESA")));
      p->Open();
      // The discount is touched only when the company's parameter is 1. With a percentage of 5, a
      // material with the substitution flag gets 0 and another gets 5. In the other cases the
      // column keeps what it had.
      if (!p->IsEmpty() && Numero(p->FieldByName("DESCONTO_AUTOMATICO_CUSTO").Value()) == 1)
        poe("percentual_desconto", Numero(p->FieldByName("SUBSTITUICAO_PIS_COFINS").Value()) != 0
                                       ? Variant(0)
                                       : p->FieldByName("PERCENTUAL_DESCONTO_CUSTO").Value());
    }
    // 9. Lots and direct application.
    if (editando() && h("TRANSFERENCIA") == 0) {
      // Transfers skip this step, so their lot tab and direct application stay as they are.
      auto l = core::NovaQuery();
      l->SQL.Add("SELECT /*PRG #1757*/ UTILIZA_LOTE_VALIDADE, TIPO_MATERIAL, APLICACAO_DIRETA\n"
                 "  FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL");
      l->ParamByName("CODIGO_MATERIAL").SetValue(material);
      l->Open();
      if (!l->IsEmpty()) {
        const std::string lote = l->FieldByName("UTILIZA_LOTE_VALIDADE").AsString();
        TabLoteValidade->SetTabVisible(lote == "S");
        poe("UTILIZA_LOTE_VALIDADE", Variant(lote));
        // Type "S" switches direct application on, but other types do not switch it off. The next
        // line reads the column again, so it must come after this write to see the new value.
        if (l->FieldByName("TIPO_MATERIAL").AsString() == "S") poe("APLICACAO_DIRETA", Variant(1));
        cbTipoAplicacao->SetEnabled(f("APLICACAO_DIRETA") != 1);
      }
    }
  }

  // 2. Rule part.
  if (editando() && !DBEdit1->Text().empty()) {
    // Unlike the registration stage, this one does not ask whether the row changed, so leaving an
    // unaltered code while editing applies the rules again.
    decideImpostoAutomatico();
    if (vImpostoEntradaAutomatico) {
      const int categoria = static_cast<int>(h("SEQUENCIAL_CATEGORIA_ENTRADA"));
      const int classificacao = static_cast<int>(f("ID_CLASSIFICACAO_FISCAL"));
      TField* dataEntrada = cabecalho().FindField("DATA_ENTRADA");
      const platform::TDateTime data = dataEntrada && !dataEntrada->IsNull() ? dataEntrada->AsDateTime() : 0;
      // Missing rules are collected instead of stopping at the first, so a single notice can
      // report all three taxes.
      bool faltaICMS = false, faltaIPI = false, faltaPisCofins = false;
      // The three blocks share this one vector. Each search replaces it, so an index constant is
      // valid only inside the block of its own tax.
      TRetornaRegra regra;
      // An index past the end reads as null, so a short or empty rule behaves like one without
      // values.
      auto elemento = [&](int i) { return i < static_cast<int>(regra.size()) ? regra[std::size_t(i)] : Variant::Null(); };
      // Enables or disables a control and its companion.
      auto abre = [](TControl* c, TControl* companheiro, bool on) {
        c->SetEnabled(on);
        if (companheiro) companheiro->SetEnabled(on);
      };
      // Code, rate and situation elements: written (enter and exit, or exit only) and locked,
      // else opened for the user.
      auto copia = [&](TWinControl* c, TControl* companheiro, const char* coluna, int i, bool texto, bool entrada) {
        // An element of "18" for the ICMS rate is written and locks the control. An element of 0
        // or null writes nothing: the control is opened and the column keeps its former value for
        // the user to edit.
        const Variant v = elemento(i);
        if (!(texto ? temTexto(v) : maiorQueZero(v))) {
          abre(c, companheiro, true);
          return;
        }
        // The control is enabled while its handlers run and locked as the last step, so a handler
        // that changes the enabled state cannot leave a rule's value open.
        abre(c, companheiro, true);
        // Enter has to run before the write because it may record the old value: DBEdit18Enter
        // stores the CFOP that DBEdit18Exit later compares with the new one.
        if (entrada && c->OnEnter) c->OnEnter(c);
        fld(coluna).SetValue(v);
        if (c->OnExit) c->OnExit(c);
        abre(c, companheiro, false);
      };
      // Value only: written and locked when above 0; else opened, or left as it is.
      auto valor = [&](TWinControl* c, const char* coluna, int i, bool abreSemValor) {
        // No handler runs here, so nothing that depends on the column is recomputed by this write.
        // With abreSemValor false, a control without a rule value keeps the lock set by
        // BloqueiaCamposRegraImposto.
        const Variant v = elemento(i);
        if (maiorQueZero(v)) {
          fld(coluna).SetValue(v);
          c->SetEnabled(false);
        } else if (abreSemValor) {
          c->SetEnabled(true);
        }
      };
      auto credito = [&](TDBCheckBox* caixa, const char* coluna, int i) {
        const Variant v = elemento(i);
        // The flag is written even when it is 0 or null, so a credit left by an earlier rule is
        // replaced. Only a positive one triggers the recalculation; the box is already locked by
        // BloqueiaCamposRegraImposto in both cases.
        fld(coluna).SetValue(Variant(comoInteiro(v)));
        if (maiorQueZero(v)) {
          Valor_Unitario(caixa);
          caixa->SetEnabled(false);
        }
      };
      // Wraps the search and copy of one tax. The abort at the end leaves entradaMaterial, so
      // after a failure the taxes that follow are not tried, and fields copied from an earlier tax
      // are cleared too.
      auto bloco = [&](const char* mensagem, bool focaMaterial, const std::function<void()>& aplica) {
        try {
          aplica();
        } catch (const platform::Exception& e) {
          // A silent abort was explained where it was raised (the CFOP's exit): its "Operation aborted" is
          // no reason to show.
          const std::string porque = dynamic_cast<const platform::EAbort*>(&e) ? std::string() : e.Message();
          MessageDlg(std::string(mensagem) + "\r\n" + porque, TMsgDlgType::mtError, mbOK);
          LimpaCamposRegraImposto();
          if (focaMaterial) Foca(DBEdit1);
          platform::Abort();
        }
      };
      TControl* situacaoICMS = dynamic_cast<TControl*>(FindComponent("b_STributaria"));
      bloco("Ocorreu um erro ao buscar as Regras de Impostos de ICMS para entrada desse produto: ", true, [&] {
        regra = BuscaRegraImpostoICMS(categoria, hs("UF_CLIENTE_FORNECEDOR"), hs("UF_EMPRESA"),
                                      static_cast<int>(h("NATUREZA_ESTABELECIMENTO")),
                                      static_cast<int>(h("ENQUADRAMENTO")), classificacao, data);
        // Finding no rule is not an error: the block just raises its flag and returns, and the
        // other taxes are still searched.
        if (!maiorQueZero(elemento(kIcmsId))) {
          faltaICMS = true;
          return;
        }
        // The rule's id is kept on the item so that btnVisualizaRegrasImpostosClick can show which
        // rule was applied.
        fld("ID_PARAMETRO_IMP_ENT_ICMS").SetValue(elemento(kIcmsId));
        // The CFOP comes first because DBEdit18Exit fills the credit base and type from the CFOP.
        // The PIS/COFINS block runs later and can put the rule's own codes over them; in the
        // reverse order a changed CFOP would overwrite the rule.
        copia(DBEdit18, b_cfop, "CODIGO_NATUREZA_OPERACAO", kIcmsCFOP, false, true);
        copia(DBEditSitICMS, situacaoICMS, "CODIGO_SITUACAO_TRIBUTARIA", kIcmsCST, true, true);
        copia(DBEdit4, nullptr, "ICMS", kIcmsAliquota, false, true);
        copia(DBEdit16, nullptr, "REDUCAO_ICMS", kIcmsReducao, false, true);
        copia(edtIcmsDiferido, nullptr, "ICMS_DIFERIDO", kIcmsDiferimento, false, false);
        // Unlike the copies above, a missing differential does not open the control, which stays
        // locked.
        if (maiorQueZero(elemento(kIcmsDiferencial))) {
          fld("DIFERENCIAL_ALIQUOTA").SetValue(elemento(kIcmsDiferencial));
          if (DBEdit45->OnExit) DBEdit45->OnExit(DBEdit45);
          DBEdit45->SetEnabled(false);
        }
        valor(DBEditRedST, "ALIQUOTA_REDUCAO_ICMS_ST", kIcmsSTReducao, true);
        // The ST rate is the rule's internal ST rate, not its MVA margin.
        valor(DBEditAliqST, "ALIQUOTA_ICMS_ST", kIcmsSTInterno, true);
        credito(cbIcms, "CREDITA_ICMS", kIcmsCreditaICMS);
        credito(CBICMSST, "CREDITA_ICMS_ST", kIcmsCreditaST);
        credito(cbxDifAliquota, "CREDITA_DIFERENCIAL_ALIQUOTA", kIcmsCreditaDiferencial);
        // Written even when null, so that a format from a previous rule does not survive. The
        // close-up handler and the explicit lock follow only when there is a text.
        fld("FORMATO_ICMS_ST_RETIDO").SetValue(elemento(kIcmsFormatoSTRetido));
        if (temTexto(elemento(kIcmsFormatoSTRetido))) {
          DBLCBFormatoICMSSTCloseUp(DBLCBFormatoICMSST);
          DBLCBFormatoICMSST->SetEnabled(false);
        }
        // The last argument is false, so without a value the origin rate and the internal rate
        // stay locked instead of being offered to the user.
        valor(Edt_AliquotaEstadoOrigem, "ALIQUOTA_ESTADO_ORIGEM", kIcmsAliquotaOrigem, false);
        valor(DBEdit37, "ALIQUOTA_ICMS_INTERNO", kIcmsAliquotaInterno, false);
      });
      // Looked up once, since both the IPI and the PIS/COFINS searches need it.
      const int idEntidade = entidade();
      bloco("Ocorreu um erro ao buscar as Regras de impostos de IPI para entrada desse produto: ", false, [&] {
        regra = BuscaRegraImpostoIPI(categoria, classificacao, idEntidade, data);
        if (!maiorQueZero(elemento(kIpiId))) {
          faltaIPI = true;
          return;
        }
        fld("ID_PARAMETRO_IMP_ENT_IPI").SetValue(elemento(kIpiId));
        copia(DBEditSitIPI, SpeedButton11, "SITUACAO_TRIBUTARIA_IPI", kIpiCST, true, true);
        copia(DBEdit5, nullptr, "IPI", kIpiAliquota, false, true);
        credito(cbIpi, "CREDITA_IPI", kIpiCreditaIPI);
      });
      bloco("Ocorreu um erro ao buscar as Regras de impostos de PIS/COFINS para entrada desse produto: ", true, [&] {
        regra = BuscaRegraImpostoPisCofins(categoria, classificacao, static_cast<int>(h("ENQUADRAMENTO")), idEntidade,
                                           data);
        if (!maiorQueZero(elemento(kPisId))) {
          faltaPisCofins = true;
          return;
        }
        fld("ID_PARAMETRO_IMP_ENT_PISCOFINS").SetValue(elemento(kPisId));
        // The credit base and type run only their exit handler, whereas the situation and the two
        // rates below also run enter.
        copia(DBEdit49, b_base_credito, "CODIGO_BASE_CREDITO", kPisBaseCredito, false, false);
        copia(DBEdit50, b_tipo_credito, "CODIGO_TIPO_CREDITO", kPisTipoCredito, false, false);
        copia(DBEditSitPIS, b_sit_pis_cofins, "SITUACAO_TRIBUTARIA_PIS", kPisCST, true, true);
        copia(DBEdit53, nullptr, "ALIQUOTA_PERCENTUAL_PIS", kPisAliquotaPIS, false, true);
        copia(DBEdit54, nullptr, "ALIQUOTA_PERCENTUAL_COFINS", kPisAliquotaCOFINS, false, true);
        credito(cbPis, "CREDITA_PIS", kPisCreditaPIS);
        credito(cbCofins, "CREDITA_COFINS", kPisCreditaCOFINS);
      });
      // One missing rule is enough to undo all: if ICMS and IPI were found and PIS/COFINS was not,
      // the ICMS and IPI values just copied are cleared as well.
      if (faltaICMS || faltaIPI || faltaPisCofins) {
        {
          platform::db::TDataSource nota(&cabecalho());  // outlives the notice that shows it
          AvisoRegra aviso(this);
          aviso.aviso->DS_Item = d->ligado;
          aviso.aviso->DS_Nota = &nota;
          aviso.aviso->ChamaTela(faltaICMS, faltaIPI, faltaPisCofins);
        }
        // The inner scope has ended, so the notice and its data source are gone before the fields
        // it displayed are cleared.
        LimpaCamposRegraImposto();
        Foca(DBEdit1);
        return;
      }
    }
  }

  // 3. Closing steps.
  VerificaAplicacaoDireta();
  AjustaForm();
  // Only a new item moves on to this page, and only if it is visible, because a hidden tab cannot
  // be the active one.
  if (inserindo() && TabSheet2->TabVisible()) PageControl1->SetActivePage(TabSheet2);
  // The reference price is taken after the fills and rule handlers have run, so later comparisons
  // start from the value they left.
  ValorUnitarioAntigo = f("VALOR_UNITARIO");
  RecalculaDiferencialAliquota();
  MarcaDifAliquota();
}

// ---- CFOP ---------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit18Enter(TObject*) {
  // Kept as text, with null read as empty, so that a first CFOP counts as a change in
  // DBEdit18Exit.
  Cfop_Old = MainTable ? MainTable->FieldByName("CODIGO_NATUREZA_OPERACAO").AsString() : std::string();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::b_cfopClick(TObject*) {
  Foca(DBEdit18);
  std::string sql =
      "SELECT /*PRG #1757*/ NOME \"Descrição\", CODIGO_NATUREZA_OPERACAO \"Código\"\n"
      "  FROM TALVO_MAT.NATUREZA_OPERACAO\n"
      " WHERE OPERACAO = 'E'\n";
  // The list offers the kinds that DBEdit18Exit accepts. A supplier in the company's own state
  // gives DE, one marked "EX" gives EI and any other state gives FE; a freight invoice lists every
  // entry CFOP.
  const std::string ufFornecedor = hs("UF_CLIENTE_FORNECEDOR");
  if (h("eh_frete") != 1) {
    if (ufFornecedor == hs("UF_EMPRESA")) sql += "   AND TIPO_NATUREZA = 'DE'\n";
    else if (ufFornecedor == "EX") sql += "   AND TIPO_NATUREZA = 'EI'\n";
    else sql += "   AND TIPO_NATUREZA = 'FE'\n";
  }
  sql += " ORDER BY NOME";
  const Variant codigo = core::F_PesquisaGlobal2->Open(sql, 2, 1, 1, core::pgStyle::pgWordSearch);
  // A search closed without a choice, or a row that is not being edited, leaves the CFOP
  // untouched.
  if (codigo.IsClear() || !editando()) return;
  MainTable->FieldByName("CODIGO_NATUREZA_OPERACAO").SetValue(codigo);
  // Writing the field from code does not fire the control's exit, so the checks and descriptions
  // are run by hand.
  DBEdit18Exit(b_cfop);
}

// Checks the CFOP in the row and fills what hangs on it: the credit base and type, except under
// IVA, and the description. A refusal raises an abort, which callers must expect; in
// entradaMaterial it reaches bloco and ends the rule stage.
void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit18Exit(TObject*) {
  if (!MainTable || !MainTable->Active()) return;
  TQuery& item = *MainTable;
  // The destructor updates the tab on every way out from here, including the aborts below.
  // HabilitaAbaDifal must therefore not let an exception escape: one leaving a destructor ends the
  // program.
  struct AbaDifal {
    TF_Nota_Entrada_Detalhe_Item_Novo* editor;
    ~AbaDifal() { editor->HabilitaAbaDifal(); }
  } abaDifal{this};
  TField& cfop = item.FieldByName("CODIGO_NATUREZA_OPERACAO");
  CFOP_new = cfop.AsString();
  // The control's text decides, not the column, so erasing the text also clears the stored code.
  // The abort is silent.
  if (DBEdit18->Text().empty()) {
    cfop.Clear();
    platform::Abort();
  }
  // This never returns, because Abort raises an exception; the code after each call relies on
  // that. An empty text means no message is shown here.
  auto recusa = [&](const std::string& mensagem) {
    if (!mensagem.empty()) MessageDlg(mensagem, TMsgDlgType::mtError, mbOK);
    Foca(DBEdit18);
    platform::Abort();
  };
  const bool iva = PaisIVA();
  if (!iva) {
    if (!ValidaCFOPEntrada(cfop.AsFloat())) recusa("");
    auto q = core::NovaQuery();
    // Selecting from DUAL with outer joins gives one row even for a CFOP with no credit setup, so
    // the null tests below do the real check. When a CFOP has several codes, MIN takes the lowest.
    q->SQL.Add("SELECT /*PRG# 6775*/ X.CODIGO_BASE_CREDITO, B.DESCRICAO DESCRICAO_BASE_CREDITO,\n"
               "       X.CODIGO_TIPO_CREDITO, T.DESCRICAO DESCRICAO_TIPO_CREDITO\n"
               "  FROM (SELECT (SELECT MIN(BC.CODIGO_BASE_CREDITO) FROM TALVO_FIS.BASE_CREDITO_CFOP BC\n"
               "                 WHERE BC.CODIGO_NATUREZA_OPERACAO = :CFOP) CODIGO_BASE_CREDITO,\n"
               "               (SELECT MIN(TC.CODIGO_TIPO_CREDITO) FROM TALVO_FIS.TIPO_CREDITO_CFOP TC\n"
               "                 WHERE TC.CODIGO_NATUREZA_OPERACAO = :CFOP) CODIGO_TIPO_CREDITO\n"
               "          FROM DUAL) X, TALVO_FIS.BASE_CREDITO_PIS_COFINS B, TALVO_FIS.TIPO_CREDITO_PIS_COFINS T\n"
               " WHERE B.CODIGO_CREDITO (+) = X.CODIGO_BASE_CREDITO\n"
               "   AND T.CODIGO_CREDITO (+) = X.CODIGO_TIPO_CREDITO");
    q->ParamByName("CFOP").SetValue(cfop.Value());
    q->Open();
    if (q->IsEmpty() || q->FieldByName("CODIGO_BASE_CREDITO").IsNull() ||
        q->FieldByName("CODIGO_TIPO_CREDITO").IsNull()) {
      // The codes are removed before the refusal so the item does not keep the credit base and
      // type of the previous CFOP.
      for (const char* c : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO",
                            "DESCRICAO_TIPO_CREDITO"})
        if (TField* x = item.FindField(c)) x->Clear();
      recusa("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza de Operação, "
             "para o CFOP " +
             cfop.AsString() + "! Por favor, verifique!");
    }
    if (!editando()) item.Edit();
    // A changed CFOP replaces both codes with its defaults. An unchanged one fills only a null, so
    // leaving the field again keeps a base or type that the user or a rule has set.
    const bool mudou = Cfop_Old != CFOP_new;
    if (mudou || item.FieldByName("CODIGO_BASE_CREDITO").IsNull()) {
      item.FieldByName("CODIGO_BASE_CREDITO").SetValue(q->FieldByName("CODIGO_BASE_CREDITO").Value());
      item.FieldByName("DESCRICAO_BASE_CREDITO").SetValue(q->FieldByName("DESCRICAO_BASE_CREDITO").Value());
    }
    if (mudou || item.FieldByName("CODIGO_TIPO_CREDITO").IsNull()) {
      item.FieldByName("CODIGO_TIPO_CREDITO").SetValue(q->FieldByName("CODIGO_TIPO_CREDITO").Value());
      item.FieldByName("DESCRICAO_TIPO_CREDITO").SetValue(q->FieldByName("DESCRICAO_TIPO_CREDITO").Value());
    }
  }
  // This part also runs under IVA, where only the existence of the code is checked and the tests
  // by state are skipped.
  if (!cfop.IsNull()) {
    auto q = core::NovaQuery();
    q->SQL.Add("SELECT /*PRG #1757*/ TIPO_NATUREZA, NOME FROM TALVO_MAT.NATUREZA_OPERACAO\n"
               " WHERE CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO");
    q->ParamByName("CODIGO_NATUREZA_OPERACAO").SetValue(cfop.Value());
    q->Open();
    if (q->IsEmpty()) recusa("CFOP inexistente !");
    // Freight invoices skip the state checks and also the filling of the description.
    if (h("eh_frete") == 0) {
      const std::string tipo = q->FieldByName("TIPO_NATUREZA").AsString();
      const std::string ufEmpresa = hs("UF_EMPRESA"), ufFornecedor = hs("UF_CLIENTE_FORNECEDOR");
      if (!iva) {
        // With the company in SP, a supplier in SP needs DE, one in RJ needs FE and one marked
        // "EX" needs EI. The last test excludes "EX" so that a foreign supplier is not also asked
        // for FE.
        if (ufEmpresa == ufFornecedor && tipo != "DE")
          recusa("Não pode utilizar este CFOP, pois não é de Dentro do Estado!");
        if (ufFornecedor == "EX" && tipo != "EI")
          recusa("Não pode utilizar esta CFOP, pois não é Exportação/Importação !");
        if (ufEmpresa != ufFornecedor && tipo != "FE" && ufFornecedor != "EX")
          recusa("Não pode utilizar este CFOP, pois não é Fora do Estado!");
      }
      if (!editando()) item.Edit();
      item.FieldByName("DESCRICAO_NATUREZA_OPERACAO").SetValue(q->FieldByName("NOME").Value());
    }
  }
  // Reached only by a CFOP that passed the checks, so values are not recalculated for a refused
  // one.
  Valor_Unitario(DBEdit18);
}

// ---- PIS/COFINS credit rates ------------------------------------------------------------------

double TF_Nota_Entrada_Detalhe_Item_Novo::BuscaAliquotaObservacaoImposto(double Empresa, double CFOP, double Imposto) {
  auto q = core::NovaQuery();
  // The ordering puts the company's own rate (0) ahead of the general one (1), and only the first
  // row is read. A general rate therefore serves only companies without their own.
  q->SQL.Add("SELECT /*PRG #1757*/ Aliquota FROM TALVO_MAT.OBSERVACAO_IMPOSTO\n"
             " WHERE sequencial_natureza_operacao = :CFOP\n"
             "   AND codigo_tipo_imposto = :IMPOSTO\n"
             "   AND (codigo_empresa = :EMPRESA OR codigo_empresa IS NULL)\n"
             " ORDER BY CASE WHEN codigo_empresa IS NULL THEN 1 ELSE 0 END");
  q->ParamByName("CFOP").SetValue(Variant(CFOP));
  q->ParamByName("IMPOSTO").SetValue(Variant(Imposto));
  q->ParamByName("EMPRESA").SetValue(Variant(Empresa));
  q->Open();
  // No matching row gives a rate of 0, not an error.
  return q->IsEmpty() ? 0 : Numero(q->Fields(0).Value());
}

// Returns a fraction to multiply by, not a percentage. The rate comes from
// BuscaAliquotaObservacaoImposto for the item's company and CFOP, and is reduced when the fiscal
// classification grants a presumed credit.
double TF_Nota_Entrada_Detalhe_Item_Novo::BuscaAliquotaPisCofins(platform::db::TDataSet& QueryItem, int Imposto) {
  auto valor = [&](const char* c) {
    // A dataset without the column reads as 0, so callers may pass queries with fewer fields; the
    // search then runs with 0 for that key.
    TField* x = QueryItem.FindField(c);
    return x ? Numero(x->Value()) : 0;
  };
  auto q = core::NovaQuery();
  // The classification of the product is preferred to that of the material, and the percentage is
  // already divided by 100 here.
  q->SQL.Add("SELECT /*PRG #1757*/ NVL(CP.CREDITO_PRESUMIDO_PIS_COFINS, CM.CREDITO_PRESUMIDO_PIS_COFINS) / 100 P\n"
             "  FROM TALVO_MAT.MATERIAL M, TALVO_VEN.PRODUTO P, TALVO_FIS.CLASSIFICACAO_FISCAL CP,\n"
             "       TALVO_FIS.CLASSIFICACAO_FISCAL CM\n"
             " WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL\n"
             "   AND P.CODIGO_MATERIAL (+) = M.CODIGO_MATERIAL\n"
             "   AND CP.ID_CLASSIFICACAO_FISCAL (+) = P.ID_CLASSIFICACAO_FISCAL\n"
             "   AND CM.ID_CLASSIFICACAO_FISCAL (+) = M.ID_CLASSIFICACAO_FISCAL");
  q->ParamByName("CODIGO_MATERIAL").SetValue(Variant(valor("CODIGO_MATERIAL")));
  q->Open();
  const double presumido = q->IsEmpty() ? 0 : Numero(q->Fields(0).Value());
  const double aliquota = BuscaAliquotaObservacaoImposto(valor("CODIGO_EMPRESA"), valor("CODIGO_NATUREZA_OPERACAO"),
                                                         Imposto);
  // With a presumed credit of 60 the query gives 0.6, so a rate of 1.65 yields 0.6 * 1.65 / 100 =
  // 0.0099. Without one, the full rate applies: 1.65 / 100 = 0.0165.
  return presumido > 0 ? presumido * aliquota / 100 : aliquota / 100;
}

// ---- rules window ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::btnVisualizaRegrasImpostosClick(TObject*) {
  // The window is created at the first click and reused afterwards, with this editor as its owner.
  if (!F_Nota_Entrada_Detalhe_Item_RegrasImposto)
    F_Nota_Entrada_Detalhe_Item_RegrasImposto = new TF_Nota_Entrada_Detalhe_Item_RegrasImposto(this);
  // The ids come from the current row, where entradaMaterial stored them as each rule was found,
  // so the window shows the rules recorded on this item.
  F_Nota_Entrada_Detalhe_Item_RegrasImposto->ChamaTela(
      f("ID_PARAMETRO_IMP_ENT_ICMS"), f("ID_PARAMETRO_IMP_ENT_IPI"), f("ID_PARAMETRO_IMP_ENT_PISCOFINS"));
}

}  // namespace entry_invoice
