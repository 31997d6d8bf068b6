// U_Banco_Detalhe.h - the bank record editor.
//
// TF_Banco_Detalhe ("Detalhes do Banco", a TF_DetailGrid2) edits the bank
// list's current row in place: its header and electronic-payment controls
// and the cheque position editors bind to F_Banco->DS_Banco. Five tabs:
//
//   "Pagamento Eletrônico"       the remittance settings of the row
//   "Cheque"                     the mock cheque; each button opens a
//                                position editor (U_Detalhe_Banco_Cheque.h)
//   "Tipos de Códigos de Barra"  Q_TipoCodBar, edited by F_TipoCodBar
//   "Extrato Bancário"           Q_HistConcBanco, edited by
//                                F_Banco_Detalhe_Extrato_Bancario
//   "Produtos Financeiros"       Q_ProdutoFinanceiro, each link stored at once
//
// A tab button that stores rows naming the bank saves the bank first
// (Grava: post, apply, commit) and puts it back into editing, so a new bank
// exists before anything refers to it. Rows stored by the tabs stay stored
// when the bank's own changes are later discarded.
#pragma once

#include "core/forms/C_DetailGrid2.h"
#include "platform/vcl/Controls.h"

#include <memory>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
class TUpdateSQL;
}  // namespace platform::db
namespace platform::vcl {
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBGrid;
class TLabel;
class TPageControl;
class TTabSheet;
}  // namespace platform::vcl

namespace banking {

class TF_Banco;
class TF_TipoCodBar;
class TF_Banco_Detalhe_Extrato_Bancario;

class TF_Banco_Detalhe : public core::TF_DetailGrid2 {
 public:
  /// Bound to lista.DS_Banco; the list's Q_Banco gets this editor's insert and post rules.
  TF_Banco_Detalhe(platform::vcl::TComponent* owner, TF_Banco& lista);
  ~TF_Banco_Detalhe() override;
  VCL_CLASS(TF_Banco_Detalhe, TF_DetailGrid2)

  using TDBEdit = platform::vcl::TDBEdit;
  using TSpeedButton = platform::vcl::TSpeedButton;

  // header
  TDBEdit* DBEdit1;                      ///< "Banco": CODIGO_BANCO
  TDBEdit* DBEdit2;                      ///< "Nome": NOME
  TDBEdit* DBEdit3;                      ///< "Página Web": HOME_PAGE
  platform::vcl::TDBCheckBox* DBCheckBox1;  ///< "Banco Correspondente" ("1"/"0")
  platform::vcl::TPageControl* PageControl1;
  platform::vcl::TTabSheet *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5;
  // "Pagamento Eletrônico"
  TDBEdit* DBEdit4;                          ///< "Gera Remessa", lower case
  TDBEdit* DBEdit5;                          ///< "Processa Retorno", lower case
  platform::vcl::TDBComboBox* DBComboBox1;   ///< "Leiaute": CNAB 240 ... CNAB 600
  TDBEdit* edtCodigoISPB;                    ///< "Codigo ISPB": digits only
  TDBEdit* DBEdit6;                          ///< "Versão Layout Arquivo"
  TDBEdit* DBEdit7;                          ///< "Densidade Gravação Remessa"
  TDBEdit* DBEdit8;                          ///< "Número Inícial Remessa"
  // "Cheque"
  TSpeedButton *b_valor, *b_extenso1, *b_extenso2, *b_nominal, *b_cidade, *b_ano, *btVencimento;
  TDBEdit *DBEdit9, *DBEdit10, *DBEdit11, *DBEdit12;  ///< cheques, lines, width, printer digit
  // "Tipos de Códigos de Barra"
  platform::vcl::TDBGrid* DBGrid1;
  TSpeedButton *bt_AdicionaTpCodBar, *bt_ModificaTpCodBar, *bt_ExcluirTpCodBar, *b_copiaTpCodBar;
  platform::vcl::TPopupMenu* PopupMenu3;
  platform::vcl::TMenuItem *Adiciona2, *Modifica2, *Exclui2, *Copia1;
  // "Extrato Bancário"
  platform::vcl::TDBGrid* DBGrid3;
  TSpeedButton *b_adiciona, *b_modifica, *b_exclui;
  platform::vcl::TPopupMenu* PopupMenu4;
  platform::vcl::TMenuItem *MenuItem1, *MenuItem2, *MenuItem3;
  // "Produtos Financeiros"
  platform::vcl::TDBGrid* DBGrid2;
  TSpeedButton *SpeedButton2, *SpeedButton4;

