// U_IntegracaoMonitoramento.cpp - builds the trip of a shipping manifest,
// sends or cancels it at the trip-monitoring service, keeps a readable copy
// of each exchange and records the outcome on the manifest.
//
// The trip (CarregarViagemRomaneio), on the main connection, one statement
// per level: the trip, its stops (one per delivery place, one per customer
// for the orders without a place), each stop's issued invoices, each
// invoice's product lines. The orders and invoices taken are those of the
// manifest scope: the manifest itself when it has no transshipped loads,
// otherwise the manifests transshipped from it.
//
// Numbers go out with "." whatever the process's number format says; the
// format is never changed. The stop and trip sums carry the decimals of
// the values they add up (at least one). An order line counts its gross
// weight once however many lot allocations it has, and an invoice whose
// order has no sales representative stays in its stop with the
// representative's fields empty.
//
// The password enters only the message, never a copy.
#include "integrations/trip_monitoring/U_IntegracaoMonitoramento.h"

#include "core/RotinasBanco.h"
#include "core/forms/ContratosFaturamento.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/oracle/Session.h"
#include "platform/xml/XMLDocument.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace integrations {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::Cursor;
using platform::oracle::Session;
using namespace integrations::ravex;

// Turns a manifest into a Viagem, exchanges it with the service and stores the result. A send or
// cancel first passes gate, which reads the company's settings; a send then loads the trip, makes
// the outgoing copy, calls the service, copies the reply and, when Gravar is set, updates the
// manifest row. The loading queries are nested: the stop and invoice cursors are still open while
// one invoice's lines are read on the same session. Exceptions inside the exchange become text in
// Mensagem, while those raised in gate reach the caller.
Session& principal() {
  platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!db) throw platform::Exception("Conexão principal (Data_Base) não encontrada");
  if (!db->Connected()) db->Open();
  return *db->Handle();
}

// Keys travel through the interfaces as doubles. Rounding to the nearest integer before binding
// makes 500.0, or a value a hair below it, compare as the integer 500.
Variant chave(double v) { return Variant(static_cast<std::int64_t>(std::llround(v))); }

// The orders' and invoices' manifests: the manifest itself, or the loads transshipped from it.
#define ESCOPO_ROMANEIO                                                                                     \
  "(SELECT RE.SEQUENCIAL_ROMANEIO FROM TALVO_VEN.ROMANEIO RE WHERE RE.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO" \
  "   AND NVL(RE.POSSUI_ROMANEIO_TRANSBORDO, 0) = 0"                                                         \
  " UNION SELECT RT.SEQUENCIAL_ROMANEIO FROM TALVO_VEN.ROMANEIO RT"                                          \
  " WHERE RT.SEQUENCIAL_ROMANEIO_MESTRE = :SEQUENCIAL_ROMANEIO AND RT.TRANSBORDO_CARGA = 1)"

// Driver, the driver's entity and the weighing are outer joined, so a manifest without them still
// gives a row with nulls. The other joins are inner: a manifest whose company, postal code, city,
// sales region or parameters row is missing gives no row, and CarregarViagemRomaneio then reports
// it as not found. The zeros and blanks are fixed fillers; VALOR and the two estimates are not
// read from here but worked out from the stops.
constexpr const char* kViagem =
    "SELECT R.SEQUENCIAL_ROMANEIO AS IDENTIFICADOR, E.CGC AS CNPJ_UNIDADE, 0 AS ID_CLIENTE, 0 AS ID_EMBARCADOR,"
    "       0 AS ID_UNIDADE, 0 AS ID_COOPERATIVA, R.SEQUENCIAL_TRANSPORTADORA AS ID_TRANSPORTADORA,"
    "       CD.CODIGO_MUNICIPIO_IBGE AS CODIGO_ORIGEM, ' ' AS ORIGEM, R.SEQUENCIAL_REGIAO_VENDA AS CODIGO_DESTINO,"
    "       RV.NOME AS DESTINO, P.TEMPERATURA_MINIMA, P.TEMPERATURA_MAXIMA, ' ' AS PRODUTO, ' ' AS OBSERVACOES,"
    "       F.NOME AS MOTORISTA, R.PLACA_VEICULO AS PLACA, ET.FONE AS FONE_MOTORISTA,"
    "       P.TIPO_MONITORAMENTO AS TIPO, PS.PESO_BRUTO AS PESO, 0 AS VALOR, 0 AS CUBAGEM,"
    "       SYSDATE AS ESTIMATIVA_INICIO, SYSDATE AS ESTIMATIVA_FIM, 0 AS VIAGEM_PRIORITARIA"
    "  FROM TALVO_VEN.ROMANEIO R, TALVO_FIS.EMPRESA E, TALVO_FIN.CEP CEP, TALVO_FIN.CIDADE CD,"
    "       TALVO_FIN.REGIAO_VENDA RV, TALVO_VEN.PARAMETROS P, TALVO_RH.FUNCIONARIO F, TALVO_VEN.ENTIDADE ET,"
    "       TALVO_PEC.PESAGEM PS"
    " WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"
    "   AND E.CODIGO_EMPRESA = R.CODIGO_EMPRESA"
    "   AND CEP.CEP = E.CEP"
    "   AND CD.ID_CIDADE = CEP.CODIGO_CIDADE"
    "   AND RV.SEQUENCIAL_REGIAO_VENDA = R.SEQUENCIAL_REGIAO_VENDA"
    "   AND P.CODIGO_EMPRESA = E.CODIGO_EMPRESA"
    "   AND F.CODIGO_FUNCIONARIO (+) = R.CODIGO_MOTORISTA"
    "   AND ET.ID_ENTIDADE (+) = F.ID_ENTIDADE"
    "   AND PS.ID_PESAGEM (+) = R.ID_PESAGEM";

