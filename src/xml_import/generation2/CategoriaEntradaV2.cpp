// CategoriaEntradaV2.cpp - the generation-2 category exit, the mapping of
// the document's items under the chosen category, the CT-e's proposed titles
// and the item grid's material, factor and warehouse rules.
//
// The generation-2 refusals are boxes: an unknown category aborts silently,
// an unknown material is cleared with its box and the mapping goes on, and a
// missing entry-tax rule shows its text, then the rule block's error, and
// closes the form while the mapping finishes the other rows.
#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Valores.h"
#include "documents/cte/procCTe_v200.h"
#include "documents/nfe_legacy/procNFe_v310.h"
#include "entry_invoice/items/U_RegraImpostoEntrada.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/TitulosCTe.h"
#include "xml_import/MapeamentoComum.h"
#include "xml_import/RegrasImpostoEntrada.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation2/MapeamentoV2.h"
#include "xml_import/generation3/LeituraDocumento.h"

namespace xml_import::generation2 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;
using platform::db::TRxMemoryData;
using namespace xml_import::mapeamento;

namespace {

/// The row in edit mode for a grid rule; posted at the end only when the rule found it browsing
/// (a row the mapping is inserting is posted by the mapping).
class EdicaoLinha {
 public:
  // The state is read before Edit() changes it. Rules nest: when rxmDataProdutoChange has opened
  // the row and calls AtualizaFatorConversao, the inner object finds dsEdit, keeps m_posta false
  // and leaves the post to the outer one.
  explicit EdicaoLinha(TRxMemoryData& t) : m_t(t), m_posta(t.State() == TDataSetState::dsBrowse) {
    if (m_posta) t.Edit();
  }
  // The post is an explicit call, not a destructor's work, so a rule that leaves by exception does
  // not post a half-changed row. The state is tested again because code run in between may already
  // have ended the edit.
  void posta() {
    if (m_posta && m_t.State() == TDataSetState::dsEdit) m_t.Post();
  }

 private:
  TRxMemoryData& m_t;
  bool m_posta;
};

}  // namespace

