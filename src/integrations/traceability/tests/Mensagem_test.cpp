// Mensagem_test.cpp - the SafeTrace message of a manifest: both plant modes,
// both boning paths, the linked part, the texts and the XML as written.
#include "integrations/traceability/WSIntegracaoSafeTrace.h"

#include "integrations/traceability/tests/SafeTraceSuite.h"

#include "platform/os/Settings.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace integrations {
namespace {

using teste::SafeTraceSuite;

// Generates SafeTrace messages from the suite's fixture rows and compares them with XML written
// out by hand. The tests change rows through Exec and then call GerarRomaneioSafeTrace, so a
// change must come before the generation it is meant to affect; GerarXMLSafeTrace turns the
// resulting objects into text. The SQLEntradas test inspects the generated select as plain text
// without running it. PlantaLigada adds a second database file for the other plant, and its tests
// differ in whether the link's setting points to that file.
class Mensagem : public SafeTraceSuite {};

// The box and entry elements of the fixture, written out by hand.
const std::string kCaixa1001 =
    "<caixa><codigoArquivo>2</codigoArquivo><numeroPedido>500</numeroPedido>"
    "<codigoProduto>7891234567895</codigoProduto><nomeProduto>PICANHA BOVINA RESFRIADA </nomeProduto>"
    "<pesoLiquidoProduto>12.500</pesoLiquidoProduto><idCaixa>CX2026120100000</idCaixa>"
    "<dataDesossa>2026-12-02 08:15:30 UTC</dataDesossa><loteDesossa><inter>2026-12-01 UTC</inter></loteDesossa>"
    "<sifFrigorifico>1234</sifFrigorifico><numeroNota>7001</numeroNota><palete>P1</palete>"
    "<cnpjDestino>98765432000110</cnpjDestino></caixa>";
// The box with gaps: a missing slaughter date and a missing pallet are written as self-closed
// elements, not left out. Its weight also pins the format of values above a thousand, a comma for
// thousands and a point before three decimals.
const std::string kCaixa1002 =
    "<caixa><codigoArquivo>2</codigoArquivo><numeroPedido>500</numeroPedido>"
    "<codigoProduto>7891234567895</codigoProduto><nomeProduto>PICANHA BOVINA RESFRIADA </nomeProduto>"
    "<pesoLiquidoProduto>1,234.500</pesoLiquidoProduto><idCaixa>CX2</idCaixa>"
    "<dataDesossa>2026-12-02 09:00:00 UTC</dataDesossa><loteDesossa><inter/></loteDesossa>"
    "<sifFrigorifico>1234</sifFrigorifico><numeroNota>7001</numeroNota><palete/>"
    "<cnpjDestino>98765432000110</cnpjDestino></caixa>";
// An entry's numeroPedido is 50, not the 500 of the order that encloses it. The ampersand in the
// company name is expected escaped, while accented letters stay as they are.
const std::string kEntradaAnimal1 =
    "<entrada><codigoArquivo>1</codigoArquivo><numeroPedido>50</numeroPedido>"
    "<dataAbate>2026-12-01 05:10:00 UTC</dataAbate><loteAbate>3</loteAbate>"
    "<sequencialAbateLote>7</sequencialAbateLote><sexo>M</sexo><idBanda>1</idBanda><qtdeDentes>2</qtdeDentes>"
    "<acabamento>Mediana</acabamento><pesoCarcacaQuente>125.250</pesoCarcacaQuente>"
    "<dataDesossa>2026-12-02 07:00:00 UTC</dataDesossa><loteDesossa>80</loteDesossa>"
    "<nomeQuarto>DIANTEIRO</nomeQuarto><sifFrigorifico>1234</sifFrigorifico>"
    "<razaosocialFrigorifico>Frigorífico Modelo &amp; Filhos</razaosocialFrigorifico>"
    "<cnpjFrigorifico>12345678000190</cnpjFrigorifico><ufFrigorifico>MT</ufFrigorifico>"
    "<municipioFrigorifico>Cuiabá</municipioFrigorifico><nomePropriedade>Fazenda Boa Vista</nomePropriedade>"
    "<razaoSocialPropriedade>João da Silva</razaoSocialPropriedade><cnpjPropriedade>12345678901</cnpjPropriedade>"
    "<ufPropriedade>MT</ufPropriedade><nirfPropriedade>1234567-8</nirfPropriedade>"
    "<municipioPropriedade>Cuiabá</municipioPropriedade><latitudePropriedade>-15.60</latitudePropriedade>"
    "<longitudePropriedade>-56.09</longitudePropriedade><CAR>MT-5103403-ABC</CAR>"
    "<codPropriedade>1</codPropriedade><nfPropriedade>4321</nfPropriedade><GTA>GTA-123456</GTA>"
    "<sifDesossa>5678</sifDesossa></entrada>";
// The earlier-lot select: lot 55 and its boning 82; animal 2 has no teeth recorded and no GTA.
const std::string kEntradaAnimal2 =
    "<entrada><codigoArquivo>1</codigoArquivo><numeroPedido>55</numeroPedido>"
    "<dataAbate>2026-11-27 04:00:00 UTC</dataAbate><loteAbate>4</loteAbate>"
    "<sequencialAbateLote>9</sequencialAbateLote><sexo>F</sexo><idBanda>2</idBanda><qtdeDentes>0</qtdeDentes>"
    "<acabamento>Mediana</acabamento><pesoCarcacaQuente>1,234.500</pesoCarcacaQuente>"
    "<dataDesossa>2026-11-28 06:30:00 UTC</dataDesossa><loteDesossa>82</loteDesossa>"
    "<nomeQuarto>DIANTEIRO</nomeQuarto><sifFrigorifico>1234</sifFrigorifico>"
    "<razaosocialFrigorifico>Frigorífico Modelo &amp; Filhos</razaosocialFrigorifico>"
    "<cnpjFrigorifico>12345678000190</cnpjFrigorifico><ufFrigorifico>MT</ufFrigorifico>"
    "<municipioFrigorifico>Cuiabá</municipioFrigorifico><nomePropriedade>Agropecuária Rio Claro</nomePropriedade>"
    "<razaoSocialPropriedade>Agropecuária Rio Claro</razaoSocialPropriedade>"
    "<cnpjPropriedade>22333444000155</cnpjPropriedade>"
    "<ufPropriedade>MT</ufPropriedade><nirfPropriedade/>"
    "<municipioPropriedade>Cuiabá</municipioPropriedade><latitudePropriedade>-15.60</latitudePropriedade>"
    "<longitudePropriedade>-56.09</longitudePropriedade><CAR/>"
    "<codPropriedade>2</codPropriedade><nfPropriedade>88</nfPropriedade><GTA/>"
    "<sifDesossa>1234</sifDesossa></entrada>";

// Wraps the fragments in the header fields of order 500. An empty entradas collapses to a
// self-closed element as the writer does, but caixas is wrapped unconditionally, so callers must
// pass at least one box.
std::string pedido500(const std::string& caixas, const std::string& entradas, const std::string& tipo) {
  return "<pedido><tipoProteina>" + tipo + "</tipoProteina><numeroPedido>500</numeroPedido>"
         "<emailRetorno>rastreio@frigo.com.br</emailRetorno><sifFrigorifico>1234</sifFrigorifico>"
         "<siglaWebService>SAFETRACE</siglaWebService>" +
         (entradas.empty() ? "<entradas/>" : "<entradas>" + entradas + "</entradas>") + "<caixas>" + caixas +
         "</caixas></pedido>";
}

// Passing order 500 restricts the manifest to that single order, and serializing the order on its
// own gives a document whose root is pedido, without the pedidos wrapper.
TEST_F(Mensagem, PedidoDeAbateLocalElementoPorElemento) {
  auto r = GerarRomaneioSafeTrace(10, 500);
  ASSERT_EQ(r->pedidos.itens.size(), 1u);
  // The whole text is compared, so element order, number formats, the declaration and the final
  // line break all count.
  EXPECT_EQ(GerarXMLSafeTrace(*r->pedidos.itens[0]),
            "<?xml version=\"1.0\"?>\n" + pedido500(kCaixa1001 + kCaixa1002, kEntradaAnimal1, "BOVINO") + "\n");
}

// An order number of 0 stands for all participating orders of the manifest.
TEST_F(Mensagem, RomaneioComDoisPedidosSegundoPelaDesossaAnterior) {
  auto r = GerarRomaneioSafeTrace(10, 0);
  ASSERT_TRUE(r->pedidos.especificado);
  ASSERT_EQ(r->pedidos.itens.size(), 2u);  // order 503's customer does not take part
  // This reference points into r, so r must stay alive and unchanged while p2 is used.
  const pedido& p2 = *r->pedidos.itens[1];
  EXPECT_EQ(p2.numeroPedido, "501");
  ASSERT_EQ(p2.caixas.itens.size(), 1u);
  EXPECT_EQ(p2.caixas.itens[0]->codigoProduto, 7890000000024);  // no '13' EAN: the barcode
  EXPECT_EQ(p2.caixas.itens[0]->nomeProduto, "ACEM <CONGELADO>");
  EXPECT_EQ(p2.caixas.itens[0]->pesoLiquidoProduto, "20.000");
  EXPECT_EQ(p2.caixas.itens[0]->cnpjDestino, 98765432000200);
  const std::string xml = GerarXMLSafeTrace(*r);
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test. The prefix ends right after the second order's number; the checks below cover selected
  // parts of the rest.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>\n<pedidos>" + pedido500(kCaixa1001 + kCaixa1002, kEntradaAnimal1, "BOVINO") +
                          "<pedido><tipoProteina/><numeroPedido>501</numeroPedido>",
                      0),
            0u);  // animal 2's reception has no species: an empty tipoProteina
  // The list tags sit directly around the one entry, so a second entry in the same list would make
  // this fail.
  EXPECT_NE(xml.find("<entradas>" + kEntradaAnimal2 + "</entradas>"), std::string::npos);
  // The object above holds the raw angle brackets; escaping belongs to the writing step.
  EXPECT_NE(xml.find("<nomeProduto>ACEM &lt;CONGELADO&gt;</nomeProduto>"), std::string::npos);
  // The closing tag has 10 characters and the line break is the 11th.
  EXPECT_EQ(xml.substr(xml.size() - 11), "</pedidos>\n");
}

