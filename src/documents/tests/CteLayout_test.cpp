// CteLayout_test.cpp - the generated CT-e 2.00 and 1.04 interfaces against
// the layout: every type's members by kind, the lists, operation order and
// child registrations, and the two layouts kept apart.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "documents/cte/procCTe_v104.h"
#include "documents/cte/procCTe_v200.h"

using namespace documents;
namespace v200 = documents::cte200;
namespace v104 = documents::cte104;

// The accessors are real typed members, and each layout has its own types.
static_assert(std::is_same_v<decltype(&v200::TXMLIde::Get_nCT), std::string (v200::TXMLIde::*)()>);
// autXML may repeat in a document, yet its getter gives one node and no list; CteRead_test shows
// that this is the first one.
static_assert(std::is_same_v<decltype(&v200::TXMLInfCte::Get_autXML), v200::TXMLAutXML* (v200::TXMLInfCte::*)()>);
// A repeated member with a list type is returned as the list object, and its items are then
// reached through Get_Item.
static_assert(std::is_same_v<decltype(&v200::TXMLInfDoc::Get_infNF), v200::TXMLInfNFList* (v200::TXMLInfDoc::*)()>);
// A collection is itself the parent element, so its getter takes the item's index and there is no
// list object in between.
static_assert(
    std::is_same_v<decltype(&v200::TXMLDocAnt::Get_emiDocAnt), v200::TXMLEmiDocAnt* (v200::TXMLDocAnt::*)(int)>);
// In 1.04 the notes hang directly on rem, while 2.00 keeps them under infDoc. Code that moves from
// one layout to the other has to change its path, not only the namespace.
static_assert(std::is_same_v<decltype(&v104::TXMLRem::Get_infNF), v104::TXMLInfNFList* (v104::TXMLRem::*)()>);
// ICMSComp has no class of its own; it reuses the one that describes the ICMS groups, so both are
// read with the same getters.
static_assert(std::is_same_v<decltype(&v104::TXMLImpComp::Get_ICMSComp), v104::TXMLTImp* (v104::TXMLImpComp::*)()>);
static_assert(std::is_same_v<decltype(&v104::TXMLToma03::Set_toma), void (v104::TXMLToma03::*)(std::string_view)>);
// Types of the same name are unrelated between the layouts, so handing a node of one to code
// written for the other does not compile.
static_assert(!std::is_same_v<v200::TXMLIde, v104::TXMLIde>);
// Collections inherit Count and the other item operations from TXMLNodeCollection, in addition to
// their own attributes and getters.
static_assert(std::is_base_of_v<platform::xml::TXMLNodeCollection, v200::TXMLTransformType>);
static_assert(std::is_base_of_v<platform::xml::TXMLNodeCollection, v104::TXMLDocAnt>);

