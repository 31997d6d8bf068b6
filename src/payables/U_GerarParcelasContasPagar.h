// U_GerarParcelasContasPagar.h - "Gerar Parcelas Contas Pagar": the current
// payable title made into a series of installments. Each new title copies the
// current row of the payable list with its own key, due date, value and
// number, and copies the title's cost rows (the last one taking the
// difference); each installment goes with its cost rows in one transaction,
// so a stop keeps those made before it whole. Created with the payable editor,
// shown modally by its "G&erar Parcelas".
#pragma once

#include "core/forms/C_Form.h"

#include <string>

namespace platform::vcl {
class TDBText;
class TEdit;
class TLabel;
class TPanel;
class TRadioGroup;
class TcxDateEdit;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar_Detalhe;

class TF_GerarParcelasContasPagar : public core::TF_Single_Form {
 public:
  explicit TF_GerarParcelasContasPagar(TF_Titulo_Pagar_Detalhe& editor);
  VCL_CLASS(TF_GerarParcelasContasPagar, TF_Single_Form)

  platform::vcl::TSpeedButton* B_OK;  ///< "&OK": generates
  platform::vcl::TEdit* Edit1;        ///< "Parcelas": how many
  platform::vcl::TLabel *Label7, *Label4, *Label5, *Label6, *Label8, *Label10;
  platform::vcl::TDBText* DBText1;
  platform::vcl::TRadioGroup* AdrockRadioGroup1;  ///< 0 "Data Fixa", 1 "Dia Fixo", 2 "Projeção Dias"
  platform::vcl::TcxDateEdit* cxDateEdit1;        ///< the base date (Data Fixa, Dia Fixo)
  platform::vcl::TEdit* edtDiaFixo;               ///< the day of the month (Dia Fixo; empty: the base's)
  platform::vcl::TEdit* Edit2;                    ///< days between installments (Projeção Dias)
  platform::vcl::TRadioGroup* cxRadioGroup1;      ///< 0 "Manter  Origem", 1 "Previsão"
  platform::vcl::TPanel* Panel2;                  ///< Previsão: the location and emission
  platform::vcl::TEdit* EditEmpresaLocal;
  platform::vcl::TSpeedButton* B_Local;
  platform::vcl::TcxDateEdit* cxDateEdit2;

  std::string v_numero_titulo;
  /// The key of the last installment made; 0 at the show and after a stop.
  double v_new_sequencial = 0;

  void FormShow(platform::vcl::TObject* Sender) override;
  void AdrockRadioGroup1Click(platform::vcl::TObject* Sender);
  void cxRadioGroup1Click(platform::vcl::TObject* Sender);
  void B_LocalClick(platform::vcl::TObject* Sender);
  void EditEmpresaLocalExit(platform::vcl::TObject* Sender);
  void Edit1Exit(platform::vcl::TObject* Sender);
  void B_OKClick(platform::vcl::TObject* Sender);

 private:
  TF_Titulo_Pagar_Detalhe& m_editor;
};

extern TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar;

/// The installment number after `numero` (P-K/X: the part K plus one; 1 when K is no integer), and the
/// counter it took; `contrato` starts a non-integer part at 2.
std::pair<std::string, long> NumeroParcela(const std::string& numero, long contador, bool primeira, bool contrato);

}  // namespace payables