// Gives each query its text and then hands eight of them to the form as plain pointers. The form
// does not own them, so this object must outlive their use. The parameter names written here are
// the ones the mapping binds by name ("CFOP", "CST", "CGC" and so on); renaming one means changing
// both places.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::Mapeamento::Define(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo& f) {
  DefineSql(categoria, "q_CategoriaEntrada",
            "SELECT SEQUENCIAL_CATEGORIA_ENTRADA \"Código\", DESCRICAO \"Descrição\", RELACIONAR_DOCUMENTOS, "
            "DEVOLUCAO, NOTA_COMPLEMENTO FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA "
            "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada");
  // The supplier by the issuer's CNPJ must be one: two suppliers of one CNPJ fail the lookup.
  DefineSql(materialFornecedor, "Q_MaterialFornecedor",
            "SELECT MF.CODIGO_MATERIAL, M.NOME DESCRICAO, M.ID_CLASSIFICACAO_FISCAL "
            "FROM TALVO_MAT.MATERIAL_FORNECEDOR MF, TALVO_MAT.MATERIAL M "
            "WHERE M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL "
            "AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR "
            "AND MF.CODIGO_FORNECEDOR = (SELECT F.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR F WHERE F.CGC = :CGC)");
  // This and the next three lookups translate a code of the document into the company's own. The
  // category is part of each key, so the same CFOP or situation may translate differently under
  // two categories.
  DefineSql(natOperacao, "Q_NatOperacao",
            "SELECT CODIGO_NATUREZA_OPERACAO_PARA FROM TALVO_MAT.DEPARA_NATUREZA_OPERACAO "
            "WHERE CODIGO_NATUREZA_OPERACAO_DE = :CFOP "
            "AND SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
  DefineSql(stIcms, "Q_STIcmsPara",
            "SELECT CODIGO_ST_PARA FROM TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA WHERE CODIGO_ST_DE = :CST "
            "AND SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
  DefineSql(ipi, "Q_IPIPara",
            "SELECT CODIGO_SITUACAO_IPI_PARA FROM TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI "
            "WHERE CODIGO_SITUACAO_IPI_DE = :CST AND SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
  DefineSql(pisCofins, "Q_PISCofinsPara",
            "SELECT CODIGO_ST_PIS_COFINS_PARA FROM TALVO_MAT.DEPARA_ST_PIS_COFINS WHERE CODIGO_ST_PIS_COFINS_DE = :CST "
            "AND SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
  // Several parameters may carry the same description. The mapping reads just the row it finds
  // after Open, so the ORDER BY makes the lowest ID_PARAMETRO_IMPORT_XML_CTE win each time.
  DefineSql(parametroImport, "Q_BuscaParametroImport",
            "SELECT P.*, M.ID_CLASSIFICACAO_FISCAL FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE P, TALVO_MAT.MATERIAL M "
            "WHERE M.CODIGO_MATERIAL = P.CODIGO_MATERIAL "
            "AND P.SEQUENCIAL_CATEGORIA_ENTRADA = :P_SEQUENCIAL_CATEGORIA "
            "AND UPPER(P.MATERIAL_DESCRICAO_DE)  = UPPER(:P_MATERIAL) "
            "ORDER BY P.ID_PARAMETRO_IMPORT_XML_CTE");
  DefineSql(parametrosCte, "Q_parametros_cte",
            "SELECT P.*, REPLACE(M.NOME, 'Ç', 'C') descricao_material, M.aplicacao_direta, "
            "M.id_classificacao_fiscal FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE P, TALVO_MAT.MATERIAL M "
            "WHERE M.CODIGO_MATERIAL = P.CODIGO_MATERIAL "
            "AND P.sequencial_categoria_entrada = :sequencial_categoria_entrada "
            "AND P.material_Descricao_de = UPPER(:material_descricao_de)");
  // The grid rules (the document unit bound as written).
  DefineSql(material, "Q_Material",
            "SELECT V.NOME, V.CODIGO_UNIDADE_MEDIDA UNIDADE_MEDIDA_PRINCIPAL, "
            "NVL((SELECT C.UNIDADE_MEDIDA_CONVERSAO FROM TALVO_MAT.CONVERSAO_UNIDADE C, TALVO_MAT.UNIDADE_MEDIDA U "
            "WHERE C.CODIGO_MATERIAL = V.CODIGO_MATERIAL AND C.UNIDADE_MEDIDA_CONVERSAO = :UNIDADE "
            "AND U.CODIGO_UNIDADE_MEDIDA = C.UNIDADE_MEDIDA_CONVERSAO), V.CODIGO_UNIDADE_MEDIDA) CODIGO_UNIDADE_MEDIDA "
            "FROM TALVO_MAT.V_MATERIAL V WHERE V.CODIGO_MATERIAL = :CODIGO_MATERIAL AND V.SITUACAO = 'D'");
  // Returns no row for a material and unit without a conversion; AtualizaFatorConversao then
  // leaves the row's factor as it was.
  DefineSql(fator, "Q_FatorConversao",
            "SELECT FATOR_CONVERSAO FROM TALVO_MAT.V_CONVERSAO_UNIDADE WHERE CODIGO_MATERIAL = :CODIGO_MATERIAL "
            "AND UNIDADE_MEDIDA_CONVERSAO = :UNIDADE");
  // No orders: the material's own warehouse when it is the company's, else the company's lowest (or a
  // company-less one) that stocks it, else the material's.
  auto semOrdens = [](const std::string& almoxarifados) {
    // MIN turns "no such warehouse" into NULL, which lets each NVL move on to the next choice, and
    // it keeps the subselect to one value when several warehouses qualify. The source passed in
    // replaces just the first lookup; the fallback through ESTOQUE reads the view in both
    // variants.
    return "SELECT M.APLICACAO_DIRETA, NVL((SELECT MIN(V.CODIGO_ALMOXARIFADO) FROM " + almoxarifados + " V "
           "WHERE V.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO AND V.CODIGO_EMPRESA = :CODIGO_EMPRESA), "
           "NVL((SELECT MIN(V.CODIGO_ALMOXARIFADO) FROM TALVO_MAT.V_ALMOXARIFADO V, TALVO_MAT.ESTOQUE E "
           "WHERE E.CODIGO_ALMOXARIFADO = V.CODIGO_ALMOXARIFADO AND E.CODIGO_MATERIAL = M.CODIGO_MATERIAL "
           "AND (V.CODIGO_EMPRESA = :CODIGO_EMPRESA OR V.CODIGO_EMPRESA IS NULL)), M.CODIGO_ALMOXARIFADO)) "
           "CODIGO_ALMOXARIFADO FROM TALVO_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL";
  };
  // A direct order: the order item's application, the material's warehouse when it is the company's.
  auto direta = [](const std::string& almoxarifados) {
    // The outer join keeps a material that none of the listed orders contains; its application
    // then comes from the material. The warehouse is an inner join, so a material whose warehouse
    // belongs to another company gives no row, and almoxarifadoMaterial writes 0 in both fields.
    // Orders are compared as year/number text: year 2024 and number 15 must be listed as
    // "2024/15".
    return "SELECT NVL(CASE I.TIPO_APLICACAO WHEN 'A' THEN 1 WHEN 'E' THEN 0 END, M.APLICACAO_DIRETA) "
           "APLICACAO_DIRETA, A.CODIGO_ALMOXARIFADO "
           "FROM TALVO_MAT.MATERIAL M, " + almoxarifados + " A, (SELECT C.CODIGO_MATERIAL, "
           "C.TIPO_APLICACAO FROM TALVO_MAT.ITEM_COMPRA C WHERE TO_CHAR(C.ANO_ORDEM_COMPRA) || '/' || "
           "TO_CHAR(C.NUMERO_ORDEM_COMPRA) IN (SELECT CARACTER FROM TALVO.CLAUSULA_IN WHERE CHAVE = 97)) I "
           "WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL AND I.CODIGO_MATERIAL(+) = M.CODIGO_MATERIAL "
           "AND A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = :CODIGO_EMPRESA";
  };
  // A row's own rules read the view; the refresh of every row reads the table.
  DefineSql(almoxarifado, "Q_AlmoxarifadoMaterial", {semOrdens("TALVO_MAT.V_ALMOXARIFADO").c_str()});
  DefineSql(almoxarifadoDireta, "Q_AlmoxarifadoOrdemDireta", {direta("TALVO_MAT.V_ALMOXARIFADO").c_str()});
  DefineSql(almoxarifadoTabela, "Q_AlmoxarifadoMaterialTabela", {semOrdens("TALVO_MAT.ALMOXARIFADO").c_str()});
  DefineSql(almoxarifadoDiretaTabela, "Q_AlmoxarifadoOrdemDiretaTabela", {direta("TALVO_MAT.ALMOXARIFADO").c_str()});
  // Not direct: the purchase request decides (type 2 is direct application) and names the warehouse;
  // the material's own application only when no listed order has an item of it.
  DefineSql(almoxarifadoSolicitacao, "Q_AlmoxarifadoSolicitacao",
            "SELECT CASE WHEN I.ID_ITEM_COMPRA IS NULL THEN M.APLICACAO_DIRETA WHEN S.TIPO = 2 THEN 1 ELSE 0 END "
            "APLICACAO_DIRETA, NVL(S.CODIGO_ALMOXARIFADO, M.CODIGO_ALMOXARIFADO) CODIGO_ALMOXARIFADO "
            "FROM TALVO_MAT.MATERIAL M, TALVO_MAT.SOLICITACAO_COMPRA S, (SELECT C.ID_ITEM_COMPRA, C.CODIGO_MATERIAL "
            "FROM TALVO_MAT.ITEM_COMPRA C WHERE TO_CHAR(C.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(C.NUMERO_ORDEM_COMPRA) "
            "IN (SELECT CARACTER FROM TALVO.CLAUSULA_IN WHERE CHAVE = 97)) I "
            "WHERE M.CODIGO_MATERIAL = :CODIGO_MATERIAL AND I.CODIGO_MATERIAL(+) = M.CODIGO_MATERIAL "
            "AND S.ID_ITEM_COMPRA(+) = I.ID_ITEM_COMPRA ORDER BY I.ID_ITEM_COMPRA, S.ID_SOLICITACAO_COMPRA");
  // Takes one order in the same year/number form as the memo's lines, because
  // verificaOrdemCompraDireta asks line by line.
  DefineSql(ordemDireta, "Q_OrdemDireta",
            "SELECT O.DIRETA FROM TALVO_MAT.ORDEM_COMPRA O "
            " WHERE TO_CHAR(O.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(O.NUMERO_ORDEM_COMPRA) = :ORDEM");
  // The queries not handed over here (material, factor, warehouses, direct order) are reached
  // through m_mapeamento by the grid rules.
  f.q_CategoriaEntrada = &categoria;
  f.Q_MaterialFornecedor = &materialFornecedor;
  f.Q_NatOperacao = &natOperacao;
  f.Q_STIcmsPara = &stIcms;
  f.Q_IPIPara = &ipi;
  f.Q_PISCofinsPara = &pisCofins;
  f.Q_BuscaParametroImport = &parametroImport;
  f.Q_parametros_cte = &parametrosCte;
}

// ---- the category exit -------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::edt_CategoriaEntradaExit(TObject*) {
  // Text that gives no positive number skips the check, the mapping and the titles. It still
  // clears the category's name and runs the two refreshes at the end.
  const double valor = core::TextoParaValor(edt_CategoriaEntrada->Text(), 0);
  const Variant descricao = valor > 0 ? core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "DESCRICAO",
                                                              "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(valor))
                                      : Variant::Null();
  lblCategoria->SetCaption(descricao.IsClear() ? "" : descricao.AsString());
  if (valor > 0) {
    // Every category typed is checked, since the save writes the last one; the items stay mapped under the first.
    TQuery& q = *q_CategoriaEntrada;
    // Reopened on each exit with a positive value, so q_CategoriaEntrada stands on the category
    // typed last, even though the items may have been mapped under an earlier one.
    q.Close();
    q.ParamByName("sequencial_categoria_entrada").SetAsFloat(valor);
    q.Open();
    if (q.IsEmpty()) {
      Application->MessageBox(nNF + " - Categoria de entrada não cadastrada", ".:: Informação ::.",
                              MB_OK | MB_ICONINFORMATION);
      // The focus goes back before Abort, since nothing after it runs. SetSeqCategoriaEntrada is
      // not reached and old_Categoria keeps its value, so a first category that is refused does
      // not use up the one mapping.
      if (edt_CategoriaEntrada->CanFocus()) edt_CategoriaEntrada->SetFocus();
      platform::Abort();
    }
    SetSeqCategoriaEntrada(Variant(valor));
    // 0 means that no category has been accepted yet. It is set before the mapping starts, so
    // another exit fired while the mapping runs does not map the items twice. Example: typing 5
    // and then 8 maps the items under 5; the exit with 8 checks the category and rebuilds the
    // titles, but adds no rows.
    if (old_Categoria == 0) {
      old_Categoria = valor;
      buscaDeParaCategoria();
      // Must follow the mapping, which is what adds the items' xPed numbers to
      // RxMemoryOrdemCompra.
      atualizaOrdensCompra();
    }
    geraTitulosAutomaticos();
  }
  AtualizaPreenchimento();
  HabilitaDesabilitaColunasImpostoAuto();
}

// ---- the mapping -------------------------------------------------------------------------------

namespace {

/// The automatic mode's rule lookups: a rule not found is a warning; the block then shows its error and
/// closes the form, and the mapping goes on.
using Regras = RegrasImposto<TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>;
constexpr OpcoesRegras kRegras{RecusaRegra::AvisoFechaForm, "DEVOLUCAO", false};

/// A new row starts with its five rates at 0.
void novaLinha(TRxMemoryData& t) {
  // The row stays in insert state for the caller, who must post or cancel it. That state also
  // keeps the grid rules fired by the mapping's own writes from posting the row before it is
  // complete.
  t.Append();
  for (const char* c : {"AliquotaIPI", "AliquotaIcms", "AliquotaIcmsST", "AliquotaPis", "AliquotaCofins"})
    t.FieldByName(c).SetAsFloat(0);
}

}  // namespace

// Chooses the NF-e or the CT-e mapping and wraps it in three guards. They are released in reverse
// order: the lookup memo first, then the transaction, and the grid's controls last, so the grid
// does not redraw for each row while the mapping runs.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::buscaDeParaCategoria() {
  const double categoria = core::TextoParaValor(edt_CategoriaEntrada->Text(), 0);
  // The negated test also stops on a value that is not a number, which a plain "<= 0" would let
  // through.
  if (!(categoria > 0)) return;
  RxMemoryData->DisableControls();
  platform::UndoGuard mostra([this] { RxMemoryData->EnableControls(); });
  // Every lookup of the mapping reads one snapshot; the mapping writes nothing but the session's IN-list.
  platform::db::TransactionGuard leitura(*platform::db::TDatabase::FindDatabase("Data_Base"));
  // A lookup or a rule's check of a code another item already sent is answered without the database.
  MemoLeitura memo;
  // The comparison is exact: any text other than "NFe" is mapped as a CT-e, so the load must have
  // set TipoDocumentoXML and the matching document pointer before this runs.
  if (TipoDocumentoXML == "NFe")
    mapeiaNFe(categoria);
  else
    mapeiaCTe(categoria);
  leitura.Commit();
}

// Adds one row per det element, in stages that depend on each other: the document's figures, the
// material, then ICMS, IPI and PIS/COFINS. The tax figures travel through members of the form, so
// each group must be assigned before the rule call that follows it.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::mapeiaNFe(double categoria) {
  {
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "SELECT NVL(INFORMAR_QTDE_AUX_MOV_ESTOQUE, 0) INFORMAR_QTDE_AUX_MOV_ESTOQUE "
        "FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :categoria");
    q->ParamByName("categoria").SetAsFloat(categoria);
    q->Open();
    // A category without a row and a NULL flag both give 0.
    calcula_qtd = q->IsEmpty() ? 0 : q->Fields(0).AsFloat();
  }
  // All items are read before the first row is inserted. The loop below pairs itens[i] with det i,
  // so the reader has to keep the document's order and leave no item out.
  const std::vector<generation3::ItemLido> itens = generation3::LeItensNFe(*DocXML);
  auto* dets = DocXML->Get_NFe()->Get_infNFe()->Get_det();
  TRxMemoryData& t = *RxMemoryData;
  Campos campos;
  for (std::size_t i = 0; i < itens.size(); ++i) {
    const generation3::ItemLido& it = itens[i];
    auto* det = dets->Get_Item(static_cast<int>(i));
    const std::string nItem = det->Get_nItem();
    // The path goes along with each value to be converted, to tell which element is meant. It uses
    // the document's nItem, not the loop index: for the item numbered 3 the quantity is
    // det[3]/prod/qCom.
    const std::string caminho = "det[" + nItem + "]";
    novaLinha(t);
    Linha l{t, nChaveAcesso, campos};
    Regras regras{*this, l, categoria, kRegras};
    try {
      l.texto("ProdutoDe", it.ProdutoDe);
      l.texto("ProdutoDescricao", it.ProdutoDescricao);
      l.f("id_item").SetAsInteger(static_cast<int>(l.doDocumento(nItem, caminho + "/@nItem")));
      l.numero("ProdutoQtde", l.doDocumento(it.ProdutoQtde, caminho + "/prod/qCom"));
      l.texto("UnidadeMedida", it.UnidadeMedida);
      l.numero("ProdutoUnitario", l.doDocumento(it.ProdutoUnitario, caminho + "/prod/vUnCom"));
      l.numero("ProdutoValor", l.doDocumento(it.ProdutoValor, caminho + "/prod/vProd"));
      l.deTexto("ValorFrete", it.ValorFrete, caminho + "/prod/vFrete");
      l.deTexto("DescontoItem", it.DescontoItem, caminho + "/prod/vDesc");
      l.deTexto("DespesasAcessorias", it.DespesasAcessorias, caminho + "/prod/vOutro");
      // Net value is product value less discount plus other expenses; freight is not part of it.
      // With vProd 100, vDesc 10 and vOutro 5 it is 95. An amount of zero or less leaves the value
      // unchanged.
      double liquido = l.valor("ProdutoValor");
      if (l.valor("DescontoItem") > 0) liquido -= l.valor("DescontoItem");
      if (l.valor("DespesasAcessorias") > 0) liquido += l.valor("DespesasAcessorias");
      l.numero("ProdutoValorLiquido", liquido);
      l.texto("CfopDe", it.CfopDe);

      // the item's purchase order joins the order list
      const std::string xPed = platform::Trim(det->Get_prod()->Get_xPed());
      if (!xPed.empty()) {
        RxMemoryOrdemCompra->Append();
        RxMemoryOrdemCompra->FieldByName("NUMERO_ORDEM_COMPRA").SetAsString(xPed);
        RxMemoryOrdemCompra->Post();
      }

      TQuery& mf = *Q_MaterialFornecedor;
      mf.Close();
      mf.ParamByName("CGC").SetAsString(CNPJEmitente);
      mf.ParamByName("CODIGO_MATERIAL_FORNECEDOR").SetAsString(it.ProdutoDe);
      mf.Open();
      if (!mf.IsEmpty()) {
        // Set for each item, and to 0 when the supplier's code is unknown, so that one item's
        // classification is not carried over to the next.
        IdClassificacaoFiscal = mf.FieldByName("ID_CLASSIFICACAO_FISCAL").AsInteger();
        // Once ligaRegrasGrade has bound the field, this write runs rxmDataProdutoChange at once.
        // That rule reads UnidadeMedida and, through the factor, ProdutoQtde, so both must already
        // be in the row; moving this line above them would compute the converted quantity from an
        // empty one.
        l.texto("ProdutoPara", mf.FieldByName("CODIGO_MATERIAL").AsString());  // the grid rules complete the row
      } else {
        IdClassificacaoFiscal = 0;
        // Clearing ProdutoPara fires the same change rule, which returns on the empty text, so the
        // nulls written here stay.
        for (const char* c : {"ProdutoPara", "DescricaoProdutoPara", "CodigoAlmoxarifado", "AplicacaoDireta"})
          l.nulo(c);
      }
      const Resposta natureza = DePara(*Q_NatOperacao, "CFOP", it.CfopDe, categoria);

      // ICMS
      CstICMS = it.icms.Situacao;
      AliquotaICMS = it.icms.Aliquota;
      AliquotaICMSST = it.icms.AliquotaST;
      BaseICMS = it.icms.Base;
      BaseICMSST = it.icms.BaseST;
      ValorICMS = it.icms.Valor;
      ValorICMSST = it.icms.ValorST;
      // The grid's column gets the code through SemMenosUm, while the lookup below gets it as
      // read.
      l.texto("IcmsDe", SemMenosUm(CstICMS));
      const Resposta situacao = DePara(*Q_STIcmsPara, "CST", CstICMS, categoria);
      // In the automatic mode the rule block settles the target codes; otherwise they come from
      // the category's translation tables. The same switch decides again for IPI and for
      // PIS/COFINS below.
      if (vImpostoEntradaAutomatico) {
        regras.icms(true);
      } else {
        l.texto("CfopPara", natureza.texto(0));
        l.texto("IcmsPara", situacao.texto(0));
      }

      // IPI
      CstIPI = it.ipi.Situacao;
      AliquotaIPI = it.ipi.Aliquota;
      BaseIPI = it.ipi.Base;
      ValorIPI = it.ipi.Valor;
      l.texto("IpiDe", SemMenosUm(CstIPI));
      // The IPI table is asked with the code as IpiTresDigitos returns it, so the codes stored in
      // CODIGO_SITUACAO_IPI_DE must have that form.
      const Resposta ipiPara = DePara(*Q_IPIPara, "CST", IpiTresDigitos(CstIPI), categoria);
      if (vImpostoEntradaAutomatico)
        regras.ipi();
      else
        l.texto("IpiPara", ipiPara.texto(0));

      // PIS/COFINS: the COFINS situation is shown and looked up, so what the save learns is found again.
      CstCOFINS = it.cofins.Situacao;
      AliquotaCOFINS = it.cofins.Aliquota;
      BaseCOFINS = it.cofins.Base;
      ValorCOFINS = it.cofins.Valor;
      CstPIS = it.pis.Situacao;
      AliquotaPIS = it.pis.Aliquota;
      BasePIS = it.pis.Base;
      ValorPIS = it.pis.Valor;
      l.texto("CofinsDe", SemMenosUm(CstCOFINS));
      if (vImpostoEntradaAutomatico) {
        regras.pisCofins();
        btnVisualizaRegrasImpostos->SetVisible(true);
      } else {
        // Without the automatic rules the row shows the document's own tax figures, and this
        // branch is where they are converted. All of them wait until here, ICMS and IPI included,
        // so a figure that does not convert stops the mapping after the material has been
        // resolved.
        const std::string cofins = caminho + "/imposto/COFINS/", pis = caminho + "/imposto/PIS/";
        l.deTexto("AliquotaCofins", AliquotaCOFINS, cofins + "pCOFINS");
        l.deTexto("BaseCalculoCofins", BaseCOFINS, cofins + "vBC");
        l.deTexto("ValorCofins", ValorCOFINS, cofins + "vCOFINS");
        l.deTexto("AliquotaPis", AliquotaPIS, pis + "pPIS");
        l.deTexto("BaseCalculoPIS", BasePIS, pis + "vBC");
        l.deTexto("ValorPIS", ValorPIS, pis + "vPIS");
        l.texto("CofinsPara", DePara(*Q_PISCofinsPara, "CST", CstCOFINS, categoria).texto(0));

        // figures of the document
        const std::string icms = caminho + "/imposto/ICMS/", ipi = caminho + "/imposto/IPI/";
        l.deTexto("AliquotaIcms", AliquotaICMS, icms + "pICMS");
        l.deTexto("AliquotaIcmsST", AliquotaICMSST, icms + "pICMSST");
        l.deTexto("AliquotaIPI", AliquotaIPI, ipi + "pIPI");
        l.deTexto("BaseCalculoIcms", BaseICMS, icms + "vBC");
        l.deTexto("BaseCalculoIcmsST", BaseICMSST, icms + "vBCST");
        l.deTexto("BaseCalculoIPI", BaseIPI, ipi + "vBC");
        l.deTexto("ValorIcms", ValorICMS, icms + "vICMS");
        l.deTexto("ValorIcmsST", ValorICMSST, icms + "vICMSST");
        l.deTexto("ValorIPI", ValorIPI, ipi + "vIPI");
        btnVisualizaRegrasImpostos->SetVisible(false);
      }
      t.Post();
    } catch (...) {
      // A row the mapping could not complete is not left half-filled in the grid.
      t.Cancel();
      // Rows posted for earlier items remain; the exception goes on to buscaDeParaCategoria, which
      // then skips its Commit.
      throw;
    }
  }
}