// The inner select gives one row per issued invoice, and AGRUPAMENTO folds them into stops. The
// letter C keeps the two kinds of key apart: place 12 groups as 12, customer 12 without a place as
// C12. The estimate is a maximum over the whole manifest, so all stops share one date. QTDE_REG is
// computed after the grouping and therefore counts stops, not invoices.
constexpr const char* kEntregas =
    "SELECT MAX(X.BAIRRO) AS BAIRRO, MAX(X.CIDADE) AS CIDADE, MAX(X.CODIGO) AS CODIGO, MAX(X.ENDERECO) AS ENDERECO,"
    "       MAX(X.LATITUDE) AS LATITUDE, MAX(X.LONGITUDE) AS LONGITUDE, MAX(X.ESTIMATIVA) AS ESTIMATIVA_INICIO,"
    "       MAX(X.ESTIMATIVA) AS ESTIMATIVA_FIM, MAX(X.REFERENCIA) AS REFERENCIA, MAX(X.SEQUENCIA) AS SEQUENCIA,"
    "       MAX(X.CODIGO_CLIENTE) AS CODIGO_CLIENTE, MAX(X.SEQUENCIAL_LOCAL_ENTREGA) AS SEQUENCIAL_LOCAL_ENTREGA,"
    "       0 AS CUBAGEM, COUNT(*) OVER () AS QTDE_REG"
    "  FROM (SELECT CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL THEN LE.BAIRRO ELSE CL.BAIRRO END AS BAIRRO,"
    "               CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL THEN LE.CIDADE ELSE CL.CIDADE END AS CIDADE,"
    "               CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL THEN LE.CODIGO_LOCAL ELSE CL.CGC END AS CODIGO,"
    "               CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL"
    "                    THEN NVL(LE.ENDERECO, '') || ' ' || NVL(LE.NUMERO, '')"
    "                    ELSE NVL(CL.ENDERECO, '') || ' ' || NVL(CL.NUMERO, '') END AS ENDERECO,"
    "               NVL(CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL THEN LE.LATITUDE ELSE CL.LATITUDE END, 0)"
    "                 AS LATITUDE,"
    "               NVL(CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL THEN LE.LONGITUDE ELSE CL.LONGITUDE END, 0)"
    "                 AS LONGITUDE,"
    "               MAX(NVL(PD.DATA_ENTREGA, NS.DATA_SAIDA)) OVER () AS ESTIMATIVA,"
    "               CL.RAZAO_SOCIAL AS REFERENCIA, PD.ORDEM_CARREGAMENTO AS SEQUENCIA, CL.CODIGO_CLIENTE,"
    "               NVL(PD.SEQUENCIAL_LOCAL_ENTREGA, 0) AS SEQUENCIAL_LOCAL_ENTREGA,"
    "               CASE WHEN LE.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL THEN TO_CHAR(LE.SEQUENCIAL_LOCAL_ENTREGA)"
    "                    ELSE 'C' || TO_CHAR(CL.CODIGO_CLIENTE) END AS AGRUPAMENTO"
    "          FROM TALVO_MAT.NOTA_SAIDA NS"
    "          JOIN TALVO_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"
    "          JOIN TALVO_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE"
    "          LEFT JOIN TALVO_FIN.LOCAL_ENTREGA LE ON LE.SEQUENCIAL_LOCAL_ENTREGA = PD.SEQUENCIAL_LOCAL_ENTREGA"
    "         WHERE NS.SITUACAO = 'I'"
    "           AND PD.SEQUENCIAL_ROMANEIO IN " ESCOPO_ROMANEIO ") X"
    " GROUP BY X.AGRUPAMENTO"
    " ORDER BY MAX(X.SEQUENCIA), X.AGRUPAMENTO";

// Finds the invoices of one stop. A stop without a place binds 0, while an order whose place is
// null becomes -1 in the first comparison, so such orders are matched through the customer in the
// second one and not lumped together. The estimate is again one maximum over the rows selected.
constexpr const char* kNotas =
    "SELECT PD.ORDEM_CARREGAMENTO AS SEQUENCIA, NS.NOTA_SAIDA AS NUMERO, NS.SERIE, 'E' AS TIPO_OPERACAO,"
    "       CL.RAZAO_SOCIAL AS REFERENCIA, MAX(NVL(PD.DATA_ENTREGA, NS.DATA_SAIDA)) OVER () AS ESTIMATIVA_INICIO,"
    "       MAX(NVL(PD.DATA_ENTREGA, NS.DATA_SAIDA)) OVER () AS ESTIMATIVA_FIM, NS.PESO_BRUTO AS PESO,"
    "       NS.PESO_LIQUIDO, 0 AS CUBAGEM, NS.VALOR_TOTAL AS VALOR,"
    "       NVL(NS.OBSERVACOES_CORPO, '') || ' ' || NVL(NS.OBSERVACOES_ADICIONAIS, '') AS OBSERVACOES,"
    "       PD.CODIGO_REPRESENTANTE AS CODIGO_VENDEDOR, RP.RAZAO_SOCIAL AS NOME_VENDEDOR, RP.FONE AS FONE_VENDEDOR,"
    "       RP.E_MAIL AS EMAIL_VENDEDOR, 1 AS DIVISAO_EMPRESARIAL, NS.SEQUENCIAL_NOTA_SAIDA,"
    "       COUNT(*) OVER () AS QTDE_REG"
    "  FROM TALVO_MAT.NOTA_SAIDA NS"
    "  JOIN TALVO_VEN.PEDIDO PD ON PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"
    "  JOIN TALVO_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = PD.CODIGO_CLIENTE"
    "  LEFT JOIN TALVO_FIN.REPRESENTANTE RP ON RP.CODIGO_REPRESENTANTE = PD.CODIGO_REPRESENTANTE"
    " WHERE NS.SITUACAO = 'I'"
    "   AND NS.SEQUENCIAL_ROMANEIO IN " ESCOPO_ROMANEIO
    "   AND (NVL(PD.SEQUENCIAL_LOCAL_ENTREGA, -1) = :SEQUENCIAL_LOCAL_ENTREGA"
    "        OR (PD.CODIGO_CLIENTE = :CODIGO_CLIENTE AND NVL(PD.SEQUENCIAL_LOCAL_ENTREGA, 0) = 0))"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA";

