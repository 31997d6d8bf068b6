// MultiCTe_test.cpp - the list's "Multi CTe" tab on the demo CT-e of company 1
// (src/suite/DemoMde.cpp): what it lists, each refusal recorded on its row,
// the layout routing, the flag and the exception handler around a form, and
// the jump to the invoice or the XML tab. The import forms belong to the XML
// import area, not linked here: stand-ins registered below take their place
// and note how they were called (xml_import's MultiCTeLista_test drives the
// real ones).
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/ImportacaoDocumento.h"
#include "entry_invoice/U_Nota_Entrada_Novo_ImportaXML.h"
#include "entry_invoice/U_Nota_Entrada_Novo_MultiCTe.h"
#include "platform/db/Database.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/xml/XMLDocument.h"

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;

const std::string kChaveSemXml = "35240677888999000105570010000020091876543216";
const std::string kChave300 = "50241277888999000105570010000030011300130010";
const std::string kChave400 = "50241277888999000105570010000030021300230020";
const std::string kChave200 = "50241277888999000105570010000030031300330030";
const std::string kChaveComplementar = "35240677888999000105570010000020081876543219";

/// How the stand-in forms were reached.
struct Chamada {
  std::string forma, chave;
  bool flag = false;        ///< ImportacaoMultiCTe while the form worked
  bool tratador = false;    ///< the application's handler was the tab's
  TDadosMultiCTe dados;
  std::string xml;          ///< the stored text the form was given
};
std::vector<Chamada> g_chamadas;
std::string g_falha;          ///< what the stand-in form raises ("" none)
bool g_excecaoAplicacao = false;  ///< the stand-in lets an exception reach the application first

/// The version as the import reads it: the cteProc's versao.
std::string versao(const std::string& xml, platform::xml::TXMLDocument* lido) {
  const std::size_t p = xml.find("versao=\"");
  if (xml.find("<!DOCTYPE") != std::string::npos) throw platform::Exception("o XML contém DOCTYPE");
  if (p == std::string::npos) throw platform::Exception("o XML não é cteProc");
  if (lido) (void)lido->TryLoadFromXML(xml);
  return xml.substr(p + 8, 4);
}

void forma(const char* nome, const TDocumentoImportacao& doc, const TDadosMultiCTe& dados) {
  Chamada c{nome, doc.ChaveAcesso, ImportacaoMultiCTe, false, dados, doc.Xml};
  c.tratador = static_cast<bool>(Application->OnException);
  g_chamadas.push_back(c);
  if (g_excecaoAplicacao) {
    try {
      throw platform::Exception("falha vista pela aplicação");
    } catch (const platform::Exception&) {
      Application->HandleException(nullptr);
    }
  }
  if (!g_falha.empty()) throw platform::Exception(g_falha);
}

/// The XML tab's generations the stand-in was given: key ":" supplier.
std::vector<std::string> g_geradas;
/// Whether each came with the tree its check left ("árvore"), or its text alone ("texto").
std::vector<std::string> g_arvores;

const bool kFormas =
    GeraEntradaV3().Registra([](TF_Nota_Entrada_Novo&, const TDocumentoImportacao& d,
                                const std::function<double(const std::string&)>& fornecedor) {
      // the issuer's CNPJ as the binding reads it: the key's
      const double codigo = fornecedor(d.ChaveAcesso.substr(6, 14));
      g_geradas.push_back(d.ChaveAcesso + ":" + platform::FloatToStr(codigo));
      g_arvores.push_back(!d.Lido ? "texto" : d.Lido->Active() && d.Lido->OriginalXML() == d.Xml ? "árvore" : "outra");
    }) &&
    VersaoLayoutCTe().Registra(&versao) &&
    ImportaMultiCTeV3().Registra([](TF_Nota_Entrada_Novo&, const TDocumentoImportacao& d, const TDadosMultiCTe& m) {
      forma("V3", d, m);
    }) &&
    ImportaMultiCTeV2().Registra([](TF_Nota_Entrada_Novo&, const TDocumentoImportacao& d, const TDadosMultiCTe& m) {
      forma("V2", d, m);
    });

