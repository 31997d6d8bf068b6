// Nfe400Layout_test.cpp - the generated NF-e 4.00 interfaces against the
// layout: type directory, accessor counts and order, registrations.
#include "documents/nfe400/procNFe_v400.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

using namespace documents;
using namespace documents::nfe400;

// The accessors are real typed members, not only metadata.
static_assert(std::is_same_v<decltype(&TXMLIde::Get_xJust), std::string (TXMLIde::*)()>);
// Each is_same check pins the exact return type and parameter list, so a changed signature stops
// the build before a test runs. A repeated child such as det comes back as a list object, not as a
// single node.
static_assert(std::is_same_v<decltype(&TXMLInfNFe::Get_det), TXMLDetList* (TXMLInfNFe::*)()>);
static_assert(std::is_same_v<decltype(&TXMLProd::Get_NVE), TXMLNVEList* (TXMLProd::*)()>);
// NVE items are plain text, so the list hands out strings by index rather than node pointers.
static_assert(std::is_same_v<decltype(&TXMLNVEList::Get_Item), std::string (TXMLNVEList::*)(int)>);
// The tag IPI has two typed forms, chosen by the parent: TXMLTIpi under the item's taxes and
// TXMLIPI under TXMLImpostoDevol. Swapping them would still give a getter of the same name.
static_assert(std::is_same_v<decltype(&TXMLImposto::Get_IPI), TXMLTIpi* (TXMLImposto::*)()>);
static_assert(std::is_same_v<decltype(&TXMLImpostoDevol::Get_IPI), TXMLIPI* (TXMLImpostoDevol::*)()>);
// Transform has no separate list type; the parent itself takes the index.
static_assert(std::is_same_v<decltype(&TXMLTransformsType::Get_Transform),
                             TXMLTransformType* (TXMLTransformsType::*)(int)>);
static_assert(std::is_base_of_v<platform::xml::TXMLNodeCollection, TXMLTransformType>);
static_assert(std::is_base_of_v<platform::xml::TXMLNode, TXMLTLocal>);

// Every kind other than Element counts as a list, so a new list kind would raise the second total.
// The two totals, 104 and 12, add up to the 116 of the test's name.
TEST(Nfe400Layout, HasOneHundredAndSixteenTypes) {
  const LayoutInfo& layout = Layout();
  int elements = 0, lists = 0;
  for (std::size_t i = 0; i < layout.typeCount; ++i) {
    const TypeInfo& t = layout.types[i];
    const bool list = t.kind != TypeKind::Element;
    (list ? lists : elements)++;
    // Dropping four characters removes the IXML and TXML prefixes, so IXMLIde and TXMLIde both
    // leave Ide.
    EXPECT_EQ(std::string(t.interfaceName).substr(4), std::string(t.className).substr(4));
  }
  EXPECT_EQ(elements, 104);
  EXPECT_EQ(lists, 12);
}

TEST(Nfe400Layout, GetterAndSetterCountsOfTheUpperLevelsAndItems) {
  struct Row {
    const char* iface;
    int getters;
    int setters;
  };
  // A child reached as a node or list has a getter but no setter. IXMLTransp shows it: of 8
  // getters, transporta, retTransp, veicTransp, reboque and vol have no setter, which leaves 3.
  const Row rows[] = {
      // root, identification, parties
      {"IXMLTNfeProc", 3, 1}, {"IXMLTNFe", 3, 0}, {"IXMLInfNFe", 18, 2}, {"IXMLIde", 23, 22},
      {"IXMLNFref", 5, 2}, {"IXMLRefNF", 6, 6}, {"IXMLRefNFP", 8, 8}, {"IXMLRefECF", 3, 3},
      {"IXMLEmit", 10, 9}, {"IXMLTEnderEmi", 11, 11}, {"IXMLAvulsa", 11, 11}, {"IXMLDest", 10, 9},
      {"IXMLTEndereco", 11, 11}, {"IXMLTLocal", 9, 9}, {"IXMLAutXML", 2, 2},
      // items and products
      {"IXMLDet", 5, 2}, {"IXMLProd", 35, 27}, {"IXMLDI", 12, 11}, {"IXMLAdi", 5, 5},
      {"IXMLDetExport", 2, 1}, {"IXMLExportInd", 3, 3}, {"IXMLRastro", 5, 5}, {"IXMLVeicProd", 24, 24},
      {"IXMLMed", 2, 2}, {"IXMLArma", 4, 4}, {"IXMLComb", 11, 9}, {"IXMLCIDE", 3, 3},
      {"IXMLEncerrante", 5, 5},
      // taxes, totals, transport (stated in their prose)
      {"IXMLImposto", 10, 1}, {"IXMLICMS", 17, 0}, {"IXMLICMSTot", 23, 23}, {"IXMLTransp", 8, 3},
      {"IXMLICMSSN102", 2, 2}, {"IXMLICMS70", 21, 21}, {"IXMLPISST", 5, 5}, {"IXMLCOFINSST", 5, 5},
      {"IXMLTIpi", 6, 4}, {"IXMLIPI", 1, 1}, {"IXMLICMSUFDest", 9, 9},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.iface);
    const TypeInfo* t = Layout().Find(r.iface);
    // ASSERT rather than EXPECT, because the next lines dereference t; a missing interface ends
    // the test and leaves the later rows unchecked.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Getters(), r.getters);
    EXPECT_EQ(t->Setters(), r.setters);
  }
}

