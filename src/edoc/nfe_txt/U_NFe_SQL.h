// U_NFe_SQL.h - the queries of the NF-e TXT writer, in Oracle SQL, per
// invoice kind: the header (one row per invoice of TALVO.CLAUSULA_IN set 1)
// and the items of one invoice (:SEQUENCIAL_NOTA), every record field a
// column of the same name, formatted as the file wants it ("FM..0.00"
// amounts, "YYYY-MM-DD" dates, a single blank for an absent value); the
// referenced documents of kinds A, DE, DS, the grid lookup of an invoice,
// the text-table write; and the queries of the additional text and of the
// duplicates. Private to U_NFe.cpp.
#pragma once

#include <string>

namespace edoc::nfe_txt {

/// The queries of one invoice kind; `referenciadas` empty where the kind has none.
struct Consultas {
  std::string nf;             ///< Q_NF: the invoices of set 1
  std::string itens;          ///< Q_NFItem: the items of :SEQUENCIAL_NOTA
  std::string referenciadas;  ///< Q_NF_Referenciadas of :SEQUENCIAL_NOTA
  std::string busca;          ///< the grid lookup: NUMERO, SERIE, DESTINATARIO of :SEQUENCIAL_NOTA
  std::string texto;          ///< the text-table write of :SEQUENCIAL_NOTA, :NOTA
};

/// The queries of kind F, A, DE, DS, FE, ES or EC; null for another code.
const Consultas* ConsultasDoTipo(const std::string& tpnf);

/// Q_infCpl (:SEQUENCIAL_NOTA, :CODIGO_EMPRESA, :TPNF): OBSERVACAO rows.
extern const char* const kSqlInfCpl;
/// Q_TotalNFP (:SEQUENCIAL_NOTA, :ID_PROPRIEDADE_RURAL, :ID_ORDEM_COMPRA_GADO): NFP_VALOR_TOTAL.
extern const char* const kSqlTotalNFP;
/// Q_NPR (:ID_ACERTO): NPR rows by due date.
extern const char* const kSqlNPR;
/// Q_Titulo (:SEQUENCIAL_NOTA, :NFAT): NFAT, VOrig, VDesc, VLiq, NDup, DVenc, VDup.
const std::string& SqlTitulo();

}  // namespace edoc::nfe_txt
