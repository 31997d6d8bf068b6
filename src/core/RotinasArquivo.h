// RotinasArquivo.h - routines that reach outside the database: merging PDF
// files, opening and printing files through the shell, installing and
// registering the PDF component, starting a program and waiting for it,
// exporting a grid to a spreadsheet, naming the client workstation.
//
// The shell is platform::os::Shell(), which tests replace.
#pragma once

#include "platform/Exception.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class TStringList;
}
namespace platform::vcl {
class TcxGrid;
}

namespace core {

/// A PDF that cannot be merged (missing, damaged) or an output name that is not a plain file name.
class EArquivoError : public platform::Exception {
 public:
  using Exception::Exception;
};

/// Merges the PDFs in list order into PrivateTempDir()/NomeArquivo and returns
/// that name. A missing or damaged input fails naming it, leaving no output.
std::string MesclaPDF(const platform::TStringList& Arquivos, std::string_view NomeArquivo);
/// True when the file exists and was handed to the opener; false (nothing started) when it does not.
bool AbreArquivo(std::string_view Arquivo);
/// The same with the printer.
bool ImprimeArquivo(std::string_view Arquivo);
/// Copies the PDF component's files from the host's folder into the folder
/// "Brivanta" of the common application-data folder (setting PastaDadosComuns)
/// and registers the first.
void InstalaComponentePDF(bool MostraMensagem);
/// Registers (or unregisters) a library that exports DllRegisterServer; a file that does not load shows nothing.
void RegistraDLL(std::string_view Arquivo, bool Registra, bool MostraMensagem);
/// Starts the program elevated and waits, keeping the screens alive, until it
/// ends or the application closes; false when it did not start (always here).
bool ExecutaComoAdministrador(std::string_view Programa, const std::vector<std::string>& Parametros);
/// Nobody but this account (or the administrator) could have written it:
/// owner us or root, no write bit for group or others, not a link; a folder
/// when pasta, else a regular file. False when it is not there.
bool ArquivoSoNosso(const std::string& caminho, bool pasta);
/// True when the file loads as a shared library (it is unloaded at once).
bool DLLDisponivel(std::string_view Arquivo);
/// Asks for a file and writes the grid's focused view to it as .xlsx or .xls.
void ExportaGridExcel(platform::vcl::TcxGrid& Grid);
/// "ClientName" of a terminal session when it names one, else the host name; upper case.
std::string BuscaNomeComputador();

}  // namespace core
