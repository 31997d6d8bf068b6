// Leitores_test.cpp - the generation-3 tax readers, the document reads and
// the check before them, on small documents and without a database.
#include "xml_import/Triagem.h"
#include "xml_import/generation3/LeitoresImposto.h"
#include "xml_import/generation3/LeituraDocumento.h"

#include "documents/cte/procCTe_v200.h"
#include "documents/nfe400/procNFe_v400.h"
#include "platform/os/Settings.h"
#include "platform/xml/XMLDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace xml_import;
using namespace xml_import::generation3;
using platform::xml::TXMLDocument;

namespace {

const std::string kNFeAbre =
    "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe versao=\"4.00\" "
    "Id=\"NFe35241112345678000195550010000123451876543219\">";
const std::string kNFeFecha = "</infNFe></NFe></nfeProc>";
const std::string kCTeAbre =
    "<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><CTe><infCte versao=\"3.00\" "
    "Id=\"CTe35240308765432000252570020000012871876543214\">";
const std::string kCTeFecha = "</infCte></CTe></cteProc>";

struct NFe {
  TXMLDocument doc;
  documents::nfe400::IXMLTNfeProc* raiz;
  explicit NFe(const std::string& corpo) {
    doc.LoadFromXML(kNFeAbre + corpo + kNFeFecha);
    raiz = documents::nfe400::GetnfeProc(doc);
  }
  documents::nfe400::IXMLImposto* imposto(int i) {
    return raiz->Get_NFe()->Get_infNFe()->Get_det()->Get_Item(i)->Get_imposto();
  }
};

struct CTe {
  TXMLDocument doc;
  documents::cte200::IXMLCteProc* raiz;
  explicit CTe(const std::string& corpo) {
    doc.LoadFromXML(kCTeAbre + corpo + kCTeFecha);
    raiz = documents::cte200::GetcteProc(doc);
  }
};

std::string det(const std::string& imposto) {
  return "<det nItem=\"1\"><prod><cProd>A</cProd></prod><imposto>" + imposto + "</imposto></det>";
}

}  // namespace

// ---------------------------------------------------------------- ICMS NF-e

struct CasoICMS {
  const char* nome;
  const char* grupo;  ///< the ICMS content of the item
  ICMSLido esperado;
};

