// Impressao_test.cpp - printing and preview through the fake manager, from
// the manifest tab as a clerk does it: printer mode with rejected,
// authorised, contingency and cancelled notes and a refusal of the manager;
// PDF mode with three notes downloaded, merged and printed through the
// shell's stand-in, a reply that is no PDF, a download answered 500 or
// refused, an address of another host (fetched without the cookie) or
// scheme; the preview; the printer list and
// its preference saved on close.
#include "edoc/U_eDoc.h"

#include "core/forms/U_Preview.h"
#include "edoc/tests/ManifestoSuite.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/vcl/StdCtrls.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::Pedido;
using teste::Resposta;
using teste::ServidorFalso;
namespace fs = std::filesystem;

/// A one-page PDF showing `texto` (standard font, exact cross-reference table).
std::string pdf(const std::string& texto) {
  // texto goes straight into a PDF literal string, delimited by parentheses and without escaping,
  // so callers must pass plain text with no stray parenthesis or backslash, such as "NFe 0101".
  const std::string conteudo = "BT /F1 18 Tf 60 700 Td (" + texto + ") Tj ET";
  // An object's number is its index here plus one, and the references inside the strings rely on
  // that: "2 0 R" is the second entry, "5 0 R" the font. Inserting or reordering entries means
  // renumbering them.
  const std::vector<std::string> objetos = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(conteudo.size()) + " >>\nstream\n" + conteudo + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string r = "%PDF-1.4\n";
  std::vector<std::size_t> posicoes;
  for (std::size_t i = 0; i < objetos.size(); ++i) {
    // The offset is taken before the object is appended, since the cross-reference table must
    // point at the first byte of "N 0 obj".
    posicoes.push_back(r.size());
    r += std::to_string(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
  }
  // Taken before the table is written, because startxref must hold the position of the word "xref"
  // itself.
  const std::size_t xref = r.size();
  // The count includes the free entry 0 that heads every table, so five objects give "0 6"; the
  // trailer's /Size repeats the same figure.
  r += "xref\n0 " + std::to_string(objetos.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t p : posicoes) {
    char linha[32];
    // PDF fixes an entry at 20 bytes: ten digits, a space, five digits, a space, "n", then a space
    // and a newline. Dropping the space before the newline would break readers that seek by entry;
    // 32 bytes leave room for the terminator.
    std::snprintf(linha, sizeof linha, "%010zu 00000 n \n", p);
    r += linha;
  }
  r += "trailer\n<< /Size " + std::to_string(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
       std::to_string(xref) + "\n%%EOF\n";
  return r;
}

// Runs a command through the shell and returns what it writes. stderr is merged in, so when a tool
// is absent or rejects the file its complaint turns up in the failed assertion's message. The exit
// status is dropped, and a failed popen gives an empty string.
std::string saida(const std::string& comando) {
  std::string out;
  if (FILE* p = ::popen((comando + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

/// The text of a PDF's bytes in drawing order (the watermark under the rest), pages split by form feeds.
std::string textoPdf(const std::string& bytes) {
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const fs::path arquivo = fs::path(::testing::TempDir()) / ("danfe_" + std::to_string(::getpid()) + ".pdf");
  {
    // The inner block closes the stream, and so flushes it, before pdftotext opens the file.
    std::ofstream o(arquivo, std::ios::binary);
    o << bytes;
  }
  const std::string texto = saida("pdftotext -raw '" + arquivo.string() + "' -");  // in drawing order
  fs::remove(arquivo);
  return texto;
}

// Points TMPDIR at a folder of its own and scripts the fake manager's answers. A test steers those
// answers through the fields below, which the handler reads at each request, so they may be set at
// any moment before the click.
class Impressao : public teste::ManifestoSuite {
 protected:
  void SetUp() override {
    ManifestoSuite::SetUp();
    // Left empty when TMPDIR was not set at all, so that TearDown can tell "unset it again" from
    // "put the old value back".
    if (const char* t = std::getenv("TMPDIR")) tmpAntes = t;
    pasta = fs::path(::testing::TempDir()) / ("edoc_impressao_" + std::to_string(::getpid()));
    // Clears whatever an earlier test of the same process may have left, as the path depends only
    // on the process id.
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    ::setenv("TMPDIR", pasta.c_str(), 1);
    // the manager prints, or answers a PDF's address on itself and serves it
    fake.Roteiro([this](const Pedido& p) -> std::optional<Resposta> {
      // Two-step protocol: a print request either prints at once (printer mode) or answers with a
      // download address, which the program then fetches in a second request handled by the
      // "/pdf/" branch below.
      if (p.caminho.find("/imprime") != std::string::npos) {
        // A refusal still travels with status 200; only the body, "EXCEPTION|class|message", tells
        // it from "OK".
        if (p.parametros.count("ModoImpressao") && p.parametros.at("ModoImpressao") == "Impressora")
          return recusaImpressora ? Resposta{200, "EXCEPTION|EspdManImpressoraException|Impressora offline"}
                                  : Resposta{200, "OK"};
        const std::string k = p.parametros.count("ChaveNota") ? p.parametros.at("ChaveNota") : "";
        // An address set by the test replaces the default one, which sends that note's download
        // elsewhere.
        if (enderecos.count(k)) return Resposta{200, enderecos.at(k)};
        // The default address carries no scheme, just host, port and path, so the program has to
        // cope with that form as well as with the full URLs some tests put in enderecos.
        return Resposta{200, fake.Host() + ":" + std::to_string(fake.Porta()) + "/pdf/" + k + ".pdf"};
      }
      if (p.caminho.rfind("/pdf/", 0) == 0) {
        // Skips the five characters of "/pdf/" and takes the 44 digits of the access key, leaving
        // ".pdf" out.
        const std::string k = p.caminho.substr(5, 44);
        // Status 200 with a body that is not a PDF: only a look at the content can reveal it.
        if (k == lixo) return Resposta{200, "<html>erro</html>"};
        if (k == erro) return Resposta{500, "erro interno"};
        // Four digits of the key mark the page, so each note can be recognised after merging: the
        // key of note 101 yields "NFe 0101". substr throws if the key is shorter than 30
        // characters.
        return Resposta{200, pdf("NFe " + k.substr(30, 4))};
      }
      return std::nullopt;
    });
  }
  // The environment is restored before the folder goes, so TMPDIR never names a deleted directory
  // while the base fixture cleans up.
  void TearDown() override {
    if (tmpAntes) ::setenv("TMPDIR", tmpAntes->c_str(), 1);
    else ::unsetenv("TMPDIR");
    fs::remove_all(pasta);
    ManifestoSuite::TearDown();
  }
  // The per-user folder under TMPDIR where the merged files are expected; the name carries the
  // effective user id, so the tests compute it the same way.
  std::string privada() const { return (pasta / ("talvo-" + std::to_string(::geteuid()))).string(); }
  /// The text of the report a preview shows, printed to a PDF file; the preview closed.
  std::string textoDoPreview(TCustomForm& p) {
    // The cast is unchecked: p must be the preview form, which holds because callers register this
    // under "F_Preview".
    platform::print::TppReport* r = static_cast<core::TF_Preview&>(p).ppViewer1->Report();
    if (!r) {
      // ADD_FAILURE and a plain return stand in for an ASSERT, which cannot be used in a function
      // that returns a value.
      ADD_FAILURE() << "no report";
      return {};
    }
    const fs::path arquivo = pasta / "conferencia.pdf";
    // The report already on screen is redirected to a file, without the dialog that would wait for
    // a user, then set back to "Screen" before the viewer is used again. r is not touched once
    // B_Sair has closed the form.
    r->DeviceType = "PDFFile";
    r->ShowPrintDialog = false;
    r->TextFileName = arquivo.string();
    r->Print();
    r->DeviceType = "Screen";
    UserClick(p, "B_Sair");
    return saida("pdftotext -raw '" + arquivo.string() + "' -");
  }

  fs::path pasta;
  // TMPDIR as it was before SetUp; no value means it was unset.
  std::optional<std::string> tmpAntes;
  // When true, printer-mode requests are answered with the manager's exception instead of "OK".
  bool recusaImpressora = false;
  // Access keys, not flags: the download of the note whose key equals lixo answers HTML, that of
  // erro answers status 500.
  std::string lixo, erro;
  // Access key to the download address the manager should give for it; keys not listed get the
  // fake's own address.
  std::map<std::string, std::string> enderecos;
};

// Tail of the warning that follows "Os Documentos" and the numbers left out. When at least one
// other document did go through, a second sentence is appended after a "\r"; the expected texts
// below depend on that difference.
const char* const kNaoImpressos = " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!";

// The same notes pass through several states and clicks here, and the recorded requests add up, so
// later counts include the earlier prints.
TEST_F(Impressao, ModoImpressoraRecusadasAutorizadaContingenciaECancelada) {
  // Arguments are the row id, the document number and the status. Messages quote the number (12),
  // while SQL and access keys use the id (101).
  nota(101, 12, "D");
  nota(102, 13, "D");
  clica("btnImprime", {{mrOk, std::string("Os Documentos 12, 13") + kNaoImpressos}});
  EXPECT_TRUE(pedidos("/nfe/imprime").empty()) << "nothing the manager may render";

  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 101");
  clica("btnImprime",
        {{mrOk, std::string("Os Documentos 13") + kNaoImpressos + "\rOS outros Documentos Selecionados foram impressos!"}});
  auto p = pedidos("/nfe/imprime");
  // ASSERT rather than EXPECT, because p[0] is read next and must exist.
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].parametros.at("ChaveNota"), chave(101));
  EXPECT_EQ(p[0].parametros.at("Impressora"), "") << "the manager's default printer";
  EXPECT_EQ(p[0].parametros.at("quantidade"), "1");

  // contingency, not yet authorised: printable; cancelled with the watermark flag: counted, no request
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 5 WHERE ID_NOTA_FISCAL = 102");
  // With this flag on, a cancelled note may be printed with its watermark; the last step turns it
  // off again to see the refusal.
  Exec("UPDATE TALVO_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 1");
  nota(103, 14, "C");
  {
    platform::os::FakeShell shell;
    clica("btnImprime", {{mrOk, "Documentos impressos na impressora padrão!"}});
    // the cancelled note's conference DANFE, with its watermark, to the spooler
    ASSERT_EQ(shell.impressos.size(), 1u);
    // The spooler is reached by starting lp, unlike the PDF mode tests below, where the shell is
    // handed a file path.
    EXPECT_EQ(shell.chamadas.at(0).rfind("start lp ", 0), 0u) << shell.chamadas.at(0);
    const std::string texto = textoPdf(shell.impressos[0]);
    for (const char* t : {"DANFE", "Documento", "Cancelado", "Série:", "CLIENTE", "14"})
      EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
    // The two watermarks exclude each other: a cancelled note shows "Cancelado" and not the
    // conference one.
    EXPECT_EQ(texto.find("Conferência"), std::string::npos);
  }
  // One request came from the previous click, when only 101 was printable, and two from this one:
  // 1 + 2 = 3.
  EXPECT_EQ(pedidos("/nfe/imprime").size(), 3u) << "101 and 102 once more, not 103";
  int unidade = 0;
  // count gives 0 or 1 on a map, so the sum is the number of mode requests that carry the option.
  for (const Pedido& m : pedidos("/nfe/modo")) unidade += int(m.parametros.count("ImprimirUnidadeTributada"));
  EXPECT_EQ(unidade, 3) << "the taxable-unit option before each print";

  // without the flag the cancelled note is refused
  Exec("UPDATE TALVO_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = 0 WHERE CODIGO_EMPRESA = 1");
  clica("btnImprime",
        {{mrOk, std::string("Os Documentos 14") + kNaoImpressos + "\rOS outros Documentos Selecionados foram impressos!"}});
}

// With a single note refused, nothing was printed, so the warning must come without its second
// sentence; the log line joins the exception's class and message with a space.
TEST_F(Impressao, RecusaDoManagerNaoContaComoImpressa) {
  nota(101, 12, "A");
  recusaImpressora = true;
  clica("btnImprime", {{mrOk, std::string("Os Documentos 12") + kNaoImpressos}});
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Documento 12 não impresso: EspdManImpressoraException Impressora offline"),
            std::string::npos)
      << log.back();
}

TEST_F(Impressao, ModoPdfTresNotasMescladasEImpressas) {
  Exec("UPDATE TALVO_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 1");
  // Ids 101 to 103 pair with documents 12 to 14.
  for (int i = 0; i < 3; ++i) nota(101 + i, 12 + i, "A");
  nota(104, 15, "A");
  lixo = chave(104);  // its download is no PDF
  platform::os::FakeShell shell;
  clica("btnImprime",
        {{mrOk, std::string("Os Documentos 15") + kNaoImpressos + "\rOS outros Documentos Selecionados foram impressos!"}});
  // All four are downloaded, the bad one included, as its content can be judged only after it
  // arrives.
  EXPECT_EQ(pedidos("/pdf/").size(), 4u);
  for (const Pedido& p : pedidos("/pdf/")) EXPECT_FALSE(p.Cabecalho("Cookie").empty()) << "the manager's own host";
  ASSERT_EQ(shell.chamadas.size(), 1u);
  // Drops the call's verb and its space, six characters, leaving the path of the merged file.
  const std::string impresso = shell.chamadas[0].substr(6);
  EXPECT_EQ(impresso.rfind(privada() + "/Danfe", 0), 0u) << impresso;
  const std::string info = saida("pdfinfo '" + impresso + "'");
  const auto paginas = info.find("Pages:");
  ASSERT_NE(paginas, std::string::npos) << info;
  // atoi skips the blanks after the six characters of "Pages:". Three pages, one for each valid
  // note, show that 104 added none.
  EXPECT_EQ(std::atoi(info.c_str() + paginas + 6), 3) << info;
  const std::string texto = saida("pdftotext '" + impresso + "' -");
  for (const char* n : {"NFe 0101", "NFe 0102", "NFe 0103"}) EXPECT_NE(texto.find(n), std::string::npos) << texto;
  // Note 104 comes last, which is why its message is the last line of the log.
  EXPECT_NE(log.back().find("Documento 15 não impresso: O Manager eDoc não devolveu um PDF"), std::string::npos)
      << log.back();
}

// Two addresses that must be treated differently: another server is fetched but must not receive
// the manager's session cookie, and a scheme other than http is turned down before anything is
// read.
TEST_F(Impressao, DownloadDeOutroHostSemCookieEEsquemaRecusado) {
  Exec("UPDATE TALVO_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 1");
  nota(101, 12, "A");
  nota(102, 13, "A");
  // It runs on the same machine, so the port alone sets it apart from the manager; a comparison by
  // host name only would send the cookie.
  ServidorFalso outro;  // plain http, another port
  outro.Responde = [](const Pedido&) { return Resposta{200, pdf("NFe de outro host")}; };
  enderecos[chave(101)] = outro.Url() + "/arquivo.pdf";
  // A local file's address: accepting it would put that file in the print job.
  enderecos[chave(102)] = "file:///etc/passwd";
  platform::os::FakeShell shell;
  clica("btnImprime",
        {{mrOk, std::string("Os Documentos 13") + kNaoImpressos + "\rOS outros Documentos Selecionados foram impressos!"}});
  ASSERT_EQ(outro.Pedidos().size(), 1u);
  EXPECT_TRUE(outro.Pedidos()[0].Cabecalho("Cookie").empty()) << "no cookie to another host";
  // Document 12 still reaches the printer; the refusal of 13 does not stop the batch.
  EXPECT_EQ(shell.chamadas.size(), 1u);
  EXPECT_NE(log.back().find("Documento 13 não impresso: O Manager eDoc não devolveu um endereço de download válido"),
            std::string::npos)
      << log.back();
}

// One failure on the server's side and one on the connection's must both drop only their own note,
// leaving document 14 alone in the merged file.
TEST_F(Impressao, DownloadComErroOuRecusadoFicaForaDoMesclado) {
  Exec("UPDATE TALVO_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 1");
  nota(101, 12, "A");
  nota(102, 13, "A");
  nota(103, 14, "A");
  erro = chave(101);  // its download answers 500
  std::string fechado;
  {
    // The server lives just long enough to obtain a real address; leaving the block destroys it.
    ServidorFalso s;
    fechado = s.Url() + "/arquivo.pdf";
  }  // nobody listens there any more: refused
  enderecos[chave(102)] = fechado;
  platform::os::FakeShell shell;
  clica("btnImprime", {{mrOk, std::string("Os Documentos 12, 13") + kNaoImpressos +
                                  "\rOS outros Documentos Selecionados foram impressos!"}});
  ASSERT_EQ(shell.chamadas.size(), 1u);
  const std::string texto = saida("pdftotext '" + shell.chamadas[0].substr(6) + "' -");
  EXPECT_NE(texto.find("NFe 0103"), std::string::npos) << texto;
  // An absence check is meaningful only after the check above has proved that text was extracted.
  EXPECT_EQ(texto.find("NFe 0101"), std::string::npos) << texto;
  int vermelhas = 0;
  // The || is evaluated before the +=, so a line adds 1 at most; the two prefixes cover the two
  // failed notes.
  for (const std::string& l : log)
    vermelhas += l.rfind("Documento 12 não impresso: ", 0) == 0 || l.rfind("Documento 13 não impresso: ", 0) == 0;
  EXPECT_EQ(vermelhas, 2);
}

// An authorised note is fetched as a PDF and opened, not printed; once it is cancelled, with no
// watermark allowed, the preview is refused outright.
TEST_F(Impressao, PreviewAbreOMescladoECanceladaSemTarjaRecusa) {
  nota(101, 12, "A");
  platform::os::FakeShell shell;
  clica("btnPreview", {});
  ASSERT_EQ(shell.chamadas.size(), 1u);
  // The verb is "open" here, followed by a file in the same private folder the print path uses.
  EXPECT_EQ(shell.chamadas[0].rfind("open " + privada() + "/Danfe", 0), 0u) << shell.chamadas[0];
  EXPECT_EQ(log.front(), "Buscando documentos eletrônicos...");

  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 101");
  clica("btnPreview", {{mrOk, "ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"}});
}

TEST_F(Impressao, PreviewDasNaoBaixaveisNoDanfeDeConferencia) {
  // 101 rejected and 102 cancelled go to the conference DANFE, a page each with
  // its own items and instalments; the watermark is the last selected row's
  nota(101, 12, "D");
  nota(102, 13, "C");
  Exec("UPDATE TALVO_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 1");
  // 101's exit time is its manifest's departure
  Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, HORARIO_SAIDA) VALUES (500, '07:45:00')");
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SEQUENCIAL_ROMANEIO = 500 WHERE ID_NOTA_FISCAL = 101");
  // Description and additional information are stored apart but expected as one text, "MILHO EM
  // GRAO SAFRA 25"; the quantity 2.5 is shown with four decimals, "2,5000", and the total as
  // "25,00".
  Exec("INSERT INTO TALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, "
       "INFORMACOES_ADICIONAIS, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, BASE_ICMS, VALOR_ICMS, VALOR_FCP) "
       "VALUES (1, 101, 1, 'P-77', 'MILHO EM GRAO', 'SAFRA 25', 2.5, 10, 25, 25, 3, 0.5)");
  // Expected on the page as "001", "15/01/2026" and "12,50".
  Exec("INSERT INTO TALVO_NFE.DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR) VALUES "
       "(101, 1, DATE '2026-01-15', 12.5)");
  Exec("INSERT INTO TALVO_NFE.DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR) VALUES "
       "(101, 2, DATE '2026-02-15', 0)");
  // Opens the form, selects all the rows, previews and closes. The text comes back through the
  // reference, because it is filled inside the F_Preview callback while the F_eDoc script is still
  // in its btnPreview click.
  const auto visualiza = [&](std::string& texto) {
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "b_SelecionarTodos");
      UserClick(f, "btnPreview");
      UserClick(f, "B_Sair");
    });
    script.On("F_Preview", [&](TCustomForm& p) { texto = textoDoPreview(p); });
    F_eDoc->gerenciarRomaneio();
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    // Puts the manifest's selection row in again after the run, so that the next call finds the
    // same notes.
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 500)");
  };
  std::string texto;
  visualiza(texto);
  const auto quebra = texto.find('\f');
  // ASSERT, since without a form feed the two substr calls below would split the text at a
  // meaningless place.
  ASSERT_NE(quebra, std::string::npos) << texto;
  const std::string primeira = texto.substr(0, quebra), segunda = texto.substr(quebra + 1);
  for (const char* t : {"12", "MILHO EM GRAO SAFRA 25", "P-77", "2,5000", "25,00", "2,50", "001", "15/01/2026", "12,50",
                        "Cálculo do Imposto", "INFORMAÇÔES COMPLEMENTARES", "07:45:00"})
    EXPECT_NE(primeira.find(t), std::string::npos) << t << "\n" << primeira;
  EXPECT_EQ(primeira.find("15/02/2026"), std::string::npos) << "an instalment of 0 is left out";
  EXPECT_NE(segunda.find("13"), std::string::npos) << segunda;
  // The time must not carry over from the first page: 102 belongs to no manifest.
  EXPECT_EQ(segunda.find("07:45:00"), std::string::npos) << "no manifest: the current time";
  EXPECT_EQ(segunda.find("MILHO"), std::string::npos) << "each page reads its own items";
  EXPECT_EQ(segunda.find("15/01/2026"), std::string::npos) << "and its own instalments";
  EXPECT_NE(texto.find("Cancelado"), std::string::npos) << "the last row is cancelled";

  // the last row rejected: "para Conferência"
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET DATA_CRIACAO = SYSDATE + 1 WHERE ID_NOTA_FISCAL = 101");
  // A creation date one day ahead moves 101, the rejected note, to the last row, so the watermark
  // of the whole report changes although neither note's status did.
  visualiza(texto);
  EXPECT_NE(texto.find("Conferência"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("Cancelado"), std::string::npos) << texto;
}

