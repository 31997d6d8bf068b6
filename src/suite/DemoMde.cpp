// DemoMde.cpp - the demo data set's documents addressed to company 1 by the
// tax authority (TALVO_FIS.MDE_CONSULTARETORNO), one in each state the
// "Importação XML" tab colours, none with an entry invoice yet:
//
//   id   kind  nnf   state                                     issued
//   11   NF-e  2001  pending (no manifest)                     today - 1
//   12   NF-e  2002  aware (event 2)                           today - 2
//   13   NF-e  2003  confirmed (event 1)                       today - 3
//   14   NF-e  2004  unaware (event 3)                         today - 4
//   15   NF-e  2005  aware, XML downloaded                     today - 5
//   16   NF-e  2006  cancelled at the tax authority            today - 6
//   17   NF-e  2007  a manifest but no awareness flag: pending today - 7
//   18   CT-e  2008  pending                                   today - 2
//   19   CT-e  2009  disagreement (event X), in a multi-CT-e   today - 3
//   20   CT-e  2010  denied at the tax authority               today - 8
//   21   NF-e  2011  pending, issued 40 days ago (outside a month's search)
//
// The downloaded document (2005) holds a whole NF-e 4.00 of its issuer.
//
// The carrier integration's CT-e of company 1 (TALVO_VEN.ITEM_MULTICTE and
// MULTICTE_COMPLEMENTAR), all of TRANSPORTES RAPIDO SUL LTDA (supplier 12),
// none finished, with the parameters their import uses (category 4, account
// 41102, cost object 11; the tab is on for company 1):
//
//   id  protocol  number  layout  XML   issued
//   1   9001      2009    -       none  today - 3 (the disagreed 2009 above)
//   2   9002      3001    3.00    yes   today
//   3   9003      3002    4.00    yes   today
//   4   9004      3003    2.00    yes   today
//   complementary:
//   1   9101      2008    4.00    yes   today - 2 (the pending 2008 above)
//
// What their unattended import needs (LoadDemoFreteMultiCTe): category 4
// "FRETE DO MULTI CTE" (model 57) with its automatic entry-tax rules from
// the carrier's state (MS) to the company's (SP), CFOP 2352 without ICMS,
// IPI or PIS/COFINS credit, the components FRETE PESO and PEDAGIO learned as
// materials 8201 and 8202 and the route's municipalities. The import finds
// the carrier by its entity's CNPJ and takes its state from there, so entity
// 112 gets both where it lacks them.
#include <utility>
#include "suite/DemoNotas.h"

#include "platform/Variant.h"
#include "platform/oracle/Session.h"

#include <string>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::Session;

// One document drives up to three tables in LoadDemoManifestos: a row of MDE_CONSULTARETORNO in
// each case, one of HISTORICO_MANIFESTO when it has an event, and one of MDE_XMLNFE when its XML
// counts as downloaded.
struct Documento {
  // Also the source of two derived values: document 12 gets the handle 'H12' and, for its event,
  // history key 112.
  int id;
  // The access key holds the issuer's CNPJ, the model and the number, so it must agree with
  // `emitente`, `especie` and `nnf`. In document 18, after 35 and 2406 come 77888999000105, model
  // 57 for a CT-e, series 001 and 000002008.
  const char* chave;
  const char* especie;
  int nnf;
  const char* situacao;
  const char* emitente;
  // May contain an apostrophe, as in D'AVILA, which works because the loader binds it instead of
  // writing it into the SQL text.
  const char* nome;
  // For document 15 this has to equal the 2300.00 written as a literal in the XML that nfe400
  // builds.
  double valor;
  // Days before today, so the list keeps its ages whenever the demo is loaded. The 40 of document
  // 21 is what puts it outside a month's search.
  int dias;
  const char* evento;  ///< the manifest's event, nullptr for none
  // Both are "S" or "N" and neither may be null. `xml` fills the downloaded and the exported
  // column and also decides whether a document body is stored. `ciencia` is independent of the
  // event: documents 12 and 17 both have event 2, but 12 has "S" and counts as aware while 17 has
  // "N" and stays pending.
  const char* xml, *ciencia;
};

