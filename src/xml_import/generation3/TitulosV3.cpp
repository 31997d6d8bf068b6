// TitulosV3.cpp - the generation-3 titles of a CT-e: the proposal when the
// category is entered (the carrier's installment rules, else the CT-e's
// fat), the insert and delete buttons and the supplier name of a title.
#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "documents/cte/procCTe_v200.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/xml/XMLDocument.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include <cmath>

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

namespace {

/// Cents, halves away from zero (a value a hair below a half, from its binary form, is the half it was).
double centavosMeioAcima(double v) { return std::round(v * 100.0 + (v >= 0 ? 1e-9 : -1e-9)) / 100.0; }

Variant dataDoTexto(const std::string& texto) {
  platform::TDateTime d = 0;
  if (!platform::TryStrToDate(texto, d)) throw platform::EConvertError("'" + texto + "' não é uma data válida");
  return Variant::FromDate(d);
}

}  // namespace

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::geraTitulosAutomaticos() {
  if (TipoDocumentoXML != "CTe" || !DocXMLCTe) return;
  TQuery& q = *Q_VerificaTransportadora;
  q.Close();
  q.ParamByName("codigo_fornecedor").SetAsFloat(codFornec);
  q.ParamByName("sequencial_categoria_entrada").SetAsFloat(core::TextoParaValor(edt_CategoriaEntrada->Text(), 0));
  q.Open();
  auto libera = [this](bool livre) {
    sbInserirTitulo->SetEnabled(livre);
    sbExcluirTitulo->SetEnabled(livre);
    cxGrid2DBTableView1->OptionsData.Inserting = cxGrid2DBTableView1->OptionsData.Editing =
        cxGrid2DBTableView1->OptionsData.Deleting = livre;
  };
  libera(true);
  RxMTitulos->Close();
  RxMTitulos->Open();
  RxMTitulos->EmptyTable();
  const std::string razao = q.IsEmpty() ? "" : q.FieldByName("RAZAO_SOCIAL").AsString();
  int sequencia = 0;
  auto titulo = [&](const std::optional<double>& valor, const Variant& vencimento, int aprovado) {
    RxMTitulos->Append();
    if (valor) RxMTitulos->FieldByName("Valor").SetAsFloat(*valor);
    RxMTitulos->FieldByName("NumeroDuplicata").SetAsString(NumeroNota);
    RxMTitulos->FieldByName("DataVencimento").SetValue(vencimento);
    RxMTitulos->FieldByName("Fornecedor").SetAsFloat(codFornec);
    RxMTitulos->FieldByName("RazaoSocial").SetAsString(razao);
    RxMTitulos->FieldByName("Sequencial").SetAsInteger(sequencia++);
    RxMTitulos->FieldByName("Aprovado").SetAsInteger(aprovado);
    RxMTitulos->Post();
  };
  if (q.IsEmpty() || q.FieldByName("GERA_TITULO_FRETE_AUTO").AsInteger() != 1) {
    // One title per fat; the dup elements that follow it are the carrier's own split, not titles.
    auto* inf = DocXMLCTe->Get_CTe()->Get_infCte();
    platform::xml::TXMLNode* norm = inf->FindChild("infCTeNorm");
    platform::xml::TXMLNode* cobr = norm ? norm->FindChild("cobr") : nullptr;
    platform::xml::TXMLNode* fat = cobr ? cobr->FindChild("fat") : nullptr;
    int i = 0;
    for (platform::xml::TXMLNode* n = fat; n; n = n->NextSibling()) {
      if (n->GetNodeType() != platform::xml::NodeType::Element || n->LocalName() != "fat") continue;
      ++i;
      const std::string vOrig = n->FindChildText("vOrig");
      std::optional<double> valor;
      if (!vOrig.empty()) {
        valor = NumeroXML(vOrig);
        if (!valor)
          throw EImportacaoXML(MensagemErroImportacao(
              "valor inválido em infCTeNorm/cobr/fat[" + std::to_string(i) + "]/vOrig: \"" + vOrig + "\"",
              nChaveAcesso));
      }
      titulo(valor, dataDoTexto(DataEmissao), 0);
    }
    return;
  }
  libera(false);
  const std::optional<double> total = NumeroXML(ValorTotal);
  if (!total) throw EImportacaoXML(MensagemErroImportacao("valor inválido em vPrest/vTPrest", nChaveAcesso));
  const platform::TDateTime emissao = dataDoTexto(DataEmissao).AsDateTime();
  double distribuido = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    const int numero = q.FieldByName("NUMERO").AsInteger();
    const int ultima = q.FieldByName("ULTIMA_PARCELA").AsInteger();
    double valor;
    if (numero != ultima) {
      valor = centavosMeioAcima(q.FieldByName("PERCENTUAL").AsFloat() * *total / 100);
      distribuido += valor;
    } else {
      valor = centavosMeioAcima(*total - distribuido);
    }
    if (!(valor > 0)) continue;
    titulo(valor, Variant::FromDate(emissao + q.FieldByName("DIAS_VENCIMENTO").AsInteger()),
           numero == 1 && ultima > 1 ? 1 : 0);
  }
}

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
