// U_Nota_Entrada_Detalhe_Novo_Tela.cpp - the editor's screen state: what
// can be edited by situation, the key fields locked by items and payables,
// the whole-screen lock, the party binding, and the editor's shared checks.
// None of these writes data.
#include "core/ConsultasMantidas.h"
#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <algorithm>

namespace entry_invoice {

// Turns the invoice's one-letter situation into what the user can touch on the editor.
// estadoTelaPorSituacao runs the whole sequence: key fields, the editing switch ativaDesativaTela,
// distribution buttons, workflow, and last the screen lock HabilitaTela. Later steps overwrite
// flags set by earlier ones, so the order matters. BotoesPorSituacao serves the editing switch,
// offering the settling of divergences only in 'V' and the protocol only in 'F'. The rest lays out
// the panels, binds the party fields to supplier or customer, and answers yes-or-no questions from
// the record and the database.
void BotoesPorSituacao(TF_Nota_Entrada_Detalhe_Novo& e, const std::string& sit) {
  e.b_baixar->SetEnabled(sit == "V");
  e.b_reabrir->SetEnabled(false);
  // The menu entries repeat the state of the buttons; a rule changed for one has to be changed for
  // the other.
  e.BaixarDivergncias1->Enabled = sit == "V";
  e.ReabrirDivergncias1->Enabled = false;
  e.btnProtocolo->SetEnabled(sit == "F");
  e.Protocolo1->Enabled = sit == "F";
}

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

// Takes true for an editable invoice. The broad switches over whole panels come first and the
// exceptions for single controls after them, so an exception moved up could be overwritten by a
// panel switch.
void TF_Nota_Entrada_Detalhe_Novo::ativaDesativaTela(bool status) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const std::string sit = situacao();
  // 1
  const bool fechar = status || sit == "O";
  // This caption doubles as state: NotaAberta compares it with "&Reabrir Nota", so the two texts
  // must stay identical. Situation 'O' keeps "Fechar" although its fields are locked, and
  // therefore counts as open.
  b_conferir_nota->SetCaption(fechar ? "&Fechar Nota" : "&Reabrir Nota");
  FecharNota1->Caption = fechar ? "Fechar Nota" : "Reabrir Nota";
  // 2
  for (TWinControl* c : std::initializer_list<TWinControl*>{Panel1, Panel7, GroupBox2, grd_ItensEntrada, Panel8,
                                                           grd_Tributacao, Panel13, grd_OutrosImpostos, Panel12,
                                                           grd_FreteNota, panelFrete, pnDistribuicaoFinanceiraTopo,
                                                           Panel16, grd_DistribuicaoCusto, grd_Titulo_Pagar})
    core::HabilitaControles(*c, status);
  // An existing invoice keeps its category and currency (the header's lookups stay locked).
  if (auxT == 1) {
    DBEdit28->SetEnabled(false);
    b_categoria->SetEnabled(false);
    b_moeda->SetEnabled(false);
  }
  cbCampoPesq->SetEnabled(status);
  // Step 11 reads this flag back and can only narrow it, so it has to be set before that step.
  b_del_tributacao->SetEnabled(status);
  Edit1->SetEnabled(status);
  // 3
  if (status && v_credito_icms_ativo_permanente == 1) {
    // With this ICMS credit flag at 1 the instalments cannot be added, changed or deleted even on
    // an editable invoice. Step 7 repeats the rule for the change button on a locked one.
    for (TSpeedButton* b : {b_add_vencimento, b_modifica_vencimento, b_exclui_vencimento}) b->SetEnabled(false);
    for (TMenuItem* m : {Adiciona2, Modifica2, Exclui2}) m->Enabled = false;
  }
  // 4
  for (TWinControl* c : std::initializer_list<TWinControl*>{TabSheetConferencia, TabSheetEquipamento, TabInvoice, Panel26})
    core::HabilitaControles(*c, status);
  // 5
  const Variant categoria = nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value();
  // The related-documents tab does not follow status: outside 'F' the category's manual-entry flag
  // alone decides, and a null flag counts as no. Without a category, or in 'F', the tab is left as
  // it was.
  if (!categoria.IsClear() && sit != "F") {
    const Variant manual = core::BuscaValorCampo("TALVO_MAT.Categoria_Nota_Entrada", "PERMITIR_DIGITACAO_MANUAL",
                                                 "Sequencial_Categoria_Entrada", "", categoria);
    core::HabilitaControles(*tsDocumentosRelacionados, !manual.IsClear() && manual.AsInteger() == 1);
  }
  // 6
  pnTopoEsquerdo->SetEnabled(status);
  core::HabilitaControles(*Panel22, status);
  // 7
  if (!status) {
    // On a locked invoice the change buttons for items, costs and, unless the ICMS credit flag is
    // 1, instalments are turned on again. This has to follow the panel locks above.
    b_modifica_item->SetEnabled(true);
    b_ModificaCusto->SetEnabled(true);
    b_modifica_vencimento->SetEnabled(v_credito_icms_ativo_permanente != 1);
  }
  // 8, 9
  BotoesPorSituacao(*this, sit);
  // 10
  const bool contrato = sit == "A" || sit == "D";
  // The contract fields follow the situation alone, 'A' or 'D', whatever status says. Step 12 uses
  // the same condition to open the add-order button.
  for (TControl* c : std::initializer_list<TControl*>{edtContrato, btnContrato, edtParcela, btnParcela, edtDataVencimento})
    c->SetEnabled(contrato);
  // 11: a generated line of the other taxes is neither changed nor deleted; a user without
  // the delete right deletes none
  TQuery& outra = *Q_Outra_Tributacao;
  // ORIGEM 'A' or empty marks a generated line. Changing depends on the origin only; deleting also
  // needs the flag set from status in step 2 and a user without NO_Delete. With no current line
  // the buttons keep their earlier state.
  if (outra.Active() && !outra.IsEmpty()) {
    const std::string origem = outra.FieldByName("ORIGEM").AsString();
    const bool manual = !origem.empty() && origem != "A";
    b_modifica_tributacao->SetEnabled(manual);
    b_del_tributacao->SetEnabled(b_del_tributacao->Enabled() && manual && !NO_Delete);
  }
  // 12
  const bool importada = nota.FieldByName("IMPORTADA").AsInteger() == 1 && nota.State() != TDataSetState::dsInsert;
  // An invoice still being inserted is never treated as imported, whatever its IMPORTADA field
  // holds.
  if (!importada) {
    if (contrato) b_add_ordem->SetEnabled(true);
  } else {
    for (TWinControl* c : std::initializer_list<TWinControl*>{panel_propriedade, Panel25, PnlTransporte,
                                                             PnlOBjCustoEmpenho, PnlPeso, pnlNotaEnergiaEletrica,
                                                             PnRecepcao, PnlContaCorrente, PnlQuantVol})
      core::HabilitaControles(*c, false);
    b_add_item->SetEnabled(false);
    // DBEdit27 is opened again after the panels were locked, so it stays editable on an imported
    // invoice until the situation is 'C', 'F', 'O' or 'R'. Both the enabled and the read-only flag
    // are set, as either one would block typing.
    if (sit != "C" && sit != "F" && sit != "O" && sit != "R") {
      DBEdit27->SetEnabled(true);
      DBEdit27->SetReadOnly(false);
    }
    b_add_ordem->SetEnabled(false);
    // An imported invoice's orders came with its file: the order buttons do nothing.
    for (TSpeedButton* b : {b_add_ordem, b_exclui_ordem, btnAdicionaOc, btnExcluiOc}) b->OnClick = nullptr;
    // Enabling this group makes step 13 enable the two animal-order buttons and attach their
    // handlers again, for an imported invoice as well.
    groupOrdemCompraAnimais->SetEnabled(true);
  }
  // 13
  btnAdicionaOc->SetEnabled(groupOrdemCompraAnimais->Enabled());
  btnExcluiOc->SetEnabled(groupOrdemCompraAnimais->Enabled());
  // A handler removed in step 12 stays null until it is assigned again, so each pass puts it back
  // where the group is enabled. Otherwise the buttons would stay dead on the next invoice shown in
  // the same form.
  if (GroupBox1->Enabled()) {
    b_add_ordem->OnClick = [this](TObject* s) { b_add_ordemClick(s); };
    b_exclui_ordem->OnClick = [this](TObject* s) { b_exclui_ordemClick(s); };
  }
  if (groupOrdemCompraAnimais->Enabled()) {
    btnAdicionaOc->OnClick = [this](TObject* s) { btnAdicionaOcClick(s); };
    btnExcluiOc->OnClick = [this](TObject* s) { btnExcluiOcClick(s); };
  }
  // 14: an occurrence report paid by card keeps its financial rule
  if (GRB_RegraFinanceira->Visible()) cxDB_RegraFinanceira->SetEnabled(!VerificaBOPedidoCartao(chaveNota()));
  RestringeExclusaoVinculos();
}

