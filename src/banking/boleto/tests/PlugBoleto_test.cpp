// The registration of titles at a fake of the boleto service on 127.0.0.1:
// the titles of the boleto selection (receivables 7001, 7002, 7003), the
// observation of each title's account, the replies and their log.
#include "banking/boleto/PlugBoleto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "banking/boleto/SelecaoBoleto.h"
#include "core/RotinasBanco.h"
#include "core/tests/TelaSuite.h"
#include "platform/SysUtils.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/http/Http.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

namespace banking::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::http::teste::Pedido;
using platform::http::teste::Resposta;
using platform::http::teste::ServidorFalso;

// Drives the registration of titles and the fetching of their PDFs against a local fake server
// whose replies are set by each test. For registration, the fixture opens the selected titles, the
// call posts them one by one, and the tests read the outcome from the title rows, the log colours
// and the recorded requests. For printing, a second fixture gives titles an integration id, and a
// scripted service answers the situation query, the batch request and the download in that order.
// Addresses, credentials and time limits are process-wide settings, so they must be set before a
// call and are removed after each test.
std::string sucesso(const std::string& id) {
  return R"({"_status":"sucesso","_dados":{"_sucesso":[{"idintegracao":")" + id + R"("}],"_falha":[]}})";
}

class PlugBoleto : public core::teste::TelaSuite {
 protected:
  void SetUp() override {
    TelaSuite::SetUp();
    // The last setting lets the token travel over plain http, which the local server needs. The
    // test about TLS takes it away again.
    for (const auto& [n, v] : {std::pair{"PlugBoletoCnpjSh", "11222333000181"},
                               {"PlugBoletoTokenSh", "0123456789abcdef0123456789abcdef"},
                               {"PlugBoletoCnpjCedente", "12345678000195"}, {"PermiteSenhaHttpSemTLS", "1"}})
      platform::os::SetSettingForTest(n, std::string(v));
    // TIPO_REMESSA is the route that is copied to a title once it is registered. The observation
    // has two sentences, a placeholder and a last piece without a full stop, and becomes the
    // instruction lines.
    Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'PM', OBSERVACAO_BOLETO = "
         "'Não receber após o vencimento. Multa de R$ <valor_multa>. Ligue para nós' WHERE SEQUENCIAL_CONTA_CORRENTE = 1");
    // Gives title 7001 the number 1, 7002 the number 2 and so on, which are the numbers that the
    // log lines name.
    Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = SEQUENCIAL_TITULO_RECEBER - 7000");
    titulos = NovaQ_Impressao_Boleto_Laser();
    core::AtivaSecoesSQL(*titulos, {"CRITERIO-01"}, false);
    // The tests tie the nth request to the nth title, so the order must be fixed.
    titulos->SQL.Add(" ORDER BY t.sequencial_titulo_receber ");
    observacao = core::NovaQuery();
    observacao->SQL.SetText("SELECT OBSERVACAO_BOLETO FROM TALVO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :C");
    // Runs each time the query opens and takes the account from the current row of titulos. The
    // observation therefore has to be opened again for each title, while titulos stands on it.
    observacao->BeforeOpen = [this](platform::db::TDataSet&) {
      observacao->ParamByName("C").SetValue(titulos->FieldByName("SEQ_CONTA_CORRENTE_DEFAULT").Value());
    };
  }
  void TearDown() override {
    // Also lists settings that only single tests change, so that a test that ends early does not
    // pass its address or time limit on to the next one.
    for (const char* n : {"PlugBoletoUrl", "PlugBoletoUrlImpressao", "PlugBoletoCnpjSh", "PlugBoletoTokenSh", "PlugBoletoCnpjCedente",
                          "PermiteSenhaHttpSemTLS", "CertificadosCA", "TempoLimiteHttp"})
      platform::os::SetSettingForTest(n, std::nullopt);
    TelaSuite::TearDown();
  }
  void Abre(std::initializer_list<int> chaves) {
    // The list of keys outlives the query. Without this, a second call in the same test would add
    // its titles to those of the first.
    core::LimpaClausulaIn(10);
    for (int c : chaves) core::InsereClausulaIn(10, Variant(c));
    titulos->Close();
    titulos->ParamByName("OPCAO_VALOR").SetAsInteger(0);
    titulos->ParamByName("DATA_BASE").SetAsDate(platform::Date());
    titulos->Open();
  }
  // Shows the three titles whether they were selected or not, with "-" for a null, so a write to
  // the wrong title is seen as well.
  std::string Registro() {
    return Coluna("SELECT SEQUENCIAL_TITULO_RECEBER || ':' || NVL(ID_INTEGRACAO_PLUGBOLETO, '-') || ':' || "
                  "NVL(TIPO_REMESSA, '-') FROM TALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER IN "
                  "(7001, 7002, 7003) ORDER BY 1");
  }
  // Marks a line "R" when it is red and "G" for any other colour.
  static std::string Linhas(const TRichEdit& log) {
    std::string r;
    for (std::size_t i = 0; i < log.Lines().Count(); ++i)
      r += std::string(log.LineAttributes(int(i)).Color == clRed ? "R " : "G ") + log.Lines()[i] + "\n";
    return r;
  }
  std::unique_ptr<platform::db::TQuery> titulos, observacao;
};

