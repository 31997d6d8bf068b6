// LeitoresImposto.cpp - the tax readers of the generation-3 import, each
// group an entry of a table naming the element behind every output.
#include "xml_import/generation3/LeitoresImposto.h"

#include "documents/cte/procCTe_v200.h"
#include "documents/nfe400/procNFe_v400.h"

namespace xml_import::generation3 {

namespace {

using platform::xml::TXMLNode;

/// The child element of that name, never created.
TXMLNode* filho(TXMLNode* n, const char* nome) { return n ? n->FindChild(nome) : nullptr; }

// A null node or a null name both give an empty text, so a nullptr column in a table becomes an
// empty output and an absent group looks like one without a situation. The readers rely on this
// instead of testing each pointer.
std::string texto(TXMLNode* n, const char* nome) {
  if (!nome || !n) return {};
  return n->FindChildText(nome);
}

/// One ICMS group: the element of each output, nullptr when the group lacks it.
struct GrupoICMS {
  // The rows below fill these members by position, so a member added or moved here must be added
  // or moved in each row of both ICMS tables.
  const char* grupo;
  bool csosn;  ///< simplified regime: CSOSN is the situation
  const char *aliquota, *aliquotaST, *base, *baseST, *valor, *valorST, *reducao, *reducaoST;
};

// NF-e 4.00, in the order the groups are tried; ICMSSN900 is taken last whatever its CSOSN.
constexpr GrupoICMS kGruposNFe[] = {
    {"ICMS00", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr, nullptr, nullptr},
    {"ICMS10", false, "pICMS", "pICMSST", "vBC", "vBCST", "vICMS", "vICMSST", nullptr, "pRedBCST"},
    {"ICMS20", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr, "pRedBC", nullptr},
    {"ICMS30", false, nullptr, "pICMSST", nullptr, "vBCST", nullptr, "vICMSST", nullptr, "pRedBCST"},
    {"ICMS40", false, nullptr, nullptr, nullptr, nullptr, "vICMSDeson", nullptr, nullptr, nullptr},
    {"ICMS51", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr, nullptr, nullptr},
    {"ICMS60", false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ICMS70", false, "pICMS", "pICMSST", "vBC", "vBCST", "vICMS", "vICMSST", "pRedBC", "pRedBCST"},
    {"ICMS90", false, "pICMS", "pICMSST", "vBC", "vBCST", "vICMS", "vICMSST", nullptr, "pRedBCST"},
    {"ICMSSN101", true, "pCredSN", nullptr, nullptr, nullptr, "vCredICMSSN", nullptr, nullptr, nullptr},
    {"ICMSSN102", true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ICMSSN201", true, "pCredSN", nullptr, nullptr, nullptr, "vCredICMSSN", nullptr, nullptr, nullptr},
    {"ICMSSN202", true, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    // the retained ST base and value are ST outputs, not the own base
    {"ICMSSN500", true, nullptr, nullptr, nullptr, "vBCSTRet", nullptr, "vICMSSTRet", nullptr, nullptr},
    {"ICMSSN900", true, "pICMS", "pICMSST", "vBC", "vBCST", "vICMS", "vICMSST", nullptr, "pRedBCST"},
};

// CT-e (read through the 2.00 binding). ICMS90's base reduction and presumed
// credit are not ST values: its ST outputs stay empty.
constexpr GrupoICMS kGruposCTe[] = {
    {"ICMS00", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr, nullptr, nullptr},
    {"ICMS20", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr, nullptr, nullptr},
    {"ICMS45", false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ICMS60", false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"ICMS90", false, "pICMS", nullptr, "vBC", nullptr, "vICMS", nullptr, nullptr, nullptr},
};

// Copies the eight value columns and leaves Situacao empty, because each caller composes it
// differently. With g null the result is empty throughout.
ICMSLido leGrupo(TXMLNode* g, const GrupoICMS& t) {
  ICMSLido r;
  r.Aliquota = texto(g, t.aliquota);
  r.AliquotaST = texto(g, t.aliquotaST);
  r.Base = texto(g, t.base);
  r.BaseST = texto(g, t.baseST);
  r.Valor = texto(g, t.valor);
  r.ValorST = texto(g, t.valorST);
  r.Reducao = texto(g, t.reducao);
  r.ReducaoST = texto(g, t.reducaoST);
  return r;
}

// A nullptr column marks an output the group does not supply. The rows are positional here too.
struct GrupoTributo {
  const char* grupo;
  const char *aliquota, *base, *valor;
};

// A group that is present but has no CST text is passed over like an absent one, and the search
// goes on with the next row. When no row has a CST, the four outputs stay empty.
TributoLido leTributo(TXMLNode* pai, const GrupoTributo* grupos, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    TXMLNode* g = filho(pai, grupos[i].grupo);
    std::string cst = texto(g, "CST");
    if (cst.empty()) continue;
    // The values follow the member order of TributoLido: rate, base, value, situation.
    return {texto(g, grupos[i].aliquota), texto(g, grupos[i].base), texto(g, grupos[i].valor), std::move(cst)};
  }
  return {};
}

}  // namespace

ICMSLido retornaICMSNFe(TXMLNode& icms) {
  constexpr std::size_t n = std::size(kGruposNFe);
  for (std::size_t i = 0; i < n; ++i) {
    const GrupoICMS& t = kGruposNFe[i];
    TXMLNode* g = filho(&icms, t.grupo);
    std::string situacao = t.csosn ? texto(g, "CSOSN") : texto(g, "CST");
    // The last row escapes this skip. With no situation found in the earlier groups, ICMSSN900 is
    // still read: its rates and values are kept with an empty Situacao, or the whole result is
    // empty when that group is absent too. Appending a row after it would move this exception to
    // the new row.
    if (situacao.empty() && i + 1 < n) continue;
    ICMSLido r = leGrupo(g, t);
    // The condition groups as (csosn or empty) before the choice. So orig "0" with CST "00" gives
    // "000", while CSOSN "102" stays "102" even if the group has an orig. Without orig the CST
    // stands alone.
    r.Situacao = t.csosn || situacao.empty() ? situacao : texto(g, "orig") + situacao;
    return r;
  }
  return {};
}

ICMSLido retornaICMSCTe(documents::cte200::TXMLImp& imp) {
  // A CT-e without ICMS leaves this null, which filho and texto pass on as empty, so the loop
  // finds no CST and the result is empty.
  TXMLNode* icms = filho(&imp, "ICMS");
  for (const GrupoICMS& t : kGruposCTe) {
    TXMLNode* g = filho(icms, t.grupo);
    std::string cst = texto(g, "CST");
    if (cst.empty()) continue;
    ICMSLido r = leGrupo(g, t);
    // The ICMS45 row names no elements, so its outputs would be empty; rate, base and value become
    // "0" instead. ICMS60 has the same empty row but keeps the empty texts. The string_view makes
    // the comparison one of characters, not of pointers.
    if (std::string_view(t.grupo) == "ICMS45") r.Aliquota = r.Base = r.Valor = "0";
    r.Situacao = std::move(cst);
    return r;
  }
  return {};
}

TributoLido retornaIPI(TXMLNode& ipi) {
  // With CST "50", pIPI "5.00", vBC "200.00" and vIPI "10.00" in IPITrib, and no CST in IPINT, the
  // result carries those four texts unchanged.
  static constexpr GrupoTributo kGrupos[] = {{"IPINT", nullptr, nullptr, nullptr}, {"IPITrib", "pIPI", "vBC", "vIPI"}};
  return leTributo(&ipi, kGrupos, std::size(kGrupos));
}

TributoLido retornaCOFINS(TXMLNode& cofins) {
  // The COFINSQtde row supplies only the value, so a result can have a Valor while Aliquota and
  // Base are empty.
  static constexpr GrupoTributo kGrupos[] = {{"COFINSAliq", "pCOFINS", "vBC", "vCOFINS"},
                                             {"COFINSNT", nullptr, nullptr, nullptr},
                                             {"COFINSOutr", "pCOFINS", "vBC", "vCOFINS"},
                                             {"COFINSQtde", nullptr, nullptr, "vCOFINS"}};
  return leTributo(&cofins, kGrupos, std::size(kGrupos));
}

TributoLido retornaPIS(TXMLNode& pis) {
  // PISQtde likewise fills Valor without rate or base.
  static constexpr GrupoTributo kGrupos[] = {{"PISAliq", "pPIS", "vBC", "vPIS"},
                                             {"PISNT", nullptr, nullptr, nullptr},
                                             {"PISOutr", "pPIS", "vBC", "vPIS"},
                                             {"PISQtde", nullptr, nullptr, "vPIS"}};
  return leTributo(&pis, kGrupos, std::size(kGrupos));
}

}  // namespace xml_import::generation3
