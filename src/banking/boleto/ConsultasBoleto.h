// ConsultasBoleto.h - the data the boleto form reads beside the receivables'
// selection: company and financial parameters, the payee's company, the
// account's agency data, the observation text, and the observation's
// database placeholders.
#pragma once

#include <memory>
#include <string>

#include "banking/boleto/DadosBoleto.h"

namespace platform::db {
class TQuery;
}

namespace banking {

/// Q_Parametros: VALOR_MINIMO_BOLETO, TAXA_ADICIONAL, DESCONTO_ABATIMENTO_BOLETO; parameter codigo_empresa.
std::unique_ptr<platform::db::TQuery> NovaQ_Parametros();
/// Q_ParametrosFinanceiro: IMPRIME_COMPROVANTE_ENTREGA, CAMINHO_IMAGENS_BOLETO_EXT; parameter CODIGO_EMPRESA.
std::unique_ptr<platform::db::TQuery> NovaQ_ParametrosFinanceiro();
/// Q_DadosCedente: CEDENTE, CGC, ENDERECO, CEP, BAIRRO, CIDADE, UF; parameter EMPRESA.
std::unique_ptr<platform::db::TQuery> NovaQ_DadosCedente();
/// The company Q_DadosCedente reads: with METODO_E, 1 is read as 3 and 2 as 4.
double EmpresaDadosCedente(double Empresa, const std::string& MetodoFaturamento);
/// Q_AgenciaBoleto: one row of the default and the correspondent account's agency data;
/// parameters SEQUENCIAL_CONTA_CORRENTE and SEQ_CONTA_CORRESPONDENTE.
std::unique_ptr<platform::db::TQuery> NovaQ_AgenciaBoleto();
/// Q_Observacao_Banco: OBSERVACAO_BOLETO and GERAR_OBS_PADRAO_VARIAVEIS; parameters
/// SEQUENCIAL_CONTA_CORRENTE and BANCO.
std::unique_ptr<platform::db::TQuery> NovaQ_Observacao_Banco();

/// The observation's lookups ("<numero nota>", "<numero pedido>", "<codigo cliente>",
/// "<codigo agente>") on the library's database.
ConsultasObservacao ConsultasObservacaoBanco();

}  // namespace banking
