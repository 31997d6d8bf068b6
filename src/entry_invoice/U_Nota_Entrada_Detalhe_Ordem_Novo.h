// U_Nota_Entrada_Detalhe_Ordem_Novo.h - the link editor of a delivered
// purchase order ("Detalhes Ordem Compra").
//
// A record editor on the entry-invoice editor's Q_Ordem_Compra_Entregue: the
// order is typed by its document number (NUMERO_ORDEM) or chosen in the
// lookup of the supplier family's open orders. Saving can generate the
// invoice's items from the order (TALVO_MAT.PKG_ITEM_ENTRADA) and copies the
// orders' totals into the invoice header (atualizaDados).
#pragma once

#include "core/forms/C_DetailGrid2.h"
#include "platform/Variant.h"

#include <string>

namespace platform::vcl {
class TDBEdit;
class TEdit;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Detalhe_Ordem_Novo : public core::TF_DetailGrid2 {
 public:
  explicit TF_Nota_Entrada_Detalhe_Ordem_Novo(TF_Nota_Entrada_Detalhe_Novo& editor);
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Ordem_Novo, TF_DetailGrid2)

  platform::vcl::TDBEdit* DBEdit1;  ///< "Ordem Compra": NUMERO_ORDEM
  platform::vcl::TPopupMenu* PopupMenu3;
  platform::vcl::TMenuItem* Enter1;  ///< hidden, Enter: the order check
  platform::vcl::TSpeedButton* b_pesquisa;
  platform::vcl::TEdit *Edit1, *Edit2, *Edit4;  ///< "Data", "Processo Compra", "Valor" of the order

  void FormShow(platform::vcl::TObject* Sender) override;
  void b_pesquisaClick(platform::vcl::TObject* Sender);
  void DBEdit1Exit(platform::vcl::TObject* Sender);
  void Enter1Click(platform::vcl::TObject* Sender);
  /// "Ordem de Compra inválida!" without a number; else GeraItemEntrada and close.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// Save, a new row; items of the saved order with the setting on and the items tab shown.
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  /// The link saved (a refused save stops here), then the order's items generated;
  /// only with GERAR_ITEM_ENTRADA 1 and the items tab shown.
  void GeraItemEntrada();
  /// The orders' goods, services, IPI, discount and surcharge totals into the header.
  void atualizaDados();

 private:
  TF_Nota_Entrada_Detalhe_Novo& m_editor;
  void limpaRotulos();
  void geraItens(const platform::Variant& nota, const platform::Variant& ano, const platform::Variant& ordem);
  bool geraAtivo() const;
};

namespace sql_vinculos {
/// The first 40 characters of the payment condition of order `o`'s quotation, else of its payment forms.
std::string PrazoPagamento(const char* o);
/// Order `o` of the supplier family of :fornecedor.
std::string DaFamilia(const char* o);
/// The order's index factor at :data_emissao: VALOR_INDICE, 1 for 0 or null.
std::string FatorIndice(const char* o);
/// Order `o` open: sent, approved, not closed, with approved items not fully received.
std::string Aberta(const char* o);
/// The order lookup: rows of the family's open orders of :codigo_empresa linked to no open invoice.
std::string PesquisaOrdens();
}  // namespace sql_vinculos

}  // namespace entry_invoice
