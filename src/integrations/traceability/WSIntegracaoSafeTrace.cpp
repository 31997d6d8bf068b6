// WSIntegracaoSafeTrace.cpp - fills the SafeTrace message of a manifest and
// writes it as XML.
//
// Filling one order (CarregarPedidosSafeTrace), on the main connection:
//   1. the plant mode: no slaughter record at all means a plant that bones
//      bought-in raw material, whose boxes take their raw-material date and
//      SIF from the raw-material query instead of the box row;
//   2. the orders of the manifest whose company exports and whose customer,
//      or another with the same head-office tax number, takes part;
//   3. per order its boxes, each adding its boning lot to the lot list;
//   4. with at least one box, the entries: the quarters select (boned from
//      quarters of local slaughter), the same select over the database link
//      of the plant that sent the raw material (when the link query finds
//      one), the earlier-lot select (boned from an earlier boning lot),
//      distinct of distinct of the union.
//
// Only whole numbers reach the lot list of the entry statement, and a link
// name only when it is a plain identifier read from TALVO.UNIDADE: nothing
// read from a row can change what the statement does. The database behind a
// link is the file that the setting DBLink.<link> names, attached to the
// main connection at its first use; a link without a file is left out.
//
// Writing (SerializarObjetoSafeTrace): an element per object named after its
// class, a child per property in declaration order; integers as decimal
// digits, texts as they are (empty ones as empty elements), arrays as the
// elements of their objects, the box's `loteDesossa` as an element holding
// `inter`. GerarXMLSafeTrace wraps the object in Envelope/Body and removes
// the wrapping texts at their first occurrence, as the service expects.
#include "integrations/traceability/WSIntegracaoSafeTrace.h"

#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "platform/xml/XMLDocument.h"

#include <charconv>
#include <cmath>

namespace integrations {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::Cursor;
using platform::oracle::Session;
using platform::xml::TXMLNode;

// Looks the connection up by its registered name on each call and opens it if it is closed, so
// callers need no prior setup. The session returned still belongs to the database object; nothing
// here frees it. A missing registration raises instead of returning null.
Session& principal() {
  platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!db) throw platform::Exception("Conexão principal (Data_Base) não encontrada");
  if (!db->Connected()) db->Open();
  return *db->Handle();
}

/// A cursor's columns by name, as the dataset's FieldByName.
class Linha {
 public:
  // Keeps only a reference and reads whatever row the cursor stands on. One object therefore
  // serves a whole Next() loop, but it must not outlive its cursor or be read before the first
  // Next().
  explicit Linha(Cursor& c) : m_c(c) {}
  Variant campo(const char* nome) const {
    const auto& cols = m_c.Columns();
    // The match is exact and case-sensitive, so names are asked for in the upper case that Oracle
    // gives unquoted aliases. A misspelt or dropped column raises here rather than reading as
    // empty.
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (cols[i].name == nome) return m_c.Value(i);
    throw platform::Exception(std::string("Campo não encontrado: ") + nome);
  }
  // NULL becomes "", which the writer later turns into an empty element.
  std::string texto(const char* nome) const {
    const Variant v = campo(nome);
    return v.IsNull() ? std::string() : v.AsString();
  }
  // NULL counts as 0, unlike inteiro64, which rejects an empty value. It suits codes and counts
  // where a missing number may be sent as zero.
  std::int32_t inteiro(const char* nome) const {
    const Variant v = campo(nome);
    return v.IsNull() ? 0 : static_cast<std::int32_t>(v.AsInt64());
  }
  /// A 64-bit property converted from its text: empty or not a whole number fails.
  std::int64_t inteiro64(const char* nome) const {
    const std::string t = texto(nome);
    std::int64_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // All three tests are needed: from_chars stops quietly at the first foreign character, so
    // "12.5" would give 12 if the end pointer were not compared. An empty text and a number beyond
    // 64 bits fail as well, and the message names the column.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
      throw platform::Exception("'" + t + "' is not a valid integer value (" + nome + ")");
    return v;
  }

 private:
  // Borrowed from the caller, who keeps the cursor alive.
  Cursor& m_c;
};

// Oracle's group mask under point decimals, as the service reads weights.
#define SAFETRACE_PESO(expr) "TRIM(TO_CHAR(" expr ", '9G990D000', 'NLS_NUMERIC_CHARACTERS = ''.,'''))"

// The key must stay the first column, because PedidosSafeTrace reads it by position. Passing 0 for
// SEQUENCIAL_PEDIDO switches the order filter off and selects the whole manifest. NVL(CGC_MATRIZ,
// CGC) makes a head office and its branches compare equal: a branch whose CGC_MATRIZ is 100
// matches a customer with CGC 100 and no CGC_MATRIZ. The windowed COUNT repeats the total on each
// row, so the reader can reserve space at the first one.
constexpr const char* kPedidos =
    "SELECT PD.SEQUENCIAL_PEDIDO, P.DESTINATARIO_SAFE_TRACE, E.SIF, COUNT(*) OVER () AS QTDE_REG"
    "  FROM TALVO_VEN.PEDIDO PD, TALVO_FIN.CLIENTE CL, TALVO_VEN.PARAMETROS P, TALVO_FIS.EMPRESA E"
    " WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA"
    "   AND P.CODIGO_EMPRESA = PD.CODIGO_EMPRESA"
    "   AND NVL(P.INTEGRA_SAFE_TRACE, 0) = 1"
    "   AND PD.CODIGO_CLIENTE = CL.CODIGO_CLIENTE"
    "   AND EXISTS (SELECT 1 FROM TALVO_FIN.CLIENTE CL2 WHERE NVL(CL2.ATIVO_SAFE_TRACE, 0) = 1"
    "                  AND NVL(CL2.CGC_MATRIZ, CL2.CGC) = NVL(CL.CGC_MATRIZ, CL.CGC))"
    "   AND PD.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"
    "   AND (PD.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO OR :SEQUENCIAL_PEDIDO = 0)"
    " ORDER BY PD.SEQUENCIAL_PEDIDO";

