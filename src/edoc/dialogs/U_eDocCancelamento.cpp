// U_eDocCancelamento.cpp - the cancellation dialog: the panels by mode and
// motive, the reception and destination-order checks, the transfers of
// shipped boxes and their undoing, the confirmation and the leave.
#include "edoc/dialogs/U_eDocCancelamento.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "core/forms/Montagem.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "edoc/U_eDoc.h"
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace edoc {

using namespace platform::vcl;
using core::CriaControle;
using platform::Variant;
using platform::db::TQuery;

// Collects what a cancellation needs (justification, motive, physical reception or destination
// order) and hands it to the manager through dadosCancelamento. FormShow clears and counts the
// rows of the manager's Q_NFeSelecionada, then filters them to the documents shipped by reader:
// one such document is worked in the edits, several in a grid over the same query. Transfers of
// boxes run in TF_ExportacaoProdutosExpedidos, and Impl remembers where they went, so that a
// change of destination or motive, or leaving the dialog, can take them back. Closing passes
// through desfazerTransferencias, which a confirmation turns off by setting vConfirma before
// Close.
TF_eDocCancelamento* F_eDocCancelamento = nullptr;

namespace {

// Begins in lower case because ValidarRecepcaoFisica puts "Documento Nº ..., " before it when
// several documents are shown.
constexpr const char* kNaoEncerrada =
    "não será possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, verifique!";
constexpr const char* kRestaram =
    "Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem transferidos para o "
    "Pedido de Destino! Por favor, clique novamente em \"Transferência Expedição\"";
constexpr const char* kSimilares =
    "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a transferência "
    "de produtos Expedidos manualmente!";

// A closed return reception of the row's invoice, whose order ships by reader.
constexpr const char* kRecepcao =
    "SELECT /*PRG #6174*/ COUNT(*) QTDE\n"
    "  FROM TALVO_VEN.RECEPCAO_PRODUTO R\n"
    " WHERE R.ID_RECEPCAO_PRODUTO = :ID_RECEPCAO_PRODUTO\n"
    "   AND R.TIPO_RECEPCAO = 'N'\n"
    "   AND R.DATA_ENCERRAMENTO IS NOT NULL\n"
    "   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_VEN.ITEM_RECEPCAO_PRODUTO IR\n"
    "                WHERE IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO)\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.ITEM_PEDIDO IP\n"
    "                WHERE NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
    "                  AND IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND IP.MODO_EMBARQUE = 'L')";
// The approved orders of the company on a manifest, with the manifest's shipped flag and the boxes
// on the other orders of the manifest and on this one.
constexpr const char* kRomaneio =
    "SELECT /*PRG #6174*/ COUNT(*) TOTAL, NVL(MAX(R.EXPEDIDO), 0) EXPEDIDO,\n"
    "       NVL(MAX((SELECT COUNT(*) FROM TALVO_VEN.PEDIDO P2, TALVO_VEN.ITEM_PEDIDO I2,\n"
    "                      TALVO_VEN.ITEM_PEDIDO_LOTE L2\n"
    "                WHERE P2.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
    "                  AND P2.SEQUENCIAL_PEDIDO <> P.SEQUENCIAL_PEDIDO\n"
    "                  AND I2.SEQUENCIAL_PEDIDO = P2.SEQUENCIAL_PEDIDO\n"
    "                  AND L2.SEQUENCIAL_ITEM_PEDIDO = I2.SEQUENCIAL_ITEM_PEDIDO)), 0) EXPEDIDO_PEDIDO,\n"
    "       NVL(MAX((SELECT COUNT(*) FROM TALVO_VEN.ITEM_PEDIDO I3, TALVO_VEN.ITEM_PEDIDO_LOTE L3\n"
    "                WHERE I3.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
    "                  AND L3.SEQUENCIAL_ITEM_PEDIDO = I3.SEQUENCIAL_ITEM_PEDIDO)), 0) EXPEDIDO_PEDIDO_ATUAL\n"
    "  FROM TALVO_VEN.PEDIDO P, TALVO_VEN.ROMANEIO R\n"
    " WHERE R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO\n"
    "   AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND P.SITUACAO = 'A'\n"
    "   AND P.SEQUENCIAL_ROMANEIO IS NOT NULL\n"
    "   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA";
// Counts the order's items whose product is in GRUPO_PRODUTO on either side, as the product itself
// or as the one replaced. An order of three items with two such products gives 2, and
// ValidaPedidoDestino refuses anything above 0.
constexpr const char* kSimilar =
    "SELECT /*PRG #6174*/ COUNT(*) QTDE FROM TALVO_VEN.ITEM_PEDIDO I\n"
    " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND EXISTS (SELECT 1 FROM TALVO_VEN.GRUPO_PRODUTO G\n"
    "                WHERE G.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO OR G.PRODUTO_SUBSTITUIDO = I.SEQUENCIAL_PRODUTO)";
// Counts the items whose product is flagged for composition on the manifest or which
// COMPOSICAO_VIRTUAL reports as a composition. A null flag counts as 0, so such a product depends
// on the function alone.
constexpr const char* kComposto =
    "SELECT /*PRG #6174*/ COUNT(*) QTDE FROM TALVO_VEN.ITEM_PEDIDO I, TALVO_VEN.PRODUTO PR\n"
    " WHERE PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO\n"
    "   AND I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
    "   AND (NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1 OR TALVO_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL) = 1)";

// Returns the query already open with its parameters bound by name. The statements passed here are
// aggregates without GROUP BY, so one row comes back even when nothing matches, and callers read
// the fields without testing for an empty result.
std::unique_ptr<TQuery> consulta(const char* sql, std::initializer_list<std::pair<const char*, Variant>> ps) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [n, v] : ps) q->ParamByName(n).SetValue(v);
  q->Open();
  return q;
}

// Blanks around the number are dropped: " 45 " gives 45. An empty or non-numeric text gives 0,
// which the callers treat as "no number informed".
int numero(const std::string& texto) { return platform::StrToIntDef(platform::Trim(texto), 0); }

// A null field reads as 0, so counters and flags never filled in compare as "none" or "not
// finished" without a separate test.
int inteiro(TQuery& q, const char* campo) {
  const Variant v = q.FieldByName(campo).Value();
  return v.IsClear() ? 0 : v.AsInteger();
}

void aviso(const std::string& texto) { MessageDlg(texto, TMsgDlgType::mtWarning, mbOK); }

