// FechamentoNota_test.cpp - closing and reopening an entry invoice from the
// record editor: the situations a closing reaches, every refusal of a close
// or reopen (nothing written when refused), the tax authority's reply and the
// acknowledgement, the writes of a reopening, saving with the closing
// routine and the number-change audit, and each failed write of a close and
// a reopen.
#include "entry_invoice/tests/NotaSuite.h"

#include "core/forms/U_Login_Confirmacao.h"
#include "entry_invoice/U_Consulta_Divergencia_Baixar.h"
#include "entry_invoice/U_Consulta_Divergencia_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/vcl/DBCtrls.h"
#include "core/RotinasBanco.h"
#include "platform/UndoGuard.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"
#include "platform/http/tests/ServidorFalso.h"
#include "platform/print/ppReport.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "suite/PkgMde.h"
#include "suite/Suite.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>

#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

const char* kDivergencia =
    "INSERT INTO TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, "
    "DESCRICAO, TIPO, SITUACAO, TIPO_DIVERGENCIA) VALUES (TALVO_MAT.SQ_NOTA_ENTRADA_DIVERGENCIA.NEXTVAL, 1001, "
    "'Preço acima da ordem', ";

class FechamentoNota : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    Banco();
    editor = ListaComEditor(lista);
    ASSERT_NE(editor, nullptr);
    editor->OnCommit = [this](bool e) { editor->EnviaReclassificacaoWebHooks(e); };
    // Invoice 1001 (A) has an item of material 7 ("PARAFUSO"), an own title and a return lot; 1006 (F) the same.
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (7, 'PARAFUSO')");
    for (int n : {1001, 1006}) {
      const std::string s = std::to_string(n);
      Exec(
          "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
          "ID_ITEM_NOTA, QUANTIDADE, VALOR_TOTAL) VALUES (" +
          s + "1, " + s + ", 7, " + s + "1, 2, 0)");
      Exec(
          "INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, "
          "OBSERVACAO, ORIGEM, SITUACAO_APROVACAO) VALUES (" +
          s + ", " + s + ", 'T" + s + "', 'obs', 'M', 'P')");
      Exec(
          "INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_NOTA_ENTRADA, "
          "SEQUENCIAL_PEDIDO) VALUES (" +
          s + ", " + s + ", " + s + ")");
      Exec("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (" + s + ", " + s + ")");
      Exec(
          "INSERT INTO TALVO_VEN.LOTE_DEVOLUCAO (ID_LOTE_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA, DATA_FIM_PROCESSO, "
          "USUARIO_FIM_PROCESSO) VALUES (" +
          s + ", " + s + ", SYSDATE, 'QUEM')");
    }
    Exec(
        "UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_EMISSAO = DATA_ENTRADA, DATA_CRIACAO = DATA_ENTRADA, "
        "TOTAL_PRODUTOS = 0, IMPORTADA = 0 WHERE SEQUENCIAL_NOTA_ENTRADA IN (1001, 1006)");
    Exec(
        "INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, NUMERO_NOTA_ENTRADA, SERIE, "
        "DATA_FIM_PROCESSO, USUARIO_FIM_PROCESSO) SELECT 60, 1, NOTA_ENTRADA, SERIE, SYSDATE, 'QUEM' "
        "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1006");
    lista->Q_Nota_Entrada->ParamByName("FECHADA").SetAsString("S");
    Q().Close();
    Q().Open();
  }
  void TearDown() override {
    TF_Nota_Entrada_Detalhe_Novo::RegeneraTributacao().Registra({});
    TF_Nota_Entrada_Detalhe_Novo::AtualizaCustoMedioUnitario().Registra({});
    NotaImportadaXML = false;
    lista->Free();
    NotaSuite::TearDown();
  }
  /// Before the list is made: a fixture that needs another database puts it in place here.
  virtual void Banco() {}
  TQuery& Q() { return *lista->Q_Nota_Entrada; }
  void Em(int seq) { ASSERT_TRUE(Q().Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(seq))); }
  /// The invoice's button clicked with the caption given; "" when it went through, else the last message.
  std::string Clica(int seq, const char* legenda) {
    Em(seq);
    editor->b_conferir_nota->SetCaption(legenda);
    ClearTranscript();
    try {
      editor->b_conferir_nota->Click();
    } catch (const platform::EAbort&) {
      return Transcript().empty() ? "abortado" : Transcript().back().text;
    }
    return "";
  }
  std::string Texto(const std::string& sql, platform::oracle::Binds b = {}) {
    const Variant v = Valor(sql, std::move(b));
    return v.IsNull() ? "~" : v.AsString();
  }
  std::string Situacao(int seq) {
    return Texto("SELECT SITUACAO FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(seq));
  }
  /// What a refused or failed reopen of 1006 must not have touched.
  std::string Vizinhos(int seq) {
    const std::string s = std::to_string(seq);
    return Texto("SELECT OBSERVACAO FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = " + s) + "|" +
           Texto("SELECT USUARIO_FIM_PROCESSO FROM TALVO_VEN.LOTE_DEVOLUCAO WHERE ID_LOTE_DEVOLUCAO = " + s) + "|" +
           Texto("SELECT NVL(MAX(USUARIO_FIM_PROCESSO), '-') FROM TALVO_VEN.RECEPCAO_PRODUTO");
  }
  /// Statements separated by ';' run in order ('@' opens a divergence of 1001), then the list reloads.
  void RodaPreparo(const std::string& preparo) {
    for (std::size_t p = 0; p < preparo.size();) {
      const std::size_t fim = std::min(preparo.find(';', p), preparo.size());
      std::string sql = preparo.substr(p, fim - p);
      if (const auto a = sql.find('@'); a != std::string::npos) sql = kDivergencia + sql.substr(a + 1);
      if (sql.find_first_not_of(' ') != std::string::npos) Exec(sql);
      p = fim + 1;
    }
    Q().Close();
    Q().Open();
  }

  TF_Nota_Entrada_Novo* lista = nullptr;
  TF_Nota_Entrada_Detalhe_Novo* editor = nullptr;
};

/// Material 7 weighed in KG and reception 61 of 1001 from its supplier (so the category updates the stock).
const std::string kRecepcaoKg =
    "UPDATE TALVO_MAT.MATERIAL SET CODIGO_UNIDADE_MEDIDA = 'KG' WHERE CODIGO_MATERIAL = 7; "
    "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATUALIZA_ESTOQUE_ENTRADA = 'S'; "
    "INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE) "
    "SELECT 61, N.NOTA_ENTRADA, N.SERIE, F.ID_ENTIDADE FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.FORNECEDOR F "
    "WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1001 AND F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR; ";

struct CasoFechamento {
  const char* nome;
  std::string preparo;
  const char* situacao;
  bool janela;
};

class Fechando : public FechamentoNota, public ::testing::WithParamInterface<CasoFechamento> {};

TEST_P(Fechando, ReachesClosedWarningsOrDivergences) {
  const CasoFechamento& c = GetParam();
  RodaPreparo(c.preparo);
  TScriptedDriver script;
  int linhas = -1;
  if (c.janela)
    script.On("F_Consulta_Divergencia_Detalhe_Novo", [&](TCustomForm& f) {
      EXPECT_EQ(f.Caption(), "Detalhes Divergências");
      auto* v = dynamic_cast<TcxGridDBTableView*>(f.FindComponent("grdDivergenciasDBTableView1"));
      linhas = v->RecordCount();
      UserClick(f, "B_Sair");
    });
  EXPECT_EQ(Clica(1001, "&Fechar Nota"), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Situacao(1001), c.situacao);
  EXPECT_EQ(Q().FieldByName("SITUACAO").AsString(), c.situacao);
  EXPECT_EQ(Q().State(), TDataSetState::dsEdit);
  if (c.janela) {
    EXPECT_GT(linhas, 0);
  }
  EXPECT_EQ(editor->b_baixar->Enabled(), std::string(c.situacao) != "F");
  EXPECT_EQ(editor->BaixarDivergncias1->Enabled, std::string(c.situacao) == "V");
  EXPECT_EQ(editor->Tipo_Operacao, "I");
  // The screen follows the situation reached at once: a closed invoice is read-only and reopens.
  const bool fechada = std::string(c.situacao) == "F";
  EXPECT_EQ(editor->b_conferir_nota->Caption(), fechada ? "&Reabrir Nota" : "&Fechar Nota");
  EXPECT_EQ(editor->FecharNota1->Caption, fechada ? "Reabrir Nota" : "Fechar Nota");
  EXPECT_EQ(editor->b_add_item->Enabled(), !fechada);
  EXPECT_EQ(editor->btnProtocolo->Enabled(), fechada);
  EXPECT_EQ(editor->Protocolo1->Enabled, fechada);
  // The items went into the titles' observation, once however often it closes.
  EXPECT_EQ(Texto("SELECT OBSERVACAO FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1001"),
            "obs Itens: PARAFUSO");
  EXPECT_EQ(Texto("SELECT USUARIO_FIM_PROCESSO FROM TALVO_VEN.LOTE_DEVOLUCAO WHERE ID_LOTE_DEVOLUCAO = 1001"),
            Texto("SELECT USER FROM DUAL"));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Fechando,
    ::testing::Values(
        CasoFechamento{"sem divergências", "", "F", false},
        CasoFechamento{"só advertências", "@'A', 'P', 'NO')", "V", true},
        CasoFechamento{"uma obrigatória", "@'A', 'P', 'NO'); @'O', 'P', 'NO')", "D", true},
        CasoFechamento{"obrigatória resolvida", "@'O', 'R', 'NO')", "F", false},
        CasoFechamento{"itens somando outro total",
                       "UPDATE TALVO_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 10 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001",
                       "D", true},
        CasoFechamento{"emitida depois da entrada",
                       "UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_EMISSAO = DATA_ENTRADA + 1 "
                       "WHERE SEQUENCIAL_NOTA_ENTRADA = 1001",
                       "V", true},
        CasoFechamento{
            "recepção com outro peso",
            "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (70, 7); " + kRecepcaoKg +
            "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
            "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (1, 61, 70, 1, 1.5)",
            "V", true},
        CasoFechamento{
            "recepção com o mesmo peso",
            "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (70, 7); " + kRecepcaoKg +
            "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
            "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (1, 61, 70, 1, 2)",
            "F", false}),
    [](const auto& info) { return "caso" + std::to_string(info.index); });