// Adds one row per freight component. CFOP and ICMS belong to the whole CT-e, so every row gets
// the same ones. A component with an import parameter takes its material, situations and rates
// from it; one without is left with no material.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::mapeiaCTe(double categoria) {
  auto* inf = DocXMLCTe->Get_CTe()->Get_infCte();
  auto* comps = inf->Get_vPrest()->Get_Comp();
  const int n = comps->Count();
  TRxMemoryData& t = *RxMemoryData;
  Campos campos;
  // Without components the loop still runs once, for a single "FRETE" row worth vTPrest. In that
  // pass Get_Item must not be called, hence the repeated tests of n.
  for (int i = 0; i < (n == 0 ? 1 : n); ++i) {
    novaLinha(t);
    Linha l{t, nChaveAcesso, campos};
    Regras regras{*this, l, categoria, kRegras};
    try {
      l.texto("ProdutoDe", "");
      // CT-e components carry no number of their own, so the row takes the loop index, starting at
      // 0; NF-e rows take the document's nItem.
      l.f("id_item").SetAsInteger(i);
      // The component's name as read: an accented name is learned and found again as it stands.
      const std::string descricao = n == 0 ? "FRETE" : comps->Get_Item(i)->Get_xNome();
      l.texto("ProdutoDescricao", descricao);
      // The index starts at 0 but the path counts from 1: the first component is reported as
      // vPrest/Comp[1]/vComp.
      const double valor = n == 0 ? l.doDocumento(inf->Get_vPrest()->Get_vTPrest(), "vPrest/vTPrest")
                                  : l.doDocumento(comps->Get_Item(i)->Get_vComp(),
                                                  "vPrest/Comp[" + std::to_string(i + 1) + "]/vComp");
      // The quantity is set to 1 in both branches below and a component has no discount or
      // expenses, so unit, total and net value are equal.
      l.numero("ProdutoUnitario", valor);
      l.numero("ProdutoValor", valor);
      l.numero("ProdutoValorLiquido", valor);

      TQuery& p = *Q_BuscaParametroImport;
      p.Close();
      p.ParamByName("P_MATERIAL").SetAsString(MaiusculasAscii(descricao));
      p.ParamByName("P_SEQUENCIAL_CATEGORIA").SetAsFloat(categoria);
      p.Open();

      Resposta natureza, situacao;
      // Fills natureza and situacao and the form's ICMS members. Both branches must call it before
      // they read those answers or start the rules.
      auto icmsDoCTe = [&] {
        const std::string cfop = inf->Get_ide()->Get_CFOP();
        l.texto("CfopDe", cfop);
        natureza = DePara(*Q_NatOperacao, "CFOP", cfop, categoria);
        const generation3::ICMSLido lido = generation3::retornaICMSCTe(*inf->Get_imp());
        CstICMS = lido.Situacao;
        AliquotaICMS = lido.Aliquota;
        AliquotaICMSST = lido.AliquotaST;
        BaseICMS = lido.Base;
        BaseICMSST = lido.BaseST;
        ValorICMS = lido.Valor;
        ValorICMSST = lido.ValorST;
        l.texto("IcmsDe", SemMenosUm(CstICMS));
        situacao = DePara(*Q_STIcmsPara, "CST", CstICMS, categoria);
      };
      // Must run after icmsDoCTe, since the ICMS figures are handed over in the form's members.
      auto automatico = [&] {
        regras.icms(false);
        regras.ipi();
        regras.pisCofins();
        btnVisualizaRegrasImpostos->SetVisible(true);
      };

      if (!p.IsEmpty()) {
        IdClassificacaoFiscal = p.FieldByName("ID_CLASSIFICACAO_FISCAL").AsInteger();
        l.numero("ProdutoQtde", 1);
        l.texto("UnidadeMedida", p.FieldByName("UNIDADE_MEDIDA").AsString());
        // Fires the change rule, so the quantity and unit above have to be written first.
        l.texto("ProdutoPara", p.FieldByName("CODIGO_MATERIAL").AsString());
        // Written after ProdutoPara on purpose of order: the change rule has just put the
        // material's registered name here, and the parameter's description replaces it.
        l.texto("DescricaoProdutoPara", p.FieldByName("MATERIAL_DESCRICAO_DE").AsString());
        icmsDoCTe();
        // the parameter's situations and rates, which the rules overwrite in the automatic mode
        l.texto("IcmsPara", p.FieldByName("CST_ICMS").AsString());
        l.texto("IpiPara", p.FieldByName("CST_IPI").AsString());
        l.texto("CofinsPara", p.FieldByName("CST_PIS_COFINS").AsString());
        // Replaces the zeros that novaLinha put into four of the five rates; AliquotaIcmsST has no
        // column in this list and keeps its 0.
        for (const auto& [campo, coluna] : {std::pair{"AliquotaIPI", "ALIQUOTA_IPI"}, {"AliquotaPis", "ALIQUOTA_PIS"},
                                           {"AliquotaCofins", "ALIQUOTA_COFINS"}, {"AliquotaIcms", "ALIQUOTA_ICMS"}})
          l.f(campo).SetValue(p.FieldByName(coluna).Value());
        if (vImpostoEntradaAutomatico) {
          automatico();
        } else {
          l.texto("CfopPara", natureza.texto(0));
          // The category's translation wins over the parameter's CST_ICMS written above. When
          // there is none, the parameter's situation stays, which an unconditional write would
          // erase.
          if (situacao.achou) l.texto("IcmsPara", situacao.texto(0));
          btnVisualizaRegrasImpostos->SetVisible(false);
        }
      } else {
        TQuery& pc = *Q_parametros_cte;
        pc.Close();
        pc.ParamByName("sequencial_categoria_entrada").SetAsFloat(categoria);
        pc.ParamByName("material_descricao_de").SetAsString(descricao);
        pc.Open();
        // (the classification stays the previous row's)
        l.numero("ProdutoQtde", 1);
        // The row is left without a material. Typing one in the grid later runs the change rule,
        // which fills in the description, units and warehouse.
        for (const char* c : {"UnidadeMedida", "ProdutoPara", "DescricaoProdutoPara", "AplicacaoDireta"}) l.nulo(c);
        icmsDoCTe();
        l.texto("IpiDe", CstIPI);
        const Resposta ipiPara = DePara(*Q_IPIPara, "CST", IpiTresDigitos(CstIPI), categoria);
        if (vImpostoEntradaAutomatico) {
          automatico();
          // Has to come after the rules, to override the bases and amounts they may have written.
          // The rates are not touched here.
          for (const char* c : {"BaseCalculoCofins", "ValorCofins", "BaseCalculoPIS", "ValorPIS"}) l.numero(c, 0);
          CstPIS.clear();
        } else {
          l.texto("CfopPara", natureza.texto(0));
          l.texto("IcmsPara", situacao.texto(0));
          AliquotaIPI = BaseIPI = ValorIPI = "0";
          CstIPI = "053";
          // Without a translation IpiPara is not written at all.
          if (ipiPara.achou) l.texto("IpiPara", ipiPara.texto(0));
          CstCOFINS.clear();
          CstPIS.clear();
          l.texto("CofinsDe", "");
          l.texto("CofinsPara", "");
          for (const char* c :
               {"AliquotaCofins", "BaseCalculoCofins", "ValorCofins", "AliquotaPis", "BaseCalculoPIS", "ValorPIS"})
            l.numero(c, 0);
          const std::string imp = "imp/ICMS/";
          l.deTexto("AliquotaIcms", AliquotaICMS, imp + "pICMS");
          l.deTexto("AliquotaIcmsST", AliquotaICMSST, imp + "pICMSST");
          l.deTexto("BaseCalculoIcms", BaseICMS, imp + "vBC");
          l.deTexto("BaseCalculoIcmsST", BaseICMSST, imp + "vBCST");
          l.deTexto("ValorIcms", ValorICMS, imp + "vICMS");
          l.deTexto("ValorIcmsST", ValorICMSST, imp + "vICMSST");
          for (const char* c : {"AliquotaIPI", "BaseCalculoIPI", "ValorIPI"}) l.numero(c, 0);
          btnVisualizaRegrasImpostos->SetVisible(false);
        }
        // A CT-e component has no such amounts; the zeros agree with the net value set above.
        for (const char* c : {"ValorFrete", "DescontoItem", "DespesasAcessorias"}) l.numero(c, 0);
        // With the unit empty, a material chosen later gets its factor from its own unit, because
        // the change rule skips the lookup by document unit.
        l.texto("UnidadeMedida", "");
      }
      t.Post();
    } catch (...) {
      t.Cancel();
      throw;
    }
  }
}

