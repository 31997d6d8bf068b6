// U_NFe_Msg.h - the invoices for which the NF-e TXT writer produced no
// records ("Atenção", TF_NFe_Msg, global F_NFe_Msg), with a hint of why.
#pragma once

#include "platform/vcl/Forms.h"

#include <array>
#include <memory>
#include <string>

namespace platform::db {
class TRxMemoryData;
class TDataSource;
}  // namespace platform::db
namespace platform::vcl {
class TBitBtn;
class TcxGrid;
class TcxGridDBTableView;
class TLabel;
class TMemo;
class TPanel;
class TGroupBox;
}  // namespace platform::vcl

namespace edoc {

/// Rows from index 1: cell 0 the key, 1 "Nota: ", 2 "Série: ", 3 "Destinatário: ".
using TMnota = std::array<std::array<std::string, 4>, 201>;

class TF_NFe_Msg : public platform::vcl::TForm {
 public:
  explicit TF_NFe_Msg(platform::vcl::TComponent* owner = nullptr);
  ~TF_NFe_Msg() override;
  VCL_CLASS(TF_NFe_Msg, TForm)

  platform::vcl::TLabel* Label1;  ///< "Não foi gerado arquivo NF-e para a(s) nota(s) abaixo:"
  platform::vcl::TcxGrid* StringGrid1;
  platform::vcl::TcxGridDBTableView* StringGrid1View;  ///< three columns: 100, 60 and 326 pixels
  platform::vcl::TBitBtn* BitBtn_Dica;  ///< "Dica >>"
  platform::vcl::TBitBtn* BitBtn_Ok;    ///< "OK"
  platform::vcl::TPanel* Panel_Dica;
  platform::vcl::TGroupBox* GroupBoxDica;  ///< "Dica"
  platform::vcl::TMemo* MemoDica;

  /// Rows 1..mtx_linha of the matrix, cells 1 to 3, as the grid's rows.
  void preencher_grid(const TMnota& mtx_nota, int mtx_linha);
  void FormShow(platform::vcl::TObject* Sender);
  void BitBtn_DicaClick(platform::vcl::TObject* Sender);
  void BitBtn_OkClick(platform::vcl::TObject* Sender);

 private:
  std::unique_ptr<platform::db::TRxMemoryData> m_linhas;
  std::unique_ptr<platform::db::TDataSource> m_fonte;
};

extern TF_NFe_Msg* F_NFe_Msg;

}  // namespace edoc
