// Nfe400Realistic_test.cpp - an authorised NF-e with four items read through
// the bindings and compared, field by field, with xmllint's XPath answers
// for the same file.
#include "documents/nfe400/procNFe_v400.h"

#include "documents/tests/XmlLint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace documents::nfe400;

namespace {

// A relative path, so the test has to run from the directory that contains tests. The bindings,
// xmllint and the final byte comparison all use this same file.
const char* kFile = "tests/data/nfe400_autorizada.xml";

using documents::testing::Field;

// Needed where a path is embedded in a larger expression such as count(...). Ordinary fields are
// stored as plain paths below nfeProc.
std::string toXPath(const std::string& path) { return documents::testing::ToXPath("nfeProc", path); }

// A getter without arguments that returns the text of one leaf, which lets a table pair element
// names with member functions.
template <class T>
using Leaf = std::string (T::*)();

// Reads a group of leaves from one node. Each name serves as the last step of the path and must
// belong to the getter beside it: base "NFe/infNFe/ide" with "cUF" gives "NFe/infNFe/ide/cUF".
template <class T>
void leaves(std::vector<Field>& out, const std::string& base, T* node,
            std::initializer_list<std::pair<const char*, Leaf<T>>> list) {
  // The getter runs here, so the value is stored as text at once and later reads cannot change it.
  for (const auto& [name, get] : list) out.push_back({base + "/" + name, (node->*get)()});
}

}  // namespace

