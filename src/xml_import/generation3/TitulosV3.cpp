// TitulosV3.cpp - the generation-3 titles of a CT-e: the proposal when the
// category is entered (TitulosCTe.h: the carrier's installment rules, else
// the CT-e's fat), the insert and delete buttons and the supplier name of a
// title.
#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "documents/cte/procCTe_v200.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/TitulosCTe.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

namespace {

Variant dataDoTexto(const std::string& texto) {
  platform::TDateTime d = 0;
  if (!platform::TryStrToDate(texto, d)) throw platform::EConvertError("'" + texto + "' não é uma data válida");
  return Variant::FromDate(d);
}

}  // namespace

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::geraTitulosAutomaticos() { GeraTitulosCTe(*this, TipoDocumentoXML); }

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::sbInserirTituloClick(TObject*) {
  if (TipoDocumentoXML != "CTe") return;
  RxMTitulos->Append();
  RxMTitulos->FieldByName("Valor").SetAsFloat(0);
  RxMTitulos->FieldByName("NumeroDuplicata").SetAsString("0");
  RxMTitulos->FieldByName("DataVencimento").SetValue(dataDoTexto(DataEmissao));
  RxMTitulos->FieldByName("Fornecedor").SetAsFloat(codFornec);
  RxMTitulos->FieldByName("RazaoSocial").SetAsString(L_Remetente->Caption());
  RxMTitulos->Post();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::sbExcluirTituloClick(TObject*) {
  if (TipoDocumentoXML != "CTe") return;
  if (RxMTitulos->Active() && !RxMTitulos->IsEmpty()) RxMTitulos->Delete();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::RxMTitulosfornecedorChange() {
  const Variant codigo = RxMTitulos->FieldByName("Fornecedor").Value();
  // 0 is the load's "no supplier" for an issuer without one: the save refuses it.
  if (codigo.IsClear() || codigo.AsString().empty() || codigo.AsFloat() == 0) return;
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT RAZAO_SOCIAL   FROM TALVO_MAT.FORNECEDOR  WHERE CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR");
  q->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(codigo.AsFloat());
  q->Open();
  if (q->IsEmpty()) throw platform::Exception("Fornecedor não existe!");
  if (RxMTitulos->State() == platform::db::TDataSetState::dsBrowse) RxMTitulos->Edit();
  RxMTitulos->FieldByName("RazaoSocial").SetAsString(q->FieldByName("RAZAO_SOCIAL").AsString());
}

}  // namespace xml_import::generation3
