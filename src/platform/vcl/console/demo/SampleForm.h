// SampleForm.h - a small product form over a memory table, used by the
// console demo and its golden-screen test.
//
// Toolbar B_Novo / B_Grava / B_Sair (speed buttons), the grid of products
// (a title click names its column in the status line, a double click on a
// row moves to the name), the edits CODIGO (its exit fills the status line),
// NOME and PRECO with their labels, and the check box ATIVO. Saving posts the row; closing with a pending change asks
// "Dados alterados. Deseja gravar o registro?" (Yes saves, No cancels,
// Cancel keeps the form open).
#pragma once

#include "platform/vcl/Forms.h"

#include <memory>

namespace platform::db {
class TRxMemoryData;
class TDataSource;
}  // namespace platform::db

namespace platform::vcl {

class TDBEdit;
class TDBGrid;
class TLabel;
class TSpeedButton;

class TF_Produtos : public TForm {
 public:
  explicit TF_Produtos(TComponent* owner = nullptr);
  ~TF_Produtos() override;
  VCL_CLASS(TF_Produtos, TForm)

  platform::db::TRxMemoryData& Q_Produto();
  platform::db::TDataSource& DS_Produto();
  TDBEdit* DBEdit_Codigo = nullptr;
  TDBEdit* DBEdit_Nome = nullptr;
  TDBGrid* DBGrid1 = nullptr;
  TLabel* L_Status = nullptr;
  TSpeedButton* B_Novo = nullptr;
  TSpeedButton* B_Grava = nullptr;
  TSpeedButton* B_Sair = nullptr;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform::vcl
