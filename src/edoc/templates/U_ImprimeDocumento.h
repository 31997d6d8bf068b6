// U_ImprimeDocumento.h - "Impressão de Documentos": a document template of
// the user's document groups chosen by its id, a parameter panel built from
// its parameters (TALVO.MODELO_DOCUMENTO_PARAMETRO in ORDEM), and the
// documents produced on screen or printer. VisualizaDocumentoSemTela and
// ImprimeDocumentoSemTela do the same without the user.
#pragma once

#include "core/forms/C_Print_Form5.h"
#include "edoc/templates/U_ModelosDocumento.h"

#include <map>
#include <memory>
#include <string>

namespace platform::db {
class TParams;
class TQuery;
}  // namespace platform::db
namespace platform::vcl {
class TControl;
class TEdit;
class TGroupBox;
class TLabel;
class TSpeedButton;
}  // namespace platform::vcl

namespace edoc {

class TF_ImprimeDocumento : public core::TF_Print_Form5 {
 public:
  explicit TF_ImprimeDocumento(platform::vcl::TComponent* owner = nullptr);
  ~TF_ImprimeDocumento() override;
  VCL_CLASS(TF_ImprimeDocumento, TF_Print_Form5)

  platform::vcl::TEdit* edtDocumento;
  platform::vcl::TSpeedButton* btnDocumento;
  platform::vcl::TLabel* lblDocumento;  ///< the template's description, "<Nenhum>" at start
  platform::vcl::TGroupBox* gbParametros;
  std::unique_ptr<platform::db::TQuery> Q_Reports, qryParametros;
  std::string NovoDocumento, AntigoDocumento;

  void btnDocumentoClick(platform::vcl::TObject* Sender);
  void edtDocumentoExit(platform::vcl::TObject* Sender);
  void B_VisualizaClick(platform::vcl::TObject* Sender) override;
  void B_ImprimeClick(platform::vcl::TObject* Sender) override;

  /// Template `ID` produced with `Params` (by parameter name) on the preview or the print path.
  void VisualizaDocumentoSemTela(double ID, const platform::db::TParams& Params, platform::vcl::TObject* Sender);
  void ImprimeDocumentoSemTela(double ID, const platform::db::TParams& Params, platform::vcl::TObject* Sender);

  /// The templates the user may use: Código, Descrição.
  static std::string SqlModelosDoUsuario();

 private:
  void montarParametros(double id);
  void limparParametros();
  void pesquisarParametro(platform::vcl::TObject* Sender);
  void pesquisarListaValores(platform::vcl::TObject* Sender);
  void editParametroExit(platform::vcl::TObject* Sender);
  std::string buscarComandoPesquisa(double id, const std::string& parametro);
  void atribuirParametros();
  /// The panel's control of a parameter, nullptr when none.
  platform::vcl::TControl* controleDoPainel(const std::string& nome) const;
  void gravarListas();
  /// The template of edtDocumento produced: previewed, or printed (`Sender` B_Visualiza shows it too).
  void produzir(platform::vcl::TObject* Sender, bool imprimir);
  void semTela(double ID, const platform::db::TParams& Params, platform::vcl::TObject* Sender, bool imprimir);
  void visualizarDocumentoOffice(double id);
  void imprimirDocumentoOffice(double id, bool mostrar);
  /// A report template ("R"): on screen, or to the printer after the print dialog.
  void produzirRelatorio(double id, bool imprimir);
  bool gerarDocumento(const std::string& software, double id, bool mostrar);
  TModelosDocumento m_modelo;
  int m_alturaBase = 0;
};

/// The term of commitment's entry (core::ImprimeDocumentoRomaneios): the template printed without its screen
/// with the string parameter SEQUENCIAL_ROMANEIO, B_Visualiza as the button.
void ImprimeDocumentoRomaneios(platform::vcl::TComponent* owner, int idDocumento, const std::string& romaneios);

}  // namespace edoc
