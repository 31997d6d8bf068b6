// CteRead_test.cpp - small CT-e documents read through the 2.00 and 1.04
// bindings: the root check, absent and repeated members, letter case, the
// generic node operations the importers walk with, collections, the one
// write (1.04 toma03) and failures.
#include <gtest/gtest.h>

#include <string>

#include "documents/cte/procCTe_v104.h"
#include "documents/cte/procCTe_v200.h"

namespace v200 = documents::cte200;
namespace v104 = documents::cte104;
using platform::xml::EDOMParseError;
using platform::xml::EIntfCastError;
using platform::xml::EListError;
using platform::xml::EXMLDocError;
using platform::xml::NodeType;
using platform::xml::TXMLDocument;
using platform::xml::TXMLNode;

namespace {

// The exact lower-case spelling matters where the tests compare NamespaceURI with it; binding
// itself accepts other letter case.
const std::string kNs = "http://www.portalfiscal.inf.br/cte";

// Builds a whole cteProc around the content of infCte. versao is written on the envelope and on
// infCte alike, and afterCTe lands between the end of CTe and the end of the envelope, where
// protCTe belongs. No white space is added, so the children have predictable positions.
std::string Wrap(const std::string& infCte, const std::string& afterCTe, const std::string& versao) {
  return "<cteProc xmlns=\"" + kNs + "\" versao=\"" + versao + "\"><CTe><infCte versao=\"" + versao +
         "\" Id=\"CTe41241108765432000171570010000045211123456782\">" + infCte + "</infCte></CTe>" + afterCTe +
         "</cteProc>";
}

/// A document loaded from infCte's content and bound with get.
template <class Root>
struct Doc {
  // The bound nodes belong to this document, so root and whatever is reached through it are usable
  // only while the Doc object lives.
  TXMLDocument doc;
  Root* root = nullptr;
  // Root is deduced from the return type of get, so passing v200::GetcteProc or v104::GetcteProc
  // is enough to choose the layout.
  Doc(Root* (*get)(TXMLDocument&), const std::string& infCte, const std::string& afterCTe = "",
      const std::string& versao = "2.00") {
    // The text is parsed before the root is bound; binding text that has not been parsed yet has a
    // test of its own below.
    doc.LoadFromXML(Wrap(infCte, afterCTe, versao));
    root = get(doc);
  }
  // Walks down from the root on each call, so it returns the current node and keeps no pointer
  // between calls.
  auto* inf() { return root->Get_CTe()->Get_infCte(); }
};

/// Names of node and its following siblings, as a walk by NextSibling sees them.
std::string Walk(TXMLNode* n) {
  std::string s;
  for (; n; n = n->NextSibling())
    s += (s.empty() ? "" : " ") + (n->GetNodeType() == NodeType::Element ? n->LocalName() : "#text");
  return s;
}

}  // namespace

// ------------------------------------------------------------------ root

TEST(CteRoot, VersaoIsNotCheckedAndEveryLayoutBindsThroughBothUnits) {
  // The layout is chosen by the caller and not by the document. A versao of "9.99", or an empty
  // one, binds through both units and is returned as it stands.
  for (const char* versao : {"1.04", "2.00", "3.00", "4.00", "9.99", ""}) {
    SCOPED_TRACE(versao);
    Doc d200(v200::GetcteProc, "<ide><nCT>4521</nCT></ide>", "", versao);
    EXPECT_EQ(d200.root->Get_versao(), versao);
    EXPECT_EQ(d200.inf()->Get_ide()->Get_nCT(), "4521");
    Doc d104(v104::GetcteProc, "<ide><nCT>4521</nCT></ide>", "", versao);
    // Reads the attribute of infCte, where the 2.00 half above reads that of the envelope; Wrap
    // gives both the same value.
    EXPECT_EQ(d104.inf()->Get_versao(), versao);
    EXPECT_EQ(d104.inf()->Get_ide()->Get_nCT(), "4521");
  }
}

// The root must match in name and in namespace. The rows break one or both of these, and both
// layouts have to refuse each of them.
TEST(CteRoot, WrongRootsFailWithInterfaceNotSupported) {
  const char* docs[] = {
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe/></nfeProc>",  // an NF-e
      "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte/></CTe>",                       // no envelope
      "<cteProc versao=\"3.00\"><CTe/></cteProc>",                                               // no namespace
      "<cteProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.00\"/>",                 // the NF-e's
      "<CteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>",                                 // letter case
  };
  for (const char* xml : docs) {
    SCOPED_TRACE(xml);
    TXMLDocument doc;
    doc.LoadFromXML(xml);
    EXPECT_THROW(v200::GetcteProc(doc), EIntfCastError);
    EXPECT_THROW(v104::GetcteProc(doc), EIntfCastError);
    // A refused binding leaves the received text as it was, so a caller may go on and try the
    // document as another type.
    EXPECT_EQ(doc.OriginalXML(), xml);
  }
}

// The namespace is compared without regard to letter case, in contrast to the element name, where
// "CteProc" is refused above.
TEST(CteRoot, NamespaceInAnyCaseOrBehindAPrefixBinds) {
  TXMLDocument upper;
  upper.LoadFromXML(
      "<cteProc xmlns=\"HTTP://WWW.PORTALFISCAL.INF.BR/CTE\" versao=\"3.00\"><CTe><infCte>"
      "<ide><serie>2</serie></ide></infCte></CTe></cteProc>");
  EXPECT_EQ(v200::GetcteProc(upper)->Get_CTe()->Get_infCte()->Get_ide()->Get_serie(), "2");

  TXMLDocument prefixed;
  // Elements are matched by namespace and local name, so the prefix c changes nothing for the
  // getters. versao carries no prefix, as an attribute without one belongs to its element.
  prefixed.LoadFromXML("<c:cteProc xmlns:c=\"" + kNs +
                       "\" versao=\"4.00\"><c:CTe><c:infCte>"
                       "<c:ide><c:serie>7</c:serie></c:ide></c:infCte></c:CTe></c:cteProc>");
  v200::IXMLCteProc* root = v200::GetcteProc(prefixed);
  EXPECT_EQ(root->Get_versao(), "4.00");
  EXPECT_EQ(root->Get_CTe()->Get_infCte()->Get_ide()->Get_serie(), "7");
}