TEST(Nfe400Layout, OperationOrder) {
  struct Row {
    const char* iface;
    const char* order;
  };
  // Names are joined by single spaces, getters first, then setters, then Add and Insert for types
  // that are also collections. The pure lists put Add and Insert before Get_Item. The comparison
  // is of whole strings, so moving one accessor fails the row even when the counts still match.
  const Row rows[] = {
      {"IXMLTransp",
       "Get_modFrete Get_transporta Get_retTransp Get_veicTransp Get_reboque Get_vagao Get_balsa Get_vol "
       "Set_modFrete Set_vagao Set_balsa"},
      {"IXMLReferenceType",
       "Get_Id Get_URI Get_Type Get_Transforms Get_DigestMethod Get_DigestValue Set_Id Set_URI Set_Type "
       "Set_DigestValue"},
      {"IXMLTransformsType", "Get_Transform Add Insert"},
      {"IXMLPISST", "Get_vBC Get_pPIS Get_qBCProd Get_vAliqProd Get_vPIS Set_vBC Set_pPIS Set_qBCProd "
                    "Set_vAliqProd Set_vPIS"},
      {"IXMLICMS90", "Get_orig Get_CST Get_modBC Get_vBC Get_pRedBC Get_pICMS Get_vICMS Get_vBCFCP Get_pFCP "
                     "Get_vFCP Get_modBCST Get_pMVAST Get_pRedBCST Get_vBCST Get_pICMSST Get_vICMSST Get_vBCFCPST "
                     "Get_pFCPST Get_vFCPST Get_vICMSDeson Get_motDesICMS Set_orig Set_CST Set_modBC Set_vBC "
                     "Set_pRedBC Set_pICMS Set_vICMS Set_vBCFCP Set_pFCP Set_vFCP Set_modBCST Set_pMVAST "
                     "Set_pRedBCST Set_vBCST Set_pICMSST Set_vICMSST Set_vBCFCPST Set_pFCPST Set_vFCPST "
                     "Set_vICMSDeson Set_motDesICMS"},
      {"IXMLTransformType", "Get_Algorithm Get_XPath Set_Algorithm Add Insert"},
      {"IXMLDetList", "Add Insert Get_Item"},
      {"IXMLNVEList", "Add Insert Get_Item"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.iface);
    EXPECT_EQ(Layout().Find(r.iface)->Signature(), r.order);
  }
}

TEST(Nfe400Layout, Registrations) {
  // Flattens a class's child registrations to tag>class pairs in table order, so one string
  // comparison covers names, classes and order. A class with no registrations gives an empty
  // string.
  auto regs = [](const platform::xml::NodeClass& c) {
    std::string s;
    for (std::size_t i = 0; i < c.registrationCount; ++i)
      s += std::string(s.empty() ? "" : " ") + c.registrations[i].name + ">" + c.registrations[i].cls->name;
    return s;
  };
  EXPECT_EQ(regs(TXMLTNFe::kClass),
            "infNFe>TXMLInfNFe infNFeSupl>TXMLInfNFeSupl Signature>TXMLSignatureType");
  // Index 2 is Signature, the third pair in the string above, so reordering the registrations
  // would point this check at another child.
  EXPECT_STREQ(TXMLTNFe::kClass.registrations[2].ns, kDSigNamespace);
  EXPECT_EQ(regs(TXMLProd::kClass),
            "DI>TXMLDI detExport>TXMLDetExport rastro>TXMLRastro veicProd>TXMLVeicProd med>TXMLMed "
            "arma>TXMLArma comb>TXMLComb");
  // veicTransp and reboque share one class, so the tag alone tells them apart.
  EXPECT_EQ(regs(TXMLTransp::kClass),
            "transporta>TXMLTransporta retTransp>TXMLRetTransp veicTransp>TXMLTVeiculo reboque>TXMLTVeiculo "
            "vol>TXMLVol");
  EXPECT_EQ(regs(TXMLImpostoDevol::kClass), "IPI>TXMLIPI");
  // IPI is registered twice in a row with the same class; the search expects both entries side by
  // side and ignores the rest of the table.
  EXPECT_NE(regs(TXMLImposto::kClass).find("IPI>TXMLTIpi IPI>TXMLTIpi"), std::string::npos);
  EXPECT_EQ(regs(TXMLTransformsType::kClass), "Transform>TXMLTransformType");
  EXPECT_EQ(regs(TXMLICMS00::kClass), "");
  EXPECT_STREQ(TXMLNVEList::kClass.itemName, "NVE");
  // A null item class goes with the string items: there is no typed node to create for an NVE.
  EXPECT_EQ(TXMLNVEList::kClass.itemClass, nullptr);
}
