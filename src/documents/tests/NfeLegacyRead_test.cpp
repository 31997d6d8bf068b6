// NfeLegacyRead_test.cpp - reading small NF-e 3.10 and 2.00 documents
// through the bindings: the entry and its failures, absent members, lists,
// leaves, tax groups, repeated elements bound as single children, and the
// members where the two layouts differ. Cases common to both layouts run
// once per layout.
#include "documents/nfe400/procNFe_v400.h"
#include "documents/tests/NfeLayouts.h"

#include "platform/Variant.h"

#include "documents/tests/IcmsGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

using platform::xml::EDOMParseError;
using platform::xml::EIntfCastError;
using platform::xml::EListError;
using platform::xml::EXMLDocError;
using platform::xml::TXMLDocument;
using platform::xml::TXMLNode;

namespace {

// Serves both to build the documents and as the expected namespace of a root that the entry
// creates itself.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

/// An nfeProc of layout L around the given infNFe content (and what follows NFe).
template <class L>
struct Doc {
  // The document must be declared before root: the type of root is worked out from doc, and root
  // points to a node reached through it. Using the pointer after this struct is gone is not
  // allowed. The call inside decltype is not executed.
  TXMLDocument doc;
  decltype(L::Root(doc)) root = nullptr;
  // The layout's own version goes on both nfeProc and infNFe, so a typed test reads a document
  // marked for the layout it runs with. afterNFe lands beside NFe, where protNFe belongs.
  explicit Doc(const std::string& infNFe, const std::string& afterNFe = "") {
    doc.LoadFromXML("<nfeProc xmlns=\"" + kNs + "\" versao=\"" + L::kVersao + "\"><NFe><infNFe versao=\"" +
                    L::kVersao + "\" Id=\"NFe41151000031857492005550010000041271385194675\">" + infNFe +
                    "</infNFe></NFe>" + afterNFe + "</nfeProc>");
    // Binding comes after loading; on a document still empty, the entry would make a new root
    // instead of finding this one.
    root = L::Root(doc);
  }
  // Walks down from the root at each call, so a test that calls it again looks at the tree anew
  // and not at a pointer it kept. The return type is deduced because it differs by layout.
  auto* inf() { return root->Get_NFe()->Get_infNFe(); }
  // The index is the position in the list, counted from 0, and has nothing to do with the nItem
  // attribute.
  auto* det(int i) { return inf()->Get_det()->Get_Item(i); }
  auto* imposto(int i) { return det(i)->Get_imposto(); }
};

// nItem is fixed at 1, so cases with several items write their det elements out. The extra text
// follows imposto inside det, which is where impostoDevol goes.
std::string item(const std::string& prod, const std::string& imposto, const std::string& extra = "") {
  return "<det nItem=\"1\"><prod>" + prod + "</prod><imposto>" + imposto + "</imposto>" + extra + "</det>";
}

// Returns the message of the expected error, or "no error" so that a missing exception shows up as
// a readable mismatch. An exception of another type is not caught and fails the test.
template <class Error, class F>
std::string messageOf(F f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "no error";
}

// Empty on purpose: each test builds its own document, and TypeParam carries the layout.
template <class L>
class NfeLegacyRead : public ::testing::Test {};
// The name generator makes the runs appear as v310 and v200 rather than as 0 and 1.
TYPED_TEST_SUITE(NfeLegacyRead, documents::testing::LegacyLayouts, documents::testing::LegacyLayoutName);

}  // namespace

// ------------------------------------------------------------------ entry

TYPED_TEST(NfeLegacyRead, WrongRootsAndTextThatDoesNotParseFailWithTheRuntimesErrors) {
  // Each text is well-formed, so loading succeeds and the refusal comes from binding the root.
  // Name and namespace must both fit: a right name without the namespace fails, and so does the
  // right namespace on NFe.
  const char* roots[] = {
      "<nfeProc versao=\"3.10\"><NFe/></nfeProc>",                                   // no namespace
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>",           // no protocol
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>",                    // another namespace
      "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"2.00\"/>",     // another document
  };
  for (const char* xml : roots) {
    SCOPED_TRACE(xml);
    TXMLDocument doc;
    doc.LoadFromXML(xml);
    EXPECT_EQ(messageOf<EIntfCastError>([&] { TypeParam::Root(doc); }), "Interface not supported");
  }
  const std::string full = "<nfeProc xmlns=\"" + kNs + "\">\n<NFe>\n<infNFe><ide><nNF>1</nNF></ide></infNFe></NFe></nfeProc>";
  // The first cut leaves "<nfeProc xml", broken off inside the start tag; the last leaves
  // "</nfePro", with the closing tag unfinished. Text that is nearly complete must fail as well.
  for (std::size_t cut : {std::size_t(12), full.size() / 2, full.size() - 2}) {
    SCOPED_TRACE(cut);
    TXMLDocument doc;
    // SetXML takes the text without raising an error, so the failure falls inside the EXPECT_THROW
    // that follows.
    doc.SetXML(full.substr(0, cut));  // parsed by the entry
    EXPECT_THROW(TypeParam::Root(doc), EDOMParseError);
  }
  TXMLDocument doc;
  // A second element after the root has closed is not well-formed XML, though each part would
  // parse alone.
  doc.SetXML(full + "<extra/>");
  try {
    // Written out instead of using messageOf, because the error object is needed for its line
    // number as well as its message.
    TypeParam::Root(doc);
    FAIL() << "no error";
  } catch (const EDOMParseError& e) {
    EXPECT_EQ(e.Result().line, 3);
    EXPECT_NE(std::string(e.what()).find("<extra/>"), std::string::npos);
  }
}