// Three titles, the second refused with 403: the others registered with their route, the log red then green,
// each request one title whose members follow the map, with the service's headers.
TEST_F(PlugBoleto, TresTitulosOSegundoRecusado) {
  ServidorFalso servidor;
  int n = 0;
  servidor.Responde = [&](const Pedido&) {
    ++n;
    // Counts the requests, so the second one, title 7002, is refused whatever it contains.
    return n == 2 ? Resposta{403, R"({"_status":"erro"})"} : Resposta{200, sucesso("ID-" + std::to_string(n))};
  };
  platform::os::SetSettingForTest("PlugBoletoUrl", servidor.Url());
  Abre({7001, 7002, 7003});
  TRichEdit log;
  // With a log given, no box may open, so no reply is queued.
  TScriptedDriver s;
  IncluiBoletosPlugBoleto(*titulos, *observacao, &log);
  EXPECT_TRUE(s.Done()) << s.Pending();
  // The refused title gets neither an id nor a route. Titles 7001 and 7003 show different routes,
  // because each takes the one of its own account.
  EXPECT_EQ(Registro(), "7001:ID-1:PM;7002:-:-;7003:ID-3:SM");
  // Refusals stand above successes whatever the order of sending: title 1 was sent first, yet its
  // line comes after those of title 2.
  EXPECT_EQ(Linhas(log), "R Boleto com título nosso número 2 não foi incluído. \n"
                         "R Número do Banco, Conta e/ou Dígito Verificador Inválidos. \n"
                         "G Boleto com título nosso número 1 foi incluído.\n"
                         "G Boleto com título nosso número 3 foi incluído.\n");
  const std::vector<Pedido> pedidos = servidor.Pedidos();
  ASSERT_EQ(pedidos.size(), 3u);
  const Pedido& p = pedidos[0];
  EXPECT_EQ(p.metodo, "POST");
  EXPECT_EQ(p.caminho, "/api/v1/boletos/lote");
  EXPECT_EQ(p.Cabecalho("cnpj-sh"), "11222333000181");
  EXPECT_EQ(p.Cabecalho("token-sh"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(p.Cabecalho("cnpj-cedente"), "12345678000195");
  EXPECT_EQ(p.Cabecalho("Content-Type"), "application/json; charset=utf-8");
  const Json corpo = Json::parse(p.corpo);
  ASSERT_TRUE(corpo.is_array());
  // The address is that of a batch, but each title travels in an array of its own, so a refusal
  // concerns one title only.
  ASSERT_EQ(corpo.size(), 1u);
  const Json& t = corpo[0];
  std::size_t k = 0;
  // Walks the sent members and the map side by side, so order counts as well as names. It stops at
  // the end of the map; the 58 below makes sure that it did not stop early.
  for (auto it = t.begin(); it != t.end() && k < MapeamentoTituloPlugBoleto().size(); ++it, ++k)
    EXPECT_EQ(it.key(), MapeamentoTituloPlugBoleto()[k].NomeColunaAPI);
  EXPECT_EQ(k, 58u);
  EXPECT_EQ(t["CedenteContaNumero"], "45123");
  EXPECT_EQ(t["SacadoNome"], "JOAO DA SILVA");
  // Amounts are sent as text with a thousands dot and a decimal comma, not as JSON numbers.
  EXPECT_EQ(t["TituloValor"], "1.250,00");
  EXPECT_EQ(t["TituloNossoNumero"], "1");
  // the instruction lines: each sentence, accents folded, the text after the last "." as well
  EXPECT_EQ(t["TituloMensagem01"], "Nao receber apos o vencimento.");
  // The placeholder has been replaced by the amount, and the sentence still ends at its own full
  // stop.
  EXPECT_EQ(t["TituloMensagem02"], "Multa de R$ 25,00.");
  EXPECT_EQ(t["TituloMensagem03"], "Ligue para nos");
  EXPECT_FALSE(t.contains("TituloMensagem04"));
}

// The instruction lines of the account's observation: sentences, a sentence over 70 characters, a text
// without ".", the protest placeholder; a title of an account without a route gets none.
TEST_F(PlugBoleto, LinhasDaObservacaoERota) {
  // Ninety characters with the full stop. The line is cut at 70, and the other 20 are dropped, not
  // carried over to the next line.
  const std::string noventa = std::string(89, 'x') + ".";
  // The expected lines have their accents folded. With 0 days the protest placeholder vanishes and
  // leaves no empty line; with 5 it becomes a sentence. A text of blanks gives no line at all.
  struct Caso {
    std::string observacao;
    int diasProtesto;
    std::vector<std::string> linhas;
  } casos[] = {
      {"Primeira frase. Segunda é aqui. terceira sem ponto", 0,
       {"Primeira frase.", "Segunda e aqui.", "terceira sem ponto"}},
      {noventa + " fim.", 0, {std::string(70, 'x'), "fim."}},
      {"Sem ponto nenhum", 0, {"Sem ponto nenhum"}},
      {"Aviso.<dias protesto>", 0, {"Aviso."}},
      {"Aviso. <dias protesto>.", 5, {"Aviso.", "Sujeito a Protesto apos 5 dias do Vencimento."}},
      {"   ", 0, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.observacao);
    // The text goes straight into the statement, so a case must not contain a single quote.
    Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET OBSERVACAO_BOLETO = '" + c.observacao +
         "' WHERE SEQUENCIAL_CONTA_CORRENTE = 1");
    // Updates every row, so the days apply whichever one the title uses.
    Exec("UPDATE TALVO_FIN.CARTEIRA SET DIAS_PROTESTO = " + std::to_string(c.diasProtesto));
    Abre({7001});
    // Builds the list without sending it, so the cases need no server.
    const Json lista = MontaJsonBoletosPlugBoleto(titulos.get(), MapeamentoTituloPlugBoleto(), *observacao);
    ASSERT_EQ(lista.size(), 1u);
    std::vector<std::string> linhas;
    for (int n = 1; n <= 8; ++n)
      if (lista[0].contains("TituloMensagem0" + std::to_string(n)))
        linhas.push_back(lista[0]["TituloMensagem0" + std::to_string(n)]);
    EXPECT_EQ(linhas, c.linhas);
  }
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return Resposta{200, sucesso("SEM-ROTA")}; };
  platform::os::SetSettingForTest("PlugBoletoUrl", servidor.Url());
  // Without a route the title is still registered: its id is stored and the route stays null.
  Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET TIPO_REMESSA = NULL WHERE SEQUENCIAL_CONTA_CORRENTE = 1");
  Abre({7001});
  IncluiBoletosPlugBoleto(*titulos, *observacao, nullptr);
  EXPECT_EQ(Registro(), "7001:SEM-ROTA:-;7002:-:-;7003:-:-");
}