/// The transfer form owned by `dono` while it lives.
struct Transferencia {
  // Creates the transfer form and points its global at it. The form lives as long as this object,
  // so each use is kept inside a block or a short method.
  explicit Transferencia(TComponent* dono)
      : f(Create<TF_ExportacaoProdutosExpedidos>(dono)) {
    F_ExportacaoProdutosExpedidos = f;
  }
  // Frees the form at the end of the scope. Results such as vFinalizadaTransferencia have to be
  // copied out before that, as both transfer methods do.
  ~Transferencia() { FreeAndNil(f); }
  TF_ExportacaoProdutosExpedidos* f;
};

}  // namespace

// The dialog's state behind the header. Orders and receptions use 0 for "none" throughout, and the
// tests on them rely on it.
struct TF_eDocCancelamento::Impl {
  // "D" for a withdrawn sale, "N" for a new invoicing; lerDadosCancelamento sets it from the radio
  // buttons.
  std::string vMotivoCancelamento = "D";
  int vRecepcaoFisica = 0;
  int vPedidoDestino = 0;
  // Number of selected documents with reader items. Exactly 1 puts the dialog in single mode with
  // the edits; more leads to the grid.
  int vQtdNfeSelecComLeitor = 0;
  bool vExistePedidoItensLeitor = false;
  // Set by the confirmation just before Close. From then on the undo methods answer true without
  // moving anything, so the confirmed transfers stay.
  bool vConfirma = false;
  // The destination last accepted in the edit and the one being checked now. edtPedidoDestinoExit
  // compares them to learn whether the destination has changed.
  double oldPedido = 0, newPedido = 0;
  bool voltando = false;  ///< the radio is being put back: its click does nothing more
  /// Where boxes were moved: the single mode's destination, and each grid row's by its note
  /// (ID_NOTA_FISCAL). An undo moves back from these only, never from a destination merely typed,
  /// whose own boxes would otherwise be taken.
  int transferido = 0;
  std::map<int, int> transferidos;
};