// Situations 'F', 'C' and 'R' lose editing but keep the tabs and groups enabled by HabilitaTela,
// while 'O' loses both. HabilitaTela runs last because it writes the close and protocol buttons
// again.
void TF_Nota_Entrada_Detalhe_Novo::estadoTelaPorSituacao() {
  const std::string sit = situacao();
  habilitaDesabilitaCampos();
  ativaDesativaTela(sit != "F" && sit != "C" && sit != "R" && sit != "O");
  botoesDistribuicao();
  verificaWorkflow();
  HabilitaTela(sit != "O");  // awaiting analysis: the whole screen locked, sending still possible
}

// Locks the fields that identify the invoice as soon as it has one item or one payable: no items
// and a single payable is enough. Both datasets are opened first when closed, because their
// emptiness can only be judged on an open one.
void TF_Nota_Entrada_Detalhe_Novo::habilitaDesabilitaCampos() {
  if (!Q_Item_Entrada->Active()) reabreComChave(*Q_Item_Entrada);
  if (!Q_Titulo_Pagar->Active()) reabreComChave(*Q_Titulo_Pagar);
  const bool trava = !Q_Item_Entrada->IsEmpty() || !Q_Titulo_Pagar->IsEmpty();
  for (TWinControl* c : std::initializer_list<TWinControl*>{DBEdit25, DBEdit30, DBEdit1, DBEdtCNPJPessoa, DBEdit31,
                                                           DBEdit2, DBEdit3, DBDateEdit1, dbDataEmissao})
    c->SetEnabled(!trava);
  // DBEdit4 has a second condition: it also stays locked while DBEdit28 is disabled.
  DBEdit4->SetEnabled(!trava && DBEdit28->Enabled());
  DBDateEdit1->SetReadOnly(trava);
  dbDataEmissao->SetReadOnly(trava);
}

