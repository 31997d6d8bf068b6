// WSIntegracaoSafeTrace.h - the SafeTrace meat-traceability message of a
// shipping manifest: one `pedido` per participating sales order, with the
// boxes it shipped (`caixa`) and the animals those boxes were cut from
// (`entrada`), filled from the sales, boning and slaughter tables and
// written as XML text. Storing and sending are SafeTraceEnvio.h.
#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace integrations {

/// The raw-material date of a box.
struct loteDesossa {
  std::string inter;
};

/// One shipped box. Members in element order.
struct caixa {
  std::int32_t codigoArquivo = 0;
  std::string numeroPedido;
  std::int64_t codigoProduto = 0;
  std::string nomeProduto;
  std::string pesoLiquidoProduto;
  std::string idCaixa;
  std::string dataDesossa;
  std::unique_ptr<integrations::loteDesossa> loteDesossa;
  std::string sifFrigorifico;
  std::string numeroNota;
  std::string palete;
  std::int64_t cnpjDestino = 0;
};

/// One animal's carcass part behind a boning lot. Members in element order.
struct entrada {
  std::int32_t codigoArquivo = 0;
  std::string numeroPedido, dataAbate, loteAbate, sequencialAbateLote, sexo, idBanda;
  std::int32_t qtdeDentes = 0;
  std::string acabamento, pesoCarcacaQuente, dataDesossa, loteDesossa, nomeQuarto, sifFrigorifico,
      razaosocialFrigorifico;
  std::int64_t cnpjFrigorifico = 0;
  std::string ufFrigorifico, municipioFrigorifico, nomePropriedade, razaoSocialPropriedade;
  std::int64_t cnpjPropriedade = 0;
  std::string ufPropriedade, nirfPropriedade, municipioPropriedade, latitudePropriedade,
      longitudePropriedade, CAR, codPropriedade, nfPropriedade, GTA, sifDesossa;
};

/// An array property and whether it was assigned.
template <class T>
struct ArraySafeTrace {
  std::vector<std::unique_ptr<T>> itens;
  bool especificado = false;
  void Atribui(std::vector<std::unique_ptr<T>> v) {
    itens = std::move(v);
    especificado = true;
  }
};

/// One sales order of the manifest.
struct pedido {
  std::string tipoProteina, numeroPedido, emailRetorno, sifFrigorifico, siglaWebService;
  ArraySafeTrace<entrada> entradas;
  ArraySafeTrace<caixa> caixas;
};

/// The manifest: its orders.
struct romaneio {
  ArraySafeTrace<pedido> pedidos;
};

/// "Erro na geração dos dados de Integração Safe Trace: " and the reason.
class ESafeTrace : public platform::Exception {
 public:
  using Exception::Exception;
};

/// A new manifest filled with CarregarPedidosSafeTrace; any failure raised as ESafeTrace.
std::unique_ptr<romaneio> GerarRomaneioSafeTrace(double SEQUENCIAL_ROMANEIO, double SEQUENCIAL_PEDIDO);
/// Fills pedidos with the participating orders of the manifest (SEQUENCIAL_PEDIDO 0: all of them).
void CarregarPedidosSafeTrace(romaneio& Romaneio, double SEQUENCIAL_ROMANEIO, double SEQUENCIAL_PEDIDO);

/// SEQUENCIAL_PEDIDO of every participating order of the manifest, in the order they are built.
std::vector<double> PedidosSafeTrace(double SEQUENCIAL_ROMANEIO);

/// The declaration, then `pedidos` holding each order's element, then a line break.
std::string GerarXMLSafeTrace(const romaneio& Objeto);
/// The declaration, then the `pedido` element, then a line break.
std::string GerarXMLSafeTrace(const pedido& Objeto);

/// The entry statement of one order: the quarters select, the same over the
/// link when Link is not empty, the earlier-lot select, over the boning lots. Link must be a plain identifier
/// (ESafeTrace otherwise); the lots are whole numbers by type.
std::string SQLEntradasSafeTrace(const std::vector<std::int64_t>& Lotes, const std::string& Link);

/// The service's own SOAP operation, which the library declares and never calls.
class LeitorCarnesWS {
 public:
  virtual ~LeitorCarnesWS() = default;
  virtual std::string xml(const std::string& xml, const std::string& codigoEmpresa,
                          const std::string& senha) = 0;
};

}  // namespace integrations