class MultiCTe : public teste::ListaNaAba {
 protected:
  void SetUp() override {
    ListaNaAba::SetUp();
    (void)kFormas;
    g_chamadas.clear();
    g_falha.clear();
    g_excecaoAplicacao = false;
    AbreNaAba("tsMultiCTe", "cxDataInicialMultiCTE");
    aba = MultiCTeDa(*lista);
    ASSERT_NE(aba, nullptr);
  }
  /// The row of a key and kind made current.
  void Linha(const std::string& chave, const char* tipo = "MultiCTe") {
    platform::db::TQuery& q = *lista->Q_MultiCTE;
    for (q.First(); !q.Eof(); q.Next())
      if (q.FieldByName("CTE_CHAVE_ACESSO").AsString() == chave && q.FieldByName("TIPO").AsString() == tipo) return;
    FAIL() << "not listed: " << chave << " " << tipo;
  }
  /// The import of the row, as the person clicks; no dialog may show.
  void Importa(const std::string& chave, const char* tipo = "MultiCTe") {
    Linha(chave, tipo);
    ClearTranscript();
    TScriptedDriver script;
    Acao([&] { UserClick(*lista, "btnImportarMultiCTE"); });
    EXPECT_EQ(Mensagens(), "");
  }
  std::string Erro(const std::string& chave, const char* tabela = "ITEM_MULTICTE") {
    const Variant v = Valor(std::string("SELECT CTE_LOG_ERROS FROM TALVO_VEN.") + tabela +
                                " WHERE CTE_CHAVE_ACESSO = :c",
                            {{"c", Variant(chave)}});
    return v.IsNull() ? "<null>" : v.AsString();
  }
  /// The grid's "Erro" of the key after the reload.
  std::string ErroNaGrade(const std::string& chave, const char* tipo = "MultiCTe") {
    TcxGridDBTableView& v = *aba->view_MultiCTE;
    for (int r : v.ViewOrder())
      if (v.Values(r, v.GetColumnByFieldName("CTE_CHAVE_ACESSO")).AsString() == chave &&
          v.Values(r, v.GetColumnByFieldName("TIPO")).AsString() == tipo)
        return v.Values(r, v.GetColumnByFieldName("CTE_LOG_ERROS")).AsString();
    return "<not listed>";
  }
  TMultiCTe* aba = nullptr;
};

TEST_F(MultiCTe, ListsTheOpenCTeAndTheirComplementaryOnesBandedWithTheirInvoice) {
  platform::db::TQuery& q = *lista->Q_MultiCTE;
  ASSERT_EQ(q.RecordCount(), 5);
  EXPECT_EQ(q.FieldByName("CTE_CHAVE_ACESSO").AsString(), kChave200) << "newest id first";
  EXPECT_EQ(q.FieldByName("DESCRICAO_CTE_SITUACAO").AsString(), "Autorizada");
  Linha(kChaveComplementar, "MultiCTe Complementar");
  EXPECT_EQ(q.FieldByName("NNF").AsInteger(), 2008) << "its MD-e row";
  EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL_EMITENTE").AsString(), "TRANSPORTES RAPIDO SUL LTDA");
  Linha(kChave300);
  EXPECT_EQ(q.FieldByName("CODIGO_CLIENTE_FORNECEDOR").AsInteger(), 12) << "the issuer of the key";
  EXPECT_TRUE(q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").IsNull());

  TcxGridDBBandedTableView& v = *aba->view_MultiCTE;
  EXPECT_EQ(v.Bands, (std::vector<std::string>{"Multi CTe", "Nota Entrada"}));
  std::vector<std::string> banda0, banda1;
  for (TcxGridColumn* c : v.BandColumns(0)) banda0.push_back(c->Caption);
  for (TcxGridColumn* c : v.BandColumns(1)) banda1.push_back(c->Caption);
  EXPECT_EQ(banda0, (std::vector<std::string>{"Documento", "Série", "Chave de Acesso", "Data Emissão", "Erro",
                                               "Situação", "Tipo"}));
  EXPECT_EQ(banda1, (std::vector<std::string>{"Série", "Documento", "Data Emissão"}));
  EXPECT_EQ(aba->btnImportarMultiCTE->Hint(), "Importar Multi CTe");
  EXPECT_EQ(aba->btnPosicinarInconcistencia->Hint(), "Posicionar na Inconsistência");
  EXPECT_EQ(aba->btnImportarMultiCTE->Caption(), "Importar Multi CTe");
  EXPECT_EQ(aba->btnPosicinarInconcistencia->Caption(), "Posicionar na Inconsistência");
  EXPECT_EQ(aba->pnlGerandoNota->Caption(), "Aguarde, criando nota!");
  EXPECT_FALSE(aba->pnlGerandoNota->Visible());

  // A finished CT-e goes, an invoice of the key shows in its band, another company's rows never show.
  Exec("UPDATE TALVO_VEN.ITEM_MULTICTE SET CTE_FINALIZADO = 1 WHERE ID_ITEM_MULTICTE = 4");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '" + kChave300 + "' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Exec("UPDATE TALVO_VEN.ITEM_MULTICTE SET CODIGO_EMPRESA = 2 WHERE ID_ITEM_MULTICTE = 3");
  Pesquisa();
  EXPECT_EQ(q.RecordCount(), 3);
  Linha(kChave300);
  EXPECT_EQ(q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger(), 1001);
  EXPECT_EQ(q.FieldByName("DOCUMENTO_NOTA_ENTRADA").AsInteger(), 1501);

  // The period, and a search by key over any day; the typed text stays bound.
  UserType(*lista, "cxDataInicialMultiCTE", platform::DateToStr(platform::Date()));
  Pesquisa();
  EXPECT_EQ(q.RecordCount(), 1) << "only today's";
  UserSelect(*lista, "ComboCampo", 1);
  UserType(*lista, "Word_Search", kChaveSemXml);
  Pesquisa();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("CTE_NUMERO").AsInteger(), 2009);
  UserSelect(*lista, "ComboCampo", 4);
  UserType(*lista, "Word_Search", "RAPIDO' OR '1'='1");
  Pesquisa();
  EXPECT_EQ(q.RecordCount(), 0);
}

