// Dialogs.cpp - dialog requests to the modal driver, the transcript, the
// default driver and the clipboard.
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/RespostaImpressao.h"
#include "platform/ProcessGlobal.h"
#include "platform/SysUtils.h"

#include <cctype>
#include <vector>

namespace platform::vcl {

namespace {

// Without a driver: an OK-only message is acknowledged; anything that needs
// a decision, and any modal form, is a script error.
class DefaultDriver final : public TModalDriver {
 public:
  bool Step(TCustomForm&) override { return false; }
  DialogAnswer Answer(const DialogRequest& r) override {
    // The button set must be exactly mbOK. Input, file, folder and print requests carry mbOKCancel
    // and are not among these kinds, so they end in the throw below.
    const bool okOnly = (r.kind == DialogKind::MessageDlg || r.kind == DialogKind::MessageBox ||
                         r.kind == DialogKind::ShowMessage) &&
                        r.buttons == mbOK;
    if (okOnly) return {mrOk, {}};
    throw EModalDriverError(std::string("no driver to answer ") + DialogKindName(r.kind) +
                            ": " + r.text);
  }
};

// Process-wide objects (ProcessGlobal.h), freed by FinalizaDialogos.
DefaultDriver& defaultDriver() { return Global<DefaultDriver>(); }

// Holds a pointer this code never deletes, so the driver must outlive its installation. Null
// selects the default driver.
TModalDriver*& installedDriver() {
  static TModalDriver* d = nullptr;
  return d;
}

std::vector<TranscriptEntry>& transcript() { return Global<std::vector<TranscriptEntry>>(); }

// The text shown as the answer in the transcript: what was entered or picked for the input, file
// and folder kinds when confirmed, otherwise the name of the result. An InputBox answered mrOk
// with "12" gives "12", and one answered mrCancel gives "Cancel".
std::string answerText(const DialogRequest& r, const DialogAnswer& a) {
  switch (r.kind) {
    case DialogKind::InputBox:
    case DialogKind::OpenDialog:
    case DialogKind::SaveDialog:
    case DialogKind::FolderDialog:
      return a.result == mrOk ? a.value : ModalResultName(a.result);
    case DialogKind::MessageDlg:
    case DialogKind::MessageBox:
    case DialogKind::ShowMessage:
    case DialogKind::PrintDialog:
    case DialogKind::ShowModal:
    case DialogKind::Clipboard:
      return ModalResultName(a.result);
  }
  return {};
}

// The entry is recorded after the driver has answered, because it includes the answer. If Answer
// throws, the exception reaches the dialog's caller and the transcript gets no entry for that
// request.
DialogAnswer ask(const DialogRequest& r) {
  DialogAnswer a = ModalDriver().Answer(r);
  RecordTranscript({r.kind, r.caption, r.text, a.result, answerText(r, a), r.type, r.buttons});
  return a;
}

}  // namespace

// Returns the driver installed before, possibly null, so a caller can put it back later by passing
// it here again.
TModalDriver* SetModalDriver(TModalDriver* driver) {
  TModalDriver* previous = installedDriver();
  installedDriver() = driver;
  return previous;
}

TModalDriver& ModalDriver() {
  TModalDriver* d = installedDriver();
  return d ? *d : defaultDriver();
}

// A reference to the live list, not a snapshot: later dialogs add to it and ClearTranscript
// empties it.
const std::vector<TranscriptEntry>& Transcript() { return transcript(); }
void ClearTranscript() { transcript().clear(); }
void RecordTranscript(TranscriptEntry e) { transcript().push_back(std::move(e)); }

// One entry reads like "MessageDlg | Aviso | text | OK". Line breaks inside a text are kept, so an
// entry can span several lines.
std::string TranscriptText() {
  std::string out;
  for (const TranscriptEntry& e : transcript()) {
    out += DialogKindName(e.kind);
    out += " | " + e.caption + " | " + e.text + " | " + e.answer + "\n";
  }
  return out;
}

const char* DialogKindName(DialogKind k) {
  switch (k) {
    case DialogKind::MessageDlg: return "MessageDlg";
    case DialogKind::MessageBox: return "MessageBox";
    case DialogKind::ShowMessage: return "ShowMessage";
    case DialogKind::InputBox: return "InputBox";
    case DialogKind::OpenDialog: return "OpenDialog";
    case DialogKind::SaveDialog: return "SaveDialog";
    case DialogKind::FolderDialog: return "FolderDialog";
    case DialogKind::PrintDialog: return "PrintDialog";
    case DialogKind::ShowModal: return "ShowModal";
    case DialogKind::Clipboard: return "Clipboard";
  }
  return "?";
}

std::string ModalResultName(int result) {
  switch (result) {
    case mrNone: return "None";
    case mrOk: return "OK";
    case mrCancel: return "Cancel";
    case mrAbort: return "Abort";
    case mrRetry: return "Retry";
    case mrIgnore: return "Ignore";
    case mrYes: return "Yes";
    case mrNo: return "No";
    case mrAll: return "All";
    case mrNoToAll: return "NoToAll";
    case mrYesToAll: return "YesToAll";
    case mrClose: return "Close";
    // A code without a name is shown as its decimal number.
    default: return std::to_string(result);
  }
}

const char* MsgDlgCaption(TMsgDlgType t) {
  switch (t) {
    case TMsgDlgType::mtWarning: return "Aviso";
    case TMsgDlgType::mtError: return "Erro";
    case TMsgDlgType::mtInformation: return "Informação";
    case TMsgDlgType::mtConfirmation: return "Confirmação";
    case TMsgDlgType::mtCustom: return "";
  }
  return "";
}

int MessageDlg(std::string_view msg, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  DialogRequest r;
  r.kind = DialogKind::MessageDlg;
  r.caption = MsgDlgCaption(type);
  // mtCustom has no caption of its own, so the application title stands in.
  if (r.caption.empty()) r.caption = Application->Title;
  r.text = std::string(msg);
  r.type = type;
  // An empty button set becomes mbOK, which the default driver can acknowledge.
  r.buttons = buttons ? buttons : mbOK;
  return ask(r).result;
}

void ShowMessage(std::string_view msg) {
  DialogRequest r;
  r.kind = DialogKind::ShowMessage;
  r.caption = Application->Title;
  r.text = std::string(msg);
  r.buttons = mbOK;
  ask(r);
}

// The caller's value changes only on mrOk; on any other result it keeps what it held.
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value) {
  DialogRequest r;
  r.kind = DialogKind::InputBox;
  r.caption = std::string(caption);
  r.text = std::string(prompt);
  r.buttons = mbOKCancel;
  r.value = value;
  DialogAnswer a = ask(r);
  if (a.result != mrOk) return false;
  value = a.value;
  return true;
}

