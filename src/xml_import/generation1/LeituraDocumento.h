// LeituraDocumento.h - what the generation-1 import reads from a bound NF-e
// 2.00 or CT-e 1.04, as plain values: header, transport, the document's
// titles, the documents a CT-e refers to and its paying party, and the
// carrier's installment plan applied to a total.
//
// Values stay the document's texts ("." as decimal point) except the title
// values, which are numbers, and the dates, which become "dd/mm/yyyy" ("//"
// when absent). A number or date that does not convert fails the whole read
// with the element named. Titles and related documents walk same-named
// siblings only (dup after dup, fat after fat, infNF after infNF).
#pragma once

#include "xml_import/generation3/LeituraDocumento.h"

#include <string>
#include <vector>

namespace documents::nfe200 {
class TXMLTNfeProc;
}
namespace documents::cte104 {
class TXMLCteProc;
class TXMLInfCte;
}  // namespace documents::cte104

namespace xml_import::generation1 {

using generation3::DocumentoLido;
using generation3::DocumentoRelacionadoLido;
using generation3::LeituraResult;
using generation3::ParcelaLida;

/// nfeProc/NFe/infNFe into out; the issue date is ide/dEmi.
LeituraResult LeDocumentoNFe(documents::nfe200::TXMLTNfeProc& raiz, DocumentoLido& out);
/// cteProc/CTe/infCte into out: titles of infCTeNorm/cobr/fat (vOrig), related documents of
/// rem/infNF (else infCTeNorm/infNF) and rem/infNFe.
LeituraResult LeDocumentoCTe(documents::cte104::TXMLCteProc& raiz, DocumentoLido& out);

/// The paying party of a CT-e: its CNPJ and role word.
struct TomadorCTe {
  std::string CNPJ;
  std::string Tipo;  ///< "Remetente", "Expedidor", "Recebedor", "Destinatario" or "Tomador"
};
/// ide/toma3/toma (a later layout's name), when it has text, is written into ide/toma03/toma of the
/// parsed tree; then ide/toma03/toma picks the party (anything but 1 to 4 gives the sender).
TomadorCTe BuscaCNPJTomadorCTe(documents::cte104::TXMLInfCte& inf);

/// One installment rule of the carrier (a row of Q_VerificaTransportadora).
struct RegraParcela {
  int numero = 0;
  double percentual = 0;
  int diasVencimento = 0;
  std::string criterio = "T";  ///< CRITERIO_APROVACAO_PARCELAS
  int ultima = 0;              ///< ULTIMA_PARCELA
};
struct TituloFrete {
  double valor = 0;
  int diasVencimento = 0;
  bool aprovado = false;
};
/// The carrier's plan over `total`: each rule but the last its percentage rounded to cents (halves away
/// from zero), the last the remainder; values of 0 or less give no title. The first of several
/// installments is approved; with `porCriterio` only when the criterion is "S".
std::vector<TituloFrete> TitulosFrete(const std::vector<RegraParcela>& regras, double total, bool porCriterio);

}  // namespace xml_import::generation1
