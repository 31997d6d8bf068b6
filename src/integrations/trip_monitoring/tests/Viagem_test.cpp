// Viagem_test.cpp - the trip built from a manifest (stops, invoices, items,
// sums, scope), the SOAP message of a trip and the readable copies.
#include "integrations/trip_monitoring/U_IntegracaoMonitoramento.h"

#include "documents/tests/Xmllint.h"
#include "integrations/trip_monitoring/tests/MonitoramentoSuite.h"
#include "platform/soap/Soap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace integrations {
namespace {

using namespace integrations::ravex;

// Adds nothing to the suite: these tests read its database rows. The message and copy tests
// further down build their trip in memory and need no fixture.
class Viagens : public teste::MonitoramentoSuite {};

// Compares decimals as text, so the digits carried count: "10.0" and "10" differ. A missing value
// becomes "<nil>", which no number can be confused with.
std::string dec(const TXSDecimal& d) { return d.DecimalString.value_or("<nil>"); }
std::string data(const TXSDateTime& d) { return d.AsUTCDateTime ? DataHoraMensagem(*d.AsUTCDateTime) : "<nil>"; }

TEST_F(Viagens, ManifestoComumParadasNotasItens) {
  Viagem v;
  ASSERT_TRUE(CarregarViagemRomaneio(v, 10));
  EXPECT_EQ(v.Identificador, "10");
  EXPECT_EQ(v.CNPJUnidade, "12.345.678/0001-90");
  EXPECT_EQ(v.IdTransportadora, 5);
  EXPECT_EQ(v.CodigoOrigem, "5103403");
  // One space, not an empty text: the field is assigned and so gets written, with the space as its
  // content.
  EXPECT_EQ(v.Origem, " ");
  EXPECT_EQ(v.Produto, " ");
  EXPECT_EQ(v.CodigoDestino, "3");
  EXPECT_EQ(v.Destino, "Norte & Nordeste");
  EXPECT_EQ(v.TemperaturaMinima, -18);
  EXPECT_EQ(v.TemperaturaMaxima, -12);
  EXPECT_EQ(v.Motorista, "José Motorista");
  EXPECT_EQ(v.FoneMotorista, "65 99999-0000");
  EXPECT_EQ(v.Placa, "ABC1D23");
  EXPECT_EQ(v.Tipo, "CONGELADO");
  // The manifest's weight does not come from adding up the stops, which would give 10.0 + 150.75 =
  // 160.75.
  EXPECT_EQ(dec(v.Peso), "15000.5");
  EXPECT_EQ(dec(v.Cubagem), "0");
  EXPECT_FALSE(v.NumeroOrdemCarregamento);
  // three invoices: 10.04 + 10.04 + 5.5, with the decimals they carry
  EXPECT_EQ(dec(v.Valor), "25.58");
  EXPECT_EQ(data(v.EstimativaInicio), "2026-12-11T09:30:00.000Z");
  EXPECT_EQ(data(v.EstimativaFim), "2026-12-11T09:30:00.000Z");

  ASSERT_TRUE(v.Entregas);
  // An ASSERT, because the indexing below would read past the end if a stop were missing.
  ASSERT_EQ(v.Entregas->size(), 2u);
  // the customer stop first (loading order 1), its invoice kept without a representative
  const Entrega& c = (*v.Entregas)[0];
  EXPECT_EQ(c.Sequencia, 1);
  EXPECT_EQ(c.Codigo, "11.111.111/0001-11");
  EXPECT_EQ(c.Endereco, "Rua B 7");
  EXPECT_EQ(c.Cidade, "Várzea Grande");
  EXPECT_EQ(dec(c.Latitude), "0");
  EXPECT_EQ(dec(c.Valor), "5.5");
  EXPECT_EQ(dec(c.Peso), "10.0");
  EXPECT_FALSE(c.TipoCliente);
  ASSERT_EQ(c.NotasFiscais->size(), 1u);
  const NotaFiscal& semRep = (*c.NotasFiscais)[0];
  EXPECT_EQ(semRep.Numero, "7003");
  EXPECT_EQ(semRep.Serie, 2);
  // Assigned but empty, so the message carries an empty element. TipoCliente above has no value at
  // all and is left out of the message.
  EXPECT_EQ(semRep.CodigoVendedor, "");
  EXPECT_EQ(semRep.NomeVendedor, "");
  // The list is assigned with no entries, which still opens and closes an Itens element. A list
  // never assigned would not be opened.
  EXPECT_TRUE(semRep.Itens && semRep.Itens->empty());

  // the place stop: two invoices of 10.04 give 20.08, not 20.1
  const Entrega& p = (*v.Entregas)[1];
  EXPECT_EQ(p.Sequencia, 2);
  EXPECT_EQ(p.Codigo, "L50");
  EXPECT_EQ(p.Referencia, "Rede Mercados");
  EXPECT_EQ(p.Endereco, "Rua do Depósito 10");
  EXPECT_EQ(p.Bairro, "Distrito");
  EXPECT_EQ(dec(p.Latitude), "-15.55");
  EXPECT_EQ(dec(p.Valor), "20.08");
  EXPECT_EQ(dec(p.Peso), "150.75");
  ASSERT_EQ(p.NotasFiscais->size(), 2u);
  const NotaFiscal& n = (*p.NotasFiscais)[0];
  EXPECT_EQ(n.Numero, "7001");
  EXPECT_EQ(n.TipoOperacao, "E");
  EXPECT_EQ(n.Observacoes, "Frágil Entregar cedo");
  EXPECT_EQ(n.CodigoVendedor, "7");
  EXPECT_EQ(n.NomeVendedor, "Vendedor Um");
  EXPECT_EQ(n.EmailVendedor, "vendedor@frigo.com.br");
  EXPECT_EQ(n.CodigoGerente, " ");
  EXPECT_FALSE(n.IdVendedor);
  EXPECT_EQ(n.DivisaoEmpresarial, 1);
  EXPECT_EQ(dec(n.PesoLiquido), "95");
  EXPECT_EQ(data(n.EstimativaInicio), "2026-12-10T08:00:00.000Z");  // latest of the stop's own invoices
  ASSERT_EQ(n.Itens->size(), 2u);
  const Item& i1 = (*n.Itens)[0];
  EXPECT_EQ(i1.Sequencia, 1);
  EXPECT_EQ(i1.Codigo, "1");
  EXPECT_EQ(i1.Unidade, "Quilograma");
  EXPECT_EQ(dec(i1.ValorUnitario), "5.02");
  EXPECT_EQ(dec(i1.PesoTotalLiquido), "20");
  EXPECT_EQ(dec(i1.PesoTotalBruto), "22.5");  // two lot allocations: the line counts once
  EXPECT_EQ(data(i1.FabricadoEm), "2026-11-30T00:00:00.000Z");
  EXPECT_EQ(data(i1.ValidoAte), "2027-01-01T00:00:00.000Z");
  EXPECT_EQ(i1.Lote, " ");
  const Item& i2 = (*n.Itens)[1];
  EXPECT_EQ(i2.Sequencia, 2);
  EXPECT_EQ(i2.Unidade, "Caixa");             // the product's unit
  EXPECT_EQ(dec(i2.PesoTotalBruto), "5.5");    // lot tare 1.5 plus the allocation's 4
  // Day zero of TDateTime. An item without an expiry date sends this zero as a real value, not as
  // xsi:nil.
  EXPECT_EQ(data(i2.ValidoAte), "1899-12-30T00:00:00.000Z");
  EXPECT_EQ(i2.DiasValidade, 0);
}

struct CasoEscopo {
  const char* nome;
  double romaneio;
  bool encontrado;
  std::vector<std::string> notas;
  // "<nil>" when the manifest is not found, since the trip keeps its initial state; "0.0" when it
  // exists but has no invoices to add up.
  const char* valor;
};

TEST_F(Viagens, EscopoDoRomaneio) {
  const CasoEscopo casos[] = {
      {"não encontrado", 99, false, {}, "<nil>"},
      {"sem notas emitidas", 30, true, {}, "0.0"},
      {"mestre com transbordo: só as cargas transbordadas", 20, true, {"7010"}, "1.0"},
      {"carga transbordada, ela mesma comum", 21, true, {"7010"}, "1.0"},
  };
  for (const CasoEscopo& c : casos) {
    SCOPED_TRACE(c.nome);
    Viagem v;
    EXPECT_EQ(CarregarViagemRomaneio(v, c.romaneio), c.encontrado);
    EXPECT_EQ(dec(v.Valor), c.valor);
    if (!c.encontrado) {
      EXPECT_FALSE(v.Identificador);
      EXPECT_FALSE(v.Entregas);
      // An unfound manifest leaves Entregas without a value, and the loop below dereferences it.
      continue;
    }
    std::vector<std::string> notas;
    for (const Entrega& e : *v.Entregas)
      for (const NotaFiscal& n : *e.NotasFiscais) notas.push_back(*n.Numero);
    EXPECT_EQ(notas, c.notas);
    // With no invoice to take a latest date from, the estimate is the zero date and not a missing
    // value.
    if (c.notas.empty()) EXPECT_EQ(data(v.EstimativaInicio), "1899-12-30T00:00:00.000Z");
  }
}

TEST_F(Viagens, SequenciaDoItemTemOitoBits) {
  // Invoice 1 already has two items, so adding 3 to 257 brings it to 257, just past what eight
  // bits can number.
  for (int i = 3; i <= 257; ++i)
    Exec("INSERT INTO TALVO_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO,"
         " QUANTIDADE) VALUES (" + std::to_string(i) + ", 1, 71, 1)");
  Viagem v;
  ASSERT_TRUE(CarregarViagemRomaneio(v, 10));
  const auto& itens = *(*(*v.Entregas)[1].NotasFiscais)[0].Itens;
  ASSERT_EQ(itens.size(), 257u);
  EXPECT_EQ(itens[254].Sequencia, 255);
  // Sequencia is a std::uint8_t, so position 256 wraps to 0 and position 257 to 1. The list keeps
  // its 257 entries; the numbering is what repeats.
  EXPECT_EQ(itens[255].Sequencia, 0);
  EXPECT_EQ(itens[256].Sequencia, 1);
}

// ---- the message and the copies, read back by xmllint ----------------------

std::string grava(const std::string& texto) {
  // The counter separates files within a run and the process id separates test processes sharing
  // the temporary directory. The caller removes the file.
  static int n = 0;
  const std::string nome = ::testing::TempDir() + "viagem_" + std::to_string(::getpid()) + "_" + std::to_string(++n) + ".xml";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // xmllint opens the file.
  std::ofstream(nome) << texto;
  return nome;
}

std::string xpath(const std::string& arquivo, const std::string& expr) {
  std::string r;
  // The expression sits between single quotes for the shell, so it must contain none; the paths
  // below quote names with double quotes. Errors are discarded, and a failed query therefore
  // yields an empty string.
  const std::string cmd = "xmllint --xpath '" + expr + "' " + arquivo + " 2>/dev/null";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r += buf;
    pclose(p);
  }
  // Drops one line break from the tool's output and no spaces, so that a value of a single space
  // survives for comparison.
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

// Steps are matched by local-name() because the elements belong to a namespace, and a bare name in
// XPath 1.0 matches just elements without one.
const char* kViagemX = "/*[local-name()=\"Envelope\"]/*[local-name()=\"Body\"]/*[local-name()=\"ImportarViagem\"]"
                       "/*[local-name()=\"Viagem\"]";

/// The element names under path, in document order.
std::string nomes(const std::string& arquivo, const std::string& path) {
  // An unreadable file gives an empty count, which atoi turns into 0, and the result is an empty
  // list of names. The path must select a single element, since positions are counted under it.
  const int n = std::atoi(xpath(arquivo, "count(" + path + "/*)").c_str());
  std::string r;
  for (int i = 1; i <= n; ++i) r += (i > 1 ? " " : "") + xpath(arquivo, "local-name(" + path + "/*[" + std::to_string(i) + "])");
  return r;
}

Viagem viagemPequena() {
  Viagem v;
  v.Origem = " ";
  v.Valor = {std::string("20.08")};
  v.EstimativaInicio = {46367.5};  // 2026-12-11 12:00
  Entrega e;
  // Beyond eight bits on purpose: a stop's number is a std::int16_t, unlike an item's, and must
  // reach the message as 300.
  e.Sequencia = 300;
  e.Codigo = std::string("");
  NotaFiscal n;
  n.Itens = std::vector<Item>{Item{}};
  e.NotasFiscais = std::vector<NotaFiscal>{n};
  // The first stop has an assigned empty code and one invoice, the second is untouched, so a
  // single trip shows both "assigned but empty" and "never assigned".
  v.Entregas = std::vector<Entrega>{e, Entrega{}};
  return v;
}

TEST(MensagemViagem, CamposEmOrdemOpcionaisNulos) {
  if (!documents::testing::HaveXmllint()) GTEST_SKIP() << "xmllint not installed";
  const Viagem v = viagemPequena();
  std::vector<platform::soap::TSoapElemento> p{{"Login", "frigo"}, {"Senha", "x"}, {"Viagem"}};
  p.back().Registro = true;
  // the message the service gets: written by the SOAP layer from the same walk
  struct Coleta : TVisitanteCampos {
    // The elements still open, innermost last. Leaves and new elements go into the top one, and
    // each Fecha call must match an Abre call.
    std::vector<platform::soap::TSoapElemento*> pilha;
    void folha(const char* n, std::string t, bool nil = false) {
      platform::soap::TSoapElemento e{n, std::move(t)};
      e.Nil = nil;
      pilha.back()->Items.push_back(e);
    }
    void Inteiro(const char* n, std::int64_t v, const char*) override { folha(n, std::to_string(v)); }
    void Logico(const char* n, bool v) override { folha(n, v ? "true" : "false"); }
    // An unassigned text adds no element, while a missing decimal or date below adds one marked
    // nil. Absent lists add none either, because ListaAusente keeps its empty default.
    void Texto(const char* n, const ravex::Texto& v) override { if (v) folha(n, *v); }
    void Decimal(const char* n, const TXSDecimal& v) override { folha(n, v.DecimalString.value_or(""), !v.DecimalString); }
    void DataHora(const char* n, const TXSDateTime& v) override {
      folha(n, v.AsUTCDateTime ? DataHoraMensagem(*v.AsUTCDateTime) : "", !v.AsUTCDateTime);
    }
    void abre(const char* n) {
      platform::soap::TSoapElemento e{n};
      e.Registro = true;
      pilha.back()->Items.push_back(e);
      // Points into the parent's vector, which could move if it grew. That cannot happen while the
      // child is open, since additions go to the top of the stack and the parent is on top again
      // after the child is popped.
      pilha.push_back(&pilha.back()->Items.back());
    }
    void AbreLista(const char* n) override { abre(n); }
    void FechaLista() override { pilha.pop_back(); }
    void AbreRegistro(const char* n) override { abre(n); }
    void FechaRegistro() override { pilha.pop_back(); }
  } coleta;
  // The walk emits the fields of the trip but not an element for the trip itself, so the Viagem
  // element has to be open beforehand.
  coleta.pilha.push_back(&p.back());
  PercorreCampos(v, coleta);
  const std::string arq = grava(platform::soap::SoapEnvelopeLiteral({"http://ravex/sivirafull/Service.asmx", ""},
                                                                    "ImportarViagem", p));
  const std::string V = kViagemX;
  // Twenty of the 32 fields: the twelve texts never assigned are missing, and Origem stays because
  // it holds a space.
  EXPECT_EQ(nomes(arq, V),
            "EstimativaInicio EstimativaFim IdCliente IdEmbarcador IdUnidade IdCooperativa IdTransportadora Origem "
            "TemperaturaMinima TemperaturaMaxima Peso Valor Cubagem ViagemPrioritaria Entregas QtdCaixas "
            "PossuiOrdemEspecial InicioCarregamento FimCarregamento InicioPreFrio");
  EXPECT_EQ(xpath(arq, "string(" + V + "/*[local-name()=\"Origem\"])"), " ");
  EXPECT_EQ(xpath(arq, "string(" + V + "/*[local-name()=\"Valor\"])"), "20.08");
  EXPECT_EQ(xpath(arq, "string(" + V + "/*[local-name()=\"Peso\"]/@*[local-name()=\"nil\"])"), "true");
  EXPECT_EQ(xpath(arq, "string(" + V + "/*[local-name()=\"InicioPreFrio\"]/@*[local-name()=\"nil\"])"), "true");
  EXPECT_EQ(xpath(arq, "string(" + V + "/*[local-name()=\"EstimativaInicio\"])"), "2026-12-11T12:00:00.000Z");
  EXPECT_EQ(xpath(arq, "namespace-uri(" + V + ")"), "http://ravex/sivirafull/Service.asmx");
  const std::string E = V + "/*[local-name()=\"Entregas\"]/*[local-name()=\"Entrega\"]";
  EXPECT_EQ(xpath(arq, "count(" + E + ")"), "2");
  EXPECT_EQ(xpath(arq, "string(" + E + "[1]/*[local-name()=\"Sequencia\"])"), "300");
  EXPECT_EQ(xpath(arq, "count(" + E + "[1]/*[local-name()=\"Codigo\"])"), "1");   // assigned ""
  EXPECT_EQ(xpath(arq, "count(" + E + "[2]/*[local-name()=\"Codigo\"])"), "0");   // never assigned
  EXPECT_EQ(xpath(arq, "count(" + E + "[2]/*[local-name()=\"NotasFiscais\"])"), "0");
  EXPECT_EQ(xpath(arq, "count(" + E + "[1]/*[local-name()=\"NotasFiscais\"]/*[local-name()=\"NotaFiscal\"]"
                       "/*[local-name()=\"Itens\"]/*[local-name()=\"Item\"])"), "1");
  std::remove(arq.c_str());
}

TEST(CopiaViagem, LeiauteDaCopia) {
  if (!documents::testing::HaveXmllint()) GTEST_SKIP() << "xmllint not installed";
  ::setenv("TZ", "BRT3", 1);  // three hours behind UTC
  ::tzset();
  // Takes the login but no password, so the Senha element in the copy is empty.
  const std::string arq = grava(GerarXMLViagem(TServico::ImportarViagem, viagemPequena(),
                                               "http://ravex/sivirafull/Service.asmx", "frigo"));
  ::unsetenv("TZ");
  ::tzset();
  const std::string B = "/*[local-name()=\"Envelope\"]/*[local-name()=\"Body\"]/*[local-name()=\"ImportarViagem\"]";
  EXPECT_EQ(xpath(arq, "name(/*)"), "soap:Envelope");
  EXPECT_EQ(xpath(arq, "namespace-uri(/*)"), "schemas.xmlsoap.org/soap/envelope/");
  EXPECT_EQ(xpath(arq, "namespace-uri(" + B + ")"), "http://ravex/sivirafull/Service.asmx");
  EXPECT_EQ(nomes(arq, B), "Login Senha Viagem");
  EXPECT_EQ(xpath(arq, "string(" + B + "/*[1])"), "frigo");
  EXPECT_EQ(xpath(arq, "string(" + B + "/*[2])"), "");
  const std::string V = kViagemX;
  EXPECT_EQ(xpath(arq, "count(" + V + "/*)"), "32");  // every field present
  // The copy shows local time: 12:00 UTC, three hours behind, is 09:00, with a space in place of
  // "T" and no milliseconds. The message test expects the same instant unconverted.
  EXPECT_EQ(xpath(arq, "string(" + V + "/*[local-name()=\"EstimativaInicio\"])"), "2026-12-11 09:00:00");
  // A missing decimal is an empty element here, where the message marks it nil.
  EXPECT_EQ(xpath(arq, "string(" + V + "/*[local-name()=\"Peso\"])"), "");
  EXPECT_EQ(xpath(arq, "string(" + V + "/*[local-name()=\"PossuiOrdemEspecial\"])"), "False");
  const std::string E = V + "/*[local-name()=\"Entregas\"]/*[local-name()=\"Entrega\"]";
  EXPECT_EQ(xpath(arq, "count(" + E + "[2]/*[local-name()=\"NotasFiscais\"])"), "1");  // empty element
  EXPECT_EQ(xpath(arq, "count(" + E + "[2]/*)"), "21");
  std::remove(arq.c_str());
}

TEST(CopiaViagem, Resposta) {
  if (!documents::testing::HaveXmllint()) GTEST_SKIP() << "xmllint not installed";
  Retorno2 r;
  r.Id = 42;
  r.Mensagem = std::string("Viagem importada");
  const std::string arq = grava(GerarXMLViagem(TServico::CancelarViagem, r, "http://ravex/x"));
  // The copy names the record after the reply element, so CancelarViagemResponse appears twice,
  // one inside the other.
  const std::string R = "/*[local-name()=\"Envelope\"]/*[local-name()=\"Body\"]/*[local-name()=\"CancelarViagemResponse\"]"
                        "/*[local-name()=\"CancelarViagemResponse\"]";
  // Identificador was never assigned and is still listed, as copies keep a place for each field.
  EXPECT_EQ(nomes(arq, R), "Id Mensagem Identificador");
  EXPECT_EQ(xpath(arq, "string(" + R + "/*[1])"), "42");
  EXPECT_EQ(xpath(arq, "string(" + R + "/*[2])"), "Viagem importada");
  std::remove(arq.c_str());
}

}  // namespace
}  // namespace integrations
