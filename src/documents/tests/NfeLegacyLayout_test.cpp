// NfeLegacyLayout_test.cpp - the generated NF-e 3.10 and 2.00 interfaces
// against their layouts: type directory, accessor counts of every type,
// operation order, registrations, and the two layouts kept apart.
#include "documents/nfe_legacy/procNFe_v200.h"
#include "documents/nfe_legacy/procNFe_v310.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

using namespace documents;
namespace v310 = documents::nfe310;
namespace v200 = documents::nfe200;

// The accessors are real typed members, not only metadata.
static_assert(std::is_same_v<decltype(&v310::TXMLIde::Get_dhEmi), std::string (v310::TXMLIde::*)()>);
// A pointer to an inherited member would have the base class in its type, so these comparisons
// also prove that the accessor is declared in the named class itself. A getter that moves to a
// base or changes its return type stops the build.
static_assert(std::is_same_v<decltype(&v200::TXMLIde::Get_dEmi), std::string (v200::TXMLIde::*)()>);
// The item's IPI group has a different type name in the two layouts. In 3.10 the name TXMLIPI
// belongs to the child of TXMLImpostoDevol, so code moved between the namespaces can compile
// against the wrong IPI.
static_assert(std::is_same_v<decltype(&v310::TXMLImposto::Get_IPI), v310::TXMLTIpi* (v310::TXMLImposto::*)()>);
static_assert(std::is_same_v<decltype(&v200::TXMLImposto::Get_IPI), v200::TXMLIPI* (v200::TXMLImposto::*)()>);
static_assert(std::is_same_v<decltype(&v310::TXMLImpostoDevol::Get_IPI), v310::TXMLIPI* (v310::TXMLImpostoDevol::*)()>);
// procRef is bound as a single child in 3.10 and as a list in 2.00, so callers need Get_Item in
// one layout and not in the other.
static_assert(std::is_same_v<decltype(&v310::TXMLInfAdic::Get_procRef), v310::TXMLProcRef* (v310::TXMLInfAdic::*)()>);
static_assert(std::is_same_v<decltype(&v200::TXMLInfAdic::Get_procRef),
                             v200::TXMLProcRefList* (v200::TXMLInfAdic::*)()>);
// NVE items come back as strings rather than nodes, since the element holds nothing but its code.
static_assert(std::is_same_v<decltype(&v310::TXMLNVEList::Get_Item), std::string (v310::TXMLNVEList::*)(int)>);
// A Transform is an element with its own attribute and at the same time the collection of its
// XPath children, hence Add and Insert in its signature further down.
static_assert(std::is_base_of_v<platform::xml::TXMLNodeCollection, v200::TXMLTransformType>);
static_assert(!std::is_same_v<v310::TXMLIde, v200::TXMLIde>);

