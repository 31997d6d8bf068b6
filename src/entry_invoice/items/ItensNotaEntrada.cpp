// ItensNotaEntrada.cpp - the item dataset of the entry-invoice record editor.
//
// Q_Item_Entrada reads every column of TALVO_MAT.ITEM_ENTRADA for one invoice
// with the names, descriptions and figures the screens show beside them;
// Upd_Item_Entrada writes the item columns back (the shown columns never).
// The write form of each column is one row of kColunas below, from which the
// insert and modify statements are made once.
//
// Rules of the statements:
//   1. Insert writes the 169 columns of kColunas; modify the same less the
//      three keys, plus OPERACAO_ST_DIEF (so a new item has none until its
//      second save); both tag "/*PRG #1754*/".
//   2. kZero and kNvl columns store 0 for an empty value.
//   3. ALIQUOTA_ICMS_NFE and ALIQUOTA_IPI_NFE store what ICMS and IPI store.
//   4. SITUACAO_TRIBUTARIA_ICMS: on insert CODIGO_SITUACAO_TRIBUTARIA, on
//      modify its own value.
//   5. The override flags are written from the dataset's "...1" columns,
//      which read them with null as 0.
//
// An item whose material or warehouse does not exist would be stored but
// never listed (the query joins both), while the invoice's sums count it:
// VerificaMaterialAlmoxarifado refuses it before anything is written.
#include "entry_invoice/items/ItensNotaEntrada.h"

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/vcl/Dialogs.h"

#include <memory>
#include <string>