TEST_F(Impressao, PreviewDaNFSeNoSeuRelatorioDeConferencia) {
  // NFS-e 41 rejected, its service items with the taxes the report sums (each term rounded)
  Exec("UPDATE TALVO_FIS.EMPRESA SET FONE = '(18) 3642-0000', INSCRICAO_ESTADUAL = '214.000.111.222', "
       "EMAIL_FINANCEIRO = 'fiscal@demo.com.br', INSCRICAO_MUNICIPAL = '33456' WHERE CODIGO_EMPRESA = 1");
  // The total, 1333.33, is the sum of the two service items below, 1000 and 333.33.
  Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
       "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, NOME_DEST, VALOR_TOTAL, NATUREZA_OPERACAO, CHAVE_ACESSO) "
       "VALUES (301, 0, 'D', 1, 1, 1, 41, '1', 'NFS', 'CLIENTE SERVICO', 1333.33, '5933 PRESTACAO DE SERVICO', :k)",
       {{"k", Variant(chave(301))}});
  // Links the fiscal note to its service items: they refer to SEQUENCIAL_NOTA_SAIDA, and this row
  // refers to ID_NOTA_FISCAL. Both happen to be 301.
  Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL, "
       "CODIGO_ATIVIDADE_SERVICO) VALUES (301, 1, 41, 301, '0107')");
  // The second item makes the rounding visible: 11% of 333.33 is 36.6663, rounded to 36.67, which
  // with the first item's 110 gives the expected 146,67. ISS is stored as an amount, so 50 + 6.67
  // gives 56,67.
  for (const char* item : {"1, 301, 1, 'MANUTENCAO', 1, 1000, 5, 50, 1000, 0.65, 1000, 3, 1, 1.5, 11",
                           "2, 301, 2, 'CONSULTORIA', 1, 333.33, 2, 6.67, 333.33, 0.65, 333.33, 3, 1, 1.5, 11"})
    Exec(std::string("INSERT INTO TALVO_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, "
                     "NUMERO_ITEM, DESCRICAO, QUANTIDADE, VALOR_TOTAL, ALIQUOTA_ISS, VALOR_ISS, BASE_PIS, "
                     "ALIQUOTA_PIS, BASE_COFINS, ALIQUOTA_COFINS, CSLL, IRRF, INSS) VALUES (") +
         item + ")");
  // The printed line comes from this table: "MANUTENCAO MENSAL" is expected, a text that
  // ITEM_NOTA_SERVICO does not hold.
  Exec("INSERT INTO TALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, CODIGO_PRODUTO, DESCRICAO, "
       "QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (1, 301, 1, 'S-1', 'MANUTENCAO MENSAL', 1, 1000, 1000)");
  Exec("INSERT INTO TALVO_NFE.DUPLICATA (ID_NOTA_FISCAL, NUMERO, DATA_VENCIMENTO, VALOR) VALUES "
       "(301, 1, DATE '2026-03-10', 1333.33)");
  // Key 20 is the one later passed to gerenciarNFSe, which lists the notes stored under it.
  Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (20, 301)");
  // Takes the dialogs expected, as pairs of answer and text. An empty list means the preview must
  // open, and its text is returned; otherwise no preview is scripted and the result stays empty.
  const auto visualiza = [&](const std::vector<std::pair<int, std::string>>& respostas) {
    std::string texto;
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      // the note ticked in its list (a cancelled one is not ticked when listed)
      platform::db::TQuery& q = *F_eDoc->Q_NFSe;
      q.First();
      q.Edit();
      // Ticks the row through the dataset instead of the select-all button, so a cancelled note
      // can be selected too.
      q.FieldByName("SEL").SetAsInteger(1);
      q.Post();
      UserClick(f, "btnPreview");
      // Copied while the form still exists, as FreeAndNil destroys it before log is printed in a
      // failure.
      log = F_eDoc->RichProgresso->Lines().Lines();
      UserClick(f, "B_Sair");
    });
    for (const auto& [r, t] : respostas) script.Reply(r, t);
    if (respostas.empty()) script.On("F_Preview", [&](TCustomForm& p) { texto = textoDoPreview(p); });
    F_eDoc->gerenciarNFSe(20);
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error() << ::testing::PrintToString(log);
    // The selection is inserted again for the next call, as in the manifest preview.
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (20, 301)");
    return texto;
  };
  const std::string texto = visualiza({});
  // ISS 5 and 2: the largest rate; INSS 110 + 36.67, IRRF 15 + 5, CSLL 10 + 3.33, PIS 6.5 + 2.17, COFINS 30 + 10
  for (const char* t : {"Telefone: (18) 3642-0000", "Inscr. Estadual/RG: 214.000.111.222", "Email: fiscal@demo.com.br",
                        "Incrição Municipal: 33456", "Código Atividade: 0107", "Código: 5933 PRESTACAO DE SERVICO",
                        "41", "CLIENTE SERVICO", "146,67", "20,00", "13,33", "8,67", "40,00", "5,00%", "56,67",
                        "234,53 (17,59%) Fonte IBPT", "1333,33", "reais", "MANUTENCAO MENSAL", "10/03/2026"})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
  EXPECT_EQ(texto.find("Cancelado"), std::string::npos) << "no watermark";
  EXPECT_EQ(texto.find("Conferência"), std::string::npos) << "no watermark";
  EXPECT_TRUE(pedidos("/nfse/imprime").empty()) << "nothing the manager can render";

  // cancelled: refused without the company's flag, shown with it
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 301");
  // The empty result confirms that the refusal opened no preview.
  EXPECT_TRUE(visualiza({{mrOk, "ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"}}).empty());
  Exec("UPDATE TALVO_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 1");
  // One total is enough here: it shows the report opened with its data despite the cancelled
  // status.
  EXPECT_NE(visualiza({}).find("146,67"), std::string::npos);
}

