// CategoriaEntradaV3.cpp - the generation-3 category exit and the mapping
// of the document's items under the chosen entry category.
#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/utils/ImpostoItem.h"
#include "core/utils/Valores.h"
#include "documents/cte/procCTe_v200.h"
#include "documents/nfe400/procNFe_v400.h"
#include "entry_invoice/items/U_RegraImpostoEntrada.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/MapeamentoComum.h"
#include "xml_import/RegrasImpostoEntrada.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation3/ConsultasCategoria.h"
#include "xml_import/generation3/LeituraDocumento.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include <cmath>

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TField;
using platform::db::TQuery;
using namespace xml_import::mapeamento;

// Gives each lookup its SQL and then points the form's query pointers at these same objects. The
// form borrows them: the category exit and both mappings dereference the pointers with no null
// test, so this has to run before the first category exit, and the object holding the queries has
// to live as long as the form uses them.
void ConsultasCategoria::Define(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f) {
  // DEVOLUCAO is selected twice, once as stored and once as DEVOLUCAO_1 with null read as 0. The
  // automatic rules are given the alias DEVOLUCAO_1 as text in kRegras, so alias and constant have
  // to change together.
  DefineSql(categoria, "q_CategoriaEntrada",
            "SELECT SEQUENCIAL_CATEGORIA_ENTRADA \"Código\", DESCRICAO \"Descrição\", RELACIONAR_DOCUMENTOS, "
            "DEVOLUCAO, NVL(REALIZAR_APONTAMENTO_RET_REM, 0) REALIZAR_APONTAMENTO_RET_REM, UTILIZA_QUANTIDADE_CAIXA, "
            "NOTA_COMPLEMENTO, NVL(DEVOLUCAO, 0) DEVOLUCAO_1, NVL(SERVICOS, 0) SERVICOS, "
            "NVL(ID_MODALIDADE_TRANSPORTE, 0) ID_MODALIDADE_TRANSPORTE, "
            "NVL(SOLICITAR_BOLETIM_OCORRENCIA, 0) SOLICITAR_BOLETIM_OCORRENCIA, "
            "NVL(CONTRATO_DESPESA, 0) CONTRATO_DESPESA, NVL(EXIGE_ORDEM_COMPRA_ANIMAIS, 0) EXIGE_ORDEM_COMPRA_ANIMAIS, "
            "NVL(IMPRIME_NOTA_DEVOLUCAO, 0) IMPRIME_NOTA_DEVOLUCAO, NVL(FRETE, 0) FRETE, EMPENHO_FRETE, "
            "OBJETO_CUSTO_FRETE, NVL(INFORMAR_QTDE_AUX_MOV_ESTOQUE, 0) INFORMAR_QTDE_AUX_MOV_ESTOQUE "
            "FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :sequencial_categoria_entrada");
  DefineSql(situacao, "Q_SituacaoTributaria",
            "SELECT CODIGO_TIPO_TRIBUTACAO TIPO_TRIBUTACAO_ICMS, SUBSTITUICAO_TRIBUTARIA, "
            "CODIGO_TIPO_REDUCAO TIPO_REDUCAO_ICMS FROM TALVO_FIS.SITUACAO_TRIBUTARIA "
            "WHERE CODIGO_SITUACAO_TRIBUTARIA = :SITUACAO_ICMS");
  // The supplier by the issuer's CNPJ must be one: two suppliers of one CNPJ fail the lookup.
  DefineSql(materialFornecedor, "Q_MaterialFornecedor",
            "SELECT MF.CODIGO_MATERIAL, M.NOME DESCRICAO, M.ID_CLASSIFICACAO_FISCAL, MF.CODIGO_FORNECEDOR "
            "FROM TALVO_MAT.MATERIAL_FORNECEDOR MF, TALVO_MAT.MATERIAL M "
            "WHERE M.CODIGO_MATERIAL = MF.CODIGO_MATERIAL "
            "AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR "
            "AND MF.CODIGO_FORNECEDOR = (SELECT F.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR F WHERE F.CGC = :CGC)");
  // DePara receives the parameter name CFOP as text and the callers read the answer by position,
  // texto(0). Renaming the parameter or putting another column first breaks them without a compile
  // error.
  DefineSql(natOperacao, "Q_NatOperacao",
            "SELECT CODIGO_NATUREZA_OPERACAO_PARA FROM TALVO_MAT.DEPARA_NATUREZA_OPERACAO "
            "WHERE CODIGO_NATUREZA_OPERACAO_DE = :CFOP "
            "AND SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
  DefineSql(stIcms, "Q_STIcmsPara",
            "SELECT CODIGO_ST_PARA FROM TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA WHERE CODIGO_ST_DE = :CST "
            "AND SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
  // The CST bound here has already passed through IpiTresDigitos, so CODIGO_SITUACAO_IPI_DE is
  // matched against that form of the code and not against the text read from the document.
  DefineSql(ipi, "Q_IPIPara",
            "SELECT CODIGO_SITUACAO_IPI_PARA FROM TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI "
            "WHERE CODIGO_SITUACAO_IPI_DE = :CST AND SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
  // The outer join keeps a mapping whose target situation has no row of its own: the code is still
  // found and both default rates come back null. An incidence of 1 picks the non-cumulative rates,
  // any other value the cumulative ones; a null incidence or an unknown company counts as 1. The
  // mapping reads the three columns by position 0, 1 and 2.
  DefineSql(pisCofins, "Q_PISCofinsPara",
            "SELECT D.CODIGO_ST_PIS_COFINS_PARA, "
            "CASE WHEN NVL((SELECT E.INCIDENCIA_TRIB_PIS_COFINS FROM TALVO_FIS.EMPRESA E "
            "WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA), 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO "
            "ELSE S.ALIQ_PIS_CUMULATIVO END ALIQ_PIS_DEFAULT, "
            "CASE WHEN NVL((SELECT E.INCIDENCIA_TRIB_PIS_COFINS FROM TALVO_FIS.EMPRESA E "
            "WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA), 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO "
            "ELSE S.ALIQ_COFINS_CUMULATIVO END ALIQ_COFINS_DEFAULT "
            "FROM TALVO_MAT.DEPARA_ST_PIS_COFINS D, TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S "
            "WHERE S.CODIGO_SITUACAO_PIS_COFINS (+) = D.CODIGO_ST_PIS_COFINS_PARA "
            "AND D.CODIGO_ST_PIS_COFINS_DE = :CST "
            "AND D.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA");
  // The latest entry: ordered before the row limit.
  DefineSql(ultimoLancamento, "Q_UltimoLancamento",
            "SELECT * FROM (SELECT I.SITUACAO_TRIBUTARIA_IPI, I.SITUACAO_TRIBUTARIA_ICMS, I.SITUACAO_TRIBUTARIA_PIS "
            "FROM TALVO_MAT.ITEM_ENTRADA I, TALVO_MAT.NOTA_ENTRADA N "
            "WHERE N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA "
            "AND I.CODIGO_MATERIAL = :CODIGO_MATERIAL "
            "AND I.CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO "
            "AND N.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR "
            "ORDER BY N.DATA_ENTRADA DESC, N.SEQUENCIAL_NOTA_ENTRADA DESC) WHERE ROWNUM <= 1");
  // Both sides are folded to upper case, so the stored description may be in either case. When
  // several parameters match, the order by id makes the lowest id the first row, the one mapeiaCTe
  // reads. A parameter whose material no longer exists is dropped by the join and counts as not
  // found.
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
  f.q_CategoriaEntrada = &categoria;
  f.Q_SituacaoTributaria = &situacao;
  f.Q_MaterialFornecedor = &materialFornecedor;
  f.Q_NatOperacao = &natOperacao;
  f.Q_STIcmsPara = &stIcms;
  f.Q_IPIPara = &ipi;
  f.Q_PISCofinsPara = &pisCofins;
  f.Q_UltimoLancamento = &ultimoLancamento;
  f.Q_BuscaParametroImport = &parametroImport;
  f.Q_parametros_cte = &parametrosCte;
}

// ---- the category exit -------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::MostraColunaNotaRemessa() {
  // A grid without this column is left alone. The exit sets the flag to 0 before it reads the
  // category, so an empty or non-positive category hides the column.
  if (TcxGridColumn* c = ColunaItem("NotaRemessa")) c->Visible = vRealizaApontamentoRetornoNotaRemessa == 1;
}

// Drops what was linked under the previous category: the contract, the rows of the three document
// tables and the three flags. The exit calls it only when one category replaces another, and
// before ConfiguraDocumentosCategoria sets up the new one.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::LimpaDocumentosVinculados() {
  limpaContrato();
  for (platform::db::TRxMemoryData* t : {RxMemoryOrdemCompra, RxMemoryBO, RxMemoryOcAnimais}) {
    // Closing and reopening before the emptying leaves each table open with no rows, whatever
    // state it was in, including closed or in the middle of an edit.
    t->Close();
    t->Open();
    t->EmptyTable();
  }
  solicita_boletim_ocorrencia = contrato_despesa = ordem_compra_animais = 0;
}

// Runs on every exit of the category field, but maps the items only while old_Categoria is 0, that
// is, until the first mapping has begun. A later exit with another category stores it, drops the
// linked documents when the grid has rows, and proposes the titles again; the item rows keep the
// mapping they already have. An unknown category raises before the stored category changes.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::edt_CategoriaEntradaExit(TObject*) {
  // Zeroed before any check, so an empty field or a refused category leaves no setting of the
  // previous category in force. The real values are read further down, once the category has been
  // found and the items are mapped.
  vRealizaApontamentoRetornoNotaRemessa = vIdModalidadeTransporte = vCategoriaServico = 0;
  const std::string texto = edt_CategoriaEntrada->Text();
  const double valor = core::TextoParaValor(texto, 0);
  // Text that yields no positive number skips the database and blanks the label.
  const Variant descricao = valor > 0 ? core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "DESCRICAO",
                                                              "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(valor))
                                      : Variant::Null();
  lblCategoria->SetCaption(descricao.IsClear() ? "" : descricao.AsString());
  bool mudou = false;
  if (valor > 0) {
    // Has to come before the mapping, which sets the flag to true when it applies a default PIS or
    // COFINS rate. Leaving the field again with the mapped category keeps the permission; typing
    // another one withdraws it.
    if (valor != old_Categoria) permiteAlterarAliqPISCOFINS = false;
    TQuery& q = *q_CategoriaEntrada;
    q.Close();
    q.ParamByName("sequencial_categoria_entrada").SetAsFloat(valor);
    q.Open();
    // The empty result is tested before the field is read, so an unknown category hides the column
    // before the refusal below.
    if (TcxGridColumn* c = ColunaItem("QtdeCxPc"))
      c->Visible = !q.IsEmpty() && q.FieldByName("UTILIZA_QUANTIDADE_CAIXA").AsInteger() == 1;
    if (q.IsEmpty()) {
      // The focus goes back to the field before the exception leaves the method. CanFocus is asked
      // first because the VCL raises when a hidden or disabled control is given the focus, and
      // that error would replace the message about the category.
      if (edt_CategoriaEntrada->CanFocus()) edt_CategoriaEntrada->SetFocus();
      throw platform::Exception("Categoria de entrada não cadastrada");
    }
    // Read before SetSeqCategoriaEntrada overwrites it. Null means no category was chosen yet,
    // which is not a change: null then 5 gives false, 5 then 5 false, 5 then 7 true.
    const Variant anterior = SeqCategoriaEntrada();
    // The linked documents belong to the category they were chosen under.
    mudou = !anterior.IsClear() && anterior.AsFloat() != valor;
    SetSeqCategoriaEntrada(Variant(valor));
    // The category query has to be open on the new category at this point, because mapeiaNFe reads
    // INFORMAR_QTDE_AUX_MOV_ESTOQUE from it. The purchase orders are refreshed after the mapping,
    // when the item rows exist.
    if (old_Categoria == 0) {
      buscaDeParaCategoria();
      atualizaOrdensCompra();
    }
    vRealizaApontamentoRetornoNotaRemessa = q.FieldByName("REALIZAR_APONTAMENTO_RET_REM").AsInteger();
    vCategoriaServico = q.FieldByName("SERVICOS").AsInteger();
    vIdModalidadeTransporte = q.FieldByName("ID_MODALIDADE_TRANSPORTE").AsInteger();
    geraTitulosAutomaticos();
  }
  MostraColunaNotaRemessa();
  // The ICMS situation of the grid's current row alone decides whether the reduction column is
  // visible for the whole grid. An empty table skips this block, and with it the clearing and
  // setup of the linked documents.
  if (RxMemoryData->Active() && !RxMemoryData->IsEmpty()) {
    TQuery& s = *Q_SituacaoTributaria;
    s.Close();
    s.ParamByName("SITUACAO_ICMS").SetAsString(RxMemoryData->FieldByName("IcmsDe").AsString());
    s.Open();
    // A situation that is not registered counts as type 0 and reduction 0. Type 1 with reduction 2
    // shows the column; type 1 with reduction 0 hides it and zeroes the rate being edited; type 0
    // hides it and leaves the rate alone.
    const int tipo = s.IsEmpty() ? 0 : s.FieldByName("TIPO_TRIBUTACAO_ICMS").AsInteger();
    const int reducao = s.IsEmpty() ? 0 : s.FieldByName("TIPO_REDUCAO_ICMS").AsInteger();
    TcxGridColumn* colReducao = ColunaItem("ReducaoIcms");
    if (colReducao) colReducao->Visible = tipo == 1 && reducao != 0;
    if (tipo == 1 && reducao == 0) {
      // Only a table already in edit or insert state is written, because setting a field of a
      // dataset that is merely browsing raises. Posted rows are therefore not changed here.
      for (platform::db::TRxMemoryData* t : {RxMemoryDataAux, RxMemoryData})
        if (t->State() == platform::db::TDataSetState::dsEdit || t->State() == platform::db::TDataSetState::dsInsert)
          t->FieldByName("ReducaoIcms").SetAsFloat(0);
    }
    // The clearing has to precede the setup, or it would wipe what ConfiguraDocumentosCategoria
    // prepares for the new category.
    if (mudou) LimpaDocumentosVinculados();
    ConfiguraDocumentosCategoria();
  }
  AtualizaPreenchimento();
  HabilitaDesabilitaImpostoEntradaAutomatico();
}