// The joins are inner, so an order without a row in NOTA_SAIDA yields no boxes. The product code
// is the highest EAN marked '13' for the company, or else the product's own bar code. Weights come
// out as text with three decimals, 12.5 as "12.500" and 1234.5 as "1,234.500". The CASE around
// DATA_ABATE matters because Oracle concatenates NULL as an empty text: without it, a missing date
// would read " UTC" instead of NULL.
constexpr const char* kCaixas =
    "SELECT 2 AS CODIGO_ARQUIVO,"
    "       SUBSTR(PD.SEQUENCIAL_PEDIDO, 1, 10) AS NUMERO_PEDIDO,"
    "       SUBSTR(NVL((SELECT MAX(EAN.CODIGO_EAN) FROM TALVO_VEN.PRODUTO_EAN EAN"
    "                    WHERE EAN.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO"
    "                      AND EAN.CODIGO_EMPRESA = PD.CODIGO_EMPRESA AND EAN.PADRAO = '13'),"
    "                  PR.CODIGO_BARRA), 1, 13) AS CODIGO_PRODUTO,"
    "       SUBSTR(PR.DESCRICAO, 1, 25) AS NOME_PRODUTO,"
    "       " SAFETRACE_PESO("IPL.PESO") " AS PESO_LIQUIDO_PRODUTO,"
    "       SUBSTR(LE.NUMERO_CAIXA, 1, 15) AS ID_CAIXA,"
    "       TO_CHAR(LE.DATA_PRODUCAO, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' AS DATA_DESOSSA,"
    "       LE.ID_TABELA_PCP, LE.ID_LOTE_ENTRADA,"
    "       CASE WHEN LE.DATA_ABATE IS NULL THEN NULL"
    "            ELSE TO_CHAR(LE.DATA_ABATE, 'YYYY-MM-DD') || ' UTC' END AS \"INT\","
    "       LE.CODIGO_SIF AS SIF_FRIGORIFICO, NS.NOTA_SAIDA AS NUMERO_NOTA,"
    "       LE.ID_PALLET_EXPEDICAO AS PALETE, TALVO.SO_NUMERO(CL.CGC) AS CNPJ_DESTINO,"
    "       COUNT(*) OVER () AS QTDE_REG,"
    "       LE.ID_TABELA_PCP AS LOTE_DESOSSA, LE.NUMERO_CAIXA, IP.SEQUENCIAL_ITEM_PEDIDO,"
    "       IP.SEQUENCIAL_PRODUTO"
    "  FROM TALVO_PCP.LOTE_ENTRADA LE, TALVO_VEN.ITEM_PEDIDO_LOTE IPL, TALVO_VEN.PRODUTO PR,"
    "       TALVO_VEN.ITEM_PEDIDO IP, TALVO_FIN.CLIENTE CL, TALVO_MAT.NOTA_SAIDA NS,"
    "       TALVO_VEN.PEDIDO PD"
    " WHERE IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE"
    "   AND IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
    "   AND IP.SEQUENCIAL_PRODUTO = PR.SEQUENCIAL_PRODUTO"
    "   AND PD.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO"
    "   AND PD.CODIGO_CLIENTE = CL.CODIGO_CLIENTE"
    "   AND PD.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"
    "   AND EXISTS (SELECT 1 FROM TALVO_FIN.CLIENTE CL2 WHERE NVL(CL2.ATIVO_SAFE_TRACE, 0) = 1"
    "                  AND NVL(CL2.CGC_MATRIZ, CL2.CGC) = NVL(CL.CGC_MATRIZ, CL.CGC))"
    "   AND PD.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"
    " ORDER BY LE.ID_LOTE_ENTRADA";

// The two halves exclude each other for a given lot: without a reception item the data come from
// the production order of the lot's own table, with one they come from that item. In both, the
// lot's own slaughter date wins and the other source only fills a gap, while SIF is taken from the
// order or the item alone.
constexpr const char* kMateriaPrima =
    "SELECT CASE WHEN NVL(LE.DATA_ABATE, OP.DATA_ABATE) IS NULL THEN NULL"
    "            ELSE TO_CHAR(NVL(LE.DATA_ABATE, OP.DATA_ABATE), 'YYYY-MM-DD') || ' UTC' END"
    "         AS INT_MATERIA_PRIMA, OP.SIF"
    "  FROM TALVO_PCP.LOTE_ENTRADA LE, TALVO_PCP.TABELA_PCP TP, TALVO_PCP.ORDEM_PRODUCAO OP"
    " WHERE LE.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA AND LE.ID_ITEM_RECEPCAO_PRODUTO IS NULL"
    "   AND TP.ID_TABELA_PCP = LE.ID_TABELA_PCP AND OP.ID_TABELA_PCP = TP.ID_TABELA_PCP"
    " UNION "
    "SELECT CASE WHEN NVL(LE.DATA_ABATE, IRP.DATA_ABATE) IS NULL THEN NULL"
    "            ELSE TO_CHAR(NVL(LE.DATA_ABATE, IRP.DATA_ABATE), 'YYYY-MM-DD') || ' UTC' END"
    "         AS INT_MATERIA_PRIMA, IRP.SIF"
    "  FROM TALVO_PCP.LOTE_ENTRADA LE, TALVO_VEN.ITEM_RECEPCAO_PRODUTO IRP"
    " WHERE LE.ID_LOTE_ENTRADA = :ID_LOTE_ENTRADA"
    "   AND IRP.ID_ITEM_RECEPCAO_PRODUTO = LE.ID_ITEM_RECEPCAO_PRODUTO";

