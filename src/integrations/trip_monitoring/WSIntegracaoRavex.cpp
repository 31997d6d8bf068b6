// WSIntegracaoRavex.cpp - the trip-monitoring service's records walked field
// by field, and SiviraFullWebServiceSoap bound over the SOAP layer in
// document/literal style: each operation's parameters become elements of
// the operation element in the target namespace, records their fields in
// declared order, lists one element per entry named after its type. The
// SOAP action is the namespace, "/" and the operation.
#include "integrations/trip_monitoring/WSIntegracaoRavex.h"

#include "platform/http/Http.h"
#include "platform/os/Settings.h"
#include "platform/soap/Soap.h"

#include <cstdio>
#include <vector>

namespace integrations::ravex {

// Each PercorreCampos overload hands a record's fields to the visitor one by one, and the visitor
// decides what becomes of them. The call order is the element order on the wire, so a new field
// must go at its declared position, not at the end for convenience.
void PercorreCampos(const Item& r, TVisitanteCampos& v) {
  // The last argument names the schema type of the integer; Mensagem below ignores it and writes
  // plain digits, so it matters only to other visitors.
  v.Inteiro("Sequencia", r.Sequencia, "unsignedByte");
  v.Texto("Codigo", r.Codigo);
  v.Texto("Descricao", r.Descricao);
  v.Texto("Unidade", r.Unidade);
  v.Decimal("Quantidade", r.Quantidade);
  v.Decimal("ValorUnitario", r.ValorUnitario);
  v.Decimal("PesoUnitario", r.PesoUnitario);
  v.Decimal("PesoTotalBruto", r.PesoTotalBruto);
  v.Decimal("PesoTotalLiquido", r.PesoTotalLiquido);
  v.Decimal("PesoLiquidoUnitario", r.PesoLiquidoUnitario);
  v.Decimal("CubagemUnitaria", r.CubagemUnitaria);
  v.Texto("Lote", r.Lote);
  v.DataHora("ValidoAte", r.ValidoAte);
  v.DataHora("FabricadoEm", r.FabricadoEm);
  v.Inteiro("DiasValidade", r.DiasValidade, "int");
}

namespace {
// Walks a nested list and calls the PercorreCampos overload of the entry type, which is how one
// call on a Viagem descends through Entrega and NotaFiscal to Item.
template <class T>
void lista(const char* nome, const char* tipo, const Lista<T>& l, TVisitanteCampos& v) {
  // An absent list and an empty one differ: absent goes to ListaAusente, while a list with no
  // entries still opens and closes its element.
  if (!l) {
    v.ListaAusente(nome);
    return;
  }
  v.AbreLista(nome);
  for (const T& e : *l) {
    v.AbreRegistro(tipo);
    PercorreCampos(e, v);
    v.FechaRegistro();
  }
  v.FechaLista();
}
}  // namespace

void PercorreCampos(const NotaFiscal& r, TVisitanteCampos& v) {
  v.Inteiro("Sequencia", r.Sequencia, "short");
  v.Texto("Numero", r.Numero);
  v.Inteiro("Serie", r.Serie, "int");
  v.Texto("TipoOperacao", r.TipoOperacao);
  v.Texto("Referencia", r.Referencia);
  v.DataHora("EstimativaInicio", r.EstimativaInicio);
  v.DataHora("EstimativaFim", r.EstimativaFim);
  v.Decimal("Peso", r.Peso);
  v.Decimal("PesoLiquido", r.PesoLiquido);
  v.Decimal("Cubagem", r.Cubagem);
  v.Decimal("Valor", r.Valor);
  v.Texto("Observacoes", r.Observacoes);
  v.Texto("CodigoVendedor", r.CodigoVendedor);
  v.Texto("CodigoPromotor", r.CodigoPromotor);
  v.Texto("CodigoSupervisor", r.CodigoSupervisor);
  v.Texto("CodigoGerente", r.CodigoGerente);
  v.Texto("IdVendedor", r.IdVendedor);
  v.Texto("NomeVendedor", r.NomeVendedor);
  v.Texto("FoneVendedor", r.FoneVendedor);
  v.Texto("EmailVendedor", r.EmailVendedor);
  v.Texto("NomeSupervisor", r.NomeSupervisor);
  v.Texto("FoneSupervisor", r.FoneSupervisor);
  v.Texto("EmailSupervisor", r.EmailSupervisor);
  v.Texto("IdPromotor", r.IdPromotor);
  v.Texto("NomePromotor", r.NomePromotor);
  v.Texto("FonePromotor", r.FonePromotor);
  v.Texto("EmailPromotor", r.EmailPromotor);
  v.Texto("IdGerente", r.IdGerente);
  v.Texto("NomeGerente", r.NomeGerente);
  v.Texto("FoneGerente", r.FoneGerente);
  v.Texto("EmailGerente", r.EmailGerente);
  // The list sits in the middle of the record, so its open and close calls must balance; otherwise
  // DivisaoEmpresarial and the fields after it would land inside Itens instead of the invoice.
  lista("Itens", "Item", r.Itens, v);
  v.Inteiro("DivisaoEmpresarial", r.DivisaoEmpresarial, "int");
  v.Texto("NumeroOrdem", r.NumeroOrdem);
  v.Inteiro("QtdCaixas", r.QtdCaixas, "int");
  v.Logico("OrdemEspecial", r.OrdemEspecial);
  v.Inteiro("NumeroPedido", r.NumeroPedido, "int");
}

void PercorreCampos(const Entrega& r, TVisitanteCampos& v) {
  v.Inteiro("Sequencia", r.Sequencia, "short");
  v.Texto("Codigo", r.Codigo);
  v.Texto("Referencia", r.Referencia);
  v.Decimal("Latitude", r.Latitude);
  v.Decimal("Longitude", r.Longitude);
  v.DataHora("EstimativaInicio", r.EstimativaInicio);
  v.DataHora("EstimativaFim", r.EstimativaFim);
  v.Decimal("Peso", r.Peso);
  v.Decimal("Cubagem", r.Cubagem);
  v.Decimal("Valor", r.Valor);
  v.Texto("Endereco", r.Endereco);
  v.Texto("Bairro", r.Bairro);
  v.Texto("Cidade", r.Cidade);
  v.Texto("TipoCliente", r.TipoCliente);
  lista("NotasFiscais", "NotaFiscal", r.NotasFiscais, v);
  v.Inteiro("QtdCaixas", r.QtdCaixas, "int");
  v.Inteiro("TempoEntrega", r.TempoEntrega, "int");
  v.Texto("IniRecebManha", r.IniRecebManha);
  v.Texto("FimRecebManha", r.FimRecebManha);
  v.Texto("IniRecebTarde", r.IniRecebTarde);
  v.Texto("FimRecebTarde", r.FimRecebTarde);
}

void PercorreCampos(const Viagem& r, TVisitanteCampos& v) {
  v.Texto("Identificador", r.Identificador);
  v.DataHora("EstimativaInicio", r.EstimativaInicio);
  v.DataHora("EstimativaFim", r.EstimativaFim);
  v.Inteiro("IdCliente", r.IdCliente, "int");
  v.Inteiro("IdEmbarcador", r.IdEmbarcador, "int");
  v.Inteiro("IdUnidade", r.IdUnidade, "int");
  v.Texto("CNPJUnidade", r.CNPJUnidade);
  v.Inteiro("IdCooperativa", r.IdCooperativa, "int");
  v.Inteiro("IdTransportadora", r.IdTransportadora, "int");
  v.Texto("CodigoOrigem", r.CodigoOrigem);
  v.Texto("Origem", r.Origem);
  v.Texto("CodigoDestino", r.CodigoDestino);
  v.Texto("Destino", r.Destino);
  v.Inteiro("TemperaturaMinima", r.TemperaturaMinima, "int");
  v.Inteiro("TemperaturaMaxima", r.TemperaturaMaxima, "int");
  v.Texto("Produto", r.Produto);
  v.Texto("Observacoes", r.Observacoes);
  v.Texto("Motorista", r.Motorista);
  v.Texto("Placa", r.Placa);
  v.Texto("FoneMotorista", r.FoneMotorista);
  v.Texto("Tipo", r.Tipo);
  v.Decimal("Peso", r.Peso);
  v.Decimal("Valor", r.Valor);
  v.Decimal("Cubagem", r.Cubagem);
  v.Inteiro("ViagemPrioritaria", r.ViagemPrioritaria, "int");
  lista("Entregas", "Entrega", r.Entregas, v);
  v.Texto("NumeroOrdemCarregamento", r.NumeroOrdemCarregamento);
  v.Inteiro("QtdCaixas", r.QtdCaixas, "int");
  v.Logico("PossuiOrdemEspecial", r.PossuiOrdemEspecial);
  v.DataHora("InicioCarregamento", r.InicioCarregamento);
  v.DataHora("FimCarregamento", r.FimCarregamento);
  v.DataHora("InicioPreFrio", r.InicioPreFrio);
}

// Used to write a reply out through a visitor; reading one from the service is done by name in
// retorno, so a field added here must be added there too.
void PercorreCampos(const Retorno2& r, TVisitanteCampos& v) {
  v.Inteiro("Id", r.Id, "int");
  v.Texto("Mensagem", r.Mensagem);
  v.Texto("Identificador", r.Identificador);
}

// Appends "Z" without converting anything, so the argument must already be in UTC. Milliseconds
// are always three digits: 5 March 2024, 14:07:09 and a half gives "2024-03-05T14:07:09.500Z".
std::string DataHoraMensagem(platform::TDateTime utc) {
  int a = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
  platform::DecodeDate(utc, a, m, d);
  platform::DecodeTime(utc, h, n, s, z);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", a, m, d, h, n, s, z);
  return buf;
}

namespace {

using platform::soap::TSoapElemento;

/// Builds the body elements of one record: a stack of open records.
class Mensagem : public TVisitanteCampos {
 public:
  // The root is borrowed and stays at the bottom of the stack, so it must outlive this object and
  // must not move while fields are being added.
  explicit Mensagem(TSoapElemento& raiz) { m_pilha.push_back(&raiz); }
  // Integers and booleans have no absent state here: an unset 0 is sent as "0" and false as
  // "false".
  void Inteiro(const char* nome, std::int64_t valor, const char*) override { folha(nome, std::to_string(valor)); }
  void Logico(const char* nome, bool valor) override { folha(nome, valor ? "true" : "false"); }
  // Absent text leaves the element out altogether, whereas present but empty text sends an empty
  // element.
  void Texto(const char* nome, const ravex::Texto& valor) override {
    if (valor) folha(nome, *valor);
  }
  // Absent decimals and dates, unlike absent text, still send their element, marked nil. A present
  // decimal goes out exactly as its string, with no rounding or reformatting.
  void Decimal(const char* nome, const TXSDecimal& valor) override {
    if (valor.DecimalString) folha(nome, *valor.DecimalString);
    else nil(nome);
  }
  void DataHora(const char* nome, const TXSDateTime& valor) override {
    if (valor.AsUTCDateTime) folha(nome, DataHoraMensagem(*valor.AsUTCDateTime));
    else nil(nome);
  }
  void AbreLista(const char* nome) override { abre(nome); }
  void FechaLista() override { m_pilha.pop_back(); }
  void AbreRegistro(const char* tipo) override { abre(tipo); }
  void FechaRegistro() override { m_pilha.pop_back(); }

