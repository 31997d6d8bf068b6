// U_Nota_Entrada_Detalhe_Item_Processos.h - the values of an item's
// social-security retention not retained because of suspension processes.
//
// TF_Nota_Entrada_Detalhe_Item_Processos ("Valores não retidos por Processos
// Administrativos/Judiciais", a TF_Single_Form5) lists the rows of
// TALVO_MAT.ITEM_ENTRADA_PROCESSO of one stored item and kind ("P" principal,
// "A" additional) whose process belongs to the owner company of the invoice's
// company: the head company of which it is a non-affiliated branch, or the
// company itself. Each row is written as soon as it is posted or deleted, in a
// transaction of its own. The item editor creates the form for one item and
// kind, shows it modally and reads valorTotalDosProcessos after it closes.
#pragma once

#include "core/forms/C_Form5.h"

#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
class TUpdateSQL;
}  // namespace platform::db
namespace platform::vcl {
class TPanel;
class TcxGrid;
class TcxGridDBTableView;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Item_Processos : public core::TF_Single_Form5 {
 public:
  TF_Nota_Entrada_Detalhe_Item_Processos(platform::vcl::TComponent* AOwner, double pSequencialItemEntrada,
                                         const std::string& pTipo, double pCodigoEmpresa);
  ~TF_Nota_Entrada_Detalhe_Item_Processos() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Item_Processos, TF_Single_Form5)

  double FSequencialItemEntrada = 0;
  double FCodigoEmpresa = 0;
  std::string FTipo;

  platform::db::TQuery* qryItemProcesso;
  platform::db::TUpdateSQL* updItemProcesso;
  platform::db::TDataSource* dsrItemProcesso;
  platform::vcl::TcxGrid* grdProcessosItemEntrada;
  platform::vcl::TcxGridDBTableView* grdProcessosItemEntradaDBTableView1;
  platform::vcl::TPanel* pnlBotoes;
  platform::vcl::TSpeedButton *b_add_obj_custo_empenho, *b_exc_obj_custo_empenho;

  /// The sum of "valor" over every row, unrounded.
  double valorTotalDosProcessos();

  void FormShow(platform::vcl::TObject* Sender) override;
  void B_SairClick(platform::vcl::TObject* Sender) override;
  void b_add_obj_custo_empenhoClick(platform::vcl::TObject* Sender);
  void b_exc_obj_custo_empenhoClick(platform::vcl::TObject* Sender);
  /// The ellipsis of "Processo": the owner company's suspensions; a cancelled choice cancels the row.
  void grdProcessosItemEntradaDBTableView1Column1PropertiesButtonClick(platform::vcl::TObject* Sender);
  void qryItemProcessoAfterOpen(platform::db::TDataSet& DataSet);
  void qryItemProcessoAfterInsert(platform::db::TDataSet& DataSet);
  void qryItemProcessoBeforePost(platform::db::TDataSet& DataSet);
  /// After post and after delete: the row is written at once.
  void qryItemProcessoAfterPost(platform::db::TDataSet& DataSet);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace entry_invoice
