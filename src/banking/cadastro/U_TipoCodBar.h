// U_TipoCodBar.h - the barcode-type editor and its field layout.
//
// TF_TipoCodBar ("Tipo de CodBar", a TF_DetailGrid2) edits one row of the
// bank editor's Q_TipoCodBar: description and default flag. Below, the
// type's layout (Q_Config_Boleto over TALVO_FIN.V_CONFIG_BOLETO, grouped by
// kind, in order; every group open once read) with "Adiciona", "Modifica",
// "Exclui", which open the field editor F_Config_Boleto (U_Config_Boleto.h);
// a new type is saved before its first field. Field rows are stored by
// their own saves.
#pragma once

#include "core/forms/C_DetailGrid2.h"

#include <memory>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
class TUpdateSQL;
}  // namespace platform::db
namespace platform::vcl {
class TDBCheckBox;
class TDBEdit;
class TcxGrid;
class TcxGridDBTableView;
class TDBText;
}  // namespace platform::vcl

namespace banking {

class TF_Banco_Detalhe;
class TF_Config_Boleto;

class TF_TipoCodBar : public core::TF_DetailGrid2 {
 public:
  TF_TipoCodBar(platform::vcl::TComponent* owner, TF_Banco_Detalhe& banco);
  ~TF_TipoCodBar() override;
  VCL_CLASS(TF_TipoCodBar, TF_DetailGrid2)

  platform::vcl::TDBText* DBText1;          ///< "Código": ID_TIPO_CODBAR
  platform::vcl::TDBEdit* DBEdit1;          ///< "Descrição"
  platform::vcl::TDBCheckBox* DBCheckBox1;  ///< "Padrão" ("1"/"0")
  platform::vcl::TcxGrid* cxGrid1;          ///< the layout, grouped by "Tipo", by "Ordem"
  platform::vcl::TcxGridDBTableView* cxGrid1DBTableView1;
  platform::vcl::TSpeedButton *b_adiciona, *b_modifica, *b_exclui;
  platform::db::TQuery* Q_Config_Boleto;
  platform::db::TUpdateSQL* UPD_Config_Boleto;
  platform::db::TDataSource* DS_Config_Boleto;
  TF_Config_Boleto* F_Config_Boleto = nullptr;

  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  void FormDestroy(platform::vcl::TObject* Sender);
  /// The three field buttons, told apart by the sender.
  void ChamaCadastroConfigBoleto(platform::vcl::TObject* Sender);
  void Q_Config_BoletoAfterInsert(platform::db::TDataSet& DataSet);
  /// A NOME_CAMPO that is no column of the payment-modality table: error, post abandoned.
  void Q_Config_BoletoBeforePost(platform::db::TDataSet& DataSet);
  /// Q_Config_Boleto reopened for the type being edited.
  void AbreCampos();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_Banco_Detalhe& m_banco;
};

/// Whether `nome` is a column of TALVO_FIN.TITULO_PAGAR_MODALIDADE as the
/// data dictionary lists it (upper case); false when the query fails. `tag` marks the statement.
bool CampoModalidadeValido(const std::string& nome, const char* tag);

}  // namespace banking
