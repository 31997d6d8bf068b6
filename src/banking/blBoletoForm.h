// blBoletoForm.h - what the four printed boleto forms share.
//
// A boleto form is one A4 report (margins 5/0/10/10 mm, printed without
// data) of four bands: the delivery receipt (title band), the payer's
// receipt and the registration copy (sub-details of the report) and the
// compensation copy with the bars (summary). The controls of a band carry
// the band's suffix ("Entrega", "", "2", "3") and are found by name. The
// forms (blBoleto5.h, blBoleto5SemRegistro.h, blBoleto104.h,
// blBoleto021.h) differ in wording, a few boxes and their logos; the
// filling routine (PreencherBoleto) writes every variable text.
#pragma once

#include "platform/print/QuickRpt.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace banking {

class TblTitulo;

/// Which of the four layouts a form is.
enum class FormaBoleto { Generico, SemRegistro, Caixa104, Banestes021 };

/// The parts of a boleto, each a band.
enum class ParteBoleto { Entrega, Recibo, Ficha, Compensacao };

class TFormBoleto : public platform::print::TQuickRep {
 public:
  ~TFormBoleto() override;
  VCL_CLASS(TFormBoleto, TQuickRep)

  FormaBoleto Forma() const { return m_forma; }

  platform::print::TQRBand* QRBandComprovanteEntrega = nullptr;
  platform::print::TQRSubDetail* QRSubDetail1 = nullptr;
  platform::print::TQRSubDetail* QRFichaRegistro = nullptr;
  platform::print::TQRBand* bandDetalhe = nullptr;
  platform::print::TQRImage* imgCodigoBarras3 = nullptr;

  /// The before-print event of bandDetalhe: the bars are drawn from the
  /// picture put into imgCodigoBarras3, so the band always prints.
  void bandDetalheBeforePrint(platform::print::TQRCustomBand* Sender, bool& PrintBand);

  /// The band's suffix of control names.
  static const char* Sufixo(ParteBoleto parte);
  platform::print::TQRCustomBand* Banda(ParteBoleto parte) const;
  /// A text control by its exact name; nullptr when the form has none.
  platform::print::TReportText* Texto(std::string_view nome) const;
  platform::print::TQRImage* Imagem(std::string_view nome) const;
  /// The logo images of a band by family ("" the generic one, "Itau", ...).
  const std::map<std::string, platform::print::TQRImage*>& Logos(ParteBoleto parte) const;

 protected:
  TFormBoleto(platform::vcl::TComponent* owner, FormaBoleto forma);

 private:
  FormaBoleto m_forma;
  std::map<std::string, platform::print::TQRImage*> m_logos[4];
  std::unordered_map<std::string, platform::vcl::TComponent*> m_nomes;  ///< by exact name
};

/// Fills the form from the title (the layout preparation of each form).
/// Throws EBoletoError for a blank or zero nosso número and a bank without
/// rules, EConvertError for a non-numeric one, and the barcode's errors.
void PreencherBoleto(TblTitulo& ATitulo, TFormBoleto& AForm);

}  // namespace banking
