// GradeItensV3.cpp - the generation-3 item grid rules: what follows a
// change of a row's material, unit, factor or tax situations, and the item
// checks the save calls. Only the outermost rule posts the row, and only when
// it found the row browsing: a row its caller edits or inserts is the caller's.
#include "core/RotinasBanco.h"
#include "core/utils/Valores.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/MapeamentoComum.h"
#include "xml_import/generation3/ConsultasCategoria.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TParam;
using platform::db::TQuery;
using platform::db::TRxMemoryData;

namespace {

constexpr const char* kMaterialInexistente = "Material não existe ou está bloqueado!";

int g_profundidade = 0;
/// Set while rule 6 refreshes every row: its direct-order query reads the warehouse view.
bool g_todasLinhas = false;

/// The row in edit mode for a rule; the outermost rule that found it browsing posts it.
class EdicaoLinha {
 public:
  explicit EdicaoLinha(TRxMemoryData& t) : m_t(t), m_externa(g_profundidade++ == 0) {
    // A row its caller put in edit or insert mode is posted by that caller.
    m_posta = m_externa && t.State() == TDataSetState::dsBrowse;
    if (t.State() == TDataSetState::dsBrowse) t.Edit();
  }
  ~EdicaoLinha() { --g_profundidade; }
  void posta() {
    if (m_posta && m_t.State() == TDataSetState::dsEdit) m_t.Post();
  }