TEST(CteRoot, TextGivenBeforeActivationIsParsedByTheBindingAndParseErrorsBindNothing) {
  TXMLDocument doc;
  // SetXML only stores the text, which is why the document is not active yet. The call to
  // GetcteProc then parses it.
  doc.SetXML(Wrap("<ide><nCT>88</nCT></ide>", "", "3.00"));
  EXPECT_FALSE(doc.Active());
  EXPECT_EQ(v200::GetcteProc(doc)->Get_CTe()->Get_infCte()->Get_ide()->Get_nCT(), "88");

  // Each text fails for another reason. The cut at 120 falls inside the opening tag of infCte: 97
  // characters lead up to the Id value, so 23 characters of that value remain and its quote never
  // closes.
  const std::string bad[] = {
      Wrap("<ide><nCT>88</nCT>", "", "3.00"),                       // ide never closed
      Wrap("<ide><nCT>88</nCT></ide>", "", "3.00").substr(0, 120),  // truncated
      Wrap("<ide/>", "", "3.00") + "<protCTe/>",                    // a second top-level element
      "cteProc",                                                    // not markup
  };
  for (const std::string& xml : bad) {
    SCOPED_TRACE(xml);
    TXMLDocument d;
    d.SetXML(xml);
    // Written as try and catch because the exception's contents matter as well: it has to give a
    // line counted from 1 and a reason.
    try {
      v200::GetcteProc(d);
      ADD_FAILURE() << "bound a document that does not parse";
    } catch (const EDOMParseError& e) {
      EXPECT_GT(e.Result().line, 0);
      EXPECT_FALSE(e.Result().reason.empty());
    }
    // The failed parse must not leave the document active, or a later call could read from a
    // half-built tree.
    EXPECT_FALSE(d.Active());
  }
}

// An empty document is no error: binding creates the root, and the getters below it create what
// they pass through.
TEST(CteRoot, EmptyDocumentGetsAnEmptyCteProcAndRebindingGivesFreshNodes) {
  TXMLDocument empty;
  v200::IXMLCteProc* made = v200::GetcteProc(empty);
  EXPECT_EQ(made->NodeName(), "cteProc");
  EXPECT_EQ(made->NamespaceURI(), kNs);
  EXPECT_EQ(made->Get_versao(), "");
  // Three absent elements are created on the way, but a list never makes up an item, so its count
  // stays 0.
  EXPECT_EQ(made->Get_CTe()->Get_infCte()->Get_vPrest()->Get_Comp()->Count(), 0);

  Doc d(v200::GetcteProc, "<ide><nCT>1</nCT></ide>", "", "4.00");
  // Kept on purpose across the second binding to show what becomes of an older pointer.
  v200::IXMLIde* old = d.inf()->Get_ide();
  v200::IXMLCteProc* again = v200::GetcteProc(d.doc);  // as the version probes do
  // Binding again replaces the node objects while the content reads the same. Pointers taken
  // before a second GetcteProc must be fetched again.
  EXPECT_NE(again, d.root);
  EXPECT_EQ(again->Get_CTe()->Get_infCte()->Get_ide()->Get_nCT(), "1");
  // The old object still exists and raises an error on use, so a stale pointer is noticed instead
  // of returning old text.
  EXPECT_THROW(old->Get_nCT(), EXMLDocError);  // detached, not dangling
}

// -------------------------------------------------------- absent members

TEST(CteAbsent, PartiesComplementAndTakerReadEmptyWhereTheDocumentHasNothing) {
  // Three cases of absence are read here: a missing text in an element that is present, a missing
  // element, and several missing levels in one chain. Each gives "" and none raises an error.
  Doc d(v200::GetcteProc,
        "<ide><nCT>9</nCT><toma4><toma>4</toma><CNPJ>76543210000279</CNPJ></toma4></ide>"
        "<dest><CPF>01234567890</CPF><xNome>JOSE DA SILVA</xNome></dest>",
        "", "3.00");
  v200::IXMLInfCte* inf = d.inf();
  EXPECT_EQ(inf->Get_dest()->Get_CNPJ(), "");
  EXPECT_EQ(inf->Get_dest()->Get_CPF(), "01234567890");
  EXPECT_EQ(inf->Get_compl()->Get_xObs(), "");
  EXPECT_EQ(inf->Get_compl()->Get_Entrega()->Get_noInter()->Get_hIni(), "");
  // The document names its taker in toma4 only. An empty toma03 therefore means that the other
  // group has to be read, and not that the taker is missing.
  EXPECT_EQ(inf->Get_ide()->Get_toma03()->Get_toma(), "");
  EXPECT_EQ(inf->Get_ide()->Get_toma4()->Get_CNPJ(), "76543210000279");
  EXPECT_EQ(inf->Get_infCTeNorm()->Get_infDoc()->Get_infNFe()->Count(), 0);
  EXPECT_EQ(inf->Get_infCteComp()->Get_chave(), "");
  EXPECT_EQ(d.root->Get_protCTe()->Get_infProt()->Get_cStat(), "");
  EXPECT_EQ(d.root->Get_CTe()->Get_Signature()->Get_SignedInfo()->Get_Reference()->Get_URI(), "");
  // the same empty node object on every read, and it is in the tree now
  EXPECT_EQ(inf->Get_compl(), inf->Get_compl());
  // Reading has a lasting effect: compl was not in the received document but is in the tree after
  // the getter ran. Code that must leave a document unchanged has to use FindNode.
  EXPECT_NE(inf->ChildNodes().FindNode("compl"), nullptr);
}

