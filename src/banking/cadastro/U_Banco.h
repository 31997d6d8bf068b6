// U_Banco.h - the bank list.
//
// TF_Banco ("Banco", a TF_EntryGrid2) lists every bank of TALVO_FIN.BANCO in
// Q_Banco, a cached query with its update statements, and hands the current
// row to the bank editor (U_Banco_Detalhe.h), which it creates with itself as
// owner. The editor and every sub-editor of the bank bind to DS_Banco of the
// list held in F_Banco: the list must stay open while they work.
#pragma once

#include "core/forms/C_EntryGrid2.h"

#include <memory>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
class TUpdateSQL;
}  // namespace platform::db
namespace platform::vcl {
class TDBGrid;
}

namespace banking {

class TF_Banco_Detalhe;

class TF_Banco : public core::TF_EntryGrid2 {
 public:
  explicit TF_Banco(platform::vcl::TComponent* owner = nullptr);
  ~TF_Banco() override;
  VCL_CLASS(TF_Banco, TF_EntryGrid2)

  platform::vcl::TDBGrid* DBGrid1;  ///< "Código", "Nome", "Home Page"; read-only
  platform::db::TQuery* Q_Banco;
  platform::db::TUpdateSQL* UPD_Banco;
  platform::db::TDataSource* DS_Banco;
  /// Created by FormCreate, released by FormDestroy.
  TF_Banco_Detalhe* F_Banco_Detalhe = nullptr;

  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormDestroy(platform::vcl::TObject* Sender) override;
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  void B_AlteraClick(platform::vcl::TObject* Sender) override;
  void B_ExcluiClick(platform::vcl::TObject* Sender) override;
  void B_PrintClick(platform::vcl::TObject* Sender) override;
  void DBGrid1DblClick(platform::vcl::TObject* Sender);
  /// A new account row's key from talvo_fin.sq_conta_corrente; no dataset of the screen uses it.
  void Q_ContaAfterInsert(platform::db::TDataSet& DataSet);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// The open list; assigned by its opener before the list is used.
extern TF_Banco* F_Banco;

/// What the payment-modality editor's "Cadastrar Bancos" buttons do: the
/// list created into F_Banco, shown modally and released (F_Banco back to
/// nullptr), also when the modal loop ends in an error.
void AbreCadastroBancos();

}  // namespace banking
