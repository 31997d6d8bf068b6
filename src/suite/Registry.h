// Registry.h - the suite's package routines, written in C++.
//
// Each package file (PkgTalvo.cpp, ...) defines one function that appends its
// routines to a list; Registry.cpp names those functions in kPackages.
//
// Adding a routine to an existing package: in the package's file, append
//     list.push_back(Procedure("TALVO.PKG_X.NOME", [](Session& s, Args& a) { ...; }));
// or Function(...) returning a Variant; OUT arguments are listed by position:
//     list.push_back(Procedure("TALVO.PKG_X.NOME", body, {1}));
// Adding a package: a new file with `void PkgNome(RoutineList& list)`, its
// declaration below and one line in kPackages.
// Adding a table: append its CREATE statement to ddl/<SCHEMA>.ddl.h.
// Routines keep per-session state in Session::State(key).
#pragma once

#include "platform/oracle/Routine.h"

#include <vector>

namespace suite {

using platform::oracle::Args;
using platform::oracle::Routine;
using platform::oracle::Rows;
using platform::oracle::Session;
using RoutineList = std::vector<Routine>;

/// A procedure: its result is ignored.
Routine Procedure(std::string name, std::function<void(Session&, Args&)> body,
                  std::vector<std::size_t> outArgs = {});
/// A function: returns a value usable in SQL and in ":x := ..." assignments.
Routine Function(std::string name, std::function<platform::Variant(Session&, Args&)> body);
/// A function whose parameters have names, so calls may pass them in named notation.
Routine Function(std::string name, std::vector<std::string> params,
                 std::function<platform::Variant(Session&, Args&)> body);

/// Every routine of every package.
RoutineList AllRoutines();

// Packages, one per file.
void PkgTalvo(RoutineList& list);  ///< TALVO.SET_NLS_PARAMETERS, TALVO.PKG_TALVO, TALVO.PERMISSAO_EMPRESA
void PkgErro(RoutineList& list);   ///< TALVO.PKG_ERRO
void PkgRpl(RoutineList& list);    ///< TALVO.PKG_RPL
void PkgInconsistenciaContabil(RoutineList& list);  ///< TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL
void PkgNfe(RoutineList& list);          ///< TALVO_NFE's situation and emission-mode texts
/// The NF-e TXT's access key, IBGE state code, registration, operation-code text and ICMS-ST totals
void PkgNfeTexto(RoutineList& list);
void PkgNotaEntrada(RoutineList& list);  ///< TALVO_MAT.PKG_NOTA_ENTRADA
void PkgItemEntradaDifal(RoutineList& list);  ///< the DIFAL functions of TALVO_MAT.PKG_ITEM_ENTRADA
/// What the entry-invoice record editor calls: NF-e numbering, generation of items and taxes, accounts.
void PkgNotaEntradaEditor(RoutineList& list);
/// TALVO_PDV's formatting of the consumer documents: values, dates, the payment indicator, situations
void PkgPdv(RoutineList& list);
void PkgMde(RoutineList& list);          ///< TALVO_FIS.PKG_MDE, TALVO.SO_NUMERO
void PkgCte(RoutineList& list);          ///< TALVO_FIS.PKG_CTE.CANCELAR_CTE
void PkgItemEntrada(RoutineList& list);  ///< TALVO_MAT.CUSTO_MEDIO
void PkgTabelaRateio(RoutineList& list);  ///< TALVO_GER.PKG_TABELA_RATEIO_ITEM
/// What an invoice's links read: TALVO_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO, TALVO_FIN.VALOR_INDICE.
void PkgNotaEntradaVinculos(RoutineList& list);
/// Closing an entry invoice: VALIDAR_NOTA, PPL_DIVERGENCIA_NOTA, the titles' observations, FN_SITUACAO_CHAVE,
/// PPL_COMPOSICAO, FORMATA_CNPJ.
void PkgFechamentoNota(RoutineList& list);
/// TALVO_MAT.F_UNIDADE_COMPRA, talvo_mat.f_fator_conversao_compra, talvo_mat.pkg_lote_validade
void PkgUnidadeCompra(RoutineList& list);
/// The item save and recalculation: QUANTIDADE_CONVERTIDA, CALCULA_VALOR_UNITARIO, ATUALIZAR_DISTRIBUICAO_FINANC
void PkgItensNota(RoutineList& list);
/// Lots, assets and CIAP of an item: PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA, PKG_ITEM_ENTRADA_BEM_CIAP
void PkgItemEntradaBem(RoutineList& list);
void PkgImpressaoNota(RoutineList& list);
/// TALVO_FIN.PKG_TITULO_PAGAR.ValorCompensacaoAdiantamento, PKG_ADIANTAMENTO_FORNECEDOR.VALOR_RESSARCIMENTO,
/// PKG_TITULO_RECEBER.VALOR_ABERTO
void PkgAdiantamento(RoutineList& list);
/// The payable titles: PKG_TITULO_PAGAR's values, DESCRICAO_TITULO, SITUACAO_FORNECEDOR, their cost rows
void PkgTituloPagar(RoutineList& list);
/// A receivable's boleto: PKG_TITULO_RECEBER.VALOR_ATUALIZADO and GERANOSSONUMERO, TALVO_FIN.PARCELA,
/// PKG_REMESSA.FORMATA_CODIGO_CEDENTE, TALVO.EXTENSO
void PkgTituloReceber(RoutineList& list);
void PkgExtensoExterior(RoutineList& list);
/// The boxes of the sales orders: PKG_ITEM_PEDIDO_LOTE (also @MASTER), TALVO_MAT.COMPOSICAO_VIRTUAL, PKG_RPL@MASTER
void PkgItemPedidoLote(RoutineList& list);
/// A sales order's card payment: TALVO_VEN.PKG_PEDIDO's pre-authorisation and payment-link notification
void PkgPedido(RoutineList& list);
/// The document manager's invoicing jobs: PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO, PKG_SUPPLIER_PAY's four steps
void PkgNotaSaida(RoutineList& list);

}  // namespace suite
