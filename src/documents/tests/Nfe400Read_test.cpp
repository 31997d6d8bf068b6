// Nfe400Read_test.cpp - reading small NF-e 4.00 documents through the
// bindings: absent members, repeated elements, lists, tax groups, the
// signature namespace and failures.
#include "documents/nfe400/procNFe_v400.h"

#include "documents/tests/IcmsGroups.h"

#include <gtest/gtest.h>

#include <string>

using namespace documents::nfe400;
using platform::xml::EIntfCastError;
using platform::xml::EListError;
using platform::xml::EXMLDocError;
using platform::xml::TXMLDocument;

namespace {

// Opening of a document, left open inside infNFe, so whatever a test appends becomes the content
// of infNFe. The default namespace declared on nfeProc also covers every unprefixed element below
// it. nfeProc and infNFe each carry their own versao, which lets a test tell the two attributes
// apart.
const std::string kOpen = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe35241112345678000195550010000123451876543219\">";
// Closes the three elements that kOpen leaves open, innermost first. Tests that assemble their own
// text use it. Doc spells the tags out, because it may have to put content between the end of NFe
// and the end of nfeProc.
const std::string kClose = "</infNFe></NFe></nfeProc>";

// Keeps a parsed document together with its bound root. The interfaces reached through it are
// plain pointers that no test deletes, so use them only while the Doc is alive.
struct Doc {
  TXMLDocument doc;
  IXMLTNfeProc* root;
  // The first argument lands inside infNFe. The second becomes a sibling of NFe, which is where
  // protNFe belongs. The text has to be loaded before GetnfeProc, which would otherwise bind an
  // empty document and create a root of its own.
  explicit Doc(const std::string& infNFeContent, const std::string& afterNFe = "")
      : root(nullptr) {
    doc.LoadFromXML(kOpen + infNFeContent + "</infNFe></NFe>" + afterNFe + "</nfeProc>");
    root = GetnfeProc(doc);
  }
  IXMLInfNFe* inf() { return root->Get_NFe()->Get_infNFe(); }
  // The index counts from zero, while nItem in the text counts from one, so det(0) is the item
  // with nItem "1".
  IXMLDet* det(int i) { return inf()->Get_det()->Get_Item(i); }
};

// Builds one det. nItem is fixed at "1", so lists with several numbered items are written out by
// hand instead. Empty arguments still produce empty prod and imposto elements. The extra text
// follows imposto as a direct child of det, as impostoDevol needs.
std::string item(const std::string& prod, const std::string& imposto, const std::string& extra = "") {
  return "<det nItem=\"1\"><prod>" + prod + "</prod><imposto>" + imposto + "</imposto>" + extra + "</det>";
}

}  // namespace

// Values come back as the characters in the text: a number conversion would turn "001" into 1 and
// drop the zeros in front of 12345.
TEST(Nfe400Root, IdentificationAndAttributesReadExactly) {
  Doc d("<ide><serie>001</serie><nNF>000012345</nNF><dhEmi>2024-11-18T09:42:17-03:00</dhEmi></ide>");
  EXPECT_EQ(d.root->Get_versao(), "4.00");
  EXPECT_EQ(d.inf()->Get_Id(), "NFe35241112345678000195550010000123451876543219");
  d.inf()->Set_versao("3.10");  // the two versao attributes are apart
  EXPECT_EQ(d.root->Get_versao(), "4.00");
  IXMLIde* ide = d.inf()->Get_ide();
  EXPECT_EQ(ide->Get_serie(), "001");
  EXPECT_EQ(ide->Get_nNF(), "000012345");
  EXPECT_EQ(ide->Get_dhEmi(), "2024-11-18T09:42:17-03:00");
  // Reading the same leaf twice must give the same text, so a read neither consumes nor alters the
  // value.
  EXPECT_EQ(ide->Get_nNF(), ide->Get_nNF());
}

