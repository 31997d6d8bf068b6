// MultiCTeLista_test.cpp - the entry-invoice list's import tabs driving the
// real import forms on the demo documents of company 1 (src/suite/DemoMde.cpp):
// the stored CT-e checked, routed by its layout and saved unattended, whole
// or not at all; and hostile, oversize or truncated stored texts refused in
// one line with nothing imported.
#include "entry_invoice/tests/NotaSuite.h"

#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include "core/forms/NumEdit.h"
#include "entry_invoice/U_Nota_Entrada_Novo_ImportaXML.h"
#include "entry_invoice/U_Nota_Entrada_Novo_MultiCTe.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"



namespace xml_import {
namespace {

using namespace platform::vcl;
using platform::Variant;
using entry_invoice::TF_Nota_Entrada_Novo;

const std::string kChave300 = "50241277888999000105570010000030011300130010";
const std::string kChave400 = "50241277888999000105570010000030021300230020";
const std::string kChave200 = "50241277888999000105570010000030031300330030";

/// Texts the import must refuse before reading anything: what each is, and a part of its reason.
struct Hostil {
  const char* nome;
  std::string texto;
  const char* motivo;
};
std::vector<Hostil> Hostis() {
  std::string grande = "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><!--";
  grande.append(100u << 20, 'x');
  grande += "--></cteProc>";
  return {
      {"DOCTYPE and entities",
       "<?xml version=\"1.0\"?><!DOCTYPE cteProc [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
       "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\">&b;</cteProc>",
       "DOCTYPE"},
      {"100 MB", std::move(grande), ""},
      {"truncated", "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><CTe><infCte versao=\"3.0",
       ""},
  };
}

class MultiCTeLista : public entry_invoice::teste::ListaNaAba {
 protected:
  void SetUp() override {
    ListaNaAba::SetUp();
    AbreNaAba("tsMultiCTe");
    aba = entry_invoice::MultiCTeDa(*lista);
    ASSERT_NE(aba, nullptr);
  }
  void Importa(const std::string& chave) {
    platform::db::TQuery& q = *lista->Q_MultiCTE;
    for (q.First(); !q.Eof() && q.FieldByName("CTE_CHAVE_ACESSO").AsString() != chave; q.Next()) {
    }
    ASSERT_FALSE(q.Eof()) << chave;
    Acao([&] { UserClick(*lista, "btnImportarMultiCTE"); });
    // the event loop's turn before the next click: a released form is gone
    Application->ProcessMessages();
  }
  /// The XML tab over the last month, with the e-Doc connection's settings.
  void NaAbaXml() {
    Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, "
         "XML_SENHA, EDOC_DELIMITADOR) VALUES (1, 'https://edoc', '443', 'G1', 'fiscal', 'x', '|')");
    UserSelectTab(*lista, "tsImportacaoXML");
    UserType(*lista, "cxDataInicial", platform::DateToStr(platform::Date() - 30));
  }
  /// The XML tab searched again and the key's row marked.
  void MarcaNaAbaXml(const std::string& chave) {
    Pesquisa();
    TcxGridDBTableView& v = *entry_invoice::ImportacaoXMLDa(*lista)->view_ImportacaoXml;
    for (int r : v.ViewOrder())
      if (v.Values(r, v.GetColumnByFieldName("CHAVE")).AsString() == chave)
        Acao([&] { v.UserSetValue(r, v.GetColumnByFieldName("Check"), Variant(1)); });
  }
  using ListaNaAba::Erro;
  /// The row's error column.
  std::string Erro(const std::string& chave) {
    const Variant v = Valor("SELECT CTE_LOG_ERROS FROM TALVO_VEN.ITEM_MULTICTE WHERE CTE_CHAVE_ACESSO = :c",
                            {{"c", Variant(chave)}});
    return v.IsNull() ? "<null>" : v.AsString();
  }
  int Notas(const std::string& chave) {
    return Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :c", {{"c", Variant(chave)}})
        .AsInteger();
  }
  /// The rows of a query, without the query's text.
  static std::string Linhas(const std::string& sql) {
    const std::string r = Conteudo({sql});
    return r.substr(r.find('\n') + 1);
  }
  void TearDown() override {
    platform::db::FailNthWrite(0);
    ListaNaAba::TearDown();
  }
  entry_invoice::TMultiCTe* aba = nullptr;
};

TEST_F(MultiCTeLista, Layout200IsRefusedByItsRoot) {
  Importa(kChave200);
  EXPECT_EQ(Erro(kChave200),
            "Erro ao importar XML: Versão de XML não suportada! Apenas permitida versão 4.00 do layout da NFe! - "
            "Chave de Acesso: " + kChave200);
  EXPECT_EQ(Notas(kChave200), 0);
  EXPECT_FALSE(entry_invoice::ImportacaoMultiCTe);
}

// Without the category's ICMS rule each form refuses the save in its own words, which land on the row: the
// generation-3 form says nothing in a dialog while the flag is up (the generation-2 form does not read it), no
// invoice is left and the flag is down afterwards.
TEST_F(MultiCTeLista, WithoutTheCategorysRuleEachFormRefusesInItsOwnWords) {
  Exec("DELETE FROM TALVO_FIS.PARAMETRO_IMP_ENT_ICMS WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 4");
  struct Caso {
    std::string chave;
    const char* erro;
    bool dialogos;
  };
  for (const Caso& c : {Caso{kChave300, "Ocorreu um erro ao buscar as Regras de Impostos de ICMS", false},
                        Caso{kChave400, "Importação não realizada!", true}}) {
    SCOPED_TRACE(c.chave);
    TScriptedDriver script;
    script.AutoOk = true;
    ClearTranscript();
    Importa(c.chave);
    const std::string erro = Erro(c.chave);
    EXPECT_EQ(erro.rfind(c.erro, 0), 0u) << erro;
    EXPECT_EQ(TranscriptText().find("Regra de impostos") != std::string::npos, c.dialogos) << TranscriptText();
    EXPECT_EQ(Notas(c.chave), 0);
    EXPECT_FALSE(entry_invoice::ImportacaoMultiCTe);
  }
}

// A hostile, an oversize and a truncated stored CT-e: one line each on the row, nothing imported, no form.
TEST_F(MultiCTeLista, HostileStoredCTeIsRefusedInOneLine) {
  for (const Hostil& h : Hostis()) {
    SCOPED_TRACE(h.nome);
    Exec("UPDATE TALVO_VEN.ITEM_MULTICTE SET CTE_XML = :x WHERE ID_ITEM_MULTICTE = 2", {{"x", Variant(h.texto)}});
    Pesquisa();
    ClearTranscript();
    Importa(kChave300);
    const std::string erro = Erro(kChave300);
    EXPECT_EQ(erro.rfind("Erro ao importar XML: ", 0), 0u) << erro;
    const std::string fim = " - Chave de Acesso: " + kChave300;
    ASSERT_GT(erro.size(), fim.size());
    EXPECT_EQ(erro.substr(erro.size() - fim.size()), fim);
    EXPECT_NE(erro.find(h.motivo), std::string::npos) << erro;
    EXPECT_EQ(erro.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(Notas(kChave300), 0);
    EXPECT_EQ(TranscriptText().find("MessageBox"), std::string::npos) << TranscriptText();
  }
}

// The same texts stored as a downloaded CT-e of the XML tab: one red line, no form shown, the run stopped.
TEST_F(MultiCTeLista, HostileDownloadedDocumentIsRefusedInOneLine) {
  const std::string chave = "35240677888999000105570010000020081876543219";  // the pending CT-e 2008
  Exec("UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET XML_DOWNLOAD = 'S' WHERE CHAVE = :c", {{"c", Variant(chave)}});
  NaAbaXml();
  for (const Hostil& h : Hostis()) {
    SCOPED_TRACE(h.nome);
    Exec("DELETE FROM TALVO_FIS.MDE_XMLNFE WHERE CHAVE = :c", {{"c", Variant(chave)}});
    Exec("INSERT INTO TALVO_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_XML) VALUES (:c, :x)",
         {{"c", Variant(chave)}, {"x", Variant(h.texto)}});
    MarcaNaAbaXml(chave);
    ClearTranscript();
    Acao([&] { UserClick(*lista, "b_importa_nota"); });
    const TRichEdit& log = *lista->redtResultado;
    ASSERT_EQ(log.Lines().Count(), 1u) << TranscriptText();
    const std::string linha = log.Lines()[0];
    EXPECT_EQ(linha.rfind("Erro ao importar XML: ", 0), 0u) << linha;
    EXPECT_NE(linha.find(h.motivo), std::string::npos) << linha;
    EXPECT_EQ(linha.substr(linha.size() - chave.size()), chave);
    EXPECT_EQ(log.LineAttributes(0).Color, clRed);
    EXPECT_EQ(TranscriptText().find("ShowModal"), std::string::npos) << TranscriptText();
    EXPECT_EQ(Notas(chave), 0);
  }
}



// ---- the demo's CT-e saved unattended -------------------------------------------------------------

/// What a save writes.
constexpr std::initializer_list<const char*> kTabelasGravacao = {
    "TALVO_MAT.NOTA_ENTRADA",           "TALVO_MAT.ITEM_ENTRADA",          "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA",
    "TALVO_FIN.TITULO_PAGAR",           "TALVO_FIN.CUSTO_TITULO_PAGAR",    "TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS",
    "TALVO_MAT.PARAMETRO_IMPORT_XML_CTE", "TALVO_MAT.DEPARA_NATUREZA_OPERACAO"};

/// The run as the clerk starts it: the generation-3 form closes the invoice and opens it in the editor, which
/// the clerk leaves (past its question on the close's divergences); the generation-2 form opens it unclosed.
void ScriptDoEditor(TScriptedDriver& script, bool v3) {
  script.AutoOk = true;
  script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& e) { e.Close(); });
  if (v3) script.Reply(mrYes, "Deseja realmente sair?");
}