TEST_F(FechamentoNota, ReopeningOpensAndUndoesWhatClosingDid) {
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET OBSERVACAO = 'obs Itens: PARAFUSO' WHERE SEQUENCIAL_TITULO_PAGAR = 1006");
  Exec(
      "UPDATE TALVO_MAT.NOTA_ENTRADA SET USUARIO_BAIXA_DIVERGENCIA = 'X', JUSTIFICATIVA_BAIXA_DIVERGEN = 'j' "
      "WHERE SEQUENCIAL_NOTA_ENTRADA = 1006");
  Q().Close();
  Q().Open();
  EXPECT_EQ(Clica(1006, "&Reabrir Nota"), "");
  EXPECT_EQ(
      Texto("SELECT SITUACAO || '|' || NVL(USUARIO_BAIXA_DIVERGENCIA, '-') || '|' || "
            "NVL(JUSTIFICATIVA_BAIXA_DIVERGEN, '-') FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1006"),
      "A|-|-");
  EXPECT_EQ(Vizinhos(1006), "obs|~|-");
  EXPECT_EQ(editor->Tipo_Operacao, "D");
  EXPECT_EQ(editor->b_conferir_nota->Caption(), "&Fechar Nota");
  EXPECT_TRUE(editor->b_add_item->Enabled());
  EXPECT_FALSE(editor->btnProtocolo->Enabled());
}

// Every refusal: its message, and neither the invoice nor its titles, lots or receptions changed.
struct CasoRecusa {
  std::string nome;
  int seq;
  std::string legenda, preparo;
  std::string mensagem;  ///< prefix; "" when the action goes through
};

std::vector<CasoRecusa> CasosRecusa() {
  const std::string inventario =
      "INSERT INTO TALVO_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA) VALUES (90, 1);"
      "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (70, 7);"
      "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATUALIZA_ESTOQUE_ENTRADA = 'N';"
      "INSERT INTO TALVO_PCP.INVENTARIO_PRODUTO (ID_INVENTARIO, CODIGO_PRODUTO) VALUES (44, 70);"
      "INSERT INTO TALVO_PCP.INVENTARIO_PRODUTO (ID_INVENTARIO, CODIGO_PRODUTO) VALUES (45, 70);";
  auto inv = [](int id, const char* base, const char* fim) {
    return std::string(
               "INSERT INTO TALVO_PCP.INVENTARIO (ID_INVENTARIO, CODIGO_ALMOXARIFADO, SITUACAO, "
               "DATA_BASE_ESTOQUE, DATA_FIM_CONTAGEM) VALUES (") +
           std::to_string(id) + ", 90, 2, " + base + ", " + fim + ");";
  };
  auto modo = [](int m) {
    return "INSERT INTO TALVO_PCP.PARAMETROS (CODIGO_EMPRESA, UTILIZA_DATA_BASE_INVENTARIO) VALUES (1, " +
           std::to_string(m) + ");";
  };
  const std::string porBase =
      inventario + modo(1) + inv(45, "SYSDATE + 1", "SYSDATE - 400") + inv(44, "SYSDATE + 2", "SYSDATE - 400");
  const std::string porContagem = inventario + modo(0) + inv(45, "SYSDATE - 400", "SYSDATE + 1");
  // Counting ended before the entry, but the invoice was created on its entry day before it ended.
  const std::string criadaAntes =
      inventario + modo(0) + inv(45, "SYSDATE - 400", "SYSDATE - 1") +
      "UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_ENTRADA = TRUNC(SYSDATE - 1), DATA_CRIACAO = TRUNC(SYSDATE - 1) "
      "WHERE SEQUENCIAL_NOTA_ENTRADA = 1006";
  auto apuracao = [](const std::string& qual) {
    return "INSERT INTO TALVO_FIS.APURACAO_" + qual + " (ID_APURACAO_" + qual +
           ", CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, DATA_FECHAMENTO) VALUES (1, 1, TRUNC(SYSDATE) - 100, "
           "TRUNC(SYSDATE), SYSDATE);";
  };
  const std::string livro = "INSERT INTO TALVO_FIS.LIVRO_ITEM_NOTA (ID_ITEM_NOTA) VALUES (10061);";
  auto titulo = [](int necessita, int criador) {
    return "UPDATE TALVO.CONFIG_TALVO SET APROVACAO_PAGAMENTO = 1;"
           "UPDATE TALVO_MAT.NOTA_ENTRADA SET ORIGEM = 'M' WHERE SEQUENCIAL_NOTA_ENTRADA = 1006;"
           "UPDATE TALVO_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'A', SEQUENCIAL_ESPECIE_TITULO = 3 "
           "WHERE SEQUENCIAL_TITULO_PAGAR = 1006;"
           "INSERT INTO TALVO_FIN.ESPECIE_TITULO (SEQUENCIAL_ESPECIE_TITULO, NECESSITA_APROVACAO, ID_TIPO_ALCADA) "
           "VALUES (3, " +
           std::to_string(necessita) +
           ", 8);"
           "INSERT INTO TALVO_FIN.PARAMETROS (CODIGO_EMPRESA, APROVA_TITULO_FECHAMENTO_NOTA, "
           "PERMITE_APROVACAO_CRIADOR) VALUES (1, 0, " +
           std::to_string(criador) + ");";
  };
  const std::string aprovador =
      titulo(1, 1) +
      "INSERT INTO TALVO_GER.ALCADA (ID_ALCADA, ID_TIPO_ALCADA) VALUES (5, 8);"
      "INSERT INTO TALVO_GER.TIPO_ALCADA (ID_TIPO_ALCADA) VALUES (8);"
      "INSERT INTO TALVO_GER.ALCADA_HIERARQUIA (ID_ALCADA, CODIGO_FUNCIONARIO, TIPO) VALUES (5, 321, 'A');"
      "DELETE FROM TALVO_RH.FUNCIONARIO WHERE USERNAME = USER;"
      "INSERT INTO TALVO_RH.FUNCIONARIO (USERNAME, CODIGO_FUNCIONARIO) SELECT USER, 321 FROM DUAL";
  auto devolucao = [](const char* sit) {
    return std::string(
               "INSERT INTO TALVO_MAT.ENTRADA_NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_DEVOLUCAO) VALUES "
               "(1006, 3);"
               "INSERT INTO TALVO_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) VALUES (3, 1006);"
               "UPDATE TALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 77 WHERE SEQUENCIAL_NOTA_SAIDA = 1006;"
               "INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, SITUACAO) VALUES (77, '") +
           sit + "')";
  };
  const std::string aprovacao = "Os títulos a pagar dessa nota já passaram por aprovação financeira!";
  const char* reabrir = "&Reabrir Nota";
  return {
      {"importada_pela_API", 1006, reabrir,
       "UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTACAO_BRIVANTA_API = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 1006",
       "Esse Documento foi importado pela API Contábil"},
      {"gerada_pelo_sistema", 1006, reabrir,
       "UPDATE TALVO_MAT.NOTA_ENTRADA SET ORIGEM = 'A' WHERE SEQUENCIAL_NOTA_ENTRADA = 1006",
       "Essa Nota de Entrada foi gerada automaticamente"},
      {"sem_emissao", 1001, "&Fechar Nota",
       "UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_EMISSAO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1001",
       "Data de Emissão deve ser preenchida!"},
      {"devolucao_nao_cancelada", 1006, reabrir, devolucao("A"),
       "Atenção! Não é possivel reabrir a Nota, pois a mesma esta vinculada a uma Nota de Devolução. \nPor favor"},
      {"inventario_data_base_fechando", 1001, "&Fechar Nota", porBase,
       "Atenção! Não é possível Fechar a Nota pois existe o Inventário 44 finalizado"},
      {"inventario_data_base_reabrindo", 1006, reabrir, porBase,
       "Atenção! Não é possível Reabrir a Nota pois existe o Inventário 44 finalizado"},
      {"inventario_fim_contagem_fechando", 1001, "&Fechar Nota", porContagem,
       "Atenção! Não é possível Fechar a Nota pois existe o Inventário 45"},
      {"inventario_fim_contagem_reabrindo", 1006, reabrir, porContagem,
       "Atenção! Não é possível Reabrir a Nota pois existe o Inventário 45"},
      {"inventario_criada_antes_do_fim", 1006, reabrir, criadaAntes,
       "Atenção! Não é possível Reabrir a Nota pois existe o Inventário 45"},
      {"apuracao_icms", 1006, reabrir, livro + apuracao("ICMS"),
       "Não é possível reabrir a nota porque a Apuração ICMS/IPI deste período"},
      {"apuracao_pis_cofins", 1006, reabrir, livro + apuracao("PIS_COFINS"),
       "Não é possível reabrir a nota porque a Apuração PIS/COFINS deste período"},
      {"as_duas_apuracoes", 1006, reabrir, livro + apuracao("ICMS") + apuracao("PIS_COFINS"),
       "Não é possível reabrir a nota porque as Apurações ICMS/IPI e PIS/COFINS"},
      {"titulo_aprovado_sem_precisar", 1006, reabrir, titulo(0, 0), aprovacao},
      {"titulo_aprovado_usuario_nao_aprova", 1006, reabrir, titulo(1, 1), aprovacao},
      {"ok_inventario_nao_finalizado", 1006, reabrir, porContagem + "UPDATE TALVO_PCP.INVENTARIO SET SITUACAO = 1", ""},
      {"ok_inventario_fechando_no_mesmo_dia", 1001, "&Fechar Nota",
       inventario + modo(1) + inv(45, "TRUNC(SYSDATE) - 2", "SYSDATE") +
           "UPDATE TALVO_MAT.NOTA_ENTRADA SET DATA_ENTRADA = TRUNC(SYSDATE) - 2 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001",
       ""},
      {"ok_apuracao_aberta", 1006, reabrir,
       livro + apuracao("ICMS") + "UPDATE TALVO_FIS.APURACAO_ICMS SET DATA_FECHAMENTO = NULL", ""},
      {"ok_usuario_aprova_o_nivel", 1006, reabrir, aprovador, ""},
      {"ok_titulo_precisava_sem_regra_do_criador", 1006, reabrir, titulo(1, 0), ""},
      {"ok_devolucao_cancelada", 1006, reabrir, devolucao("C"), ""},
  };
}

class Recusando : public FechamentoNota, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(Recusando, CloseOrReopen) {
  const CasoRecusa& c = GetParam();
  RodaPreparo(c.preparo);
  const std::string antes = Situacao(c.seq) + "/" + Vizinhos(c.seq);
  const std::string r = Clica(c.seq, c.legenda.c_str());
  if (!c.mensagem.empty()) {
    EXPECT_EQ(r.rfind(c.mensagem, 0), 0u) << r;
    EXPECT_EQ(Situacao(c.seq) + "/" + Vizinhos(c.seq), antes);
  } else {
    EXPECT_EQ(r, "");
    EXPECT_EQ(Situacao(c.seq), c.seq == 1001 ? "F" : "A");
  }
}

INSTANTIATE_TEST_SUITE_P(Casos, Recusando, ::testing::ValuesIn(CasosRecusa()),
                         [](const auto& info) { return info.param.nome; });

