// U_Nota_Entrada_Detalhe_Novo_Documento.cpp - the document fields of the
// entry-invoice header (model, series, access key, dates), the Energia and
// Transporte tabs they switch, and the header totals.
#include "core/RotinasTela.h"
#include "entry_invoice/ConsultaSefaz.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Cabecalho_p.h"
#include "platform/UndoGuard.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>

namespace entry_invoice {

using namespace platform::vcl;
using namespace cabecalho;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;

namespace {

// Codes that keep the Transporte tab in use: DBEdtModeloDocumentoExit hides the tab for the others
// unless NFeEstorno is 1, and ConfiguraPainelTransporte applies the category's modality to these
// alone. The match is on exact text, so callers trim the code first.
bool transporte(const std::string& modelo) { return modelo == "57" || modelo == "63" || modelo == "67"; }
// Decides in ConfiguraNotaEnergia whether the Energia tab shows. Codes are compared as text with
// their leading zero, so "6" is not taken for "06".
bool energia(const std::string& modelo) { return modelo == "06" || modelo == "28" || modelo == "29"; }

// Starts with a comma because callers append it straight after the quoted name of the locked
// field.
constexpr const char* kBoletim = ", pois existe Boletim de Ocorrencia vinculado na Nota de Entrada ";

}  // namespace

// ---- model, series, access key -------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::DBEdtModeloDocumentoExit(TObject*) {
  // The order of the steps matters. The id of the model is resolved first, since ExibeChaveAcesso
  // reads it, and v_codigo_modelo_documento_old keeps the previous model until the tabs have been
  // compared against it.
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> TField& { return nota.FieldByName(c); };
  const std::string modelo = platform::Trim(F("CODIGO_MODELO_DOCUMENTO").AsString());
  if (modelo.empty()) {
    // 1
    if (EmEdicao(nota)) {
      // Cleared only while the row is being edited, so leaving the field on an invoice that is
      // merely shown does not touch it.
      F("DESCRICAO_MODELO_DOCUMENTO").SetAsString("");
      F("ID_MODELO_DOCUMENTO_EFD").Clear();
    }
  } else {
    // 2
    auto q = Consulta({"SELECT /*PRG #1754*/ Descricao, id_modelo_documento_efd FROM TALVO_fis.modelo_documento_efd",
                       "WHERE codigo = :codigo"},
                      {{"codigo", Variant(modelo)}});
    // Both outcomes write to the row: an unknown code empties the description and id, a known one
    // fills them.
    Edita(nota);
    if (q->IsEmpty()) {
      F("DESCRICAO_MODELO_DOCUMENTO").SetAsString("");
      F("ID_MODELO_DOCUMENTO_EFD").Clear();
      MessageDlg("Modelo do Documento inválido ou não cadastrado!", TMsgDlgType::mtWarning, mbOK);
      Foca(DBEdtModeloDocumento);
      // The exception ends the method here, so v_codigo_modelo_documento_old still holds the last
      // accepted model and a corrected code is compared against that one.
      platform::Abort();
    }
    // 3
    F("DESCRICAO_MODELO_DOCUMENTO").SetValue(q->Fields(0).Value());
    F("ID_MODELO_DOCUMENTO_EFD").SetValue(q->Fields(1).Value());
    ConfiguraNotaEnergia();
    // 4
    if (modelo != v_codigo_modelo_documento_old) {
      // From "57" to "55" with NFeEstorno 0, the tab is hidden and the three freight fields are
      // cleared. From "55" to "01" it is hidden as well, but the fields keep their values because
      // the old model was not a transport one. With NFeEstorno 1 the other branch runs and the tab
      // is shown.
      if (!transporte(modelo) && NFeEstorno != 1) {
        tbsTransporte->SetTabVisible(false);
        if (transporte(platform::Trim(v_codigo_modelo_documento_old)))
          for (const char* c : {"TIPO_FRETE", "CODIGO_MODALIDADE_TRANSPORTE", "DESCRICAO_MODALIDADE_TRANSP"})
            F(c).Clear();
      } else if (!tbsTransporte->TabVisible()) {
        // Shown before the call, because ConfiguraPainelTransporte returns at once while the tab
        // is hidden. The old model is still unchanged at this point, so categoriaOuModeloMudou
        // reports a change and the defaults of the category are written.
        tbsTransporte->SetTabVisible(true);
        ConfiguraPainelTransporte();
      }
      exibePageControlInferior();
    }
    // 5
    SugereTransportadoraCTe();
    // Stored only after the tabs were configured; setting it earlier would make
    // categoriaOuModeloMudou miss the change of model.
    v_codigo_modelo_documento_old = modelo;
  }
  // 6
  ExibeChaveAcesso();
  // Must follow ExibeChaveAcesso, since the query panel depends on whether the key field has just
  // been enabled.
  AtualizaConsultaSefaz();
  if (PnConsultaChaveAcesso->Visible()) {
    // Forgetting the last key makes the exit handler below treat an unchanged key as new, so it is
    // queried again for the current model.
    v_ChaveAcessoNfe.clear();
    ErroChaveAcessoSefaz = "N";
    DBEdit_ChaveAcessoNFeExit(DBEdit_ChaveAcessoNFe);
  }
  // Placed after the query on purpose: for a model other than "55", an empty one included,
  // whatever the query left in the flag is replaced by "N".
  if (modelo != "55") ErroChaveAcessoSefaz = "N";
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit3Exit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Without an open row that carries a format, the series stays exactly as typed.
  if (!Q_EspecieSerie->Active() || Q_EspecieSerie->IsEmpty() || Q_EspecieSerie->FieldByName("FORMATO_SERIE").IsNull())
    return;
  const std::string serie = platform::Trim(nota.FieldByName("SERIE").AsString());
  if (serie.empty()) return;
  // The server converts the series to a number and back in the model's format, and LTRIM drops the
  // blank that TO_CHAR reserves for the sign. With format '000', "1" becomes " 001" and then
  // "001".
  auto q = Consulta({"SELECT /*PRG #1754*/ LTRIM(TO_CHAR(TO_NUMBER(:SERIE), EF.FORMATO_SERIE)) SERIE_FORMATADA",
                     "  FROM TALVO_FIS.MODELO_DOCUMENTO_EFD EF WHERE EF.CODIGO = :CODIGO"},
                    {{"SERIE", Variant(serie)}, {"CODIGO", nota.FieldByName("CODIGO_MODELO_DOCUMENTO").Value()}});
  if (q->IsEmpty()) return;
  Edita(nota);
  nota.FieldByName("SERIE").SetValue(q->Fields(0).Value());
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit_ChaveAcessoNFeExit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const std::string chave = platform::Trim(nota.FieldByName("CHAVE_ACESSO_NFE").AsString());
  // 1
  if (chave.empty() || Inteiro(nota, "IMPORTADA") != 0) {
    // An empty key or an imported invoice is not queried. The last key seen is left as it was, so
    // a key typed later is still compared with it.
    ErroChaveAcessoSefaz = "N";
    return;
  }
  // 2, 3
  SBSinconizaSEFAZ->SetEnabled(true);
  SBConsultaSEFAZ->SetEnabled(true);
  // Decides the visibility of the panel that the next test reads, so it has to run first.
  AtualizaConsultaSefaz();
  // 4, 5
  if (PnConsultaChaveAcesso->Visible() && chave != v_ChaveAcessoNfe) {
    // Reached only for a visible panel and a key that differs from the last one seen, so passing
    // through the field again does not repeat the query. The flag is reset before the call because
    // comConsultaSefaz copies it into the query object.
    SincronizaTecnoSpeed = 0;
    ConsultaChaveSefaz();
  }
  // Reached only if the query did not throw; after an exception the key still counts as new and
  // the next exit tries it again.
  v_ChaveAcessoNfe = chave;
}