// clang-format off
constexpr Documento kDocumentos[] = {
    {11, "35240611222333000181550010000020011876543219", "NFE", 2001, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 5120.00, 1, nullptr, "N", "N"},
    {12, "35240611222333000181550010000020021876543216", "NFE", 2002, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 830.50, 2, "2", "N", "S"},
    {13, "35240644555666000122550010000020031876543216", "NFE", 2003, "AUTORIZADA", "44555666000122", "D'AVILA INSUMOS AGRICOLAS LTDA", 14900.00, 3, "1", "N", "S"},
    {14, "35240644555666000122550010000020041876543213", "NFE", 2004, "AUTORIZADA", "44555666000122", "D'AVILA INSUMOS AGRICOLAS LTDA", 75.00, 4, "3", "N", "S"},
    {15, "35240611222333000181550010000020051876543218", "NFE", 2005, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 2300.00, 5, "2", "S", "S"},
    {16, "35240644555666000122550010000020061876543218", "NFE", 2006, "CANCELADA", "44555666000122", "D'AVILA INSUMOS AGRICOLAS LTDA", 410.00, 6, nullptr, "N", "N"},
    {17, "35240611222333000181550010000020071876543212", "NFE", 2007, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 99.90, 7, "2", "N", "N"},
    {18, "35240677888999000105570010000020081876543219", "CTE", 2008, "AUTORIZADA", "77888999000105", "TRANSPORTES RAPIDO SUL LTDA", 620.00, 2, nullptr, "N", "N"},
    {19, "35240677888999000105570010000020091876543216", "CTE", 2009, "AUTORIZADA", "77888999000105", "TRANSPORTES RAPIDO SUL LTDA", 580.00, 3, "X", "N", "S"},
    {20, "35240677888999000105570010000020101876543217", "CTE", 2010, "DENEGADA", "77888999000105", "TRANSPORTES RAPIDO SUL LTDA", 300.00, 8, nullptr, "N", "N"},
    {21, "35240611222333000181550010000020111876543215", "NFE", 2011, "AUTORIZADA", "11222333000181", "AGROPECUARIA BOA VISTA LTDA", 1000.00, 40, nullptr, "N", "N"},
};
// clang-format on