namespace {

/// Members of one element type by kind, as the layout's tables give them.
struct Members {
  // The interface name with its IXML prefix, which is the key that LayoutInfo::Find looks up.
  const char* iface;
  // Expected number of members of each kind. The items column covers typed items and plain text
  // items together, so a row cannot tell the two apart.
  int attributes, texts, nodes, lists, items;
};

// One list type: the interface of the list, the interface of its items and the element name that
// those items carry in the document.
struct ListRow {
  const char* iface;
  const char* item;
  const char* element;
};

// Compares a layout with the tables in both directions. Each row must be found with the right
// member counts, and afterwards each type of the layout must have been named by some row. The
// second half is what catches a type added to the layout without a row here.
void ExpectLayout(const LayoutInfo& layout, const std::vector<Members>& types, const std::vector<ListRow>& lists) {
  std::set<std::string> seen;
  for (const Members& m : types) {
    SCOPED_TRACE(m.iface);
    seen.insert(m.iface);
    const TypeInfo* t = layout.Find(m.iface);
    // A failed ASSERT leaves only this helper, so the rows after a missing type are not checked
    // and the calling test goes on after the call.
    ASSERT_NE(t, nullptr);
    // The kind's integer value is the index, so the seven slots have to cover each MemberKind
    // value. An enumerator added beyond 6 needs a larger array.
    int count[7] = {};
    for (std::size_t i = 0; i < t->memberCount; ++i) ++count[int(t->members[i].kind)];
    EXPECT_EQ(count[int(MemberKind::Attribute)], m.attributes);
    EXPECT_EQ(count[int(MemberKind::Text)], m.texts);
    EXPECT_EQ(count[int(MemberKind::Node)], m.nodes);
    EXPECT_EQ(count[int(MemberKind::List)], m.lists);
    // Typed items (emiDocAnt of docAnt) and text items (XPath of Transform) are separate kinds,
    // but both make the element a collection, so they are added before the comparison.
    EXPECT_EQ(count[int(MemberKind::Items)] + count[int(MemberKind::TextItems)], m.items);
    // Each member has one getter, whatever its kind. IXMLIde with 32 texts and 2 nodes must
    // therefore have 34 getters.
    EXPECT_EQ(t->Getters(), m.attributes + m.texts + m.nodes + m.lists + m.items);
    // Only attributes and texts can be assigned; nodes, lists and items are changed through the
    // objects their getters return. IXMLIde thus has 32 setters for its 34 getters.
    EXPECT_EQ(t->Setters(), m.attributes + m.texts);
    // A single items member is enough to turn an element into a collection, even when it also has
    // attributes, as IXMLTransformType does.
    EXPECT_EQ(t->kind, m.items ? TypeKind::Collection : TypeKind::Element);
  }
  for (const ListRow& l : lists) {
    SCOPED_TRACE(l.iface);
    seen.insert(l.iface);
    const TypeInfo* t = layout.Find(l.iface);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, TypeKind::List);
    EXPECT_STREQ(t->cls->itemName, l.element);
    // Replaces the four-letter prefix: "IXMLInfQ" becomes "TXMLInfQ", the name that the item's
    // class must carry.
    EXPECT_EQ(std::string(t->cls->itemClass->name), "TXML" + std::string(l.item).substr(4));
    // Lists share one fixed set of operations, with no getters or setters named after members.
    EXPECT_EQ(t->Signature(), "Add Insert Get_Item");
  }
  // nothing in the layout that the tables do not name
  EXPECT_EQ(seen.size(), layout.typeCount);
  // The size comparison only says that something differs; this loop prints the name of a type that
  // no row mentions. It also requires interface and class names to agree after their four-letter
  // prefixes.
  for (std::size_t i = 0; i < layout.typeCount; ++i) {
    EXPECT_TRUE(seen.count(layout.types[i].interfaceName)) << layout.types[i].interfaceName;
    EXPECT_EQ(std::string(layout.types[i].interfaceName).substr(4), std::string(layout.types[i].className).substr(4));
  }
}

// Joins the child registrations as "element>class", separated by single spaces and in registration
// order, so one string comparison checks names, classes and order. A class without registrations
// gives "". The namespace is not part of the string and has to be checked separately.
std::string Registrations(const platform::xml::NodeClass& c) {
  std::string s;
  for (std::size_t i = 0; i < c.registrationCount; ++i)
    s += std::string(s.empty() ? "" : " ") + c.registrations[i].name + ">" + c.registrations[i].cls->name;
  return s;
}