// The two flags exist both here and in the query object. They are copied in before the action and
// copied back by the guard when the scope ends, also when the action throws, so what the query
// found before failing is not lost to the form.
void TF_Nota_Entrada_Detalhe_Novo::comConsultaSefaz(const std::function<void(TConsultaSefaz&)>& acao) {
  TConsultaSefaz& c = *ConsultaSefaz;
  c.ErroChaveAcessoSefaz = ErroChaveAcessoSefaz;
  c.SincronizaTecnoSpeed = SincronizaTecnoSpeed;
  platform::UndoGuard volta([&] {
    ErroChaveAcessoSefaz = c.ErroChaveAcessoSefaz;
    SincronizaTecnoSpeed = c.SincronizaTecnoSpeed;
  });
  acao(c);
}

void TF_Nota_Entrada_Detalhe_Novo::ConsultaChaveSefaz() {
  comConsultaSefaz([](TConsultaSefaz& c) { c.ConsultaChaveSefaz(); });
}

// The key can be typed only when IMPRIME_NOTA is 0 and the model is marked ELETRONICO = 1. Without
// a model id the lookup is skipped and the field is disabled. AtualizaConsultaSefaz relies on the
// enabled state set here.
void TF_Nota_Entrada_Detalhe_Novo::ExibeChaveAcesso() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const Variant modelo = nota.FieldByName("ID_MODELO_DOCUMENTO_EFD").Value();
  const Variant e = modelo.IsClear() ? Variant::Null()
                                     : core::BuscaValorCampo("TALVO_FIS.MODELO_DOCUMENTO_EFD", "ELETRONICO",
                                                             "ID_MODELO_DOCUMENTO_EFD", "", modelo);
  const bool habilita = Inteiro(nota, "IMPRIME_NOTA") == 0 && !e.IsClear() && e.AsInteger() == 1;
  DBEdit_ChaveAcessoNFe->SetEnabled(habilita);
  DBEdit_ChaveAcessoNFe->SetColor(habilita ? clWindow : clMenu);
}