// CT-e 3.00 through the generation-3 form and 4.00 through the generation-2 form, from their rows, with the
// demo's parameters and rules: one invoice each, of the carrier, under category 4, with an item per learned
// component, the rule's CFOP and situations, the document's title, the 3.00 one distributed to the
// parameters' account and cost object (the generation-2 form is given none), and the document byte for byte.
TEST_F(MultiCTeLista, DemoCTeOfEachLayoutSavedUnattended) {
  struct Caso {
    std::string chave;
    bool v3;
    const char* nota;  ///< number, kind, supplier, category, services, situation
    const char* distribuicao;
  };
  for (const Caso& c : {Caso{kChave300, true, "3001|CTe|12|4|D", "  8201|41102|11|1420\n"},
                        Caso{kChave400, false, "3002|CTe|12|4|A", ""}}) {
    SCOPED_TRACE(c.chave);
    TScriptedDriver script;
    ScriptDoEditor(script, c.v3);
    Importa(c.chave);
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(Erro(c.chave), "<null>");
    ASSERT_EQ(Notas(c.chave), 1);
    const std::string k =
        Valor("SELECT TO_CHAR(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :c",
              {{"c", Variant(c.chave)}})
            .AsString();
    EXPECT_EQ(Valor("SELECT NOTA_ENTRADA || '|' || ESPECIE || '|' || CODIGO_FORNECEDOR || '|' || "
                    "SEQUENCIAL_CATEGORIA_ENTRADA || '|' || SITUACAO FROM TALVO_MAT.NOTA_ENTRADA "
                    "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k)
                  .AsString(),
              c.nota);
    EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, "
                     "SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS, CREDITA_ICMS, VALOR_ICMS_NFE FROM TALVO_MAT.ITEM_ENTRADA "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k + " ORDER BY CODIGO_MATERIAL"),
              "  8201|1420|2352|590|03|70|0|0\n  8202|80|2352|590|03|70|0|0\n");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k +
                    " AND CODIGO_BASE_CREDITO + 0 = 2 AND CODIGO_TIPO_CREDITO + 0 = 101")
                  .AsInteger(),
              2)
        << "the CFOP's credit base and type";
    EXPECT_EQ(Linhas("SELECT VALOR, TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY') FROM TALVO_FIN.TITULO_PAGAR "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
              "  1500|02/12/2024\n");
    EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR FROM "
                     "TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
              c.distribuicao);
    EXPECT_EQ(Valor("SELECT ARQUIVO_XML FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsString(),
              Valor("SELECT CTE_XML FROM TALVO_VEN.ITEM_MULTICTE WHERE CTE_CHAVE_ACESSO = :c", {{"c", Variant(c.chave)}})
                  .AsString());
    EXPECT_FALSE(entry_invoice::ImportacaoMultiCTe);
  }
}