// Per product of the invoice's order: the lots' dates, weights and tares over
// the lines joined with their allocations and lots; the dispatched gross
// weight over the lines alone.
constexpr const char* kItens =
    "SELECT P.CODIGO_PRODUTO AS CODIGO, P.DESCRICAO, UM.DESCRICAO AS UNIDADE, ISP.QUANTIDADE, ISP.VALOR_UNITARIO,"
    "       ISP.PESO AS PESO_UNITARIO, ISP.PESO AS PESO_TOTAL_LIQUIDO,"
    "       CASE WHEN NVL(L.PESO_LOTE, 0) = 0 THEN NVL(G.PESO_EXPEDIDO, 0)"
    "            ELSE NVL(L.TARA1, L.TARA2) + L.PESO_LOTE END AS PESO_TOTAL_BRUTO,"
    "       0 AS PESO_LIQUIDO_UNITARIO, 0 AS CUBAGEM_UNITARIO, ' ' AS LOTE,"
    "       L.DATA_PRODUCAO AS FABRICADO_EM, L.DATA_VALIDADE AS VALIDO_ATE, SYSDATE AS AGORA,"
    "       COUNT(*) OVER () AS QTDE_REG"
    "  FROM TALVO_VEN.ITEM_SAIDA_PRODUTO ISP"
    "  JOIN TALVO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO"
    "  LEFT JOIN TALVO_MAT.UNIDADE_MEDIDA UM"
    "    ON UM.CODIGO_UNIDADE_MEDIDA = NVL(ISP.CODIGO_UNIDADE_MEDIDA, P.CODIGO_UNIDADE_MEDIDA)"
    "  LEFT JOIN (SELECT IP.SEQUENCIAL_PRODUTO, MIN(LO.DATA_PRODUCAO) AS DATA_PRODUCAO,"
    "                    MIN(LO.DATA_VALIDADE) AS DATA_VALIDADE, SUM(NVL(IPL.PESO, 0)) AS PESO_LOTE,"
    "                    SUM(LO.TARA_TOTAL) AS TARA1,"
    "                    SUM(NVL(LO.QUANTIDADE, 0) * NVL(PR.EMBALAGEM_INDIVIDUAL, 0) + NVL(EM.PESO, 0)"
    "                        + NVL(PR.EMBALAGEM_COLETIVA, 0)) AS TARA2"
    "               FROM TALVO_MAT.NOTA_SAIDA NS"
    "               JOIN TALVO_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"
    "               JOIN TALVO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"
    "               LEFT JOIN TALVO_VEN.EMBALAGEM EM ON EM.CODIGO_EMBALAGEM = PR.CODIGO_EMBALAGEM"
    "               LEFT JOIN TALVO_VEN.ITEM_PEDIDO_LOTE IPL ON IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"
    "               LEFT JOIN TALVO_PCP.LOTE_ENTRADA LO ON LO.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE"
    "              WHERE NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA"
    "              GROUP BY IP.SEQUENCIAL_PRODUTO) L ON L.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO"
    "  LEFT JOIN (SELECT IP.SEQUENCIAL_PRODUTO,"
    "                    SUM(CASE WHEN IP.MODO_EMBARQUE = 'B' THEN NVL(IP.QUANTIDADE_PESO_BRUTO, 0)"
    "                             ELSE NVL(IP.QUANTIDADE_PESO, 0)"
    "                                  + CASE WHEN NVL(PR.TIPO_CLASSIFICACAO, ' ') = 'CCO' THEN 0"
    "                                         ELSE (NVL(PR.EMBALAGEM_INDIVIDUAL, 0) * NVL(IP.QUANTIDADE_EMBALAGEM, 0)"
    "                                               + NVL(EM.PESO, 0) + NVL(IP.TARA_PRODUCAO, 0))"
    "                                              * NVL(IP.QUANTIDADE_FATURAR, 0) END END) AS PESO_EXPEDIDO"
    "               FROM TALVO_MAT.NOTA_SAIDA NS"
    "               JOIN TALVO_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"
    "               JOIN TALVO_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"
    "               LEFT JOIN TALVO_VEN.EMBALAGEM EM ON EM.CODIGO_EMBALAGEM = PR.CODIGO_EMBALAGEM"
    "              WHERE NS.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA"
    "              GROUP BY IP.SEQUENCIAL_PRODUTO) G ON G.SEQUENCIAL_PRODUTO = ISP.SEQUENCIAL_PRODUTO"
    " WHERE ISP.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA_SAIDA"
    " ORDER BY ISP.SEQUENCIAL_ITEM_SAIDA";