// ---- the CT-e's titles -------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::geraTitulosAutomaticos() { GeraTitulosCTe(*this, TipoDocumentoXML); }

// Appends a title of 0 to be completed by hand, numbered "0" and issued to the supplier in
// codFornec. Other document types are ignored.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::sbInserirTituloClick(TObject*) {
  if (TipoDocumentoXML != "CTe") return;
  platform::TDateTime emissao = 0;
  RxMTitulos->Append();
  RxMTitulos->FieldByName("Valor").SetAsFloat(0);
  RxMTitulos->FieldByName("NumeroDuplicata").SetAsString("0");
  // When DataEmissao is not a date, the due date stays empty instead of becoming the zero date.
  if (platform::TryStrToDate(DataEmissao, emissao)) RxMTitulos->FieldByName("DataVencimento").SetAsDateTime(emissao);
  RxMTitulos->FieldByName("Fornecedor").SetAsFloat(codFornec);
  RxMTitulos->FieldByName("RazaoSocial").SetAsString(L_Remetente->Caption());
  RxMTitulos->Post();
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::sbExcluirTituloClick(TObject*) {
  if (TipoDocumentoXML != "CTe") return;
  // Active is tested first so that IsEmpty is asked of an open table only.
  if (RxMTitulos->Active() && !RxMTitulos->IsEmpty()) RxMTitulos->Delete();
}