// Each write of those runs failing in turn: before the commit the row records the failure and nothing is saved;
// a failure past the commit (the generation-3 form's close of the invoice) leaves the one invoice and says so on
// the row. Once past the last write the run saves; the next click refuses the key as a duplicate instead of
// saving a second invoice.
TEST_F(MultiCTeLista, EveryWriteOfTheRunFailingRecordsTheErrorAndSavesNothing) {
  for (auto [chave, v3] : {std::pair{kChave300, true}, std::pair{kChave400, false}}) {
    SCOPED_TRACE(chave);
    const std::string antes = Foto(kTabelasGravacao);
    int antesDoCommit = 0, depoisDoCommit = 0;
    for (int n = 1; n < 120 && Notas(chave) == 0; ++n) {
      SCOPED_TRACE(n);
      TScriptedDriver script;
      ScriptDoEditor(script, v3);
      platform::db::FailNthWrite(n);
      Importa(chave);
      platform::db::FailNthWrite(0);
      const std::string erro = Erro(chave);
      EXPECT_FALSE(entry_invoice::ImportacaoMultiCTe);
      if (Notas(chave) == 0) {
        EXPECT_NE(erro.find("Simulated write failure"), std::string::npos) << erro;
        ASSERT_EQ(Foto(kTabelasGravacao), antes);
        ++antesDoCommit;
      } else if (erro != "<null>") {
        EXPECT_NE(erro.find("inconsist"), std::string::npos) << erro;
        ++depoisDoCommit;
      }
    }
    EXPECT_GE(antesDoCommit, v3 ? 8 : 5) << "the row's error, header, items, distribution, title, text";
    EXPECT_EQ(depoisDoCommit > 0, v3) << "the generation-3 form closes the invoice after its commit";
    ASSERT_EQ(Notas(chave), 1);
    // the retry
    Importa(chave);
    EXPECT_EQ(Erro(chave).rfind("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema", 0), 0u)
        << Erro(chave);
    EXPECT_EQ(Notas(chave), 1);
  }
}