// The reader of a refusal inside a 200, a registered title passed over, an unknown status, and the faults.
TEST_F(PlugBoleto, RespostasEFalhas) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) {
    return Resposta{200, R"({"_dados":{"_sucesso":[],"_falha":[{"_erro":{"erros":{"CedenteContaNumero":"inválido"}}}]}})"};
  };
  platform::os::SetSettingForTest("PlugBoletoUrl", servidor.Url());
  // An id already present marks a title as registered. It is reported in green but not sent, which
  // leaves one request for two titles.
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'JA' WHERE SEQUENCIAL_TITULO_RECEBER = 7002");
  Abre({7001, 7002});
  TRichEdit log;
  IncluiBoletosPlugBoleto(*titulos, *observacao, &log);
  // The line shows the service's error object without its braces and does not name the title.
  EXPECT_EQ(Linhas(log), "R Ocorreu um erro:\"CedenteContaNumero\":\"inválido\"\n"
                         "G Boleto com título nosso número 2 já estava incluído.\n");
  EXPECT_EQ(servidor.Pedidos().size(), 1u) << "the registered title not sent again";
  EXPECT_EQ(Registro(), "7001:-:-;7002:JA:-;7003:-:-");
  // another status: a red line naming it
  ServidorFalso quinhentos(ServidorFalso::Modo::Erro500);
  platform::os::SetSettingForTest("PlugBoletoUrl", quinhentos.Url());
  Abre({7001});
  TRichEdit log2;
  IncluiBoletosPlugBoleto(*titulos, *observacao, &log2);
  EXPECT_EQ(Linhas(log2), "R Boleto com título nosso número 1 não foi incluído: o PlugBoleto respondeu com o status 500.\n");
  // without a log: the boxes
  TScriptedDriver s;
  // The same sentence that was a red log line becomes a box when there is no log.
  s.Reply(mrOk, "Boleto com título nosso número 1 não foi incluído: o PlugBoleto respondeu com o status 500.");
  IncluiBoletosPlugBoleto(*titulos, *observacao, nullptr);
  EXPECT_TRUE(s.Done()) << s.Pending();
  // Faults of the connection or of the protocol are not turned into a log line or a box. They
  // reach the caller as exceptions.
  for (ServidorFalso::Modo modo : {ServidorFalso::Modo::Recusa, ServidorFalso::Modo::Lixo}) {
    ServidorFalso falho(modo);
    platform::os::SetSettingForTest("PlugBoletoUrl", falho.Url());
    EXPECT_THROW(IncluiBoletosPlugBoleto(*titulos, *observacao, nullptr), platform::http::EIdException);
  }
  ServidorFalso lixo;
  // This reply is proper HTTP with status 200 and fails only when its body is read as JSON, so the
  // test expects the general exception and not the one for http.
  lixo.Responde = [](const Pedido&) { return Resposta{200, "<html>não é JSON</html>"}; };
  platform::os::SetSettingForTest("PlugBoletoUrl", lixo.Url());
  EXPECT_THROW(IncluiBoletosPlugBoleto(*titulos, *observacao, nullptr), platform::Exception);
  // None of the faults above wrote anything: title 7001 is still free to be sent again.
  EXPECT_EQ(Registro(), "7001:-:-;7002:JA:-;7003:-:-");
}