TF_eDocCancelamento::TF_eDocCancelamento(TF_eDoc& manager)
    : TF_Single_Form5(&manager), d(std::make_unique<Impl>()), m_manager(manager) {
  SetName("F_eDocCancelamento");
  SetCaption("Cancelamento");
  SetBounds(0, 0, 560, 420);
  // The inherited leave button becomes the OK button, and the added SpeedButton3 becomes "Sair".
  // The handlers are crossed to match: SpeedButton3Click confirms and B_SairClick leaves, so their
  // names must not be read as the button they serve.
  B_Sair->SetCaption("&OK");
  B_Sair->SetHint("Confirma os dados");
  B_Sair->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  SpeedButton3 = core::forms::NovoBotao(*this, *ToolBar1, "SpeedButton3", "&Sair", "Fecha a tela");
  SpeedButton3->OnClick = [this](TObject* s) { B_SairClick(s); };
  // Closing by whichever route first takes the transferred boxes back. If that is refused the
  // dialog stays open, so boxes are not left on a destination the user has abandoned.
  OnCloseQuery = [this](TObject*, bool& pode) { pode = desfazerTransferencias(); };

  auto painel = [&](const char* nome, int y, int h) { return CriaControle<TPanel>(this, this, nome, 0, y, 560, h); };
  auto rotulo = [&](TWinControl* pai, const char* nome, const char* caption, int x, int y) {
    auto* l = CriaControle<TLabel>(this, pai, nome, x, y, 110, 16);
    l->SetCaption(caption);
  };
  pnlJustificativa = painel("pnlJustificativa", 40, 110);
  rotulo(pnlJustificativa, "lblJustificativa", "Justificativa", 8, 4);
  MemoJustificativaCancelamento =
      CriaControle<TMemo>(this, pnlJustificativa, "MemoJustificativaCancelamento", 8, 22, 540, 84);
  MemoJustificativaCancelamento->SetHint("Justificativa");
  pnlMotivoCancelamento = painel("pnlMotivoCancelamento", 150, 30);
  rotulo(pnlMotivoCancelamento, "lblMotivo", "Motivo", 8, 6);
  rdbDesistenciaVenda = CriaControle<TRadioButton>(this, pnlMotivoCancelamento, "rdbDesistenciaVenda", 120, 4, 180, 20);
  rdbDesistenciaVenda->SetCaption("Desistência da Venda");
  rdbNovoFaturamento = CriaControle<TRadioButton>(this, pnlMotivoCancelamento, "rdbNovoFaturamento", 310, 4, 180, 20);
  rdbNovoFaturamento->SetCaption("Novo Faturamento");
  // Checked before the click handlers are assigned. Checking a radio fires its click, and
  // rdbDesistenciaVendaClick would reach edits and a grid that are not created yet.
  rdbDesistenciaVenda->SetChecked(true);
  rdbDesistenciaVenda->OnClick = [this](TObject* s) { rdbDesistenciaVendaClick(s); };
  rdbNovoFaturamento->OnClick = [this](TObject* s) { rdbNovoFaturamentoClick(s); };
  pnlRecepcaoFisica = painel("pnlRecepcaoFisica", 180, 30);
  rotulo(pnlRecepcaoFisica, "lblRecepcaoFisica", "Recepção Física", 8, 6);
  edtRecepcaoFisica = CriaControle<TEdit>(this, pnlRecepcaoFisica, "edtRecepcaoFisica", 120, 4, 100, 21);
  edtRecepcaoFisica->SetHint("Recepção Física");
  spBtnPesquisaRecepFisica = CriaControle<TBitBtn>(this, pnlRecepcaoFisica, "spBtnPesquisaRecepFisica", 222, 4, 24, 21);
  spBtnPesquisaRecepFisica->SetHint("Pesquisa Recepção Física");
  pnlPedidoDestino = painel("pnlPedidoDestino", 210, 30);
  rotulo(pnlPedidoDestino, "lblPedidoDestino", "Pedido Destino", 8, 6);
  edtPedidoDestino = CriaControle<TEdit>(this, pnlPedidoDestino, "edtPedidoDestino", 120, 4, 100, 21);
  edtPedidoDestino->SetHint("Pedido Destino");
  spBtnPesquisaPedidoDestino =
      CriaControle<TBitBtn>(this, pnlPedidoDestino, "spBtnPesquisaPedidoDestino", 222, 4, 24, 21);
  spBtnPesquisaPedidoDestino->SetHint("Pesquisa Pedido Destino");
  btnTranferenciaExpedicao = CriaControle<TBitBtn>(this, pnlPedidoDestino, "btnTranferenciaExpedicao", 260, 2, 160, 25);
  btnTranferenciaExpedicao->SetCaption("Transferir Expedição");
  btnTranferenciaExpedicao->SetHint("Transferir Expedição do Pedido Origem para o Pedido Destino");
  pnlRealizouTransferencia = painel("pnlRealizouTransferencia", 240, 26);
  ckbRealizaTransferencia =
      CriaControle<TCheckBox>(this, pnlRealizouTransferencia, "ckbRealizaTransferencia", 8, 4, 400, 18);
  ckbRealizaTransferencia->SetCaption("Realizou Transferência dos Produtos Expedidos");
  // Shows the result of the transfer form and is never ticked by hand;
  // validarTransferenciaConcluida relies on it in single mode.
  ckbRealizaTransferencia->SetEnabled(false);
  pnlDocumentosItensLeitor = painel("pnlDocumentosItensLeitor", 266, 150);
  grpBoxVariasNotasSelecionadas =
      CriaControle<TGroupBox>(this, pnlDocumentosItensLeitor, "grpBoxVariasNotasSelecionadas", 4, 0, 550, 146);
  grpBoxVariasNotasSelecionadas->SetCaption(" Documentos com Leitor ");
  dtsDocumentosComLeitor = std::make_unique<platform::db::TDataSource>();
  // The grid works directly on the manager's query. Its cursor, filter and edited fields are
  // therefore shared with the manager, which is why the filter is removed on confirming and on
  // leaving.
  dtsDocumentosComLeitor->SetDataSet(manager.Q_NFeSelecionada.get());
  // a reception typed in a row of the grid is checked as the edit's is when left
  dtsDocumentosComLeitor->OnDataChange = [this](platform::db::TDataSource&, platform::db::TField* campo) {
    // The field is tested first because a change event may come without one, for instance when the
    // cursor moves. The motive is tested too, as a reception matters just for a withdrawn sale.
    if (campo && Showing() && rdbDesistenciaVenda->Checked() &&
        platform::UpperCase(campo->FieldName()) == "ID_RECEPCAO_PRODUTO")
      ValidarRecepcaoFisica();
  };
  cxGrid2 = CriaControle<TcxGrid>(this, grpBoxVariasNotasSelecionadas, "cxGrid2", 4, 16, 540, 126);
  cxGrid2Level1NotasFat = new TcxGridDBTableView(this);
  cxGrid2Level1NotasFat->SetName("cxGrid2Level1NotasFat");
  cxGrid2Level1NotasFat->DataController.DataSource = dtsDocumentosComLeitor.get();
  cxGrid2Level1NotasFat->OptionsView.GroupByBox = false;
  cxGrid2Level1NotasFat->OptionsData.Inserting = false;
  cxGrid2Level1NotasFat->OptionsData.Deleting = false;
  cxGrid2Level1NotasFat->OptionsSelection.MultiSelect = true;
  cxGrid2Level1NotasFat->OptionsView.ShowEditButtons = TcxGridShowEditButtons::gsebAlways;
  const struct {
    const char* nome;
    const char* caption;
    const char* campo;
    bool edita;
  } colunas[] = {
      {"cxGrid2Level1NotasFatNumeroDocumento", "Documento", "NUMERO_DOCUMENTO", false},
      {"cxGrid2Level1NotasFatRecepcaoFisica", "Recepção Física", "ID_RECEPCAO_PRODUTO", true},
      {"cxGrid2Level1NotasFatPedidoDestino", "Pedido Destino", "SEQUENCIAL_PEDIDO_DESTINO", true},
      {"cxGrid2Level1NotasFatTranferenciaExpedicao", "Transferência Expedição", "FINALIZADA_TRANFERENCIA_PEDIDO",
       false},
      {"cxGrid2Level1NotasFatbotaoTranferenciaExpedicao", " ", "BOTAO_TRANFERENCIA_PEDIDO", false},
  };
  for (const auto& c : colunas) {
    TcxGridDBColumn* col = cxGrid2Level1NotasFat->CreateColumn(c.nome, c.caption, c.campo, c.edita);
    // A string_view makes the comparisons below compare the text; on the bare pointers == would
    // compare addresses.
    const std::string_view n = c.nome;
    if (n == "cxGrid2Level1NotasFatTranferenciaExpedicao") {
      col->Kind = TcxColumnKind::CheckBox;
      // The same 1 and 0 that transferirLinha and the undo methods write to
      // FINALIZADA_TRANFERENCIA_PEDIDO.
      col->Properties.ValueChecked = "1";
      col->Properties.ValueUnchecked = "0";
    } else if (n == "cxGrid2Level1NotasFatRecepcaoFisica") {
      // A null Sender tells the search to write its result in the current grid row; the button
      // beside the edit passes itself and so fills the edit. The destination column below uses the
      // same convention.
      col->Properties.OnButtonClick = [this](TObject*, int) { spBtnPesquisaRecepFisicaClick(nullptr); };
    } else if (n == "cxGrid2Level1NotasFatPedidoDestino") {
      col->Properties.OnButtonClick = [this](TObject*, int) { spBtnPesquisaPedidoDestinoClick(nullptr); };
    } else if (n == "cxGrid2Level1NotasFatbotaoTranferenciaExpedicao") {
      col->Properties.ButtonHint = "Transferir Expedição";
      col->Properties.OnButtonClick = [this](TObject*, int) { transferirLinha(); };
    }
  }
  cxGrid2->AddLevel(cxGrid2Level1NotasFat);
  cxGrid2->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key != VK_RETURN) return;
    // The key is cleared so that the grid does not also act on Enter; gridEnter does the check and
    // moves to the next row itself.
    key = 0;
    gridEnter();
  };

  edtRecepcaoFisica->OnExit = [this](TObject* s) { edtRecepcaoFisicaExit(s); };
  edtPedidoDestino->OnExit = [this](TObject* s) { edtPedidoDestinoExit(s); };
  edtRecepcaoFisica->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    // F3 opens the search only while its button is enabled, so the key cannot get round the rules
    // of habilitarControlesMotivo.
    if (key == VK_F3 && spBtnPesquisaRecepFisica->Enabled()) {
      key = 0;
      spBtnPesquisaRecepFisica->Click();
    }
  };
  spBtnPesquisaRecepFisica->OnClick = [this](TObject* s) { spBtnPesquisaRecepFisicaClick(s); };
  spBtnPesquisaPedidoDestino->OnClick = [this](TObject* s) { spBtnPesquisaPedidoDestinoClick(s); };
  btnTranferenciaExpedicao->OnClick = [this](TObject* s) { btnTranferenciaExpedicaoClick(s); };
  SetActiveControl(MemoJustificativaCancelamento);
}

TF_eDocCancelamento::~TF_eDocCancelamento() {
  // The global is cleared only if it still points here, so a later dialog that has taken it over
  // keeps it.
  if (F_eDocCancelamento == this) F_eDocCancelamento = nullptr;
}

void TF_eDocCancelamento::validaReimpressao(const std::string&) {}

// ---- show and panels -------------------------------------------------------------------------