std::string InputBox(std::string_view caption, std::string_view prompt,
                     std::string_view defaultValue) {
  std::string v(defaultValue);
  // Cancelling returns the default, so the caller cannot tell it from accepting the default
  // unchanged.
  if (!InputQuery(caption, prompt, v)) return std::string(defaultValue);
  return v;
}

/// The extension the index-th filter's first pattern names ("*.XLSX" gives
/// "xlsx", in lower case as files here are named); "" for "*.*", "*" or none.
static std::string extensaoDoFiltro(const std::string& filtro, int indice) {
  std::vector<std::string> partes;
  std::size_t inicio = 0;
  for (std::size_t barra; (barra = filtro.find('|', inicio)) != std::string::npos; inicio = barra + 1)
    partes.push_back(filtro.substr(inicio, barra - inicio));
  // The text after the last bar is a part too; an empty filter therefore yields one empty part.
  partes.push_back(filtro.substr(inicio));
  // Parts alternate description and pattern, so the 1-based filter n has its pattern at 2n - 1. In
  // "Excel|*.XLSX|All|*.*", index 1 gives part 1, "*.XLSX", and index 2 gives part 3, "*.*". An
  // index below 1 counts as 1.
  const std::size_t k = 2 * std::size_t(indice < 1 ? 1 : indice) - 1;
  if (k >= partes.size()) return {};
  std::string padrao = partes[k].substr(0, partes[k].find(';'));
  if (padrao.rfind("*.", 0) != 0) return {};
  padrao.erase(0, 2);
  // "*.*" has become "*" here, which names no single extension.
  if (padrao.empty() || padrao.find_first_of("*?") != std::string::npos) return {};
  // The cast matters: std::tolower is undefined for negative values other than EOF, which a plain
  // char can hold.
  for (char& c : padrao) c = char(std::tolower(static_cast<unsigned char>(c)));
  return padrao;
}

