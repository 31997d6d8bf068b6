// U_Copia_Config_Boleto.h - copying a barcode type with its layout to a bank.
//
// TF_Copia_Config_Boleto ("Copiar Configuração do Boleto de um Banco para
// Outro", a TFilter) shows the source bank and type and asks for the
// destination bank ("Banco Destino", a whole number with a lookup; F3 clicks
// it). OK copies the type (a new key, the destination's code, no default
// flag) and each of its fields (new keys, the destination's code) in one
// transaction: all or nothing.
#pragma once

#include "core/forms/C_Filter.h"

namespace platform::vcl {
class TEdit;
class TLabel;
class TSpeedButton;
}  // namespace platform::vcl

namespace banking {

class TF_Copia_Config_Boleto : public core::TFilter {
 public:
  explicit TF_Copia_Config_Boleto(platform::vcl::TComponent* owner = nullptr);
  ~TF_Copia_Config_Boleto() override;
  VCL_CLASS(TF_Copia_Config_Boleto, TFilter)

  platform::vcl::TLabel* lblBancoOrigem;  ///< beside "Banco Origem": code - name
  platform::vcl::TLabel* lblTipoCodBar;   ///< beside "Tipo CodBar": key - description
  platform::vcl::TEdit* edtBanco;         ///< "Banco Destino"
  platform::vcl::TSpeedButton* b_banco;
  platform::vcl::TLabel* lblNomeBanco;  ///< the destination's name
  double codigoBancoOrigem = 0;
  double idTipoCodBarOrigem = 0;
  /// True once a copy was stored.
  bool Copiou = false;

  void b_bancoClick(platform::vcl::TObject* Sender);
  void edtBancoExit(platform::vcl::TObject* Sender);
  void B_OKClick(platform::vcl::TObject* Sender) override;
};

}  // namespace banking
