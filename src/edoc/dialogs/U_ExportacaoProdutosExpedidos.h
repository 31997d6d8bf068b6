// U_ExportacaoProdutosExpedidos.h - the transfer of shipped products
// ("Exportação de Produtos Expedidos", TF_ExportacaoProdutosExpedidos).
//
// Moves shipped boxes (TALVO_VEN.ITEM_PEDIDO_LOTE) from the items of one
// sales order to the items of another; either order may be local or on the
// master database (the link MASTER), and a box that changes database is
// copied and deleted under the replication switch, all in one transaction.
// Each box moved is recorded in TALVO_VEN.CONTROLE_ETIQUETA; moving it back
// erases the record.
//
// Modes:
//   free-standing  the user types both orders and moves boxes with the four buttons
//   cancellation   SetarPedidoOrigemDestino: shown modally; without composite or
//                  similar products (automatic) every box moves at show; closing
//                  sets vFinalizadaTransferencia (no box left on the origin)
//   undo           DesfazerTransferenciaPedidoOrigemDestino: never shown; moves
//                  the destination's boxes back, or refuses (false) in manual mode
//                  while the destination still holds boxes
#pragma once

#include "core/forms/C_Form.h"

#include <memory>
#include <string>

namespace platform {
class Variant;
}
namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TBitBtn;
class TEdit;
class TGroupBox;
class TLabel;
class TPanel;
class TcxGrid;
class TcxGridDBTableView;
}  // namespace platform::vcl
namespace core {
class TNumEdit;
}

namespace edoc {

class TF_ExportacaoProdutosExpedidos : public core::TF_Single_Form {
 public:
  explicit TF_ExportacaoProdutosExpedidos(platform::vcl::TComponent* owner = nullptr);
  ~TF_ExportacaoProdutosExpedidos() override;
  VCL_CLASS(TF_ExportacaoProdutosExpedidos, TF_Single_Form)

  platform::vcl::TGroupBox *GroupOrigem, *GroupDestino;  ///< " Origem ", " Destino "
  core::TNumEdit *nedtPedOrigem, *nedtPedDestino;
  platform::vcl::TBitBtn *btnPsqPedOrigem, *btnPsqPedDestino, *b_item_origem, *b_item_destino;
  platform::vcl::TLabel *lblPedidoOrigem, *lblPedidoDestino;  ///< the customer; "-" when empty
  platform::vcl::TEdit *Edt_ItemOrigem, *Edt_ItemDestino;     ///< a product code, 0 = all items
  platform::vcl::TLabel *lb_ItemOrigem, *Lb_ItemDestino;      ///< the product; "<Todos>" for all
  platform::vcl::TPanel *Panel3, *Panel4, *Panel5;
  platform::vcl::TBitBtn *btnOrigemDestino, *btnOrigemDestinoTodos, *btnDestinoOrigem, *btnDestinoOrigemTodos;
  platform::vcl::TcxGrid *cxGridOrigem, *cxGridDestino;
  platform::vcl::TcxGridDBTableView *cxGridOrigemDBTableView1, *cxGridDestinoDBTableView1;
  std::unique_ptr<platform::db::TQuery> Q_Origem, Q_Destino;
  std::unique_ptr<platform::db::TDataSource> DS_Origem, DS_Destino;

  /// Return mode: no invoiced-origin check and no recount of the origin's items.
  bool executandoDevolucao = false;
  bool executandoCancelamentoNFe = false;
  /// After SetarPedidoOrigemDestino: no box is left on the origin order.
  bool vFinalizadaTransferencia = false;

  /// Nothing when either order is 0; else cancellation mode, the orders in
  /// the edits, and (unless an undo runs) the form shown modally.
  void SetarPedidoOrigemDestino(int AOrigem, int ADestino);
  /// Moves ADestino's boxes back to AOrigem without showing the form; true
  /// when either order is 0 or the undo ran, false (after its error box) when refused.
  bool DesfazerTransferenciaPedidoOrigemDestino(int AOrigem, int ADestino);

  void FormShow(platform::vcl::TObject* Sender) override;
  void nedtPedOrigemExit(platform::vcl::TObject* Sender);
  void nedtPedDestinoExit(platform::vcl::TObject* Sender);
  void Edt_ItemOrigemExit(platform::vcl::TObject* Sender);
  void Edt_ItemDestinoExit(platform::vcl::TObject* Sender);
  void btnOrigemDestinoClick(platform::vcl::TObject* Sender);
  void btnOrigemDestinoTodosClick(platform::vcl::TObject* Sender);
  void btnDestinoOrigemClick(platform::vcl::TObject* Sender);
  void btnDestinoOrigemTodosClick(platform::vcl::TObject* Sender);
  void btnPsqPedOrigemClick(platform::vcl::TObject* Sender);
  void btnPsqPedDestinoClick(platform::vcl::TObject* Sender);
  void b_item_origemClick(platform::vcl::TObject* Sender);
  void b_item_destinoClick(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  /// ">" and ">>" enabled with boxes on the origin and the destination list open; "<" and "<<" the other way.
  void atualizaBotoes();
  void transferirCaixas(bool paraDestino, bool todas);
  void atualizaItens(bool origemRemota, bool destinoRemoto);
  void reabreListas();
  /// The order edits validated and disabled; in cancellation mode the automatic move.
  void preparaExibicao();
};

extern TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos;

}  // namespace edoc