// Each refusal is written to its row and shows in the grid after the reload; no dialog, no form.
TEST_F(MultiCTe, RefusalsAreRecordedOnTheRow) {
  const std::string categoria =
      "Não foi configurado uma \"Categoria de Entrada\" para a importação do Multi Cte!\r\n"
      "Verifique em: Parâmetros Módulo de Vendas -> Aba \"Multi CTe\" -> \"Categoria CTe\".";
  struct Caso {
    const char* nome;
    std::vector<std::string> preparo;
    std::string chave;
    const char* tipo;
    std::string erro;
  };
  const Caso casos[] = {
      {"rules off",
       {"UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = NULL"},
       kChave300,
       "MultiCTe",
       "É necessário ativar as Regras de Imposto Automático para realizar a importação do Multi Cte"},
      {"issued before the rules", {}, kChaveSemXml, "MultiCTe",
       "Data de Emissão é \"anterior\" a data de ativação das Regras de Imposto Automático"},
      {"category 0",
       {"UPDATE TALVO_VEN.PARAMETROS SET MULTICTE_CATEGORIA = NULL WHERE CODIGO_EMPRESA = 1"},
       kChave300,
       "MultiCTe",
       categoria},
      {"complementary category 0",
       {"UPDATE TALVO_VEN.PARAMETROS SET MULTICTE_COMP_CATEGORIA = 0 WHERE CODIGO_EMPRESA = 1",
        "UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = TRUNC(SYSDATE) - 10"},
       kChaveComplementar,
       "MultiCTe Complementar",
       categoria},
      {"no account",
       {"UPDATE TALVO_VEN.PARAMETROS SET MULTICTE_CONTA_CONTABIL = NULL WHERE CODIGO_EMPRESA = 1"},
       kChave300,
       "MultiCTe",
       "Não foi configurado uma \"Conta Contábil\" para a importação do Multi Cte!\r\nVerifique em: Parâmetros "
       "Módulo de Vendas -> Aba \"Multi CTe\" -> Distribuição Financeira -> \"Conta Contábil\"."},
      {"no cost object for an account with cost centres",
       {"UPDATE TALVO_VEN.PARAMETROS SET MULTICTE_OBJETO_CUSTO = NULL WHERE CODIGO_EMPRESA = 1"},
       kChave300,
       "MultiCTe",
       "Não foi configurado um \"Objeto de Custo\" para a importação do Multi Cte!\r\nVerifique em: Parâmetros "
       "Módulo de Vendas -> Aba \"Multi CTe\" -> Distribuição Financeira -> \"Objeto de Custo\"."},
      {"no XML",
       {"UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = TRUNC(SYSDATE) - 10"},
       kChaveSemXml,
       "MultiCTe",
       "Erro ao importar XML do CTe: Chave de Acesso: " + kChaveSemXml + " não encontrada!"},
      {"layout 2.00", {}, kChave200, "MultiCTe",
       "Erro ao importar XML: Versão de XML não suportada! Apenas permitida versão 4.00 do layout da NFe! - Chave "
       "de Acesso: " + kChave200},
      {"a key that has an invoice (the date checked below)",
       {"UPDATE TALVO_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '" + kChave300 + "' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001"},
       kChave300,
       "MultiCTe",
       "Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema\r\n\r\nDocumento: 1501\r\n"
       "Data de Entrada: "},
      {"a text the import refuses",
       {"UPDATE TALVO_VEN.ITEM_MULTICTE SET CTE_XML = '<!DOCTYPE x [<!ENTITY a \"b\">]><cteProc versao=\"3.00\"/>' "
        "WHERE ID_ITEM_MULTICTE = 2"},
       kChave300,
       "MultiCTe",
       "Erro ao importar XML: o XML contém DOCTYPE - Chave de Acesso: " + kChave300},
  };
  const Variant chaveDaNota =
      Valor("SELECT CHAVE_ACESSO_NFE FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = TRUNC(SYSDATE)");
    Exec("UPDATE TALVO_VEN.PARAMETROS SET MULTICTE_CATEGORIA = 4, MULTICTE_COMP_CATEGORIA = 4, "
         "MULTICTE_CONTA_CONTABIL = 41102, MULTICTE_OBJETO_CUSTO = 11 WHERE CODIGO_EMPRESA = 1");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = :c WHERE SEQUENCIAL_NOTA_ENTRADA = 1001",
         {{"c", chaveDaNota}});
    for (const std::string& p : c.preparo) Exec(p);
    Exec("UPDATE TALVO_VEN.ITEM_MULTICTE SET CTE_LOG_ERROS = 'anterior'");
    Pesquisa();
    g_chamadas.clear();
    Importa(c.chave, c.tipo);
    const char* tabela = std::string(c.tipo) == "MultiCTe" ? "ITEM_MULTICTE" : "MULTICTE_COMPLEMENTAR";
    const std::string erro = Erro(c.chave, tabela);
    if (c.erro.find("Data de Entrada: ") != std::string::npos) {
      EXPECT_EQ(erro.rfind(c.erro, 0), 0u) << erro;
      const std::string fim = "\r\nChave de Acesso: " + kChave300;
      EXPECT_EQ(erro.substr(erro.size() - fim.size()), fim);
      EXPECT_NE(erro.find("/"), std::string::npos) << "the entry date";
    } else {
      EXPECT_EQ(erro, c.erro);
    }
    EXPECT_EQ(ErroNaGrade(c.chave, c.tipo), erro);
    EXPECT_TRUE(g_chamadas.empty()) << g_chamadas.front().forma;
    EXPECT_FALSE(ImportacaoMultiCTe);
  }
}