// Types both layouts have with the same members, kinds and order.
const std::vector<Members> kShared = {
    {"IXMLCteProc", 1, 0, 2, 0, 0},
    {"IXMLTCTe", 0, 0, 2, 0, 0},
    {"IXMLIde", 0, 32, 2, 0, 0},
    {"IXMLToma03", 0, 1, 0, 0, 0},
    {"IXMLToma4", 0, 8, 1, 0, 0},
    {"IXMLTEndereco", 0, 10, 0, 0, 0},
    {"IXMLCompl", 0, 6, 4, 0, 0},
    {"IXMLFluxo", 0, 3, 0, 1, 0},
    {"IXMLPass", 0, 1, 0, 0, 0},
    {"IXMLEntrega", 0, 0, 6, 0, 0},
    {"IXMLSemData", 0, 1, 0, 0, 0},
    {"IXMLComData", 0, 2, 0, 0, 0},
    {"IXMLNoPeriodo", 0, 3, 0, 0, 0},
    {"IXMLSemHora", 0, 1, 0, 0, 0},
    {"IXMLComHora", 0, 2, 0, 0, 0},
    {"IXMLNoInter", 0, 3, 0, 0, 0},
    {"IXMLObsCont", 1, 1, 0, 0, 0},
    {"IXMLObsFisco", 1, 1, 0, 0, 0},
    {"IXMLEmit", 0, 4, 1, 0, 0},
    {"IXMLTEndeEmi", 0, 9, 0, 0, 0},
    {"IXMLTEndReEnt", 0, 10, 0, 0, 0},
    {"IXMLExped", 0, 6, 1, 0, 0},
    {"IXMLReceb", 0, 6, 1, 0, 0},
    {"IXMLDest", 0, 7, 2, 0, 0},
    {"IXMLVPrest", 0, 2, 0, 1, 0},
    {"IXMLComp", 0, 2, 0, 0, 0},
    {"IXMLImp", 0, 2, 1, 0, 0},
    {"IXMLTImp", 0, 0, 7, 0, 0},
    {"IXMLICMS00", 0, 4, 0, 0, 0},
    {"IXMLICMS20", 0, 5, 0, 0, 0},
    {"IXMLICMS45", 0, 1, 0, 0, 0},
    {"IXMLICMS60", 0, 5, 0, 0, 0},
    {"IXMLICMS90", 0, 6, 0, 0, 0},
    {"IXMLICMSOutraUF", 0, 5, 0, 0, 0},
    {"IXMLICMSSN", 0, 1, 0, 0, 0},
    {"IXMLInfCarga", 0, 3, 0, 1, 0},
    {"IXMLInfQ", 0, 3, 0, 0, 0},
    {"IXMLDocAnt", 0, 0, 0, 0, 1},
    {"IXMLEmiDocAnt", 0, 5, 0, 1, 0},
    {"IXMLIdDocAnt", 0, 0, 0, 2, 0},
    {"IXMLIdDocAntPap", 0, 5, 0, 0, 0},
    {"IXMLIdDocAntEle", 0, 1, 0, 0, 0},
    {"IXMLSeg", 0, 5, 0, 0, 0},
    {"IXMLInfModal", 1, 0, 0, 0, 0},
    {"IXMLPeri", 0, 7, 0, 0, 0},
    {"IXMLVeicNovos", 0, 6, 0, 0, 0},
    {"IXMLCobr", 0, 0, 1, 1, 0},
    {"IXMLFat", 0, 4, 0, 0, 0},
    {"IXMLDup", 0, 3, 0, 0, 0},
    {"IXMLInfCteSub", 0, 1, 2, 0, 0},
    {"IXMLTomaICMS", 0, 2, 1, 0, 0},
    {"IXMLTomaNaoICMS", 0, 1, 0, 0, 0},
    {"IXMLInfCteAnu", 0, 2, 0, 0, 0},
    {"IXMLTProtCTe", 1, 0, 2, 0, 0},
    {"IXMLInfProt", 1, 8, 0, 0, 0},
    {"IXMLSignatureType", 1, 0, 3, 0, 0},
    {"IXMLSignedInfoType", 1, 0, 3, 0, 0},
    {"IXMLCanonicalizationMethod", 1, 0, 0, 0, 0},
    {"IXMLSignatureMethod", 1, 0, 0, 0, 0},
    {"IXMLReferenceType", 3, 1, 2, 0, 0},
    {"IXMLTransformsType", 0, 0, 0, 0, 1},
    {"IXMLTransformType", 1, 0, 0, 0, 1},
    {"IXMLDigestMethod", 1, 0, 0, 0, 0},
    {"IXMLSignatureValueType", 1, 0, 0, 0, 0},
    {"IXMLKeyInfoType", 1, 0, 1, 0, 0},
    {"IXMLX509DataType", 0, 1, 0, 0, 0},
};
// Lists that both layouts have. The third column is the element name with its exact letter case,
// as in "Comp" beside "dup".
const std::vector<ListRow> kSharedLists = {
    {"IXMLInfQList", "IXMLInfQ", "infQ"},
    {"IXMLInfNFList", "IXMLInfNF", "infNF"},
    {"IXMLInfNFeList", "IXMLInfNFe", "infNFe"},
    {"IXMLInfOutrosList", "IXMLInfOutros", "infOutros"},
    {"IXMLIdDocAntList", "IXMLIdDocAnt", "idDocAnt"},
    {"IXMLIdDocAntPapList", "IXMLIdDocAntPap", "idDocAntPap"},
    {"IXMLIdDocAntEleList", "IXMLIdDocAntEle", "idDocAntEle"},
    {"IXMLSegList", "IXMLSeg", "seg"},
    {"IXMLPeriList", "IXMLPeri", "peri"},
    {"IXMLVeicNovosList", "IXMLVeicNovos", "veicNovos"},
    {"IXMLDupList", "IXMLDup", "dup"},
    {"IXMLPassList", "IXMLPass", "pass"},
    {"IXMLCompList", "IXMLComp", "Comp"},
};