// The secret token never goes over plain http unless the deployment allows it; over TLS it does.
TEST_F(PlugBoleto, TokenSoComTLS) {
  ServidorFalso plano;
  platform::os::SetSettingForTest("PlugBoletoUrl", plano.Url());
  // Removes what the fixture allowed. It stays removed for the second half, so the success there
  // is owed to TLS alone.
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::nullopt);
  Abre({7001});
  EXPECT_THROW(IncluiBoletosPlugBoleto(*titulos, *observacao, nullptr), platform::http::ECredenciaisSemTLS);
  // The refusal must come before anything is sent. An error raised after the request would already
  // have shown the token.
  EXPECT_TRUE(plano.Pedidos().empty());
  ServidorFalso seguro(ServidorFalso::Modo::Normal, true);
  seguro.Responde = [](const Pedido&) { return Resposta{200, sucesso("TLS")}; };
  platform::os::SetSettingForTest("PlugBoletoUrl", seguro.Url());
  // The certificate of the fake server is accepted only through this authority file.
  platform::os::SetSettingForTest("CertificadosCA", platform::http::teste::DadosTeste() + "/ca.pem");
  IncluiBoletosPlugBoleto(*titulos, *observacao, nullptr);
  EXPECT_EQ(Registro(), "7001:TLS:PM;7002:-:-;7003:-:-");
}

// ---- the print batch and its PDFs ----------------------------------------------------------------

/// A service whose titles have the given situations; each print request gets a protocol, and each
/// download the PDF after `naoPdf` replies that are none.
struct ServicoImpressao {
  // Situation by integration id. An id that is missing here is left out of the reply, as if the
  // service did not know it.
  std::map<std::string, std::string> situacoes;
  // Goes down by one with each download, so 1 means that the first try gets "processando" and the
  // second the PDF.
  int naoPdf = 0;
  bool falha = false;
  std::string pdf = "%PDF-1.4 boleto";
  ServidorFalso servidor;
  // Takes the requested waits in milliseconds instead of sleeping, so tests can check them and
  // still run fast.
  std::vector<int> esperas;
  // The two handlers keep a pointer to this object, so it must not be copied or moved. They read
  // the fields when a request comes, which lets a test change a field between two calls.
  ServicoImpressao() {
    servidor.Responde = [this](const Pedido& p) {
      if (p.metodo == "GET" && p.caminho == "/api/v1/boletos") {
        // The parameter comes in two spellings, and the fake accepts both.
        const bool minuscula = p.parametros.count("idIntegracao") > 0;
        const std::string ids = minuscula ? p.parametros.at("idIntegracao") : p.parametros.at("IdIntegracao");
        Json d = Json::array();
        std::size_t de = 0;
        // Splits the ids at the commas: for "I7001,I7002" the first comma is at 5, which gives
        // "I7001", and the search goes on at 6. With no further comma the rest is the last id and
        // the loop ends.
        while (de <= ids.size()) {
          const std::size_t v = ids.find(',', de);
          const std::string id = ids.substr(de, v == std::string::npos ? std::string::npos : v - de);
          // Asks with count first because the [] used below would add an unknown id to the map.
          if (situacoes.count(id))
            d.push_back({{"idintegracao", id}, {"situacao", situacoes[id]}, {"motivo", "Conta inválida"}});
          if (v == std::string::npos) break;
          de = v + 1;
        }
        return Resposta{200, Json{{"_dados", d}}.dump()};
      }
      if (p.metodo == "POST" && p.caminho == "/api/v1/boletos/impressao/lote")
        return Resposta{200, falha ? R"({"_status":"FALHA"})" : R"({"_dados":{"protocolo":"P77"}})"};
      if (p.caminho == "/api/v1/boletos/impressao/lote/P77") {
        if (naoPdf > 0) {
          --naoPdf;
          return Resposta{200, "processando"};
        }
        return Resposta{200, pdf};
      }
      return Resposta{404, "?"};
    };
    platform::os::SetSettingForTest("PlugBoletoUrl", servidor.Url());
    platform::os::SetSettingForTest("PlugBoletoUrlImpressao", servidor.Url());
    anterior = InstalaEsperaPlugBoleto([this](int ms) { esperas.push_back(ms); });
  }
  // Puts the former wait back, because the installed one points into this object.
  ~ServicoImpressao() { InstalaEsperaPlugBoleto(anterior); }
  // Of the requests that the fake answers, only the batch request is a POST, so this leaves out
  // situation queries and downloads.
  std::vector<Pedido> Posts() const {
    std::vector<Pedido> r;
    for (const Pedido& p : servidor.Pedidos())
      if (p.metodo == "POST") r.push_back(p);
    return r;
  }
  TEsperaPlugBoleto anterior;
};

