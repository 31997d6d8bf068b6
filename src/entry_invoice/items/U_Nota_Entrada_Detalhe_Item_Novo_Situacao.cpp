// U_Nota_Entrada_Detalhe_Item_Novo_Situacao.cpp - the item editor's tax
// state: verifica_situacao turns the item's ICMS, IPI and PIS/COFINS
// situations into the state of the tax edits and recomputes the bases and
// values its flags ask for; the stock-credit boxes, the ICMS-on-NF-e edit,
// the deduction of ICMS from the PIS/COFINS bases and the override boxes'
// shared handler.
#include "core/ImpostoItemBanco.h"
#include "core/RotinasBanco.h"
#include "entry_invoice/items/U_NotaEntradaRotinas.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"
#include "platform/Exception.h"
#include "platform/UndoGuard.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/Forms.h"

#include <cstdio>

namespace entry_invoice {

using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using namespace platform::vcl;
using item_editor::clInactiveBorder;
using item_editor::novo;

namespace {

// Reads as 0 when the query is empty, the column is missing or the value is NULL, so callers need
// no test of their own: a situation code not found in its table behaves as type 0. A fraction is
// cut off, 1.9 giving 1.
int inteiro(TQuery& q, const char* campo) {
  if (q.Eof()) return 0;
  platform::db::TField* c = q.FindField(campo);
  return c && !c->IsNull() ? static_cast<int>(c->AsFloat()) : 0;
}

/// Enabled and white, or disabled and painted as an inactive border.
void estado(TControl& c, bool on) {
  // The colour is set together with the enabled state so that the two cannot drift apart. Code
  // that disables one of these edits by SetEnabled alone would leave it white.
  c.SetEnabled(on);
  c.SetColor(on ? clWindow : clInactiveBorder);
}

/// q reopened on one text parameter.
TQuery& Reabre(TQuery& q, const char* parametro, const std::string& valor) {
  // The order is close, set the parameter, open: the rows of the previous parameter must be gone
  // before the new one is read. The returned reference is the same query, so its fields have to be
  // read before its next reopening.
  q.Close();
  q.ParamByName(parametro).SetAsString(valor);
  q.Open();
  return q;
}

// Only prepares the query; each lookup opens it when it needs the row. SQL.Add appends to the text
// already there, so a second call on the same query would join two statements.
void Prepara(TQuery& q, const char* nome, const char* sql) {
  q.Name = nome;
  q.DatabaseName = "Data_Base";
  q.SQL.Add(sql);
}

// Amounts for messages, with two decimals. snprintf never writes past the 64 bytes: a longer
// number is cut, not overflowed.
std::string texto(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

}  // namespace

// Runs once per form, after the tab sheets, the credit boxes and the override boxes exist, because
// it uses them as parents and hooks their clicks. The lookup queries are only given their text
// here, and the edits are bound to item columns through d->liga.
void TF_Nota_Entrada_Detalhe_Item_Novo::montaSituacao() {
  Prepara(d->situacaoICMS, "Q_SituacaoICMS",
          "SELECT /*PRG #1757*/ CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO "
          "FROM TALVO_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :SITUACAO_ICMS");
  Prepara(d->situacaoIPI, "Q_SituacaoIPI",
          "SELECT /*PRG #1757*/ CODIGO_TIPO_TRIBUTACAO FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI "
          "WHERE CODIGO_SITUACAO_IPI = :SITUACAO_IPI");
  Prepara(d->situacaoPisCofins, "Q_SituacaoPisCofins",
          "SELECT /*PRG #1757*/ CODIGO_TIPO_TRIBUTACAO, NVL(INCIDE_CUSTO_MEDIO, 0) INCIDE_CUSTO_MEDIO "
          "FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :SITUACAO_PIS_COFINS");
  Prepara(d->tipoNatureza, "Q_TipoNatureza",
          "SELECT /*PRG #1757*/ TIPO_NATUREZA FROM TALVO_MAT.NATUREZA_OPERACAO "
          "WHERE CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO");
  // Gives 0 for categories of import or complement and 1 for the others, a NULL flag counting as
  // not set. An invoice without a matching category returns no row, which inteiro also reads as 0.
  Prepara(d->buscaBaseICMS, "Q_BuscaBaseICMS",
          "SELECT /*PRG #1757*/ CASE WHEN C.IMPORTACAO = 1 OR C.NOTA_COMPLEMENTO = 1 THEN 0 ELSE 1 END "
          "BUSCA_BASE_ICMS\n"
          "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C\n"
          " WHERE C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
          "   AND N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");
  Prepara(d->liminar, "Q_Liminar",
          "SELECT /*PRG #1757*/ NVL(LIMINAR_EXCLUIR_ICMS_BASE_PIS, 0) LIMINAR FROM TALVO_MAT.FORNECEDOR "
          "WHERE CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
  Prepara(d->deducaoEmpresa, "Q_DeducaoEmpresa",
          "SELECT /*PRG #1757*/ NVL(DEDUZ_ICMS_PIS, 0) DEDUZ_ICMS_PIS, NVL(DEDUZ_ICMS_COFINS, 0) "
          "DEDUZ_ICMS_COFINS, NVL(DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS, NVL(DEDUZ_FECP_BASE_COFINS, 0) "
          "DEDUZ_FECP_BASE_COFINS FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
  // Every edit made through these two helpers is bound to its column as it is created. The column
  // name is plain text, so a misspelt one is not caught by the compiler.
  auto campo = [this](TDBEdit* e, const char* nomeCampo) { return item_editor::Liga(d->liga, e, nomeCampo); };
  auto edit = [&](TWinControl* pai, const char* nome, const char* nomeCampo, int x, int y) {
    return campo(novo<TDBEdit>(this, pai, nome, x, y, 80, 21), nomeCampo);
  };
  DBEdit4 = edit(TabSheet10, "DBEdit4", "ICMS", 8, 60);
  DBEdit16 = edit(TabSheet10, "DBEdit16", "REDUCAO_ICMS", 100, 60);
  DBEdit43 = edit(TabSheet10, "DBEdit43", "BASE_CALCULO_ICMS", 220, 20);
  DBEdit44 = edit(TabSheet10, "DBEdit44", "VALOR_ICMS_NFE", 220, 60);
  Edt_ValorIcmsDestacadoNfe = edit(TabSheet10, "Edt_ValorIcmsDestacadoNfe", "VALOR_ICMS_DESTACADO_NFE", 320, 20);
  Edt_AliquotaDesoneracao = edit(TabSheet10, "Edt_AliquotaDesoneracao", "ALIQUOTA_DESONERACAO", 100, 100);
  Edt_ValorDesoneracao = edit(TabSheet10, "Edt_ValorDesoneracao", "VALOR_DESONERACAO", 220, 100);
  edtIcmsDiferido = edit(TabSheet10, "edtIcmsDiferido", "ICMS_DIFERIDO", 320, 60);
  DBEdit45 = edit(tbDifal, "DBEdit45", "DIFERENCIAL_ALIQUOTA", 8, 60);
  DBEdit37 = edit(tbDifal, "DBEdit37", "ALIQUOTA_ICMS_INTERNO", 100, 60);
  Edt_AliquotaEstadoOrigem = edit(tbDifal, "Edt_AliquotaEstadoOrigem", "ALIQUOTA_ESTADO_ORIGEM", 200, 60);
  DBEditBASEDIFERENCIAL = edit(tbDifal, "DBEditBASEDIFERENCIAL", "BASE_DIFERENCIAL_ALIQUOTA", 300, 60);
  GBAproveitamentoCreditoICMSST = novo<TGroupBox>(this, TSICMSST, "GBAproveitamentoCreditoICMSST", 8, 90, 320, 90);
  GBAproveitamentoCreditoICMSST->SetCaption("Aproveitamento de Crédito");
  GBSemAproveitamentoCreditoICMSST =
      novo<TGroupBox>(this, TSICMSST, "GBSemAproveitamentoCreditoICMSST", 336, 90, 320, 90);
  GBSemAproveitamentoCreditoICMSST->SetCaption("Sem Aproveitamento de Crédito");
  DBEditBaseST = edit(GBAproveitamentoCreditoICMSST, "DBEditBaseST", "BASE_CALCULO_ICMS_ST", 8, 20);
  DBEditRedST = edit(GBAproveitamentoCreditoICMSST, "DBEditRedST", "ALIQUOTA_REDUCAO_ICMS_ST", 100, 20);
  DBEditValorST = edit(GBAproveitamentoCreditoICMSST, "DBEditValorST", "VALOR_ICMS_ST", 200, 20);
  DBEditBaseSTRetido = edit(GBSemAproveitamentoCreditoICMSST, "DBEditBaseSTRetido", "BASE_CALCULO_ICMS_ST_RETIDO", 8, 20);
  DBEditAliqSTRetido = edit(GBSemAproveitamentoCreditoICMSST, "DBEditAliqSTRetido", "ALIQUOTA_ICMS_ST_RETIDO", 100, 20);
  DBEditRedSTRetido = edit(GBSemAproveitamentoCreditoICMSST, "DBEditRedSTRetido", "ALIQUOTA_RED_ICMS_ST_RETIDO", 200, 20);
  DBEditValorSTRetido = edit(GBSemAproveitamentoCreditoICMSST, "DBEditValorSTRetido", "VALOR_ICMS_ST_RETIDO", 8, 50);
  DBEdit5 = edit(TabSheet12, "DBEdit5", "IPI", 8, 60);
  DBEdit48 = edit(TabSheet12, "DBEdit48", "VALOR_IPI_NFE", 100, 60);
  DBEdit53 = edit(TabSheet13, "DBEdit53", "ALIQUOTA_PERCENTUAL_PIS", 8, 60);
  DBEdit56 = edit(TabSheet13, "DBEdit56", "VALOR_PIS_NFE", 100, 60);
  DBEdit54 = edit(TabSheet13, "DBEdit54", "ALIQUOTA_PERCENTUAL_COFINS", 8, 100);
  DBEdit57 = edit(TabSheet13, "DBEdit57", "VALOR_COFINS_NFE", 100, 100);
  DBEdit59 = edit(TabSheet14, "DBEdit59", "ALIQUOTA_ISS", 8, 60);
  DBEdit60 = edit(TabSheet14, "DBEdit60", "VALOR_ISS", 100, 60);
  SetDataCaptions({{DBEdit5, "Alíquota IPI"},
                   {DBEdit48, "Valor IPI NF-e"},
                   {DBEdit53, "Alíquota PIS"},
                   {DBEdit56, "Valor PIS NF-e"},
                   {DBEdit54, "Alíquota COFINS"},
                   {DBEdit57, "Valor COFINS NF-e"},
                   {DBEdit59, "Alíquota ISS"},
                   {DBEdit60, "Valor ISS"}});

  cbIcms->OnClick = [this](TObject* s) { cbIcmsClick(s); };
  cbIpi->OnClick = [this](TObject* s) { cbIpiClick(s); };
  cbPis->OnClick = [this](TObject* s) { cbPisClick(s); };
  cbCofins->OnClick = [this](TObject* s) { cbCofinsClick(s); };
  CBICMSST->OnClick = [this](TObject* s) { CBICMSSTClick(s); };
  // Seven boxes share one handler, which tells them apart by Sender. A new override box needs both
  // an entry here and its own branch in chkLiberadoICMSClick.
  for (TDBCheckBox* c : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadaValorDesoneracao, chkLiberadoIPI,
                         chkLiberadoPIS, chkLiberadoCOFINS, chkLiberadoISS})
    c->OnClick = [this](TObject* s) { chkLiberadoICMSClick(s); };
  // Both start as callables that do nothing, so verifica_situacao and chkLiberadoICMSClick can
  // call them without testing whether something else was assigned.
  RecalculaDifal = [] {};
  HabilitaDesabilitaImpostoEntradaAutomatico = [] {};
}

// ---- verifica_situacao ------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::verificaItem(bool pergunta, bool atualiza_base,
                                                     bool atualiza_valor_imposto, bool atualiza_base_ipi,
                                                     bool atualiza_valor_ipi, bool atualiza_base_pis_cofins,
                                                     bool atualiza_base_iss, bool atualiza_valor_pis,
                                                     bool atualiza_valor_cofins, bool atualiza_valor_iss,
                                                     bool atualiza_valor_desoneracao) {
  TQuery& item = *MainTable;
  // One code, SITUACAO_TRIBUTARIA_PIS, stands for both PIS and COFINS. The flags are passed by
  // position and are all bool, so a swapped pair compiles without a word: keep both parameter
  // lists in the same order.
  verifica_situacao(item.FieldByName("CODIGO_SITUACAO_TRIBUTARIA").AsString(),
                    item.FieldByName("SITUACAO_TRIBUTARIA_IPI").AsString(),
                    item.FieldByName("SITUACAO_TRIBUTARIA_PIS").AsString(), pergunta, atualiza_base,
                    atualiza_valor_imposto, atualiza_base_ipi, atualiza_valor_ipi, atualiza_base_pis_cofins,
                    atualiza_base_iss, atualiza_valor_pis, atualiza_valor_cofins, atualiza_valor_iss,
                    atualiza_valor_desoneracao);
  // The unit cost shown is the one the save stores: computed again on the taxes just recomputed (the
  // handlers ran it before them). Once, by the outermost call; not while the show lays the item out.
  if (d->recalculos == 0 && !d->naMostra && executaVerificaSituacao && editando()) {
    // While the count is above 0, a verificaItem reached from inside Valor_Unitario skips this
    // block, which stops the two methods from calling each other without end. The guard lowers the
    // count again when the block is left.
    ++d->recalculos;
    platform::UndoGuard fim([this] { --d->recalculos; });
    Valor_Unitario(this);
  }
}

// Turns the state of the override boxes into flags: a ticked box means its amount was typed by
// hand and must not be recomputed. With mudou true, soIPI false and only chkLiberadoICMS ticked,
// VALOR_ICMS_NFE keeps what was typed while the other values and the bases are computed again.
// mudou governs the IPI, PIS/COFINS and ISS bases; the exemption value is not recomputed from
// here.
void TF_Nota_Entrada_Detalhe_Item_Novo::verificaSaidaValor(bool mudou, bool soIPI) {
  auto livre = [](TDBCheckBox* c) { return !c->Checked(); };
  if (soIPI)
    verificaItem(false, livre(chkLiberadaBaseICMS), livre(chkLiberadoICMS), mudou, livre(chkLiberadoIPI), false,
                 false, false, false, false, false);
  else
    verificaItem(false, livre(chkLiberadaBaseICMS), livre(chkLiberadoICMS), mudou, livre(chkLiberadoIPI), mudou,
                 mudou, livre(chkLiberadoPIS), livre(chkLiberadoCOFINS), livre(chkLiberadoISS), false);
}

// The flags only decide which bases and values are recomputed. Enabling the edits, and zeroing
// rates that the situation does not admit, happens in each call that passes the first test. The
// steps depend on their order: the ICMS step settles the item's expenses and discount, which the
// IPI, PIS/COFINS and ISS bases then use, and each value is computed from a base already written
// to the row.
void TF_Nota_Entrada_Detalhe_Item_Novo::verifica_situacao(
    const std::string& situacao_icms, const std::string& situacao_ipi, const std::string& situacao_pis_cofins,
    bool /*pergunta*/, bool atualiza_base, bool atualiza_valor_imposto, bool atualiza_base_ipi,
    bool atualiza_valor_ipi, bool atualiza_base_pis_cofins, bool atualiza_base_iss, bool atualiza_valor_pis,
    bool atualiza_valor_cofins, bool atualiza_valor_iss, bool atualiza_valor_desoneracao) {
  const Impl::Acao acao(*d);
  // 1
  if (!executaVerificaSituacao || !MainTable || hs("SITUACAO") == "F") return;
  // Past this point the recomputation is switched on, the item table exists and the invoice is not
  // closed ("F"). In the other cases neither the row nor the edits have been touched.
  TQuery& item = *MainTable;
  auto fld = [&](const char* c) -> platform::db::TField& { return item.FieldByName(c); };
  auto poe = [&](const char* c, double v) { item_editor::PoeSeMudou(fld(c), v); };
  const bool automatico = vImpostoEntradaAutomatico;
  const bool emEdicao = editando();
  // 2
  auto categoria = [&](const char* c) {
    // A closed category query or a missing column counts as 0, so the special treatments below
    // simply do not apply.
    platform::db::TField* x = Q_Categoria->Active() ? Q_Categoria->FindField(c) : nullptr;
    return x ? item_editor::Numero(x->Value()) : 0;
  };
  // Situation "090" in a transfer or special-regime category keeps the rate even when its taxation
  // type is not 1. With aliq_New at 12, step 7 then writes 12 to ICMS; with another situation or
  // category it writes 0.
  const bool mantemAliquota = (categoria("NOTA_TRANSFERENCIA_ICMS") == 1 || categoria("POSSUI_REGIME_ESPECIAL") == 1) &&
                              fld("CODIGO_SITUACAO_TRIBUTARIA").AsString() == "090";
  const double aliquotaMantida = mantemAliquota ? aliq_New : 0;
  // 3, 4
  Impl::LidasNaAcao& lidas = d->lidasNaAcao;
  // The separator keeps different combinations apart: without it the codes "1" and "23" would give
  // the same key as "12" and "3", and one would get the other's types.
  const std::string chave = situacao_icms + '\x1f' + situacao_ipi + '\x1f' + situacao_pis_cofins;
  auto sit = lidas.situacoes.find(chave);
  if (sit == lidas.situacoes.end()) {
    Impl::Situacoes s;
    // The three tables are read only for a combination not yet in the cache. A code without a row
    // leaves its types at 0, and that result is cached too.
    TQuery& st = Reabre(d->situacaoICMS, "SITUACAO_ICMS", situacao_icms);
    s.tipoICMS = inteiro(st, "CODIGO_TIPO_TRIBUTACAO");
    s.substituicao = inteiro(st, "SUBSTITUICAO_TRIBUTARIA");
    s.tipoReducao = inteiro(st, "CODIGO_TIPO_REDUCAO");
    s.diferimento = inteiro(st, "DIFERIMENTO");
    s.tipoIPI = inteiro(Reabre(d->situacaoIPI, "SITUACAO_IPI", situacao_ipi), "CODIGO_TIPO_TRIBUTACAO");
    TQuery& pc = Reabre(d->situacaoPisCofins, "SITUACAO_PIS_COFINS", situacao_pis_cofins);
    s.tipoPisCofins = inteiro(pc, "CODIGO_TIPO_TRIBUTACAO");
    s.incideCustoMedio = inteiro(pc, "INCIDE_CUSTO_MEDIO");
    sit = lidas.situacoes.emplace(chave, s).first;
  }
  // A copy, so the rest of the method does not depend on the map entry staying in place while the
  // methods called below run.
  const Impl::Situacoes s = sit->second;
  // Stays empty when the item has no operation code or the code has no row. It then differs from
  // "FE", and the rate-differential edits are closed like those of an operation of another kind.
  std::string natureza;
  if (!fld("CODIGO_NATUREZA_OPERACAO").IsNull()) {
    const std::string cfop = fld("CODIGO_NATUREZA_OPERACAO").AsString();
    auto nat = lidas.naturezas.find(cfop);
    if (nat == lidas.naturezas.end()) {
      TQuery& q = d->tipoNatureza;
      q.Close();
      q.ParamByName("CODIGO_NATUREZA_OPERACAO").SetValue(fld("CODIGO_NATUREZA_OPERACAO").Value());
      q.Open();
      nat = lidas.naturezas.emplace(cfop, q.Eof() ? std::string() : q.FieldByName("TIPO_NATUREZA").AsString()).first;
    }
    natureza = nat->second;
  }
  const bool fe = natureza == "FE";
  // 5, 6
  if (!automatico) {
    // DBEdit45 is closed here whatever the operation; only the two rates beside it open for "FE".
    // In automatic mode all three are left as they stand, whereas the differential base and its
    // release box below follow "FE" in both modes.
    estado(*DBEdit45, false);
    estado(*DBEdit37, fe);
    estado(*Edt_AliquotaEstadoOrigem, fe);
  }
  estado(*DBEditBASEDIFERENCIAL, fe);
  chkLiberaBaseDifal->SetEnabled(fe);
  // 7
  if (!automatico) {
    // Only type 1 can carry a reduction. Another type loses its rate, unless aliquotaMantida holds
    // one, and its reduction.
    if (s.tipoICMS != 1) {
      estado(*DBEdit16, false);
      poe("ICMS", aliquotaMantida);
      poe("REDUCAO_ICMS", 0);
    } else if (s.tipoReducao != 0) {
      // A reduction type other than 0 opens the edit and keeps the percentage already there; with
      // type 0 the percentage is cleared when the item is being edited.
      estado(*DBEdit16, true);
    } else {
      estado(*DBEdit16, false);
      if (emEdicao) poe("REDUCAO_ICMS", 0);
    }
  }
  // 8, 9
  const bool st = s.substituicao == 1;
  // The two ICMS-ST groups exclude each other: the credit group is open only for a situation with
  // tax substitution, the retained group only for one without it. The casts give the mixed group
  // box and edits the single type that the braced list needs.
  for (TControl* c : {static_cast<TControl*>(GBAproveitamentoCreditoICMSST), static_cast<TControl*>(DBEditBaseST),
                      static_cast<TControl*>(DBEditValorST)})
    estado(*c, st);
  if (!automatico) {
    estado(*DBEditAliqST, st);
    estado(*DBEditRedST, st);
  }
  if (st) {
    for (TControl* c : {static_cast<TControl*>(GBSemAproveitamentoCreditoICMSST),
                        static_cast<TControl*>(DBLCBFormatoICMSST), static_cast<TControl*>(DBEditBaseSTRetido),
                        static_cast<TControl*>(DBEditAliqSTRetido), static_cast<TControl*>(DBEditRedSTRetido),
                        static_cast<TControl*>(DBEditValorSTRetido)})
      estado(*c, false);
    // The retained-tax format goes with its base and rates. Left in place, a 1 or 2 would reopen
    // the retained edits as soon as the item moved back to a situation without substitution.
    fld("FORMATO_ICMS_ST_RETIDO").Clear();
    poe("BASE_CALCULO_ICMS_ST_RETIDO", 0);
    poe("ALIQUOTA_ICMS_ST_RETIDO", 0);
    poe("ALIQUOTA_RED_ICMS_ST_RETIDO", 0);
  } else {
    poe("BASE_CALCULO_ICMS_ST", 0);
    poe("ALIQUOTA_ICMS_ST", 0);
    poe("ALIQUOTA_REDUCAO_ICMS_ST", 0);
    estado(*GBSemAproveitamentoCreditoICMSST, true);
    estado(*DBLCBFormatoICMSST, true);
    estado(*DBEditValorSTRetido, true);
    // Formats 1 and 2 open the base, rate and reduction of the retained tax. With another format
    // those three stay closed and the value edit, enabled just above, is closed again as well.
    const double formato = item_editor::Numero(fld("FORMATO_ICMS_ST_RETIDO").Value());
    const bool comRetido = formato == 1 || formato == 2;
    for (TDBEdit* e : {DBEditBaseSTRetido, DBEditAliqSTRetido, DBEditRedSTRetido}) estado(*e, comRetido);
    if (comRetido) {
      // VALOR_ICMS_ST is cleared only while no retained value has been entered; with a retained
      // value other than 0 it stays as it is.
      if (item_editor::Numero(fld("VALOR_ICMS_ST_RETIDO").Value()) == 0) poe("VALOR_ICMS_ST", 0);
    } else {
      estado(*DBEditValorSTRetido, false);
    }
  }
  // 10
  core::HabilitaDiferimento(fld("CODIGO_SITUACAO_TRIBUTARIA").AsString(), *edtIcmsDiferido, s.diferimento);
  // 11
  const double VM = item_editor::Numero(fld("VALOR_MERCADORIA").Value());
  const double F = item_editor::Numero(fld("VALOR_FRETE").Value());
  // E (expenses) and D (discount) are filled only by the block below. On an invoice with
  // CREDITO_CIAP other than 0 they stay 0, so the later bases rest on goods and freight alone:
  // goods of 1000 and freight of 50 give a PIS base of 1050.
  double E = 0, D = 0;
  if (h("CREDITO_CIAP") == 0) {
    // Working copies that core::CalculaImpostoItem changes. The row receives only what is written
    // back after the call, under the conditions given there.
    double aliquota = item_editor::Numero(fld("ICMS").Value()),
           reducao = item_editor::Numero(fld("REDUCAO_ICMS").Value()),
           base = item_editor::Numero(fld("BASE_CALCULO_ICMS").Value()),
           valor = item_editor::Numero(fld("VALOR_ICMS_NFE").Value());
    double despesas = item_editor::Numero(fld("DESPESAS_ACESSORIAS").Value()),
           desconto = item_editor::Numero(fld("DESCONTO_NOTA").Value());
    // The invoice's discount is apportioned only while its header edit exists and is enabled;
    // otherwise it counts as 0, whatever the header column holds.
    const double descontoNota = Nota.EditDescontos && Nota.EditDescontos->Enabled() ? h("DESCONTOS") : 0;
    // The item's share is taken over products plus services, so this sum must not be 0 when there
    // is something to apportion. If both discount and expenses are 0, a total of 0 is accepted.
    const double totalNota = h("TOTAL_PRODUTOS") + h("VALOR_SERVICO");
    const double despesasNota = h("DESPESAS_ACESSORIAS");
    // Shares of a discount or expenses over products and services of 0 cannot be apportioned.
    if (totalNota == 0 && (descontoNota != 0 || despesasNota != 0))
      throw platform::Exception("Não é possível ratear o desconto (" + texto(descontoNota) +
                                ") e as despesas acessórias (" + texto(despesasNota) +
                                ") da nota: o total de produtos (" + texto(h("TOTAL_PRODUTOS")) +
                                ") mais o de serviços (" + texto(h("VALOR_SERVICO")) +
                                ") é zero. Informe os totais da nota antes dos impostos do item.");
    // IPI enters the ICMS base only for an item marked with 1 in DESTACA_IPI_BASE_CALCULO_ICMS;
    // for the others 0 is passed.
    const double ipiBase = item_editor::Numero(fld("DESTACA_IPI_BASE_CALCULO_ICMS").Value()) == 1
                               ? item_editor::Numero(fld("VALOR_IPI").Value())
                               : 0;
    core::CalculaImpostoItem(aliquota, reducao, base, descontoNota, VM, totalNota, despesasNota, F, ipiBase,
                             item_editor::Numero(fld("codigo_tipo_tributacao").Value()), 1, desconto, despesas, valor,
                             atualiza_base ? 1 : 0, 1, h("SEQUENCIAL_NOTA_ENTRADA"),
                             item_editor::Numero(fld("SEQUENCIAL_ITEM_ENTRADA").Value()),
                             cbNaoConsideraDesconto->Checked() ? 1 : 0, mantemAliquota ? 1 : 0,
                             item_editor::Numero(fld("ICMS_DIFERIDO").Value()), &d->impostoItem);
    poe("ICMS", aliquota);
    poe("REDUCAO_ICMS", reducao);
    // On import and complement invoices BuscaBaseICMS is false and a base already present is
    // respected: a stored 800 stays 800 when 1000 was computed. A base of 0 is still filled in
    // with the computed one.
    if (BuscaBaseICMS() || item_editor::Numero(fld("BASE_CALCULO_ICMS").Value()) == 0) poe("BASE_CALCULO_ICMS", base);
    if (atualiza_valor_imposto) poe("VALOR_ICMS_NFE", valor);
    poe("DESPESAS_ACESSORIAS", despesas);
    poe("DESCONTO_NOTA", desconto);
    // The column may be missing or read-only in the item's query, and then it is passed over
    // instead of raising an error.
    if (platform::db::TField* x = item.FindField("CODIGO_TIPO_TRIBUTACAO"); x && !x->ReadOnly)
      x->SetValue(Variant(s.tipoICMS));
    // Read back from the row rather than taken from the variables, so that the bases below use the
    // same amounts the item will store.
    E = item_editor::Numero(fld("DESPESAS_ACESSORIAS").Value());
    D = item_editor::Numero(fld("DESCONTO_NOTA").Value());
    RecalculaDifal();
  }
  const bool semDesconto = cbNaoConsideraDesconto->Checked();
  // 12
  if (s.tipoIPI == 1) {
    // Goods 1000, expenses 30, discount 50 and freight 20 give a base of 1000, or 1050 when the
    // discount is not considered. The base must be written before the value, which reads it from
    // the row: a rate of 5 over 1000 gives 50.
    if (atualiza_base_ipi) poe("BASE_CALCULO_IPI", semDesconto ? VM + E + F : VM + E - D + F);
    if (atualiza_valor_ipi)
      poe("VALOR_IPI_NFE",
          item_editor::Numero(fld("IPI").Value()) * item_editor::Numero(fld("BASE_CALCULO_IPI").Value()) / 100);
  } else {
    // Without taxed IPI the rate is cleared whatever the flags say. The base also takes in
    // VALOR_IPI: the amounts above with a VALOR_IPI of 100 give 1100.
    poe("IPI", 0);
    const double ipi = item_editor::Numero(fld("VALOR_IPI").Value());
    if (atualiza_base_ipi) poe("BASE_CALCULO_IPI", semDesconto ? E + VM + ipi + F : E + VM - D + ipi + F);
    if (atualiza_valor_ipi) poe("VALOR_IPI_NFE", 0);
  }
  // 13
  if (atualiza_base_pis_cofins && h("CATEGORIA_NOTA_COMPLEMENTO") == 0) {
    // Both contributions start from the same base, and the discount is taken off here even when
    // cbNaoConsideraDesconto is ticked, unlike in the IPI and ISS bases. An invoice of complement
    // keeps the bases it has. With highlighted ICMS on the item, DeduzICMSBasePisCofins may
    // replace both right after.
    poe("BASE_CALCULO_PIS", E + VM - D + F);
    poe("BASE_CALCULO_COFINS", E + VM - D + F);
  }
  // 14
  if (item_editor::Numero(fld("VALOR_ICMS_DESTACADO_NFE").Value()) > 0) DeduzICMSBasePisCofins(VM, E, D, F);
  // 15
  if (s.tipoPisCofins == 1 || s.tipoPisCofins == 3) {
    // Types 1 and 3 compute the values as rate times base over 100; a rate of 2 over 1000 gives
    // 20. The bases are read from the row because the deduction above may have changed them.
    if (atualiza_valor_pis)
      poe("VALOR_PIS_NFE", item_editor::Numero(fld("ALIQUOTA_PERCENTUAL_PIS").Value()) *
                               item_editor::Numero(fld("BASE_CALCULO_PIS").Value()) / 100);
    if (atualiza_valor_cofins) {
      // Without highlighted ICMS there is no deduction to tell the two bases apart, so COFINS
      // takes the PIS base. With it, each tax may have its own deductions, and copying would undo
      // those of COFINS.
      if (item_editor::Numero(fld("VALOR_ICMS_DESTACADO_NFE").Value()) == 0)
        poe("BASE_CALCULO_COFINS", item_editor::Numero(fld("BASE_CALCULO_PIS").Value()));
      poe("VALOR_COFINS_NFE", item_editor::Numero(fld("ALIQUOTA_PERCENTUAL_COFINS").Value()) *
                                  item_editor::Numero(fld("BASE_CALCULO_COFINS").Value()) / 100);
    }
  } else {
    // This happens regardless of the flags: a situation of another type cannot keep rates or
    // values, not even typed ones. The bases are left alone.
    for (const char* c : {"ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_COFINS_NFE"})
      poe(c, 0);
  }
  // 16
  if (atualiza_base_iss) poe("BASE_CALCULO_ISS", semDesconto ? E + VM : E + VM - D);
  // The ISS base above leaves freight out: goods 1000, expenses 30 and discount 50 give 980, or
  // 1030 when the discount is not considered. The value uses the base on the row, so it also works
  // when only the value was asked for.
  if (atualiza_valor_iss)
    poe("VALOR_ISS",
        item_editor::Numero(fld("ALIQUOTA_ISS").Value()) * item_editor::Numero(fld("BASE_CALCULO_ISS").Value()) / 100);
  // 17
  if (sit_trib_Old != sit_trib_New || sit_trib_pis_cofins_old != sit_trib_pis_cofins_new ||
      sitTribIPIOld != sitTribIPINew)
    AtualizaCreditosSituacao(s.tipoICMS, s.substituicao, s.tipoIPI, s.tipoPisCofins, s.incideCustoMedio);
  // Marks the change of situation as handled. The credit boxes are therefore reset once per
  // change, and a box the user ticks or clears afterwards survives later recomputations.
  sit_trib_Old = sit_trib_New;
  sit_trib_pis_cofins_old = sit_trib_pis_cofins_new;
  sitTribIPIOld = sitTribIPINew;
  // 18
  if (atualiza_valor_desoneracao && categoria("POSSUI_REGIME_ESPECIAL") == 1 && editando()) {
    // Comes last because a rate above 0 replaces the VALOR_ICMS_NFE written in step 11, even when
    // atualiza_valor_imposto was false. Both members are cleared first, so nothing of an earlier
    // item remains. With no rate, a leftover exemption value is zeroed and the ICMS value is not
    // touched.
    V_Valor_ICMS = 0;
    V_Valor_Desonerado = 0;
    const double aliquota = item_editor::Numero(fld("ALIQUOTA_DESONERACAO").Value());
    if (aliquota > 0) {
      CalculaICMSDesonerado(V_Valor_ICMS, V_Valor_Desonerado, item_editor::Numero(fld("BASE_CALCULO_ICMS").Value()),
                            item_editor::Numero(fld("ICMS").Value()), aliquota);
      poe("VALOR_ICMS_NFE", V_Valor_ICMS);
      poe("VALOR_DESONERACAO", V_Valor_Desonerado);
    } else if (item_editor::Numero(fld("VALOR_DESONERACAO").Value()) > 0) {
      poe("VALOR_DESONERACAO", 0);
    }
  }
}

// ---- credit boxes --------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::AtualizaCreditosSituacao(int TipoICMS, int Substituicao, int TipoIPI,
                                                                 int TipoPisCofins, int IncideCustoMedio) {
  // In automatic mode the boxes keep their state, but the change of situation still counts as
  // handled. PIS and COFINS need both type 1 and INCIDE_CUSTO_MEDIO 1: a type 3 situation has its
  // values computed in verifica_situacao and yet gives no credit.
  if (!vImpostoEntradaAutomatico) {
    const bool pisCofins = TipoPisCofins == 1 && IncideCustoMedio == 1;
    const std::pair<TDBCheckBox*, bool> caixas[] = {
        {cbIcms, TipoICMS == 1}, {CBICMSST, Substituicao == 1}, {cbIpi, TipoIPI == 1}, {cbPis, pisCofins},
        {cbCofins, pisCofins}};
    for (const auto& [caixa, marcada] : caixas) {
      // The box is marked before the click because the handler stores what Checked() returns. The
      // click is what carries the new state to the row and to the unit cost, so marking alone
      // would not be enough.
      item_editor::Marca(*caixa, marcada);
      caixa->Click();
    }
  }
  sit_trib_Old = sit_trib_New;
}

// Outside an edit nothing is written, so a box that changes while an item is merely shown does not
// alter it. The flag goes to the row before Valor_Unitario runs, so that the cost can be computed
// on the new credit.
void TF_Nota_Entrada_Detalhe_Item_Novo::creditoClick(TDBCheckBox& caixa, const char* coluna) {
  if (!editando()) return;
  MainTable->FieldByName(coluna).SetValue(Variant(caixa.Checked() ? 1 : 0));
  Valor_Unitario(&caixa);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::cbIcmsClick(TObject*) { creditoClick(*cbIcms, "CREDITA_ICMS"); }
void TF_Nota_Entrada_Detalhe_Item_Novo::cbIpiClick(TObject*) { creditoClick(*cbIpi, "CREDITA_IPI"); }
void TF_Nota_Entrada_Detalhe_Item_Novo::cbPisClick(TObject*) { creditoClick(*cbPis, "CREDITA_PIS"); }
void TF_Nota_Entrada_Detalhe_Item_Novo::cbCofinsClick(TObject*) { creditoClick(*cbCofins, "CREDITA_COFINS"); }
void TF_Nota_Entrada_Detalhe_Item_Novo::CBICMSSTClick(TObject*) { creditoClick(*CBICMSST, "CREDITA_ICMS_ST"); }

// ---- base, ICMS on the NF-e, PIS/COFINS deduction ---------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Item_Novo::BuscaBaseICMS() {
  // Says whether the computed ICMS base may replace one already on the item. The answer is
  // remembered per invoice only while d->acoes is above 0; outside an action the category is read
  // again each time, so a change made to it is noticed. No row gives false.
  const Variant nota = MainTable->FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
  const double chave = item_editor::Numero(nota);
  if (d->acoes > 0)
    if (auto it = d->lidasNaAcao.buscaBase.find(chave); it != d->lidasNaAcao.buscaBase.end()) return it->second;
  TQuery& q = d->buscaBaseICMS;
  q.Close();
  q.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(nota);
  q.Open();
  const bool busca = inteiro(q, "BUSCA_BASE_ICMS") == 1;
  if (d->acoes > 0) d->lidasNaAcao.buscaBase.emplace(chave, busca);
  return busca;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::HabilitaICMSDestacadoNfe(int TipoTributacao) {
  TDBEdit& e = *Edt_ValorIcmsDestacadoNfe;
  const std::string sit = hs("SITUACAO");
  // The status closes the edit when its first letter is C, F, O or R. The test for empty comes
  // first, since an invoice without a status has no letter to look at and counts as open.
  const bool fechada = !sit.empty() && std::string("CFOR").find(sit[0]) != std::string::npos;
  if (fechada || TipoTributacao < 0) {
    e.SetEnabled(false);
  } else {
    // A negative type closes the edit as a closed invoice does. Of the others, 1 closes it and the
    // rest open it, 0 included: the edit serves situations whose ICMS is not computed as taxed.
    e.SetEnabled(TipoTributacao != 1);
    e.SetReadOnly(!e.Enabled());
  }
  if (e.Enabled()) {
    e.SetColor(clWindow);
    e.Font().Color = clBlack;
  } else {
    e.SetColor(clMenu);
    e.Font().Color = clWindowText;
  }
}

// Takes the supplier from the invoice header and remembers the answer under the same rule as
// BuscaBaseICMS. A supplier without a row gives false, and then no deduction is made.
bool TF_Nota_Entrada_Detalhe_Item_Novo::liminarICMSBasePis() {
  const Variant fornecedor = cabecalho().FieldByName("CODIGO_FORNECEDOR").Value();
  const double chave = item_editor::Numero(fornecedor);
  if (d->acoes > 0)
    if (auto it = d->lidasNaAcao.liminares.find(chave); it != d->lidasNaAcao.liminares.end()) return it->second;
  TQuery& q = d->liminar;
  q.Close();
  q.ParamByName("CODIGO_FORNECEDOR").SetValue(fornecedor);
  q.Open();
  const bool liminar = inteiro(q, "LIMINAR") == 1;
  if (d->acoes > 0) d->lidasNaAcao.liminares.emplace(chave, liminar);
  return liminar;
}

// Called from verifica_situacao whenever the item has highlighted ICMS, whatever the update flags,
// so a recomputation meant for IPI alone can rewrite these bases too. When the supplier's LIMINAR
// is not 1, the bases on the row stay as they are.
void TF_Nota_Entrada_Detalhe_Item_Novo::DeduzICMSBasePisCofins(double VM, double E, double D, double F) {
  if (!liminarICMSBasePis()) return;
  TQuery& item = *MainTable;
  auto fi = [&](const char* c) { return item_editor::Numero(item.FieldByName(c).Value()); };
  double icmsPis, icmsCofins, fecpPis, fecpCofins;
  // An item with its own exception uses its four switches and ignores the company's altogether;
  // the two sets are not combined.
  if (fi("POSSUI_EXCECAO_BASE_PIS_COFINS") == 1) {
    icmsPis = fi("DEDUZ_ICMS_BASE_PIS");
    icmsCofins = fi("DEDUZ_ICMS_BASE_COFINS");
    fecpPis = fi("DEDUZ_FECP_BASE_PIS");
    fecpCofins = fi("DEDUZ_FECP_BASE_COFINS");
  } else {
    // The company's switches are read afresh on each call. A company without a row leaves all four
    // at 0, which means no deduction.
    TQuery& q = d->deducaoEmpresa;
    q.Close();
    q.ParamByName("CODIGO_EMPRESA").SetValue(cabecalho().FieldByName("CODIGO_EMPRESA").Value());
    q.Open();
    icmsPis = inteiro(q, "DEDUZ_ICMS_PIS");
    icmsCofins = inteiro(q, "DEDUZ_ICMS_COFINS");
    fecpPis = inteiro(q, "DEDUZ_FECP_BASE_PIS");
    fecpCofins = inteiro(q, "DEDUZ_FECP_BASE_COFINS");
  }
  // The gross base is built again from the parameters, not from the base on the row; otherwise
  // each recomputation would deduct the ICMS once more.
  const double G = VM + E - D + F;
  const double icms = fi("VALOR_ICMS_DESTACADO_NFE"), fecp = fi("DIFAL_VALOR_COMBATE_POBREZA");
  // With G 1000, ICMS 180 and poverty fund 20, a PIS that deducts only ICMS gets 820 and a COFINS
  // that deducts both gets 800.
  const double pis = G - (icmsPis == 1 ? icms : 0) - (fecpPis == 1 ? fecp : 0);
  const double cofins = G - (icmsCofins == 1 ? icms : 0) - (fecpCofins == 1 ? fecp : 0);
  // A deduction larger than the gross base stores 0, not a negative base: G 100 less ICMS 180
  // would be -80.
  item.FieldByName("BASE_CALCULO_PIS").SetValue(Variant(pis < 0 ? 0.0 : pis));
  item.FieldByName("BASE_CALCULO_COFINS").SetValue(Variant(cofins < 0 ? 0.0 : cofins));
}

// ---- override boxes -------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::chkLiberadoICMSClick(TObject* Sender) {
  // A ticked box means the amount is typed by hand: its flag is stored on the row and the edit is
  // opened and given the focus. Clearing the box has the amount computed again. The branches for a
  // missing situation, or for ISS without base or rate, untick the box, lock an edit and return
  // before the final call.
  if (!editando()) return;
  auto* caixa = dynamic_cast<TDBCheckBox*>(Sender);
  if (!caixa) return;
  TQuery& item = *MainTable;
  // The flag column is optional: if the item's query lacks it, the box still works but nothing is
  // stored.
  auto guarda = [&](TDBCheckBox* c, const char* coluna) {
    if (platform::db::TField* x = item.FindField(coluna)) x->SetValue(Variant(c->Checked() ? 1 : 0));
  };
  // Callers store the flag again after this, because the first guarda has already written 1 for a
  // box that is now unticked.
  auto fecha = [&](TDBCheckBox* c, TDBEdit* e) {
    item_editor::Marca(*c, false);
    e->SetReadOnly(true);
    e->SetColor(clBtnFace);
  };
  auto foca = [](TDBEdit* e) {
    if (e->CanFocus()) e->SetFocus();
  };
  // Taken once, before the validation routines receive the box and could change it, so the
  // branches act on what was clicked.
  const bool marcada = caixa->Checked();
  // Only the box that has the focus was clicked by the user. A click raised by code updates flags
  // and edits but does not start a recomputation.
  const bool ativa = ActiveControl() == caixa;
  auto sit = [&](const char* c) { return item.FieldByName(c).AsString(); };
  // Recomputes only when the user clears a box; on ticking, the amount on the row stays as the
  // starting point for typing.
  auto recalcula = [&](auto&&... flags) {
    if (!marcada && ativa) verificaItem(flags...);
  };
  auto categoriaTexto = [&] {
    platform::db::TField* x = Q_Categoria->Active() ? Q_Categoria->FindField("SEQUENCIAL_CATEGORIA_ENTRADA") : nullptr;
    return x ? x->AsString() : std::string();
  };
  auto categoria = [&](const char* c) {
    platform::db::TField* x = Q_Categoria->Active() ? Q_Categoria->FindField(c) : nullptr;
    return x ? item_editor::Numero(x->Value()) : 0;
  };

  if (caixa == chkLiberadaBaseICMS) {
    guarda(caixa, "TRIBUTACAO_ALTERADA_MANUAL");
    LiberaCampoImposto(*DBEdit43, caixa);
    if (marcada) foca(DBEdit43);
    if (ativa) {
      // A hand-typed ICMS value no longer matches once the way its base is set changes, so that
      // override is dropped. Should this fire the other box's click, that box is not the active
      // control and no second recomputation starts.
      if (chkLiberadoICMS->Checked()) chkLiberadoICMS->SetChecked(false);
      // Unlike the other boxes, this one recomputes on ticking as well. The ICMS value is computed
      // in both cases; the ICMS and PIS/COFINS bases and the PIS and COFINS values only when the
      // box is cleared, so that ticking it does not overwrite the base about to be typed.
      verificaItem(false, !marcada, true, false, false, !marcada, false, !marcada, !marcada, false, false);
    }
  } else if (caixa == chkLiberadoICMS) {
    guarda(caixa, "LIBERADO_VALOR_ICMS_NFE1");
    // Without an ICMS situation there is nothing to override, so the box cannot stay ticked.
    if (sit("CODIGO_SITUACAO_TRIBUTARIA").empty()) {
      fecha(caixa, DBEdit44);
      guarda(caixa, "LIBERADO_VALOR_ICMS_NFE1");
      return;
    }
    // Lifts the lock that fecha may have set on an earlier click. It has to precede the
    // validation, which receives the same edit and acts on it afterwards.
    DBEdit44->SetReadOnly(false);
    ValidaSituacaoTributariaICMS(sit("CODIGO_SITUACAO_TRIBUTARIA"), false, *DBEdit4,
                                 categoria("NOTA_TRANSFERENCIA_ICMS"), *DBEdit44, caixa, categoriaTexto(),
                                 categoria("POSSUI_REGIME_ESPECIAL"));
    if (marcada) foca(DBEdit44);
    else recalcula(false, false, true, false, false, false, false, false, false, false, false);
  } else if (caixa == chkLiberadoIPI) {
    guarda(caixa, "LIBERADO_VALOR_IPI_NFE1");
    if (sit("SITUACAO_TRIBUTARIA_IPI").empty()) {
      fecha(caixa, DBEdit5);
      guarda(caixa, "LIBERADO_VALOR_IPI_NFE1");
      return;
    }
    DBEdit5->SetReadOnly(false);
    ValidaSituacaoTributariaIPI(sit("SITUACAO_TRIBUTARIA_IPI"), false, *DBEdit5, *DBEdit48, caixa);
    // Ticking the box while the edit cannot take the focus ends up in recalcula, which does
    // nothing for a ticked box. The typed amount is therefore not overwritten.
    if (marcada && DBEdit48->CanFocus()) foca(DBEdit48);
    else recalcula(false, false, false, false, true, false, false, false, false, false, false);
  } else if (caixa == chkLiberadoISS) {
    // ISS has no situation code to test here, so a base and a rate above 0 take its place as the
    // condition for keeping the box ticked.
    guarda(caixa, "LIBERADO_VALOR_ISS1");
    if (item_editor::Numero(item.FieldByName("BASE_CALCULO_ISS").Value()) <= 0 ||
        item_editor::Numero(item.FieldByName("ALIQUOTA_ISS").Value()) <= 0) {
      fecha(caixa, DBEdit60);
      guarda(caixa, "LIBERADO_VALOR_ISS1");
      return;
    }
    DBEdit60->SetReadOnly(false);
    LiberaCampoValorImposto(*DBEditBaseISS, *DBEdit59, *DBEdit60, caixa);
    if (marcada && DBEdit60->CanFocus()) foca(DBEdit60);
    else recalcula(false, false, false, false, false, false, false, false, false, true, false);
  } else if (caixa == chkLiberadoPIS || caixa == chkLiberadoCOFINS) {
    // PIS and COFINS share one situation, so both flags are stored and both edits validated
    // whichever box was clicked.
    guarda(chkLiberadoPIS, "LIBERADO_VALOR_PIS_NFE1");
    guarda(chkLiberadoCOFINS, "LIBERADO_VALOR_COFINS_NFE1");
    if (sit("SITUACAO_TRIBUTARIA_PIS").empty()) {
      fecha(chkLiberadoPIS, DBEdit56);
      fecha(chkLiberadoCOFINS, DBEdit57);
      guarda(chkLiberadoPIS, "LIBERADO_VALOR_PIS_NFE1");
      guarda(chkLiberadoCOFINS, "LIBERADO_VALOR_COFINS_NFE1");
      return;
    }
    DBEdit56->SetReadOnly(false);
    DBEdit57->SetReadOnly(false);
    ValidaSituacaoTributariaPisCofins(sit("SITUACAO_TRIBUTARIA_PIS"), false, *DBEdit53, *DBEdit56, *DBEdit54,
                                      *DBEdit57, chkLiberadoPIS, chkLiberadoCOFINS);
    // Only the cleared tax is recomputed: clearing PIS passes true for its value and false for
    // COFINS, so a COFINS amount typed by hand is kept.
    const bool pis = caixa == chkLiberadoPIS;
    if (marcada) foca(pis ? DBEdit56 : DBEdit57);
    else recalcula(false, false, false, false, false, false, false, pis, !pis, false, false);
  } else if (caixa == chkLiberadaValorDesoneracao) {
    guarda(caixa, "LIBERA_VALOR_DESONERACAO1");
    LiberaCampoImposto(*Edt_ValorDesoneracao, caixa);
    if (sit("CODIGO_SITUACAO_TRIBUTARIA").empty()) {
      fecha(caixa, Edt_ValorDesoneracao);
      guarda(caixa, "LIBERA_VALOR_DESONERACAO1");
      return;
    }
    Edt_ValorDesoneracao->SetReadOnly(false);
    if (marcada) foca(Edt_ValorDesoneracao);
    else recalcula(false, false, false, false, false, false, false, false, false, false, true);
    // Read again instead of using marcada, because the calls above had the box or the row in hand.
    // The edit's enabled state and colours then match what the box finally shows.
    const bool agora = caixa->Checked();
    Edt_ValorDesoneracao->SetEnabled(agora);
    Edt_ValorDesoneracao->SetColor(agora ? kCorLiberado : clBtnFace);
    Edt_ValorDesoneracao->Font().Color = agora ? clBlack : kCorTextoBloqueado;
  }
  HabilitaDesabilitaImpostoEntradaAutomatico();
}

}  // namespace entry_invoice
