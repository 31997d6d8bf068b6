// U_eDocTX2NFSe.cpp - the NFS-e TX2 builder: one RPS block per outgoing
// invoice of services, in one of two dialects chosen by the issuer's city.
//
//   any city   INCLUIRRPS, Q_TagsNFSe's fields, IMPRESSORA, e-mail lines, SALVARRPS
//   BIRIGUI    INCLUIRRPS, Q_TagsNFSeBirigui's fields, IMPRESSORA, SALVARRPS,
//              INCLUIRFATURA .. SALVARFATURA per receivable (two or more only),
//              INCLUIRSERVICO .. SALVARSERVICO per service item, e-mail lines
//
// The city test is one for the dialect, the batch header and the tag
// queries: the company's city trimmed and upper-cased equals "BIRIGUI".
// A service item's ImpostoRetido is its key column and is never written.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace edoc {

using platform::Variant;
using platform::db::TQuery;

namespace {

// Turns one service invoice into a list of text lines in rNFe.NFe and hands the finished list to
// gravarTX2NFe. The SQL texts do most of the work: rounding, number formats, code lookups and the
// layout's field names (the column aliases) are settled there, while the C++ chooses the dialect
// and orders the blocks. gerarNFSe reads the receivables' text first, because both tag queries
// take it as a parameter. The dialect is tested twice, by cidadeBirigui and by the WHERE clause of
// the tag queries, so the two tests must be changed together.
#define NFSE_V2(x) "REPLACE(TO_CHAR(" x ", 'FM999999990.00'), ',', '.')"

// The company's city rule of the tag queries.
#define NFSE_BIRIGUI "UPPER(TRIM(E.CIDADE)) = 'BIRIGUI'"

// The invoice's receivables as one text (id_nota_fiscal); no row without receivables.
constexpr const char* kSqlDadosImpressao =
    "SELECT 'NumeroFatura=' || MAX(T.NUMERO_TITULO) ||\n"
    "       '|ValorTotalLiquido=' || " NFSE_V2("SUM(T.VALOR)") " ||\n"
    "       '|DataVencimentoFatura=' || DECODE(COUNT(*), 1, TO_CHAR(MAX(T.DATA_VENCIMENTO), 'DD/MM/YYYY'), 'Parcelado') ||\n"
    "       '|PrestacaoServ=xxxxx' ||\n"
    "       '|ValorExtenso=' || TRIM(TALVO.EXTENSO(SUM(T.VALOR))) ||\n"
    "       '|EndCobranca=' || NVL(MAX(C.ENDERECO_COBRANCA), MAX(C.ENDERECO)) DADOS\n"
    "  FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TALVO_FIN.TITULO_RECEBER T,\n"
    "       TALVO_FIN.CLIENTE C\n"
    " WHERE NS.ID_NOTA_FISCAL = :id_nota_fiscal\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND C.CODIGO_CLIENTE(+) = T.CODIGO_CLIENTE\n"
    "HAVING COUNT(*) > 0";

// The service items' sums and largest values of the invoice (joined as S).
#define NFSE_SOMAS                                                                                         \
  "       (SELECT SI.SEQUENCIAL_NOTA_SAIDA,\n"                                                              \
  "               " NFSE_V2("SUM(ROUND(NVL(SI.BASE_PIS, 0) * NVL(SI.ALIQUOTA_PIS, 0) / 100, 2))") " PIS,\n"        \
  "               " NFSE_V2("SUM(ROUND(NVL(SI.BASE_COFINS, 0) * NVL(SI.ALIQUOTA_COFINS, 0) / 100, 2))") " COFINS,\n"  \
  "               " NFSE_V2("SUM(ROUND(NVL(SI.VALOR_TOTAL, 0) * NVL(SI.CSLL, 0) / 100, 2))") " CSLL,\n"         \
  "               " NFSE_V2("SUM(ROUND(NVL(SI.VALOR_TOTAL, 0) * NVL(SI.IRRF, 0) / 100, 2))") " IRRF,\n"         \
  "               " NFSE_V2("SUM(ROUND(NVL(SI.VALOR_TOTAL, 0) * NVL(SI.INSS, 0) / 100, 2))") " INSS,\n"         \
  "               TO_CHAR(SUM(SI.QUANTIDADE)) QUANTIDADE, MAX(SI.DESCRICAO) DESCRICAO,\n"                      \
  "               " NFSE_V2("MAX(SI.VALOR_UNITARIO)") " VALOR_UNITARIO, TO_CHAR(MAX(SI.ALIQUOTA_ISS)) ALIQUOTA,\n" \
  "               TO_CHAR(MAX(SI.CODIGO_NATUREZA_OPERACAO)) NATUREZA\n"                                     \
  "          FROM TALVO_MAT.ITEM_NOTA_SERVICO SI, TALVO_MAT.NOTA_SAIDA N2\n"                                \
  "         WHERE N2.ID_NOTA_FISCAL = :id_nota_fiscal AND SI.SEQUENCIAL_NOTA_SAIDA = N2.SEQUENCIAL_NOTA_SAIDA\n" \
  "         GROUP BY SI.SEQUENCIAL_NOTA_SAIDA) S\n"

// The IBGE code of a CEP's city.
#define NFSE_IBGE(cep)                                                                     \
  "(SELECT MIN(CI.CODIGO_MUNICIPIO_IBGE) FROM TALVO_FIN.CEP CE, TALVO_FIN.CIDADE CI\n"    \
  "  WHERE CE.CEP = TALVO.SO_NUMERO(" cep ") AND CI.ID_CIDADE = CE.ID_CIDADE)"

#define NFSE_FROM                                                                                          \
  "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_MAT.NOTA_SAIDA NS, TALVO_FIS.EMPRESA E, TALVO_NFE.PARAMETROS P,\n" \
  "       TALVO_VEN.ENTIDADE D,\n" NFSE_SOMAS                                                                 \
  " WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal\n"                                                            \
  "   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"                                                          \
  "   AND E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA\n"                                                           \
  "   AND P.CODIGO_EMPRESA(+) = NF.CODIGO_EMPRESA\n"                                                        \
  "   AND D.ID_ENTIDADE(+) = NF.ID_ENTIDADE_DEST\n"                                                         \
  "   AND S.SEQUENCIAL_NOTA_SAIDA(+) = NS.SEQUENCIAL_NOTA_SAIDA\n"

// The provider layout (TecnoNFSe); dados_impressao the receivables' text (a blank without).
constexpr const char* kSqlTagsNFSe =
    "SELECT TO_CHAR(NF.NUMERO_DOCUMENTO) NumeroRps, NF.SERIE SerieRps,\n"
    "       TO_CHAR(NF.DATA_EMISSAO, 'YYYY-MM-DD') DataEmissao,\n"
    "       '6' TipoTributacao, -- 1 ISS-exempt, 2 immune, 3 not levied in the city, 4 not taxable, 5 withheld,\n"
    "                           -- 6 taxable inside the city, 7 taxable outside\n"
    "       " NFSE_IBGE("E.CEP") " CodigoCidadePrestacao,\n"
    "       NF.NOME_DEST RazaoSocialTomador, D.ENDERECO EnderecoTomador, D.NUMERO NumeroTomador,\n"
    "       D.CIDADE DescricaoCidadeTomador, " NFSE_IBGE("D.CEP") " CodigoCidadeTomador, D.UF UfTomador,\n"
    "       '1058' PaisTomador, TALVO.SO_NUMERO(D.FONE) TelefoneTomador, TALVO.SO_NUMERO(D.CEP) CepTomador,\n"
    "       D.BAIRRO BairroTomador, NF.DOCUMENTO_DEST CpfCnpjTomador, NF.IE_DEST InscricaoEstadualTomador,\n"
    "       DECODE(P.IDENTIFICACAO_AMBIENTE_NFE, 2, '555555', E.INSCRICAO_MUNICIPAL) InscricaoMunicipalPrestador,\n"
    "       E.RAZAO_SOCIAL razaoSocialPrestador, NS.CODIGO_ATIVIDADE_SERVICO CodigoTributacaoMunicipio,\n"
    "       D.INSCRICAO_MUNICIPAL InscricaoMunicipalTomador, S.PIS ValorPis, S.COFINS ValorCofins,\n"
    "       S.CSLL ValorCsll, S.IRRF ValorIr, S.INSS ValorInss, S.QUANTIDADE QuantidadeServicos,\n"
    "       S.DESCRICAO DiscriminacaoServico, S.VALOR_UNITARIO ValorUnitarioServico, S.ALIQUOTA AliquotaISS,\n"
    "       '2' IssRetido, TO_CHAR(NF.ID_NOTA_FISCAL) idIntegracao,\n"
    "       :dados_impressao || '|Observacao=' || NS.OBSERVACOES_CORPO dadosimpressao,\n"
    "       NF.ID_NOTA_FISCAL\n"
    NFSE_FROM
    "   AND NOT " NFSE_BIRIGUI;

// The city's own layout; the four empty texts are null and never written.
constexpr const char* kSqlTagsNFSeBirigui =
    "SELECT TO_CHAR(NF.NUMERO_DOCUMENTO) Numerort, NF.SERIE codigoseriert,\n"
    "       TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DataEmissaoRT, '0' NumeroNfd, NF.SERIE CodSerieDocumento,\n"
    "       S.NATUREZA CodNaturezaOperacao, " NFSE_IBGE("E.CEP") " CodigoCidade,\n"
    "       DECODE(P.IDENTIFICACAO_AMBIENTE_NFE, 2, '555555', E.INSCRICAO_MUNICIPAL) InscricaoMunicipalEmissor,\n"
    "       TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DataEmissao, NF.NOME_DEST RazaoTomador,\n"
    "       NF.NOME_DEST NomeFantasiaTomador, D.ENDERECO EnderecoTomador, D.NUMERO NumeroEnderecoTomador,\n"
    "       D.CIDADE CidadeTomador, D.UF EstadoTomador, 'BRASIL' PaisTomador, TALVO.SO_NUMERO(D.FONE) FoneTomador,\n"
    "       TALVO.SO_NUMERO(D.FONE) FaxTomador, TALVO.SO_NUMERO(D.CEP) CepTomador, D.BAIRRO BairroTomador,\n"
    "       E.EMAIL_FINANCEIRO EmailTomador, D.TIPO_ENTIDADE tppessoa, NF.DOCUMENTO_DEST CpfCnpjTomador,\n"
    "       NF.IE_DEST InscricaoEstadualTomador, D.INSCRICAO_MUNICIPAL InscricaoMunicipalTomador,\n"
    "       NS.OBSERVACOES_CORPO Observacao, '' RazaoTransportadora, '' CpfCnpjTransportadora,\n"
    "       '' EnderecoTransportadora, S.PIS Pis, S.COFINS Cofins, S.CSLL Csll, S.IRRF Irrf, S.INSS Inss,\n"
    "       '' DescDeducoesConstrucao, '0' TotalDeducoesConstrucao, 'True' TributadoNoMunicipio,\n"
    "       :dados_impressao DADOSIMPRESSAO, TO_CHAR(NF.ID_NOTA_FISCAL) idIntegracao, NF.ID_NOTA_FISCAL\n"
    NFSE_FROM
    "   AND " NFSE_BIRIGUI;

// CONT repeats on every row the number of receivables linked to the note, so gerarNFSe can decide
// from the first row whether to write the blocks. Ordering by due date and then by key keeps
// instalments due on the same day in a fixed order. Amounts go through NFSE_V2, which writes
// 1234.5 as 1234.50 and 0 as 0.00; its mask has nine places before the point.
constexpr const char* kSqlFaturaNFSe =
    "SELECT T.NUMERO_TITULO, TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY') VENCIMENTO, " NFSE_V2("T.VALOR") " VALOR,\n"
    "       (SELECT COUNT(*) FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R2\n"
    "         WHERE R2.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA) CONT\n"
    "  FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TALVO_FIN.TITULO_RECEBER T\n"
    " WHERE NS.ID_NOTA_FISCAL = :id_nota_fiscal\n"
    "   AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    " ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_RECEBER";

// Gives one row per service item, which gerarNFSe passes straight to adicionarCamposTX2 between
// INCLUIRSERVICO and SALVARSERVICO. Unlike the general layout, where the items are reduced to sums
// and largest values in a single row, quantity, price and rate are kept per item here. The order
// by item number, then by key, fixes the order of the blocks.
constexpr const char* kSqlItensNFSeBirigui =
    "SELECT TO_CHAR(SI.QUANTIDADE) Quantidade, SI.DESCRICAO Descricao, SI.CODIGO_ATIVIDADE Codatividade,\n"
    "       " NFSE_V2("SI.VALOR_UNITARIO") " ValorUnitario, TO_CHAR(SI.ALIQUOTA_ISS) Aliquota,\n"
    "       SI.IMPOSTO_RETIDO ImpostoRetido\n"
    "  FROM TALVO_MAT.ITEM_NOTA_SERVICO SI, TALVO_MAT.NOTA_SAIDA NS\n"
    " WHERE NS.ID_NOTA_FISCAL = :id_nota_fiscal AND SI.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    " ORDER BY SI.NUMERO_ITEM, SI.SEQUENCIAL_ITEM_NOTA_SERVICO";

#undef NFSE_FROM
#undef NFSE_IBGE
#undef NFSE_SOMAS
#undef NFSE_BIRIGUI
#undef NFSE_V2

// Binds the values before Open, since Open is what runs the statement. Each pair holds a parameter
// name as written in the SQL, without the colon, and its value. The caller gets a reference and
// does not own the query; the callers here close it once they have read the rows.
TQuery& abre(TF_eDoc& f, const char* sql, std::initializer_list<std::pair<const char*, Variant>> ps) {
  TQuery& q = f.consultaTX2(sql);
  for (const auto& [nome, valor] : ps) q.ParamByName(nome).SetValue(valor);
  q.Open();
  return q;
}

/// The receivables' text; Null without any.
Variant dadosImpressao(TF_eDoc& f, int id) {
  TQuery& q = abre(f, kSqlDadosImpressao, {{"id_nota_fiscal", Variant(id)}});
  // An aggregate without GROUP BY would give one row even for no receivables; the HAVING in the
  // statement removes it, so IsEmpty marks that case. Otherwise the single column holds the whole
  // text: receivables of 100.00 and 50.00 give ValorTotalLiquido=150.00 and
  // DataVencimentoFatura=Parcelado, while a single one shows its own due date. The value is copied
  // out before the query is closed.
  const Variant v = q.IsEmpty() ? Variant::Null() : q.Fields(0).Value();
  q.Close();
  return v;
}

}  // namespace