void TF_eDocCancelamento::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  d->oldPedido = d->newPedido = 0;
  edtRecepcaoFisica->Clear();
  edtPedidoDestino->Clear();
  ckbRealizaTransferencia->SetChecked(false);
  TQuery& w = *m_manager.Q_NFeSelecionada;
  d->vExistePedidoItensLeitor = false;
  d->vQtdNfeSelecComLeitor = 0;
  if (w.Active()) {
    // Stops at the first row with reader items, since one is enough to answer the question. The
    // next loop goes over the whole selection again for the count.
    for (w.First(); !w.Eof() && !d->vExistePedidoItensLeitor; w.Next())
      d->vExistePedidoItensLeitor = inteiro(w, "QTD_ITENS_LEITOR") > 0;
    // Clears receptions and destinations left in the rows by an earlier showing and counts the
    // reader documents. With quantities 0, 3 and 2 the count is 2 and the dialog will use the
    // grid.
    for (w.First(); !w.Eof(); w.Next()) {
      w.Edit();
      w.FieldByName("ID_RECEPCAO_PRODUTO").SetValue(Variant::Null());
      w.FieldByName("SEQUENCIAL_PEDIDO_DESTINO").SetValue(Variant::Null());
      w.Post();
      if (inteiro(w, "QTD_ITENS_LEITOR") > 0) ++d->vQtdNfeSelecComLeitor;
    }
    // Back to the first row, because configurarPaineis takes the company from the current one.
    w.First();
  }
  // The order of these calls matters: configurarPaineis sets the flags that
  // habilitarControlesMotivo reads, and configurarTransferencia comes last because it looks at
  // whether the grid panel ended up visible.
  configurarPaineis();
  habilitarControlesMotivo();
  if (w.Active()) {
    // From here the query shows just the documents with reader items, so the later walks over it
    // (required fields, finished transfers) do not ask for a reception or destination on the
    // others. It comes after the counting, which needs the whole selection.
    w.SetFilter("qtd_itens_leitor >= 1");
    w.SetFiltered(true);
  }
  configurarTransferencia();
}

void TF_eDocCancelamento::configurarPaineis() {
  // All four flags are dropped first, so the early return below leaves them false. The motive
  // checks and the undo are then skipped, as both depend on vNotaFaturamento.
  vNotaFaturamento = vExigeRecepcaoFisicaDesistencia = vRecepcaoAutomatica = vVariosDocumentosComLeitor = false;
  TQuery& w = *m_manager.Q_NFeSelecionada;
  if (!w.Active()) {
    for (TPanel* p : {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino, pnlDocumentosItensLeitor})
      p->SetVisible(false);
    return;
  }
  const Variant empresa = w.FieldByName("CODIGO_EMPRESA").Value();
  // Reads one on/off setting of the company: on when its value is 1, off for another value or when
  // there is none.
  auto chave = [&](const char* campo) {
    const Variant v = core::BuscaValorCampo("TALVO_VEN.PARAMETROS", campo, "CODIGO_EMPRESA", "", empresa);
    return !v.IsClear() && v.AsInteger() == 1;
  };
  vExigeRecepcaoFisicaDesistencia = chave("EXIGE_RECEPCAO_CANCELAMENTO");
  vRecepcaoAutomatica = chave("REALIZA_RECEPCAO_AUTO");
  // The manager's manifest tab tells whether invoices are being cancelled. Without it the panels
  // of motive, reception and destination are hidden at the end of this method.
  vNotaFaturamento = m_manager.TabSheetRomaneio->TabVisible();
  const bool leitor = d->vExistePedidoItensLeitor;
  const bool um = d->vQtdNfeSelecComLeitor == 1;
  pnlRecepcaoFisica->SetVisible(vExigeRecepcaoFisicaDesistencia && leitor && um);
  for (TWinControl* c : std::initializer_list<TWinControl*>{pnlRecepcaoFisica, edtRecepcaoFisica,
                                                          spBtnPesquisaRecepFisica})
    c->SetEnabled(pnlRecepcaoFisica->Visible());
  pnlPedidoDestino->SetVisible(leitor && um);
  pnlMotivoCancelamento->SetVisible(leitor);
  // With several reader documents the grid is shown at first only if a withdrawal demands a
  // reception; habilitarControlesMotivo may widen this for the motive chosen.
  pnlDocumentosItensLeitor->SetVisible(vExigeRecepcaoFisicaDesistencia && d->vQtdNfeSelecComLeitor > 1);
  // Taken before the hiding below, so it reflects the settings and the count, not whether the
  // panel is on screen afterwards.
  vVariosDocumentosComLeitor = pnlDocumentosItensLeitor->Visible();
  if (!vNotaFaturamento)
    for (TPanel* p : {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino, pnlDocumentosItensLeitor})
      p->SetVisible(false);
}

// Starts by disabling every edit and search and then enables those of the chosen motive, so a
// return at any point leaves no control of the other motive active. The number belonging to the
// other motive is cleared too in single mode. It relies on the flags of configurarPaineis.
void TF_eDocCancelamento::habilitarControlesMotivo() {
  for (TWinControl* c : std::initializer_list<TWinControl*>{edtRecepcaoFisica, edtPedidoDestino,
                                                          spBtnPesquisaRecepFisica, spBtnPesquisaPedidoDestino})
    c->SetEnabled(false);
  if (!vNotaFaturamento || !d->vExistePedidoItensLeitor) return;
  const bool desistencia = rdbDesistenciaVenda->Checked();
  if (d->vQtdNfeSelecComLeitor == 1) {
    if (desistencia) {
      edtPedidoDestino->Clear();
      ckbRealizaTransferencia->SetChecked(false);
      // The panel is shown for a withdrawal even where no reception is demanded; its edit and
      // search then stay disabled.
      pnlRecepcaoFisica->SetVisible(true);
      edtRecepcaoFisica->SetEnabled(vExigeRecepcaoFisicaDesistencia);
      spBtnPesquisaRecepFisica->SetEnabled(vExigeRecepcaoFisicaDesistencia);
    } else {
      edtRecepcaoFisica->Clear();
      edtPedidoDestino->SetEnabled(true);
      spBtnPesquisaPedidoDestino->SetEnabled(true);
    }
    return;
  }
  // New invoicing needs a destination for each document, so the grid is always shown for it. A
  // withdrawal shows it only if the reception is demanded or made automatically: with both
  // settings off the grid goes away.
  pnlDocumentosItensLeitor->SetVisible(!desistencia || vExigeRecepcaoFisicaDesistencia || vRecepcaoAutomatica);
  TcxGridColumn* recepcao = cxGrid2Level1NotasFat->GetColumnByFieldName("ID_RECEPCAO_PRODUTO");
  recepcao->Visible = desistencia;
  // An automatic reception is not typed by the user, so the column can be seen but not edited.
  recepcao->Options.Editing = !vRecepcaoAutomatica;
  cxGrid2Level1NotasFat->GetColumnByFieldName("SEQUENCIAL_PEDIDO_DESTINO")->Visible = !desistencia;
}