// A member with a single getter hides its repetitions, while a list member exposes them. Which one
// a repeated element gets depends on the layout's table and not on the document.
TEST(CteAbsent, RepeatedSingleNodesYieldTheFirstAndListsCountOnlyTheirItems) {
  Doc d(v200::GetcteProc,
        "<compl><fluxo><xOrig>TOO</xOrig><pass><xPass>CSC</xPass></pass><pass><xPass>CMO</xPass></pass>"
        "<xDest>MGF</xDest></fluxo><Entrega><comData><tpPer>2</tpPer><dProg>2024-11-20</dProg></comData>"
        "<comHora><tpHor>2</tpHor><hProg>14:00:00</hProg></comHora></Entrega>"
        "<ObsCont xCampo=\"PEDIDO\"><xTexto>OC 871</xTexto></ObsCont><ObsCont xCampo=\"LACRE\"><xTexto>99</xTexto>"
        "</ObsCont></compl>"
        "<vPrest><vTPrest>100.00</vTPrest><Comp><xNome>FRETE PESO</xNome><vComp>60.00</vComp></Comp>"
        "<Comp><xNome>PEDAGIO</xNome><vComp>30.00</vComp></Comp><Comp><xNome>GRIS</xNome><vComp>10.00</vComp></Comp>"
        "</vPrest><autXML><CNPJ>76543210000198</CNPJ></autXML><autXML><CPF>01234567890</CPF></autXML>");
  v200::IXMLCompl* c = d.inf()->Get_compl();
  EXPECT_EQ(c->Get_ObsCont()->Get_xCampo(), "PEDIDO");
  EXPECT_EQ(c->Get_ObsCont()->Get_xTexto(), "OC 871");
  // Positions count from 0 over all children: fluxo is 0, Entrega 1, the first ObsCont 2 and the
  // second 3.
  EXPECT_EQ(c->ChildNodes().IndexOf("ObsCont"), 2);
  EXPECT_EQ(c->ChildNodes().Nodes(3)->GetAttribute("xCampo"), "LACRE");  // the second, generically
  v200::IXMLPassList* pass = c->Get_fluxo()->Get_pass();
  // The two pass elements stand between xOrig and xDest; the list counts only the elements with
  // its own name.
  ASSERT_EQ(pass->Count(), 2);
  EXPECT_EQ(pass->Get_Item(1)->Get_xPass(), "CMO");
  EXPECT_EQ(c->Get_fluxo()->Get_xDest(), "MGF");
  EXPECT_EQ(c->Get_Entrega()->Get_comData()->Get_dProg(), "2024-11-20");
  EXPECT_EQ(c->Get_Entrega()->Get_comHora()->Get_hProg(), "14:00:00");
  EXPECT_EQ(c->Get_Entrega()->Get_semData()->Get_tpPer(), "");

  v200::IXMLCompList* comp = d.inf()->Get_vPrest()->Get_Comp();
  ASSERT_EQ(comp->Count(), 3);
  EXPECT_EQ(comp->Get_Item(1)->Get_xNome(), "PEDAGIO");
  EXPECT_EQ(comp->Get_Item(1)->Get_vComp(), "30.00");
  // With three items the valid indexes are 0 to 2. Unlike a getter for a single member, a list
  // does not create what is missing but raises EListError.
  EXPECT_THROW(comp->Get_Item(3), EListError);
  EXPECT_THROW(comp->Get_Item(-1), EListError);
  EXPECT_EQ(d.inf()->Get_autXML()->Get_CNPJ(), "76543210000198");
  // The CPF stands in the second autXML. The getter reads the first one only and does not merge
  // the two, so the result is "".
  EXPECT_EQ(d.inf()->Get_autXML()->Get_CPF(), "");
}

// Each name here differs from the layout's in letter case only, and each such element reads as
// absent.
TEST(CteAbsent, ElementNamesMatchWithTheirLetterCase) {
  Doc d(v200::GetcteProc,
        "<compl><entrega><comData><dProg>2024-11-20</dProg></comData></entrega><obsCont><xTexto>x</xTexto></obsCont>"
        "</compl><vPrest><comp><xNome>FRETE</xNome></comp></vPrest><ide><refCte>abc</refCte></ide>");
  v200::IXMLCompl* c = d.inf()->Get_compl();
  EXPECT_NE(c->ChildNodes().FindNode("entrega"), nullptr);
  // Has to come before Get_Entrega below, which creates an empty Entrega next to the entrega that
  // was received.
  EXPECT_EQ(c->ChildNodes().FindNode("Entrega"), nullptr);
  EXPECT_EQ(c->Get_Entrega()->Get_comData()->Get_dProg(), "");
  EXPECT_EQ(c->Get_ObsCont()->Get_xTexto(), "");
  EXPECT_EQ(d.inf()->Get_vPrest()->Get_Comp()->Count(), 0);
  // The document has refCte and the layout refCTE, so the value "abc" is not found and no error
  // points to it.
  EXPECT_EQ(d.inf()->Get_ide()->Get_refCTE(), "");
}