TYPED_TEST(NfeLegacyRead, AnyVersionBindsAndAnEmptyDocumentGetsAnEmptyRoot) {
  // The version is read but not judged, so a caller that needs a certain layout has to look at
  // versao itself. An empty one binds too.
  for (const char* versao : {"2.00", "3.10", "4.00", ""}) {
    SCOPED_TRACE(versao);
    TXMLDocument doc;
    // The namespace is spelled with different capitals here and still binds: the entry compares it
    // without regard to case.
    doc.LoadFromXML(std::string("<nfeProc xmlns=\"HTTP://www.PortalFiscal.inf.br/NFe\" versao=\"") + versao + "\"/>");
    EXPECT_EQ(TypeParam::Root(doc)->Get_versao(), versao);
  }
  // Nothing was loaded, so the entry creates nfeProc in the right namespace. The reads below then
  // go down several levels without any null check, because absent children are made on the way.
  TXMLDocument empty;
  auto* root = TypeParam::Root(empty);
  EXPECT_EQ(root->NodeName(), "nfeProc");
  EXPECT_EQ(root->NamespaceURI(), kNs);
  EXPECT_EQ(root->Get_versao(), "");
  EXPECT_EQ(root->Get_NFe()->Get_infNFe()->Get_det()->Count(), 0);
  EXPECT_EQ(root->Get_protNFe()->Get_infProt()->Get_cStat(), "");
}

TYPED_TEST(NfeLegacyRead, ReadsGrowTheTreeButNeverTheReceivedText) {
  Doc<TypeParam> d("<ide><nNF>1</nNF></ide>");
  // Kept as a copy before the first read, for comparison with both the original text and the grown
  // tree.
  const std::string received = d.doc.OriginalXML();
  // The document has ide alone, so Get_dest makes an empty dest and the leaf reads as empty. The
  // caller cannot tell an absent CNPJ from an empty one by this value.
  EXPECT_EQ(d.inf()->Get_dest()->Get_CNPJ(), "");
  EXPECT_EQ(d.inf()->Get_total()->Get_ICMSTot()->Get_vNF(), "");
  EXPECT_EQ(d.doc.OriginalXML(), received);
  EXPECT_NE(d.doc.XML(), received);
  // Reading alone marks the document as modified, so this flag does not show that somebody wrote a
  // value. Whoever needs the text as it arrived must take OriginalXML and not XML.
  EXPECT_TRUE(d.doc.Modified());
  // with creation off the same read raises not-found
  TXMLDocument off;
  // Creation is switched off before the first node is asked for; the same Get_dest that made a
  // node above now has nothing to return.
  off.SetNodeAutoCreate(false);
  off.LoadFromXML(received);
  auto* inf = TypeParam::Root(off)->Get_NFe()->Get_infNFe();
  EXPECT_EQ(inf->Get_ide()->Get_nNF(), "1");
  // The error comes from Get_dest itself, before a leaf is asked for, and names the missing
  // element. Members that are present, such as nNF, read as before.
  EXPECT_EQ(messageOf<EXMLDocError>([&] { inf->Get_dest(); }), "Node \"dest\" not found");
}

// ------------------------------------------------------------ lists, leaves

TYPED_TEST(NfeLegacyRead, ItemListCountsOnlyItsElementsInDocumentOrder) {
  Doc<TypeParam> none("<ide/><total/>");
  EXPECT_EQ(none.inf()->Get_det()->Count(), 0);
  // Creation on demand does not extend to list items: an index beyond the end raises an error even
  // with creation on.
  EXPECT_EQ(messageOf<EListError>([&] { none.inf()->Get_det()->Get_Item(0); }), "List index out of bounds (0)");
  // The comment and the total element between the items must take no index, and the third det must
  // still be found after them. The numbers 7, 2 and 9 are out of order so that position and nItem
  // cannot be confused.
  Doc<TypeParam> d("<ide/><det nItem=\"7\"><prod><cProd>A</cProd></prod></det><!-- note --><total/>"
                   "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det><det nItem=\"9\"/>");
  auto* dets = d.inf()->Get_det();
  // Asking twice gives the same list object, not a second list over the same elements.
  EXPECT_EQ(dets, d.inf()->Get_det());
  ASSERT_EQ(dets->Count(), 3);
  EXPECT_EQ(dets->Get_Item(0)->Get_nItem(), "7");  // position, not nItem, indexes the list
  EXPECT_EQ(dets->Get_Item(1)->Get_prod()->Get_cProd(), "B");
  // The third det has no prod at all, which reads just like a prod with an empty cProd.
  EXPECT_EQ(dets->Get_Item(2)->Get_prod()->Get_cProd(), "");
  // Three items allow the indexes 0 to 2; the message carries the index that was asked for,
  // negative ones included.
  EXPECT_EQ(messageOf<EListError>([&] { dets->Get_Item(3); }), "List index out of bounds (3)");
  EXPECT_EQ(messageOf<EListError>([&] { dets->Get_Item(-1); }), "List index out of bounds (-1)");
}

TYPED_TEST(NfeLegacyRead, LeafRule) {
  // One leaf for each case: white space, character data, mixed content, a foreign namespace, an
  // empty element and a number.
  Doc<TypeParam> d(item("<cProd>  </cProd><cEAN><![CDATA[<sem gtin>]]></cEAN><xProd>BOI<b>GORDO</b></xProd>"
                        "<NCM xmlns=\"urn:outro\">0102</NCM><CFOP></CFOP><qCom>1.5000</qCom>",
                        ""));
  auto* prod = d.det(0)->Get_prod();
  EXPECT_EQ(prod->Get_cProd(), "  ");          // white space alone is kept
  EXPECT_EQ(prod->Get_cEAN(), "<sem gtin>");   // character data
  EXPECT_EQ(prod->Get_CFOP(), "");
  EXPECT_EQ(prod->Get_qCom(), "1.5000");       // never converted
  EXPECT_EQ(prod->Get_NCM(), "");              // another namespace: as if absent
  // BOI and the element b stand side by side, so no single text node holds the value. The getter
  // refuses rather than returning part of the name.
  EXPECT_EQ(messageOf<EXMLDocError>([&] { prod->Get_xProd(); }),
            "Element \"xProd\" does not contain a single text node");
  // The setter keeps the same rule, so mixed content cannot be overwritten by accident.
  EXPECT_EQ(messageOf<EXMLDocError>([&] { prod->Set_xProd("x"); }),
            "Element \"xProd\" does not contain a single text node");
  // Writing an empty string is allowed. The value is then read by a fresh walk from the root,
  // which checks the tree and not just the pointer held here.
  prod->Set_cProd("");
  EXPECT_EQ(d.det(0)->Get_prod()->Get_cProd(), "");
}

