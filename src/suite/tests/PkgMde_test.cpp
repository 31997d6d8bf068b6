// PkgMde_test.cpp - TALVO_FIS.PKG_MDE as the MD-e tab calls it: named
// arguments, the history row of each event, the replies by rule and by
// script, the download's flags and stored XML.
#include "suite/PkgMde.h"

#include "platform/oracle/Session.h"
#include "suite/Suite.h"

#include <gtest/gtest.h>

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

constexpr const char* kNfe = "35240611222333000181550010000020011876543219";  // demo: pending
// The access keys differ in their model digits after the issuer's CNPJ: 55 for the NF-e above, 57
// for this CT-e.
constexpr const char* kCte = "35240677888999000105570010000020081876543219";  // demo: CT-e pending

// Each test gets its own in-memory database, so events, scripts and parameters from one never
// reach the other.
class PkgMde : public ::testing::Test {
 protected:
  void SetUp() override {
    s = suite::CreateDatabase(":memory:");
    suite::LoadDemoData(*s);
    // The history rows are expected to carry this user, so it is set before any event is sent.
    s->SetUser("DEMO", 1);
  }
  // Runs a query whose only bind is :c and joins every column of every row with "|", a clear value
  // showing as "-". Rows get no separator of their own and no row gives "". A reply that itself
  // holds "|" blends in: in "3|DEMO|-|573|Rejeição: Duplicidade de evento|" only the first three
  // fields are separate columns.
  std::string linha(const std::string& sql, const char* chave) {
    Binds b{{"c", Variant(chave)}};
    auto c = s->Query(sql, b);
    std::string r;
    while (c->Next())
      for (std::size_t i = 0; i < c->Columns().size(); ++i)
        r += (r.empty() ? "" : "|") + (c->Value(i).IsClear() ? std::string("-") : c->Value(i).AsString());
    return r;
  }
  void manifesta(const char* chave, const char* evento, const char* justificativa = "") {
    Binds b{{"empresa", Variant(1)}, {"chave", Variant(chave)}, {"evento", Variant(evento)},
            {"just", Variant(justificativa)}};
    // The COMMIT shares the block with the call, so an error raised by the procedure skips it.
    s->Execute("BEGIN TALVO_FIS.PKG_MDE.PR_EXECUTAR_MDE(pn_cod_empresa => :empresa, pv_tipo_consulta => 'NFE', "
               "pv_chave => :chave, pv_manifesto => :evento, pv_justificativa => :just, pv_manifesto_terc => 'N', "
               "pv_xml_invalido_resolve => 'N'); COMMIT; END;",
               b);
  }
  std::string ultimoRetorno(const char* chave) {
    // The highest ID is taken among this key's rows only, so events of another document don't
    // interfere.
    return linha("SELECT EVENTO, USUARIO, JUSTIFICATIVA, WEBSERVICE_RETORNO FROM TALVO_NFE.HISTORICO_MANIFESTO "
                 "WHERE ID_HISTORICO_MANIFESTO = (SELECT MAX(ID_HISTORICO_MANIFESTO) FROM "
                 "TALVO_NFE.HISTORICO_MANIFESTO WHERE CHAVE_ACESSO = :c)",
                 chave);
  }
  std::unique_ptr<platform::oracle::Session> s;
};