/// A whole NF-e 4.00 of AGROPECUARIA BOA VISTA LTDA to company 1: one item of 2,300.00.
std::string nfe400(const char* chave, int nnf) {
  // The key needs its 44 digits: substr(43) takes the last one as cDV, 8 for document 2005, and
  // throws std::out_of_range on a key shorter than 43.
  const std::string k = chave, n = std::to_string(nnf);
  // Only the key, its check digit and the number vary. State, code, issuer, dates and amounts are
  // literals, so the result is consistent only for a key of this issuer with state 35 and code
  // 87654321. The amounts agree by hand: 100 x 23 = 2300.00, 12% ICMS is 276.00, and the one
  // installment and the payment are 2300.00 each. The issue date is fixed and does not follow
  // `dias`.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
         "versao=\"4.00\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + k +
         "\"><ide><cUF>35</cUF><cNF>87654321</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie>"
         "<nNF>" + n + "</nNF><dhEmi>2024-06-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
         "<cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>" + k.substr(43) + "</cDV><tpAmb>1</tpAmb>"
         "<finNFe>1</finNFe><indFinal>0</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>1.0</verProc></ide>"
         "<emit><CNPJ>11222333000181</CNPJ><xNome>AGROPECUARIA BOA VISTA LTDA</xNome><enderEmit><xLgr>RUA DAS "
         "PALMEIRAS</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
         "<CEP>01000000</CEP></enderEmit><IE>110042490114</IE><CRT>3</CRT></emit>"
         "<dest><CNPJ>12345678000195</CNPJ><xNome>Empresa Demonstração Ltda</xNome><enderDest><xLgr>AVENIDA "
         "AFONSO PENA</xLgr><nro>1000</nro><xBairro>CENTRO</xBairro><cMun>5002704</cMun><xMun>CAMPO GRANDE</xMun>"
         "<UF>MS</UF><CEP>79002000</CEP></enderDest><indIEDest>1</indIEDest><IE>283456789</IE></dest>"
         "<det nItem=\"1\"><prod><cProd>BV-100</cProd><cEAN>SEM GTIN</cEAN><xProd>RACAO BOVINA 40KG</xProd>"
         "<NCM>23099090</NCM><CFOP>6102</CFOP><uCom>SC</uCom><qCom>100.0000</qCom><vUnCom>23.0000000000</vUnCom>"
         "<vProd>2300.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>SC</uTrib><qTrib>100.0000</qTrib>"
         "<vUnTrib>23.0000000000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST>"
         "<modBC>3</modBC><vBC>2300.00</vBC><pICMS>12.00</pICMS><vICMS>276.00</vICMS></ICMS00></ICMS><IPI><cEnq>999"
         "</cEnq><IPINT><CST>53</CST></IPINT></IPI><PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07"
         "</CST></COFINSNT></COFINS></imposto></det>"
         "<total><ICMSTot><vBC>2300.00</vBC><vICMS>276.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
         "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>2300.00</vProd>"
         "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
         "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>2300.00</vNF>"
         "</ICMSTot></total><transp><modFrete>0</modFrete></transp><cobr><fat><nFat>" + n + "</nFat><vOrig>2300.00"
         "</vOrig><vDesc>0.00</vDesc><vLiq>2300.00</vLiq></fat><dup><nDup>001</nDup><dVenc>2024-07-10</dVenc>"
         "<vDup>2300.00</vDup></dup></cobr><pag><detPag><tPag>15</tPag><vPag>2300.00</vPag></detPag></pag></infNFe>"
         "</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic><chNFe>" + k +
         "</chNFe><dhRecbto>2024-06-10T10:01:00-03:00</dhRecbto><nProt>135240000000001</nProt><cStat>100</cStat>"
         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
}