namespace entry_invoice {

using platform::Variant;
using platform::db::TDataSet;
using platform::db::TField;
using platform::db::TQuery;
using platform::vcl::MessageDlg;
using platform::vcl::TMsgDlgType;

namespace {

// Reads, initialises, checks and saves the item rows of one entry invoice. The constructor gives
// the query and its update object their statements and hooks three events: opening sets display
// formats, insertion fills a new row from the header dataset and the entry category, and posting
// checks material and warehouse. Abre chooses the invoice and reads it. Verifica_RateioItem
// compares the current row with its stored cost allocation when a caller asks. The header dataset
// must be on the right invoice before a row is inserted, since the new row takes its keys from
// there.
enum class Escrita {
  kValor,          ///< :COL
  kZero,           ///< DECODE(:COL, NULL, 0, :COL)
  kNvl,            ///< NVL(:COL, 0)
  kNvlAlias,       ///< NVL(:COL1, 0)
  kAlias,          ///< :COL1
  kCopiaICMS,      ///< ICMS's value
  kCopiaIPI,       ///< IPI's value
  kSituacaoICMS,   ///< insert :CODIGO_SITUACAO_TRIBUTARIA, modify :COL
  kChave,          ///< inserted, never modified
};

// One table column and the way its value is written. The name serves both as the column in the
// statement and as the stem of the bind name, except for the forms that borrow another column's
// value.
struct Coluna {
  const char* nome;
  Escrita escrita;
};

// Short names for the enumerators, so that the rows of the table below stay readable. A new
// enumerator needs an alias here and a case in valor.
constexpr Escrita kValor = Escrita::kValor, kZero = Escrita::kZero, kNvl = Escrita::kNvl,
                  kNvlAlias = Escrita::kNvlAlias, kAlias = Escrita::kAlias,
                  kCopiaICMS = Escrita::kCopiaICMS, kCopiaIPI = Escrita::kCopiaIPI,
                  kSituacaoICMS = Escrita::kSituacaoICMS, kChave = Escrita::kChave;

// Every column the insert writes, in table order.
constexpr Coluna kColunas[] = {
    {"SEQUENCIAL_ITEM_ENTRADA", kChave},
    {"SEQUENCIAL_NOTA_ENTRADA", kChave},
    {"SEQUENCIAL_MATERIAL", kChave},
    {"SEQUENCIAL_NOTA_SAIDA", kValor},
    {"ID_PARAMETRO_IMP_ENT_ICMS", kValor},
    {"ID_PARAMETRO_IMP_ENT_IPI", kValor},
    {"ID_PARAMETRO_IMP_ENT_PISCOFINS", kValor},
    {"CODIGO_MATERIAL", kValor},
    {"CODIGO_ALMOXARIFADO", kValor},
    {"DETALHES", kValor},
    {"UTILIZACAO", kValor},
    {"APLICACAO_DIRETA", kValor},
    {"CODIGO_UNIDADE_MEDIDA", kValor},
    {"UNIDADE_ENTRADA", kValor},
    {"QUANTIDADE_CONVERSAO", kZero},
    {"QUANTIDADE_UND", kZero},
    {"QUANTIDADE", kZero},
    {"QUANTIDADE_CONFERIDA", kZero},
    {"QUANTIDADE_CAIXA", kValor},
    {"QUANTIDADE_AUXILIAR", kValor},
    {"NCM", kValor},
    {"CODIGO_NATUREZA_OPERACAO", kValor},
    {"VALOR_UNITARIO_ITEM", kValor},
    {"PERCENTUAL_DESCONTO_ITEM", kValor},
    {"VALOR_DESCONTO_ITEM", kValor},
    {"VALOR_MERCADORIA", kZero},
    {"VALOR_IPI", kZero},
    {"VALOR_TOTAL", kZero},
    {"VALOR_FRETE", kValor},
    {"DESPESAS_ACESSORIAS", kValor},
    {"NAO_CONSIDERA_DESCONTO", kValor},
    {"PERCENTUAL_DESCONTO", kZero},
    {"PERCENTUAL_ACRESCIMO", kZero},
    {"VALOR_DESCONTO", kZero},
    {"VALOR_ACRESCIMO", kZero},
    {"VALOR_UNITARIO", kZero},
    {"CREDITA_ICMS", kZero},
    {"CREDITA_IPI", kZero},
    {"CREDITA_PIS", kValor},
    {"CREDITA_COFINS", kValor},
    {"CREDITA_ICMS_ST", kValor},
    {"CREDITA_DIFERENCIAL_ALIQUOTA", kValor},
    {"CODIGO_SITUACAO_TRIBUTARIA", kValor},
    {"SITUACAO_TRIBUTARIA_ICMS", kSituacaoICMS},
    {"ICMS", kZero},
    {"ALIQUOTA_ICMS_NFE", kCopiaICMS},
    {"REDUCAO_ICMS", kZero},
    {"BASE_CALCULO_ICMS", kValor},
    {"VALOR_ICMS_NFE", kValor},
    {"VALOR_ICMS_DESTACADO_NFE", kValor},
    {"LIBERADO_VALOR_ICMS_NFE", kAlias},
    {"TRIBUTACAO_ALTERADA_MANUAL", kValor},
    {"ICMS_DIFERIDO", kValor},
    {"ALIQUOTA_DESONERACAO", kNvl},
    {"VALOR_DESONERACAO", kNvl},
    {"LIBERA_VALOR_DESONERACAO", kNvlAlias},
    {"DESTACA_IPI_BASE_CALCULO_ICMS", kValor},
    {"IMPRIME_OBS_LIVROS", kValor},
    {"IMPRIME_OBS_CST_ICMS_NOTA", kValor},
    {"IMPRIME_OBS_ALIQUOTA_ICMS", kValor},
    {"IMPRIME_OBS_ALIQUOTA_REDUCAO", kValor},
    {"IMPRIME_OBS_BASE_CALCULO_ICMS", kValor},
    {"IMPRIME_OBS_VALOR_ICMS", kValor},
    {"BASE_CALCULO_ICMS_ST", kValor},
    {"ALIQUOTA_ICMS_ST", kValor},
    {"ALIQUOTA_REDUCAO_ICMS_ST", kValor},
    {"VALOR_ICMS_ST", kValor},
    {"FORMATO_ICMS_ST_RETIDO", kValor},
    {"BASE_CALCULO_ICMS_ST_RETIDO", kValor},
    {"ALIQUOTA_ICMS_ST_RETIDO", kValor},
    {"ALIQUOTA_RED_ICMS_ST_RETIDO", kValor},
    {"VALOR_ICMS_ST_RETIDO", kValor},
    {"DIFERENCIAL_ALIQUOTA", kValor},
    {"ALIQUOTA_ICMS_INTERNO", kValor},
    {"ALIQUOTA_ESTADO_ORIGEM", kValor},
    {"BASE_DIFERENCIAL_ALIQUOTA", kValor},
    {"LIBERA_BASE_DIF_ALIQUOTA", kValor},
    {"VALOR_DIFERENCIAL_ALIQUOTA", kValor},
    {"FORMA_CALCULO_DIFAL", kValor},
    {"DIFAL_BASE_ICMS_DESTINO", kValor},
    {"DIFAL_ALIQUOTA_ICMS_DESTINO", kValor},
    {"DIFAL_ALIQUOTA_REDUCAO_DESTINO", kValor},
    {"DIFAL_PERCENTUAL_PARTILHA", kValor},
    {"DIFAL_ALIQUOTA_INTERESTADUAL", kValor},
    {"DIFAL_VALOR_ICMS_INICIO", kValor},
    {"DIFAL_VALOR_ICMS_DESTINO", kValor},
    {"DIFAL_PERCENTUAL_POBREZA", kValor},
    {"DIFAL_VALOR_COMBATE_POBREZA", kValor},
    {"SITUACAO_TRIBUTARIA_IPI", kValor},
    {"IPI", kZero},
    {"ALIQUOTA_IPI_NFE", kCopiaIPI},
    {"BASE_CALCULO_IPI", kValor},
    {"VALOR_IPI_NFE", kValor},
    {"LIBERADO_VALOR_IPI_NFE", kAlias},
    {"SITUACAO_TRIBUTARIA_PIS", kValor},
    {"SITUACAO_TRIBUTARIA_COFINS", kValor},
    {"CODIGO_BASE_CREDITO", kValor},
    {"CODIGO_TIPO_CREDITO", kValor},
    {"ALIQUOTA_PERCENTUAL_PIS", kValor},
    {"ALIQUOTA_PERCENTUAL_COFINS", kValor},
    {"BASE_CALCULO_PIS", kValor},
    {"BASE_CALCULO_COFINS", kValor},
    {"VALOR_PIS_NFE", kValor},
    {"VALOR_COFINS_NFE", kValor},
    {"CREDITO_PRESUMIDO_PIS_COFINS", kValor},
    {"ALIQUOTA_PIS", kValor},
    {"ALIQUOTA_COFINS", kValor},
    {"LIBERADO_VALOR_PIS_NFE", kAlias},
    {"LIBERADO_VALOR_COFINS_NFE", kAlias},
    {"ALIQUOTA_ISS", kValor},
    {"BASE_CALCULO_ISS", kValor},
    {"VALOR_ISS", kValor},
    {"LIBERADO_VALOR_ISS", kAlias},
    {"IVA_INCISO", kValor},
    {"IVA_CAIXA", kValor},
    {"PREV_POSSUI_CONTRIBUICAO", kValor},
    {"CODIGO_TIPO_IMPOSTO", kValor},
    {"CODIGO_TIPO_SERVICO", kValor},
    {"PREV_BASE_CALCULO", kValor},
    {"PREV_ALIQUOTA", kValor},
    {"PREV_RETENCAO_SUBCONTRATADO", kValor},
    {"PREV_BASE_15_ANOS", kValor},
    {"PREV_BASE_20_ANOS", kValor},
    {"PREV_BASE_25_ANOS", kValor},
    {"PREV_ALIQUOTA_15_ANOS", kValor},
    {"PREV_ALIQUOTA_20_ANOS", kValor},
    {"PREV_ALIQUOTA_25_ANOS", kValor},
    {"PREV_RETENCAO_PRINCIPAL", kValor},
    {"PREV_RETENCAO_ADICIONAL", kValor},
    {"LIBERA_RETENCAO_PRINCIPAL", kValor},
    {"LIBERA_RETENCAO_ADICIONAL", kValor},
    {"NUMERO_DI", kValor},
    {"DATA_REGISTRO_DI", kValor},
    {"TIPO_DI", kValor},
    {"ID_ENTIDADE_EXPORTADOR", kValor},
    {"NUMERO_ACDRAW", kValor},
    {"LOCAL_DESEMBARACO", kValor},
    {"UF_DESEMBARACO", kValor},
    {"DATA_DESEMBARACO", kValor},
    {"BASE_CALCULO_IMPORTACAO", kValor},
    {"DESPESAS_ADUANEIRAS", kValor},
    {"VALOR_IMPOSTO_IMPORTACAO", kValor},
    {"IOF", kValor},
    {"TPVIA_TRANSPORTE_INTERMEDIARIO", kValor},
    {"IMPORT_VALOR_ADICIONAL_RENOV", kValor},
    {"IMPORT_TIPO_INTERMEDIADOR", kValor},
    {"IMPORT_ID_ENTIDADE_INTER", kValor},
    {"ID_BEM", kValor},
    {"CODIGO_BEM_INICIAL", kValor},
    {"DESCRICAO_BEM", kValor},
    {"COMPLEMENTO_BEM", kValor},
    {"ID_CATEGORIA_BEM", kValor},
    {"ID_MARCA_BEM", kValor},
    {"ID_MODELO_BEM", kValor},
    {"NUMERO_SERIE_BEM", kValor},
    {"NUMERO_PLACA_REGISTRO", kValor},
    {"VALOR_BASE_DEPRECIACAO_BEM", kValor},
    {"VIDA_UTIL_BEM", kValor},
    {"TAXA_DEPRECIACAO_BEM", kValor},
    {"VALOR_DEPRECIACAO_ACUMULADA", kValor},
    {"CODIGO_OBJETO_CUSTO_BEM", kValor},
    {"ID_LOCAL_BEM", kValor},
    {"RESPONSAVEL_BEM", kValor},
    {"OBSERVACAO_LOCAL_BEM", kValor},
    {"ID_AGREGADO", kValor},
    {"GERAR_CIAP_BEM", kValor},
    {"VALOR_BASE_CIAP_BEM", kValor},
    {"NUMERO_PARCELA_CIAP_BEM", kValor},
    {"VALOR_ORIGINAL_CIAP_BEM", kValor},
};

// Gives the SQL expression that stores one column. For QUANTIDADE with kZero it is
// "DECODE(:QUANTIDADE, NULL, 0, :QUANTIDADE)"; for LIBERA_VALOR_DESONERACAO with kNvlAlias it is
// "NVL(:LIBERA_VALOR_DESONERACAO1, 0)". The insercao flag changes the result of kSituacaoICMS
// alone. The bind names have to exist as dataset fields, because the update object fills them from
// there.
std::string valor(const Coluna& c, bool insercao) {
  const std::string n = c.nome;
  switch (c.escrita) {
    case Escrita::kValor:
    // Keys share the plain form, which matters for the insert only: alteracao skips them before it
    // asks for a value.
    case Escrita::kChave: return ":" + n;
    // Oracle's DECODE treats two nulls as equal, unlike the = operator, so the NULL branch does
    // match an empty value.
    case Escrita::kZero: return "DECODE(:" + n + ", NULL, 0, :" + n + ")";
    case Escrita::kNvl: return "NVL(:" + n + ", 0)";
    case Escrita::kNvlAlias: return "NVL(:" + n + "1, 0)";
    case Escrita::kAlias: return ":" + n + "1";
    // The column's own field is not consulted here: whatever the dataset holds in
    // ALIQUOTA_ICMS_NFE, the statement stores ICMS. To change the stored rate, change ICMS.
    case Escrita::kCopiaICMS: return "DECODE(:ICMS, NULL, 0, :ICMS)";
    case Escrita::kCopiaIPI: return "DECODE(:IPI, NULL, 0, :IPI)";
    case Escrita::kSituacaoICMS: return insercao ? ":CODIGO_SITUACAO_TRIBUTARIA" : ":" + n;
  }
  // Reached only by a value outside the enumeration, as each enumerator returns above. An empty
  // expression would leave the statement malformed, so a new enumerator must get its own case.
  return {};
}

// Builds the column list and the value list in one pass over kColunas, so the nth expression
// belongs to the nth name whatever the order of the table. The separator depends on whether the
// list is still empty, which keeps a comma from appearing before the first entry.
std::string insercao() {
  std::string nomes, valores;
  for (const Coluna& c : kColunas) {
    nomes += std::string(nomes.empty() ? "" : ",\n  ") + c.nome;
    valores += std::string(valores.empty() ? "" : ",\n  ") + valor(c, true);
  }
  return "INSERT /*PRG #1754*/ INTO TALVO_MAT.ITEM_ENTRADA (\n  " + nomes + ")\nVALUES (\n  " +
         valores + ")";
}

// Builds the update from the same table as the insert, leaving out the keys. Each assignment made
// in the loop ends with a comma, so the statement needs one more assignment after it to close the
// list.
std::string alteracao() {
  std::string s = "UPDATE /*PRG #1754*/ TALVO_MAT.ITEM_ENTRADA SET\n";
  for (const Coluna& c : kColunas)
    if (c.escrita != Escrita::kChave) s += std::string("  ") + c.nome + " = " + valor(c, false) + ",\n";
  // This assignment must stay last and without a comma: it ends the list that the loop leaves
  // open, and the WHERE clause follows it directly.
  s += "  OPERACAO_ST_DIEF = :OPERACAO_ST_DIEF\n";
  // By the VCL's update-object convention the OLD_ prefix binds the value the field had when it
  // was read, so the row is found by its stored key even if the field was changed since.
  s += "WHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA";
  return s;
}

// Material and warehouse are inner joins; the other tables carry (+), so an unknown code there
// leaves its description null and keeps the item. Scalar subqueries use MIN, MAX, SUM or a single
// key so as to yield one row. Codes are padded with GREATEST because LPAD cuts longer text: 123
// becomes "000123", while 1234567 stays whole. ALIQUOTAESTADOORIGEM is worked out only when the
// stored origin rate is null: an internal rate of 18 and a differential of 6 give 12.
const char* const kSelecao = R"SQL(SELECT /*PRG #1754*/ 0 SELECIONADO, I.*,
       MATERIAL.CODIGO_MATERIAL "MATERIAL.CODIGO_MATERIAL", A.CODIGO_ALMOXARIFADO "A.CODIGO_ALMOXARIFADO",
       UM.CODIGO_UNIDADE_MEDIDA "UM.CODIGO_UNIDADE_MEDIDA", I.VALOR_TOTAL "I.VALOR_TOTAL",
       NVL(I.LIBERADO_VALOR_ICMS_NFE, 0) LIBERADO_VALOR_ICMS_NFE1,
       NVL(I.LIBERADO_VALOR_IPI_NFE, 0) LIBERADO_VALOR_IPI_NFE1,
       NVL(I.LIBERADO_VALOR_PIS_NFE, 0) LIBERADO_VALOR_PIS_NFE1,
       NVL(I.LIBERADO_VALOR_COFINS_NFE, 0) LIBERADO_VALOR_COFINS_NFE1,
       NVL(I.LIBERADO_VALOR_ISS, 0) LIBERADO_VALOR_ISS1,
       NVL(I.LIBERA_VALOR_DESONERACAO, 0) LIBERA_VALOR_DESONERACAO1,
       NVL((SELECT MIN(P.DESCRICAO_EXPORTACAO)
              FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI,
                   TALVO_VEN.PRODUTO P, TALVO_VEN.CONTAINER_PEDIDO CP
             WHERE B.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
               AND BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV
               AND P.CODIGO_PRODUTO = BI.CODIGO_PRODUTO AND P.CODIGO_MATERIAL = I.CODIGO_MATERIAL
               AND CP.NUMERO_PEDIDO = B.NUMERO_PEDIDO AND CP.CODIGO_PRODUTO = P.CODIGO_PRODUTO),
           NVL((SELECT MIN(P.DESCRICAO_FATURAMENTO)
                  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI,
                       TALVO_VEN.PRODUTO P
                 WHERE B.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
                   AND BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV
                   AND P.CODIGO_PRODUTO = BI.CODIGO_PRODUTO AND P.CODIGO_MATERIAL = I.CODIGO_MATERIAL),
               MATERIAL.NOME)) NOME_MATERIAL,
       MATERIAL.CODIGO_UNIDADE_MEDIDA UNIDADE_ESTOQUE, MATERIAL.UTILIZA_LOTE_VALIDADE,
       A.NOME NOME_ALMOXARIFADO, MATERIAL.ID_CLASSIFICACAO_FISCAL, CF.CODIGO_NCM,
       SUBSTR(LPAD(TO_CHAR(MATERIAL.CODIGO_MATERIAL), GREATEST(6, LENGTH(TO_CHAR(MATERIAL.CODIGO_MATERIAL))), '0')
              || ' - ' || MATERIAL.NOME, 1, 200) MATERIAL,
       SUBSTR(LPAD(TO_CHAR(A.CODIGO_ALMOXARIFADO), GREATEST(4, LENGTH(TO_CHAR(A.CODIGO_ALMOXARIFADO))), '0')
              || ' - ' || A.NOME, 1, 50) ALMOXARIFADO,
       TALVO_MAT.CUSTO_MEDIO(I.CODIGO_MATERIAL, SYSDATE, N.CODIGO_EMPRESA) CUSTO_MEDIO,
       (SELECT MAX(MF.CODIGO_MATERIAL_FORNECEDOR) FROM TALVO_MAT.MATERIAL_FORNECEDOR MF
         WHERE MF.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND MF.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR)
         CODIGO_MATERIAL_FORNECEDOR,
       N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, N.TOTAL_PRODUTOS TOTAL_PRODUTOS_NOTA,
       N.DESCONTOS DESCONTOS_NOTA, N.DESPESAS_ACESSORIAS DESPESAS_ACESSORIAS_NOTA, N.FRETE FRETE_NOTA,
       ST.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA, ST.CODIGO_TIPO_TRIBUTACAO,
       STI.DESCRICAO DESCRICAO_SITUACAO_IPI, NOP.DESCRICAO DESCRICAO_NATUREZA_OPERACAO,
       STO.DESCRICAO DESC_CST_OBS_ICMS, BC.DESCRICAO descricao_Base_credito,
       TC.DESCRICAO descricao_tipo_credito, SPC.DESCRICAO descricao_situacao_pis_cofins,
       UE.DESCRICAO DESC_UNIDADE_ENTRADA,
       BEM.CODIGO_BEM, CAT.DESCRICAO DESC_CATEGORIA, CAT.CALCULAR_DEPRECIACAO,
       MB.CODIGO_MARCA_BEM, MB.DESCRICAO DESC_MARCA_BEM, MD.CODIGO_MODELO_BEM, MD.DESCRICAO DESC_MODELO_BEM,
       OC.DESCRICAO DESC_OBJETO_CUSTO, LB.DESCRICAO DESC_LOCAL,
       AG.CODIGO_BEM CODIGO_AGREGADO, AG.DESCRICAO DESC_AGREGADO,
       CASE WHEN BO.ID_BOLETIM_OCORRENCIA_DEV IS NOT NULL THEN
         'Pedido: ' || BO.NUMERO_PEDIDO || ' - ' || DECODE(BO.OPERACAO, 'I', 'Integral', 'Parcial') END DESC_BOLETIM,
       UFD.DESCRICAO UF_DESEMBARACO_DESCRICAO,
       (SELECT MIN(F.CODIGO_FORNECEDOR) FROM TALVO_MAT.FORNECEDOR F
         WHERE F.ID_ENTIDADE = I.ID_ENTIDADE_EXPORTADOR) CODIGO_FORNECEDOR_EXPORTADOR,
       (SELECT MIN(F.RAZAO_SOCIAL) FROM TALVO_MAT.FORNECEDOR F
         WHERE F.ID_ENTIDADE = I.ID_ENTIDADE_EXPORTADOR) RAZAO_FORNECEDOR_EXPORTADOR,
       I.ID_ENTIDADE_EXPORTADOR ID_FORNECEDOR_EXPORTADOR,
       EI.ID_ENTIDADE ID_ENTIDADE_INTERMEDIADOR, EI.NOME NOME_INTERMEDIADOR,
       CASE WHEN EXISTS (SELECT 1 FROM TALVO_VEN.PRODUTO P, TALVO_VEN.COMPOSICAO C
                          WHERE P.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND C.CODIGO_PRODUTO = P.CODIGO_PRODUTO)
            THEN 1 ELSE 0 END POSSUI_COMPOSICAO,
       TI.DESCRICAO DESCRICAO_TIPO_IMPOSTO, RS.DESCRICAO DESCRICAO_TIPO_SERVICO,
       TI.PERMITIR_ALIQUOTAS_DIVERSAS,
       (SELECT NVL(SUM(PR.VALOR), 0) FROM TALVO_MAT.ITEM_ENTRADA_PROCESSO PR
         WHERE PR.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA AND PR.TIPO = 'P') PREV_VALOR_PROCESSO_PRINCIPAL,
       (SELECT NVL(SUM(PR.VALOR), 0) FROM TALVO_MAT.ITEM_ENTRADA_PROCESSO PR
         WHERE PR.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA AND PR.TIPO = 'A') PREV_VALOR_PROCESSO_ADICIONAL,
       0 PREV_TOTAL_PRINCIPAL, 0 PREV_TOTAL_ADICIONAL, 0 PREV_TOTAL_GERAL,
       NS.NOTA_SAIDA NOTA_REMESSA,
       NVL(VI.VALOR_ICMS_ISENTAS, 0) VALOR_ICMS_ISENTAS, NVL(VI.VALOR_ICMS_OUTRAS, 0) VALOR_ICMS_OUTRAS,
       NVL(VI.VALOR_IPI_ISENTAS, 0) VALOR_IPI_ISENTAS, NVL(VI.VALOR_IPI_OUTRAS, 0) VALOR_IPI_OUTRAS,
       NVL(VP.VALOR_PIS_MI, 0) VALOR_PIS_MI, NVL(VP.VALOR_PIS_NT, 0) VALOR_PIS_NT,
       NVL(VP.VALOR_PIS_EX, 0) VALOR_PIS_EX, NVL(VP.VALOR_COFINS_MI, 0) VALOR_COFINS_MI,
       NVL(VP.VALOR_COFINS_NT, 0) VALOR_COFINS_NT, NVL(VP.VALOR_COFINS_EX, 0) VALOR_COFINS_EX,
       NVL(VP.BASE_PIS_MI, 0) BASE_PIS_MI, NVL(VP.BASE_PIS_NT, 0) BASE_PIS_NT, NVL(VP.BASE_PIS_EX, 0) BASE_PIS_EX,
       NVL(VP.BASE_COFINS_MI, 0) BASE_COFINS_MI, NVL(VP.BASE_COFINS_NT, 0) BASE_COFINS_NT,
       NVL(VP.BASE_COFINS_EX, 0) BASE_COFINS_EX,
       NVL(VP.BASE_CREDITO_PIS, 0) BASE_CREDITO_PIS, NVL(VP.VALOR_CREDITO_PIS, 0) VALOR_CREDITO_PIS,
       NVL(VP.BASE_CREDITO_COFINS, 0) BASE_CREDITO_COFINS, NVL(VP.VALOR_CREDITO_COFINS, 0) VALOR_CREDITO_COFINS,
       (SELECT C.CONTA FROM TALVO_MAT.NOTA_ENTRADA_CUSTO C
         WHERE C.ID_NOTA_ENTRADA_CUSTO = (SELECT MIN(C2.ID_NOTA_ENTRADA_CUSTO) FROM TALVO_MAT.NOTA_ENTRADA_CUSTO C2
                                           WHERE C2.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA))
         CODIGO_CONTA_CONTABIL,
       NVL(SPC.POSSUI_EXCECAO_BASE_PIS_COFINS, 0) POSSUI_EXCECAO_BASE_PIS_COFINS,
       NVL(SPC.DEDUZ_ICMS_BASE_PIS, 0) DEDUZ_ICMS_BASE_PIS, NVL(SPC.DEDUZ_ICMS_BASE_COFINS, 0) DEDUZ_ICMS_BASE_COFINS,
       NVL(SPC.DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS, NVL(SPC.DEDUZ_FECP_BASE_COFINS, 0) DEDUZ_FECP_BASE_COFINS,
       CASE WHEN I.DIFERENCIAL_ALIQUOTA > 0 AND I.ALIQUOTA_ESTADO_ORIGEM IS NULL AND I.ALIQUOTA_ICMS_INTERNO > 0
            THEN I.ALIQUOTA_ICMS_INTERNO - I.DIFERENCIAL_ALIQUOTA END ALIQUOTAESTADOORIGEM
  FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.MATERIAL MATERIAL, TALVO_MAT.ALMOXARIFADO A,
       TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.UNIDADE_MEDIDA UM, TALVO_MAT.UNIDADE_MEDIDA UE,
       TALVO_FIS.CLASSIFICACAO_FISCAL CF, TALVO_FIS.SITUACAO_TRIBUTARIA ST,
       TALVO_FIS.SITUACAO_TRIBUTARIA STO, TALVO_FIS.SITUACAO_TRIBUTARIA_IPI STI,
       TALVO_MAT.NATUREZA_OPERACAO NOP, TALVO_FIS.BASE_CREDITO_PIS_COFINS BC,
       TALVO_FIS.TIPO_CREDITO_PIS_COFINS TC, TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SPC,
       TALVO_FIS.BEM BEM, TALVO_FIS.BEM AG, TALVO_FIS.CATEGORIA CAT, TALVO_FIS.MARCA_BEM MB,
       TALVO_FIS.MODELO_BEM MD, TALVO_GER.OBJETO_CUSTO OC, TALVO_FIS.LOCAL LB,
       TALVO_VEN.BOLETIM_OCORRENCIA_DEV BO, TALVO_MAT.ESTADO UFD, TALVO_VEN.ENTIDADE EI,
       TALVO_FIS.TIPO_IMPOSTO TI, TALVO_FIS.V_REINF_CLASSIFICACAO_SERVICOS RS, TALVO_MAT.NOTA_SAIDA NS,
       TALVO_FIS.V_NOTA_ENTRADA_ICMS VI, TALVO_FIS.V_NOTA_ENTRADA_PIS_COFINS VP
 WHERE I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada
   AND I.CODIGO_ALMOXARIFADO > 0 AND I.CODIGO_MATERIAL > 0 AND I.SEQUENCIAL_NOTA_ENTRADA > 0
   AND MATERIAL.CODIGO_MATERIAL = I.CODIGO_MATERIAL
   AND A.CODIGO_ALMOXARIFADO = I.CODIGO_ALMOXARIFADO
   AND N.SEQUENCIAL_NOTA_ENTRADA (+) = I.SEQUENCIAL_NOTA_ENTRADA
   AND UM.CODIGO_UNIDADE_MEDIDA (+) = I.CODIGO_UNIDADE_MEDIDA
   AND UE.CODIGO_UNIDADE_MEDIDA (+) = I.UNIDADE_ENTRADA
   AND CF.ID_CLASSIFICACAO_FISCAL (+) = MATERIAL.ID_CLASSIFICACAO_FISCAL
   AND ST.CODIGO_SITUACAO_TRIBUTARIA (+) = I.CODIGO_SITUACAO_TRIBUTARIA
   AND STO.CODIGO_SITUACAO_TRIBUTARIA (+) = I.IMPRIME_OBS_CST_ICMS_NOTA
   AND STI.CODIGO_SITUACAO_IPI (+) = I.SITUACAO_TRIBUTARIA_IPI
   AND NOP.CODIGO_NATUREZA_OPERACAO (+) = I.CODIGO_NATUREZA_OPERACAO
   AND BC.CODIGO_CREDITO (+) = I.CODIGO_BASE_CREDITO
   AND TC.CODIGO_CREDITO (+) = I.CODIGO_TIPO_CREDITO
   AND SPC.CODIGO_SITUACAO_PIS_COFINS (+) = I.SITUACAO_TRIBUTARIA_PIS
   AND BEM.ID_BEM (+) = I.ID_BEM
   AND AG.ID_BEM (+) = I.ID_AGREGADO
   AND CAT.ID_CATEGORIA (+) = I.ID_CATEGORIA_BEM
   AND MB.ID_MARCA_BEM (+) = I.ID_MARCA_BEM
   AND MD.ID_MODELO_BEM (+) = I.ID_MODELO_BEM
   AND OC.CODIGO_OBJETO_CUSTO (+) = I.CODIGO_OBJETO_CUSTO_BEM
   AND LB.ID_LOCAL (+) = I.ID_LOCAL_BEM
   AND BO.ID_BOLETIM_OCORRENCIA_DEV (+) = I.ID_BOLETIM_OCORRENCIA_DEV
   AND UFD.UF (+) = I.UF_DESEMBARACO
   AND EI.ID_ENTIDADE (+) = I.IMPORT_ID_ENTIDADE_INTER
   AND TI.CODIGO_TIPO_IMPOSTO (+) = I.CODIGO_TIPO_IMPOSTO
   AND RS.CODIGO (+) = I.CODIGO_TIPO_SERVICO
   AND NS.SEQUENCIAL_NOTA_SAIDA (+) = I.SEQUENCIAL_NOTA_SAIDA
   AND VI.ID_ITEM_NOTA (+) = I.ID_ITEM_NOTA
   AND VP.ID_ITEM_NOTA (+) = I.ID_ITEM_NOTA
 ORDER BY I.SEQUENCIAL_ITEM_ENTRADA)SQL";

// Display formats, as the record editor sets them on opening.
struct Formato {
  // A VCL number mask. A comma anywhere before the decimal point turns on thousands separators, so
  // ",0.00" and "###,###,##0.00" show 1234.5 alike, while "#0.00" shows it without a separator.
  const char* mascara;
  // Field names parted by spaces and split by cadaNome. Adjacent literals are joined as they
  // stand, so each piece but the last needs its trailing space; without it two names fuse into one
  // that FindField does not know, and both fields silently lose their format.
  const char* campos;
};
// Groups the fields by mask, so a field is given another format by moving its name to another row.
// A name may contain a dot, as "I.VALOR_TOTAL" does, because only spaces separate names.
const Formato kFormatos[] = {
    {"###,###,##0.00",
     "VALOR_TOTAL I.VALOR_TOTAL VALOR_IPI VALOR_MERCADORIA ICMS IPI PERCENTUAL_DESCONTO "
     "PERCENTUAL_ACRESCIMO VALOR_DESCONTO VALOR_ACRESCIMO VALOR_BASE_DEPRECIACAO_BEM "
     "VALOR_DEPRECIACAO_ACUMULADA BASE_CALCULO_ICMS_ST VALOR_ICMS_ST VALOR_ICMS_NFE BASE_CALCULO_ICMS "
     "DIFERENCIAL_ALIQUOTA VALOR_FRETE VALOR_IPI_NFE BASE_CALCULO_IPI BASE_CALCULO_COFINS VALOR_PIS_NFE "
     "VALOR_COFINS_NFE BASE_CALCULO_PIS BASE_CALCULO_ISS VALOR_ISS DESPESAS_ACESSORIAS DESPESAS_ADUANEIRAS "
     "IOF BASE_CALCULO_IMPORTACAO VALOR_IMPOSTO_IMPORTACAO BASE_CALCULO_ICMS_ST_RETIDO DESCONTO_NOTA "
     "VALOR_ICMS_ST_RETIDO IMPRIME_OBS_VALOR_ICMS IMPRIME_OBS_BASE_CALCULO_ICMS DIFAL_BASE_ICMS_DESTINO "
     "DIFAL_VALOR_ICMS_INICIO DIFAL_VALOR_ICMS_DESTINO DIFAL_VALOR_COMBATE_POBREZA BASE_DIFERENCIAL_ALIQUOTA "
     "VALOR_DESONERACAO VALOR_ICMS_DESTACADO_NFE VALOR_DIFERENCIAL_ALIQUOTA"},
    {"#0.00",
     "ALIQUOTA_ICMS_ST CREDITO_PRESUMIDO_PIS_COFINS ALIQUOTA_ICMS_INTERNO ALIQUOTA_ISS "
     "ALIQUOTA_ICMS_ST_RETIDO ALIQUOTA_RED_ICMS_ST_RETIDO IMPRIME_OBS_ALIQUOTA_ICMS "
     "IMPRIME_OBS_ALIQUOTA_REDUCAO IMPORT_VALOR_ADICIONAL_RENOV DIFAL_ALIQUOTA_ICMS_DESTINO "
     "DIFAL_PERCENTUAL_PARTILHA DIFAL_ALIQUOTA_REDUCAO_DESTINO DIFAL_ALIQUOTA_INTERESTADUAL "
     "DIFAL_PERCENTUAL_POBREZA ALIQUOTA_DESONERACAO ALIQUOTA_ESTADO_ORIGEM"},
    {"#0.0000", "ALIQUOTA_PERCENTUAL_PIS ALIQUOTA_PERCENTUAL_COFINS"},
    {"###,###,##0.0000", "QUANTIDADE_CONVERSAO REDUCAO_ICMS ALIQUOTA_REDUCAO_ICMS_ST"},
    {",0.0000", "QUANTIDADE_UND ICMS_DIFERIDO"},
    {"###,##0.0000000", "VALOR_UNITARIO"},
    {",0.0000000", "VALOR_UNITARIO_ITEM"},
    {"###,##0.000000", "CUSTO_MEDIO"},
    {",0.00", "PERCENTUAL_DESCONTO_ITEM VALOR_DESCONTO_ITEM TAXA_DEPRECIACAO_BEM VALOR_ORIGINAL_CIAP_BEM"},
    {",0.000", "VALOR_BASE_CIAP_BEM"},
};

// The values of a new item that are 0, and those that are 1.
const char* const kNovoZero =
    "CREDITA_PIS CREDITA_COFINS VALOR_UNITARIO_ITEM PERCENTUAL_DESCONTO_ITEM VALOR_DESCONTO_ITEM "
    "VALOR_MERCADORIA APLICACAO_DIRETA VALOR_BASE_DEPRECIACAO_BEM VIDA_UTIL_BEM TAXA_DEPRECIACAO_BEM "
    "VALOR_DEPRECIACAO_ACUMULADA VALOR_BASE_CIAP_BEM VALOR_ORIGINAL_CIAP_BEM GERAR_CIAP_BEM "
    "CREDITA_ICMS_ST BASE_CALCULO_ICMS_ST ALIQUOTA_ICMS_ST ALIQUOTA_REDUCAO_ICMS_ST VALOR_ICMS_ST "
    "DESPESAS_ACESSORIAS TRIBUTACAO_ALTERADA_MANUAL ALIQUOTA_PERCENTUAL_PIS ALIQUOTA_PERCENTUAL_COFINS "
    "CREDITO_PRESUMIDO_PIS_COFINS VALOR_PIS_NFE VALOR_COFINS_NFE BASE_CALCULO_PIS BASE_CALCULO_COFINS "
    "VALOR_ISS ALIQUOTA_ISS BASE_CALCULO_ISS BASE_CALCULO_IMPORTACAO VALOR_IMPOSTO_IMPORTACAO "
    "DESPESAS_ADUANEIRAS IOF DESTACA_IPI_BASE_CALCULO_ICMS DESCONTO_NOTA VALOR_ICMS_ST_RETIDO "
    "IMPRIME_OBS_LIVROS IMPORT_VALOR_ADICIONAL_RENOV NAO_CONSIDERA_DESCONTO LIBERADO_VALOR_ICMS_NFE1 "
    "LIBERADO_VALOR_IPI_NFE1 LIBERADO_VALOR_PIS_NFE1 LIBERADO_VALOR_COFINS_NFE1 LIBERADO_VALOR_ISS1 "
    "LIBERA_RETENCAO_PRINCIPAL LIBERA_RETENCAO_ADICIONAL BASE_DIFERENCIAL_ALIQUOTA "
    "LIBERA_BASE_DIF_ALIQUOTA ICMS_DIFERIDO ALIQUOTA_DESONERACAO VALOR_DESONERACAO "
    "LIBERA_VALOR_DESONERACAO1 VALOR_ICMS_DESTACADO_NFE ALIQUOTA_ESTADO_ORIGEM "
    "VALOR_DIFERENCIAL_ALIQUOTA PREV_POSSUI_CONTRIBUICAO";
// The transport way "Marítima" and the intermediation "Importação por conta própria".
const char* const kNovoUm = "CALCULAR_DEPRECIACAO TPVIA_TRANSPORTE_INTERMEDIARIO IMPORT_TIPO_INTERMEDIADOR";

// Calls f once for each name in a space-separated list. For "A B" it calls f("A") at the space and
// f("B") at the terminator. Repeated spaces and an empty list give no call, since an empty name is
// skipped. The string handed to f is cleared right after the call, so f must copy it if it needs
// it later.
template <typename F>
void cadaNome(const char* lista, F&& f) {
  std::string nome;
  for (const char* p = lista;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!nome.empty()) f(nome);
      nome.clear();
      // The end is tested only after the pending name was delivered; leaving the loop earlier
      // would lose the last name of the list.
      if (*p == '\0') return;
    } else {
      nome += *p;
    }
  }
}