namespace {

// Zero cannot serve as the marker, because it is a real count: IXMLTNFe has 0 setters in both
// layouts.
constexpr int kNone = -1;  // the layout has no such type

// One row serves both layouts. IXMLIde, for example, has 22 getters and 21 setters in 2.00; the
// getter without a setter is Get_NFref, because a child list is reached and filled but not
// assigned.
struct Counts {
  const char* iface;
  // The order is 3.10 first, then 2.00, reads before writes. checkLayout looks for kNone in the
  // read column alone, so a missing type needs it in both columns of that layout to keep the row
  // readable.
  int read310, write310, read200, write200;
};

// Read and write accessors of every element type, as the layouts give them.
constexpr Counts kCounts[] = {
    // processed document, signature and protocol
    {"IXMLTNfeProc", 3, 1, 3, 1}, {"IXMLTNFe", 2, 0, 2, 0}, {"IXMLInfNFe", 18, 2, 16, 2},
    {"IXMLSignatureType", 4, 1, 4, 1}, {"IXMLSignedInfoType", 4, 1, 4, 1},
    {"IXMLCanonicalizationMethod", 1, 1, 1, 1}, {"IXMLSignatureMethod", 1, 1, 1, 1},
    {"IXMLDigestMethod", 1, 1, 1, 1}, {"IXMLReferenceType", 6, 4, 6, 4}, {"IXMLTransformsType", 1, 0, 1, 0},
    {"IXMLTransformType", 2, 1, 2, 1}, {"IXMLSignatureValueType", 1, 1, 1, 1}, {"IXMLKeyInfoType", 2, 1, 2, 1},
    {"IXMLX509DataType", 1, 1, 1, 1}, {"IXMLTProtNFe", 3, 1, 3, 1}, {"IXMLInfProt", 9, 9, 9, 9},
    // identification and referenced documents
    {"IXMLIde", 24, 23, 22, 21}, {"IXMLNFref", 5, 2, 5, 2}, {"IXMLRefNF", 6, 6, 6, 6},
    {"IXMLRefNFP", 8, 8, 8, 8}, {"IXMLRefECF", 3, 3, 3, 3},
    // issuer, recipient, places
    {"IXMLEmit", 10, 9, 10, 9}, {"IXMLTEnderEmi", 11, 11, 11, 11}, {"IXMLAvulsa", 11, 11, 11, 11},
    {"IXMLDest", 10, 9, 7, 6}, {"IXMLTEndereco", 11, 11, 11, 11}, {"IXMLTLocal", 9, 9, 9, 9},
    {"IXMLAutXML", 2, 2, kNone, kNone},
    // items, products and specific products
    {"IXMLDet", 5, 2, 4, 2}, {"IXMLProd", 30, 23, 26, 21}, {"IXMLDI", 12, 11, 7, 6}, {"IXMLAdi", 5, 5, 4, 4},
    {"IXMLDetExport", 2, 1, kNone, kNone}, {"IXMLExportInd", 3, 3, kNone, kNone},
    {"IXMLVeicProd", 24, 24, 24, 24}, {"IXMLMed", 5, 5, 5, 5}, {"IXMLArma", 4, 4, 4, 4},
    {"IXMLComb", 6, 5, 5, 4}, {"IXMLCIDE", 3, 3, 3, 3},
    // tax container and ICMS
    {"IXMLImposto", 9, 1, 8, 0}, {"IXMLICMS", 17, 0, 17, 0}, {"IXMLICMS00", 6, 6, 6, 6},
    {"IXMLICMS10", 12, 12, 12, 12}, {"IXMLICMS20", 9, 9, 7, 7}, {"IXMLICMS30", 10, 10, 8, 8},
    {"IXMLICMS40", 4, 4, 4, 4}, {"IXMLICMS51", 10, 10, 7, 7}, {"IXMLICMS60", 4, 4, 4, 4},
    {"IXMLICMS70", 15, 15, 13, 13}, {"IXMLICMS90", 15, 15, 13, 13}, {"IXMLICMSPart", 15, 15, 15, 15},
    {"IXMLICMSST", 6, 6, 6, 6}, {"IXMLICMSSN101", 4, 4, 4, 4}, {"IXMLICMSSN102", 2, 2, 2, 2},
    {"IXMLICMSSN201", 10, 10, 10, 10}, {"IXMLICMSSN202", 8, 8, 8, 8}, {"IXMLICMSSN500", 4, 4, 4, 4},
    {"IXMLICMSSN900", 15, 15, 15, 15},
    // IPI, import and service tax, PIS, COFINS, returned goods
    {"IXMLTIpi", 7, 5, kNone, kNone}, {"IXMLIPITrib", 6, 6, 6, 6}, {"IXMLIPINT", 1, 1, 1, 1},
    {"IXMLII", 4, 4, 4, 4}, {"IXMLISSQN", 16, 16, 6, 6}, {"IXMLPIS", 4, 0, 4, 0}, {"IXMLPISAliq", 4, 4, 4, 4},
    {"IXMLPISQtde", 4, 4, 4, 4}, {"IXMLPISNT", 1, 1, 1, 1}, {"IXMLPISOutr", 6, 6, 6, 6},
    {"IXMLPISST", 5, 5, 5, 5}, {"IXMLCOFINS", 4, 0, 4, 0}, {"IXMLCOFINSAliq", 4, 4, 4, 4},
    {"IXMLCOFINSQtde", 4, 4, 4, 4}, {"IXMLCOFINSNT", 1, 1, 1, 1}, {"IXMLCOFINSOutr", 6, 6, 6, 6},
    {"IXMLCOFINSST", 5, 5, 5, 5}, {"IXMLImpostoDevol", 2, 1, kNone, kNone},
    {"IXMLIPI", 1, 1, 7, 5},  // 3.10: the returned IPI; 2.00: the item's IPI group
    // totals
    {"IXMLTotal", 3, 0, 3, 0}, {"IXMLICMSTot", 16, 16, 14, 14}, {"IXMLISSQNtot", 12, 12, 5, 5},
    {"IXMLRetTrib", 7, 7, 7, 7},
    // transport and billing
    {"IXMLTransp", 8, 3, 8, 3}, {"IXMLTransporta", 7, 7, 7, 7}, {"IXMLRetTransp", 6, 6, 6, 6},
    {"IXMLTVeiculo", 3, 3, 3, 3}, {"IXMLVol", 7, 6, 7, 6}, {"IXMLLacres", 1, 1, 1, 1}, {"IXMLCobr", 2, 0, 2, 0},
    {"IXMLFat", 4, 4, 4, 4}, {"IXMLDup", 3, 3, 3, 3},
    // payment, additional information, export, purchase, sugar cane
    {"IXMLPag", 3, 2, kNone, kNone}, {"IXMLCard", 3, 3, kNone, kNone}, {"IXMLInfAdic", 5, 2, 5, 2},
    {"IXMLObsCont", 2, 2, 2, 2}, {"IXMLObsFisco", 2, 2, 2, 2}, {"IXMLProcRef", 2, 2, 2, 2},
    {"IXMLExporta", 3, 3, 2, 2}, {"IXMLCompra", 3, 3, 3, 3}, {"IXMLCana", 10, 8, 10, 8},
    {"IXMLForDia", 2, 2, 2, 2}, {"IXMLDeduc", 2, 2, 2, 2},
};

// List types of repeated children, each with its three own operations.
const std::set<std::string> kLists310 = {"IXMLNFrefList", "IXMLDetList",  "IXMLNVEList",  "IXMLDetExportList",
                                         "IXMLMedList",   "IXMLArmaList", "IXMLTVeiculoList", "IXMLVolList",
                                         "IXMLLacresList", "IXMLForDiaList"};
// Nine lists against ten: IXMLNVEList and IXMLDetExportList are missing here, and IXMLProcRefList
// is added because procRef repeats as a list in this layout.
const std::set<std::string> kLists200 = {"IXMLNFrefList",    "IXMLDetList", "IXMLMedList",    "IXMLArmaList",
                                         "IXMLTVeiculoList", "IXMLVolList", "IXMLLacresList", "IXMLProcRefList",
                                         "IXMLForDiaList"};

// Checks in both directions: every name in the tables must be in the directory with its counts,
// and the directory may hold no further name. It returns void because the ASSERT macros need that;
// a failed one leaves this function and not the calling test, so the other layout is still
// checked.
void checkLayout(const LayoutInfo& layout, bool is310) {
  // Collects the names that were found. It is a set, so a name entered twice counts once and
  // cannot make up for one that is missing.
  std::set<std::string> listed;
  for (const Counts& c : kCounts) {
    SCOPED_TRACE(c.iface);
    const int reads = is310 ? c.read310 : c.read200;
    const int writes = is310 ? c.write310 : c.write200;
    const TypeInfo* t = layout.Find(c.iface);
    // The absence is itself a test, and the name stays out of listed so that the final size
    // comparison holds.
    if (reads == kNone) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    // The pointer is dereferenced below, so a missing type has to end the function here instead of
    // being noted and passed over.
    ASSERT_NE(t, nullptr);
    listed.insert(c.iface);
    EXPECT_EQ(t->Getters(), reads);
    EXPECT_EQ(t->Setters(), writes);
  }
  const std::set<std::string>& lists = is310 ? kLists310 : kLists200;
  for (const std::string& l : lists) {
    SCOPED_TRACE(l);
    const TypeInfo* t = layout.Find(l);
    ASSERT_NE(t, nullptr);
    // Requires a kind other than Element, then exactly these three operations. Count is usable on
    // lists too, but it is not part of their signature.
    EXPECT_NE(t->kind, TypeKind::Element);
    EXPECT_EQ(t->Signature(), "Add Insert Get_Item");
    listed.insert(l);
  }
  // nothing in the layout that the tables above do not name
  EXPECT_EQ(listed.size(), layout.typeCount);
  // Pins the totals independently of the tables: 101 element types and 10 lists make 111 for 3.10,
  // and 94 and 9 make 103 for 2.00. Without this, dropping a type together with its row would go
  // unnoticed.
  EXPECT_EQ(layout.typeCount, is310 ? 111u : 103u);
}

// Writes the child registrations of a class as "name>class" pairs in registration order, separated
// by a space, so that one string comparison covers names, classes and order. A class with no
// registrations gives the empty string.
std::string regs(const platform::xml::NodeClass& c) {
  std::string s;
  for (std::size_t i = 0; i < c.registrationCount; ++i)
    s += std::string(s.empty() ? "" : " ") + c.registrations[i].name + ">" + c.registrations[i].cls->name;
  return s;
}

}  // namespace

