// LeitoresV1_test.cpp - the generation-1 tax readers, the document reads of
// NF-e 2.00 and CT-e 1.04, the paying party of a CT-e and the carrier's
// installment plan, on small documents and without a database.
#include "xml_import/generation1/LeitoresImposto.h"
#include "xml_import/generation1/LeituraDocumento.h"

#include "documents/cte/procCTe_v104.h"
#include "documents/nfe_legacy/procNFe_v200.h"
#include "platform/xml/XMLDocument.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace xml_import;
using namespace xml_import::generation1;
using platform::xml::TXMLDocument;

namespace {

// The opening and closing strings wrap a test body into a complete document, so a test writes only
// what belongs inside infNFe. The default namespace declared on the root also covers the elements
// inserted between them.
const std::string kNFeAbre =
    "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><NFe><infNFe versao=\"2.00\" "
    "Id=\"NFe35120809351726000143550020000918531602718351\">";
const std::string kNFeFecha = "</infNFe></NFe></nfeProc>";
// The Id is the text CTe followed by 44 digits. CTeIdLengthAndFatWithoutValue replaces it after
// parsing, because the reader treats an Id of another length differently.
const std::string kCTeAbre =
    "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"1.04\"><CTe><infCte versao=\"1.04\" "
    "Id=\"CTe35130808765432000252570010000004521304520017\">";
const std::string kCTeFecha = "</infCte></CTe></cteProc>";

// Keeps the parsed document and its typed root together, because raiz is obtained from doc and
// this struct never frees it. A test must keep the NFe object alive while it uses pointers reached
// through raiz.
struct NFe {
  TXMLDocument doc;
  documents::nfe200::IXMLTNfeProc* raiz;
  explicit NFe(const std::string& corpo) {
    // The body is inserted unescaped and has to be well-formed XML that may stand directly under
    // infNFe.
    doc.LoadFromXML(kNFeAbre + corpo + kNFeFecha);
    raiz = documents::nfe200::GetnfeProc(doc);
  }
  documents::nfe200::IXMLImposto* imposto() {
    // Takes the first det, index 0, so the body must contain at least one, normally built with
    // det().
    return raiz->Get_NFe()->Get_infNFe()->Get_det()->Get_Item(0)->Get_imposto();
  }
};

// Same arrangement as NFe for the other document type; the body goes directly under infCte.
struct CTe {
  TXMLDocument doc;
  documents::cte104::IXMLCteProc* raiz;
  explicit CTe(const std::string& corpo) {
    doc.LoadFromXML(kCTeAbre + corpo + kCTeFecha);
    raiz = documents::cte104::GetcteProc(doc);
  }
  documents::cte104::IXMLInfCte* inf() { return raiz->Get_CTe()->Get_infCte(); }
};

// Builds the one item that imposto() later fetches; the product part is fixed so that a case
// varies only in its taxes.
std::string det(const std::string& imposto) {
  return "<det nItem=\"1\"><prod><cProd>A</cProd></prod><imposto>" + imposto + "</imposto></det>";
}

std::string arquivo(const std::string& caminho) {
  // Binary mode hands the bytes to the parser without line-ending translation. A path that cannot
  // be opened yields an empty string here rather than an error, and relative paths depend on the
  // directory the tests run in.
  std::ifstream in(caminho, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// ---------------------------------------------------------------- ICMS NF-e 2.00

struct CasoICMS {
  // Printed when a comparison fails, since the rows share one assertion inside a loop.
  const char* nome;
  const char* grupo;
  // Fields omitted from the initializer keep their defaults, so a row also states which outputs
  // the reader must leave untouched.
  ICMSLido esperado;
};

// Situacao joins orig and CST, so orig 1 with CST 10 gives "110", while the CSOSN groups give the
// code alone: orig 0 with CSOSN 101 gives "101". Retained values are read for ICMSSN500 but not
// for ICMS60, whose vBCSTRet of 5 appears in no output. In the last row ICMS20 comes first in the
// XML, yet the value 9 of ICMS00 is expected.
const CasoICMS kCasosICMSNFe[] = {
    {"ICMS00", "<ICMS00><orig>0</orig><CST>00</CST><vBC>100.00</vBC><pICMS>18.00</pICMS><vICMS>18.00</vICMS></ICMS00>",
     {.Aliquota = "18.00", .Base = "100.00", .Valor = "18.00", .Situacao = "000"}},
    {"ICMS10",
     "<ICMS10><orig>1</orig><CST>10</CST><vBC>10</vBC><pICMS>1</pICMS><vICMS>2</vICMS><vBCST>20</vBCST>"
     "<pICMSST>3</pICMSST><vICMSST>4</vICMSST></ICMS10>",
     {.Aliquota = "1", .AliquotaST = "3", .Base = "10", .BaseST = "20", .Valor = "2", .ValorST = "4",
      .Situacao = "110"}},
    {"ICMS30", "<ICMS30><orig>0</orig><CST>30</CST><vBCST>20</vBCST><pICMSST>3</pICMSST><vICMSST>4</vICMSST></ICMS30>",
     {.AliquotaST = "3", .BaseST = "20", .ValorST = "4", .Situacao = "030"}},
    // this layout's ICMS40 carries the value in vICMS
    {"ICMS40", "<ICMS40><orig>0</orig><CST>40</CST><vICMS>12.34</vICMS><motDesICMS>9</motDesICMS></ICMS40>",
     {.Valor = "12.34", .Situacao = "040"}},
    {"ICMS60", "<ICMS60><orig>2</orig><CST>60</CST><vBCSTRet>5</vBCSTRet></ICMS60>", {.Situacao = "260"}},
    {"ICMSSN101", "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>3.95</pCredSN><vCredICMSSN>181.70</vCredICMSSN>"
                  "</ICMSSN101>",
     {.Aliquota = "3.95", .Valor = "181.70", .Situacao = "101"}},
    // the retained base and value are ST outputs
    {"ICMSSN500", "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>50.00</vBCSTRet><vICMSSTRet>9.00</vICMSSTRet>"
                  "</ICMSSN500>",
     {.BaseST = "50.00", .ValorST = "9.00", .Situacao = "500"}},
    {"ICMSSN900", "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><vBC>1</vBC><pICMS>2</pICMS><vICMS>3</vICMS></ICMSSN900>",
     {.Aliquota = "2", .Base = "1", .Valor = "3", .Situacao = "900"}},
    {"nenhum grupo", "", {}},
    // two groups against the layout: the first in table order
    {"dois grupos", "<ICMS20><orig>0</orig><CST>20</CST><vICMS>7</vICMS></ICMS20>"
                    "<ICMS00><orig>0</orig><CST>00</CST><vICMS>9</vICMS></ICMS00>",
     {.Valor = "9", .Situacao = "000"}},
};

TEST(LeitoresV1, ICMSNFe200) {
  for (const CasoICMS& c : kCasosICMSNFe) {
    // A fresh document per row keeps groups from an earlier case out of the next one. The row with
    // an empty group still produces an ICMS element, just without children.
    NFe n(det(std::string("<ICMS>") + c.grupo + "</ICMS>"));
    EXPECT_EQ(retornaICMSNFe(*n.imposto()->Get_ICMS()), c.esperado) << c.nome;
  }
}

// Here Situacao is the CST alone, with no origin digit in front. ICMS45 must return the text "0"
// for rate, base and value, which differs from the default result expected for ICMSOutraUF and
// ICMSSN.
const CasoICMS kCasosICMSCTe[] = {
    {"ICMS00", "<ICMS00><CST>00</CST><vBC>1850.45</vBC><pICMS>12.00</pICMS><vICMS>222.05</vICMS></ICMS00>",
     {.Aliquota = "12.00", .Base = "1850.45", .Valor = "222.05", .Situacao = "00"}},
    {"ICMS45", "<ICMS45><CST>40</CST></ICMS45>", {.Aliquota = "0", .Base = "0", .Valor = "0", .Situacao = "40"}},
    // reduction and presumed credit stay out of the ST outputs
    {"ICMS90", "<ICMS90><CST>90</CST><pRedBC>20.00</pRedBC><vBC>80.00</vBC><pICMS>12.00</pICMS><vICMS>9.60</vICMS>"
               "<vCred>1.00</vCred></ICMS90>",
     {.Aliquota = "12.00", .Base = "80.00", .Valor = "9.60", .Situacao = "90"}},
    {"ICMSOutraUF", "<ICMSOutraUF><CST>90</CST><vICMSOutraUF>5</vICMSOutraUF></ICMSOutraUF>", {}},
    {"ICMSSN", "<ICMSSN><indSN>1</indSN></ICMSSN>", {}},
};

TEST(LeitoresV1, ICMSCTe104) {
  for (const CasoICMS& c : kCasosICMSCTe) {
    // This reader receives the imp element and goes down to ICMS itself, whereas the NF-e reader
    // is handed the ICMS element directly.
    CTe t(std::string("<imp><ICMS>") + c.grupo + "</ICMS></imp>");
    EXPECT_EQ(retornaICMSCTe(*t.inf()->Get_imp()), c.esperado) << c.nome;
  }
}

TEST(LeitoresV1, IPIPISCOFINS) {
  NFe n(det("<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"
            "<PIS><PISQtde><CST>03</CST><qBCProd>10</qBCProd><vAliqProd>0.5</vAliqProd><vPIS>5.00</vPIS></PISQtde>"
            "</PIS><COFINS><COFINSAliq><CST>01</CST><vBC>100.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>7.60</vCOFINS>"
            "</COFINSAliq></COFINS>"));
  EXPECT_EQ(retornaIPI(*n.imposto()->Get_IPI()), (TributoLido{.Situacao = "53"}));
  // A tax charged by quantity fills only the value and the situation: the quantity 10 and the unit
  // rate 0.5 must not turn up as Base and Aliquota.
  EXPECT_EQ(retornaPIS(*n.imposto()->Get_PIS()), (TributoLido{.Valor = "5.00", .Situacao = "03"}));
  EXPECT_EQ(retornaCOFINS(*n.imposto()->Get_COFINS()),
            (TributoLido{.Aliquota = "7.60", .Base = "100.00", .Valor = "7.60", .Situacao = "01"}));
  NFe t(det("<IPI><IPITrib><CST>50</CST><vBC>4600.00</vBC><pIPI>10.00</pIPI><vIPI>460.00</vIPI></IPITrib></IPI>"
            "<COFINS><COFINSQtde><CST>03</CST><vCOFINS>2.00</vCOFINS></COFINSQtde></COFINS>"));
  EXPECT_EQ(retornaIPI(*t.imposto()->Get_IPI()),
            (TributoLido{.Aliquota = "10.00", .Base = "4600.00", .Valor = "460.00", .Situacao = "50"}));
  EXPECT_EQ(retornaCOFINS(*t.imposto()->Get_COFINS()), (TributoLido{.Valor = "2.00", .Situacao = "03"}));
  // This document has no PIS element, so the getter must still return an object that can be
  // dereferenced, and the reader must give a default result for it.
  EXPECT_EQ(retornaPIS(*t.imposto()->Get_PIS()), TributoLido{});
}

// ---------------------------------------------------------------- paying party

TEST(LeitoresV1, TomadorCTe) {
  // Each party has a distinct CNPJ, so the number returned shows which element it was taken from.
  const std::string partes =
      "<rem><CNPJ>11111111000111</CNPJ></rem><exped><CNPJ>22222222000122</CNPJ></exped>"
      "<receb><CNPJ>33333333000133</CNPJ></receb><dest><CNPJ>44444444000144</CNPJ></dest>";
  // Codes 0 to 3 select rem, exped, receb and dest, and 4 takes the CNPJ held in toma4 itself. An
  // unknown code such as 5, or an empty ide, falls back to rem. In the last row the blank toma3
  // must not overwrite the 2 already in toma03.
  const struct {
    const char* ide;
    const char *cnpj, *tipo;
  } casos[] = {
      {"<toma03><toma>0</toma></toma03>", "11111111000111", "Remetente"},
      {"<toma03><toma>1</toma></toma03>", "22222222000122", "Expedidor"},
      {"<toma03><toma>2</toma></toma03>", "33333333000133", "Recebedor"},
      {"<toma03><toma>3</toma></toma03>", "44444444000144", "Destinatario"},
      {"<toma4><toma>4</toma><CNPJ>55555555000155</CNPJ></toma4><toma03><toma>4</toma></toma03>", "55555555000155",
       "Tomador"},
      {"<toma03><toma>5</toma></toma03>", "11111111000111", "Remetente"},
      {"", "11111111000111", "Remetente"},
      // a later layout's toma3 is written into toma03 and read back
      {"<toma3><toma>1</toma></toma3>", "22222222000122", "Expedidor"},
      {"<toma3><toma></toma></toma3><toma03><toma>2</toma></toma03>", "33333333000133", "Recebedor"},
  };
  for (const auto& c : casos) {
    CTe t(std::string("<ide>") + c.ide + "</ide>" + partes);
    TomadorCTe r = BuscaCNPJTomadorCTe(*t.inf());
    EXPECT_EQ(r.CNPJ, c.cnpj) << c.ide;
    EXPECT_EQ(r.Tipo, c.tipo) << c.ide;
  }
  // Checks the side effect: the lookup changes the document it is given. Code that reads or saves
  // toma03 after the call sees the copied code.
  CTe t("<ide><toma3><toma>1</toma></toma3></ide>" + partes);
  BuscaCNPJTomadorCTe(*t.inf());
  EXPECT_EQ(t.inf()->Get_ide()->Get_toma03()->Get_toma(), "1");
}

// ---------------------------------------------------------------- documents

TEST(LeitoresV1, NFe200Autorizada) {
  TXMLDocument doc;
  doc.LoadFromXML(arquivo("../documents/tests/data/nfe200_autorizada.xml"));
  DocumentoLido d;
  // ASSERT rather than EXPECT, because the checks below mean little if the read was refused.
  ASSERT_TRUE(LeDocumentoNFe(*documents::nfe200::GetnfeProc(doc), d));
  EXPECT_EQ(d.DataEmissao, "27/08/2012");  // dEmi: this layout has no dhEmi
  EXPECT_EQ(d.NumeroNota + "/" + d.Serie + "/" + d.Especie, "91853/2/55");
  EXPECT_EQ(d.ValorTotal, "12346.19");
  EXPECT_EQ(d.ValorIPINota, "832.00");
  // fat is not a title: only the dup elements
  ASSERT_EQ(d.Parcelas.size(), 2u);
  EXPECT_EQ(d.Parcelas[0].NumeroDuplicata, "91853-A");
  EXPECT_EQ(d.Parcelas[0].DataVencimento, "26/09/2012");
  // Valor is dereferenced as an optional number, unlike the totals, which stay as text.
  EXPECT_DOUBLE_EQ(*d.Parcelas[1].Valor, 6173.09);
}

TEST(LeitoresV1, NFeWithoutDateOrWithBadValues) {
  DocumentoLido d;
  NFe semData("<ide><nNF>1</nNF></ide><total><ICMSTot><vNF>10.00</vNF></ICMSTot></total>"
              "<transp><vol><esp>CX</esp><pesoB>1</pesoB></vol><vol><esp>PALETE</esp><pesoL>7</pesoL><pesoB>8</pesoB>"
              "</vol></transp>");
  ASSERT_TRUE(LeDocumentoNFe(*semData.raiz, d));
  // With no emission date the day, month and year are blank, but the two separators remain.
  EXPECT_EQ(d.DataEmissao, "//");
  // With several vol elements the last one wins and weights are not summed: the gross weight is 8,
  // not 1 + 8 = 9. The string reads PALETE, gross 8, net 7.
  EXPECT_EQ(d.EspVol + d.PesoBruto + d.PesoLiquido, "PALETE87");
  NFe ruim("<ide><dEmi>2012-08-27</dEmi></ide><total><ICMSTot><vNF>10.00</vNF></ICMSTot></total>"
           "<cobr><dup><nDup>1</nDup><dVenc>2012-09-01</dVenc><vDup>5,00</vDup></dup></cobr>");
  // A decimal comma makes the whole read fail, and the reason gives the element path, with dup
  // counted from 1, and the offending text in quotes.
  EXPECT_EQ(LeDocumentoNFe(*ruim.raiz, d).motivo, "valor inválido em cobr/dup[1]/vDup: \"5,00\"");
  NFe total("<ide><dEmi>2012-08-27</dEmi></ide><total><ICMSTot><vNF>1.000,00</vNF></ICMSTot></total>");
  // Totals are validated too, although they are returned as text.
  EXPECT_EQ(LeDocumentoNFe(*total.raiz, d).motivo, "valor inválido em total/ICMSTot/vNF: \"1.000,00\"");
}

TEST(LeitoresV1, CTe104Autorizado) {
  TXMLDocument doc;
  doc.LoadFromXML(arquivo("tests/data/cte104_autorizado.xml"));
  auto* raiz = documents::cte104::GetcteProc(doc);
  DocumentoLido d;
  ASSERT_TRUE(LeDocumentoCTe(*raiz, d));
  // The key is the Id without its leading CTe, leaving the 44 digits.
  EXPECT_EQ(d.ChaveAcessoNFe, "35130808765432000252570010000004521304520017");
  EXPECT_EQ(d.DataEmissao, "19/08/2013");
  EXPECT_EQ(d.NumeroNota + "/" + d.Serie + "/" + d.Especie, "452/1/57");
  EXPECT_EQ(d.ValorTotal + " " + d.valorServico, "1850.45 1850.45");
  // the fat walk stops at the dup elements that follow it
  ASSERT_EQ(d.Parcelas.size(), 1u);
  EXPECT_DOUBLE_EQ(*d.Parcelas[0].Valor, 1850.45);
  EXPECT_EQ(d.Parcelas[0].NumeroDuplicata, "452");
  // two infNF and one infNFe: three rows, none empty
  ASSERT_EQ(d.Relacionados.size(), 3u);
  EXPECT_EQ(d.Relacionados[0].especie + d.Relacionados[0].Nota + d.Relacionados[0].DataEmissao, "NF441016/08/2013");
  EXPECT_EQ(d.Relacionados[1].especie + d.Relacionados[1].Nota, "NFP118");
  EXPECT_EQ(d.Relacionados[2].Mod + d.Relacionados[2].chaveacesso, "NFe35120809351726000143550020000918531602718351");
  EXPECT_EQ(BuscaCNPJTomadorCTe(*raiz->Get_CTe()->Get_infCte()).Tipo, "Expedidor");
}

TEST(LeitoresV1, CTeIdLengthAndFatWithoutValue) {
  CTe t("<ide><dhEmi>2013-08-19T10:12:44</dhEmi><nCT>7</nCT></ide><vPrest><vTPrest>10.00</vTPrest></vPrest>"
        "<infCTeNorm><cobr><fat><nFat>1</nFat></fat><fat><vOrig>4.00</vOrig></fat></cobr>"
        "<infNF><mod>1</mod><nDoc>9</nDoc><dEmi>2013-08-01</dEmi></infNF></infCTeNorm>");
  // Replaces the wrapper's Id before the read. At six characters it is too short to hold a key,
  // and the reader must return it whole, prefix included.
  t.inf()->SetAttribute("Id", "CTe123");
  DocumentoLido d;
  ASSERT_TRUE(LeDocumentoCTe(*t.raiz, d));
  EXPECT_EQ(d.ChaveAcessoNFe, "CTe123");
  ASSERT_EQ(d.Parcelas.size(), 2u);
  // A fat without vOrig still yields an installment, with its value absent rather than zero, so
  // callers must test Valor before dereferencing it.
  EXPECT_FALSE(d.Parcelas[0].Valor);
  EXPECT_DOUBLE_EQ(*d.Parcelas[1].Valor, 4.0);
  // without infNF under rem, the one of infCTeNorm
  ASSERT_EQ(d.Relacionados.size(), 1u);
  EXPECT_EQ(d.Relacionados[0].especie, "NF");
}

// ---------------------------------------------------------------- carrier's plan

TEST(LeitoresV1, TitulosFrete) {
  // Builds a plan whose installments are numbered from 1 and fall due every 30 days: three
  // percentages give 30, 60 and 90 days. Each rule repeats the criterion and the total count. The
  // braces fill RegraParcela by position, so reordering its fields would break this helper.
  auto regras = [](std::vector<double> percentuais, const char* criterio) {
    std::vector<RegraParcela> r;
    const int n = static_cast<int>(percentuais.size());
    for (int i = 0; i < n; ++i) r.push_back({i + 1, percentuais[i], 30 * (i + 1), criterio, n});
    return r;
  };
  // Renders titles as value, an A if approved, then a slash and the days to maturity, so one
  // string comparison covers count, order and content.
  auto texto = [](const std::vector<TituloFrete>& t) {
    std::string s;
    for (const TituloFrete& x : t) {
      char b[40];
      std::snprintf(b, sizeof b, "%s%.2f%s/%d", s.empty() ? "" : " ", x.valor, x.aprovado ? "A" : "", x.diasVencimento);
      s += b;
    }
    return s;
  };
  // 30 % of 100.01 is 30.003, rounded to 30.00 twice; 40 % gives 40.00, and the missing 0.01 makes
  // the last title 40.01. Under "S" with a true flag the first title comes out approved.
  EXPECT_EQ(texto(TitulosFrete(regras({30, 30, 40}, "S"), 100.01, true)), "30.00A/30 30.00/60 40.01/90");
  // the remainder goes to the last installment whatever the criterion
  EXPECT_EQ(texto(TitulosFrete(regras({30, 30, 40}, "T"), 100.01, true)), "30.00/30 30.00/60 40.01/90");
  // With "T" it is the false flag that approves the first title; the previous case, with true,
  // approves none.
  EXPECT_EQ(texto(TitulosFrete(regras({30, 30, 40}, "T"), 1000.01, false)), "300.00A/30 300.00/60 400.01/90");
  // A single installment is not approved, even under the "S" and true combination that approved
  // the first of three.
  EXPECT_EQ(texto(TitulosFrete(regras({100}, "S"), 250.00, true)), "250.00/30");
  // 0.4 % of 1.00 rounds to 0: no title
  EXPECT_EQ(texto(TitulosFrete(regras({0.4, 99.6}, "T"), 1.00, false)), "1.00/60");
  // halves away from zero
  EXPECT_EQ(texto(TitulosFrete(regras({50, 50}, "T"), 0.05, false)), "0.03A/30 0.02/60");
}
