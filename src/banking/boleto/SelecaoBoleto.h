// SelecaoBoleto.h - the selection of receivables a boleto run prints: the
// two texts of Q_Impressao_Boleto_Laser (sql_boleto_laser) and of
// Q_Impressao_Boleto_Avulsa_Laser (sql_boleto_avulso).
//
// Both are "SELECT /*PRG# 9070*/ T.*," with DATA_PROTESTO, VALOR_DESCONTO,
// VENCIMENTO_JULIANO and CODIGO_CEDENTE_FORMATADO over one distinct
// selection of the open receivables of species of type 'CO', with their
// client, company, bank, accounts (the receivable's own, else the bank's
// default: "the account"), correspondent account, portfolio and the
// client's instruction. Parameters OPCAO_VALOR (0 the value, 1 the open
// value, other the updated value at DATA_BASE, which is then also the due
// date) and DATA_BASE. Two sections, both on as written: "CRITERIO-00" the
// receivables of IN-list key 10, "CRITERIO-01" the sales invoices of key 9.
//
// Where the two differ:
//   avulso: the invoice joined through the receivable's relationship (inner)
//     with its order outer-joined; the bank inner-joined; the client's CGC as
//     stored; the billing address used when ENDERECO_COBRANCA is set; the
//     receivable's company's address; every rebate instruction; PARCELA
//     always; the collection parameters of the account.
//   laser: a derived set of invoices with their order (inner) and the order's
//     relationships (those of no invoice or of this one), outer-joined, with
//     CRITERIO-01 inside it too; the bank outer-joined; the CGC without ".",
//     "/" and "-"; the billing address when street and number are not blank;
//     the account's company's address when it has one; rebates the bank is
//     not sent (INSTRUCAO_BANCO.NAO_ENVIAR 1) left out; PARCELA '001' for
//     bank 756; the operation code of the own account and the payee code of
//     the own account, else of the default one; TIPO_IMPRESSAO_PLUGBOLETO of
//     the default account (0 when null).
#pragma once

#include <memory>
#include <string>

namespace platform::db {
class TQuery;
}

namespace banking {

const std::string& sql_boleto_laser();
const std::string& sql_boleto_avulso();

/// Q_Impressao_Boleto_Laser (text sql_boleto_laser) on "Data_Base".
std::unique_ptr<platform::db::TQuery> NovaQ_Impressao_Boleto_Laser();
/// Q_Impressao_Boleto_Avulsa_Laser (text sql_boleto_avulso) on "Data_Base".
std::unique_ptr<platform::db::TQuery> NovaQ_Impressao_Boleto_Avulsa_Laser();

}  // namespace banking
