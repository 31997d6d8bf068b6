// U_Rel_Nota_Entrada_Unica.h - the single entry-invoice report's parameter
// form ("Nota de Entrada", TF_Rel_Nota_Entrada_Unica): the list's current
// invoice, its origin company and the destination company the user names,
// then the report (U_Relatorio_Nota_Entrada_Unica.h) previewed or printed.
//
// The destination must be typed and exist: an empty box is an error, an
// unknown code a warning, a code that is no integer "Informe o código
// numérico da empresa destino."; each keeps the form open and shows nothing.
#pragma once

#include "core/forms/C_Print_Form.h"

#include <memory>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TEdit;
class TGroupBox;
class TLabel;
}  // namespace platform::vcl
namespace entry_invoice {
class TF_Nota_Entrada_Novo;
}

namespace print_layouts {

class TF_Rel_Nota_Entrada_Unica : public core::TF_Print_Form {
 public:
  /// `nota`: the list's invoice query, on the invoice to report.
  TF_Rel_Nota_Entrada_Unica(platform::vcl::TComponent* owner, platform::db::TQuery& nota);
  ~TF_Rel_Nota_Entrada_Unica() override;
  VCL_CLASS(TF_Rel_Nota_Entrada_Unica, TF_Print_Form)

  platform::vcl::TLabel *Label1, *Label2, *Label3;
  platform::vcl::TEdit* NotaEntradaID;
  platform::vcl::TGroupBox* GroupBox1;
  platform::vcl::TEdit *EmpresaOrigemID, *EmpresaOrigemRazaoSocial;
  platform::vcl::TEdit *EmpresaDestinoID, *EmpresaDestinoRazaoSocial;
  platform::vcl::TSpeedButton* BtnPesquisaEmpresaDestino;
  /// "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CodEmpresa".
  std::unique_ptr<platform::db::TQuery> BuscaEmpresa;
  /// The typed destination company exists.
  bool EmpresaDestinoOK = false;

  void FormShow(platform::vcl::TObject* Sender) override;
  void BtnPesquisaEmpresaDestinoClick(platform::vcl::TObject* Sender);
  void EmpresaDestinoIDExit(platform::vcl::TObject* Sender);
  /// Both buttons: the report previewed (B_Visualiza) or printed after the printer dialog.
  void B_VisualizaClick(platform::vcl::TObject* Sender) override;
  void B_ImprimeClick(platform::vcl::TObject* Sender) override { B_VisualizaClick(Sender); }

 private:
  platform::db::TQuery& m_nota;
};

/// The list's single-invoice command (bound to no control): the form on the list's current invoice,
/// shown modally and released.
void MostraRelatorioNotaEntradaUnica(entry_invoice::TF_Nota_Entrada_Novo& lista);

}  // namespace print_layouts
