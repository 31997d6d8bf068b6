// MultiCTeLista_test.cpp - the entry-invoice list's import tabs driving the
// real import forms on the demo documents of company 1 (src/suite/DemoMde.cpp):
// the stored CT-e checked and routed by its layout, and hostile, oversize or
// truncated stored texts refused in one line with nothing imported.
#include "entry_invoice/tests/NotaSuite.h"

#include "entry_invoice/U_Nota_Entrada_Novo_ImportaXML.h"
#include "entry_invoice/U_Nota_Entrada_Novo_MultiCTe.h"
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
    Exec("UPDATE TALVO_VEN.PARAMETROS SET ATIVAR_INTEGRACAO_MULTI_CTE = 1 WHERE CODIGO_EMPRESA = 1");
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
  }
  std::string Erro(const std::string& chave) {
    const Variant v = Valor("SELECT CTE_LOG_ERROS FROM TALVO_VEN.ITEM_MULTICTE WHERE CTE_CHAVE_ACESSO = :c",
                            {{"c", Variant(chave)}});
    return v.IsNull() ? "<null>" : v.AsString();
  }
  int Notas(const std::string& chave) {
    return Valor("SELECT COUNT(*) FROM TALVO_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :c", {{"c", Variant(chave)}})
        .AsInteger();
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

// 3.00 reaches the generation-3 form, 4.00 the generation-2 form, each with the demo carrier's CT-e: without the
// category's automatic entry-tax rules each form refuses the save in its own words, which land on the row; the
// generation-3 form says nothing in a dialog while the flag is up (the generation-2 form does not read it), no
// invoice is left and the flag is down afterwards.
TEST_F(MultiCTeLista, EachLayoutReachesItsForm) {
  Exec("UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = '77888999000105' WHERE ID_ENTIDADE = 112");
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
  Exec("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, "
       "XML_SENHA, EDOC_DELIMITADOR) VALUES (1, 'https://edoc', '443', 'G1', 'fiscal', 'x', '|')");
  const std::string chave = "35240677888999000105570010000020081876543219";  // the pending CT-e 2008
  Exec("UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET XML_DOWNLOAD = 'S' WHERE CHAVE = :c", {{"c", Variant(chave)}});
  UserSelectTab(*lista, "tsImportacaoXML");
  UserType(*lista, "cxDataInicial", platform::DateToStr(platform::Date() - 30));
  for (const Hostil& h : Hostis()) {
    SCOPED_TRACE(h.nome);
    Exec("DELETE FROM TALVO_FIS.MDE_XMLNFE WHERE CHAVE = :c", {{"c", Variant(chave)}});
    Exec("INSERT INTO TALVO_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_XML) VALUES (:c, :x)",
         {{"c", Variant(chave)}, {"x", Variant(h.texto)}});
    Pesquisa();
    entry_invoice::TImportacaoXML& xml = *entry_invoice::ImportacaoXMLDa(*lista);
    TcxGridDBTableView& v = *xml.view_ImportacaoXml;
    for (int r : v.ViewOrder())
      if (v.Values(r, v.GetColumnByFieldName("CHAVE")).AsString() == chave)
        Acao([&] { v.UserSetValue(r, v.GetColumnByFieldName("Check"), Variant(1)); });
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

}  // namespace
}  // namespace xml_import
