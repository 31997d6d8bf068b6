// U_Rel_Nota_Avulsa_Certificado_Inspecao.h - the sanitary certificate and
// transit guide print form ("Parâmetros de Impressão do Certificado / Guia",
// TF_Rel_Nota_Avulsa_Certificado_Inspecao) of one outgoing invoice.
//
// The form collects the document's variable data, reads the invoice's
// products grouped for the document (Q_Relatorio), sets RDprint1's page for
// the layout that TALVO.CONFIG_TALVO names (imprime_guia_transito,
// imprime_certificado_inspecao) and hands the printing to the certificate
// procedure of that name, with RDprint1 open around the call. The library
// holds no such procedure: every print ends in the form's message. A
// procedure that fails cancels the job (nothing half printed reaches the
// printer) and its error goes on to the caller.
//
// The procedures call back the form's checks and totals blocks. The blocks
// print at fixed lines (CertificadoSanitario and both Tesmira guides from
// line 23 or 24 to 34, Pordesca 38 to 51, Halvenic 24 to 35), every column
// counted from Col, in comp17 with the closing date line plain. The firms'
// inspection-registration texts are the settings RegistroInspecaoTesmira,
// RegistroInspecaoPordesca and RegistroInspecaoHalvenic (empty unless set);
// in the Pordesca blocks the company name follows the registration text on
// its line.
#pragma once

#include "core/forms/C_Print_Form.h"
#include "core/forms/Contratos.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::db {
class TQuery;
}
namespace platform::print {
class TRDprint;
}
namespace platform::vcl {
class TDateTimePicker;
class TEdit;
class TLabel;
class TMemo;
class TRadioGroup;
}  // namespace platform::vcl
namespace core {
class TNumEdit;
}

namespace print_layouts {

class TF_Rel_Nota_Avulsa_Certificado_Inspecao : public core::TF_Print_Form {
 public:
  TF_Rel_Nota_Avulsa_Certificado_Inspecao(platform::vcl::TComponent* owner, const core::TNFeCertificado& nfe);
  ~TF_Rel_Nota_Avulsa_Certificado_Inspecao() override;
  VCL_CLASS(TF_Rel_Nota_Avulsa_Certificado_Inspecao, TF_Print_Form)

  platform::vcl::TRadioGroup* rgTipoDocumento;  ///< 0 "Guia Trânsito", 1 "Certificado Sanitário"
  platform::vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10,
      *LblSIF;
  platform::vcl::TEdit *edSerie, *edGrau1, *edGrau2, *edNumeroLacre, *edMeioTransporte, *edPlaca, *EdtSif,
      *edtEstabelecimentoOrigem;
  core::TNumEdit* edVias;
  platform::vcl::TDateTimePicker* AdrockDateTimeEdit3;  ///< the seal's time, hours and minutes
  platform::vcl::TMemo* Memo1;
  platform::print::TRDprint* RDprint1;

  std::unique_ptr<platform::db::TQuery> Q_Parametro_Impressao, Q_Verifica_Imprime_Dados, Q_Relatorio,
      Q_RelatorioTesmira;

  // What the print procedures set and read.
  double Total_Quantidade = 0, Total_Peso = 0, Total_Formulario_Qtde = 0, Total_Formulario_Peso = 0;
  std::string Consignatario_Ini, Consignatario_Fim, Destino_Ini, Destino_Fim;
  bool ImprimeDiversos = false, ChecouDiversos = false;
  int layout_comestivel = 0;
  /// Added to every column of the totals blocks.
  int Col = 0;

  /// The invoice the form prints for.
  const core::TNFeCertificado& Nota() const { return m_nfe; }

  void FormShow(platform::vcl::TObject* Sender) override;
  /// Both buttons: preview (B_Visualiza) or print through the configured procedure.
  void B_VisualizaClick(platform::vcl::TObject* Sender) override;
  void B_ImprimeClick(platform::vcl::TObject* Sender) override { B_VisualizaClick(Sender); }

  /// The current Q_Relatorio row's consignee and destination become the *_Fim values; the first
  /// call alone decides ImprimeDiversos (both differ from their *_Ini).
  void VerificaDiversos();
  /// The text with every carriage return and line feed a blank.
  static std::string RemoveChar(std::string_view texto);
  /// COMESTIVEL of the invoice's first product (1 edible); none: "Não há produtos para imprimir!" and
  /// the silent abort.
  int VerificaProdutoComestivelNaoComestivel();

  void ImprimeTotaisCertificadoSanitario();
  void ImprimeTotaisCertificadoSanitarioPordesca();
  void ImprimeTotaisGuiaTransitoTesmira();
  void ImprimeTotaisGuiaTransitoTesmiraNevrolia();
  void ImprimeTotaisGuiaTransitoPordesca();
  void ImprimeTotaisGuiaTransitoHalvenic();

  struct TBlocoTotais;

 private:
  void paginaGuia(const std::string& nome);
  void paginaCertificado(const std::string& nome);
  void executa(bool guia);
  void imprimeTotais(const TBlocoTotais& b);
  bool imprimeDados() const;

  core::TNFeCertificado m_nfe;
};

extern TF_Rel_Nota_Avulsa_Certificado_Inspecao* F_Rel_Nota_Avulsa_Certificado_Inspecao;

/// A certificate or guide print procedure: it prints through the form's RDprint1.
using TProcedimentoCertificado = void (*)(TF_Rel_Nota_Avulsa_Certificado_Inspecao& form);
/// The procedure exported under `nome`; nullptr when none is (the library exports none).
TProcedimentoCertificado ProcuraProcedimentoCertificado(std::string_view nome);
/// Tests only: `p` answers under `nome` (nullptr removes it).
void RegistraProcedimentoCertificadoParaTeste(std::string nome, TProcedimentoCertificado p);

/// The form on one NF-e: created into F_Rel_Nota_Avulsa_Certificado_Inspecao, shown modally, released.
void MostraCertificadoInspecao(platform::vcl::TComponent* owner, const core::TNFeCertificado& nfe);

}  // namespace print_layouts