// Offers the transfer in one place at a time: button and check box in single mode, the two columns
// in the grid, nothing for a withdrawn sale. validarTransferenciaConcluida picks its source by the
// visibility set here, so this has to run after each change of the grid panel.
void TF_eDocCancelamento::configurarTransferencia() {
  const bool novo = rdbNovoFaturamento->Checked();
  const bool grade = pnlDocumentosItensLeitor->Visible();
  btnTranferenciaExpedicao->SetVisible(novo && !grade);
  pnlRealizouTransferencia->SetVisible(novo && !grade);
  for (const char* campo : {"FINALIZADA_TRANFERENCIA_PEDIDO", "BOTAO_TRANFERENCIA_PEDIDO"})
    cxGrid2Level1NotasFat->GetColumnByFieldName(campo)->Visible = novo && grade;
}

void TF_eDocCancelamento::rdbDesistenciaVendaClick(TObject*) {
  if (d->voltando) return;
  // The undo comes before the panels change. It recognises single mode by edtPedidoDestino being
  // able to take the focus, and habilitarControlesMotivo disables and clears that edit.
  if (!desfazerTransferencias()) {
    // The boxes stayed at the destination, so the motive has to stay "Novo Faturamento". Checking
    // that radio fires its own click, which the flag turns into a no-op, leaving panels and typed
    // destination as they were.
    d->voltando = true;
    rdbNovoFaturamento->SetChecked(true);
    d->voltando = false;
    return;
  }
  habilitarControlesMotivo();
  configurarTransferencia();
}

// Needs no undo: transfers are started under this motive only, so none is pending when coming from
// a withdrawal.
void TF_eDocCancelamento::rdbNovoFaturamentoClick(TObject*) {
  if (d->voltando) return;
  habilitarControlesMotivo();
  configurarTransferencia();
}

// ---- the checks ------------------------------------------------------------------------------

bool TF_eDocCancelamento::ValidarRecepcaoFisica() {
  TQuery& w = *m_manager.Q_NFeSelecionada;
  int recepcao = 0;
  // In single mode the edit is read. When it is empty, as it is while the grid is used, the
  // current row's field counts instead.
  if (!vVariosDocumentosComLeitor && !platform::Trim(edtRecepcaoFisica->Text()).empty())
    recepcao = numero(edtRecepcaoFisica->Text());
  else if (w.Active() && !w.IsEmpty())
    recepcao = inteiro(w, "ID_RECEPCAO_PRODUTO");
  // No reception informed passes here, so the user can leave the edit empty; SpeedButton3Click
  // refuses it where a reception is obligatory.
  if (recepcao == 0) return true;
  // The company and invoice come from the current row, so a closed reception that belongs to
  // another invoice counts 0 and is refused.
  auto q = consulta(kRecepcao, {{"ID_RECEPCAO_PRODUTO", Variant(recepcao)},
                                {"CODIGO_EMPRESA", w.FieldByName("CODIGO_EMPRESA").Value()},
                                {"SEQUENCIAL_NOTA_SAIDA", w.FieldByName("SEQUENCIAL_NOTA").Value()}});
  if (q->FieldByName("QTDE").AsInteger() > 0) return true;
  if (vVariosDocumentosComLeitor)
    aviso("Documento Nº " + w.FieldByName("NUMERO_DOCUMENTO").AsString() + ", " + kNaoEncerrada);
  else
    aviso(std::string("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por "
                      "favor, verifique!"));
  return false;
}

// Checks whether the typed destination can receive the boxes: it must be approved and on a
// manifest of the company, not blocked by boxes already shipped, and free of similar or composite
// products. Each refusal shows its own warning and returns false; no destination at all passes.
bool TF_eDocCancelamento::ValidaPedidoDestino() {
  TQuery& w = *m_manager.Q_NFeSelecionada;
  int pedido = 0;
  if (!vVariosDocumentosComLeitor && !platform::Trim(edtPedidoDestino->Text()).empty())
    pedido = numero(edtPedidoDestino->Text());
  else if (w.Active() && !w.IsEmpty())
    pedido = inteiro(w, "SEQUENCIAL_PEDIDO_DESTINO");
  if (pedido == 0) return true;
  // A finished transfer skips the checks, because the boxes just moved there now belong to the
  // destination. On a shipped manifest they would count in EXPEDIDO_PEDIDO_ATUAL and the order
  // would be refused for its own transfer.
  if (rdbNovoFaturamento->Checked() &&
      ((pnlRealizouTransferencia->Visible() && ckbRealizaTransferencia->Checked()) ||
       (pnlDocumentosItensLeitor->Visible() && w.Active() && inteiro(w, "FINALIZADA_TRANFERENCIA_PEDIDO") > 0)))
    return true;
  auto r = consulta(kRomaneio, {{"SEQUENCIAL_PEDIDO", Variant(pedido)},
                                {"CODIGO_EMPRESA", w.FieldByName("CODIGO_EMPRESA").Value()}});
  // The count is 0 when the order does not exist, is not approved, has no manifest or is of
  // another company, which is why the message names several causes.
  if (inteiro(*r, "TOTAL") == 0) {
    aviso("Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou não está "
          "na situação de Aprovado! Por favor, verifique!");
    return false;
  }
  // Boxes refuse the order only on a manifest marked as shipped. With the mark, 5 boxes on other
  // orders give the first message, and 0 there with 4 on this order the second; without the mark,
  // or with no boxes at all, the order goes on to the product checks.
  const bool expedido = inteiro(*r, "EXPEDIDO") == 1;
  const char* recusa = nullptr;
  if (expedido && inteiro(*r, "EXPEDIDO_PEDIDO") > 0)
    recusa = "Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, verifique!";
  else if (expedido && inteiro(*r, "EXPEDIDO_PEDIDO_ATUAL") > 0)
    recusa = "Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!";
  if (recusa) {
    aviso(recusa);
    // The refused number is removed from where it was typed: the edit in single mode, otherwise
    // the current row of the grid. The tick goes with it, as it spoke of that destination.
    if (edtPedidoDestino->Visible() && edtPedidoDestino->CanFocus() && !edtPedidoDestino->Text().empty()) {
      edtPedidoDestino->Clear();
      ckbRealizaTransferencia->SetChecked(false);
    } else if (w.Active() && !w.IsEmpty()) {
      w.Edit();
      w.FieldByName("SEQUENCIAL_PEDIDO_DESTINO").SetValue(Variant::Null());
      w.Post();
    }
    return false;
  }
  // Similar and composite products refuse the order but leave the number typed, since the message
  // sends the user to transfer the boxes by hand and the transfer button still needs the
  // destination.
  if (consulta(kSimilar, {{"SEQUENCIAL_PEDIDO", Variant(pedido)}})->FieldByName("QTDE").AsInteger() > 0) {
    aviso(std::string(kSimilares) + " ");
    return false;
  }
  if (consulta(kComposto, {{"SEQUENCIAL_PEDIDO", Variant(pedido)}})->FieldByName("QTDE").AsInteger() > 0) {
    aviso(kSimilares);
    return false;
  }
  return true;
}

