// U_DacteConferencia.cpp - the DACTE conference reports (see the header).
#include "edoc/printing/U_DacteConferencia.h"

#include "core/RotinasBanco.h"
#include "edoc/printing/Conferencia_p.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"

#include <initializer_list>
#include <string>

namespace edoc {

using namespace platform::print;
using platform::vcl::TAlignment;
using platform::vcl::TComponent;

namespace {

// A party's columns under its prefix.
#define DACTE_PARTE(p, e)                                                                                      \
  "       " e ".NOME " p "_RAZAO_SOCIAL, TRIM(" e ".ENDERECO || ' ' || " e ".NUMERO || ' ' || " e ".BAIRRO) " p   \
  "_LOGRADOURO,\n"                                                                                             \
  "       " e ".CIDADE " p "_CIDADE, " e ".CEP " p "_CEP, " e ".UF " p "_UF, " e ".FONE " p "_TELEFONE,\n"       \
  "       TALVO.SO_NUMERO(" e ".CPF_CNPJ) " p "_CNPJ_CPF, " e ".RG_INSCRICAO " p "_INSCRICAO_ESTADUAL,\n"

// One row per CT-e and driver (outer join: a CT-e without one still has its page); the page label is this
// CT-e's page of its pages; the insurance and the cargo are the CT-e's own first rows.
constexpr const char* kSqlDacte =
    "SELECT CT.ID_CTE, CT.NUMERO_DOCUMENTO, CT.SERIE, CT.MODELO_DOCUMENTO_FISCAL, CT.CHAVE_ACESSO,\n"
    "       TO_CHAR(CT.DATA_EMISSAO, 'DD/MM/YYYY HH24:MI:SS') DATA_EMISSAO,\n"
    "       CASE WHEN MO.ID_CTE_MOTORISTA IS NULL THEN 1\n"
    "            ELSE (SELECT COUNT(*) FROM TALVO_FIS.CTE_MOTORISTA M2\n"
    "                   WHERE M2.ID_CTE = CT.ID_CTE AND M2.ID_CTE_MOTORISTA <= MO.ID_CTE_MOTORISTA) END || '/' ||\n"
    "       GREATEST((SELECT COUNT(*) FROM TALVO_FIS.CTE_MOTORISTA M3 WHERE M3.ID_CTE = CT.ID_CTE), 1) FOLHA,\n"
    "       EP.RAZAO_SOCIAL NOME_EMPRESA, TRIM(EP.ENDERECO || ' ' || EP.NUMERO || ' ' || EP.BAIRRO) LOGRADOURO_EMPRESA,\n"
    "       EP.FONE FONE_EMPRESA, EP.CEP CEP_EMPRESA,\n"
    "       DECODE(CT.TIPO_CTE, 0, 'CT-e Normal', 1, 'Complemento de Valores', 2, 'Anulação de Valores',\n"
    "              3, 'Substitutivo') DESCRICAO_TIPO_CTE,\n"
    "       DECODE(CT.TIPO_SERVICO, 0, 'Normal', 1, 'Subcontratação', 2, 'Redespacho', 3, 'Redespacho Intermediário',\n"
    "              4, 'Vinculado ao Multimodal') DESCRICAO_TIPO_SERVICO,\n"
    "       DECODE(CT.TOMADOR_PAPEL, 0, 'Remetente', 1, 'Destinatário', 2, 'Outros', '') DESCRICAO_TOMADOR,\n"
    "       DECODE(CT.FORMA_PAGAMENTO, 0, 'PAGO', 1, 'A PAGAR', 'OUTROS') DESCRICAO_PAGAMENTO,\n"
    "       CT.CFOP || ' - ' || CT.NATUREZA_OPERACAO CFOP,\n"
    "       CT.MUNICIPIO_INICIO_NOME || ' - ' || CT.UF_INICIO ORIGEM_PRESTACAO,\n"
    "       CT.MUNICIPIO_FIM_NOME || ' - ' || CT.UF_FIM DESTINO_PRESTACAO,\n"
    DACTE_PARTE("REM", "RE") DACTE_PARTE("DEST", "DE") DACTE_PARTE("EXP", "EX") DACTE_PARTE("RECEB", "RC")
        DACTE_PARTE("TOMADOR", "TM")
    "       CT.PRODUTO_PREDOMINANTE, REPLACE(TO_CHAR(NVL(CT.VALOR_TOTAL_CARGA, 0), 'FM999999999990.00'), '.', ',')\n"
    "         VALOR_TOTAL_CARGA,\n"
    "       REPLACE(TO_CHAR(NVL(CA.QUANTIDADE, 0), 'FM999999999990.0000'), '.', ',') Q_CARGA, CA.TIPO_MEDIDA,\n"
    "       SG.NOME NOME_SEGURADORA,\n"
    "       DECODE(SE.RESPONSAVEL_SEGURO, 0, 'Remetente', 1, 'Expedidor', 2, 'Recebedor', 3, 'Destinatário',\n"
    "              4, 'Emitente do CT-e', 5, 'Tomador de Serviço') RESPONSAVEL,\n"
    "       SE.NUMERO_APOLICE, SE.NUMERO_AVERBACAO,\n"
    "       REPLACE(TO_CHAR(NVL(CT.VALOR_PRESTACAO_SERVICO_TOTAL, 0), 'FM999999999990.00'), '.', ',')\n"
    "         VALOR_PREST_SERVICO_TOTAL,\n"
    "       REPLACE(TO_CHAR(NVL(CT.VALOR_RECEBER, CT.VALOR_PRESTACAO_SERVICO_TOTAL), 'FM999999999990.00'), '.', ',')\n"
    "         VALOR_PRESTACAO_SERV_RECEBER,\n"
    "       '(' || CT.CST_ICMS || ')' DESCRICAO_CST_ICMS,\n"
    "       REPLACE(TO_CHAR(NVL(CT.BASE_ICMS, 0), 'FM999999999990.00'), '.', ',') ICMS_BASE_CALCULO,\n"
    "       REPLACE(TO_CHAR(NVL(CT.ALIQUOTA_ICMS, 0), 'FM999999999990.00'), '.', ',') ICMS_ALIQUOTA,\n"
    "       REPLACE(TO_CHAR(NVL(CT.VALOR_ICMS, 0), 'FM999999999990.00'), '.', ',') ICMS_VALOR,\n"
    "       REPLACE(TO_CHAR(NVL(CT.REDUCAO_BASE_ICMS, 0), 'FM999999999990.00'), '.', ',') ICMS_ALIQUOTA_REDUCAO,\n"
    "       '0,00' VALOR_ICMS_ST, CT.OBSERVACOES_GERAIS, CT.RNTRC, CT.CIOT,\n"
    "       DECODE(NVL(CT.LOTACAO, 0), 0, 'NÃO', 'SIM') MRODO_LOTACAO,\n"
    "       TO_CHAR(CT.DATA_PREVISTA_ENTREGA, 'DD/MM/YYYY') DATA_PREVISTA_ENTREGA,\n"
    "       VP.CNPJ_FORNECEDOR, VP.NUMERO_COMPRA NUMERO_COMPROVANTE, VP.CNPJ_PAGADOR CNPJ_RESPONSAVEL,\n"
    "       MO.NOME NOME_MOTORISTA, MO.CPF CPF_MOTORISTA,\n"
    "       SUBSTR(TALVO_FIS.PKG_CTE.DESCRICAO_SITUACAO(CT.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       TALVO_FIS.PKG_CTE.DESCRICAO_FORMA_EMISSAO(NVL(CT.FORMA_EMISSAO, 1)) MODO\n"
    "  FROM TALVO_FIS.CTE CT, TALVO_FIS.CTE_MOTORISTA MO, TALVO_FIS.EMPRESA EP, TALVO_VEN.ENTIDADE RE,\n"
    "       TALVO_VEN.ENTIDADE DE, TALVO_VEN.ENTIDADE EX, TALVO_VEN.ENTIDADE RC, TALVO_VEN.ENTIDADE TM,\n"
    "       TALVO_FIS.CTE_SEGURO SE, TALVO_FIS.SEGURADORA SG, TALVO_FIS.CTE_CARGA CA, TALVO_FIS.CTE_VALE_PEDAGIO VP\n"
    " WHERE CT.ID_CTE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = :CONJUNTO)\n"
    "   AND MO.ID_CTE(+) = CT.ID_CTE\n"
    "   AND EP.CODIGO_EMPRESA(+) = CT.CODIGO_EMPRESA\n"
    "   AND RE.ID_ENTIDADE(+) = CT.REMETENTE_ID_ENTIDADE\n"
    "   AND DE.ID_ENTIDADE(+) = CT.DESTINATARIO_ID_ENTIDADE\n"
    "   AND EX.ID_ENTIDADE(+) = CT.EXPEDIDOR_ID_ENTIDADE\n"
    "   AND RC.ID_ENTIDADE(+) = CT.RECEBEDOR_ID_ENTIDADE\n"
    "   AND TM.ID_ENTIDADE(+) = DECODE(CT.TOMADOR_PAPEL, 0, CT.REMETENTE_ID_ENTIDADE, 1, CT.DESTINATARIO_ID_ENTIDADE,\n"
    "                                  3, CT.DESTINATARIO_ID_ENTIDADE, CT.TOMADOR_ID_ENTIDADE)\n"
    "   AND SE.ID_CTE_SEGURO(+) = (SELECT MIN(S.ID_CTE_SEGURO) FROM TALVO_FIS.CTE_SEGURO S WHERE S.ID_CTE = CT.ID_CTE)\n"
    "   AND SG.ID_SEGURADORA(+) = SE.ID_SEGURADORA\n"
    "   AND CA.ID_CTE_CARGA(+) = (SELECT MIN(G.ID_CTE_CARGA) FROM TALVO_FIS.CTE_CARGA G WHERE G.ID_CTE = CT.ID_CTE)\n"
    "   AND VP.ID_CTE_VALE_PEDAGIO(+) =\n"
    "       (SELECT MIN(V.ID_CTE_VALE_PEDAGIO) FROM TALVO_FIS.CTE_VALE_PEDAGIO V WHERE V.ID_CTE = CT.ID_CTE)\n"
    " ORDER BY CT.NUMERO_DOCUMENTO, CT.ID_CTE, MO.ID_CTE_MOTORISTA";

#undef DACTE_PARTE

// A document with an access key fills DESC_DOC_NFE and leaves both _SEM_CHAVE columns NULL; one
// without a key does the reverse. The sheet prints them over the same spot, so this exclusion must
// hold or the texts would overlap. Characters 26 to 34 of the 44-digit key are the invoice number,
// which is why SUBSTR takes 9 from position 26, leading zeros included. The issuer is looked up in
// a scalar subquery, so a document with no matching entity still gets its row.
constexpr const char* kSqlDocumentos =
    "SELECT D.ID_CTE_DOCUMENTO,\n"
    "       CASE WHEN D.CHAVE_ACESSO IS NOT NULL THEN 'CHAVE: ' || D.CHAVE_ACESSO || ' NF ' || SUBSTR(D.CHAVE_ACESSO, 26, 9)\n"
    "       END DESC_DOC_NFE,\n"
    "       CASE WHEN D.CHAVE_ACESSO IS NOT NULL THEN 'NFe' ELSE 'NF' END TP_DOC,\n"
    "       (SELECT TALVO.SO_NUMERO(E.CPF_CNPJ) FROM TALVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = D.RETIRADA_ID_ENTIDADE)\n"
    "         RETIRADA_CNPJ,\n"
    "       D.SERIE || '/' || D.NUMERO DESC_NF, D.CHAVE_ACESSO NFE_CHAVE_ACESSO,\n"
    "       CASE WHEN D.CHAVE_ACESSO IS NULL THEN\n"
    "         (SELECT TALVO.SO_NUMERO(E.CPF_CNPJ) FROM TALVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = D.RETIRADA_ID_ENTIDADE)\n"
    "       END RETIRADA_CNPJ_SEM_CHAVE,\n"
    "       CASE WHEN D.CHAVE_ACESSO IS NULL THEN D.SERIE || '/' || D.NUMERO END DESC_NF_SEM_CHAVE\n"
    "  FROM TALVO_FIS.CTE_DOCUMENTO D\n"
    " WHERE D.ID_CTE = :ID_CTE\n"
    " ORDER BY D.ID_CTE_DOCUMENTO";

// The components, then "TARIFA": over the cargo rows of units 01 (kg, as tonnes) and 02, the total value
// of the components divided by the quantity; a zero or missing quantity counts 0.
constexpr const char* kSqlServicos =
    "SELECT ORDEM, DESCRICAO_TIPO_DESPESA, REPLACE(TO_CHAR(NVL(VALOR, 0), 'FM999999999990.00'), '.', ',') VALOR\n"
    "  FROM (SELECT 1 ORDEM, SC.ID_CTE_SERVICO_COMPONENTE SEQ, M.NOME_MATERIAL DESCRICAO_TIPO_DESPESA, SC.VALOR\n"
    "          FROM TALVO_FIS.CTE_SERVICO_COMPONENTE SC, TALVO_MAT.MATERIAL M\n"
    "         WHERE SC.ID_CTE = :ID_CTE AND M.CODIGO_MATERIAL(+) = SC.CODIGO_MATERIAL\n"
    "        UNION ALL\n"
    "        SELECT 2 ORDEM, 0 SEQ, 'TARIFA' DESCRICAO_TIPO_DESPESA,\n"
    "               (SELECT SUM(CASE WHEN NVL(Q.QUANTIDADE, 0) = 0 THEN 0\n"
    "                                ELSE (SELECT NVL(SUM(S.VALOR), 0) FROM TALVO_FIS.CTE_SERVICO_COMPONENTE S\n"
    "                                       WHERE S.ID_CTE = :ID_CTE) / Q.QUANTIDADE END)\n"
    "                  FROM (SELECT G.UNIDADE, SUM(DECODE(G.UNIDADE, '01', G.QUANTIDADE / 1000, G.QUANTIDADE)) QUANTIDADE\n"
    "                          FROM TALVO_FIS.CTE_CARGA G\n"
    "                         WHERE G.ID_CTE = :ID_CTE AND G.UNIDADE IN ('01', '02')\n"
    "                         GROUP BY G.UNIDADE) Q) VALOR\n"
    "          FROM DUAL)\n"
    " ORDER BY ORDEM, SEQ";

// The GROUP BY has no aggregate and only removes repeats: the same plate recorded twice with equal
// data prints once. The descending sort puts '00', the trailers, after the numbered traction
// types, so a '03' tractor comes before its '00' trailer. In the first column anything other than
// '00', a NULL included, reads 'Tração'.
constexpr const char* kSqlTransportador =
    "SELECT DECODE(V.TIPO_RODADO, '00', 'Reboque', 'Tração') TIPO_VEICULO,\n"
    "       DECODE(V.TIPO_RODADO, '00', 'Não Aplicável', '01', 'Truck', '02', 'Toco', '03', 'Cavalo Mecânico',\n"
    "              '04', 'VAN', '05', 'Utilitário', '06', 'Outros') TIPO_RODADO,\n"
    "       V.PLACA PLACA_VEICULO, V.UF, V.PROPRIETARIO_RNTRC RNTRC_PROPRIETARIO\n"
    "  FROM TALVO_FIS.CTE_VEICULO V\n"
    " WHERE V.ID_CTE = :ID_CTE\n"
    " GROUP BY V.TIPO_RODADO, V.PLACA, V.UF, V.PROPRIETARIO_RNTRC\n"
    " ORDER BY V.TIPO_RODADO DESC, V.PLACA, V.UF, V.PROPRIETARIO_RNTRC";

}  // namespace

// Only prepares the queries; none is opened until the report prints or Abrir is called. The three
// detail queries each take :ID_CTE, while the main one takes :CONJUNTO.
TDacteConferencia::TDacteConferencia(TComponent* owner, bool manual)
    : TComponent(owner),
      Q_DacteConferencia(core::NovaQuery()),
      Q_DocDacte(core::NovaQuery()),
      Q_ServicoDacte(core::NovaQuery()),
      Q_DacteTransportador(core::NovaQuery()),
      m_manual(manual) {
  Q_DacteConferencia->Name = "Q_DacteConferencia";
  Q_DacteConferencia->SQL.SetText(kSqlDacte);
  Q_DocDacte->SQL.SetText(kSqlDocumentos);
  Q_ServicoDacte->SQL.SetText(kSqlServicos);
  Q_DacteTransportador->SQL.SetText(kSqlTransportador);
  // Must come last: montar hands the queries' raw pointers to the report and its sub-reports, and
  // reads m_manual to choose names, titles and the page field.
  montar();
}

TDacteConferencia::~TDacteConferencia() = default;

// The CT-e ids must already be in TALVO.CLAUSULA_IN under key 25 for the manual kind or 5 for the
// electronic one, since the query reads its selection from there. Closing first lets the same
// query run again with a fresh selection. The result counts rows, not documents: a CT-e with two
// drivers contributes two, one without drivers contributes one, and an empty selection gives 0.
int TDacteConferencia::Abrir() {
  Q_DacteConferencia->Close();
  Q_DacteConferencia->ParamByName("CONJUNTO").SetAsInteger(m_manual ? 25 : 5);
  Q_DacteConferencia->Open();
  return Q_DacteConferencia->RecordCount();
}

// There is no need to call Abrir first: the report's BeforePrint handler opens the main query
// itself, so the preview reflects the selection as it stands when printing starts.
void TDacteConferencia::Visualizar() { conferencia::Visualiza(this, *Relatorio); }

// Builds the whole sheet once, in code: the report, its bands, the handlers that refresh the
// detail queries, then the texts from top to bottom. Positions are design pixels on a sheet about
// 740 wide, and each field name must match a column alias of the query behind its band.
void TDacteConferencia::montar() {
  // ppImage1 is passed by reference before the image exists. The handler keeps that reference and
  // reads the pointer only when printing, so it finds the image created further down. Passing the
  // pointer by value would freeze it at its present value. The handler runs Abrir first and then
  // loads the logo.
  Relatorio = conferencia::NovoRelatorio(this, m_manual ? "ppRCT" : "DacteConferencia",
                                         m_manual ? "CT de Conferência" : "DACTE de Conferência",
                                         Q_DacteConferencia.get(), ppImage1, [this] { Abrir(); });
  // One detail band per row of the main query, which means one page per CT-e and driver because of
  // NewPage. The height of 440 has to hold everything placed on the band; the lowest pair starts
  // at 398 with its value at 407.
  auto* cabecalho = new TppDetailBand(this);
  cabecalho->Height = 440;
  cabecalho->NewPage = true;
  // Sub-reports given a query print one line per row of it, 12 pixels high. Those without one
  // (imposto, modal, rodape) are fixed blocks whose fields are columns of the main query.
  auto* servicos = conferencia::SubRelatorio(this, 12, Q_ServicoDacte.get());
  auto* imposto = conferencia::SubRelatorio(this, 76);
  auto* documentos = conferencia::SubRelatorio(this, 12, Q_DocDacte.get());
  auto* modal = conferencia::SubRelatorio(this, 120);
  auto* veiculos = conferencia::SubRelatorio(this, 12, Q_DacteTransportador.get());
  auto* rodape = conferencia::SubRelatorio(this, 60);
  // Listed in the order of the sheet. The column titles of each list sit at the foot of the band
  // before it: the services' in cabecalho, the documents' in imposto and the vehicles' in modal.
  // Moving a band alone would part the titles from their rows.
  for (TReportBand* b :
       std::initializer_list<TReportBand*>{cabecalho, servicos, imposto, documentos, modal, veiculos, rodape})
    b->SetReport(Relatorio);
  // Reruns a detail query for the CT-e on the main query's current row. The handlers below outlive
  // montar, so each holds its own copy of this lambda; capturing it by reference would leave them
  // pointing at a dead local. For a CT-e with two drivers the lists are read again for the second
  // page, with the same id.
  const auto reabre = [this](platform::db::TQuery& q) {
    q.Close();
    q.ParamByName("ID_CTE").SetAsInteger(Q_DacteConferencia->FieldByName("ID_CTE").AsInteger());
    q.Open();
  };
  servicos->BeforePrint = [this, reabre](platform::vcl::TObject*) { reabre(*Q_ServicoDacte); };
  documentos->BeforePrint = [this, reabre](platform::vcl::TObject*) { reabre(*Q_DocDacte); };
  veiculos->BeforePrint = [this, reabre](platform::vcl::TObject*) { reabre(*Q_DacteTransportador); };

  const conferencia::TDesenho desenho(this);
  // These shortcuts capture by reference because they are used only while montar runs, unlike
  // reabre.
  const auto rotulo = [&](TReportBand* banda, const std::string& texto, int x, int y, int w, double tamanho = 6) {
    return desenho.rotulo(banda, texto, x, y, w, tamanho);
  };
  const auto campo = [&](TReportBand* banda, const char* nome, int x, int y, int w, double tamanho = 7) {
    return desenho.campo(banda, nome, x, y, w, tamanho);
  };
  // Drops the value 9 pixels below its caption, against the default of 10 in TDesenho, which suits
  // the 22-pixel step between several rows of the header: a caption at 98 has its value at 107 and
  // the next row starts at 120.
  const auto par = [&](TReportBand* banda, const char* titulo, const char* nome, int x, int y, int w) {
    desenho.par(banda, titulo, nome, x, y, w, 9);
  };
  const auto secao = [&](TReportBand* banda, const char* titulo, int y) { desenho.secao(banda, titulo, y, 500); };

  // the watermark under everything else
  int y = 40;
  // The three words start at 40, 160 and 280, and the last ends at 390, inside the band's 440.
  for (const char* linha : {"Documento", "sem", "Valor Fiscal"}) {
    auto* l = rotulo(cabecalho, linha, 0, y, 740, 60);
    // Equal to what the drawing helper works out for size 60, int(60 * 1.8) + 2 = 110. It must
    // stay under the step of 120 so the words do not touch.
    l->Height = 110;
    l->Alignment = TAlignment::taCenter;
    l->Font.Color = platform::vcl::clSilver;
    y += 120;
  }

  // 1. identification
  ppImage1 = new TppImage(this);
  ppImage1->SetName(m_manual ? "ppImage3" : "ppImage1");
  // The picture is still empty here; CarregaLogotipo fills it at the first print and sets the
  // image's Tag so that later prints skip the lookup. Stretch fits a logo of any size into the 90
  // by 46 box, and the company texts start at 96 to clear it.
  ppImage1->SetBand(cabecalho);
  ppImage1->Width = 90;
  ppImage1->Height = 46;
  ppImage1->Stretch = true;
  campo(cabecalho, "NOME_EMPRESA", 96, 0, 250, 8)->Font.Style = platform::vcl::fsBold;
  campo(cabecalho, "LOGRADOURO_EMPRESA", 96, 16, 250, 6);
  campo(cabecalho, "FONE_EMPRESA", 96, 28, 120, 6);
  campo(cabecalho, "CEP_EMPRESA", 220, 28, 120, 6);
  rotulo(cabecalho, m_manual ? "CT" : "DACTE", 360, 0, 120, 10)->Font.Style = platform::vcl::fsBold;
  rotulo(cabecalho, m_manual ? "Conhecimento Transporte " : "Documento Auxiliar de Conhecimento Transporte Eletrônico",
         360, 18, 262);
  rotulo(cabecalho, "MODAL", 640, 0, 60);
  rotulo(cabecalho, "RODOVIÁRIO", 640, 9, 80, 7);
  par(cabecalho, "MODELO", "MODELO_DOCUMENTO_FISCAL", 0, 52, 50);
  par(cabecalho, "SÉRIE", "SERIE", 56, 52, 40);
  par(cabecalho, "NÚMERO", "NUMERO_DOCUMENTO", 100, 52, 80);
  // The label counts drivers: the second of three reads 2/3, and a CT-e without drivers reads 1/1
  // because the query raises the total to at least 1. The manual sheet leaves this space blank.
  if (!m_manual) par(cabecalho, "FL", "FOLHA", 186, 52, 40);
  par(cabecalho, "DATA/HORA EMISSÃO", "DATA_EMISSAO", 232, 52, 110);
  par(cabecalho, "CHAVE DE ACESSO", "CHAVE_ACESSO", 350, 52, 296);
  rotulo(cabecalho, "INSC. SUFRAMA DESTINATÁRIO", 650, 52, 90);
  rotulo(cabecalho, "Consulta de autenticidade no portal nacional do CT-e, no site da ", 350, 74, 390);
  rotulo(cabecalho, "SEFAZ Autorizadora,  ou em http://www.cte.fazenda.gov.br", 350, 84, 390);
  // 2. the service
  par(cabecalho, "TIPO DO CTe", "DESCRICAO_TIPO_CTE", 0, 98, 110);
  par(cabecalho, "TIPO DO SERVIÇO", "DESCRICAO_TIPO_SERVICO", 116, 98, 110);
  par(cabecalho, "TOMADOR DO SERVIÇO", "DESCRICAO_TOMADOR", 232, 98, 100);
  par(cabecalho, "FORMA DE PAGAMENTO", "DESCRICAO_PAGAMENTO", 338, 98, 110);
  par(cabecalho, "CFOP - NATUREZA DE OPERAÇÃO", "CFOP", 0, 120, 330);
  par(cabecalho, "ORIGEM DA PRESTAÇÃO", "ORIGEM_PRESTACAO", 338, 120, 200);
  par(cabecalho, "DESTINO DA PRESTAÇÃO", "DESTINO_PRESTACAO", 544, 120, 196);
  // 3. the parties
  const struct {
    const char* titulo;
    const char* prefixo;
    int x, y;
  } partes[] = {{"REMETENTE:", "REM", 0, 144},
                {"DESTINATÁRIO:", "DEST", 372, 144},
                {"EXPEDIDOR:", "EXP", 0, 200},
                {"RECEBEDOR:", "RECEB", 372, 200},
                {"TOMADOR DE SERVIÇO:", "TOMADOR", 0, 256}};
  for (const auto& p : partes) {
    const std::string pre = p.prefixo;
    // Joins prefix and suffix, so "REM" with "_CEP" names the column REM_CEP. The static string
    // keeps the returned pointer valid after the lambda ends, where a local would dangle. The next
    // call overwrites it, so each name has to be used up by its own campo call before another is
    // built.
    const auto c = [&](const char* sufixo) {
      static thread_local std::string nome;
      nome = pre + sufixo;
      return nome.c_str();
    };
    rotulo(cabecalho, p.titulo, p.x, p.y, 92);
    campo(cabecalho, c("_RAZAO_SOCIAL"), p.x + 94, p.y, 268);
    rotulo(cabecalho, "ENDEREÇO:", p.x, p.y + 11, 50);
    campo(cabecalho, c("_LOGRADOURO"), p.x + 52, p.y + 11, 310);
    rotulo(cabecalho, "MUNICÍPIO:", p.x, p.y + 22, 50);
    campo(cabecalho, c("_CIDADE"), p.x + 52, p.y + 22, 150);
    rotulo(cabecalho, "CEP:", p.x + 210, p.y + 22, 24);
    campo(cabecalho, c("_CEP"), p.x + 236, p.y + 22, 70);
    rotulo(cabecalho, "CNPJ/CPF:", p.x, p.y + 33, 50);
    campo(cabecalho, c("_CNPJ_CPF"), p.x + 52, p.y + 33, 110);
    rotulo(cabecalho, "INSC.ESTADUAL:", p.x + 166, p.y + 33, 72);
    campo(cabecalho, c("_INSCRICAO_ESTADUAL"), p.x + 240, p.y + 33, 100);
    rotulo(cabecalho, "UF:", p.x, p.y + 44, 20);
    campo(cabecalho, c("_UF"), p.x + 22, p.y + 44, 24);
    rotulo(cabecalho, "PAÍS:", p.x + 50, p.y + 44, 26);
    // Fixed text, as the query brings no country column for the parties.
    rotulo(cabecalho, "BRASIL", p.x + 78, p.y + 44, 50, 7);
    rotulo(cabecalho, "FONE:", p.x + 132, p.y + 44, 28);
    campo(cabecalho, c("_TELEFONE"), p.x + 162, p.y + 44, 100);
  }
  // 4. cargo and insurance
  par(cabecalho, "PRODUTO PREDOMINANTE", "PRODUTO_PREDOMINANTE", 0, 314, 240);
  rotulo(cabecalho, "OUTRAS CARACTERÍSTICAS DA CARGA", 246, 314, 200);
  par(cabecalho, "VALOR TOTAL DA MERCADORIA", "VALOR_TOTAL_CARGA", 560, 314, 180);
  int x = 0;
  // Titles are 140 wide and 148 apart, so the fifth starts at 592 and ends at 732, inside the
  // sheet's 740.
  for (const char* titulo :
       {"PESO BRUTO(Kg)", "PESO BASE CÁLC.(Kg)", "PESO AFERIDO (Kg)", "CUBAGEM (M³)", "QTDE.VOLUMES (Un)."}) {
    rotulo(cabecalho, titulo, x, 336, 140);
    x += 148;
  }
  // 345 is the title line plus 9, the same drop that par uses, so this value lines up with the
  // captioned ones.
  campo(cabecalho, "Q_CARGA", 0, 345, 140);
  par(cabecalho, "NOME DA SEGURADORA:", "NOME_SEGURADORA", 0, 360, 240);
  par(cabecalho, "RESPONSÁVEL", "RESPONSAVEL", 246, 360, 150);
  par(cabecalho, "NÚMERO DA APÓLICE", "NUMERO_APOLICE", 402, 360, 160);
  par(cabecalho, "NÚM.DA AVERBAÇÃO", "NUMERO_AVERBACAO", 568, 360, 172);
  // 5. the value components
  secao(cabecalho, "COMPONENTES DO VALOR DA PRESTAÇÃO DE SERVIÇO", 384);
  // Same positions and widths as the two columns of the servicos sub-report. They are placed here
  // because text on that band would repeat on every row.
  rotulo(cabecalho, "NOME", 0, 398, 200);
  rotulo(cabecalho, "VALOR", 206, 398, 90);
  par(cabecalho, "VALOR TOTAL DO SERVIÇO", "VALOR_PREST_SERVICO_TOTAL", 420, 398, 150);
  par(cabecalho, "VALOR A RECEBER", "VALOR_PRESTACAO_SERV_RECEBER", 580, 398, 160);
  // The last row is the query's TARIFA line: components adding up to 1000 over 20000 kg of cargo
  // become 1000 / 20 t = 50,00. With no cargo in units 01 or 02 it shows 0,00. The amounts arrive
  // as finished text with a decimal comma, so no display format is set.
  campo(servicos, "DESCRICAO_TIPO_DESPESA", 0, 0, 200, 6);
  campo(servicos, "VALOR", 206, 0, 90, 6)->Alignment = TAlignment::taRightJustify;
  // 6. the tax
  secao(imposto, "INFORMAÇÕES RELATIVAS AO IMPOSTO", 4);
  x = 0;
  // Six columns of 118, 124 apart, end at 738; a seventh would not fit. Writing std::pair around
  // each entry reduces the literals to plain pointers, giving the entries one common type, which
  // the braced list needs.
  for (auto [titulo, nome] : {std::pair{"SITUAÇÃO TIRBUTÁRIA", "DESCRICAO_CST_ICMS"},
                              std::pair{"BASE DE CÁLCULO", "ICMS_BASE_CALCULO"}, std::pair{"ALÍQ.ICMS", "ICMS_ALIQUOTA"},
                              std::pair{"VALOR ICMS", "ICMS_VALOR"}, std::pair{"% RED.BC.CALC.", "ICMS_ALIQUOTA_REDUCAO"},
                              std::pair{"ICMST ST", "VALOR_ICMS_ST"}}) {
    par(imposto, titulo, nome, x, 18, 118);
    x += 124;
  }
  // 7. the documents
  secao(imposto, "DOCUMENTOS ORIGINÁRIOS", 44);
  // These three titles share their positions and widths with the columns of the documentos rows
  // below and must move with them.
  rotulo(imposto, "TP DOC.", 0, 58, 40);
  rotulo(imposto, "CNPJ/CPF EMITENTE", 44, 58, 120);
  rotulo(imposto, "SÉRIE/NRO. DOCUMENTO", 168, 58, 200);
  // a document with an NF-e key shows the key; one without, its issuer and series/number (the query
  // leaves the other texts empty)
  campo(documentos, "TP_DOC", 0, 0, 40, 6);
  campo(documentos, "RETIRADA_CNPJ_SEM_CHAVE", 44, 0, 120, 6);
  campo(documentos, "DESC_NF_SEM_CHAVE", 168, 0, 200, 6);
  // Starts at the issuer's column but is 500 wide, because the text is 'CHAVE: ', 44 digits, ' NF
  // ' and 9 digits, 64 characters in all.
  campo(documentos, "DESC_DOC_NFE", 44, 0, 500, 6);
  // 8-9. observations and the road modal
  secao(modal, "OBSERVAÇÕES", 0);
  campo(modal, "OBSERVACOES_GERAIS", 0, 12, 740, 6)->Stretch = true;
  secao(modal, "INFORMAÇÕES ESPECÍFICAS DO MODAL RODOVIÁRIO - CARGA FRACIONADA", 34);
  par(modal, "RNTC DA EMPRESA", "RNTRC", 0, 48, 90);
  par(modal, "CIOT", "CIOT", 96, 48, 90);
  par(modal, "LOTAÇÃO", "MRODO_LOTACAO", 192, 48, 50);
  par(modal, "DATA PREVISTA DE ENTREGA", "DATA_PREVISTA_ENTREGA", 248, 48, 110);
  rotulo(modal, "ESSE CONHECIMENTO DE TRANSPORTE ATENDE À LEGISLAÇÃO DE TRANSPORTE", 364, 48, 376);
  rotulo(modal, "RODOVIÁRIO EM VIGOR", 364, 57, 376);
  secao(modal, "INFORMAÇÕES REFERENTES AO VALE-PEDÁGIO", 70);
  par(modal, "FORNECEDORA CNPJ", "CNPJ_FORNECEDOR", 0, 84, 120);
  par(modal, "NÚMERO COMPROVANTE", "NUMERO_COMPROVANTE", 126, 84, 120);
  par(modal, "RESPONSÁVEL CNPJ", "CNPJ_RESPONSAVEL", 252, 84, 120);
  secao(modal, "IDENTIFICAÇÃO DO CONJUTO DO TRANSPORTADOR", 106);
  x = 0;
  for (const char* titulo : {"RNTRC", "UF", "PLACA", "TIPO"}) {
    rotulo(modal, titulo, x, 116, 80);
    x += 86;
  }
  x = 0;
  // The order must follow the titles just above, as both loops only step x by 86. TIPO shows
  // whether the vehicle pulls or is towed, not the finer TIPO_RODADO.
  for (const char* nome : {"RNTRC_PROPRIETARIO", "UF", "PLACA_VEICULO", "TIPO_VEICULO"}) {
    campo(veiculos, nome, x, 0, 80, 6);
    x += 86;
  }
  // The driver comes from the main query's current row. This is what differs between the pages of
  // a CT-e with several drivers, besides the page label.
  par(rodape, "NOME DO MOTORISTA", "NOME_MOTORISTA", 0, 4, 250);
  par(rodape, "CPF DO MOTORISTA", "CPF_MOTORISTA", 256, 4, 120);
  // This title and the two below it have no field; the query returns nothing for them.
  rotulo(rodape, "IDENTIFICAÇÃO DOS LACRES EM TRÂNSITO", 382, 4, 200);
  rotulo(rodape, "USO EXCLUSIVO DO EMISSOR DO CTe", 0, 30, 300);
  rotulo(rodape, "RESERVADO AO FISCO", 382, 30, 200);
}

}  // namespace edoc