// The three texts are well formed, so loading succeeds and the failure comes from the binding
// step. They cover the right namespace with the wrong name, the right name without a namespace,
// and both wrong.
TEST(Nfe400Root, WrongRootsFailWithInterfaceConversion) {
  const char* docs[] = {
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>",  // bare NFe
      "<nfeProc versao=\"4.00\"/>",                                          // no namespace
      "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"/>",
  };
  for (const char* xml : docs) {
    // Adds the text under test to a failure message, since the three cases share one assertion.
    SCOPED_TRACE(xml);
    TXMLDocument doc;
    doc.LoadFromXML(xml);
    EXPECT_THROW(GetnfeProc(doc), EIntfCastError);
  }
}

// Nothing is loaded here: binding an empty document creates the root element in the NF-e
// namespace.
TEST(Nfe400Root, EmptyDocumentGetsAnNfeProcWhoseLeavesReadEmpty) {
  TXMLDocument doc;
  IXMLTNfeProc* root = GetnfeProc(doc);
  EXPECT_EQ(root->NodeName(), "nfeProc");
  EXPECT_EQ(root->NamespaceURI(), kNFeNamespace);
  EXPECT_EQ(root->Get_versao(), "");
  // Each getter on the way down supplies the element that is missing, so the chain can be followed
  // without null checks and ends in an empty string.
  EXPECT_EQ(root->Get_NFe()->Get_infNFe()->Get_ide()->Get_nNF(), "");
  // A list behaves differently from a single group: asking for it leaves the count at 0 and adds
  // no empty det.
  EXPECT_EQ(root->Get_NFe()->Get_infNFe()->Get_det()->Count(), 0);
}

// The namespace comparison ignores case, unlike a comparison of the plain strings. The second half
// fixes a rule for callers: bind once and keep that root.
TEST(Nfe400Root, NamespaceDifferingInCaseOnlyBindsAndRebindingGivesFreshNodes) {
  TXMLDocument doc;
  doc.LoadFromXML("<nfeProc xmlns=\"HTTP://WWW.PORTALFISCAL.INF.BR/NFE\" versao=\"4.00\"/>");
  IXMLTNfeProc* first = GetnfeProc(doc);
  EXPECT_EQ(first->Get_versao(), "4.00");
  // Binding again replaces the nodes handed out before. The new root reads normally, while the
  // next read through the old pointer raises EXMLDocError.
  IXMLTNfeProc* second = GetnfeProc(doc);
  EXPECT_EQ(second->Get_versao(), "4.00");
  EXPECT_THROW(first->Get_versao(), EXMLDocError);
}

TEST(Nfe400Parties, CpfInsteadOfCnpjAndPlacesOfTheSameType) {
  Doc d("<emit><CPF>12345678909</CPF></emit><dest><CPF>98765432100</CPF><xNome>JOAO</xNome></dest>"
        "<entrega><CNPJ>76543210000198</CNPJ><xMun>MARINGA</xMun></entrega>");
  IXMLDest* dest = d.inf()->Get_dest();
  // CNPJ is absent, so this read returns an empty string and adds an element. CPF on the next line
  // exists already and adds nothing, which is why the XML below gains only one child.
  EXPECT_EQ(dest->Get_CNPJ(), "");
  EXPECT_EQ(dest->Get_CPF(), "98765432100");
  EXPECT_EQ(d.inf()->Get_emit()->Get_CNPJ(), "");
  EXPECT_EQ(d.inf()->Get_emit()->Get_CPF(), "12345678909");
  // the read left an empty CNPJ in memory, after the existing children
  EXPECT_EQ(dest->XML(), "<dest><CPF>98765432100</CPF><xNome>JOAO</xNome><CNPJ/></dest>");
  // retirada and entrega share the type IXMLTLocal, yet the created element must be named after
  // the member that was asked for. It must also not pick up the MARINGA that belongs to entrega.
  IXMLTLocal* retirada = d.inf()->Get_retirada();
  EXPECT_EQ(retirada->NodeName(), "retirada");
  EXPECT_EQ(retirada->Get_xMun(), "");
  EXPECT_EQ(d.inf()->Get_entrega()->Get_xMun(), "MARINGA");
  EXPECT_EQ(d.inf()->Get_avulsa()->Get_xOrgao(), "");
}

