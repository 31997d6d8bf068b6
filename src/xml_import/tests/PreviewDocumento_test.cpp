// PreviewDocumento_test.cpp - the DANFE preview against a local fake of the
// document manager: what is opened, and what the download never carries.
#include "xml_import/PreviewDocumento.h"

#include "platform/http/Http.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/os/tests/FakeShell.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

using namespace xml_import;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;

namespace {

// 44 digits, the length the checks below accept; the key one digit shorter is refused.
const std::string kChave = "35241112345678000195550010000123451876543219";

/// The manager's client as the list prepares it: user and password as basic authentication.
struct Gerenciador {
  // The basic authentication and the cnpj header set on this client are the two things the
  // AbreDanfe test later looks for in the download's requests.
  platform::http::TIdHTTP http;
  Gerenciador() {
    http.AllowCredentialsOverHttp = true;
    http.Request.BasicAuthentication = true;
    http.Request.Username = "gestor";
    http.Request.Password = "segredo-do-gerenciador";
    http.Request.AddHeader("cnpj", "12345678000100", true);
  }
};

// Read in binary mode so the bytes come back unchanged. A file that cannot be opened gives "",
// which then fails the %PDF check.
std::string conteudo(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(ChaveEEndereco, Tabela) {
  EXPECT_TRUE(ChaveAcessoValida(kChave));
  // Refused in turn: empty, 43 digits, letters in front, and a full 44-digit key with a path tail,
  // so a valid beginning is not enough.
  for (const char* c : {"", "3524111234567800019555001000012345187654321", "NFe35241112345678000195550010000123451876",
                        "35241112345678000195550010000123451876543219/../x"})
    EXPECT_FALSE(ChaveAcessoValida(c)) << c;
  // The scheme matches in either case, and a port or a query is allowed.
  for (const char* e : {"http://127.0.0.1:8080/danfe.pdf", "HTTPS://manager/x?y=1"}) EXPECT_TRUE(EnderecoDanfeValido(e));
  // Refused: empty, other schemes, http with no host, a space inside, and a path without scheme or
  // host.
  for (const char* e : {"", "file:///etc/passwd", "ftp://x/y", "http://", "http:///x", "javascript:alert(1)",
                        "http://x/a b", "/ManagerAPIWeb/x.pdf"})
    EXPECT_FALSE(EnderecoDanfeValido(e)) << e;
}

TEST(AbreDanfe, OpensOnlyAWholePdfFetchedWithoutTheManagersCredentials) {
  ServidorFalso download;
  // /texto also answers 200, so the status alone cannot tell a PDF from a login page; the body has
  // to be checked. Paths not listed, such as /falha, get the 500.
  download.Responde = [](const Pedido& p) {
    if (p.caminho == "/danfe.pdf") return Resposta{200, "%PDF-1.4\n% danfe\n%%EOF\n"};
    if (p.caminho == "/texto") return Resposta{200, "<html>login</html>"};
    return Resposta{500, "erro"};
  };
  ServidorFalso recusa(ServidorFalso::Modo::Recusa);
  std::string endereco;
  ServidorFalso gerenciador;
  // endereco is captured by reference, so each case changes the manager's reply by assigning it
  // before the call.
  gerenciador.Responde = [&](const Pedido&) { return Resposta{200, endereco}; };
  struct {
    const char* nome;
    std::string endereco;
    const char* motivo;  ///< "" opens
  } casos[] = {
      {"PDF", download.Url() + "/danfe.pdf", ""},
      {"no address", "", "não informou o endereço"},
      {"file address", "file:///etc/passwd", "Endereço do DANFE inválido"},
      {"500", download.Url() + "/falha", "Não foi possível baixar o DANFE"},
      {"refused", recusa.Url() + "/danfe.pdf", "Não foi possível baixar o DANFE"},
      {"not a PDF", download.Url() + "/texto", "não é um PDF"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new shell for each case, so chamadas holds only that case's calls.
    platform::os::FakeShell shell;
    Gerenciador g;
    endereco = c.endereco;
    const std::string r = AbreDanfe(g.http, gerenciador.Url(), "|", kChave);
    if (!*c.motivo) {
      EXPECT_EQ(r, "");
      ASSERT_EQ(shell.chamadas.size(), 1u);
      // Skips the five characters recorded before the path.
      const std::string arquivo = shell.chamadas[0].substr(5);
      // rfind with position 0 matches only at the start, so this means "begins with %PDF".
      EXPECT_EQ(conteudo(arquivo).rfind("%PDF", 0), 0u);
      EXPECT_NE(arquivo.find(kChave), std::string::npos);
      // lstat describes the entry itself, without following a symbolic link; the mask keeps the
      // permission bits, which must be owner read and write only.
      struct stat st {};
      ASSERT_EQ(::lstat(arquivo.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      std::remove(arquivo.c_str());
    } else {
      // motivo is only a fragment of the message, so the rest of the wording may change.
      EXPECT_NE(r.find(c.motivo), std::string::npos) << r;
      EXPECT_TRUE(shell.chamadas.empty());
    }
  }
  // the manager was asked with its credentials, the download never
  ASSERT_FALSE(gerenciador.Pedidos().empty());
  // The servers outlive the loop and keep every case's requests; index 0 is the first one, from
  // the "PDF" case.
  EXPECT_EQ(gerenciador.Pedidos()[0].caminho, "/ManagerAPIWeb/nfe/imprime");
  EXPECT_EQ(gerenciador.Pedidos()[0].parametros.at("ChaveNota"), kChave);
  EXPECT_NE(gerenciador.Pedidos()[0].Cabecalho("Authorization"), "");
  for (const Pedido& p : download.Pedidos()) {
    EXPECT_EQ(p.Cabecalho("Authorization"), "") << p.caminho;
    EXPECT_EQ(p.Cabecalho("cnpj"), "") << p.caminho;
  }
}

TEST(AbreDanfe, AKeyThatIsNotOneAsksNothing) {
  ServidorFalso gerenciador;
  platform::os::FakeShell shell;
  Gerenciador g;
  EXPECT_NE(AbreDanfe(g.http, gerenciador.Url(), "|", "../../etc/passwd").find("Chave de acesso inválida"),
            std::string::npos);
  // The key is checked before anything else happens: no request reaches the manager and nothing is
  // opened.
  EXPECT_TRUE(gerenciador.Pedidos().empty());
  EXPECT_TRUE(shell.chamadas.empty());
}