// 3.00 goes to the generation-3 form, 4.00 to the generation-2 form, a complementary CT-e with its own category;
// the flag and the handler are the tab's only while a form works, and come back after a failure too.
TEST_F(MultiCTe, LayoutsRouteToTheirFormAndTheFlagAndHandlerComeBack) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET INICIO_IMPOSTO_ENTRADA_AUTO = TRUNC(SYSDATE) - 10");
  Exec("UPDATE TALVO_VEN.PARAMETROS SET MULTICTE_COMP_CATEGORIA = 1 WHERE CODIGO_EMPRESA = 1");
  Exec("UPDATE TALVO_VEN.ITEM_MULTICTE SET CTE_LOG_ERROS = 'anterior'");
  int vistas = 0;
  const TExceptionEvent original = Application->OnException;
  Application->OnException = [&](TObject*, const std::exception&) { ++vistas; };
  Pesquisa();
  Importa(kChave300);
  Importa(kChave400);
  Importa(kChaveComplementar, "MultiCTe Complementar");
  ASSERT_EQ(g_chamadas.size(), 3u);
  EXPECT_EQ(g_chamadas[0].forma, "V3");
  EXPECT_EQ(g_chamadas[0].chave, kChave300);
  EXPECT_EQ(g_chamadas[1].forma, "V2");
  EXPECT_EQ(g_chamadas[2].forma, "V2");
  for (const Chamada& c : g_chamadas) {
    EXPECT_TRUE(c.flag);
    EXPECT_TRUE(c.tratador);
  }
  EXPECT_EQ(g_chamadas[0].dados.Categoria, 4);
  EXPECT_EQ(g_chamadas[2].dados.Categoria, 1) << "the complementary category";
  // each row's text is read from its own kind's table when it is imported
  for (const auto& [i, tabela] : {std::pair{0, "ITEM_MULTICTE"}, {1, "ITEM_MULTICTE"}, {2, "MULTICTE_COMPLEMENTAR"}})
    EXPECT_EQ(g_chamadas[i].xml, Valor(std::string("SELECT CTE_XML FROM TALVO_VEN.") + tabela +
                                           " WHERE CTE_CHAVE_ACESSO = :c",
                                       {{"c", Variant(g_chamadas[i].chave)}})
                                     .AsString())
        << tabela;
  EXPECT_EQ(g_chamadas[0].dados.Conta, 41102);
  EXPECT_EQ(g_chamadas[0].dados.ObjetoCusto, 11);
  EXPECT_EQ(g_chamadas[0].dados.DescricaoConta, "FRETES");
  EXPECT_EQ(g_chamadas[0].dados.DescricaoObjetoCusto, "ABATE");
  EXPECT_EQ(platform::DateOf(g_chamadas[0].dados.Emissao), platform::Date());
  EXPECT_EQ(Erro(kChave300), "<null>") << "the old error cleared";
  EXPECT_EQ(aba->codEmpresa.AsInteger(), 1);
  EXPECT_EQ(aba->VersaoXMLCTe, "4.00");
  EXPECT_FALSE(ImportacaoMultiCTe);

  // A form that fails, and one whose exception reached the application first: both on the row.
  g_falha = "Categoria de entrada não cadastrada";
  Importa(kChave300);
  EXPECT_EQ(Erro(kChave300), "Categoria de entrada não cadastrada");
  EXPECT_FALSE(ImportacaoMultiCTe);
  g_falha.clear();
  g_excecaoAplicacao = true;
  Importa(kChave400);
  EXPECT_EQ(Erro(kChave400), "falha vista pela aplicação");
  EXPECT_EQ(ErroNaGrade(kChave400), "falha vista pela aplicação");
  // the list's handler is back: the next exception is the application's own
  EXPECT_EQ(vistas, 0);
  try {
    throw platform::Exception("depois");
  } catch (const platform::Exception&) {
    Application->HandleException(nullptr);
  }
  EXPECT_EQ(vistas, 1);
  Application->OnException = original;
  EXPECT_FALSE(aba->pnlGerandoNota->Visible());
}

