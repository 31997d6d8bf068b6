// U_Titulo_Pagar_Detalhe_Ocorrencia.h - "Detalhes Ocorrências": one row of the
// payable editor's occurrence history (its date, type, complement and
// observation). A record editor on the editor's Q_HistoricoOcorrencia; the
// complement edit follows the type (a date, a proposed title number, none).
#pragma once

#include "core/forms/C_DetailGrid2.h"

namespace platform::vcl {
class TDBDateEdit;
class TDBEdit;
class TDBMemo;
class TDBText;
class TMaskEdit;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar_Detalhe;

class TF_Titulo_Pagar_Detalhe_Ocorrencia : public core::TF_DetailGrid2 {
 public:
  explicit TF_Titulo_Pagar_Detalhe_Ocorrencia(TF_Titulo_Pagar_Detalhe& editor);
  VCL_CLASS(TF_Titulo_Pagar_Detalhe_Ocorrencia, TF_DetailGrid2)

  platform::vcl::TDBDateEdit* DBDateEdit1;  ///< "Data": DATA, the server's day, locked
  platform::vcl::TDBEdit* DBEdit1;          ///< "Ocorrência": ID_OCORRENCIA_PAGAR
  platform::vcl::TSpeedButton* b_ocorrencia;
  platform::vcl::TDBText* DBText1;              ///< DESCRICAO_OCORRENCIA
  platform::vcl::TMaskEdit* AdrockMaskEdit1;    ///< "Complemento": copied into COMPLEMENTO
  platform::vcl::TDBMemo* DBMemo1;              ///< "Observação": OBSERVACAO, at most 1024 characters

  void FormShow(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  /// The occurrences the user may use, by description; the chosen one's exit runs.
  void b_ocorrenciaClick(platform::vcl::TObject* Sender);
  /// The type's permission and complement rules.
  void DBEdit1Exit(platform::vcl::TObject* Sender);
  void AdrockMaskEdit1Change(platform::vcl::TObject* Sender);

 private:
  TF_Titulo_Pagar_Detalhe& m_editor;
};

extern TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia;

}  // namespace payables