TYPED_TEST(NfeLegacyRead, AWriteThroughOneViewShowsInAnother) {
  Doc<TypeParam> d("<retirada><xLgr>A</xLgr></retirada><entrega><xLgr>B</xLgr></entrega>");
  // The write and the later read each fetch retirada on their own, so the value has to live in the
  // tree. entrega must stay at B, because the two share a class but not a node.
  d.inf()->Get_retirada()->Set_xLgr("C");
  EXPECT_EQ(d.inf()->Get_retirada()->Get_xLgr(), "C");
  EXPECT_EQ(d.inf()->Get_entrega()->Get_xLgr(), "B");
  EXPECT_EQ(&d.inf()->Get_entrega()->Class(), &d.inf()->Get_retirada()->Class());
  d.inf()->Get_entrega()->Set_UF("PR");  // a write to an absent leaf creates it
  // Looks through the generic child list, which shows that UF now stands under entrega itself and
  // is not merely known to the typed view.
  EXPECT_EQ(d.inf()->ChildNodes().Nodes("entrega")->ChildText("UF"), "PR");
}

// ------------------------------------------------ upper levels, signature

TYPED_TEST(NfeLegacyRead, SignatureInItsOwnNamespaceAndTheProtocol) {
  TXMLDocument doc;
  // Written out instead of using Doc, because the signature has to stand inside NFe after infNFe.
  // The three versao attributes carry 1, 2 and 3, so an accessor that reads the wrong level is
  // caught.
  doc.LoadFromXML(
      "<nfeProc xmlns=\"" + kNs + "\" versao=\"1\"><NFe><infNFe versao=\"2\" Id=\"NFe1\"/>"
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe1\">"
      "<Transforms><Transform Algorithm=\"a1\"/><Transform Algorithm=\"a2\"><XPath>//x</XPath><XPath/></Transform>"
      "</Transforms><DigestValue>DV==</DigestValue></Reference></SignedInfo><SignatureValue Id=\"s\">SV==</SignatureValue>"
      "</Signature></NFe><protNFe versao=\"3\"><infProt Id=\"ID1\"><cStat>100</cStat></infProt></protNFe></nfeProc>");
  auto* root = TypeParam::Root(doc);
  EXPECT_EQ(root->Get_versao(), "1");
  EXPECT_EQ(root->Get_NFe()->Get_infNFe()->Get_versao(), "2");
  EXPECT_EQ(root->Get_protNFe()->Get_versao(), "3");
  auto* sig = root->Get_NFe()->Get_Signature();
  auto* ref = sig->Get_SignedInfo()->Get_Reference();
  EXPECT_EQ(ref->Get_URI(), "#NFe1");
  EXPECT_EQ(ref->Get_DigestValue(), "DV==");
  EXPECT_EQ(sig->Get_SignatureValue()->Get_Id(), "s");
  EXPECT_EQ(sig->Get_SignatureValue()->Text(), "SV==");  // the value only through the generic text
  auto* transforms = ref->Get_Transforms();
  // Two collections are nested here: Transforms holds the Transform elements, and each Transform
  // holds its XPath texts. The first has none and counts 0, the second has two.
  ASSERT_EQ(transforms->Count(), 2);
  EXPECT_EQ(transforms->Get_Transform(0)->Count(), 0);
  EXPECT_EQ(transforms->Get_Transform(1)->Get_Algorithm(), "a2");
  EXPECT_EQ(transforms->Get_Transform(1)->Get_XPath(0), "//x");
  EXPECT_EQ(transforms->Get_Transform(1)->Get_XPath(1), "");  // an empty item reads empty
  EXPECT_EQ(root->Get_protNFe()->Get_infProt()->Get_Id(), "ID1");
  EXPECT_EQ(root->Get_protNFe()->Get_infProt()->Get_cStat(), "100");
  // absent from protNFe: made empty in the signature namespace, not beside it
  auto* made = root->Get_protNFe()->Get_Signature();
  // protNFe came without a signature, so this one was made by the read. Its namespace is not the
  // parent's, which is why the registration has to name one; otherwise a later lookup would miss
  // it.
  EXPECT_EQ(made->NamespaceURI(), TypeParam::k310 ? documents::nfe310::kDSigNamespace : documents::nfe200::kDSigNamespace);
  EXPECT_EQ(made->Get_SignedInfo()->Get_Id(), "");
  // Still infNFe and Signature, as loaded: the reads found the existing signature and did not
  // create another beside it.
  EXPECT_EQ(root->Get_NFe()->ChildNodes().Count(), 2);
}

// ------------------------------------------------- identification, parties

TYPED_TEST(NfeLegacyRead, ReferencedDocumentsAndPartiesWithOneOfTwoNumbers) {
  // Each NFref holds a different alternative: an access key, a producer's note and a fiscal
  // coupon. The parties have CPF and no CNPJ.
  Doc<TypeParam> d("<ide><cUF>41</cUF>"
                   "<NFref><refNFe>41151000031857492005550010000041271385194675</refNFe></NFref>"
                   "<NFref><refNFP><CPF>31857492005</CPF><nNF>1882</nNF></refNFP></NFref>"
                   "<NFref><refECF><mod>2D</mod><nCOO>000123</nCOO></refECF></NFref></ide>"
                   "<emit><CPF>31857492005</CPF><xNome>PRODUTOR</xNome></emit><dest><CPF>98765432100</CPF></dest>");
  auto* refs = d.inf()->Get_ide()->Get_NFref();
  ASSERT_EQ(refs->Count(), 3);
  EXPECT_EQ(refs->Get_Item(0)->Get_refNFe(), "41151000031857492005550010000041271385194675");
  // Asking for an alternative that is not there gives empty leaves and no error, so a reader finds
  // the kind of reference by looking for a value that is not empty.
  EXPECT_EQ(refs->Get_Item(0)->Get_refNF()->Get_nNF(), "");
  EXPECT_EQ(refs->Get_Item(0)->Get_refCTe(), "");
  EXPECT_EQ(refs->Get_Item(1)->Get_refNFP()->Get_CNPJ(), "");
  EXPECT_EQ(refs->Get_Item(1)->Get_refNFP()->Get_CPF(), "31857492005");
  // Leading zeros survive, because leaves are strings and are not turned into numbers.
  EXPECT_EQ(refs->Get_Item(2)->Get_refECF()->Get_nCOO(), "000123");
  Doc<TypeParam> none("<ide><cUF>41</cUF></ide>");
  EXPECT_EQ(none.inf()->Get_ide()->Get_NFref()->Count(), 0);

  // A reader tries one number and then the other; the empty CNPJ is what sends it on to CPF.
  EXPECT_EQ(d.inf()->Get_emit()->Get_CNPJ(), "");
  EXPECT_EQ(d.inf()->Get_emit()->Get_CPF(), "31857492005");
  EXPECT_EQ(d.inf()->Get_emit()->Get_enderEmit()->Get_xMun(), "");
  EXPECT_EQ(d.inf()->Get_dest()->Get_CNPJ(), "");
  EXPECT_EQ(d.inf()->Get_dest()->Get_CPF(), "98765432100");
  EXPECT_EQ(d.inf()->Get_dest()->Get_enderDest()->Get_UF(), "");
  EXPECT_EQ(d.inf()->Get_avulsa()->Get_xOrgao(), "");
  EXPECT_EQ(d.inf()->Get_avulsa()->Get_dEmi(), "");
}