TEST(NfeLegacyLayout, EveryTypeHasTheAccessorCountsOfItsLayout) {
  {
    // The braces around each call end the trace with it; otherwise "3.10" would also appear in the
    // failures of the 2.00 check.
    SCOPED_TRACE("3.10");
    checkLayout(v310::Layout(), true);
  }
  {
    SCOPED_TRACE("2.00");
    checkLayout(v200::Layout(), false);
  }
}

// Counts alone do not notice two accessors that change places, so the full signature is compared
// for types where the order or the member names are easy to get wrong.
TEST(NfeLegacyLayout, OperationOrderWhereTheLayoutsDiffer) {
  struct Row {
    const LayoutInfo* layout;
    const char* iface;
    const char* order;
  };
  // Getters come first and setters after them, in the same order but without the child elements:
  // IXMLCana has Get_forDia and Get_deduc and no setter for either, which gives its 10 and 8.
  const Row rows[] = {
      // NFref stands between cMunFG and tpImp in 2.00, last in 3.10
      {&v200::Layout(), "IXMLIde",
       "Get_cUF Get_cNF Get_natOp Get_indPag Get_mod Get_serie Get_nNF Get_dEmi Get_dSaiEnt Get_hSaiEnt Get_tpNF "
       "Get_cMunFG Get_NFref Get_tpImp Get_tpEmis Get_cDV Get_tpAmb Get_finNFe Get_procEmi Get_verProc Get_dhCont "
       "Get_xJust Set_cUF Set_cNF Set_natOp Set_indPag Set_mod Set_serie Set_nNF Set_dEmi Set_dSaiEnt Set_hSaiEnt "
       "Set_tpNF Set_cMunFG Set_tpImp Set_tpEmis Set_cDV Set_tpAmb Set_finNFe Set_procEmi Set_verProc Set_dhCont "
       "Set_xJust"},
      // vICMS is tenth in 3.10 ICMS51, seventh in 2.00
      {&v310::Layout(), "IXMLICMS51",
       "Get_orig Get_CST Get_modBC Get_pRedBC Get_vBC Get_pICMS Get_vICMSOp Get_pDif Get_vICMSDif Get_vICMS "
       "Set_orig Set_CST Set_modBC Set_pRedBC Set_vBC Set_pICMS Set_vICMSOp Set_pDif Set_vICMSDif Set_vICMS"},
      {&v200::Layout(), "IXMLICMS40", "Get_orig Get_CST Get_vICMS Get_motDesICMS Set_orig Set_CST Set_vICMS Set_motDesICMS"},
      {&v310::Layout(), "IXMLICMS40",
       "Get_orig Get_CST Get_vICMSDeson Get_motDesICMS Set_orig Set_CST Set_vICMSDeson Set_motDesICMS"},
      // ICMS90 runs modBC, vBC, pRedBC, unlike ICMS70
      {&v200::Layout(), "IXMLICMS90",
       "Get_orig Get_CST Get_modBC Get_vBC Get_pRedBC Get_pICMS Get_vICMS Get_modBCST Get_pMVAST Get_pRedBCST "
       "Get_vBCST Get_pICMSST Get_vICMSST Set_orig Set_CST Set_modBC Set_vBC Set_pRedBC Set_pICMS Set_vICMS "
       "Set_modBCST Set_pMVAST Set_pRedBCST Set_vBCST Set_pICMSST Set_vICMSST"},
      {&v310::Layout(), "IXMLICMS70",
       "Get_orig Get_CST Get_modBC Get_pRedBC Get_vBC Get_pICMS Get_vICMS Get_modBCST Get_pMVAST Get_pRedBCST "
       "Get_vBCST Get_pICMSST Get_vICMSST Get_vICMSDeson Get_motDesICMS Set_orig Set_CST Set_modBC Set_pRedBC "
       "Set_vBC Set_pICMS Set_vICMS Set_modBCST Set_pMVAST Set_pRedBCST Set_vBCST Set_pICMSST Set_vICMSST "
       "Set_vICMSDeson Set_motDesICMS"},
      {&v310::Layout(), "IXMLImposto",
       "Get_vTotTrib Get_ICMS Get_IPI Get_II Get_ISSQN Get_PIS Get_PISST Get_COFINS Get_COFINSST Set_vTotTrib"},
      {&v200::Layout(), "IXMLExporta", "Get_UFEmbarq Get_xLocEmbarq Set_UFEmbarq Set_xLocEmbarq"},
      {&v310::Layout(), "IXMLAvulsa",
       "Get_CNPJ Get_xOrgao Get_matr Get_xAgente Get_fone Get_UF Get_nDAR Get_dEmi Get_vDAR Get_repEmi Get_dPag "
       "Set_CNPJ Set_xOrgao Set_matr Set_xAgente Set_fone Set_UF Set_nDAR Set_dEmi Set_vDAR Set_repEmi Set_dPag"},
      {&v200::Layout(), "IXMLCana",
       "Get_safra Get_ref Get_forDia Get_qTotMes Get_qTotAnt Get_qTotGer Get_deduc Get_vFor Get_vTotDed Get_vLiqFor "
       "Set_safra Set_ref Set_qTotMes Set_qTotAnt Set_qTotGer Set_vFor Set_vTotDed Set_vLiqFor"},
      {&v310::Layout(), "IXMLTransformType", "Get_Algorithm Get_XPath Set_Algorithm Add Insert"},
      {&v200::Layout(), "IXMLTransformsType", "Get_Transform Add Insert"},
  };
  for (const Row& r : rows) {
    // The trace needs the layout name as well as the type, because IXMLICMS40 stands in the table
    // once for each layout.
    SCOPED_TRACE(std::string(r.layout->name) + " " + r.iface);
    // Find's result is used directly, so a row may name only a type that its layout has.
    EXPECT_EQ(r.layout->Find(r.iface)->Signature(), r.order);
  }
}