/// A cursor's columns by name, resolved once per statement.
class Linha {
 public:
  // Holds only a reference, so the cursor must outlive this object. Values are read from the
  // cursor's current row, which lets one Linha created before the loop serve every row.
  explicit Linha(Cursor& c) : m_c(c) {}
  Variant campo(const char* nome) const { return m_c.Value(indice(nome)); }
  /// An assigned text: "" for null.
  Texto texto(const char* nome) const {
    // The returned optional is set even for a null column, which is why callers may dereference it
    // without a test.
    const Variant v = campo(nome);
    return v.IsNull() ? std::string() : v.AsString();
  }
  // Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -18.5 gives -19. Null
  // gives 0.
  std::int64_t inteiro(const char* nome) const {
    const Variant v = campo(nome);
    return v.IsNull() ? 0 : static_cast<std::int64_t>(std::llround(v.AsFloat()));
  }
  /// The column's decimal as text with "."; null as 0.
  TXSDecimal decimal(const char* nome) const { return {TextoDecimal(campo(nome))}; }
  /// The column's date as UTC; null as the zero date-time.
  TXSDateTime data(const char* nome) const {
    const Variant v = campo(nome);
    return {v.IsNull() ? 0.0 : v.AsDateTime()};
  }
  // Integers are written digit by digit. Other values get at most 15 significant digits, which
  // hides binary residue: a stored 0.30000000000000004 comes out as 0.3. Very large or very small
  // values take exponent form, and Soma allows for that.
  static std::string TextoDecimal(const Variant& v) {
    if (v.IsNull()) return "0";
    if (v.Type() == platform::VarType::Integer || v.Type() == platform::VarType::Int64)
      return std::to_string(v.AsInt64());
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v.AsFloat());
    return buf;
  }

 private:
  // Searches the column list on each call and compares names exactly, so a name must match the
  // select's alias in upper case. An unknown name throws instead of passing for a null.
  std::size_t indice(const char* nome) const {
    const auto& cols = m_c.Columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (cols[i].name == nome) return i;
    throw platform::Exception(std::string("Campo não encontrado: ") + nome);
  }
  Cursor& m_c;
};

/// A running sum that writes itself with the most decimals of what it added (one at least).
class Soma {
 public:
  // Takes the text, not the number, because the count of decimals is only visible there. Adding
  // 12.5 and 3.25 leaves a total of 15.75 with two decimals; adding 10 and 5 leaves the minimum of
  // one, written 15.0.
  void Adiciona(const std::string& parcela) {
    m_total += std::strtod(parcela.c_str(), nullptr);
    const auto ponto = parcela.find('.');
    if (ponto != std::string::npos) {
      // Stops counting at an exponent: 1.25e+16 has two decimals, while counting to the end of the
      // text would give six.
      const auto fim = parcela.find_first_of("eE", ponto);
      const int casas = static_cast<int>((fim == std::string::npos ? parcela.size() : fim) - ponto - 1);
      if (casas > m_casas) m_casas = casas;
    }
  }
  TXSDecimal Valor() const {
    char buf[64];
    // Fixing the decimals also rounds away the residue that adding doubles leaves behind. With
    // nothing added the result is 0.0.
    std::snprintf(buf, sizeof buf, "%.*f", m_casas, m_total);
    return {std::string(buf)};
  }

 private:
  double m_total = 0;
  int m_casas = 1;
};

// Reads the product lines of one invoice, whose key comes from the invoice row. An invoice without
// lines gives an empty list.
std::vector<Item> carregaItens(Session& s, const Variant& nota) {
  // The statement names this parameter three times, in both subselects and in the outer condition,
  // and the single entry serves them all.
  Binds b{{"SEQUENCIAL_NOTA_SAIDA", nota}};
  auto c = s.Query(kItens, b);
  Linha l(*c);
  std::vector<Item> itens;
  unsigned sequencia = 0;
  while (c->Next()) {
    // Every row carries the total row count, so the first one is enough to size the list before
    // filling it.
    if (itens.empty()) itens.reserve(static_cast<std::size_t>(l.inteiro("QTDE_REG")));
    Item& it = itens.emplace_back();
    it.Codigo = l.texto("CODIGO");
    it.Descricao = l.texto("DESCRICAO");
    it.Unidade = l.texto("UNIDADE");
    it.Sequencia = static_cast<std::uint8_t>(++sequencia);  // the 256th line wraps to 0, as the service takes it
    it.Quantidade = l.decimal("QUANTIDADE");
    it.ValorUnitario = l.decimal("VALOR_UNITARIO");
    it.PesoUnitario = l.decimal("PESO_UNITARIO");
    it.PesoTotalLiquido = l.decimal("PESO_TOTAL_LIQUIDO");
    // With a lot weight the gross weight is tare plus lot weight, for example 3 plus 100 gives
    // 103; the tare built from packaging is used only when no lot has a recorded one. Without a
    // lot weight it is the dispatched weight of the order lines, or 0.
    it.PesoTotalBruto = l.decimal("PESO_TOTAL_BRUTO");
    it.PesoLiquidoUnitario = l.decimal("PESO_LIQUIDO_UNITARIO");
    it.CubagemUnitaria = l.decimal("CUBAGEM_UNITARIO");
    it.Lote = l.texto("LOTE");
    it.FabricadoEm = l.data("FABRICADO_EM");
    it.ValidoAte = l.data("VALIDO_ATE");
    // Read again as the raw value because ValidoAte has already turned a null into the zero date,
    // and subtracting today from that would give a huge negative number of days.
    const Variant validade = l.campo("VALIDO_ATE");
    // Whole days counted from the database's clock, not the workstation's, and cut towards zero:
    // 10.4 days left gives 10, and a lot expired 2.5 days ago gives -2.
    it.DiasValidade = validade.IsNull()
                          ? 0
                          : static_cast<std::int32_t>(std::trunc(validade.AsDateTime() - l.campo("AGORA").AsDateTime()));
  }
  return itens;
}

}  // namespace