class PdfPlugBoleto : public PlugBoleto {
 protected:
  void SetUp() override {
    PlugBoleto::SetUp();
    // Gives ids I7001 and I7002. Title 7003 keeps none, so the query also holds a row that cannot
    // be printed.
    Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'I' || SEQUENCIAL_TITULO_RECEBER "
         "WHERE SEQUENCIAL_TITULO_RECEBER IN (7001, 7002)");
    // With this 1 on the account, the tests expect a TipoImpressao of 0 in the posted body.
    Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET TIPO_IMPRESSAO_PLUGBOLETO = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 1");
    solicita = core::NovaQuery();
    solicita->SQL.SetText("SELECT SEQUENCIAL_TITULO_RECEBER, VALOR, ID_INTEGRACAO_PLUGBOLETO FROM TALVO_FIN.TITULO_RECEBER "
                          "WHERE SEQUENCIAL_TITULO_RECEBER IN (7001, 7002, 7003) ORDER BY 1");
    // Opened once here. The tests do not reopen it after changing ids in the table.
    solicita->Open();
  }
  // The stored content is the last part of each text, so a wrong file shows as well as a wrong
  // name or origin. No rows give an empty text.
  std::string Guardados() {
    return Coluna("SELECT SEQUENCIAL_TITULO_RECEBER || ':' || NOME_ARQUIVO || ':' || NVL(ORIGEM, '-') || ':' || "
                  "NVL(JUSTIFICATIVA, '-') || ':' || BOLETO_IMPRESSO FROM TALVO_FIN.TITULO_RECEBER_BOLETO "
                  "ORDER BY SEQUENCIAL_TITULO_RECEBER, ID_TITULO_RECEBER_BOLETO");
  }
  std::unique_ptr<platform::db::TQuery> solicita;
};

TEST_F(PdfPlugBoleto, CadaTituloPeloModo) {
  ServicoImpressao s;
  // The second situation is in lower case to show that case does not matter.
  s.situacoes = {{"I7001", "EMITIDO"}, {"I7002", "emitido"}};
  s.naoPdf = 1;  // the first download is not ready yet: asked again
  const std::string hoje = platform::FormatDateTime("dd-mm-yyyy", platform::Date());
  Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
       "NOME_ARQUIVO, BOLETO_IMPRESSO) VALUES (900, 7001, 'velho.pdf', 'X')");
  // The two words choose the mode. This one stores with origin "A" and leaves 7001 alone because
  // it already has a file; the empty justification is stored as null and shows as "-".
  GeraPdfBoletosPlugBoleto(*solicita, "GESTAO_VENDAS", "E-DOC", "");
  EXPECT_EQ(Guardados(), "7001:velho.pdf:-:-:X;7002:pb_" + hoje + "_I7002.pdf:A:-:%PDF-1.4 boleto")
      << "E-DOC stores only for a receivable without one";
  // One wait for each download: 7001 needs two, as its first is not ready, and 7002 needs one,
  // which makes three.
  EXPECT_EQ(s.esperas, (std::vector<int>{5000, 5000, 5000}));
  const std::vector<Pedido> posts = s.Posts();
  // A PDF is requested for 7001 too, although it is not stored. Each title has a request of its
  // own.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].corpo, R"({"TipoImpressao":0,"Boletos":["I7001"]})");
  // This mode stores with origin "M" even where a file exists. Two rows from before and two new
  // ones make the total of four, to which the unknown mode below adds nothing.
  GeraPdfBoletosPlugBoleto(*solicita, "FINANCEIRO", "TITULOS_RECEBER", "segunda via");
  GeraPdfBoletosPlugBoleto(*solicita, "OUTRA", "NENHUM", "x");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_RECEBER_BOLETO WHERE ORIGEM = 'M' "
                  "AND JUSTIFICATIVA = 'segunda via'").AsInteger(),
            2);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_RECEBER_BOLETO").AsInteger(), 4) << "another mode stores none";
}