TEST_F(Mensagem, PedidoSemCaixas) {
  auto r = GerarRomaneioSafeTrace(11, 0);
  ASSERT_EQ(r->pedidos.itens.size(), 1u);
  // The list is not flagged as specified, yet the XML below still expects an empty entradas
  // element for it.
  EXPECT_FALSE(r->pedidos.itens[0]->entradas.especificado);
  EXPECT_EQ(GerarXMLSafeTrace(*r->pedidos.itens[0]),
            "<?xml version=\"1.0\"?>\n<pedido><tipoProteina/><numeroPedido>502</numeroPedido>"
            "<emailRetorno>rastreio@frigo.com.br</emailRetorno><sifFrigorifico>1234</sifFrigorifico>"
            "<siglaWebService>SAFETRACE</siglaWebService><entradas/><caixas/></pedido>\n");
}

TEST_F(Mensagem, RomaneioSemPedidosParticipantes) {
  // There is no WHERE clause, so participation is switched off in every parameters row and
  // manifest 10 is left without orders. The outcome is an empty list and a self-closed root, not
  // an error.
  Exec("UPDATE TALVO_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 0");
  auto r = GerarRomaneioSafeTrace(10, 0);
  EXPECT_TRUE(r->pedidos.itens.empty());
  EXPECT_EQ(GerarXMLSafeTrace(*r), "<?xml version=\"1.0\"?>\n<pedidos/>\n");
}