// Fills the header from kViagem, then walks the stops, their invoices and the lines. When the
// manifest gives no row it returns false with V untouched. The trip's value and estimates are set
// last, because they depend on all the stops.
bool CarregarViagemRomaneio(Viagem& V, double SEQUENCIAL_ROMANEIO) {
  Session& s = principal();
  const Variant romaneio = chave(SEQUENCIAL_ROMANEIO);
  {
    // The inner block closes the header's cursor before the stops are queried.
    Binds b{{"SEQUENCIAL_ROMANEIO", romaneio}};
    auto c = s.Query(kViagem, b);
    if (!c->Next()) return false;
    Linha l(*c);
    V.Identificador = l.texto("IDENTIFICADOR");
    V.CNPJUnidade = l.texto("CNPJ_UNIDADE");
    V.IdCliente = static_cast<std::int32_t>(l.inteiro("ID_CLIENTE"));
    V.IdEmbarcador = static_cast<std::int32_t>(l.inteiro("ID_EMBARCADOR"));
    V.IdUnidade = static_cast<std::int32_t>(l.inteiro("ID_UNIDADE"));
    V.IdCooperativa = static_cast<std::int32_t>(l.inteiro("ID_COOPERATIVA"));
    V.IdTransportadora = static_cast<std::int32_t>(l.inteiro("ID_TRANSPORTADORA"));
    V.CodigoOrigem = l.texto("CODIGO_ORIGEM");
    V.Origem = l.texto("ORIGEM");
    V.CodigoDestino = l.texto("CODIGO_DESTINO");
    V.Destino = l.texto("DESTINO");
    // The service's fields are whole degrees, so a fractional limit is rounded here.
    V.TemperaturaMinima = static_cast<std::int32_t>(l.inteiro("TEMPERATURA_MINIMA"));
    V.TemperaturaMaxima = static_cast<std::int32_t>(l.inteiro("TEMPERATURA_MAXIMA"));
    V.Produto = l.texto("PRODUTO");
    V.Observacoes = l.texto("OBSERVACOES");
    V.Motorista = l.texto("MOTORISTA");
    V.Placa = l.texto("PLACA");
    V.FoneMotorista = l.texto("FONE_MOTORISTA");
    V.Tipo = l.texto("TIPO");
    // The trip's weight is that of the manifest's weighing, 0 when there is none. It is not the
    // sum of the stop weights computed below.
    V.Peso = l.decimal("PESO");
    V.Cubagem = l.decimal("CUBAGEM");
    V.ViagemPrioritaria = static_cast<std::int32_t>(l.inteiro("VIAGEM_PRIORITARIA"));
  }

  // Declared outside the loop because it runs across all stops, while the sums of one stop start
  // afresh in each turn.
  Soma valorViagem;
  // Zero means no estimate taken yet in the comparisons at the end of the loop.
  platform::TDateTime inicio = 0, fim = 0;
  std::vector<Entrega> entregas;
  Binds be{{"SEQUENCIAL_ROMANEIO", romaneio}};
  auto ce = s.Query(kEntregas, be);
  Linha le(*ce);
  while (ce->Next()) {
    if (entregas.empty()) entregas.reserve(static_cast<std::size_t>(le.inteiro("QTDE_REG")));
    Entrega& e = entregas.emplace_back();
    e.Sequencia = static_cast<std::int16_t>(le.inteiro("SEQUENCIA"));
    e.Codigo = le.texto("CODIGO");
    e.Referencia = le.texto("REFERENCIA");
    e.Latitude = le.decimal("LATITUDE");
    e.Longitude = le.decimal("LONGITUDE");
    e.EstimativaInicio = le.data("ESTIMATIVA_INICIO");
    e.EstimativaFim = le.data("ESTIMATIVA_FIM");
    e.Cubagem = le.decimal("CUBAGEM");
    e.Endereco = le.texto("ENDERECO");
    e.Bairro = le.texto("BAIRRO");
    e.Cidade = le.texto("CIDADE");

    Soma peso, valor;
    // These values come from the stop's current row, so ce must not advance until the invoices
    // have been selected. The place is 0 for a stop that stands for a customer.
    Binds bn{{"SEQUENCIAL_ROMANEIO", romaneio},
             {"SEQUENCIAL_LOCAL_ENTREGA", le.campo("SEQUENCIAL_LOCAL_ENTREGA")},
             {"CODIGO_CLIENTE", le.campo("CODIGO_CLIENTE")}};
    auto cn = s.Query(kNotas, bn);
    Linha ln(*cn);
    std::vector<NotaFiscal> notas;
    while (cn->Next()) {
      if (notas.empty()) notas.reserve(static_cast<std::size_t>(ln.inteiro("QTDE_REG")));
      NotaFiscal& n = notas.emplace_back();
      n.Sequencia = static_cast<std::int16_t>(ln.inteiro("SEQUENCIA"));
      n.Numero = ln.texto("NUMERO");
      // Takes the leading digits of the series: 12B gives 12, and an empty or purely alphabetic
      // series gives 0. The temporary text lives until the end of the statement, so its pointer
      // stays valid for the conversion.
      n.Serie = static_cast<std::int32_t>(std::strtol(ln.texto("SERIE")->c_str(), nullptr, 10));
      n.TipoOperacao = ln.texto("TIPO_OPERACAO");
      n.Referencia = ln.texto("REFERENCIA");
      n.EstimativaInicio = ln.data("ESTIMATIVA_INICIO");
      n.EstimativaFim = ln.data("ESTIMATIVA_FIM");
      n.Peso = ln.decimal("PESO");
      n.PesoLiquido = ln.decimal("PESO_LIQUIDO");
      n.Cubagem = ln.decimal("CUBAGEM");
      n.Valor = ln.decimal("VALOR");
      n.Observacoes = ln.texto("OBSERVACOES");
      n.CodigoVendedor = ln.texto("CODIGO_VENDEDOR");
      n.NomeVendedor = ln.texto("NOME_VENDEDOR");
      n.FoneVendedor = ln.texto("FONE_VENDEDOR");
      n.EmailVendedor = ln.texto("EMAIL_VENDEDOR");
      // The query has no columns for these contacts. They are sent as a single blank, like the
      // fixed texts of the header query, so they are neither absent nor empty in the message.
      for (Texto* t : {&n.CodigoPromotor, &n.CodigoSupervisor, &n.CodigoGerente, &n.NomePromotor, &n.FonePromotor,
                       &n.EmailPromotor, &n.NomeSupervisor, &n.FoneSupervisor, &n.EmailSupervisor, &n.NomeGerente,
                       &n.FoneGerente, &n.EmailGerente})
        *t = std::string(" ");
      n.DivisaoEmpresarial = static_cast<std::int32_t>(ln.inteiro("DIVISAO_EMPRESARIAL"));
      n.Itens = carregaItens(s, ln.campo("SEQUENCIAL_NOTA_SAIDA"));
      // Adds the very text that goes into the invoice, so the totals agree with the values sent
      // and keep their decimals. The text can be dereferenced because Linha sets it even for a
      // null.
      peso.Adiciona(*n.Peso.DecimalString);
      valor.Adiciona(*n.Valor.DecimalString);
      valorViagem.Adiciona(*n.Valor.DecimalString);
    }
    e.NotasFiscais = std::move(notas);
    e.Peso = peso.Valor();
    e.Valor = valor.Valor();
    const platform::TDateTime ei = *e.EstimativaInicio.AsUTCDateTime, ef = *e.EstimativaFim.AsUTCDateTime;
    // The trip runs from the earliest start to the latest end. As kEntregas gives all stops one
    // and the same date for both columns, the two results coincide.
    if (inicio == 0 || ei < inicio) inicio = ei;
    if (fim == 0 || ef > fim) fim = ef;
  }
  V.Entregas = std::move(entregas);
  V.Valor = valorViagem.Valor();
  // A manifest without issued invoices has no stops; the estimates then stay at the zero date-time
  // and the value is 0.0.
  V.EstimativaInicio = {inicio};
  V.EstimativaFim = {fim};
  return true;
}

