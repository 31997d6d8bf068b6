// U_eDocListas.cpp - the CT-e, trip, NFS-e and MDF-e tabs of the document
// manager: their lists, grids and entry points, the selection of each and
// the work sets built from it (CT-e and MDF-e by their own ids in key 1),
// the trip and MDF-e links of a manifest, and their observation buttons.
//
// The operations behind the shared buttons on these tabs (send, resolve,
// cancel, modes, status, printing) come with their documents' issues and
// say so; the frame routes to them by the active tab.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <string>

namespace edoc {

using namespace platform::vcl;
using core::CriaControle;
using platform::Variant;
using platform::db::TQuery;

namespace {

// Key of TALVO.CLAUSULA_IN that carries the ticked rows from a grid to a work set: insereMarcadas
// empties and refills it just before the set is reopened. kSqlCTeSelecionado has the same 1
// written out in its text, so the two must change together.
constexpr int kChaveSelecao = 1;
// Key whose rows name the MDF-e of the list. It reaches the SQL through chaveIn, while the keys of
// the CT-e list (15) and of the trip list (14) are written straight into their statements.
constexpr int kChaveMDFe = 16;

// Shared by the CT-e, NFS-e and MDF-e entries for an empty list; the trip entry passes a text of
// its own.
constexpr const char* kSemDocumentoProprio = "Nenhum documento eletrônico (Próprio) a ser gerenciado";

// The carrier's own insurance row of a CT-e (the lowest of RESPONSAVEL_SEGURO 4).
constexpr const char* kSeguro =
    "       (SELECT S.NUMERO_AVERBACAO FROM TALVO_FIS.CTE_SEGURO S\n"
    "         WHERE S.ID_CTE_SEGURO = (SELECT MIN(S2.ID_CTE_SEGURO) FROM TALVO_FIS.CTE_SEGURO S2\n"
    "                                   WHERE S2.ID_CTE = CT.ID_CTE AND S2.RESPONSAVEL_SEGURO = 4)) NUMERO_AVERBACAO,\n"
    "       (SELECT DECODE(S.SITUACAO_AVERBACAO, 'A', 'Aut', 'P', 'Proc', 'C', 'Canc') FROM TALVO_FIS.CTE_SEGURO S\n"
    "         WHERE S.ID_CTE_SEGURO = (SELECT MIN(S2.ID_CTE_SEGURO) FROM TALVO_FIS.CTE_SEGURO S2\n"
    "                                   WHERE S2.ID_CTE = CT.ID_CTE AND S2.RESPONSAVEL_SEGURO = 4))\n"
    "         SITUACAO_AVERBACAO,\n";

// A CT-e in P or D outside a hand-typed category starts selected.
constexpr const char* kSelCTe =
    "CASE WHEN CT.SITUACAO IN ('P', 'D') AND NVL(CC.DOCUMENTO_MANUAL, 0) = 0 THEN 1 ELSE 0 END SEL";

// Text of the CT-e list. It has no parameter, because the ids come from key 15, so closing and
// opening the query is enough to read a new set. The outer joins keep a CT-e that lacks an issuer
// or a category, and a missing category counts as DOCUMENTO_MANUAL 0. kSeguro ends in a comma, so
// a column has to follow it.
std::string sqlCte() {
  // SEL is worked out per row: a CT-e in D without a category gets 1, one in D whose category has
  // DOCUMENTO_MANUAL 1 gets 0, and one in A gets 0 whatever its category.
  return std::string("SELECT ") + kSelCTe +
         ",\n"
         "       CT.ID_CTE, CT.ID_CTE ID_NOTA_FISCAL, CT.MODELO_DOCUMENTO_FISCAL MODELO, CT.ESPECIE, CT.SERIE,\n"
         "       CT.NUMERO_DOCUMENTO, CT.SITUACAO,\n"
         "       SUBSTR(TALVO_FIS.PKG_CTE.DESCRICAO_SITUACAO(CT.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
         "       DECODE(CT.TIPO_CTE, 0, 'Normal', 1, 'Complemento de Valores', 2, 'Anulação de Valores',\n"
         "              3, 'Substitutivo') DESCRICAO_TIPO_CTE,\n"
         "       TALVO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(NVL(CT.FORMA_EMISSAO, 1)) MODO,\n"
         "       CT.NUMERO_PROTOCOLO || ' - ' || TO_CHAR(CT.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') PROTOCOLO,\n"
         "       CT.NUMERO_PROTOCOLO_CANCELAMENTO || ' - ' ||\n"
         "         TO_CHAR(CT.DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS') PROTOCOLO_CANCELAMENTO,\n"
         "       CT.DATA_EMISSAO, NVL(CT.VALOR_PRESTACAO_SERVICO_TOTAL, 0) VALOR_PREST_SERVICO_TOTAL,\n"
         "       CT.VALOR_PRESTACAO_SERVICO_TOTAL, CT.VALOR_TOTAL_CARGA, CT.FORMA_EMISSAO, CT.CODIGO_EMPRESA,\n"
         "       TALVO.SO_NUMERO(E.CPF_CNPJ) CNPJ, E.NOME, NVL(CC.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL,\n" +
         kSeguro +
         "       NULL LINHA_DIGITAVEL, NVL(CT.CTE_IMPORTADO_TERCEIRO, 0) CTE_IMPORTADO_TERCEIRO, CT.CHAVE_ACESSO\n"
         "  FROM TALVO_FIS.CTE CT, TALVO_VEN.ENTIDADE E, TALVO_FIS.CATEGORIA_CTE CC\n"
         " WHERE CT.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 15)\n"
         "   AND CT.FECHADO = 1\n"
         "   AND E.ID_ENTIDADE(+) = CT.EMITENTE_ID_ENTIDADE\n"
         "   AND CC.ID_CATEGORIA_CTE(+) = CT.ID_CATEGORIA_CTE\n"
         " ORDER BY CT.NUMERO_DOCUMENTO, CT.ID_CTE";
}

/// The closed CT-e of the trips `viagens` selects (a condition on V.ID_CTE_VIAGEM)
/// issued by the trip's own issuer: those that name their trip order, and
/// those a trip order names whose own trip order names none.
std::string sqlViagem(const std::string& viagens) {
  // Builds one half of the union. Both halves take the same select list from here, as UNION
  // requires, and differ only in how the CT-e is tied to the trip order. `ligacao` opens the WHERE
  // and is followed by AND, so a condition with OR would need its own parentheses; the same goes
  // for `viagens`.
  auto parte = [&](const char* ligacao) {
    // The issuers are compared by the digits of CPF_CNPJ and not by entity id, so two entity rows
    // with the same number still match. Those joins are inner: a CT-e or a trip without an issuer
    // drops out, while a missing category or recipient does not remove the row.
    return std::string("SELECT ") + kSelCTe +
           ",\n"
           "       CT.MODELO_DOCUMENTO_FISCAL MODELO, CT.ESPECIE, CT.SERIE, CT.NUMERO_DOCUMENTO, CT.SITUACAO,\n"
           "       SUBSTR(TALVO_FIS.PKG_CTE.DESCRICAO_SITUACAO(CT.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
           "       CC.DESCRICAO CATEGORIA, CT.DESTINATARIO_ID_ENTIDADE ID_ENTIDADE_DEST, D.NOME NOME_DEST,\n"
           "       CT.DATA_EMISSAO, CT.VALOR_TOTAL_CARGA,\n"
           "       NVL(CT.VALOR_PRESTACAO_SERVICO_TOTAL, 0) VALOR_PRESTACAO_SERVICO_TOTAL, CT.USUARIO_CRIACAO,\n"
           "       CT.FORMA_EMISSAO, TALVO.SO_NUMERO(EM.CPF_CNPJ) CNPJ, CT.CODIGO_EMPRESA,\n"
           "       TALVO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(NVL(CT.FORMA_EMISSAO, 1)) MODO, CT.ID_CTE,\n"
           "       VP.ID_CTE_VIAGEM, NVL(CC.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL,\n" +
           kSeguro +
           "       CT.CHAVE_ACESSO\n"
           "  FROM TALVO_FIS.CTE CT, TALVO_FIS.CTE_VIAGEM_PEDIDO VP, TALVO_FIS.CTE_VIAGEM V,\n"
           "       TALVO_VEN.ENTIDADE EM, TALVO_VEN.ENTIDADE EV, TALVO_FIS.CATEGORIA_CTE CC, TALVO_VEN.ENTIDADE D\n"
           " WHERE " +
           ligacao +
           "\n"
           "   AND V.ID_CTE_VIAGEM = VP.ID_CTE_VIAGEM\n"
           "   AND " +
           viagens +
           "\n"
           "   AND CT.FECHADO = 1\n"
           "   AND EM.ID_ENTIDADE = CT.EMITENTE_ID_ENTIDADE\n"
           "   AND EV.ID_ENTIDADE = V.EMITENTE_ID_ENTIDADE\n"
           "   AND TALVO.SO_NUMERO(EM.CPF_CNPJ) = TALVO.SO_NUMERO(EV.CPF_CNPJ)\n"
           "   AND CC.ID_CATEGORIA_CTE(+) = CT.ID_CATEGORIA_CTE\n"
           "   AND D.ID_ENTIDADE(+) = CT.DESTINATARIO_ID_ENTIDADE\n";
  };
  // A CT-e whose ID_CTE_VIAGEM_PEDIDO is 5 comes from the first half when order 5 exists; with a
  // null there, NOT EXISTS holds and the second half finds it through VP.ID_CTE. UNION also folds
  // equal rows, so a CT-e named by two orders of one trip shows once, but named by orders of two
  // trips it shows twice, as ID_CTE_VIAGEM differs. The outer SELECT lets the ORDER BY use the
  // column names of the joined result.
  return "SELECT * FROM (\n" + parte("VP.ID_CTE_VIAGEM_PEDIDO = CT.ID_CTE_VIAGEM_PEDIDO") + "UNION\n" +
         parte("VP.ID_CTE = CT.ID_CTE\n"
               "   AND NOT EXISTS (SELECT 1 FROM TALVO_FIS.CTE_VIAGEM_PEDIDO X\n"
               "                    WHERE X.ID_CTE_VIAGEM_PEDIDO = CT.ID_CTE_VIAGEM_PEDIDO)") +
         ") ORDER BY ESPECIE, SERIE, NUMERO_DOCUMENTO, ID_CTE";
}

// The condition the trip list starts with. Key 14 must hold the trip ids before Q_Viagem opens;
// habilitaEdoc_Nfe_Cte swaps this condition for the manifest's.
constexpr const char* kViagensDaChave =
    "V.ID_CTE_VIAGEM IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 14)";
// The trips whose orders are invoiced in one manifest.
constexpr const char* kViagensDoRomaneio =
    "V.ID_CTE_VIAGEM IN (SELECT VP2.ID_CTE_VIAGEM FROM TALVO_FIS.CTE_VIAGEM_PEDIDO VP2, TALVO_MAT.NOTA_SAIDA NS\n"
    "                     WHERE NS.SEQUENCIAL_PEDIDO = VP2.SEQUENCIAL_PEDIDO\n"
    "                       AND NS.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)";

// Lists trips and not CT-e. DISTINCT is needed because a trip appears once per order and invoice
// that ties it to the manifest.
constexpr const char* kSqlVerificaFatNFeCTe =
    "SELECT DISTINCT VP.ID_CTE_VIAGEM\n"
    "  FROM TALVO_FIS.CTE_VIAGEM_PEDIDO VP, TALVO_MAT.NOTA_SAIDA NS\n"
    " WHERE NS.SEQUENCIAL_PEDIDO = VP.SEQUENCIAL_PEDIDO\n"
    "   AND NS.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO\n"
    " ORDER BY VP.ID_CTE_VIAGEM";

// Work set of the ticked CT-e, read through key 1. ID_ENTIDADE_EMAIL follows TOMADOR_PAPEL: 0
// takes the sender, 1 the dispatcher, 2 the receiver, 3 the recipient and 4 the separate payer, so
// a CT-e with role 3 gets DESTINATARIO_ID_ENTIDADE; another value or null gives null. The MIN
// subqueries hold the note and the freight letter to one value per CT-e. The ORDER BY matters to
// code that goes to the last row, as the SEL handler does.
constexpr const char* kSqlCTeSelecionado =
    "SELECT CT.ID_CTE, CT.NUMERO_DOCUMENTO, CT.SERIE, CT.ESPECIE, CT.SITUACAO, CT.FECHADO, CT.FORMA_EMISSAO,\n"
    "       CT.CHAVE_ACESSO, CT.CODIGO_EMPRESA,\n"
    "       SUBSTR(TALVO_NFE.DESCRICAO_SITUACAO(CT.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       TALVO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(NVL(CT.FORMA_EMISSAO, 1)) MODO,\n"
    "       CT.REMETENTE_ID_ENTIDADE,\n"
    "       (SELECT E.NOME FROM TALVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = CT.REMETENTE_ID_ENTIDADE) NOME_REMETENTE,\n"
    "       CT.EXPEDIDOR_ID_ENTIDADE,\n"
    "       (SELECT E.NOME FROM TALVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = CT.EXPEDIDOR_ID_ENTIDADE) NOME_EXPEDIDOR,\n"
    "       CT.RECEBEDOR_ID_ENTIDADE,\n"
    "       (SELECT E.NOME FROM TALVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = CT.RECEBEDOR_ID_ENTIDADE) NOME_RECEBEDOR,\n"
    "       CT.DESTINATARIO_ID_ENTIDADE,\n"
    "       (SELECT E.NOME FROM TALVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = CT.DESTINATARIO_ID_ENTIDADE)\n"
    "         NOME_DESTINATARIO,\n"
    "       CT.TOMADOR_ID_ENTIDADE,\n"
    "       (SELECT E.NOME FROM TALVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = CT.TOMADOR_ID_ENTIDADE) NOME_TOMADOR,\n"
    "       CT.TOMADOR_PAPEL,\n"
    "       DECODE(CT.TOMADOR_PAPEL, 0, CT.REMETENTE_ID_ENTIDADE, 1, CT.EXPEDIDOR_ID_ENTIDADE,\n"
    "              2, CT.RECEBEDOR_ID_ENTIDADE, 3, CT.DESTINATARIO_ID_ENTIDADE, 4, CT.TOMADOR_ID_ENTIDADE)\n"
    "         ID_ENTIDADE_EMAIL,\n"
    "       EM.NOME NOME_EMITENTE, EM.CIDADE || '-' || EM.UF CIDADE_EMITENTE,\n"
    "       (SELECT MIN(NS.ID_NOTA_FISCAL) FROM TALVO_FIS.CTE_VIAGEM_PEDIDO VP, TALVO_MAT.NOTA_SAIDA NS\n"
    "         WHERE VP.ID_CTE_VIAGEM_PEDIDO = CT.ID_CTE_VIAGEM_PEDIDO\n"
    "           AND NS.SEQUENCIAL_PEDIDO = VP.SEQUENCIAL_PEDIDO) ID_NOTA_FISCAL,\n"
    "       (SELECT MIN(CF.SEQUENCIAL_CARTA_FRETE) FROM TALVO_FIS.CTE_CARTA_FRETE CF WHERE CF.ID_CTE = CT.ID_CTE)\n"
    "         SEQUENCIAL_CARTA_FRETE,\n"
    "       NVL(CC.DOCUMENTO_MANUAL, 0) DOCUMENTO_MANUAL,\n"
    "       CASE WHEN EXISTS (SELECT 1 FROM TALVO_FIS.CTE_CARTA_FRETE CF, TALVO_FIS.CTE_CARTA_FRETE_EMISSAO X\n"
    "                          WHERE CF.ID_CTE = CT.ID_CTE\n"
    "                            AND X.SEQUENCIAL_CARTA_FRETE = CF.SEQUENCIAL_CARTA_FRETE) THEN 1 ELSE 0 END IMPRESSA,\n"
    "       NVL(CT.CTE_IMPORTADO_TERCEIRO, 0) CTE_IMPORTADO_TERCEIRO,\n"
    "       NVL(CC.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) DOCUMENTO_EMITIDO_FORA_SISTEMA\n"
    "  FROM TALVO_FIS.CTE CT, TALVO_VEN.ENTIDADE EM, TALVO_FIS.CATEGORIA_CTE CC\n"
    " WHERE CT.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND EM.ID_ENTIDADE(+) = CT.EMITENTE_ID_ENTIDADE\n"
    "   AND CC.ID_CATEGORIA_CTE(+) = CT.ID_CATEGORIA_CTE\n"
    " ORDER BY CT.NUMERO_DOCUMENTO, CT.ID_CTE";

// The parameter is called ID_NOTA_FISCAL but takes a CLAUSULA_IN key, whose rows hold the note
// ids. The join to NOTA_SAIDA is inner, so a note without an outgoing row is not listed. MODELO is
// the note's own model and falls back to that of its order category. SEL starts at 1 for P and D,
// with no test of a manual category as in the CT-e lists.
constexpr const char* kSqlNFSe =
    "SELECT DECODE(NF.SITUACAO, 'P', 1, 'D', 1, 0) SEL, NVL(M.CODIGO, MC.CODIGO) MODELO, NF.ESPECIE, NF.SERIE,\n"
    "       NF.NUMERO_DOCUMENTO, SUBSTR(TALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       TALVO_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)) MODO, CP.DESCRICAO CATEGORIA,\n"
    "       NF.ID_ENTIDADE_DEST, E.CODIGO_ENTIDADE CODIGO_ENTIDADE_DEST, NF.NOME_DEST, NF.DATA_EMISSAO,\n"
    "       NS.DATA_SAIDA DATA_SAIDA_ENTRADA, NF.VALOR_TOTAL,\n"
    "       NF.USUARIO_CRIACAO || ' - ' || TO_CHAR(NF.DATA_CRIACAO, 'DD/MM/YYYY HH24:MI:SS') CRIACAO,\n"
    "       NF.ID_NOTA_FISCAL, NF.CHAVE_ACESSO, NF.SITUACAO, NF.CODIGO_EMPRESA, NF.TIPO_DOCUMENTO,\n"
    "       NF.FORMA_EMISSAO, NS.SEQUENCIAL_NOTA_SAIDA, NF.USUARIO_CRIACAO,\n"
    "       (SELECT MIN(R.SEQUENCIAL_TITULO_RECEBER) FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R\n"
    "         WHERE R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_TITULO_RECEBER,\n"
    "       NULL LINHA_DIGITAVEL\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_MAT.NOTA_SAIDA NS, TALVO_FIS.MODELO_DOCUMENTO_EFD M,\n"
    "       TALVO_VEN.CATEGORIA_PEDIDO CP, TALVO_FIS.MODELO_DOCUMENTO_EFD MC, TALVO_VEN.ENTIDADE E\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = :ID_NOTA_FISCAL)\n"
    "   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "   AND M.ID_MODELO_DOCUMENTO_EFD(+) = NF.ID_MODELO_DOCUMENTO_EFD\n"
    "   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO(+) = NS.SEQUENCIAL_CATEGORIA_PEDIDO\n"
    "   AND MC.ID_MODELO_DOCUMENTO_EFD(+) = CP.ID_MODELO_DOCUMENTO_EFD\n"
    "   AND E.ID_ENTIDADE(+) = NF.ID_ENTIDADE_DEST\n"
    " ORDER BY NF.ESPECIE, NF.SERIE, NF.NUMERO_DOCUMENTO, NF.ID_NOTA_FISCAL";

/// The MDF-e list's columns over `condicao`, SEL preset to `sel`; `extra` adds columns.
std::string sqlMDFe(const char* sel, const std::string& condicao, const char* extra = "") {
  // `condicao` is followed by AND, so one that contains OR must come in parentheses, as
  // kMDFeRomaneioViagem does; without them the closed test would bind to its last branch alone.
  // `extra` follows the last column directly and must start with a comma. Each total is taken as 0
  // when null: null, 2, 3 and null add up to 5, where a plain sum would give null.
  return std::string("SELECT ") + sel +
         " SEL, 'MDF' ESPECIE, M.*,\n"
         "       SUBSTR(TALVO_FIS.PKG_MDFE.DESCRICAO_SITUACAO(M.SITUACAO_MDFE), 1, 100) DESCRICAO_SITUACAO,\n"
         "       TALVO_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO(NVL(M.FORMA_EMISSAO, 1)) MODO,\n"
         "       DECODE(M.TIPO_EMITENTE, 1, 'Prestador de Serviço de Transporte',\n"
         "              2, 'Transportador de Carga Própria') DESCRICAO_TIPO_EMITENTE,\n"
         "       NVL(M.TOTAL_QUANTIDADE_CTE, 0) + NVL(M.TOTAL_QUANTIDADE_CT, 0) + NVL(M.TOTAL_QUANTIDADE_NFE, 0)\n"
         "         + NVL(M.TOTAL_QUANTIDADE_NF, 0) TOTAL_QUANTIDADE_DOC" +
         extra +
         "\n"
         "  FROM TALVO_FIS.MDFE M\n"
         " WHERE " +
         condicao +
         "\n"
         "   AND M.SITUACAO_FECHAMENTO = 'F'\n"
         " ORDER BY M.NUMERO_MDFE, M.ID_MDFE";
}

// The MDF-e of a manifest (or of the master manifest it was loaded into) or of a trip.
constexpr const char* kMDFeRomaneioViagem =
    "(M.SEQUENCIAL_ROMANEIO = (SELECT NVL(R.SEQUENCIAL_ROMANEIO_MESTRE, R.SEQUENCIAL_ROMANEIO)\n"
    "                            FROM TALVO_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO)\n"
    "        OR M.ID_CTE_VIAGEM = :ID_CTE_VIAGEM)";

// The key is written into the text and not bound, so the queries built on it open without a
// parameter: chaveIn(16) ends in "C.CHAVE = 16)".
std::string chaveIn(int chave) {
  return "M.ID_MDFE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = " + std::to_string(chave) + ")";
}

// Built at the first call and kept, since the text does not vary. Rows start with SEL 1 whatever
// their state, unlike the CT-e lists, which test it.
const std::string& sqlMDFeDaChave() {
  static const std::string s = sqlMDFe("1", chaveIn(kChaveMDFe));
  return s;
}
// The same columns as the keyed list, but with SEL 0, so the MDF-e found through a manifest or a
// trip start unticked. Both parameters must be set before opening.
const std::string& sqlMDFeRomaneioViagem() {
  static const std::string s = sqlMDFe("0", kMDFeRomaneioViagem);
  return s;
}

// Value of the current row, or Null when the query is closed or has no row, so a caller can pass
// the result on without testing first. Right after an opening that is the first row, which is how
// the entry points take company and issuer from their lists.
Variant campo(TQuery& q, const char* nome) {
  return q.Active() && !q.IsEmpty() ? q.FieldByName(nome).Value() : Variant::Null();
}

// The Close is what makes the statement run again: the lists and work sets depend on CLAUSULA_IN
// rows that change between openings, and a query left open would keep the rows it has already
// read. Parameter values are not touched here.
void reabre(TQuery& q) {
  q.Close();
  q.Open();
}

/// Key `chave` rebuilt from the shown rows of `v` whose SEL is 1, in view order: their `campo`.
void insereMarcadas(TcxGridTableView& v, int chave, const char* campo) {
  // Cleared before anything is added, so ids of an earlier selection cannot mix with this one.
  // With no row ticked the key stays empty and the work set built on it opens without rows.
  core::LimpaClausulaIn(chave);
  // Both columns are looked up in the view and not in the dataset, so the grid must have them.
  // That is why the NFS-e and MDF-e grids carry their id as a hidden column.
  TcxGridColumn* sel = v.GetColumnByFieldName("SEL");
  TcxGridColumn* id = v.GetColumnByFieldName(campo);
  // Goes by the rows the view shows, so a ticked row that the view leaves out does not enter the
  // selection.
  for (int i : v.ViewOrder()) {
    // A null SEL counts as not ticked and is tested before AsInteger is asked of it.
    const Variant marcado = v.Values(i, sel);
    if (!marcado.IsClear() && marcado.AsInteger() == 1) core::InsereClausulaIn(chave, Variant(v.Values(i, id).AsInteger()));
  }
}

/// Every document of the set is in typing, else the warning and a silent abort.
void exigeDigitacao(TQuery& w, const char* campoSituacao, const char* nenhum, const char* foraDeDigitacao) {
  // Tested apart from the state, since the loop below would pass an empty set without complaint.
  // Abort leaves by exception, so the code after a call runs only when there is at least one row
  // and all rows are in D.
  if (w.IsEmpty()) {
    MessageDlg(nenhum, TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  // Stops at the first row in another state: with D, A, D the warning comes at the second row and
  // the third is not read.
  for (w.First(); !w.Eof(); w.Next())
    if (w.FieldByName(campoSituacao).AsString() != "D") {
      MessageDlg(foraDeDigitacao, TMsgDlgType::mtWarning, mbOK);
      platform::Abort();
    }
  // Back to the first row, because the callers read the document's id from the current row right
  // after this check.
  w.First();
}

}  // namespace

// ---- controls -------------------------------------------------------------------------------

TcxGridDBTableView* TF_eDoc::montaGrade(TTabSheet* aba, const char* nomeGrid, const char* nomeVisao,
                                       platform::db::TDataSource* ds, const std::vector<ColunaGrade>& colunas,
                                       TcxGrid*& grid, int altura) {
  // The grid goes back through the reference parameter and the view as the result, since the form
  // keeps both. The tab is the parent that shows it; the form is the owner.
  grid = CriaControle<TcxGrid>(this, aba, nomeGrid, 0, 0, 890, altura);
  // Created with the form as owner, in the VCL manner, so nothing here deletes it.
  auto* v = new TcxGridDBTableView(this);
  v->SetName(nomeVisao);
  v->DataController.DataSource = ds;
  v->OptionsView.GroupByBox = false;
  // Rows come from the query alone; on the grid a person may change the tick but not add or remove
  // a document.
  v->OptionsData.Inserting = false;
  v->OptionsData.Deleting = false;
  // Column names join the view's name and the field, as in "cxGridDBTViagemSEL", which keeps them
  // distinct among the four grids of one owner although the fields repeat.
  const std::string n = nomeVisao;
  for (const ColunaGrade& c : colunas) {
    // The comparison goes through string_view to compare the characters; two const char* would be
    // compared by address.
    const bool sel = std::string_view(c.campo) == "SEL";
    TcxGridDBColumn* col = v->CreateColumn(n + c.campo, c.caption, c.campo, sel);
    col->Visible = c.visivel;
    if (sel) {
      // the row's tick, as a person clicks it
      col->Kind = TcxColumnKind::CheckBox;
      // These must match the 1 and 0 that the SQL gives SEL and that insereMarcadas looks for.
      col->Properties.ValueChecked = "1";
      col->Properties.ValueUnchecked = "0";
    }
  }
  grid->AddLevel(v);
  return v;
}

// Creates the queries, then their data sources, and then the grids, which need the data sources to
// exist. No query is opened here: the entry points and the tab change do that, once the keys or
// parameters are in place. It has to run before any of them.
void TF_eDoc::montaListasDocumentos() {
  // The entries hold references to the form's own pointers, so the assignments in the loop fill
  // the members although the table itself is const and local.
  const struct {
    std::unique_ptr<TQuery>& q;
    std::unique_ptr<platform::db::TDataSource>& ds;
    const char* nome;
    std::string sql;
  } listas[] = {
      {Q_Cte, DS_Cte, "Q_Cte", sqlCte()},
      {Q_Viagem, DS_Viagem, "Q_Viagem", sqlViagem(kViagensDaChave)},
      {Q_NFSe, DS_NFSe, "Q_NFSe", kSqlNFSe},
      {Q_MDFe, DS_MDFe, "Q_MDFe", sqlMDFeDaChave()},
  };
  for (const auto& l : listas) {
    l.q = core::NovaQuery();
    l.q->Name = l.nome;
    l.q->SQL.SetText(l.sql);
    // SEL is a computed column with no table field behind it. Cached updates let a tick change the
    // row in memory without a write to the database.
    l.q->SetCachedUpdates(true);
    l.ds = std::make_unique<platform::db::TDataSource>();
    l.ds->SetDataSet(l.q.get());
  }
  // Queries read by code and not shown in a grid, so they get neither a data source nor cached
  // updates. The selected MDF-e also bring DATA_HORA_EVENTO, the authorisation time with the blank
  // between date and time replaced by T.
  const struct {
    std::unique_ptr<TQuery>& q;
    const char* nome;
    std::string sql;
  } outras[] = {
      {Q_CTeSelecionado, "Q_CTeSelecionado", kSqlCTeSelecionado},
      {Q_MDFeSelecionado, "Q_MDFeSelecionado",
       sqlMDFe("1", chaveIn(kChaveSelecao),
               ",\n       REPLACE(TO_CHAR(M.DATA_AUTORIZACAO, 'YYYY-MM-DD HH24:MI:SS'), ' ', 'T') DATA_HORA_EVENTO")},
      {Q_VerificaFat_NFe_CTe, "Q_VerificaFat_NFe_CTe", kSqlVerificaFatNFeCTe},
      {Q_VerificaFatVia_MDFe, "Q_VerificaFatVia_MDFe",
       std::string("SELECT M.ID_MDFE, M.SITUACAO_MDFE FROM TALVO_FIS.MDFE M WHERE ") + kMDFeRomaneioViagem +
           " ORDER BY M.NUMERO_MDFE"},
  };
  // Just the text is set; the manifest and trip parameters are given at the time of use, as
  // verificarMDFeRomaneioViagem does.
  for (const auto& o : outras) {
    o.q = core::NovaQuery();
    o.q->Name = o.nome;
    o.q->SQL.SetText(o.sql);
  }
  // Makes an AfterOpen handler that formats the named fields. The list is captured by copy because
  // the handler outlives this method. FindField returns null for an absent column, which is then
  // skipped. With "#,0.00" the value 1234.5 is shown with a thousands separator and two decimals.
  const auto moeda = [](const std::vector<const char*>& campos, const char* formato) {
    return [campos, formato](platform::db::TDataSet& ds) {
      for (const char* c : campos)
        if (platform::db::TField* f = ds.FindField(c)) f->DisplayFormat = formato;
    };
  };
  // Set on opening and not once, so the format also holds when the list is opened again.
  Q_Cte->AfterOpen =
      moeda({"VALOR_PREST_SERVICO_TOTAL", "VALOR_PRESTACAO_SERVICO_TOTAL", "VALOR_TOTAL_CARGA"}, "#,0.00");
  Q_Viagem->AfterOpen = moeda({"VALOR_TOTAL_CARGA", "VALOR_PRESTACAO_SERVICO_TOTAL"}, "#,0.00");
  Q_NFSe->AfterOpen = moeda({"VALOR_TOTAL"}, "#,0.00");
  // Written out because its two fields differ: the cargo value has two decimals and the document
  // count none.
  Q_MDFe->AfterOpen = [](platform::db::TDataSet& ds) {
    if (platform::db::TField* f = ds.FindField("TOTAL_VALOR_MERCADORIA_TRANSP")) f->DisplayFormat = "#,0.00";
    if (platform::db::TField* f = ds.FindField("TOTAL_QUANTIDADE_DOC")) f->DisplayFormat = "#,0";
  };
  // A new trip in the trip list (the manifest tab hidden) brings its MDF-e.
  Q_Viagem->AfterScroll = [this](platform::db::TDataSet& ds) {
    // With the manifest tab visible the MDF-e belong to the manifest, and scrolling must not
    // replace them with those of one trip. The empty test comes before the field is read.
    if (TabSheetRomaneio->TabVisible() || ds.IsEmpty()) return;
    const int viagem = ds.FieldByName("ID_CTE_VIAGEM").AsInteger();
    // Moving between CT-e of one trip costs no query. Over rows of trips 7, 7 and 9, with 7
    // already remembered, only the step to 9 looks for an MDF-e.
    if (viagem == v_sequencial_viagem_selecionada) return;
    v_sequencial_viagem_selecionada = viagem;
    verificarMDFeRomaneioViagem(0, viagem);
  };

  // ID_CTE must stay among the columns, since insereMarcadas reads it from the view. The height of
  // 190 ends just above the tab's buttons, which start at 194.
  cxGridDBTCTeAvulso = montaGrade(TabSheetCTe, "cxGridCTe", "cxGridDBTCTeAvulso", DS_Cte.get(),
                                  {{"SEL", "Sel"},
                                   {"MODELO", "Mod"},
                                   {"ESPECIE", "Esp"},
                                   {"SERIE", "Série"},
                                   {"NUMERO_DOCUMENTO", "Documento"},
                                   {"ID_CTE", "ID"},
                                   {"SITUACAO_NOTA", "Situação"},
                                   {"DESCRICAO_TIPO_CTE", "Tipo"},
                                   {"MODO", "Modo"},
                                   {"NOME", "Emitente"},
                                   {"DATA_EMISSAO", "Emissão"},
                                   {"VALOR_PREST_SERVICO_TOTAL", "Valor Prestação"},
                                   {"NUMERO_AVERBACAO", "Averbação"},
                                   {"SITUACAO_AVERBACAO", "Sit. Averbação"},
                                   {"CHAVE_ACESSO", "Chave Acesso"}},
                                  cxGridCTe, 190);
  // These columns fit both texts Q_Viagem can have, by key and by manifest, because sqlViagem
  // varies just the trip condition. ID_CTE is again the field the selection reads.
  cxGridDBTViagem = montaGrade(TabSheetViagem, "cxGridViagem", "cxGridDBTViagem", DS_Viagem.get(),
                               {{"SEL", "Sel"},
                                {"MODELO", "Mod"},
                                {"ESPECIE", "Esp"},
                                {"SERIE", "Série"},
                                {"NUMERO_DOCUMENTO", "Documento"},
                                {"ID_CTE", "ID"},
                                {"ID_CTE_VIAGEM", "Viagem"},
                                {"SITUACAO_NOTA", "Situação"},
                                {"CATEGORIA", "Categoria"},
                                {"NOME_DEST", "Destinatário"},
                                {"DATA_EMISSAO", "Emissão"},
                                {"VALOR_TOTAL_CARGA", "Valor Carga"},
                                {"VALOR_PRESTACAO_SERVICO_TOTAL", "Valor Prestação"},
                                {"MODO", "Modo"},
                                {"NUMERO_AVERBACAO", "Averbação"},
                                {"CHAVE_ACESSO", "Chave Acesso"}},
                               cxGridViagem, 190);
  // ID_NOTA_FISCAL is hidden but must not be dropped: selecionarNFSe takes the ids from this
  // column.
  cxGridNFSeDBTb = montaGrade(TabSheetNFSe, "cxGridNFSe", "cxGridNFSeDBTb", DS_NFSe.get(),
                              {{"SEL", "Sel"},
                               {"MODELO", "Mod"},
                               {"ESPECIE", "Esp"},
                               {"SERIE", "Série"},
                               {"NUMERO_DOCUMENTO", "Documento"},
                               {"SITUACAO_NOTA", "Situação"},
                               {"MODO", "Modo"},
                               {"CODIGO_ENTIDADE_DEST", "Destinatário"},
                               {"NOME_DEST", "Razão Social"},
                               {"DATA_EMISSAO", "Emissão"},
                               {"VALOR_TOTAL", "Valor Total"},
                               {"USUARIO_CRIACAO", "Usuário Criação"},
                               {"ID_NOTA_FISCAL", "ID", false},
                               {"CHAVE_ACESSO", "Chave Acesso"}},
                              cxGridNFSe, 180);  // within the page also beside the print panel
  // The hidden ID_MDFE feeds selecionarMDFe. Fields such as MODELO, SERIE and NUMERO_MDFE reach
  // the grid through the M.* of sqlMDFe, so they are not named in the SQL.
  cxGridDBTVMDFe = montaGrade(TabSheetMDFe, "cxGridMDFe", "cxGridDBTVMDFe", DS_MDFe.get(),
                              {{"SEL", "Sel"},
                               {"MODELO", "Mod"},
                               {"ESPECIE", "Esp"},
                               {"SERIE", "Série"},
                               {"NUMERO_MDFE", "Documento"},
                               {"ID_MDFE", "ID", false},
                               {"DESCRICAO_SITUACAO", "Situação"},
                               {"MODO", "Modo"},
                               {"DESCRICAO_TIPO_EMITENTE", "Tipo MDFe"},
                               {"EMITENTE_ID_ENTIDADE", "Emitente Id", false},
                               {"EMITENTE_NOME", "Emitente"},
                               {"VEICULO1_PLACA", "Placa"},
                               {"DATA_EMISSAO", "Emissão"},
                               {"TOTAL_VALOR_MERCADORIA_TRANSP", "Valor Carga"},
                               {"USUARIO_CRIACAO", "Usuário Criação"},
                               {"TOTAL_QUANTIDADE_DOC", "Qtd Doc."},
                               {"USUARIO_CANCELAMENTO", "Usuário Cancelamento"},
                               {"DATA_CANCELAMENTO", "Data Cancelamento"},
                               {"CHAVE_ACESSO", "Chave Acesso"}},
                              cxGridMDFe, 190);
  // Only the two CT-e grids react to a tick, because there the kind of document, electronic or
  // hand-typed, decides which buttons are enabled.
  for (TcxGridDBTableView* v : {cxGridDBTCTeAvulso, cxGridDBTViagem})
    v->GetColumnByFieldName("SEL")->Properties.OnEditValueChanged = [this](TObject* s) {
      cxGridDBTCTeSelPropertiesEditValueChanged(s);
    };

  // Puts a button in the row under the grid at height 194, the caption serving as hint too.
  // Capturing by reference is enough, since the helper is used only within this method; the action
  // itself is moved into the button.
  auto botao = [&](TTabSheet* aba, const char* nome, const char* caption, int x, int w, TNotifyEvent acao) {
    auto* b = CriaControle<TBitBtn>(this, aba, nome, x, 194, w, 25);
    b->SetCaption(caption);
    b->SetHint(caption);
    b->OnClick = std::move(acao);
    return b;
  };
  // The CT-e tab and the trip tab each have their own insurance button, and both lead to
  // btnAverbarSeguroClick.
  btnAverbarSeguroManual = botao(TabSheetCTe, "btnAverbarSeguroManual", "Averbar Seguro", 4, 110,
                                 [this](TObject* s) { btnAverbarSeguroClick(s); });
  btnObservacoesViagem = botao(TabSheetViagem, "btnObservacoesViagem", "Observações", 4, 100,
                               [this](TObject* s) { btnObservacoesViagemClick(s); });
  // Positions leave 4 between neighbours: the first button covers 4 to 104, so this one starts at
  // 108; it ends at 258, so the next starts at 262. A change of one width moves those to its
  // right.
  btnDesfazerFaturamentoCTe = botao(TabSheetViagem, "btnDesfazerFaturamentoCTe", "Desfazer Manifestação", 108, 150,
                                    [this](TObject* s) { btnDesfazerFaturamentoCTeClick(s); });
  btnAverbarSeguro = botao(TabSheetViagem, "btnAverbarSeguro", "Averbar Seguro", 262, 110,
                           [this](TObject* s) { btnAverbarSeguroClick(s); });
  btnObservacaoMDFe = botao(TabSheetMDFe, "btnObservacaoMDFe", "Observações", 4, 100,
                            [this](TObject* s) { btnObservacaoMDFeClick(s); });
  btnInserirCondutor = botao(TabSheetMDFe, "btnInserirCondutor", "Inserir Condutor", 108, 120,
                             [this](TObject* s) { btnInserirCondutorClick(s); });
}

// ---- routing ----------------------------------------------------------------------------------

bool TF_eDoc::abaCTeAtiva() {
  // Two tabs list CT-e, so either counts. Visibility is tested along with the active page, so a
  // hidden tab does not attract the shared buttons even if the page control still holds it as
  // active.
  return (TabSheetCTe->TabVisible() && PageControl1->ActivePage() == TabSheetCTe) ||
         (TabSheetViagem->TabVisible() && PageControl1->ActivePage() == TabSheetViagem);
}

// The same double test as for the CT-e, with a single tab.
bool TF_eDoc::abaMDFeAtiva() { return TabSheetMDFe->TabVisible() && PageControl1->ActivePage() == TabSheetMDFe; }

// Visible and active, as in the two tests above.
bool TF_eDoc::abaNFSeAtiva() { return TabSheetNFSe->TabVisible() && PageControl1->ActivePage() == TabSheetNFSe; }

// ---- entry points -----------------------------------------------------------------------------

namespace {

/// Only `visivel` of the document tabs shown, and active.
void soAba(TPageControl& pc, std::initializer_list<TTabSheet*> todas, TTabSheet* visivel) {
  // `todas` must include `visivel`, otherwise it is activated without being made visible, and a
  // tab left out of the list keeps the visibility it had.
  for (TTabSheet* t : todas) t->SetTabVisible(t == visivel);
  pc.SetActivePage(visivel);
}

}  // namespace

// The CT-e and trip entries: `aba` the only document tab, its list reopened;
// false after `vazio` when it is empty, else the connection with the first
// row's issuer, its certificate, the reasons and the CT-e modes.
bool TF_eDoc::abreListaCTe(TTabSheet* aba, TQuery& lista, const char* vazio) {
  // The tabs are arranged before the list opens, so that the scroll handler of Q_Viagem finds the
  // manifest tab hidden and treats the list as one of trips.
  soAba(*PageControl1,
        {TabSheetMDFe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetRomaneio, TabSheetNFe, TabSheetViagem, TabSheetCTe},
        aba);
  for (TControl* c : std::initializer_list<TControl*>{btnExportaRomaneioExcel, BtnCertificados, btnTermoCompromisso,
                                                      btnComprovante})
    c->SetVisible(false);
  Panel4->SetVisible(true);
  btnDocumentos->SetVisible(true);
  LblDanfeDacte->SetCaption("DACTE");
  // Reopened so that the list reflects the key's rows as they are at this moment, even when the
  // form was used before.
  reabre(lista);
  // Leaves before parameters and connection are touched, since both are taken from the first row.
  // The callers see false and do not show the form.
  if (lista.IsEmpty()) {
    MessageDlg(vazio, TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  // Comes before the reasons are loaded, because those are read from Q_Parametros. The first row's
  // company stands for the whole list.
  abreParametros(campo(lista, "CODIGO_EMPRESA"));
  // The issuer's number, reduced to digits by the SQL. One connection serves the list, so it
  // follows the first row even if others have another issuer.
  configurarConexaoManager(campo(lista, "CNPJ"));
  VerificaVencimentoCertificado("cte");
  carregarMotivosContingencia(campo(*Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA").AsString());
  carregarModosCTe();
  return true;
}

void TF_eDoc::gerenciarCTe() {
  // The form is shown only after a list with rows has been opened and the connection set.
  if (abreListaCTe(TabSheetCTe, *Q_Cte, kSemDocumentoProprio)) ShowModal();
}

void TF_eDoc::gerenciarViagem() {
  // On an empty list the warning has already been given, so there is nothing left to do.
  if (!abreListaCTe(TabSheetViagem, *Q_Viagem, "Nenhum documento eletrônico a ser gerenciado")) return;
  // The first row decides which trip's MDF-e are brought. Its trip is remembered before the
  // search, so that the scroll handler does not repeat it for the same trip.
  Q_Viagem->First();
  v_sequencial_viagem_selecionada = Q_Viagem->FieldByName("ID_CTE_VIAGEM").AsInteger();
  // 0 stands for no manifest; the MDF-e is looked for by trip alone.
  verificarMDFeRomaneioViagem(0, v_sequencial_viagem_selecionada);
  ShowModal();
}

// `chave` is the CLAUSULA_IN key that holds the note ids, not the id of a note. The caller must
// have filled it.
void TF_eDoc::gerenciarNFSe(int chave) {
  soAba(*PageControl1,
        {TabSheetMDFe, TabSheetCTe, TabSheetOrdemCompra, TabSheetRomaneio, TabSheetViagem, TabSheetNFe, TabSheetNFSe},
        TabSheetNFSe);
  btnExportaRomaneioExcel->SetVisible(false);
  btnComprovante->SetVisible(false);
  Q_NFSe->Close();
  // Set between Close and Open, so the statement runs with the new key.
  Q_NFSe->ParamByName("ID_NOTA_FISCAL").SetAsInteger(chave);
  Q_NFSe->Open();
  Panel4->SetVisible(true);
  // As in the other entries, an empty list ends here: the company is read from a row, and the form
  // is not shown.
  if (Q_NFSe->IsEmpty()) {
    MessageDlg(kSemDocumentoProprio, TMsgDlgType::mtWarning, mbOK);
    return;
  }
  const Variant empresa = campo(*Q_NFSe, "CODIGO_EMPRESA");
  abreParametros(empresa);
  // The NFS-e list has no issuer number among its columns, so Null is passed where the CT-e and
  // MDF-e entries give one.
  configurarConexaoManager(Variant::Null());
  VerificaVencimentoCertificado("nfse");
  carregarMotivosContingencia(campo(*Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA").AsString());
  preparaPaineis(empresa, 600, false);
  ShowModal();
  preencherModoNFSe();
}

void TF_eDoc::gerenciarMDFe() {
  // Same order as the CT-e entry: tabs and buttons first, then the list, then parameters and
  // connection from its first row, and at the end the form.
  soAba(*PageControl1,
        {TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetRomaneio, TabSheetNFe, TabSheetViagem, TabSheetMDFe},
        TabSheetMDFe);
  Panel4->SetVisible(true);
  // the driver inclusion is offered on the tab
  for (TControl* c : std::initializer_list<TControl*>{btnEncerra, btnPreview, btnExporta, btnInserirCondutor})
    c->SetVisible(true);
  // PageControl1Change sets these buttons again when tabs are turned, so a change in what the
  // MDF-e tab offers has to be made in both places.
  for (TControl* c : std::initializer_list<TControl*>{btnComprovante, btnInutiliza, btnDocumentos,
                                                      btnTermoCompromisso, BtnCertificados})
    c->SetVisible(false);
  LblDanfeDacte->SetCaption("DAMDFE");
  // At this point the list runs whatever text Q_MDFe holds: the keyed one from
  // montaListasDocumentos unless habilitaEdocViagem has replaced it.
  reabre(*Q_MDFe);
  if (Q_MDFe->IsEmpty()) {
    MessageDlg(kSemDocumentoProprio, TMsgDlgType::mtWarning, mbOK);
    return;
  }
  abreParametros(campo(*Q_MDFe, "CODIGO_EMPRESA"));
  // EMITENTE_CNPJ comes through M.* and is passed as the table has it, while the CT-e lists reduce
  // theirs to digits.
  configurarConexaoManager(campo(*Q_MDFe, "EMITENTE_CNPJ"));
  VerificaVencimentoCertificado("mdfe");
  carregarMotivosContingencia(campo(*Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA").AsString());
  carregarModosMDFe();
  ShowModal();
}

// Turns the trip list into that of one manifest and shows the trip tab only if the manifest has
// CT-e. PageControl1Change calls it again at each turn to the trip tab while
// v_sequencial_romaneio_viagem is not 0, so the list is read afresh.
void TF_eDoc::habilitaEdoc_Nfe_Cte(int sequencial_romaneio) {
  Q_Viagem->Close();
  // The text comes before the parameter, as :SEQUENCIAL_ROMANEIO exists only in the manifest's
  // condition. It appears in both halves of the union and is set once by name.
  Q_Viagem->SQL.SetText(sqlViagem(kViagensDoRomaneio));
  Q_Viagem->ParamByName("SEQUENCIAL_ROMANEIO").SetAsInteger(sequencial_romaneio);
  Q_Viagem->Open();
  TabSheetViagem->SetTabVisible(!Q_Viagem->IsEmpty());
}

// A light query tells whether the manifest or trip has an MDF-e before the full list is built. A
// manifest loaded into a master is searched by the master: if 20 went into 15, the MDF-e of 15 is
// found; without a master, that of 20. Pass 0 for the side that does not apply.
void TF_eDoc::verificarMDFeRomaneioViagem(int sequencial_romaneio, int id_cte_viagem) {
  Q_VerificaFatVia_MDFe->Close();
  Q_VerificaFatVia_MDFe->ParamByName("SEQUENCIAL_ROMANEIO").SetAsInteger(sequencial_romaneio);
  Q_VerificaFatVia_MDFe->ParamByName("ID_CTE_VIAGEM").SetAsInteger(id_cte_viagem);
  Q_VerificaFatVia_MDFe->Open();
  // This check does not ask for SITUACAO_FECHAMENTO 'F', but the list does, so a row here does not
  // yet mean a row there; habilitaEdocViagem tests its own result again.
  if (!Q_VerificaFatVia_MDFe->IsEmpty()) habilitaEdocViagem(sequencial_romaneio, id_cte_viagem);
}

void TF_eDoc::habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem) {
  Q_MDFe->Close();
  // Replaces the keyed text, which has no parameters; the two below can be set only after this.
  Q_MDFe->SQL.SetText(sqlMDFeRomaneioViagem());
  Q_MDFe->ParamByName("SEQUENCIAL_ROMANEIO").SetAsInteger(sequencial_romaneio);
  Q_MDFe->ParamByName("ID_CTE_VIAGEM").SetAsInteger(id_cte_viagem);
  Q_MDFe->Open();
  // Only shows the tab and does not hide it, nor does it make it the active one.
  if (!Q_MDFe->IsEmpty()) TabSheetMDFe->SetTabVisible(true);
}

// The trip, manifest and MDF-e tabs set their print heading, buttons and
// connection when turned to; the trip's and MDF-e's status readings come
// with their documents.
void TF_eDoc::PageControl1Change(TObject*) {
  TTabSheet* a = PageControl1->ActivePage();
  if (a == TabSheetViagem) {
    // Read again from the manifest, because the states of the CT-e may have changed while another
    // tab was in front. With 0 the list keeps the rows it has.
    if (v_sequencial_romaneio_viagem != 0) habilitaEdoc_Nfe_Cte(v_sequencial_romaneio_viagem);
    // With no CT-e there is no issuer to connect with, so buttons, heading and modes stay as the
    // previous tab left them.
    if (Q_Viagem->IsEmpty()) return;
    for (TControl* c :
         std::initializer_list<TControl*>{btnComprovante, btnTermoCompromisso, btnEncerra, BtnCertificados})
      c->SetVisible(false);
    for (TControl* c : std::initializer_list<TControl*>{btnDocumentos, btnPreview, btnExporta, btnInutiliza})
      c->SetVisible(true);
    LblDanfeDacte->SetCaption("DACTE");
    dispoeImpressaoRomaneio();
    // The connection is shared by the tabs, so turning to this one has to point it back at the
    // issuer of the CT-e.
    configurarConexaoManager(campo(*Q_Viagem, "CNPJ"));
    carregarModosCTe();
  } else if (a == TabSheetRomaneio) {
    for (TControl* c : std::initializer_list<TControl*>{btnComprovante, btnDocumentos, btnTermoCompromisso,
                                                        btnPreview, btnExporta, btnInutiliza})
      c->SetVisible(true);
    btnEncerra->SetVisible(false);
    BtnCertificados->SetVisible(false);
    LblDanfeDacte->SetCaption("DANFE");
    dispoeImpressaoRomaneio();
    // No issuer is given here, whereas the trip and MDF-e tabs pass the one of their current row.
    configurarConexaoManager(Variant::Null());
    carregarModosNFe();
    // A failed status reading must not prevent use of the tab, so it goes to the log in red.
    // EAbort is caught first and passed on, so that a deliberate abort is not logged as a failure.
    try {
      consultarStatusNFe();
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      exibirLog(e.what(), clRed);
    }
  } else if (a == TabSheetMDFe) {
    // Either way the list is freshly read with the text and parameters last set, whether by key or
    // by manifest and trip.
    if (!Q_MDFe->Active()) Q_MDFe->Open();
    else reabre(*Q_MDFe);
    for (TControl* c : std::initializer_list<TControl*>{btnComprovante, btnDocumentos, btnTermoCompromisso,
                                                        btnPreview, btnInutiliza, BtnCertificados})
      c->SetVisible(false);
    btnInserirCondutor->SetVisible(true);
    btnEncerra->SetVisible(true);
    btnExporta->SetVisible(true);
    LblDanfeDacte->SetCaption("DAMDFE");
    // Unlike the trip tab, the buttons and heading are already set when an empty list ends the
    // method; what is skipped needs an issuer.
    if (Q_MDFe->IsEmpty()) return;
    configurarConexaoManager(campo(*Q_MDFe, "EMITENTE_CNPJ"));
    carregarMotivosContingencia(campo(*Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA").AsString());
    carregarModosMDFe();
    // Handled as on the manifest tab: an abort goes on, another failure is logged and the tab
    // stays usable.
    try {
      consultarStatusMDFe();
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      exibirLog(e.what(), clRed);
    }
  }
}

// ---- modes of the other kinds -------------------------------------------------------------------

void TF_eDoc::carregarModosCTe() {
  // Read before Clear, which loses the choice. The choice is worth keeping because the modes are
  // loaded again at each turn to the trip tab.
  const int antes = comboModo->ItemIndex();
  comboModo->Items().Clear();
  for (const char* m : {"Normal", "FS-DA", "SVC-RS", "SVC-SP"}) comboModo->Items().Add(m);
  // The position is kept, not the text: 2 stays on SVC-RS, while -1 or 5 falls back to Normal. The
  // 4 is the number of modes added above and must follow that list.
  comboModo->SetItemIndex(antes >= 0 && antes < 4 ? antes : 0);
}

void TF_eDoc::carregarModosMDFe() {
  // Returns to Normal at each loading, unlike the CT-e modes, so a contingency chosen earlier must
  // be chosen again after turning tabs.
  comboModo->Items().Clear();
  comboModo->Items().Add("Normal");
  comboModo->Items().Add("Contingência");
  comboModo->SetItemIndex(0);
}

void TF_eDoc::preencherModoNFSe() {
  comboModo->Items().Clear();
  comboModo->Items().Add("Normal");
  comboModo->SetItemIndex(0);
}

// ---- selection ------------------------------------------------------------------------------

void TF_eDoc::marcarSelecaoCTe(int valor) { marca(*Q_Cte, *cxGridDBTCTeAvulso, valor, true, false, "ID_CTE"); }
// Dataset, view and id field must belong together. Both CT-e lists go by ID_CTE, and the MDF-e by
// ID_MDFE.
void TF_eDoc::marcarSelecaoViagem(int valor) { marca(*Q_Viagem, *cxGridDBTViagem, valor, true, false, "ID_CTE"); }
void TF_eDoc::marcarSelecaoMDFe(int valor) { marca(*Q_MDFe, *cxGridDBTVMDFe, valor, true, false, "ID_MDFE"); }
void TF_eDoc::inverterSelecaoCTe() { inverte(*Q_Cte, *cxGridDBTCTeAvulso, "ID_CTE"); }
void TF_eDoc::inverterSelecaoViagem() { inverte(*Q_Viagem, *cxGridDBTViagem, "ID_CTE"); }
void TF_eDoc::inverterSelecaoMDFe() { inverte(*Q_MDFe, *cxGridDBTVMDFe, "ID_MDFE"); }

TQuery& TF_eDoc::selecionarCTe() {
  // The CT-e grid is used when its tab is visible and active; in every other case the ticks come
  // from the trip grid, even if neither of the two tabs is in front.
  insereMarcadas(PageControl1->ActivePage() == TabSheetCTe && TabSheetCTe->TabVisible() ? *cxGridDBTCTeAvulso
                                                                                         : *cxGridDBTViagem,
                 kChaveSelecao, "ID_CTE");
  // After the key is filled, not before, or the set would show the previous selection. The
  // reference returned is to the form's own query, which the next call closes and reads again, so
  // a caller should not count on its rows across another selection.
  reabre(*Q_CTeSelecionado);
  return *Q_CTeSelecionado;
}

TQuery& TF_eDoc::selecionarMDFe() {
  // Same steps as for the CT-e, with a single grid as source. Key 1 is shared, so this selection
  // replaces the one a CT-e tab left there.
  insereMarcadas(*cxGridDBTVMDFe, kChaveSelecao, "ID_MDFE");
  reabre(*Q_MDFeSelecionado);
  return *Q_MDFeSelecionado;
}

TQuery& TF_eDoc::selecionarNFSe() {
  // NFS-e ids are those of NOTA_FISCAL, and the selection is read through Q_NFeSelecionada instead
  // of a set of its own.
  insereMarcadas(*cxGridNFSeDBTb, kChaveSelecao, "ID_NOTA_FISCAL");
  reabre(*Q_NFeSelecionada);
  return *Q_NFeSelecionada;
}

// The last ticked CT-e decides the actions: an electronic one all of them, a
// hand-typed one only printing (and cancelling when it was issued elsewhere).
void TF_eDoc::cxGridDBTCTeSelPropertiesEditValueChanged(TObject*) {
  // The whole selection is rebuilt at each tick, so key 1 and the work set follow the grid after
  // every change.
  TQuery& w = selecionarCTe();
  // The last row is that of the set's ORDER BY, by NUMERO_DOCUMENTO and then ID_CTE, not the one
  // ticked most recently: with 120 ticked after 300, it is 300 that decides.
  w.Last();
  // With nothing ticked the kind stays empty, matches neither branch and ends in the one that
  // disables the buttons.
  const std::string especie = w.IsEmpty() ? std::string() : w.FieldByName("ESPECIE").AsString();
  if (especie == "CTe") {
    habilitarBotoesManager(true, true);
  } else if (especie == "CT") {
    btnImprime->SetEnabled(true);
    btnPreview->SetEnabled(true);
    // The electronic branch goes through habilitarBotoesManager, but here the buttons are set one
    // by one because printing and preview stay enabled while the rest do not.
    for (TBitBtn* b : {btnEnvia, btnResolve, btnCancela, btnEncerra, btnReenvia, btnExporta, btnInutiliza,
                       btnDocumentos, BtnCertificados})
      b->SetEnabled(false);
    btnTermoCompromisso->SetVisible(false);
  } else {
    habilitarBotoesManager(false, false);
  }
  // Has to come after the branches, since the hand-typed one has just disabled this button.
  if (!w.IsEmpty() && w.FieldByName("DOCUMENTO_EMITIDO_FORA_SISTEMA").AsInteger() == 1) btnCancela->SetEnabled(true);
}

// ---- observations -----------------------------------------------------------------------------

void TF_eDoc::btnObservacoesViagemClick(TObject*) {
  // Takes the ticked CT-e and not the row under the cursor, so a row that is highlighted but not
  // ticked does not count.
  TQuery& w = selecionarCTe();
  exigeDigitacao(w, "SITUACAO", "Selecione um conhecimento para prosseguir!",
                 "Somente é permitido alterar observações de conhecimento de transporte em digitaçao!");
  // Reached only with CT-e in D. The id is that of the set's first row, where exigeDigitacao left
  // the cursor, so with several ticked just that one is opened. The CT-e goes in the second
  // argument and the MDF-e handler uses the third; the others stay Null.
  abreObservacoes(Variant::Null(), w.FieldByName("ID_CTE").Value(), Variant::Null());
}

void TF_eDoc::btnObservacaoMDFeClick(TObject*) {
  // The state is checked in SITUACAO_MDFE, the name this set uses where the CT-e set has SITUACAO.
  TQuery& w = selecionarMDFe();
  exigeDigitacao(w, "SITUACAO_MDFE", "Selecione um mdfe para prosseguir!",
                 "Somente é permitido alterar observações de MDFe em digitaçao!");
  // As for the CT-e, one document is opened: the first of the ticked by NUMERO_MDFE.
  abreObservacoes(Variant::Null(), Variant::Null(), w.FieldByName("ID_MDFE").Value());
}

}  // namespace edoc