// autXML is bound as a single member, not as a list. Code that needs the later entries has to walk
// the child nodes, as the loop here does.
TEST(Nfe400Parties, RepeatedAutXmlYieldsTheFirstAndTheChildListHoldsAll) {
  Doc d("<autXML><CNPJ>1</CNPJ></autXML><autXML><CPF>2</CPF></autXML><autXML><CNPJ>3</CNPJ></autXML>");
  EXPECT_EQ(d.inf()->Get_autXML()->Get_CNPJ(), "1");
  int count = 0;
  // The comparison adds 1 for each child named autXML and 0 for the others.
  for (int i = 0; i < d.inf()->ChildNodes().Count(); ++i)
    count += d.inf()->ChildNodes().Nodes(i)->NodeName() == "autXML";
  EXPECT_EQ(count, 3);
}

TEST(Nfe400Ide, ReferencedDocumentsAndALaterRevisionElement) {
  Doc d("<ide><cUF>35</cUF><indPres>1</indPres><indIntermed>0</indIntermed><procEmi>0</procEmi>"
        "<NFref><refNFe>41241076543210000198550020000007771112233446</refNFe></NFref>"
        "<NFref><refNF><serie>2</serie><nNF>77</nNF></refNF></NFref>"
        "<NFref><refNF><serie>3</serie><nNF>78</nNF></refNF></NFref></ide>");
  IXMLIde* ide = d.inf()->Get_ide();
  EXPECT_EQ(ide->Get_indPres(), "1");
  EXPECT_EQ(ide->Get_procEmi(), "0");
  EXPECT_NE(ide->ChildNodes().FindNode("indIntermed"), nullptr);  // kept, reachable generically
  // The list gathers only the NFref children, although other elements stand before them in ide.
  IXMLNFrefList* refs = ide->Get_NFref();
  // ASSERT stops the test here if the count is wrong, before the indexed reads below run.
  ASSERT_EQ(refs->Count(), 3);
  EXPECT_EQ(refs->Get_Item(0)->Get_refNFe(), "41241076543210000198550020000007771112233446");
  // The first entry holds refNFe and no refNF. Reading the missing alternative gives an empty
  // number and must not reach into the refNF of the next entry, which would give "77".
  EXPECT_EQ(refs->Get_Item(0)->Get_refNF()->Get_nNF(), "");
  EXPECT_EQ(refs->Get_Item(1)->Get_refNF()->Get_nNF(), "77");
  EXPECT_EQ(refs->Get_Item(2)->Get_refNF()->Get_serie(), "3");
}

// The items are separated by XML comments and followed by total, so the list has to count det
// elements and not child nodes. The loop numbers them 1 to 5, which puts P5 at index 4.
TEST(Nfe400Items, ListCountOrderAndIndexError) {
  std::string dets;
  for (int i = 1; i <= 5; ++i)
    dets += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>P" + std::to_string(i) + "</cProd></prod></det><!-- -->";
  Doc d(dets + "<total/>");
  IXMLDetList* list = d.inf()->Get_det();
  // Asking again returns the same list object, so the pointer may be kept and compared.
  EXPECT_EQ(list, d.inf()->Get_det());
  ASSERT_EQ(list->Count(), 5);
  EXPECT_EQ(list->Get_Item(0)->Get_nItem(), "1");
  EXPECT_EQ(list->Get_Item(4)->Get_prod()->Get_cProd(), "P5");
  // The message is checked as well as the type, hence the try block. With five items, 5 is the
  // first invalid index, and it appears in the text of the error.
  try {
    list->Get_Item(5);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (5)");
  }
}

