// RotinasArquivo_test.cpp - PDF merge read back by poppler, the shell routines
// through the fake shell, the PDF component and DLL checks, the computer name.
#include "core/RotinasArquivo.h"

#include "core/tests/Externos.h"
#include "platform/StringList.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace core;
using core::teste::Aspas;
using core::teste::PastaDeTeste;
using core::teste::SaidaDe;
using platform::os::FakeShell;
using platform::vcl::TScriptedDriver;
namespace fs = std::filesystem;

namespace {

/// A PDF of `paginas` pages, each showing `texto` and its page number.
void DesenhaPDF(const std::string& arquivo, const std::string& texto, int paginas) {
  // 595 by 842 points is an A4 page in portrait.
  cairo_surface_t* s = cairo_pdf_surface_create(arquivo.c_str(), 595, 842);
  cairo_t* c = cairo_create(s);
  cairo_select_font_face(c, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, 18);
  for (int i = 1; i <= paginas; ++i) {
    // Drawing text moves cairo's current point, so each page sets it again; without this the
    // second page's text would start where the first one's ended.
    cairo_move_to(c, 60, 100);
    cairo_show_text(c, (texto + " pagina " + std::to_string(i)).c_str());
    // Emits the current page and starts a blank one, so the file gets exactly `paginas` pages.
    cairo_show_page(c);
  }
  // The context holds a reference to the surface. The PDF is finished and complete on disk only
  // once both are released, which must happen before a merge reads the file.
  cairo_destroy(c);
  cairo_surface_destroy(s);
  // The font caches go too: a test process forked later (the library's
  // scenarios) would otherwise report them as leaked at its exit.
  cairo_debug_reset_static_data();
  // This comes after cairo's reset, because cairo's own caches may still hold fontconfig objects
  // until then.
  FcFini();
}

/// The page count pdfinfo reads.
int Paginas(const std::string& arquivo) {
  const std::string info = SaidaDe("pdfinfo " + Aspas(arquivo));
  const auto p = info.find("Pages:");
  // The 6 skips "Pages:", and atoi passes over the blanks after it, so "Pages:   3" gives 3. With
  // no such line, as when pdfinfo cannot read the file, the result is -1, which no expected count
  // equals.
  return p == std::string::npos ? -1 : std::atoi(info.c_str() + p + 6);
}

/// TMPDIR pointed at a folder of the test's own, so the private folder is made there.
class Mescla : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* t = std::getenv("TMPDIR");
    // Copied into a string, since the pointer from getenv may no longer hold the old value once
    // setenv has run.
    if (t) tmpAntes = t;
    ::setenv("TMPDIR", pasta.Caminho().c_str(), 1);
    // The path the merge is expected to choose: "talvo-" and the effective user id, so user 1000
    // gets talvo-1000. SetUp only works out the name and does not create the folder; the planted
    // link test needs the name free.
    privada = pasta / ("talvo-" + std::to_string(::geteuid()));
    DesenhaPDF(pasta / "a.pdf", "Boleto", 1);
    // Two pages here against one in a.pdf, so the total of 3 shows that both files went in whole.
    DesenhaPDF(pasta / "b.pdf", "Nota", 2);
    arquivos.Add(pasta / "a.pdf");
    arquivos.Add(pasta / "b.pdf");
  }
  void TearDown() override {
    // A variable that was unset is removed again rather than set to empty text, because the two
    // states differ for whoever reads it later in the process.
    if (tmpAntes) ::setenv("TMPDIR", tmpAntes->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  /// Files of the private folder, the merged ones and any temporary left behind.
  std::vector<std::string> Conteudo() const {
    std::vector<std::string> r;
    // A folder that was never created gives an empty list, the same as an existing empty one. The
    // failure tests accept either.
    if (fs::exists(privada))
      for (const auto& e : fs::directory_iterator(privada)) r.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make the comparison
    // stable.
    std::sort(r.begin(), r.end());
    return r;
  }
  PastaDeTeste pasta{"mescla"};
  std::string privada;
  // Empty when TMPDIR was unset before the test.
  std::optional<std::string> tmpAntes;
  platform::TStringList arquivos;
};

TEST_F(Mescla, PaginasNaOrdemDaLista) {
  const std::string saida = MesclaPDF(arquivos, "boletos.pdf");
  EXPECT_EQ(saida, privada + "/boletos.pdf");
  // One page of a.pdf plus two of b.pdf.
  EXPECT_EQ(Paginas(saida), 3);
  const std::string texto = SaidaDe("pdftotext -layout " + Aspas(saida) + " -");
  const auto p1 = texto.find("Boleto pagina 1"), p2 = texto.find("Nota pagina 1"),
             p3 = texto.find("Nota pagina 2");
  // These must stop the test: npos is the largest value, so a missing last text would otherwise
  // satisfy the "less than" checks below.
  ASSERT_NE(p1, std::string::npos) << texto;
  ASSERT_NE(p2, std::string::npos) << texto;
  ASSERT_NE(p3, std::string::npos) << texto;
  EXPECT_LT(p1, p2);
  EXPECT_LT(p2, p3);
  // lstat does not follow links, so the mode read is that of the folder itself and not of
  // something it points to.
  struct stat st {};
  ASSERT_EQ(::lstat(privada.c_str(), &st), 0);
  // The mask drops the file type bits; 0700 leaves access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // the other order, the same name: replaced whole
  platform::TStringList invertida;
  invertida.Add(arquivos[1]);
  invertida.Add(arquivos[0]);
  MesclaPDF(invertida, "boletos.pdf");
  const std::string outra = SaidaDe("pdftotext " + Aspas(saida) + " -");
  // The second page of b.pdf comes before a.pdf's page, so the whole file was moved to the front
  // and not just its first page.
  EXPECT_LT(outra.find("Nota pagina 2"), outra.find("Boleto pagina 1"));
  // A single name: the second merge left neither another copy nor a temporary file beside the
  // output.
  EXPECT_EQ(Conteudo(), std::vector<std::string>{"boletos.pdf"});
}

TEST_F(Mescla, EntradaAusenteOuDanificadaNomeadaSemSaida) {
  // It begins like a PDF but has no body, so looking at the header alone would accept it.
  std::ofstream(pasta / "lixo.pdf") << "%PDF-1.4 isto não é um PDF";
  {  // a PDF cut in half
    // A PDF keeps its cross reference table and trailer at the end. Half of the file still has a
    // valid header and early objects but has lost what a reader uses to find them.
    std::ifstream in(pasta / "b.pdf", std::ios::binary);
    const std::string s((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(pasta / "cortado.pdf", std::ios::binary) << s.substr(0, s.size() / 2);
  }
  for (const char* ruim : {"lixo.pdf", "cortado.pdf", "nao_existe.pdf"}) {
    SCOPED_TRACE(ruim);
    // A fresh copy each round, so just one entry is bad and it comes third. The failure therefore
    // arises with two good inputs ahead of it, when partial output could already exist.
    platform::TStringList lista = arquivos;
    lista.Add(pasta / ruim);
    // A try block instead of EXPECT_THROW, because the message is checked too; it must hold the
    // full path of the bad file, so the user knows which one to replace.
    try {
      MesclaPDF(lista, "saida.pdf");
      ADD_FAILURE() << "merged";
    } catch (const EArquivoError& e) {
      EXPECT_NE(e.Message().find(pasta / ruim), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Conteudo(), std::vector<std::string>{}) << "no output, no temporary";
  }
  // Nothing to merge is an error and does not produce an empty PDF.
  EXPECT_THROW(MesclaPDF(platform::TStringList(), "saida.pdf"), EArquivoError);
}

TEST_F(Mescla, LinkPlantadoRecusadoENomeSoDeArquivo) {
  // another account made the private folder's name a link to its own folder
  fs::create_directories(pasta / "alheia");
  // The folder's name can be worked out from the user id, so anyone able to write to the temporary
  // folder could take it first. The merge must refuse the link, and the target must stay empty.
  fs::create_directory_symlink(pasta / "alheia", privada);
  EXPECT_THROW(MesclaPDF(arquivos, "boletos.pdf"), platform::os::EInOutError);
  EXPECT_TRUE(fs::is_empty(pasta / "alheia"));
  // Removes the link and not the folder behind it, which frees the name for the real directory
  // made next.
  fs::remove(privada);

  // a link under the output's name is replaced, never written through
  fs::create_directory(privada, pasta.Caminho());
  // Creating the directory copied the attributes of the test's folder. Replacing them with owner
  // access, 0700, gives the mode that the merge itself creates.
  fs::permissions(privada, fs::perms::owner_all, fs::perm_options::replace);
  std::ofstream(pasta / "alvo.txt") << "intacto";
  fs::create_symlink(pasta / "alvo.txt", privada + "/boletos.pdf");
  MesclaPDF(arquivos, "boletos.pdf");
  EXPECT_FALSE(fs::is_symlink(privada + "/boletos.pdf"));
  // The text behind the link is read back: replacing the link leaves it as it was, while writing
  // through it would have put a PDF here.
  std::ifstream alvo(pasta / "alvo.txt");
  std::string conteudo;
  std::getline(alvo, conteudo);
  EXPECT_EQ(conteudo, "intacto");

  // The output name must be a plain file name. "../fora.pdf" would land beside the private folder,
  // "a/b.pdf" in a subfolder, and the empty name and ".." name no file at all.
  for (const char* nome : {"../fora.pdf", "a/b.pdf", "", ".."})
    EXPECT_THROW(MesclaPDF(arquivos, nome), EArquivoError) << nome;
}

// ---- shell ---------------------------------------------------------------------

TEST(Shell, AbreEImprimeSoArquivosQueExistem) {
  PastaDeTeste pasta("abre");
  std::ofstream(pasta / "nota.pdf") << "x";
  // The routines reach the fake without being handed it, so it has to exist before the first call;
  // from then on it records what would have been started.
  FakeShell shell;
  EXPECT_FALSE(AbreArquivo(pasta / "nao_existe.pdf"));
  EXPECT_FALSE(ImprimeArquivo(pasta / "nao_existe.pdf"));
  EXPECT_FALSE(AbreArquivo(pasta.Caminho().string())) << "a folder is not a file";
  EXPECT_TRUE(shell.chamadas.empty()) << "nothing started";
  EXPECT_TRUE(AbreArquivo(pasta / "nota.pdf"));
  EXPECT_TRUE(ImprimeArquivo(pasta / "nota.pdf"));
  // One entry per successful call, in call order. The refused paths above left no trace.
  EXPECT_EQ(shell.chamadas, (std::vector<std::string>{"open " + pasta / "nota.pdf",
                                                      "print " + pasta / "nota.pdf"}));
  shell.falha = true;  // an opener that cannot start is an error, not a false
  EXPECT_THROW(AbreArquivo(pasta / "nota.pdf"), platform::os::EShellError);
}

TEST(Shell, ExecutaComoAdministradorEsperaMantendoATela) {
  using platform::vcl::Application;
  struct Caso {
    const char* nome;
    bool inicia;
    // Counts the waits after which the fake process is reported as finished.
    int fimAposEsperas;  // 0: never ends
    bool fecharAplicacao;
    bool esperado;
    int esperas;
    bool processouMensagens;
  };
  // In the third case waits 1 and 2 find the process running, messages are handled in between, and
  // wait 3 sees the end. In the second case the first wait already sees the end, so no message is
  // handled. In the last the process never ends; the posted Terminate breaks the loop after one
  // wait, and the result is still true because the program did start.
  const Caso kCasos[] = {
      {"nao iniciou", false, 1, false, false, 0, false},
      {"terminou antes da primeira verificacao", true, 1, false, true, 1, false},
      {"terminou na terceira verificacao", true, 3, false, true, 3, true},
      {"a aplicacao fechou antes", true, 0, true, true, 1, true},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    FakeShell shell;
    shell.naoInicia = !c.inicia;
    shell.fimAposEsperas = c.fimAposEsperas;
    bool processou = false;
    // Queued before the call, so it runs during the call only if the wait loop handles messages.
    // That makes `processou` the evidence that the screen stays alive.
    Application->Post(nullptr, [&] {
      processou = true;
      if (c.fecharAplicacao) Application->Terminate();
    });
    EXPECT_EQ(ExecutaComoAdministrador("regsvr32", {"/s", "a b.dll"}), c.esperado);
    EXPECT_EQ(shell.chamadas, std::vector<std::string>{"start regsvr32 /s a b.dll [elevated]"});
    EXPECT_EQ(shell.esperas, c.esperas);
    EXPECT_EQ(processou, c.processouMensagens);
    // The first two cases leave the posted message in the queue. It refers to `processou` and `c`
    // by reference, so it must run before this round's variables go away.
    Application->ProcessMessages();
    // The closing case sets this flag on the shared Application; left set, it would affect
    // whatever runs next.
    Application->Terminated = false;
  }
  // the system's shell offers no elevation: "did not start"
  EXPECT_FALSE(ExecutaComoAdministrador("/bin/true", {}));
}

// ---- the PDF component and libraries ---------------------------------------------

TEST(Componente, DLLDisponivelERegistraDLL) {
  PastaDeTeste pasta("dll");
  // It has the first two letters of a Windows executable and nothing else, so the check has to try
  // loading the file and not just look at how it starts.
  std::ofstream(pasta / "texto.dll") << "MZ não é uma biblioteca";
  EXPECT_TRUE(DLLDisponivel(DLL_REGISTRAVEL));
  EXPECT_TRUE(DLLDisponivel(NOTAS_ENTRADA_SO));
  EXPECT_FALSE(DLLDisponivel(pasta / "texto.dll"));
  EXPECT_FALSE(DLLDisponivel(pasta / "nao_existe.dll"));

  // The transcript is shared, so it is emptied to make index 0 below this test's first message.
  platform::vcl::ClearTranscript();
  FakeShell shell;
  {
    TScriptedDriver script;
    script.Reply(platform::vcl::mrOk, "registrada com sucesso");
    // The second argument picks registering, "/s", or removing, "/u"; the third asks for the
    // message.
    RegistraDLL(DLL_REGISTRAVEL, true, true);
    RegistraDLL(DLL_REGISTRAVEL, false, false);  // no message asked
    // Only one reply was scripted for two calls, and it was used by the one that asked for a
    // message.
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  EXPECT_EQ(shell.chamadas,
            (std::vector<std::string>{std::string("start regsvr32 /s ") + DLL_REGISTRAVEL + " [elevated]",
                                      std::string("start regsvr32 /u ") + DLL_REGISTRAVEL + " [elevated]"}));
  // files that do not load show nothing and start nothing
  shell.chamadas.clear();
  RegistraDLL(pasta / "texto.dll", true, true);
  RegistraDLL(pasta / "nao_existe.dll", true, true);
  EXPECT_TRUE(shell.chamadas.empty());
  // a library without DllRegisterServer, or a regsvr32 that did not start, is an error, never a success
  shell.naoInicia = true;
  {
    TScriptedDriver script;
    // One reply for each way of failing: the first library loads but has no registration entry,
    // the second has it but its regsvr32 does not start.
    script.Reply(platform::vcl::mrOk, "Atenção não foi possível registrar a DLL");
    script.Reply(platform::vcl::mrOk, "Atenção não foi possível registrar a DLL");
    RegistraDLL(NOTAS_ENTRADA_SO, true, true);
    RegistraDLL(DLL_REGISTRAVEL, true, true);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  // The transcript runs on across both scripts: entry 0 is the success, 1 the missing export, 2
  // the start that failed.
  const auto& t = platform::vcl::Transcript();
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0].type, platform::vcl::TMsgDlgType::mtInformation);
  EXPECT_EQ(t[0].text, std::string("DLL ") + DLL_REGISTRAVEL + " registrada com sucesso!");
  EXPECT_EQ(t[1].type, platform::vcl::TMsgDlgType::mtError);
  EXPECT_EQ(t[1].text, std::string("Atenção não foi possível registrar a DLL ") + NOTAS_ENTRADA_SO +
                           "\nA DLL não exporta DllRegisterServer.");
}

TEST(Componente, InstalaComponentePDFCopiaMantemERegistra) {
  PastaDeTeste comum("dados_comuns");
  platform::os::SetSettingForTest("PastaDadosComuns", comum.Caminho().string());
  // the component's files beside the running executable, as the host ships them
  const std::string dll = platform::os::HostFile("PDFSplitMerge.DLL");
  const std::string kit = platform::os::HostFile("pdfkit.dll");
  // A library that really loads and can be registered stands under the component's name; plain
  // text would do for the kit, which is only copied.
  fs::copy_file(DLL_REGISTRAVEL, dll, fs::copy_options::overwrite_existing);
  std::ofstream(kit) << "kit";
  FakeShell shell;
  const std::string destino = comum / "Brivanta/PDFSplitMerge.DLL";
  InstalaComponentePDF(false);
  EXPECT_TRUE(fs::exists(destino));
  EXPECT_TRUE(fs::exists(comum / "Brivanta/pdfkit.DLL"));
  // Registration names the installed copy, not the one beside the executable, and the kit file is
  // not registered.
  EXPECT_EQ(shell.chamadas,
            std::vector<std::string>{"start regsvr32 /s " + destino + " [elevated]"});

  // files already there are kept
  std::ofstream(comum / "Brivanta/pdfkit.DLL") << "antigo";
  InstalaComponentePDF(false);
  std::ifstream k(comum / "Brivanta/pdfkit.DLL");
  std::string antigo;
  k >> antigo;
  EXPECT_EQ(antigo, "antigo");

  // a folder others may write to: what is there is not registered
  shell.chamadas.clear();
  fs::permissions(comum / "Brivanta", fs::perms::others_write, fs::perm_options::add);
  EXPECT_THROW(InstalaComponentePDF(false), EArquivoError);
  EXPECT_TRUE(shell.chamadas.empty());

  // These two lie beside the executable, outside the test's own folder, so they have to be removed
  // by hand.
  fs::remove(dll);
  fs::remove(kit);
  platform::os::SetSettingForTest("PastaDadosComuns", std::nullopt);
}

// ---- computer name -----------------------------------------------------------------

TEST(NomeComputador, ClientNameOuONomeDaMaquina) {
  // The buffer starts zeroed and one byte is held back, so the name is terminated even if it was
  // cut.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  std::string maquina;
  // The cast matters: toupper is undefined for negative values, which a plain char can hold.
  for (char* p = host; *p; ++p) maquina += char(std::toupper((unsigned char)*p));
  struct Caso {
    const char* nome;
    const char* clientName;  // nullptr: unset
    const char* esperado;    // nullptr: the computer's own name
  };
  // Length is judged without the outer blanks, yet the value is used with them: "  ab  " is six
  // characters but counts as two and is refused, while " caixa01 " passes and keeps its blanks. A
  // refused name falls back to the machine's. The y with diaeresis is split into two literals
  // because a hex escape would otherwise take the digits after it as part of itself.
  const Caso kCasos[] = {
      {"sem a variavel", nullptr, nullptr},
      {"curto demais", "abc", nullptr},
      {"um nome de terminal", "recepcao02", "RECEPCAO02"},
      {"so brancos", "   ", nullptr},
      {"curto depois de aparado", "  ab  ", nullptr},
      {"o valor nao e aparado", " caixa01 ", " CAIXA01 "},
      {"console", "Console", nullptr},
      {"fonte de sistema", "MS Sans Serif", nullptr},
      {"interrogacao", "caixa?01", nullptr},
      {"y com trema", "caixa\xC3\xBF" "01", nullptr},
      {"acentos em maiusculas", "recepção", "RECEPÇÃO"},
  };
  const char* antes = std::getenv("ClientName");
  // A copy, for the same reason as with TMPDIR: the table loop overwrites the variable.
  const std::optional<std::string> guardado = antes ? std::optional<std::string>(antes) : std::nullopt;
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    if (c.clientName) ::setenv("ClientName", c.clientName, 1);
    else ::unsetenv("ClientName");
    EXPECT_EQ(BuscaNomeComputador(), c.esperado ? c.esperado : maquina);
  }
  if (guardado) ::setenv("ClientName", guardado->c_str(), 1);
  else ::unsetenv("ClientName");
}

}  // namespace
