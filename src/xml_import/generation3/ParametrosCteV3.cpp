// ParametrosCteV3.cpp - what a generation-3 CT-e save remembers per entry
// category and component name.
#include "core/RotinasBanco.h"
#include "core/utils/Valores.h"
#include "platform/db/Query.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

namespace xml_import::generation3 {

using platform::Variant;

// Adds a row only when the category has none for this component name. A row already there is left
// as it is, so the values of the first save stay even if a later item brings other rates or
// another material.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::gravaParametrosCte(const ParametroCteItem& item) {
  const Variant categoria = SeqCategoriaEntrada();
  // A clear category becomes 0. The lookup and the insert share this value, so such items are
  // matched with each other under 0.
  const double seq = categoria.IsClear() ? 0 : core::TextoParaValor(categoria.AsString(), 0);
  // Looked up by this item's own name, as the mapping finds it again.
  auto existe = core::NovaQuery();
  // Both sides are upper-cased and the insert stores the name in upper case, so "Frete Peso" finds
  // "FRETE PESO".
  existe->SQL.SetText(
      "SELECT 1 FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE P "
      " WHERE P.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA "
      "   AND UPPER(P.MATERIAL_DESCRICAO_DE) = UPPER(:MATERIAL_DESCRICAO_DE)");
  existe->ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(seq);
  existe->ParamByName("MATERIAL_DESCRICAO_DE").SetAsString(item.ProdutoDescricao);
  existe->Open();
  // Returning before the insert also means no sequence number is drawn for a component already
  // known.
  if (!existe->IsEmpty()) return;
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "BEGIN INSERT INTO TALVO_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, "
      "SEQUENCIAL_CATEGORIA_ENTRADA, MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, "
      "ALIQUOTA_ICMS, CST_IPI, ALIQUOTA_IPI, CST_PIS_COFINS, ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES "
      "(:ID_PARAMETRO_IMPORT_XML_CTE, :SEQUENCIAL_CATEGORIA_ENTRADA, upper(:MATERIAL_DESCRICAO_DE), "
      ":CODIGO_MATERIAL, :UNIDADE_MEDIDA, :CST_ICMS, :ALIQUOTA_ICMS, :CST_IPI, :ALIQUOTA_IPI, :CST_PIS_COFINS, "
      ":ALIQUOTA_PIS, :ALIQUOTA_COFINS); END;");
  // The key comes from the database sequence, so it must be fetched before the insert runs.
  q->ParamByName("ID_PARAMETRO_IMPORT_XML_CTE").SetAsFloat(core::BuscaSequencia("TALVO_MAT.SQ_PARAMETRO_IMPORT_XML_CTE"));
  q->ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(seq);
  q->ParamByName("MATERIAL_DESCRICAO_DE").SetAsString(item.ProdutoDescricao);
  q->ParamByName("CODIGO_MATERIAL").SetAsFloat(item.CodigoMaterial);
  q->ParamByName("UNIDADE_MEDIDA").SetAsString(item.UnidadeMedida);
  q->ParamByName("CST_ICMS").SetAsString(item.CstIcms);
  q->ParamByName("ALIQUOTA_ICMS").SetAsFloat(item.AliquotaIcms);
  q->ParamByName("CST_IPI").SetAsString(item.CstIpi);
  q->ParamByName("ALIQUOTA_IPI").SetAsFloat(item.AliquotaIpi);
  q->ParamByName("CST_PIS_COFINS").SetAsString(item.CstPisCofins);
  q->ParamByName("ALIQUOTA_PIS").SetAsFloat(item.AliquotaPis);
  q->ParamByName("ALIQUOTA_COFINS").SetAsFloat(item.AliquotaCofins);
  q->ExecSQL();
}

}  // namespace xml_import::generation3
