// WSIntegracaoRavex.h - the trip-monitoring service SiviraFullWebServiceSoap:
// the records of ImportarViagem and CancelarViagem, a walk over their fields
// in declared order, and the interface bound over SOAP 1.1 document/literal.
//
// Occurrences, as the service describes them:
//   optional  std::optional: written only when assigned (an assigned "" as an empty element)
//   nillable  TXSDecimal / TXSDateTime without a value: written as xsi:nil
//   required  always written
// Integers and booleans are plain members, always written.
#pragma once

#include "platform/SysUtils.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::soap {
class THTTPRIO;
}

namespace integrations::ravex {

/// A decimal as its text, "." as separator; nullopt: no value.
struct TXSDecimal {
  std::optional<std::string> DecimalString;
};
/// A date-time taken as UTC without conversion; nullopt: no value.
struct TXSDateTime {
  std::optional<platform::TDateTime> AsUTCDateTime;
};
using Texto = std::optional<std::string>;
template <class T>
using Lista = std::optional<std::vector<T>>;

struct Item {
  std::uint8_t Sequencia = 0;
  Texto Codigo, Descricao, Unidade;
  TXSDecimal Quantidade, ValorUnitario, PesoUnitario, PesoTotalBruto, PesoTotalLiquido, PesoLiquidoUnitario,
      CubagemUnitaria;
  Texto Lote;
  TXSDateTime ValidoAte, FabricadoEm;
  std::int32_t DiasValidade = 0;
};

struct NotaFiscal {
  std::int16_t Sequencia = 0;
  Texto Numero;
  std::int32_t Serie = 0;
  Texto TipoOperacao, Referencia;
  TXSDateTime EstimativaInicio, EstimativaFim;
  TXSDecimal Peso, PesoLiquido, Cubagem, Valor;
  Texto Observacoes, CodigoVendedor, CodigoPromotor, CodigoSupervisor, CodigoGerente, IdVendedor, NomeVendedor,
      FoneVendedor, EmailVendedor, NomeSupervisor, FoneSupervisor, EmailSupervisor, IdPromotor, NomePromotor,
      FonePromotor, EmailPromotor, IdGerente, NomeGerente, FoneGerente, EmailGerente;
  Lista<Item> Itens;
  std::int32_t DivisaoEmpresarial = 0;
  Texto NumeroOrdem;
  std::int32_t QtdCaixas = 0;
  bool OrdemEspecial = false;
  std::int32_t NumeroPedido = 0;
};

struct Entrega {
  std::int16_t Sequencia = 0;
  Texto Codigo, Referencia;
  TXSDecimal Latitude, Longitude;
  TXSDateTime EstimativaInicio, EstimativaFim;
  TXSDecimal Peso, Cubagem, Valor;
  Texto Endereco, Bairro, Cidade, TipoCliente;
  Lista<NotaFiscal> NotasFiscais;
  std::int32_t QtdCaixas = 0;
  std::int32_t TempoEntrega = 0;
  Texto IniRecebManha, FimRecebManha, IniRecebTarde, FimRecebTarde;
};

struct Viagem {
  Texto Identificador;
  TXSDateTime EstimativaInicio, EstimativaFim;
  std::int32_t IdCliente = 0, IdEmbarcador = 0, IdUnidade = 0;
  Texto CNPJUnidade;
  std::int32_t IdCooperativa = 0, IdTransportadora = 0;
  Texto CodigoOrigem, Origem, CodigoDestino, Destino;
  std::int32_t TemperaturaMinima = 0, TemperaturaMaxima = 0;
  Texto Produto, Observacoes, Motorista, Placa, FoneMotorista, Tipo;
  TXSDecimal Peso, Valor, Cubagem;
  std::int32_t ViagemPrioritaria = 0;
  Lista<Entrega> Entregas;
  Texto NumeroOrdemCarregamento;
  std::int32_t QtdCaixas = 0;
  bool PossuiOrdemEspecial = false;
  TXSDateTime InicioCarregamento, FimCarregamento, InicioPreFrio;
};

/// The reply of both operations (XML type "Retorno").
struct Retorno2 {
  std::int32_t Id = 0;
  Texto Mensagem, Identificador;
};

/// Receives a record's fields in declared order; lists open and close
/// around their entries, each entry a record named after its type.
class TVisitanteCampos {
 public:
  virtual ~TVisitanteCampos() = default;
  /// xsdTipo: "int", "short", "unsignedByte".
  virtual void Inteiro(const char* nome, std::int64_t valor, const char* xsdTipo) = 0;
  virtual void Logico(const char* nome, bool valor) = 0;
  virtual void Texto(const char* nome, const ravex::Texto& valor) = 0;
  virtual void Decimal(const char* nome, const TXSDecimal& valor) = 0;
  virtual void DataHora(const char* nome, const TXSDateTime& valor) = 0;
  /// An optional list not assigned is never opened.
  virtual void AbreLista(const char* nome) = 0;
  /// An optional list never assigned: nothing by default.
  virtual void ListaAusente(const char* /*nome*/) {}
  virtual void FechaLista() = 0;
  virtual void AbreRegistro(const char* tipo) = 0;
  virtual void FechaRegistro() = 0;
};

void PercorreCampos(const Item& r, TVisitanteCampos& v);
void PercorreCampos(const NotaFiscal& r, TVisitanteCampos& v);
void PercorreCampos(const Entrega& r, TVisitanteCampos& v);
void PercorreCampos(const Viagem& r, TVisitanteCampos& v);
void PercorreCampos(const Retorno2& r, TVisitanteCampos& v);

/// The service's operations in declared order; only ImportarViagem and CancelarViagem are bound.
inline constexpr std::array<const char*, 27> kOperacoesSiviraFull = {
    "sgrImportarProgramacao", "sgrAdicionarProgramacao", "sgrCancelaProgramacao", "sgrEditarProgramacao",
    "sgrRetornaReservasCliente", "Autenticar", "ImportarViagem", "ImportarVendedor", "ImportarGerente",
    "ImportarSupervisor", "ImportarPromotor", "ImportarMotorista", "GravarLog", "ImportarCliente",
    "ImportarTransportadora", "ImportarProduto", "RetornarViagemDevolucao", "CancelarViagem",
    "ConsultaIndicadores", "ImportarRoteiroViagem", "RetornarAnomalias", "RetornarNFsEntregues",
    "RetornarStatusVeiculo", "ConsultarPlacaDisponivel", "ImportarViagemFaturada", "ImportarViagemPlanejada",
    "CancelarViagemPlanejada"};

class SiviraFullWebServiceSoap {
 public:
  virtual ~SiviraFullWebServiceSoap() = default;
  virtual Retorno2 ImportarViagem(const std::string& Login, const std::string& Senha, const Viagem& Viagem) = 0;
  virtual Retorno2 CancelarViagem(const std::string& Login, const std::string& Senha, std::int32_t IdViagem,
                                  const std::string& Identificador, const std::string& Cnpj,
                                  const std::string& Anomalia) = 0;
};

/// The interface bound to Addr over RIO, or over a remote-invocation object of its own when RIO is null.
/// The target namespace is the setting NamespaceRavex, else Addr itself. The password travels
/// only over https unless PermiteSenhaHttpSemTLS allows plain http.
std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(const std::string& Addr,
                                                                       platform::soap::THTTPRIO* RIO = nullptr);

/// The message text of a date-time: "YYYY-MM-DDThh:nn:ss.zzzZ".
std::string DataHoraMensagem(platform::TDateTime utc);

}  // namespace integrations::ravex
