// NfeLegacyRealistic_test.cpp - an authorised NF-e of layout 3.10 and one of
// layout 2.00 (ISO-8859-1) read exactly as the supplier import reads them,
// field by field compared with xmllint's XPath answers for the same files.
//
// The walk takes only what the import takes: the key, the identification,
// the parties' numbers, the totals, the transport, every item with its
// product data and the first ICMS, IPI, PIS and COFINS group that reads a
// situation code, and the instalments through the generic sibling walk.
#include "documents/tests/NfeLayouts.h"
#include "documents/tests/Xmllint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using documents::testing::Field;

namespace {

std::string xp(const std::string& path) { return documents::testing::LocalXPath("nfeProc", path); }

/// The values the import takes of an ICMS group: the situation code and
/// whichever of the base, rate and amount leaves the group has.
template <class G>
void icmsGroup(std::vector<Field>& f, const std::string& base, G* g) {
  f.push_back({base + "/orig", g->Get_orig()});
  if constexpr (requires { g->Get_CST(); }) f.push_back({base + "/CST", g->Get_CST()});
  if constexpr (requires { g->Get_CSOSN(); }) f.push_back({base + "/CSOSN", g->Get_CSOSN()});
  if constexpr (requires { g->Get_vBC(); }) f.push_back({base + "/vBC", g->Get_vBC()});
  if constexpr (requires { g->Get_pICMS(); }) f.push_back({base + "/pICMS", g->Get_pICMS()});
  if constexpr (requires { g->Get_vICMS(); }) f.push_back({base + "/vICMS", g->Get_vICMS()});
  if constexpr (requires { g->Get_vBCST(); }) f.push_back({base + "/vBCST", g->Get_vBCST()});
  if constexpr (requires { g->Get_pICMSST(); }) f.push_back({base + "/pICMSST", g->Get_pICMSST()});
  if constexpr (requires { g->Get_vICMSST(); }) f.push_back({base + "/vICMSST", g->Get_vICMSST()});
  if constexpr (requires { g->Get_pCredSN(); }) {
    f.push_back({base + "/pCredSN", g->Get_pCredSN()});
    f.push_back({base + "/vCredICMSSN", g->Get_vCredICMSSN()});
  }
}

/// The first group, in member order without ICMSPart and ICMSST, whose
/// situation code reads non-empty; ICMSSN900 when none does.
template <class V, class Icms>
void icms(std::vector<Field>& f, const std::string& det, Icms* icms) {
  const std::string base = det + "/imposto/ICMS/";
  bool found = false;
  auto next = [&](const char* name, auto get) {
    if (found) return;
    auto* g = get();
    std::string code;
    if constexpr (requires { g->Get_CST(); }) code = g->Get_CST();
    else code = g->Get_CSOSN();
    if (code.empty()) return;
    found = true;
    f.push_back({"local-name(" + xp(det + "/imposto/ICMS") + "/*)", name});
    icmsGroup(f, base + name, g);
    if constexpr (V::k310 && requires { g->Get_vICMSDeson(); })
      if (std::string(name) == "ICMS40") f.push_back({base + name + "/vICMSDeson", g->Get_vICMSDeson()});
    if constexpr (requires { g->Get_vICMSSTRet(); })
      if (std::string(name) == "ICMSSN500") {
        f.push_back({base + name + "/vBCSTRet", g->Get_vBCSTRet()});
        f.push_back({base + name + "/vICMSSTRet", g->Get_vICMSSTRet()});
      }
  };
  next("ICMS00", [&] { return icms->Get_ICMS00(); });
  next("ICMS10", [&] { return icms->Get_ICMS10(); });
  next("ICMS20", [&] { return icms->Get_ICMS20(); });
  next("ICMS30", [&] { return icms->Get_ICMS30(); });
  next("ICMS40", [&] { return icms->Get_ICMS40(); });
  next("ICMS51", [&] { return icms->Get_ICMS51(); });
  next("ICMS60", [&] { return icms->Get_ICMS60(); });
  next("ICMS70", [&] { return icms->Get_ICMS70(); });
  next("ICMS90", [&] { return icms->Get_ICMS90(); });
  next("ICMSSN101", [&] { return icms->Get_ICMSSN101(); });
  next("ICMSSN102", [&] { return icms->Get_ICMSSN102(); });
  next("ICMSSN201", [&] { return icms->Get_ICMSSN201(); });
  next("ICMSSN202", [&] { return icms->Get_ICMSSN202(); });
  next("ICMSSN500", [&] { return icms->Get_ICMSSN500(); });
  if (!found) icmsGroup(f, base + "ICMSSN900", icms->Get_ICMSSN900());
}

/// What the import takes of PIS or COFINS: situation, base, rate and amount
/// of the rate and other groups, situation and amount by quantity, and the
/// situation of the untaxed group.
template <class Group>
void contribution(std::vector<Field>& f, const std::string& base, Group* g) {
  auto leaves = [&](const std::string& group, auto* alt) {
    f.push_back({base + group + "/CST", alt->Get_CST()});
    if constexpr (requires { alt->Get_vBC(); }) f.push_back({base + group + "/vBC", alt->Get_vBC()});
    if constexpr (requires { alt->Get_pPIS(); }) f.push_back({base + group + "/pPIS", alt->Get_pPIS()});
    if constexpr (requires { alt->Get_pCOFINS(); }) f.push_back({base + group + "/pCOFINS", alt->Get_pCOFINS()});
    if constexpr (requires { alt->Get_vPIS(); }) f.push_back({base + group + "/vPIS", alt->Get_vPIS()});
    if constexpr (requires { alt->Get_vCOFINS(); }) f.push_back({base + group + "/vCOFINS", alt->Get_vCOFINS()});
  };
  if constexpr (requires { g->Get_PISAliq(); }) {
    leaves("PISAliq", g->Get_PISAliq());
    leaves("PISOutr", g->Get_PISOutr());
    leaves("PISQtde", g->Get_PISQtde());
    leaves("PISNT", g->Get_PISNT());
  } else {
    leaves("COFINSAliq", g->Get_COFINSAliq());
    leaves("COFINSOutr", g->Get_COFINSOutr());
    leaves("COFINSQtde", g->Get_COFINSQtde());
    leaves("COFINSNT", g->Get_COFINSNT());
  }
}

template <class Imposto>
void otherTaxes(std::vector<Field>& f, const std::string& det, Imposto* imp) {
  const std::string base = det + "/imposto/";
  auto* ipi = imp->Get_IPI();
  const std::string nt = ipi->Get_IPINT()->Get_CST();
  f.push_back({base + "IPI/IPINT/CST", nt});
  if (nt.empty()) {
    auto* trib = ipi->Get_IPITrib();
    f.push_back({base + "IPI/IPITrib/CST", trib->Get_CST()});
    if (!trib->Get_CST().empty()) {
      f.push_back({base + "IPI/IPITrib/vBC", trib->Get_vBC()});
      f.push_back({base + "IPI/IPITrib/pIPI", trib->Get_pIPI()});
      f.push_back({base + "IPI/IPITrib/vIPI", trib->Get_vIPI()});
    }
  }
  contribution(f, base + "PIS/", imp->Get_PIS());
  contribution(f, base + "COFINS/", imp->Get_COFINS());
}

/// Everything the supplier import reads, in the order it reads it.
template <class V>
std::vector<Field> readLikeTheImport(platform::xml::TXMLDocument& doc) {
  std::vector<Field> f;
  auto* inf = V::Root(doc)->Get_NFe()->Get_infNFe();
  f.push_back({"NFe/infNFe/@Id", inf->Get_Id()});
  auto* ide = inf->Get_ide();
  f.push_back({"NFe/infNFe/ide/nNF", ide->Get_nNF()});
  f.push_back({"NFe/infNFe/ide/serie", ide->Get_serie()});
  f.push_back({"NFe/infNFe/ide/mod", ide->Get_mod()});
  if constexpr (V::k310) f.push_back({"NFe/infNFe/ide/dhEmi", ide->Get_dhEmi()});
  else f.push_back({"NFe/infNFe/ide/dEmi", ide->Get_dEmi()});  // the layout has no dhEmi

  auto* emit = inf->Get_emit();
  f.push_back({"NFe/infNFe/emit/CNPJ", emit->Get_CNPJ()});
  if (V::k310 && emit->Get_CNPJ().empty()) f.push_back({"NFe/infNFe/emit/CPF", emit->Get_CPF()});
  auto* dest = inf->Get_dest();
  f.push_back({"NFe/infNFe/dest/CNPJ", dest->Get_CNPJ()});
  if (dest->Get_CNPJ().empty()) f.push_back({"NFe/infNFe/dest/CPF", dest->Get_CPF()});

  auto* tot = inf->Get_total()->Get_ICMSTot();
  const std::string t = "NFe/infNFe/total/ICMSTot/";
  f.push_back({t + "vProd", tot->Get_vProd()});
  f.push_back({t + "vDesc", tot->Get_vDesc()});
  f.push_back({t + "vFrete", tot->Get_vFrete()});
  f.push_back({t + "vOutro", tot->Get_vOutro()});
  f.push_back({t + "vIPI", tot->Get_vIPI()});
  f.push_back({t + "vST", tot->Get_vST()});
  f.push_back({t + "vNF", tot->Get_vNF()});

  auto* transp = inf->Get_transp();
  f.push_back({"NFe/infNFe/transp/modFrete", transp->Get_modFrete()});
  f.push_back({"NFe/infNFe/transp/transporta/UF", transp->Get_transporta()->Get_UF()});
  f.push_back({"NFe/infNFe/transp/veicTransp/placa", transp->Get_veicTransp()->Get_placa()});
  auto* vols = transp->Get_vol();
  f.push_back({"count(" + xp("NFe/infNFe/transp/vol") + ")", std::to_string(vols->Count())});
  for (int v = 0; v < vols->Count(); ++v) {
    const std::string base = "NFe/infNFe/transp/vol[" + std::to_string(v + 1) + "]/";
    f.push_back({base + "esp", vols->Get_Item(v)->Get_esp()});
    f.push_back({base + "pesoL", vols->Get_Item(v)->Get_pesoL()});
    f.push_back({base + "pesoB", vols->Get_Item(v)->Get_pesoB()});
  }

  auto* dets = inf->Get_det();
  f.push_back({"count(" + xp("NFe/infNFe/det") + ")", std::to_string(dets->Count())});
  for (int i = 0; i < dets->Count(); ++i) {
    const std::string det = "NFe/infNFe/det[" + std::to_string(i + 1) + "]";
    auto* d = dets->Get_Item(i);
    if constexpr (V::k310) f.push_back({det + "/@nItem", d->Get_nItem()});
    auto* p = d->Get_prod();
    const std::string pb = det + "/prod/";
    f.push_back({pb + "cProd", p->Get_cProd()});
    f.push_back({pb + "xProd", p->Get_xProd()});
    f.push_back({pb + "CFOP", p->Get_CFOP()});
    f.push_back({pb + "uCom", p->Get_uCom()});
    f.push_back({pb + "qCom", p->Get_qCom()});
    f.push_back({pb + "vUnCom", p->Get_vUnCom()});
    f.push_back({pb + "vProd", p->Get_vProd()});
    f.push_back({pb + "vFrete", p->Get_vFrete()});
    f.push_back({pb + "vDesc", p->Get_vDesc()});
    f.push_back({pb + "vOutro", p->Get_vOutro()});
    if constexpr (V::k310) f.push_back({pb + "xPed", p->Get_xPed()});
    auto* imp = d->Get_imposto();
    icms<V>(f, det, imp->Get_ICMS());
    otherTaxes(f, det, imp);
  }

  int dup = 0;
  for (platform::xml::TXMLNode* n = inf->Get_cobr()->ChildNodes().FindNode("dup"); n; n = n->NextSibling()) {
    if (n->LocalName() != "dup") continue;
    const std::string base = "NFe/infNFe/cobr/dup[" + std::to_string(++dup) + "]/";
    for (const char* leaf : {"nDup", "dVenc", "vDup"}) f.push_back({base + leaf, n->ChildText(leaf)});
  }
  f.push_back({"count(" + xp("NFe/infNFe/cobr/dup") + ")", std::to_string(dup)});
  return f;
}

std::string latin1ToUtf8(const std::string& in) {
  std::string out;
  for (unsigned char c : in) {
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

template <class V>
class NfeLegacyRealistic : public ::testing::Test {};
TYPED_TEST_SUITE(NfeLegacyRealistic, documents::testing::LegacyLayouts, documents::testing::LegacyLayoutName);

}  // namespace

TYPED_TEST(NfeLegacyRealistic, TheImportsReadsMatchAnIndependentReader) {
  using V = TypeParam;
  if (!documents::testing::HaveXmllint()) GTEST_SKIP() << "xmllint not installed";
  platform::xml::TXMLDocument doc;
  doc.LoadFromFile(V::kFixture);
  const std::vector<Field> f = readLikeTheImport<V>(doc);
  const int nonEmpty = documents::testing::ExpectSameAsXmllint(V::kFixture, "nfeProc", f);
  EXPECT_GT(nonEmpty, V::k310 ? 130 : 100);  // the fixture really holds what is compared
  for (int i = 0; i < 5; ++i)  // key, number, series, model and issue date are never empty
    EXPECT_NE(f[std::size_t(i)].value, "") << f[std::size_t(i)].path;

  // what the import stores is the text received (decoded), not the tree the reads grew
  const std::string raw = documents::testing::FileText(V::kFixture);
  EXPECT_EQ(doc.OriginalXML(), V::k310 ? raw : latin1ToUtf8(raw));
  EXPECT_EQ(doc.Encoding(), V::k310 ? "UTF-8" : "ISO-8859-1");
  EXPECT_TRUE(doc.Modified());
}