// Compares the destination with the origin and, if it changed, refuses one that already holds
// boxes, whether or not its manifest is shipped. An unchanged destination is not queried, since it
// may hold the boxes this dialog moved: old 120 and new 120 pass at once, old 120 and new 135 are
// looked up.
bool TF_eDocCancelamento::ValidaPedido(double vOrigem, double vDestino, double vOldDestino) {
  if (vDestino == vOrigem) {
    aviso("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! ");
    return false;
  }
  if (vDestino != vOldDestino) {
    TQuery& w = *m_manager.Q_NFeSelecionada;
    auto r = consulta(kRomaneio, {{"SEQUENCIAL_PEDIDO", Variant(vDestino)},
                                  {"CODIGO_EMPRESA", w.FieldByName("CODIGO_EMPRESA").Value()}});
    if (inteiro(*r, "EXPEDIDO_PEDIDO_ATUAL") > 0) {
      aviso("Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, verifique!");
      return false;
    }
  }
  return true;
}

void TF_eDocCancelamento::edtRecepcaoFisicaExit(TObject*) { ValidarRecepcaoFisica(); }

// Accepts or rejects the destination when the edit is left. With 120 accepted before and 135
// typed, 135 is checked and the boxes on 120 are taken back before oldPedido becomes 135. An
// emptied edit gives 0 and also brings the boxes back.
void TF_eDocCancelamento::edtPedidoDestinoExit(TObject*) {
  if (!ValidaPedidoDestino()) return;
  d->newPedido = numero(edtPedidoDestino->Text());
  const double origem = m_manager.Q_NFeSelecionada->FieldByName("SEQUENCIAL_PEDIDO").AsFloat();
  if (d->newPedido > 0 && !ValidaPedido(origem, d->newPedido, d->oldPedido)) d->newPedido = d->oldPedido;
  // the boxes moved to the former destination come back first
  if (d->oldPedido > 0 && d->oldPedido != d->newPedido && !desfazerTransferencias()) {
    // The undo was refused, so the boxes are still at the former order; its number returns to the
    // edit so that the screen agrees with them.
    edtPedidoDestino->SetText(platform::IntToStr(int(d->oldPedido)));
    d->newPedido = d->oldPedido;
  }
  d->oldPedido = d->newPedido;
}

// ---- transfers -------------------------------------------------------------------------------

void TF_eDocCancelamento::lerDadosCancelamento() {
  const bool desistencia = rdbDesistenciaVenda->Checked();
  d->vMotivoCancelamento = desistencia ? "D" : "N";
  // Each motive passes on its own number and 0 for the other, so a number left in a disabled edit
  // does not reach the manager.
  d->vRecepcaoFisica = desistencia ? numero(edtRecepcaoFisica->Text()) : 0;
  d->vPedidoDestino = desistencia ? 0 : numero(edtPedidoDestino->Text());
}

// Moves the boxes of the single document to the typed destination. The tick follows the form's
// answer, so repeating a transfer that left items behind can still complete it.
void TF_eDocCancelamento::btnTranferenciaExpedicaoClick(TObject*) {
  lerDadosCancelamento();
  TQuery& w = *m_manager.Q_NFeSelecionada;
  if (d->vPedidoDestino < 1 || !w.Active()) return;
  {
    Transferencia t(this);
    // Noted whether or not the transfer finishes: an unfinished one may already have moved some
    // boxes, and the undo needs to know from where to bring them.
    d->transferido = d->vPedidoDestino;
    t.f->SetarPedidoOrigemDestino(inteiro(w, "SEQUENCIAL_PEDIDO"), d->vPedidoDestino);
    ckbRealizaTransferencia->SetChecked(t.f->vFinalizadaTransferencia);
  }
  // edtPedidoDestinoExit returns early for a destination with similar or composite products and
  // does not record it. Recording it here lets a later change of the edit see that boxes have to
  // come back.
  d->oldPedido = d->vPedidoDestino;
  if (ckbRealizaTransferencia->Checked())
    MessageDlg("Transferência Concluída", TMsgDlgType::mtInformation, mbOK);
  else
    aviso(kRestaram);
}

// The grid's counterpart of btnTranferenciaExpedicaoClick, for the current row. Under a withdrawn
// sale the destination is taken as 0 and nothing happens.
void TF_eDocCancelamento::transferirLinha() {
  TQuery& w = *m_manager.Q_NFeSelecionada;
  d->vPedidoDestino = rdbNovoFaturamento->Checked() ? inteiro(w, "SEQUENCIAL_PEDIDO_DESTINO") : 0;
  if (d->vPedidoDestino <= 0) return;
  bool finalizada = false;
  {
    Transferencia t(this);
    // Kept by note, so each row's boxes can be taken back on their own and the number typed in the
    // row can change without losing where they are.
    d->transferidos[inteiro(w, "ID_NOTA_FISCAL")] = d->vPedidoDestino;
    t.f->SetarPedidoOrigemDestino(inteiro(w, "SEQUENCIAL_PEDIDO"), d->vPedidoDestino);
    finalizada = t.f->vFinalizadaTransferencia;
  }
  if (finalizada) MessageDlg("Transferência Concluída", TMsgDlgType::mtInformation, mbOK);
  w.Edit();
  // Written also when unfinished, as 0, so a row whose transfer is repeated and leaves items does
  // not keep an earlier 1. validarTransferenciaConcluida demands 1 in each row.
  w.FieldByName("FINALIZADA_TRANFERENCIA_PEDIDO").SetValue(Variant(finalizada ? 1 : 0));
  w.Post();
}