TEST_F(Impressao, ListaDeImpressorasEPreferenciaGravada) {
  nota(101, 12, "A");
  // Stray blanks and an empty entry are deliberate: the list must come out as A, B and C, which
  // with the default makes four items.
  Exec("UPDATE TALVO_NFE.PARAMETROS SET IMPRESSORAS_EDOC = ' A; B ;;C ' WHERE CODIGO_EMPRESA = 1");
  // Ties the database user running the test to entity 4242, the key under which the preference is
  // stored.
  Exec("UPDATE TALVO_RH.FUNCIONARIO SET ID_ENTIDADE = 4242 WHERE UPPER(USERNAME) = UPPER(USER)");
  // The preference can be found only if exactly one employee row matched the user, so the rest is
  // pointless otherwise.
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM TALVO_RH.FUNCIONARIO WHERE ID_ENTIDADE = 4242").AsInteger(), 1);
  Exec("INSERT INTO TALVO.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, "
       "ID_ENTIDADE) VALUES (1, 1, 'C', 4242)");
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    TF_eDoc& e = *F_eDoc;
    EXPECT_TRUE(e.CheckUtilizaImpressaoEdoc->Checked());
    EXPECT_EQ(e.ComboBoxImpressoras->Items().Count(), 4u);
    EXPECT_EQ(e.ComboBoxImpressoras->Items()[0], "Impressora Padrão eDoc") << "the default stays item 0";
    // C follows the default, A and B, hence index 3.
    EXPECT_EQ(e.ComboBoxImpressoras->ItemIndex(), 3);
    EXPECT_EQ(e.impressoraSelecionada(), "C");
    // Reloads the list with a preferred printer that it does not contain.
    e.carregarImpressorasEdoc("A;B;C", "X");
    EXPECT_EQ(e.ComboBoxImpressoras->ItemIndex(), 0) << "absent: the manager's default";
    EXPECT_EQ(e.impressoraSelecionada(), "");
    // Index 2 is B. It differs from the stored C, so the final check can tell a saved choice from
    // an untouched row.
    e.ComboBoxImpressoras->SetItemIndex(2);
    UserClick(f, "b_SelecionarTodos");
    UserClick(f, "btnImprime");
    UserClick(f, "B_Sair");
  });
  script.Reply(mrOk, "Documentos impressos na impressora padrão!");
  F_eDoc->gerenciarRomaneio();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  const auto p = pedidos("/nfe/imprime");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].parametros.at("Impressora"), "B");
  // The flag and printer joined in one value; a single "1:B" also shows that the existing row was
  // changed and no second one added.
  EXPECT_EQ(Coluna("SELECT UTILIZA_IMPRESSAO_EDOC || ':' || IMPRESSORA FROM TALVO.USUARIO_PREFERENCIAS"), "1:B")
      << "saved on close";
}


