// CteRealistic_test.cpp - authorised CT-e documents of layouts 3.00 and 4.00
// read through the 2.00 binding along the importers' paths (version probe,
// parties, header, freight components, the ICMS reader, the billing and
// transported-document walks) and compared, value by value, with xmllint's
// XPath answers for the same file. The walks are compared node by node
// over the start element and every following sibling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/cte/procCTe_v200.h"
#include "documents/tests/Xmllint.h"

using namespace documents::cte200;
using documents::testing::Field;
using documents::testing::FileText;
using documents::testing::Leaves;
using platform::xml::TXMLNode;

namespace {

std::string X(const std::string& path) { return documents::testing::LocalXPath("cteProc", path); }

/// The CT-e ICMS reader: the first group of ICMS00, ICMS20, ICMS45, ICMS60,
/// ICMS90 whose CST has text; every read it makes is recorded.
void ReadIcms(IXMLImp* imp, std::vector<Field>& f) {
  const std::string g = "CTe/infCte/imp/ICMS/";
  IXMLTImp* icms = imp->Get_ICMS();
  auto cst = [&](const char* group, std::string value) {
    f.push_back({g + group + "/CST", value});
    return !value.empty();
  };
  if (cst("ICMS00", icms->Get_ICMS00()->Get_CST())) {
    using G = TXMLICMS00;
    Leaves<G>(f, g + "ICMS00", icms->Get_ICMS00(),
              {{"pICMS", &G::Get_pICMS}, {"vBC", &G::Get_vBC}, {"vICMS", &G::Get_vICMS}});
  } else if (cst("ICMS20", icms->Get_ICMS20()->Get_CST())) {
    using G = TXMLICMS20;
    Leaves<G>(f, g + "ICMS20", icms->Get_ICMS20(),
              {{"pICMS", &G::Get_pICMS}, {"vBC", &G::Get_vBC}, {"vICMS", &G::Get_vICMS}});
  } else if (cst("ICMS45", icms->Get_ICMS45()->Get_CST())) {
  } else if (cst("ICMS60", icms->Get_ICMS60()->Get_CST())) {
  } else if (cst("ICMS90", icms->Get_ICMS90()->Get_CST())) {
    using G = TXMLICMS90;
    Leaves<G>(f, g + "ICMS90", icms->Get_ICMS90(),
              {{"pICMS", &G::Get_pICMS},
               {"pRedBC", &G::Get_pRedBC},
               {"vBC", &G::Get_vBC},
               {"vICMS", &G::Get_vICMS},
               {"vCred", &G::Get_vCred}});
  }
}

/// FindNode(first) on parent, then NextSibling until null; of each visited
/// node the children named in leaves, read by name. Returns the visits.
int Walk(TXMLNode* parent, const std::string& parentPath, const char* first, std::initializer_list<const char*> leaves,
         std::vector<Field>& f) {
  const std::string start = X(parentPath + "/" + first + "[1]");
  const std::string visited = "(" + start + " | " + start + "/following-sibling::node())";
  int k = 0;
  for (TXMLNode* n = parent->ChildNodes().FindNode(first); n; n = n->NextSibling()) {
    const std::string at = visited + "[" + std::to_string(++k) + "]";
    f.push_back({"local-name(" + at + ")", n->LocalName()});
    for (const char* leaf : leaves)
      f.push_back({at + "/*[local-name()=\"" + leaf + "\"]", n->ChildNodes().Nodes(leaf)->Text()});
  }
  f.push_back({"count(" + visited + ")", std::to_string(k)});
  return k;
}

struct Reading {
  std::vector<Field> fields;
  int titles = 0, notes = 0, keys = 0;
};

Reading ReadAsTheImporters(platform::xml::TXMLDocument& doc) {
  Reading r;
  std::vector<Field>& f = r.fields;
  IXMLCteProc* root = GetcteProc(doc);
  f.push_back({"@versao", root->Get_versao()});  // the version probe

  // ExecutaWS: parties (each path walked from the root, as the forms do)
  auto inf = [&] { return root->Get_CTe()->Get_infCte(); };
  f.push_back({"CTe/infCte/dest/CNPJ", inf()->Get_dest()->Get_CNPJ()});
  f.push_back({"CTe/infCte/dest/CPF", inf()->Get_dest()->Get_CPF()});
  f.push_back({"CTe/infCte/emit/CNPJ", inf()->Get_emit()->Get_CNPJ()});

  // the document load: header
  f.push_back({"CTe/infCte/@Id", inf()->Get_Id()});
  using Ide = TXMLIde;
  Leaves<Ide>(f, "CTe/infCte/ide", inf()->Get_ide(),
              {{"dhEmi", &Ide::Get_dhEmi},
               {"nCT", &Ide::Get_nCT},
               {"serie", &Ide::Get_serie},
               {"cMunIni", &Ide::Get_cMunIni},
               {"cMunFim", &Ide::Get_cMunFim},
               {"UFIni", &Ide::Get_UFIni},
               {"UFFim", &Ide::Get_UFFim},
               {"CFOP", &Ide::Get_CFOP}});
  f.push_back({"CTe/infCte/vPrest/vTPrest", inf()->Get_vPrest()->Get_vTPrest()});

  // item mapping: one row per freight component, the ICMS reader per row
  IXMLCompList* comps = inf()->Get_vPrest()->Get_Comp();
  f.push_back({"count(" + X("CTe/infCte/vPrest/Comp") + ")", std::to_string(comps->Count())});
  for (int i = 0; i < comps->Count(); ++i) {
    const std::string base = "CTe/infCte/vPrest/Comp[" + std::to_string(i + 1) + "]";
    f.push_back({base + "/xNome", comps->Get_Item(i)->Get_xNome()});
    f.push_back({base + "/vComp", comps->Get_Item(i)->Get_vComp()});
    ReadIcms(inf()->Get_imp(), f);
  }

  // installments, then related documents
  const std::string norm = "CTe/infCte/infCTeNorm";
  r.titles = Walk(inf()->Get_infCTeNorm()->Get_cobr(), norm + "/cobr", "fat", {"vOrig"}, f);
  r.notes = Walk(inf()->Get_infCTeNorm()->Get_infDoc(), norm + "/infDoc", "infNF",
                 {"dEmi", "serie", "nDoc", "mod", "vNF"}, f);
  r.keys = Walk(inf()->Get_infCTeNorm()->Get_infDoc(), norm + "/infDoc", "infNFe", {"chave"}, f);

  // layouts 3.00 and 4.00 renamed the taker: the 2.00 name reads empty, the
  // new one is found generically
  f.push_back({"CTe/infCte/ide/toma03/toma", inf()->Get_ide()->Get_toma03()->Get_toma()});
  TXMLNode* toma3 = inf()->Get_ide()->ChildNodes().FindNode("toma3");
  f.push_back({"CTe/infCte/ide/toma3/toma", toma3 ? toma3->ChildNodes().Nodes("toma")->Text() : ""});
  f.push_back({"CTe/infCte/ide/toma4/CNPJ", inf()->Get_ide()->Get_toma4()->Get_CNPJ()});
  f.push_back({"CTe/infCte/rem/locColeta/xNome", inf()->Get_rem()->Get_locColeta()->Get_xNome()});
  return r;
}

/// Typed reads nobody in the importers makes, over the rest of the tree.
void ReadTheRest(IXMLCteProc* root, std::vector<Field>& f) {
  IXMLInfCte* inf = root->Get_CTe()->Get_infCte();
  f.push_back({"CTe/infCte/@versao", inf->Get_versao()});
  using Ide = TXMLIde;
  Leaves<Ide>(f, "CTe/infCte/ide", inf->Get_ide(),
              {{"cUF", &Ide::Get_cUF},
               {"cCT", &Ide::Get_cCT},
               {"natOp", &Ide::Get_natOp},
               {"forPag", &Ide::Get_forPag},
               {"mod", &Ide::Get_mod},
               {"tpImp", &Ide::Get_tpImp},
               {"tpEmis", &Ide::Get_tpEmis},
               {"cDV", &Ide::Get_cDV},
               {"tpAmb", &Ide::Get_tpAmb},
               {"tpCTe", &Ide::Get_tpCTe},
               {"verProc", &Ide::Get_verProc},
               {"cMunEnv", &Ide::Get_cMunEnv},
               {"modal", &Ide::Get_modal},
               {"tpServ", &Ide::Get_tpServ},
               {"xMunIni", &Ide::Get_xMunIni},
               {"xMunFim", &Ide::Get_xMunFim},
               {"retira", &Ide::Get_retira}});
  f.push_back({"CTe/infCte/ide/toma4/xNome", inf->Get_ide()->Get_toma4()->Get_xNome()});
  f.push_back({"CTe/infCte/ide/toma4/enderToma/CEP", inf->Get_ide()->Get_toma4()->Get_enderToma()->Get_CEP()});
  IXMLCompl* cpl = inf->Get_compl();
  f.push_back({"CTe/infCte/compl/xCaracAd", cpl->Get_xCaracAd()});
  f.push_back({"CTe/infCte/compl/xObs", cpl->Get_xObs()});
  f.push_back({"CTe/infCte/compl/fluxo/xOrig", cpl->Get_fluxo()->Get_xOrig()});
  f.push_back(
      {"count(" + X("CTe/infCte/compl/fluxo/pass") + ")", std::to_string(cpl->Get_fluxo()->Get_pass()->Count())});
  f.push_back({"CTe/infCte/compl/Entrega/comData/dProg", cpl->Get_Entrega()->Get_comData()->Get_dProg()});
  f.push_back({"CTe/infCte/compl/Entrega/comHora/hProg", cpl->Get_Entrega()->Get_comHora()->Get_hProg()});
  f.push_back({"CTe/infCte/compl/Entrega/semData/tpPer", cpl->Get_Entrega()->Get_semData()->Get_tpPer()});
  f.push_back({"CTe/infCte/compl/ObsCont[1]/@xCampo", cpl->Get_ObsCont()->Get_xCampo()});
  f.push_back({"CTe/infCte/compl/ObsCont[1]/xTexto", cpl->Get_ObsCont()->Get_xTexto()});
  using End = TXMLTEndeEmi;
  Leaves<End>(f, "CTe/infCte/emit/enderEmit", inf->Get_emit()->Get_enderEmit(),
              {{"xLgr", &End::Get_xLgr},
               {"nro", &End::Get_nro},
               {"cMun", &End::Get_cMun},
               {"UF", &End::Get_UF},
               {"fone", &End::Get_fone},
               {"xCpl", &End::Get_xCpl}});
  f.push_back({"CTe/infCte/emit/xNome", inf->Get_emit()->Get_xNome()});
  f.push_back({"CTe/infCte/rem/xNome", inf->Get_rem()->Get_xNome()});
  f.push_back({"CTe/infCte/rem/enderReme/xMun", inf->Get_rem()->Get_enderReme()->Get_xMun()});
  f.push_back({"CTe/infCte/exped/CNPJ", inf->Get_exped()->Get_CNPJ()});
  f.push_back({"CTe/infCte/exped/enderExped/xLgr", inf->Get_exped()->Get_enderExped()->Get_xLgr()});
  f.push_back({"CTe/infCte/receb/CNPJ", inf->Get_receb()->Get_CNPJ()});
  f.push_back({"CTe/infCte/dest/xNome", inf->Get_dest()->Get_xNome()});
  f.push_back({"CTe/infCte/dest/enderDest/CEP", inf->Get_dest()->Get_enderDest()->Get_CEP()});
  f.push_back({"CTe/infCte/vPrest/vRec", inf->Get_vPrest()->Get_vRec()});
  f.push_back({"CTe/infCte/imp/vTotTrib", inf->Get_imp()->Get_vTotTrib()});
  f.push_back({"CTe/infCte/imp/infAdFisco", inf->Get_imp()->Get_infAdFisco()});

  IXMLInfCTeNorm* norm = inf->Get_infCTeNorm();
  const std::string n = "CTe/infCte/infCTeNorm";
  f.push_back({n + "/infCarga/vCarga", norm->Get_infCarga()->Get_vCarga()});
  f.push_back({n + "/infCarga/proPred", norm->Get_infCarga()->Get_proPred()});
  IXMLInfQList* q = norm->Get_infCarga()->Get_infQ();
  for (int i = 0; i < q->Count(); ++i)
    f.push_back({n + "/infCarga/infQ[" + std::to_string(i + 1) + "]/qCarga", q->Get_Item(i)->Get_qCarga()});
  IXMLInfDoc* docs = norm->Get_infDoc();
  f.push_back({"count(" + X(n + "/infDoc/infNF") + ")", std::to_string(docs->Get_infNF()->Count())});
  f.push_back({"count(" + X(n + "/infDoc/infNFe") + ")", std::to_string(docs->Get_infNFe()->Count())});
  for (int i = 0; i < docs->Get_infNFe()->Count(); ++i) {
    const std::string base = n + "/infDoc/infNFe[" + std::to_string(i + 1) + "]";
    f.push_back({base + "/chave", docs->Get_infNFe()->Get_Item(i)->Get_chave()});
    f.push_back({base + "/dPrev", docs->Get_infNFe()->Get_Item(i)->Get_dPrev()});
  }
  for (int i = 0; i < docs->Get_infNF()->Count(); ++i)
    f.push_back(
        {n + "/infDoc/infNF[" + std::to_string(i + 1) + "]/nCFOP", docs->Get_infNF()->Get_Item(i)->Get_nCFOP()});
  f.push_back({n + "/infModal/@versaoModal", norm->Get_infModal()->Get_versaoModal()});
  IXMLCobr* cobr = norm->Get_cobr();
  f.push_back({n + "/cobr/fat/nFat", cobr->Get_fat()->Get_nFat()});
  f.push_back({n + "/cobr/fat/vLiq", cobr->Get_fat()->Get_vLiq()});
  f.push_back({"count(" + X(n + "/cobr/dup") + ")", std::to_string(cobr->Get_dup()->Count())});
  for (int i = 0; i < cobr->Get_dup()->Count(); ++i) {
    using D = TXMLDup;
    Leaves<D>(f, n + "/cobr/dup[" + std::to_string(i + 1) + "]", cobr->Get_dup()->Get_Item(i),
              {{"nDup", &D::Get_nDup}, {"dVenc", &D::Get_dVenc}, {"vDup", &D::Get_vDup}});
  }
  f.push_back({"CTe/infCte/autXML[1]/CNPJ", inf->Get_autXML()->Get_CNPJ()});

  IXMLSignatureType* sig = root->Get_CTe()->Get_Signature();
  IXMLReferenceType* ref = sig->Get_SignedInfo()->Get_Reference();
  f.push_back({"CTe/Signature/SignedInfo/Reference/@URI", ref->Get_URI()});
  f.push_back({"CTe/Signature/SignedInfo/Reference/DigestValue", ref->Get_DigestValue()});
  f.push_back({"CTe/Signature/SignedInfo/Reference/Transforms/Transform[2]/@Algorithm",
               ref->Get_Transforms()->Get_Transform(1)->Get_Algorithm()});
  f.push_back({"CTe/Signature/SignatureValue", sig->Get_SignatureValue()->Text()});
  f.push_back(
      {"CTe/Signature/KeyInfo/X509Data/X509Certificate", sig->Get_KeyInfo()->Get_X509Data()->Get_X509Certificate()});
  f.push_back({"protCTe/@versao", root->Get_protCTe()->Get_versao()});
  IXMLInfProt* prot = root->Get_protCTe()->Get_infProt();
  f.push_back({"protCTe/infProt/@Id", prot->Get_Id()});
  using IP = TXMLInfProt;
  Leaves<IP>(f, "protCTe/infProt", prot,
             {{"tpAmb", &IP::Get_tpAmb},
              {"verAplic", &IP::Get_verAplic},
              {"chCTe", &IP::Get_chCTe},
              {"dhRecbto", &IP::Get_dhRecbto},
              {"nProt", &IP::Get_nProt},
              {"digVal", &IP::Get_digVal},
              {"cStat", &IP::Get_cStat},
              {"xMotivo", &IP::Get_xMotivo}});
}

struct Case {
  const char* file;
  const char* versao;
  int titles, notes, keys;
  int minNonEmpty;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

}  // namespace

class CteRealistic : public ::testing::TestWithParam<Case> {};

TEST_P(CteRealistic, ImporterPathsAndTheRestMatchAnIndependentReader) {
  if (!documents::testing::HaveXmllint()) GTEST_SKIP() << "xmllint not installed";
  const Case& c = GetParam();
  const std::string received = FileText(c.file);

  // the probe binds the text handed to an inactive document
  platform::xml::TXMLDocument doc;
  doc.SetXML(received);
  EXPECT_EQ(GetcteProc(doc)->Get_versao(), c.versao);

  // the importer binds again and walks from the new root for every value
  Reading r = ReadAsTheImporters(doc);
  EXPECT_EQ(r.titles, c.titles);
  EXPECT_EQ(r.notes, c.notes);
  EXPECT_EQ(r.keys, c.keys);
  ReadTheRest(GetcteProc(doc), r.fields);
  const int nonEmpty = documents::testing::ExpectSameAsXmllint(c.file, "cteProc", r.fields);
  EXPECT_GT(nonEmpty, c.minNonEmpty);  // the fixture really holds what is compared

  // the reads grew the tree (toma03, the 2.00 names, the walked children)
  // but what the import stores is the text as received
  EXPECT_TRUE(doc.Modified());
  EXPECT_NE(doc.XML().find("<toma03>"), std::string::npos);
  EXPECT_EQ(doc.OriginalXML(), received);
  EXPECT_EQ(doc.OriginalXML().find("toma03"), std::string::npos);
}

// 3.00: one line as distributed, toma4, ICMS20, two paper notes followed by
// two NF-e in infDoc (the infNF walk visits all four), fat and two dup.
// 4.00: indented between the children of infCte, toma3, ICMS00, three NF-e
// keys and no paper note, fat and three dup.
INSTANTIATE_TEST_SUITE_P(Layouts, CteRealistic,
                         ::testing::Values(Case{"tests/data/cte300_autorizado.xml", "3.00", 3, 4, 2, 110},
                                           Case{"tests/data/cte400_autorizado.xml", "4.00", 4, 0, 3, 120}),
                         [](const auto& info) {
                           return std::string(info.param.versao).substr(0, 1) == "3" ? "V300" : "V400";
                         });
