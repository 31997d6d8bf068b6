// Devices.h - where a generated report goes: a PDF file, the printer, the screen.
//
// The printer is the desktop's spooler: the report is drawn as PDF into a
// private temporary file (mode 0600), handed to "lp" started through the
// shell interface (platform/os/Shell.h) and removed once lp has ended (a
// spooler still reading it after two minutes is left the file).
// A report's PrinterName picks a printer of the spooler (lp -d NAME).
// The screen is the layer's own preview window (TReportPreview).
#pragma once

#include "platform/vcl/Forms.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::print {

class TCustomReport;
class TReportViewer;
struct TReportDocument;

/// Generates the report and writes it to `path` as PDF (whole or not at all).
void PrintToPDFFile(TCustomReport& report, const std::string& path);
/// The print dialog (the form layer's, captioned `title`), its value the
/// printer offered, its items the spooler's printers. On OK `printer` and
/// `copies` hold the ones chosen: an answer's value that is a positive number
/// is the copies, any other non-empty value the printer, "printer\ncopies"
/// both. False when cancelled (both unchanged).
bool ChoosePrinter(std::string& printer, int& copies, const std::string& title = "Imprimir");
/// Asks the print dialog when `dialog` (offering the report's printer and
/// copies; the ones chosen are the report's after), generates and sends the
/// pages to the spooler; nothing when there are none. False when the dialog
/// was cancelled (nothing printed). Throws EPrintError when lp cannot be started.
bool PrintToPrinter(TCustomReport& report, bool dialog);
/// Sends a document already generated to the spooler (no dialog), to
/// `printer` ("" the spooler's default), `copies` times (lp -n).
void SendToPrinter(const TReportDocument& doc, const std::string& printer = {}, int copies = 1);

/// The spooler's printers in its order ("lpstat -e"); empty when it cannot be asked.
std::vector<std::string> Printers();
/// Replaces the printer list (tests); nullptr asks the spooler again.
void SetPrintersForTest(std::vector<std::string> (*list)());

class TReportPreview;
/// Shows `doc` in a preview window named `name`, modally; `setup` prepares
/// the window first. The window is freed also after a failure.
void PreviewDocument(std::shared_ptr<const TReportDocument> doc, const char* name,
                     const std::function<void(TReportPreview&)>& setup);

/// The preview window: the viewer under a toolbar of page, zoom, print,
/// save-as-PDF and close buttons. PgUp/PgDn turn the pages, Home/End go to
/// the first and last, Esc closes. Save asks for a file (PDF) and writes it.
class TReportPreview : public vcl::TForm {
 public:
  explicit TReportPreview(vcl::TComponent* owner = nullptr);
  ~TReportPreview() override;
  VCL_CLASS(TReportPreview, TForm)

  TReportViewer* Viewer;
  /// Prints the previewed report (the face's own printing).
  std::function<void()> OnPrint;

  /// Shows `doc` modally; the caption is its title.
  void ShowDocument(std::shared_ptr<const TReportDocument> doc);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform::print