TEST(NfeLegacyLayout, RegistrationsAndListItems) {
  // Sixteen children, which with the attributes versao and Id make the 18 getters counted above.
  // The 2.00 layout lacks autXML and pag and so comes to 14 and 16.
  EXPECT_EQ(regs(v310::TXMLInfNFe::kClass),
            "ide>TXMLIde emit>TXMLEmit avulsa>TXMLAvulsa dest>TXMLDest retirada>TXMLTLocal entrega>TXMLTLocal "
            "autXML>TXMLAutXML det>TXMLDet total>TXMLTotal transp>TXMLTransp cobr>TXMLCobr pag>TXMLPag "
            "infAdic>TXMLInfAdic exporta>TXMLExporta compra>TXMLCompra cana>TXMLCana");
  EXPECT_EQ(regs(v200::TXMLInfNFe::kClass),
            "ide>TXMLIde emit>TXMLEmit avulsa>TXMLAvulsa dest>TXMLDest retirada>TXMLTLocal entrega>TXMLTLocal "
            "det>TXMLDet total>TXMLTotal transp>TXMLTransp cobr>TXMLCobr infAdic>TXMLInfAdic exporta>TXMLExporta "
            "compra>TXMLCompra cana>TXMLCana");
  // NVE is missing from this string although Get_NVE exists: its items are plain text and need no
  // node class. That is why 3.10 has 7 getters without a setter (30 less 23) but 6 registrations.
  EXPECT_EQ(regs(v310::TXMLProd::kClass),
            "DI>TXMLDI detExport>TXMLDetExport veicProd>TXMLVeicProd med>TXMLMed arma>TXMLArma comb>TXMLComb");
  EXPECT_EQ(regs(v200::TXMLProd::kClass), "DI>TXMLDI veicProd>TXMLVeicProd med>TXMLMed arma>TXMLArma comb>TXMLComb");
  EXPECT_EQ(regs(v310::TXMLImposto::kClass),
            "ICMS>TXMLICMS IPI>TXMLTIpi II>TXMLII ISSQN>TXMLISSQN PIS>TXMLPIS PISST>TXMLPISST COFINS>TXMLCOFINS "
            "COFINSST>TXMLCOFINSST");
  EXPECT_EQ(regs(v200::TXMLImposto::kClass),
            "ICMS>TXMLICMS IPI>TXMLIPI II>TXMLII ISSQN>TXMLISSQN PIS>TXMLPIS PISST>TXMLPISST COFINS>TXMLCOFINS "
            "COFINSST>TXMLCOFINSST");
  EXPECT_EQ(regs(v310::TXMLImpostoDevol::kClass), "IPI>TXMLIPI");
  // The towing vehicle and the trailers share one class, so the element name is what tells them
  // apart.
  EXPECT_EQ(regs(v310::TXMLTransp::kClass),
            "transporta>TXMLTransporta retTransp>TXMLRetTransp veicTransp>TXMLTVeiculo reboque>TXMLTVeiculo "
            "vol>TXMLVol");
  // Both layouts register procRef in the same way; whether it is a single child or a list shows
  // only in the accessor's type, which the assertions at the top check.
  EXPECT_EQ(regs(v310::TXMLInfAdic::kClass), "obsCont>TXMLObsCont obsFisco>TXMLObsFisco procRef>TXMLProcRef");
  EXPECT_EQ(regs(v200::TXMLInfAdic::kClass), "obsCont>TXMLObsCont obsFisco>TXMLObsFisco procRef>TXMLProcRef");
  EXPECT_EQ(regs(v200::TXMLTransformsType::kClass), "Transform>TXMLTransformType");
  // A group made up of leaves registers nothing, which covers the empty case of regs.
  EXPECT_EQ(regs(v310::TXMLICMSSN900::kClass), "");
  // the two Signature elements are looked up in the XML-signature namespace
  EXPECT_STREQ(v310::TXMLTNFe::kClass.registrations[1].ns, v310::kDSigNamespace);
  // Index 1 is the second registration of the class, so a change in registration order breaks this
  // check too.
  EXPECT_STREQ(v200::TXMLTProtNFe::kClass.registrations[1].ns, v200::kDSigNamespace);
  // NVE reads the node value strictly; XPath items read their text
  EXPECT_STREQ(v310::TXMLNVEList::kClass.itemName, "NVE");
  // The two ways of reading differ on an empty item: the strict one raises an error, the text one
  // returns an empty string. The read tests show both.
  EXPECT_EQ(v310::TXMLNVEList::kClass.textRead, platform::xml::TextItemRead::NodeValueStrict);
  EXPECT_EQ(v310::TXMLTransformType::kClass.textRead, platform::xml::TextItemRead::Text);
  // Class descriptors are compared by address, since each class has its own kClass object and a
  // name alone would not tell the layouts apart.
  EXPECT_EQ(v200::TXMLProcRefList::kClass.itemClass, &v200::TXMLProcRef::kClass);
  // the same names in the two layouts are different classes
  EXPECT_NE(&v310::TXMLIde::kClass, &v200::TXMLIde::kClass);
  // These names also label the failures in the operation order test.
  EXPECT_STREQ(v310::Layout().name, "procNFe_v310");
  EXPECT_STREQ(v200::Layout().name, "procNFe_v200");
}