TEST_F(PdfPlugBoleto, FalhaEPdfQueNaoVem) {
  ServicoImpressao s;
  s.situacoes = {{"I7001", "EMITIDO"}, {"I7002", "EMITIDO"}};
  s.falha = true;
  {
    TScriptedDriver d;
    // The general warning comes first, then the reason that the service gave for the title. The
    // order of the replies must match.
    d.Reply(mrOk, "Atenção! Boleto em situação de Falha, por favor, verifique os dados do título.");
    d.Reply(mrOk, "Conta inválida");
    EXPECT_THROW(GeraPdfBoletosPlugBoleto(*solicita, "FINANCEIRO", "TITULOS_RECEBER", ""), platform::EAbort);
    EXPECT_TRUE(d.Done()) << d.Pending();
  }
  EXPECT_EQ(s.Posts().size(), 1u) << "the rows after the failure untouched";
  s.falha = false;
  // More unready replies than the call will wait for, so it gives up with an exception before
  // anything is stored.
  s.naoPdf = 100;
  EXPECT_THROW(GeraPdfBoletosPlugBoleto(*solicita, "FINANCEIRO", "TITULOS_RECEBER", ""), platform::EConvertError);
  EXPECT_EQ(Guardados(), "") << "what is no PDF is stored nowhere";
}

TEST_F(PdfPlugBoleto, UmPdfDosImprimiveis) {
  // Records the print and open commands in place of running them.
  platform::os::FakeShell shell;
  ServicoImpressao s;
  s.situacoes = {{"I7001", "EMITIDO"}, {"I7002", "Salvo"}};
  TRichEdit log;
  ImprimeBoletosPlugBoleto(*solicita, "Print", &log, "");
  const std::string arquivo = platform::os::JoinPath(platform::os::PrivateTempDir(), "BRIVANTAPlugBoleto.pdf");
  // The batch becomes one file with a fixed name, so the shell is called once and not once for
  // each title.
  EXPECT_EQ(shell.chamadas, (std::vector<std::string>{"print " + arquivo}));
  const std::vector<Pedido> posts = s.Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].corpo, R"({"TipoImpressao":0,"Boletos":["I7001"]})") << "salvo left out, in any case";
  // The batch waits 6000 before its download, while the calls for single PDFs wait 5000.
  EXPECT_EQ(s.esperas, (std::vector<int>{6000}));
  // a folder of its own, and nothing printable: nothing posted, the red line
  const std::string pasta = platform::os::PrivateTempDir() + "/";
  // Neither situation can be printed, so no batch is requested and the number of posts stays at
  // one.
  s.situacoes = {{"I7001", "REJEITADO"}, {"I7002", "FALHA"}};
  ImprimeBoletosPlugBoleto(*solicita, "Open", &log, pasta);
  EXPECT_EQ(s.Posts().size(), 1u);
  EXPECT_EQ(log.Lines()[log.Lines().Count() - 1], "Não foi possível solicitar os Boletos");
  EXPECT_EQ(log.LineAttributes(int(log.Lines().Count()) - 1).Color, clRed);
  // no situation at all (an empty _dados): the same
  s.situacoes.clear();
  // A new log, so that the single line expected below cannot come from the earlier calls.
  TRichEdit vazio;
  ImprimeBoletosPlugBoleto(*solicita, "Print", &vazio, "");
  EXPECT_EQ(s.Posts().size(), 1u);
  ASSERT_EQ(vazio.Lines().Count(), 1u);
  EXPECT_EQ(vazio.Lines()[0], "Não foi possível solicitar os Boletos");
  // another status: named in red (a warning without log), the print ended
  {
    ServidorFalso quinhentos(ServidorFalso::Modo::Erro500);
    // Only the address of the situation query changes, so the print already ends at that first
    // step.
    platform::os::SetSettingForTest("PlugBoletoUrl", quinhentos.Url());
    const std::string texto = "Os boletos I7001,I7002 não foram impressos: o PlugBoleto respondeu com o status 500.";
    TRichEdit log500;
    EXPECT_THROW(ImprimeBoletosPlugBoleto(*solicita, "Print", &log500, ""), platform::EAbort);
    ASSERT_EQ(log500.Lines().Count(), 1u);
    EXPECT_EQ(log500.Lines()[0], texto);
    EXPECT_EQ(log500.LineAttributes(0).Color, clRed);
    TScriptedDriver d;
    // Without a log the same text is shown as a box, and the call aborts in both cases.
    d.Reply(mrOk, texto);
    EXPECT_THROW(ImprimeBoletosPlugBoleto(*solicita, "Print", nullptr, ""), platform::EAbort);
    EXPECT_TRUE(d.Done()) << d.Pending();
  }
  // a refused connection, a reply that is no HTTP and a service that never answers reach the caller
  platform::os::SetSettingForTest("TempoLimiteHttp", "1");
  for (ServidorFalso::Modo modo : {ServidorFalso::Modo::Recusa, ServidorFalso::Modo::Lixo, ServidorFalso::Modo::Demora}) {
    ServidorFalso falho(modo);
    platform::os::SetSettingForTest("PlugBoletoUrl", falho.Url());
    EXPECT_THROW(ImprimeBoletosPlugBoleto(*solicita, "Print", &log, ""), platform::http::EIdException);
    EXPECT_THROW(GeraPdfBoletosPlugBoleto(*solicita, "FINANCEIRO", "TITULOS_RECEBER", ""),
                 platform::http::EIdException);
  }
  platform::os::SetSettingForTest("TempoLimiteHttp", std::nullopt);
  // The file of the first call is the only one that reached the shell. The refused and failed
  // calls after it printed nothing.
  EXPECT_EQ(shell.chamadas.size(), 1u) << "only the first batch printed";
  EXPECT_EQ(Guardados(), "");
  std::remove(arquivo.c_str());
}