// Reading the CST of several groups and taking the one that is not empty works only if the groups
// do not answer for each other. Each row holds one group and checks that just its own place is
// filled.
TEST(CteAbsent, IcmsGroupsOfAnotherSituationReadEmpty) {
  struct Row {
    const char* icms;
    const char* csts;  ///< CST of ICMS00, ICMS20, ICMS45, ICMS60, ICMS90
  };
  // The bars separate the five groups, so "|20|||" means that ICMS20 alone has a CST. The last two
  // rows do carry a CST, but in groups outside these five, which leaves all places empty.
  const Row rows[] = {
      {"<ICMS00><CST>00</CST><vBC>2000.00</vBC><pICMS>12.00</pICMS><vICMS>240.00</vICMS></ICMS00>", "00||||"},
      {"<ICMS20><CST>20</CST><pRedBC>33.33</pRedBC><vBC>889.00</vBC><pICMS>12.00</pICMS><vICMS>106.68</vICMS></ICMS20>",
       "|20|||"},
      {"<ICMS45><CST>41</CST></ICMS45>", "||41||"},
      {"<ICMS60><CST>60</CST><vBCSTRet>500.00</vBCSTRet><vICMSSTRet>60.00</vICMSSTRet><pICMSSTRet>12.00</pICMSSTRet>"
       "<vCred>6.00</vCred></ICMS60>",
       "|||60|"},
      {"<ICMS90><CST>90</CST><pRedBC>20.00</pRedBC><vBC>800.00</vBC><pICMS>12.00</pICMS><vICMS>96.00</vICMS>"
       "<vCred>4.80</vCred></ICMS90>",
       "||||90"},
      {"<ICMSOutraUF><CST>90</CST><vBCOutraUF>100.00</vBCOutraUF></ICMSOutraUF>", "||||"},
      {"<ICMSSN><CST>90</CST><indSN>1</indSN></ICMSSN>", "||||"},  // 4.00 adds CST here
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.icms);
    // vTotTrib stands beside ICMS within imp, so it also shows that a sibling of the groups does
    // not disturb them.
    Doc d(v200::GetcteProc, std::string("<imp><ICMS>") + r.icms + "</ICMS><vTotTrib>1.00</vTotTrib></imp>", "", "4.00");
    v200::IXMLTImp* icms = d.inf()->Get_imp()->Get_ICMS();
    EXPECT_EQ(icms->Get_ICMS00()->Get_CST() + "|" + icms->Get_ICMS20()->Get_CST() + "|" +
                  icms->Get_ICMS45()->Get_CST() + "|" + icms->Get_ICMS60()->Get_CST() + "|" +
                  icms->Get_ICMS90()->Get_CST(),
              r.csts);
  }
  // Two groups side by side, which the table above does not cover: each getter still finds its
  // own.
  Doc d(
      v200::GetcteProc,
      "<imp><ICMS><ICMS90><CST>90</CST><pRedBC>20.00</pRedBC><vBC>800.00</vBC><pICMS>12.00</pICMS><vICMS>96.00</vICMS>"
      "<vCred>4.80</vCred></ICMS90><ICMSSN><indSN>1</indSN></ICMSSN></ICMS></imp>");
  v200::IXMLICMS90* g = d.inf()->Get_imp()->Get_ICMS()->Get_ICMS90();
  // Values are texts, returned with their trailing zeros; nothing is converted to a number and
  // formatted again.
  EXPECT_EQ(g->Get_pRedBC() + " " + g->Get_vBC() + " " + g->Get_pICMS() + " " + g->Get_vICMS() + " " + g->Get_vCred(),
            "20.00 800.00 12.00 96.00 4.80");
  EXPECT_EQ(d.inf()->Get_imp()->Get_ICMS()->Get_ICMSSN()->Get_indSN(), "1");
  EXPECT_EQ(d.inf()->Get_imp()->Get_vTotTrib(), "");
}

// The document holds two signatures with the same structure, one in CTe and one in protCTe, and
// neither may be read in place of the other.
TEST(CteAbsent, EachSignatureIsFoundInItsOwnNamespace) {
  const std::string sig =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"%\"><SignedInfo><Reference URI=\"#%\">"
      "<Transforms><Transform Algorithm=\"a\"><XPath>p1</XPath><XPath>p2</XPath></Transform>"
      "</Transforms><DigestValue>d%</DigestValue></Reference></SignedInfo>"
      "<SignatureValue>v%</SignatureValue></Signature>";
  // Replaces each percent sign by the id, so with("cte") has the Id "cte", the URI "#cte", the
  // digest "dcte" and the value "vcte". The search starts from the beginning each time and ends
  // only because the ids contain no percent sign.
  auto with = [&](const char* id) {
    std::string s = sig;
    for (auto at = s.find('%'); at != std::string::npos; at = s.find('%')) s.replace(at, 1, id);
    return s;
  };
  TXMLDocument doc;
  // Built by hand because Signature has to follow infCte inside CTe, and Wrap closes CTe right
  // after infCte.
  doc.LoadFromXML("<cteProc xmlns=\"" + kNs + "\" versao=\"4.00\"><CTe><infCte/>" + with("cte") +
                  "</CTe><protCTe versao=\"4.00\"><infProt><cStat>100</cStat></infProt>" + with("prot") +
                  "</protCTe></cteProc>");
  v200::IXMLCteProc* root = v200::GetcteProc(doc);
  v200::IXMLSignatureType* a = root->Get_CTe()->Get_Signature();
  v200::IXMLSignatureType* b = root->Get_protCTe()->Get_Signature();
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Get_Id(), "cte");
  EXPECT_EQ(b->Get_Id(), "prot");
  // The signature value is the element's own content, for which its type has no member, so it is
  // read with Text.
  EXPECT_EQ(a->Get_SignatureValue()->Text(), "vcte");
  EXPECT_EQ(b->Get_SignedInfo()->Get_Reference()->Get_DigestValue(), "dprot");
  // Transforms and Transform are both collections: the index picks the Transform here and then one
  // of its XPath items.
  v200::IXMLTransformType* t = a->Get_SignedInfo()->Get_Reference()->Get_Transforms()->Get_Transform(0);
  EXPECT_EQ(t->Count(), 2);
  EXPECT_EQ(t->Get_XPath(0) + t->Get_XPath(1), "p1p2");
  // For text items Add takes the text itself and returns the new node, which becomes item 2 after
  // p1 and p2.
  EXPECT_EQ(t->Add("p3")->Text(), "p3");
  EXPECT_EQ(t->Get_XPath(2), "p3");
  EXPECT_EQ(root->Get_protCTe()->Get_infProt()->Get_cStat(), "100");
  // Had a getter searched in the CT-e namespace, it would have created an empty Signature and read
  // "" from it. The absence of such an element proves that the received ones were used.
  EXPECT_EQ(doc.XML().find("<Signature/>"), std::string::npos);  // nothing stood in for them
}