// The raw material's plant: path (i) second-level boning of a received lot,
// path (ii) boning from the quarters of a received lot.
constexpr const char* kLink =
    "SELECT DISTINCT U.DBLINK"
    "  FROM TALVO.UNIDADE U, TALVO_VEN.CONSISTENCIA_ITEM_RECEPCAO CR, TALVO_PCP.LOTE_ENTRADA LEQ,"
    "       TALVO_PEC.PESAGEM_DESOSSA PDCMENOR, TALVO_PCP.ORDEM_PRODUCAO OPCMENOR,"
    "       TALVO_PCP.LOTE_ENTRADA LCMENOR, TALVO_PEC.PESAGEM_DESOSSA PD, TALVO_PCP.ORDEM_PRODUCAO OP,"
    "       TALVO_PCP.TABELA_PCP TP, TALVO_PCP.LOTE_ENTRADA LE, TALVO_VEN.ITEM_PEDIDO_LOTE IPL,"
    "       TALVO_VEN.ITEM_PEDIDO IP"
    " WHERE U.DBLINK IS NOT NULL AND U.CODIGO_EMPRESA = CR.CODIGO_EMPRESA_ORIGEM"
    "   AND CR.ID_ITEM_RECEPCAO_PRODUTO = LEQ.ID_ITEM_RECEPCAO_PRODUTO"
    "   AND PDCMENOR.ID_LOTE_ENTRADA = LEQ.ID_LOTE_ENTRADA"
    "   AND OPCMENOR.ID_ORDEM_PRODUCAO = PDCMENOR.ID_ORDEM_PRODUCAO"
    "   AND OPCMENOR.ID_TABELA_PCP = LCMENOR.ID_TABELA_PCP"
    "   AND LCMENOR.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA AND PD.ID_REGISTRO_ABATE IS NULL"
    "   AND OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO AND TP.ID_TABELA_PCP = OP.ID_TABELA_PCP"
    "   AND LE.ID_TABELA_PCP = TP.ID_TABELA_PCP"
    "   AND IPL.ID_ITEM_PEDIDO_LOTE = LE.ID_ITEM_PEDIDO_LOTE"
    "   AND IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
    "   AND IP.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"
    " UNION "
    "SELECT DISTINCT U.DBLINK"
    "  FROM TALVO.UNIDADE U, TALVO_VEN.CONSISTENCIA_ITEM_RECEPCAO CR, TALVO_PCP.LOTE_ENTRADA LE,"
    "       TALVO_PCP.QUARTEIO Q, TALVO_PEC.REGISTRO_ABATE RA, TALVO_PEC.PESAGEM_DESOSSA PD,"
    "       TALVO_PCP.ORDEM_PRODUCAO OP, TALVO_PCP.TABELA_PCP TP, TALVO_PCP.FAMILIA F,"
    "       TALVO_PCP.LOTE_ENTRADA LE_ACABADO, TALVO_VEN.ITEM_PEDIDO_LOTE IPL,"
    "       TALVO_VEN.ITEM_PEDIDO IP"
    " WHERE U.DBLINK IS NOT NULL AND U.CODIGO_EMPRESA = CR.CODIGO_EMPRESA_ORIGEM"
    "   AND LE.ID_ITEM_RECEPCAO_PRODUTO = CR.ID_ITEM_RECEPCAO_PRODUTO"
    "   AND Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA AND RA.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE"
    "   AND LE.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA AND PD.ID_REGISTRO_ABATE IS NOT NULL"
    "   AND OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO AND TP.ID_TABELA_PCP = OP.ID_TABELA_PCP"
    "   AND F.ID_FAMILIA = TP.ID_FAMILIA AND TP.ID_TABELA_PCP = LE_ACABADO.ID_TABELA_PCP"
    "   AND IPL.ID_ITEM_PEDIDO_LOTE = LE_ACABADO.ID_ITEM_PEDIDO_LOTE"
    "   AND IP.SEQUENCIAL_ITEM_PEDIDO = IPL.SEQUENCIAL_ITEM_PEDIDO"
    "   AND IP.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO";

/// A link name the statement can carry: a letter, then letters, digits, _ $ #; 30 at most.
bool linkValido(const std::string& l) {
  // The name is pasted into the statement after "@", where a bind variable cannot stand, so its
  // characters have to be checked here. "PLANTA_2" passes; "2PLANTA", "A.B" and a name with a
  // space do not. A name qualified with a domain is therefore rejected too.
  if (l.empty() || l.size() > 30) return false;
  if (!((l[0] >= 'A' && l[0] <= 'Z') || (l[0] >= 'a' && l[0] <= 'z'))) return false;
  // The ranges are spelt out instead of using the C library's tests, so the result does not depend
  // on the locale and accented letters are refused.
  for (char c : l)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '$' || c == '#'))
      return false;
  return true;
}