// Handles Enter in the grid: the row's destination or reception is checked by motive and the
// cursor moves down. This does for a row what edtPedidoDestinoExit does for the edit.
void TF_eDocCancelamento::gridEnter() {
  TQuery& w = *m_manager.Q_NFeSelecionada;
  if (!w.Active() || w.IsEmpty()) return;
  if (rdbNovoFaturamento->Checked()) {
    // the row's boxes went to another destination than the one now typed: back they come first
    const int nota = inteiro(w, "ID_NOTA_FISCAL");
    const auto feito = d->transferidos.find(nota);
    const int guardado = feito == d->transferidos.end() ? 0 : feito->second;
    // Example: the note's boxes are on 120 and 135 is now typed. They go back from 120 to the
    // row's own order; if that works 120 is forgotten and 135 is checked as a new destination,
    // otherwise the row shows 120 again.
    if (guardado > 0 && guardado != inteiro(w, "SEQUENCIAL_PEDIDO_DESTINO")) {
      const bool voltou = desfazerTransferenciaPedido(guardado, inteiro(w, "SEQUENCIAL_PEDIDO"));
      w.Edit();
      if (voltou) {
        d->transferidos.erase(nota);
        // The mark has to go before the check below, since ValidaPedidoDestino accepts a row
        // marked as finished without looking at its destination.
        w.FieldByName("FINALIZADA_TRANFERENCIA_PEDIDO").SetValue(Variant(0));
      } else {
        w.FieldByName("SEQUENCIAL_PEDIDO_DESTINO").SetValue(Variant(guardado));
      }
      w.Post();
    }
    ValidaPedidoDestino();
  } else {
    ValidarRecepcaoFisica();
  }
  w.Next();
}

// Takes back every transfer this dialog made and tells whether the caller may go on. True covers
// also having nothing to undo and a confirmed cancellation; false means boxes are still at a
// destination, and the callers then stop the close or the change.
bool TF_eDocCancelamento::desfazerTransferencias() {
  TQuery& w = *m_manager.Q_NFeSelecionada;
  if (!vNotaFaturamento || !w.Active() || d->vConfirma) return true;
  // An edit that can take the focus means single mode under "Novo Faturamento". The order used is
  // the one recorded at the transfer, not the one now in the edit.
  if (edtPedidoDestino->CanFocus() && d->transferido > 0) {
    Transferencia t(this);
    const bool ok = t.f->DesfazerTransferenciaPedidoOrigemDestino(inteiro(w, "SEQUENCIAL_PEDIDO"), d->transferido);
    if (ok) {
      ckbRealizaTransferencia->SetChecked(false);
      // Forgotten only after success, so a refused undo can be tried again with the same order.
      d->transferido = 0;
    }
    return ok;
  }
  if (!pnlDocumentosItensLeitor->Visible() || d->transferidos.empty()) return true;
  bool ok = true;
  Transferencia t(this);
  // Stops after the first refusal. Each row undone is erased at once: if the second of three
  // refuses, the first is done and the other two remain recorded for the next attempt.
  for (w.First(); !w.Eof() && ok; w.Next()) {
    const auto feito = d->transferidos.find(inteiro(w, "ID_NOTA_FISCAL"));
    // Rows never transferred have no entry and are passed over, so the walk also works when the
    // filter has been removed, as on leaving.
    if (feito == d->transferidos.end() || feito->second <= 0) continue;
    ok = t.f->DesfazerTransferenciaPedidoOrigemDestino(inteiro(w, "SEQUENCIAL_PEDIDO"), feito->second);
    if (ok) {
      d->transferidos.erase(feito);
      w.Edit();
      w.FieldByName("FINALIZADA_TRANFERENCIA_PEDIDO").SetValue(Variant(0));
      w.Post();
    }
  }
  return ok;
}

// Undoes one pair of orders for gridEnter, under the same conditions as the full undo. It changes
// neither transferidos nor the row; the caller does so according to the answer.
bool TF_eDocCancelamento::desfazerTransferenciaPedido(int destino, int origem) {
  TQuery& w = *m_manager.Q_NFeSelecionada;
  if (!vNotaFaturamento || !w.Active() || d->vConfirma || destino <= 0 || origem <= 0) return true;
  Transferencia t(this);
  return t.f->DesfazerTransferenciaPedidoOrigemDestino(origem, destino);
}

