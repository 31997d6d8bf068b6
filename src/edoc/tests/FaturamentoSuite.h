// FaturamentoSuite.h - manifest 500 of ManifestoSuite with what its invoicing
// jobs read: sales orders of customer 20, their receivables at Banco do
// Brasil (account 1), the boleto area's and the outside services' entries
// replaced by recording doubles (each call one line of `chamadas`, with the
// IN-list keys it reads), and the card checkout's scripted answers.
//
//   class Documentos : public edoc::teste::FaturamentoSuite {};
#pragma once

#include "banking/boleto/SelecaoBoleto.h"
#include "core/forms/ContratosFaturamento.h"
#include "edoc/tests/ManifestoSuite.h"
#include "platform/db/DataSet.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace edoc::teste {

class FaturamentoSuite : public ManifestoSuite {
 protected:
  void SetUp() override {
    ManifestoSuite::SetUp();
    Exec("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (500, 1)");
    // the duplicate kind; cards through the checkout
    Exec("INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, TIPO_INTEGRACAO_API) "
         "VALUES (73, 'CARTÃO', 'CT', 1)");
    registra();
  }
  void TearDown() override {
    core::GeracaoBoletos().Registra({});
    core::VisualizacaoDuplicatas().Registra({});
    core::SelecaoTitulosBoleto().Registra({});
    core::RegistroBoletosServico().Registra({});
    core::PdfBoletosServico().Registra({});
    core::ImpressaoBoletosServico().Registra({});
    core::CheckoutCartao().Registra({});
    core::EnvioViagemMonitoramento().Registra({});
    core::CancelamentoViagemMonitoramento().Registra({});
    core::EnvioRastreabilidadeRomaneio().Registra({});
    core::DocumentosModeloCTe().Registra({});
    core::ImprimeDocumentoRomaneios().Registra({});
    ManifestoSuite::TearDown();
  }

  static constexpr int kBoleto = 71, kDuplicata = 72, kCartao = 73;

