// Documentos_test.cpp - "Documentos" on manifest 500 and the boletos after a
// send: the duplicates and boletos of the selection by the company's route
// (the boleto form, the boleto service, nothing), the duplicate layouts, the
// settled and not homologated titles, the devolution voucher and the stub
// list; on the boleto service the nosso número generated first, only the
// authorised notes' titles, a title without one left out; the CT-e tab's
// template dialog; every key the run filled empty again.
#include "edoc/U_eDoc.h"

#include "core/forms/U_Preview.h"
#include "edoc/tests/FaturamentoSuite.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <vector>

namespace edoc {
namespace {

using namespace platform::vcl;
using platform::Variant;

class Documentos : public teste::FaturamentoSuite {
 protected:
  void SetUp() override {
    FaturamentoSuite::SetUp();
    Exec("UPDATE TALVO.CONFIG_TALVO SET IMPRIME_DUPLICATA = NULL");
  }
  void layout(const char* l) {
    Exec("UPDATE TALVO.CONFIG_TALVO SET IMPRIME_DUPLICATA = :l", {{"l", l ? Variant(l) : Variant::Null()}});
  }
  void rota(const char* r) {
    Exec("UPDATE TALVO_FIN.CONTA_CORRENTE SET TIPO_REMESSA = :r WHERE SEQUENCIAL_CONTA_CORRENTE = 1",
         {{"r", Variant(r)}});
  }
  /// "Documentos" clicked; `antes` the dialogs expected ahead of the previews, every preview closed and its
  /// report's name kept in `previas`.
  void documentos(const std::function<void(TScriptedDriver&)>& antes = {}, int previasEsperadas = 1) {
    previas.clear();
    clica("btnDocumentos", {}, [&](TScriptedDriver& s) {
      if (antes) antes(s);
      for (int i = 0; i < previasEsperadas; ++i)
        s.On("F_Preview", [this](TCustomForm& p) {
          platform::print::TppReport* r = static_cast<core::TF_Preview&>(p).ppViewer1->Report();
          previas.push_back(r ? r->Name() : "?");
          UserClick(p, "B_Sair");
        });
    });
  }
  std::vector<std::string> previas;
};

// ---- the boleto form's route ---------------------------------------------------------------------

TEST_F(Documentos, BoletosEDuplicatasDaSelecaoPelaRotaDoFormulario) {
  notaPedido(101, "A");
  notaPedido(102, "A", kDuplicata);
  notaPedido(103, "A");
  titulo(1001, 101);
  titulo(1003, 103);
  homologa();
  layout("PADRAO");
  documentos();
  EXPECT_EQ(erro, "");
  EXPECT_EQ(chamadas, (std::vector<std::string>{"duplicatas empresa=1 8=102;",
                                                "boletos empresa=1 envia=0 op=2 enviar 9=101;103;"}));
  EXPECT_EQ(previas, std::vector<std::string>{"ppRelatorio"}) << "the stub list of the authorised notes";
  conjuntosVazios();
}

TEST_F(Documentos, LeiautesDaDuplicata) {
  notaPedido(101, "A");
  notaPedido(102, "A", kDuplicata);
  titulo(1001, 101);
  homologa();
  const std::string boletos = "boletos empresa=1 envia=0 op=2 enviar 9=101;";
  struct Caso {
    const char* layout;
    const char* mensagem;  // "" none
    std::vector<std::string> chamadas;
    int previas;
  } casos[] = {
      {nullptr, "", {boletos}, 1},
      {"  padrao ", "", {"duplicatas empresa=1 8=102;", boletos}, 1},
      // an own export this module does not hold: said, and the boletos follow
      {"EX_EDOC_IMPRESSAO_DUPLICATA_FELISCA", "Não foi possível executar a impressão da(s) duplicata(s)!", {boletos}, 1},
      {"DUPLICATA_XPTO",
       "Layout de Duplicata (DUPLICATA_XPTO) não homologado para o eDoc! Verifique os parametros de configuração do "
       "sistema.",
       {},
       0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.layout ? c.layout : "(none)");
    layout(c.layout);
    chamadas.clear();
    documentos(
        [&](TScriptedDriver& s) {
          if (*c.mensagem) s.Reply(mrOk, c.mensagem);
        },
        c.previas);
    EXPECT_EQ(erro, "");
    EXPECT_EQ(chamadas, c.chamadas);
    conjuntosVazios();
    }
}

// Invoices paid only by duplicate: no boleto; with no layout configured no duplicate either, the stub list
// still shown. Paid only by boleto: the duplicate report asked with no invoice in key 8.
TEST_F(Documentos, SoDuplicatasOuSoBoletos) {
  notaPedido(101, "A", kDuplicata);
  notaPedido(102, "A", kDuplicata);
  homologa();
  documentos();
  EXPECT_EQ(erro, "");
  EXPECT_TRUE(chamadas.empty()) << ::testing::PrintToString(chamadas);
  EXPECT_EQ(previas, std::vector<std::string>{"ppRelatorio"});
  layout("PADRAO");
  documentos();
  EXPECT_EQ(chamadas, std::vector<std::string>{"duplicatas empresa=1 8=101;102;"});
  conjuntosVazios();
  chamadas.clear();
  tiraNotas({101, 102});
  notaPedido(103, "A");
  titulo(1003, 103);
  documentos();
  EXPECT_EQ(chamadas, (std::vector<std::string>{"duplicatas empresa=1 8=", "boletos empresa=1 envia=0 op=2 enviar 9=103;"}));
  conjuntosVazios();
}

TEST_F(Documentos, TitulosBaixadosOuContaNaoHomologada) {
  notaPedido(101, "A");
  titulo(1001, 101);
  // not homologated: the boleto area's warning, no boletos
  documentos([](TScriptedDriver& s) {
    s.Reply(mrOk, "ATENÇÃO: Não está homologada a impressão de boleto para a conta 45123-9, espécie de cobrança 00071");
  });
  EXPECT_TRUE(chamadas.empty());
  homologa();
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET DATA_BAIXA = TRUNC(SYSDATE)");
  documentos([](TScriptedDriver& s) {
    s.Reply(mrOk, "Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no "
                  "programa de Títulos a Receber.");
  });
  EXPECT_TRUE(chamadas.empty());
  conjuntosVazios();
}

TEST_F(Documentos, SelecaoComNotaNaoAutorizadaParaAntesDosBoletos) {
  notaPedido(101, "A");
  notaPedido(102, "D");
  titulo(1001, 101);
  homologa();
  documentos([](TScriptedDriver& s) { s.Reply(mrOk, "Não é permitido a impressão dos Documentos da(s) nota(s) 102 "); }, 0);
  EXPECT_TRUE(chamadas.empty());
  conjuntosVazios();
}

TEST_F(Documentos, VoucherDaDevolucaoEmCreditoDaPrimeiraNota) {
  notaPedido(101, "A");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, ID_NOTA_FISCAL) VALUES (9101, 1, 101)");
  Exec("INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, NUMERO_PEDIDO, DATA, CODIGO_CLIENTE, "
       "CODIGO_EMPRESA, OPCAO_DEVOLUCAO, SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, VOUCHER_UTILIZADO, VALOR_VOUCHER) "
       "VALUES (77, 101, DATE '2026-03-01', 20, 1, 'C', 9101, 1, 0, 250.5)");
  documentos({}, 2);
  EXPECT_EQ(previas, (std::vector<std::string>{"ppVoucher", "ppRelatorio"}));
  // a used voucher, or a devolution not in credit, is not shown
  for (const char* sql : {"UPDATE TALVO_VEN.BOLETIM_OCORRENCIA_DEV SET VOUCHER_UTILIZADO = 1",
                          "UPDATE TALVO_VEN.BOLETIM_OCORRENCIA_DEV SET VOUCHER_UTILIZADO = NULL, OPCAO_DEVOLUCAO = 'T'"}) {
    Exec(sql);
    documentos();
    EXPECT_EQ(previas, std::vector<std::string>{"ppRelatorio"}) << sql;
  }
}

// ---- the boleto service ------------------------------------------------------------------------

TEST_F(Documentos, ServicoDeBoletosRegistraOsTitulosDasNotasAutorizadas) {
  notaPedido(101, "A");
  notaPedido(102, "D");  // not authorised: its titles stay out
  notaPedido(103, "A", kDuplicata);
  titulo(1001, 101);
  titulo(1002, 102);
  titulo(1003, 103);
  for (const char* r : {"PM", "PA"}) {
    SCOPED_TRACE(r);
    rota(r);
    Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL");
    Exec("UPDATE TALVO_FIN.BANCO SET NUMERO_BOLETO = 40, TIPO_NUMERACAO_BOLETO = 'B' WHERE CODIGO_BANCO = 1");
    chamadas.clear();
    // no previews: the service prints its own, whatever the selection's states
    documentos({}, 0);
    EXPECT_EQ(erro, "");
    EXPECT_EQ(chamadas, (std::vector<std::string>{"registro 1001;1003; nosso=41;42;",
                                                  "pdf 1001;1003; GESTAO_VENDAS E-DOC", "imprime 1001;1003; Print"}));
    EXPECT_EQ(Coluna("SELECT NVL(NUMERO_TITULO_BANCO, '-') FROM TALVO_FIN.TITULO_RECEBER "
                     "WHERE SEQUENCIAL_TITULO_RECEBER IN (1001, 1002, 1003) ORDER BY SEQUENCIAL_TITULO_RECEBER"),
              "41;-;42");
    conjuntosVazios();
  }
}

TEST_F(Documentos, TituloSemNossoNumeroFicaForaComLinhaVermelha) {
  rota("PM");
  notaPedido(101, "A");
  notaPedido(102, "A");
  titulo(1001, 101);
  titulo(1002, 102);
  // bank 237 numbers by account and has no default one
  Exec("UPDATE TALVO_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = 'C', SEQUENCIAL_CONTA_CORRENTE = NULL WHERE CODIGO_BANCO = 237");
  Exec("UPDATE TALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 237 WHERE SEQUENCIAL_TITULO_RECEBER = 1002");
  documentos({}, 0);
  ASSERT_EQ(chamadas.size(), 3u) << ::testing::PrintToString(chamadas);
  EXPECT_EQ(chamadas[0].substr(0, chamadas[0].find(" nosso")), "registro 1001;");
  EXPECT_EQ(chamadas[2], "imprime 1001; Print");
  const int l = linha("Título 1002 não incluído no PlugBoleto: falha ao gerar o nosso número.");
  ASSERT_GE(l, 0) << ::testing::PrintToString(log);
  EXPECT_NE(log[l].find("sem conta corrente para a numeração"), std::string::npos) << log[l];
  EXPECT_EQ(log[l].find("ORA-"), std::string::npos);
  EXPECT_LT(l, linha("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."));
  conjuntosVazios();
}

TEST_F(Documentos, OutraRotaNadaFaz) {
  rota("XX");
  notaPedido(101, "A");
  titulo(1001, 101);
  homologa();
  documentos({}, 0);
  EXPECT_EQ(erro, "");
  EXPECT_TRUE(chamadas.empty());
  conjuntosVazios();
}

// ---- after a send and from the e-mail resend ---------------------------------------------------

TEST_F(Documentos, BoletosDepoisDoEnvioSoDasNotasAutorizadas) {
  notaPedido(101, "A");
  notaPedido(102, "A", kDuplicata);
  titulo(1001, 101);
  homologa();
  // the e-mail resend: operation 1, only-if-missing, the authorised invoices of boleto kind
  Exec("UPDATE TALVO_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1 WHERE CODIGO_EMPRESA = 1");
  if (Valor("SELECT COUNT(*) FROM TALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = 1").AsInteger() == 0)
    Exec("INSERT INTO TALVO_FIN.PARAMETROS (CODIGO_EMPRESA, ENVIAR_EMAIL_BOLETO) VALUES (1, 1)");
  clica("btnReenvia", {{mrNo, "Deseja reenviar o email da nota Fiscal eletrônica?"},
                       {mrYes, "Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"}});
  EXPECT_EQ(chamadas, std::vector<std::string>{"boletos empresa=1 envia=1 op=1 enviar 9=101;"});
  EXPECT_EQ(desde("Iniciando"), (std::vector<std::string>{"Iniciando geração e envio dos Boletos...",
                                                         "Geração dos Boletos Concluída..."}));
  conjuntosVazios();
}

// ---- the CT-e tab ----------------------------------------------------------------------------------

TEST_F(Documentos, AbaCTeAbreOsDocumentosDoModeloComOsMarcados) {
  Exec("INSERT INTO TALVO_FIS.CATEGORIA_CTE (ID_CATEGORIA_CTE, DESCRICAO, DOCUMENTO_MANUAL, "
       "DOCUMENTO_EMITIDO_FORA_SISTEMA) VALUES (1, 'FRETE', 0, 0)");
  for (int id : {511, 512}) {
    Exec("INSERT INTO TALVO_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SERIE, ESPECIE, SITUACAO, ID_CATEGORIA_CTE, FECHADO, "
         "CODIGO_EMPRESA, FORMA_EMISSAO, TIPO_CTE) VALUES (:id, :id, 1, 'CTe', 'A', 1, 1, 1, 1, 0)",
         {{"id", Variant(id)}});
    Exec("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :id)", {{"id", Variant(id)}});
  }
  Application->CreateForm(F_eDoc);
  TScriptedDriver script;
  script.On("F_eDoc", [&](TCustomForm& f) {
    UserClick(f, "b_SelecionarTodos");
    try {
      UserClick(f, "btnDocumentos");
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    // without the templates' dialog the button says so
    core::DocumentosModeloCTe().Registra({});
    script.Reply(mrOk, core::TextoIndisponivel(core::DocumentosModeloCTe().OQue()));
    EXPECT_THROW(UserClick(f, "btnDocumentos"), platform::EAbort);
    UserClick(f, "B_Sair");
  });
  F_eDoc->gerenciarCTe();
  FreeAndNil(F_eDoc);
  EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
  EXPECT_EQ(chamadas, std::vector<std::string>{"documentos cte 16=511;512;"});
}

}  // namespace
}  // namespace edoc
