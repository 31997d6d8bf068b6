// U_NFe_Layout.cpp - the records of one invoice in the NF-e TXT layout.
#include "edoc/nfe_txt/U_NFe_Layout.h"

#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"

#include <initializer_list>

namespace edoc::nfe_txt {

namespace {

using platform::db::TDataSet;

// The same limit as in U_NFe.cpp, applied again because the referenced invoices lengthen a text
// that was already cut there.
constexpr std::size_t kMaxTextoAdicional = 4344;

/// A value as the record holds it: what the query gave, its "|", CR and LF as blanks.
std::string valor(TDataSet& q, const char* campo) {
  std::string v = q.FieldByName(campo).AsString();
  // The bar ends a field and the CR a record, so either inside a value would shift what follows
  // it. "A|B" becomes "A B", and the length stays the same.
  for (char& c : v)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  return v;
}

/// One record: the identifier and each field's value, each followed by "|".
class Registros {
 public:
  // With CNPJ holding 123, the identifier C02 gives "C02|123|" and a CR. An empty value still
  // writes its bar, so later fields keep their positions.
  void linha(const std::string& id, TDataSet& q, std::initializer_list<const char*> campos) {
    texto_ += id + "|";
    for (const char* c : campos) texto_ += valor(q, c) + "|";
    texto_ += "\r";
  }
  void vazio(const char* id) { texto_ += std::string(id) + "|\r"; }
  // Hands out the text itself, so RegistrosNota can add records built by hand between those made
  // by linha, in the right order.
  std::string& texto() { return texto_; }

 private:
  std::string texto_;
};

int inteiro(TDataSet& q, const char* campo) {
  // Codes compare as numbers, so "01" and "1" are the same. A blank or non-numeric code becomes
  // -1, which matches none of the listed codes and falls to the last branch.
  return platform::StrToIntDef(platform::Trim(q.FieldByName(campo).AsString()), -1);
}

bool tem(const std::string& kind, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds)
    if (kind == k) return true;
  return false;
}

// The code chooses the fields while the identifier comes from TAG_N, so the query must give a tag
// that fits the code. Codes are compared as two-character text here: "0" is not "00" and would
// take the last branch.
void icms(Registros& r, TDataSet& i) {
  const std::string cst = platform::Trim(i.FieldByName("CST").AsString());
  const std::string id = "N" + valor(i, "TAG_N");
  if (cst == "00") r.linha(id, i, {"orig", "CST", "modBC", "vBC", "pICMS", "vICMS"});
  else if (cst == "10")
    r.linha(id, i, {"orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "modBCST", "pMVast", "pRedBCST", "vBCST",
                    "pICMSST", "vICMSST"});
  else if (cst == "20" || cst == "51") r.linha(id, i, {"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS"});
  else if (cst == "30")
    r.linha(id, i, {"orig", "CST", "modBCST", "pMVast", "pRedBCST", "vBCST", "pICMSST", "vICMSST"});
  else if (cst == "40" || cst == "41" || cst == "50") r.linha(id, i, {"orig", "CST"});
  else if (cst == "60") r.linha(id, i, {"orig", "CST", "vBCST", "vICMSST"});
  else if (cst == "70" || cst == "90")
    r.linha(id, i, {"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS", "modBCST", "pMVast", "pRedBCST",
                    "vBCST", "pICMSST", "vICMSST"});
  else r.linha(id, i, {"orig"});  // a code outside the table: the tag and the origin, the record ended
}

void ipi(Registros& r, TDataSet& i) {
  if (platform::Trim(i.FieldByName("CRIA_TAG_O").AsString()) != "SIM") return;
  r.linha("O", i, {"clEnq", "CNPJProd", "cSelo", "qSelo", "cEnq"});
  const int cst = inteiro(i, "CST_IPI");
  // The four codes listed carry a value and the O10 record with base and rate; any other code, a
  // blank one included, writes the code alone.
  const bool tributado = cst == 0 || cst == 49 || cst == 50 || cst == 99;
  const std::string id = "O" + valor(i, "TAG_O07_O08");
  if (tributado) r.linha(id, i, {"CST_IPI", "vIPI"});
  else r.linha(id, i, {"CST_IPI"});
  if (tributado) r.linha("O10", i, {"vBCIPI", "pIPI"});
}

/// PIS (Q, R) or COFINS (S) of an item by its code.
void pisCofins(Registros& r, TDataSet& i, bool pis) {
  const char* cstCampo = pis ? "CST_PIS" : "CST_CONFINS";
  const int cst = inteiro(i, cstCampo);
  const std::string id = std::string(pis ? "Q" : "S") + valor(i, pis ? "TAG_Q" : "TAG_S");
  // The bare group record comes first, and the record chosen by the code follows it under the
  // identifier the query supplies.
  r.vazio(pis ? "Q" : "S");
  if (cst == 1 || cst == 2) {
    if (pis) r.linha(id, i, {cstCampo, "vBC_PIS", "pPIS", "vPIS"});
    else r.linha(id, i, {cstCampo, "vBC_COFINS", "pCOFINS", "vCOFINS"});
  } else if (cst == 3) {
    if (pis) r.linha(id, i, {cstCampo, "qBCProd", "vAliqProd", "vPIS"});
    else r.linha(id, i, {cstCampo, "qBCProd_COFINS", "vAliqProd_COFINS", "vCOFINS"});
  } else if (cst == 4 || (cst >= 6 && cst <= 9)) {
    // Codes 4 and 6 to 9 write just the code. Code 5 is not among them and ends in the last
    // branch.
    r.linha(id, i, {cstCampo});
  } else if (cst == 99) {
    r.linha(id, i, {cstCampo, pis ? "vPIS" : "vCOFINS"});
    if (pis) r.linha("Q07", i, {"vBC_PIS", "pPIS"});
    else r.linha("S07", i, {"vBC_COFINS", "pCOFINS"});
  } else {
    r.linha(id, i, {});  // a code outside the table: the tag alone, the record ended
  }
  // The R records follow the PIS ones and reuse the PIS amounts; they are left out for code 7 and
  // on the COFINS call.
  if (pis && cst != 7) {
    r.linha("R", i, {"vPIS"});
    r.linha("R02", i, {"vBC_PIS", "pPIS"});
  }
}

}  // namespace

