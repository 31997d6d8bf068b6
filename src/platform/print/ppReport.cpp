// ppReport.cpp - devices of the report face, its pipeline and viewer.
#include "platform/print/ppReport.h"

#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/DataSet.h"
#include "platform/print/Devices.h"
#include "platform/vcl/Dialogs.h"

namespace platform::print {

db::TDataSet* TppDBPipeline::DataSet() const { return DataSource ? DataSource->DataSet() : nullptr; }

TppReport::TppReport(vcl::TComponent* owner) : TCustomReport(owner) { PrintIfEmpty = true; }

TppReport::~TppReport() {
  // Unbinding through the viewer clears the pointers on both sides, so the viewer keeps no pointer
  // to a destroyed report.
  if (m_viewer) m_viewer->SetReport(nullptr);
}

void TppReport::DoBeforePrint(bool&) {
  // The pipeline's dataset is assigned before the event, so a BeforePrint handler already sees it.
  // Without a pipeline, DataSet stays as it was set.
  if (DataPipeline) DataSet = DataPipeline->DataSet();
  if (BeforePrint) BeforePrint(this);
}

// The device name is compared without regard to case. AfterPrint runs only when a branch
// completes: a cancelled dialog returns early and an unknown device throws.
void TppReport::Print() {
  const std::string device = platform::UpperCase(DeviceType);
  if (device == "SCREEN") {
    if (m_viewer) {
      PrintToDevices();
    } else {
      Generate();
      PreviewDocument(SharedDocument(), "ppPrintPreview", [this](TReportPreview& form) {
        // ShowPrintDialog is read when the form asks to print, not when the preview opens.
        form.OnPrint = [this] { printWith("Printer", ShowPrintDialog); };
      });
    }
  } else if (device == "PRINTER") {
    if (!PrintToPrinter(*this, ShowPrintDialog)) return;  // cancelled: nothing printed
  } else if (device == "PDFFILE" || device == "PDF") {
    if (ShowPrintDialog) {
      vcl::TPrintDialog dlg;
      dlg.Title = "Imprimir";
      if (!dlg.Execute()) return;
    }
    PrintToPDFFile(*this, TextFileName);
  } else {
    throw EPrintError("Dispositivo de impressão desconhecido: " + DeviceType);
  }
  if (AfterPrint) AfterPrint(this);
}

void TppReport::printWith(const char* device, bool dialog) {
  // The captures copy the old values here, so the guard has to be created before the two
  // assignments below.
  platform::UndoGuard keep([this, d = DeviceType, p = ShowPrintDialog] {
    DeviceType = d;
    ShowPrintDialog = p;
  });
  DeviceType = device;
  ShowPrintDialog = dialog;
  Print();
}

void TppReport::PrintToDevices() {
  Generate();
  if (m_viewer) m_viewer->SetDocument(SharedDocument());
}

TppViewer::TppViewer(vcl::TComponent* owner) : TReportViewer(owner) {}

TppViewer::~TppViewer() { SetReport(nullptr); }

void TppViewer::SetReport(TppReport* report) {
  if (report == m_report) return;
  if (m_report) {
    m_report->m_viewer = nullptr;
    m_report->RemoveFreeNotification(this);
  }
  m_report = report;
  if (report) {
    // A report has one viewer at a time. The earlier one is unbound first, because its
    // SetReport(nullptr) also clears report->m_viewer, which the next line then sets.
    if (report->m_viewer && report->m_viewer != this) report->m_viewer->SetReport(nullptr);
    report->m_viewer = this;
    report->FreeNotification(this);
  }
}

void TppViewer::Print() {
  if (m_report) m_report->printWith("Printer", true);
}

void TppViewer::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TReportViewer::Notification(component, operation);
  // Only the viewer's own pointer is cleared; the component being removed is compared by address
  // and not called.
  if (operation == vcl::TOperation::opRemove && component == m_report) m_report = nullptr;
}

}  // namespace platform::print