// In single mode the tick answers; in the grid each row must be marked 1, a null counting as
// unfinished. With neither on screen there is nothing to transfer and the answer is true. An
// exception counts as unfinished, so the confirmation is held back.
bool TF_eDocCancelamento::validarTransferenciaConcluida() {
  try {
    if (pnlRealizouTransferencia->Visible()) return ckbRealizaTransferencia->Checked();
    if (pnlDocumentosItensLeitor->Visible()) {
      TQuery& w = *m_manager.Q_NFeSelecionada;
      for (w.First(); !w.Eof(); w.Next())
        if (inteiro(w, "FINALIZADA_TRANFERENCIA_PEDIDO") != 1) return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---- confirm and leave -----------------------------------------------------------------------

void TF_eDocCancelamento::SpeedButton3Click(TObject*) {
  // The length is taken as typed, without trimming: 14 is refused, 15 goes on.
  if (MemoJustificativaCancelamento->Text().size() < 15) {
    MessageDlg("A justificativa deve conter mais de 15 caracteres!", TMsgDlgType::mtError, mbOK);
    return;
  }
  TQuery& w = *m_manager.Q_NFeSelecionada;
  if (vNotaFaturamento) {
    const bool desistencia = rdbDesistenciaVenda->Checked(), novo = rdbNovoFaturamento->Checked();
    if (!desistencia && !novo) {
      aviso("ATENÇÃO! Informe o Motivo do Cancelamento. Por favor verifique!");
      return;
    }
    if (pnlDocumentosItensLeitor->Visible()) {
      // The first row without its obligatory number stops the confirmation. Returning inside the
      // loop leaves the cursor on that row, ready to be filled in.
      for (w.First(); !w.Eof(); w.Next()) {
        const std::string doc = w.FieldByName("NUMERO_DOCUMENTO").AsString();
        if (desistencia && vExigeRecepcaoFisicaDesistencia && w.FieldByName("ID_RECEPCAO_PRODUTO").IsNull()) {
          aviso("ATENÇÃO!\rPara o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física "
                "encerrada para Documento Nº " + doc + ",\r e a mesma se encontra sem preenchimento! Por favor, "
                "verifique!");
          return;
        }
        if (novo && w.FieldByName("SEQUENCIAL_PEDIDO_DESTINO").IsNull()) {
          aviso("ATENÇÃO!\rPara o motivo \"Novo Faturamento\" é obrigatório informar um Pedido de Destino para "
                "Documento Nº " + doc + ",\r e o mesmo se encontra sem preenchimento! Por favor, verifique!");
          return;
        }
      }
    } else if (desistencia && d->vExistePedidoItensLeitor && vExigeRecepcaoFisicaDesistencia &&
               platform::Trim(edtRecepcaoFisica->Text()).empty()) {
      aviso("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física encerrada e "
            "a mesma se encontra sem preenchimento! Por favor, verifique!");
      // Focus is moved only if the edit can take it, as it may be hidden or disabled.
      if (edtRecepcaoFisica->CanFocus()) SetActiveControl(edtRecepcaoFisica);
      return;
    } else if (novo && platform::Trim(edtPedidoDestino->Text()).empty()) {
      aviso("ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório informar uma Pedido de Destino e o mesmo se "
            "encontra sem preenchimento! Por favor, verifique!");
      if (edtPedidoDestino->CanFocus()) SetActiveControl(edtPedidoDestino);
      return;
    }
    // Comes after the destinations are known to be filled in, so the user is told of a missing
    // order before being told of items still to transfer.
    if (novo && !validarTransferenciaConcluida()) {
      aviso("ATENÇÃO!\rNão é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
            "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência Expedição.");
      return;
    }
  }
  // The manager gets its whole selection back, including the documents without reader items that
  // the dialog had hidden.
  if (w.Active()) w.SetFiltered(false);
  const Variant nfe = m_manager.Q_ParametrosVendas->Active() && !m_manager.Q_ParametrosVendas->IsEmpty()
                          ? m_manager.Q_ParametrosVendas->FieldByName("UTILIZA_NFE").Value()
                          : Variant::Null();
  // Reprinting is asked for according to imprime unless the sales parameters have UTILIZA_NFE at
  // 1. Closed or empty parameters and a null value count as not using it.
  const int reimprime = !nfe.IsClear() && nfe.AsInteger() == 1 ? 0 : imprime;
  lerDadosCancelamento();
  m_manager.dadosCancelamento(MemoJustificativaCancelamento->Text(), d->vMotivoCancelamento, reimprime,
                              d->vRecepcaoFisica, d->vPedidoDestino, true);
  // Has to come before Close, which runs the close query: without the flag the transfers just
  // confirmed would be moved back.
  d->vConfirma = true;
  Close();
}

// Leaves without cancelling: the manager receives the same data with a final false and no reprint.
// vConfirma stays unset, so Close then asks desfazerTransferencias to bring the boxes back.
void TF_eDocCancelamento::B_SairClick(TObject*) {
  lerDadosCancelamento();
  m_manager.dadosCancelamento(MemoJustificativaCancelamento->Text(), d->vMotivoCancelamento, 0, d->vRecepcaoFisica,
                              d->vPedidoDestino, false);
  TQuery& w = *m_manager.Q_NFeSelecionada;
  if (w.Active()) w.SetFiltered(false);
  Close();
}

// ---- searches --------------------------------------------------------------------------------

void TF_eDocCancelamento::spBtnPesquisaRecepFisicaClick(TObject* Sender) {
  TQuery& w = *m_manager.Q_NFeSelecionada;
  if (!w.Active() || w.IsEmpty()) return;
  // the row's invoice and company are numbers: written into the search text as digits only
  const std::string sql =
      "SELECT /*PRG #6174*/ R.ID_RECEPCAO_PRODUTO \"Nº Recepção Física\", R.DATA_RECEPCAO \"Data Recepção\"\n"
      "  FROM TALVO_VEN.RECEPCAO_PRODUTO R\n"
      " WHERE R.TIPO_RECEPCAO = 'N' AND R.DATA_ENCERRAMENTO IS NOT NULL\n"
      "   AND R.CODIGO_EMPRESA = " + platform::IntToStr(inteiro(w, "CODIGO_EMPRESA")) +
      "\n   AND R.SEQUENCIAL_NOTA_SAIDA = " + platform::IntToStr(inteiro(w, "SEQUENCIAL_NOTA")) +
      "\n   AND EXISTS (SELECT 1 FROM TALVO_VEN.ITEM_RECEPCAO_PRODUTO IR WHERE IR.ID_RECEPCAO_PRODUTO = "
      "R.ID_RECEPCAO_PRODUTO)\n"
      "   AND EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.ITEM_PEDIDO IP\n"
      "                WHERE NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA\n"
      "                  AND IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND IP.MODO_EMBARQUE = 'L')\n"
      " ORDER BY R.ID_RECEPCAO_PRODUTO DESC";
  // The search form is created on first use without an owner and kept in its global for later
  // searches.
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  const Variant v = core::F_PesquisaGlobal5->Open(sql, 1, 1, 3, core::pgStyle::pgWordSearch, "");
  if (v.IsClear()) return;
  if (Sender) {
    edtRecepcaoFisica->SetText(v.AsString());
    // Setting the text does not leave the edit, so the exit check is called directly and the
    // chosen reception is checked at once.
    edtRecepcaoFisicaExit(nullptr);
  } else {
    w.Edit();
    w.FieldByName("ID_RECEPCAO_PRODUTO").SetValue(v);
  }
}

void TF_eDocCancelamento::spBtnPesquisaPedidoDestinoClick(TObject* Sender) {
  TQuery& w = *m_manager.Q_NFeSelecionada;
  if (!w.Active() || w.IsEmpty()) return;
  // Lists approved orders of the company on a manifest that hold no boxes yet. The manifest's
  // shipped flag and similar or composite products are not looked at here, so the chosen order
  // still goes through edtPedidoDestinoExit or, in the grid, gridEnter.
  const std::string sql =
      "SELECT /*PRG #6174*/ P.SEQUENCIAL_PEDIDO \"Nº Pedido Destino\", P.CODIGO_CLIENTE \"Cliente\",\n"
      "       E.FANTASIA \"Nome Fantasia\", P.DATA_EMISSAO \"Data Emissao\"\n"
      "  FROM TALVO_VEN.PEDIDO P, TALVO_FIN.CLIENTE C, TALVO_VEN.ENTIDADE E\n"
      " WHERE C.CODIGO_CLIENTE(+) = P.CODIGO_CLIENTE AND E.ID_ENTIDADE(+) = C.ID_ENTIDADE\n"
      "   AND P.SITUACAO = 'A' AND P.SEQUENCIAL_ROMANEIO IS NOT NULL\n"
      "   AND P.CODIGO_EMPRESA = " + platform::IntToStr(inteiro(w, "CODIGO_EMPRESA")) +
      "\n   AND NOT EXISTS (SELECT 1 FROM TALVO_VEN.ITEM_PEDIDO I, TALVO_VEN.ITEM_PEDIDO_LOTE L\n"
      "                    WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO\n"
      "                      AND L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO)\n"
      " ORDER BY P.SEQUENCIAL_PEDIDO DESC";
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  const Variant v = core::F_PesquisaGlobal5->Open(sql, 1, Sender ? 2 : 1, 3, core::pgStyle::pgWordSearch, "");
  if (v.IsClear()) return;
  if (Sender) {
    edtPedidoDestino->SetText(v.AsString());
    edtPedidoDestinoExit(nullptr);
  } else {
    // The row just receives the number; its check, and the return of boxes sent to an earlier
    // destination, come when Enter is pressed in the grid.
    w.Edit();
    w.FieldByName("SEQUENCIAL_PEDIDO_DESTINO").SetValue(v);
  }
}

}  // namespace edoc
