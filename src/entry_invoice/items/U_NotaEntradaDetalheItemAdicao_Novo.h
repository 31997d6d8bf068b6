// U_NotaEntradaDetalheItemAdicao_Novo.h - one addition of an imported item's
// declaration.
//
// TF_NotaEntradaDetalheItemAdicao_Novo ("Adição", a TF_DetailGrid5) edits a
// row of the item editor's Q_Adicao: its number, the manufacturer (an active
// supplier, stored as its entity id) and the discount. It saves the row in one
// transaction (post, apply, commit); a failure rolls back and leaves it in
// edit. The item editor creates one instance with itself.
#pragma once

#include "core/forms/C_DetailGrid5.h"

namespace platform::vcl {
class TDBEdit;
class TDBText;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Item_Novo;

class TF_NotaEntradaDetalheItemAdicao_Novo : public core::TF_DetailGrid5 {
 public:
  /// Bound to the item editor's DS_Adicao.
  explicit TF_NotaEntradaDetalheItemAdicao_Novo(TF_Nota_Entrada_Detalhe_Item_Novo& item);
  ~TF_NotaEntradaDetalheItemAdicao_Novo() override;
  VCL_CLASS(TF_NotaEntradaDetalheItemAdicao_Novo, TF_DetailGrid5)

  platform::vcl::TDBEdit *DBEdtNumeroAdicao, *DBEdtCodFabricante, *DBEdtDesconto;
  platform::vcl::TSpeedButton* B_CodFabricante;
  platform::vcl::TDBText* DBTxtFabricante;

  void B_CodFabricanteClick(platform::vcl::TObject* Sender);
  /// The active supplier of the typed code: its name and entity id, or both emptied.
  void DBEdtCodFabricanteExit(platform::vcl::TObject* Sender);

 private:
  TF_Nota_Entrada_Detalhe_Item_Novo& m_item;
};

}  // namespace entry_invoice