// ------------------------------------------------ generic node operations

TEST(CteGeneric, FindNodeTakesTheFirstInTheNamespaceAndNeverCreates) {
  Doc d(v200::GetcteProc,
        "<infCTeNorm><cobr><x:fat xmlns:x=\"urn:other\"><x:vOrig>1.00</x:vOrig></x:fat><fat><nFat>7</nFat>"
        "<vOrig>150.00</vOrig></fat><fat><nFat>8</nFat></fat></cobr></infCTeNorm>");
  // The getters come before the snapshot; since both elements are in the document, the later check
  // on Modified also covers them.
  TXMLNode* cobr = d.inf()->Get_infCTeNorm()->Get_cobr();  // present: the getters add nothing
  const std::string before = d.doc.XML();
  // Without a namespace argument the search uses that of the parent, so x:fat is passed over
  // although it is the first child. Of the two remaining fat elements the first is returned.
  TXMLNode* fat = cobr->ChildNodes().FindNode("fat");
  ASSERT_NE(fat, nullptr);
  EXPECT_EQ(fat->ChildNodes().FindNode("nFat")->Text(), "7");
  // With the namespace given, the same local name leads to the other element; the prefix plays no
  // part in the search.
  EXPECT_EQ(cobr->ChildNodes().FindNode("fat", "urn:other")->ChildNodes().FindNode("vOrig")->Text(), "1.00");
  EXPECT_EQ(cobr->ChildNodes().FindNode("dup"), nullptr);
  EXPECT_EQ(fat->ChildNodes().FindNode("vDesc"), nullptr);
  EXPECT_EQ(fat->ChildNodes().FindNode("VORIG"), nullptr);
  // Three of the searches above found nothing, and none of them left an empty element behind. This
  // sets FindNode apart from the typed getters and from Nodes with a name.
  EXPECT_EQ(d.doc.XML(), before);
  EXPECT_FALSE(d.doc.Modified());
  EXPECT_EQ(d.inf()->Get_infCTeNorm()->Get_cobr()->Get_fat(), fat);  // the typed getter: the same node
  // The walk begins at the node it is given and only goes forward, so x:fat before it is not
  // listed.
  EXPECT_EQ(Walk(fat), "fat fat");
  EXPECT_EQ(fat->NextSibling()->NextSibling(), nullptr);
}

// NextSibling does not filter by name. A loop that starts at the first infNF also meets infNFe and
// infOutros, so a caller who wants only one kind has to check the name itself.
TEST(CteGeneric, WalksVisitEveryFollowingSiblingWhateverItsName) {
  Doc d(v200::GetcteProc,
        "<infCTeNorm><infDoc><infNF><serie>1</serie><nDoc>8841</nDoc><dEmi>2024-03-08</dEmi></infNF>"
        "<infNF><nDoc>125</nDoc></infNF><infNFe><chave>3524</chave></infNFe><infOutros><nDoc>9</nDoc></infOutros>"
        "</infDoc><cobr><fat><vOrig>150.00</vOrig></fat><dup><vDup>75.00</vDup></dup><dup><vDup>75.00</vDup></dup>"
        "</cobr></infCTeNorm>");
  // Taken before the first getter runs, so the comparison below covers the typed getters as well
  // as the searches.
  const std::string before = d.doc.XML();
  v200::IXMLInfCTeNorm* norm = d.inf()->Get_infCTeNorm();
  TXMLNode* infNF = norm->Get_infDoc()->ChildNodes().FindNode("infNF");
  EXPECT_EQ(Walk(infNF), "infNF infNF infNFe infOutros");
  EXPECT_EQ(Walk(norm->Get_infDoc()->ChildNodes().FindNode("infNFe")), "infNFe infOutros");
  EXPECT_EQ(norm->Get_infDoc()->ChildNodes().FindNode("infCTe"), nullptr);
  EXPECT_EQ(d.doc.XML(), before);  // typed getters of present nodes, FindNode and NextSibling add nothing
  EXPECT_FALSE(d.doc.Modified());

  // the importers' reads by name on every visited node: absent ones read empty
  std::string nDoc, vOrig;
  // Nodes with a name creates a missing child. The walk visits four elements, and infNFe has no
  // nDoc, which gives the empty third place in "8841;125;;9;".
  for (TXMLNode* n = infNF; n; n = n->NextSibling()) nDoc += n->ChildNodes().Nodes("nDoc")->Text() + ";";
  for (TXMLNode* n = norm->Get_cobr()->ChildNodes().FindNode("fat"); n; n = n->NextSibling())
    vOrig += n->ChildNodes().Nodes("vOrig")->Text() + ";";
  EXPECT_EQ(nDoc, "8841;125;;9;");
  // One fat and two dup elements are visited. Only fat has a vOrig, so two empty places follow.
  EXPECT_EQ(vOrig, "150.00;;;");
  EXPECT_EQ(infNF->ChildNodes().Nodes("dEmi")->Text(), "2024-03-08");
  EXPECT_EQ(infNF->ChildNodes().First()->Text(), "1");
  // The first infNF has three children at positions 0 to 2. Access by position does not create
  // anything, in contrast to access by name.
  EXPECT_THROW(infNF->ChildNodes().Nodes(3), EListError);
  // The created nodes show in the tree and in Modified, while OriginalXML keeps the text as
  // received.
  EXPECT_EQ(d.doc.OriginalXML().find("<nDoc/>"), std::string::npos);
  EXPECT_TRUE(d.doc.Modified());
}