// Without an invoice the jump opens the XML tab on the key; with one, the invoice list (and an open invoice's
// editor). The search controls come back either way.
TEST_F(MultiCTe, PositioningOnTheInconsistencyBothWays) {
  UserSelect(*lista, "ComboCampo", 4);
  UserType(*lista, "Word_Search", "RAPIDO");
  Linha(kChaveSemXml);
  UserSelect(*lista, "ComboCampo", 4);
  UserType(*lista, "Word_Search", "RAPIDO");
  Acao([&] { UserClick(*lista, "btnPosicinarInconcistencia"); });
  EXPECT_EQ(lista->pgPrincipal->ActivePage(), lista->tsImportacaoXML);
  ASSERT_EQ(lista->Q_ImportaXML->RecordCount(), 1);
  EXPECT_EQ(lista->Q_ImportaXML->FieldByName("NNF").AsInteger(), 2009);
  EXPECT_EQ(lista->ComboCampo->ItemIndex(), 4);
  EXPECT_EQ(lista->ComboOperador->ItemIndex(), 0);
  EXPECT_EQ(lista->Word_Search->Text(), "RAPIDO");
  EXPECT_FALSE(lista->B_Altera->Enabled());

  // an open invoice of the key: found and opened in its editor (a double click does the same)
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '" + kChave300 + "', SITUACAO = 'A' "
       "WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  UserSelectTab(*lista, "tsMultiCTe");
  lista->Word_Search->SetText("");
  Pesquisa();
  Linha(kChave300);
  TScriptedDriver script;
  double aberta = 0;
  script.On("F_Nota_Entrada_Detalhe_Novo", [&](TCustomForm& e) {
    aberta = lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
    e.Close();
  });
  Acao([&] { aba->view_MultiCTEDblClick(nullptr); });
  EXPECT_EQ(lista->pgPrincipal->ActivePage(), lista->tsNotasEntrada);
  EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "1001");
  EXPECT_EQ(aberta, 1001);
  EXPECT_EQ(lista->Word_Search->Text(), "");
  EXPECT_EQ(lista->ComboCampo->ItemIndex(), 4);
  EXPECT_TRUE(lista->DataInicialEd->Enabled()) << "the key's search no longer holds the periods";
}