// A code as the messages write it ("12", not "12.0").
std::string codigo(double v) { return platform::FloatToStr(v); }

// Shows the message and then leaves by Abort, which in the VCL raises a silent exception. It
// therefore does not return: the checks that call it carry on without an else, and a post in
// progress is stopped.
void erro(const std::string& texto) {
  MessageDlg(texto, TMsgDlgType::mtError, platform::vcl::mbOK);
  platform::Abort();
}

// Tells whether a row with this key exists. Table and column are joined into the text because SQL
// cannot bind identifiers, so they should stay literals in the calling code; the key itself is
// bound.
bool existe(const char* tabela, const char* coluna, double chave) {
  auto q = core::NovaQuery();
  q->SQL.Add(std::string("SELECT /*PRG #1754*/ 1 FROM ") + tabela + " WHERE " + coluna + " = :chave");
  q->ParamByName("chave").SetAsFloat(chave);
  q->Open();
  return !q->IsEmpty();
}

}  // namespace

// Taken from the table itself, so it follows when rows are added or removed. It excludes
// OPERACAO_ST_DIEF, which the update alone writes.
int ColunasInsercaoItem() { return static_cast<int>(std::size(kColunas)); }

// Wires query, update object and data source together without opening anything: the rows arrive
// with Abre. The event handlers capture this, so the object must stay at its address for as long
// as the datasets can fire events.
TItensNotaEntrada::TItensNotaEntrada(TDataSet& Cabecalho) : m_cabecalho(Cabecalho) {
  Q_Item_Entrada.Name = "Q_Item_Entrada";
  Q_Item_Entrada.DatabaseName = "Data_Base";
  Q_Item_Entrada.SQL.SetText(kSelecao);
  Upd_Item_Entrada.Name = "Upd_Item_Entrada";
  // Function-local statics: both texts are built when the first object is constructed and shared
  // by the later ones, since they depend on nothing but the constant table.
  static const std::string kInsercao = insercao(), kAlteracao = alteracao();
  Upd_Item_Entrada.InsertSQL.SetText(kInsercao);
  Upd_Item_Entrada.ModifySQL.SetText(kAlteracao);
  Upd_Item_Entrada.DeleteSQL.SetText(
      "DELETE /*PRG #1754*/ FROM TALVO_MAT.ITEM_ENTRADA\n"
      "WHERE SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA");
  // The query joins many tables, so the dataset cannot work out by itself how to write a row; the
  // update object supplies the statement for each kind of change.
  Q_Item_Entrada.UpdateObject = &Upd_Item_Entrada;
  // With cached updates a post or delete stays in memory until the updates are applied. Reads made
  // through other queries, such as the last-item lookup at insertion, do not see the pending rows.
  Q_Item_Entrada.SetCachedUpdates(true);
  DS_Item_Entrada.Name = "DS_Item_Entrada";
  DS_Item_Entrada.SetDataSet(&Q_Item_Entrada);
  Q_Item_Entrada.AfterOpen = [this](TDataSet& ds) { Q_Item_EntradaAfterOpen(ds); };
  Q_Item_Entrada.AfterInsert = [this](TDataSet& ds) { Q_Item_EntradaAfterInsert(ds); };
  // The check runs before the caller's handler. A refusal leaves by exception, so BeforePostItem
  // sees only rows whose material and warehouse were accepted, and it may itself still stop the
  // post.
  Q_Item_Entrada.BeforePost = [this](TDataSet& ds) {
    VerificaMaterialAlmoxarifado();
    if (BeforePostItem) BeforePostItem(ds);
  };
}