  platform::db::TQuery *Q_TipoCodBar, *Q_HistConcBanco, *Q_ProdutoFinanceiro;
  platform::db::TUpdateSQL *UPD_TipoCodBar, *UPD_HistConcBanco, *UPD_ProdutoFinanceiro;
  platform::db::TDataSource *DS_TipoCodBar, *DS_HistConcBanco, *DS_ProdutoFinanceiro;

  TF_TipoCodBar* F_TipoCodBar = nullptr;
  TF_Banco_Detalhe_Extrato_Bancario* F_Banco_Detalhe_Extrato_Bancario = nullptr;

  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  void FormDestroy(platform::vcl::TObject* Sender);
  /// NOME and HOME_PAGE of the stored bank with the typed code; both empty when none.
  void DBEdit1Exit(platform::vcl::TObject* Sender);
  /// Digits and backspace only.
  void edtCodigoISPBKeyPress(platform::vcl::TObject* Sender, char& Key);
  void edtCodigoISPBChange(platform::vcl::TObject* Sender);
  void Q_BancoAfterInsert(platform::db::TDataSet& DataSet);
  /// A first remittance number below 1 (empty counts as 0) becomes 1.
  void Q_BancoBeforePost(platform::db::TDataSet& DataSet);

  /// Products: "Adiciona" (the bank saved first) and "Exclui".
  void SpeedButton2Click(platform::vcl::TObject* Sender);
  void SpeedButton4Click(platform::vcl::TObject* Sender);
  void Q_ProdutoFinanceiroAfterInsert(platform::db::TDataSet& DataSet);
  /// The link's insert or delete stored at once; a failure drops the cached change.
  void Q_ProdutoFinanceiroAfterPost(platform::db::TDataSet& DataSet);
  void Q_ProdutoFinanceiroAfterDelete(platform::db::TDataSet& DataSet);

  // barcode types and statement histories (U_Banco_Detalhe_Abas.cpp)
  void bt_AdicionaTpCodBarClick(platform::vcl::TObject* Sender);
  void bt_ModificaTpCodBarClick(platform::vcl::TObject* Sender);
  /// Asks about the type's fields and the type, then deletes both in one transaction.
  void bt_ExcluirTpCodBarClick(platform::vcl::TObject* Sender);
  void b_copiaTpCodBarClick(platform::vcl::TObject* Sender);
  void Q_TipoCodBarAfterInsert(platform::db::TDataSet& DataSet);
  /// A second default type of the bank is refused (information, post abandoned).
  void Q_TipoCodBarBeforePost(platform::db::TDataSet& DataSet);
  /// The font colour of a type's cell (record recNo, 1-based): blue for the
  /// default type, white when selected, else black.
  platform::vcl::TColor DBGrid1DrawColumnCell(int recNo, bool selecionada) const;

  // statement histories
  void b_adicionaClick(platform::vcl::TObject* Sender);
  void b_modificaClick(platform::vcl::TObject* Sender);
  void b_excluiClick(platform::vcl::TObject* Sender);
  void Q_HistConcBancoAfterInsert(platform::db::TDataSet& DataSet);
  void Q_HistConcBancoBeforePost(platform::db::TDataSet& DataSet);

  // cheque positions: each editor modal, released afterwards
  void b_valorClick(platform::vcl::TObject* Sender);
  void b_extenso1Click(platform::vcl::TObject* Sender);
  void b_extenso2Click(platform::vcl::TObject* Sender);
  void b_nominalClick(platform::vcl::TObject* Sender);
  void b_cidadeClick(platform::vcl::TObject* Sender);
  void b_anoClick(platform::vcl::TObject* Sender);
  void btVencimentoClick(platform::vcl::TObject* Sender);

  /// Whether an account of the bank, or the correspondent account of one, is homologated.
  bool BancoHomologado(double CodigoBanco);
  /// Code and name read-only (clMenu) unless Habilita; the correspondent box enabled with it.
  void HabilitaCamposBanco(bool Habilita);
  /// Whether another type of the bank is already its default.
  bool ExisteTipoCodBarPadrao(double CodigoBanco, double IdTipoCodBar);

  TF_Banco& Lista() const { return m_lista; }
  /// The bank's code as a number; 0 while empty.
  double CodigoBanco() const;
  /// Tab rule: a bank being inserted or edited is saved, then put back into editing.
  void GravaBancoAntes();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_Banco& m_lista;
  template <class E>
  void mostraCheque();
};

}  // namespace banking
