// DemoEDoc.cpp - what the document manager shows on the demo database: the
// NF-e of invoice 1010 (the customer's invoice) complete, authorised, with
// its key, protocol and the company's manager settings. Company 1 does not
// issue NF-e in the demo (UTILIZA_NFE 0), so the manager opens on its print
// panel and asks the outside manager nothing. Company 2's document-manager
// settings name a port where no manager listens: the XML data dialog opens
// on them, and a document asked for says the manager did not answer. CT-e
// 9001 of company 1 is what the manager's CT-e tab lists; shipping manifest
// 9001 of company 1, with the authorised invoice 31545 to customer 20, what
// its shipping-manifest tab lists; MDF-e 9101 (typing, closed for sending,
// carrying the NF-e) its MDF-e tab; the invoice of services 9201 (typing, one
// service item) its NFS-e tab; trip 9901, naming CT-e 9001, its trip tab.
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
  // shipping manifest 9001 with one authorised outgoing invoice and its NF-e, for the manager's manifest tab
  s.Execute("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, SEQUENCIAL_TRANSPORTADORA) "
            "SELECT 9001, 1, 30 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 9001)",
            none);
  s.Execute("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
            "TIPO_DOCUMENTO, ORIGEM, NUMERO_DOCUMENTO, SERIE, ESPECIE, ID_ENTIDADE_DEST, NOME_DEST, DATA_EMISSAO, "
            "VALOR_TOTAL, CHAVE_ACESSO, PROTOCOLO, USUARIO_CRIACAO, DATA_CRIACAO) "
            "SELECT 9101, 0, 'A', 1, 1, 1, 'S', 31545, '1', 'NFe', 120, 'JOAO DA SILVA', TRUNC(SYSDATE) - 1, 1250, "
            "'35240112345678000195550010000315451000315452', '135240000031545', 'DEMO', TRUNC(SYSDATE) - 1 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9101)",
            none);
  s.Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ESPECIE, SERIE, "
            "CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, SITUACAO, VALOR_TOTAL) "
            "SELECT 9101, 1, 31545, 'NFE', '1', 20, 9001, 9101, 'I', 1250 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 9101)",
            none);
  // an MDF-e of company 1 being typed, its NF-e the demo's, for the manager's MDF-e tab
  s.Execute("INSERT INTO TALVO_FIS.MDFE (ID_MDFE, NUMERO_MDFE, SERIE, MODELO, CODIGO_EMPRESA, TIPO_EMITENTE, "
            "EMITENTE_NOME, EMITENTE_CNPJ, EMITENTE_UF_CODIGO_IBGE, EMITENTE_MUNICIPIO_CODIGO, VEICULO1_PLACA, "
            "DATA_EMISSAO, TOTAL_VALOR_MERCADORIA_TRANSP, TOTAL_QUANTIDADE_NFE, SITUACAO_FECHAMENTO, SITUACAO_MDFE, "
            "FORMA_EMISSAO, USUARIO_CRIACAO, MODAL, UF_INICIO, UF_FIM, PESO_BRUTO, UNIDADE_PESO) "
            "SELECT 9101, 301, 1, '58', 1, 2, 'Empresa Demonstração Ltda', '12345678000195', 35, 3550308, "
            "'ABC1D23', TRUNC(SYSDATE) - 1, 189.90, 1, 'F', 'D', 1, 'DEMO', 1, 'SP', 'SP', 120, '01' FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.MDFE WHERE ID_MDFE = 9101)",
            none);
  s.Execute("INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_NOTA_FISCAL, MODELO_TIPO) "
            "SELECT 9101, 9101, 1, 3 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.MDFE_DOCUMENTO WHERE ID_MDFE_DOCUMENTO = 9101)",
            none);
  // an invoice of services of company 1 to the demo's customer, being typed, for the manager's NFS-e tab
  s.Execute("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, CODIGO_EMPRESA, "
            "TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, ID_ENTIDADE_DEST, NOME_DEST, DATA_EMISSAO, "
            "VALOR_TOTAL, USUARIO_CRIACAO, DATA_CRIACAO) "
            "SELECT 9201, 0, 'D', 1, 1, 1, 78, 'A', 'NFS', 120, 'JOAO DA SILVA', TRUNC(SYSDATE) - 1, 450, 'DEMO', "
            "TRUNC(SYSDATE) - 1 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9201)",
            none);
  s.Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ESPECIE, SERIE, "
            "ID_NOTA_FISCAL, DATA_SAIDA) SELECT 9201, 1, 78, 'NFS', 'A', 9201, TRUNC(SYSDATE) - 1 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 9201)",
            none);
  s.Execute("INSERT INTO TALVO_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, SEQUENCIAL_NOTA_SAIDA, "
            "NUMERO_ITEM, DESCRICAO, CODIGO_ATIVIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, ALIQUOTA_ISS, "
            "VALOR_ISS) SELECT 9201, 9201, 1, 'ABATE DE BOVINOS', '0107', 3, 150, 450, 2, 9 FROM DUAL "
            "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.ITEM_NOTA_SERVICO WHERE SEQUENCIAL_ITEM_NOTA_SERVICO = 9201)",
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
