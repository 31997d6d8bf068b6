// EmailXml_test.cpp - the NF-e e-mail sent again and the XML export, from the
// manifest tab against the fake manager: the selection checks, one request
// per FA address (the form line decoded field by field), a failure skipping
// the rest of that note, a recipient without addresses, the boleto question
// after No; the export's files byte for byte as served (a signed XML with
// "ç" still verifies), a key that is not 44 digits writing nothing; an
// NFS-e asked for by its own number and the company's city.
#include "edoc/U_eDoc.h"

#include "core/forms/Contratos.h"
#include "edoc/tests/ManifestoSuite.h"
#include "edoc/tests/XmlAssinado.h"
#include "platform/vcl/StdCtrls.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::Pedido;
using teste::Resposta;
namespace fs = std::filesystem;

// Fixture for the resend and export buttons. SetUp gives each test an empty folder and a manager
// script for e-mail requests; the tests then press buttons through clica and check the requests
// received, the log and the files left in the folder.
class EmailXml : public teste::ManifestoSuite {
 protected:
  void SetUp() override {
    ManifestoSuite::SetUp();
    // The process id keeps two runs at the same time apart. Tests of one process share the name,
    // which is why the folder is removed before it is created.
    pasta = fs::path(::testing::TempDir()) / ("edoc_xml_" + std::to_string(::getpid()));
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    // Returning nullopt leaves a request to the fake's own handling, so the export tests still get
    // their stored XML with this script in place.
    fake.Roteiro([this](const Pedido& p) -> std::optional<Resposta> {
      if (p.caminho.find("/nfe/email") == std::string::npos) return std::nullopt;
      // The body arrives encoded and has to be decoded before the search. The failing reply still
      // carries status 200: the error is told by its text alone, as the program has to notice.
      if (decodifica(p.corpo).find("EmailDestinatario=falha@") != std::string::npos)
        return Resposta{200, "EXCEPTION|EspdManEmailException|Servidor de e-mail recusou"};
      return Resposta{200, "OK,Email enviado"};
    });
  }
  void TearDown() override {
    fs::remove_all(pasta);
    ManifestoSuite::TearDown();
  }
  // Adds one address to a recipient. The type decides whether a note goes there: "FA" rows are
  // expected to receive it, the "CO" row below is not.
  void email(int id, int entidade, const char* tipo, const char* endereco) {
    Exec("INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
         "VALUES (:id, :e, :t, :m)",
         {{"id", Variant(id)}, {"e", Variant(entidade)}, {"t", Variant(tipo)}, {"m", Variant(endereco)}});
  }
  // Compares whole lines, so spacing counts, including the double spaces in some expected texts.
  bool noLog(const std::string& linha) const {
    for (const std::string& l : log)
      if (l == linha) return true;
    return false;
  }

  fs::path pasta;
};

// Recipient 7001 has two FA addresses and one CO, 7002 has none, and 7003 has a failing address
// before a good one. That makes 2 + 0 + 1 = 3 requests.
TEST_F(EmailXml, ReenviaUmPedidoPorEnderecoEUmaFalhaPulaORestoDaNota) {
  nota(101, 12, "A", 1, 7001);
  nota(102, 13, "C", 1, 7002);
  nota(103, 14, "A", 1, 7003);
  email(1, 7001, "FA", "a@cliente.com.br");
  email(2, 7001, "CO", "compras@cliente.com.br");
  email(3, 7001, "FA", "b@cliente.com.br");
  email(4, 7003, "FA", "falha@cliente.com.br");
  email(5, 7003, "FA", "c@cliente.com.br");
  // One note in D is enough to refuse the whole selection, although the other three could be sent.
  // It is deleted below so that the same selection passes.
  nota(104, 15, "D", 1, 7001);
  clica("btnReenvia", {{mrOk, "Para a(s) nota(s) 15 selecionada(s) não é permitido envio de email! Somente é "
                              "permitido enviar e-mail de notas fiscais Autorizadas ou Canceladas! "}});
  EXPECT_TRUE(pedidos("/nfe/email").empty());

  Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = 104");
  clica("btnReenvia", {{mrYes, "Deseja reenviar o email da nota Fiscal eletrônica?"}});
  const auto enviados = pedidos("/nfe/email");
  // An assertion, because the checks below index the first three requests.
  ASSERT_EQ(enviados.size(), 3u) << "two for 101, none for 102, the first of 103 failing";
  EXPECT_EQ(decodifica(enviados[0].corpo),
            "EmailDestinatario=a@cliente.com.br\r\nChaveNota=" + chave(101) +
                "\r\nEmailCCo=\r\nEmailCC=\r\nAssunto=NOTA FISCAL ELETRÔNICA : 12\r\n"
                "Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica\r\nAnexaPDF=1\r\n");
  // The decoded text has an equals sign in each field, so one in the raw body would mean that a
  // field went out in clear.
  EXPECT_EQ(enviados[0].corpo.find('='), std::string::npos) << "one encoded line: " << enviados[0].corpo;
  // rfind with position 0 is a starts-with test, so a charset after the type is accepted.
  EXPECT_EQ(enviados[0].Cabecalho("Content-Type").rfind("text/html", 0), 0u);
  EXPECT_NE(decodifica(enviados[1].corpo).find("EmailDestinatario=b@cliente.com.br\r\n"), std::string::npos);
  EXPECT_NE(decodifica(enviados[2].corpo).find("EmailDestinatario=falha@"), std::string::npos);
  EXPECT_TRUE(noLog("Email enviado! Nota: 12 ! Destinatário :CLIENTE")) << ::testing::PrintToString(log);
  EXPECT_TRUE(noLog("Não  existe email cadastrado para destinatário: CLIENTE, nota :13"));
  // The reply's second and third parts joined by a space, without the leading EXCEPTION and the
  // bars.
  EXPECT_TRUE(noLog("EspdManEmailException Servidor de e-mail recusou")) << ::testing::PrintToString(log);
}