// White space between elements is dropped by default. A document that keeps it puts text nodes
// among the siblings, and a walk has to cope with them.
TEST(CteGeneric, WhiteSpaceBetweenSiblingsIsNoNodeUnlessKeptAndATextNodeHasNoChildren) {
  const std::string indented =
      "<infCTeNorm><cobr>\n  <fat><vOrig>150.00</vOrig></fat>\n  <dup><vDup>75.00</vDup></dup>\n</cobr></infCTeNorm>";
  {
    Doc d(v200::GetcteProc, indented);
    EXPECT_EQ(Walk(d.inf()->Get_infCTeNorm()->Get_cobr()->ChildNodes().FindNode("fat")), "fat dup");
  }
  TXMLDocument doc;
  // Set before loading, so that it applies when the text is parsed.
  doc.SetPreserveWhiteSpace(true);
  doc.LoadFromXML(Wrap(indented, "", "2.00"));
  TXMLNode* fat = v200::GetcteProc(doc)->Get_CTe()->Get_infCte()->Get_infCTeNorm()->Get_cobr()->ChildNodes().FindNode("fat");
  // The line break before fat is also a node but lies ahead of the start. The last "#text" is the
  // break before the closing tag of cobr.
  EXPECT_EQ(Walk(fat), "fat #text dup #text");
  TXMLNode* text = fat->NextSibling();
  EXPECT_EQ(text->Text(), "\n  ");
  // A text node offers an empty child list instead of null, so counting and searching below it
  // work without a special case.
  EXPECT_EQ(text->ChildNodes().Count(), 0);
  EXPECT_EQ(text->ChildNodes().FindNode("vOrig"), nullptr);
  // Access by name would have to create vOrig, which a text node cannot hold. The message must
  // name the child, so that a failure in a long walk can be traced.
  try {
    text->ChildNodes().Nodes("vOrig");
    ADD_FAILURE() << "created a child below a text node";
  } catch (const EXMLDocError& e) {
    EXPECT_NE(std::string(e.what()).find("vOrig"), std::string::npos);
  }
  EXPECT_THROW(text->AddChild("vOrig"), EXMLDocError);
  EXPECT_EQ(text->ChildNodes().Count(), 0);
  // The refused creations changed nothing, and neither did the getters, whose elements were all
  // present.
  EXPECT_FALSE(doc.Modified());
}

// A leaf read requires an element with nothing but a single text. Joining "1" and "2" across the
// comment would yield a number that the document does not state, so the read fails instead.
TEST(CteGeneric, LeafReadsOfElementsThatHoldMoreThanTextFailNamingTheElement) {
  Doc d(v200::GetcteProc, "<ide><nCT>1<!-- x -->2</nCT><toma03><toma>3</toma></toma03></ide>");
  try {
    d.inf()->Get_ide()->Get_nCT();
    ADD_FAILURE() << "read a leaf that holds two text nodes and a comment";
  } catch (const EXMLDocError& e) {
    // The quotes in the search make sure that the element's name is quoted in the message and not
    // just part of another word.
    EXPECT_NE(std::string(e.what()).find("\"nCT\""), std::string::npos);
  }
  // An element with child elements is no leaf either, whether it is reached through a typed getter
  // or by name as in the next line.
  EXPECT_THROW(d.inf()->Get_ide()->Text(), EXMLDocError);
  EXPECT_THROW(d.inf()->ChildNodes().Nodes("ide")->Text(), EXMLDocError);
  // The error concerns only the element that was read; its siblings stay readable.
  EXPECT_EQ(d.inf()->Get_ide()->Get_toma03()->Get_toma(), "3");
}

// ----------------------------------------------------------- collections