// ---- the XML tab's generation from the downloaded documents ----------------------------------------

class GeraEntradaXML : public teste::ListaNaAba {
 protected:
  void SetUp() override {
    ListaNaAba::SetUp();
    (void)kFormas;
    g_geradas.clear();
    g_arvores.clear();
    Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, "
         "XML_SENHA, EDOC_DELIMITADOR) VALUES (1, 'https://edoc', '443', 'G1', 'fiscal', 'x', '|')");
    // the issuers as entities with their CNPJ
    Exec("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = '11222333000181' WHERE ID_ENTIDADE = 110");
    Exec("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = '77888999000105' WHERE ID_ENTIDADE = 112");
    AbreNaAba("tsImportacaoXML", "cxDataInicial");
    aba = ImportacaoXMLDa(*lista);
    ASSERT_NE(aba, nullptr);
  }
  void Marca(int nnf) {
    TcxGridDBTableView& v = *aba->view_ImportacaoXml;
    for (int r : v.ViewOrder())
      if (v.Values(r, v.GetColumnByFieldName("NNF")).AsInteger() == nnf) {
        Acao([&] { v.UserSetValue(r, v.GetColumnByFieldName("Check"), Variant(1)); });
        return;
      }
    ADD_FAILURE() << "not listed: " << nnf;
  }
  std::string Chave(int nnf) {
    return Valor("SELECT CHAVE FROM TALVO_FIS.MDE_CONSULTARETORNO WHERE NNF = :n", {{"n", Variant(nnf)}}).AsString();
  }
  /// The log's lines (the e-Doc connection's left out), each with its colour's initial.
  std::vector<std::string> Gera() {
    ClearTranscript();
    Acao([&] { UserClick(*lista, "b_importa_nota"); });
    std::vector<std::string> r;
    const TRichEdit& log = *lista->redtResultado;
    for (int i = 0; i < int(log.Lines().Count()); ++i) {
      if (log.Lines()[i].rfind("Conectado no e-Doc", 0) == 0) continue;
      const TColor c = log.LineAttributes(i).Color;
      r.push_back(std::string(c == clRed ? "R " : c == clBlue ? "B " : "? ") + log.Lines()[i]);
    }
    return r;
  }
  TImportacaoXML* aba = nullptr;
};

TEST_F(GeraEntradaXML, OneToTenAuthorisedKeysCancelledOnesNotCounted) {
  EXPECT_EQ(Gera(), std::vector<std::string>{"R Nenhuma nota foi selecionada para gerar a entrada!"});
  for (int i = 0; i < 9; ++i)
    Exec("INSERT INTO TALVO_FIS.MDE_CONSULTARETORNO (ID_MDECONSULTARETORNO, CODIGO_EMPRESA, CHAVE, NNF, SITUACAO_NFE, "
         "CNPJ_EMITENTE, DHEMI, TIPO_CONSULTA, XML_DOWNLOAD, CIENCIAOPERACAO_CONFIRMADA) VALUES (" +
         std::to_string(60 + i) + ", 1, 'K" + std::to_string(i) + "', " + std::to_string(3100 + i) +
         ", 'AUTORIZADA', '11222333000181', TRUNC(SYSDATE) - 1, 'NFE', 'S', 'S')");
  Pesquisa();
  for (int i = 0; i < 9; ++i) Marca(3100 + i);
  Marca(2005);
  Marca(2006);  // cancelled: not counted, not generated
  Marca(2001);  // the eleventh authorised
  EXPECT_EQ(aba->ContaSelecionadasAutorizadas(), 11);
  EXPECT_EQ(Gera(), std::vector<std::string>{"R Não é permitido selecionar mais que 10 notas simultaneamente!"});
  EXPECT_TRUE(g_geradas.empty());
}