TEST(Nfe400Items, ValuesKeepTheirTextAndLeafRuleErrors) {
  Doc d(item("<qCom>2500.0000</qCom><vUnCom>5.0000000000</vUnCom><vProd>12500.00</vProd><cEAN/>"
             "<xProd><b>x</b></xProd>",
             "<ICMS><ICMS00><pICMS>12.00</pICMS><vBC>0.00</vBC></ICMS00></ICMS>"));
  IXMLProd* prod = d.det(0)->Get_prod();
  // The trailing zeros are part of the value: passing through a floating-point number would lose
  // the four decimals of 2500.0000.
  EXPECT_EQ(prod->Get_qCom(), "2500.0000");
  EXPECT_EQ(prod->Get_vUnCom(), "5.0000000000");
  EXPECT_EQ(prod->Get_vProd(), "12500.00");
  // cEAN is present but empty, yet it reads the same as the absent vICMS further down. The
  // returned string alone cannot tell the two apart.
  EXPECT_EQ(prod->Get_cEAN(), "");
  // xProd contains an element instead of plain text, so it cannot be read as a leaf and raises an
  // error rather than returning part of the content.
  EXPECT_THROW(prod->Get_xProd(), EXMLDocError);
  IXMLICMS00* g = d.det(0)->Get_imposto()->Get_ICMS()->Get_ICMS00();
  EXPECT_EQ(g->Get_pICMS(), "12.00");
  EXPECT_EQ(g->Get_vBC(), "0.00");   // zero with decimals
  EXPECT_EQ(g->Get_vICMS(), "");     // absent
}

TEST(Nfe400Items, RepeatedImportDeclarationsAndSpecificProducts) {
  Doc d(item("<NVE>AA0001</NVE><NVE>AB0102</NVE><NVE>AC0203</NVE>"
             "<DI><nDI>1</nDI><adi><nAdicao>1</nAdicao></adi><adi><nAdicao>2</nAdicao></adi></DI><DI><nDI>2</nDI></DI>"
             "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><CIDE><vCIDE>0.00</vCIDE></CIDE>"
             "<encerrante><nBico>1</nBico><vEncFin>1500.250</vEncFin></encerrante></comb>",
             ""));
  IXMLProd* prod = d.det(0)->Get_prod();
  // The items of this list are the strings themselves, not nodes with getters.
  IXMLNVEList* nve = prod->Get_NVE();
  ASSERT_EQ(nve->Count(), 3);
  EXPECT_EQ(nve->Get_Item(0), "AA0001");
  EXPECT_EQ(nve->Get_Item(2), "AC0203");
  // DI and adi are single members here, so each yields its first occurrence: nDI "1" and nAdicao
  // "1", not the second ones.
  EXPECT_EQ(prod->Get_DI()->Get_nDI(), "1");
  EXPECT_EQ(prod->Get_DI()->Get_adi()->Get_nAdicao(), "1");
  EXPECT_EQ(prod->Get_comb()->Get_descANP(), "GLP");
  EXPECT_EQ(prod->Get_comb()->Get_CIDE()->Get_vCIDE(), "0.00");
  EXPECT_EQ(prod->Get_comb()->Get_encerrante()->Get_vEncFin(), "1500.250");
  EXPECT_EQ(prod->Get_veicProd()->Get_chassi(), "");
  EXPECT_EQ(prod->Get_med()->Get_vPMC(), "");
  // arma is a list and reports zero entries, whereas veicProd and med above are single groups
  // whose leaves read empty.
  EXPECT_EQ(prod->Get_arma()->Count(), 0);
  EXPECT_EQ(d.det(0)->Get_impostoDevol()->Get_pDevol(), "");
  // Add appends at the end, and the list already held sees the new entry at once: three entries
  // before, so the new one is at index 3.
  nve->Add("AD0304");
  EXPECT_EQ(nve->Get_Item(3), "AD0304");
}