/// The select list shared by the parts; the linked part names its slaughter-side tables through sfx.
std::string colunasEntrada(const std::string& sfx, const char* lote, const char* dataDesossa,
                           const char* loteDesossa, const char* recepcao) {
  // Built once because three of the subqueries below read this table, and each must read it on the
  // same side of the link as the rest of the slaughter data.
  const std::string rg = "TALVO_PEC.RECEBIMENTO_GADO" + sfx;
  // Every part has to return the same columns in the same order, since UNION ALL pairs them by
  // position; a new column belongs here, not in one part. The text relies on the aliases LA, RA,
  // Q, QC, CP, F, E, PRR, ET, CD, OC and LE, which each caller's FROM must define. The subqueries
  // use MAX so that several invoices or permits for one purchase order give one value rather than
  // an error. Without a property tax number, the owner's name and number stand in. TALVO.SO_NUMERO
  // takes no suffix and runs locally.
  return std::string("SELECT 1 AS CODIGO_ARQUIVO, ") + lote + " AS NUMERO_PEDIDO,"
         " TO_CHAR(LA.DATA, 'YYYY-MM-DD HH24:MI:SS') || ' UTC' AS DATA_ABATE,"
         " LA.SEQUENCIA AS LOTE_ABATE, RA.SEQUENCIA_ABATE AS SEQUENCIAL_ABATE_LOTE, RA.SEXO AS SEXO,"
         " Q.BANDA AS BANDA, RA.NUMERO_DENTES AS QTDE_DENTES, QC.DESCRICAO AS ACABAMENTO, " +
         SAFETRACE_PESO("CASE WHEN Q.BANDA = 1 THEN CP.PESO1 ELSE CP.PESO2 END") +
         " AS PESO_CARCACA_QUENTE,"
         " TO_CHAR(" + dataDesossa + ", 'YYYY-MM-DD HH24:MI:SS') || ' UTC' AS DATA_DESOSSA, " +
         loteDesossa + " AS LOTE_DESOSSA, F.DESCRICAO AS NOME_QUARTO, E.SIF AS SIF_FRIGORIFICO,"
         " E.RAZAO_SOCIAL AS RAZAO_SOCIAL_FRIGORIFICO, TALVO.SO_NUMERO(E.CGC) AS CNPJ_FRIGORIFICO,"
         " E.UF AS UF_FRIGORIFICO, E.CIDADE AS MUNICIPIO_FRIGORIFICO, PRR.DESCRICAO AS NOME_PROPRIEDADE,"
         " CASE WHEN PRR.CNPJ_PROPRIEDADE IS NULL THEN ET.NOME ELSE PRR.DESCRICAO END"
         " AS RAZAO_SOCIAL_PROPRIEDADE,"
         " TALVO.SO_NUMERO(NVL(PRR.CNPJ_PROPRIEDADE, ET.CPF_CNPJ)) AS CNPJ_PROPRIEDADE,"
         " CD.UF AS UF_PROPRIEDADE, PRR.NIRF AS NIRF_PROPRIEDADE, CD.DESCRICAO AS MUNICIPIO_PROPRIEDADE,"
         " CD.LATITUDE AS LATITUDE_PROPRIEDADE, CD.LONGITUDE AS LONGITUDE_PROPRIEDADE,"
         " PRR.NUMERO_CAR AS CAR, PRR.ID_PROPRIEDADE_RURAL AS CODIGO_PROPRIEDADE,"
         " (SELECT MAX(NFP.NUMERO_NOTA_FISCAL_PRODUTOR) FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR" + sfx +
         " NFP WHERE NFP.ID_ORDEM_COMPRA_GADO IN (SELECT RG.ID_ORDEM_COMPRA_GADO FROM " + rg +
         " RG WHERE RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO)) AS NF_PROPRIEDADE,"
         " (SELECT MAX(G.NUMERO_GTA) FROM TALVO_PEC.GTA" + sfx + " G, " + rg +
         " RG WHERE G.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO"
         " AND RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) AS GTA,"
         " LE.CODIGO_SIF AS SIF_DESOSSA,"
         " (SELECT MAX(GE.DESCRICAO) FROM TALVO_PEC.GRUPO_ESPECIE" + sfx +
         " GE, TALVO_PEC.ESPECIE_GADO" + sfx + " EG, TALVO_PEC.ITEM_RECEBIMENTO_GADO" + sfx + " IRG, " + rg +
         " RG WHERE GE.ID_GRUPO_ESPECIE = EG.ID_GRUPO_ESPECIE AND EG.ID_ESPECIE_GADO = IRG.ID_ESPECIE_GADO"
         " AND IRG.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO"
         " AND RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO) AS TIPO_PROTEINA, " +
         recepcao + " AS ID_ITEM_RECEPCAO_PRODUTO";
}

std::string parteA(const std::string& sfx, const std::string& lotes) {
  // Adds the link suffix to a table name: with sfx "@X", TALVO_PEC.LOTE_ABATE becomes
  // TALVO_PEC.LOTE_ABATE@X; with "" it stays local. Tables written without t(), from the boning
  // table to the quarters, are read locally in both uses.
  auto t = [&](const char* nome) { return std::string(nome) + sfx; };
  // Here the entry is identified by the boning table of the finished lot itself, so NUMERO_PEDIDO
  // carries a value from the lot list. The (+) joins on postal code and city keep an animal whose
  // property has no matching code; its place columns are then NULL.
  return colunasEntrada(sfx, "TP.ID_TABELA_PCP", "PD.DATA_MOVIMENTO", "PD.ID_PESAGEM_DESOSSA",
                        "LE.ID_ITEM_RECEPCAO_PRODUTO") +
         " FROM TALVO_PCP.TABELA_PCP TP, TALVO_PCP.FAMILIA F, TALVO_PCP.ORDEM_PRODUCAO OP,"
         " TALVO_PEC.PESAGEM_DESOSSA PD, TALVO_PCP.LOTE_ENTRADA LE, TALVO_PCP.QUARTEIO Q, " +
         t("TALVO_PEC.CARCACA_PESAGEM") + " CP, " + t("TALVO_PEC.QUALIDADE_CARCACA") + " QC, " +
         t("TALVO_PEC.REGISTRO_ABATE") + " RA, " + t("TALVO_PEC.LOTE_ABATE") + " LA, " +
         t("TALVO_PEC.ORDEM_COMPRA_GADO") + " OC, " + t("TALVO_PEC.PROPRIEDADE_RURAL") + " PRR, " +
         t("TALVO_VEN.ENTIDADE") + " ET, " + t("TALVO_FIN.CEP") + " CEP, " + t("TALVO_FIN.CIDADE") +
         " CD, " + t("TALVO_FIS.EMPRESA") +
         " E"
         " WHERE E.CODIGO_EMPRESA = RA.CODIGO_EMPRESA AND CD.ID_CIDADE (+) = CEP.CODIGO_CIDADE"
         " AND CEP.CEP (+) = PRR.CEP AND ET.ID_ENTIDADE = PRR.ID_ENTIDADE"
         " AND PRR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL"
         " AND OC.ID_ORDEM_COMPRA_GADO = LA.ID_ORDEM_COMPRA_GADO AND LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE"
         " AND RA.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE"
         " AND QC.ID_QUALIDADE_CARCACA = CP.ID_QUALIDADE_CARCACA"
         " AND CP.ID_CARCACA_PESAGEM = RA.ID_CARCACA_PESAGEM AND Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA"
         " AND LE.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA AND PD.ID_ORDEM_PRODUCAO = OP.ID_ORDEM_PRODUCAO"
         " AND F.ID_FAMILIA = TP.ID_FAMILIA AND OP.ID_TABELA_PCP = TP.ID_TABELA_PCP"
         " AND TP.ID_TABELA_PCP IN (" + lotes + " )";
}