/// A whole CT-e of TRANSPORTES RAPIDO SUL LTDA for company 1 (the taker, as recipient) in `versao`,
/// of 1,500.00 in two components, carrying one NF-e; `tipo` 1 a complementary one.
std::string cte(const char* versao, const char* chave, int numero, int tipo) {
  // State, code and check digit are cut out of the key, so they cannot disagree with it. For
  // 50241277888999000105570010000030011300130010, substr(0, 2) gives cUF 50, substr(35, 8) gives
  // cCT 30013001 and substr(43) gives cDV 0. A key shorter than 43 digits makes a substr throw.
  const std::string v = versao, k = chave, n = std::to_string(numero);
  // `tipo` goes into tpCTe and picks the block that follows the taxes: 1 refers to the key of CT-e
  // 3001, other values describe a cargo with NF-e 2005, whose key matches document 15. The
  // parentheses around that choice are needed because + binds tighter than ?:. Components of
  // 1420.00 and 80.00 make the 1500.00, with 12% ICMS of 180.00. The protocol takes three digits
  // of the number to reach fifteen in all: 2008 ends it in 200.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"" +
         v + "\"><CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"" + v + "\" Id=\"CTe" + k +
         "\"><ide><cUF>" + k.substr(0, 2) + "</cUF><cCT>" + k.substr(35, 8) + "</cCT><CFOP>6352</CFOP><natOp>PRESTACAO "
         "DE SERVICO DE TRANSPORTE</natOp><mod>57</mod><serie>1</serie><nCT>" + n + "</nCT>"
         "<dhEmi>2024-12-02T08:00:00-04:00</dhEmi><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>" + k.substr(43) +
         "</cDV><tpAmb>1</tpAmb><tpCTe>" + std::to_string(tipo) + "</tpCTe><procEmi>0</procEmi><verProc>TMS 2.1</verProc>"
         "<cMunEnv>5002704</cMunEnv><xMunEnv>CAMPO GRANDE</xMunEnv><UFEnv>MS</UFEnv><modal>01</modal><tpServ>0</tpServ>"
         "<cMunIni>3550308</cMunIni><xMunIni>SAO PAULO</xMunIni><UFIni>SP</UFIni><cMunFim>5002704</cMunFim>"
         "<xMunFim>CAMPO GRANDE</xMunFim><UFFim>MS</UFFim><retira>1</retira><indIEToma>1</indIEToma><toma3><toma>3"
         "</toma></toma3></ide><emit><CNPJ>77888999000105</CNPJ><IE>283000111</IE><xNome>TRANSPORTES RAPIDO SUL LTDA"
         "</xNome><enderEmit><xLgr>RUA DOS CAMINHOES</xLgr><nro>50</nro><xBairro>INDUSTRIAL</xBairro><cMun>5002704"
         "</cMun><xMun>CAMPO GRANDE</xMun><CEP>79100000</CEP><UF>MS</UF></enderEmit><CRT>3</CRT></emit>"
         "<rem><CNPJ>11222333000181</CNPJ><IE>110042490114</IE><xNome>AGROPECUARIA BOA VISTA LTDA</xNome><enderReme>"
         "<xLgr>RUA DAS PALMEIRAS</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO"
         "</xMun><UF>SP</UF></enderReme></rem><dest><CNPJ>12345678000195</CNPJ><IE>283456789</IE><xNome>Empresa "
         "Demonstração Ltda</xNome><enderDest><xLgr>AVENIDA AFONSO PENA</xLgr><nro>1000</nro><xBairro>CENTRO</xBairro>"
         "<cMun>5002704</cMun><xMun>CAMPO GRANDE</xMun><UF>MS</UF></enderDest></dest>"
         "<vPrest><vTPrest>1500.00</vTPrest><vRec>1500.00</vRec><Comp><xNome>FRETE PESO</xNome><vComp>1420.00</vComp>"
         "</Comp><Comp><xNome>PEDAGIO</xNome><vComp>80.00</vComp></Comp></vPrest><imp><ICMS><ICMS00><CST>00</CST>"
         "<vBC>1500.00</vBC><pICMS>12.00</pICMS><vICMS>180.00</vICMS></ICMS00></ICMS></imp>" +
         (tipo == 1 ? "<infCteComp><chCTe>50241277888999000105570010000030011300130010</chCTe></infCteComp>"
                    : "<infCTeNorm><infCarga><vCarga>2300.00</vCarga><proPred>RACAO BOVINA</proPred><infQ><cUnid>01"
                      "</cUnid><tpMed>PESO BRUTO</tpMed><qCarga>4000.0000</qCarga></infQ></infCarga><infDoc><infNFe>"
                      "<chave>35240611222333000181550010000020051876543218</chave></infNFe></infDoc><infModal "
                      "versaoModal=\"" + v + "\"><rodo><RNTRC>45000111</RNTRC></rodo></infModal><cobr><fat><nFat>" +
                      n + "</nFat><vOrig>1500.00</vOrig><vDesc>0.00</vDesc><vLiq>1500.00</vLiq></fat></cobr>"
                      "</infCTeNorm>") +
         "</infCte></CTe><protCTe versao=\"" + v + "\"><infProt><tpAmb>1</tpAmb><verAplic>MS-1</verAplic><chCTe>" + k +
         "</chCTe><dhRecbto>2024-12-02T08:01:00-04:00</dhRecbto><nProt>150240000000" + n.substr(0, 3) +
         "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe></cteProc>";
}

// One CT-e of the carrier integration, a row of ITEM_MULTICTE. Its XML is not kept here but built
// by cte from the key, number and layout while loading.
struct MultiCTe {
  // The other keys of the row are derived from these two: id 2 with protocol 9002 gets shipping
  // manifest 502, order 602, load protocol 8002 and token 'T9002'.
  int id, protocolo;
  // The first entry repeats the key of document 19, so the same CT-e appears both among the tax
  // authority's documents and in the carrier's integration. The other three keys are not in
  // kDocumentos.
  const char* chave;
  int numero;
  const char* versao;  ///< the XML's layout, nullptr for none stored
  // Days before today, as in Documento; the first entry's 3 matches document 19, which has the
  // same key.
  int dias;
};

