// U_Rel_DivergenciaHomologacao.h - the report of the session's boleto
// homologation divergences ("Divergências Homologação Boleto").
//
// The form is never shown: Pr_ImprimeDivergenciaHomologacao reopens the
// divergences, previews the report and closes them. Header: the company
// logo, the title, company, bank, agency, account and collection kind of
// the divergences; one detail row per changed value (field, old and new
// value as multi-line texts); footer with the user, the printing date and
// time and "page of pages".
#pragma once

#include "platform/vcl/Forms.h"

#include <memory>

namespace platform::db {
class TQuery;
}
namespace platform::print {
class TppImage;
class TppLabel;
class TppReport;
}  // namespace platform::print

namespace banking {

class TF_Rel_DivergenciaHomologacao : public platform::vcl::TForm {
 public:
  explicit TF_Rel_DivergenciaHomologacao(platform::vcl::TComponent* owner = nullptr);
  ~TF_Rel_DivergenciaHomologacao() override;
  VCL_CLASS(TF_Rel_DivergenciaHomologacao, TForm)

  /// Every divergence of the session with its descriptions, by CAMPO_ALTERADO.
  platform::db::TQuery* Q_DivergenciaHomologacaoBoleto;
  platform::print::TppReport* ppR_DivergenciaHomologacao;
  platform::print::TppLabel* ppLbl_TituRelatorio;
  platform::print::TppLabel* ppabl_USUARIO;
  platform::print::TppImage* ppLogoEmpresa;

  /// Previews the report; the preview is released and the query closed in every case.
  void Pr_ImprimeDivergenciaHomologacao();
  /// The company's logo, loaded once; a failure leaves the image empty.
  void ppR_DivergenciaHomologacaoBeforePrint(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

extern TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao;

}  // namespace banking
