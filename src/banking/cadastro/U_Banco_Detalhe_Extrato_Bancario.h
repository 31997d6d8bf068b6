// U_Banco_Detalhe_Extrato_Bancario.h - the editor of one statement-history mapping.
//
// TF_Banco_Detalhe_Extrato_Bancario ("Banco Extrato Bancário", a
// TF_DetailGrid2) edits a row of the bank editor's Q_HistConcBanco: the
// statement text (upper case), how it is matched, the credit and the debit
// bank history (each checked for its kind when left, with a lookup; F3
// clicks it) and "Atualiza Extrato".
#pragma once

#include "core/forms/C_DetailGrid2.h"

namespace platform::vcl {
class TDBCheckBox;
class TDBEdit;
class TDBRadioGroup;
class TDBText;
}  // namespace platform::vcl

namespace banking {

class TF_Banco_Detalhe;

class TF_Banco_Detalhe_Extrato_Bancario : public core::TF_DetailGrid2 {
 public:
  TF_Banco_Detalhe_Extrato_Bancario(platform::vcl::TComponent* owner, TF_Banco_Detalhe& banco);
  ~TF_Banco_Detalhe_Extrato_Bancario() override;
  VCL_CLASS(TF_Banco_Detalhe_Extrato_Bancario, TF_DetailGrid2)

  platform::vcl::TDBRadioGroup* DBRadioGroup1;  ///< "Forma Busca"
  platform::vcl::TDBEdit* DBEdit1;              ///< "Descrição": HISTORICO_CORRESPONDENTE
  platform::vcl::TDBEdit* DBEdit2;              ///< "Histórico Bancário Crédito"
  platform::vcl::TSpeedButton* b_banco;
  platform::vcl::TDBText* DBText1;  ///< DESC_HIST_CRE
  platform::vcl::TDBEdit* DBEdit3;  ///< "Histórico Bancário Débito"
  platform::vcl::TSpeedButton* b_bancoDeb;
  platform::vcl::TDBText* DBText2;          ///< DESC_HIST_DEB
  platform::vcl::TDBCheckBox* DBCheckBox1;  ///< "Atualiza Extrato" ("1"/"0")

  void FormShow(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void DBEdit3Exit(platform::vcl::TObject* Sender);
  void b_bancoClick(platform::vcl::TObject* Sender);
  void b_bancoDebClick(platform::vcl::TObject* Sender);

 private:
  TF_Banco_Detalhe& m_banco;
  /// The exit of either code field: kind 'C' or 'D'.
  void confereHistorico(platform::vcl::TDBEdit& campo, const char* tipo, const char* coluna, const char* descricao,
                        const char* mensagem);
  void pesquisa(platform::vcl::TDBEdit& campo, const char* tipo, const char* coluna);
};

}  // namespace banking
