// Webhooks_API_Reclassificacao.cpp - TReclassificacao and the dataset-to-JSON
// writer of its document.
//
// The document posted, pairs in this order:
//
//   "documento"      "Reclassificacao"
//   "operacao"       "insert", "delete" or "update" (TConexao::RetornaOperacao)
//   "id_integracao"  the source key as a bare number
//   "dados"          the first header row {codigo_empresa, data, documento}
//                    followed by "itens": every item row, in column order
//
// Values by field type (keys are the field names in lower case):
//
//   text, memo            string            null ""
//   integers, float       number            null 0
//   BCD                   number            null null
//   currency              "0.00##" text     null null
//   date                  "YYYY-MM-DD"      null null
//   date and time         "yyyy-mm-dd hh:nn:ss"
//   time                  "hh:nn:ss"
//   boolean               true / false      null false
//   blob                  array of bytes    null []
//
// The two queries are one statement each, a branch per kind: production
// orders that reclassify ("OP"), the entry invoice ("NF"), the orders of a
// shipping manifest ("FAT") and boning into compositions ("EP").
#include "integrations/rest/Webhooks_API_Reclassificacao.h"

#include "core/RotinasBanco.h"
#include "integrations/rest/Webhooks_API_Conn.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

namespace integrations {

namespace {

using platform::db::TDataSet;
using platform::db::TField;
using platform::db::TFieldType;
using platform::db::TQuery;
using Json = nlohmann::ordered_json;

constexpr const char* kApi = "BrivantaWebhooks";
constexpr const char* kRecurso = "Reclassificacao";

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

/// A whole number as an integer (no exponent, no ".0"); any other as a double.
Json numero(double v) {
  if (std::isfinite(v) && std::fabs(v) < 9.0e15 && v == std::trunc(v))
    return static_cast<std::int64_t>(v);
  return v;
}

Json valorCampo(const TField& f) {
  const bool nulo = f.IsNull();
  switch (f.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftMemo: return nulo ? std::string() : f.AsString();
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return nulo ? Json(0) : Json(f.AsLargeInt());
    case TFieldType::ftFloat: return nulo ? Json(0) : numero(f.AsFloat());
    case TFieldType::ftBCD: return nulo ? Json(nullptr) : numero(f.AsFloat());
    case TFieldType::ftCurrency:
      return nulo ? Json(nullptr) : Json(platform::FormatFloat("0.00##", f.AsFloat()));
    case TFieldType::ftDate:
      return nulo ? Json(nullptr) : Json(platform::FormatDateTime("yyyy-mm-dd", f.AsDateTime()));
    case TFieldType::ftDateTime:
      return nulo ? Json(nullptr)
                  : Json(platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", f.AsDateTime()));
    case TFieldType::ftTime:
      return nulo ? Json(nullptr) : Json(platform::FormatDateTime("hh:nn:ss", f.AsDateTime()));
    case TFieldType::ftBoolean: return !nulo && f.AsBoolean();
    case TFieldType::ftBlob: {
      Json bytes = Json::array();
      if (!nulo)
        for (unsigned char c : f.AsString()) bytes.push_back(static_cast<int>(c));
      return bytes;
    }
    case TFieldType::ftUnknown: break;
  }
  throw platform::Exception("Cannot find type for field \"" + platform::AnsiLowerCase(f.FieldName()) +
                            "\"");
}

Json linha(const TDataSet& ds) {
  Json o = Json::object();
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const TField& f = ds.Fields(i);
    o[platform::AnsiLowerCase(f.FieldName())] = valorCampo(f);
  }
  return o;
}

Json linhas(TDataSet& ds) {
  Json a = Json::array();
  for (ds.First(); !ds.Eof(); ds.Next()) a.push_back(linha(ds));
  return a;
}

// Each query is one statement of four branches, one per kind, of which only
// the branch whose literal equals :tipo returns rows.

// OP: the production orders of a reclassification table T whose product's
// material has an EFD item type, each with the table's items and the entry
// lots of the table and the item's product.
constexpr const char* kJuncaoOP =
    " TALVO_PCP.ORDEM_PRODUCAO O, TALVO_VEN.PRODUTO PO, TALVO_MAT.MATERIAL M,"
    " TALVO_FIS.TIPO_ITEM_EFD TE, TALVO_PCP.ITEM_TABELA_PCP IT, TALVO_VEN.PRODUTO PI,"
    " TALVO_PCP.LOTE_ENTRADA L"
    " WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP"
    "   AND PO.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO"
    "   AND M.CODIGO_MATERIAL = PO.CODIGO_MATERIAL"
    "   AND TE.ID_TIPO_ITEM_EFD = M.ID_TIPO_ITEM_EFD"
    "   AND IT.ID_TABELA_PCP = T.ID_TABELA_PCP"
    "   AND PI.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO"
    "   AND L.ID_TABELA_PCP = T.ID_TABELA_PCP"
    "   AND L.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO";

// NF: the invoice's parent material of a reception item IR: the highest
// material of the compositions' parents in which the received product is the
// child or the parent, counting only parents that are items of invoice N.
constexpr const char* kOrigemNF =
    "(SELECT MAX(PP.CODIGO_MATERIAL)"
    "   FROM TALVO_VEN.COMPOSICAO C, TALVO_VEN.PRODUTO PP"
    "  WHERE (C.CODIGO_PRODUTO_COMPOSICAO = IR.CODIGO_PRODUTO OR C.CODIGO_PRODUTO = IR.CODIGO_PRODUTO)"
    "    AND PP.CODIGO_PRODUTO = C.CODIGO_PRODUTO"
    "    AND EXISTS (SELECT 1 FROM TALVO_MAT.ITEM_ENTRADA IE"
    "                 WHERE IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"
    "                   AND IE.CODIGO_MATERIAL = PP.CODIGO_MATERIAL))";

// NF: the reception items of invoice N: same number and series, the supplier's party.
constexpr const char* kRecepcaoNF =
    " TALVO_VEN.RECEPCAO_PRODUTO R, TALVO_VEN.ITEM_RECEPCAO_PRODUTO IR, TALVO_MAT.FORNECEDOR F"
    " WHERE F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR"
    "   AND R.ID_ENTIDADE = F.ID_ENTIDADE"
    "   AND R.NUMERO_NOTA_ENTRADA = N.NOTA_ENTRADA"
    "   AND R.SERIE = N.SERIE"
    "   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO";

// FAT: the items of order P whose stock entry names a product with a material
// of an EFD item type, each with its shipped lots and the lot's product.
constexpr const char* kJuncaoFAT =
    " TALVO_VEN.ITEM_PEDIDO IP, TALVO_VEN.CONTA_CORRENTE_PRODUTO CC, TALVO_VEN.PRODUTO PE,"
    " TALVO_MAT.MATERIAL M, TALVO_FIS.TIPO_ITEM_EFD TE, TALVO_VEN.ITEM_PEDIDO_LOTE L,"
    " TALVO_VEN.PRODUTO PL"
    " WHERE IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
    "   AND CC.SEQUENCIAL_CONTA_CORRENTE = IP.SEQ_CONTA_CORRENTE_ENTRADA"
    "   AND PE.SEQUENCIAL_PRODUTO = CC.SEQUENCIAL_PRODUTO"
    "   AND M.CODIGO_MATERIAL = PE.CODIGO_MATERIAL"
    "   AND TE.ID_TIPO_ITEM_EFD = M.ID_TIPO_ITEM_EFD"
    "   AND L.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"
    "   AND PL.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO";

// EP: the production orders O of table T with a boning weighing, whose
// product PO is the parent of a composition C (child PC).
constexpr const char* kJuncaoEP =
    " TALVO_PCP.ORDEM_PRODUCAO O, TALVO_VEN.PRODUTO PO, TALVO_PEC.PESAGEM_DESOSSA PD,"
    " TALVO_VEN.COMPOSICAO C, TALVO_VEN.PRODUTO PC"
    " WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP"
    "   AND PO.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO"
    "   AND PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO"
    "   AND C.CODIGO_PRODUTO = PO.CODIGO_PRODUTO"
    "   AND PC.CODIGO_PRODUTO = C.CODIGO_PRODUTO_COMPOSICAO";

void abreCabecalho(TQuery& q) {
  q.SQL.Add("SELECT T.CODIGO_EMPRESA codigo_empresa, T.DATA_CRIACAO data, 'OP' || T.ID_TABELA_PCP documento");
  q.SQL.Add("  FROM TALVO_PCP.TABELA_PCP T");
  q.SQL.Add(" WHERE 'OP' = :tipo AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'");
  q.SQL.Add(std::string("   AND EXISTS (SELECT 1 FROM") + kJuncaoOP + ")");
  q.SQL.Add("UNION ALL");
  q.SQL.Add("SELECT N.CODIGO_EMPRESA, N.DATA_ENTRADA, 'NE' || N.SEQUENCIAL_NOTA_ENTRADA");
  q.SQL.Add("  FROM TALVO_MAT.NOTA_ENTRADA N");
  q.SQL.Add(" WHERE 'NF' = :tipo AND N.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao");
  q.SQL.Add(std::string("   AND EXISTS (SELECT 1 FROM") + kRecepcaoNF + " AND " + kOrigemNF +
            " IS NOT NULL)");
  q.SQL.Add("UNION ALL");
  q.SQL.Add("SELECT P.CODIGO_EMPRESA, P.DATA_EMISSAO, 'ROM' || P.SEQUENCIAL_ROMANEIO");
  q.SQL.Add("  FROM TALVO_VEN.PEDIDO P");
  q.SQL.Add(" WHERE 'FAT' = :tipo AND P.SEQUENCIAL_ROMANEIO = :id_reclassificacao");
  q.SQL.Add(std::string("   AND EXISTS (SELECT 1 FROM") + kJuncaoFAT + ")");
  q.SQL.Add("UNION ALL");
  q.SQL.Add("SELECT T.CODIGO_EMPRESA, T.DATA_CRIACAO, 'EP' || T.ID_TABELA_PCP");
  q.SQL.Add("  FROM TALVO_PCP.TABELA_PCP T");
  q.SQL.Add(" WHERE 'EP' = :tipo AND T.ID_TABELA_PCP = :id_reclassificacao");
  q.SQL.Add(std::string("   AND EXISTS (SELECT 1 FROM") + kJuncaoEP + ")");
  q.SQL.Add(" ORDER BY 2, 3");
}

// Both warehouse columns carry the group's one warehouse, both addresses one
// blank; a row whose origin equals its destination is left out.
void abreItens(TQuery& q) {
  q.SQL.Add("SELECT TO_CHAR(PO.CODIGO_PRODUTO) codigo_produto_origem,");
  q.SQL.Add("       L.CODIGO_ALMOXARIFADO codigo_almoxarifado_origem, ' ' id_endereco_origem,");
  q.SQL.Add("       TO_CHAR(PI.CODIGO_PRODUTO) codigo_produto_destino,");
  q.SQL.Add("       L.CODIGO_ALMOXARIFADO codigo_almoxarifado_destino, ' ' id_endereco_destino,");
  q.SQL.Add("       COUNT(*) quantidade, SUM(L.PESO) peso");
  q.SQL.Add(std::string("  FROM TALVO_PCP.TABELA_PCP T,") + kJuncaoOP);
  q.SQL.Add("   AND 'OP' = :tipo AND T.ID_TABELA_PCP = :id_reclassificacao AND T.OPERACAO = 'C'");
  q.SQL.Add("   AND PO.CODIGO_PRODUTO <> PI.CODIGO_PRODUTO");
  q.SQL.Add(" GROUP BY PO.CODIGO_PRODUTO, PI.CODIGO_PRODUTO, L.CODIGO_ALMOXARIFADO");
  q.SQL.Add("UNION ALL");
  q.SQL.Add("SELECT TO_CHAR(X.ORIGEM), X.CODIGO_ALMOXARIFADO, ' ', TO_CHAR(X.DESTINO),");
  q.SQL.Add("       X.CODIGO_ALMOXARIFADO, ' ', SUM(X.QUANTIDADE), SUM(X.PESO)");
  q.SQL.Add(std::string("  FROM (SELECT ") + kOrigemNF + " ORIGEM,");
  q.SQL.Add("               P.CODIGO_MATERIAL DESTINO, IR.CODIGO_ALMOXARIFADO,");
  q.SQL.Add("               CASE WHEN P.ROMANEIO_COMPOSICAO = 1 THEN");
  q.SQL.Add("                      (SELECT SUM(C2.QUANTIDADE) FROM TALVO_VEN.COMPOSICAO C2");
  q.SQL.Add("                        WHERE C2.CODIGO_PRODUTO = IR.CODIGO_PRODUTO)");
  q.SQL.Add("                    WHEN NVL(P.APURACAO_QUANTIDADE_EXPEDIDA, 0) = 0 THEN 1");
  q.SQL.Add("                    ELSE NVL(NULLIF(IR.QUANTIDADE, 0), 1) END QUANTIDADE,");
  q.SQL.Add("               IR.PESO");
  q.SQL.Add(std::string("          FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_VEN.PRODUTO P,") + kRecepcaoNF);
  q.SQL.Add("           AND P.CODIGO_PRODUTO = IR.CODIGO_PRODUTO");
  q.SQL.Add("           AND 'NF' = :tipo");
  q.SQL.Add("           AND N.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao) X");
  q.SQL.Add(" WHERE X.ORIGEM IS NOT NULL AND X.ORIGEM <> X.DESTINO");
  q.SQL.Add(" GROUP BY X.ORIGEM, X.DESTINO, X.CODIGO_ALMOXARIFADO");
  q.SQL.Add("UNION ALL");
  q.SQL.Add("SELECT TO_CHAR(PL.CODIGO_PRODUTO), L.CODIGO_ALMOXARIFADO, ' ', TO_CHAR(PE.CODIGO_PRODUTO),");
  q.SQL.Add("       L.CODIGO_ALMOXARIFADO, ' ', COUNT(*), SUM(L.PESO)");
  q.SQL.Add(std::string("  FROM TALVO_VEN.PEDIDO P,") + kJuncaoFAT);
  q.SQL.Add("   AND 'FAT' = :tipo AND P.SEQUENCIAL_ROMANEIO = :id_reclassificacao");
  q.SQL.Add("   AND PL.CODIGO_PRODUTO <> PE.CODIGO_PRODUTO");
  q.SQL.Add(" GROUP BY PL.CODIGO_PRODUTO, PE.CODIGO_PRODUTO, L.CODIGO_ALMOXARIFADO");
  q.SQL.Add("UNION ALL");
  q.SQL.Add("SELECT TO_CHAR(PC.CODIGO_MATERIAL), PO.CODIGO_ALMOXARIFADO, ' ', TO_CHAR(PO.CODIGO_PRODUTO),");
  q.SQL.Add("       PO.CODIGO_ALMOXARIFADO, ' ', COUNT(*), SUM(PD.PESO)");
  q.SQL.Add(std::string("  FROM TALVO_PCP.TABELA_PCP T, TALVO_VEN.CONTA_CORRENTE_PRODUTO CC,"
                        " TALVO_MAT.TIPO_MOVIMENTACAO TM,") + kJuncaoEP);
  q.SQL.Add("   AND 'EP' = :tipo AND T.ID_TABELA_PCP = :id_reclassificacao");
  q.SQL.Add("   AND CC.DOCUMENTO = T.ID_TABELA_PCP AND CC.OPERACAO = 'S'");
  q.SQL.Add("   AND CC.QUANTIDADE > 0 AND CC.QUANTIDADE2 > 0");
  q.SQL.Add("   AND CC.SEQUENCIAL_PRODUTO = PC.SEQUENCIAL_PRODUTO");
  q.SQL.Add("   AND TM.ID_TIPO_MOVIMENTACAO = CC.ID_TIPO_MOVIMENTACAO AND TM.CLASSIFICACAO = 'R'");
  q.SQL.Add("   AND TO_CHAR(PC.CODIGO_MATERIAL) <> TO_CHAR(PO.CODIGO_PRODUTO)");
  q.SQL.Add(" GROUP BY PC.CODIGO_MATERIAL, C.CODIGO_ALMOXARIFADO, PO.CODIGO_PRODUTO, PO.CODIGO_ALMOXARIFADO");
  q.SQL.Add(" ORDER BY 1, 4");
}

}  // namespace

std::string QueryParaJsonObjeto(TDataSet& dataSet) {
  if (dataSet.IsEmpty()) return {};
  return dump(linha(dataSet));
}

std::string QueryParaJsonArray(TDataSet& dataSet) {
  if (dataSet.IsEmpty()) return {};
  return dump(linhas(dataSet));
}

struct TReclassificacao::Impl {
  TQuery Cabecalho;  ///< TReclassificacao
  TQuery Itens;      ///< TItemReclassificacao
  Impl() {
    Cabecalho.Name = "TReclassificacao";
    Cabecalho.DatabaseName = "Data_Base";
    abreCabecalho(Cabecalho);
    Itens.Name = "TItemReclassificacao";
    Itens.DatabaseName = "Data_Base";
    abreItens(Itens);
  }
};

TReclassificacao::TReclassificacao() : d(std::make_unique<Impl>()) {}
TReclassificacao::~TReclassificacao() = default;

std::string TReclassificacao::Post_Reclassificacao(std::string_view AId_Reclassificacao,
                                                   std::string_view AOperacao,
                                                   std::string_view ATipoReclassificacao,
                                                   std::string_view AJsonRetorno) {
  TConexao conexao;
  if (!conexao.RecursoHabilitado(kApi, kRecurso)) return "OK";
  try {
    const std::string tipo(ATipoReclassificacao);
    double id = 0;
    if (!platform::TryStrToFloat(platform::Trim(AId_Reclassificacao), id)) id = 0;
    for (TQuery* q : {&d->Cabecalho, &d->Itens}) {
      q->Close();
      q->ParamByName("id_reclassificacao").SetAsFloat(id);
      q->ParamByName("tipo").SetAsString(tipo);
    }
    d->Cabecalho.Open();
    if (d->Cabecalho.IsEmpty()) return "OK";
    d->Itens.Open();
    if (d->Itens.IsEmpty())
      throw platform::Exception("Não foi encontrado o item para a Reclassificacao informada: " +
                                std::string(AId_Reclassificacao));
    const std::string servico = conexao.RetornaNomeServico(kApi, kRecurso);

    Json documento;
    documento["documento"] = "Reclassificacao";
    documento["operacao"] = TConexao::RetornaOperacao(AOperacao);
    documento["id_integracao"] = numero(id);
    d->Cabecalho.First();
    Json dados = linha(d->Cabecalho);
    dados["itens"] = linhas(d->Itens);
    documento["dados"] = std::move(dados);

    int status = 0;
    return conexao.RequestJson(kApi, "I", servico, AId_Reclassificacao, dump(documento), status,
                               AOperacao, AJsonRetorno);
  } catch (const platform::Exception& e) {
    return e.Message();
  }
}

void EnviaReclassificacaoWebHooks(bool Exclusao, double SequencialNota,
                                  std::string_view Tipo_Operacao, std::string& EnviaWebHooks,
                                  const std::function<bool(double)>& ItensCompostosNota) {
  if (Exclusao) return;
  if (!core::RecursoIntegracaoHabilitado(kApi, kRecurso)) return;
  if (Tipo_Operacao != "I" && Tipo_Operacao != "D") return;
  if (EnviaWebHooks != "S") return;
  if (!ItensCompostosNota || !ItensCompostosNota(SequencialNota)) return;
  try {
    TReclassificacao reclassificacao;
    const std::string resultado = reclassificacao.Post_Reclassificacao(
        platform::FloatToStr(SequencialNota), Tipo_Operacao, "NF", "N");
    if (resultado != "OK") throw platform::Exception(resultado);
  } catch (const platform::Exception& e) {
    throw platform::Exception("Erro ao comunicar com o WebHooks " + e.Message());
  }
  EnviaWebHooks = "N";
}

}  // namespace integrations