// Expects nf to stand on the invoice and does not move it; the other datasets are walked here from
// their first row. Either pointer may be null, which leaves its records out. The order of the
// statements is the order of the records.
std::string RegistrosNota(TDataSet& nf, TDataSet& itens, TDataSet* referenciadas, TDataSet* duplicatas,
                          const std::string& tpnf, const std::string& numero, const std::string& textoAdicional) {
  Registros r;
  r.linha("A", nf, {"versao", "id"});
  std::string& t = r.texto();
  // Built by hand because the number between serie and dEmi comes from the argument, not from a
  // column: in a test run it differs from the invoice's own.
  t += "B|";
  for (const char* c : {"cUF", "cNF", "natOp", "indPag", "mod", "serie"}) t += valor(nf, c) + "|";
  t += numero + "|";
  for (const char* c : {"dEmi", "dSaiEnt", "tpNF", "cMunFG", "tpImp", "tpEmis", "cDV", "tpAmb", "finNFe", "procEmi",
                        "verProc"})
    t += valor(nf, c) + "|";
  t += "\r";
  if (referenciadas && tem(tpnf, {"A", "DE", "DS"}))
    for (referenciadas->First(); !referenciadas->Eof(); referenciadas->Next()) {
      // A referenced invoice with an access key needs only that key; one without it is identified
      // by state, month, issuer, model, series and number.
      if (!platform::Trim(referenciadas->FieldByName("refNFe").AsString()).empty())
        r.linha("B13", *referenciadas, {"refNFe"});
      else r.linha("B14", *referenciadas, {"cUF", "AAMM", "CNPJ", "mod", "serie", "nNF"});
    }
  r.linha("C", nf, {"xNome", "xFant", "IE", "IEST", "IM", "CNAE"});
  r.linha("C02", nf, {"CNPJ"});
  r.linha("C05", nf, {"xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "UF", "CEP", "cPais", "xPais", "fone"});
  r.linha("E", nf, {"xNomedest", "IEdest", "ISUF"});
  // The query decides the number of this record: a TAG_E02_03 of 02 makes the identifier E02.
  r.linha("E" + valor(nf, "TAG_E02_03"), nf, {"CNPJdest"});
  r.linha("E05", nf, {"xLgrdest", "nrodest", "xCpldest", "xBairrodest", "cMundest", "xMundest", "UFdest", "CEPdest",
                      "cPaisdest", "xPaisdest", "fonedest"});
  if (tpnf == "F" && !platform::Trim(nf.FieldByName("sequencial_local_entrega").AsString()).empty())
    r.linha("G", nf, {"CNPJentr", "xLgrentr", "nroentr", "xCplentr", "xBairroentr", "cMunentr", "xMunentr", "UFentr"});

  int n = 0;
  for (itens.First(); !itens.Eof(); itens.Next()) {
    // The item number is counted here from 1 and restarts with each invoice, so it follows the
    // order of the items query.
    t += "H|" + std::to_string(++n) + "|" + valor(itens, "infAdProd") + "|\r";
    r.linha("I", itens, {"cProd", "cEAN", "xProd", "NCM", "EX_TIPI", "genero", "CFOP", "uCom", "qCom", "vUnCom",
                         "vProd", "cEANtrib", "uTrib", "qTrib", "vUnTrib", "vFrete", "vSeg", "vDesc"});
    r.vazio("M");
    r.vazio("N");
    icms(r, itens);
    ipi(r, itens);
    // PIS goes before COFINS, which gives each item the order Q, R, S.
    pisCofins(r, itens, true);
    pisCofins(r, itens, false);
  }

  r.vazio("W");
  r.linha("W02", nf, {"vBC_ICMS", "vICMS", "vBCST_ICMS", "vST", "vProd", "vFrete", "vSeg", "vDesc", "vII", "vIPI",
                      "vPIS", "vCOFINS", "vOutro", "vNF"});
  r.linha("X", nf, {"modFrete"});
  t += "X03|" + valor(nf, "xNome_TRANS") + "|";
  const std::string ie = valor(nf, "IE_TRANS");
  // An exempt carrier gets one blank as its registration; the field keeps its place.
  t += (platform::Trim(ie) == "ISENTO" ? std::string(" ") : ie) + "|";
  for (const char* c : {"xEnder_TRANS", "UF_TRANS", "xMun_TRANS"}) t += valor(nf, c) + "|";
  t += "\r";
  // the column carries the record's identifier and its number
  t += nf.FieldByName("CPF_CNPJ_TRANS").AsString() + "|\r";
  r.linha("X18", nf, {"placa", "UF_placa", "RNTC"});
  r.linha("X26", nf, {"qVol", "esp", "marca", "nVol", "pesoL", "pesoB"});
  if (tpnf == "F") r.linha("X33", nf, {"nLacre"});
  if (duplicatas && tem(tpnf, {"F", "A"})) {
    r.vazio("Y");
    duplicatas->First();
    // Reading the totals does not advance the cursor, so the first row also gives a Y07. Three
    // instalments make one Y02 and three Y07; no rows leave the bare Y.
    if (!duplicatas->Eof()) r.linha("Y02", *duplicatas, {"NFAT", "VOrig", "VDesc", "VLiq"});
    for (; !duplicatas->Eof(); duplicatas->Next()) r.linha("Y07", *duplicatas, {"NDup", "DVenc", "VDup"});
  }
  std::string adicional = textoAdicional;
  // This text comes as an argument and has not passed through valor, so the same separators are
  // blanked here.
  for (char& c : adicional)
    if (c == '|' || c == '\r' || c == '\n') c = ' ';
  t += "Z|" + valor(nf, "infAdFisco") + "|" + valor(nf, "infCpl") + adicional + "|\r";
  return t;
}

std::string TextoComReferenciadas(const std::string& textoAdicional, TDataSet& referenciadas,
                                  const std::string& tpnf) {
  referenciadas.First();
  std::string rotulo;
  // The type of the first referenced invoice stands for all of them; without rows it is empty.
  const std::string tipo =
      referenciadas.Eof() ? std::string() : platform::Trim(referenciadas.FieldByName("TIPO").AsString());
  // Kind DS gets its heading whatever the type, kind A with type D the outgoing one, and type C
  // the complementary heading for the remaining cases. The notes of the referenced invoices are
  // added for A and DS alone.
  if (tpnf == "DS") rotulo = "Entrada devolução referente a:";
  else if (tpnf == "A" && tipo == "D") rotulo = "Saída devolução referente a:";
  else if (tipo == "C") rotulo = "Nota Complementar referente a:";
  if (tpnf == "A" || tpnf == "DS")
    for (; !referenciadas.Eof(); referenciadas.Next()) rotulo += referenciadas.FieldByName("observacao").AsString();
  // The outer Trim removes the joining blank when either side is empty, so a heading alone does
  // not start with a space.
  std::string r = platform::Trim(platform::Trim(textoAdicional) + " " + platform::Trim(rotulo));
  if (r.size() > kMaxTextoAdicional) r.resize(kMaxTextoAdicional);
  return r;
}

// Reads UTF-8 and writes one byte per character. The bytes C3 A9 give code point E9 and the byte
// E9; the euro sign, 20AC, is entry 0 of the table and becomes 80.
std::string ParaWindows1252(const std::string& s) {
  // Windows-1252's 0x80-0x9F by their code points; 0xA0-0xFF are Latin-1's own.
  static constexpr char32_t kAltos[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // a run of ASCII as it stands
    std::size_t ascii = i;
    while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
    if (ascii > i) {
      r.append(s, i, ascii - i);
      i = ascii;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    std::size_t n = 1;
    // The high bits of the first byte give the length of the sequence, and its low bits begin the
    // code point. A byte that cannot start a sequence is taken alone and ends as "?".
    if ((b & 0xE0) == 0xC0) cp = b & 0x1F, n = 2;
    else if ((b & 0xF0) == 0xE0) cp = b & 0x0F, n = 3;
    else if ((b & 0xF8) == 0xF0) cp = b & 0x07, n = 4;
    else cp = 0xFFFD;
    // A sequence cut off by the end of the text uses up what is left and comes out as one "?".
    if (i + n > s.size()) n = s.size() - i, cp = 0xFFFD;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) {
        cp = 0xFFFD;
        // Stops before the byte that does not continue the sequence, so that byte is read again as
        // a new start: C3 followed by "A" gives "?A".
        n = k;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    i += n;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      r += static_cast<char>(cp);
      continue;
    }
    // What is neither copied directly nor in the table becomes "?". The zero entries mark
    // positions without a character and are skipped in the search; entry 5, 2026, becomes the byte
    // 85.
    char saida = '?';
    for (int k = 0; k < 32; ++k)
      if (kAltos[k] && kAltos[k] == cp) saida = static_cast<char>(0x80 + k);
    r += saida;
  }
  return r;
}

}  // namespace edoc::nfe_txt