TEST_F(Mensagem, SemAbateNaPlantaAsCaixasLevamAMateriaPrima) {
  // Removing the slaughter records switches generation to the other plant mode, where the origin
  // is carried by the boxes instead of by entries.
  Exec("DELETE FROM TALVO_PEC.REGISTRO_ABATE");
  auto r = GerarRomaneioSafeTrace(10, 500);
  const pedido& p = *r->pedidos.itens[0];
  ASSERT_EQ(p.caixas.itens.size(), 2u);
  // Lot produced in the plant: the box's own slaughter date, else the order's; the order's SIF.
  EXPECT_EQ(p.caixas.itens[0]->loteDesossa->inter, "2026-12-01 UTC");
  // With slaughter records present, kCaixa1002 expects an empty inter for the second box. Here the
  // date falls back to the order's, so the fallback belongs to this mode alone.
  EXPECT_EQ(p.caixas.itens[1]->loteDesossa->inter, "2026-11-30 UTC");
  EXPECT_EQ(p.caixas.itens[0]->sifFrigorifico, "4321");
  // Without slaughter records there is nothing to list as an entry and no species to report, so
  // both stay empty.
  EXPECT_TRUE(p.entradas.itens.empty());
  EXPECT_EQ(p.tipoProteina, "");
}

TEST_F(Mensagem, MateriaPrimaRecebidaSemLinhaDeixaVazios) {
  Exec("DELETE FROM TALVO_PEC.REGISTRO_ABATE");
  // Points the lot at reception item 7000, which moves its origin from production in the plant to
  // received raw material. The next statement gives the reception rows a date and SIF that differ
  // from the fixture's other values, so the source of the result is unmistakable.
  Exec("UPDATE TALVO_PCP.LOTE_ENTRADA SET ID_ITEM_RECEPCAO_PRODUTO = 7000 WHERE ID_LOTE_ENTRADA = 1003");
  Exec("UPDATE TALVO_VEN.ITEM_RECEPCAO_PRODUTO SET DATA_ABATE = TO_DATE('2026-11-20', 'YYYY-MM-DD'), SIF = '777'");
  auto r = GerarRomaneioSafeTrace(10, 501);
  EXPECT_EQ(r->pedidos.itens[0]->caixas.itens[0]->loteDesossa->inter, "2026-11-20 UTC");
  EXPECT_EQ(r->pedidos.itens[0]->caixas.itens[0]->sifFrigorifico, "777");
  // The lot still refers to item 7000, but its row is now gone. Generation has to run again, since
  // r holds the values read earlier.
  Exec("DELETE FROM TALVO_VEN.ITEM_RECEPCAO_PRODUTO");
  r = GerarRomaneioSafeTrace(10, 501);
  // The loteDesossa object exists even without a date; only its inter text is empty, so it can be
  // dereferenced here.
  EXPECT_EQ(r->pedidos.itens[0]->caixas.itens[0]->loteDesossa->inter, "");
  EXPECT_EQ(r->pedidos.itens[0]->caixas.itens[0]->sifFrigorifico, "");
}