TEST_F(PkgMde, EventsAreRecordedWithTheRuleReplyAndARepeatIsADuplicate) {
  manifesta(kNfe, "3", "não reconheço");
  EXPECT_EQ(ultimoRetorno(kNfe), "3|DEMO|não reconheço|135|Evento registrado e vinculado a NF-e|AUTORIZADA|");
  EXPECT_EQ(linha("SELECT CIENCIAOPERACAO_CONFIRMADA FROM TALVO_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :c", kNfe), "S");
  // The refused repeat still adds a history row, now without a justification.
  manifesta(kNfe, "3");
  EXPECT_EQ(ultimoRetorno(kNfe), "3|DEMO|-|573|Rejeição: Duplicidade de evento|");
  // The company's delimiter shapes the reply.
  Binds none;
  // The row is for company 1, the one the calls pass, and applies from the next call in the same
  // session.
  s->Execute("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, EDOC_DELIMITADOR) VALUES (1, ';')", none);
  manifesta(kNfe, "2");
  EXPECT_EQ(ultimoRetorno(kNfe), "2|DEMO|-|135;Evento registrado e vinculado a NF-e;AUTORIZADA;");
  // A CT-e's individual manifest is recorded as a disagreement.
  Binds b{{"chave", Variant(kCte)}};
  // Type '1' goes in and the history is expected to hold "X".
  s->Execute("BEGIN TALVO_FIS.PKG_MDE.MANIFESTO_MDE_INDIVIDUAL(pv_manifesto_tipo => '1', pv_tipo_consulta => 'CTE', "
             "pv_chave => :chave, pv_codigo_empresa => 1, pv_justificativa => 'avaria'); COMMIT; END;",
             b);
  EXPECT_EQ(ultimoRetorno(kCte), "X|DEMO|avaria|135;Evento registrado e vinculado a NF-e;AUTORIZADA;");
}

TEST_F(PkgMde, ScriptsReplaceTheReplyTheFlagsOrFail) {
  suite::TRoteiroMde rejeita;
  rejeita.Resposta = "REJEITADA|Chave inválida|";
  suite::RoteiroMde(*s, kNfe, rejeita);
  manifesta(kNfe, "2");
  EXPECT_EQ(ultimoRetorno(kNfe), "2|DEMO|-|REJEITADA|Chave inválida|");
  EXPECT_EQ(linha("SELECT CIENCIAOPERACAO_CONFIRMADA FROM TALVO_FIS.MDE_CONSULTARETORNO WHERE CHAVE = :c", kNfe), "N");

  suite::TRoteiroMde falha;
  falha.Erro = "ORA-20001: Sefaz fora do ar";
  suite::RoteiroMde(*s, kNfe, falha);
  EXPECT_THROW(manifesta(kNfe, "1"), OracleError);
  // The last row is still the rejected event 2, so the failed event 1 left none.
  EXPECT_EQ(ultimoRetorno(kNfe), "2|DEMO|-|REJEITADA|Chave inválida|") << "nothing written";

  // The download: flags by rule, then as scripted, the XML stored unless told otherwise.
  const char* kXml = "SELECT XML_DOWNLOAD, XML_EXPORTADO, ARQUIVO_XML_INVALIDO, (SELECT COUNT(*) FROM "
                     "TALVO_FIS.MDE_XMLNFE X WHERE X.CHAVE = M.CHAVE) FROM TALVO_FIS.MDE_CONSULTARETORNO M WHERE CHAVE = :c";
  // A default script takes the place of the failing one, which would otherwise make the next call
  // throw.
  suite::RoteiroMde(*s, kNfe, {});
  manifesta(kNfe, "");
  EXPECT_EQ(linha(kXml, kNfe), "S|S|N|1");
  suite::TRoteiroMde semXml;
  semXml.XmlDownload = "N";
  semXml.XmlExportado = "N";
  // Independent of the two flags above: this one brings the stored XML count, the last column of
  // kXml, to 0.
  semXml.GuardaXml = false;
  suite::RoteiroMde(*s, kCte, semXml);
  Binds b{{"chave", Variant(kCte)}};
  // Positional arguments this time, with NULL where the event would go.
  s->Execute("BEGIN TALVO_FIS.PKG_MDE.PR_EXECUTAR_MDE(1, 'CTE', :chave, NULL, NULL, NULL, 'N'); COMMIT; END;", b);
  EXPECT_EQ(linha(kXml, kCte), "N|N|N|0");
  // The condition on :c is there only because linha binds it; the key has no part in the result.
  EXPECT_EQ(linha("SELECT TALVO.SO_NUMERO('12.345.678/0001-95') FROM DUAL WHERE :c IS NOT NULL", kCte), "12345678000195");
}

}  // namespace