// ---- the readable copies ------------------------------------------------------

namespace {

using platform::xml::TXMLNode;

// Gives the operation's element name, to which the reply's copy adds Response. The return after
// the switch covers a value outside the enumeration.
const char* nomeServico(TServico s) {
  switch (s) {
    case TServico::ImportarViagem: return "ImportarViagem";
    case TServico::CancelarViagem: return "CancelarViagem";
  }
  return "";
}

/// "YYYY-MM-DD hh:nn:ss" of a UTC date-time in the workstation's local time.
std::string dataLocal(platform::TDateTime utc) {
  // Day 25569 of this date type is 1970-01-01, so the difference times 86400 gives Unix seconds;
  // 25569.5 becomes 43200, noon UTC. Rounding matters because a day fraction is rarely exact in
  // binary, and cutting it could lose a second.
  const double segundos = std::round((utc - 25569.0) * 86400.0);
  const std::time_t t = static_cast<std::time_t>(segundos);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Drops trailing zeros for reading: a sum held as 15.0 appears in the copy as 15, and 1234.50 as
// 1234.5.
std::string geral(const std::string& decimal) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", std::strtod(decimal.c_str(), nullptr));
  return buf;
}

/// SerializarObjetoXML: every field an element, lists one element per entry.
class Copia : public TVisitanteCampos {
 public:
  // The top of the stack is the element that receives the next field. It starts with the root, so
  // it never runs empty as long as each opening is matched by its closing. The pointed-to nodes
  // belong to the document, which must outlive this visitor.
  explicit Copia(TXMLNode& raiz) { m_pilha.push_back(&raiz); }
  void Inteiro(const char* nome, std::int64_t valor, const char*) override { folha(nome, std::to_string(valor)); }
  void Logico(const char* nome, bool valor) override { folha(nome, valor ? "True" : "False"); }
  void Texto(const char* nome, const ravex::Texto& valor) override { folha(nome, valor.value_or("")); }
  void Decimal(const char* nome, const TXSDecimal& valor) override {
    // A decimal that was never set gives an empty element, which keeps it apart from a real 0.
    folha(nome, valor.DecimalString ? geral(*valor.DecimalString) : "");
  }
  void DataHora(const char* nome, const TXSDateTime& valor) override {
    folha(nome, valor.AsUTCDateTime ? dataLocal(*valor.AsUTCDateTime) : "");
  }
  void AbreLista(const char* nome) override { m_pilha.push_back(m_pilha.back()->AddChild(nome)); }
  void FechaLista() override { m_pilha.pop_back(); }
  // A record opens one level deeper under the current list or record, so the fields that follow
  // land inside it until FechaRegistro.
  void AbreRegistro(const char* tipo) override { m_pilha.push_back(m_pilha.back()->AddChild(tipo)); }
  void FechaRegistro() override { m_pilha.pop_back(); }
  // An absent list leaves an empty element in the copy, and nothing is pushed on the stack for it.
  void ListaAusente(const char* nome) override { m_pilha.back()->AddChild(nome); }

 private:
  // Adds the element even for an empty text but then sets no content, so a field without a value
  // remains visible in the copy.
  void folha(const char* nome, const std::string& texto) {
    TXMLNode* n = m_pilha.back()->AddChild(nome);
    if (!texto.empty()) n->SetText(texto);
  }
  std::vector<TXMLNode*> m_pilha;
};

/// The document with Body's operation element (name, in Namespace).
std::string copia(const std::string& operacao, const std::string& Namespace,
                  const std::function<void(TXMLNode&)>& preenche) {
  platform::xml::TXMLDocument doc;
  doc.LoadFromXML(
      "<soap:Envelope xmlns:soap=\"schemas.xmlsoap.org/soap/envelope/\" xmlns:xsd=\"www.w3.org/2001/XMLSchema\""
      " xmlns:xsi=\"www.w3.org/2001/XMLSchema-instance\"><Body/></soap:Envelope>");
  // Body carries no prefix in the text above, unlike the envelope, so it must be looked up with an
  // empty namespace.
  TXMLNode* op = doc.DocumentElement()->ChildNS("Body", "")->AddChild(operacao);
  op->SetAttribute("xmlns", Namespace);
  // The callback fills the element before the document is turned into text; the node it receives
  // is valid only during the call.
  preenche(*op);
  // Only the root element is serialized, so the declaration is put in front by hand.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + doc.DocumentElement()->XML();
}

}  // namespace

