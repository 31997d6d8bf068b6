// Devices.cpp - PDF files, the spooler and the preview window.
#include "platform/print/Devices.h"

#include "platform/print/Modelo.h"

#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/os/Paths.h"
#include "platform/os/Shell.h"
#include "platform/print/Render.h"
#include "platform/print/Report.h"
#include "platform/print/Viewer.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/RespostaImpressao.h"
#include "platform/vcl/StdCtrls.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace platform::print {

void PrintToPDFFile(TCustomReport& report, const std::string& path) {
  // Checked before Generate, so a missing path is reported without producing the report.
  if (path.empty()) throw EPrintError("Nenhum arquivo foi informado para o relatório em PDF.");
  SavePDF(report.Generate(), path);
}

namespace {

/// A private temporary file that goes away with the object, unless kept.
class TempPDF {
 public:
  // Creates the file and writes all the bytes, closing the descriptor before it returns, so
  // another program can open the complete file by its path.
  explicit TempPDF(const std::string& bytes) {
    std::string pattern = platform::os::JoinPath(platform::os::TempDir(), "relatorio-XXXXXX.pdf");
    // The 4 is the length of ".pdf", the suffix that follows the six X characters; the two must
    // change together. mkstemps writes the chosen name back into pattern.
    const int fd = ::mkstemps(pattern.data(), 4);  // 0600
    if (fd < 0) throw EPrintError("Não foi possível criar o arquivo de impressão: " + std::string(std::strerror(errno)));
    m_path = pattern;
    std::size_t done = 0;
    // write may accept only part of the data, so done advances by what was taken and the loop goes
    // on from there. An interrupted call is repeated, while a result of 0 counts as failure, since
    // retrying it could loop forever.
    while (done < bytes.size()) {
      const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // Saved first because close may change errno, and the message needs the reason for the
        // failed write.
        const int e = errno;
        ::close(fd);
        throw EPrintError("Não foi possível gravar o arquivo de impressão: " + std::string(std::strerror(e)));
      }
      done += std::size_t(w);
    }
    ::close(fd);
  }
  ~TempPDF() {
    // Keep empties the path, which is how a kept file escapes deletion.
    if (!m_path.empty()) ::unlink(m_path.c_str());
  }
  TempPDF(const TempPDF&) = delete;
  TempPDF& operator=(const TempPDF&) = delete;
  const std::string& Path() const { return m_path; }
  /// Leaves the file for a program still reading it.
  void Keep() { m_path.clear(); }

 private:
  std::string m_path;
};

/// How long the spooler may take to read the file before it is left to it.
constexpr int kEsperaSpoolerMs = 120000;

}  // namespace

void SendToPrinter(const TReportDocument& doc, const std::string& printer, int copies) {
  // A document without pages is not an error: nothing is sent and lp is not started.
  if (doc.PageCount() == 0) return;
  TempPDF file(RenderPDF(doc));
  // lp is waited for: it has copied the file into the spool when it ends.
  platform::os::TShell& shell = platform::os::Shell();
  std::vector<std::string> args;
  // An empty name leaves out -d, and lp then uses its default destination.
  if (!printer.empty()) args = {"-d", printer};
  for (std::string& o : FormOptions(printer)) args.push_back(std::move(o));
  // A count of 1 or less adds no option. With printer "laser" and 3 copies the arguments are -d
  // laser, the form options, -n 3 and the file.
  if (copies > 1) {
    args.push_back("-n");
    args.push_back(std::to_string(copies));
  }
  // The file stays last: the test shell FakeShell takes the last argument of lp as the file whose
  // bytes it records.
  args.push_back(file.Path());
  const std::optional<platform::os::ProcessId> lp = shell.Start("lp", args, false);
  if (!lp) throw EPrintError("Não foi possível enviar o relatório à impressora: lp não pôde ser iniciado.");
  // False means lp was still running after 120000 ms, two minutes. Deleting the file then could
  // take it away while lp reads it, so it is left in place; otherwise it goes when this function
  // returns.
  if (!shell.Wait(*lp, kEsperaSpoolerMs)) file.Keep();
}