const CasoICMS kCasosICMS[] = {
    {"ICMS00", "<ICMS00><orig>0</orig><CST>00</CST><vBC>100.00</vBC><pICMS>18.00</pICMS><vICMS>18.00</vICMS></ICMS00>",
     {.Aliquota = "18.00", .Base = "100.00", .Valor = "18.00", .Situacao = "000"}},
    {"ICMS10",
     "<ICMS10><orig>1</orig><CST>10</CST><vBC>10</vBC><pICMS>1</pICMS><vICMS>2</vICMS><pRedBCST>5</pRedBCST>"
     "<vBCST>20</vBCST><pICMSST>3</pICMSST><vICMSST>4</vICMSST></ICMS10>",
     {"1", "3", "10", "20", "2", "4", "", "5", "110"}},
    {"ICMS20", "<ICMS20><orig>0</orig><CST>20</CST><pRedBC>33.33</pRedBC><vBC>66</vBC><pICMS>12</pICMS></ICMS20>",
     {.Aliquota = "12", .Base = "66", .Reducao = "33.33", .Situacao = "020"}},
    {"ICMS30 keeps its own ST base reduction",
     "<ICMS30><orig>0</orig><CST>30</CST><pRedBCST>10.00</pRedBCST><vBCST>50</vBCST><pICMSST>18</pICMSST>"
     "<vICMSST>9</vICMSST></ICMS30>",
     {.AliquotaST = "18", .BaseST = "50", .ValorST = "9", .ReducaoST = "10.00", .Situacao = "030"}},
    {"ICMS40 desonerado", "<ICMS40><orig>2</orig><CST>40</CST><vICMSDeson>7.5</vICMSDeson></ICMS40>",
     {.Valor = "7.5", .Situacao = "240"}},
    {"ICMS51", "<ICMS51><orig>0</orig><CST>51</CST><vBC>1</vBC><pICMS>2</pICMS><vICMS>3</vICMS></ICMS51>",
     {.Aliquota = "2", .Base = "1", .Valor = "3", .Situacao = "051"}},
    {"ICMS60", "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>5</vBCSTRet></ICMS60>", {.Situacao = "060"}},
    {"ICMS70",
     "<ICMS70><orig>0</orig><CST>70</CST><pRedBC>1</pRedBC><vBC>2</vBC><pICMS>3</pICMS><vICMS>4</vICMS>"
     "<pRedBCST>5</pRedBCST><vBCST>6</vBCST><pICMSST>7</pICMSST><vICMSST>8</vICMSST></ICMS70>",
     {"3", "7", "2", "6", "4", "8", "1", "5", "070"}},
    {"ICMS90",
     "<ICMS90><orig>0</orig><CST>90</CST><vBC>2</vBC><pRedBC>9</pRedBC><pICMS>3</pICMS><vICMS>4</vICMS>"
     "<pRedBCST>5</pRedBCST><vBCST>6</vBCST><pICMSST>7</pICMSST><vICMSST>8</vICMSST></ICMS90>",
     {"3", "7", "2", "6", "4", "8", "", "5", "090"}},
    // simplified regime: the CSOSN alone
    {"ICMSSN101", "<ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.5</pCredSN><vCredICMSSN>1.1</vCredICMSSN>"
                  "</ICMSSN101>",
     {.Aliquota = "2.5", .Valor = "1.1", .Situacao = "101"}},
    {"ICMSSN102", "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", {.Situacao = "102"}},
    {"ICMSSN201", "<ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><pCredSN>1</pCredSN><vCredICMSSN>2</vCredICMSSN>"
                  "<vBCST>99</vBCST></ICMSSN201>",
     {.Aliquota = "1", .Valor = "2", .Situacao = "201"}},
    {"ICMSSN202", "<ICMSSN202><orig>0</orig><CSOSN>202</CSOSN></ICMSSN202>", {.Situacao = "202"}},
    {"ICMSSN500 retained values go to the ST outputs",
     "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>40.00</vBCSTRet><vICMSSTRet>7.20</vICMSSTRet></ICMSSN500>",
     {.BaseST = "40.00", .ValorST = "7.20", .Situacao = "500"}},
    {"ICMSSN900",
     "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><vBC>1</vBC><pICMS>2</pICMS><vICMS>3</vICMS><pRedBCST>4</pRedBCST>"
     "<vBCST>5</vBCST><pICMSST>6</pICMSST><vICMSST>7</vICMSST></ICMSSN900>",
     {"2", "6", "1", "5", "3", "7", "", "4", "900"}},
    // groups not read
    {"ICMSPart", "<ICMSPart><orig>0</orig><CST>10</CST><vBC>1</vBC></ICMSPart>", {}},
    {"ICMSST", "<ICMSST><orig>0</orig><CST>41</CST></ICMSST>", {}},
    {"no group", "", {}},
    {"a group without its CST is skipped", "<ICMS00><vBC>1</vBC></ICMS00><ICMS60><orig>0</orig><CST>60</CST></ICMS60>",
     {.Situacao = "060"}},
};

TEST(RetornaICMSNFe, Tabela) {
  for (const CasoICMS& c : kCasosICMS) {
    SCOPED_TRACE(c.nome);
    NFe d(det(std::string("<ICMS>") + c.grupo + "</ICMS>"));
    EXPECT_EQ(retornaICMSNFe(*d.imposto(0)->Get_ICMS()), c.esperado);
  }
}