TEST(CteCollections, PreviousDocumentsTransportUnitsAndSealLists) {
  // Covers both forms of repetition: lists nested in lists under infDoc, and docAnt, which is a
  // collection whose items are read directly.
  Doc d(v200::GetcteProc,
        "<infCTeNorm><infDoc><infNF><nDoc>1</nDoc><infUnidTransp><tpUnidTransp>1</tpUnidTransp><idUnidTransp>ABC1D23"
        "</idUnidTransp><lacUnidTransp><nLacre>L1</nLacre></lacUnidTransp><lacUnidTransp><nLacre>L2</nLacre>"
        "</lacUnidTransp></infUnidTransp><infUnidTransp><idUnidTransp>XYZ9W87</idUnidTransp></infUnidTransp></infNF>"
        "</infDoc><docAnt><emiDocAnt><xNome>A</xNome></emiDocAnt><emiDocAnt><xNome>B</xNome><idDocAnt><idDocAntEle>"
        "<chave>1</chave></idDocAntEle><idDocAntEle><chave>2</chave></idDocAntEle></idDocAnt></emiDocAnt>"
        "<emiDocAnt><xNome>C</xNome></emiDocAnt></docAnt></infCTeNorm>");
  v200::IXMLInfCTeNorm* norm = d.inf()->Get_infCTeNorm();
  v200::IXMLInfNF* nf = norm->Get_infDoc()->Get_infNF()->Get_Item(0);
  ASSERT_EQ(nf->Get_infUnidTransp()->Count(), 2);
  // The note has transport units but no cargo units, and each of the two lists counts only its own
  // element.
  EXPECT_EQ(nf->Get_infUnidCarga()->Count(), 0);
  EXPECT_EQ(nf->Get_infUnidTransp()->Get_Item(0)->Get_lacUnidTransp()->Count(), 2);
  EXPECT_EQ(nf->Get_infUnidTransp()->Get_Item(0)->Get_lacUnidTransp()->Get_Item(1)->Get_nLacre(), "L2");
  EXPECT_EQ(nf->Get_infUnidTransp()->Get_Item(1)->Get_idUnidTransp(), "XYZ9W87");

  v200::IXMLDocAnt* ant = norm->Get_docAnt();
  ASSERT_EQ(ant->Count(), 3);
  EXPECT_EQ(ant->Get_emiDocAnt(1)->Get_xNome(), "B");
  v200::IXMLIdDocAnt* id = ant->Get_emiDocAnt(1)->Get_idDocAnt()->Get_Item(0);
  EXPECT_EQ(id->Get_idDocAntEle()->Count(), 2);
  EXPECT_EQ(id->Get_idDocAntPap()->Count(), 0);
  // In an empty list even index 0 is out of range.
  EXPECT_THROW(id->Get_idDocAntPap()->Get_Item(0), EListError);
  // Add appends after C and Insert(0) shifts the others up by one, so the order becomes Z, A, B,
  // C, D with D at index 4.
  ant->Add()->Set_xNome("D");
  ant->Insert(0)->Set_xNome("Z");
  ASSERT_EQ(ant->Count(), 5);
  EXPECT_EQ(ant->Get_emiDocAnt(0)->Get_xNome() + ant->Get_emiDocAnt(4)->Get_xNome(), "ZD");
  EXPECT_THROW(ant->Get_emiDocAnt(5), EListError);
  // With five items, position 6 lies beyond the end; Insert refuses it and leaves no gap.
  EXPECT_THROW(ant->Insert(6), EListError);
  // Checks the place in the text too: D follows C directly and is the last child of docAnt.
  EXPECT_NE(d.doc.XML().find("<emiDocAnt><xNome>C</xNome></emiDocAnt><emiDocAnt><xNome>D</xNome></emiDocAnt></docAnt>"),
            std::string::npos);
}

// ------------------------------------------------------------- layout 1.04

TEST(Cte104, TheLaterTakerIsWrittenIntoToma03AndReadBackThroughTheSameNode) {
  // toma3 and toma03 are two different elements. The layout has a member for toma03 only, so a
  // document with toma3 is served by copying its value over.
  Doc d(v104::GetcteProc,
        "<ide><nCT>77</nCT><toma3><toma>2</toma></toma3></ide><rem><CNPJ>11222333000181</CNPJ></rem>"
        "<receb><CNPJ>44555666000120</CNPJ></receb>",
        "", "3.00");
  // Kept for the comparison at the end, which shows that writing through the bindings does not
  // alter the received text.
  const std::string received = d.doc.OriginalXML();
  v104::IXMLIde* ide = d.inf()->Get_ide();
  // This read already creates an empty toma03, and the write below fills that same element.
  EXPECT_EQ(ide->Get_toma03()->Get_toma(), "");
  // toma3 has no getter in this layout and must be looked up by name. FindNode returns null when
  // it is absent, hence the check before it is used.
  TXMLNode* toma3 = ide->ChildNodes().FindNode("toma3");
  ASSERT_NE(toma3, nullptr);
  const std::string taker = toma3->ChildNodes().Nodes("toma")->Text();
  ASSERT_EQ(taker, "2");
  v104::IXMLToma03* toma03 = ide->Get_toma03();
  // The value is a copy held in a string, so toma3 and toma03 are independent from here on.
  toma03->Set_toma(taker);
  EXPECT_EQ(toma03->Get_toma(), "2");
  EXPECT_EQ(d.inf()->Get_ide()->Get_toma03(), toma03);  // walked from the root again: the same node
  EXPECT_EQ(d.root->Get_CTe()->Get_infCte()->Get_ide()->Get_toma03()->Get_toma(), "2");
  toma03->Set_toma("0");  // a second write replaces the text
  EXPECT_EQ(toma03->Get_toma(), "0");
  EXPECT_EQ(toma3->ChildNodes().Nodes("toma")->Text(), "2");  // toma3 itself untouched
  EXPECT_EQ(d.inf()->Get_receb()->Get_CNPJ(), "44555666000120");
  EXPECT_EQ(d.doc.OriginalXML(), received);
  // Just one toma with the last value: the second write replaced the text and did not add an
  // element beside it.
  EXPECT_NE(d.doc.XML().find("<toma03><toma>0</toma></toma03>"), std::string::npos);
}