// ---- the item grid's rules ---------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::ligaRegrasGrade() {
  TRxMemoryData& t = *RxMemoryData;
  t.FieldByName("ProdutoPara").OnChange = [this](TField&) { rxmDataProdutoChange(); };
  t.FieldByName("FatorConversao").OnChange = [this](TField& f) {
    // Clearing the factor leaves the quantities already computed.
    if (f.AsString().empty()) return;
    TRxMemoryData& r = *RxMemoryData;
    EdicaoLinha e(r);
    const double qtde = r.FieldByName("ProdutoQtde").AsFloat();
    r.FieldByName("QuantidadeCompra").SetAsFloat(qtde);
    // With a factor of 12 and a document quantity of 2.5 the product given to TresCasasPar is 30.
    // QuantidadeCompra keeps the 2.5.
    r.FieldByName("QuantidadeConvertida").SetAsFloat(TresCasasPar(f.AsFloat() * qtde));
    e.posta();
  };
  LigaRegrasSituacoes(TipoDocumentoXML);
  // A material typed in the grid resolves every row again, as an added purchase order does.
  ColunaItem("ProdutoPara")->Properties.OnEditValueChanged = [this](TObject*) {
    if (!RxMemoryData->FieldByName("ProdutoPara").AsString().empty()) atualizaMateriaisItens();
  };
  sbInserirTitulo->OnClick = [this](TObject* s) { sbInserirTituloClick(s); };
  sbExcluirTitulo->OnClick = [this](TObject* s) { sbExcluirTituloClick(s); };
}