// The old result is hidden and the timer stopped before the conditions are evaluated, so neither
// survives a change of key or model. The timer is started again only together with a visible
// panel.
void TF_Nota_Entrada_Detalhe_Novo::AtualizaConsultaSefaz() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  LblResultadoSefaz->SetVisible(false);
  LblResultadoSefaz->SetCaption("");
  TimerSefaz->SetEnabled(false);
  const bool mostra = ConsultaChaveSefazAtiva() && DBEdit_ChaveAcessoNFe->Enabled() && auxT == 0 &&
                      Inteiro(nota, "IMPORTADA") == 0;
  PnConsultaChaveAcesso->SetVisible(mostra);
  if (mostra) TimerSefaz->SetEnabled(true);
}

// ---- dates -------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::DBDateEdit1Enter(TObject*) { travaDataComBoletim("Data de Entrada", DBDateEdit1); }
void TF_Nota_Entrada_Detalhe_Novo::dbDataEmissaoEnter(TObject*) {
  travaDataComBoletim("Data de Emissão", dbDataEmissao);
}

// Runs each time a date field is entered and sets read-only both ways, so a date locked earlier is
// released once the conditions no longer hold.
void TF_Nota_Entrada_Detalhe_Novo::travaDataComBoletim(const char* campo, TDBDateEdit* data) {
  if (FsolicitarBoletimOcorrencia != 1) return;
  if (!Q_BO->Active()) reabreComChave(*Q_BO);
  // Both are needed: a linked row with IMPRIME_NOTA other than 1 leaves the date editable.
  const bool vinculado = !Q_BO->IsEmpty() && Inteiro(*m_lista->Q_Nota_Entrada, "IMPRIME_NOTA") == 1;
  if (vinculado) MessageDlg(std::string("Não é possível alterar a \"") + campo + "\"" + kBoletim,
                            TMsgDlgType::mtWarning, mbOK);
  data->SetReadOnly(vinculado);
}

void TF_Nota_Entrada_Detalhe_Novo::DBDateEdit1Exit(TObject*) {
  GRB_RegraFinanceira->SetVisible(InicioNovaDevolucaoFinanceira());
}

