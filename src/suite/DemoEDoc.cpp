// DemoEDoc.cpp - what the document manager shows on the demo database: the
// NF-e of invoice 1010 (the customer's invoice) complete, authorised, with
// its key, protocol and the company's manager settings. Company 1 does not
// issue NF-e in the demo (UTILIZA_NFE 0), so the manager opens on its print
// panel and asks the outside manager nothing. Company 2's document-manager
// settings name a port where no manager listens: the XML data dialog opens
// on them, and a document asked for says the manager did not answer. CT-e
// 9001 of company 1 is what the manager's CT-e tab lists, and trip 9901 its trip tab.
#include "suite/DemoNotas.h"

#include "platform/oracle/Session.h"

namespace suite {

using platform::oracle::Binds;
using platform::oracle::Session;

void LoadDemoEDoc(Session& s) {
  Binds none;
  s.Execute("UPDATE TALVO_NFE.NOTA_FISCAL SET CODIGO_EMPRESA = 1, TIPO_DOCUMENTO = 0, ORIGEM = 'E', "
            "SEQUENCIAL_NOTA = 1010, NUMERO_DOCUMENTO = 77, SERIE = '1', ESPECIE = 'NFE', ID_ENTIDADE_DEST = 120, "
            "NOME_DEST = 'JOAO DA SILVA', DATA_EMISSAO = TRUNC(SYSDATE) - 4, VALOR_TOTAL = 189.90, "
            "CHAVE_ACESSO = '35240112345678000195550010000000771000000779', PROTOCOLO = '135240000000077', "
            "DATA_AUTORIZACAO = TRUNC(SYSDATE) - 3 + 14.6 / 24, CODIGO_RETORNO = '100', "
            "DESCRICAO_RETORNO = 'Autorizado o uso da NF-e' "
            "WHERE ID_NOTA_FISCAL = 1 AND CODIGO_EMPRESA IS NULL",
            none);
  // an authorised CT-e of company 1 by the demo's carrier (entity 112), for the manager's CT-e tab
  s.Execute("INSERT INTO TALVO_FIS.CTE (ID_CTE, NUMERO_DOCUMENTO, SERIE, ESPECIE, DATA_EMISSAO, SITUACAO, "
            "EMITENTE_ID_ENTIDADE, MODELO_DOCUMENTO_FISCAL, CODIGO_EMPRESA, FECHADO, FORMA_EMISSAO, TIPO_CTE, "
            "VALOR_PRESTACAO_SERVICO_TOTAL, VALOR_TOTAL_CARGA) "
            "SELECT 9001, 501, 1, 'CTe', TRUNC(SYSDATE) - 2, 'A', 112, '57', 1, 1, 1, 0, 350, 12000 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.CTE WHERE ID_CTE = 9001)",
            none);
  // its trip, for the manager's trip tab: trip 9901 with an order that names the CT-e
  s.Execute("INSERT INTO TALVO_FIS.CTE_VIAGEM (ID_CTE_VIAGEM, DATA_EMISSAO, EMITENTE_ID_ENTIDADE) "
            "SELECT 9901, TRUNC(SYSDATE) - 2, 112 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.CTE_VIAGEM WHERE ID_CTE_VIAGEM = 9901)",
            none);
  s.Execute("INSERT INTO TALVO_FIS.CTE_VIAGEM_PEDIDO (ID_CTE_VIAGEM_PEDIDO, ID_CTE_VIAGEM, ID_CTE) "
            "SELECT 9901, 9901, 9001 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.CTE_VIAGEM_PEDIDO WHERE ID_CTE_VIAGEM_PEDIDO = 9901)",
            none);
  s.Execute("UPDATE TALVO_NFE.PARAMETROS SET EDOC_DELIMITADOR = '|' "
            "WHERE CODIGO_EMPRESA = 1 AND EDOC_DELIMITADOR IS NULL",
            none);
  s.Execute("INSERT INTO TALVO_NFE.PARAMETROS (CODIGO_EMPRESA, XML_HOST, XML_PORTA, XML_GRUPO, XML_USUARIO, "
            "XML_SENHA, EDOC_DELIMITADOR, IDENTIFICACAO_AMBIENTE_NFE) "
            "SELECT 2, 'https://127.0.0.1', '1', 'DEMO', 'demo', 'demo', '|', 2 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 2)",
            none);
}

}  // namespace suite