// Locks or frees the screen by walking the form's owned components, so a tab sheet or group box
// added to the form is covered without a change here. The conference, purchase-divergence and
// items tabs are exempt and keep the state they had.
void TF_Nota_Entrada_Detalhe_Novo::HabilitaTela(bool Habilita) {
  pnTopoEsquerdo->SetEnabled(Habilita);
  B_Grava->SetEnabled(Habilita);
  // A cancelled or denied invoice is neither closed nor reopened here; the protocol is a closed invoice's.
  const std::string sit = situacao();
  b_conferir_nota->SetEnabled(Habilita && sit != "C" && sit != "R");
  btnProtocolo->SetEnabled(Habilita && sit == "F");
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (auto* aba = dynamic_cast<TTabSheet*>(c)) {
      if (aba != TabSheetConferencia && aba != tbsDivergenciaCompra && aba != TabSheetItens)
        aba->SetEnabled(Habilita);
    } else if (auto* grupo = dynamic_cast<TGroupBox*>(c)) {
      // This overwrites the group's own flag in both directions, so a lock meant for a single
      // group box has to be set after this call.
      grupo->SetEnabled(Habilita);
    }
  }
  b_EnviarAnalise->SetEnabled(true);
}

// The lower page control is shown while at least one of its three tabs is visible. The layout is
// computed again straight after, since the main page control starts where this one ends.
void TF_Nota_Entrada_Detalhe_Novo::exibePageControlInferior() {
  pnlPageControl2->SetVisible(tbsTransporte->TabVisible() || tbsContabil->TabVisible() ||
                              tbsEnergia->TabVisible());
  dispoeTela();
}

