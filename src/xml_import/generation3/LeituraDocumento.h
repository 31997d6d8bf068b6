// LeituraDocumento.h - what the generation-3 import reads from a bound
// supplier document, as plain values: header, transport, installments and
// the documents a CT-e carries, and the items of an NF-e with their taxes.
//
// Values stay the document's texts ("." as decimal point) except the
// document total and the installment values, which are numbers, and the
// dates, which become "dd/mm/yyyy" ("//" when absent). A number or date that
// does not convert fails the whole read with the element and item named.
//
// Installments: an NF-e takes the dup elements of cobr; a CT-e one row per
// fat element of infCTeNorm/cobr (its vOrig, else the first component's
// vComp), numbered with the CT-e number and due on its issue date. Related
// documents walk infNF and infNFe each over same-named siblings only.
#pragma once

#include "xml_import/Triagem.h"
#include "xml_import/generation3/LeitoresImposto.h"

#include <optional>
#include <string>
#include <vector>

namespace documents::nfe400 {
class TXMLTNfeProc;
}
namespace documents::nfe310 {
class TXMLTNfeProc;
}
namespace documents::cte200 {
class TXMLCteProc;
}

namespace xml_import::generation3 {

struct ParcelaLida {
  std::string NumeroDuplicata;
  std::string DataVencimento;   ///< "dd/mm/yyyy", "//" when the document has none
  std::optional<double> Valor;  ///< nullopt when the document gives none
};

struct DocumentoRelacionadoLido {
  std::string chaveacesso, DataEmissao, serie, Nota, Mod, Valor, especie;
};

struct DocumentoLido {
  TipoDocumento tipo = TipoDocumento::NFe;
  std::string ChaveAcessoNFe, DataEmissao, NumeroNota, Serie, Especie;
  std::string ValorTotal, valorServico, DespesasAcessorias, Descontos, TotalProdutos, ValorIPINota, ValorFrete,
      SubstituicaoICMS;
  std::string cMunicipioOrigem, cMunicipioDestino, UFIni, UFFim;
  /// NF-e: the last volume's; empty without volumes (a CT-e gives "0").
  std::string PesoBruto, PesoLiquido, EspVol;
  std::string PlacaTransporte, UFTransportadora;
  double nValotTotalNF = 0;  ///< ValorTotal as a number
  std::vector<ParcelaLida> Parcelas;
  std::vector<DocumentoRelacionadoLido> Relacionados;
};

/// One NF-e item: its product texts and the outputs of the four tax readers.
struct ItemLido {
  std::string ProdutoDe, ProdutoDescricao, CfopDe, UnidadeMedida, ProdutoQtde, ProdutoUnitario, ProdutoValor,
      DescontoItem, ValorFrete, DespesasAcessorias;
  ICMSLido icms;
  TributoLido ipi, cofins, pis;
};

/// Outcome of a read: ok, or the reason naming the element.
struct LeituraResult {
  std::string motivo;
  explicit operator bool() const { return motivo.empty(); }
};

/// nfeProc/NFe/infNFe into out (the 3.10 layout reads the same paths).
LeituraResult LeDocumentoNFe(documents::nfe400::TXMLTNfeProc& raiz, DocumentoLido& out);
LeituraResult LeDocumentoNFe(documents::nfe310::TXMLTNfeProc& raiz, DocumentoLido& out);
/// cteProc/CTe/infCte into out.
LeituraResult LeDocumentoCTe(documents::cte200::TXMLCteProc& raiz, DocumentoLido& out);
/// Every det of the NF-e, in document order.
std::vector<ItemLido> LeItensNFe(documents::nfe400::TXMLTNfeProc& raiz);
std::vector<ItemLido> LeItensNFe(documents::nfe310::TXMLTNfeProc& raiz);

/// Takes the advances' total from the installments that have a value, the
/// earliest due first ("//" last, document order among equals), none below 0.
void DeduzAdiantamentos(std::vector<ParcelaLida>& parcelas, double totalAdiantamentos);

}  // namespace xml_import::generation3
