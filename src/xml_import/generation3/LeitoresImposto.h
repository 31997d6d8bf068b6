// LeitoresImposto.h - the tax readers of the generation-3 import: the ICMS,
// IPI, COFINS and PIS groups of one NF-e 4.00 item and the ICMS group of a
// CT-e, as plain texts for the mapping of that item.
//
// Each reader takes the first group, in its table's order, whose situation
// element (CST, or CSOSN) has text, copies its texts as the document writes
// them and leaves every other output empty. Absent groups are looked up
// without creating them. The readers raise nothing of their own.
#pragma once

#include <string>

namespace platform::xml {
class TXMLNode;
}
namespace documents::cte200 {
class TXMLImp;
}

namespace xml_import::generation3 {

/// The ICMS outputs; a CT-e leaves the two base reductions empty.
struct ICMSLido {
  std::string Aliquota{}, AliquotaST{}, Base{}, BaseST{}, Valor{}, ValorST{}, Reducao{}, ReducaoST{};
  std::string Situacao{};  ///< NF-e: orig + CST ("000") or the CSOSN alone; CT-e: the CST
  bool operator==(const ICMSLido&) const = default;
};

/// The IPI, COFINS or PIS outputs.
struct TributoLido {
  std::string Aliquota{}, Base{}, Valor{}, Situacao{};
  bool operator==(const TributoLido&) const = default;
};

/// det/imposto/ICMS of an NF-e item (layouts 3.10 and 4.00); ICMSPart and ICMSST are not read.
ICMSLido retornaICMSNFe(platform::xml::TXMLNode& icms);
/// infCte/imp of a CT-e; ICMS90 fills no ST output, ICMSOutraUF and ICMSSN are not read.
ICMSLido retornaICMSCTe(documents::cte200::TXMLImp& imp);
/// IPINT (situation only) before IPITrib.
TributoLido retornaIPI(platform::xml::TXMLNode& ipi);
/// COFINSAliq, COFINSNT, COFINSOutr, COFINSQtde; COFINSST is not read.
TributoLido retornaCOFINS(platform::xml::TXMLNode& cofins);
/// PISAliq, PISNT, PISOutr, PISQtde; PISST is not read.
TributoLido retornaPIS(platform::xml::TXMLNode& pis);

}  // namespace xml_import::generation3