std::string GerarXMLViagem(TServico Servico, const Viagem& V, const std::string& Namespace,
                           const std::string& Usuario) {
  // The function receives no password, so the Senha element stays empty while the copy keeps the
  // layout of the request. The trip's fields are walked by PercorreCampos, which calls the visitor
  // for each of them.
  return copia(nomeServico(Servico), Namespace, [&](TXMLNode& op) {
    op.AddChild("Login")->SetText(Usuario);
    op.AddChild("Senha");
    TXMLNode* r = op.AddChild("Viagem");
    Copia c(*r);
    PercorreCampos(V, c);
  });
}

// The reply's record sits in an element of the same name as the operation element around it, such
// as ImportarViagemResponse inside ImportarViagemResponse.
std::string GerarXMLViagem(TServico Servico, const Retorno2& R, const std::string& Namespace) {
  const std::string resposta = std::string(nomeServico(Servico)) + "Response";
  return copia(resposta, Namespace, [&](TXMLNode& op) {
    Copia c(*op.AddChild(resposta));
    PercorreCampos(R, c);
  });
}

// ---- sending, cancelling, recording ----------------------------------------

namespace {

constexpr const char* kFalha = "Falha no envio do XML. Erro: ";

// The cancellation code is used only by CancelarViagemMonitoramento, and gate lets it through even
// when empty.
struct Ajustes {
  std::string url, usuario, senha, cancelamento;
};

/// The settings gate, after clearing the outputs: nullopt with Mensagem set ("" when monitoring is off).
std::optional<Ajustes> gate(double CODIGO_EMPRESA, int& Codigo, std::string& Mensagem) {
  Mensagem.clear();
  // The value -1 tells the caller that no reply was received. It stays in place on each path that
  // ends before resposta runs.
  Codigo = -1;
  Binds b{{"CODIGO_EMPRESA", chave(CODIGO_EMPRESA)}};
  auto c = principal().Query(
      "SELECT UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO, WEB_SERVICE_URL, WEB_SERVICE_USUARIO,"
      "       WEB_SERVICE_SENHA, CODIGO_CANCELAMENTO"
      "  FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA",
      b);
  // A company without a parameters row is treated like one with monitoring off: no message and no
  // error.
  if (!c->Next()) return std::nullopt;
  Linha l(*c);
  // Nulls read as 0 and as an empty text, so unset columns also count as off.
  if (l.inteiro("UTILIZA_MONITORAMENTO_VIAGEM") != 1 || *l.texto("LAYOUT_INTEGRACAO") != "R") return std::nullopt;
  Ajustes a{*l.texto("WEB_SERVICE_URL"), *l.texto("WEB_SERVICE_USUARIO"), *l.texto("WEB_SERVICE_SENHA"),
            *l.texto("CODIGO_CANCELAMENTO")};
  // The checks form a chain, so only the first missing setting is reported: with both address and
  // user empty, the message speaks of the address.
  if (a.url.empty()) Mensagem = "URL do webservice não está parametrizado!";
  else if (a.usuario.empty()) Mensagem = "O Usuário do webservice não está parametrizado!";
  else if (a.senha.empty()) Mensagem = "A Senha do webservice não está parametrizado!";
  else return a;
  return std::nullopt;
}

/// The reply's copy, code and message.
void resposta(TServico servico, const Retorno2& r, const Ajustes& a, std::string& XMLRetorno, int& Codigo,
              std::string& Mensagem) {
  // The copy is built before the code is set, so a failure while building it leaves Codigo at -1.
  // A reply with Id 1523 and no text gives a message of the number followed by a dash.
  XMLRetorno = GerarXMLViagem(servico, r, a.url);
  Codigo = r.Id;
  Mensagem = std::to_string(r.Id) + " - " + r.Mensagem.value_or("");
}

}  // namespace

void EnviarViagemMonitoramento(std::string& XMLEnvio, std::string& XMLRetorno, int& Codigo, double CODIGO_EMPRESA,
                               double SEQUENCIAL_ROMANEIO, bool Gravar, std::string& Mensagem) {
  // Cleared before gate can end the call, so a caller that reuses its strings does not take the
  // texts of an earlier exchange for this one.
  XMLEnvio.clear();
  XMLRetorno.clear();
  // Outside the try block on purpose of the flow: a database error while reading the settings goes
  // to the caller as an exception, not into Mensagem.
  const std::optional<Ajustes> a = gate(CODIGO_EMPRESA, Codigo, Mensagem);
  if (!a) return;
  try {
    auto servico = GetSiviraFullWebServiceSoap(a->url);
    Viagem viagem;
    // A missing manifest ends the call before the service is contacted. Codigo stays -1, both
    // copies stay empty and nothing is recorded.
    if (!CarregarViagemRomaneio(viagem, SEQUENCIAL_ROMANEIO)) {
      Mensagem = "Romaneio " + std::to_string(std::llround(SEQUENCIAL_ROMANEIO)) +
                 " não encontrado: a viagem não foi enviada.";
      return;
    }
    // Built before the call so that, if the call throws, the caller still holds a copy of what was
    // being sent.
    XMLEnvio = GerarXMLViagem(TServico::ImportarViagem, viagem, a->url, a->usuario);
    const Retorno2 r = servico->ImportarViagem(a->usuario, a->senha, viagem);
    resposta(TServico::ImportarViagem, r, *a, XMLRetorno, Codigo, Mensagem);
    // Runs only after a reply, whether the trip was accepted or refused; a call that throws leaves
    // the manifest row as it was. If the update itself throws, Mensagem is replaced by the failure
    // text, but Codigo and XMLRetorno still hold the service's reply.
    if (Gravar) AtualizarEnvioRomaneio(XMLEnvio, XMLRetorno, r.Id, SEQUENCIAL_ROMANEIO);
  } catch (const std::exception& e) {
    Mensagem = kFalha + std::string(e.what());
  }
}

