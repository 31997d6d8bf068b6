// U_eDocCartaFrete.h - the carta frete (freight letter handed to the
// carrier's driver) of the selected CT-e of the document manager.
//
// The documents dialog of the CT-e tabs starts it with print or preview.
// The selected CT-e are split by whether their carta frete was printed
// before: set 6 holds those never printed, set 5 those printed before.
// A printing is recorded in TALVO_FIS.CTE_CARTA_FRETE_EMISSAO; a preview
// records nothing, so the first real print still comes out valid. A reprint
// by a user not listed in TALVO_FIS.PARAMETROS_USUARIO_2VIA carries the
// "Sem Valor" mark and is not recorded; a listed user is asked, and only an
// answer Yes with "Modo Rascunho." unticked prints (and records) it valid.
#pragma once

#include "platform/vcl/Forms.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TDataSet;
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::print {
class TppDBPipeline;
class TppLabel;
class TppMemo;
class TppReport;
class TReportElement;
}  // namespace platform::print
namespace platform::vcl {
class TButton;
class TCheckBox;
class TLabel;
}  // namespace platform::vcl

namespace edoc {

class TF_eDoc;

/// The reprint question: "Reimpressão de Carta frete", Yes/No and the box "Modo Rascunho." (ticked).
class TF_ReimpressaoCartaFrete : public platform::vcl::TForm {
 public:
  explicit TF_ReimpressaoCartaFrete(platform::vcl::TComponent* owner, const std::string& numeros);
  VCL_CLASS(TF_ReimpressaoCartaFrete, TForm)
  platform::vcl::TLabel* lblMensagem;
  platform::vcl::TCheckBox* chkRascunho;  ///< "Modo Rascunho."
  platform::vcl::TButton *btnSim, *btnNao;
};

class TCartaFreteEDoc : public platform::vcl::TComponent {
 public:
  explicit TCartaFreteEDoc(TF_eDoc& form);
  ~TCartaFreteEDoc() override;
  VCL_CLASS(TCartaFreteEDoc, TComponent)

  /// The cartas frete of the selected CT-e: true prints (no print dialog), false previews.
  void imprimeCartaFrete(bool p_imprimir);
  /// The cartas frete printed before (Q_CartaFreteImpressa, open), by the user's reprint rule.
  void reimprimirCartaFrete(bool p_imprimir);
  /// One printing of the carta frete `sequencial` recorded (user, server time), committed.
  void registrarEmissaoCartaFrete(double sequencial);

  /// The cartas frete of set 1 in set 6 (never printed) and in set 5 (printed before).
  std::unique_ptr<platform::db::TQuery> Q_CartaFrete, Q_CartaFreteImpressa;
  std::unique_ptr<platform::db::TDataSource> DS_CartaFrete, dsCartaFreteImpressa;
  platform::print::TppReport* ppCartaFrete;
  platform::print::TppDBPipeline* ppBDECartaFrete;
  platform::print::TppLabel *pplblSemValor1, *pplblSemValor2, *pplblSemValor3;
  platform::print::TppLabel *pplblcontrato, *ppLabel278;
  platform::print::TppMemo *ppMemo1, *ppMemo2, *ppMemo3;

 private:
  void emitirRelatorioCartaFrete(bool p_imprimir);
  /// Prints or previews the report over `ds`.
  void emitir(platform::db::TDataSource* ds, bool p_imprimir);
  void semValor(bool visivel);
  /// The warning texts and titles by the CIOT registration of the current row.
  void ppCartaFreteBeforePrint();
  /// The header adjustment when the issuing carrier's parameters ask for it (RETIRAR_CABECALHO_CARTA_FRETE 1).
  void verificarCabecalhoCartaFrete(platform::db::TDataSet* dados, bool ciot);
  void ajustarCabecalhoCartaFrete(bool ciot);
  /// The header items of the three sections (logos, issuer texts, section titles), pplblcontrato apart.
  std::vector<platform::print::TReportElement*> m_cabecalho;
  void montaRelatorio();
  TF_eDoc& f;
};

}  // namespace edoc