// clang-format off
constexpr MultiCTe kMultiCTe[] = {
    {1, 9001, "35240677888999000105570010000020091876543216", 2009, nullptr, 3},
    {2, 9002, "50241277888999000105570010000030011300130010", 3001, "3.00", 0},
    {3, 9003, "50241277888999000105570010000030021300230020", 3002, "4.00", 0},
    {4, 9004, "50241277888999000105570010000030031300330030", 3003, "2.00", 0},
};
// clang-format on

}  // namespace

// Loads the tax authority's documents with their events and XML, then the carrier's CT-e, the
// complementary one and company 1's parameters. The inserts of both loops have fixed keys and no
// check of their own, so those rows must not exist yet when it is called; only the complementary
// CT-e tests for its row first.
void LoadDemoManifestos(Session& s) {
  for (const Documento& d : kDocumentos) {
    // Each statement gets its own set of binds holding just the names it uses. The event's name
    // and the document body are therefore left out here and bound separately below.
    Binds b{{"id", Variant(d.id)},        {"chave", Variant(d.chave)},       {"especie", Variant(d.especie)},
            {"nnf", Variant(d.nnf)},      {"situacao", Variant(d.situacao)}, {"emitente", Variant(d.emitente)},
            {"nome", Variant(d.nome)},    {"valor", Variant(d.valor)},       {"dias", Variant(d.dias)},
            {"xml", Variant(d.xml)},      {"ciencia", Variant(d.ciencia)}};
    // A name used twice, such as :id or :dias, takes its value from the one bind. Dates are day
    // fractions: document 11 is issued yesterday at 10:00 (10 / 24) and authorised at 11:00 (11 /
    // 24). The kind of document goes into TIPO_CONSULTA.
    s.Execute("INSERT INTO TALVO_FIS.MDE_CONSULTARETORNO (ID_MDECONSULTARETORNO, CODIGO_EMPRESA, CHAVE, SERIE, "
              "NNF, HANDLE, SITUACAO_NFE, CNPJ_EMITENTE, NOME_EMITENTE, VALOR_TOTAL, DHEMI, DATA_AUTORIZACAO, "
              "DOC_DESTINATARIO, NOME_DESTINATARIO, TIPO_CONSULTA, XML_DOWNLOAD, XML_EXPORTADO, "
              "ARQUIVO_XML_INVALIDO, CIENCIAOPERACAO_CONFIRMADA) VALUES (:id, 1, :chave, '1', :nnf, "
              "'H' || :id, :situacao, :emitente, :nome, :valor, TRUNC(SYSDATE) - :dias + 10 / 24, "
              "TRUNC(SYSDATE) - :dias + 11 / 24, '12345678000195', 'Empresa Demonstração Ltda', :especie, "
              ":xml, :xml, 'N', :ciencia)",
              b);
    // The set is built even for a document without an event, so the empty text stands in to keep a
    // null pointer out of Variant; the insert that would use it is then skipped.
    Binds h{{"id", Variant(d.id)}, {"chave", Variant(d.chave)}, {"evento", Variant(d.evento ? d.evento : "")},
            {"dias", Variant(d.dias)}};
    // Runs for documents 12, 13, 14, 15, 17 and 19. Adding 100 to the id gives keys 112 to 119,
    // and the event is dated noon of the issue day, an hour after the authorisation.
    if (d.evento)
      s.Execute("INSERT INTO TALVO_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO, "
                "DATA_EVENTO, USUARIO, JUSTIFICATIVA, WEBSERVICE_RETORNO) VALUES (100 + :id, :chave, :evento, "
                "TRUNC(SYSDATE) - :dias + 12 / 24, 'DEMO', NULL, "
                "'135|Evento registrado e vinculado a NF-e|AUTORIZADA|')",
                h);
    // The body is built for each document, CT-e included, but stored only for those marked "S". So
    // each key in the table must be long enough for nfe400, even where its XML is thrown away.
    Binds x{{"chave", Variant(d.chave)}, {"xml", Variant(nfe400(d.chave, d.nnf))}};
    // Compares the first character, so `xml` must point to text. Only document 15 passes; its file
    // name is the key followed by .zip.
    if (*d.xml == 'S')
      s.Execute("INSERT INTO TALVO_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML) VALUES (:chave, "
                ":chave || '.zip', :xml)",
                x);
  }
  for (const MultiCTe& m : kMultiCTe) {
    // An entry without a layout stores a NULL XML. The test must come before the call, because cte
    // builds a std::string from `versao` and that is undefined for a null pointer. The last
    // argument, 0, asks for a normal CT-e with cargo.
    Binds b{{"id", Variant(m.id)},
            {"protocolo", Variant(m.protocolo)},
            {"chave", Variant(m.chave)},
            {"numero", Variant(m.numero)},
            {"dias", Variant(m.dias)},
            {"xml", m.versao ? Variant(cte(m.versao, m.chave, m.numero, 0)) : Variant::Null()}};
    // The rows go in as integrated (INTEGRADO 1) but not finished (CTE_FINALIZADO 0), issued at
    // 08:00 of their day. Number 2009 therefore shows 08:00 three days ago.
    s.Execute("INSERT INTO TALVO_VEN.ITEM_MULTICTE (ID_ITEM_MULTICTE, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, "
              "SEQUENCIAL_PEDIDO, INTEGRADO, PROTOCOLO_INTEGRACAO, PROTOCOLO_INTEGRACAO_CARGA, TOKEN_NF, CTE_NUMERO, "
              "CTE_SERIE, CTE_CHAVE_ACESSO, CTE_DATA_EMISSAO, CTE_SITUACAO, CTE_XML, CTE_FINALIZADO) VALUES (:id, 1, "
              "500 + :id, 600 + :id, 1, :protocolo, 8000 + :id, 'T' || :protocolo, :numero, '1', :chave, "
              "TRUNC(SYSDATE) - :dias + 8 / 24, 'A', :xml, 0)",
              b);
  }
  // Taken by position: index 7 is the eighth entry, document 18 with number 2008. An entry
  // inserted before it would shift the key, while the number 2008 and the age of two days are
  // literals in the statement below and would not follow.
  const char* complementar = kDocumentos[7].chave;
  // The final 1 makes cte write the complementary form, which refers to CT-e 3001 instead of
  // listing a cargo. The XML is built before the statement finds out whether the row already
  // exists.
  Binds c{{"chave", Variant(complementar)}, {"xml", Variant(cte("4.00", complementar, 2008, 1))}};
  // An earlier demo file keeps its complementary CT-e when its other documents are loaded again.
  s.Execute("INSERT INTO TALVO_VEN.MULTICTE_COMPLEMENTAR (ID_MULTICTE_COMPLEMENTAR, CODIGO_EMPRESA, INTEGRADO, "
            "PROTOCOLO_INTEGRACAO, CTE_NUMERO, CTE_SERIE, CTE_CHAVE_ACESSO, CTE_DATA_EMISSAO, CTE_SITUACAO, CTE_XML, "
            "CTE_FINALIZADO) SELECT 1, 1, 1, 9101, 2008, '1', :chave, TRUNC(SYSDATE) - 2 + 8 / 24, 'A', :xml, 0 "
            "FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM TALVO_VEN.MULTICTE_COMPLEMENTAR WHERE ID_MULTICTE_COMPLEMENTAR = 1)",
            c);
  Binds none;
  // Changes the parameter row of company 1 and does nothing if there is none. Normal and
  // complementary CT-e share category 4, the one LoadDemoFreteMultiCTe adds where it is missing.
  s.Execute("UPDATE TALVO_VEN.PARAMETROS SET MULTICTE_CATEGORIA = 4, MULTICTE_COMP_CATEGORIA = 4, "
            "MULTICTE_CONTA_CONTABIL = 41102, MULTICTE_OBJETO_CUSTO = 11, ATIVAR_INTEGRACAO_MULTI_CTE = 1 "
            "WHERE CODIGO_EMPRESA = 1",
            none);
}

