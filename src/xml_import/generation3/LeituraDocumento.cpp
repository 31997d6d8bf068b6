// LeituraDocumento.cpp - the header, transport, installment, related-document
// and item reads of the generation-3 import over the NF-e 4.00 and CT-e 2.00
// bindings.
#include "xml_import/generation3/LeituraDocumento.h"

#include "documents/cte/procCTe_v200.h"
#include "documents/nfe400/procNFe_v400.h"
#include "documents/nfe_legacy/procNFe_v310.h"

#include <algorithm>
#include <numeric>

namespace xml_import::generation3 {

namespace {

using platform::xml::TXMLNode;

// Thrown by numero and data to leave a read from any depth, including the sibling callbacks. The
// header reads catch it and return its text as the result's motivo; other exception types pass
// through to the caller.
struct Falha {
  std::string motivo;
};

// The element path goes into the message, so it should name the element being converted. Callers
// whose element may be missing test for an empty text first.
double numero(const std::string& texto, const std::string& elemento) {
  std::optional<double> v = NumeroXML(texto);
  if (!v) throw Falha{"valor inválido em " + elemento + ": \"" + texto + "\""};
  return *v;
}

// Turns the document's date into the import's text form, or fails the read with the element's
// path.
std::string data(const std::string& texto, const std::string& elemento) {
  std::optional<std::string> d = DataXML(texto);
  if (!d) throw Falha{"data inválida em " + elemento + ": \"" + texto + "\""};
  return *d;
}

// Accepts a null node but, unlike the tax readers' helper, not a null name.
std::string texto(TXMLNode* n, const char* nome) {
  return n ? n->FindChildText(nome) : std::string();
}

/// first and its following siblings of the same name, in document order.
template <class F>
void irmaosDoMesmoNome(TXMLNode* primeiro, const char* nome, F&& f) {
  // The index starts at 1 and advances only on matching elements, so other siblings in between are
  // skipped without ending the walk or shifting the number shown in messages. A null first node
  // means no call at all.
  int i = 1;
  for (TXMLNode* n = primeiro; n; n = n->NextSibling()) {
    if (n->GetNodeType() != platform::xml::NodeType::Element) continue;
    if (n->LocalName() != nome) continue;
    f(n, i++);
  }
}

// For example "cobr/dup" and 2 give "cobr/dup[2]".
std::string indice(const char* caminho, int i) { return std::string(caminho) + "[" + std::to_string(i) + "]"; }

/// Both NF-e layouts: the same element names under their own bindings.
template <class Raiz>
LeituraResult leNFe(Raiz& raiz, DocumentoLido& out) {
  // Clears what an earlier read left, since lists are appended to and absent volumes assign
  // nothing. After a failure out holds the fields read up to that point, so the result must be
  // checked before using it.
  out = DocumentoLido();
  out.tipo = TipoDocumento::NFe;
  try {
    auto* inf = raiz.Get_NFe()->Get_infNFe();
    out.ChaveAcessoNFe = inf->Get_Id();
    auto* ide = inf->Get_ide();
    out.DataEmissao = data(ide->Get_dhEmi(), "ide/dhEmi");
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
    out.nValotTotalNF = numero(out.ValorTotal, "total/ICMSTot/vNF");
    auto* transp = inf->Get_transp();
    auto* vols = transp->Get_vol();
    // Each volume overwrites the one before, with no summing: gross weights "10.000" and then
    // "5.000" leave "5.000".
    for (int i = 0; i < vols->Count(); ++i) {
      auto* vol = vols->Get_Item(i);
      out.PesoBruto = vol->Get_pesoB();
      out.EspVol = vol->Get_esp();
      out.PesoLiquido = vol->Get_pesoL();
    }
    out.PlacaTransporte = transp->Get_veicTransp()->Get_placa();
    out.UFTransportadora = transp->Get_transporta()->Get_UF();
    TXMLNode* cobr = inf->FindChild("cobr");
    TXMLNode* dup = cobr ? cobr->FindChild("dup") : nullptr;
    irmaosDoMesmoNome(dup, "dup", [&](TXMLNode* d, int i) {
      ParcelaLida p;
      const std::string vDup = texto(d, "vDup");
      // An empty vDup leaves Valor without a value, which is not the same as 0: DeduzAdiantamentos
      // passes over such an installment.
      if (!vDup.empty()) p.Valor = numero(vDup, indice("cobr/dup", i) + "/vDup");
      p.NumeroDuplicata = texto(d, "nDup");
      p.DataVencimento = data(texto(d, "dVenc"), indice("cobr/dup", i) + "/dVenc");
      out.Parcelas.push_back(std::move(p));
    });
  } catch (const Falha& f) {
    return {f.motivo};
  }
  return {};
}

// Copies texts without converting numbers or dates, so no Falha starts here and there is no result
// to check. Each det gives exactly one item, even when its tax groups are empty.
template <class Raiz>
std::vector<ItemLido> leItensNFe(Raiz& raiz) {
  std::vector<ItemLido> itens;
  auto* dets = raiz.Get_NFe()->Get_infNFe()->Get_det();
  const int n = dets->Count();
  itens.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto* det = dets->Get_Item(i);
    auto* prod = det->Get_prod();
    ItemLido it;
    it.ProdutoDe = prod->Get_cProd();
    it.ProdutoDescricao = prod->Get_xProd();
    it.CfopDe = prod->Get_CFOP();
    it.UnidadeMedida = prod->Get_uCom();
    it.ProdutoQtde = prod->Get_qCom();
    it.ProdutoUnitario = prod->Get_vUnCom();
    it.ProdutoValor = prod->Get_vProd();
    // in the schema's order, which the reads follow best
    it.ValorFrete = texto(prod, "vFrete");
    it.DescontoItem = texto(prod, "vDesc");
    it.DespesasAcessorias = texto(prod, "vOutro");
    auto* imposto = det->Get_imposto();
    it.icms = retornaICMSNFe(*imposto->Get_ICMS());
    it.ipi = retornaIPI(*imposto->Get_IPI());
    it.cofins = retornaCOFINS(*imposto->Get_COFINS());
    it.pis = retornaPIS(*imposto->Get_PIS());
    itens.push_back(std::move(it));
  }
  return itens;
}

}  // namespace

