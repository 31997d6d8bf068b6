// U_Titulo_Pagar_Vencimentos_Notas_Entrada.h - "Vencimentos da Nota de Entrada":
// every due date of one entry invoice (its own titles and those linked to it),
// read only. The payable editor creates it for each showing, sets
// pb_Sequencial_Nota_Entrada and frees it afterwards.
#pragma once

#include "core/forms/C_Form5.h"

#include <memory>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TcxGrid;
class TcxGridDBTableView;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar_Vencimentos_Notas_Entrada : public core::TF_Single_Form5 {
 public:
  explicit TF_Titulo_Pagar_Vencimentos_Notas_Entrada(platform::vcl::TComponent* owner = nullptr);
  ~TF_Titulo_Pagar_Vencimentos_Notas_Entrada() override;
  VCL_CLASS(TF_Titulo_Pagar_Vencimentos_Notas_Entrada, TF_Single_Form5)

  int pb_Sequencial_Nota_Entrada = 0;
  platform::db::TQuery* Q_VencimentosNotaEntrada;
  platform::vcl::TcxGrid* cxGrid1;
  platform::vcl::TcxGridDBTableView* cxGrid1DBTableView1;

  /// Reopens the query for pb_Sequencial_Nota_Entrada.
  void FormShow(platform::vcl::TObject* Sender) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

extern TF_Titulo_Pagar_Vencimentos_Notas_Entrada* F_Titulo_Pagar_Vencimentos_Notas_Entrada;

}  // namespace payables