TItensNotaEntrada::~TItensNotaEntrada() = default;

void TItensNotaEntrada::Abre(double SequencialNotaEntrada) {
  // Closing first is needed because a new parameter value takes effect only when the query is
  // executed: opening a dataset that is already open would leave the previous invoice's rows in
  // place.
  Q_Item_Entrada.Close();
  Q_Item_Entrada.ParamByName("sequencial_nota_entrada").SetAsFloat(SequencialNotaEntrada);
  Q_Item_Entrada.Open();
}

// Runs after each opening. It sets formats by name and then picks that of QUANTIDADE_CAIXA from
// the data.
void TItensNotaEntrada::Q_Item_EntradaAfterOpen(TDataSet& DataSet) {
  for (const Formato& f : kFormatos)
    cadaNome(f.campos, [&](const std::string& nome) {
      // FindField gives null for a name the result does not contain, where FieldByName would
      // raise, so the format table may list more fields than the query returns.
      if (TField* campo = DataSet.FindField(nome)) campo->DisplayFormat = f.mascara;
    });
  TField* caixa = DataSet.FindField("QUANTIDADE_CAIXA");
  TField* composicao = DataSet.FindField("POSSUI_COMPOSICAO");
  // The format belongs to the field and not to a row: it is chosen from the row that is current at
  // opening and then serves the whole column. With POSSUI_COMPOSICAO at 1 a quantity of 12 shows
  // with two decimals, otherwise as plain "12".
  if (caixa && composicao) caixa->DisplayFormat = composicao->AsFloat() != 0 ? ",0.00" : ",0";
}