  /// Note `id` of manifest 500 (ManifestoSuite::nota) with its sales order `id`, paid by `especie`, of customer
  /// 20, worth `valor`; its outgoing invoice in `situacaoNS` ("I" issued).
  void notaPedido(int id, const char* situacao, int especie = kBoleto, double valor = 100, bool reentrega = false,
                  const char* situacaoNS = "I") {
    nota(id, id, situacao);
    Exec("UPDATE TALVO_NFE.NOTA_FISCAL SET ESPECIE = 'NFe', VALOR_TOTAL = :v, DATA_SAIDA_ENTRADA = DATE '2026-03-10' "
         "WHERE ID_NOTA_FISCAL = :id",
         {{"id", platform::Variant(id)}, {"v", platform::Variant(valor)}});
    Exec("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA, CODIGO_EMPRESA, "
         "CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, REENTREGA, SITUACAO) VALUES (:id, :id, :e, 1, 20, 500, :r, 'F')",
         {{"id", platform::Variant(id)}, {"e", platform::Variant(especie)}, {"r", platform::Variant(reentrega ? 1 : 0)}});
    Exec("UPDATE TALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = :id, CODIGO_CLIENTE = 20, VALOR_TOTAL = :v, "
         "SITUACAO = :s WHERE SEQUENCIAL_NOTA_SAIDA = :id",
         {{"id", platform::Variant(id)}, {"v", platform::Variant(valor)},
          {"s", situacaoNS ? platform::Variant(situacaoNS) : platform::Variant::Null()}});
  }
  /// Notes of notaPedido taken away again, with their orders, invoices and what hangs on them.
  void tiraNotas(std::initializer_list<int> ids) {
    for (int id : ids) {
      platform::oracle::Binds b{{"id", platform::Variant(id)}};
      Exec("DELETE FROM TALVO_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :id", b);
      Exec("DELETE FROM TALVO_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = :id", b);
      Exec("DELETE FROM TALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :id", b);
      Exec("DELETE FROM TALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :id", b);
      Exec("DELETE FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", b);
    }
  }
  /// Receivable `t` of note `id`'s invoice and order, open, at Banco do Brasil, of the boleto kind.
  void titulo(int t, int id, double valor = 100) {
    Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, VALOR_RECEBIDO, "
         "CODIGO_BANCO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, ID_ESPECIE_COBRANCA, CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, "
         "DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO) VALUES (:t, 1, :v, 0, 1, 20, 5, 71, 1, :t || '/1', "
         "TRUNC(SYSDATE), TRUNC(SYSDATE) + 30, TRUNC(SYSDATE) + 30)",
         {{"t", platform::Variant(t)}, {"v", platform::Variant(valor)}});
    Exec("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_NOTA_SAIDA, "
         "SEQUENCIAL_PEDIDO) VALUES (:t, :id, :id)",
         {{"t", platform::Variant(t)}, {"id", platform::Variant(id)}});
  }
  /// Account 1's boletos homologated for the boleto kind.
  void homologa() {
    Exec("INSERT INTO TALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
         "ID_ESPECIE_COBRANCA, HOMOLOGADO) VALUES (9071, 1, 71, 1)");
  }
  /// The numbers under an IN-list key, ascending, each followed by ';'.
  std::string conjunto(int k) {
    std::string r;
    for (const std::string& n : parte(Coluna("SELECT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = " +
                                             std::to_string(k) + " ORDER BY NUMERO")))
      r += n + ";";
    return r;
  }
  /// Every IN-list key the invoicing jobs fill is empty again.
  void conjuntosVazios() {
    for (int k : {7, 8, 9, 10, 12, 13, 16}) EXPECT_EQ(conjunto(k), "") << "key " << k;
  }
  std::string situacao(int id) {
    return Valor("SELECT SITUACAO FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {{"id", platform::Variant(id)}})
        .AsString();
  }
  /// The log lines from the first that holds `de` on.
  std::vector<std::string> desde(const std::string& de) const {
    std::vector<std::string> r;
    bool achou = false;
    for (const std::string& l : log)
      if (achou || (achou = l.find(de) != std::string::npos)) r.push_back(l);
    return r;
  }
  /// The index of the first log line holding `trecho`, -1 when none.
  int linha(const std::string& trecho) const {
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].find(trecho) != std::string::npos) return int(i);
    return -1;
  }

  /// What the checkout answers for an order's consult and capture ("OK" by default).
  std::map<std::string, std::string> consulta, captura;
  std::vector<std::string> chamadas;
  /// The trip-monitoring double's code and message for a send and a cancellation.
  int codigoViagem = 7;
  std::string falhaRastreabilidade;

 private:
  static std::vector<std::string> parte(const std::string& s) {
    std::vector<std::string> r;
    std::string item;
    for (char c : s) {
      if (c == ';') {
        r.push_back(item);
        item.clear();
      } else {
        item += c;
      }
    }
    if (!item.empty()) r.push_back(item);
    return r;
  }
  class Checkout : public core::TCheckoutCartao {
   public:
    explicit Checkout(FaturamentoSuite& s) : m_s(s) {}
    std::string CapturarTransacao(const std::string& pedido, std::string&) override {
      m_s.chamadas.push_back("captura " + pedido);
      auto it = m_s.captura.find(pedido);
      return it == m_s.captura.end() ? "OK" : it->second;
    }
    std::string ConsultarPagamentoCheckoutOrderNumber(const std::string& pedido, std::string&) override {
      m_s.chamadas.push_back("consulta " + pedido);
      auto it = m_s.consulta.find(pedido);
      return it == m_s.consulta.end() ? "OK" : it->second;
    }

   private:
    FaturamentoSuite& m_s;
  };
  /// The ids of a dataset's rows from the first (its position kept at the end).
  static std::string ids(platform::db::TDataSet& d, const char* campo) {
    std::string r;
    for (d.First(); !d.Eof(); d.Next()) r += d.FieldByName(campo).AsString() + ";";
    return r;
  }
  void registra() {
    core::GeracaoBoletos().Registra([this](double empresa, int envia, int operacao, bool enviar, bool linha) {
      chamadas.push_back("boletos empresa=" + std::to_string(int(empresa)) + " envia=" + std::to_string(envia) +
                         " op=" + std::to_string(operacao) + (enviar ? " enviar" : "") + (linha ? " linha" : "") +
                         " 9=" + conjunto(9));
      return true;
    });
    core::VisualizacaoDuplicatas().Registra([this](double empresa) {
      chamadas.push_back("duplicatas empresa=" + std::to_string(int(empresa)) + " 8=" + conjunto(8));
      return true;
    });
    core::SelecaoTitulosBoleto().Registra([] { return banking::sql_boleto_laser(); });
    core::RegistroBoletosServico().Registra(
        [this](platform::db::TDataSet& titulos, platform::db::TDataSet& observacoes, platform::vcl::TCustomRichEdit*) {
          std::string obs;
          for (titulos.First(); !titulos.Eof(); titulos.Next()) {
            observacoes.Close();
            observacoes.Open();
            obs += observacoes.IsEmpty() ? "-;" : observacoes.FieldByName("OBSERVACAO_BOLETO").AsString() + ";";
          }
          chamadas.push_back("registro " + ids(titulos, "SEQUENCIAL_TITULO_RECEBER") + " nosso=" +
                             ids(titulos, "NUMERO_TITULO_BANCO"));
        });
    core::PdfBoletosServico().Registra(
        [this](platform::db::TDataSet& titulos, const std::string& origem, const std::string& modo) {
          chamadas.push_back("pdf " + ids(titulos, "SEQUENCIAL_TITULO_RECEBER") + " " + origem + " " + modo);
        });
    core::ImpressaoBoletosServico().Registra([this](platform::db::TDataSet& titulos, const std::string& acao) {
      chamadas.push_back("imprime " + ids(titulos, "SEQUENCIAL_TITULO_RECEBER") + " " + acao);
    });
    core::CheckoutCartao().Registra([this]() -> std::unique_ptr<core::TCheckoutCartao> {
      chamadas.push_back("checkout");
      return std::make_unique<Checkout>(*this);
    });
    core::EnvioViagemMonitoramento().Registra([this](double romaneio, double empresa, bool gravar) {
      chamadas.push_back("viagem " + std::to_string(int(romaneio)) + " empresa=" + std::to_string(int(empresa)) +
                         (gravar ? " gravar" : ""));
      core::TRetornoViagemMonitoramento r;
      r.Codigo = codigoViagem;
      r.Mensagem = codigoViagem < 1 ? "Viagem recusada" : std::to_string(codigoViagem) + " - Viagem importada";
      return r;
    });
    core::CancelamentoViagemMonitoramento().Registra(
        [this](int protocolo, const std::string& romaneio, const std::string& cnpj, double, bool gravar) {
          chamadas.push_back("cancela viagem " + std::to_string(protocolo) + " " + romaneio + " [" + cnpj + "]" +
                             (gravar ? " gravar" : ""));
          core::TRetornoViagemMonitoramento r;
          r.Codigo = codigoViagem;
          r.Mensagem = "Viagem cancelada";
          return r;
        });
    core::EnvioRastreabilidadeRomaneio().Registra([this](double romaneio, double, bool regerar) {
      chamadas.push_back("safetrace " + std::to_string(int(romaneio)) + (regerar ? " regerar" : ""));
      if (!falhaRastreabilidade.empty()) throw platform::Exception(falhaRastreabilidade);
    });
    core::DocumentosModeloCTe().Registra(
        [this](platform::vcl::TComponent*) { chamadas.push_back("documentos cte 16=" + conjunto(16)); });
    core::ImprimeDocumentoRomaneios().Registra([this](platform::vcl::TComponent*, int documento,
                                                      const std::string& romaneios) {
      chamadas.push_back("termo " + std::to_string(documento) + " [" + romaneios + "]");
    });
  }
};

}  // namespace edoc::teste