// The filter is on the final boning table TP, but the columns describe the earlier one. From TP
// the joins go through OP and PD to the consumed lot LCMENOR, then through OPCMENOR and PDCMENOR
// to the quarters and their slaughter record. NUMERO_PEDIDO is therefore the earlier table's key,
// while the family name is still that of the final one. The owner is taken from the purchase order
// here, not from the property as in parteA.
std::string parteB(const std::string& lotes) {
  return colunasEntrada("", "OPCMENOR.ID_TABELA_PCP", "PDCMENOR.DATA_MOVIMENTO",
                        "PDCMENOR.ID_PESAGEM_DESOSSA", "LMP.ID_ITEM_RECEPCAO_PRODUTO") +
         " FROM TALVO_VEN.ENTIDADE ET, TALVO_FIN.CIDADE CD, TALVO_FIN.CEP CEP,"
         " TALVO_PEC.PROPRIEDADE_RURAL PRR, TALVO_PEC.ORDEM_COMPRA_GADO OC, TALVO_FIS.EMPRESA E,"
         " TALVO_PCP.FAMILIA F, TALVO_PCP.QUARTEIO Q, TALVO_PCP.LOTE_ENTRADA LMP,"
         " TALVO_PEC.LOTE_ABATE LA, TALVO_PEC.CARCACA_PESAGEM CP, TALVO_PEC.QUALIDADE_CARCACA QC,"
         " TALVO_PEC.REGISTRO_ABATE RA, TALVO_VEN.PRODUTO PCMENOR, TALVO_PEC.PESAGEM_DESOSSA PDCMENOR,"
         " TALVO_PCP.ORDEM_PRODUCAO OPCMENOR, TALVO_PCP.LOTE_ENTRADA LCMENOR, TALVO_PCP.TABELA_PCP TP,"
         " TALVO_PCP.LOTE_ENTRADA LE, TALVO_PCP.ORDEM_PRODUCAO OP, TALVO_PEC.PESAGEM_DESOSSA PD"
         " WHERE ET.ID_ENTIDADE = OC.ID_ENTIDADE_PROPRIETARIO AND CEP.CODIGO_CIDADE = CD.ID_CIDADE"
         " AND CEP.CEP = PRR.CEP AND PRR.ID_PROPRIEDADE_RURAL = OC.ID_PROPRIEDADE_RURAL"
         " AND LA.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO AND E.CODIGO_EMPRESA = RA.CODIGO_EMPRESA"
         " AND CP.ID_CARCACA_PESAGEM = RA.ID_CARCACA_PESAGEM"
         " AND QC.ID_QUALIDADE_CARCACA = CP.ID_QUALIDADE_CARCACA AND LA.ID_LOTE_ABATE = RA.ID_LOTE_ABATE"
         " AND LMP.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA AND Q.ID_REGISTRO_ABATE = RA.ID_REGISTRO_ABATE"
         " AND PDCMENOR.ID_LOTE_ENTRADA = Q.ID_LOTE_ENTRADA"
         " AND PDCMENOR.ID_ORDEM_PRODUCAO = OPCMENOR.ID_ORDEM_PRODUCAO"
         " AND OPCMENOR.ID_TABELA_PCP = LCMENOR.ID_TABELA_PCP"
         " AND PCMENOR.SEQUENCIAL_PRODUTO = LCMENOR.SEQUENCIAL_PRODUTO"
         " AND LCMENOR.ID_LOTE_ENTRADA = PD.ID_LOTE_ENTRADA AND LE.ID_TABELA_PCP = OP.ID_TABELA_PCP"
         " AND TP.ID_TABELA_PCP = OP.ID_TABELA_PCP AND TP.ID_FAMILIA = F.ID_FAMILIA"
         " AND OP.ID_ORDEM_PRODUCAO = PD.ID_ORDEM_PRODUCAO AND PD.ID_REGISTRO_ABATE IS NULL"
         " AND TP.ID_TABELA_PCP IN (" + lotes + " )";
}

// Copies the current row, with NULL texts as "" and a NULL tooth count as 0. The two tax numbers
// go through inteiro64, so a row lacking either one raises and stops the whole load. TIPO_PROTEINA
// is not stored here because it belongs to the order; the caller reads it from the same row.
std::unique_ptr<entrada> leEntrada(const Linha& l) {
  auto e = std::make_unique<entrada>();
  e->codigoArquivo = l.inteiro("CODIGO_ARQUIVO");
  e->numeroPedido = l.texto("NUMERO_PEDIDO");
  e->dataAbate = l.texto("DATA_ABATE");
  e->loteAbate = l.texto("LOTE_ABATE");
  e->sequencialAbateLote = l.texto("SEQUENCIAL_ABATE_LOTE");
  e->sexo = l.texto("SEXO");
  e->idBanda = l.texto("BANDA");
  e->qtdeDentes = l.inteiro("QTDE_DENTES");
  e->acabamento = l.texto("ACABAMENTO");
  e->pesoCarcacaQuente = l.texto("PESO_CARCACA_QUENTE");
  e->dataDesossa = l.texto("DATA_DESOSSA");
  e->loteDesossa = l.texto("LOTE_DESOSSA");
  e->nomeQuarto = l.texto("NOME_QUARTO");
  e->sifFrigorifico = l.texto("SIF_FRIGORIFICO");
  e->razaosocialFrigorifico = l.texto("RAZAO_SOCIAL_FRIGORIFICO");
  e->cnpjFrigorifico = l.inteiro64("CNPJ_FRIGORIFICO");
  e->ufFrigorifico = l.texto("UF_FRIGORIFICO");
  e->municipioFrigorifico = l.texto("MUNICIPIO_FRIGORIFICO");
  e->nomePropriedade = l.texto("NOME_PROPRIEDADE");
  e->razaoSocialPropriedade = l.texto("RAZAO_SOCIAL_PROPRIEDADE");
  e->cnpjPropriedade = l.inteiro64("CNPJ_PROPRIEDADE");
  e->ufPropriedade = l.texto("UF_PROPRIEDADE");
  e->nirfPropriedade = l.texto("NIRF_PROPRIEDADE");
  e->municipioPropriedade = l.texto("MUNICIPIO_PROPRIEDADE");
  e->latitudePropriedade = l.texto("LATITUDE_PROPRIEDADE");
  e->longitudePropriedade = l.texto("LONGITUDE_PROPRIEDADE");
  e->CAR = l.texto("CAR");
  e->codPropriedade = l.texto("CODIGO_PROPRIEDADE");
  e->nfPropriedade = l.texto("NF_PROPRIEDADE");
  e->GTA = l.texto("GTA");
  e->sifDesossa = l.texto("SIF_DESOSSA");
  return e;
}