// ---- the Energia tab -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::ConfiguraNotaEnergia() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> TField& { return nota.FieldByName(c); };
  if (!qryTipoLigacao->Active()) qryTipoLigacao->Open();
  if (!qryGrupoTensao->Active()) qryGrupoTensao->Open();
  // 1
  if (!energia(platform::Trim(F("CODIGO_MODELO_DOCUMENTO").AsString()))) {
    // An empty value already means none: only a set one is zeroed, so a shown invoice stays unchanged.
    if (EmEdicao(nota))
      for (const char* c : {"CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO"})
        if (F(c).AsFloat() != 0) F(c).SetAsFloat(0);
    tbsEnergia->SetTabVisible(false);
    return;
  }
  // 2
  tbsEnergia->SetTabVisible(true);
  auto q = Consulta({"SELECT CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO FROM TALVO_MAT.PARAMETRO_MATERIAIS",
                     " WHERE CODIGO_EMPRESA = :codigo_empresa"},
                    {{"codigo_empresa", F("CODIGO_EMPRESA").Value()}});
  // The tab stays visible here; only the defaults are skipped. Below, a company value is taken
  // just where the invoice has none: with 3 as the company's default, 0 on the invoice becomes 3,
  // while 2 stays 2.
  if (q->IsEmpty() || !EmEdicao(nota)) return;
  // 3
  for (const char* c : {"CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO"})
    if (F(c).AsFloat() == 0 && q->FieldByName(c).AsFloat() > 0) F(c).SetValue(q->FieldByName(c).Value());
}

// ---- the Transporte tab ------------------------------------------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Novo::categoriaOuModeloMudou() const {
  // Compares with the values last accepted, so the answer is right only until the caller stores
  // the new category or model as the old one.
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  return nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").AsString() != v_sequencial_categoria_entrada_old ||
         platform::Trim(nota.FieldByName("CODIGO_MODELO_DOCUMENTO").AsString()) !=
             platform::Trim(v_codigo_modelo_documento_old);
}

void TF_Nota_Entrada_Detalhe_Novo::ConfiguraPainelTransporte() {
  if (!tbsTransporte->TabVisible()) return;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // 1, 2
  if (!transporte(platform::Trim(nota.FieldByName("CODIGO_MODELO_DOCUMENTO").AsString()))) {
    HabilitaPainelTransporte();
    return;
  }
  if (!EmEdicao(nota)) return;
  // 3
  DesabilitaPainelTransporte();
  // Closed first because an open dataset keeps the rows it has already read. The panel was
  // disabled just before, and the branches below release the parts the user may still fill.
  Q_ModalidadeTransporte->Close();
  Q_ModalidadeTransporte->Open();
  const std::string sit = situacao();
  // 4
  if (Q_ModalidadeTransporte->IsEmpty()) {
    if (sit == "F") DesabilitaPainelTransporte();
    else HabilitaPainelTransporte();
    return;
  }
  // Guards the writes below: an invoice opened again with the same category and model keeps the
  // freight type and modality it holds, even if the defaults have changed since.
  const bool mudou = categoriaOuModeloMudou();
  // 5
  const TField& frete = Q_ModalidadeTransporte->FieldByName("tipo_frete");
  if (!frete.IsNull()) {
    // A freight type fixed by the modality row locks the choice; a null one leaves it to the user.
    Label17->SetEnabled(false);
    DBLookupComboBox2->SetColor(clMenu);
    Pn_ModalidadeFrete->SetEnabled(false);
    if (!Q_ModalidadeFrete->Active()) Q_ModalidadeFrete->Open();
    if (mudou) nota.FieldByName("TIPO_FRETE").SetValue(frete.Value());
  } else {
    Pn_ModalidadeFrete->SetEnabled(true);
    Label17->SetEnabled(true);
    DBLookupComboBox2->SetColor(clWindow);
  }
  // 6
  const TField& modalidade = Q_ModalidadeTransporte->FieldByName("id_modalidade_transporte");
  if (!modalidade.IsNull()) {
    if (mudou) {
      // The row holds the modality's id, but the invoice stores its code, so the id is translated
      // first. DBEdit17Exit is then called by hand, because writing the field from code does not
      // run the control's exit event.
      const Variant codigo = core::BuscaValorCampo("TALVO_MAT.MODALIDADE_TRANSPORTE", "CODIGO_MODALIDADE_TRANSPORTE",
                                                   "ID_MODALIDADE_TRANSPORTE", "", modalidade.Value());
      nota.FieldByName("CODIGO_MODALIDADE_TRANSPORTE").SetValue(codigo);
      DBEdit17Exit(this);
    }
    if (sit != "C" && sit != "F" && sit != "R") HabilitaPainelTransporte();
  } else {
    Label20->SetEnabled(true);
    DBEdit17->SetColor(clWindow);
    Pn_ModalidadeTransporte->SetEnabled(true);
  }
}