// The first vector is taken by value, so the appended rows go into a copy and the shared table
// stays the same for the other layout. T is deduced from that vector, which lets the layout's own
// rows be written as bare braces.
template <class T>
std::vector<T> With(std::vector<T> shared, std::initializer_list<T> own) {
  shared.insert(shared.end(), own);
  return shared;
}

}  // namespace

// The total follows from the tables: 66 shared element types and 14 of this layout, plus 13 shared
// lists and 4 of its own, make 97. A new type needs both a row and a new total.
TEST(CteLayout, V200HasNinetySevenTypesAsTheTablesGiveThem) {
  EXPECT_EQ(v200::Layout().typeCount, 97u);
  ExpectLayout(v200::Layout(),
               With(kShared,
                    {
                        {"IXMLInfCte", 2, 0, 13, 0, 0},
                        {"IXMLRem", 0, 7, 2, 0, 0},
                        {"IXMLInfCTeNorm", 0, 0, 6, 3, 0},
                        {"IXMLInfDoc", 0, 0, 0, 3, 0},
                        {"IXMLInfNF", 0, 16, 0, 2, 0},
                        {"IXMLInfNFe", 0, 3, 0, 2, 0},
                        {"IXMLInfOutros", 0, 6, 0, 2, 0},
                        {"IXMLTUnidadeTransp", 0, 3, 0, 2, 0},
                        {"IXMLLacUnidTransp", 0, 1, 0, 0, 0},
                        {"IXMLTUnidCarga", 0, 3, 0, 1, 0},
                        {"IXMLLacUnidCarga", 0, 1, 0, 0, 0},
                        {"IXMLRefNF", 0, 8, 0, 0, 0},
                        {"IXMLInfCteComp", 0, 1, 0, 0, 0},
                        {"IXMLAutXML", 0, 2, 0, 0, 0},
                    }),
               With(kSharedLists, {
                                      {"IXMLTUnidadeTranspList", "IXMLTUnidadeTransp", "infUnidTransp"},
                                      {"IXMLTUnidCargaList", "IXMLTUnidCarga", "infUnidCarga"},
                                      {"IXMLLacUnidTranspList", "IXMLLacUnidTransp", "lacUnidTransp"},
                                      {"IXMLLacUnidCargaList", "IXMLLacUnidCarga", "lacUnidCarga"},
                                  }));
}