 private:
  // Adds a leaf to the innermost open element, leaving the stack unchanged.
  void folha(const char* nome, std::string texto) {
    m_pilha.back()->Items.push_back(TSoapElemento{nome, std::move(texto)});
  }
  void nil(const char* nome) {
    TSoapElemento e{nome};
    e.Nil = true;
    m_pilha.back()->Items.push_back(std::move(e));
  }
  // Opens a list or a record alike: the new element becomes the top of the stack and receives what
  // follows until the matching Fecha call pops it.
  void abre(const char* nome) {
    TSoapElemento e{nome};
    e.Registro = true;
    m_pilha.back()->Items.push_back(std::move(e));
    // The pointer into Items stays valid because, while this element is open, additions go only to
    // its own Items. The parent grows again only after the pop, when this pointer is gone.
    m_pilha.push_back(&m_pilha.back()->Items.back());
  }
  // Path from the root to the innermost open element; the last entry receives new children.
  std::vector<TSoapElemento*> m_pilha;
};

TSoapElemento texto(const char* nome, const std::string& v) { return TSoapElemento{nome, v}; }

// Turns the reply into a Retorno2. Id is mandatory and must be numeric, while Mensagem and
// Identificador stay unset when the reply lacks them.
Retorno2 retorno(const platform::soap::TSoapValue& v) {
  Retorno2 r;
  const platform::soap::TSoapValue* id = v.Find("Id");
  if (!id) throw platform::soap::ESOAPReplyError("SOAP: a resposta não traz Id");
  // std::stoi throws on empty or non-numeric text and on values beyond int; both cases become
  // ESOAPReplyError, so callers see one error type for a malformed reply.
  try {
    r.Id = std::stoi(id->Text);
  } catch (const std::exception&) {
    throw platform::soap::ESOAPReplyError("SOAP: Id inválido na resposta: " + id->Text);
  }
  if (v.Find("Mensagem")) r.Mensagem = v.ChildText("Mensagem");
  if (v.Find("Identificador")) r.Identificador = v.ChildText("Identificador");
  return r;
}

// Both operations follow the same path: build the parameter elements in order, invoke them through
// m_rio with the description in m_intf, and read the result with retorno.
class Servico : public SiviraFullWebServiceSoap {
 public:
  // Without a caller's rio, the object creates and owns one and applies the HTTP settings to it. A
  // caller's rio keeps its own HTTP settings, but its URL is overwritten with addr.
  Servico(std::string addr, platform::soap::THTTPRIO* rio) : m_rio(rio) {
    if (!m_rio) {
      m_proprio = std::make_unique<platform::soap::THTTPRIO>();
      m_rio = m_proprio.get();
      platform::http::AplicaAjustes(m_rio->HTTP());
    }
    m_rio->URL = addr;
    // Must come before SoapAction, which is built from the namespace. The address is passed as the
    // default for the setting.
    m_intf.Namespace = platform::os::Setting("NamespaceRavex", addr);
    m_intf.SoapAction = m_intf.Namespace + "/%operationName%";
  }
  Retorno2 ImportarViagem(const std::string& Login, const std::string& Senha, const Viagem& V) override {
    std::vector<TSoapElemento> p{texto("Login", Login), texto("Senha", Senha), TSoapElemento{"Viagem"}};
    p.back().Registro = true;
    // The visitor points at the last element of p, so nothing may be appended to p from here on; a
    // reallocation would leave it dangling.
    Mensagem m(p.back());
    PercorreCampos(V, m);
    return retorno(m_rio->InvokeLiteral(m_intf, "ImportarViagem", p, true));
  }
  Retorno2 CancelarViagem(const std::string& Login, const std::string& Senha, std::int32_t IdViagem,
                          const std::string& Identificador, const std::string& Cnpj,
                          const std::string& Anomalia) override {
    // These are plain strings, so an empty Identificador, Cnpj or Anomalia is still sent as an
    // empty element, unlike absent text within a trip.
    const std::vector<TSoapElemento> p{texto("Login", Login),       texto("Senha", Senha),
                                       texto("IdViagem", std::to_string(IdViagem)),
                                       texto("Identificador", Identificador), texto("Cnpj", Cnpj),
                                       texto("Anomalia", Anomalia)};
    return retorno(m_rio->InvokeLiteral(m_intf, "CancelarViagem", p, true));
  }

 private:
  // Empty when the caller supplied the rio; otherwise it keeps alive the object m_rio points to.
  std::unique_ptr<platform::soap::THTTPRIO> m_proprio;
  platform::soap::THTTPRIO* m_rio;
  platform::soap::TSoapInterface m_intf;
};

}  // namespace

// The caller owns the returned object. A non-null RIO is only borrowed and must outlive it; a null
// one makes the service create its own.
std::unique_ptr<SiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(const std::string& Addr,
                                                                       platform::soap::THTTPRIO* RIO) {
  return std::make_unique<Servico>(Addr, RIO);
}

}  // namespace integrations::ravex