TEST_F(Mensagem, CnpjVazioInterrompeComOTextoDaGeracao) {
  // Both sources are cleared, the property's own number and the one of its registered entity, so
  // that no document number is left to take.
  Exec("UPDATE TALVO_PEC.PROPRIEDADE_RURAL SET CNPJ_PROPRIEDADE = NULL");
  Exec("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = NULL");
  try {
    GerarRomaneioSafeTrace(10, 500);
    // Reached only when nothing was thrown. An exception of another type is not caught below and
    // fails the test as well.
    FAIL() << "no error";
  } catch (const ESafeTrace& e) {
    // Only the fixed beginning is compared, because the rest of the text depends on the underlying
    // error.
    EXPECT_EQ(std::string(e.what()).rfind("Erro na geração dos dados de Integração Safe Trace: ", 0), 0u);
  }
}

TEST(SQLEntradas, SoOLinkDaUnidadeENumerosInteiros) {
  const std::string local = SQLEntradasSafeTrace({50, 50, 60}, "");
  // With an empty link name the select must address local tables only.
  EXPECT_EQ(local.find('@'), std::string::npos);
  // Numbers are written in the order given and duplicates are kept, which does not change what an
  // IN list matches. The blank before the parenthesis is part of the expected text.
  EXPECT_NE(local.find("TP.ID_TABELA_PCP IN (50,50,60 )"), std::string::npos);
  const std::string link = SQLEntradasSafeTrace({50}, "FRIGONORTE");
  // These tables describe the animal, its origin and the slaughtering company, which live in the
  // other plant's database, so each must carry the link suffix.
  for (const char* t : {"TALVO_PEC.REGISTRO_ABATE@FRIGONORTE RA", "TALVO_PEC.GTA@FRIGONORTE G",
                        "TALVO_PEC.RECEBIMENTO_GADO@FRIGONORTE RG", "TALVO_FIS.EMPRESA@FRIGONORTE E",
                        "TALVO_FIN.CEP@FRIGONORTE CEP", "TALVO_VEN.ENTIDADE@FRIGONORTE ET"})
    EXPECT_NE(link.find(t), std::string::npos) << t;
  // Lots and production tables stay local even in the linked select, because the boning is
  // recorded in this plant.
  EXPECT_EQ(link.find("LOTE_ENTRADA@"), std::string::npos);
  EXPECT_EQ(link.find("TABELA_PCP@"), std::string::npos);
  // three selects: quarters, quarters over the link, earlier lot
  std::size_t n = 0;
  // Each step resumes one character after the last match. Two separators mean three selects.
  for (auto i = link.find(" UNION ALL "); i != std::string::npos; i = link.find(" UNION ALL ", i + 1)) ++n;
  EXPECT_EQ(n, 2u);
  // A link name becomes part of the SQL text and cannot be a bind, so names with punctuation,
  // blanks or a leading digit must be refused with an exception.
  for (const char* mau : {"X) UNION SELECT", "LINK;DROP", "1LINK", "A B"})
    EXPECT_THROW(SQLEntradasSafeTrace({50}, mau), platform::Exception) << mau;
  // An empty list still has to give valid SQL: IN (NULL ) matches no row, while empty parentheses
  // would be a syntax error.
  EXPECT_NE(SQLEntradasSafeTrace({}, "").find("IN (NULL )"), std::string::npos);
}

}  // namespace
}  // namespace integrations

