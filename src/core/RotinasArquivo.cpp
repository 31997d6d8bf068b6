// RotinasArquivo.cpp - PDF merge (qpdf), shell, PDF component, programs, computer name.
//
// The merged PDF goes to the user's private temporary folder under the name
// the caller fixes: it is written under a temporary name and renamed there,
// so a half-written or failed merge leaves nothing under that name. Inputs
// are read whole before anything is written; one qpdf had to repair counts
// as damaged, as one it cannot read.
//
// The PDF component is a Windows COM server: its files are copied and, when
// one loads as a library exporting DllRegisterServer, registered through the
// elevated "regsvr32" as the platform does. Here such a file never loads.
// The folder it goes to is shared by every account of the machine, so what
// is there is registered only when no other account could have put it there.
#define POINTERHOLDER_TRANSITION 4
#include "core/RotinasArquivo.h"

#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "platform/os/Shell.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace core {

using platform::os::Shell;
using platform::vcl::MessageDlg;
using platform::vcl::TMsgDlgType;

// ---- PDF merge ---------------------------------------------------------------

std::string MesclaPDF(const platform::TStringList& Arquivos, std::string_view NomeArquivo) {
  if (!platform::os::IsPlainFileName(NomeArquivo))
    throw EArquivoError("Nome inválido para o PDF mesclado: \"" + std::string(NomeArquivo) + "\"");
  if (Arquivos.Count() == 0) throw EArquivoError("Nenhum arquivo PDF para mesclar.");
  const std::string destino = platform::os::JoinPath(platform::os::PrivateTempDir(), NomeArquivo);

  QPDF saida;
  saida.emptyPDF();
  QPDFPageDocumentHelper paginas(saida);
  std::vector<std::unique_ptr<QPDF>> entradas;  // their pages are read when the output is written
  auto danificado = [](const std::string& arquivo, const std::string& detalhe) {
    return EArquivoError("Arquivo PDF danificado ou inválido: " + arquivo +
                         (detalhe.empty() ? "" : " (" + detalhe + ")"));
  };
  for (const std::string& arquivo : Arquivos.Lines()) {
    struct stat st {};
    if (::stat(arquivo.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      throw EArquivoError("Arquivo PDF não encontrado: " + arquivo);
    auto entrada = std::make_unique<QPDF>();
    entrada->setSuppressWarnings(true);
    try {
      entrada->processFile(arquivo.c_str());
      for (QPDFPageObjectHelper& p : QPDFPageDocumentHelper(*entrada).getAllPages())
        paginas.addPage(p, false);
    } catch (const std::exception& e) {
      throw danificado(arquivo, e.what());
    }
    if (entrada->anyWarnings()) throw danificado(arquivo, "");
    entradas.push_back(std::move(entrada));
  }

  platform::os::TempFileBeside temp(destino);
  FILE* f = ::fdopen(temp.Fd(), "wb");
  if (!f) throw EArquivoError(destino + ": " + std::strerror(errno));
  temp.Release();
  try {
    QPDFWriter w(saida);
    w.setOutputFile(destino.c_str(), f, false);
    w.write();
  } catch (const std::exception& e) {
    std::fclose(f);
    throw EArquivoError("Erro ao gravar o PDF mesclado " + destino + ": " + e.what());
  }
  if (std::fclose(f) != 0) throw EArquivoError(destino + ": " + std::strerror(errno));
  for (std::size_t i = 0; i < entradas.size(); ++i)
    if (entradas[i]->anyWarnings()) throw danificado(Arquivos[i], "");
  temp.Commit();
  return destino;
}

// ---- shell -------------------------------------------------------------------

static bool arquivoExiste(const std::string& arquivo) {
  struct stat st {};
  return ::stat(arquivo.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool AbreArquivo(std::string_view Arquivo) {
  const std::string a(Arquivo);
  if (!arquivoExiste(a)) return false;
  Shell().Open(a);
  return true;
}

bool ImprimeArquivo(std::string_view Arquivo) {
  const std::string a(Arquivo);
  if (!arquivoExiste(a)) return false;
  Shell().Print(a, "");
  return true;
}

// ---- PDF component -----------------------------------------------------------

namespace {

/// Copies origem to destino unless something is already there (a link included); silent, as the platform's copy.
void copiaSeFaltar(const std::string& origem, const std::string& destino) {
  struct stat st {};
  if (::lstat(destino.c_str(), &st) == 0) return;
  const int in = ::open(origem.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  const int out = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  char buf[65536];
  while (ok) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      ok = errno == EINTR;
      continue;
    }
    for (ssize_t feito = 0; ok && feito < n;) {
      const ssize_t w = ::write(out, buf + feito, std::size_t(n - feito));
      if (w < 0) ok = errno == EINTR;
      else feito += w;
    }
  }
  ::close(in);
  if (out >= 0) {
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(destino.c_str());
  }
}

}  // namespace

bool ArquivoSoNosso(const std::string& caminho, bool pasta) {
  struct stat st {};
  if (::lstat(caminho.c_str(), &st) != 0) return false;
  if (pasta ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
  return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & 022) == 0;
}

void InstalaComponentePDF(bool MostraMensagem) {
  const std::string comum = platform::os::Setting("PastaDadosComuns", "/var/lib");
  const std::string pasta = platform::os::JoinPath(comum, "Brivanta");
  ::mkdir(pasta.c_str(), 0755);
  const std::string dll = platform::os::JoinPath(pasta, "PDFSplitMerge.DLL");
  copiaSeFaltar(platform::os::HostFile("PDFSplitMerge.DLL"), dll);
  copiaSeFaltar(platform::os::HostFile("pdfkit.dll"), platform::os::JoinPath(pasta, "pdfkit.DLL"));
  struct stat st {};
  if (::lstat(dll.c_str(), &st) != 0) return;  // nothing to register: as a file that does not load
  if (!ArquivoSoNosso(pasta, true) || !ArquivoSoNosso(dll, false))
    throw EArquivoError("O componente PDF em " + pasta +
                        " pode ter sido alterado por outro usuário e não foi registrado.");
  RegistraDLL(dll, true, MostraMensagem);
}

void RegistraDLL(std::string_view Arquivo, bool Registra, bool MostraMensagem) {
  const std::string arquivo(Arquivo);
  void* h = ::dlopen(arquivo.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return;
  try {
    const bool exporta = ::dlsym(h, "DllRegisterServer") != nullptr;
    ::dlclose(h);
    if (!exporta) throw EArquivoError("A DLL não exporta DllRegisterServer.");
    if (!ExecutaComoAdministrador("regsvr32", {Registra ? "/s" : "/u", arquivo}))
      throw EArquivoError("O programa regsvr32 não pôde ser iniciado como administrador.");
    if (MostraMensagem)
      MessageDlg("DLL " + arquivo + " registrada com sucesso!", TMsgDlgType::mtInformation,
                 platform::vcl::mbOK);
  } catch (const platform::Exception& e) {
    if (dynamic_cast<const platform::EAbort*>(&e)) throw;
    MessageDlg("Atenção não foi possível registrar a DLL " + arquivo + "\n" + e.Message(),
               TMsgDlgType::mtError, platform::vcl::mbOK);
  }
}

bool ExecutaComoAdministrador(std::string_view Programa, const std::vector<std::string>& Parametros) {
  platform::os::TShell& shell = Shell();
  const auto processo = shell.Start(std::string(Programa), Parametros, true);
  if (!processo) return false;
  constexpr int kPassoMs = 50;
  while (!shell.Wait(*processo, 0)) {
    platform::vcl::Application->ProcessMessages();
    if (platform::vcl::Application->Terminated) break;
    if (shell.Wait(*processo, kPassoMs)) break;
  }
  return true;
}

bool DLLDisponivel(std::string_view Arquivo) {
  void* h = ::dlopen(std::string(Arquivo).c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!h) return false;
  ::dlclose(h);
  return true;
}

// ---- computer name -----------------------------------------------------------

std::string BuscaNomeComputador() {
  const char* env = std::getenv("ClientName");
  const std::string valor = env ? env : "";
  const std::string t = platform::Trim(valor);
  std::size_t caracteres = 0;
  for (unsigned char c : t) caracteres += (c & 0xC0) != 0x80;
  const bool serve = !t.empty() && t != "Console" && t != "MS Sans Serif" && caracteres >= 4 &&
                     t.find('?') == std::string::npos && t.find("\xC3\xBF") == std::string::npos &&
                     t.find('\xFF') == std::string::npos;
  if (serve) return platform::AnsiUpperCase(valor);
  char nome[256] = {};
  if (::gethostname(nome, sizeof nome - 1) != 0) return {};
  return platform::AnsiUpperCase(nome);
}

}  // namespace core