TEST_F(EmailXml, PerguntaDosBoletosMesmoDepoisDeNao) {
  nota(101, 12, "A", 1, 7001);
  // The update has no effect when the company has no parameter row; the count below then leads to
  // an insert. Either way exactly one row must end up with the flag on.
  Exec("UPDATE TALVO_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1 WHERE CODIGO_EMPRESA = 1");
  if (Valor("SELECT COUNT(*) FROM TALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = 1").AsInteger() == 0)
    Exec("INSERT INTO TALVO_FIN.PARAMETROS (CODIGO_EMPRESA, ENVIAR_EMAIL_BOLETO) VALUES (1, 1)");
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.PARAMETROS WHERE ENVIAR_EMAIL_BOLETO = 1").AsInteger(), 1);
  clica("btnReenvia", {{mrNo, "Deseja reenviar o email da nota Fiscal eletrônica?"},
                       {mrYes, "Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"}});
  EXPECT_TRUE(pedidos("/nfe/email").empty());
  // the boletos of the selection run on a cleared log: this one has no titles
  EXPECT_EQ(log, std::vector<std::string>{""});
}

TEST_F(EmailXml, ExportaOsBytesComoServidosEChaveInvalidaNaoGrava) {
  nota(101, 12, "A", 1, 7001);
  nota(102, 13, "C", 1, 7001);
  // The accented name lies inside the signed document, so a change of encoding while saving would
  // break the signature as well as the byte comparison.
  const std::string assinado =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + teste::XmlAssinado(chave(101), "AÇOUGUE SÃO JOSÉ Ltda");
  teste::DocumentoFalso d;
  d.chave = chave(101);
  d.xml = assinado;
  fake.Guarda(d);
  d.chave = chave(102);
  // This one has CR LF inside, while the signed XML has a bare LF after its declaration. Any
  // conversion of line ends would alter one of the two files.
  d.xml = "<nfeProc>cancelada\r\n</nfeProc>";
  fake.Guarda(d);

  // a pending note refuses the whole selection
  nota(103, 14, "P", 1, 7001);
  clica("btnExporta", {{mrOk, "A(s) nota(s) 14 selecionada(s) não podem ser exportadas! Somente é permitido "
                              "exportar XML de notas fiscais Autorizadas ou Canceladas! "}});
  Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = 103");

  clica("btnExporta", {{mrNo, "Deseja realmente Exportar o XML?"}});
  // Answering No must stop before the manager is asked for anything.
  EXPECT_TRUE(pedidos("/nfe/xml").empty());

  clica("btnExporta", {{mrYes, "Deseja realmente Exportar o XML?"}, {kPasta, pasta.string()}});
  EXPECT_EQ(teste::LeArquivo((pasta / (chave(101) + ".xml")).string()), assinado) << "bytes as served";
  // Cutting at the root element drops the declaration; the next check verifies the saved file with
  // it. The signature must hold both ways.
  EXPECT_TRUE(teste::XmlVerifica(assinado.substr(assinado.find("<nfeProc"))));
  EXPECT_TRUE(teste::XmlVerifica(teste::LeArquivo((pasta / (chave(101) + ".xml")).string())));
  EXPECT_EQ(teste::LeArquivo((pasta / (chave(102) + ".xml")).string()), "<nfeProc>cancelada\r\n</nfeProc>");
  EXPECT_TRUE(noLog("Xml gerado com Sucesso no caminho: " + pasta.string()));

  // a key that would name a path elsewhere: nothing written, the export ends there
  fs::remove_all(pasta);
  // Starting again from an empty folder lets the emptiness checks below speak for the later
  // exports alone.
  fs::create_directories(pasta);
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CHAVE_ACESSO = '../../fora' WHERE ID_NOTA_FISCAL = 101");
  clica("btnExporta", {{mrYes, "Deseja realmente Exportar o XML?"},
                       {kPasta, pasta.string()},
                       {mrOk, "Problemas ao exportar XML!\rChave de acesso inválida: \"../../fora\"."}});
  EXPECT_TRUE(fs::is_empty(pasta)) << "not even the next note";
  // Where the key would lead if joined to the folder: from /tmp/edoc_xml_5, two levels up gives
  // /fora.xml.
  EXPECT_FALSE(fs::exists(pasta.parent_path().parent_path() / "fora.xml"));
  EXPECT_NE(::testing::PrintToString(log).find("Chave de acesso inválida"), std::string::npos)
      << ::testing::PrintToString(log);

  // the manager has no XML: its error box, nothing written
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :k WHERE ID_NOTA_FISCAL = 101",
       {{"k", Variant(chave(109))}});
  // Key 109 was never stored in the fake. Note 102 still has its XML there, yet the folder must
  // stay empty, so this failure ends the export too.
  clica("btnExporta", {{mrYes, "Deseja realmente Exportar o XML?"}, {kPasta, pasta.string()}, {mrOk, "XML não encontrado"}});
  EXPECT_TRUE(fs::is_empty(pasta));
}

