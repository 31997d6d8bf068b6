// U_MsgRegraNaoLocalizada.h - the notice "ATENÇÃO" of a missing entry-tax rule.
//
// TF_MsgRegraNaoLocalizada shows, for the item being entered, the data that
// the missing ICMS, IPI or PIS/COFINS rule would have had to match: one
// group per missing rule, the others hidden (their place stays empty: the
// window keeps its size, every resize is refused). Its data-aware texts read
// the item row (DS_Item) and the invoice header (DS_Nota), set by its maker.
// The material entry makes a new notice for every use and frees it once,
// right after ChamaTela; closing the window only releases it.
#pragma once

#include "platform/vcl/Forms.h"

#include <string>
#include <vector>

namespace platform::db {
class TDataSource;
}
namespace platform::vcl {
class TButton;
class TDBText;
class TEdit;
class TGroupBox;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_MsgRegraNaoLocalizada : public platform::vcl::TForm {
 public:
  explicit TF_MsgRegraNaoLocalizada(platform::vcl::TComponent* owner = nullptr);
  VCL_CLASS(TF_MsgRegraNaoLocalizada, TForm)

  /// The item row and the invoice header its texts show; bound by ChamaTela.
  platform::db::TDataSource* DS_Item = nullptr;
  platform::db::TDataSource* DS_Nota = nullptr;

  platform::vcl::TGroupBox *gbItem, *gbICMS, *gbIPI, *gbPISCOFINS;
  /// "Natureza" and "Enquadramento" of the ICMS group, "Enquadramento" of the PIS/COFINS group.
  platform::vcl::TEdit *DBEdit6, *DBEdit7, *DBEdit15;
  /// The entry date, day only.
  platform::vcl::TEdit* edtDataEntrada;
  platform::vcl::TButton* cxButton1;

  /// Fills the groups and shows the notice modally.
  void ChamaTela(bool FaltaICMS, bool FaltaIPI, bool FaltaPISCOFINS);
  void cxButton1Click(platform::vcl::TObject* Sender);
  void FormClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action);
  void FormCanResize(platform::vcl::TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);

 private:
  std::vector<platform::vcl::TDBText*> m_doItem, m_daNota;
};

/// The notice shown while it is on screen; nullptr otherwise.
extern TF_MsgRegraNaoLocalizada* F_MsgRegraNaoLocalizada;

/// "Distribuidor", "Fabricante", "Operador Logístico", "Importador" for 1 to 4; "" otherwise.
std::string NomeNaturezaEstabelecimento(double Natureza);

}  // namespace entry_invoice
