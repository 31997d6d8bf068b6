// U_Nota_Entrada_Frete_Novo.h - "Rateio de Frete": the link editor that names
// an entry invoice among whose goods the current freight invoice's value is
// apportioned, by supplier and invoice number. A record editor on the
// entry-invoice editor's Q_Frete_Nota; it records the link only.
#pragma once

#include "core/forms/C_DetailGrid2.h"

namespace platform::vcl {
class TDBEdit;
class TDBText;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_Entrada_Frete_Novo : public core::TF_DetailGrid2 {
 public:
  explicit TF_Nota_Entrada_Frete_Novo(TF_Nota_Entrada_Detalhe_Novo& editor);
  VCL_CLASS(TF_Nota_Entrada_Frete_Novo, TF_DetailGrid2)

  platform::vcl::TDBEdit* DBEdit1;  ///< "Fornecedor": CODIGO_FORNECEDOR
  platform::vcl::TSpeedButton* b_fornecedor;
  platform::vcl::TDBText* DBText1;  ///< RAZAO_SOCIAL
  platform::vcl::TDBEdit* DBEdit2;  ///< "Nota Entrada": NOTA_ENTRADA
  platform::vcl::TSpeedButton* b_Nota;

  void FormShow(platform::vcl::TObject* Sender) override;
  void b_fornecedorClick(platform::vcl::TObject* Sender);
  void DBEdit1Exit(platform::vcl::TObject* Sender);
  void b_NotaClick(platform::vcl::TObject* Sender);
  /// SEQUENCIAL_NOTA_ENTRADA of the typed number among the supplier's invoices of the
  /// current invoice's company: the one found, or the one chosen when the number is ambiguous.
  /// A number that names none is refused with a message (the editor stays open).
  void ObtemSequencialNota();
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;

 private:
  TF_Nota_Entrada_Detalhe_Novo& m_editor;
};

}  // namespace entry_invoice