// Here the sum is 66 + 13 element types and 13 + 3 lists, which makes 95. A type that differs
// between the layouts, such as IXMLRem, has its row in both own tables and none in the shared one.
TEST(CteLayout, V104HasNinetyFiveTypesAsTheTablesGiveThem) {
  EXPECT_EQ(v104::Layout().typeCount, 95u);
  ExpectLayout(v104::Layout(),
               With(kShared,
                    {
                        {"IXMLInfCte", 2, 0, 12, 0, 0},
                        {"IXMLRem", 0, 7, 1, 3, 0},
                        {"IXMLInfNF", 0, 15, 1, 0, 0},
                        {"IXMLInfNFe", 0, 2, 0, 0, 0},
                        {"IXMLInfOutros", 0, 5, 0, 0, 0},
                        {"IXMLInfCTeNorm", 0, 0, 5, 4, 0},
                        {"IXMLContQt", 0, 2, 0, 1, 0},
                        {"IXMLLacContQt", 0, 1, 0, 0, 0},
                        {"IXMLRefNF", 0, 7, 0, 0, 0},
                        {"IXMLInfCteComp", 0, 1, 2, 0, 0},
                        {"IXMLVPresComp", 0, 1, 0, 1, 0},
                        {"IXMLCompComp", 0, 2, 0, 0, 0},
                        {"IXMLImpComp", 0, 2, 1, 0, 0},
                    }),
               With(kSharedLists, {
                                      {"IXMLContQtList", "IXMLContQt", "contQt"},
                                      {"IXMLLacContQtList", "IXMLLacContQt", "lacContQt"},
                                      {"IXMLCompCompList", "IXMLCompComp", "compComp"},
                                  }));
}

// The order is that of the interface: getters by member, then setters by member, then Add and
// Insert for a collection. Members without a setter drop out of the second part, so IXMLToma4
// reads Get_enderToma but has no Set_enderToma. The counts in the tables would not notice two
// members that changed places.
TEST(CteLayout, OperationOrder) {
  struct Row {
    const LayoutInfo& layout;
    const char* iface;
    const char* order;
  };
  const Row rows[] = {
      {v200::Layout(), "IXMLInfCte",
       "Get_versao Get_Id Get_ide Get_compl Get_emit Get_rem Get_exped Get_receb Get_dest Get_vPrest Get_imp "
       "Get_infCTeNorm Get_infCteComp Get_infCteAnu Get_autXML Set_versao Set_Id"},
      {v200::Layout(), "IXMLToma4",
       "Get_toma Get_CNPJ Get_CPF Get_IE Get_xNome Get_xFant Get_fone Get_enderToma Get_email Set_toma Set_CNPJ "
       "Set_CPF Set_IE Set_xNome Set_xFant Set_fone Set_email"},
      {v200::Layout(), "IXMLFluxo", "Get_xOrig Get_pass Get_xDest Get_xRota Set_xOrig Set_xDest Set_xRota"},
      {v200::Layout(), "IXMLEntrega", "Get_semData Get_comData Get_noPeriodo Get_semHora Get_comHora Get_noInter"},
      {v200::Layout(), "IXMLObsCont", "Get_xCampo Get_xTexto Set_xCampo Set_xTexto"},
      {v200::Layout(), "IXMLTUnidadeTransp",
       "Get_tpUnidTransp Get_idUnidTransp Get_lacUnidTransp Get_infUnidCarga Get_qtdRat Set_tpUnidTransp "
       "Set_idUnidTransp Set_qtdRat"},
      {v200::Layout(), "IXMLDocAnt", "Get_emiDocAnt Add Insert"},
      {v200::Layout(), "IXMLTransformType", "Get_Algorithm Get_XPath Set_Algorithm Add Insert"},
      {v200::Layout(), "IXMLInfModal", "Get_versaoModal Set_versaoModal"},
      {v104::Layout(), "IXMLRem",
       "Get_CNPJ Get_CPF Get_IE Get_xNome Get_xFant Get_fone Get_enderReme Get_email Get_infNF Get_infNFe "
       "Get_infOutros Set_CNPJ Set_CPF Set_IE Set_xNome Set_xFant Set_fone Set_email"},
      {v104::Layout(), "IXMLInfCTeNorm",
       "Get_infCarga Get_contQt Get_docAnt Get_seg Get_infModal Get_peri Get_veicNovos Get_cobr Get_infCteSub"},
      {v104::Layout(), "IXMLToma03", "Get_toma Set_toma"},
      {v104::Layout(), "IXMLCompList", "Add Insert Get_Item"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.iface);
    EXPECT_EQ(r.layout.Find(r.iface)->Signature(), r.order);
  }
}