// A stored PDF is the service's file as it came: read back, it shows the boleto's text.
TEST_F(PdfPlugBoleto, PdfGuardadoLidoDeVolta) {
  ServicoImpressao s;
  s.situacoes = {{"I7002", "EMITIDO"}};
  s.pdf = platform::print::teste::PdfDeTexto("Boleto PlugBoleto I7002 R$ 1.250,00");
  GeraPdfBoletosPlugBoleto(*solicita, "FINANCEIRO", "TITULOS_RECEBER", "");
  const std::string guardado =
      Valor("SELECT BOLETO_IMPRESSO FROM TALVO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 7002")
          .AsString();
  EXPECT_EQ(guardado, s.pdf);
  // The text reader takes a file, so the stored bytes are written out first, in binary mode to
  // keep them as they are. The inner block closes the stream before the file is read.
  const std::string arquivo = platform::os::JoinPath(platform::os::PrivateTempDir(), "lido.pdf");
  {
    std::ofstream f(arquivo, std::ios::binary);
    f << guardado;
  }
  EXPECT_NE(platform::print::teste::PdfText(arquivo).find("Boleto PlugBoleto I7002 R$ 1.250,00"), std::string::npos);
  std::remove(arquivo.c_str());
}

// A failed write: the integration id's ends the registration there; a PDF's is told and the next goes on.
TEST_F(PdfPlugBoleto, GravacoesQueFalham) {
  {
    ServidorFalso servidor;
    servidor.Responde = [](const Pedido&) { return Resposta{200, sucesso("NOVO")}; };
    platform::os::SetSettingForTest("PlugBoletoUrl", servidor.Url());
    // Takes away the ids set by the fixture, since titles that have one would be passed over and
    // no write would happen.
    Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL");
    Abre({7001, 7002});
    // Armed after the preparation, so the first write to fail is the one that stores the id of
    // title 7001.
    platform::db::FailNthWrite(1);
    EXPECT_THROW(IncluiBoletosPlugBoleto(*titulos, *observacao, nullptr), platform::Exception);
    platform::db::FailNthWrite(0);
    EXPECT_EQ(Registro(), "7001:-:-;7002:-:-;7003:-:-");
    // The second half needs printable titles again, so the ids come back. The service created
    // below then replaces the address of the first server.
    Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'I' || SEQUENCIAL_TITULO_RECEBER "
         "WHERE SEQUENCIAL_TITULO_RECEBER IN (7001, 7002)");
  }
  ServicoImpressao s;
  s.situacoes = {{"I7001", "EMITIDO"}, {"I7002", "EMITIDO"}};
  TScriptedDriver d;
  d.Reply(mrOk, "Simulated write failure");
  // The first write is now the PDF of 7001. Its error text is shown in a box and the loop goes on,
  // so 7002 is the only row stored.
  platform::db::FailNthWrite(1);
  GeraPdfBoletosPlugBoleto(*solicita, "FINANCEIRO", "TITULOS_RECEBER", "");
  platform::db::FailNthWrite(0);
  EXPECT_TRUE(d.Done()) << d.Pending();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_RECEBER_BOLETO").AsInteger(), 1);
  EXPECT_EQ(Valor("SELECT SEQUENCIAL_TITULO_RECEBER FROM TALVO_FIN.TITULO_RECEBER_BOLETO").AsInteger(), 7002);
}