// Works from top to bottom with a running offset y, hidden panels taking no space. It must run
// again whenever the visibility of a panel or the height of the header changes.
void TF_Nota_Entrada_Detalhe_Novo::dispoeTela() {
  // The header's two parts as high as the header; at the right its visible panels one under the
  // other, then the freight-letter and occurrence-report groups side by side, and the order groups side
  // by side in what is left, each grid under its buttons.
  const int altura = Panel1->Height();
  pnTopoEsquerdo->SetHeight(altura);
  pnTopoDireito->SetHeight(altura);
  int y = 0;
  for (TControl* c : std::initializer_list<TControl*>{PnRecepcao, grbContratoDespesas, PnlContaCorrente,
                                                      Pnl_FechamentoComissaEntidade})
    if (c->Visible()) {
      c->SetTop(y);
      y += c->Height();
    }
  int linha = 0;
  for (TControl* c : std::initializer_list<TControl*>{gbCartaFrete, GroupBox6, GRB_RegraFinanceira})
    if (c->Visible()) {
      // These groups share one top, and the row is as high as its tallest visible member: heights
      // of 40 and 55 move y down by 55. With none visible the row adds nothing.
      c->SetTop(y);
      linha = std::max(linha, c->Height());
    }
  y += linha;
  // The order groups get the height left over, but at least 46 pixels, and are anchored to the
  // header's foot. With a header of 200 and y at 120 they are 80 high from 120; with y at 160 they
  // are 46 high and start at 154.
  const int ordens = std::max(altura - y, 46);
  for (auto [grupo, grade] : {std::pair<TControl*, TControl*>{groupOrdemCompraAnimais, grd_OrdCompAnimais},
                              std::pair<TControl*, TControl*>{GroupBox1, grd_OC},
                              std::pair<TControl*, TControl*>{gbOrdemAbastecimento, grd_OrdemAbastecimento}}) {
    grupo->SetTop(altura - ordens);
    grupo->SetHeight(ordens);
    // Four pixels are kept free below the grid, and a negative height is cut to 0. A grid under 20
    // pixels is hidden: a group of 46 with its grid at 24 leaves 18, so only the buttons show.
    grade->SetHeight(std::max(ordens - grade->Top() - 4, 0));
    grade->SetVisible(grade->Height() >= 20);
  }
  // The bands under the header: the lower page control when shown, the main one down to the totals.
  pnlPageControl2->SetTop(Panel1->Top() + altura);
  // A hidden lower page control counts as zero height, so the main one moves up into its place.
  const int topo = pnlPageControl2->Top() + (pnlPageControl2->Visible() ? pnlPageControl2->Height() : 0);
  PageControl1->SetTop(topo);
  PageControl1->SetHeight(pnBottom->Top() - topo);
  // The items' grid down to its selection buttons at the foot of the sheet (below its tab row).
  const int folha = PageControl1->Height() - 28;
  Panel28->SetTop(folha - Panel28->Height());
  grd_ItensEntrada->SetHeight(Panel28->Top() - grd_ItensEntrada->Top());
}

// Binds the party fields to the customer when Devolucao is 1 and to the supplier for any other
// value. Label, code, tax number and name switch together; changing only some would show one
// party's code beside the other's name.
void TF_Nota_Entrada_Detalhe_Novo::HabilitaFornecedorOuCliente(int Devolucao) {
  const bool cliente = Devolucao == 1;
  Label1->SetCaption(cliente ? "Cliente" : "Fornecedor");
  DBEdit1->SetDataField(cliente ? "CODIGO_CLIENTE" : "CODIGO_FORNECEDOR");
  DBEdtCNPJPessoa->SetDataField(cliente ? "CGC_CLIENTE" : "CGC_FORNECEDOR");
  DBText1->SetDataField(cliente ? "RAZAO_SOCIAL_CLIENTE" : "RAZAO_SOCIAL_FORNECEDOR");
}