std::string decimal(std::int64_t v) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
  // out of room. It writes no terminator, which is why the string is built from the end pointer.
  // The digits carry no grouping in any locale, as both the XML and the SQL list need.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

/// The key as the statements bind it: a whole number.
Variant chave(double v) { return Variant(static_cast<std::int64_t>(std::llround(v))); }

// ---- writing ----------------------------------------------------------------

void filho(TXMLNode& pai, const char* nome, const std::string& texto) {
  TXMLNode* n = pai.AddChild(nome);
  // The child is added even when there is no text, so the element is present for each property and
  // the sequence never shifts.
  if (!texto.empty()) n->SetText(texto);
}

// Integers always get a text: 0 is written as "0", not as an empty element. The 32-bit properties
// widen into this overload.
void filho(TXMLNode& pai, const char* nome, std::int64_t v) { pai.AddChild(nome)->SetText(decimal(v)); }

// The order of the calls is the order of the elements in the message, so a new property must be
// inserted at its declared place.
void serializa(TXMLNode& pai, const caixa& c) {
  TXMLNode& n = *pai.AddChild("caixa");
  filho(n, "codigoArquivo", c.codigoArquivo);
  filho(n, "numeroPedido", c.numeroPedido);
  filho(n, "codigoProduto", c.codigoProduto);
  filho(n, "nomeProduto", c.nomeProduto);
  filho(n, "pesoLiquidoProduto", c.pesoLiquidoProduto);
  filho(n, "idCaixa", c.idCaixa);
  filho(n, "dataDesossa", c.dataDesossa);
  TXMLNode& lote = *n.AddChild("loteDesossa");
  // A box without a lot object still gets loteDesossa with an empty inter, so the shape is the
  // same for each box.
  filho(lote, "inter", c.loteDesossa ? c.loteDesossa->inter : std::string());
  filho(n, "sifFrigorifico", c.sifFrigorifico);
  filho(n, "numeroNota", c.numeroNota);
  filho(n, "palete", c.palete);
  filho(n, "cnpjDestino", c.cnpjDestino);
}

// Unlike in a box, loteDesossa is a plain text element here. The names go out exactly as spelt,
// including the lower-case "s" in razaosocialFrigorifico and the capitals of CAR and GTA.
void serializa(TXMLNode& pai, const entrada& e) {
  TXMLNode& n = *pai.AddChild("entrada");
  filho(n, "codigoArquivo", e.codigoArquivo);
  filho(n, "numeroPedido", e.numeroPedido);
  filho(n, "dataAbate", e.dataAbate);
  filho(n, "loteAbate", e.loteAbate);
  filho(n, "sequencialAbateLote", e.sequencialAbateLote);
  filho(n, "sexo", e.sexo);
  filho(n, "idBanda", e.idBanda);
  filho(n, "qtdeDentes", e.qtdeDentes);
  filho(n, "acabamento", e.acabamento);
  filho(n, "pesoCarcacaQuente", e.pesoCarcacaQuente);
  filho(n, "dataDesossa", e.dataDesossa);
  filho(n, "loteDesossa", e.loteDesossa);
  filho(n, "nomeQuarto", e.nomeQuarto);
  filho(n, "sifFrigorifico", e.sifFrigorifico);
  filho(n, "razaosocialFrigorifico", e.razaosocialFrigorifico);
  filho(n, "cnpjFrigorifico", e.cnpjFrigorifico);
  filho(n, "ufFrigorifico", e.ufFrigorifico);
  filho(n, "municipioFrigorifico", e.municipioFrigorifico);
  filho(n, "nomePropriedade", e.nomePropriedade);
  filho(n, "razaoSocialPropriedade", e.razaoSocialPropriedade);
  filho(n, "cnpjPropriedade", e.cnpjPropriedade);
  filho(n, "ufPropriedade", e.ufPropriedade);
  filho(n, "nirfPropriedade", e.nirfPropriedade);
  filho(n, "municipioPropriedade", e.municipioPropriedade);
  filho(n, "latitudePropriedade", e.latitudePropriedade);
  filho(n, "longitudePropriedade", e.longitudePropriedade);
  filho(n, "CAR", e.CAR);
  filho(n, "codPropriedade", e.codPropriedade);
  filho(n, "nfPropriedade", e.nfPropriedade);
  filho(n, "GTA", e.GTA);
  filho(n, "sifDesossa", e.sifDesossa);
}