// Follows the same course as sending, but has no trip to load and no outgoing copy to return. The
// trip is named to the service by its number, the manifest's identifier and the company's CNPJ,
// together with the configured cancellation code.
void CancelarViagemMonitoramento(int IdViagem, const std::string& Identificador, const std::string& Cnpj,
                                 double CODIGO_EMPRESA, std::string& XMLRetorno, int& Codigo, bool Gravar,
                                 std::string& Mensagem) {
  XMLRetorno.clear();
  const std::optional<Ajustes> a = gate(CODIGO_EMPRESA, Codigo, Mensagem);
  if (!a) return;
  try {
    auto servico = GetSiviraFullWebServiceSoap(a->url);
    const Retorno2 r = servico->CancelarViagem(a->usuario, a->senha, IdViagem, Identificador, Cnpj, a->cancelamento);
    resposta(TServico::CancelarViagem, r, *a, XMLRetorno, Codigo, Mensagem);
    // Identificador is the manifest number as text and is converted back only for recording. A
    // text that is not a number throws here, after the service has already answered, and ends in
    // the failure message.
    if (Gravar) AtualizarCancelamentoRomaneio(r.Id, platform::StrToFloat(Identificador));
  } catch (const std::exception& e) {
    Mensagem = kFalha + std::string(e.what());
  }
}

namespace {

/// One statement on the main connection, through the dataset layer; no transaction of its own.
void executa(const char* sql, const Binds& binds) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  // Every bind is assigned by name, so the names in the list must match the parameters in the
  // statement.
  for (const auto& b : binds) q->ParamByName(b.name).SetValue(b.value);
  q->ExecSQL();
}

}  // namespace

void AtualizarEnvioRomaneio(const std::string& XMLEnvio, const std::string& XMLRetorno, int Id,
                            double SEQUENCIAL_ROMANEIO) {
  // A positive Id is the service's trip number and means acceptance. The row then gets status A
  // with date, user and protocol. Otherwise it gets status P and those three columns are set to
  // null, which also wipes the protocol of an earlier accepted send. Both copies are stored in
  // either case.
  const bool aceito = Id > 0;
  executa(
      "UPDATE TALVO_VEN.ROMANEIO SET XML_ENVIO_MONITORAMENTO = :XML_ENVIO_MONITORAMENTO,"
      "       XML_RETORNO_MONITORAMENTO = :XML_RETORNO_MONITORAMENTO, STATUS_MONITORAMENTO = :STATUS_MONITORAMENTO,"
      "       DATA_ENVIO_MONITORAMENTO = :DATA_ENVIO_MONITORAMENTO,"
      "       USUARIO_ENVIO_MONITORAMENTO = :USUARIO_ENVIO_MONITORAMENTO, PROTOCOLO_ENVIO_MONI = :PROTOCOLO_ENVIO_MONI"
      " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO",
      {{"XML_ENVIO_MONITORAMENTO", Variant(XMLEnvio)},
       {"XML_RETORNO_MONITORAMENTO", Variant(XMLRetorno)},
       {"STATUS_MONITORAMENTO", Variant(std::string(aceito ? "A" : "P"))},
       {"DATA_ENVIO_MONITORAMENTO", aceito ? Variant::FromDate(core::BuscaDataServidor()) : Variant::Null()},
       {"USUARIO_ENVIO_MONITORAMENTO", aceito ? Variant(core::BuscaUsuarioBanco()) : Variant::Null()},
       {"PROTOCOLO_ENVIO_MONI", aceito ? Variant(std::int64_t(Id)) : Variant::Null()},
       {"SEQUENCIAL_ROMANEIO", chave(SEQUENCIAL_ROMANEIO)}});
}

void AtualizarCancelamentoRomaneio(int Id, double SEQUENCIAL_ROMANEIO) {
  // A refused cancellation leaves the row as it is, so the trip keeps its accepted status and
  // protocol. This differs from a refused send, which is recorded.
  if (Id <= 0) return;
  // The protocol and the copies of the send are not touched; only status, date and user change.
  executa(
      "UPDATE TALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'C', DATA_CANCELAMENTO_MONI = :DATA_CANCELAMENTO_MONI,"
      "       USUARIO_CANCELAMENTO_MONI = :USUARIO_CANCELAMENTO_MONI"
      " WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO",
      {{"DATA_CANCELAMENTO_MONI", Variant::FromDate(core::BuscaDataServidor())},
       {"USUARIO_CANCELAMENTO_MONI", Variant(core::BuscaUsuarioBanco())},
       {"SEQUENCIAL_ROMANEIO", chave(SEQUENCIAL_ROMANEIO)}});
}

// ---- the document manager's entries ---------------------------------------------------------------

namespace {

// Initializing this constant at program start registers both entries, so nobody has to call
// anything. The second registration runs only if the first returns true. Note the order of
// arguments: the callback receives manifest then company, while EnviarViagemMonitoramento takes
// the company first.
const bool kRegistrado =
    core::EnvioViagemMonitoramento().Registra([](double romaneio, double empresa, bool gravar) {
      core::TRetornoViagemMonitoramento r;
      EnviarViagemMonitoramento(r.XMLEnvio, r.XMLRetorno, r.Codigo, empresa, romaneio, gravar, r.Mensagem);
      return r;
    }) &&
    core::CancelamentoViagemMonitoramento().Registra(
        [](int protocolo, const std::string& romaneio, const std::string& cnpj, double empresa, bool gravar) {
          // The protocol number is passed on as the trip's number at the service. XMLEnvio keeps
          // its initial value, since a cancellation produces no outgoing copy.
          core::TRetornoViagemMonitoramento r;
          CancelarViagemMonitoramento(protocolo, romaneio, cnpj, empresa, r.XMLRetorno, r.Codigo, gravar, r.Mensagem);
          return r;
        });

}  // namespace

}  // namespace integrations