// Ten authorised keys and a cancelled one marked: the cancelled one does not count towards the ten and is not
// generated; the ten are, in view order.
TEST_F(GeraEntradaXML, TenAuthorisedAndACancelledOneMarkedGenerateTheTen) {
  const Variant xml =
      Valor("SELECT ARQUIVO_XML FROM TALVO_FIS.MDE_XMLNFE WHERE CHAVE = :c", {{"c", Variant(Chave(2005))}});
  // keys of BOA VISTA (its CNPJ at its place), numbers 3100 to 3108
  auto chave = [](int i) { return "352406112223330001815500100000310" + std::to_string(i) + "1876543210"; };
  for (int i = 0; i < 9; ++i) {
    const Variant k(chave(i));
    Exec("INSERT INTO TALVO_FIS.MDE_CONSULTARETORNO (ID_MDECONSULTARETORNO, CODIGO_EMPRESA, CHAVE, NNF, SITUACAO_NFE, "
         "CNPJ_EMITENTE, DHEMI, TIPO_CONSULTA, XML_DOWNLOAD, CIENCIAOPERACAO_CONFIRMADA) VALUES (:id, 1, :k, :n, "
         "'AUTORIZADA', '11222333000181', TRUNC(SYSDATE) - 1, 'NFE', 'S', 'S')",
         {{"id", Variant(60 + i)}, {"k", k}, {"n", Variant(3100 + i)}});
    Exec("INSERT INTO TALVO_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_XML) VALUES (:k, :x)", {{"k", k}, {"x", xml}});
  }
  Exec("UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET XML_DOWNLOAD = 'S' WHERE NNF = 2006");
  Pesquisa();
  for (int i = 0; i < 9; ++i) Marca(3100 + i);
  Marca(2005);
  Marca(2006);
  EXPECT_EQ(aba->ContaSelecionadas(), 11);
  EXPECT_EQ(aba->ContaSelecionadasAutorizadas(), 10);
  EXPECT_EQ(Gera(), std::vector<std::string>{});
  std::vector<std::string> esperadas;
  for (int i = 8; i >= 0; --i) esperadas.push_back(chave(i) + ":10");  // newest id first
  esperadas.push_back(Chave(2005) + ":10");
  EXPECT_EQ(g_geradas, esperadas);
}

// Each event that disowns the document skips its key with the event's text, whatever the XML holds: '3' and
// 'DO' (unawareness), '4' and 'OR' (operation not performed), 'X' (a CT-e's disagreement).
TEST_F(GeraEntradaXML, DisowningEventsSkipTheKey) {
  const std::string k = Chave(2005);
  int id = 900;
  for (const char* evento : {"3", "DO", "4", "OR", "X"}) {
    SCOPED_TRACE(evento);
    g_geradas.clear();
    Exec("INSERT INTO TALVO_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO) VALUES (:id, :k, :e)",
         {{"id", Variant(++id)}, {"k", Variant(k)}, {"e", Variant(evento)}});
    Pesquisa();
    Marca(2005);
    EXPECT_EQ(Gera(), (std::vector<std::string>{
                          "R Não é permitido gerar entrada quando o evento do Manifesto é \"Desconhecimento da "
                          "Operação\", \"Operação não realizada\" ou \"Desacordo(CTe)\"! Chave de acesso: " + k,
                          "R Não foi gerado Entrada para a Chave de acesso: " + k}));
    EXPECT_TRUE(g_geradas.empty());
  }
}

// In view order: a key without its XML asks for it and is skipped, a disowned one is skipped, the downloaded
// one is generated with its supplier; an open transaction is made durable first; the search runs at the end.
TEST_F(GeraEntradaXML, SkippedKeysGoOnAndTheDownloadedOneIsGenerated) {
  Exec("UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET XML_DOWNLOAD = 'S' WHERE NNF = 2004");
  Pesquisa();
  Marca(2001);
  Marca(2004);
  Marca(2005);
  platform::db::TDatabase& db = *platform::db::TDatabase::FindDatabase("Data_Base");
  db.StartTransaction();
  Exec("INSERT INTO TALVO_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO) VALUES (999, 'x', '9')");
  const std::vector<std::string> log = Gera();
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_NFE.HISTORICO_MANIFESTO WHERE ID_HISTORICO_MANIFESTO = 999").AsInteger(),
            1);
  // view order, newest first: 2005 generated, 2004 disowned, 2001 without its XML
  ASSERT_GE(log.size(), 5u);
  const std::vector<std::string> inicio(log.begin(), log.begin() + 3);
  EXPECT_EQ(inicio, (std::vector<std::string>{
                        "R Não é permitido gerar entrada quando o evento do Manifesto é \"Desconhecimento da "
                        "Operação\", \"Operação não realizada\" ou \"Desacordo(CTe)\"! Chave de acesso: " + Chave(2004),
                        "R Não foi gerado Entrada para a Chave de acesso: " + Chave(2004),
                        "B O XML está sendo baixado. É necessário aguardar o fim do download. Chave de acesso: " +
                            Chave(2001)}));
  const std::vector<std::string> fim(log.end() - 2, log.end());
  EXPECT_EQ(fim, (std::vector<std::string>{"R XML não encontrado! Chave de acesso: " + Chave(2001),
                                           "R Não foi gerado Entrada para a Chave de acesso: " + Chave(2001)}));
  EXPECT_EQ(g_geradas, std::vector<std::string>{Chave(2005) + ":10"});
  EXPECT_EQ(MultiCTeDa(*lista)->codEmpresa.AsInteger(), 1);
  EXPECT_EQ(aba->ContaSelecionadas(), 0) << "the search ran: marks gone";
}