// Reads the current row of Q_Parametros, so that dataset must already be open on the issuing
// company when gerarNFSe runs. Closed or empty parameters count as any other city and select the
// general dialect. Case and outer blanks do not matter: " Birigui " matches.
bool TF_eDoc::cidadeBirigui() {
  if (!Q_Parametros->Active() || Q_Parametros->IsEmpty()) return false;
  return platform::UpperCase(platform::Trim(Q_Parametros->FieldByName("CIDADE").AsString())) == "BIRIGUI";
}

// The list is cleared first, so calling this again for the same invoice rebuilds it instead of
// appending. The caller must have set rNFe.id_nota, the key of each query here. For an invoice of
// Birigui with two receivables and three items, the RPS block is followed by two FATURA blocks,
// three SERVICO blocks and the e-mail lines.
void TF_eDoc::gerarNFSe(TNFe& rNFe) {
  const int id = rNFe.id_nota;
  rNFe.NFe.clear();
  rNFe.NFe.push_back("INCLUIRRPS");
  const Variant dados = dadosImpressao(*this, id);
  // The tag query chosen here carries the matching city condition itself. If the two disagreed,
  // the query would return no row and the block would hold no invoice fields, only the lines added
  // around them.
  if (!cidadeBirigui()) {
    // The SQL appends '|Observacao=' and the note's remarks to this parameter. Without receivables
    // the field therefore starts with a blank followed by |Observacao=; with them it starts with
    // NumeroFatura=. Null remarks add nothing, as Oracle joins a null as empty text.
    TQuery& q = abre(*this, kSqlTagsNFSe,
                     {{"id_nota_fiscal", Variant(id)}, {"dados_impressao", dados.IsClear() ? Variant(" ") : dados}});
    if (!q.IsEmpty()) adicionarCamposTX2(rNFe.NFe, q);
    q.Close();
    gerarLinhaImpressoraNFSe(rNFe.NFe);
    incluirEmailsTX2NFSe(rNFe.NFe, id);
    rNFe.NFe.push_back("SALVARRPS");
  } else {
    // This layout has a separate Observacao field, so the receivables' text stands alone in
    // DADOSIMPRESSAO and nothing is joined to it.
    TQuery& q = abre(*this, kSqlTagsNFSeBirigui,
                     {{"id_nota_fiscal", Variant(id)}, {"dados_impressao", dados.IsClear() ? Variant(std::string{}) : dados}});
    if (!q.IsEmpty()) adicionarCamposTX2(rNFe.NFe, q);
    q.Close();
    gerarLinhaImpressoraNFSe(rNFe.NFe);
    // Closes the RPS block before the receivables and items, which are blocks of their own in this
    // dialect and not part of it.
    rNFe.NFe.push_back("SALVARRPS");
    TQuery& faturas = abre(*this, kSqlFaturaNFSe, {{"id_nota_fiscal", Variant(id)}});
    // CONT is read from the first row, before the loop moves on. With one receivable it is 1 and
    // no block is written; its number, value and due date then appear only in the DADOSIMPRESSAO
    // text. With two it is 2, and both rows are written.
    if (!faturas.IsEmpty() && faturas.FieldByName("CONT").AsInteger() > 1) {
      for (; !faturas.Eof(); faturas.Next()) {
        rNFe.NFe.push_back("INCLUIRFATURA");
        rNFe.NFe.push_back("NumFatura=" + faturas.FieldByName("NUMERO_TITULO").AsString());
        rNFe.NFe.push_back("VencimentoFatura=" + faturas.FieldByName("VENCIMENTO").AsString());
        rNFe.NFe.push_back("ValorFatura=" + faturas.FieldByName("VALOR").AsString());
        rNFe.NFe.push_back("SALVARFATURA");
      }
    }
    faturas.Close();
    TQuery& itens = abre(*this, kSqlItensNFSeBirigui, {{"id_nota_fiscal", Variant(id)}});
    // Needs no test for an empty result: without items Eof holds at once and no SERVICO block is
    // written.
    for (; !itens.Eof(); itens.Next()) {
      rNFe.NFe.push_back("INCLUIRSERVICO");
      adicionarCamposTX2(rNFe.NFe, itens);
      rNFe.NFe.push_back("SALVARSERVICO");
    }
    itens.Close();
    incluirEmailsTX2NFSe(rNFe.NFe, id);
  }
  // Both dialects meet here, after their last line has been added, so anything pushed later would
  // not be in the list handed over.
  gravarTX2NFe(rNFe);
}

}  // namespace edoc
