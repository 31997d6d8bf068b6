// EmitenteDocumento.h - what both generations' loads do alike with a bound
// document: the issuer entity looked up (by the opener's supplier code, else
// by the issuer's CPF/CNPJ) and written into the form with its tax profile,
// and the related documents a CT-e carries written into the form's table.
#pragma once

#include "xml_import/generation3/LeituraDocumento.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db {
class TQuery;
}

namespace xml_import {

class TF_ImportacaoXML;

struct EmitenteLido {
  double IdEntidade = 0;
  double CodigoFornecedor = 0;  ///< 0 when the entity is no supplier
  std::string Nome, UF;
  int NaturezaEstabelecimento = 0, EnquadramentoCliente = 0, EnquadramentoFornecedor = 0;
};

/// The issuer: supplier `codigoFornecedor` when nonzero, else the entity of CPF/CNPJ `cnpj`; none when not found.
std::optional<EmitenteLido> BuscaEmitente(double codigoFornecedor, const std::string& cnpj);
/// codFornec, IdEntidade, codigo_fornecedor, UF, L_Remetente and the profile with its texts.
void AplicaEmitente(TF_ImportacaoXML& f, const EmitenteLido& e);
/// Appends the related documents to RxMemoryDocRelacionados; an NF-e key is looked up with
/// `buscaNfe` (chave_acesso, codigo_empresa) for its date, series and number.
void PreencheDocumentosRelacionados(TF_ImportacaoXML& f, platform::db::TQuery& buscaNfe,
                                    const std::vector<generation3::DocumentoRelacionadoLido>& documentos);

}  // namespace xml_import
