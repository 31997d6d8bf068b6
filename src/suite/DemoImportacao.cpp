// DemoImportacao.cpp - what the supplier-XML import forms read on the demo
// database: the NF-e 2001 of the demo supplier AGROPECUARIA BOA VISTA (a
// pending document of company 1, DemoMde.cpp) as its issuer sent it, in
// layout 3.10 or 4.00: two items, two installments.
#include "suite/DemoImportacao.h"

namespace suite {

namespace {

// The 44 digits repeat fields of the document: state 35, year and month 2406, the issuer's CNPJ,
// model 55, series 001, number 000002001, emission type 1, code 87654321 and check digit 9. The
// XML below writes those parts as literals, so a changed key means changing them as well.
// DemoMde.cpp lists the same key as its document 11.
constexpr const char* kChaveNFe = "35240611222333000181550010000020011876543219";

}  // namespace

// Points to a string literal that lives as long as the program; the caller must not free it.
const char* DemoChaveImportacao() { return kChaveNFe; }

// Joins fixed text around the key and `versao`; no amount is computed. The literals have to agree
// by hand: items of 3000.00 and 2120.00 make 5120.00, their ICMS of 360.00 and 254.40 makes
// 614.40, and two installments of 2560.00 make the total again.
std::string DemoNFeImportacao(const std::string& versao) {
  // An exact text comparison: whatever is not "4.00", "4.0" included, gets the 3.10 shape, yet its
  // own text still goes into the versao attributes.
  const bool v4 = versao == "4.00";
  // Writes one item from amounts given as text, so the caller keeps them consistent: 100 x 30 =
  // 3000.00 with 12% ICMS of 360.00, and 40 x 53 = 2120.00 with 254.40. Names are not escaped and
  // must hold no XML special characters.
  auto det = [&](int n, const char* codigo, const char* nome, const char* qtde, const char* unitario,
                 const char* valor, const char* icms) {
    return std::string("<det nItem=\"") + std::to_string(n) + "\"><prod><cProd>" + codigo + "</cProd><cEAN/><xProd>" +
           nome + "</xProd><NCM>23099090</NCM><CFOP>5102</CFOP><uCom>SC</uCom><qCom>" + qtde +
           "</qCom><vUnCom>" + unitario + "</vUnCom><vProd>" + valor + "</vProd><cEANTrib/><uTrib>SC</uTrib><qTrib>" +
           qtde + "</qTrib><vUnTrib>" + unitario + "</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0"
           "</orig><CST>00</CST><modBC>3</modBC><vBC>" + valor + "</vBC><pICMS>12.00</pICMS><vICMS>" + icms +
           "</vICMS></ICMS00></ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST>"
           "</COFINSNT></COFINS></imposto></det>";
  };
  // The leading std::string makes each + a string concatenation. The two layouts differ in two
  // places: indPag is written in the ide group only before 4.00, and vICMSDeson among the totals
  // only in 4.00.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                     "versao=\"") + versao + "\"><NFe><infNFe versao=\"" + versao + "\" Id=\"NFe" + kChaveNFe +
         "\"><ide><cUF>35</cUF><cNF>87654321</cNF><natOp>VENDA DE MERCADORIA</natOp>" +
         (v4 ? "" : "<indPag>1</indPag>") +
         "<mod>55</mod><serie>1</serie><nNF>2001</nNF><dhEmi>2024-06-03T10:00:00-03:00</dhEmi><tpNF>1</tpNF>"
         "<idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>9</cDV><tpAmb>1</tpAmb>"
         "<finNFe>1</finNFe><indFinal>0</indFinal><indPres>9</indPres><procEmi>0</procEmi><verProc>DEMO</verProc>"
         "</ide><emit><CNPJ>11222333000181</CNPJ><xNome>AGROPECUARIA BOA VISTA LTDA</xNome><enderEmit><xLgr>RUA DAS "
         "FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
         "<CEP>01001000</CEP></enderEmit><IE>111222333444</IE><CRT>3</CRT></emit><dest><CNPJ>12345678000195</CNPJ>"
         "<xNome>EMPRESA DEMONSTRACAO LTDA</xNome><enderDest><xLgr>AVENIDA CENTRAL</xLgr><nro>1</nro><xBairro>"
         "CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01002000</CEP></enderDest>"
         "<indIEDest>1</indIEDest><IE>123456789012</IE></dest>" +
         det(1, "RAC-40", "RACAO BOVINA 40 KG", "100.0000", "30.0000000000", "3000.00", "360.00") +
         det(2, "SAL-25", "SAL MINERAL 25 KG", "40.0000", "53.0000000000", "2120.00", "254.40") +
         "<total><ICMSTot><vBC>5120.00</vBC><vICMS>614.40</vICMS>" + (v4 ? "<vICMSDeson>0.00</vICMSDeson>" : "") +
         "<vBCST>0.00</vBCST><vST>0.00</vST><vProd>5120.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00"
         "</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
         "<vNF>5120.00</vNF></ICMSTot></total><transp><modFrete>0</modFrete></transp><cobr><fat><nFat>2001</nFat>"
         "<vOrig>5120.00</vOrig><vLiq>5120.00</vLiq></fat><dup><nDup>001</nDup><dVenc>2024-07-03</dVenc><vDup>2560.00"
         "</vDup></dup><dup><nDup>002</nDup><dVenc>2024-08-02</dVenc><vDup>2560.00</vDup></dup></cobr></infNFe>"
         "</NFe><protNFe versao=\"" + versao + "\"><infProt><tpAmb>1</tpAmb><chNFe>" + kChaveNFe +
         "</chNFe><dhRecbto>2024-06-03T10:01:00-03:00</dhRecbto><nProt>135240000000001</nProt><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

}  // namespace suite