// printer and copies are both input and output: they change only after OK, and only where the
// answer gives a value. A cancelled dialog returns false and leaves both as they were.
bool ChoosePrinter(std::string& printer, int& copies, const std::string& title) {
  vcl::DialogRequest r;
  r.kind = vcl::DialogKind::PrintDialog;
  r.caption = title;
  r.buttons = vcl::mbOKCancel;
  r.value = printer;
  r.items = Printers();
  const vcl::DialogAnswer a = vcl::ModalDriver().Answer(r);
  // The transcript gets "Cancel", "OK" or "OK " followed by the answer, and it is recorded before
  // the early return so that a cancelled dialog appears there too.
  const std::string resposta = a.result != vcl::mrOk ? "Cancel" : a.value.empty() ? "OK" : "OK " + a.value;
  vcl::RecordTranscript({r.kind, r.caption, r.text, a.result, resposta, r.type, r.buttons});
  if (a.result != vcl::mrOk) return false;
  const vcl::TRespostaImpressao escolha = vcl::LeRespostaImpressao(a.value);
  if (!escolha.impressora.empty()) printer = escolha.impressora;
  if (escolha.copias > 0) copies = escolha.copias;
  return true;
}

bool PrintToPrinter(TCustomReport& report, bool dialog) {
  // The dialog comes before Generate, so cancelling costs no report run. The choice is written
  // into the report's own PrinterName and Copies and stays there for later prints.
  if (dialog && !ChoosePrinter(report.PrinterName, report.Copies)) return false;
  SendToPrinter(report.Generate(), report.PrinterName, report.Copies);
  return true;
}

namespace {

// While this is null, Printers asks lpstat; a function set here replaces that query entirely.
std::vector<std::string> (*g_printers)() = nullptr;

}  // namespace

std::vector<std::string> Printers() {
  if (g_printers) return g_printers();
  std::vector<std::string> list;
  // A fixed command line: nothing from outside reaches the shell.
  FILE* p = ::popen("lpstat -e 2>/dev/null", "r");
  // A command that cannot be started gives the same empty list as a system without printers.
  if (!p) return list;
  std::string out;
  char buf[1024];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  // Cuts the output at line breaks and skips empty lines; a last line without a break still
  // counts. For "a\n\nb" the list is "a" and "b".
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (end > at) list.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  return list;
}

void SetPrintersForTest(std::vector<std::string> (*list)()) { g_printers = list; }

void PreviewDocument(std::shared_ptr<const TReportDocument> doc, const char* name,
                     const std::function<void(TReportPreview&)>& setup) {
  TReportPreview* form = vcl::Create<TReportPreview>(vcl::Application);
  // Set up before the calls that may throw, so the form is released on those paths too. The form
  // lives only for this call, and setup must not store its address for later.
  platform::UndoGuard free([form] { form->Free(); });
  form->SetName(vcl::UniqueComponentName(vcl::Application, name));
  // Runs before the window is shown, so a handler such as OnPrint is in place for the first click.
  setup(*form);
  form->ShowDocument(std::move(doc));
}

// ---- the preview window --------------------------------------------------------------

struct TReportPreview::Impl {
  // Shared ownership keeps the document alive for the Print and Save buttons while the window
  // exists.
  std::shared_ptr<const TReportDocument> doc;
};

namespace {

// Adds one button to the bar and moves left on for the next: 80 wide plus a gap of 2, giving
// positions 0, 82, 164 and so on. The form owns the button, so callers may ignore the returned
// pointer.
vcl::TSpeedButton* button(vcl::TForm& form, vcl::TWinControl& bar, const char* name,
                          const char* caption, const char* hint, int& left,
                          std::function<void()> click) {
  auto* b = new vcl::TSpeedButton(&form);
  b->SetName(name);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  b->SetParent(&bar);
  b->SetBounds(left, 2, 80, 26);
  left += 82;
  b->OnClick = [click = std::move(click)](vcl::TObject*) { click(); };
  return b;
}

}  // namespace

