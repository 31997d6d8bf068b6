// SqlDistribuicao.h - statement pieces of the cost distributions (the
// invoice's and its items'): the ledger account of a commitment code, the
// company-or-head-office condition and the referenced-note condition.
#pragma once

#include <string>

namespace entry_invoice {

/// Statement pieces the row editor shares with the entry-invoice editor's checks.
namespace distribuicao {
/// The ledger account whose CONTA is :CODIGO_EMPENHO, of :CODIGO_EMPRESA or of a
/// company it is a branch of (that company's own first): CODIGO_EMPENHO,
/// POSSUI_CENTRO_CUSTO, POSSUI_OBJETO_CUSTO (its cost objects), CODIGO_OBJETO_CUSTO
/// and DESCRICAO (its cost object when it has exactly one, else null),
/// CODIGO_CONTA_CONTABIL and CONTA.
std::string SqlContaContabil(const char* tag);
/// `alias`.CODIGO_EMPRESA is `empresa` (a bind or a number) or a company `empresa` is a branch of.
std::string EmpresaOuFilial(const std::string& alias, const std::string& empresa);
/// The referenced-note condition on the account CC (" AND ..."): REFERENCIADA 1, an
/// account of a distribution row of an invoice this one references; 2, the expense
/// account of the group of a material of its items for the company; else "".
std::string CondicaoReferenciada(int referenciada, const std::string& nota, const std::string& empresa);
/// A whole number as statement text ("12"); the program's keys only.
std::string Literal(double v);
}  // namespace distribuicao

}  // namespace entry_invoice
