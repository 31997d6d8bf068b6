// U_eDocCancelamento.h - why fiscal documents are cancelled ("Cancelamento",
// TF_eDocCancelamento, global F_eDocCancelamento).
//
// The manager (U_eDoc.h) creates the dialog with itself as owner, empties the
// justification, shows it modally and reads back, through its
// dadosCancelamento, the justification and, for NF-e of a shipping manifest,
// the motive: 'D' "Desistência da Venda" (a closed physical reception of the
// returned goods may be required) or 'N' "Novo Faturamento" (the boxes of the
// invoice's order move to a destination order through the transfer form,
// U_ExportacaoProdutosExpedidos.h). The dialog writes nothing itself; the
// transfers it starts are undone when the user leaves without confirming
// (from the destinations it moved boxes to, never from one merely typed),
// and it stays open while an undo is refused.
//
// Modes (fixed at show, from the work set's NF-e whose order ships by reader):
//   none    outside the manifest tab, or no such NF-e: the justification only
//   single  exactly one such NF-e: the reception and destination edits
//   several more than one and a reception required: per-row values in the grid
// The toolbar's buttons are crossed: B_Sair "&OK" confirms, SpeedButton3 "&Sair" leaves.
#pragma once

#include "core/forms/C_Form5.h"

#include <memory>
#include <string>

namespace platform::vcl {
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TMemo;
class TPanel;
class TRadioButton;
class TSpeedButton;
class TBitBtn;
class TcxGrid;
class TcxGridDBTableView;
}  // namespace platform::vcl
namespace platform::db {
class TDataSource;
}

namespace edoc {

class TF_eDoc;

class TF_eDocCancelamento : public core::TF_Single_Form5 {
 public:
  explicit TF_eDocCancelamento(TF_eDoc& manager);
  ~TF_eDocCancelamento() override;
  VCL_CLASS(TF_eDocCancelamento, TF_Single_Form5)

  platform::vcl::TSpeedButton* SpeedButton3;  ///< "&Sair": leaves
  platform::vcl::TPanel *pnlJustificativa, *pnlMotivoCancelamento, *pnlRecepcaoFisica, *pnlPedidoDestino,
      *pnlRealizouTransferencia, *pnlDocumentosItensLeitor;
  platform::vcl::TMemo* MemoJustificativaCancelamento;
  platform::vcl::TRadioButton *rdbDesistenciaVenda, *rdbNovoFaturamento;
  platform::vcl::TEdit *edtRecepcaoFisica, *edtPedidoDestino;
  platform::vcl::TBitBtn *spBtnPesquisaRecepFisica, *spBtnPesquisaPedidoDestino, *btnTranferenciaExpedicao;
  platform::vcl::TCheckBox* ckbRealizaTransferencia;  ///< display only
  platform::vcl::TGroupBox* grpBoxVariasNotasSelecionadas;
  platform::vcl::TcxGrid* cxGrid2;
  platform::vcl::TcxGridDBTableView* cxGrid2Level1NotasFat;
  std::unique_ptr<platform::db::TDataSource> dtsDocumentosComLeitor;  ///< the manager's Q_NFeSelecionada

  bool vExigeRecepcaoFisicaDesistencia = false;
  bool vNotaFaturamento = false;
  bool vRecepcaoAutomatica = false;
  /// Several mode: each NF-e's reception and destination are its row's.
  bool vVariosDocumentosComLeitor = false;
  /// The reprint asked for by the print path; handed back as reimprime.
  int imprime = 0;

  /// Has no effect (the document kind is not used).
  void validaReimpressao(const std::string& tipo);

  void FormShow(platform::vcl::TObject* Sender) override;
  /// The leave button's: hands back false and reimprime 0, then closes.
  void B_SairClick(platform::vcl::TObject* Sender) override;
  /// The confirm button's: the checks, then the values handed back with true.
  void SpeedButton3Click(platform::vcl::TObject* Sender);
  void rdbDesistenciaVendaClick(platform::vcl::TObject* Sender);
  void rdbNovoFaturamentoClick(platform::vcl::TObject* Sender);
  void edtRecepcaoFisicaExit(platform::vcl::TObject* Sender);
  void edtPedidoDestinoExit(platform::vcl::TObject* Sender);
  void btnTranferenciaExpedicaoClick(platform::vcl::TObject* Sender);
  /// The grid's button column: the row's transfer.
  void transferirLinha();
  /// Enter in the grid's editor of the motive's column.
  void gridEnter();
  void spBtnPesquisaRecepFisicaClick(platform::vcl::TObject* Sender);
  void spBtnPesquisaPedidoDestinoClick(platform::vcl::TObject* Sender);

  /// False (after a warning) when the reception to check is not a closed return of the row's invoice.
  bool ValidarRecepcaoFisica();
  /// False (after a warning) when the destination order may not take the boxes.
  bool ValidaPedidoDestino();
  /// False (after a warning) for a destination equal to the origin, or already shipped.
  bool ValidaPedido(double vOrigem, double vDestino, double vOldDestino);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_eDoc& m_manager;
  void configurarPaineis();
  void habilitarControlesMotivo();
  void configurarTransferencia();
  bool desfazerTransferencias();
  bool desfazerTransferenciaPedido(int destino, int origem);
  void lerDadosCancelamento();
  bool validarTransferenciaConcluida();
};

extern TF_eDocCancelamento* F_eDocCancelamento;

}  // namespace edoc