// Fills a new row in numbered steps whose order matters: later steps overwrite earlier ones, and
// the screen's hooks run in between, so a value set after a hook wins over what the hook wrote.
// Fields are fetched with FieldByName, so a name missing from the query stops the insertion with
// an error.
void TItensNotaEntrada::Q_Item_EntradaAfterInsert(TDataSet& DataSet) {
  const double nota = m_cabecalho.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat();
  // Kept as a Variant so that an absent category stays null instead of turning into 0 in the two
  // lookups that use it.
  const Variant categoria = m_cabecalho.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value();
  auto campo = [&](const char* nome) -> TField& { return DataSet.FieldByName(nome); };

  // 1. the invoice, a writable material
  Q_Item_Entrada.ParamByName("sequencial_nota_entrada").SetAsFloat(nota);
  // ReadOnly is a property of the field, so lifting it is not confined to the new row; it lasts
  // until something sets it again.
  campo("CODIGO_MATERIAL").ReadOnly = false;
  // The hooks on EditorItem are optional. Each is tested before its call, so the dataset also
  // works with no screen attached.
  if (EditorItem.HabilitaMaterial) EditorItem.HabilitaMaterial();

  // 2. the category's credit flags
  {
    auto q = core::NovaQuery();
    q->SQL.Add("Select /*PRG #1754*/ credita_ipi, credita_icms from talvo_mat.categoria_nota_entrada ");
    q->SQL.Add(" where sequencial_categoria_entrada = :sequencial");
    // A null category is bound as null, and = matches no row with it, so an invoice without a
    // category takes the same defaults as one with an unknown category.
    q->ParamByName("sequencial").SetValue(categoria);
    q->Open();
    if (!q->IsEmpty()) {
      // The flags are copied as they are, null included; the write form of both columns turns a
      // null into 0 when the item is saved.
      campo("CREDITA_ICMS").SetValue(q->FieldByName("credita_icms").Value());
      campo("CREDITA_IPI").SetValue(q->FieldByName("credita_ipi").Value());
    } else {
      // With no category found, ICMS is credited and IPI is not.
      campo("CREDITA_ICMS").SetAsInteger(1);
      campo("CREDITA_IPI").SetAsInteger(0);
    }
  }

  // 3. fixed values and the keys
  cadaNome(kNovoZero, [&](const std::string& nome) { DataSet.FieldByName(nome).SetAsInteger(0); });
  // Neither list names CREDITA_ICMS or CREDITA_IPI, so the flags set in step 2 survive. Adding a
  // field here that an earlier step fills would erase that value. CALCULAR_DEPRECIACAO comes from
  // the joined category and is not written back; it is set for the screen alone.
  cadaNome(kNovoUm, [&](const std::string& nome) { DataSet.FieldByName(nome).SetAsInteger(1); });
  campo("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(nota);
  // The key is drawn at insertion rather than at saving, so the item can be identified while it is
  // still pending.
  campo("SEQUENCIAL_ITEM_ENTRADA").SetAsFloat(core::BuscaSequencia("talvo_mat.sq_item_entrada"));

  // 4. the category's DIFAL credit
  // (an unknown category, or one without the flag, gives 0)
  const Variant dif = core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "CREDITA_DIFERENCIAL_ALIQUOTA",
                                            "SEQUENCIAL_CATEGORIA_ENTRADA", "", categoria);
  campo("CREDITA_DIFERENCIAL_ALIQUOTA").SetAsFloat(dif.IsClear() ? 0 : dif.AsFloat());

  // 5. import invoices: an import declaration
  if (m_cabecalho.FieldByName("IMPORTACAO").AsInteger() == 1) {
    // Set before the hook, so ImportacaoPadrao finds the default type in place and may replace it.
    campo("TIPO_DI").SetAsInteger(0);
    if (EditorItem.ImportacaoPadrao) EditorItem.ImportacaoPadrao();
  }

  // 6. the CFOP and ICMS situation of the invoice's last item
  {
    // The last item is the stored one with the highest key. For an invoice with no stored item MAX
    // gives null, the outer comparison matches nothing, and the new row keeps both fields as they
    // were.
    auto q = core::NovaQuery();
    q->SQL.Add("SELECT /*PRG #1754*/ CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA FROM TALVO_MAT.ITEM_ENTRADA ");
    q->SQL.Add(" WHERE SEQUENCIAL_ITEM_ENTRADA = (SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) FROM TALVO_MAT.ITEM_ENTRADA");
    q->SQL.Add("                                   WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada)");
    q->ParamByName("sequencial_nota_entrada").SetAsFloat(nota);
    q->Open();
    if (!q->IsEmpty()) {
      if (!q->Fields(0).IsNull()) {
        campo("CODIGO_NATUREZA_OPERACAO").SetValue(q->Fields(0).Value());
        // The hook follows the assignment so that it can react to the copied CFOP. It comes before
        // the ICMS situation is copied, so a situation found on the last item replaces any the
        // hook may have set.
        if (EditorItem.CFOPExit) EditorItem.CFOPExit();
      }
      // Tested apart from the CFOP: a last item with only one of the two filled still passes that
      // one on.
      if (!q->Fields(1).IsNull()) campo("CODIGO_SITUACAO_TRIBUTARIA").SetValue(q->Fields(1).Value());
    }
  }

  // 7. PIS/COFINS situation; IPI "003" abroad
  campo("SITUACAO_TRIBUTARIA_PIS").SetAsString("70");
  campo("SITUACAO_TRIBUTARIA_COFINS").SetAsString("70");
  const Variant pais = core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA");
  // The clear test comes first because a missing setting has no number to compare; in that case
  // the IPI situation is left untouched.
  if (!pais.IsClear() && pais.AsFloat() == 5860) campo("SITUACAO_TRIBUTARIA_IPI").SetAsString("003");
}

