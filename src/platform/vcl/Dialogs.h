// Dialogs.h - message dialogs, input boxes, file dialogs, the clipboard and
// the modal driver.
//
// Nothing here waits for a person. Every dialog is a request to the
// installed TModalDriver, which answers it (a test script, the console
// renderer); ShowModal asks the same driver for the user's actions. Every
// dialog, modal form and clipboard write is appended to the transcript
// (kind, caption, text, answer) in the order it happened.
#pragma once

#include "platform/vcl/Classes.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::vcl {

class TCustomForm;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16,
                         mbRetry = 32, mbIgnore = 64, mbAll = 128, mbNoToAll = 256,
                         mbYesToAll = 512, mbHelp = 1024, mbClose = 2048;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo, mbYesNoCancel = mbYes | mbNo | mbCancel,
                         mbOKCancel = mbOK | mbCancel,
                         mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

/// Message box flags and answers (answers equal the modal results).
constexpr unsigned MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3,
                   MB_YESNO = 4, MB_RETRYCANCEL = 5, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10,
                   MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                   MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
                   MB_DEFBUTTON1 = 0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
                   MB_APPLMODAL = 0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
              IDNO = 7;

enum class DialogKind { MessageDlg, MessageBox, ShowMessage, InputBox, OpenDialog, SaveDialog,
                        PrintDialog, ShowModal, Clipboard, FolderDialog };

struct DialogRequest {
  DialogKind kind = DialogKind::MessageDlg;
  std::string caption;
  std::string text;                ///< the message, or the input box's prompt
  TMsgDlgType type = TMsgDlgType::mtCustom;
  TMsgDlgButtons buttons = mbOK;   ///< MessageDlg; MessageBox buttons are in `flags`
  unsigned flags = 0;              ///< MessageBox MB_* flags
  std::string value;               ///< default text of an input box, file name of a file dialog
  std::string filter;              ///< file dialogs
  int filterIndex = 1;             ///< file dialogs: the filter offered first (1 the first)
  std::vector<std::string> items;  ///< the print dialog: the printers offered
};

/// result: a modal result (mrYes, IDOK ...; mrCancel refuses an input or file dialog).
struct DialogAnswer {
  int result = 2;
  std::string value;  ///< typed text, chosen file
  int filterIndex = 0;  ///< file dialogs: the filter chosen (1 the first); 0 leaves the dialog's own
};

struct TranscriptEntry {
  DialogKind kind;
  std::string caption;
  std::string text;
  int result = 0;
  std::string answer;  ///< "Yes", "OK", typed text, file name, form result
  TMsgDlgType type = TMsgDlgType::mtCustom;  ///< message dialogs and boxes (from the icon)
  TMsgDlgButtons buttons = 0;                ///< the buttons offered
};

/// A script that does not fit what the program does (an unexpected dialog,
/// no action left for an open modal form). The application's handler never
/// swallows it; it stays outside the Exception family so that no form's
/// `catch (const Exception&)` can either.
class EModalDriverError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

/// What a person does: the next action inside a modal loop, and answers to dialogs.
class TModalDriver {
 public:
  virtual ~TModalDriver() = default;
  /// Performs one user action on `form`; false when there is none left.
  virtual bool Step(TCustomForm& form) = 0;
  virtual DialogAnswer Answer(const DialogRequest& request) = 0;
  /// `form` stopped showing (hidden, closed or being freed): a window renderer takes its window down.
  virtual void FormHidden(TCustomForm& form) { (void)form; }
  /// Screen->Cursor changed (crHourGlass while the program works, crDefault after).
  virtual void CursorChanged(int cursor) { (void)cursor; }
};

/// Installs `driver` and returns the one it replaces. nullptr restores the
/// default driver: OK-only messages answer OK, anything else throws EModalDriverError.
TModalDriver* SetModalDriver(TModalDriver* driver);
TModalDriver& ModalDriver();

const std::vector<TranscriptEntry>& Transcript();
void ClearTranscript();
/// One line per entry: "kind | caption | text | answer".
std::string TranscriptText();
void RecordTranscript(TranscriptEntry e);

const char* DialogKindName(DialogKind k);
/// "OK", "Cancel", "Yes", "No" ... ; the number for others.
std::string ModalResultName(int result);
/// The caption a MessageDlg of that type carries ("Aviso", "Erro", "Informação", "Confirmação").
const char* MsgDlgCaption(TMsgDlgType t);

/// Returns the modal result of the pressed button.
int MessageDlg(std::string_view msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
void ShowMessage(std::string_view msg);
/// The typed text, or `defaultValue` when cancelled.
std::string InputBox(std::string_view caption, std::string_view prompt,
                     std::string_view defaultValue);
/// False when cancelled (value unchanged).
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value);

class TCommonDialog : public TComponent {
 public:
  using TComponent::TComponent;
  VCL_CLASS(TCommonDialog, TComponent)
  /// True when the user confirmed.
  virtual bool Execute() = 0;
  std::string Title;
};

class TOpenDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  VCL_CLASS(TOpenDialog, TCommonDialog)
  /// On confirmation FileName is the chosen file; a name typed without an
  /// extension gets the chosen filter's ("*.XLSX" adds ".xlsx"), or DefaultExt
  /// when that filter names none ("*.*"). Nothing is added without DefaultExt.
  bool Execute() override;
  std::string FileName;
  /// "Description|*.ext|Description|*.a;*.b"
  std::string Filter;
  /// The filter chosen, 1 the first; the user's choice after Execute.
  int FilterIndex = 1;
  std::string DefaultExt;
  std::string InitialDir;

 protected:
  virtual DialogKind kind() const { return DialogKind::OpenDialog; }
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
  VCL_CLASS(TSaveDialog, TOpenDialog)

 protected:
  DialogKind kind() const override { return DialogKind::SaveDialog; }
};

/// A folder chooser (the shell's "browse for folder"): the request's text is Title, its value the
/// folder it starts from; on confirmation Directory is the folder chosen.
class TFolderDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  VCL_CLASS(TFolderDialog, TCommonDialog)
  bool Execute() override;
  std::string Directory;
};

class TPrintDialog : public TCommonDialog {
 public:
  using TCommonDialog::TCommonDialog;
  VCL_CLASS(TPrintDialog, TCommonDialog)
  bool Execute() override;
  int Copies = 1;
  int FromPage = 0;
  int ToPage = 0;
};

/// The warning sound of a refused key; counted, for tests.
void Beep();
int BeepCount();

class TClipboard {
 public:
  const std::string& AsText() const { return m_text; }
  /// Recorded in the transcript.
  void SetAsText(std::string_view text);

 private:
  std::string m_text;
};
TClipboard& Clipboard();

/// Frees the transcript, the default driver and the clipboard (created again
/// on next use); part of FinalizaAplicacao. An installed driver is left to its owner.
void FinalizaDialogos();

}  // namespace platform::vcl