TEST(RetornaICMSNFe, NothingRemainsFromThePreviousItem) {
  NFe d(det("<ICMS><ICMS20><orig>0</orig><CST>20</CST><pRedBC>10</pRedBC><vBC>5</vBC></ICMS20></ICMS>") +
        det("<ICMS><ICMS00><orig>0</orig><CST>00</CST><vBC>100.00</vBC><pICMS>18.00</pICMS><vICMS>18.00</vICMS>"
            "</ICMS00></ICMS>"));
  EXPECT_EQ(retornaICMSNFe(*d.imposto(0)->Get_ICMS()).Reducao, "10");
  const ICMSLido segundo = retornaICMSNFe(*d.imposto(1)->Get_ICMS());
  EXPECT_EQ(segundo, (ICMSLido{.Aliquota = "18.00", .Base = "100.00", .Valor = "18.00", .Situacao = "000"}));
}

TEST(RetornaICMSNFe, AbsentGroupsAreNotCreated) {
  NFe d(det("<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"));
  retornaICMSNFe(*d.imposto(0)->Get_ICMS());
  EXPECT_EQ(d.doc.XML().find("ICMS00"), std::string::npos);
}

// ---------------------------------------------------------------- ICMS CT-e

struct CasoICMSCTe {
  const char* nome;
  const char* grupo;
  ICMSLido esperado;
};

const CasoICMSCTe kCasosCTe[] = {
    {"ICMS00", "<ICMS00><CST>00</CST><vBC>100</vBC><pICMS>12</pICMS><vICMS>12</vICMS></ICMS00>",
     {.Aliquota = "12", .Base = "100", .Valor = "12", .Situacao = "00"}},
    {"ICMS20 without its reduction", "<ICMS20><CST>20</CST><pRedBC>33</pRedBC><vBC>67</vBC><pICMS>12</pICMS>"
                                     "<vICMS>8</vICMS></ICMS20>",
     {.Aliquota = "12", .Base = "67", .Valor = "8", .Situacao = "20"}},
    {"ICMS45 gives zeros", "<ICMS45><CST>40</CST></ICMS45>",
     {.Aliquota = "0", .Base = "0", .Valor = "0", .Situacao = "40"}},
    {"ICMS60", "<ICMS60><CST>60</CST><vBCSTRet>1</vBCSTRet></ICMS60>", {.Situacao = "60"}},
    {"ICMS90 fills no ST output",
     "<ICMS90><CST>90</CST><pRedBC>20</pRedBC><vBC>80</vBC><pICMS>12</pICMS><vICMS>9.60</vICMS><vCred>2</vCred>"
     "</ICMS90>",
     {.Aliquota = "12", .Base = "80", .Valor = "9.60", .Situacao = "90"}},
    {"ICMSOutraUF is not read", "<ICMSOutraUF><CST>90</CST><vBCOutraUF>1</vBCOutraUF></ICMSOutraUF>", {}},
    {"ICMSSN is not read", "<ICMSSN><indSN>1</indSN></ICMSSN>", {}},
};

TEST(RetornaICMSCTe, Tabela) {
  for (const CasoICMSCTe& c : kCasosCTe) {
    SCOPED_TRACE(c.nome);
    CTe d(std::string("<imp><ICMS>") + c.grupo + "</ICMS></imp>");
    EXPECT_EQ(retornaICMSCTe(*d.raiz->Get_CTe()->Get_infCte()->Get_imp()), c.esperado);
  }
}

// ---------------------------------------------------------------- IPI, COFINS, PIS

struct CasoTributo {
  const char* nome;
  const char* imposto;
  TributoLido ipi, cofins, pis;
};