// Checks each of the two codes in three stages: has it changed, is it filled and positive, does it
// exist. Changing only the quantity of a listed row therefore runs no query, while a new row with
// good codes runs two. A failure ends the post at once, so the user sees one message at a time.
void TItensNotaEntrada::VerificaMaterialAlmoxarifado() {
  TDataSet& ds = Q_Item_Entrada;
  // A row being inserted has no earlier reading to compare with, so both codes count as changed.
  const bool novo = ds.State() == platform::db::TDataSetState::dsInsert;
  TField& material = ds.FieldByName("CODIGO_MATERIAL");
  TField& almoxarifado = ds.FieldByName("CODIGO_ALMOXARIFADO");
  // A listed row's material and warehouse existed when it was read.
  auto mudou = [&](TField& f) { return novo || !(f.Value() == f.OldValue()); };
  if (mudou(material)) {
    // Zero and negative codes are refused before the lookup. The item query also filters on codes
    // above 0, so such a row would not come back after saving even if a matching record existed.
    if (material.IsNull() || material.AsFloat() <= 0) erro("Informe o material do item!");
    if (!existe("TALVO_MAT.MATERIAL", "CODIGO_MATERIAL", material.AsFloat()))
      erro("Material " + codigo(material.AsFloat()) + " não cadastrado! Verifique o código do material.");
  }
  // Reached only when the material passed or did not change, since erro does not return.
  if (mudou(almoxarifado)) {
    if (almoxarifado.IsNull() || almoxarifado.AsFloat() <= 0) erro("Informe o almoxarifado do item!");
    if (!existe("TALVO_MAT.ALMOXARIFADO", "CODIGO_ALMOXARIFADO", almoxarifado.AsFloat()))
      erro("Almoxarifado " + codigo(almoxarifado.AsFloat()) +
           " não cadastrado! Verifique o código do almoxarifado.");
  }
}