// A downloaded CT-e reaches the form with the tree its layout check parsed, the text not parsed again; an
// NF-e (its version read from the text) with its text alone.
TEST_F(GeraEntradaXML, ADownloadedCTeIsHandedOnAsItsCheckParsedIt) {
  const std::string cte = Chave(2008);
  Exec("UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET XML_DOWNLOAD = 'S' WHERE NNF = 2008");
  Exec("INSERT INTO TALVO_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_XML) VALUES (:c, :x)",
       {{"c", Variant(cte)},
        {"x", Variant("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><CTe/></cteProc>")}});
  for (int nnf : {2008, 2005}) {
    SCOPED_TRACE(nnf);
    g_geradas.clear();
    g_arvores.clear();
    Pesquisa();
    Marca(nnf);
    Gera();
    EXPECT_EQ(g_geradas.size(), 1u);
    EXPECT_EQ(g_arvores, std::vector<std::string>{nnf == 2008 ? "árvore" : "texto"});
  }
}

// Each stop logs its one line and ends the run: the later keys are not generated, the search does not run.
TEST_F(GeraEntradaXML, StopsEndTheRun) {
  const std::string nfe310 = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><NFe><infNFe "
                             "versao=\"3.10\"/></NFe></nfeProc>";
  struct Caso {
    const char* nome;
    std::vector<std::string> preparo;
    std::string linha;
  };
  const std::string k = Chave(2005);
  const Caso casos[] = {
      {"an unknown supplier", {"UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = NULL"},
       "R Fornecedor não cadastrado! Chave de Acesso: " + k},
      {"NF-e 3.10", {"UPDATE TALVO_FIS.MDE_XMLNFE SET ARQUIVO_XML = '" + nfe310 + "'"},
       "R Versão de XML não suportada! Apenas permitida versão 4.00 do layout da NFe! Chave de Acesso: " + k},
      {"no stored XML", {"DELETE FROM TALVO_FIS.MDE_XMLNFE"},
       "R Erro ao importar XML do CTe: Chave de Acesso: " + k + " não encontrada!"},
      {"a key with an invoice",
       {"UPDATE TALVO_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '" + k + "' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001"},
       "R Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema"},
  };
  const Variant xml = Valor("SELECT ARQUIVO_XML FROM TALVO_FIS.MDE_XMLNFE WHERE CHAVE = :c", {{"c", Variant(k)}});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    g_geradas.clear();
    Exec("DELETE FROM TALVO_FIS.MDE_XMLNFE");
    Exec("INSERT INTO TALVO_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_XML) VALUES (:c, :x)", {{"c", Variant(k)}, {"x", xml}});
    Exec("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = '11222333000181' WHERE ID_ENTIDADE = 110");
    Exec("UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET XML_DOWNLOAD = 'S' WHERE NNF = 2003");
    Pesquisa();
    Marca(2005);
    Marca(2003);  // after 2005 in view order (newer id first): never reached
    for (const std::string& p : c.preparo) Exec(p);
    const std::vector<std::string> log = Gera();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].substr(0, c.linha.size()), c.linha);
    EXPECT_TRUE(g_geradas.empty());
    EXPECT_EQ(aba->ContaSelecionadas(), 2) << "no search after a stop";
  }
}

}  // namespace
}  // namespace entry_invoice