// Disabling a panel blocks the controls on it without greying them, so labels and colours are
// changed one by one.
void TF_Nota_Entrada_Detalhe_Novo::DesabilitaPainelTransporte() {
  for (TWinControl* p : std::initializer_list<TWinControl*>{PnlTransporte, Panel4, Pn_ModalidadeTransporte})
    p->SetEnabled(false);
  DBLookupComboBox2->SetColor(clMenu);
  for (TDBEdit* e : {DBEdit17, DBEdit13, DBEdit14, DBEdit15, DBEdit19, DBEdit22, DBEdit12, DBEdit18})
    e->SetColor(clMenu);
  for (TControl* c : std::initializer_list<TControl*>{Label17, Label20, Label16, Label18, lblCidadeOrigem,
                                                      lblCidadeDestino, lblQtdVolumes, lblEspVol, DBText19, DBText18,
                                                      DBText3, DBText20, b_modalidade, b_transportadora,
                                                      btnCidadeOrigem, btnCidadeDestino})
    c->SetEnabled(false);
}

void TF_Nota_Entrada_Detalhe_Novo::HabilitaPainelTransporte() {
  core::HabilitaControles(*PnlTransporte, true);
  for (TWinControl* p : std::initializer_list<TWinControl*>{PnlTransporte, Panel4, Pn_ModalidadeFrete})
    p->SetEnabled(true);
  const bool frete = Pn_ModalidadeFrete->Enabled();
  Pn_ModalidadeTransporte->SetEnabled(frete);
  Label17->SetEnabled(frete);
  Label20->SetEnabled(frete);
  for (TControl* c : std::initializer_list<TControl*>{Label16, Label18, lblCidadeOrigem, lblCidadeDestino,
                                                      lblQtdVolumes, lblEspVol, DBText19, DBText18, DBText3, DBText20})
    c->SetEnabled(true);
  DBLookupComboBox2->SetColor(clWindow);
  for (TDBEdit* e : {DBEdit17, DBEdit13, DBEdit14, DBEdit15, DBEdit19, DBEdit22, DBEdit12, DBEdit18})
    e->SetColor(DBLookupComboBox2->Color());
}

void TF_Nota_Entrada_Detalhe_Novo::ExibePlacaVeiculo(bool Visivel) {
  for (TControl* c : std::initializer_list<TControl*>{Label18, DBEdit14, DBEdit15}) c->SetVisible(Visivel);
}