// Registrations decide which class a child element is bound to. Only members that lead to elements
// with a class of their own appear; text members have none.
TEST(CteLayout, ChildRegistrationsFollowTheRows) {
  const char* dsig = "http://www.w3.org/2000/09/xmldsig#";
  // Members that are lists register the class of one item and not the list class: seg leads to
  // TXMLSeg, although its getter returns a list.
  EXPECT_EQ(Registrations(v200::TXMLInfCTeNorm::kClass),
            "infCarga>TXMLInfCarga infDoc>TXMLInfDoc docAnt>TXMLDocAnt seg>TXMLSeg infModal>TXMLInfModal "
            "peri>TXMLPeri veicNovos>TXMLVeicNovos cobr>TXMLCobr infCteSub>TXMLInfCteSub");
  EXPECT_EQ(Registrations(v200::TXMLInfNFe::kClass), "infUnidTransp>TXMLTUnidadeTransp infUnidCarga>TXMLTUnidCarga");
  EXPECT_EQ(Registrations(v200::TXMLTProtCTe::kClass), "infProt>TXMLInfProt Signature>TXMLSignatureType");
  // Index 1 is Signature, as the string above shows. It needs its own namespace because the
  // signature does not live in the namespace of the CT-e around it.
  EXPECT_STREQ(v200::TXMLTProtCTe::kClass.registrations[1].ns, dsig);
  EXPECT_STREQ(v200::TXMLTCTe::kClass.registrations[1].ns, dsig);
  EXPECT_EQ(v200::TXMLTCTe::kClass.registrations[0].ns, nullptr);  // infCte: the parent's namespace
  // A collection both registers its item element and names it as itemName, the name its items
  // carry.
  EXPECT_EQ(Registrations(v200::TXMLDocAnt::kClass), "emiDocAnt>TXMLEmiDocAnt");
  EXPECT_STREQ(v200::TXMLDocAnt::kClass.itemName, "emiDocAnt");
  EXPECT_EQ(v200::TXMLTransformType::kClass.itemClass, nullptr);  // XPath items are plain text nodes
  EXPECT_EQ(Registrations(v200::TXMLInfModal::kClass), "");       // the modal group stays generic
  EXPECT_EQ(Registrations(v200::TXMLICMS90::kClass), "");
  // ImpComp also has two text members, vTotTrib among them, and neither is registered.
  EXPECT_EQ(Registrations(v104::TXMLImpComp::kClass), "ICMSComp>TXMLTImp");
  EXPECT_EQ(Registrations(v104::TXMLRem::kClass),
            "enderReme>TXMLTEndereco infNF>TXMLInfNF infNFe>TXMLInfNFe infOutros>TXMLInfOutros");
  EXPECT_EQ(Registrations(v104::TXMLInfNF::kClass), "locRet>TXMLTEndReEnt");
  // the same name in both layouts, two classes
  EXPECT_NE(&v200::TXMLInfCte::kClass, &v104::TXMLInfCte::kClass);
  EXPECT_STREQ(v200::Layout().name, "procCTe_v200");
  EXPECT_STREQ(v104::Layout().name, "procCTe_v104");
}