// Returns the warehouse's name, or an empty string after telling the user why it is refused.
// Unlike the check before posting it does not abort, so the caller has to test the result and stop
// by itself.
std::string ValidaAlmoxarifado(double CodigoAlmoxarifado, double CodigoEmpresa,
                               double CodigoMaterial) {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT /*PRG# 1707*/ A.Nome, A.Codigo_Almoxarifado, E.ativo ");
  // The join asks two things at once: the warehouse must belong to the company, and the material
  // must have a stock row in it. An empty result does not say which one failed, which is why the
  // message names both.
  q->SQL.Add("  FROM TALVO_MAT.v_Almoxarifado A, TALVO_MAT.estoque E");
  q->SQL.Add(" WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO");
  q->SQL.Add("   AND A.CODIGO_EMPRESA = :codigo_empresa");
  q->SQL.Add("   AND E.CODIGO_MATERIAL = :codigo_material");
  q->SQL.Add("   AND A.CODIGO_ALMOXARIFADO = :codigo_almoxarifado");
  q->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
  q->ParamByName("codigo_material").SetAsFloat(CodigoMaterial);
  q->ParamByName("codigo_almoxarifado").SetAsFloat(CodigoAlmoxarifado);
  q->Open();
  if (q->IsEmpty()) {
    MessageDlg("ATENÇÃO: O almoxarifado " + codigo(CodigoAlmoxarifado) + " não pertence a empresa " +
                   codigo(CodigoEmpresa) + ", ou não pertence ao material " + codigo(CodigoMaterial) +
                   "! Por favor, verifique! ",
               TMsgDlgType::mtError, platform::vcl::mbOK);
    return {};
  }
  // A null flag counts as active; only a stored 0 refuses the warehouse.
  if (!q->FieldByName("ativo").IsNull() && q->FieldByName("ativo").AsFloat() == 0) {
    MessageDlg("Operação não permitida! Almoxarifado " + codigo(CodigoAlmoxarifado) +
                   " desativado para o Material " + codigo(CodigoMaterial) +
                   "! Verifique o cadastro de Materiais!",
               TMsgDlgType::mtError, platform::vcl::mbOK);
    return {};
  }
  return q->FieldByName("Nome").AsString();
}

