// LeitoresImposto.h - the tax readers of the generation-1 import: the ICMS,
// IPI, COFINS and PIS groups of one NF-e 2.00 item and the ICMS group of a
// CT-e 1.04, as plain texts for the mapping of that item.
//
// Each reader takes the first group, in its table's order, whose situation
// element (CST, or CSOSN) has text, copies its texts as the document writes
// them and leaves every other output empty. Absent groups are looked up
// without creating them. The readers raise nothing of their own.
#pragma once

#include "xml_import/generation3/LeitoresImposto.h"

namespace documents::nfe200 {
class TXMLICMS;
class TXMLIPI;
class TXMLCOFINS;
class TXMLPIS;
}  // namespace documents::nfe200
namespace documents::cte104 {
class TXMLImp;
}

namespace xml_import::generation1 {

using generation3::ICMSLido;
using generation3::TributoLido;

/// det/imposto/ICMS of an NF-e 2.00 item (ICMS40 gives its vICMS); ICMSPart and ICMSST are not read.
ICMSLido retornaICMSNFe(documents::nfe200::TXMLICMS& icms);
/// infCte/imp of a CT-e 1.04; ICMS90 fills no ST output, ICMSOutraUF and ICMSSN are not read.
ICMSLido retornaICMSCTe(documents::cte104::TXMLImp& imp);
/// IPINT (situation only) before IPITrib.
TributoLido retornaIPI(documents::nfe200::TXMLIPI& ipi);
/// COFINSAliq, COFINSNT, COFINSOutr, COFINSQtde; COFINSST is not read.
TributoLido retornaCOFINS(documents::nfe200::TXMLCOFINS& cofins);
/// PISAliq, PISNT, PISOutr, PISQtde; PISST is not read.
TributoLido retornaPIS(documents::nfe200::TXMLPIS& pis);

}  // namespace xml_import::generation1