// ---- the mapping -------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::buscaDeParaCategoria() {
  const double categoria = core::TextoParaValor(edt_CategoriaEntrada->Text(), 0);
  // Written as a negation so that a value that is not a number is refused as well. Nothing has
  // been changed yet when it returns.
  if (!(categoria > 0)) return;
  // Set before the rows are mapped: the exit tests it for 0, so even when a lookup raises halfway,
  // a second exit does not append the same items again.
  old_Categoria = categoria;
  // The grid shows the rows once they are all in.
  RxMemoryData->DisableControls();
  // Declared before the transaction and the memo, so it is destroyed after them: the grid is
  // switched back on once both are gone, and also when the mapping raises. DisableControls is
  // counted, so a missed EnableControls would leave the grid frozen.
  platform::UndoGuard mostra([this] { RxMemoryData->EnableControls(); });
  // Every lookup of the mapping reads one snapshot (and none pays for a snapshot of its own);
  // the mapping writes nothing but the session's IN-list.
  platform::db::TransactionGuard leitura(*platform::db::TDatabase::FindDatabase("Data_Base"));
  // A lookup or a rule's check of a code another item already sent is answered without the database.
  MemoLeitura memo;
  // Any value other than exactly "NFe" takes the CT-e road, which reads DocXMLCTe. The load has to
  // have set the text and bound the matching document before this runs.
  if (TipoDocumentoXML == "NFe")
    mapeiaNFe(categoria);
  else
    mapeiaCTe(categoria);
  // Reached only when every item was mapped; an exception skips it and leaves the ending of the
  // transaction to the guard.
  leitura.Commit();
}