TEST_F(EmailXml, ExportaANFSePeloSeuNumeroEACidadeDaEmpresa) {
  Exec("UPDATE TALVO_FIS.EMPRESA SET CIDADE = 'CASCAVEL' WHERE CODIGO_EMPRESA = 1");
  notaNFSe("1");
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CompNfse>SERVIÇO DE MANUTENÇÃO</CompNfse>\n";
  std::string pedido;
  // The export takes two requests: the first reply is an address without a scheme, ending in
  // /xmlnfse/41.xml, and the second fetches that path. The saved file takes the last part of it,
  // 41.xml.
  fake.Roteiro([&](const Pedido& p) -> std::optional<Resposta> {
    if (p.caminho.find("/nfse/exportaxml") != std::string::npos) {
      pedido = decodifica(p.corpo);
      return Resposta{200, fake.Host() + ":" + std::to_string(fake.Porta()) + "/xmlnfse/41.xml"};
    }
    if (p.caminho == "/xmlnfse/41.xml") return Resposta{200, xml};
    return std::nullopt;
  });
  clica("btnExporta", {{mrYes, "Deseja realmente Exportar o XML?"}, {kPasta, pasta.string()}}, {}, Lista::NFSe);
  EXPECT_EQ(teste::LeArquivo((pasta / "41.xml").string()), xml) << "bytes as served";
  // Read from the company row with its punctuation removed, so the test does not depend on the
  // number the fixture uses.
  const std::string cnpj = Valor("SELECT TALVO.SO_NUMERO(CGC) FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").AsString();
  // Matched as one unbroken run, so the order of the fields counts too. Both ends of the date
  // range and of the number range are the same, which asks for exactly one document.
  EXPECT_NE(pedido.find("DtInicial=03/02/2026\r\nDtFinal=03/02/2026\r\nNInicial=41\r\nNFinal=41\r\nTipo=EMISSAO\r\n"
                        "NomeCidade=CASCAVEL\r\nURL=1\r\nCNPJ=" + cnpj + "\r\n"),
            std::string::npos)
      << pedido;
  EXPECT_TRUE(noLog("Xml gerado com Sucesso no caminho: " + pasta.string()));
}

}  // namespace
}  // namespace edoc