void serializa(TXMLNode& pai, const pedido& p) {
  TXMLNode& n = *pai.AddChild("pedido");
  filho(n, "tipoProteina", p.tipoProteina);
  filho(n, "numeroPedido", p.numeroPedido);
  filho(n, "emailRetorno", p.emailRetorno);
  filho(n, "sifFrigorifico", p.sifFrigorifico);
  filho(n, "siglaWebService", p.siglaWebService);
  // Both array elements are created before their loops, so an order without boxes or entries still
  // carries empty entradas and caixas. The items are dereferenced unchecked and must not be null.
  TXMLNode& entradas = *n.AddChild("entradas");
  for (const auto& e : p.entradas.itens) serializa(entradas, *e);
  TXMLNode& caixas = *n.AddChild("caixas");
  for (const auto& c : p.caixas.itens) serializa(caixas, *c);
}

// Adds the romaneio level that semEnvelope strips again; pedidos is written even for a manifest
// without orders.
void serializa(TXMLNode& pai, const romaneio& r) {
  TXMLNode& n = *pai.AddChild("romaneio");
  TXMLNode& pedidos = *n.AddChild("pedidos");
  for (const auto& p : r.pedidos.itens) serializa(pedidos, *p);
}

/// Removes each text at its first occurrence, in order.
std::string semEnvelope(std::string t) {
  // The longer texts must come first. For a manifest they take the romaneio tags away together
  // with the wrapper, leaving the text to start at <pedidos>, and the last two then find nothing.
  // For a single order the first two find nothing and the last two leave <pedido>. If the short
  // ones ran first, the romaneio tags would remain. The tags must adjoin for a match, so indented
  // output would not be stripped.
  for (const char* s : {"<Envelope><Body><romaneio>", "</romaneio></Body></Envelope>", "<Envelope><Body>",
                        "</Body></Envelope>"}) {
    const auto i = t.find(s);
    if (i != std::string::npos) t.erase(i, std::char_traits<char>::length(s));
  }
  return t;
}

// Shared by both public overloads; the type of the object picks the serializa that fills Body. The
// skeleton is parsed first, so Child("Body") has an element to return, and the declaration line is
// put in front only after the wrapper is gone.
template <class T>
std::string gerar(const T& objeto) {
  platform::xml::TXMLDocument doc;
  doc.LoadFromXML("<Envelope><Body/></Envelope>");
  serializa(*doc.DocumentElement()->Child("Body"), objeto);
  return "<?xml version=\"1.0\"?>\n" + semEnvelope(doc.XML()) + "\n";
}

}  // namespace

std::string SQLEntradasSafeTrace(const std::vector<std::int64_t>& Lotes, const std::string& Link) {
  // Checked again here because the function can be called directly with any name. An empty link is
  // valid and means local parts only.
  if (!Link.empty() && !linkValido(Link))
    throw platform::Exception("Nome de DBLINK inválido em TALVO.UNIDADE: " + Link);
  std::string lotes;
  // Lots 10 and 20 give "10,20". Repeated lots are harmless inside IN, so callers need not remove
  // them.
  for (std::int64_t l : Lotes) lotes += (lotes.empty() ? "" : ",") + decimal(l);
  // An empty list would leave "IN ( )", which is a syntax error; IN (NULL) is valid and matches no
  // row.
  if (lotes.empty()) lotes = "NULL";
  std::string uniao = parteA("", lotes);
  // The linked part repeats the first select with only the slaughter-side tables suffixed, so
  // local lots are joined to the other plant's animals. The earlier-lot select always runs
  // locally.
  if (!Link.empty()) uniao += " UNION ALL " + parteA("@" + Link, lotes);
  uniao += " UNION ALL " + parteB(lotes);
  // The total is counted outside the DISTINCT levels, so QTDE_REG is the number of rows the reader
  // will really receive.
  return "SELECT X.*, COUNT(*) OVER () AS QTDE_REG FROM (SELECT DISTINCT * FROM (SELECT DISTINCT * FROM (" +
         uniao + ") U1) U2) X";
}