TReportPreview::TReportPreview(vcl::TComponent* owner)
    : vcl::TForm(owner), d(std::make_unique<Impl>()) {
  SetName(vcl::UniqueComponentName(owner, "ReportPreview"));
  SetCaption("Visualização");
  SetBounds(0, 0, 1024, 768);
  WindowState = vcl::TWindowState::wsMaximized;
  // Lets the form see keys before the focused control does; the OnKeyDown handler below depends on
  // it.
  KeyPreview = true;
  auto* bar = new vcl::TPanel(this);
  bar->SetName("ToolBar1");
  bar->SetParent(this);
  bar->SetBounds(0, 0, 1024, 30);
  Viewer = new TReportViewer(this);
  Viewer->SetName("QRPreview");
  Viewer->SetParent(this);
  // The three parts are stacked by hand: bar from 0 to 30, viewer from 30 to 730, status line from
  // 730 to 750. Changing one height means moving those below it.
  Viewer->SetBounds(0, 30, 1024, 700);
  Viewer->SetZoomSetting(TZoomSetting::zsWholePage);
  auto* status = new vcl::TStatusBar(this);
  status->SetName("StatusBar");
  status->SetParent(this);
  status->SetBounds(0, 730, 1024, 20);
  status->SimplePanel = true;
  Viewer->OnStatusChange = [this, status](vcl::TObject*) { status->SimpleText = Viewer->Status(); };

  // Every button call advances this by reference, so the order of the calls is the order on the
  // bar.
  int x = 0;
  button(*this, *bar, "ZoomFit", "Página inteira", "Mostrar a página inteira", x,
         [this] { Viewer->SetZoomSetting(TZoomSetting::zsWholePage); });
  button(*this, *bar, "Zoom100", "100%", "Mostrar em tamanho normal", x,
         [this] { Viewer->SetZoomSetting(TZoomSetting::zs100Percent); });
  button(*this, *bar, "ZoomToWidth", "Largura", "Mostrar na largura da página", x,
         [this] { Viewer->SetZoomSetting(TZoomSetting::zsPageWidth); });
  button(*this, *bar, "FirstPage", "Primeira", "Primeira página", x, [this] { Viewer->FirstPage(); });
  button(*this, *bar, "PrevPage", "Anterior", "Página anterior", x, [this] { Viewer->PriorPage(); });
  button(*this, *bar, "NextPage", "Próxima", "Próxima página", x, [this] { Viewer->NextPage(); });
  button(*this, *bar, "LastPage", "Última", "Última página", x, [this] { Viewer->LastPage(); });
  button(*this, *bar, "Print", "Imprimir", "Imprimir o relatório", x, [this] {
    // A handler set by the caller takes over printing completely; only without one is the shown
    // document sent directly, with SendToPrinter's default printer and copies.
    if (OnPrint) OnPrint();
    else if (d->doc) SendToPrinter(*d->doc);
  });
  button(*this, *bar, "SaveReport", "Salvar", "Salvar o relatório em PDF", x, [this] {
    if (!d->doc) return;
    vcl::TSaveDialog dlg;
    dlg.Title = "Salvar relatório";
    dlg.Filter = "Arquivo PDF (*.pdf)|*.pdf";
    dlg.DefaultExt = "pdf";
    if (dlg.Execute()) SavePDF(*d->doc, dlg.FileName);
  });
  button(*this, *bar, "ExitButton", "Fechar", "Fechar a visualização", x, [this] { Close(); });

  OnKeyDown = [this](vcl::TObject*, vcl::WORD& key, vcl::TShiftState shift) {
    switch (key) {
      case vcl::VK_NEXT: Viewer->NextPage(); break;
      case vcl::VK_PRIOR: Viewer->PriorPage(); break;
      // Home and End turn pages only when Ctrl is the sole modifier. Otherwise the return skips
      // the reset of key below, and the focused control still receives the key.
      case vcl::VK_HOME: if (shift == vcl::ssCtrl) Viewer->FirstPage(); else return; break;
      case vcl::VK_END: if (shift == vcl::ssCtrl) Viewer->LastPage(); else return; break;
      case vcl::VK_ESCAPE: Close(); break;
      default: return;
    }
    // Zero marks the key as handled, so the focused control does not act on it a second time.
    key = 0;
  };
}

// Defined here because destroying the unique_ptr needs the complete Impl, which only this file
// has.
TReportPreview::~TReportPreview() = default;

void TReportPreview::ShowDocument(std::shared_ptr<const TReportDocument> doc) {
  // Copied, not moved, because doc is still needed for the title and is handed to the viewer only
  // afterwards. An empty title keeps the caption from the constructor.
  d->doc = doc;
  if (doc && !doc->title.empty()) SetCaption(doc->title);
  Viewer->SetDocument(std::move(doc));
  ShowModal();
}

}  // namespace platform::print
