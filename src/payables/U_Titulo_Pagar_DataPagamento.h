// U_Titulo_Pagar_DataPagamento.h - "Informe a data": the payment date asked
// before a receipt of layouts C and D, and the six payment receipts of the
// payable list's selected titles (TALVO.CLAUSULA_IN key 0).
//
// The layout is IMPRIME_RECIBO_PAGAR: "LAYOUT_B" (ppReport1), "LAYOUT_C"
// (ppReport2), "LAYOUT_D" (ppReport3), "LAYOUT_E" (ppReport5), "LAYOUT_F"
// (ppRLayout_F), anything else layout A (ppReport4, one receipt per title,
// no payment check). B, C, E and F print each party's receipt twice on its
// page ("1ª Via", "2ª Via"), kept together; F starts each party on a new
// page; D prints one copy, its company block and sentence in a group header
// per party and the signature in its footer. Every amount in words is that
// of the amount printed in figures, in parentheses.
#pragma once

#include "core/forms/C_Filter.h"
#include "platform/Extenso.h"

#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
class TQuery;
}  // namespace platform::db
namespace platform::print {
class TppReport;
}
namespace platform::vcl {
class TLabel;
class TMaskEdit;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar;

class TF_Titulo_Pagar_DataPagamento : public core::TFilter {
 public:
  explicit TF_Titulo_Pagar_DataPagamento(platform::vcl::TComponent* owner = nullptr);
  ~TF_Titulo_Pagar_DataPagamento() override;
  VCL_CLASS(TF_Titulo_Pagar_DataPagamento, TFilter)

  platform::vcl::TLabel* Label1;               ///< "Data Pagamento"
  platform::vcl::TMaskEdit* data_pagamento;    ///< dd/mm/yyyy
  /// "N": every payment of the selected titles counts (the only mode used).
  std::string v_lista_valor_liquidado = "N";
  /// The amount layouts C and D print: the party's payments of the date.
  double v_valor_titulo = 0;
  platform::TExtenso Extenso1;

  platform::db::TQuery *Q_Recibo, *Q_Pagamento, *Q_FormaPagamento, *Q_HistoricoPagamento, *Q_Recibo_layoutA,
      *Q_Empresa_Report, *Q_Firma;
  platform::print::TppReport *ppReport1, *ppReport2, *ppReport3, *ppReport4, *ppReport5, *ppRLayout_F;

  /// An empty or invalid date: "Informe uma data válida !", the focus back on it; else mrOk.
  void B_OKClick(platform::vcl::TObject* Sender) override;
  void B_CancelaClick(platform::vcl::TObject* Sender) override;

  /// The receipt of the selection already in TALVO.CLAUSULA_IN key 0, `cursor` the list's
  /// current title; `tela` previews it, else it goes to the printer.
  void Imprime(platform::db::TDataSet& cursor, bool tela);

  /// "(" + the words of `valor` + ")".
  std::string PorExtenso(double valor);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void montaRecibos();
  void montaLayoutA();
  void montaLayoutD();
  /// Q_Pagamento, Q_FormaPagamento and (with a date) Q_HistoricoPagamento for the party of
  /// Q_Recibo's row being read.
  void abreParte();
};

/// The payment-date prompt of the list (nil until the list's first receipt).
extern TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento;

}  // namespace payables