const CasoTributo kCasosTributo[] = {
    {"IPITrib", "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100</vBC><pIPI>5</pIPI><vIPI>5</vIPI></IPITrib></IPI>",
     {"5", "100", "5", "50"}, {}, {}},
    {"IPINT before IPITrib",
     "<IPI><IPINT><CST>53</CST></IPINT><IPITrib><CST>50</CST><vBC>1</vBC><pIPI>2</pIPI><vIPI>3</vIPI></IPITrib></IPI>",
     {.Situacao = "53"}, {}, {}},
    {"Aliq",
     "<PIS><PISAliq><CST>01</CST><vBC>100</vBC><pPIS>1.65</pPIS><vPIS>1.65</vPIS></PISAliq></PIS>"
     "<COFINS><COFINSAliq><CST>01</CST><vBC>100</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>7.60</vCOFINS></COFINSAliq>"
     "</COFINS>",
     {}, {"7.60", "100", "7.60", "01"}, {"1.65", "100", "1.65", "01"}},
    {"NT", "<PIS><PISNT><CST>06</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>", {},
     {.Situacao = "07"}, {.Situacao = "06"}},
    {"Outr",
     "<PIS><PISOutr><CST>99</CST><vBC>2</vBC><pPIS>3</pPIS><vPIS>4</vPIS></PISOutr></PIS>"
     "<COFINS><COFINSOutr><CST>98</CST><vBC>5</vBC><pCOFINS>6</pCOFINS><vCOFINS>7</vCOFINS></COFINSOutr></COFINS>",
     {}, {"6", "5", "7", "98"}, {"3", "2", "4", "99"}},
    {"Qtde: value only",
     "<PIS><PISQtde><CST>03</CST><qBCProd>10</qBCProd><vAliqProd>1</vAliqProd><vPIS>10</vPIS></PISQtde></PIS>"
     "<COFINS><COFINSQtde><CST>03</CST><qBCProd>10</qBCProd><vCOFINS>20</vCOFINS></COFINSQtde></COFINS>",
     {}, {.Valor = "20", .Situacao = "03"}, {.Valor = "10", .Situacao = "03"}},
    {"ST groups are not read", "<PISST><vBC>1</vBC><pPIS>1</pPIS><vPIS>1</vPIS></PISST>", {}, {}, {}},
};

TEST(RetornaIPICOFINSPIS, Tabela) {
  for (const CasoTributo& c : kCasosTributo) {
    SCOPED_TRACE(c.nome);
    NFe d(det(c.imposto));
    auto* imp = d.imposto(0);
    EXPECT_EQ(retornaIPI(*imp->Get_IPI()), c.ipi);
    EXPECT_EQ(retornaCOFINS(*imp->Get_COFINS()), c.cofins);
    EXPECT_EQ(retornaPIS(*imp->Get_PIS()), c.pis);
  }
}

// ---------------------------------------------------------------- numbers and dates

TEST(NumeroXML, Tabela) {
  struct {
    const char* texto;
    std::optional<double> esperado;
  } casos[] = {{"1500", 1500.0}, {"1234.56", 1234.56}, {"0", 0.0}, {"-3.5", -3.5}, {"0.10", 0.1},
               {"", std::nullopt}, {"1,50", std::nullopt}, {"1.234.56", std::nullopt}, {"abc", std::nullopt},
               {"12a", std::nullopt}, {".5", std::nullopt}, {"5.", std::nullopt}, {" 5", std::nullopt}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(NumeroXML(c.texto), c.esperado);
  }
}

TEST(DataXML, Tabela) {
  struct {
    const char* texto;
    std::optional<std::string> esperado;
  } casos[] = {{"2024-11-18T09:42:17-03:00", "18/11/2024"}, {"2024-03-01", "01/03/2024"}, {"", "//"},
               {"18/11/2024", std::nullopt}, {"2024-13-01", std::nullopt}, {"2024-1-1", std::nullopt},
               {"2024-11-18X", std::nullopt}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(DataXML(c.texto), c.esperado);
  }
}

// ---------------------------------------------------------------- the check before any read

