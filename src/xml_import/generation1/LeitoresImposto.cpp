// LeitoresImposto.cpp - the tax readers of the generation-1 import, each
// group an entry of a table naming the element behind every output.
#include "xml_import/generation1/LeitoresImposto.h"

#include "documents/cte/procCTe_v104.h"
#include "documents/nfe_legacy/procNFe_v200.h"

namespace xml_import::generation1 {

namespace {

using platform::xml::TXMLNode;

// Passing a null node straight through lets lookups be chained: a missing parent group ends as an
// empty text in texto, with no check needed in the readers.
TXMLNode* filho(TXMLNode* n, const char* nome) { return n ? n->FindChild(nome) : nullptr; }

// Either null gives an empty string. A null nome is how a table row says that its group has no
// element for that output.
std::string texto(TXMLNode* n, const char* nome) { return n && nome ? n->FindChildText(nome) : std::string(); }

// One row per tax group. The initialisers are positional, so rate, base and value each come as an
// own and ST pair, in the order of the fields below.
struct GrupoICMS {
  const char* grupo;
  // Selects the element that identifies the group, CSOSN or CST, and also whether orig is put in
  // front of it in retornaICMSNFe.
  bool csosn;
  const char *aliquota, *aliquotaST, *base, *baseST, *valor, *valorST;
};

// NF-e 2.00, in the order the groups are tried; ICMSSN900 is taken last whatever its CSOSN.
constexpr GrupoICMS kGruposNFe[] = {
    {"ICMS00", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr},
    {"ICMS10", false, "pICMS", "pICMSST", "vBC", "vBCST", "vICMS", "vICMSST"},
    {"ICMS20", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr},
    {"ICMS30", false, nullptr, "pICMSST", nullptr, "vBCST", nullptr, "vICMSST"},
    {"ICMS40", false, nullptr, nullptr, nullptr, nullptr, "vICMS", nullptr},
    {"ICMS51", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr},
    {"ICMS60", false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ICMS70", false, "pICMS", "pICMSST", "vBC", "vBCST", "vICMS", "vICMSST"},
    {"ICMS90", false, "pICMS", "pICMSST", "vBC", "vBCST", "vICMS", "vICMSST"},
    {"ICMSSN101", true, "pCredSN", nullptr, nullptr, nullptr, "vCredICMSSN", nullptr},
    {"ICMSSN102", true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ICMSSN201", true, "pCredSN", nullptr, nullptr, nullptr, "vCredICMSSN", nullptr},
    {"ICMSSN202", true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    // the retained ST base and value are ST outputs, not the own base
    {"ICMSSN500", true, nullptr, nullptr, nullptr, "vBCSTRet", nullptr, "vICMSSTRet"},
    {"ICMSSN900", true, "pICMS", "pICMSST", "vBC", "vBCST", "vICMS", "vICMSST"},
};

// ICMS90's base reduction and presumed credit are not ST values: its ST outputs stay empty.
constexpr GrupoICMS kGruposCTe[] = {
    {"ICMS00", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr},
    {"ICMS20", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr},
    {"ICMS45", false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ICMS60", false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ICMS90", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr},
};

// Fills the six amounts and leaves Situacao to the caller, because the NF-e and CT-e readers
// compose it differently. A null g is accepted and leaves all six empty.
ICMSLido leGrupo(TXMLNode* g, const GrupoICMS& t) {
  ICMSLido r;
  r.Aliquota = texto(g, t.aliquota);
  r.AliquotaST = texto(g, t.aliquotaST);
  r.Base = texto(g, t.base);
  r.BaseST = texto(g, t.baseST);
  r.Valor = texto(g, t.valor);
  r.ValorST = texto(g, t.valorST);
  return r;
}

// There is no column for the situation code, since leTributo reads CST from whichever group it
// tries.
struct GrupoTributo {
  const char* grupo;
  const char *aliquota, *base, *valor;
};

// Taking the array by reference keeps its length N, so each tax can pass a table of its own size.
// The first group with a non-empty CST wins, so row order is priority.
template <std::size_t N>
TributoLido leTributo(TXMLNode* pai, const GrupoTributo (&grupos)[N]) {
  for (const GrupoTributo& t : grupos) {
    TXMLNode* g = filho(pai, t.grupo);
    std::string cst = texto(g, "CST");
    // An absent group and a group without CST look the same here, and both move on to the next
    // row.
    if (cst.empty()) continue;
    return {texto(g, t.aliquota), texto(g, t.base), texto(g, t.valor), std::move(cst)};
  }
  return {};
}

}  // namespace

// Walks kGruposNFe in order and returns the first group that carries its situation code.
ICMSLido retornaICMSNFe(documents::nfe200::TXMLICMS& icms) {
  constexpr std::size_t n = std::size(kGruposNFe);
  for (std::size_t i = 0; i < n; ++i) {
    const GrupoICMS& t = kGruposNFe[i];
    TXMLNode* g = filho(&icms, t.grupo);
    std::string situacao = texto(g, t.csosn ? "CSOSN" : "CST");
    // The index is needed to recognise the last row: with 15 rows, i = 14 makes i + 1 < n false,
    // so ICMSSN900 is read even with no code. A row appended after it would take over that role.
    if (situacao.empty() && i + 1 < n) continue;
    ICMSLido r = leGrupo(g, t);
    // A CST is prefixed with the origin, so orig "0" and CST "10" give "010", while CSOSN "102"
    // stays "102". The empty test keeps an origin from being returned alone as a code.
    r.Situacao = t.csosn || situacao.empty() ? situacao : texto(g, "orig") + situacao;
    return r;
  }
  return {};
}

// Unlike the NF-e reader, no row is accepted without a CST, so a missing ICMS element or one with
// no coded group gives an empty result. The CST is returned without an origin prefix.
ICMSLido retornaICMSCTe(documents::cte104::TXMLImp& imp) {
  TXMLNode* icms = filho(&imp, "ICMS");
  for (const GrupoICMS& t : kGruposCTe) {
    TXMLNode* g = filho(icms, t.grupo);
    std::string cst = texto(g, "CST");
    if (cst.empty()) continue;
    ICMSLido r = leGrupo(g, t);
    // This group's row names no amount elements, so the own rate, base and value become "0"
    // instead of empty; the ST outputs stay empty. The string_view makes this a comparison of
    // text, not of pointers.
    if (std::string_view(t.grupo) == "ICMS45") r.Aliquota = r.Base = r.Valor = "0";
    r.Situacao = std::move(cst);
    return r;
  }
  return {};
}

// IPINT is tried first and yields only its CST; the amounts are read only when IPITrib is the
// group chosen.
TributoLido retornaIPI(documents::nfe200::TXMLIPI& ipi) {
  static constexpr GrupoTributo kGrupos[] = {{"IPINT", nullptr, nullptr, nullptr}, {"IPITrib", "pIPI", "vBC", "vIPI"}};
  return leTributo(&ipi, kGrupos);
}

// COFINSQtde supplies a value but no rate or base, so those two come back empty even though tax is
// due.
TributoLido retornaCOFINS(documents::nfe200::TXMLCOFINS& cofins) {
  static constexpr GrupoTributo kGrupos[] = {{"COFINSAliq", "pCOFINS", "vBC", "vCOFINS"},
                                             {"COFINSNT", nullptr, nullptr, nullptr},
                                             {"COFINSOutr", "pCOFINS", "vBC", "vCOFINS"},
                                             {"COFINSQtde", nullptr, nullptr, "vCOFINS"}};
  return leTributo(&cofins, kGrupos);
}

// Same row layout as COFINS: a PISNT group with CST "07" returns that code and three empty
// amounts.
TributoLido retornaPIS(documents::nfe200::TXMLPIS& pis) {
  static constexpr GrupoTributo kGrupos[] = {{"PISAliq", "pPIS", "vBC", "vPIS"},
                                             {"PISNT", nullptr, nullptr, nullptr},
                                             {"PISOutr", "pPIS", "vBC", "vPIS"},
                                             {"PISQtde", nullptr, nullptr, "vPIS"}};
  return leTributo(&pis, kGrupos);
}

}  // namespace xml_import::generation1