LeituraResult LeDocumentoNFe(documents::nfe400::TXMLTNfeProc& raiz, DocumentoLido& out) { return leNFe(raiz, out); }
LeituraResult LeDocumentoNFe(documents::nfe310::TXMLTNfeProc& raiz, DocumentoLido& out) { return leNFe(raiz, out); }

LeituraResult LeDocumentoCTe(documents::cte200::TXMLCteProc& raiz, DocumentoLido& out) {
  out = DocumentoLido();
  out.tipo = TipoDocumento::CTe;
  try {
    auto* inf = raiz.Get_CTe()->Get_infCte();
    const std::string id = inf->Get_Id();
    // A 47-character Id is a three-letter prefix and the 44-digit key, so the first three
    // characters are dropped. An Id of another length is kept whole.
    out.ChaveAcessoNFe = id.size() == 47 ? id.substr(3) : id;
    auto* ide = inf->Get_ide();
    out.DataEmissao = data(ide->Get_dhEmi(), "ide/dhEmi");
    out.NumeroNota = ide->Get_nCT();
    out.Serie = ide->Get_serie();
    out.Especie = "57";
    auto* vPrest = inf->Get_vPrest();
    out.ValorTotal = out.valorServico = vPrest->Get_vTPrest();
    // These outputs get the text "0" rather than staying empty, so a CT-e and an NF-e fill the
    // same fields.
    out.DespesasAcessorias = out.Descontos = out.TotalProdutos = out.ValorIPINota = out.ValorFrete =
        out.SubstituicaoICMS = "0";
    out.cMunicipioOrigem = ide->Get_cMunIni();
    out.cMunicipioDestino = ide->Get_cMunFim();
    out.UFIni = ide->Get_UFIni();
    out.UFFim = ide->Get_UFFim();
    out.PesoBruto = out.EspVol = out.PesoLiquido = "0";
    out.nValotTotalNF = numero(out.ValorTotal, "vPrest/vTPrest");
    TXMLNode* norm = inf->FindChild("infCTeNorm");
    TXMLNode* cobr = norm ? norm->FindChild("cobr") : nullptr;
    TXMLNode* fat = cobr ? cobr->FindChild("fat") : nullptr;
    std::string vComp;
    // Fetched only when there is a fat to use it, and the count is tested before item 0 is taken.
    if (fat && vPrest->Get_Comp()->Count() > 0) vComp = vPrest->Get_Comp()->Get_Item(0)->Get_vComp();
    irmaosDoMesmoNome(fat, "fat", [&](TXMLNode* f, int i) {
      ParcelaLida p;
      const std::string vOrig = texto(f, "vOrig");
      // vOrig wins when it has text. Otherwise the first component's value is used whole for each
      // such fat: with vComp "150.00", two fats without vOrig get 150 each. With neither text,
      // Valor stays without a value.
      if (!vOrig.empty())
        p.Valor = numero(vOrig, indice("infCTeNorm/cobr/fat", i) + "/vOrig");
      else if (!vComp.empty())
        p.Valor = numero(vComp, "vPrest/Comp[1]/vComp");
      p.NumeroDuplicata = out.NumeroNota;
      // DataEmissao was already converted above, so it is copied and not passed through data
      // again.
      p.DataVencimento = out.DataEmissao;
      out.Parcelas.push_back(std::move(p));
    });
    TXMLNode* infDoc = norm ? norm->FindChild("infDoc") : nullptr;
    TXMLNode* infNF = infDoc ? infDoc->FindChild("infNF") : nullptr;
    irmaosDoMesmoNome(infNF, "infNF", [&](TXMLNode* n, int i) {
      DocumentoRelacionadoLido r;
      r.DataEmissao = data(texto(n, "dEmi"), indice("infDoc/infNF", i) + "/dEmi");
      r.serie = texto(n, "serie");
      r.Nota = texto(n, "nDoc");
      r.Mod = texto(n, "mod");
      r.Valor = texto(n, "vNF");
      // Called only for its failure: the number is discarded and Nota stays text. An empty nDoc is
      // accepted.
      if (!r.Nota.empty()) numero(r.Nota, indice("infDoc/infNF", i) + "/nDoc");
      // Mod "01" or "1" gives "NF", "04" or "4" gives "NFP", and other models leave especie empty.
      r.especie = r.Mod == "01" || r.Mod == "1" ? "NF" : r.Mod == "04" || r.Mod == "4" ? "NFP" : "";
      out.Relacionados.push_back(std::move(r));
    });
    TXMLNode* infNFe = infDoc ? infDoc->FindChild("infNFe") : nullptr;
    // These rows come after the infNF ones in Relacionados and carry only the key and the kind.
    // Their DataEmissao is empty, not "//".
    irmaosDoMesmoNome(infNFe, "infNFe", [&](TXMLNode* n, int) {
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

std::vector<ItemLido> LeItensNFe(documents::nfe400::TXMLTNfeProc& raiz) { return leItensNFe(raiz); }
std::vector<ItemLido> LeItensNFe(documents::nfe310::TXMLTNfeProc& raiz) { return leItensNFe(raiz); }

void DeduzAdiantamentos(std::vector<ParcelaLida>& parcelas, double totalAdiantamentos) {
  // Positions are sorted instead of the installments, so the caller's list keeps its order.
  std::vector<std::size_t> ordem(parcelas.size());
  std::iota(ordem.begin(), ordem.end(), std::size_t{0});
  auto chave = [&](std::size_t i) {
    const std::string& d = parcelas[i].DataVencimento;
    // Builds a year-month-day key so that text order is date order: "05/03/2024" becomes
    // "20240305". A text that is not 10 characters long, such as "//", gets a key after real
    // dates.
    return d.size() == 10 ? d.substr(6, 4) + d.substr(3, 2) + d.substr(0, 2) : std::string("99999999");
  };
  std::stable_sort(ordem.begin(), ordem.end(), [&](std::size_t a, std::size_t b) { return chave(a) < chave(b); });
  double resto = totalAdiantamentos;
  for (std::size_t i : ordem) {
    // A zero or negative total changes nothing.
    if (resto <= 0) break;
    std::optional<double>& v = parcelas[i].Valor;
    if (!v) continue;
    const double tirado = std::min(*v, resto);
    // Skips installments at 0 or below; subtracting a negative amount would raise both the
    // installment and the rest.
    if (tirado <= 0) continue;
    *v -= tirado;
    // With 100, 50 and 80 in due order and a total of 120, the first drops to 0, the second to 30
    // and the third stays 80. A rest larger than all installments is not reported.
    resto -= tirado;
  }
}

}  // namespace xml_import::generation3