// An imported invoice asks the tax authority: without AUTORIZADA it stays open, naming the
// reply's last part; authorised, the acknowledgement goes once.
TEST_F(FechamentoNota, TaxAuthorityReplyAndAcknowledgement) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET VALIDA_SITUACAO_NE_FECHAMENTO = 1");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 1, ESPECIE = 'nfe' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Q().Close();
  Q().Open();
  Em(1001);
  const std::string chave = Q().FieldByName("CHAVE_ACESSO_NFE").AsString();
  const std::string numero = Q().FieldByName("NOTA_ENTRADA").AsString();
  const std::pair<const char*, const char*> respostas[] = {
      {"101|Cancelamento homologado|CANCELADA", "CANCELADA"},
      {"sem resposta", ""},
  };
  for (const auto& [resposta, situacao] : respostas) {
    SCOPED_TRACE(resposta);
    suite::RoteiroSituacaoChave(*session, chave, resposta);
    EXPECT_EQ(Clica(1001, "&Fechar Nota"),
              "Nota de Entrada " + numero + ", Chave de Acesso " + chave +
                  " não pode ser fechada, pois encontra-se com a situação na sefaz de: " + situacao + "!");
    EXPECT_EQ(Situacao(1001), "A");
  }
  // Driven by the XML import the refusal is an exception.
  NotaImportadaXML = true;
  editor->SequenceNotaEntradaImportacao = 1001;
  editor->b_conferir_nota->SetCaption("&Fechar Nota");
  EXPECT_THROW(editor->b_conferir_nota->Click(), platform::Exception);
  NotaImportadaXML = false;

  suite::RoteiroSituacaoChave(*session, chave, "100|Autorizado o uso da NF-e|AUTORIZADA");
  int regeneradas = 0, custos = 0;
  TF_Nota_Entrada_Detalhe_Novo::RegeneraTributacao().Registra([&](TF_Nota_Entrada_Detalhe_Novo&) { ++regeneradas; });
  TF_Nota_Entrada_Detalhe_Novo::AtualizaCustoMedioUnitario().Registra([&](TF_Nota_Entrada_Detalhe_Novo&) { ++custos; });
  const std::string eventos =
      "SELECT COUNT(*) FROM TALVO_NFE.HISTORICO_MANIFESTO WHERE EVENTO = '1' AND CHAVE_ACESSO = :c";
  EXPECT_EQ(Clica(1001, "&Fechar Nota"), "");
  EXPECT_EQ(Situacao(1001), "F");
  EXPECT_EQ(Clica(1001, "&Reabrir Nota"), "");
  EXPECT_EQ(Clica(1001, "&Fechar Nota"), "");
  EXPECT_EQ(Valor(eventos, {{"c", Variant(chave)}}).AsInteger(), 1) << "the acknowledgement is sent once";
  EXPECT_EQ(regeneradas, 3);
  EXPECT_EQ(custos, 2) << "each closing recomputes the imported items' cost";
  // Until the taxes area registers, an imported invoice says so and stays as it is.
  TF_Nota_Entrada_Detalhe_Novo::RegeneraTributacao().Registra({});
  EXPECT_EQ(Clica(1001, "&Reabrir Nota"),
            "A regeneração dos impostos da nota importada ainda não está disponível nesta versão.");
  EXPECT_EQ(Situacao(1001), "F");
}

// A plain save runs the closing routine; a number change is audited once, after the commit.
TEST_F(FechamentoNota, SaveClosesAndAuditsTheNumberChange) {
  const std::string auditoria =
      "SELECT COUNT(*) FROM TALVO.LOG_TALVO WHERE OBSERVACAO LIKE '(Alteração) Numero Antigo%'";
  Exec("UPDATE TALVO.CONFIG_TALVO SET ATIVA_LOG_AUDITORIA = 0");  // the stored switch reads inverted
  core::EntryGridCriado = true;
  platform::UndoGuard volta([] { core::EntryGridCriado = false; });
  Em(1001);
  editor->Altera();
  editor->numero_antigo = Q().FieldByName("NOTA_ENTRADA").AsFloat();
  Q().FieldByName("NOTA_ENTRADA").SetAsFloat(987654);
  // Refused by the header's checks: no audit.
  Q().FieldByName("VALOR_TOTAL").SetAsFloat(-1);
  {
    TScriptedDriver script;
    script.Reply(mrOk, "O valor total não pode ser negativo!");
    EXPECT_THROW(editor->B_GravaClick(editor->B_Grava), platform::EAbort);
  }
  EXPECT_EQ(Valor(auditoria).AsInteger(), 0);
  EXPECT_EQ(Situacao(1001), "A");
  EXPECT_EQ(Q().FieldByName("SITUACAO").AsString(), "A") << "the closing routine's situation is put back";
  Q().FieldByName("VALOR_TOTAL").SetAsFloat(10);
  editor->B_GravaClick(editor->B_Grava);
  EXPECT_EQ(Situacao(1001), "F");
  EXPECT_EQ(Texto("SELECT NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001"), "987654");
  EXPECT_EQ(Valor(auditoria).AsInteger(), 1);
  EXPECT_NE(Texto("SELECT OBSERVACAO FROM TALVO.LOG_TALVO").find("Numero Novo da Nota: 987654 - Usuário: "),
            std::string::npos);
}