// The date of avulsa is called dEmi in both layouts, unlike the one in ide, which becomes dhEmi in
// 3.10. A general renaming of dEmi for 3.10 would break this.
TYPED_TEST(NfeLegacyRead, StandAloneIssueDatesItsCollectionDocumentWithDEmi) {
  Doc<TypeParam> d("<avulsa><CNPJ>76416940000128</CNPJ><nDAR>000991</nDAR><dEmi>2012-08-27</dEmi></avulsa>");
  EXPECT_EQ(d.inf()->Get_avulsa()->Get_dEmi(), "2012-08-27");
  EXPECT_EQ(d.inf()->Get_avulsa()->Get_nDAR(), "000991");
}

// ----------------------------------------------------- items and products

TYPED_TEST(NfeLegacyRead, RepeatedDeclarationsYieldTheFirstAndProductListsHoldAll) {
  Doc<TypeParam> d(item("<DI><nDI>1</nDI><adi><nAdicao>1</nAdicao></adi><adi><nAdicao>2</nAdicao></adi></DI>"
                        "<DI><nDI>2</nDI></DI>"
                        "<med><nLote>L1</nLote><vPMC>10.00</vPMC></med><med><nLote>L2</nLote></med>"
                        "<med><nLote>L3</nLote></med><comb><cProdANP>810101001</cProdANP><UFCons>PR</UFCons></comb>",
                        ""));
  auto* prod = d.det(0)->Get_prod();
  // DI and adi repeat in the document but are bound as single children, so the accessor gives the
  // first one and no sign that others follow.
  EXPECT_EQ(prod->Get_DI()->Get_nDI(), "1");
  EXPECT_EQ(prod->Get_DI()->Get_adi()->Get_nAdicao(), "1");
  int dis = 0;
  // Counts by element name through the generic nodes; each comparison adds 1 when it is true.
  for (int i = 0; i < prod->ChildNodes().Count(); ++i) dis += prod->ChildNodes().Nodes(i)->NodeName() == "DI";
  EXPECT_EQ(dis, 2);  // the second stays, reachable only generically
  auto* meds = prod->Get_med();
  ASSERT_EQ(meds->Count(), 3);
  EXPECT_EQ(meds->Get_Item(0)->Get_vPMC(), "10.00");
  EXPECT_EQ(meds->Get_Item(2)->Get_nLote(), "L3");
  EXPECT_EQ(prod->Get_arma()->Count(), 0);
  EXPECT_EQ(prod->Get_comb()->Get_UFCons(), "PR");
  EXPECT_EQ(prod->Get_comb()->Get_CIDE()->Get_vCIDE(), "");
  EXPECT_EQ(prod->Get_veicProd()->Get_chassi(), "");
  // Add puts the new element at the end of the list, so after the three loaded ones it is found at
  // index 3.
  auto* added = meds->Add();
  added->Set_nLote("L4");
  EXPECT_EQ(meds->Get_Item(3)->Get_nLote(), "L4");
  // Inserting at 0 returns a new empty med and moves the others up by one, so L1 is now at index
  // 1. Indexes kept from before an insertion no longer fit.
  EXPECT_EQ(meds->Insert(0)->Get_nLote(), "");
  EXPECT_EQ(meds->Get_Item(1)->Get_nLote(), "L1");
}

// ----------------------------------------------------------------- taxes

