// U_Config_Boleto.h - the editor of one field of a barcode type's layout.
//
// TF_Config_Boleto ("Detalhes Pagamento Eletrônico", a TF_DetailGrid2) edits
// a row of F_TipoCodBar->Q_Config_Boleto: order, the payment-modality column
// it fills ("Campo", with a lookup of the columns; F3 clicks it),
// description, position, length and kind (" Tipo ": "Código Barra" 0,
// "Linha Digitável" 1). Leaving "Campo" checks the name (message only) and
// fills an empty description of a new row; the post checks it again.
#pragma once

#include "core/forms/C_DetailGrid2.h"

#include <memory>

namespace platform::vcl {
class TDBEdit;
class TDBRadioGroup;
}  // namespace platform::vcl

namespace banking {

class TF_TipoCodBar;

class TF_Config_Boleto : public core::TF_DetailGrid2 {
 public:
  TF_Config_Boleto(platform::vcl::TComponent* owner, TF_TipoCodBar& tipo);
  ~TF_Config_Boleto() override;
  VCL_CLASS(TF_Config_Boleto, TF_DetailGrid2)

  platform::vcl::TDBEdit* DBEdit1;  ///< "Ordem"
  platform::vcl::TDBEdit* DBEdit2;  ///< "Campo": NOME_CAMPO
  platform::vcl::TSpeedButton* B_Campo;
  platform::vcl::TDBEdit* DBEdit3;  ///< "Descrição"
  platform::vcl::TDBEdit* DBEdit4;  ///< "Posição"
  platform::vcl::TDBEdit* DBEdit5;  ///< "Tamanho"
  platform::vcl::TDBRadioGroup* DBRadioGroup1;  ///< " Tipo "

  void FormShow(platform::vcl::TObject* Sender) override;
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void B_CampoClick(platform::vcl::TObject* Sender);

 private:
  TF_TipoCodBar& m_tipo;
};

}  // namespace banking