 private:
  TRxMemoryData& m_t;
  bool m_externa, m_posta = false;
};

/// A material code as the lookups bind it: -1 (no material) for a text that is not a number.
double codigo(const std::string& texto) { return core::TextoParaValor(texto, -1); }

}  // namespace

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ligaRegrasGrade() {
  TRxMemoryData& t = *RxMemoryData;
  t.FieldByName("ProdutoPara").OnChange = [this](TField&) { rxmDataProdutoChange(); };
  // A typed material's direct application before it is stored; its distribution panel follows it.
  t.FieldByName("ProdutoPara").OnValidate = [this](TField& f) {
    const std::string texto = f.AsString();
    if (texto.empty()) return;
    TQuery* q = m_consultas->Regra(
        "SELECT APLICACAO_DIRETA FROM TALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL");
    q->ParamByName("CODIGO_MATERIAL").SetAsFloat(platform::StrToFloat(texto));
    q->Open();
    const int aplicacao = q->IsEmpty() ? 0 : q->Fields(0).AsInteger();
    campoItem("AplicacaoDireta").SetAsInteger(aplicacao);
    if (aplicacao == 1) {
      RxMDistribuicaoCusto->SetFilter("ProdutoPara = '" + mapeamento::NumeroSimples(platform::StrToFloat(texto)) + "'");
      RxMDistribuicaoCusto->SetFiltered(true);
    }
    GBDistribuicao->SetVisible(aplicacao == 1);
  };
  // The storage-remittance note the item returns: an outgoing one of the supplier's entity with the material.
  t.FieldByName("NotaRemessa").OnValidate = [this](TField& f) {
    TRxMemoryData& t = *RxMemoryData;
    if (f.AsString().empty()) {
      t.FieldByName("SequencialNotaSaida").Clear();
      return;
    }
    TQuery* q = m_consultas->Regra(
        "SELECT NS.SEQUENCIAL_NOTA_SAIDA FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.CATEGORIA_PEDIDO CP, "
        "TALVO_FIN.CLIENTE CL, TALVO_MAT.FORNECEDOR FO, TALVO_VEN.ITEM_SAIDA_PRODUTO IT, TALVO_VEN.PRODUTO P "
        " WHERE NS.SITUACAO = 'I' AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO "
        "   AND CP.REMESSA_ARMAZENAGEM = 1 AND CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
        "   AND FO.ID_ENTIDADE = CL.ID_ENTIDADE AND FO.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR "
        "   AND IT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND P.CODIGO_PRODUTO = IT.CODIGO_PRODUTO "
        "   AND P.CODIGO_MATERIAL = :CODIGO_MATERIAL AND NS.NOTA_SAIDA = :NOTA_SAIDA");
    q->ParamByName("CODIGO_FORNECEDOR").SetAsFloat(codigo_fornecedor);
    q->ParamByName("CODIGO_MATERIAL").SetAsFloat(codigo(t.FieldByName("ProdutoPara").AsString()));
    q->ParamByName("NOTA_SAIDA").SetAsFloat(f.AsFloat());
    q->Open();
    if (q->IsEmpty()) {
      t.FieldByName("SequencialNotaSaida").Clear();
      throw platform::Exception("Nota Remessa inválido ou não localizada.");
    }
    t.FieldByName("SequencialNotaSaida").SetValue(q->FieldByName("SEQUENCIAL_NOTA_SAIDA").Value());
  };
  t.FieldByName("UnidadeMaterial").OnValidate = [this](TField& f) {
    const std::string unidade = f.AsString();
    const std::string material = campoItem("ProdutoPara").AsString();
    if (unidade.empty() || material.empty()) return;
    TQuery* q = m_consultas->Regra(
        "SELECT 1 FROM TALVO_MAT.Conversao_Unidade WHERE Codigo_Material = :CODIGO_MATERIAL "
        "AND UNIDADE_MEDIDA_CONVERSAO = :UNIDADE");
    platform::db::TParams& ps = q->Params();
    ps.ParamByName("CODIGO_MATERIAL").SetAsFloat(codigo(material));
    ps.ParamByName("UNIDADE").SetAsString(unidade);
    q->Open();
    if (q->IsEmpty()) throw platform::Exception("Unidade de Medida não cadastrada para este material!");
  };
  t.FieldByName("FatorConversao").OnChange = [this](TField& f) {
    if (f.AsString().empty()) return;
    EdicaoLinha e(*RxMemoryData);
    TField& qtde = campoItem("ProdutoQtde");
    campoItem("QuantidadeCompra").SetValue(qtde.Value());
    campoItem("QuantidadeConvertida").SetAsFloat(mapeamento::TresCasasPar(f.AsFloat() * qtde.AsFloat()));
    e.posta();
  };
  LigaRegrasSituacoes(TipoDocumentoXML);
  // A material typed in the grid resolves every row again, as an added purchase order does.
  ColunaItem("ProdutoPara")->Properties.OnEditValueChanged = [this](TObject*) {
    if (!campoItem("ProdutoPara").AsString().empty()) atualizaMateriaisItens();
  };
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::AtualizaFatorConversao(double CodigoMaterial,
                                                                     const std::string& UnidadeDANFE) {
  TQuery* q = m_consultas->Regra(
      "SELECT FATOR_CONVERSAO FROM TALVO_MAT.V_CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL "
      "AND UNIDADE_MEDIDA_CONVERSAO = :UNIDADE");
  platform::db::TParams& ps = q->Params();
  ps.ParamByName("CODIGO_MATERIAL").SetAsFloat(CodigoMaterial);
  ps.ParamByName("UNIDADE").SetAsString(mapeamento::MaiusculasAscii(UnidadeDANFE));
  q->Open();
  if (q->IsEmpty()) return;
  EdicaoLinha e(*RxMemoryData);
  campoItem("FatorConversao").SetValue(q->Fields(0).Value());
  e.posta();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::rxmDataProdutoChange() {
  TRxMemoryData& t = *RxMemoryData;
  TField& produto = campoItem("ProdutoPara");
  const std::string material = produto.AsString();
  if (material.empty()) return;
  const double cod = codigo(material);
  const std::string unidadeDoc = campoItem("UnidadeMedida").AsString();
  TQuery* q = m_consultas->Regra(
      "SELECT V.NOME, V.CODIGO_UNIDADE_MEDIDA UNIDADE_MEDIDA_PRINCIPAL, "
      "NVL((SELECT C.UNIDADE_MEDIDA_CONVERSAO FROM TALVO_MAT.CONVERSAO_UNIDADE C, TALVO_MAT.UNIDADE_MEDIDA U "
      "WHERE C.CODIGO_MATERIAL = V.CODIGO_MATERIAL AND C.UNIDADE_MEDIDA_CONVERSAO = :UNIDADE "
      "AND U.CODIGO_UNIDADE_MEDIDA = C.UNIDADE_MEDIDA_CONVERSAO), V.CODIGO_UNIDADE_MEDIDA) CODIGO_UNIDADE_MEDIDA "
      "FROM TALVO_MAT.V_MATERIAL V WHERE V.CODIGO_MATERIAL = :CODIGO_MATERIAL AND V.SITUACAO = 'D'");
  // a typed material binds the document unit upper-cased; the refresh of every row binds it as it stands
  platform::db::TParams& ps = q->Params();
  ps.ParamByName("UNIDADE").SetAsString(g_todasLinhas ? unidadeDoc : mapeamento::MaiusculasAscii(unidadeDoc));
  ps.ParamByName("CODIGO_MATERIAL").SetAsFloat(cod);
  q->Open();
  EdicaoLinha e(t);
  TField& descricao = campoItem("DescricaoProdutoPara");
  if (q->IsEmpty()) {
    produto.Clear();
    descricao.Clear();
    throw platform::Exception(kMaterialInexistente);
  }
  // NOME, UNIDADE_MEDIDA_PRINCIPAL, CODIGO_UNIDADE_MEDIDA
  descricao.SetAsString(q->Fields(0).AsString());
  campoItem("UnidadeEstoque").SetAsString(q->Fields(1).AsString());
  TField& unidade = campoItem("UnidadeMaterial");
  unidade.SetAsString(q->Fields(2).AsString());
  const std::string unidadeMaterial = unidade.AsString();
  if (!unidadeMaterial.empty()) AtualizaFatorConversao(cod, unidadeMaterial);
  verificaOrdemCompraDireta();
  almoxarifadoMaterial(cod);
  // The document's unit wins when it converts; the same unit again would read the same factor.
  if (!unidadeDoc.empty() &&
      (unidadeMaterial.empty() || mapeamento::MaiusculasAscii(unidadeDoc) != mapeamento::MaiusculasAscii(unidadeMaterial)))
    AtualizaFatorConversao(cod, unidadeDoc);
  e.posta();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::almoxarifadoMaterial(double material) {
  TQuery* a = nullptr;
  // The memo's orders reach the statements through the IN-list, never in their text.
  const platform::TStringList& memo = Memo_OrdemCompra->Lines();
  bool ordens = false;
  for (std::size_t i = 0; i < memo.Count() && !ordens; ++i) ordens = !platform::Trim(memo[i]).empty();
  if (ordens && ordensDoMemoNaClausula()) {
    if (ordemCompraDireta == 1) {
      // A direct order: the order item's application, the material's warehouse when it is the company's.
      a = g_todasLinhas
              ? m_consultas->Regra(
                    "SELECT NVL(CASE I.TIPO_APLICACAO WHEN 'A' THEN 1 WHEN 'E' THEN 0 END, M.APLICACAO_DIRETA) "
                    "APLICACAO_DIRETA, A.CODIGO_ALMOXARIFADO "
                    "FROM TALVO_MAT.MATERIAL M, TALVO_MAT.V_ALMOXARIFADO A, (SELECT C.CODIGO_MATERIAL, "
                    "C.TIPO_APLICACAO FROM TALVO_MAT.ITEM_COMPRA C WHERE TO_CHAR(C.ANO_ORDEM_COMPRA) || '/' || "
                    "TO_CHAR(C.NUMERO_ORDEM_COMPRA) IN (SELECT CARACTER FROM TALVO.CLAUSULA_IN WHERE CHAVE = 97)) I "
                    "WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL AND I.CODIGO_MATERIAL(+) = M.CODIGO_MATERIAL "
                    "AND A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA")
              : m_consultas->Regra(
                    "SELECT NVL(CASE I.TIPO_APLICACAO WHEN 'A' THEN 1 WHEN 'E' THEN 0 END, M.APLICACAO_DIRETA) "
                    "APLICACAO_DIRETA, A.CODIGO_ALMOXARIFADO "
                    "FROM TALVO_MAT.MATERIAL M, TALVO_MAT.ALMOXARIFADO A, (SELECT C.CODIGO_MATERIAL, "
                    "C.TIPO_APLICACAO FROM TALVO_MAT.ITEM_COMPRA C WHERE TO_CHAR(C.ANO_ORDEM_COMPRA) || '/' || "
                    "TO_CHAR(C.NUMERO_ORDEM_COMPRA) IN (SELECT CARACTER FROM TALVO.CLAUSULA_IN WHERE CHAVE = 97)) I "
                    "WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL AND I.CODIGO_MATERIAL(+) = M.CODIGO_MATERIAL "
                    "AND A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    } else {
      // Not direct: the purchase request decides (type 2 is direct application) and names the warehouse;
      // the material's own application only when no listed order has an item of it.
      a = m_consultas->Regra(
          "SELECT CASE WHEN I.ID_ITEM_COMPRA IS NULL THEN M.APLICACAO_DIRETA WHEN S.TIPO = 2 THEN 1 ELSE 0 END "
          "APLICACAO_DIRETA, NVL(S.CODIGO_ALMOXARIFADO, M.CODIGO_ALMOXARIFADO) CODIGO_ALMOXARIFADO "
          "FROM TALVO_MAT.MATERIAL M, TALVO_MAT.SOLICITACAO_COMPRA S, (SELECT C.ID_ITEM_COMPRA, C.CODIGO_MATERIAL "
          "FROM TALVO_MAT.ITEM_COMPRA C WHERE TO_CHAR(C.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(C.NUMERO_ORDEM_COMPRA) "
          "IN (SELECT CARACTER FROM TALVO.CLAUSULA_IN WHERE CHAVE = 97)) I "
          "WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL AND I.CODIGO_MATERIAL(+) = M.CODIGO_MATERIAL "
          "AND S.ID_ITEM_COMPRA(+) = I.ID_ITEM_COMPRA ORDER BY I.ID_ITEM_COMPRA, S.ID_SOLICITACAO_COMPRA");
    }
  } else {
    // No orders: the material's own warehouse when it is the company's, else the company's lowest (or a
    // company-less one) that stocks it, else the material's.
    a = m_consultas->Regra(
        "SELECT M.APLICACAO_DIRETA, NVL((SELECT MIN(V.CODIGO_ALMOXARIFADO) FROM TALVO_MAT.V_ALMOXARIFADO V "
        "WHERE V.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO AND V.CODIGO_EMPRESA = :CODIGO_EMPRESA), "
        "NVL((SELECT MIN(V.CODIGO_ALMOXARIFADO) FROM TALVO_MAT.V_ALMOXARIFADO V, TALVO_MAT.ESTOQUE E "
        "WHERE E.CODIGO_ALMOXARIFADO = V.CODIGO_ALMOXARIFADO AND E.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
        "AND (V.CODIGO_EMPRESA = :CODIGO_EMPRESA OR V.CODIGO_EMPRESA IS NULL)), M.CODIGO_ALMOXARIFADO)) "
        "CODIGO_ALMOXARIFADO FROM TALVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL");
  }
  platform::db::TParams& ps = a->Params();
  ps.ParamByName("CODIGO_MATERIAL").SetAsFloat(material);
  if (TParam* e = ps.FindParam("CODIGO_EMPRESA")) e->SetAsFloat(CodigoEmpresa);
  a->Open();
  // each of the three reads APLICACAO_DIRETA, CODIGO_ALMOXARIFADO
  campoItem("CodigoAlmoxarifado").SetAsFloat(a->IsEmpty() ? 0 : a->Fields(1).AsFloat());
  campoItem("AplicacaoDireta").SetAsInteger(a->IsEmpty() ? 0 : a->Fields(0).AsInteger());
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::atualizaMateriaisItens() {
  TRxMemoryData& t = *RxMemoryData;
  if (!t.Active() || t.IsEmpty() || t.FieldByName("ProdutoPara").AsString().empty()) return;
  const int atual = t.RecNo();
  platform::UndoGuard volta([&t, atual] {
    if (t.State() == TDataSetState::dsBrowse && atual >= 1 && atual <= t.RecordCount()) t.SetRecNo(atual);
  });
  g_todasLinhas = true;
  platform::UndoGuard fim([] { g_todasLinhas = false; });
  for (int r = 1; r <= t.RecordCount(); ++r) {
    t.SetRecNo(r);
    if (t.FieldByName("ProdutoPara").AsString().empty()) continue;
    try {
      rxmDataProdutoChange();
    } catch (const platform::Exception& e) {
      // a material gone or blocked empties its row, the refresh goes on
      if (entry_invoice::ImportacaoMultiCTe) throw;
      if (t.State() == TDataSetState::dsEdit) t.Post();
      Application->MessageBox(e.Message(), "Material", MB_OK | MB_ICONINFORMATION);
      continue;
    }
    if (t.FieldByName("AplicacaoDireta").AsInteger() == 1)
      carregaDistribuicaoOrdemCompra(codigo(t.FieldByName("ProdutoPara").AsString()));
  }
}

}  // namespace xml_import::generation3