// Walks a table of pairs, a counting query and the statement to run when it counts nothing, so it
// can be called again on a filled database. The order of the pairs matters: the category, the unit
// and the materials come before the stock, conversion and component rows that name them, and CFOP
// 2352 and tax situation 590 before the ICMS rule that uses both.
void LoadDemoFreteMultiCTe(Session& s) {
  // The statements hold their values as literals, so this one empty set serves all the queries and
  // inserts.
  Binds none;
  // Each row only where it is missing: an older demo database gets what it lacks.
  static const std::pair<const char*, const char*> kLinhas[] = {
      {"SELECT COUNT(*) FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 4",
        "INSERT INTO TALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, "
        "ID_MODELO_DOCUMENTO_EFD, IMPRIME_NOTA_DEVOLUCAO) VALUES (4, 'FRETE DO MULTI CTE', 2, 0)"},
      {nullptr,
        "INSERT INTO TALVO_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) SELECT 'SV', 'SERVIÇO' FROM DUAL "
        "WHERE NOT EXISTS (SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE CODIGO_UNIDADE_MEDIDA = 'SV')"},
      {"SELECT COUNT(*) FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = 8201",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, TIPO_MATERIAL, SITUACAO, "
        "CODIGO_ALMOXARIFADO) VALUES (8201, 'FRETE SOBRE COMPRAS', 'SV', 'S', 'D', 71)"},
      {"SELECT COUNT(*) FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = 8202",
        "INSERT INTO TALVO_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, TIPO_MATERIAL, SITUACAO, "
        "CODIGO_ALMOXARIFADO) VALUES (8202, 'PEDÁGIO', 'SV', 'S', 'D', 71)"},
      {"SELECT COUNT(*) FROM TALVO_MAT.ESTOQUE WHERE CODIGO_MATERIAL = 8201 AND CODIGO_ALMOXARIFADO = 71",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (8201, 71, 1)"},
      {"SELECT COUNT(*) FROM TALVO_MAT.ESTOQUE WHERE CODIGO_MATERIAL = 8202 AND CODIGO_ALMOXARIFADO = 71",
        "INSERT INTO TALVO_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (8202, 71, 1)"},
      {"SELECT COUNT(*) FROM TALVO_MAT.CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL = 8201 AND UNIDADE_MEDIDA_CONVERSAO = 'SV'",
        "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
        "UNIDADE_DEFAULT) VALUES (8201, 'SV', 1, 1)"},
      {"SELECT COUNT(*) FROM TALVO_MAT.CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL = 8202 AND UNIDADE_MEDIDA_CONVERSAO = 'SV'",
        "INSERT INTO TALVO_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
        "UNIDADE_DEFAULT) VALUES (8202, 'SV', 1, 1)"},
      {"SELECT COUNT(*) FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE WHERE ID_PARAMETRO_IMPORT_XML_CTE = 8201",
        "INSERT INTO TALVO_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, SEQUENCIAL_CATEGORIA_ENTRADA, "
        "MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA) VALUES (8201, 4, 'FRETE PESO', 8201, 'SV')"},
      {"SELECT COUNT(*) FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE WHERE ID_PARAMETRO_IMPORT_XML_CTE = 8202",
        "INSERT INTO TALVO_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, SEQUENCIAL_CATEGORIA_ENTRADA, "
        "MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA) VALUES (8202, 4, 'PEDAGIO', 8202, 'SV')"},
      {"SELECT COUNT(*) FROM TALVO_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = 2352",
        "INSERT INTO TALVO_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, NOME, TIPO_NATUREZA, OPERACAO) "
        "VALUES (2352, 'AQUISIÇÃO DE SERVIÇO DE TRANSPORTE POR ESTABELECIMENTO INDUSTRIAL', 'FE', 'E')"},
      {"SELECT COUNT(*) FROM TALVO_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = '590'",
        "INSERT INTO TALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, CODIGO_TIPO_TRIBUTACAO, "
        "SUBSTITUICAO_TRIBUTARIA, CODIGO_TIPO_REDUCAO, DIFERIMENTO) "
        "VALUES ('590', 'NACIONAL COM CONTEÚDO DE IMPORTAÇÃO ATÉ 40% - OUTRAS', 3, 0, 0, 0)"},
      {"SELECT COUNT(*) FROM TALVO_FIS.BASE_CREDITO_CFOP WHERE CODIGO_BASE_CREDITO = 2 AND CODIGO_NATUREZA_OPERACAO = 2352",
        "INSERT INTO TALVO_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (2, 2352)"},
      {"SELECT COUNT(*) FROM TALVO_FIS.TIPO_CREDITO_CFOP WHERE CODIGO_TIPO_CREDITO = 101 AND CODIGO_NATUREZA_OPERACAO = 2352",
        "INSERT INTO TALVO_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) VALUES (101, 2352)"},
      {"SELECT COUNT(*) FROM TALVO_FIS.PARAMETRO_IMP_ENT_ICMS WHERE ID_PARAMETRO_IMP_ENT_ICMS = 8201",
        "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
        "UF_ORIGEM, UF_DESTINO, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, CREDITA_ICMS, "
        "ALIQUOTA_ORIGEM, ALIQUOTA_ICMS_INTERNO, DATA_INICIAL, USUARIO_CRIACAO) "
        "VALUES (8201, 4, 'MS', 'SP', 2352, '590', 0, 0, 12, 18, TO_DATE('01/01/2024', 'DD/MM/YYYY'), 'DEMO')"},
      {"SELECT COUNT(*) FROM TALVO_FIS.PARAMETRO_IMP_ENT_IPI WHERE ID_PARAMETRO_IMP_ENT_IPI = 8201",
        "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
        "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, CREDITA_IPI) VALUES (8201, 4, '03', 0, 0)"},
      {"SELECT COUNT(*) FROM TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS WHERE ID_PARAMETRO_IMP_ENT_PISCOFINS = 8201",
        "INSERT INTO TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
        "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS, CREDITA_PIS, "
        "CREDITA_COFINS) VALUES (8201, 4, '70', 0, 0, 0, 0)"},
      {"SELECT COUNT(*) FROM TALVO_FIN.CIDADE WHERE ID_CIDADE = 820001",
        "INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) "
        "VALUES (820001, 'SÃO PAULO', 'SP', '3550308')"},
      {"SELECT COUNT(*) FROM TALVO_FIN.CIDADE WHERE ID_CIDADE = 820002",
        "INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) "
        "VALUES (820002, 'CAMPO GRANDE', 'MS', '5002704')"},
      // the carrier found by its CNPJ, its state the route's origin
      {nullptr,
        "UPDATE TALVO_VEN.ENTIDADE SET CPF_CNPJ = NVL(CPF_CNPJ, '77888999000105'), UF = NVL(UF, 'MS') "
        "WHERE ID_ENTIDADE = 112"},
      {nullptr,
        "UPDATE TALVO_VEN.PARAMETROS SET MULTICTE_CATEGORIA = 4, MULTICTE_COMP_CATEGORIA = 4, "
        "ATIVAR_INTEGRACAO_MULTI_CTE = 1 WHERE CODIGO_EMPRESA = 1 AND MULTICTE_CATEGORIA = 2"},
  };
  // `falta` is the counting query and `linha` the statement. They run strictly in table order, so
  // a new row has to be placed after the rows it refers to.
  for (const auto& [falta, linha] : kLinhas) {
    // A null query marks a statement that guards itself and runs on each call. The unit is
    // inserted under its own NOT EXISTS, NVL keeps a CNPJ and state the carrier already has, and
    // the parameters change only while the category is 2, so after one run they no longer match.
    if (falta) {
      auto c = s.Query(falta, none);
      // Only the key is compared: a row that exists is left alone even if its other columns differ
      // from the ones here. Changing a literal in the table therefore reaches new databases but
      // not those already loaded.
      if (c->Next() && c->Value(0).AsInteger() > 0) continue;
    }
    // Reached for a missing row or a self-guarding statement. With all rows present, just the
    // three entries without a query get here.
    s.Execute(linha, none);
  }
}

}  // namespace suite