void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::AtualizaFatorConversao(double CodigoMaterial,
                                                                     const std::string& UnidadeDANFE) {
  TQuery& q = m_mapeamento->fator;
  q.Close();
  q.ParamByName("CODIGO_MATERIAL").SetAsFloat(CodigoMaterial);
  q.ParamByName("UNIDADE").SetAsString(UnidadeDANFE);
  q.Open();
  // Returns before the row is put into edit, so a unit without a conversion neither changes nor
  // posts it.
  if (q.IsEmpty()) return;
  EdicaoLinha e(*RxMemoryData);
  // This write fires the FatorConversao rule, which recomputes both quantities inside the same
  // edit; the row is posted once, afterwards.
  RxMemoryData->FieldByName("FatorConversao").SetValue(q.FieldByName("FATOR_CONVERSAO").Value());
  e.posta();
}

// Completes the row after its material changes: name, units, factor, then direct application and
// warehouse. It works on the current row, whether the mapping is inserting it or the user is
// editing it.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::rxmDataProdutoChange() {
  TRxMemoryData& t = *RxMemoryData;
  const std::string material = t.FieldByName("ProdutoPara").AsString();
  // Also ends the second call that the Clear() below causes when the material is refused.
  if (material.empty()) return;
  // Text that is not a number is looked up as -1, so it goes through the same check as any other
  // code.
  const double cod = core::TextoParaValor(material, -1);
  const std::string unidadeDoc = t.FieldByName("UnidadeMedida").AsString();
  // Finds only materials in situation 'D'. It returns the stock unit and a working unit, which is
  // the document's when a conversion is registered for it. Example: a document in CX for a
  // material kept in UN gives CX with a conversion and UN without one.
  TQuery& q = m_mapeamento->material;
  q.Close();
  q.ParamByName("UNIDADE").SetAsString(unidadeDoc);
  q.ParamByName("CODIGO_MATERIAL").SetAsFloat(cod);
  q.Open();
  EdicaoLinha e(t);
  if (q.IsEmpty()) {
    t.FieldByName("ProdutoPara").Clear();
    t.FieldByName("DescricaoProdutoPara").Clear();
    // Posted before the box opens, so a browsing row is not held in edit while the message waits.
    e.posta();
    Application->MessageBox(nNF + " - Material não existe ou está bloqueado!", "Material", MB_OK | MB_ICONINFORMATION);
    return;
  }
  t.FieldByName("DescricaoProdutoPara").SetAsString(q.FieldByName("NOME").AsString());
  t.FieldByName("UnidadeEstoque").SetAsString(q.FieldByName("UNIDADE_MEDIDA_PRINCIPAL").AsString());
  t.FieldByName("UnidadeMaterial").SetAsString(q.FieldByName("CODIGO_UNIDADE_MEDIDA").AsString());
  const std::string unidadeMaterial = t.FieldByName("UnidadeMaterial").AsString();
  // The factor of the material's unit is read first, as a fallback: if the document's unit differs
  // and has no factor, the second call below changes nothing and this one stays.
  if (!unidadeMaterial.empty()) AtualizaFatorConversao(cod, unidadeMaterial);
  // Must come before almoxarifadoMaterial, which chooses its statement by ordemCompraDireta.
  verificaOrdemCompraDireta();
  almoxarifadoMaterial(cod);
  // The document's unit wins when it converts; the same unit again would read the same factor.
  if (!unidadeDoc.empty() && unidadeDoc != unidadeMaterial) AtualizaFatorConversao(cod, unidadeDoc);
  e.posta();
}