namespace {

/// The automatic mode's rule lookups: a failure is raised.
using Regras = RegrasImposto<TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>;
constexpr OpcoesRegras kRegras{RecusaRegra::Erro, "DEVOLUCAO_1", true};

/// A new row starts with its five rates at 0.
void novaLinha(platform::db::TRxMemoryData& t, Campos& campos) {
  t.Append();
  for (const char* c : {"AliquotaIPI", "AliquotaIcms", "ReducaoIcms", "AliquotaPis", "AliquotaCofins"}) {
    // The reference points into the cache, so a field is looked up by name on the first row and
    // its pointer reused on the later ones. The cache holds raw pointers and is local to one
    // mapping; the table must not rebuild its fields while the rows are being added.
    platform::db::TField*& f = campos[c];
    if (!f) f = &t.FieldByName(c);
    f->SetAsFloat(0);
  }
}

}  // namespace

// Adds one row per item in document order: values and net amount, the supplier's material, then
// ICMS, IPI and PIS/COFINS. Each tax group is first copied into form members such as CstICMS and
// AliquotaICMS, because the rule object is given the form and not the item. With
// vImpostoEntradaAutomatico the rules fill the tax columns; otherwise the DE-PARA tables give the
// codes and the document gives the figures.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::mapeiaNFe(double categoria) {
  calcula_qtd = q_CategoriaEntrada->FieldByName("INFORMAR_QTDE_AUX_MOV_ESTOQUE").AsFloat();
  // The parsed items and the det nodes are paired by index, so LeItensNFe has to return one entry
  // per det, in the same order.
  const std::vector<ItemLido> itens = LeItensNFe(*DocXML);
  auto* dets = DocXML->Get_NFe()->Get_infNFe()->Get_det();
  platform::db::TRxMemoryData& t = *RxMemoryData;
  Campos campos;
  for (std::size_t i = 0; i < itens.size(); ++i) {
    const ItemLido& it = itens[i];
    const std::string nItem = dets->Get_Item(static_cast<int>(i))->Get_nItem();
    // Names the item in conversion errors by the document's own number, not by the loop index:
    // nItem 3 gives det[3], and its ICMS rate is reported under det[3]/imposto/ICMS/.
    const std::string det = "det[" + nItem + "]";
    novaLinha(t, campos);
    Linha l{t, nChaveAcesso, campos};
    Regras regras{*this, l, categoria, kRegras};
    try {
      l.texto("ProdutoDe", it.ProdutoDe);
      l.texto("ProdutoDescricao", it.ProdutoDescricao);
      l.f("id_item").SetAsInteger(static_cast<int>(l.doDocumento(nItem, det, "/@nItem")));
      l.numero("ProdutoQtde", l.doDocumento(it.ProdutoQtde, det, "/prod/qCom"));
      l.texto("UnidadeMedida", it.UnidadeMedida);
      l.numero("ProdutoUnitario", l.doDocumento(it.ProdutoUnitario, det, "/prod/vUnCom"));
      l.numero("ProdutoValor", l.doDocumento(it.ProdutoValor, det, "/prod/vProd"));
      l.deTexto("ValorFrete", it.ValorFrete, det, "/prod/vFrete");
      l.deTexto("DescontoItem", it.DescontoItem, det, "/prod/vDesc");
      l.deTexto("DespesasAcessorias", it.DespesasAcessorias, det, "/prod/vOutro");
      // Net value is the product value less the discount plus the other expenses; freight is not
      // part of it. 100.00 with a discount of 10.00 and expenses of 5.00 gives 95.00. It is stored
      // before the taxes because the PIS/COFINS defaults use it as their base.
      double liquido = l.valor("ProdutoValor");
      if (l.valor("DescontoItem") > 0) liquido -= l.valor("DescontoItem");
      if (l.valor("DespesasAcessorias") > 0) liquido += l.valor("DespesasAcessorias");
      l.numero("ProdutoValorLiquido", liquido);
      l.texto("CfopDe", it.CfopDe);

      TQuery& mf = *Q_MaterialFornecedor;
      mf.Close();
      {
        platform::db::TParams& ps = mf.Params();
        ps.ParamByName("CGC").SetAsString(CNPJEmitente);
        ps.ParamByName("CODIGO_MATERIAL_FORNECEDOR").SetAsString(it.ProdutoDe);
      }
      mf.Open();
      // Kept because the IPI step needs it later. That step also reads the supplier and the
      // material from this same query, so the query must stay open on this row until then.
      const bool comMaterial = !mf.IsEmpty();
      if (comMaterial) {
        // CODIGO_MATERIAL, DESCRICAO, ID_CLASSIFICACAO_FISCAL, CODIGO_FORNECEDOR
        IdClassificacaoFiscal = mf.Fields(2).AsInteger();
        l.texto("ProdutoPara", mf.Fields(0).AsString());  // the grid rules complete the row
      } else {
        // Reset so that the classification of the previous item does not carry over to one whose
        // material is unknown.
        IdClassificacaoFiscal = 0;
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
      AliquotaICMSReducao = it.icms.Reducao;
      AliquotaICMSReducaoST = it.icms.ReducaoST;
      l.texto("IcmsDe", SemMenosUm(CstICMS));
      const Resposta situacao = DePara(*Q_STIcmsPara, "CST", CstICMS, categoria);
      const std::string icms = det + "/imposto/ICMS/";
      // Both modes write these four columns from the document. In automatic mode it runs after
      // regras.icms(), so the document's retained figures are the last ones written.
      auto stRetido = [&] {
        l.deTexto("ALIQUOTA_ICMS_ST_RETIDO", AliquotaICMSST, icms, "pICMSST");
        l.deTexto("BASE_CALCULO_ICMS_ST_RETIDO", BaseICMSST, icms, "vBCST");
        l.deTexto("ALIQUOTA_RED_ICMS_ST_RETIDO", AliquotaICMSReducaoST, icms, "pRedBCST");
        l.deTexto("VALOR_ICMS_ST_RETIDO", ValorICMSST, icms, "vICMSST");
      };
      if (vImpostoEntradaAutomatico) {
        regras.icms();
        stRetido();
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
      // The row shows the situation as SemMenosUm returns it, while the lookup uses the form made
      // by IpiTresDigitos.
      const Resposta ipiPara = DePara(*Q_IPIPara, "CST", IpiTresDigitos(CstIPI), categoria);
      if (vImpostoEntradaAutomatico) {
        regras.ipi();
      } else {
        l.texto("IpiPara", ipiPara.texto(0));
        // An item without an IPI situation but with a known material takes the one from the latest
        // entry of the same supplier, material and mapped CFOP. When no such entry exists, the
        // DE-PARA answer written just above stays.
        if (CstIPI.empty() && comMaterial) {
          TQuery& u = *Q_UltimoLancamento;
          u.Close();
          u.ParamByName("CODIGO_FORNECEDOR").SetAsFloat(mf.FieldByName("CODIGO_FORNECEDOR").AsFloat());
          u.ParamByName("CODIGO_MATERIAL").SetAsFloat(mf.FieldByName("CODIGO_MATERIAL").AsFloat());
          u.ParamByName("CODIGO_NATUREZA_OPERACAO")
              .SetAsFloat(core::TextoParaValor(natureza.texto(0), 0));
          u.Open();
          if (!u.IsEmpty()) l.texto("IpiPara", u.FieldByName("SITUACAO_TRIBUTARIA_IPI").AsString());
        }
      }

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
        const std::string cofins = det + "/imposto/COFINS/", pis = det + "/imposto/PIS/";
        // The document's figures go in first because the defaults below read the base back from
        // the row and replace only part of them.
        l.deTexto("AliquotaCofins", AliquotaCOFINS, cofins, "pCOFINS");
        l.deTexto("BaseCalculoCofins", BaseCOFINS, cofins, "vBC");
        l.deTexto("ValorCofins", ValorCOFINS, cofins, "vCOFINS");
        l.deTexto("AliquotaPis", AliquotaPIS, pis, "pPIS");
        l.deTexto("BaseCalculoPIS", BasePIS, pis, "vBC");
        l.deTexto("ValorPIS", ValorPIS, pis, "vPIS");
        TQuery& pc = *Q_PISCofinsPara;
        pc.Close();
        platform::db::TParams& ps = pc.Params();
        ps.ParamByName("CST").SetAsString(CstCOFINS);
        ps.ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetAsFloat(categoria);
        ps.ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
        const Resposta pisCofins = Responde(pc);
        if (pisCofins.achou) {
          // CODIGO_ST_PIS_COFINS_PARA, ALIQ_PIS_DEFAULT, ALIQ_COFINS_DEFAULT
          auto padrao = [&](int aliqPadrao, const char* aliq, const char* base, const char* valor) {
            // A null or zero default leaves the document's rate, base and value as they are. Null
            // also arises when the mapped situation has no row of its own.
            const Variant a = pisCofins.valor(aliqPadrao);
            if (a.IsClear() || !(a.AsFloat() > 0)) return;
            l.numero(aliq, a.AsFloat());
            // A base given by the document is kept; only a missing one is replaced by the net
            // value, to which IPI has not yet been added.
            if (l.valor(base) == 0) l.numero(base, l.valor("ProdutoValorLiquido"));
            // The long double cast widens the whole product before it is rounded to cents. A
            // default of 1.65 on a base of 95.00 gives 1.5675, stored as 1.57.
            l.numero(valor, static_cast<double>(core::Arredonda2(static_cast<long double>(l.valor(aliq)) *
                                                                 l.valor(base) / 100)));
            // One item with a default rate is enough to set the permission for the whole form; the
            // loop does not clear it again.
            permiteAlterarAliqPISCOFINS = true;
          };
          padrao(1, "AliquotaPis", "BaseCalculoPIS", "ValorPIS");
          padrao(2, "AliquotaCofins", "BaseCalculoCofins", "ValorCofins");
        }
        l.texto("CofinsPara", pisCofins.texto(0));

        // figures of the document
        l.deTexto("AliquotaIcms", AliquotaICMS, icms, "pICMS");
        l.deTexto("AliquotaIcmsST", AliquotaICMSST, icms, "pICMSST");
        l.deTexto("AliquotaIPI", AliquotaIPI, det, "/imposto/IPI/pIPI");
        l.deTexto("BaseCalculoIcms", BaseICMS, icms, "vBC");
        l.deTexto("BaseCalculoIcmsST", BaseICMSST, icms, "vBCST");
        l.deTexto("BaseCalculoIPI", BaseIPI, det, "/imposto/IPI/vBC");
        l.deTexto("ValorIcms", ValorICMS, icms, "vICMS");
        l.deTexto("ValorIcmsST", ValorICMSST, icms, "vICMSST");
        l.deTexto("ValorIPI", ValorIPI, det, "/imposto/IPI/vIPI");
        l.deTexto("ReducaoIcms", AliquotaICMSReducao, icms, "pRedBC");
        stRetido();
        if (!ValorICMSST.empty() && ValorICMSST != "0")
          l.numero("FORMATO_ICMS_ST_RETIDO", 1);
        else
          l.nulo("FORMATO_ICMS_ST_RETIDO");
        // IPI is charged on top of the product value, so it raises the net amount: 95.00 with an
        // IPI of 8.00 becomes 103.00. An item without an IPI value skips the step.
        if (!ValorIPI.empty()) {
          const double ipi = l.doDocumento(ValorIPI, det, "/imposto/IPI/vIPI");
          l.numero("ProdutoValorLiquido", l.valor("ProdutoValorLiquido") + ipi);
          if (l.valor("BaseCalculoPIS") != 0) l.numero("BaseCalculoPIS", l.valor("BaseCalculoPIS") + ipi);
        }
        btnVisualizaRegrasImpostos->SetVisible(false);
      }
      t.Post();
    } catch (...) {
      // A row the mapping could not complete is not left half-filled in the grid.
      t.Cancel();
      throw;
    }
  }
}

