// Modelo.h - report templates stored as text, the designer that edits them,
// and the printer's paper forms.
//
// A template is plain text, one statement a line; blank lines and lines
// starting with '#' are ignored; numbers are integers; words are separated
// by blanks, and the last word of ROTULO runs to the line's end:
//
//   MODELO 1                                   first statement, the format's version
//   PAGINA largura altura R|P sup inf esq dir  the page in millimetres (R: landscape)
//   DADOS fonte                                the report's rows: a data source by name
//   BANDA tipo altura [fonte]                  a band: TITULO, CABECALHO, DETALHE,
//                                              SUMARIO, RODAPE or SUBDETALHE (the
//                                              sub-detail's own rows from `fonte`)
//   ROTULO esq topo larg alt texto             a caption
//   CAMPO esq topo larg alt fonte coluna       a column of a data source's current row
//   LINHA esq topo larg alt                    a horizontal line through the box
//   CAIXA esq topo larg alt                    a rectangle
//
// Positions and sizes of elements are design pixels (96 per inch) from the
// band's corner; elements go on the band above them. Data sources are named
// by the caller (a resolver from name to dataset); an unknown name or a
// malformed line is an EPrintError naming the line, and nothing of the
// template is kept.
//
// The designer stand-in (TppDesigner) shows the template's text in an editor,
// modally; it is "modified" when the text on closing differs from the text
// it opened with, and SaveTemplate hands the edited text to its owner.
//
// Printer forms stand in for the spooler's named paper sizes: each printer
// holds a list of forms (name, size in thousandths of a millimetre) and a
// device mode naming the form in use; printing through lp on a printer whose
// device mode names one of its forms asks for that size (-o media=...).
#pragma once

#include "platform/print/Report.h"
#include "platform/vcl/Forms.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::vcl {
class TMemo;
}

namespace platform::print {

using TResolveFonte = std::function<db::TDataSet*(const std::string& nome)>;

/// Builds the bands and elements of `text` on `report` (its bands before are
/// freed). An empty text leaves the report empty. Throws EPrintError.
void LoadTemplate(TCustomReport& report, const std::string& text, const TResolveFonte& fontes);

/// The designer: the template's text in a memo ("Texto"), shown modally.
class TppDesigner : public vcl::TForm {
 public:
  explicit TppDesigner(vcl::TComponent* owner = nullptr);
  ~TppDesigner() override;
  VCL_CLASS(TppDesigner, TForm)

  vcl::TMemo* Texto;
  /// Called with the text being saved (SaveTemplate).
  std::function<void(const std::string&)> OnSaveTemplate;

  /// The text the designer opens with.
  void SetTemplate(const std::string& text);
  std::string TemplateText() const;
  /// The text differs from the one it opened with.
  bool Modified() const;
  /// Hands the edited text to OnSaveTemplate; the designer is unmodified after.
  void SaveTemplate();

 private:
  std::string m_original;
};

struct TPrinterForm {
  std::string Name;
  int Width = 0, Height = 0;  ///< thousandths of a millimetre
};

/// What a printer prints with: the form by name and its position among the printer's forms (1-based).
struct TPrinterDeviceMode {
  std::string FormName;
  int PaperSize = 0;
};

/// The printer's forms in their order ("" names the default printer).
std::vector<TPrinterForm> EnumForms(const std::string& printer);
/// False when the printer has no form of that name.
bool DeleteForm(const std::string& printer, const std::string& name);
/// Adds the form last; false (nothing added) when one of that name exists or the size is not positive.
bool AddForm(const std::string& printer, const TPrinterForm& form);
TPrinterDeviceMode GetDeviceMode(const std::string& printer);
void SetDeviceMode(const std::string& printer, const TPrinterDeviceMode& mode);
/// The lp options of the printer's form in use: {"-o", "media=Custom.WxHmm"}; none without one.
std::vector<std::string> FormOptions(const std::string& printer);
/// Forgets every printer's forms (tests).
void ResetPrinterForms();

}  // namespace platform::print
