// ContingenciaEPEC_test.cpp - the EPEC dialog from the manager's banner:
// the company's pending notes and the counters, the ticks, the run over the
// ticked notes only, and the regeneration (failed writes leave the database
// as it was).
#include "edoc/dialogs/U_eDocContingenciaEPEC.h"

#include "edoc/U_eDoc.h"
#include "edoc/tests/NFeSuite.h"
#include "edoc/tests/XmlAssinado.h"
#include "platform/db/FaultInjection.h"
#include "platform/db/Query.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <string>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;
using teste::DocumentoFalso;
using teste::ManagerFalso;

constexpr const char* kStatus = "AMBIENTE=Produção|MODOATUAL=Normal|SCAN=XXXXInativo|NORMAL=XXXXAtivo [Estatística]";

std::string chaveEpec(int n) {
  std::string num = std::to_string(n);
  num = std::string(9 - num.size(), '0') + num;
  return "3526011234567800019555001" + num + "4" + "00001234" + "0";
}

class Epec : public teste::NFeSuite {
 protected:
  void SetUp() override {
    NFeSuite::SetUp();
    Configura(fake.Host(), fake.Porta());
    Exec("UPDATE TALVO_NFE.PARAMETROS SET ATIVA_CONTROLE_EPEC = 1, CONTROLE_EPEC_INTERVALO = 5");
    fake.Ajusta("|", "NORMAL", kStatus);
    notaSaida();
    // two pending EPEC notes of company 1, one of company 2
    for (const auto& [id, empresa] : {std::pair{6001, 1}, std::pair{6002, 1}, std::pair{6003, 2}}) {
      Exec("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, CODIGO_EMPRESA, SITUACAO, FORMA_EMISSAO, "
           "NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO, TIPO_DOCUMENTO, ORIGEM, SEQUENCIAL_NOTA, VALOR_TOTAL) "
           "VALUES (:id, 0, :e, 'P', 4, :id, '1', :k, 1, 'F', NULL, 10)",
           {{"id", Variant(id)}, {"e", Variant(empresa)}, {"k", Variant(chaveEpec(id))}});
      DocumentoFalso d;
      d.chave = chaveEpec(id);
      d.situacao = "AUTORIZADA";
      d.protocolo = "13526000000" + std::to_string(id);
      d.dtAutorizacao = "06/01/2026 09:00:00";
      d.xml = teste::XmlAssinado(chaveEpec(id));
      fake.Guarda(d);
    }
  }
  /// The manager on note 901, its banner button, `acao` on the dialog.
  void noDialogo(const std::function<void(TF_eDocContingenciaEPEC&)>& acao) {
    Application->CreateForm(F_eDoc);
    TScriptedDriver script;
    script.On("F_eDoc", [&](TCustomForm& f) {
      UserClick(f, "btnContingencia");
      UserClick(f, "B_Sair");
    });
    script.On("F_eDocContingenciaEPEC", [&](TCustomForm& f) {
      acao(static_cast<TF_eDocContingenciaEPEC&>(f));
      UserClick(f, "B_Sair");
    });
    F_eDoc->gerenciarNFe(901);
    FreeAndNil(F_eDoc);
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    EXPECT_EQ(F_eDocContingenciaEPEC, nullptr);
  }
  std::string sit(int id) {
    return Valor("SELECT SITUACAO FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {{"id", Variant(id)}})
        .AsString();
  }
  static std::string contadores(TF_eDocContingenciaEPEC& d) {
    return d.lblTransmQTD->Caption() + " " + d.lblAutorizadosQTD->Caption() + " " + d.lblErrosQTD->Caption();
  }
  ManagerFalso fake;
};

TEST_F(Epec, TransmiteSoAsMarcadasDaEmpresa) {
  noDialogo([&](TF_eDocContingenciaEPEC& d) {
    EXPECT_EQ(d.Caption(), "Documentos em Contingência EPEC não Autorizados");
    EXPECT_EQ(d.Q_Nota->RecordCount(), 2) << "company 2's note is not the manager's";
    EXPECT_EQ(contadores(d), "0 / 2 0 2");
    // every row ticked: inverting unticks all
    d.marcarSelecaoEPEC(2);
    for (d.Q_Nota->First(); !d.Q_Nota->Eof(); d.Q_Nota->Next()) EXPECT_EQ(d.Q_Nota->FieldByName("SEL").AsInteger(), 0);
    // tick 6001 only and transmit
    ASSERT_TRUE(d.Q_Nota->Locate("ID_NOTA_FISCAL", Variant(6001)));
    d.Q_Nota->Edit();
    d.Q_Nota->FieldByName("SEL").SetAsInteger(1);
    d.Q_Nota->Post();
    UserClick(d, "B_Grava");
    EXPECT_TRUE(d.B_Grava->Enabled());
    EXPECT_EQ(d.RichProgresso->Lines().Lines().back(), "Processo Concluído");
    // a new search: 6001 stays listed as authorised
    UserClick(d, "b_localiza");
    EXPECT_EQ(d.Q_Nota->RecordCount(), 2);
    EXPECT_EQ(contadores(d), "1 / 2 1 1");
  });
  EXPECT_EQ(sit(6001), "A");
  EXPECT_TRUE(teste::XmlVerifica(
      Valor("SELECT ARQUIVO_NFE FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 6001").AsString()));
  EXPECT_EQ(sit(6002), "P") << "not ticked: not resolved";
  EXPECT_EQ(sit(6003), "P");
}

TEST_F(Epec, RegeracaoENadaMarcado) {
  // an entry note of the demo invoice 1010, its total out of date
  Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET ORIGEM = 'ES', SEQUENCIAL_NOTA = 1010, VALOR_TOTAL = 1 "
       "WHERE ID_NOTA_FISCAL = 6001");
  const Variant total = Valor("SELECT VALOR_TOTAL FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1010");
  noDialogo([&](TF_eDocContingenciaEPEC& d) {
    // a failing write in the regeneration: the database as before, buttons back
    for (int n = 1; n <= 2; ++n) {
      SCOPED_TRACE(n);
      platform::db::FailNthWrite(n);
      EXPECT_ANY_THROW(d.processarEPEC(true));
      platform::db::FailNthWrite(0);
      EXPECT_TRUE(d.B_Grava->Enabled());
      EXPECT_TRUE(d.b_Resolver->Enabled());
      EXPECT_EQ(Valor("SELECT VALOR_TOTAL FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 6001").AsFloat(), 1.0);
      EXPECT_EQ(sit(6001), "P");
    }
    // nothing ticked: nothing regenerated, nothing resolved
    d.marcarSelecaoEPEC(0);
    {
      TScriptedDriver aviso;
      aviso.Reply(mrOk, "Atenção! Selecione uma nota para prosseguir!");
      UserClick(d, "b_Resolver");
      EXPECT_TRUE(aviso.Done());
    }
    EXPECT_EQ(Valor("SELECT VALOR_TOTAL FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 6001").AsFloat(), 1.0);
    // ticked: regenerated from the entry invoice, then resolved
    d.marcarSelecaoEPEC(1);
    UserClick(d, "b_Resolver");
  });
  EXPECT_EQ(Valor("SELECT VALOR_TOTAL FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 6001").AsFloat(),
            total.AsFloat());
  EXPECT_EQ(sit(6001), "A");
  EXPECT_EQ(sit(6002), "A");
}

}  // namespace
}  // namespace edoc