bool TOpenDialog::Execute() {
  DialogRequest r;
  r.kind = kind();
  r.caption = Title;
  r.text = InitialDir;
  r.buttons = mbOKCancel;
  r.value = FileName;
  r.filter = Filter;
  r.filterIndex = FilterIndex;
  DialogAnswer a = ask(r);
  if (a.result != mrOk) return false;
  FileName = a.value;
  // Stored before the extension is worked out below, since that depends on the filter the user
  // ended with. Zero or less keeps the previous index.
  if (a.filterIndex > 0) FilterIndex = a.filterIndex;
  if (!DefaultExt.empty() && !FileName.empty()) {
    const auto slash = FileName.find_last_of("/\\");
    const auto dot = FileName.find_last_of('.');
    // A dot before the last separator belongs to a folder: "dir.v1/report" still gets an
    // extension, while "report.txt" is left alone.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
      const std::string doFiltro = extensaoDoFiltro(Filter, FilterIndex);
      // The chosen filter's extension wins over DefaultExt, which serves for filters such as
      // "*.*". The dot is added here, so DefaultExt must not include one.
      FileName += "." + (doFiltro.empty() ? DefaultExt : doFiltro);
    }
  }
  return true;
}

bool TFolderDialog::Execute() {
  DialogRequest r;
  r.kind = DialogKind::FolderDialog;
  r.caption = Title;
  r.text = Title;
  r.buttons = mbOKCancel;
  r.value = Directory;
  DialogAnswer a = ask(r);
  if (a.result != mrOk) return false;
  Directory = a.value;
  return true;
}

bool TPrintDialog::Execute() {
  DialogRequest r;
  r.kind = DialogKind::PrintDialog;
  r.caption = Title;
  r.buttons = mbOKCancel;
  // The dialog keeps the copies; the printer is chosen by the print layer.
  const DialogAnswer a = ask(r);
  if (a.result != mrOk) return false;
  // An answer that yields no positive count leaves Copies as it was.
  if (const int copias = LeRespostaImpressao(a.value).copias; copias > 0) Copies = copias;
  return true;
}

static int& beeps() {
  static int n = 0;
  return n;
}
void Beep() { ++beeps(); }
int BeepCount() { return beeps(); }

void TClipboard::SetAsText(std::string_view text) {
  m_text = std::string(text);
  // Recorded directly, without asking the driver, so setting the clipboard works the same
  // whichever driver is installed.
  RecordTranscript({DialogKind::Clipboard, "", m_text, 0, ""});
}

TClipboard& Clipboard() { return Global<TClipboard>(); }

// References obtained earlier from Transcript() or Clipboard() must not be used after this. An
// installed driver is neither freed nor uninstalled.
void FinalizaDialogos() {
  ReleaseGlobal<DefaultDriver>();
  ReleaseGlobal<std::vector<TranscriptEntry>>();
  ReleaseGlobal<TClipboard>();
}

}  // namespace platform::vcl
