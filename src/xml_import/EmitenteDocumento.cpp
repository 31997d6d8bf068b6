// EmitenteDocumento.cpp - the issuer lookup and the related documents of
// both generations' loads.
#include "xml_import/EmitenteDocumento.h"

#include "core/RotinasBanco.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "xml_import/Triagem.h"
#include "xml_import/U_ImportacaoXML.h"

namespace xml_import {

using platform::Variant;

// The SQL is built in pieces, and the last condition depends on whether a supplier code came in.
// Only the first row is read, and an empty result is reported as nullopt so the caller decides
// what a missing issuer means.
std::optional<EmitenteLido> BuscaEmitente(double codigoFornecedor, const std::string& cnpj) {
  auto entidade = core::NovaQuery();
  entidade->SQL.Add(
      "SELECT E.ID_ENTIDADE, E.NOME, E.UF, E.CODIGO_ENTIDADE, F.CODIGO_FORNECEDOR, "
      "NVL(F.NATUREZA_ESTABELECIMENTO,0) NATUREZA_ESTABELECIMENTO, ");
  // Simples Nacional is tested first, so an entity that is also a final consumer gets 2, not 1.
  // The codes 0 to 2 index kEnquadramento in AplicaEmitente.
  entidade->SQL.Add("    CASE WHEN NVL(E.SIMPLES_NACIONAL,0) = 1 THEN 2 ELSE ");
  entidade->SQL.Add("      CASE WHEN NVL(C.CONSUMIDOR_FINAL,0) = 1 THEN 1 ELSE 0 END ");
  entidade->SQL.Add("    END ENQUADRAMENTO_CLIENTE, ");
  entidade->SQL.Add("    CASE WHEN NVL(E.SIMPLES_NACIONAL,0) = 1 THEN 2 ELSE 0 END ENQUADRAMENTO_FORNECEDOR ");
  entidade->SQL.Add("  FROM TALVO_VEN.ENTIDADE E, TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE C ");
  // The outer joins keep an entity that is neither supplier nor client. Filtering by
  // CODIGO_FORNECEDOR below cancels that for the supplier side, since a null code does not match.
  entidade->SQL.Add(" WHERE E.ID_ENTIDADE = F.ID_ENTIDADE(+)   ");
  entidade->SQL.Add("   AND E.ID_ENTIDADE = C.ID_ENTIDADE(+)   ");
  if (codigoFornecedor != 0) {
    entidade->SQL.Add("AND F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
    entidade->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(codigoFornecedor);
  } else {
    entidade->SQL.Add("AND E.CPF_CNPJ = :CNPJ");
    entidade->ParamByName("CNPJ").SetAsString(cnpj);
  }
  entidade->Open();
  if (entidade->IsEmpty()) return std::nullopt;
  EmitenteLido e;
  e.IdEntidade = entidade->FieldByName("ID_ENTIDADE").AsFloat();
  e.CodigoFornecedor = entidade->FieldByName("CODIGO_FORNECEDOR").AsFloat();
  e.Nome = entidade->FieldByName("NOME").AsString();
  e.UF = entidade->FieldByName("UF").AsString();
  e.NaturezaEstabelecimento = entidade->FieldByName("NATUREZA_ESTABELECIMENTO").AsInteger();
  e.EnquadramentoCliente = entidade->FieldByName("ENQUADRAMENTO_CLIENTE").AsInteger();
  e.EnquadramentoFornecedor = entidade->FieldByName("ENQUADRAMENTO_FORNECEDOR").AsInteger();
  return e;
}

// A code of 0, for an entity that is no supplier, is copied as it is, and AprendeCodigosFornecedor
// then learns nothing for this document.
void AplicaEmitente(TF_ImportacaoXML& f, const EmitenteLido& e) {
  f.codFornec = e.CodigoFornecedor;
  f.IdEntidade = e.IdEntidade;
  f.codigo_fornecedor = f.codFornec;
  f.UF = e.UF;
  f.L_Remetente->SetCaption(e.Nome);
  f.NaturezaEstabelecimento = e.NaturezaEstabelecimento;
  static const char* const kNatureza[] = {"Nulo", "Distribuidor", "Fabricante", "Operador Logístico", "Importador"};
  // The bounds check protects the array index. A code outside 0 to 4 leaves the description text
  // as the form already had it. The two profile texts below follow the same rule with 0 to 2.
  if (f.NaturezaEstabelecimento >= 0 && f.NaturezaEstabelecimento <= 4)
    f.NaturezaEstabelecimentoDescricao = kNatureza[f.NaturezaEstabelecimento];
  static const char* const kEnquadramento[] = {"Nulo", "Consumidor", "Simples Nacional"};
  f.EnquadramentoCliente = e.EnquadramentoCliente;
  f.EnquadramentoFornecedor = e.EnquadramentoFornecedor;
  if (f.EnquadramentoCliente >= 0 && f.EnquadramentoCliente <= 2)
    f.EnquadramentoClienteDescricao = kEnquadramento[f.EnquadramentoCliente];
  if (f.EnquadramentoFornecedor >= 0 && f.EnquadramentoFornecedor <= 2)
    f.EnquadramentoFornecedorDescricao = kEnquadramento[f.EnquadramentoFornecedor];
}

// One row is appended per document, and the rows are read back by GravaDocumentosRelacionados when
// the invoice is saved.
void PreencheDocumentosRelacionados(TF_ImportacaoXML& f, platform::db::TQuery& buscaNfe,
                                    const std::vector<generation3::DocumentoRelacionadoLido>& documentos) {
  platform::db::TRxMemoryData& t = *f.RxMemoryDocRelacionados;
  for (const generation3::DocumentoRelacionadoLido& r : documentos) {
    t.Append();
    t.FieldByName("chaveacesso").SetAsString(r.chaveacesso);
    t.FieldByName("especie").SetAsString(r.especie);
    t.FieldByName("Mod").SetAsString(r.Mod);
    if (r.Mod == "NFe") {
      // The query is shared by the rows, so it is closed before its parameters change and reopened
      // for the new key.
      buscaNfe.Close();
      buscaNfe.ParamByName("chave_acesso").SetAsString(r.chaveacesso);
      buscaNfe.ParamByName("codigo_empresa").SetAsFloat(f.CodigoEmpresa);
      buscaNfe.Open();
      // When the key is unknown to the company, the row keeps just its key, species and model.
      if (!buscaNfe.IsEmpty()) {
        const Variant emissao = buscaNfe.FieldByName("DATA_EMISSAO").Value();
        // A null date becomes empty text instead of being formatted as a date.
        t.FieldByName("DataEmissao").SetAsString(emissao.IsClear() ? "" : platform::DateToStr(emissao.AsDateTime()));
        t.FieldByName("serie").SetAsString(buscaNfe.FieldByName("SERIE").AsString());
        t.FieldByName("Nota").SetValue(buscaNfe.FieldByName("NUMERO_DOCUMENTO").Value());
      }
    } else {
      t.FieldByName("DataEmissao").SetAsString(r.DataEmissao);
      t.FieldByName("serie").SetAsString(r.serie);
      if (!r.Nota.empty()) t.FieldByName("Nota").SetAsFloat(*NumeroXML(r.Nota));
      // Kept as text, because the save compares it with the literal "0" to decide whether the
      // value takes part in the producer note search.
      t.FieldByName("Valor").SetAsString(r.Valor);
    }
    t.Post();
  }
}

}  // namespace xml_import
