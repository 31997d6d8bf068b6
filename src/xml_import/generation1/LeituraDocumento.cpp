// LeituraDocumento.cpp - the header, transport, title, related-document and
// paying-party reads of the generation-1 import over the NF-e 2.00 and
// CT-e 1.04 bindings, and the carrier's installment plan.
#include "xml_import/generation1/LeituraDocumento.h"

#include "documents/cte/procCTe_v104.h"
#include "documents/nfe_legacy/procNFe_v200.h"

#include <cmath>

namespace xml_import::generation1 {

namespace {

using platform::xml::TXMLNode;

// Raised by the converters and by nothing else here; both document reads catch it and hand its
// text back as their result, so it does not leave them.
struct Falha {
  std::string motivo;
};

double numero(const std::string& texto, const std::string& elemento) {
  std::optional<double> v = NumeroXML(texto);
  if (!v) throw Falha{"valor inválido em " + elemento + ": \"" + texto + "\""};
  return *v;
}

std::string data(const std::string& texto, const std::string& elemento) {
  std::optional<std::string> d = DataXML(texto);
  if (!d) throw Falha{"data inválida em " + elemento + ": \"" + texto + "\""};
  return *d;
}

// With a null node these two give "" and null, so a chain such as filho(filho(inf, "cobr"), "dup")
// passes over a missing group without a check at each step.
std::string texto(TXMLNode* n, const char* nome) { return n ? n->FindChildText(nome) : std::string(); }
TXMLNode* filho(TXMLNode* n, const char* nome) { return n ? n->FindChild(nome) : nullptr; }

/// first and its following siblings of the same name, in document order.
template <class F>
void irmaosDoMesmoNome(TXMLNode* primeiro, const char* nome, F&& f) {
  // The index counts matching elements from 1, not siblings, so dup[2] in a message is the second
  // dup even when other nodes lie between.
  int i = 1;
  for (TXMLNode* n = primeiro; n; n = n->NextSibling()) {
    if (n->GetNodeType() != platform::xml::NodeType::Element || n->LocalName() != nome) continue;
    f(n, i++);
  }
}

std::string indice(const char* caminho, int i) { return std::string(caminho) + "[" + std::to_string(i) + "]"; }

double centavos(double v) {
  // halves away from zero, on the decimal value the product stands for
  const double c = v * 100;
  // The nudge repairs binary noise before rounding: 1.005 * 100 comes out just under 100.5 and
  // would round to 100; with 1e-7 added it gives 101, so 1.01. It takes the sign of the value so
  // that negatives round away from zero too.
  return std::round(c + (c < 0 ? -1e-7 : 1e-7)) / 100;
}

}  // namespace

// Fields are filled in reading order, so after a failure out holds what was read before the bad
// element; use it only when the result carries no failure.
LeituraResult LeDocumentoNFe(documents::nfe200::TXMLTNfeProc& raiz, DocumentoLido& out) {
  out = DocumentoLido();
  out.tipo = TipoDocumento::NFe;
  try {
    auto* inf = raiz.Get_NFe()->Get_infNFe();
    out.ChaveAcessoNFe = inf->Get_Id();
    auto* ide = inf->Get_ide();
    out.DataEmissao = data(ide->Get_dEmi(), "ide/dEmi");
    out.NumeroNota = ide->Get_nNF();
    out.Serie = ide->Get_serie();
    out.Especie = ide->Get_mod();
    auto* tot = inf->Get_total()->Get_ICMSTot();
    out.DespesasAcessorias = tot->Get_vOutro();
    out.ValorTotal = tot->Get_vNF();
    out.Descontos = tot->Get_vDesc();
    out.TotalProdutos = tot->Get_vProd();
    out.ValorIPINota = tot->Get_vIPI();
    out.ValorFrete = tot->Get_vFrete();
    out.SubstituicaoICMS = tot->Get_vST();
    // The total is kept twice, as the document's text and as a number. The other totals above are
    // copied as texts without conversion.
    out.nValotTotalNF = numero(out.ValorTotal, "total/ICMSTot/vNF");
    auto* transp = inf->Get_transp();
    auto* vols = transp->Get_vol();
    // Each volume overwrites the one before: the last vol gives the weights and the kind, and
    // nothing is summed. Without a vol the three fields keep their defaults.
    for (int i = 0; i < vols->Count(); ++i) {
      auto* vol = vols->Get_Item(i);
      out.PesoBruto = vol->Get_pesoB();
      out.PesoLiquido = vol->Get_pesoL();
      out.EspVol = vol->Get_esp();
    }
    out.PlacaTransporte = transp->Get_veicTransp()->Get_placa();
    out.UFTransportadora = transp->Get_transporta()->Get_UF();
    irmaosDoMesmoNome(filho(filho(inf, "cobr"), "dup"), "dup", [&](TXMLNode* d, int i) {
      ParcelaLida p;
      p.Valor = numero(texto(d, "vDup"), indice("cobr/dup", i) + "/vDup");
      p.NumeroDuplicata = texto(d, "nDup");
      p.DataVencimento = data(texto(d, "dVenc"), indice("cobr/dup", i) + "/dVenc");
      out.Parcelas.push_back(std::move(p));
    });
  } catch (const Falha& f) {
    return {f.motivo};
  }
  return {};
}

LeituraResult LeDocumentoCTe(documents::cte104::TXMLCteProc& raiz, DocumentoLido& out) {
  out = DocumentoLido();
  out.tipo = TipoDocumento::CTe;
  try {
    auto* inf = raiz.Get_CTe()->Get_infCte();
    const std::string id = inf->Get_Id();
    // An Id of 47 characters is a 3-letter prefix plus the 44-digit access key, and the key alone
    // is kept. An Id of another length is taken whole.
    out.ChaveAcessoNFe = id.size() == 47 ? id.substr(3) : id;
    auto* ide = inf->Get_ide();
    out.DataEmissao = data(ide->Get_dhEmi(), "ide/dhEmi");
    out.NumeroNota = ide->Get_nCT();
    out.Serie = ide->Get_serie();
    out.Especie = "57";
    out.ValorTotal = out.valorServico = inf->Get_vPrest()->Get_vTPrest();
    out.DespesasAcessorias = out.Descontos = out.TotalProdutos = out.ValorIPINota = out.ValorFrete =
        out.SubstituicaoICMS = "0";
    out.cMunicipioOrigem = ide->Get_cMunIni();
    out.cMunicipioDestino = ide->Get_cMunFim();
    out.UFIni = ide->Get_UFIni();
    out.UFFim = ide->Get_UFFim();
    out.PesoBruto = out.PesoLiquido = out.EspVol = "0";
    out.nValotTotalNF = numero(out.ValorTotal, "vPrest/vTPrest");
    TXMLNode* norm = filho(inf, "infCTeNorm");
    irmaosDoMesmoNome(filho(filho(norm, "cobr"), "fat"), "fat", [&](TXMLNode* f, int i) {
      ParcelaLida p;
      const std::string vOrig = texto(f, "vOrig");
      // A fat without vOrig still gives a title, with the default value; a vOrig that has text
      // must convert.
      if (!vOrig.empty()) p.Valor = numero(vOrig, indice("infCTeNorm/cobr/fat", i) + "/vOrig");
      // Number and due date come from the CT-e itself, so the titles of one document share both.
      p.NumeroDuplicata = out.NumeroNota;
      p.DataVencimento = out.DataEmissao;
      out.Parcelas.push_back(std::move(p));
    });
    TXMLNode* rem = filho(inf, "rem");
    TXMLNode* infNF = filho(rem, "infNF");
    const char* origem = "rem/infNF";
    // The fallback applies when rem has no infNF at all; the two places are not merged. origem
    // follows the choice so that a failure names the right path.
    if (!infNF) {
      infNF = filho(norm, "infNF");
      origem = "infCTeNorm/infNF";
    }
    irmaosDoMesmoNome(infNF, "infNF", [&](TXMLNode* n, int i) {
      DocumentoRelacionadoLido r;
      r.DataEmissao = data(texto(n, "dEmi"), indice(origem, i) + "/dEmi");
      r.serie = texto(n, "serie");
      r.Nota = texto(n, "nDoc");
      r.Mod = texto(n, "mod");
      r.Valor = texto(n, "vNF");
      // Called for its check alone: a note number that does not convert fails the read, while an
      // empty one passes.
      if (!r.Nota.empty()) numero(r.Nota, indice(origem, i) + "/nDoc");
      r.especie = r.Mod == "01" || r.Mod == "1" ? "NF" : r.Mod == "04" || r.Mod == "4" ? "NFP" : "";
      out.Relacionados.push_back(std::move(r));
    });
    // These follow the infNF entries in the list and carry just the key and the kind.
    irmaosDoMesmoNome(filho(rem, "infNFe"), "infNFe", [&](TXMLNode* n, int) {
      DocumentoRelacionadoLido r;
      r.chaveacesso = texto(n, "chave");
      r.especie = r.Mod = "NFe";
      out.Relacionados.push_back(std::move(r));
    });
  } catch (const Falha& f) {
    return {f.motivo};
  }
  return {};
}

TomadorCTe BuscaCNPJTomadorCTe(documents::cte104::TXMLInfCte& inf) {
  auto* ide = inf.Get_ide();
  const std::string toma3 = texto(filho(ide, "toma3"), "toma");
  // Must come before the read below, which then sees this value; it replaces a toma03 value
  // already there, and the caller's tree stays changed.
  if (!toma3.empty()) ide->Get_toma03()->Set_toma(toma3);
  const std::string toma = texto(filho(ide, "toma03"), "toma");
  if (toma == "1") return {inf.Get_exped()->Get_CNPJ(), "Expedidor"};
  if (toma == "2") return {inf.Get_receb()->Get_CNPJ(), "Recebedor"};
  if (toma == "3") return {inf.Get_dest()->Get_CNPJ(), "Destinatario"};
  if (toma == "4") return {ide->Get_toma4()->Get_CNPJ(), "Tomador"};
  return {inf.Get_rem()->Get_CNPJ(), "Remetente"};
}

// Total 100 with three rules of 33.33 percent gives 33.33, 33.33 and 33.34: the last title absorbs
// the rounding, so the titles add up to the total.
std::vector<TituloFrete> TitulosFrete(const std::vector<RegraParcela>& regras, double total, bool porCriterio) {
  std::vector<TituloFrete> titulos;
  double acumulado = 0;
  for (std::size_t i = 0; i < regras.size(); ++i) {
    const RegraParcela& r = regras[i];
    // The final row counts as last even when its number is below ultima, so an incomplete plan
    // still distributes the whole total.
    const bool ultima = r.numero == r.ultima || i + 1 == regras.size();
    double valor = 0;
    if (!ultima) {
      valor = centavos(r.percentual * total / 100);
      acumulado += valor;
    } else {
      valor = centavos(total - acumulado);
    }
    if (valor <= 0) continue;
    // A plan with a single installment is not approved here, since ultima must exceed 1.
    const bool aprovado = r.numero == 1 && r.ultima > 1 && (!porCriterio || r.criterio == "S");
    titulos.push_back({valor, r.diasVencimento, aprovado});
  }
  return titulos;
}

}  // namespace xml_import::generation1