// A 400: the two log lines and the warning; without a log the service's body first. A 404 of the batch's
// request: its warning, the print ends silently. A service that never answers: the time-out ends the call.
TEST_F(PdfPlugBoleto, Recusas400E404ETempoLimite) {
  ServidorFalso servidor;
  servidor.Responde = [](const Pedido&) { return Resposta{400, R"({"erro":"CedenteContaNumero"})"}; };
  platform::os::SetSettingForTest("PlugBoletoUrl", servidor.Url());
  platform::os::SetSettingForTest("PlugBoletoUrlImpressao", servidor.Url());
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL");
  Abre({7001});
  // The text begins with a space, which is part of the message.
  const std::string aviso = " Boleto 1 não Gerado, Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou "
                            "Cedente Convenio Número. Campos Obrigatórios.";
  {
    TRichEdit log;
    TScriptedDriver d;
    d.Reply(mrOk, aviso);
    IncluiBoletosPlugBoleto(*titulos, *observacao, &log);
    EXPECT_TRUE(d.Done()) << d.Pending();
    EXPECT_EQ(Linhas(log), "R Boleto com o título nosso número 1 não foi incluído. \n"
                           "R Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente Convenio "
                           "Número. Campos Obrigatórios. \n");
  }
  {
    TScriptedDriver d;
    // Without a log the raw reply of the service comes before the warning. With a log, as above,
    // only the warning is shown.
    d.Reply(mrOk, R"({"erro":"CedenteContaNumero"})");
    d.Reply(mrOk, aviso);
    IncluiBoletosPlugBoleto(*titulos, *observacao, nullptr);
    EXPECT_TRUE(d.Done()) << d.Pending();
  }
  // Replaces the answer of the same server, so the print calls below get a 404.
  servidor.Responde = [](const Pedido&) { return Resposta{404, "?"}; };
  {
    platform::os::FakeShell shell;
    TScriptedDriver d;
    d.Reply(mrOk, "Ocorreu algum Erro ao Solicitar o Processo de Geração de Boletos. ");
    EXPECT_THROW(ImprimeBoletosPlugBoleto(*solicita, "Print", nullptr, ""), platform::EAbort);
    EXPECT_TRUE(d.Done()) << d.Pending();
    EXPECT_TRUE(shell.chamadas.empty());
  }
  ServidorFalso lento(ServidorFalso::Modo::Demora);
  platform::os::SetSettingForTest("PlugBoletoUrl", lento.Url());
  // Set just before the call, so that the wait for the silent server ends by its time limit.
  platform::os::SetSettingForTest("TempoLimiteHttp", "1");
  EXPECT_THROW(IncluiBoletosPlugBoleto(*titulos, *observacao, nullptr), platform::http::EIdException);
  platform::os::SetSettingForTest("TempoLimiteHttp", std::nullopt);
}

// Needs no fixture because these functions only work on text.
TEST(PlugBoletoTextos, PlaceholdersSemBanco) {
  // Zero days remove the placeholder and add no space in its place.
  EXPECT_EQ(SubstituiDiasProtesto("A<dias protesto>B", 0), "AB");
  // The accent of "após" is still here. It is folded only when the lines are put into the JSON.
  EXPECT_EQ(SubstituiDiasProtesto("<dias protesto>", 5), "Sujeito a Protesto após 5 dias do Vencimento");
  // The space at the start belongs to the inserted text. With a value of 0 the placeholder is
  // replaced by nothing, so that space is not added either.
  EXPECT_EQ(SubstituiValorAbatimento("<valor abatimento>", 1234.5),
            " Conceder Abatimento de R$1.234,50 sobre o Valor do Título");
  EXPECT_EQ(SubstituiValorAbatimento("x<valor abatimento>", 0), "x");
  // The fine has no thousands dot, unlike the abatement above, which writes the same number as
  // 1.234,50.
  EXPECT_EQ(SubstituiValorMulta("<valor_multa>", 1234.5), "1234,50");
}

}  // namespace
}  // namespace banking::teste