TEST(Triagem, RefusesBeforeAnyRead) {
  platform::os::SetSettingForTest("xml_import.tamanho_maximo", "4096");
  const std::string bom = kNFeAbre + kNFeFecha;
  struct {
    const char* nome;
    std::string texto;
    TipoDocumento tipo;
    TriagemStatus status;
    const char* trecho;
  } casos[] = {
      {"NF-e", bom, TipoDocumento::NFe, TriagemStatus::Ok, ""},
      {"CT-e", kCTeAbre + kCTeFecha, TipoDocumento::CTe, TriagemStatus::Ok, ""},
      {"empty", "  \n", TipoDocumento::NFe, TriagemStatus::Vazio, "vazio"},
      {"oversize", bom + std::string(5000, ' '), TipoDocumento::NFe, TriagemStatus::Grande, "4096"},
      {"DOCTYPE with entities",
       "<?xml version=\"1.0\"?><!DOCTYPE nfeProc [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>" + bom,
       TipoDocumento::NFe, TriagemStatus::Doctype, "DOCTYPE"},
      {"lower-case doctype", "<!doctype x>" + bom, TipoDocumento::NFe, TriagemStatus::Doctype, "DOCTYPE"},
      {"truncated", bom.substr(0, bom.size() - 12), TipoDocumento::NFe, TriagemStatus::Malformado, "linha 1"},
      {"wrong root", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", TipoDocumento::NFe,
       TriagemStatus::RaizInvalida, "nfeProc"},
      {"no namespace", "<nfeProc versao=\"4.00\"/>", TipoDocumento::NFe, TriagemStatus::RaizInvalida, "nfeProc"},
      {"a CT-e asked as NF-e", kCTeAbre + kCTeFecha, TipoDocumento::NFe, TriagemStatus::RaizInvalida, "cteProc"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TXMLDocument doc;
    TriagemResult r = Triagem(doc, c.texto, c.tipo);
    EXPECT_EQ(r.status, c.status) << r.motivo;
    EXPECT_NE(r.motivo.find(c.trecho), std::string::npos) << r.motivo;
    if (!r) { EXPECT_EQ(doc.DocumentElement(), nullptr); }
  }
  platform::os::SetSettingForTest("xml_import.tamanho_maximo", std::nullopt);
  EXPECT_EQ(TamanhoMaximoXML(), 16u * 1024u * 1024u);
  EXPECT_EQ(MensagemErroImportacao("x", "123"), "Erro ao importar XML: x - Chave de Acesso: 123");
}

// ---------------------------------------------------------------- the document reads

TEST(LeDocumentoNFe, HeaderTransportAndInstallments) {
  NFe d("<ide><mod>55</mod><serie>1</serie><nNF>12345</nNF><dhEmi>2024-11-18T09:42:17-03:00</dhEmi></ide>"
        "<total><ICMSTot><vProd>1400.00</vProd><vFrete>10.00</vFrete><vDesc>5.00</vDesc><vIPI>20.00</vIPI>"
        "<vST>1.00</vST><vOutro>2.00</vOutro><vNF>1500</vNF></ICMSTot></total>"
        "<transp><transporta><UF>PR</UF></transporta><veicTransp><placa>ABC1D23</placa></veicTransp>"
        "<vol><esp>CX</esp><pesoL>1.0</pesoL><pesoB>2.0</pesoB></vol><vol><esp>PALETE</esp><pesoL>10.5</pesoL>"
        "<pesoB>11.5</pesoB></vol></transp>"
        "<cobr><fat><nFat>1</nFat><vOrig>1500</vOrig></fat><dup><nDup>001</nDup><dVenc>2024-12-18</dVenc>"
        "<vDup>500.00</vDup></dup><dup><nDup>002</nDup><dVenc>2025-01-18</dVenc><vDup>500.00</vDup></dup>"
        "<dup><nDup>003</nDup><dVenc>2025-02-18</dVenc></dup></cobr>");
  DocumentoLido l;
  ASSERT_TRUE(LeDocumentoNFe(*d.raiz, l));
  EXPECT_EQ(l.ChaveAcessoNFe, "NFe35241112345678000195550010000123451876543219");
  EXPECT_EQ(l.DataEmissao, "18/11/2024");
  EXPECT_EQ(l.NumeroNota + "|" + l.Serie + "|" + l.Especie, "12345|1|55");
  EXPECT_EQ(l.ValorTotal, "1500");
  EXPECT_DOUBLE_EQ(l.nValotTotalNF, 1500.0);  // not 15.00: the decimal text is read
  EXPECT_EQ(l.TotalProdutos + l.ValorFrete + l.Descontos + l.ValorIPINota + l.SubstituicaoICMS + l.DespesasAcessorias,
            "1400.0010.005.0020.001.002.00");
  EXPECT_EQ(l.EspVol + l.PesoLiquido + l.PesoBruto, "PALETE10.511.5");
  EXPECT_EQ(l.PlacaTransporte + l.UFTransportadora, "ABC1D23PR");
  ASSERT_EQ(l.Parcelas.size(), 3u);
  EXPECT_EQ(l.Parcelas[0].NumeroDuplicata + l.Parcelas[1].NumeroDuplicata + l.Parcelas[2].NumeroDuplicata,
            "001002003");
  EXPECT_EQ(l.Parcelas[1].DataVencimento, "18/01/2025");
  EXPECT_EQ(l.Parcelas[0].Valor, 500.0);
  EXPECT_FALSE(l.Parcelas[2].Valor.has_value());
}

TEST(LeDocumentoNFe, BadNumbersAndDatesNameTheirElement) {
  struct {
    const char* nome;
    const char* corpo;
    const char* motivo;
  } casos[] = {
      {"vNF", "<total><ICMSTot><vNF>12,50</vNF></ICMSTot></total>", "valor inválido em total/ICMSTot/vNF: \"12,50\""},
      {"empty vNF", "<total><ICMSTot/></total>", "total/ICMSTot/vNF"},
      {"vDup", "<total><ICMSTot><vNF>1</vNF></ICMSTot></total><cobr><dup><vDup>1</vDup><dVenc>2024-01-01</dVenc></dup>"
               "<dup><vDup>x</vDup></dup></cobr>",
       "cobr/dup[2]/vDup"},
      {"dVenc", "<total><ICMSTot><vNF>1</vNF></ICMSTot></total><cobr><dup><dVenc>01/02/2024</dVenc></dup></cobr>",
       "data inválida em cobr/dup[1]/dVenc"},
      {"dhEmi", "<ide><dhEmi>ontem</dhEmi></ide>", "ide/dhEmi"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    NFe d(c.corpo);
    DocumentoLido l;
    LeituraResult r = LeDocumentoNFe(*d.raiz, l);
    EXPECT_FALSE(r);
    EXPECT_NE(r.motivo.find(c.motivo), std::string::npos) << r.motivo;
  }
}

TEST(LeDocumentoCTe, KeyRouteFatOnlyAndRelatedDocuments) {
  CTe d("<ide><serie>2</serie><nCT>1287</nCT><dhEmi>2024-03-11T16:20:05-03:00</dhEmi><cMunIni>3541406</cMunIni>"
        "<UFIni>SP</UFIni><cMunFim>4115200</cMunFim><UFFim>PR</UFFim></ide>"
        "<vPrest><vTPrest>1333.40</vTPrest><Comp><xNome>FRETE</xNome><vComp>1200.00</vComp></Comp></vPrest>"
        "<infCTeNorm><infDoc><infNF><mod>01</mod><serie>1</serie><nDoc>77</nDoc><dEmi>2024-03-10</dEmi>"
        "<vNF>10.00</vNF></infNF><infNF><mod>04</mod><nDoc>78</nDoc></infNF>"
        "<infNFe><chave>35240311222333000181550010000456781234567890</chave></infNFe>"
        "<infNFe><chave>35240311222333000181550010000456791234567891</chave></infNFe></infDoc>"
        "<cobr><fat><nFat>1287</nFat><vOrig>150.00</vOrig></fat><dup><nDup>1</nDup><vDup>75</vDup></dup>"
        "<dup><nDup>2</nDup><vDup>75</vDup></dup></cobr></infCTeNorm>");
  DocumentoLido l;
  ASSERT_TRUE(LeDocumentoCTe(*d.raiz, l));
  EXPECT_EQ(l.ChaveAcessoNFe, "35240308765432000252570020000012871876543214");  // "CTe" dropped
  EXPECT_EQ(l.Especie + "|" + l.ValorTotal + "|" + l.valorServico, "57|1333.40|1333.40");
  EXPECT_EQ(l.cMunicipioOrigem + l.UFIni + l.cMunicipioDestino + l.UFFim, "3541406SP4115200PR");
  // the dup siblings of fat are not titles of the CT-e
  ASSERT_EQ(l.Parcelas.size(), 1u);
  EXPECT_EQ(l.Parcelas[0].Valor, 150.0);
  EXPECT_EQ(l.Parcelas[0].NumeroDuplicata + " " + l.Parcelas[0].DataVencimento, "1287 11/03/2024");
  ASSERT_EQ(l.Relacionados.size(), 4u);
  EXPECT_EQ(l.Relacionados[0].especie + l.Relacionados[0].Nota + l.Relacionados[0].DataEmissao, "NF7710/03/2024");
  EXPECT_EQ(l.Relacionados[1].especie + "|" + l.Relacionados[1].DataEmissao, "NFP|//");
  EXPECT_EQ(l.Relacionados[2].especie + l.Relacionados[2].Mod, "NFeNFe");
  EXPECT_EQ(l.Relacionados[3].chaveacesso, "35240311222333000181550010000456791234567891");
}

TEST(LeDocumentoCTe, FatWithoutVOrigTakesTheFirstComponentAndOtherIdsStay) {
  CTe d("<ide><nCT>5</nCT></ide><vPrest><vTPrest>90</vTPrest><Comp><xNome>A</xNome><vComp>60.00</vComp></Comp>"
        "<Comp><xNome>B</xNome><vComp>30.00</vComp></Comp></vPrest>"
        "<infCTeNorm><cobr><fat><nFat>5</nFat></fat></cobr></infCTeNorm>");
  DocumentoLido l;
  ASSERT_TRUE(LeDocumentoCTe(*d.raiz, l));
  ASSERT_EQ(l.Parcelas.size(), 1u);
  EXPECT_EQ(l.Parcelas[0].Valor, 60.0);
  EXPECT_EQ(l.Parcelas[0].DataVencimento, "//");
  CTe semCobr("<vPrest><vTPrest>1</vTPrest></vPrest>");
  ASSERT_TRUE(LeDocumentoCTe(*semCobr.raiz, l));
  EXPECT_TRUE(l.Parcelas.empty());
  TXMLDocument outroId;
  outroId.LoadFromXML("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte Id=\"CTe123\"><vPrest>"
                      "<vTPrest>1</vTPrest></vPrest></infCte></CTe></cteProc>");
  ASSERT_TRUE(LeDocumentoCTe(*documents::cte200::GetcteProc(outroId), l));
  EXPECT_EQ(l.ChaveAcessoNFe, "CTe123");
}

TEST(DeduzAdiantamentos, InDueOrderNoneBelowZero) {
  struct {
    const char* nome;
    double adiantamentos;
    std::vector<ParcelaLida> parcelas;
    std::vector<std::optional<double>> esperado;
  } casos[] = {
      {"over three installments", 250.0,
       {{"1", "10/01/2025", 100.0}, {"2", "10/02/2025", 100.0}, {"3", "10/03/2025", 100.0}},
       {0.0, 0.0, 50.0}},
      {"due order, not document order", 120.0,
       {{"1", "10/03/2025", 100.0}, {"2", "10/01/2025", 100.0}, {"3", "10/02/2025", 100.0}},
       {100.0, 0.0, 80.0}},
      {"more than all", 900.0, {{"1", "10/01/2025", 100.0}, {"2", "10/02/2025", 200.0}}, {0.0, 0.0}},
      {"none", 0.0, {{"1", "10/01/2025", 100.0}}, {100.0}},
      {"an installment without value keeps none", 30.0, {{"1", "10/01/2025", std::nullopt}, {"2", "//", 50.0}},
       {std::nullopt, 20.0}},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.nome);
    DeduzAdiantamentos(c.parcelas, c.adiantamentos);
    for (std::size_t i = 0; i < c.esperado.size(); ++i) EXPECT_EQ(c.parcelas[i].Valor, c.esperado[i]) << i;
  }
}