// Sets ordemCompraDireta from the first memo line that exists as an order. Blank and unknown lines
// are passed over: with an empty line, an unknown "2024/99" and a direct "2024/15" the result is
// 1. With no known order it stays 0.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::verificaOrdemCompraDireta() {
  ordemCompraDireta = 0;
  // The memo's order decides, not the order the database returns rows in.
  const platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    const std::string linha = platform::Trim(linhas[i]);
    if (linha.empty()) continue;
    TQuery& q = m_mapeamento->ordemDireta;
    q.Close();
    q.ParamByName("ORDEM").SetAsString(linha);
    q.Open();
    if (q.IsEmpty()) continue;
    // Any value other than 1 counts as not direct.
    ordemCompraDireta = q.FieldByName("DIRETA").AsInteger() == 1 ? 1 : 0;
    return;
  }
}

// Writes warehouse and direct application into the current row. It does not open the row itself,
// so the caller must already have it in edit or insert state.
void TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo::almoxarifadoMaterial(double material) {
  Mapeamento& m = *m_mapeamento;
  // The choice for a material without orders; it stands when the call below reports none.
  // todasLinhas selects the variant that reads the table, meant for refreshing all rows.
  TQuery* a = m.todasLinhas ? &m.almoxarifadoTabela : &m.almoxarifado;
  // The memo's orders reach the statements through the IN-list, never in their text.
  if (ordensDoMemoNaClausula())
    a = ordemCompraDireta != 1   ? &m.almoxarifadoSolicitacao
        : m.todasLinhas          ? &m.almoxarifadoDiretaTabela
                                 : &m.almoxarifadoDireta;
  a->Close();
  // The purchase-request statement has no company parameter, so binding one there must be skipped.
  if (a != &m.almoxarifadoSolicitacao) a->ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  a->ParamByName("CODIGO_MATERIAL").SetAsFloat(material);
  // Only the first row is used. For purchase requests the ORDER BY makes it the lowest item and,
  // within it, the lowest request.
  a->Open();
  TRxMemoryData& t = *RxMemoryData;
  // No row gives 0 in both fields rather than leaving the values of the previous material.
  t.FieldByName("CodigoAlmoxarifado").SetAsFloat(a->IsEmpty() ? 0 : a->FieldByName("CODIGO_ALMOXARIFADO").AsFloat());
  t.FieldByName("AplicacaoDireta").SetAsInteger(a->IsEmpty() ? 0 : a->FieldByName("APLICACAO_DIRETA").AsInteger());
}

}  // namespace xml_import::generation2