TYPED_TEST(NfeLegacyRead, TheItemsIcmsGroupIsTheFirstWithASituationCode) {
  // found lists the names of the groups that have a code, separated by spaces and empty when there
  // is none.
  struct Case {
    const char* name;
    const char* icms;
    const char* found;  // what a reader asking in member order finds
  };
  // In the case of two groups the document has ICMS60 first, yet ICMS10 is expected in front: the
  // order asked in decides, not the order in the text. A group whose CST is empty counts as
  // absent, and CSOSN counts as a code like CST.
  const Case cases[] = {
      {"ICMS20 alone", "<ICMS><ICMS20><orig>0</orig><CST>20</CST><pRedBC>41.67</pRedBC></ICMS20></ICMS>", "ICMS20"},
      {"Simples Nacional", "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>", "ICMSSN102"},
      {"two groups", "<ICMS><ICMS60><CST>60</CST></ICMS60><ICMS10><CST>10</CST></ICMS10></ICMS>", "ICMS10 ICMS60"},
      {"empty code", "<ICMS><ICMS00><orig>0</orig><CST></CST></ICMS00></ICMS>", ""},
      {"service item", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc<TypeParam> d(item("", c.icms));
    EXPECT_EQ(documents::testing::GroupsWithACode(d.imposto(0)->Get_ICMS()), c.found);
  }
  Doc<TypeParam> d(item("", "<ICMS><ICMS20><orig>0</orig><CST>20</CST><pRedBC>41.67</pRedBC></ICMS20></ICMS>"));
  EXPECT_EQ(d.imposto(0)->Get_ICMS()->Get_ICMS20()->Get_pRedBC(), "41.67");
  // An item taxed by ICMS has no ISSQN, and asking for it anyway gives an empty value.
  EXPECT_EQ(d.imposto(0)->Get_ISSQN()->Get_vBC(), "");
}

TYPED_TEST(NfeLegacyRead, IpiPisAndCofinsAlternatives) {
  // The amounts come from quantities here: 12.0000 times 0.5000 gives the IPI of 6.00, and 12.0000
  // times 0.4200 the COFINS of 5.04. The base and rate leaves are therefore absent, and the test
  // expects them to read empty.
  Doc<TypeParam> d(item("",
                        "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><qUnid>12.0000</qUnid><vUnid>0.5000</vUnid>"
                        "<vIPI>6.00</vIPI></IPITrib></IPI>"
                        "<PIS><PISNT><CST>06</CST></PISNT></PIS><PISST><qBCProd>2</qBCProd><vPIS>1.00</vPIS></PISST>"
                        "<COFINS><COFINSOutr><CST>99</CST><qBCProd>12.0000</qBCProd><vAliqProd>0.4200</vAliqProd>"
                        "<vCOFINS>5.04</vCOFINS></COFINSOutr></COFINS>"));
  auto* imp = d.imposto(0);
  auto* ipi = imp->Get_IPI();
  EXPECT_EQ(ipi->Get_IPINT()->Get_CST(), "");  // the reader turns to IPITrib
  EXPECT_EQ(ipi->Get_IPITrib()->Get_CST(), "50");
  EXPECT_EQ(ipi->Get_IPITrib()->Get_vBC(), "");
  EXPECT_EQ(ipi->Get_IPITrib()->Get_qUnid(), "12.0000");
  EXPECT_EQ(ipi->Get_IPITrib()->Get_vIPI(), "6.00");
  EXPECT_EQ(ipi->Get_cEnq(), "999");
  EXPECT_EQ(ipi->Get_clEnq(), "");
  EXPECT_EQ(imp->Get_PIS()->Get_PISNT()->Get_CST(), "06");
  // PIS holds one alternative at a time, here PISNT. The others must read without a code, so that
  // a reader can go through them in turn.
  EXPECT_EQ(imp->Get_PIS()->Get_PISAliq()->Get_CST(), "");
  EXPECT_EQ(imp->Get_PIS()->Get_PISQtde()->Get_CST(), "");
  // PISST stands beside PIS under imposto and not inside it, so both can be filled for the same
  // item.
  EXPECT_EQ(imp->Get_PISST()->Get_qBCProd(), "2");
  EXPECT_EQ(imp->Get_PISST()->Get_pPIS(), "");
  auto* outr = imp->Get_COFINS()->Get_COFINSOutr();
  EXPECT_EQ(outr->Get_vAliqProd(), "0.4200");
  EXPECT_EQ(outr->Get_vBC(), "");
  EXPECT_EQ(outr->Get_pCOFINS(), "");
  EXPECT_EQ(imp->Get_COFINS()->Get_COFINSNT()->Get_CST(), "");
  EXPECT_EQ(imp->Get_II()->Get_vII(), "");
}

// ----------------------------------------------- totals, transport, billing

TYPED_TEST(NfeLegacyRead, TotalsFoundByExactNameInAnyOrder) {
  // vNF stands before vProd, so the values must be found by name and not by position. ISSQNTot and
  // RetTrib differ from the expected names by the case of one letter.
  Doc<TypeParam> d("<total><ICMSTot><vNF>1500.00</vNF><vProd>1400.00</vProd><vIPI>100.00</vIPI></ICMSTot>"
                   "<ISSQNTot><vServ>9.00</vServ></ISSQNTot><RetTrib><vIRRF>1</vIRRF></RetTrib></total>");
  auto* total = d.inf()->Get_total();
  EXPECT_EQ(total->Get_ICMSTot()->Get_vProd(), "1400.00");
  EXPECT_EQ(total->Get_ICMSTot()->Get_vNF(), "1500.00");
  EXPECT_EQ(total->Get_ICMSTot()->Get_vST(), "");
  EXPECT_EQ(total->Get_ISSQNtot()->Get_vServ(), "");  // ISSQNTot is not ISSQNtot
  // Element names are matched with their case, although the root's namespace is not. RetTrib stays
  // in the document, but this accessor reads a new, empty retTrib.
  EXPECT_EQ(total->Get_retTrib()->Get_vIRRF(), "");
}

TYPED_TEST(NfeLegacyRead, TransportVolumesSealsAndInstalments) {
  // Covers a full shipment: one towing vehicle, two trailers, a volume without seals and one with
  // three, and three instalments.
  Doc<TypeParam> d("<transp><modFrete>0</modFrete><transporta><UF>PR</UF></transporta>"
                   "<veicTransp><placa>AQX4512</placa><UF>PR</UF></veicTransp>"
                   "<reboque><placa>AQX4513</placa></reboque><reboque><placa>AQX4514</placa><RNTC>7</RNTC></reboque>"
                   "<vol><esp>CABECAS</esp><pesoB>14220.000</pesoB></vol>"
                   "<vol><esp>SACOS</esp><lacres><nLacre>1</nLacre></lacres><lacres><nLacre>2</nLacre></lacres>"
                   "<lacres><nLacre>3</nLacre></lacres></vol></transp>"
                   "<cobr><fat><nFat>9</nFat></fat><dup><nDup>1</nDup><dVenc>2015-11-18</dVenc><vDup>10.00</vDup></dup>"
                   "<dup><nDup>2</nDup></dup><dup><nDup>3</nDup></dup></cobr>");
  auto* t = d.inf()->Get_transp();
  EXPECT_EQ(t->Get_modFrete(), "0");
  EXPECT_EQ(t->Get_transporta()->Get_UF(), "PR");
  EXPECT_EQ(t->Get_veicTransp()->Get_placa(), "AQX4512");
  ASSERT_EQ(t->Get_reboque()->Count(), 2);  // the towing vehicle is not a trailer
  EXPECT_EQ(t->Get_reboque()->Get_Item(1)->Get_RNTC(), "7");
  auto* vols = t->Get_vol();
  ASSERT_EQ(vols->Count(), 2);
  EXPECT_EQ(vols->Get_Item(0)->Get_pesoB(), "14220.000");
  EXPECT_EQ(vols->Get_Item(0)->Get_lacres()->Count(), 0);
  // The seals belong to their own volume: three here and none in the first, so the lists are not
  // shared between volumes.
  EXPECT_EQ(vols->Get_Item(1)->Get_lacres()->Count(), 3);
  EXPECT_EQ(vols->Get_Item(1)->Get_lacres()->Get_Item(2)->Get_nLacre(), "3");
  auto* cobr = d.inf()->Get_cobr();
  EXPECT_EQ(cobr->Get_dup()->Get_dVenc(), "2015-11-18");  // the first instalment only
  std::string seen;
  // The way to reach every instalment: take the first dup and follow its siblings. It works
  // without checking names because the dup elements come last in cobr.
  for (TXMLNode* n = cobr->ChildNodes().FindNode("dup"); n; n = n->NextSibling()) seen += n->ChildText("nDup");
  EXPECT_EQ(seen, "123");
  // Only vagao is present: the lists count 0, while the single children veicTransp and dup read as
  // empty elements.
  Doc<TypeParam> rail("<transp><modFrete>1</modFrete><vagao>VG-77</vagao></transp><cobr><fat><nFat>1</nFat></fat></cobr>");
  EXPECT_EQ(rail.inf()->Get_transp()->Get_vagao(), "VG-77");
  EXPECT_EQ(rail.inf()->Get_transp()->Get_reboque()->Count(), 0);
  EXPECT_EQ(rail.inf()->Get_transp()->Get_vol()->Count(), 0);
  EXPECT_EQ(rail.inf()->Get_transp()->Get_veicTransp()->Get_placa(), "");
  EXPECT_EQ(rail.inf()->Get_cobr()->Get_dup()->Get_nDup(), "");
}

TYPED_TEST(NfeLegacyRead, ObservationsAndSugarCane) {
  // Builds 31 days with dia from 1 to 31 and a quantity of 100 plus the day, followed by .5, so
  // each entry can be recognised by its value.
  std::string days;
  for (int i = 1; i <= 31; ++i)
    days += "<forDia dia=\"" + std::to_string(i) + "\"><qtde>" + std::to_string(100 + i) + ".5</qtde></forDia>";
  Doc<TypeParam> d("<infAdic><obsCont xCampo=\"A\"><xTexto>1</xTexto></obsCont><obsCont xCampo=\"B\"><xTexto>2</xTexto>"
                   "</obsCont><obsCont xCampo=\"C\"/></infAdic><cana><safra>2015/2016</safra>" + days +
                   "<forDia><qtde>9</qtde></forDia><deduc><xDed>FUNRURAL</xDed></deduc><deduc><xDed>FRETE</xDed></deduc></cana>");
  // obsCont repeats three times but is bound as a single child, so B and C are not seen through
  // this accessor.
  auto* obs = d.inf()->Get_infAdic()->Get_obsCont();
  EXPECT_EQ(obs->Get_xCampo(), "A");
  EXPECT_EQ(obs->Get_xTexto(), "1");
  auto* cana = d.inf()->Get_cana();
  auto* forDia = cana->Get_forDia();
  // The 31 days and one more without dia make 32. Index 30 is day 31, with the quantity 131.5.
  ASSERT_EQ(forDia->Count(), 32);
  EXPECT_EQ(forDia->Get_Item(30)->Get_dia(), "31");
  EXPECT_EQ(forDia->Get_Item(30)->Get_qtde(), "131.5");
  EXPECT_EQ(forDia->Get_Item(31)->Get_dia(), "");  // no attribute: read as absent
  EXPECT_EQ(forDia->Get_Item(31)->Get_qtde(), "9");
  EXPECT_EQ(cana->Get_deduc()->Get_xDed(), "FUNRURAL");
  Doc<TypeParam> empty("<cana/>");
  EXPECT_EQ(empty.inf()->Get_cana()->Get_forDia()->Count(), 0);
}

// ------------------------------------------------------------ layout 3.10

using D310 = Doc<documents::testing::Layout310>;
using D200 = Doc<documents::testing::Layout200>;

TEST(Nfe310Read, MembersOnlyThisLayoutHas) {
  // Puts the members that came with 3.10 into one document, with some older ones such as vICMS in
  // ICMS40 beside them, to show that neither gets in the way of the other.
  D310 d("<ide><dhEmi>2015-10-19T07:55:12-02:00</dhEmi><dhSaiEnt>2015-10-19T08:30:00-02:00</dhSaiEnt>"
         "<idDest>2</idDest><indFinal>1</indFinal><indPres>9</indPres></ide>"
         "<autXML><CNPJ>1</CNPJ></autXML><autXML><CPF>2</CPF></autXML><autXML><CNPJ>3</CNPJ></autXML>"
         "<dest><idEstrangeiro>AB123</idEstrangeiro><indIEDest>9</indIEDest></dest>" +
         item("<NVE>AA0001</NVE><NVE>AB0102</NVE><nFCI>12345678-1234-1234-1234-123456789012</nFCI>"
              "<detExport><nDraw>1</nDraw><exportInd><nRE>1</nRE></exportInd></detExport><detExport><nDraw>2</nDraw>"
              "</detExport><comb><pMixGN>0.5</pMixGN></comb>",
              "<vTotTrib>12.34</vTotTrib><ICMS><ICMS40><orig>0</orig><CST>41</CST><vICMSDeson>9.00</vICMSDeson>"
              "<vICMS>1</vICMS></ICMS40></ICMS><IPI><IPINT><CST>53</CST></IPINT></IPI><ISSQN><vBC>1</vBC>"
              "<indIncentivo>2</indIncentivo></ISSQN>",
              "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>3.10</vIPIDevol></IPI></impostoDevol>") +
         "<total><ICMSTot><vICMSDeson>9.00</vICMSDeson><vTotTrib>12.34</vTotTrib></ICMSTot>"
         "<ISSQNtot><dCompet>2015-10-19</dCompet><cRegTrib>6</cRegTrib></ISSQNtot></total>"
         "<infAdic><procRef><nProc>1</nProc><indProc>0</indProc></procRef><procRef><nProc>2</nProc></procRef></infAdic>"
         "<exporta><UFSaidaPais>PR</UFSaidaPais><xLocDespacho>PARANAGUA</xLocDespacho></exporta>");
  auto* ide = d.inf()->Get_ide();
  EXPECT_EQ(ide->Get_dhEmi(), "2015-10-19T07:55:12-02:00");
  EXPECT_EQ(ide->Get_dhSaiEnt(), "2015-10-19T08:30:00-02:00");
  EXPECT_EQ(ide->Get_idDest(), "2");
  // Both values are strings, so this joins "1" and "9" to "19" and checks two leaves at once; it
  // is no sum.
  EXPECT_EQ(ide->Get_indFinal() + ide->Get_indPres(), "19");
  EXPECT_EQ(d.inf()->Get_autXML()->Get_CNPJ(), "1");  // the first of three
  EXPECT_EQ(d.inf()->Get_dest()->Get_idEstrangeiro(), "AB123");
  EXPECT_EQ(d.inf()->Get_dest()->Get_indIEDest(), "9");
  auto* prod = d.det(0)->Get_prod();
  ASSERT_EQ(prod->Get_NVE()->Count(), 2);
  // Get_Item gives the code itself here, not a node with a text.
  EXPECT_EQ(prod->Get_NVE()->Get_Item(1), "AB0102");
  EXPECT_EQ(prod->Get_nFCI(), "12345678-1234-1234-1234-123456789012");
  ASSERT_EQ(prod->Get_detExport()->Count(), 2);
  // exportInd belongs to one detExport; the first has it and the second has just its nDraw.
  EXPECT_EQ(prod->Get_detExport()->Get_Item(0)->Get_exportInd()->Get_nRE(), "1");
  EXPECT_EQ(prod->Get_detExport()->Get_Item(1)->Get_nDraw(), "2");
  EXPECT_EQ(prod->Get_comb()->Get_pMixGN(), "0.5");
  auto* imp = d.imposto(0);
  EXPECT_EQ(imp->Get_vTotTrib(), "12.34");
  // Takes vICMSDeson and not the vICMS that stands beside it in the same group. The 2.00 test does
  // the reverse with the same two elements.
  EXPECT_EQ(imp->Get_ICMS()->Get_ICMS40()->Get_vICMSDeson(), "9.00");
  // the item's IPI beside ISSQN is a TIpi; the returned IPI is the one-member IPI
  EXPECT_EQ(&imp->Get_IPI()->Class(), &documents::nfe310::TXMLTIpi::kClass);
  EXPECT_EQ(imp->Get_ISSQN()->Get_indIncentivo(), "2");
  // impostoDevol is a child of det and not of imposto, so its IPI is kept apart from the item's
  // own.
  auto* devol = d.det(0)->Get_impostoDevol();
  EXPECT_EQ(devol->Get_pDevol(), "100.00");
  EXPECT_EQ(devol->Get_IPI()->Get_vIPIDevol(), "3.10");
  EXPECT_EQ(&devol->Get_IPI()->Class(), &documents::nfe310::TXMLIPI::kClass);
  EXPECT_EQ(d.inf()->Get_total()->Get_ICMSTot()->Get_vICMSDeson(), "9.00");
  EXPECT_EQ(d.inf()->Get_total()->Get_ICMSTot()->Get_vTotTrib(), "12.34");
  EXPECT_EQ(d.inf()->Get_total()->Get_ISSQNtot()->Get_cRegTrib(), "6");
  EXPECT_EQ(d.inf()->Get_infAdic()->Get_procRef()->Get_nProc(), "1");  // a single child here
  EXPECT_EQ(d.inf()->Get_exporta()->Get_xLocDespacho(), "PARANAGUA");
  // There is no pag in the document; two levels are made on the way to the empty leaf.
  EXPECT_EQ(d.inf()->Get_pag()->Get_card()->Get_tBand(), "");
}

TEST(Nfe310Read, AnEmptyNveCodeFailsItsConversion) {
  D310 d(item("<NVE>AA0001</NVE><NVE/>", ""));
  auto* nve = d.det(0)->Get_prod()->Get_NVE();
  EXPECT_EQ(nve->Get_Item(0), "AA0001");
  // The list is built and counted without trouble; the error comes when the empty code is read,
  // and it is a conversion error and not one of the document errors. A loop over NVE has to be
  // ready for it.
  EXPECT_EQ(messageOf<platform::EVariantError>([&] { nve->Get_Item(1); }),
            "Could not convert variant of type (Null) into type (OleStr)");
  // In a list of texts, Insert takes the value as well as the index. The empty element moves to
  // index 2 and still counts, which makes three.
  nve->Insert(1, "AC0203");
  EXPECT_EQ(nve->Get_Item(1), "AC0203");
  EXPECT_EQ(nve->Count(), 3);
}

TEST(Nfe310Read, ALayout200DocumentReadsItsNewerMembersAsAbsent) {
  TXMLDocument doc;
  // The path is relative, so the tests must run in the directory that holds tests/data.
  doc.LoadFromFile(documents::testing::Layout200::kFixture);
  auto* inf = documents::nfe310::GetnfeProc(doc)->Get_NFe()->Get_infNFe();
  EXPECT_EQ(inf->Get_ide()->Get_nNF(), "91853");
  EXPECT_EQ(inf->Get_ide()->Get_idDest(), "");
  // The 3.10 binding does not fall back to the older dEmi, so an empty dhEmi here does not mean
  // that the note has no issue date.
  EXPECT_EQ(inf->Get_ide()->Get_dhEmi(), "");
  EXPECT_EQ(inf->Get_autXML()->Get_CNPJ(), "");
  EXPECT_EQ(inf->Get_pag()->Get_tPag(), "");
  EXPECT_EQ(inf->Get_det()->Count(), 4);
}

// ------------------------------------------------------------ layout 2.00

TEST(Nfe200Read, DatesOfTheLayoutAndMembersItLacks) {
  // Mixes the members of 2.00 with newer ones it has no accessor for, such as idEstrangeiro,
  // pMixGN and impostoDevol, to show that they neither disturb the known ones nor get lost.
  D200 d("<ide><nNF>91853</nNF><dEmi>2012-08-27</dEmi><dSaiEnt>2012-08-28</dSaiEnt><hSaiEnt>06:15:00</hSaiEnt></ide>"
         "<dest><CNPJ>45182037000116</CNPJ><idEstrangeiro>X</idEstrangeiro><IM>77</IM><IE>2834</IE></dest>" +
         item("<cProd>CX</cProd><NVE>AA0001</NVE><nRECOPI>1</nRECOPI><comb><pMixGN>1</pMixGN><CODIF>9</CODIF></comb>",
              "<ICMS><ICMS40><orig>0</orig><CST>40</CST><vICMS>7.00</vICMS><vICMSDeson>1</vICMSDeson></ICMS40></ICMS>"
              "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"
              "<ISSQN><vBC>10.00</vBC><cSitTrib>N</cSitTrib><vDeducao>1</vDeducao></ISSQN>",
              "<impostoDevol><pDevol>1</pDevol></impostoDevol>") +
         "<infAdic><procRef><nProc>A</nProc></procRef><procRef><nProc>B</nProc><indProc>2</indProc></procRef></infAdic>"
         "<exporta><UFSaidaPais>PR</UFSaidaPais><xLocExporta>PARANAGUA</xLocExporta></exporta>");
  const std::string before = d.doc.OriginalXML();
  auto* ide = d.inf()->Get_ide();
  EXPECT_EQ(ide->Get_dEmi(), "2012-08-27");
  EXPECT_EQ(ide->Get_dSaiEnt(), "2012-08-28");
  EXPECT_EQ(ide->Get_hSaiEnt(), "06:15:00");
  auto* dest = d.inf()->Get_dest();
  EXPECT_EQ(dest->Get_IE(), "2834");  // the newer members beside it change nothing
  auto* prod = d.det(0)->Get_prod();
  EXPECT_EQ(prod->Get_cProd(), "CX");
  EXPECT_EQ(prod->Get_comb()->Get_CODIF(), "9");
  auto* imp = d.imposto(0);
  // Expects 7.00 from vICMS, the only ICMS value this layout's ICMS40 has, and not the 1 in
  // vICMSDeson.
  EXPECT_EQ(imp->Get_ICMS()->Get_ICMS40()->Get_vICMS(), "7.00");
  EXPECT_EQ(&imp->Get_IPI()->Class(), &documents::nfe200::TXMLIPI::kClass);
  EXPECT_EQ(imp->Get_IPI()->Get_IPINT()->Get_CST(), "53");
  EXPECT_EQ(imp->Get_ISSQN()->Get_cSitTrib(), "N");
  auto* procRef = d.inf()->Get_infAdic()->Get_procRef();
  // A list in this layout, so the second process can be reached, which the single child of 3.10
  // does not allow.
  ASSERT_EQ(procRef->Count(), 2);
  EXPECT_EQ(procRef->Get_Item(1)->Get_indProc(), "2");
  // The document has the 3.10 names UFSaidaPais and xLocExporta; the getters look for the 2.00
  // names and find nothing, without translating between them.
  EXPECT_EQ(d.inf()->Get_exporta()->Get_UFEmbarq(), "");
  EXPECT_EQ(d.inf()->Get_exporta()->Get_xLocEmbarq(), "");
  // what the layout has no member for stays in the document, untouched
  EXPECT_NE(d.det(0)->ChildNodes().FindNode("impostoDevol"), nullptr);
  EXPECT_EQ(d.det(0)->ChildNodes().FindNode("impostoDevol")->ChildText("pDevol"), "1");
  // The reads above made nodes for absent members, yet the received text is the same as before.
  EXPECT_EQ(d.doc.OriginalXML(), before);
}

TEST(Nfe200Read, ALayout310DocumentHasNoIssueDateInThisLayout) {
  TXMLDocument doc;
  doc.LoadFromFile(documents::testing::Layout310::kFixture);
  // The root fits both layouts, so binding a 3.10 document with the 2.00 unit raises no error. The
  // mistake shows only in members that read empty, and here the common ones, nNF and vProd, still
  // give their values.
  auto* inf = documents::nfe200::GetnfeProc(doc)->Get_NFe()->Get_infNFe();
  EXPECT_EQ(inf->Get_ide()->Get_nNF(), "4127");
  EXPECT_EQ(inf->Get_ide()->Get_dEmi(), "");    // the 3.10 date is dhEmi
  EXPECT_EQ(inf->Get_ide()->Get_dSaiEnt(), "");
  EXPECT_EQ(inf->Get_det()->Get_Item(0)->Get_prod()->Get_vProd(), "44559.00");
}

TEST(NfeLegacyRead, ANodeOfOneLayoutIsNoNodeOfAnother) {
  TXMLDocument doc;
  doc.LoadFromFile(documents::testing::Layout310::kFixture);
  // Held as the base type so that Supports has to decide by the class of the object and not by the
  // type of the pointer.
  platform::xml::TXMLNode* ide = documents::nfe310::GetnfeProc(doc)->Get_NFe()->Get_infNFe()->Get_ide();
  // A mismatch raises an error instead of returning null, even though both classes are called
  // TXMLIde and describe the same element.
  EXPECT_THROW(platform::xml::Supports<documents::nfe200::TXMLIde>(ide), EIntfCastError);
  EXPECT_THROW(platform::xml::Supports<documents::nfe400::TXMLIde>(ide), EIntfCastError);
  // rebinding through the other unit wraps the root anew
  auto* again = documents::nfe200::GetnfeProc(doc);
  // Binding the same document through another unit ends the life of the nodes from the first
  // binding: using the old pointer raises an error. Code that changes units must fetch its nodes
  // again from the new root, as the next check does.
  EXPECT_THROW(ide->Text(), EXMLDocError);
  EXPECT_EQ(again->Get_NFe()->Get_infNFe()->Get_ide()->Get_serie(), "1");
}