TEST(Cte104, DocumentsOfTheGoodsAreListsOfRemAndAddressesShareTheirClass) {
  Doc d(v104::GetcteProc,
        "<rem><CNPJ>1</CNPJ><enderReme><xMun>TOLEDO</xMun></enderReme><infNF><nDoc>10</nDoc><locRet><xMun>CASCAVEL"
        "</xMun></locRet></infNF><infNF><nDoc>11</nDoc></infNF><infNF><nDoc>12</nDoc></infNF><infNFe><chave>K</chave>"
        "</infNFe></rem><dest><enderDest><xMun>MARINGA</xMun></enderDest><locEnt><xMun>SARANDI</xMun></locEnt></dest>"
        "<infCTeNorm><infNF><nDoc>99</nDoc></infNF></infCTeNorm>",
        "", "1.04");
  v104::IXMLRem* rem = d.inf()->Get_rem();
  v104::IXMLInfNFList* nf = rem->Get_infNF();
  // The document has four infNF elements, but the list counts the three directly under rem and not
  // the one under infCTeNorm.
  ASSERT_EQ(nf->Count(), 3);
  EXPECT_EQ(nf->Get_Item(0)->Get_nDoc() + nf->Get_Item(1)->Get_nDoc() + nf->Get_Item(2)->Get_nDoc(), "101112");
  EXPECT_EQ(nf->Get_Item(0)->Get_locRet()->Get_xMun(), "CASCAVEL");
  EXPECT_EQ(rem->Get_infNFe()->Get_Item(0)->Get_chave(), "K");
  // The generic walk goes on into infNFe, where the list above stops at its own three items.
  EXPECT_EQ(Walk(rem->ChildNodes().FindNode("infNF")), "infNF infNF infNF infNFe");
  // a 1.04 document may carry its notes under infCTeNorm: found only generically
  TXMLNode* underNorm = d.inf()->Get_infCTeNorm()->ChildNodes().FindNode("infNF");
  ASSERT_NE(underNorm, nullptr);
  EXPECT_EQ(underNorm->ChildNodes().Nodes("nDoc")->Text(), "99");

  v104::IXMLTEndereco* a = rem->Get_enderReme();
  v104::IXMLTEndereco* b = d.inf()->Get_dest()->Get_enderDest();
  // Class returns a reference, so comparing addresses shows that both addresses are bound to the
  // very same class and not to two alike.
  EXPECT_EQ(&a->Class(), &b->Class());
  EXPECT_EQ(a->Get_xMun() + "/" + b->Get_xMun(), "TOLEDO/MARINGA");
  EXPECT_EQ(d.inf()->Get_dest()->Get_locEnt()->Get_xMun(), "SARANDI");
  // locEnt is an address as well, but of a different type than enderDest in the same dest, so the
  // two cannot share a pointer.
  EXPECT_EQ(&d.inf()->Get_dest()->Get_locEnt()->Class(), &v104::TXMLTEndReEnt::kClass);
}

// The complement nests its taxes one level deeper than a normal CT-e, under impComp and ICMSComp,
// yet they are read with the getters of the ICMS type.
TEST(Cte104, ComplementCarriesItsValuesAndTaxesThroughTheIcmsType) {
  Doc d(
      v104::GetcteProc,
      "<infCteComp><chave>41241108765432000171570010000045211123456782</chave><vPresComp><vTPrest>50.00</vTPrest>"
      "<compComp><xNome>REENTREGA</xNome><vComp>50.00</vComp></compComp></vPresComp><impComp><ICMSComp><ICMS20>"
      "<CST>20</CST><pRedBC>10.00</pRedBC></ICMS20></ICMSComp><vTotTrib>7.00</vTotTrib></impComp></infCteComp>"
      "<infCTeNorm><contQt><nCont>MSCU1234567</nCont><lacContQt><nLacre>9</nLacre></lacContQt></contQt>"
      "<infCteSub><tomaICMS><refNF><CNPJ>1</CNPJ><CPF>2</CPF><nro>5</nro></refNF></tomaICMS></infCteSub></infCTeNorm>",
      "", "1.04");
  v104::IXMLInfCteComp* comp = d.inf()->Get_infCteComp();
  EXPECT_EQ(comp->Get_vPresComp()->Get_compComp()->Get_Item(0)->Get_xNome(), "REENTREGA");
  v104::IXMLTImp* icms = comp->Get_impComp()->Get_ICMSComp();
  EXPECT_EQ(&icms->Class(), &v104::TXMLTImp::kClass);
  // Only ICMS20 is present. The absent ICMS00 reads "" here just as it does under the normal imp.
  EXPECT_EQ(icms->Get_ICMS00()->Get_CST(), "");
  EXPECT_EQ(icms->Get_ICMS20()->Get_pRedBC(), "10.00");
  EXPECT_EQ(comp->Get_impComp()->Get_vTotTrib(), "7.00");
  // Both levels are lists in 1.04, so the container and its seal are each picked by index.
  v104::IXMLContQt* cont = d.inf()->Get_infCTeNorm()->Get_contQt()->Get_Item(0);
  EXPECT_EQ(cont->Get_nCont() + "/" + cont->Get_lacContQt()->Get_Item(0)->Get_nLacre(), "MSCU1234567/9");
  // refNF of 1.04 has no CPF member: the element is there, reached generically
  v104::IXMLRefNF* ref = d.inf()->Get_infCTeNorm()->Get_infCteSub()->Get_tomaICMS()->Get_refNF();
  EXPECT_EQ(ref->Get_nro(), "5");
  // FindNode may be dereferenced directly because the document above contains the CPF; for an
  // absent element it returns null.
  EXPECT_EQ(ref->ChildNodes().FindNode("CPF")->Text(), "2");
}