// Runs both buttons in one session over an authorised and a rejected manifest, so printer mode and
// preview can be compared by the requests they make.
TEST_F(Impressao, MDFeImprimeEVisualiza) {
  for (const auto& [id, numero, situacao] : std::vector<std::tuple<int, int, const char*>>{{801, 5, "A"}, {802, 6, "D"}}) {
    // Keys are built from id minus 700, so 801 and 802 use the keys of 101 and 102.
    Exec("INSERT INTO TALVO_FIS.MDFE (ID_MDFE, NUMERO_MDFE, SERIE, CODIGO_EMPRESA, EMITENTE_CNPJ, SITUACAO_FECHAMENTO, "
         "SITUACAO_MDFE, FORMA_EMISSAO, CHAVE_ACESSO) VALUES (:id, :n, 1, 1, '12345678000195', 'F', :s, 1, :k)",
         {{"id", Variant(id)}, {"n", Variant(numero)}, {"s", Variant(situacao)}, {"k", Variant(chave(id - 700))}});
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, :id)", {{"id", Variant(id)}});
  }
  platform::os::FakeShell shell;
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [](TCustomForm& f) {
    UserClick(f, "btnImprime");
    UserClick(f, "btnPreview");
    UserClick(f, "B_Sair");
  });
  const std::string aviso =
      std::string("Os Documentos 6") + kNaoImpressos + "\rOS outros Documentos Selecionados foram impressos!";
  // One reply for each click: printing and previewing both leave out document 6 and give the same
  // warning.
  script.Reply(mrOk, aviso);
  script.Reply(mrOk, aviso);
  F_eDoc->gerenciarMDFe();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  const auto impressos = pedidos("/mdfe/imprime");
  ASSERT_EQ(impressos.size(), 2u) << "the authorised one printed, then fetched";
  // The requests are in click order: the first asks the manager to print, the second asks for an
  // address to download.
  EXPECT_EQ(impressos[0].parametros.at("ModoImpressao"), "Impressora");
  EXPECT_EQ(impressos[1].parametros.at("Url"), "1");
  // Printing in printer mode happens at the manager, so the only shell call is the one that opens
  // the preview.
  ASSERT_EQ(shell.chamadas.size(), 1u);
  EXPECT_EQ(shell.chamadas[0].rfind("open " + privada() + "/MDFe", 0), 0u) << shell.chamadas[0];
}

}  // namespace
}  // namespace edoc