// ---- totals ------------------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::Valor_Total(TObject*) {
  if (v_nf_importacao_cat108) return;
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto v = [&](const char* c) {
    const TField& f = nota.FieldByName(c);
    return f.IsNull() ? 0.0 : f.AsFloat();
  };
  // Summed in cents: 0.1 + 0.2 is 0.30 here, as on the server's NUMBER columns.
  auto c = [&](const char* f) { return std::llround(v(f) * 100); };
  // Works on whole cents: products 100.10, discounts 10.05 and freight 5.00 give 10010 - 1005 +
  // 500 = 9505, stored as 95.05. A null field counts as 0.
  const long long total = c("TOTAL_PRODUTOS") - c("DESCONTOS") + c("FRETE") + c("DESPESAS_ACESSORIAS") +
                          c("VALOR_IPI") + c("SUBSTITUICAO_ICMS") + c("VALOR_SERVICO");
  // An error leaves the total as it was and reaches the error form (not a silent 0).
  Edita(nota);
  nota.FieldByName("VALOR_TOTAL").SetAsFloat(static_cast<double>(total) / 100);
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit7Enter(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Taken before the field is set to zero further down, after which the earlier value could no
  // longer be read.
  old_total_produtos = nota.FieldByName("TOTAL_PRODUTOS").AsFloat();
  if (FsolicitarBoletimOcorrencia != 1) return;
  if (!Q_BO->Active()) reabreComChave(*Q_BO);
  if (!Q_BO->IsEmpty())
    Advertencia(std::string("Não é possível alterar o \"Valor Produtos\"") + kBoletim);
  Edita(nota);
  nota.FieldByName("TOTAL_PRODUTOS").SetAsFloat(0);
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit7Exit(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!EmEdicao(nota)) return;
  // A product value of 0 leaves VALOR_TOTAL alone. The new value is recorded and the total
  // refreshed before the item taxes are recalculated.
  if (nota.FieldByName("TOTAL_PRODUTOS").AsFloat() > 0) Valor_Total(Sender);
  new_total_produtos = nota.FieldByName("TOTAL_PRODUTOS").AsFloat();
  RecalculaImpostoItens();
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit8Exit(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!EmEdicao(nota)) return;
  new_descontos = nota.FieldByName("DESCONTOS").AsFloat();
  if (nota.FieldByName("TOTAL_PRODUTOS").AsFloat() > 0) Valor_Total(Sender);
  RecalculaImpostoItens();
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit9Enter(TObject*) {
  old_despesas_acessorias = m_lista->Q_Nota_Entrada->FieldByName("DESPESAS_ACESSORIAS").AsFloat();
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit9Exit(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!EmEdicao(nota)) return;
  // Forms a pair with the value DBEdit9Enter recorded, and is set before the taxes are
  // recalculated.
  new_despesas_acessorias = nota.FieldByName("DESPESAS_ACESSORIAS").AsFloat();
  if (nota.FieldByName("TOTAL_PRODUTOS").AsFloat() > 0) Valor_Total(Sender);
  RecalculaImpostoItens();
}

void TF_Nota_Entrada_Detalhe_Novo::AtualizaValorNota() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Sums without GROUP BY return one row even for an invoice without items, and NVL turns their
  // nulls into 0, so the three fields can be read without an empty check.
  auto q = Consulta({" SELECT /*PRG #1754*/ nvl(SUM(t.valor_icms_st),0) valor_total_icms_st, ",
                     "        nvl(SUM(t.valor_frete),0) valor_frete, nvl(SUM(t.valor_imposto_importacao),0) valor_imposto_importacao",
                     "        FROM talvo_mat.item_entrada t ",
                     "  WHERE t.sequencial_nota_entrada = :sequencial_nota_entrada"},
                    {{"sequencial_nota_entrada", Variant(chaveNota())}});
  const char* campos[] = {"SUBSTITUICAO_ICMS", "FRETE", "VALOR_IMPOSTO_IMPORTACAO"};
  Variant antes[3];
  // Kept for the failure path below, which puts these values back into the row.
  for (int i = 0; i < 3; ++i) antes[i] = nota.FieldByName(campos[i]).Value();
  Edita(nota);
  // Works by position: the order of campos must stay that of the three selected columns.
  for (int i = 0; i < 3; ++i) nota.FieldByName(campos[i]).SetValue(q->Fields(i).Value());
  try {
    // Inside another save (an item's) this nests in its transaction and commits nothing of its own.
    Grava();
  } catch (...) {
    // The base put the row back in edit state: the header shows what it held before.
    Edita(nota);
    for (int i = 0; i < 3; ++i) nota.FieldByName(campos[i]).SetValue(antes[i]);
    // Passed on so that the caller, or the save this one is nested in, learns that nothing was
    // stored.
    throw;
  }
  Edita(nota);
}

}  // namespace entry_invoice
