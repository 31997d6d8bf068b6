// U_Nota_Entrada_Detalhe_Item_Despesa_Novo.h - the supplier's trip expenses
// not yet distributed, imported as cost lines of an entry-invoice item.
//
// TF_Nota_Entrada_Detalhe_Item_Despesa_Novo ("Distribuição Financiera de
// Despesa", a TF_EntryGrid2) lists the expenses of talvo_fis.cte_viagem_despesa
// of the invoice's supplier whose ledger account belongs to the invoice's
// company and that no line points at yet. The user marks expenses (and may
// change the value to charge) and "&Grava" turns each marked one into a line
// of the item and links it to that line, all in one transaction: the import
// is whole or nothing, and an expense that another session linked meanwhile
// rolls it back. The item editor creates the form for one import.
#pragma once

#include "core/forms/C_EntryGrid2.h"

#include <memory>
#include <string>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TComboBox;
class TEdit;
class TLabel;
class TcxGrid;
class TcxGridDBBandedTableView;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Item_Despesa_Novo : public core::TF_EntryGrid2 {
 public:
  explicit TF_Nota_Entrada_Detalhe_Item_Despesa_Novo(platform::vcl::TComponent* owner = nullptr);
  ~TF_Nota_Entrada_Detalhe_Item_Despesa_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_Detalhe_Item_Despesa_Novo, TF_EntryGrid2)

  platform::vcl::TSpeedButton *btnGravar, *btnLocalizar;
  platform::vcl::TPanel* Panel2;
  platform::vcl::TComboBox *ComboCampo, *ComboBox2;
  platform::vcl::TEdit* edPesquisa;
  platform::vcl::TcxGrid* grdClientes;
  platform::vcl::TcxGridDBBandedTableView* grdClientesDBBandedTableView1;
  platform::vcl::TLabel* lblTotal = nullptr;
  platform::vcl::TSpeedButton *btnInverterTodosImportar, *btnDesmarcarTodosImportar, *btnMarcarTodosImportar;
  platform::db::TQuery* Q_ViagemDespesa;
  platform::db::TDataSource* ds_ViagemDespesa;

  /// Q_ViagemDespesa for the company and supplier; `item` is the item the lines go to
  /// (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO), read at the import.
  void Abre(double CodigoEmpresa, double CodigoFornecedor, const platform::db::TDataSet& item);

  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  void btnLocalizarClick(platform::vcl::TObject* Sender);
  void edPesquisaExit(platform::vcl::TObject* Sender);
  /// The search: a condition on the chosen column, its value bound; runs when the
  /// condition or the value changes.
  void AplicaFiltro(const std::string& Condicao, const std::string& Valor);
  /// "UPPER(campo) LIKE :PESQUISA_VALOR" and the like, by the operator; Valor trimmed.
  static std::string Predicado(const std::string& Operador, const std::string& Campo);
  void btnMarcarTodosImportarClick(platform::vcl::TObject* Sender);
  void btnDesmarcarTodosImportarClick(platform::vcl::TObject* Sender);
  void btnInverterTodosImportarClick(platform::vcl::TObject* Sender);
  /// lblTotal: the sum of the marked expenses.
  void AtualizaTotal();
  void btnGravarClick(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void marca(int como);
};

}  // namespace entry_invoice