// Getters can create a missing group, so the existence of an element says nothing about which
// group the sender used. A non-empty situation code does, and that is what each case checks.
TEST(Nfe400Taxes, TheGroupPresentIsTheOneWithASituationCode) {
  struct Case {
    const char* name;
    const char* imposto;
    const char* present;  // group whose situation reads non-empty, "" for none
  };
  // Simples Nacional carries CSOSN where the other groups carry CST. The services branch has no
  // ICMS at all and expects an empty result. The last case puts an unknown leaf between known
  // ones.
  const Case cases[] = {
      {"ICMS40", "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>", "ICMS40"},
      {"Simples Nacional", "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>", "ICMSSN102"},
      {"ICMS90 sparse", "<ICMS><ICMS90><orig>1</orig><CST>90</CST></ICMS90></ICMS>", "ICMS90"},
      {"services branch", "<ISSQN><vBC>100.00</vBC></ISSQN>", ""},
      {"later leaf", "<ICMS><ICMS00><orig>0</orig><CST>00</CST><vNovo>1</vNovo><vBC>10.00</vBC></ICMS00></ICMS>", "ICMS00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc d(item("", c.imposto));
    EXPECT_EQ(documents::testing::GroupsWithACode(d.det(0)->Get_imposto()->Get_ICMS()), c.present);
  }
  Doc sparse(item("", "<ICMS><ICMS90><orig>1</orig><CST>90</CST></ICMS90></ICMS>"));
  EXPECT_EQ(sparse.det(0)->Get_imposto()->Get_ICMS()->Get_ICMS90()->Get_pRedBC(), "");
  // vNovo stands between CST and vBC, so this shows that the leaves after an unknown element are
  // still found.
  Doc later(item("", "<ICMS><ICMS00><orig>0</orig><CST>00</CST><vNovo>1</vNovo><vBC>10.00</vBC></ICMS00></ICMS>"));
  EXPECT_EQ(later.det(0)->Get_imposto()->Get_ICMS()->Get_ICMS00()->Get_vBC(), "10.00");
}

// PIS, COFINS and IPI hold one of several alternative groups. The one in the text gives its
// values, and the others read as empty codes.
TEST(Nfe400Taxes, IpiPisCofinsAlternativesAndTheTwoIpiElements) {
  Doc d(item("",
             "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"
             "<PIS><PISNT><CST>06</CST></PISNT></PIS><COFINS><COFINSAliq><CST>01</CST><vCOFINS>7.60</vCOFINS></COFINSAliq></COFINS>",
             "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>3.10</vIPIDevol></IPI></impostoDevol>"));
  IXMLImposto* imp = d.det(0)->Get_imposto();
  IXMLTIpi* ipi = imp->Get_IPI();
  EXPECT_EQ(ipi->Get_cEnq(), "999");
  EXPECT_EQ(ipi->Get_IPINT()->Get_CST(), "53");
  EXPECT_EQ(ipi->Get_IPITrib()->Get_CST(), "");
  EXPECT_EQ(imp->Get_PIS()->Get_PISNT()->Get_CST(), "06");
  EXPECT_EQ(imp->Get_PIS()->Get_PISAliq()->Get_CST(), "");
  EXPECT_EQ(imp->Get_COFINS()->Get_COFINSAliq()->Get_vCOFINS(), "7.60");
  EXPECT_EQ(imp->Get_COFINS()->Get_COFINSOutr()->Get_CST(), "");
  // This IPI sits below impostoDevol and has a different type from the one below imposto, although
  // both have the same tag. The parent decides which type is bound.
  IXMLIPI* devol = d.det(0)->Get_impostoDevol()->Get_IPI();
  EXPECT_EQ(devol->Get_vIPIDevol(), "3.10");
  // Comparing the addresses of the class objects shows that the two elements really have different
  // types, beyond what their values could show.
  EXPECT_EQ(&ipi->Class(), &TXMLTIpi::kClass);
  EXPECT_EQ(&devol->Class(), &TXMLIPI::kClass);
}

TEST(Nfe400Totals, AbsentGroupsAndSameNamedLeavesApart) {
  // vICMSUFDest occurs twice with different values, 4.00 in the item and 9.00 in the totals, so a
  // lookup that strayed out of its own group would show up as the wrong number.
  Doc d(item("", "<ICMSUFDest><vICMSUFDest>4.00</vICMSUFDest></ICMSUFDest>") +
        "<total><ICMSTot><vProd>100.00</vProd><vICMSUFDest>9.00</vICMSUFDest><vNF>100.00</vNF></ICMSTot></total>");
  IXMLTotal* total = d.inf()->Get_total();
  EXPECT_EQ(total->Get_ICMSTot()->Get_vNF(), "100.00");
  EXPECT_EQ(total->Get_ICMSTot()->Get_vFCPSTRet(), "");
  EXPECT_EQ(total->Get_ICMSTot()->Get_vICMSUFDest(), "9.00");
  EXPECT_EQ(d.det(0)->Get_imposto()->Get_ICMSUFDest()->Get_vICMSUFDest(), "4.00");
  EXPECT_EQ(total->Get_ISSQNtot()->Get_vServ(), "");
  EXPECT_EQ(total->Get_retTrib()->Get_vIRRF(), "");
}

TEST(Nfe400Transport, VolumesTrailersBillingAndPayment) {
  Doc d("<transp><modFrete>1</modFrete><transporta><CPF>12345678909</CPF></transporta>"
        "<veicTransp><placa>ABC1D23</placa><UF>SP</UF></veicTransp><reboque><placa>XYZ9K87</placa></reboque>"
        "<vol><esp>CAIXA</esp><lacres><nLacre>1</nLacre></lacres></vol><vol><esp>SACO</esp></vol></transp>"
        "<cobr><fat><nFat>1</nFat></fat><dup><nDup>001</nDup></dup><dup><nDup>002</nDup></dup><dup><nDup>003</nDup></dup></cobr>"
        "<pag><detPag><tPag>01</tPag></detPag><detPag><tPag>15</tPag></detPag></pag>");
  IXMLTransp* t = d.inf()->Get_transp();
  EXPECT_EQ(t->Get_transporta()->Get_CNPJ(), "");
  EXPECT_EQ(t->Get_transporta()->Get_CPF(), "12345678909");
  EXPECT_EQ(t->Get_veicTransp()->Get_placa(), "ABC1D23");
  ASSERT_EQ(t->Get_reboque()->Count(), 1);
  EXPECT_EQ(t->Get_reboque()->Get_Item(0)->Get_placa(), "XYZ9K87");
  IXMLVolList* vols = t->Get_vol();
  ASSERT_EQ(vols->Count(), 2);
  EXPECT_EQ(vols->Get_Item(1)->Get_esp(), "SACO");
  // Each vol has its own lacres list: the first volume has one seal, and the second must report
  // none instead of sharing it.
  EXPECT_EQ(vols->Get_Item(0)->Get_lacres()->Get_Item(0)->Get_nLacre(), "1");
  EXPECT_EQ(vols->Get_Item(1)->Get_lacres()->Count(), 0);
  EXPECT_THROW(vols->Get_Item(2), EListError);
  IXMLCobr* cobr = d.inf()->Get_cobr();
  EXPECT_EQ(cobr->Get_dup()->Get_nDup(), "001");
  std::string dups;
  // Get_dup gives only the first entry, so the rest are reached through the siblings. There is no
  // name check in the loop; it relies on the dup elements being the last children of cobr in this
  // text.
  for (platform::xml::TXMLNode* n = cobr->ChildNodes().FindNode("dup"); n; n = n->NextSibling())
    dups += n->ChildText("nDup") + ";";
  EXPECT_EQ(dups, "001;002;003;");
  EXPECT_EQ(d.inf()->Get_pag()->Get_detPag()->Get_tPag(), "01");
  // A transp without any vol gives an empty list, not a list holding one created volume.
  Doc none("<transp><modFrete>9</modFrete></transp>");
  EXPECT_EQ(none.inf()->Get_transp()->Get_vol()->Count(), 0);
}

TEST(Nfe400Additional, ObservationsCaneAndProtocol) {
  // The last argument goes in after NFe, which makes protNFe a child of nfeProc, where the root
  // looks for it.
  Doc d("<infAdic><obsCont xCampo=\"A\"><xTexto>1</xTexto></obsCont><obsCont xCampo=\"B\"><xTexto>2</xTexto></obsCont></infAdic>"
        "<cana><safra>2024/2025</safra><forDia dia=\"1\"><qtde>10.5</qtde></forDia><forDia dia=\"2\"><qtde>11</qtde></forDia>"
        "<forDia dia=\"3\"><qtde>12</qtde></forDia><deduc><xDed>FRETE</xDed></deduc><deduc><xDed>X</xDed></deduc></cana>",
        "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><tpAmb>1</tpAmb><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>");
  IXMLObsCont* obs = d.inf()->Get_infAdic()->Get_obsCont();
  EXPECT_EQ(obs->Get_xCampo(), "A");
  EXPECT_EQ(obs->Get_xTexto(), "1");
  IXMLForDiaList* dias = d.inf()->Get_cana()->Get_forDia();
  ASSERT_EQ(dias->Count(), 3);
  EXPECT_EQ(dias->Get_Item(2)->Get_dia(), "3");
  EXPECT_EQ(dias->Get_Item(0)->Get_qtde(), "10.5");
  EXPECT_EQ(d.inf()->Get_cana()->Get_deduc()->Get_xDed(), "FRETE");
  IXMLTProtNFe* prot = d.root->Get_protNFe();
  EXPECT_EQ(prot->Get_versao(), "4.00");
  EXPECT_EQ(prot->Get_infProt()->Get_Id(), "ID1");
  EXPECT_EQ(prot->Get_infProt()->Get_cStat(), "100");
  EXPECT_EQ(prot->Get_infProt()->Get_xMotivo(), "Autorizado o uso da NF-e");
  EXPECT_EQ(d.inf()->Get_compra()->Get_xPed(), "");
  EXPECT_EQ(d.inf()->Get_exporta()->Get_UFSaidaPais(), "");
}

TEST(Nfe400Signature, IsFoundInItsOwnNamespace) {
  TXMLDocument doc;
  // The signature belongs beside infNFe inside NFe, a place Doc cannot fill, so the text is
  // assembled here. Its xmlns replaces the default namespace for everything below Signature.
  doc.LoadFromXML(kOpen + "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                  "<Reference URI=\"#NFe1\" Id=\"r1\" Type=\"t\"><Transforms><Transform Algorithm=\"a1\"/>"
                  "<Transform Algorithm=\"a2\"><XPath>//x</XPath><XPath/></Transform></Transforms>"
                  "<DigestValue>DV==</DigestValue></Reference></SignedInfo><SignatureValue Id=\"s\">SV==</SignatureValue>"
                  "</Signature></NFe></nfeProc>");
  IXMLTNfeProc* root = GetnfeProc(doc);
  IXMLSignatureType* sig = root->Get_NFe()->Get_Signature();
  IXMLReferenceType* ref = sig->Get_SignedInfo()->Get_Reference();
  EXPECT_EQ(ref->Get_URI(), "#NFe1");
  EXPECT_EQ(ref->Get_Id(), "r1");
  EXPECT_EQ(ref->Get_Type(), "t");
  EXPECT_EQ(ref->Get_DigestValue(), "DV==");
  // SignatureValue has both text and an Id attribute. It is therefore bound as a node, and its
  // value is read with Text().
  EXPECT_EQ(sig->Get_SignatureValue()->Text(), "SV==");
  EXPECT_EQ(sig->Get_SignatureValue()->Get_Id(), "s");
  // Transforms is itself the list of Transform nodes, and each Transform is in turn a list of
  // XPath strings.
  IXMLTransformsType* transforms = ref->Get_Transforms();
  ASSERT_EQ(transforms->Count(), 2);
  EXPECT_EQ(transforms->Get_Transform(0)->Get_Algorithm(), "a1");
  EXPECT_EQ(transforms->Get_Transform(0)->Count(), 0);
  ASSERT_EQ(transforms->Get_Transform(1)->Count(), 2);
  EXPECT_EQ(transforms->Get_Transform(1)->Get_XPath(0), "//x");
  // The empty XPath element still counts as an entry, so the count is 2 and index 1 reads as an
  // empty string.
  EXPECT_EQ(transforms->Get_Transform(1)->Get_XPath(1), "");
  // LocalName leaves the namespace out of the comparison, so a second Signature in either
  // namespace would be counted.
  int signatures = 0;
  for (int i = 0; i < root->Get_NFe()->ChildNodes().Count(); ++i)
    signatures += root->Get_NFe()->ChildNodes().Nodes(i)->LocalName() == "Signature";
  EXPECT_EQ(signatures, 1);  // no empty NF-e-namespace Signature was made beside it
  // absent from protNFe: created in the signature namespace
  IXMLSignatureType* made = root->Get_protNFe()->Get_Signature();
  EXPECT_EQ(made->NamespaceURI(), kDSigNamespace);
  EXPECT_EQ(made->Get_SignedInfo()->NamespaceURI(), kDSigNamespace);
}

TEST(Nfe400Document, ReadsAddToTheTreeButNotToTheReceivedText) {
  // The exact text is kept so that it can be compared with what the document returns after the
  // reads.
  const std::string text = kOpen + "<ide><nNF>1</nNF></ide>" + kClose;
  TXMLDocument doc;
  doc.LoadFromXML(text);
  IXMLInfNFe* inf = GetnfeProc(doc)->Get_NFe()->Get_infNFe();
  // The result is dropped; the call matters because it creates dest and, inside it, CNPJ.
  inf->Get_dest()->Get_CNPJ();
  EXPECT_NE(doc.XML(), text);
  EXPECT_EQ(doc.OriginalXML(), text);
  // existing elements keep their order; created ones follow them
  EXPECT_EQ(inf->ChildNodes().Nodes(0)->NodeName(), "ide");
  EXPECT_EQ(inf->ChildNodes().Nodes(1)->NodeName(), "dest");
}

TEST(Nfe400Document, WithoutAutoCreateAbsentMembersRaiseNotFound) {
  TXMLDocument doc;
  // Switched off before loading and binding, so no getter below may fill in what the text lacks.
  doc.SetNodeAutoCreate(false);
  doc.LoadFromXML(kOpen + "<ide/>" + kClose);
  IXMLInfNFe* inf = GetnfeProc(doc)->Get_NFe()->Get_infNFe();
  // ide is present and empty, and binding it adds no children.
  EXPECT_EQ(inf->Get_ide()->ChildNodes().Count(), 0);
  try {
    inf->Get_dest();
    FAIL() << "no error";
  } catch (const EXMLDocError& e) {
    EXPECT_STREQ(e.what(), "Node \"dest\" not found");
  }
  // The rule holds for a leaf as for a group: an absent nNF raises an error instead of reading as
  // an empty string.
  EXPECT_THROW(inf->Get_ide()->Get_nNF(), EXMLDocError);
}

TEST(Nfe400Document, MalformedAndTruncatedTextFailsCleanly) {
  const std::string full = kOpen + "<ide><nNF>1</nNF></ide>" + kClose;
  // The cuts fall inside the root's start tag, in the middle, and inside the last end tag. Ten
  // characters leave "<nfeProc x"; dropping the final three leaves "</nfePr".
  for (std::size_t cut : {std::size_t(10), full.size() / 2, full.size() - 3}) {
    SCOPED_TRACE(cut);
    TXMLDocument doc;
    // SetXML takes the broken text without raising an error. The parse error appears when
    // GetnfeProc needs the tree.
    doc.SetXML(full.substr(0, cut));
    EXPECT_THROW(GetnfeProc(doc), platform::xml::EDOMParseError);
  }
  TXMLDocument doc;
  try {
    doc.LoadFromXML(kOpen + "<ide><nNF>1</nNF>\n</ide></infNFe></NFe>\n</nfeProcX>");
    FAIL() << "no error";
  } catch (const platform::xml::EDOMParseError& e) {
    EXPECT_EQ(e.Result().line, 3);
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos);
  }
}