// Reads the answer off the button's caption, so it is meaningful only after ativaDesativaTela has
// run for the current invoice. After estadoTelaPorSituacao it is false for 'F', 'C' and 'R'.
bool TF_Nota_Entrada_Detalhe_Novo::NotaAberta() const { return b_conferir_nota->Caption() != "&Reabrir Nota"; }

// ---- shared checks ------------------------------------------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Novo::ModeloDocumentoEletronico() {
  // With the access-key field disabled the answer is no, and no query is run. A missing model or a
  // null flag also counts as not electronic.
  if (!DBEdit_ChaveAcessoNFe->Enabled()) return false;
  const Variant modelo = m_lista->Q_Nota_Entrada->FieldByName("ID_MODELO_DOCUMENTO_EFD").Value();
  if (modelo.IsClear()) return false;
  const Variant e = core::BuscaValorCampo("TALVO_FIS.MODELO_DOCUMENTO_EFD", "ELETRONICO",
                                          "ID_MODELO_DOCUMENTO_EFD", "", modelo);
  return !e.IsClear() && e.AsInteger() == 1;
}

// The category's flag decides whether the issue of the purchase order is checked. No category, or
// a null flag, means no check.
bool TF_Nota_Entrada_Detalhe_Novo::validar_emissao_compra() {
  const Variant categoria = m_lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value();
  if (categoria.IsClear()) return false;
  const Variant v = core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "VALIDAR_EMISSAO_ORDEM_COMPRA",
                                          "SEQUENCIAL_CATEGORIA_ENTRADA", "", categoria);
  return !v.IsClear() && v.AsInteger() == 1;
}

// Reads the NF-e linked to the saved invoice row, not the values on screen. Without a linked NF-e
// the answer is 'D', so callers cannot tell that case from an NF-e whose own situation is 'D'.
std::string TF_Nota_Entrada_Detalhe_Novo::retornaSituacaoNfe() {
  core::Consulta q({"SELECT NF.SITUACAO FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_MAT.NOTA_ENTRADA N",
                    " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :N AND NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL"});
  q->ParamByName("N").SetAsFloat(chaveNota());
  q->Open();
  return q->IsEmpty() ? "D" : q->Fields(0).AsString();
}

// A product counts as composite when its flag is 1, or when it is 0 and composition rows exist for
// it. A null flag matches neither test, so such a product is not counted even if it has
// composition rows.
bool TF_Nota_Entrada_Detalhe_Novo::existemItensCompostos() {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_VEN.PRODUTO P");
  q->SQL.Add(" WHERE I.SEQUENCIAL_NOTA_ENTRADA = :N AND P.CODIGO_MATERIAL = I.CODIGO_MATERIAL");
  q->SQL.Add("   AND (P.ROMANEIO_COMPOSICAO = 1 OR (P.ROMANEIO_COMPOSICAO = 0 AND EXISTS");
  q->SQL.Add("        (SELECT 1 FROM TALVO_VEN.COMPOSICAO C WHERE C.CODIGO_PRODUTO = P.CODIGO_PRODUTO)))");
  q->ParamByName("N").SetAsFloat(chaveNota());
  q->Open();
  return q->Fields(0).AsInteger() > 0;
}

// Takes the plate flag already held in the record, null counting as 0. DBEdit17Exit calls the
// other overload directly with the value it has just read.
void TF_Nota_Entrada_Detalhe_Novo::ExibePlacaVeiculo() {
  ExibePlacaVeiculo(m_lista->Q_Nota_Entrada->FieldByName("UTILIZA_PLACA").AsInteger() == 1);
}

}  // namespace entry_invoice
