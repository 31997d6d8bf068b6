// U_RegraImpostoEntrada.cpp - the automatic entry-tax rule lookups.
//
// Each lookup is one statement: an inner union of one select per level of
// preference over the rule table, each with a constant PRIORIDADE; an inline
// view that orders the union; the first row under ROWNUM <= 1; the returned
// columns listed in the order of the header's enums. Every level requires the
// category (and, for ICMS, both states) to be equal and the validity window
// to hold by day, both ends inclusive; "any" is a null or 0 column.
//
// Ties inside a level are settled, so the choice is repeatable: at the levels
// that ignore the supplier (IPI 2 and 3, PIS/COFINS 4 and 5) a rule without a
// supplier, or of the item's own, comes before one naming another supplier;
// then the lowest rule id. Another supplier's rule is still taken when it is
// the only one of its level.
//
// A database error is not turned into "no rule": it reaches the caller, so a
// failing database is never reported as a missing rule.
#include "entry_invoice/items/U_RegraImpostoEntrada.h"

#include "core/RotinasBanco.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <memory>
#include <string>

namespace entry_invoice {

using platform::Variant;
using platform::db::TQuery;

namespace {

const char* const kValidade =
    "   AND (TRUNC(:Data_entrada) >= TRUNC(P.DATA_INICIAL) OR P.DATA_INICIAL IS NULL)"
    "   AND (TRUNC(:Data_entrada) <= TRUNC(P.DATA_FINAL) OR P.DATA_FINAL IS NULL)";

// The supplier preference of the levels that ignore the supplier.
const char* const kFornecedorPrimeiro =
    "CASE WHEN NVL(P.ID_ENTIDADE, 0) = 0 OR P.ID_ENTIDADE = :id_entidade THEN 0 ELSE 1 END";

// The tests of the levels, as literals that the level tables below join.
// "ARG" is equal to the argument, "ANY" null or 0.
#define NAT_ARG "   AND P.NATUREZA_ESTABELECIMENTO = :natureza_estabelecimento"
#define NAT_ANY "   AND NVL(P.NATUREZA_ESTABELECIMENTO, 0) = 0"
#define ENQ_ARG "   AND P.ENQUADRAMENTO_ESTABELECIMENTO = :enquadramento_estabelecimento"
#define ENQ_ANY "   AND NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) = 0"
#define CLA_ARG "   AND P.ID_CLASSIFICACAO_FISCAL = :id_classificacao_fiscal"
#define CLA_ANY "   AND NVL(P.ID_CLASSIFICACAO_FISCAL, 0) = 0"
#define ENQ_NVL \
  "   AND NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) = NVL(:enquadramento_estabelecimento, 0)"

struct Nivel {
  const char* condicao;     ///< the level's own tests
  const char* preferencia;  ///< tie order inside the level
};

// "SELECT <colunas> FROM (SELECT * FROM (<union>) ORDER BY ...) WHERE ROWNUM <= 1"
std::string montaConsulta(const char* colunas, const char* tabela, const char* id,
                          const char* comum, const Nivel* niveis, int quantos) {
  std::string sql = std::string("SELECT ") + colunas + "\n  FROM (SELECT * FROM (\n";
  for (int i = 0; i < quantos; ++i) {
    if (i) sql += "        UNION\n";
    sql += "        SELECT P.*, " + std::to_string(i + 1) + " PRIORIDADE, " +
           niveis[i].preferencia + " PREFERENCIA\n";
    sql += std::string("          FROM ") + tabela + " P\n";
    sql += "         WHERE P.SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada\n";
    if (comum) sql += std::string(comum) + "\n";
    sql += std::string(kValidade) + "\n" + niveis[i].condicao + "\n";
  }
  sql += std::string("        ) ORDER BY PRIORIDADE, PREFERENCIA, ") + id + ")\n";
  sql += " WHERE ROWNUM <= 1";
  return sql;
}

TRetornaRegra resultado(TQuery& q) {
  q.Open();
  if (q.IsEmpty()) return TRetornaRegra{Variant(0)};
  TRetornaRegra r;
  r.reserve(static_cast<std::size_t>(q.FieldCount()));
  for (int i = 0; i < q.FieldCount(); ++i) r.push_back(q.Fields(i).Value());
  return r;
}

}  // namespace

bool ImpostoEntradaAutomatico() {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT DECODE(INICIO_IMPOSTO_ENTRADA_AUTO, NULL, 0, 1) imposto_entrada_automatico");
  q->SQL.Add("  FROM TALVO.CONFIG_TALVO");
  q->Open();
  return !q->IsEmpty() && q->Fields(0).AsInteger() == 1;
}

Variant InicioImpostoEntradaAutomatico() {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT INICIO_IMPOSTO_ENTRADA_AUTO FROM TALVO.CONFIG_TALVO");
  q->Open();
  if (q->IsEmpty()) return Variant::Null();
  return Variant::FromDate(q->Fields(0).AsDateTime());
}

bool ModoImpostoEntradaAutomatico(platform::TDateTime DataDocumento) {
  if (!ImpostoEntradaAutomatico()) return false;
  const Variant inicio = InicioImpostoEntradaAutomatico();
  return !inicio.IsClear() &&
         platform::DateOf(DataDocumento) >= platform::DateOf(inicio.AsDateTime());
}

namespace {

const std::string& textoICMS() {
  static const Nivel kNiveis[] = {
      {NAT_ARG ENQ_ARG CLA_ARG, "0"}, {NAT_ARG ENQ_ARG CLA_ANY, "0"},
      {NAT_ARG ENQ_ANY CLA_ARG, "0"}, {NAT_ANY ENQ_ARG CLA_ARG, "0"},
      {NAT_ARG ENQ_ANY CLA_ANY, "0"}, {NAT_ANY ENQ_ANY CLA_ARG, "0"},
      {NAT_ANY ENQ_ARG CLA_ANY, "0"}, {NAT_ANY ENQ_ANY CLA_ANY, "0"},
  };
  static const std::string kTexto = montaConsulta(
                "ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, UF_ORIGEM, UF_DESTINO,"
                " NATUREZA_ESTABELECIMENTO, ENQUADRAMENTO_ESTABELECIMENTO, DATA_INICIAL, DATA_FINAL,"
                " CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO,"
                " PERC_ST_INTERNO, PERC_ST_MVA, PERC_ST_REDUCAO, ALIQUOTA_DIFERIMENTO,"
                " USUARIO_CRIACAO, DATA_CRIACAO, USUARIO_ALTERACAO, DATA_ALTERACAO,"
                " ID_CLASSIFICACAO_FISCAL, ALIQUOTA_DIFERENCIAL, CREDITA_ICMS, CREDITA_ICMS_ST,"
                " CREDITA_DIFERENCIAL_ALIQUOTA, FORMATO_ICMS_ST_RETIDO, ALIQUOTA_ORIGEM,"
                " ALIQUOTA_ICMS_INTERNO",
                "TALVO_FIS.PARAMETRO_IMP_ENT_ICMS", "ID_PARAMETRO_IMP_ENT_ICMS",
                "   AND P.UF_ORIGEM = :uf_origem AND P.UF_DESTINO = :uf_destino", kNiveis, 8);
  return kTexto;
}

const std::string& textoIPI() {
  static const Nivel kNiveis[] = {
      {CLA_ARG "   AND P.ID_ENTIDADE = :id_entidade", "0"},
      {CLA_ARG, kFornecedorPrimeiro},
      {CLA_ANY, kFornecedorPrimeiro},
  };
  static const std::string kTexto = montaConsulta(
                "ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, ID_ENTIDADE, DATA_INICIAL,"
                " DATA_FINAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, USUARIO_CRIACAO, DATA_CRIACAO,"
                " USUARIO_ALTERACAO, DATA_ALTERACAO, ID_CLASSIFICACAO_FISCAL, CREDITA_IPI, debita_ipi",
                "TALVO_FIS.PARAMETRO_IMP_ENT_IPI", "ID_PARAMETRO_IMP_ENT_IPI", nullptr, kNiveis, 3);
  return kTexto;
}

const std::string& textoPisCofins() {
  static const Nivel kNiveis[] = {
      {CLA_ARG ENQ_NVL "   AND NVL(P.ID_ENTIDADE, 0) = :id_entidade", "0"},
      {CLA_ARG ENQ_NVL "   AND NVL(P.ID_ENTIDADE, 0) = 0", "0"},
      {CLA_ARG "   AND NVL(P.ENQUADRAMENTO_ESTABELECIMENTO, 0) = 0 AND P.ID_ENTIDADE = :id_entidade", "0"},
      {CLA_ARG, kFornecedorPrimeiro},
      {CLA_ANY, kFornecedorPrimeiro},
  };
  static const std::string kTexto = montaConsulta(
                "ID_PARAMETRO_IMP_ENT_PISCOFINS, SEQUENCIAL_CATEGORIA_ENTRADA,"
                " ENQUADRAMENTO_ESTABELECIMENTO, ID_ENTIDADE, DATA_INICIAL, DATA_FINAL,"
                " CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS,"
                " ALIQUOTA_COFINS, CREDITO_PRESUMIDO, USUARIO_CRIACAO, DATA_CRIACAO,"
                " USUARIO_ALTERACAO, DATA_ALTERACAO, ID_CLASSIFICACAO_FISCAL, CREDITA_PIS,"
                " CREDITA_COFINS",
                "TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS", "ID_PARAMETRO_IMP_ENT_PISCOFINS", nullptr,
                kNiveis, 5);
  return kTexto;
}

}  // namespace

TRetornaRegra BuscaRegraImpostoICMS(int Categoria, std::string_view UFOrigem,
                                    std::string_view UFDestino, int Natureza, int Enquadramento,
                                    int IdClassificacaoFiscal, platform::TDateTime DataEntrada) {
  auto q = core::NovaQuery();
  q->SQL.SetText(textoICMS());
  q->ParamByName("sequencial_categoria_entrada").SetAsInteger(Categoria);
  q->ParamByName("uf_origem").SetAsString(UFOrigem);
  q->ParamByName("uf_destino").SetAsString(UFDestino);
  q->ParamByName("natureza_estabelecimento").SetAsInteger(Natureza);
  q->ParamByName("enquadramento_estabelecimento").SetAsInteger(Enquadramento);
  q->ParamByName("id_classificacao_fiscal").SetAsInteger(IdClassificacaoFiscal);
  q->ParamByName("Data_entrada").SetAsDate(DataEntrada);
  return resultado(*q);
}

TRetornaRegra BuscaRegraImpostoIPI(int Categoria, int IdClassificacaoFiscal, int IdEntidade,
                                   platform::TDateTime DataEntrada) {
  auto q = core::NovaQuery();
  q->SQL.SetText(textoIPI());
  q->ParamByName("sequencial_categoria_entrada").SetAsInteger(Categoria);
  q->ParamByName("id_classificacao_fiscal").SetAsInteger(IdClassificacaoFiscal);
  q->ParamByName("id_entidade").SetAsInteger(IdEntidade);
  q->ParamByName("Data_entrada").SetAsDate(DataEntrada);
  return resultado(*q);
}

TRetornaRegra BuscaRegraImpostoPisCofins(int Categoria, int IdClassificacaoFiscal,
                                         int Enquadramento, int IdEntidade,
                                         platform::TDateTime DataEntrada) {
  auto q = core::NovaQuery();
  q->SQL.SetText(textoPisCofins());
  q->ParamByName("sequencial_categoria_entrada").SetAsInteger(Categoria);
  q->ParamByName("id_classificacao_fiscal").SetAsInteger(IdClassificacaoFiscal);
  q->ParamByName("enquadramento_estabelecimento").SetAsInteger(Enquadramento);
  q->ParamByName("id_entidade").SetAsInteger(IdEntidade);
  q->ParamByName("Data_entrada").SetAsDate(DataEntrada);
  return resultado(*q);
}

std::string TextoBuscaRegra(TipoRegra Tipo) {
  switch (Tipo) {
    case TipoRegra::ICMS: return textoICMS();
    case TipoRegra::IPI: return textoIPI();
    case TipoRegra::PisCofins: return textoPisCofins();
  }
  return {};
}

bool RegraEncontrada(const TRetornaRegra& Regra) {
  return !Regra.empty() && !Regra[0].IsClear() && Regra[0].AsFloat() > 0;
}

#undef NAT_ARG
#undef NAT_ANY
#undef ENQ_ARG
#undef ENQ_ANY
#undef CLA_ARG
#undef CLA_ANY
#undef ENQ_NVL

}  // namespace entry_invoice