// Collects pairs of path and value through the bindings, then has xmllint answer the same paths
// from the file. To cover another field, add a pair with its path below nfeProc; an absent field
// is a valid entry and reads as an empty string.
TEST(Nfe400Realistic, EveryFieldMatchesAnIndependentReader) {
  // Without xmllint there is nothing independent to compare with, so the test is skipped rather
  // than passed.
  if (!documents::testing::HaveXmllint()) GTEST_SKIP() << "xmllint not installed";
  platform::xml::TXMLDocument doc;
  doc.LoadFromFile(kFile);
  IXMLTNfeProc* root = GetnfeProc(doc);
  IXMLInfNFe* inf = root->Get_NFe()->Get_infNFe();
  std::vector<Field> f;
  // The paths are relative to nfeProc, which is why the root's own attribute is just "@versao".
  f.push_back({"@versao", root->Get_versao()});
  f.push_back({"NFe/infNFe/@Id", inf->Get_Id()});
  f.push_back({"NFe/infNFe/@versao", inf->Get_versao()});

  using Ide = TXMLIde;
  leaves<Ide>(f, "NFe/infNFe/ide", inf->Get_ide(),
              {{"cUF", &Ide::Get_cUF}, {"cNF", &Ide::Get_cNF}, {"natOp", &Ide::Get_natOp}, {"mod", &Ide::Get_mod},
               {"serie", &Ide::Get_serie}, {"nNF", &Ide::Get_nNF}, {"dhEmi", &Ide::Get_dhEmi},
               {"dhSaiEnt", &Ide::Get_dhSaiEnt}, {"tpNF", &Ide::Get_tpNF}, {"idDest", &Ide::Get_idDest},
               {"cMunFG", &Ide::Get_cMunFG}, {"tpEmis", &Ide::Get_tpEmis}, {"cDV", &Ide::Get_cDV},
               {"tpAmb", &Ide::Get_tpAmb}, {"finNFe", &Ide::Get_finNFe}, {"indFinal", &Ide::Get_indFinal},
               {"indPres", &Ide::Get_indPres}, {"procEmi", &Ide::Get_procEmi}, {"verProc", &Ide::Get_verProc}});
  // XPath positions start at 1 and list indexes at 0, so NFref[1] is Get_Item(0). The same shift
  // applies to every indexed path below.
  f.push_back({"NFe/infNFe/ide/NFref[1]/refNFe", inf->Get_ide()->Get_NFref()->Get_Item(0)->Get_refNFe()});

  using Emit = TXMLEmit;
  // CNPJ and CPF are both listed although they are alternatives, so the one that is absent is
  // compared too.
  leaves<Emit>(f, "NFe/infNFe/emit", inf->Get_emit(),
               {{"CNPJ", &Emit::Get_CNPJ}, {"CPF", &Emit::Get_CPF}, {"xNome", &Emit::Get_xNome},
                {"xFant", &Emit::Get_xFant}, {"IE", &Emit::Get_IE}, {"CRT", &Emit::Get_CRT}});
  using End = TXMLTEnderEmi;
  leaves<End>(f, "NFe/infNFe/emit/enderEmit", inf->Get_emit()->Get_enderEmit(),
              {{"xLgr", &End::Get_xLgr}, {"nro", &End::Get_nro}, {"xCpl", &End::Get_xCpl},
               {"xBairro", &End::Get_xBairro}, {"cMun", &End::Get_cMun}, {"xMun", &End::Get_xMun},
               {"UF", &End::Get_UF}, {"CEP", &End::Get_CEP}, {"fone", &End::Get_fone}});
  using Dest = TXMLDest;
  leaves<Dest>(f, "NFe/infNFe/dest", inf->Get_dest(),
               {{"CNPJ", &Dest::Get_CNPJ}, {"CPF", &Dest::Get_CPF}, {"xNome", &Dest::Get_xNome},
                {"indIEDest", &Dest::Get_indIEDest}, {"IE", &Dest::Get_IE}, {"email", &Dest::Get_email}});
  f.push_back({"NFe/infNFe/dest/enderDest/xMun", inf->Get_dest()->Get_enderDest()->Get_xMun()});
  using Local = TXMLTLocal;
  leaves<Local>(f, "NFe/infNFe/entrega", inf->Get_entrega(),
                {{"CNPJ", &Local::Get_CNPJ}, {"xLgr", &Local::Get_xLgr}, {"nro", &Local::Get_nro},
                 {"xMun", &Local::Get_xMun}, {"UF", &Local::Get_UF}});
  // The single getter yields the first autXML, which the path has to state as position 1.
  f.push_back({"NFe/infNFe/autXML[1]/CNPJ", inf->Get_autXML()->Get_CNPJ()});

  IXMLDetList* dets = inf->Get_det();
  // Here the expression is a count, so the path inside it is converted by hand and the number is
  // turned into text to fit the same comparison.
  f.push_back({"count(" + toXPath("NFe/infNFe/det") + ")", std::to_string(dets->Count())});
  // Reading absent members adds nodes inside an item but no further det, so the count stays valid
  // while the loop runs. For i = 0 the path is det[1].
  for (int i = 0; i < dets->Count(); ++i) {
    const std::string det = "NFe/infNFe/det[" + std::to_string(i + 1) + "]";
    IXMLDet* d = dets->Get_Item(i);
    f.push_back({det + "/@nItem", d->Get_nItem()});
    f.push_back({det + "/infAdProd", d->Get_infAdProd()});
    using P = TXMLProd;
    IXMLProd* prod = d->Get_prod();
    leaves<P>(f, det + "/prod", prod,
              {{"cProd", &P::Get_cProd}, {"cEAN", &P::Get_cEAN}, {"xProd", &P::Get_xProd}, {"NCM", &P::Get_NCM},
               {"CEST", &P::Get_CEST}, {"CFOP", &P::Get_CFOP}, {"uCom", &P::Get_uCom}, {"qCom", &P::Get_qCom},
               {"vUnCom", &P::Get_vUnCom}, {"vProd", &P::Get_vProd}, {"cEANTrib", &P::Get_cEANTrib},
               {"uTrib", &P::Get_uTrib}, {"qTrib", &P::Get_qTrib}, {"vUnTrib", &P::Get_vUnTrib},
               {"vFrete", &P::Get_vFrete}, {"vSeg", &P::Get_vSeg}, {"vDesc", &P::Get_vDesc},
               {"vOutro", &P::Get_vOutro}, {"indTot", &P::Get_indTot}, {"xPed", &P::Get_xPed},
               {"nItemPed", &P::Get_nItemPed}});
    // The count is compared as well as the entries, so an item without NVE still contributes a
    // check, with the value 0.
    f.push_back({"count(" + toXPath(det + "/prod/NVE") + ")", std::to_string(prod->Get_NVE()->Count())});
    for (int k = 0; k < prod->Get_NVE()->Count(); ++k)
      f.push_back({det + "/prod/NVE[" + std::to_string(k + 1) + "]", prod->Get_NVE()->Get_Item(k)});
    // The loop adds nothing for a product without rastro. Four leaves are compared for each batch
    // that exists.
    for (int k = 0; k < prod->Get_rastro()->Count(); ++k) {
      using R = TXMLRastro;
      leaves<R>(f, det + "/prod/rastro[" + std::to_string(k + 1) + "]", prod->Get_rastro()->Get_Item(k),
                {{"nLote", &R::Get_nLote}, {"qLote", &R::Get_qLote}, {"dFab", &R::Get_dFab}, {"dVal", &R::Get_dVal}});
    }

    IXMLImposto* imp = d->Get_imposto();
    f.push_back({det + "/imposto/vTotTrib", imp->Get_vTotTrib()});
    // All these groups are read for every item, not only the one it uses. If an item has ICMS00,
    // the ICMS10 paths must come out empty, which shows that values do not leak from one group
    // into another.
    IXMLICMS* icms = imp->Get_ICMS();
    const std::string g = det + "/imposto/ICMS/";
    using G00 = TXMLICMS00;
    leaves<G00>(f, g + "ICMS00", icms->Get_ICMS00(),
                {{"orig", &G00::Get_orig}, {"CST", &G00::Get_CST}, {"modBC", &G00::Get_modBC},
                 {"vBC", &G00::Get_vBC}, {"pICMS", &G00::Get_pICMS}, {"vICMS", &G00::Get_vICMS}});
    using G10 = TXMLICMS10;
    leaves<G10>(f, g + "ICMS10", icms->Get_ICMS10(),
                {{"CST", &G10::Get_CST}, {"vBC", &G10::Get_vBC}, {"vICMS", &G10::Get_vICMS},
                 {"modBCST", &G10::Get_modBCST}, {"pMVAST", &G10::Get_pMVAST}, {"vBCST", &G10::Get_vBCST},
                 {"pICMSST", &G10::Get_pICMSST}, {"vICMSST", &G10::Get_vICMSST},
                 {"vBCFCPST", &G10::Get_vBCFCPST}, {"pFCPST", &G10::Get_pFCPST}, {"vFCPST", &G10::Get_vFCPST}});
    using G20 = TXMLICMS20;
    leaves<G20>(f, g + "ICMS20", icms->Get_ICMS20(),
                {{"CST", &G20::Get_CST}, {"pRedBC", &G20::Get_pRedBC}, {"vBC", &G20::Get_vBC},
                 {"pICMS", &G20::Get_pICMS}, {"vICMS", &G20::Get_vICMS}});
    using G60 = TXMLICMS60;
    leaves<G60>(f, g + "ICMS60", icms->Get_ICMS60(),
                {{"CST", &G60::Get_CST}, {"vBCSTRet", &G60::Get_vBCSTRet}, {"pST", &G60::Get_pST},
                 {"vICMSSTRet", &G60::Get_vICMSSTRet}});
    f.push_back({g + "ICMS40/CST", icms->Get_ICMS40()->Get_CST()});
    // This group carries CSOSN in place of CST, so its path ends differently from the one above.
    f.push_back({g + "ICMSSN102/CSOSN", icms->Get_ICMSSN102()->Get_CSOSN()});

    // IPITrib and IPINT are alternatives, and both are read for each item, as with the ICMS
    // groups.
    IXMLTIpi* ipi = imp->Get_IPI();
    f.push_back({det + "/imposto/IPI/cEnq", ipi->Get_cEnq()});
    using IT = TXMLIPITrib;
    leaves<IT>(f, det + "/imposto/IPI/IPITrib", ipi->Get_IPITrib(),
               {{"CST", &IT::Get_CST}, {"vBC", &IT::Get_vBC}, {"pIPI", &IT::Get_pIPI}, {"vIPI", &IT::Get_vIPI}});
    f.push_back({det + "/imposto/IPI/IPINT/CST", ipi->Get_IPINT()->Get_CST()});
    // The four PIS groups are sampled by one or two leaves each; COFINS below follows the same
    // pattern.
    IXMLPIS* pis = imp->Get_PIS();
    f.push_back({det + "/imposto/PIS/PISAliq/CST", pis->Get_PISAliq()->Get_CST()});
    f.push_back({det + "/imposto/PIS/PISAliq/vPIS", pis->Get_PISAliq()->Get_vPIS()});
    f.push_back({det + "/imposto/PIS/PISNT/CST", pis->Get_PISNT()->Get_CST()});
    f.push_back({det + "/imposto/PIS/PISOutr/vBC", pis->Get_PISOutr()->Get_vBC()});
    f.push_back({det + "/imposto/PIS/PISQtde/qBCProd", pis->Get_PISQtde()->Get_qBCProd()});
    f.push_back({det + "/imposto/PIS/PISQtde/vPIS", pis->Get_PISQtde()->Get_vPIS()});
    IXMLCOFINS* cof = imp->Get_COFINS();
    f.push_back({det + "/imposto/COFINS/COFINSAliq/vCOFINS", cof->Get_COFINSAliq()->Get_vCOFINS()});
    f.push_back({det + "/imposto/COFINS/COFINSNT/CST", cof->Get_COFINSNT()->Get_CST()});
    f.push_back({det + "/imposto/COFINS/COFINSOutr/pCOFINS", cof->Get_COFINSOutr()->Get_pCOFINS()});
    f.push_back({det + "/imposto/COFINS/COFINSQtde/vAliqProd", cof->Get_COFINSQtde()->Get_vAliqProd()});
    // impostoDevol is a child of det, beside imposto, and its IPI is a different element from the
    // one read above.
    f.push_back({det + "/impostoDevol/pDevol", d->Get_impostoDevol()->Get_pDevol()});
    f.push_back({det + "/impostoDevol/IPI/vIPIDevol", d->Get_impostoDevol()->Get_IPI()->Get_vIPIDevol()});
  }

  using Tot = TXMLICMSTot;
  // These are the document's totals, compared as text like all other fields; nothing is added up
  // from the items.
  leaves<Tot>(f, "NFe/infNFe/total/ICMSTot", inf->Get_total()->Get_ICMSTot(),
              {{"vBC", &Tot::Get_vBC}, {"vICMS", &Tot::Get_vICMS}, {"vICMSDeson", &Tot::Get_vICMSDeson},
               {"vFCPUFDest", &Tot::Get_vFCPUFDest}, {"vICMSUFDest", &Tot::Get_vICMSUFDest},
               {"vICMSUFRemet", &Tot::Get_vICMSUFRemet}, {"vFCP", &Tot::Get_vFCP}, {"vBCST", &Tot::Get_vBCST},
               {"vST", &Tot::Get_vST}, {"vFCPST", &Tot::Get_vFCPST}, {"vFCPSTRet", &Tot::Get_vFCPSTRet},
               {"vProd", &Tot::Get_vProd}, {"vFrete", &Tot::Get_vFrete}, {"vSeg", &Tot::Get_vSeg},
               {"vDesc", &Tot::Get_vDesc}, {"vII", &Tot::Get_vII}, {"vIPI", &Tot::Get_vIPI},
               {"vIPIDevol", &Tot::Get_vIPIDevol}, {"vPIS", &Tot::Get_vPIS}, {"vCOFINS", &Tot::Get_vCOFINS},
               {"vOutro", &Tot::Get_vOutro}, {"vNF", &Tot::Get_vNF}, {"vTotTrib", &Tot::Get_vTotTrib}});

  IXMLTransp* transp = inf->Get_transp();
  f.push_back({"NFe/infNFe/transp/modFrete", transp->Get_modFrete()});
  f.push_back({"NFe/infNFe/transp/transporta/CNPJ", transp->Get_transporta()->Get_CNPJ()});
  f.push_back({"NFe/infNFe/transp/transporta/UF", transp->Get_transporta()->Get_UF()});
  f.push_back({"NFe/infNFe/transp/veicTransp/placa", transp->Get_veicTransp()->Get_placa()});
  f.push_back({"NFe/infNFe/transp/veicTransp/RNTC", transp->Get_veicTransp()->Get_RNTC()});
  // Item 0 is taken without looking at the count, so the file must contain at least one reboque.
  // An empty list would raise an error and end the test here.
  f.push_back({"NFe/infNFe/transp/reboque[1]/placa", transp->Get_reboque()->Get_Item(0)->Get_placa()});
  f.push_back({"count(" + toXPath("NFe/infNFe/transp/vol") + ")", std::to_string(transp->Get_vol()->Count())});
  // As with the items, the index v counts from 0 and the path from 1, so the first volume is
  // vol[1].
  for (int v = 0; v < transp->Get_vol()->Count(); ++v) {
    using V = TXMLVol;
    IXMLVol* vol = transp->Get_vol()->Get_Item(v);
    const std::string base = "NFe/infNFe/transp/vol[" + std::to_string(v + 1) + "]";
    leaves<V>(f, base, vol,
              {{"qVol", &V::Get_qVol}, {"esp", &V::Get_esp}, {"marca", &V::Get_marca}, {"nVol", &V::Get_nVol},
               {"pesoL", &V::Get_pesoL}, {"pesoB", &V::Get_pesoB}});
    // Seals are nested in their volume, so the path needs both positions: the second seal of the
    // first volume is vol[1]/lacres[2].
    for (int l = 0; l < vol->Get_lacres()->Count(); ++l)
      f.push_back({base + "/lacres[" + std::to_string(l + 1) + "]/nLacre", vol->Get_lacres()->Get_Item(l)->Get_nLacre()});
  }

  IXMLCobr* cobr = inf->Get_cobr();
  f.push_back({"NFe/infNFe/cobr/fat/nFat", cobr->Get_fat()->Get_nFat()});
  f.push_back({"NFe/infNFe/cobr/fat/vLiq", cobr->Get_fat()->Get_vLiq()});
  // Counts the dup elements found, which is not the same as the number of nodes visited in the
  // loop.
  int dup = 0;
  // The binding offers only the first dup, so the others are reached by walking the siblings from
  // there.
  for (platform::xml::TXMLNode* n = cobr->ChildNodes().FindNode("dup"); n; n = n->NextSibling()) {
    // Other siblings, such as whitespace between elements, are passed over without advancing the
    // number used in the path.
    if (n->LocalName() != "dup") continue;
    // The counter is raised before use, so the first dup gets position 1 as XPath expects.
    const std::string base = "NFe/infNFe/cobr/dup[" + std::to_string(++dup) + "]";
    for (const char* leaf : {"nDup", "dVenc", "vDup"}) f.push_back({base + "/" + leaf, n->ChildText(leaf)});
  }
  // If the walk stopped early, the missing fields would simply not be compared. The fixed number
  // catches that.
  EXPECT_EQ(dup, 3);
  f.push_back({"NFe/infNFe/pag/detPag/tPag", inf->Get_pag()->Get_detPag()->Get_tPag()});
  f.push_back({"NFe/infNFe/pag/detPag/vPag", inf->Get_pag()->Get_detPag()->Get_vPag()});
  f.push_back({"NFe/infNFe/infAdic/infCpl", inf->Get_infAdic()->Get_infCpl()});
  f.push_back({"NFe/infNFe/infAdic/obsCont[1]/@xCampo", inf->Get_infAdic()->Get_obsCont()->Get_xCampo()});
  f.push_back({"NFe/infNFe/infAdic/obsCont[1]/xTexto", inf->Get_infAdic()->Get_obsCont()->Get_xTexto()});

  IXMLSignatureType* sig = root->Get_NFe()->Get_Signature();
  IXMLReferenceType* ref = sig->Get_SignedInfo()->Get_Reference();
  f.push_back({"NFe/Signature/SignedInfo/Reference/@URI", ref->Get_URI()});
  f.push_back({"NFe/Signature/SignedInfo/Reference/DigestValue", ref->Get_DigestValue()});
  // Transform[2] in the path corresponds to index 1 in the list.
  f.push_back({"NFe/Signature/SignedInfo/Reference/Transforms/Transform[2]/@Algorithm",
               ref->Get_Transforms()->Get_Transform(1)->Get_Algorithm()});
  // The value is the element's own text, so it is read with Text() and not through a named leaf.
  f.push_back({"NFe/Signature/SignatureValue", sig->Get_SignatureValue()->Text()});
  f.push_back({"NFe/Signature/KeyInfo/X509Data/X509Certificate",
               sig->Get_KeyInfo()->Get_X509Data()->Get_X509Certificate()});

  // protNFe stands beside NFe, not inside it, so these paths start at protNFe.
  IXMLInfProt* prot = root->Get_protNFe()->Get_infProt();
  using IP = TXMLInfProt;
  f.push_back({"protNFe/infProt/@Id", prot->Get_Id()});
  leaves<IP>(f, "protNFe/infProt", prot,
             {{"tpAmb", &IP::Get_tpAmb}, {"verAplic", &IP::Get_verAplic}, {"chNFe", &IP::Get_chNFe},
              {"dhRecbto", &IP::Get_dhRecbto}, {"nProt", &IP::Get_nProt}, {"digVal", &IP::Get_digVal},
              {"cStat", &IP::Get_cStat}, {"xMotivo", &IP::Get_xMotivo}});

  // xmllint reads the file on disk, so the elements created by the reads above cannot influence
  // its answers.
  const int nonEmpty = documents::testing::CompareWithXmllint(kFile, "nfeProc", f);
  // Two empty answers agree with each other, so a nearly empty file could pass the comparison. The
  // lower limit on non-empty values prevents that.
  EXPECT_GT(nonEmpty, 200);  // the fixture really holds what is compared

  // what the import stores is the text received, not the tree the reads grew
  std::ifstream in(kFile, std::ios::binary);
  // The bytes are copied through rdbuf() from a stream opened in binary mode, so neither white
  // space nor line ends change before the exact comparison.
  std::stringstream raw;
  raw << in.rdbuf();
  EXPECT_EQ(doc.OriginalXML(), raw.str());
  // No setter was called. The document counts as modified because reading absent members created
  // elements in the tree.
  EXPECT_TRUE(doc.Modified());
}