void CarregarPedidosSafeTrace(romaneio& Romaneio, double SEQUENCIAL_ROMANEIO, double SEQUENCIAL_PEDIDO) {
  Session& s = principal();
  Binds vazio;
  bool soDesossa = false;
  {
    auto c = s.Query("SELECT COUNT(*) FROM TALVO_PEC.REGISTRO_ABATE", vazio);
    // True only when the count came back as 0. It is read once, before the orders, and holds for
    // each box of this load.
    soDesossa = c->Next() && c->Value(0).AsInt64() == 0;
  }
  // The keys arrive as doubles and chave rounds them to whole numbers, so 1233.9999999 binds as
  // 1234 where a plain cast would give 1233. A SEQUENCIAL_PEDIDO of 0 loads all the orders of the
  // manifest.
  Binds bp{{"SEQUENCIAL_ROMANEIO", chave(SEQUENCIAL_ROMANEIO)}, {"SEQUENCIAL_PEDIDO", chave(SEQUENCIAL_PEDIDO)}};
  auto qp = s.Query(kPedidos, bp);
  Linha lp(*qp);
  std::vector<std::unique_ptr<pedido>> pedidos;
  while (qp->Next()) {
    // Reserves once, at the first row, from the total that the query repeats on each row.
    if (pedidos.empty()) pedidos.reserve(static_cast<std::size_t>(lp.inteiro("QTDE_REG")));
    auto p = std::make_unique<pedido>();
    // The value is kept as read for binding in the box and link statements, while the message gets
    // its text form.
    const Variant seqPedido = lp.campo("SEQUENCIAL_PEDIDO");
    p->numeroPedido = lp.texto("SEQUENCIAL_PEDIDO");
    p->emailRetorno = lp.texto("DESTINATARIO_SAFE_TRACE");
    p->sifFrigorifico = lp.texto("SIF");
    p->siglaWebService = "SAFETRACE";

    Binds bc{{"SEQUENCIAL_PEDIDO", seqPedido}};
    auto qc = s.Query(kCaixas, bc);
    Linha lc(*qc);
    std::vector<std::unique_ptr<caixa>> caixas;
    std::vector<std::int64_t> lotes;
    while (qc->Next()) {
      if (caixas.empty()) caixas.reserve(static_cast<std::size_t>(lc.inteiro("QTDE_REG")));
      auto cx = std::make_unique<caixa>();
      cx->codigoArquivo = lc.inteiro("CODIGO_ARQUIVO");
      cx->numeroPedido = lc.texto("NUMERO_PEDIDO");
      // A product code that is empty or not numeric raises here and ends the load, as does the
      // recipient's tax number below.
      cx->codigoProduto = lc.inteiro64("CODIGO_PRODUTO");
      cx->nomeProduto = lc.texto("NOME_PRODUTO");
      cx->pesoLiquidoProduto = lc.texto("PESO_LIQUIDO_PRODUTO");
      cx->idCaixa = lc.texto("ID_CAIXA");
      cx->dataDesossa = lc.texto("DATA_DESOSSA");
      // Created before the branch, so inter can be assigned either way and stays "" when no
      // raw-material row is found.
      cx->loteDesossa = std::make_unique<loteDesossa>();
      if (soDesossa) {
        Binds bm{{"ID_LOTE_ENTRADA", lc.campo("ID_LOTE_ENTRADA")}};
        auto qm = s.Query(kMateriaPrima, bm);
        // Only the first row counts. With none, the date and SIF stay empty; the values of the box
        // row are not used as a fallback.
        if (qm->Next()) {
          Linha lm(*qm);
          cx->loteDesossa->inter = lm.texto("INT_MATERIA_PRIMA");
          cx->sifFrigorifico = lm.texto("SIF");
        }
      } else {
        cx->loteDesossa->inter = lc.texto("INT");
        cx->sifFrigorifico = lc.texto("SIF_FRIGORIFICO");
      }
      cx->numeroNota = lc.texto("NUMERO_NOTA");
      cx->palete = lc.texto("PALETE");
      cx->cnpjDestino = lc.inteiro64("CNPJ_DESTINO");
      // A box without a boning lot adds nothing that could match.
      const Variant lote = lc.campo("ID_TABELA_PCP");
      if (!lote.IsNull()) lotes.push_back(lote.AsInt64());
      caixas.push_back(std::move(cx));
    }

    // An order without boxes has no lots to look up, so the link and entry queries are skipped and
    // its entries stay empty.
    if (!caixas.empty()) {
      std::string link;
      {
        auto ql = s.Query(kLink, bc);
        if (ql->Next()) link = ql->Value(0).AsString();
      }
      // The link's plant is the database file its setting names; without one only the local part is read
      // (a link that reaches nothing is an error of the dialect).
      if (!link.empty() && !s.LinkAttached(link)) {
        // The file is looked up under the link's own name, so a link "PLANTA2" reads the setting
        // "DBLink.PLANTA2". Both conditions guard the attachment: a file must be configured and
        // the name must be one the statement can carry.
        const std::string arquivo = platform::os::Setting("DBLink." + link);
        if (!arquivo.empty() && linkValido(link)) s.AttachLink(link, arquivo);
      }
      // Tested again after the attempt: a link still not attached is dropped, and the entries come
      // from the local parts alone instead of the load failing.
      if (!link.empty() && !s.LinkAttached(link)) link.clear();
      // Nothing is bound, because the lots are already written as digits in the statement.
      Binds be;
      auto qe = s.Query(SQLEntradasSafeTrace(lotes, link), be);
      Linha le(*qe);
      std::vector<std::unique_ptr<entrada>> entradas;
      std::string tipo;
      while (qe->Next()) {
        if (entradas.empty()) entradas.reserve(static_cast<std::size_t>(le.inteiro("QTDE_REG")));
        entradas.push_back(leEntrada(le));
        // Overwritten on each row, so the order gets the type of the last entry read, or "" when
        // there is none.
        tipo = le.texto("TIPO_PROTEINA");
      }
      p->entradas.Atribui(std::move(entradas));
      p->tipoProteina = tipo;
    }
    p->caixas.Atribui(std::move(caixas));
    pedidos.push_back(std::move(p));
  }
  // The caller's object is touched only here, after all orders have been built in local variables.
  // An exception at any earlier point leaves it as it was.
  Romaneio.pedidos.Atribui(std::move(pedidos));
}

std::vector<double> PedidosSafeTrace(double SEQUENCIAL_ROMANEIO) {
  // The same statement with the order filter off, so the keys are exactly the orders, in the same
  // sequence, that CarregarPedidosSafeTrace would load for the manifest.
  Binds b{{"SEQUENCIAL_ROMANEIO", chave(SEQUENCIAL_ROMANEIO)}, {"SEQUENCIAL_PEDIDO", Variant(std::int64_t(0))}};
  auto c = principal().Query(kPedidos, b);
  std::vector<double> r;
  while (c->Next()) r.push_back(c->Value(0).AsFloat());
  return r;
}

// Returns a complete object or raises, never null. A manifest in which no order qualifies is not
// an error and gives an object without orders.
std::unique_ptr<romaneio> GerarRomaneioSafeTrace(double SEQUENCIAL_ROMANEIO, double SEQUENCIAL_PEDIDO) {
  auto r = std::make_unique<romaneio>();
  try {
    CarregarPedidosSafeTrace(*r, SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO);
  } catch (const std::exception& e) {
    // Turns any standard exception from the load, such as a bad tax number or a missing column,
    // into the one type callers need to catch, keeping the original reason after the prefix.
    throw ESafeTrace(std::string("Erro na geração dos dados de Integração Safe Trace: ") + e.what());
  }
  return r;
}

// The whole manifest; the text after the declaration starts at <pedidos>.
std::string GerarXMLSafeTrace(const romaneio& Objeto) { return gerar(Objeto); }
// A single order; the text after the declaration starts at <pedido>.
std::string GerarXMLSafeTrace(const pedido& Objeto) { return gerar(Objeto); }

}  // namespace integrations