// Compares the item's value with the sum of its stored cost allocation, then the quantity with
// that of the service orders. True lets the caller go on, even after a warning; false asks it to
// stop. The item dataset must be on the row to check, because the amounts are read from its
// current record.
bool TItensNotaEntrada::Verifica_RateioItem(const TDataSet* Q_Objeto_Custo_Empenho,
                                            bool DeParaNaTela) {
  // With the check switched off nothing is queried and the item passes.
  if (!VerificaRateio) return true;
  const TDataSet& item = Q_Item_Entrada;
  // A null or closed dataset counts as absent. When it is open it supplies the three search keys,
  // while the amounts still come from the item.
  const bool empenho = Q_Objeto_Custo_Empenho && Q_Objeto_Custo_Empenho->Active();
  const TDataSet& chaves = empenho ? *Q_Objeto_Custo_Empenho : item;
  auto q = core::NovaQuery();
  // SUM over no rows gives null, so NVL around the sum makes the total of an item without
  // allocation 0. The total covers every allocation of the invoice, material and warehouse, as no
  // item key takes part in the search.
  q->SQL.Add("SELECT /*PRG #1754*/ NVL(SUM(VALOR),0) TOTAL, SUM(nvl(QUANTIDADE_OS_MANUTENCAO,0)) QUANTIDADE_OS");
  q->SQL.Add("  FROM TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA ");
  q->SQL.Add(" WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada");
  q->SQL.Add("  and  codigo_material = :codigo_material");
  q->SQL.Add("  and  codigo_almoxarifado = :codigo_almoxarifado");
  q->ParamByName("sequencial_nota_entrada").SetValue(chaves.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  q->ParamByName("codigo_material").SetValue(chaves.FieldByName("codigo_material").Value());
  q->ParamByName("codigo_almoxarifado").SetValue(chaves.FieldByName("codigo_almoxarifado").Value());
  q->Open();
  const char* const kMascara = "##,###,###,##0.00";
  // Both sides are compared as formatted text, so differences below the shown cents do not count:
  // 0.1 + 0.2 and 0.3 are different doubles, yet both read "0.30".
  const std::string rateado = platform::FormatFloat(kMascara, q->FieldByName("TOTAL").AsFloat());
  auto f = [&](const char* nome) { return item.FieldByName(nome).AsFloat(); };

  // An item without merchandise value passes without the comparison below. An open and non-empty
  // Q_Objeto_Custo_Empenho only adds a warning.
  if (f("VALOR_MERCADORIA") == 0) {
    if (empenho && !Q_Objeto_Custo_Empenho->IsEmpty())
      MessageDlg("O total do rateio custo ( " + rateado + " ) não confere com o \r\nvalor da nota ( 0,00 ) !",
                 TMsgDlgType::mtWarning, platform::vcl::mbOK);
    return true;
  }

  auto h = [&](const char* nome) { return m_cabecalho.FieldByName(nome).AsFloat(); };
  // The amount to allocate starts from the item's total. With a total of 1000, an invoice discount
  // share of 50, freight 30, expenses 20, no ST and 15 of retained ST, it is 1000 - 50 + 30 + 20 +
  // 15 = 1015. With an ST of 40 the retained part stays out and the result is 1000.
  double esperado = f("VALOR_TOTAL");
  // The discount share is taken off only when the header has a discount and a positive sum of
  // products and services to spread it over.
  if (h("DESCONTOS") > 0 && h("TOTAL_PRODUTOS") + h("VALOR_SERVICO") > 0) esperado -= f("DESCONTO_NOTA");
  esperado += f("VALOR_FRETE") + f("DESPESAS_ACESSORIAS");
  // Retained ST counts only in the absence of ordinary ST, so the two are not added together.
  if (f("VALOR_ICMS_ST") <= 0) esperado += f("VALOR_ICMS_ST_RETIDO");
  // A zero total gives an empty text, which no formatted amount equals, so such an item goes to
  // the mismatch branch and the message shows a blank amount.
  const std::string textoEsperado = f("VALOR_TOTAL") == 0 ? std::string() : platform::FormatFloat(kMascara, esperado);

  if (rateado != textoEsperado) {
    // With DeParaNaTela the refusal is silent and left to the caller to report. Otherwise the user
    // is warned and may go on, and the quantity comparison below is not made.
    if (DeParaNaTela) return false;
    MessageDlg("O total do rateio custo ( " + rateado + " ) não confere com o \r\nvalor da nota ( " +
                   textoEsperado + " ) !",
               TMsgDlgType::mtWarning, platform::vcl::mbOK);
    return true;
  }
  const double quantidadeOS = q->FieldByName("QUANTIDADE_OS").AsFloat();
  // The quantity matters only when the header demands a service order and its situation does not
  // start with "F". An empty situation is harmless here, since substr at position 0 of an empty
  // string gives an empty string.
  if (f("QUANTIDADE_CONVERSAO") == quantidadeOS ||
      m_cabecalho.FieldByName("EXIGE_OS_MNT_APLICACAO_DIRETA").AsInteger() != 1 ||
      m_cabecalho.FieldByName("SITUACAO").AsString().substr(0, 1) == "F")
    return true;
  MessageDlg("A quantidade ( " + codigo(quantidadeOS) +
                 " ) da ordem de serviço na distribuição não confere com a \r\nquantidade do item ( " +
                 codigo(f("QUANTIDADE_CONVERSAO")) + " ) ! Por Favor verifique!",
             TMsgDlgType::mtError, platform::vcl::mbOK);
  // Of the mismatches that show a message, this is the one that also stops the caller.
  return false;
}

}  // namespace entry_invoice