// Adds one row per component of the freight charge, or a single row named FRETE with the total
// vTPrest when the CT-e lists none. Each row looks for an import parameter under the component's
// name and the category. A match supplies the material and, in manual mode, the codes and rates;
// without one the material stays empty for the user to map.
void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::mapeiaCTe(double categoria) {
  auto* inf = DocXMLCTe->Get_CTe()->Get_infCte();
  auto* comps = inf->Get_vPrest()->Get_Comp();
  const int n = comps->Count();
  platform::db::TRxMemoryData& t = *RxMemoryData;
  Campos campos;
  for (int i = 0; i < (n == 0 ? 1 : n); ++i) {
    novaLinha(t, campos);
    Linha l{t, nChaveAcesso, campos};
    Regras regras{*this, l, categoria, kRegras};
    try {
      l.texto("ProdutoDe", "");
      // The index counts from 0 here, while the element named in a conversion error counts from 1:
      // the second component has id_item 1 and is reported as Comp[2].
      l.f("id_item").SetAsInteger(i);
      // The component's name as read: an accented name is learned and found again as it stands.
      const std::string descricao = n == 0 ? "FRETE" : comps->Get_Item(i)->Get_xNome();
      l.texto("ProdutoDescricao", descricao);
      const double valor = n == 0 ? l.doDocumento(inf->Get_vPrest()->Get_vTPrest(), "vPrest/vTPrest")
                                  : l.doDocumento(comps->Get_Item(i)->Get_vComp(),
                                                  "vPrest/Comp[" + std::to_string(i + 1) + "]/vComp");
      l.numero("ProdutoUnitario", valor);
      l.numero("ProdutoValor", valor);
      l.numero("ProdutoValorLiquido", valor);

      TQuery& p = *Q_BuscaParametroImport;
      p.Close();
      p.ParamByName("P_MATERIAL").SetAsString(MaiusculasAscii(descricao));
      p.ParamByName("P_SEQUENCIAL_CATEGORIA").SetAsFloat(categoria);
      p.Open();

      Resposta natureza, situacao;
      // Shared by both branches, which call it after filling the material columns. It leaves the
      // CFOP and ICMS answers in natureza and situacao, so neither may be read before the call.
      // CFOP and ICMS belong to the CT-e as a whole, so every component row gets the same ones.
      auto icmsDoCTe = [&] {
        const std::string cfop = inf->Get_ide()->Get_CFOP();
        l.texto("CfopDe", cfop);
        natureza = DePara(*Q_NatOperacao, "CFOP", cfop, categoria);
        const ICMSLido lido = retornaICMSCTe(*inf->Get_imp());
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

      if (!p.IsEmpty()) {
        IdClassificacaoFiscal = p.FieldByName("ID_CLASSIFICACAO_FISCAL").AsInteger();
        // A component carries no quantity of its own; with 1 the unit value and the total stay
        // equal.
        l.numero("ProdutoQtde", 1);
        l.texto("UnidadeMedida", p.FieldByName("UNIDADE_MEDIDA").AsString());
        l.texto("ProdutoPara", p.FieldByName("CODIGO_MATERIAL").AsString());
        l.texto("DescricaoProdutoPara", p.FieldByName("MATERIAL_DESCRICAO_DE").AsString());
        icmsDoCTe();
        if (vImpostoEntradaAutomatico) {
          regras.icms();
          regras.ipi();
          regras.pisCofins();
          btnVisualizaRegrasImpostos->SetVisible(true);
        } else {
          l.texto("IcmsPara", p.FieldByName("CST_ICMS").AsString());
          l.texto("IpiPara", p.FieldByName("CST_IPI").AsString());
          l.texto("CofinsPara", p.FieldByName("CST_PIS_COFINS").AsString());
          // The values are copied as variants, so a rate left null in the parameter stays null in
          // the row and replaces the 0 set by novaLinha.
          for (const auto& [campo, coluna] : {std::pair{"AliquotaIPI", "ALIQUOTA_IPI"}, {"AliquotaPis", "ALIQUOTA_PIS"},
                                             {"AliquotaCofins", "ALIQUOTA_COFINS"}, {"AliquotaIcms", "ALIQUOTA_ICMS"}})
            l.f(campo).SetValue(p.FieldByName(coluna).Value());
          l.texto("CfopPara", natureza.texto(0));
          // The parameter's ICMS code was written first and serves as the fallback; a DE-PARA
          // answer for the document's situation replaces it. CfopPara has no such fallback.
          if (situacao.achou) l.texto("IcmsPara", situacao.texto(0));
          btnVisualizaRegrasImpostos->SetVisible(false);
        }
      } else {
        TQuery& pc = *Q_parametros_cte;
        pc.Close();
        pc.ParamByName("sequencial_categoria_entrada").SetAsFloat(categoria);
        pc.ParamByName("material_descricao_de").SetAsString(descricao);
        pc.Open();
        // With no parameter there is no material, so the classification of an earlier row must not
        // remain.
        IdClassificacaoFiscal = 0;
        l.numero("ProdutoQtde", 1);
        for (const char* c : {"UnidadeMedida", "ProdutoPara", "DescricaoProdutoPara", "AplicacaoDireta"}) l.nulo(c);
        icmsDoCTe();
        l.texto("IpiDe", CstIPI);
        const Resposta ipiPara = DePara(*Q_IPIPara, "CST", IpiTresDigitos(CstIPI), categoria);
        if (vImpostoEntradaAutomatico) {
          regras.icms();
          regras.ipi();
          regras.pisCofins();
          // Placed after the rules, so the bases and values of PIS and COFINS end at 0 whatever
          // the rules wrote; the two rates are not touched.
          for (const char* c : {"BaseCalculoCofins", "ValorCofins", "BaseCalculoPIS", "ValorPIS"}) l.numero(c, 0);
          CstPIS.clear();
          btnVisualizaRegrasImpostos->SetVisible(true);
        } else {
          l.texto("CfopPara", natureza.texto(0));
          l.texto("IcmsPara", situacao.texto(0));
          AliquotaIPI = BaseIPI = ValorIPI = "0";
          CstIPI = "053";
          if (ipiPara.achou) l.texto("IpiPara", ipiPara.texto(0));
          CstCOFINS.clear();
          CstPIS.clear();
          l.texto("CofinsDe", "");
          l.texto("CofinsPara", "");
          // No PIS or COFINS figures are read from the CT-e, so the columns get an explicit 0 and
          // not an empty value.
          for (const char* c :
               {"AliquotaCofins", "BaseCalculoCofins", "ValorCofins", "AliquotaPis", "BaseCalculoPIS", "ValorPIS"})
            l.numero(c, 0);
          const std::string imp = "imp/ICMS/";
          l.deTexto("AliquotaIcms", AliquotaICMS, imp, "pICMS");
          l.deTexto("AliquotaIcmsST", AliquotaICMSST, imp, "pICMSST");
          l.deTexto("AliquotaIPI", AliquotaIPI, "IPI");
          l.deTexto("BaseCalculoIcms", BaseICMS, imp, "vBC");
          l.deTexto("BaseCalculoIcmsST", BaseICMSST, imp, "vBCST");
          l.deTexto("BaseCalculoIPI", BaseIPI, "IPI");
          l.deTexto("ValorIcms", ValorICMS, imp, "vICMS");
          l.deTexto("ValorIcmsST", ValorICMSST, imp, "vICMSST");
          l.deTexto("ValorIPI", ValorIPI, "IPI");
          btnVisualizaRegrasImpostos->SetVisible(false);
        }
        for (const char* c : {"ValorFrete", "DescontoItem", "DespesasAcessorias"}) l.numero(c, 0);
        l.texto("UnidadeMedida", "");
      }
      t.Post();
    } catch (...) {
      // Discards only the row being filled; components already posted stay in the table, and the
      // caller receives the original exception.
      t.Cancel();
      throw;
    }
  }
}

}  // namespace xml_import::generation3