// The downloaded NF-e 2005 of BOA VISTA generated from the XML tab: the generation-3 form shown with the document,
// the clerk choosing category 71 (its automatic rules map the item learned for the supplier's product) and
// saving; one invoice of the supplier with its item, rule taxes, title and the document byte for byte. Each write
// of the save failing in turn leaves no invoice and the form says so.
TEST_F(MultiCTeLista, DownloadedNFeMappedAndSavedFromTheXmlTab) {
  // no open advance of the supplier to pick on saving (the demo's 591 and 592 left out)
  Exec("DELETE FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR IN (591, 592)");
  // what the clerk registered for the supplier's product: the material and its unit
  Exec("INSERT INTO TALVO_MAT.MATERIAL_FORNECEDOR (CODIGO_MATERIAL, CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR) "
       "VALUES (7101, 10, 'BV-100')");
  Exec("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = '11222333000181', UF = 'SP' WHERE ID_ENTIDADE = 110");
  Exec("UPDATE TALVO_MAT.MATERIAL SET SITUACAO = 'D', CODIGO_ALMOXARIFADO = 71 WHERE CODIGO_MATERIAL = 7101");
  Exec("INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('SC', 'SACO')");
  Exec("INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO) "
       "VALUES (7101, 'SC', 1)");
  const std::string chave = "35240611222333000181550010000020051876543218";
  // an operation inside the state, as the demo company's (SP) rules for category 71 are
  std::string texto =
      Valor("SELECT ARQUIVO_XML FROM TALVO_FIS.MDE_XMLNFE WHERE CHAVE = :c", {{"c", Variant(chave)}}).AsString();
  texto.replace(texto.find("<CFOP>6102</CFOP>"), 17, "<CFOP>5102</CFOP>");
  Exec("UPDATE TALVO_FIS.MDE_XMLNFE SET ARQUIVO_XML = :x WHERE CHAVE = :c", {{"x", Variant(texto)}, {"c", Variant(chave)}});
  NaAbaXml();
  using Form = generation3::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
  auto gera = [&](int falha, std::string& erro) {
    MarcaNaAbaXml(chave);
    TScriptedDriver script;
    script.AutoOk = true;
    script.On("F_Nota_Entrada_DE_PARA_Produtos_V3_Novo", [&](TCustomForm& tela) {
      auto& f = dynamic_cast<Form&>(tela);
      f.edt_Data->SetDate(platform::Date());
      f.edt_CategoriaEntrada->SetText("71");
      erro = Erro([&] { f.edt_CategoriaEntrada->DoExit(); });
      if (!erro.empty()) return f.Close();
      platform::db::FailNthWrite(falha);
      erro = Erro([&] { f.B_GravaClick(f.B_Grava); });
      platform::db::FailNthWrite(0);
      if (!erro.empty()) f.Close();
    });
    script.On("F_Nota_Entrada_Detalhe_Novo", [](TCustomForm& e) { e.Close(); });
    ClearTranscript();
    Acao([&] { UserClick(*lista, "b_importa_nota"); });
    Application->ProcessMessages();
  };
  const std::string antes = Foto(kTabelasGravacao);
  int falhas = 0;
  for (int n = 1; n < 120; ++n) {
    SCOPED_TRACE(n);
    std::string erro;
    gera(n, erro);
    if (erro.find("Simulated") == std::string::npos) {
      EXPECT_EQ(erro, "") << TranscriptText();
      break;
    }
    ++falhas;
    ASSERT_EQ(Notas(chave), 0) << erro;
    ASSERT_EQ(Foto(kTabelasGravacao), antes);
  }
  EXPECT_GE(falhas, 5) << "header, item, title, text";
  ASSERT_EQ(Notas(chave), 1) << TranscriptText();
  const std::string k =
      Valor("SELECT TO_CHAR(SEQUENCIAL_NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :c",
            {{"c", Variant(chave)}})
          .AsString();
  EXPECT_EQ(Linhas("SELECT NOTA_ENTRADA, CODIGO_FORNECEDOR, SEQUENCIAL_CATEGORIA_ENTRADA, TOTAL_PRODUTOS FROM "
                   "TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  2005|10|71|2300\n");
  EXPECT_EQ(Linhas("SELECT CODIGO_MATERIAL, QUANTIDADE, VALOR_TOTAL, CODIGO_NATUREZA_OPERACAO, "
                   "CODIGO_SITUACAO_TRIBUTARIA, SITUACAO_TRIBUTARIA_IPI, SITUACAO_TRIBUTARIA_PIS FROM "
                   "TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  7101|100|2415|1556|500|03|56\n")
      << "the rule's 5 % of IPI on 2,300.00 in the item's total";
  EXPECT_EQ(Linhas("SELECT VALOR, TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY') FROM TALVO_FIN.TITULO_PAGAR "
                   "WHERE SEQUENCIAL_NOTA_ENTRADA = " + k),
            "  2300|10/07/2024\n");
  EXPECT_EQ(Valor("SELECT ARQUIVO_XML FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + k).AsString(),
            Valor("SELECT ARQUIVO_XML FROM TALVO_FIS.MDE_XMLNFE WHERE CHAVE = :c", {{"c", Variant(chave)}}).AsString());
}

}  // namespace
}  // namespace xml_import