namespace integrations {
namespace {

// The raw material of order 501 came from company 2, whose plant's database
// (the link FRIGONORTE) holds animal 3, boned here into lot 60.
class PlantaLigada : public teste::SafeTraceSuite {
 protected:
  // The base set-up runs first because Exec needs its session. The local rows refer to animal 3,
  // but no slaughter record for it is inserted here, so it can only be found over the link.
  void SetUp() override {
    SafeTraceSuite::SetUp();
    for (const char* sql : {
             "INSERT INTO TALVO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP) VALUES (73, 60)",
             "INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, CODIGO_SIF) VALUES (2003, '4444')",
             "INSERT INTO TALVO_PCP.QUARTEIO (ID_QUARTEIO, ID_REGISTRO_ABATE, ID_LOTE_ENTRADA, BANDA) VALUES (3, 3, 2003, 1)",
             "INSERT INTO TALVO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_LOTE_ENTRADA, ID_ORDEM_PRODUCAO,"
             " ID_REGISTRO_ABATE, DATA_MOVIMENTO) VALUES (83, 2003, 73, 3, TO_DATE('2026-12-03 04:00:00', 'YYYY-MM-DD HH24:MI:SS'))",
         })
      Exec(sql);
    // The process number in the name keeps test processes running side by side from sharing one
    // file.
    arquivo = std::filesystem::temp_directory_path() / ("frigonorte_" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(arquivo);
    auto outra = suite::CreateDatabase(arquivo.string());
    // A complete chain for animal 3, from company and carcass to property, owner, city and GTA.
    // Its values differ from the local fixture's, so the result shows which database was read.
    for (const char* sql : {
             "INSERT INTO TALVO_FIS.EMPRESA (CODIGO_EMPRESA, SIF, RAZAO_SOCIAL, CGC, UF, CIDADE)"
             " VALUES (2, '9999', 'Frigo Norte', '33.444.555/0001-66', 'PA', 'Marabá')",
             "INSERT INTO TALVO_PEC.QUALIDADE_CARCACA (ID_QUALIDADE_CARCACA, DESCRICAO) VALUES (1, 'Boa')",
             "INSERT INTO TALVO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM, ID_QUALIDADE_CARCACA, PESO1) VALUES (3, 1, 200)",
             "INSERT INTO TALVO_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, ID_LOTE_ABATE, ID_CARCACA_PESAGEM, CODIGO_EMPRESA,"
             " SEQUENCIA_ABATE, SEXO, NUMERO_DENTES) VALUES (3, 3, 3, 2, 11, 'M', 4)",
             "INSERT INTO TALVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, DATA, SEQUENCIA)"
             " VALUES (3, 3, TO_DATE('2026-11-25 03:00:00', 'YYYY-MM-DD HH24:MI:SS'), 5)",
             "INSERT INTO TALVO_PEC.ORDEM_COMPRA_GADO (ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL) VALUES (3, 3)",
             "INSERT INTO TALVO_PEC.PROPRIEDADE_RURAL (ID_PROPRIEDADE_RURAL, DESCRICAO, ID_ENTIDADE, CEP)"
             " VALUES (3, 'Sítio Norte', 400, '68500000')",
             "INSERT INTO TALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) VALUES (400, 'Maria Souza', '987.654.321-00')",
             "INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF) VALUES (9, 'Marabá', 'PA')",
             "INSERT INTO TALVO_FIN.CEP (CEP, CODIGO_CIDADE) VALUES ('68500000', 9)",
             "INSERT INTO TALVO_PEC.RECEBIMENTO_GADO (ID_RECEBIMENTO_GADO, ID_ORDEM_COMPRA_GADO) VALUES (3, 3)",
             "INSERT INTO TALVO_PEC.GTA (ID_GTA, ID_RECEBIMENTO_GADO, NUMERO_GTA) VALUES (3, 3, 'GTA-N1')",
         }) {
      platform::oracle::Binds b;
      outra->Execute(sql, b);
    }
  }
  // The setting is cleared first so that later tests do not see the link. The session is released
  // before the files are deleted, and removing a side file that does not exist is not an error.
  void TearDown() override {
    platform::os::SetSettingForTest("DBLink.FRIGONORTE", std::nullopt);
    SafeTraceSuite::TearDown();
    session.reset();
    for (const char* s : {"", "-wal", "-shm", "-journal", "-seq"}) std::filesystem::remove(arquivo.string() + s);
  }
  /// "animal:frigorífico:propriedade:GTA" of each entry of order 501.
  std::string animais() {
    auto r = GerarRomaneioSafeTrace(10, 501);
    std::string t;
    // Entries are joined with semicolons in the order generated, so the expected texts also pin
    // that order. An entry without a GTA ends in a colon.
    for (const auto& e : r->pedidos.itens[0]->entradas.itens)
      t += (t.empty() ? "" : ";") + e->sequencialAbateLote + ":" + e->razaosocialFrigorifico + ":" +
           e->razaoSocialPropriedade + ":" + e->GTA;
    return t;
  }
  // Kept as a member for TearDown and for the tests. SetUp does not put it in the setting, so each
  // test decides whether the link is available.
  std::filesystem::path arquivo;
};

TEST_F(PlantaLigada, SemArquivoDoLinkLeAsTabelasLocais) {
  // Only animal 2 of the earlier lot appears: animal 3 is not in the local tables, and its absence
  // is not reported as an error.
  EXPECT_EQ(animais(), "9:Frigorífico Modelo & Filhos:Agropecuária Rio Claro:");
  EXPECT_FALSE(session->LinkAttached("FRIGONORTE"));
}

TEST_F(PlantaLigada, OLinkLeOAbateDaOutraPlanta) {
  // Must be set before generating, since the database is attached during that call.
  platform::os::SetSettingForTest("DBLink.FRIGONORTE", arquivo.string());
  // Animal 3 comes first because the select over the link precedes the earlier-lot select in the
  // union.
  EXPECT_EQ(animais(),
            "11:Frigo Norte:Maria Souza:GTA-N1;9:Frigorífico Modelo & Filhos:Agropecuária Rio Claro:");
  // The link is found whatever the letter case of the name.
  EXPECT_TRUE(session->LinkAttached("frigonorte"));
  // order 500 needs no link: its local part alone
  auto r = GerarRomaneioSafeTrace(10, 500);
  // The attached link must not add animals to an order whose raw material is local.
  ASSERT_EQ(r->pedidos.itens[0]->entradas.itens.size(), 1u);
  EXPECT_EQ(r->pedidos.itens[0]->entradas.itens[0]->sequencialAbateLote, "7");
}

}  // namespace
}  // namespace integrations