// A save checks twice (its own closing routine, then the closing it runs); the clerk sees one window,
// with the figures the closing saved, in the suite's format, and none once the total is corrected.
TEST_F(FechamentoNota, SaveShowsOneDivergenceWindowWithTheFiguresSaved) {
  Exec("UPDATE TALVO_MAT.ITEM_ENTRADA SET VALOR_TOTAL = 48312 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 40000 WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Q().Close();
  Q().Open();
  editor->panel_Solicitante->SetVisible(false);  // as its show leaves it without a workflow
  Em(1001);
  editor->Altera();
  Q().FieldByName("TOTAL_PRODUTOS").SetAsFloat(48000);  // typed, still wrong
  std::vector<std::string> janelas;
  auto janela = [&](TCustomForm& f) {
    TQuery& q = *dynamic_cast<TF_Consulta_Divergencia_Detalhe_Novo&>(f).Q_Compra;
    janelas.push_back(q.FieldByName("VALOR_A").AsString() + " / " + q.FieldByName("VALOR_B").AsString());
    UserClick(f, "B_Sair");
  };
  {
    TScriptedDriver script;
    script.On("F_Consulta_Divergencia_Detalhe_Novo", janela);
    script.Reply(mrYes, "Ainda possue(m) divergência(s) para esta nota. Deseja realmente sair?");
    editor->B_GravaClick(editor->B_Grava);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  EXPECT_EQ(janelas, std::vector<std::string>{"48.000,00 / 48.312,00"});
  EXPECT_EQ(Situacao(1001), "D");
  // The total corrected: the closing checks the saved figures and closes, no window of the old ones.
  Em(1001);
  editor->Altera();
  Q().FieldByName("TOTAL_PRODUTOS").SetAsFloat(48312);
  janelas.clear();
  editor->B_GravaClick(editor->B_Grava);
  EXPECT_TRUE(janelas.empty()) << janelas.front();
  EXPECT_EQ(Situacao(1001), "F");
}

// Each write of a close and of a reopen failing in turn: nothing of the action stays, the row
// keeps its situation; the attempt after the last failure goes through.
TEST_F(FechamentoNota, EachFailedWriteOfCloseAndReopen) {
  const std::pair<int, const char*> acoes[] = {{1001, "&Fechar Nota"}, {1006, "&Reabrir Nota"}};
  for (const auto& [seq, legenda] : acoes) {
    SCOPED_TRACE(legenda);
    Em(seq);
    const std::string antes = Situacao(seq) + "/" + Vizinhos(seq);
    const std::string sitAntes = Q().FieldByName("SITUACAO").AsString();
    int falhas = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE("write " + std::to_string(n));
      platform::db::FailNthWrite(n);
      bool falhou = false;
      editor->b_conferir_nota->SetCaption(legenda);
      try {
        editor->b_conferir_nota->Click();
      } catch (const platform::db::EDatabaseError& e) {
        falhou = true;
        EXPECT_NE(std::string(e.what()).find("Simulated write failure"), std::string::npos);
      }
      platform::db::FailNthWrite(0);
      if (!falhou) break;
      ++falhas;
      ASSERT_LE(falhas, 20);
      EXPECT_FALSE(session->InTransaction());
      EXPECT_EQ(Situacao(seq) + "/" + Vizinhos(seq), antes);
      EXPECT_EQ(Q().FieldByName("SITUACAO").AsString(), sitAntes);
      EXPECT_EQ(editor->EnviaWebHooks, "N");
    }
    EXPECT_GE(falhas, 3) << "the lots, the validation, the titles and the row are written";
    EXPECT_NE(Situacao(seq), antes.substr(0, 1));
    Q().Cancel();
  }
}

// ---- settling the divergences -------------------------------------------------------------------

class BaixaDivergencia : public FechamentoNota {
 protected:
  /// 1003 (V) with one warning; the settlement mode of company 1.
  void Modo(int forma) {
    Exec(
        "INSERT INTO TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, "
        "DESCRICAO, TIPO, SITUACAO, TIPO_DIVERGENCIA) VALUES (900, 1003, 'Frete acima do contratado', 'A', 'P', 'NO')");
    Exec(
        "UPDATE TALVO_MAT.NOTA_ENTRADA SET IMPORTADA = 0, DATA_EMISSAO = DATA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = "
        "1003");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_PARAMETROS SET FORMA_BAIXAR_DIVERGENCIA = :f WHERE CODIGO_EMPRESA = 1",
         {{"f", Variant(forma)}});
    Q().Close();
    Q().Open();
    Em(1003);
    editor->Altera();
  }
  /// b_baixar clicked; "" when it went through, else the last message ("abortado" when silent).
  std::string Baixa() {
    ClearTranscript();
    try {
      editor->b_baixar->Click();
    } catch (const platform::EAbort&) {
      return Transcript().empty() ? "abortado" : Transcript().back().text;
    }
    return "";
  }
  static void Justifica(TScriptedDriver& script, const char* texto) {
    script.On("F_Consulta_Divergencia_Baixar", [texto](TCustomForm& f) {
      EXPECT_EQ(f.Caption(), "Informe uma Justificativa...");
      UserType(f, "Memo1", texto);
      UserClick(f, "B_OK");
    });
  }
  std::string Baixada() {
    return Texto(
        "SELECT SITUACAO || '|' || NVL(USUARIO_BAIXA_DIVERGENCIA, '-') || '|' || "
        "NVL(JUSTIFICATIVA_BAIXA_DIVERGEN, '-') || '|' || NVL2(DATA_BAIXA_DIVERGENCIA, 'data', '-') "
        "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  }
  std::string Pedidos() {
    return Texto(
        "SELECT COUNT(*) || ':' || NVL(MAX(SITUACAO || '/' || JUSTIFICATIVA), '-') "
        "FROM TALVO_MAT.APROVACAO_DIVERGENCIA_WORKFLOW WHERE SEQUENCIAL_NOTA_ENTRADA = 1003");
  }
};

TEST_F(BaixaDivergencia, ByJustificationClosesAtOnce) {
  Modo(0);
  TScriptedDriver script;
  script.On("F_Consulta_Divergencia_Baixar", [](TCustomForm& f) { UserClick(f, "B_OK"); });
  script.Reply(mrOk, "Justificativa inválida !");
  Justifica(script, "frete combinado por telefone");
  EXPECT_EQ(Baixa(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Baixada(), "F|" + Texto("SELECT USER FROM DUAL") + "|frete combinado por telefone|data");
  EXPECT_EQ(editor->Tipo_Operacao, "I");
  EXPECT_EQ(F_Consulta_Divergencia_Baixar, nullptr) << "the dialog is released";
  EXPECT_EQ(editor->b_conferir_nota->Caption(), "&Reabrir Nota") << "the settled invoice is closed at once";
  EXPECT_TRUE(editor->btnProtocolo->Enabled());
}

TEST_F(BaixaDivergencia, RefusalsAndCancellations) {
  struct Caso {
    const char* nome;
    int forma;
    const char* preparo;
    std::function<void(TScriptedDriver&)> roteiro;
    const char* mensagem;
  };
  auto cancela = [](TScriptedDriver& s) {
    s.On("F_Consulta_Divergencia_Baixar", [](TCustomForm& f) { UserClick(f, "B_Cancela"); });
  };
  auto confirma = [](const char* usuario, bool conectou) {
    return [usuario, conectou](TScriptedDriver& s) {
      s.On("F_Login_Confirmacao", [usuario, conectou](TCustomForm& f) {
        auto& d = static_cast<core::TF_Login_Confirmacao&>(f);
        d.Usuario->SetText(usuario);
        d.conectou = conectou;
        d.SetModalResult(conectou ? mrOk : mrCancel);
      });
    };
  };
  const char* permissao =
      "INSERT INTO TALVO_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, PERMITE_BAIXAR_DIVERGENCIA_NE) VALUES (1, 1);"
      "INSERT INTO TALVO_MAT.PARAMETRO_MATERIAIS_USUARIO_CP (CODIGO_EMPRESA, USUARIO) VALUES (1, 'JOANA')";
  const Caso casos[] = {
      {"recepção física no controle de estoque 2", 0,
       "INSERT INTO TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
       "SITUACAO, TIPO_DIVERGENCIA) VALUES (901, 1003, 'A', 'R', 'RF'); UPDATE TALVO.CONFIG_TALVO SET "
       "VERSAO_CONTROLE_ESTOQUE = 2",
       [](TScriptedDriver&) {}, "Não é possível baixar divergências do tipo Recepção Física."},
      {"obrigatória, mesmo resolvida, por justificativa", 0,
       "INSERT INTO TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
       "SITUACAO, TIPO_DIVERGENCIA) VALUES (901, 1003, 'O', 'R', 'NO')",
       [](TScriptedDriver&) {}, "É necessário resolver todas as divergências do tipo \"Obrigatório!\""},
      {"obrigatória, mesmo resolvida, pelo workflow", 1,
       "INSERT INTO TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
       "SITUACAO, TIPO_DIVERGENCIA) VALUES (901, 1003, 'O', 'R', 'NO')",
       [](TScriptedDriver&) {}, "Para baixar divergências pelo workflow é necessário resolver"},
      {"justificativa cancelada", 0, "", cancela, "-"},
      // Silent: the last thing shown is the confirmation itself.
      {"confirmação cancelada", 0, permissao, confirma("JOANA", false), "F_Login_Confirmacao"},
      {"usuário confirmado fora da lista", 0, permissao, confirma("maria", true),
       "ATENÇÃO! Usuário sem permissão para Baixar Divergência!\nVerifique em Parâmetros de Materiais, aba Compras, "
       "sub-aba Usuários!"},
      {"workflow sem advertências", 1, "DELETE FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA", [](TScriptedDriver&) {}, "-"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA");
    Exec("DELETE FROM TALVO_MAT.PARAMETRO_MATERIAIS");
    Exec("DELETE FROM TALVO_MAT.PARAMETRO_MATERIAIS_USUARIO_CP");
    Exec("UPDATE TALVO.CONFIG_TALVO SET VERSAO_CONTROLE_ESTOQUE = NULL");
    if (Q().State() != TDataSetState::dsBrowse) Q().Cancel();
    Modo(c.forma);
    RodaPreparo(c.preparo);
    Em(1003);
    editor->Altera();
    TScriptedDriver script;
    c.roteiro(script);
    const std::string r = Baixa();
    EXPECT_TRUE(script.Done()) << script.Pending();
    if (std::string(c.mensagem) == "-")
      EXPECT_EQ(r, "");
    else
      EXPECT_EQ(r.rfind(c.mensagem, 0), 0u) << r;
    EXPECT_EQ(Baixada(), "V|-|-|-");
    EXPECT_EQ(Pedidos(), "0:-");
  }
  // A listed user goes on to the justification.
  Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA");
  if (Q().State() != TDataSetState::dsBrowse) Q().Cancel();
  Modo(0);
  RodaPreparo(permissao);
  Em(1003);
  editor->Altera();
  TScriptedDriver script;
  confirma(" joana ", true)(script);
  Justifica(script, "conferido");
  EXPECT_EQ(Baixa(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Baixada().substr(0, 2), "F|");
}

TEST_F(BaixaDivergencia, ByWorkflowRequestsThenTheNewestRequestDecides) {
  Modo(1);
  TScriptedDriver script;
  Justifica(script, "pedido ao comprador");
  EXPECT_EQ(Baixa(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Pedidos(), "1:P/pedido ao comprador");
  EXPECT_EQ(Texto("SELECT SITUACAO || '|' || JUSTIFICATIVA_BAIXA_DIVERGEN FROM TALVO_MAT.NOTA_ENTRADA "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = 1003"),
            "V|pedido ao comprador");
  // Pending: locked but for saving, leaving and reopening the divergences.
  auto travada = [&] {
    return !editor->FecharNota1->Enabled && !editor->BaixarDivergncias1->Enabled &&
           editor->ReabrirDivergncias1->Enabled && editor->b_reabrir->Enabled() && !editor->b_baixar->Enabled() &&
           editor->B_Grava->Enabled() && editor->B_Sair->Enabled() && !editor->DBMemoObservacoes->Enabled() &&
           !editor->DBEdit8->Enabled();
  };
  EXPECT_TRUE(travada());
  EXPECT_TRUE(editor->pnlWorkflow->Visible());
  EXPECT_FALSE(editor->Panel36->Visible());
  EXPECT_EQ(editor->qryWorkflow->FieldByName("SITUACAO").AsString(), "Pendente");
  struct Caso {
    const char* situacao;  ///< of a newer request
    bool travada;
  };
  for (const Caso& c : {Caso{"R", false}, Caso{"V", true}, Caso{"R", false}}) {
    SCOPED_TRACE(c.situacao);
    Exec(
        "INSERT INTO TALVO_MAT.APROVACAO_DIVERGENCIA_WORKFLOW (ID_APROVACAO_DIVERG_WORKFLOW, SEQUENCIAL_NOTA_ENTRADA, "
        "SITUACAO) VALUES (TALVO_MAT.SQ_APROVACAO_DIVERG_WORKFLOW.NEXTVAL, 1003, :s)",
        {{"s", Variant(c.situacao)}});
    editor->b_reabrir->SetEnabled(true);
    editor->b_reabrir->Click();
    EXPECT_EQ(travada(), c.travada);
    if (!c.travada) {
      EXPECT_TRUE(editor->FecharNota1->Enabled && editor->BaixarDivergncias1->Enabled && editor->DBEdit8->Enabled());
      EXPECT_FALSE(editor->DBEdit4->Enabled()) << "the number stays locked";
      EXPECT_TRUE(editor->b_baixar->Enabled()) << "a 'V' invoice being edited";
    }
  }
  // Approved: the screen stays as it was.
  Exec(
      "INSERT INTO TALVO_MAT.APROVACAO_DIVERGENCIA_WORKFLOW (ID_APROVACAO_DIVERG_WORKFLOW, SEQUENCIAL_NOTA_ENTRADA, "
      "SITUACAO) VALUES (TALVO_MAT.SQ_APROVACAO_DIVERG_WORKFLOW.NEXTVAL, 1003, 'A')");
  editor->verificaWorkflow();
  EXPECT_FALSE(travada());
}

// ---- the conference tab and the payment protocol ------------------------------------------------------

class Conferencia : public FechamentoNota {
 protected:
  /// 1001 with three divergences: 1 handed to purchasing (occurrence 5, open), 2 kept, 3 mandatory.
  void Divergencias(int console) {
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_PARAMETROS SET UTILIZA_CONSOLE_DIVERGENCIA = :c WHERE CODIGO_EMPRESA = 1",
         {{"c", Variant(console)}});
    for (const char* v : {"1, 'Preço', 'A'", "2, 'Prazo', 'A'", "3, 'Quantidade', 'O'"})
      Exec(std::string("INSERT INTO TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA (ID_NOTA_ENTRADA_DIVERGENCIA, "
                       "DESCRICAO, TIPO, SEQUENCIAL_NOTA_ENTRADA, SITUACAO, TIPO_DIVERGENCIA) "
                       "VALUES (") +
           v + ", 1001, 'P', 'NO')");
    Exec(
        "INSERT INTO TALVO_MAT.NOTA_ENTRADA_OCORRENCIA (ID_NOTA_ENTRADA_OCORRENCIA, SEQUENCIAL_NOTA_ENTRADA, SITUACAO) "
        "VALUES (5, 1001, 'P')");
    Exec(
        "INSERT INTO TALVO_MAT.OCORRENCIAS_COMPRAS (ID_OCORRENCIA_COMPRA, DESCRICAO, OPERACAO) VALUES (8, 'Desconto', "
        "'D')");
    Exec(
        "INSERT INTO TALVO_MAT.NOTA_ENTRADA_OCORR_ITEM (ID_NOTA_ENTRADA_OCORR_ITEM, ID_NOTA_ENTRADA_OCORRENCIA, "
        "ID_NOTA_ENTRADA_DIVERGENCIA, SITUACAO, ID_OCORRENCIA_COMPRA) VALUES (50, 5, 1, 'N', 8)");
    lista->Q_NotaEntradaParametro->Close();
    lista->Q_NotaEntradaParametro->Open();
    Q().Close();
    Q().Open();
    Em(1001);
  }
  /// The OCORRENCIA column of a dataset, ';'-separated.
  static std::string Ocorrencias(TQuery& q, const char* campo = "OCORRENCIA") {
    std::string r;
    for (q.First(); !q.Eof(); q.Next()) r += (r.empty() ? "" : ";") + q.FieldByName(campo).AsString();
    return r;
  }
  void Pagina(TTabSheet* p) {
    editor->pgcConferencia->SetActivePage(p);
    editor->pgcConferenciaChange(editor->pgcConferencia);
  }
  /// Every measure of each master row of the reception grid is the sum of the detail rows under it.
  void MestreSomaDetalhe() {
    TQuery& m = *editor->Q_DivergenciaRecepcaoFisica;
    TQuery& d = *editor->Q_DivergenciaRecepcaoFisicaDet;
    for (m.First(); !m.Eof(); m.Next())
      for (const char* f : {"PESO_RECEPCAO", "QTDE_RECEPCAO", "PESO_REFATURAMENTO", "QTDE_REFATURAMENTO",
                            "AJUSTE_ENTRADA", "AJUSTE_ENTRADA_PC", "AJUSTE_SAIDA", "AJUSTE_SAIDA_PC",
                            "PESO_NF_COMPLEMENTO", "QTDE_NF_COMPLEMENTO", "PESO_NF_DEVOLUCAO", "QTDE_NF_DEVOLUCAO"}) {
        double soma = 0;
        for (d.First(); !d.Eof(); d.Next())
          if (d.FieldByName("CODIGO_MATERIAL_PAI").AsFloat() == m.FieldByName("CODIGO_MATERIAL").AsFloat())
            soma += d.FieldByName(f).AsFloat();
        EXPECT_NEAR(m.FieldByName(f).AsFloat(), soma, 1e-9) << f << " of " << m.FieldByName("PRODUTO").AsString();
      }
    m.First();
    d.First();
  }
};

TEST_F(Conferencia, PagesByTheConsoleSetting) {
  const std::pair<int, const char*> casos[] = {{0, "Preço;Prazo;Quantidade"}, {1, "Prazo;Quantidade"}};
  for (const auto& [console, nota] : casos) {
    SCOPED_TRACE(console);
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA");
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_OCORRENCIA");
    Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_OCORR_ITEM");
    Exec("DELETE FROM TALVO_MAT.OCORRENCIAS_COMPRAS");
    Divergencias(console);
    editor->TabSheetConferenciaShow(editor->TabSheetConferencia);
    EXPECT_EQ(editor->tbsDivergenciaCompra->TabVisible(), console == 1);
    EXPECT_EQ(editor->tbsDivergenciaResolvida->TabVisible(), console == 1);
    editor->AbreConferencia();
    EXPECT_EQ(Ocorrencias(*editor->Q_Compra), nota);
    EXPECT_EQ(editor->view_Conferencia->RecordCount(), console == 1 ? 2 : 3);
    // Mandatory in red, warnings in black, the selected row white on dark blue.
    TcxGridDBTableView& v = *editor->view_Conferencia;
    const int obrigatoria = v.RecordCount() - 1;
    v.SetFocusedRecordIndex(obrigatoria);
    EXPECT_EQ(v.CellStyle(0, v.Columns(1)).TextColor, clBlack);
    v.SetFocusedRecordIndex(0);
    EXPECT_EQ(v.CellStyle(obrigatoria, v.Columns(1)).TextColor, clRed);
    EXPECT_EQ(v.CellStyle(0, v.Columns(1)).TextColor, clWhite);
    EXPECT_EQ(v.CellStyle(0, v.Columns(1)).Color, RGB(10, 36, 106));
  }
  // With the console: handed to purchasing, it shows on the purchase page until resolved.
  Pagina(editor->tbsDivergenciaCompra);
  EXPECT_EQ(Ocorrencias(*editor->Q_DivergenciaCompra) + "|" +
                Ocorrencias(*editor->Q_DivergenciaCompra, "SITUACAO_OCORRENCIA"),
            "Preço|Pendente");
  EXPECT_TRUE(editor->b_EnviarAnalise->Enabled());
  EXPECT_EQ(editor->b_EnviarAnalise->Caption(), "Enviar para Análise");
  Pagina(editor->tbsDivergenciaResolvida);
  EXPECT_EQ(editor->Q_ItensOcorencias->RecordCount(), 0);
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_OCORRENCIA SET SITUACAO = 'R'");
  Pagina(editor->tbsDivergenciaCompra);
  EXPECT_TRUE(editor->Q_DivergenciaCompra->IsEmpty());
  EXPECT_FALSE(editor->b_EnviarAnalise->Enabled());
  Pagina(editor->tbsDivergenciaResolvida);
  EXPECT_EQ(Ocorrencias(*editor->Q_ItensOcorencias, "DESCRICAO") + "|" +
                Ocorrencias(*editor->Q_ItensOcorencias, "TIPO_DIVERGENCIA") + "|" +
                Ocorrencias(*editor->Q_ItensOcorencias, "SITUACAO_ITEM") + "|" +
                Ocorrencias(*editor->Q_ItensOcorencias, "OCORRENCIA_COMPRA"),
            "Preço|Nota Entrada x Ordem Compra|Aguardando Aprovação|Desconto");
}

TEST_F(Conferencia, ReceptionComparisonDrawsANegativeDifferenceRedBold) {
  RodaPreparo("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (70, 7); " + kRecepcaoKg);
  Exec(
      "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, CODIGO_PRODUTO, "
      "QUANTIDADE, PESO) VALUES (1, 61, 70, 1, 1.5)");
  Em(1001);
  editor->AbreConferencia();
  TQuery& r = *editor->Q_DivergenciaRecepcaoFisica;
  ASSERT_EQ(r.RecordCount(), 1);
  EXPECT_EQ(r.FieldByName("PRODUTO").AsString(), "7 - PARAFUSO");
  EXPECT_EQ(r.FieldByName("TOLERANCIA_DESC").AsString(), "    0,00%");
  EXPECT_EQ(r.FieldByName("DIFERENCA_PESO").DisplayText(), "-0,5000");
  EXPECT_EQ(r.FieldByName("QTDE_NOTA").DisplayText(), "0,00");
  auto* dif = editor->view_RecepcaoFisica->GetColumnByFieldName("DIFERENCA_PESO");
  editor->view_RecepcaoFisica->SetFocusedRecordIndex(0);
  editor->itemRecepcaoSelect = false;
  EXPECT_EQ(editor->view_RecepcaoFisica->CellStyle(0, dif).TextColor, clWhite) << "the selected row";
  // A row the user chose is drawn in its own colours: the negative difference red bold.
  editor->itemRecepcaoSelect = true;
  const TcxCellStyle st = editor->view_RecepcaoFisica->CellStyle(0, dif);
  EXPECT_EQ(st.TextColor, clRed);
  EXPECT_EQ(st.FontStyle, fsBold);
  EXPECT_EQ(editor->view_RecepcaoFisica->CellStyle(0, editor->view_RecepcaoFisica->GetColumnByFieldName("PESO_NOTA"))
                .FontStyle,
            0);
}

// The reception detail: one source a case, its rows summed under the invoice's item material they count for
// (product 70 is material 7, the item; 71 is material 8, a component of 70; 72 is material 9, no item).
TEST_F(Conferencia, ReceptionDetailSumsEachSourceUnderItsParentMaterial) {
  Exec("UPDATE TALVO_MAT.MATERIAL SET CODIGO_UNIDADE_MEDIDA = 'KG' WHERE CODIGO_MATERIAL = 7");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (8, 'PORCA', 'KG')");
  Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (9, 'ARRUELA', 'KG')");
  for (const char* p : {"70, 7", "71, 8", "72, 9"})
    Exec(std::string("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (") + p + ")");
  Exec("INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE) VALUES (70, 71, 3)");
  Exec("UPDATE TALVO_MAT.FORNECEDOR SET ID_ENTIDADE = 900 WHERE CODIGO_FORNECEDOR = "
       "(SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001)");
  Exec(
      "INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE) "
      "SELECT 61, NOTA_ENTRADA, SERIE, 900 FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  struct Caso {
    const char* fonte;
    std::vector<std::string> linhas;
    const char* esperado;  // "material/parent: weight field=value quantity field=value", "" when dropped
    const char* mestre;    // the master's fields at material 7 (invoice weight 2) and their values
  };
  const Caso casos[] = {
      {"material items, the composition's quantity",
       {"UPDATE TALVO_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = 1 WHERE CODIGO_PRODUTO = 70",
        "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_MATERIAL (ID_ITEM_RECEPCAO_MATERIAL, ID_RECEPCAO_PRODUTO, "
        "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (1, 61, 70, 9, 2.5)"},
       "7/7: PESO_RECEPCAO=2.5 QTDE_RECEPCAO=3",
       "PESO_RECEPCAO=2.5 QTDE_RECEPCAO=3 DIFERENCA_PESO=0.5"},
      {"material items of a component, the shipped quantity",
       {"UPDATE TALVO_VEN.PRODUTO SET APURACAO_QUANTIDADE_EXPEDIDA = 1 WHERE CODIGO_PRODUTO = 71",
        "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_MATERIAL (ID_ITEM_RECEPCAO_MATERIAL, ID_RECEPCAO_PRODUTO, "
        "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (1, 61, 71, 4, 1)",
        "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_MATERIAL (ID_ITEM_RECEPCAO_MATERIAL, ID_RECEPCAO_PRODUTO, "
        "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (2, 61, 71, 0, 0.5)"},
       "8/7: PESO_RECEPCAO=1.5 QTDE_RECEPCAO=5",
       ""},
      {"product items of the supplier's entity",
       {"INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (1, 61, 70, 3, 1.25)"},
       "7/7: PESO_RECEPCAO=1.25 QTDE_RECEPCAO=1",
       "PESO_RECEPCAO=1.25 QTDE_RECEPCAO=1 DIFERENCA_PESO=-0.75"},
      {"product items counted as their origin product",
       {"INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
        "CODIGO_PRODUTO, SEQUENCIAL_PRODUTO_ORIGEM, QUANTIDADE, PESO) VALUES (1, 61, 72, 71, 3, 0.8)"},
       "8/7: PESO_RECEPCAO=0.8 QTDE_RECEPCAO=1",
       ""},
      {"items of the rebilled orders of an occurrence report",
       {"UPDATE TALVO_VEN.BOLETIM_OCORRENCIA_DEV SET REFATURAMENTO = 1, RECEPCAO_FISICA = 0 "
        "WHERE ID_BOLETIM_OCORRENCIA_DEV = 1001",
        "INSERT INTO TALVO_VEN.BOLETIM_PEDIDO_REFATURADO (ID_BOLETIM_OCORRENCIA_DEV, NUMERO_PEDIDO) VALUES (1001, 500)",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, TIPO_UNIDADE, QUANTIDADE, PESO_LIQUIDO, "
        "QUANTIDADE_EXPEDIDA) VALUES (500, 71, 'U', 2, 1.5, NULL)"},
       "8/7: PESO_REFATURAMENTO=3 QTDE_REFATURAMENTO=1",
       "PESO_REFATURAMENTO=3 DIFERENCA_PESO=1"},
      {"rebilling of a report that had a physical reception",
       {"UPDATE TALVO_VEN.BOLETIM_OCORRENCIA_DEV SET REFATURAMENTO = 1, RECEPCAO_FISICA = 1 "
        "WHERE ID_BOLETIM_OCORRENCIA_DEV = 1001",
        "INSERT INTO TALVO_VEN.BOLETIM_PEDIDO_REFATURADO (ID_BOLETIM_OCORRENCIA_DEV, NUMERO_PEDIDO) VALUES (1001, 500)",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, TIPO_UNIDADE, QUANTIDADE) "
        "VALUES (500, 71, 'P', 2)"},
       "",
       ""},
      {"returned lots of the occurrence report's items",
       {"INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
        "ID_BOLETIM_OCORRENCIA_DEV, CODIGO_PRODUTO) VALUES (10, 1001, 70)",
        "INSERT INTO TALVO_VEN.ITEM_LOTE_DEVOLUCAO (ID_ITEM_LOTE_DEVOLUCAO, ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
        "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (1, 10, 70, 5, 4)"},
       "7/7: PESO_RECEPCAO=4 QTDE_RECEPCAO=1",
       "PESO_RECEPCAO=4 QTDE_RECEPCAO=1 DIFERENCA_PESO=2"},
      {"a returned lot of a product that is no item has no parent",
       {"INSERT INTO TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
        "ID_BOLETIM_OCORRENCIA_DEV, CODIGO_PRODUTO) VALUES (10, 1001, 71)",
        "INSERT INTO TALVO_VEN.ITEM_LOTE_DEVOLUCAO (ID_ITEM_LOTE_DEVOLUCAO, ID_BOLETIM_OCORRENCIA_DEV_ITEM, "
        "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (1, 10, 71, 5, 4)"},
       "",
       ""},
      {"items of a closed complementary invoice of the same supplier",
       {"UPDATE TALVO_MAT.ITEM_ENTRADA SET QUANTIDADE = 6, QUANTIDADE_CAIXA = 2 WHERE SEQUENCIAL_NOTA_ENTRADA = 1006",
        "UPDATE TALVO_MAT.NOTA_ENTRADA SET "
        "NOTA_COMPLEMENTO = (SELECT N.NOTA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1001), "
        "SERIE_COMPLEMENTO = (SELECT N.SERIE FROM TALVO_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1001), "
        "CODIGO_FORNECEDOR = (SELECT N.CODIGO_FORNECEDOR FROM TALVO_MAT.NOTA_ENTRADA N "
        "WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1001) WHERE SEQUENCIAL_NOTA_ENTRADA = 1006"},
       "7/7: PESO_NF_COMPLEMENTO=6 QTDE_NF_COMPLEMENTO=2",
       "PESO_NF_COMPLEMENTO=6 DIFERENCA_PESO=-8"},
      {"items of an issued return invoice",
       {"UPDATE TALVO_MAT.NOTA_SAIDA SET SITUACAO = 'I' WHERE SEQUENCIAL_NOTA_SAIDA = 1001",
        "INSERT INTO TALVO_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) VALUES (1, 1001)",
        "INSERT INTO TALVO_MAT.ENTRADA_NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_DEVOLUCAO) VALUES (1001, 1)",
        "INSERT INTO TALVO_MAT.ITEM_NOTA_DEVOLUCAO (ID_ITEM_NOTA_DEVOLUCAO, ID_NOTA_DEVOLUCAO, CODIGO_PRODUTO, "
        "QUANTIDADE_DIGITADA, QUANTIDADE_CAIXA_DIGITADA) VALUES (1, 1, 71, 1.5, 1)"},
       "8/7: PESO_NF_DEVOLUCAO=1.5 QTDE_NF_DEVOLUCAO=1",
       "PESO_NF_DEVOLUCAO=1.5 DIFERENCA_PESO=-0.5"},
      {"a return invoice not issued",
       {"INSERT INTO TALVO_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) VALUES (1, 1001)",
        "INSERT INTO TALVO_MAT.ENTRADA_NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_DEVOLUCAO) VALUES (1001, 1)",
        "INSERT INTO TALVO_MAT.ITEM_NOTA_DEVOLUCAO (ID_ITEM_NOTA_DEVOLUCAO, ID_NOTA_DEVOLUCAO, CODIGO_PRODUTO, "
        "QUANTIDADE_DIGITADA, QUANTIDADE_CAIXA_DIGITADA) VALUES (1, 1, 71, 1.5, 1)"},
       "",
       ""},
      {"an entry adjustment of a component",
       {"INSERT INTO TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, "
        "OPERACAO, QUANTIDADE) VALUES (1, 1001, 71, 'E', 0.75)"},
       "8/7: AJUSTE_ENTRADA=0.75 AJUSTE_ENTRADA_PC=0",
       "AJUSTE_ENTRADA=0.75 DIFERENCA_PESO=-2.75 DIFERENCA_AJUSTE_MANUAL=1"},
      {"an exit adjustment of a component",
       {"INSERT INTO TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, "
        "OPERACAO, QUANTIDADE) VALUES (1, 1001, 71, 'S', 0.5)"},
       "8/7: AJUSTE_SAIDA=0.5 AJUSTE_SAIDA_PC=0",
       "AJUSTE_SAIDA=0.5 DIFERENCA_PESO=-1.5"},
      {"an adjustment of a product that is no component",
       {"INSERT INTO TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, "
        "OPERACAO, QUANTIDADE) VALUES (1, 1001, 72, 'E', 0.5)"},
       "",
       ""},
      {"weights only in KG",
       {"UPDATE TALVO_MAT.MATERIAL SET CODIGO_UNIDADE_MEDIDA = 'UN' WHERE CODIGO_MATERIAL = 8",
        "INSERT INTO TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, "
        "OPERACAO, QUANTIDADE) VALUES (1, 1001, 71, 'E', 0.75)"},
       "8/7: AJUSTE_ENTRADA=0 AJUSTE_ENTRADA_PC=0",
       "AJUSTE_ENTRADA=0"},
  };
  auto numero = [](double v) {
    std::ostringstream o;
    o << v;
    return o.str();
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fonte);
    for (const std::string& l : c.linhas) Exec(l);
    Em(1001);
    editor->AbreConferencia();
    TQuery& d = *editor->Q_DivergenciaRecepcaoFisicaDet;
    std::string lido;
    if (!d.IsEmpty()) {
      ASSERT_EQ(d.RecordCount(), 1);
      const std::string esperado = c.esperado;
      const std::string campos = esperado.substr(esperado.find(": ") + 2);
      const std::string peso = campos.substr(0, campos.find('=')),
                        qtde = campos.substr(campos.find(' ') + 1, campos.rfind('=') - campos.find(' ') - 1);
      lido = d.FieldByName("CODIGO_MATERIAL").AsString() + "/" + d.FieldByName("CODIGO_MATERIAL_PAI").AsString() +
             ": " + peso + "=" + numero(d.FieldByName(peso).AsFloat()) + " " + qtde + "=" +
             numero(d.FieldByName(qtde).AsFloat());
      EXPECT_EQ(d.FieldByName("PRODUTO").AsString().substr(0, 5), "    " + d.FieldByName("CODIGO_MATERIAL").AsString());
    }
    EXPECT_EQ(lido, c.esperado);
    // The master (material 7) is expanded exactly when the detail has its rows, and back on its first row.
    TQuery& m = *editor->Q_DivergenciaRecepcaoFisica;
    ASSERT_EQ(m.RecordCount(), 1);
    EXPECT_EQ(editor->view_RecepcaoFisica->Expanded(0), !d.IsEmpty());
    EXPECT_EQ(m.RecNo(), 1);
    std::istringstream pares(c.mestre);
    std::string lidoMestre;
    for (std::string par; pares >> par;) {
      const std::string campo = par.substr(0, par.find('='));
      lidoMestre += (lidoMestre.empty() ? "" : " ") + campo + "=" + numero(m.FieldByName(campo).AsFloat());
    }
    EXPECT_EQ(lidoMestre, c.mestre);
    MestreSomaDetalhe();
    editor->view_RecepcaoFisica->CollapseAll();
    for (const char* t : {"TALVO_VEN.ITEM_RECEPCAO_MATERIAL", "TALVO_VEN.ITEM_RECEPCAO_PRODUTO",
                          "TALVO_VEN.BOLETIM_PEDIDO_REFATURADO", "TALVO_VEN.ITEM_PEDIDO",
                          "TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM", "TALVO_VEN.ITEM_LOTE_DEVOLUCAO",
                          "TALVO_MAT.NOTA_DEVOLUCAO", "TALVO_MAT.ENTRADA_NOTA_DEVOLUCAO", "TALVO_MAT.ITEM_NOTA_DEVOLUCAO",
                          "TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE"})
      Exec(std::string("DELETE FROM ") + t);
    Exec("UPDATE TALVO_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = NULL, APURACAO_QUANTIDADE_EXPEDIDA = NULL");
    Exec("UPDATE TALVO_VEN.BOLETIM_OCORRENCIA_DEV SET REFATURAMENTO = NULL, RECEPCAO_FISICA = NULL");
    Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SITUACAO = NULL");
    Exec("UPDATE TALVO_MAT.MATERIAL SET CODIGO_UNIDADE_MEDIDA = 'KG' WHERE CODIGO_MATERIAL = 8");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = NULL, SERIE_COMPLEMENTO = NULL "
         "WHERE SEQUENCIAL_NOTA_ENTRADA = 1006");
  }
}

// A product reception counted as its origin product: under the item whose product holds it directly in its
// composition, else under the first item (in the invoice's order) whose composition tree holds it deeper,
// else under its own material. Items: 10010 material 11 (product 75), then 10011 material 7 (product 70).
// Trees: 70 > 71 > {74, 78} and 70 > 73; 75 > 76 > {73, 78}. Product 72 is in none.
TEST_F(Conferencia, ReceptionOfAnOriginProductCountsUnderTheItemWhoseTreeHoldsIt) {
  Exec("UPDATE TALVO_MAT.MATERIAL SET CODIGO_UNIDADE_MEDIDA = 'KG' WHERE CODIGO_MATERIAL = 7");
  for (int m : {8, 9, 10, 11, 12, 13, 14})
    Exec("INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA) VALUES (:m, 'M' || :m, 'KG')",
         {{"m", Variant(m)}});
  for (const char* p : {"70, 7", "71, 8", "72, 9", "73, 10", "74, 13", "75, 11", "76, 12", "78, 14"})
    Exec(std::string("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (") + p + ")");
  for (const char* c : {"70, 71", "71, 74", "71, 78", "70, 73", "75, 76", "76, 73", "76, 78"})
    Exec(std::string("INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE) "
                     "VALUES (") +
         c + ", 1)");
  Exec(
      "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
      "ID_ITEM_NOTA, QUANTIDADE, VALOR_TOTAL) VALUES (10010, 1001, 11, 10010, 1, 0)");
  RodaPreparo(kRecepcaoKg);
  const struct {
    const char* caso;
    int origem;
    const char* detalhe;  // material/parent of the detail row
    const char* mestre;   // the master's reception weight at materials 7 and 11
  } casos[] = {
      {"a direct child of an item", 71, "8/7", "7:0.8 11:0"},
      {"deeper in one item's tree", 74, "13/7", "7:0.8 11:0"},
      {"a direct child wins over a deeper tree", 73, "10/7", "7:0.8 11:0"},
      {"deeper in two trees: the first item's", 78, "14/11", "7:0 11:0.8"},
      {"in no tree: its own material", 72, "9/9", "7:0 11:0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Exec(
        "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, CODIGO_PRODUTO, "
        "SEQUENCIAL_PRODUTO_ORIGEM, QUANTIDADE, PESO) VALUES (1, 61, 72, :o, 3, 0.8)",
        {{"o", Variant(c.origem)}});
    Em(1001);
    editor->AbreConferencia();
    TQuery& d = *editor->Q_DivergenciaRecepcaoFisicaDet;
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.FieldByName("CODIGO_MATERIAL").AsString() + "/" + d.FieldByName("CODIGO_MATERIAL_PAI").AsString(),
              c.detalhe);
    EXPECT_EQ(d.FieldByName("PESO_RECEPCAO").AsFloat(), 0.8);
    TQuery& m = *editor->Q_DivergenciaRecepcaoFisica;
    std::ostringstream mestre;
    for (m.First(); !m.Eof(); m.Next())
      mestre << (m.RecNo() > 1 ? " " : "") << m.FieldByName("CODIGO_MATERIAL").AsString() << ":"
             << m.FieldByName("PESO_RECEPCAO").AsFloat();
    EXPECT_EQ(mestre.str(), c.mestre);
    MestreSomaDetalhe();
    Exec("DELETE FROM TALVO_VEN.ITEM_RECEPCAO_PRODUTO");
  }
}

// Showing the tab: the reception detail level only for an invoice with composite items.
TEST_F(Conferencia, ReceptionDetailLevelOnlyForCompositeItems) {
  Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (70, 7)");
  Exec("INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE) VALUES (70, 71, 3)");
  const std::pair<const char*, bool> casos[] = {{"NULL", false}, {"0", true}, {"1", true}};
  for (const auto& [romaneio, visivel] : casos) {
    SCOPED_TRACE(romaneio);
    Exec(std::string("UPDATE TALVO_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = ") + romaneio);
    Em(1001);
    editor->PageControl1->SetActivePage(editor->TabSheetConferencia);
    editor->PageControl1Change(editor->PageControl1);
    EXPECT_EQ(editor->grd_RecepcaoFisica->LevelVisible(1), visivel);
    EXPECT_TRUE(editor->Q_DivergenciaRecepcaoFisicaDet->Active());
  }
}

// The close's refresh reopens the reception detail with what the close left.
TEST_F(Conferencia, ClosingReopensTheReceptionDetail) {
  Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (70, 7)");
  Exec("INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (71, 7)");
  Exec("INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE) VALUES (70, 71, 1)");
  Em(1001);
  editor->AbreConferencia();
  EXPECT_TRUE(editor->Q_DivergenciaRecepcaoFisicaDet->IsEmpty());
  Exec(
      "INSERT INTO TALVO_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (ID_AJUSTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, "
      "OPERACAO, QUANTIDADE) VALUES (1, 1001, 71, 'S', 1)");
  EXPECT_EQ(Clica(1001, "&Fechar Nota"), "");
  EXPECT_EQ(editor->Q_DivergenciaRecepcaoFisicaDet->RecordCount(), 1);
}

TEST_F(Conferencia, SendingToAnalysisSavesFirstAndUndoingWaitsForPurchasing) {
  Divergencias(1);
  editor->Altera();
  Q().FieldByName("OBSERVACOES").SetAsString("editada antes do envio");
  editor->b_EnviarAnalise->SetCaption("Enviar para Análise");
  {
    TScriptedDriver script;
    script.Reply(mrNo, "Confirma o envio das divergências");
    EXPECT_THROW(editor->b_EnviarAnalise->Click(), platform::EAbort);
  }
  EXPECT_EQ(Situacao(1001), "A");
  {
    TScriptedDriver script;
    script.Reply(mrYes, "Confirma o envio das divergências da Nota Fiscal de Entrada para Análise?");
    editor->b_EnviarAnalise->Click();
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  EXPECT_EQ(Texto("SELECT SITUACAO || SITUACAO_ANTERIOR || '|' || OBSERVACOES FROM TALVO_MAT.NOTA_ENTRADA "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = 1001"),
            "OA|editada antes do envio");
  EXPECT_EQ(editor->b_EnviarAnalise->Caption(), "Desfazer Envio");
  EXPECT_EQ(editor->b_conferir_nota->Caption(), "&Fechar Nota");
  // Purchasing has started resolving one: undoing is refused.
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA SET SITUACAO = 'R' WHERE ID_NOTA_ENTRADA_DIVERGENCIA = 1");
  {
    TScriptedDriver script;
    script.Reply(mrYes, "Deseja \"desfazer\" o envio");
    script.Reply(mrOk, "É necessário desfazer a Resolução no Console de Divergências Compras Suprimentos");
    EXPECT_THROW(editor->b_EnviarAnalise->Click(), platform::EAbort);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  EXPECT_EQ(Situacao(1001), "O");
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA SET SITUACAO = 'P'");
  {
    TScriptedDriver script;
    script.Reply(mrYes, "Deseja \"desfazer\" o envio");
    editor->b_EnviarAnalise->Click();
  }
  EXPECT_EQ(Texto("SELECT SITUACAO || NVL(SITUACAO_ANTERIOR, '-') FROM TALVO_MAT.NOTA_ENTRADA "
                  "WHERE SEQUENCIAL_NOTA_ENTRADA = 1001"),
            "A-");
  EXPECT_EQ(editor->b_EnviarAnalise->Caption(), "Enviar para Análise");
}

TEST_F(Conferencia, SendingIsRefusedWhenThePendingSaveIs) {
  Divergencias(1);
  editor->Altera();
  Q().FieldByName("VALOR_TOTAL").SetAsFloat(-1);
  editor->b_EnviarAnalise->SetCaption("Enviar para Análise");
  TScriptedDriver script;
  script.Reply(mrYes, "Confirma o envio");
  script.Reply(mrOk, "O valor total não pode ser negativo!");
  EXPECT_THROW(editor->b_EnviarAnalise->Click(), platform::EAbort);
  EXPECT_EQ(Situacao(1001), "A") << "nothing is sent";
}

TEST_F(Conferencia, PaymentProtocol) {
  if (!platform::print::teste::Have("pdftotext")) GTEST_FAIL() << "poppler-utils is not installed";
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = 'A' WHERE SEQUENCIAL_TITULO_PAGAR = 1001");
  Em(1001);
  {
    TScriptedDriver script;
    script.Reply(mrOk, "Não existe Protocolo a ser impresso!");
    editor->btnProtocolo->SetEnabled(true);
    editor->btnProtocoloClick(editor->btnProtocolo);
    EXPECT_TRUE(script.Done()) << script.Pending();
  }
  Exec(
      "UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = 'M', VALOR = 150.5, NUMERO_BOLETO = '34191.79001', "
      "DATA_VENCIMENTO = TO_DATE('10/04/2024', 'DD/MM/YYYY') WHERE SEQUENCIAL_TITULO_PAGAR = 1001");
  Exec(
      "INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_TITULO, ORIGEM) "
      "VALUES (1002, 1001, 'AUTOMATICO', 'A')");
  Exec(
      "UPDATE TALVO_MAT.FORNECEDOR SET CGC = '11222333000181', NOME_VENDEDOR = 'CARLOS', CODIGO_BANCO = 341, "
      "NOME_BANCO = 'ITAU', AGENCIA = '1234', CONTA_CORRENTE = '56789', DIGITO_CONTA = '0' "
      "WHERE CODIGO_FORNECEDOR = (SELECT CODIGO_FORNECEDOR FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = "
      "1001)");
  const std::filesystem::path pdf =
      std::filesystem::temp_directory_path() / ("protocolo-" + std::to_string(::getpid()) + ".pdf");
  TScriptedDriver script;
  int titulos = 0;
  script.On("F_Preview", [&](TCustomForm& f) {
    titulos = editor->Q_Protocolo->RecordCount();
    editor->ppProtocolo->DeviceType = "PDFFile";
    editor->ppProtocolo->ShowPrintDialog = false;
    editor->ppProtocolo->TextFileName = pdf.string();
    editor->ppProtocolo->Print();
    editor->ppProtocolo->DeviceType = "Screen";
    UserClick(f, "B_Sair");
  });
  editor->btnProtocoloClick(editor->btnProtocolo);
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(titulos, 1) << "a title of origin A is never printed";
  EXPECT_FALSE(editor->Q_Protocolo->Active());
  const std::string texto = platform::print::teste::PdfText(pdf, true);
  std::filesystem::remove(pdf);
  for (const char* t : {"Protocolo de Pagamento", "Vencimento:", "10/04/2024", "11.222.333/0001-81", "CARLOS",
                        "341 - ITAU", "34191.79001", "Autorização", "Conferência", "Recepção", "Vendedor:"})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
}

// ---- the reclassification report, against a fake service on 127.0.0.1 ------------------------------
//
// On a database file: the connector's log goes through a connection of its own.

constexpr const char* kSenhaApi = "segredo-da-api";

class FechamentoWebhook : public FechamentoNota {
 protected:
  void Banco() override {
    pasta = std::filesystem::temp_directory_path() / ("talvo-fechamento-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    const std::string arquivo = (pasta / "suite.db").string();
    platform::os::SetSettingForTest("SenhaRoleAplicacao", std::string("role-de-teste"));
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
    platform::os::SetSettingForTest("TempoLimiteHttp", std::string("2"));
    database.SetHandle(nullptr);
    session = suite::CreateDatabase(arquivo);
    suite::LoadDemoData(*session);
    session->SetUser(suite::kDemoUser, 101);
    platform::db::TDatabase::SetConnectionFactory([](const platform::TStringList& p) {
      auto s = platform::oracle::Session::Open(p.Values("SERVER NAME"));
      suite::Install(*s);
      return s;
    });
    platform::TStringList params;
    params.Add("SERVER NAME=" + arquivo);
    params.Add("USER NAME=DEMO");
    params.Add("PASSWORD=x");
    database.SetParams(params);
    database.SetHandle(session.get());
    Exec("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;");
    // 1001 and 1006 have a composite item: material 7 received as product 80 (material 8), a child of 70.
    for (const char* sql : {
             "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME) VALUES (8, 'PORCA')",
             "UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET ATUALIZA_ESTOQUE_ENTRADA = 'S'",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (70, 7)",
             "INSERT INTO TALVO_VEN.PRODUTO (CODIGO_PRODUTO, CODIGO_MATERIAL) VALUES (80, 8)",
             "INSERT INTO TALVO_VEN.COMPOSICAO (CODIGO_PRODUTO, CODIGO_PRODUTO_COMPOSICAO, QUANTIDADE) VALUES (70, 80, "
             "1)",
         })
      Exec(sql);
    for (int n : {1001, 1006}) {
      const std::string s = std::to_string(n);
      Exec(
          "INSERT INTO TALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, NUMERO_NOTA_ENTRADA, SERIE, "
          "ID_ENTIDADE) SELECT " +
          s +
          ", 1, N.NOTA_ENTRADA, N.SERIE, F.ID_ENTIDADE FROM TALVO_MAT.NOTA_ENTRADA N, "
          "TALVO_MAT.FORNECEDOR F WHERE N.SEQUENCIAL_NOTA_ENTRADA = " +
          s + " AND F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR");
      Exec(
          "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, "
          "CODIGO_PRODUTO, CODIGO_ALMOXARIFADO, QUANTIDADE, PESO) VALUES (" +
          s + ", " + s + ", 80, 3, 1, 2)");
      // The composite item weighed as received: its 2 KG match the invoice.
      Exec(
          "INSERT INTO TALVO_VEN.ITEM_RECEPCAO_MATERIAL (ID_ITEM_RECEPCAO_MATERIAL, ID_RECEPCAO_PRODUTO, "
          "CODIGO_PRODUTO, QUANTIDADE, PESO) VALUES (" +
          s + ", " + s + ", 70, 1, 2)");
    }
  }
  void SetUp() override {
    FechamentoNota::SetUp();
    Exec("UPDATE TALVO_MAT.MATERIAL SET CODIGO_UNIDADE_MEDIDA = 'KG' WHERE CODIGO_MATERIAL = 7");
    // The composite items' parts, once the items are stored.
    for (int n : {1001, 1006}) {
      const std::string s = std::to_string(n);
      Exec(
          "INSERT INTO TALVO_MAT.ITEM_ENTRADA_COMPOSTO (ID_ITEM_ENTRADA_COMPOSTO, SEQUENCIAL_NOTA_ENTRADA, "
          "SEQUENCIAL_ITEM_ENTRADA, CODIGO_MATERIAL, QUANTIDADE) VALUES (" +
          s + ", " + s + ", " + s + "1, 8, 2)");
    }
  }
  void TearDown() override {
    FechamentoNota::TearDown();
    platform::db::TDatabase::SetConnectionFactory({});
    for (const char* n : {"SenhaRoleAplicacao", "PermiteSenhaHttpSemTLS", "TempoLimiteHttp"})
      platform::os::SetSettingForTest(n, std::nullopt);
    std::filesystem::remove_all(pasta);
  }
  void Configura(const std::string& url) {
    Exec(
        "INSERT INTO TALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA) "
        "VALUES (1, 'BrivantaWebhooks', :u, 'api', :s)",
        {{"u", Variant(url + "/")}, {"s", Variant(std::string(kSenhaApi))}});
    Exec(
        "INSERT INTO TALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, "
        "NOME_RECURSO, STORED_PROCEDURE) VALUES (3, 1, 'Reclassificacao', 'reclass')");
  }
  /// The action's error, "" when it went through.
  std::string Acao(int seq, const char* legenda) {
    try {
      return Clica(seq, legenda);
    } catch (const platform::Exception& e) {
      return e.what();
    }
  }
  std::filesystem::path pasta;
};

platform::http::teste::Resposta Ok() { return {200, R"({"status":"OK","message":"recebido"})"}; }

TEST_F(FechamentoWebhook, CloseReportsOnceReopenOnceLaterSavesAndDeletesNever) {
  platform::http::teste::ServidorFalso servidor;
  servidor.Responde = [](const auto&) { return Ok(); };
  Configura(servidor.Url());
  auto operacoes = [&] {
    std::string r;
    for (const auto& p : servidor.Pedidos()) {
      const auto j = nlohmann::json::parse(p.corpo);
      r += (r.empty() ? "" : ",") + j["operacao"].get<std::string>() + ":" +
           std::to_string(j["id_integracao"].get<int>());
    }
    return r;
  };
  EXPECT_EQ(Acao(1001, "&Fechar Nota"), "");
  EXPECT_EQ(Situacao(1001), "F");
  EXPECT_EQ(operacoes(), "insert:1001");
  EXPECT_EQ(editor->EnviaWebHooks, "N");
  const auto p = servidor.Pedidos().at(0);
  EXPECT_EQ(p.metodo, "POST");
  EXPECT_EQ(p.caminho, "/reclass");
  EXPECT_EQ(p.Cabecalho("Authorization"), "Basic YXBpOnNlZ3JlZG8tZGEtYXBp");
  // A later save of the closed invoice, and a plain save through the button, report nothing.
  editor->Grava();
  Q().Edit();
  Q().FieldByName("OBSERVACOES").SetAsString("depois");
  editor->B_GravaClick(editor->B_Grava);
  EXPECT_EQ(Situacao(1001), "F");
  EXPECT_EQ(operacoes(), "insert:1001");
  EXPECT_EQ(Acao(1001, "&Reabrir Nota"), "");
  EXPECT_EQ(Situacao(1001), "A");
  EXPECT_EQ(operacoes(), "insert:1001,delete:1001");
  // A deletion never reports, whatever is pending.
  editor->EnviaWebHooks = "S";
  editor->EnviaReclassificacaoWebHooks(true);
  EXPECT_EQ(operacoes(), "insert:1001,delete:1001");
  // The log rows of both reports.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.INTEGRACAO_LOG").AsInteger(), 2);
}

TEST_F(FechamentoWebhook, SaveThatClosesReportsAsAClosing) {
  platform::http::teste::ServidorFalso servidor;
  servidor.Responde = [](const auto&) { return Ok(); };
  Configura(servidor.Url());
  // The last action was a reopening: the save that closes still reports 'I'.
  editor->Tipo_Operacao = "D";
  Em(1001);
  editor->Altera();
  editor->B_GravaClick(editor->B_Grava);
  EXPECT_EQ(Situacao(1001), "F");
  ASSERT_EQ(servidor.Pedidos().size(), 1u);
  EXPECT_NE(servidor.Pedidos()[0].corpo.find(R"("operacao":"insert")"), std::string::npos);
}

TEST_F(FechamentoWebhook, WithoutCompositeItemsNothingIsSent) {
  platform::http::teste::ServidorFalso servidor;
  Configura(servidor.Url());
  Exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA_COMPOSTO");
  EXPECT_EQ(Acao(1001, "&Fechar Nota"), "");
  EXPECT_EQ(Acao(1006, "&Reabrir Nota"), "");
  EXPECT_EQ(Situacao(1001) + Situacao(1006), "FA");
  EXPECT_TRUE(servidor.Pedidos().empty());
}

// A settlement whose report fails is not made: the row keeps its situation and no settling user.
TEST_F(FechamentoWebhook, FailedReportOfASettlementLeavesItUnsettled) {
  platform::http::teste::ServidorFalso servidor(platform::http::teste::ServidorFalso::Modo::Erro500);
  Configura(servidor.Url());
  Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET SITUACAO = 'V' WHERE SEQUENCIAL_NOTA_ENTRADA = 1001");
  Q().Close();
  Q().Open();
  Em(1001);
  editor->Altera();
  TScriptedDriver script;
  script.On("F_Consulta_Divergencia_Baixar", [](TCustomForm& f) {
    UserType(f, "Memo1", "de acordo");
    UserClick(f, "B_OK");
  });
  std::string erro;
  try {
    editor->b_baixar->Click();
  } catch (const platform::Exception& e) {
    erro = e.what();
  }
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(erro.rfind("Erro ao comunicar com o WebHooks ", 0), 0u) << erro;
  EXPECT_EQ(Texto("SELECT SITUACAO || NVL(USUARIO_BAIXA_DIVERGENCIA, '-') || NVL(JUSTIFICATIVA_BAIXA_DIVERGEN, '-') "
                  "FROM TALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1001"),
            "V--");
  EXPECT_EQ(Q().FieldByName("SITUACAO").AsString(), "V");
  EXPECT_TRUE(Q().FieldByName("JUSTIFICATIVA_BAIXA_DIVERGEN").IsNull());
  EXPECT_EQ(editor->EnviaWebHooks, "N");
}

// Any failure of the service fails the action: nothing of it commits, the row keeps its
// situation, the message names the service's reason, the log rows stay.
struct CasoFalha {
  const char* nome;
  platform::http::teste::ServidorFalso::Modo modo;
  platform::http::teste::Resposta resposta;
};

class FalhaWebhook : public FechamentoWebhook, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhaWebhook, LeavesEverythingAsItWas) {
  using Modo = platform::http::teste::ServidorFalso::Modo;
  const CasoFalha& c = GetParam();
  (void)Modo::Normal;
  platform::http::teste::ServidorFalso servidor(c.modo);
  const auto r = c.resposta;
  servidor.Responde = [r](const auto&) { return r; };
  Configura(servidor.Url());
  for (const auto& [seq, legenda] : {std::pair{1001, "&Fechar Nota"}, std::pair{1006, "&Reabrir Nota"}}) {
    SCOPED_TRACE(legenda);
    Em(seq);
    const std::string antes = Situacao(seq) + "/" + Vizinhos(seq);
    const std::string sit = Q().FieldByName("SITUACAO").AsString();
    const std::string erro = Acao(seq, legenda);
    EXPECT_EQ(erro.rfind("Erro ao comunicar com o WebHooks ", 0), 0u) << erro;
    EXPECT_EQ(erro.find(kSenhaApi), std::string::npos);
    EXPECT_EQ(Situacao(seq) + "/" + Vizinhos(seq), antes);
    EXPECT_EQ(Q().FieldByName("SITUACAO").AsString(), sit);
    EXPECT_NE(Q().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(editor->EnviaWebHooks, "N");
    EXPECT_FALSE(session->InTransaction());
    Q().Cancel();
  }
  EXPECT_GE(Valor("SELECT COUNT(*) FROM TALVO_MAT.INTEGRACAO_LOG").AsInteger(), 2) << "the log outlives the rollback";
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.INTEGRACAO_LOG WHERE INSTR(JSON_ENVIO || JSON_RETORNO || "
                  "MENSAGEM_RETORNO, :s) > 0",
                  {{"s", Variant(std::string(kSenhaApi))}})
                .AsInteger(),
            0);
}

using Modo = platform::http::teste::ServidorFalso::Modo;
INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaWebhook,
    ::testing::Values(CasoFalha{"recusado", Modo::Recusa, {}}, CasoFalha{"tempo_limite", Modo::Demora, {}},
                      CasoFalha{"erro_500", Modo::Erro500, {}}, CasoFalha{"vazio_403", Modo::Normal, {403, "  "}},
                      CasoFalha{"lixo", Modo::Lixo, {}},
                      CasoFalha{
                          "status_erro", Modo::Normal, {200, R"({"status":"ERRO","mensagem":"produto inexistente"})"}}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace entry_invoice
