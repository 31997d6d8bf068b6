// U_ImportacaoXML.cpp - the import forms' frame: the memory tables and the
// screen, creation and show, the lookups behind the grid-column buttons,
// F3, the purchase-order memo, the distribution seeded from purchase orders
// and the divergence report.
#include "xml_import/U_ImportacaoXML.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/NumEdit.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/forms/U_Preview.h"
#include "core/utils/Valores.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_RegrasImposto.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "entry_invoice/items/U_RegraImpostoEntrada.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/xml/XMLDocument.h"

#include <cmath>
#include <set>

namespace xml_import {

// Puts a named statement into a query without opening it. The old text is cleared first, so the
// same query can be defined again without two statements running together. Each list entry becomes
// one line of SQL, and adjacent literals without a comma between them count as a single entry.
void DefineSql(platform::db::TQuery& q, const char* nome, std::initializer_list<const char*> linhas) {
  q.Name = nome;
  q.DatabaseName = "Data_Base";
  q.SQL.Clear();
  for (const char* l : linhas) q.SQL.Add(l);
}

// Gives the three queries their text and leaves them closed and unbound. Before opening them the
// caller must set codigo_empresa on the first, codigo_fornecedor and sequencial_categoria_entrada
// on the second, and chave_acesso with codigo_empresa on the third.
void DefineConsultasTransportadora(platform::db::TQuery& parametrosMateriais, platform::db::TQuery& verificaTransportadora,
                                   platform::db::TQuery& buscaNfe) {
  DefineSql(parametrosMateriais, "Q_ParametrosMateriais",
            {"select p.codigo_tipo_ligacao,", "       p.codigo_grupo_tensao", "  from talvo_mat.parametro_materiais p",
             " where p.codigo_empresa = :codigo_empresa"});
  // Returns one row per installment of the carrier's rule, with the highest installment number
  // repeated on all rows so that a reader can recognise the last. The outer joins keep a row for a
  // supplier that is no carrier or has no rule: numero, percentual and dias_vencimento are then
  // null, gera_titulo_frete_auto is 0 and criterio_aprovacao_parcelas falls back to 'T'. The flag
  // is 1 when the category, the carrier's rule and the configuration all agree.
  DefineSql(verificaTransportadora, "Q_VerificaTransportadora",
            {"SELECT CASE WHEN NVL(c.frete, 0) = 1 AND NVL(t.id_transp_parametros_regras, 0) > 0 AND "
             "NVL(cs.utiliza_fechamento_fin_frete, 0) = 1 THEN 1 ELSE 0 END gera_titulo_frete_auto,",
             "       p.numero,", "       p.percentual,", "       p.dias_vencimento,", "       t.razao_social,",
             "       nvl(t.criterio_aprovacao_parcelas, 'T') criterio_aprovacao_parcelas,",
             "       max(p.numero) over() ultima_parcela", "  from talvo_mat.categoria_nota_entrada c,",
             "       talvo_mat.fornecedor f,", "       talvo_ven.transportadora t,",
             "       talvo_ven.transp_parametros_parcelas p,", "       talvo.config_talvo cs",
             " WHERE t.id_transp_parametros_regras = p.id_transp_parametros_regras(+)",
             "   AND f.id_entidade = t.id_entidade(+)", "   AND f.codigo_fornecedor = :codigo_fornecedor",
             "   AND c.sequencial_categoria_entrada = :sequencial_categoria_entrada", " ORDER BY p.numero"});
  // The access key is matched together with the company, so a document that another company holds
  // under the same key is not found.
  DefineSql(buscaNfe, "Q_BuscaNfe",
            {"SELECT t.id_nota_fiscal,", "       t.tipo_documento,", "       t.sequencial_nota,", "       t.especie,",
             "       t.serie,", "       t.numero_documento,", "       t.data_emissao",
             "  FROM talvo_nfe.nota_fiscal t", " WHERE chave_Acesso  = :chave_acesso",
             "   AND t.codigo_empresa = :codigo_empresa"});
}

using namespace platform::vcl;
using platform::Variant;
using platform::db::TFieldKind;
using platform::db::TFieldType;
using platform::db::TQuery;
using platform::db::TRxMemoryData;

namespace {

// One column of a memory table. tamanho matters for strings and is 0 for the other types; soV3
// marks a column that defineCampos leaves out when the form is built for generation V2.
struct Campo {
  const char* nome;
  TFieldType tipo;
  int tamanho;
  bool soV3;
};

// Short names that keep the field tables below readable as columns of name, type, size and
// generation.
constexpr TFieldType S = TFieldType::ftString, F = TFieldType::ftFloat, I = TFieldType::ftInteger,
                     D = TFieldType::ftDate, DT = TFieldType::ftDateTime;

// The item table, in field order; string fields without a size hold 20 characters.
constexpr Campo kItens[] = {
    {"ProdutoDe", S, 20, false},           {"ProdutoPara", S, 20, false},
    {"ProdutoDescricao", S, 40, false},    {"ProdutoQtde", F, 0, false},
    {"ProdutoUnitario", F, 0, false},      {"ProdutoValor", F, 0, false},
    {"CfopDe", S, 20, false},              {"AgruparMaterial", S, 20, false},
    {"CfopPara", S, 20, false},            {"IcmsDe", S, 20, false},
    {"IcmsPara", S, 20, false},            {"IpiDe", S, 20, false},
    {"IpiPara", S, 20, false},             {"CofinsDe", S, 20, false},
    {"CofinsPara", S, 20, false},          {"AliquotaIPI", F, 0, false},
    {"AliquotaIcms", F, 0, false},         {"ReducaoIcms", F, 0, false},
    {"AliquotaPis", F, 0, false},          {"AliquotaCofins", F, 0, false},
    {"BaseCalculoIcms", F, 0, false},      {"BaseCalculoIcmsST", F, 0, false},
    {"AliquotaIcmsST", F, 0, false},       {"ValorIcmsST", F, 0, false},
    {"BaseCalculoIPI", F, 0, false},       {"ValorIPI", F, 0, false},
    {"BaseCalculoPIS", F, 0, false},       {"BaseCalculoCofins", F, 0, false},
    {"ValorPIS", F, 0, false},             {"ValorCofins", F, 0, false},
    {"DescontoItem", F, 0, false},         {"ValorFrete", F, 0, false},
    {"DespesasAcessorias", F, 0, false},   {"ValorIcms", F, 0, false},
    {"UnidadeMedida", S, 20, false},       {"DescricaoProdutoPara", S, 60, false},
    {"UnidadeMaterial", S, 20, false},     {"FatorConversao", F, 0, false},
    {"QuantidadeConvertida", F, 0, false}, {"CodigoAlmoxarifado", F, 0, false},
    {"AplicacaoDireta", I, 0, false},      {"id_item", I, 0, false},
    {"ProdutoValorLiquido", F, 0, false},  {"QuantidadeCompra", F, 0, false},
    {"UnidadeEstoque", S, 20, false},      {"NotaRemessa", I, 0, true},
    {"SequencialNotaSaida", I, 0, true},   {"QtdeCxPc", I, 0, true},
    {"PctReducaoAliq", I, 0, true},        {"id_parametro_imp_ent_ICMS", F, 0, false},
    {"id_parametro_imp_ent_IPI", F, 0, false}, {"id_parametro_imp_ent_PISCOFINS", F, 0, false},
    {"FORMATO_ICMS_ST_RETIDO", F, 0, true}, {"ALIQUOTA_ICMS_ST_RETIDO", F, 0, true},
    {"BASE_CALCULO_ICMS_ST_RETIDO", F, 0, true}, {"ALIQUOTA_RED_ICMS_ST_RETIDO", F, 0, true},
    {"VALOR_ICMS_ST_RETIDO", F, 0, true},
};

// Adiantamento and SequencialTitulo do not exist in V2, so code shared by both generations has to
// look them up with FindField and test the result, as the OnCalcFields handler in the constructor
// does.
constexpr Campo kTitulos[] = {
    {"Fornecedor", F, 0, false},        {"RazaoSocial", S, 100, false}, {"NumeroDuplicata", S, 7, false},
    {"Valor", F, 0, false},             {"Sequencial", I, 0, false},    {"DataVencimento", D, 0, false},
    {"Aprovado", I, 0, false},          {"Adiantamento", I, 0, true},   {"SequencialTitulo", F, 0, true},
};

// DataEmissao and Valor are text in this table, unlike the typed dates and amounts of the other
// ones, so whoever fills it must format them first. chaveacesso has room for exactly the 44 digits
// of an access key.
constexpr Campo kDocRelacionados[] = {
    {"Nota", F, 0, false},        {"DataEmissao", S, 100, false}, {"especie", S, 7, false},
    {"serie", S, 19, false},      {"chaveacesso", S, 44, false},  {"Mod", S, 20, false},
    {"Valor", S, 20, false},
};

// Shared by the distribution table and its auxiliary copy, so a change here reaches both.
// ProdutoPara is the text the distribution is filtered by, and id_item ties a row to the item it
// was split from. CodigoObjetoCusto is text although the database value is compared as a number.
constexpr Campo kDistribuicao[] = {
    {"CodigoContaContabil", F, 0, false}, {"ContaContabil", S, 100, false}, {"CodigoObjetoCusto", S, 7, false},
    {"ObjetoCusto", S, 19, false},        {"Valor", F, 0, false},           {"ProdutoPara", S, 20, false},
    {"CodigoAlmoxarifado", F, 0, false},  {"id_item", I, 0, false},
};

// V2 holds the order as a single "year/number" text in NUMERO_ORDEM_COMPRA, while V3 adds the year
// as a field of its own. atualizaOrdensCompra joins the two again, so both shapes end up as the
// same text.
constexpr Campo kOrdemCompra[] = {
    {"NUMERO_ORDEM_COMPRA", S, 15, false}, {"ANO_ORDEM_COMPRA", F, 0, true},
    {"CODIGO_EMPENHO", F, 0, true},        {"PRAZO_PAGAMENTO", S, 40, true},
};

// Every field here, and in the table after it, is marked for V3.
constexpr Campo kBO[] = {
    {"ID_BOLETIM_OCORRENCIA_DEV", F, 0, true}, {"DATA", DT, 0, true}, {"SEQUENCIAL_PEDIDO", F, 0, true},
    {"DESC_RECEPCAO_FISICA", S, 3, true},      {"NF", F, 0, true},    {"TIPO_DEVOLUCAO", S, 8, true},
};

constexpr Campo kOcAnimais[] = {
    {"ID_NOTA_ENTRADA_ORD_COMP_GADO", F, 0, true}, {"SEQUENCIAL_NOTA_ENTRADA", F, 0, true},
    {"ID_ORDEM_COMPRA_GADO", F, 0, true},          {"PECUARISTA", S, 100, true},
    {"PROPRIEDADE", S, 40, true},                  {"VALOR_TOTAL", F, 0, true},
};

// Adds the fields in the order of the array, which thus sets their positions in the table.
// semCampo names one field to leave out and null leaves out none; it is compared by content, not
// by pointer.
template <std::size_t N>
void defineCampos(TRxMemoryData& t, const Campo (&campos)[N], bool v3, const char* semCampo = nullptr) {
  for (const Campo& c : campos) {
    if (c.soV3 && !v3) continue;
    if (semCampo && std::string_view(c.nome) == semCampo) continue;
    t.AddField(c.nome, c.tipo, c.tamanho);
  }
}

// Writes a number for use inside SQL or a filter. A whole value loses its decimals, so 12.0 gives
// "12" and can match a code kept as text; infinity and NaN give "0" rather than a word that would
// break the statement. Below 1e15 a double still holds whole numbers exactly, so the conversion to
// an integer loses nothing.
std::string numeroSql(double v) {
  if (!std::isfinite(v)) return "0";
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return platform::FloatToStr(v);
}

}  // namespace

// ---- the lookups' statements ---------------------------------------------------------------

std::string SqlNaturezaOperacaoEntrada(const ContextoPesquisa& c) {
  // The base statement ends inside its WHERE clause with no ORDER BY, which is what lets the state
  // condition be appended below.
  std::string sql =
      "Select CODIGO_NATUREZA_OPERACAO \"Código\", nome \"Descrição\" From TALVO_MAT.NATUREZA_OPERACAO  Where "
      "Operacao = 'E'";
  // The DECODE compares the supplier's state with the company's and asks for type 'DE' when they
  // match and 'FE' when they differ: a supplier in SP and a company in RO give 'FE'. For a
  // supplier in RO the condition is left out and both types are listed. An empty state, as
  // pesquisaCodigo sets when no supplier matches the issuer, is not "RO" and so takes this branch
  // too.
  if (c.UfFornecedor != "RO")
    sql += " And Tipo_Natureza = Decode((select UF from talvo_mat.Fornecedor where codigo_fornecedor = " +
           numeroSql(c.CodigoFornecedor) + "),(Select UF from Talvo_Fis.Empresa where Codigo_empresa = " +
           numeroSql(c.CodigoEmpresa) + "),'DE','FE') ";
  return sql;
}

// Maps a lookup number to its statement and to the CampoPadrao that abrePesquisa hands to the
// search window. The numbers are a contract with the botoes table in BotaoColunaItem and with the
// tests in pesquisaCodigo, so they must change together. Codes are written into the text through
// numeroSql, so no parameters remain to be bound.
SqlPesquisa MontaSqlPesquisa(int tipo, const ContextoPesquisa& c) {
  const std::string material = numeroSql(c.Material);
  switch (tipo) {
    case 0:
      if (!c.ComOrdens)
        return {"Select codigo_material \"Código Material\", codigo_produto_importacao \"Código Produto\", nome "
                "\"Descrição\" From TALVO_MAT.V_MATERIAL   Where Situacao = 'D' ORDER BY 1",
                3};
      // Lists the materials of the orders in the memo, followed by all materials of situation 'D'
      // with no order. An ordered material therefore appears twice, once with its order and once
      // without. Oracle treats '' as null and sorts nulls last, so ORDER BY 2 puts the ordered
      // ones on top. ordensDoMemoNaClausula must have filled the CLAUSULA_IN rows beforehand.
      return {"SELECT * FROM (SELECT V.CODIGO_MATERIAL \"Código\", SUBSTR(TO_CHAR(I.ANO_ORDEM_COMPRA) || '/' || "
              "TO_CHAR(I.NUMERO_ORDEM_COMPRA), 1, 15) \"Ordem Compra\", V.NOME \"Descrição\" "
              "  FROM TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.V_MATERIAL V "
              " WHERE V.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND V.SITUACAO = 'D' "
              "   AND TO_CHAR(I.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(I.NUMERO_ORDEM_COMPRA) IN "
              "       (SELECT CARACTER FROM TALVO.CLAUSULA_IN WHERE CHAVE = " +
                  std::to_string(kClausulaOrdensMemo) +
                  ") "
                  " UNION ALL "
                  "SELECT V.CODIGO_MATERIAL, '', V.NOME FROM TALVO_MAT.V_MATERIAL V WHERE V.SITUACAO = 'D') "
                  "ORDER BY 2, 1",
              2};
    // pesquisaCodigo does not come through here for type 1: it builds the CFOP statement itself,
    // because a rule from the supplier's CFOP may replace it.
    case 1:
      return {SqlNaturezaOperacaoEntrada(c), 2};
    case 2:
      return {"select codigo_situacao_tributaria \"Código\", descricao \"Descrição\" From "
              "talvo_fis.situacao_tributaria ORDER BY 1",
              2};
    case 3:
      return {"Select codigo_situacao_ipi \"Código\", descricao \"Descrição\" From talvo_fis.situacao_tributaria_ipi "
              "Where Operacao = 'E'ORDER BY 1",
              2};
    case 4:
      return {"Select codigo_situacao_pis_cofins \"Código\", descricao \"Descrição\" From "
              "talvo_fis.situacao_tributaria_pis_cofins Where Operacao = 'E'ORDER BY 1",
              2};
    // Offers the company's warehouses that already have a stock row for the material. While no
    // material is chosen the context carries 0, so the material has to be filled in first for the
    // list to be of use.
    case 5:
      return {"SELECT A.CODIGO_ALMOXARIFADO \"Código\", A.NOME \"Descrição\" FROM TALVO_MAT.V_ALMOXARIFADO A "
              " WHERE A.CODIGO_EMPRESA = " +
                  numeroSql(c.CodigoEmpresa) +
                  " AND EXISTS (SELECT 1 FROM TALVO_MAT.ESTOQUE E WHERE E.CODIGO_ALMOXARIFADO = "
                  "A.CODIGO_ALMOXARIFADO AND E.CODIGO_MATERIAL = " +
                  material + ") ORDER BY 1",
              2};
    case 6:
      return {"select a.codigo_fornecedor \"Código\",        a.razao_social \"Razão Social\"   from "
              "talvo_mat.fornecedor a  order by 1",
              2};
    // Offers the units for which the material has a conversion registered; a unit without a row in
    // CONVERSAO_UNIDADE is not offered.
    case 7:
      return {"SELECT U.CODIGO_UNIDADE_MEDIDA \"Código\", U.DESCRICAO \"Descrição\" FROM TALVO_MAT.UNIDADE_MEDIDA U "
              " WHERE U.CODIGO_UNIDADE_MEDIDA IN (SELECT C.UNIDADE_MEDIDA_CONVERSAO FROM TALVO_MAT.CONVERSAO_UNIDADE "
              "C WHERE C.CODIGO_MATERIAL = " +
                  material + ") ORDER BY 1",
              2};
    // The allowed accounts come from the material's group by one of three routes. A group with its
    // own account and no permission for all gives that account; a group without one gives the
    // accounts in GRUPO_OBJETO_EMPENHO; a group with PERMITE_TODAS_CONTAS_CONSUMO = 1 gives all of
    // them, hence the E2 table with no join. The outer conditions on type and ATIVO apply to all
    // three routes.
    case 8:
      return {"SELECT DISTINCT E.CODIGO_EMPENHO \"Conta Contábil\", E.DESCRICAO \"Descrição\" "
              "  FROM TALVO_GER.EMPENHO E, TALVO_GER.GRUPO_EMPENHO GE "
              " WHERE E.CODIGO_GRUPO_EMPENHO = GE.CODIGO_GRUPO_EMPENHO AND GE.TIPO IN ('D', 'I') AND E.ATIVO = 1 "
              "   AND E.CODIGO_EMPENHO IN ("
              "SELECT G.CODIGO_EMPENHO FROM TALVO_MAT.MATERIAL M, TALVO_MAT.GRUPO G "
              " WHERE M.CODIGO_MATERIAL = " +
                  material +
                  " AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO "
                  "   AND G.CODIGO_EMPENHO IS NOT NULL AND NVL(G.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 0 "
                  "UNION SELECT GO.CODIGO_EMPENHO FROM TALVO_MAT.MATERIAL M, TALVO_MAT.GRUPO G, "
                  "TALVO_MAT.GRUPO_OBJETO_EMPENHO GO "
                  " WHERE M.CODIGO_MATERIAL = " +
                  material +
                  " AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO "
                  "   AND G.CODIGO_EMPENHO IS NULL AND GO.CODIGO_FAMILIA = G.CODIGO_FAMILIA "
                  "   AND GO.CODIGO_GRUPO = G.CODIGO_GRUPO "
                  "UNION SELECT E2.CODIGO_EMPENHO FROM TALVO_GER.EMPENHO E2, TALVO_MAT.MATERIAL M, TALVO_MAT.GRUPO G "
                  " WHERE M.CODIGO_MATERIAL = " +
                  material +
                  " AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO "
                  "   AND NVL(G.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 1) ORDER BY 1",
              2};
    // Lists the active cost objects linked to the employee whose Username equals the database
    // session's user, so two users can see different lists for the same item.
    case 9: {
      std::string sql =
          "select O.codigo_objeto_custo \"Código\", O.descricao \"Descrição\"  from talvo_ger.objeto_custo O,      "
          "    TALVO_GER.Objeto_Custo_Funcionario C,        TALVO_RH.Funcionario F   where O.Codigo_Objeto_Custo = "
          "C.Codigo_Objeto_Custo    and F.Codigo_Funcionario = C.Codigo_Funcionario    and F.Username = user    and "
          "O.Ativo = 1  ";
      // The list is narrowed to the cost objects of the account when more than one link was
      // counted. With a count of 0 or 1 the user's whole list stays. ContaContabil must come from
      // the same query as the count, as pesquisaCodigo arranges.
      if (c.PossuiObjetoCusto > 1)
        sql += "  and exists (select 1 from talvo_fis.conta_contabil_objeto_custo co \n"
               "               where co.codigo_objeto_custo = o.codigo_objeto_custo \n"
               "                 and co.codigo_conta_contabil = " +
               numeroSql(c.ContaContabil) + ") ";
      return {sql, 2};
    }
    // Finds the storage shipments made to this supplier. Outgoing notes know a client and not a
    // supplier, so the two are matched through the ID_ENTIDADE they share. DISTINCT folds a note
    // that carries the material on several item lines into one row.
    case 10:
      return {"SELECT DISTINCT NS.NOTA_SAIDA \"Nota Saída\", NS.DATA_SAIDA \"Data Saída\" "
              "  FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.CATEGORIA_PEDIDO CP, TALVO_FIN.CLIENTE CL, "
              "       TALVO_MAT.FORNECEDOR FO, TALVO_VEN.ITEM_SAIDA_PRODUTO IT, TALVO_VEN.PRODUTO P "
              " WHERE NS.SITUACAO = 'I' AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO "
              "   AND CP.REMESSA_ARMAZENAGEM = 1 AND CL.CODIGO_CLIENTE = NS.CODIGO_CLIENTE "
              "   AND FO.ID_ENTIDADE = CL.ID_ENTIDADE AND FO.CODIGO_FORNECEDOR = " +
                  numeroSql(c.CodigoFornecedor) +
                  "   AND IT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA "
                  "   AND P.CODIGO_PRODUTO = IT.CODIGO_PRODUTO AND P.CODIGO_MATERIAL = " +
                  material + " ORDER BY 2",
              2};
    // An unknown number gives an empty statement, which pesquisaCodigo turns into an empty code
    // without opening the search window.
    default:
      return {};
  }
}

// ---- the form -----------------------------------------------------------------------------

struct TF_ImportacaoXML::Impl {
  // The form's state. The tables come before the data sources because those take their addresses
  // when constructed, and members are built in declaration order and destroyed in reverse.
  TRxMemoryData itens, itensAux, titulos, docs, distribuicao, distribuicaoAux, ordens, bo, ocAnimais;
  platform::db::TDataSource dsItens{&itens}, dsTitulos{&titulos}, dsDocs{&docs}, dsDistribuicao{&distribuicao};
  TQuery divergencia;
  platform::db::TDataSource dsDivergencia{&divergencia};
  // The text as loaded by CarregaXML. TriaXML compares a parsed document against it before reusing
  // that document.
  std::string xml;
  std::shared_ptr<platform::xml::TXMLDocument> lido;  ///< xml already checked as a CT-e and parsed
  // A plain pointer to a window that is created without an owner; FormCreate replaces it and the
  // destructor frees it. It is null until FormCreate has run.
  entry_invoice::TF_Nota_Entrada_Detalhe_Item_RegrasImposto* regras = nullptr;
};

namespace {

// Creates a control owned by the form and shown inside pai, which may be a panel or group box; the
// coordinates are relative to pai. A null caption leaves the control's caption alone, which edits
// and grids need, while "" sets an empty one.
template <class T>
T* controle(TForm* form, TWinControl* pai, const char* nome, const char* caption, int x, int y, int w, int h) {
  auto* c = new T(form);
  c->SetName(nome);
  c->SetParent(pai);
  c->SetBounds(x, y, w, h);
  if (caption) c->SetCaption(caption);
  return c;
}

}  // namespace

// Builds the form in code instead of loading it from a resource. The memory tables are defined
// before the grids that show them, and the generation decides title, fields and columns in one
// pass. No database query is opened here; that waits for the show and the buttons.
TF_ImportacaoXML::TF_ImportacaoXML(TComponent* owner, Geracao geracao)
    : TF_DetailGrid5(owner), d(std::make_unique<Impl>()), m_geracao(geracao) {
  const bool v3 = geracao == Geracao::V3;
  SetName(v3 ? "F_Nota_Entrada_DE_PARA_Produtos_V3_Novo" : "F_Nota_Entrada_DE_PARA_Produtos_V2_Novo");
  SetCaption(v3 ? "Importação de XML CTe 3.00 e NFe 4.00" : "Importação de XML CTe 2.00 e NFe 3.10");
  WindowState = TWindowState::wsMaximized;
  SetBounds(0, 0, 1180, 760);
  // The button inherited for a new record is reused to print the divergences. It and its menu item
  // start hidden, yet FormKeyDown calls B_NovoClick directly, so the Insert key opens the report
  // even while they cannot be seen.
  B_Novo->SetCaption("&Imprimir Divergencias");
  B_Novo->SetVisible(false);
  Novo1->Caption = "&Imprimir Divergencias";
  Novo1->Visible = false;
  B_Grava->SetCaption("&Importar");
  // Lets the form receive keys before the focused control does; without it Insert would go to the
  // edit or grid in focus and never reach FormKeyDown.
  KeyPreview = true;
  OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };

  // These members are views of the tables inside d, which keeps ownership. They must not be freed
  // and are valid as long as the form lives.
  RxMemoryData = &d->itens;
  RxMemoryDataAux = &d->itensAux;
  RxMTitulos = &d->titulos;
  RxMemoryDocRelacionados = &d->docs;
  RxMDistribuicaoCusto = &d->distribuicao;
  RxMDistribuicaoCustoAux = &d->distribuicaoAux;
  RxMemoryOrdemCompra = &d->ordens;
  RxMemoryBO = &d->bo;
  RxMemoryOcAnimais = &d->ocAnimais;
  const struct {
    TRxMemoryData* t;
    const char* nome;
  } nomes[] = {{RxMemoryData, "RxMemoryData"},
               {RxMemoryDataAux, "RxMemoryDataAux"},
               {RxMTitulos, "RxMTitulos"},
               {RxMemoryDocRelacionados, "RxMemoryDocRelacionados"},
               {RxMDistribuicaoCusto, "RxMDistribuicaoCusto"},
               {RxMDistribuicaoCustoAux, "RxMDistribuicaoCustoAux"},
               {RxMemoryOrdemCompra, "RxMemoryOrdemCompra"},
               {RxMemoryBO, "RxMemoryBO"},
               {RxMemoryOcAnimais, "RxMemoryOcAnimais"}};
  for (const auto& n : nomes) n.t->Name = n.nome;
  defineCampos(d->itens, kItens, v3);
  // The auxiliary item table is nearly the item table: it lacks AgruparMaterial and NotaRemessa
  // and keeps 40 characters of DescricaoProdutoPara instead of 60. Field positions therefore
  // differ between the two, so rows should be copied by field name. A column added to kItens
  // appears in both tables.
  for (const Campo& c : kItens) {
    if ((c.soV3 && !v3) || std::string_view(c.nome) == "AgruparMaterial" || std::string_view(c.nome) == "NotaRemessa")
      continue;
    d->itensAux.AddField(c.nome, c.tipo, std::string_view(c.nome) == "DescricaoProdutoPara" ? 40 : c.tamanho);
  }
  defineCampos(d->titulos, kTitulos, v3);
  if (v3) d->titulos.AddField("AdiantamentoDescricao", S, 40, TFieldKind::fkCalculated);
  // The handler is installed for both generations. In V2 the calculated field is missing,
  // FindField returns null, and the handler stops before it reads Adiantamento, a field V2 does
  // not have either.
  d->titulos.OnCalcFields = [](platform::db::TDataSet& t) {
    if (platform::db::TField* f = t.FindField("AdiantamentoDescricao"))
      f->SetAsString(t.FieldByName("Adiantamento").AsInteger() == 1 ? "Adiantamento" : "");
  };
  defineCampos(d->docs, kDocRelacionados, v3);
  defineCampos(d->distribuicao, kDistribuicao, v3);
  defineCampos(d->distribuicaoAux, kDistribuicao, v3);
  defineCampos(d->ordens, kOrdemCompra, v3);
  // In V2 these two tables keep their names and pointers but have no fields, so code that reads
  // them must be limited to V3.
  if (v3) {
    defineCampos(d->bo, kBO, v3);
    defineCampos(d->ocAnimais, kOcAnimais, v3);
  }

  // ---- header ----
  auto* cabecalho = controle<TPanel>(this, this, "pCabecalho", nullptr, 0, 40, 1180, 130);
  controle<TLabel>(this, cabecalho, "lbDocumento", "Documento:", 8, 8, 80, 16);
  L_Documento = controle<TLabel>(this, cabecalho, "L_Documento", "", 90, 8, 120, 16);
  controle<TLabel>(this, cabecalho, "lbRemetente", "Remetente:", 220, 8, 80, 16);
  L_Remetente = controle<TLabel>(this, cabecalho, "L_Remetente", "", 300, 8, 360, 16);
  // (the right of the header is the V3 linked-document boxes')
  controle<TLabel>(this, cabecalho, "lbValor", "Valor:", 530, 32, 50, 16);
  L_Valor = controle<TLabel>(this, cabecalho, "L_Valor", "", 580, 32, 110, 16);
  auto* lbDataEmi = controle<TLabel>(this, cabecalho, "lbDataEmi", "Data Emissão", 8, 32, 100, 16);
  edt_DataEmi = controle<TcxDateEdit>(this, cabecalho, "edt_DataEmi", nullptr, 8, 50, 110, 21);
  lbDataEmi->FocusControl = edt_DataEmi;
  auto* lbData = controle<TLabel>(this, cabecalho, "lbData", "Data Entrada", 130, 32, 100, 16);
  edt_Data = controle<TcxDateEdit>(this, cabecalho, "edt_Data", nullptr, 130, 50, 110, 21);
  lbData->FocusControl = edt_Data;
  auto* lbCategoria = controle<TLabel>(this, cabecalho, "lbCategoriaEntrada", "Categoria de Entrada", 252, 32, 140, 16);
  edt_CategoriaEntrada = controle<core::TNumEdit>(this, cabecalho, "edt_CategoriaEntrada", nullptr, 252, 50, 80, 21);
  lbCategoria->FocusControl = edt_CategoriaEntrada;
  b_Pesquisa = controle<TSpeedButton>(this, cabecalho, "b_Pesquisa", "...", 334, 50, 22, 21);
  b_Pesquisa->SetHint("Pesquisa Categoria de Entrada");
  lblCategoria = controle<TLabel>(this, cabecalho, "lblCategoria", "", 252, 74, 110, 16);
  // Leaving the field runs the category handler, while each change refreshes the notice that the
  // date and category are still missing. F3 goes through the button's own Click, so keyboard and
  // mouse take the same path; its OnClick is assigned further down, before any key can arrive.
  edt_CategoriaEntrada->OnExit = [this](TObject* s) { edt_CategoriaEntradaExit(s); };
  edt_CategoriaEntrada->OnChange = [this](TObject*) { AtualizaPreenchimento(); };
  edt_CategoriaEntrada->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3) b_Pesquisa->Click();
  };
  edt_Data->OnChange = [this](TObject*) { AtualizaPreenchimento(); };
  // This event has more to do than OnChange: besides the notice, it decides again whether
  // automatic entry taxes apply, since that depends on the entry date.
  edt_Data->OnEditValueChanged = [this](TObject* s) { edt_DataPropertiesEditValueChanged(s); };
  auto* lbOrdemCompra = controle<TLabel>(this, cabecalho, "lbOrdemCompra", "Ordem Compra", 370, 32, 120, 16);
  Memo_OrdemCompra = controle<TMemo>(this, cabecalho, "Memo_OrdemCompra", nullptr, 370, 50, 140, 60);
  lbOrdemCompra->FocusControl = Memo_OrdemCompra;
  btnPreview = controle<TSpeedButton>(this, cabecalho, "btnPreview", "&DANFE", 530, 50, 80, 24);
  btnVisualizaRegrasImpostos =
      controle<TSpeedButton>(this, cabecalho, "btnVisualizaRegrasImpostos", "Regras", 620, 50, 80, 24);
  btnVisualizaRegrasImpostos->SetHint("Visualizar Regras de Impostos");
  btnVisualizaRegrasImpostos->SetVisible(false);
  // Shows the rules behind the current item by passing its three rule ids. It does nothing before
  // FormCreate has made the rules window or while there is no item row to read them from.
  btnVisualizaRegrasImpostos->OnClick = [this](TObject*) {
    if (!d->regras || !RxMemoryData->Active() || RxMemoryData->IsEmpty()) return;
    d->regras->ChamaTela(RxMemoryData->FieldByName("id_parametro_imp_ent_ICMS").AsFloat(),
                         RxMemoryData->FieldByName("id_parametro_imp_ent_IPI").AsFloat(),
                         RxMemoryData->FieldByName("id_parametro_imp_ent_PISCOFINS").AsFloat());
  };
  b_Pesquisa->OnClick = [this](TObject* s) { b_PesquisaClick(s); };
  lbPreenchimento = controle<TLabel>(this, cabecalho, "lbPreenchimento",
                                     "* Preencher a Data de Entrada e Categoria para os ítens serem exibidos", 8, 112,
                                     520, 16);
  pnlGerandoNota = controle<TPanel>(this, this, "pnlGerandoNota", "Aguarde, criando nota!", 400, 300, 300, 60);
  pnlGerandoNota->SetVisible(false);

  // ---- related documents, installments, distribution ----
  grpDocReferenciados =
      controle<TGroupBox>(this, this, "grpDocReferenciados", "Documentos Referenciados", 0, 440, 580, 150);
  cxGridDocumentos = controle<TcxGrid>(this, grpDocReferenciados, "cxGridDocumentos", nullptr, 4, 16, 572, 130);
  cxGridDocumentosDBTableView1 = new TcxGridDBTableView(this);
  cxGridDocumentosDBTableView1->SetName("cxGridDocumentosDBTableView1");
  cxGridDocumentosDBTableView1->DataController.DataSource = &d->dsDocs;
  cxGridDocumentosDBTableView1->OptionsData.Editing = false;
  const struct {
    const char *caption, *campo;
  } colDocs[] = {{"Modelo", "Mod"},   {"Nota", "Nota"},   {"Data Emissão", "DataEmissao"},
                 {"Espécie", "especie"}, {"Série", "serie"}, {"Chave Acesso", "chaveacesso"}};
  // The column name is the prefix plus the field name, for example "cxGridDocumentosMod", so a
  // field can appear only once in this list without repeating a component name.
  for (const auto& c : colDocs)
    cxGridDocumentosDBTableView1->CreateColumn(std::string("cxGridDocumentos") + c.campo, c.caption, c.campo);
  cxGridDocumentos->AddLevel(cxGridDocumentosDBTableView1);

  grpTituloPagar = controle<TGroupBox>(this, this, "grpTituloPagar", "Títulos a Pagar", 590, 440, 590, 150);
  cxGrid2 = controle<TcxGrid>(this, grpTituloPagar, "cxGrid2", nullptr, 4, 16, 540, 130);
  cxGrid2DBTableView1 = new TcxGridDBTableView(this);
  cxGrid2DBTableView1->SetName("cxGrid2DBTableView1");
  cxGrid2DBTableView1->DataController.DataSource = &d->dsTitulos;
  cxGrid2DBTableView1->CreateColumn("cxGrid2DBTableView1Fornecedor", "Fornecedor", "Fornecedor", true);
  cxGrid2DBTableView1->CreateColumn("cxGrid2DBTableView1RazaoSocial", "Razão Social", "RazaoSocial");
  cxGrid2DBTableView1->CreateColumn("cxGrid2DBTableView1NumeroDuplicata", "Duplicata", "NumeroDuplicata", true);
  cxGrid2DBTableView1->CreateColumn("cxGrid2DBTableView1DataVencimento", "Data Vencimento", "DataVencimento", true);
  cxGrid2DBTableView1->CreateColumn("cxGrid2DBTableView1Valor", "Valor", "Valor", true)->Properties.DisplayFormat =
      "###,###,###,##0.00";
  // Tied to V3 like its calculated field; in V2 the column would point at a field that is not
  // there.
  if (v3) cxGrid2DBTableView1->CreateColumn("cxGrid2DBTableView1AdiantamentoDescricao", "Adiantamento",
                                            "AdiantamentoDescricao");
  // Present in the view so that its value can be reached through the grid, but not shown to the
  // user.
  cxGrid2DBTableView1->CreateColumn("cxGrid2DBTableView1Aprovado", "Aprovado", "Aprovado")->Visible = false;
  cxGrid2->AddLevel(cxGrid2DBTableView1);
  pTituloPagar = controle<TPanel>(this, grpTituloPagar, "pTituloPagar", nullptr, 548, 16, 38, 130);
  sbInserirTitulo = controle<TSpeedButton>(this, pTituloPagar, "sbInserirTitulo", "+", 4, 4, 30, 24);
  sbInserirTitulo->SetHint("Inserir Título");
  sbExcluirTitulo = controle<TSpeedButton>(this, pTituloPagar, "sbExcluirTitulo", "-", 4, 32, 30, 24);
  sbExcluirTitulo->SetHint("Excluir Título");
  for (TSpeedButton* b : {sbInserirTitulo, sbExcluirTitulo})
    b->OnClick = [](TObject*) { core::Indisponivel("A edição manual de títulos"); };

  GBDistribuicao = controle<TGroupBox>(this, this, "GBDistribuicao", "Distribuição Financeira", 0, 596, 1180, 140);
  cxGridDBDistribuicaoFinanceira =
      controle<TcxGrid>(this, GBDistribuicao, "cxGridDBDistribuicaoFinanceira", nullptr, 4, 16, 1172, 120);
  cxGridDistribuicaoView = new TcxGridDBTableView(this);
  cxGridDistribuicaoView->SetName("cxGridDistribuicaoView");
  cxGridDistribuicaoView->DataController.DataSource = &d->dsDistribuicao;
  cxGridDistribuicaoView->CreateColumn("cxGridDistribuicaoCodigoContaContabil", "Conta Contábil", "CodigoContaContabil",
                                       true);
  cxGridDistribuicaoView->CreateColumn("cxGridDistribuicaoContaContabil", "Descrição Conta", "ContaContabil");
  cxGridDistribuicaoView->CreateColumn("cxGridDistribuicaoCodigoObjetoCusto", "Objeto Custo", "CodigoObjetoCusto",
                                       true);
  cxGridDistribuicaoView->CreateColumn("cxGridDistribuicaoObjetoCusto", "Descrição Objeto Custo", "ObjetoCusto");
  cxGridDistribuicaoView->CreateColumn("cxGridDistribuicaoValor", "Valor", "Valor", true);
  cxGridDBDistribuicaoFinanceira->AddLevel(cxGridDistribuicaoView);
  // Starts hidden. BotaoColunaItem shows it once the chosen material proves to be for direct
  // application, and hides it again for any other material.
  GBDistribuicao->SetVisible(false);

  // ---- items ----
  cxGrid1 = controle<TcxGrid>(this, this, "cxGrid1", nullptr, 0, 172, 1180, 262);
  cxGrid1DBBandedTableView1 = new TcxGridDBBandedTableView(this);
  auto* view = cxGrid1DBBandedTableView1;
  view->SetName("cxGrid1DBBandedTableView1");
  view->DataController.DataSource = &d->dsItens;
  view->OptionsView.Footer = true;
  // The order matters: banda in the column list is an index into these names, so 0 is "Itens", 4
  // is "ICMS ST" and 6 is "PIS/COFINS". A band inserted in the middle shifts all the later
  // columns.
  view->Bands = {"Itens", "Material", "CFOP", "ICMS", "ICMS ST", "IPI", "PIS/COFINS"};
  // One grid column. botao attaches a lookup button whose click goes to BotaoColunaItem with the
  // field name, and soV3 keeps the column out of a V2 form.
  struct Coluna {
    const char* caption;
    const char* campo;
    int banda;
    bool editavel;
    bool botao;
    bool soV3;
  };
  // The rows stand in display order. A field marked for V3 in kItens must be marked here too, or a
  // V2 grid would point at a missing field. The reverse is allowed: ReducaoIcms exists in both
  // tables but is shown in V3 alone.
  const Coluna colunas[] = {
      {"Código", "ProdutoDe", 0, false, false, false},
      {"Descrição", "ProdutoDescricao", 0, false, false, false},
      {"Qtde", "ProdutoQtde", 0, false, false, false},
      {"Unitário", "ProdutoUnitario", 0, false, false, false},
      {"Valor Bruto", "ProdutoValor", 0, false, false, false},
      {"Valor Líquido", "ProdutoValorLiquido", 0, false, false, false},
      {"Und", "UnidadeMedida", 0, true, false, false},
      {"Qtde Cx/Pç", "QtdeCxPc", 0, true, false, true},
      {"Código", "ProdutoPara", 1, true, true, false},
      {"Descrição", "DescricaoProdutoPara", 1, false, false, false},
      {"Und", "UnidadeMaterial", 1, true, true, false},
      {"Qtde Compra", "QuantidadeCompra", 1, false, false, false},
      {"Fator", "FatorConversao", 1, true, false, false},
      {"Und Estoque", "UnidadeEstoque", 1, false, false, false},
      {"Qtde Estoque", "QuantidadeConvertida", 1, false, false, false},
      {"Ap.D", "AplicacaoDireta", 1, false, false, false},
      {"Almox", "CodigoAlmoxarifado", 1, true, true, false},
      {"Agrupar Qtde*", "AgruparMaterial", 1, true, false, false},
      {"Nota Remessa", "NotaRemessa", 1, true, true, true},
      {"DE", "CfopDe", 2, false, false, false},
      {"PARA", "CfopPara", 2, true, true, false},
      {"DE", "IcmsDe", 3, false, false, false},
      {"PARA", "IcmsPara", 3, true, true, false},
      {"Alíq.", "AliquotaIcms", 3, true, false, false},
      {"% Redução", "ReducaoIcms", 3, true, false, true},
      {"Formato", "FORMATO_ICMS_ST_RETIDO", 4, true, false, true},
      {"Base Cálculo", "BASE_CALCULO_ICMS_ST_RETIDO", 4, true, false, true},
      {"Alíq.", "ALIQUOTA_ICMS_ST_RETIDO", 4, true, false, true},
      {"Valor", "VALOR_ICMS_ST_RETIDO", 4, true, false, true},
      {"Alíq Red.", "ALIQUOTA_RED_ICMS_ST_RETIDO", 4, true, false, true},
      {"DE", "IpiDe", 5, false, false, false},
      {"PARA", "IpiPara", 5, true, true, false},
      {"Alíq.", "AliquotaIPI", 5, true, false, false},
      {"DE", "CofinsDe", 6, false, false, false},
      {"PARA", "CofinsPara", 6, true, true, false},
      {"Alíq.PIS", "AliquotaPis", 6, true, false, false},
      {"Alíq.COF", "AliquotaCofins", 6, true, false, false},
  };
  for (const Coluna& c : colunas) {
    if (c.soV3 && !v3) continue;
    TcxGridDBColumn* col = view->CreateColumn(std::string("cxGrid1DBBandedTableView1") + c.campo, c.caption, c.campo,
                                              c.editavel);
    col->BandIndex = c.banda;
    // The handler ignores the error text and flag the grid offers. ValidaReducaoIcms refuses a
    // value by raising an exception, so the edit is stopped that way.
    if (std::string_view(c.campo) == "ReducaoIcms")
      col->Properties.OnValidate = [this](TObject*, Variant& valor, std::string&, bool&) { ValidaReducaoIcms(valor); };
    if (c.botao) {
      // The click handler keeps its own copy of the field name, because the loop variable is long
      // gone when a user presses the button.
      const std::string campo = c.campo;
      col->Properties.OnButtonClick = [this, campo](TObject*, int) { BotaoColunaItem(campo); };
    }
  }
  // Has to follow the loop: ColunaItem finds a column only after it has been created, and this
  // total needs the column of the net value.
  view->FooterSummaryItems.push_back({ColunaItem("ProdutoValorLiquido"), "", TcxSummaryKind::skSum, ",0.00"});
  cxGrid1->AddLevel(view);
  controle<TLabel>(this, this, "lbAgruparQtde", "*Agrupar Qtde: Não somar a quantidade ao fazer a importação", 8, 736,
                   500, 16);

  // ---- divergence report ----
  d->divergencia.Name = "Q_Divergencia";
  d->divergencia.DatabaseName = "Data_Base";
  // Days are compared: an import recorded with its time is one of today's too.
  d->divergencia.SQL.SetText(
      "SELECT X.DATA_IMPORTACAO, X.USUARIO_IMPORTACAO,\n"
      "       X.CHAVE_NFE, X.CODIGO_EMPRESA, X.CODIGO_RETORNO_SEFAZ, S.DESCRICAO_SEFAZ, E.RAZAO_SOCIAL\n"
      "FROM TALVO_MAT.DIVERGENCIA_XML X, TALVO_MAT.DIVERGENCIAS_SEFAZ S, TALVO_FIS.EMPRESA E\n"
      "WHERE X.CODIGO_RETORNO_SEFAZ = S.CODIGO_RETORNO_SEFAZ\n"
      "  AND X.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
      "  AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
      "  AND TRUNC(X.DATA_IMPORTACAO) = TRUNC(:DATA_IMPORTACAO)");
  using namespace platform::print;
  // The report is built by hand, and its bands and texts are owned by the form. It reads the
  // Q_Divergencia query through the pipeline, so B_NovoClick just has to reopen that query to
  // change what is printed.
  ppRDivergencia = new TppReport(this);
  ppRDivergencia->SetName("ppRDivergencia");
  ppRDivergencia->DeviceType = "Screen";
  auto* pipeline = new TppDBPipeline(this);
  pipeline->SetName("ppDBPipelineDivergencia");
  pipeline->DataSource = &d->dsDivergencia;
  ppRDivergencia->DataPipeline = pipeline;
  auto* cabecalhoR = new TppHeaderBand(this);
  auto* detalhe = new TppDetailBand(this);
  auto* rodape = new TppFooterBand(this);
  cabecalhoR->SetName("ppHeaderBand1");
  detalhe->SetName("ppDetailBand1");
  rodape->SetName("ppFooterBand1");
  cabecalhoR->Height = 90;
  detalhe->Height = 18;
  rodape->Height = 30;
  cabecalhoR->SetReport(ppRDivergencia);
  detalhe->SetReport(ppRDivergencia);
  rodape->SetReport(ppRDivergencia);
  // Numbers the texts as they are placed, giving ppTexto1, ppTexto2 and so on. Inserting a text
  // renumbers all the later ones, so nothing should look them up by these names.
  int n = 0;
  // Shared last step for labels, database texts and system variables: it names the text, puts it
  // in its band and sets its box. The text is returned so that the caller can change its font or
  // name afterwards.
  auto poe = [&](TReportText* t, TReportBand* banda, int x, int y, int w) {
    t->SetName("ppTexto" + std::to_string(++n));
    t->SetBand(banda);
    t->Left = x;
    t->Top = y;
    t->Width = w;
    t->Height = 16;
    return t;
  };
  auto rotulo = [&](TReportBand* banda, const char* caption, int x, int y, int w) {
    auto* l = new TppLabel(this);
    l->Caption = caption;
    return poe(l, banda, x, y, w);
  };
  auto campo = [&](TReportBand* banda, const char* field, int x, int y, int w) {
    auto* t = new TppDBText(this);
    t->DataField = field;
    return poe(t, banda, x, y, w);
  };
  auto* logo = new TppImage(this);
  logo->SetName("ppImage1");
  logo->SetBand(cabecalhoR);
  logo->Left = 0;
  logo->Top = 0;
  logo->Width = 120;
  logo->Height = 40;
  TReportText* titulo =
      rotulo(cabecalhoR, "RELATÓRIO DE DIVERGENCIAS DA IMPORTAÇÃO DO XML DA NFe - ENTRADA", 130, 10, 580);
  titulo->Font.Style = fsBold;
  rotulo(cabecalhoR, "Empresa:", 0, 46, 60);
  campo(cabecalhoR, "RAZAO_SOCIAL", 62, 46, 400);
  // Position and width are given once and used for both heading and detail, which keeps them
  // aligned. A new column has to start after the previous one ends: the key starts at 498 because
  // the description runs from 246 for 250 units, to 496.
  const struct {
    const char *caption, *campo;
    int x, w;
  } colunasR[] = {{"Data Importação", "DATA_IMPORTACAO", 0, 90},
                  {"Usuário", "USUARIO_IMPORTACAO", 92, 80},
                  {"Cód. Divergencia", "CODIGO_RETORNO_SEFAZ", 174, 70},
                  {"Descrição Divergencia", "DESCRICAO_SEFAZ", 246, 250},
                  {"Chave NFe", "CHAVE_NFE", 498, 220}};
  for (const auto& c : colunasR) {
    rotulo(cabecalhoR, c.caption, c.x, 70, c.w)->Font.Style = fsBold;
    campo(detalhe, c.campo, c.x, 1, c.w);
  }
  rotulo(rodape, "Sistemas Corporativos - TALVO", 0, 6, 220);
  rotulo(rodape, "Emissão:", 380, 6, 60);
  auto* emissao = new TppSystemVariable(this);
  emissao->Data = vtPrintDateTime;
  poe(emissao, rodape, 440, 6, 130);
  auto* pagina = new TppSystemVariable(this);
  pagina->Data = vtPageSetDesc;
  poe(pagina, rodape, 580, 6, 130);
  // Created empty and filled in BeforePrint. Its own name replaces the numbered one that poe gave
  // it.
  TReportText* usuario = rotulo(rodape, "", 220, 6, 150);
  usuario->SetName("ppLabelUsuario");
  // Tag marks that the logo was already asked for. It is set before the attempt, so a logo that is
  // missing or fails to load is not fetched again at later prints. The user name, in contrast, is
  // read anew at every print.
  ppRDivergencia->BeforePrint = [this, logo, usuario](TObject*) {
    if (logo->Enabled && logo->Tag() == 0) {
      logo->SetTag(1);
      try {
        if (std::optional<std::string> l = core::BuscaLogotipoEmpresa()) logo->Picture = *l;
      } catch (const platform::Exception&) {
        // a report without the logo still prints
      }
    }
    usuario->Caption = "Usuário: " + core::BuscaUsuarioBanco();
  };
}

// The rules window was created without an owner, so the form's own clean-up does not reach it and
// it has to be freed here.
TF_ImportacaoXML::~TF_ImportacaoXML() {
  if (d->regras) d->regras->Free();
}

// Null until FormCreate has run. The form keeps ownership, so the caller must not free the result.
entry_invoice::TF_Nota_Entrada_Detalhe_Item_RegrasImposto* TF_ImportacaoXML::RegrasImposto() const {
  return d->regras;
}

// Returns null for a field that has no column in this generation, such as ReducaoIcms in V2, so
// callers that go through a list of fields must test the result.
TcxGridColumn* TF_ImportacaoXML::ColunaItem(const std::string& campo) const {
  return cxGrid1DBBandedTableView1->GetColumnByFieldName(campo);
}

// Drops any document parsed for the previous text, so old content cannot stay attached to new
// text.
void TF_ImportacaoXML::CarregaXML(const std::string& texto) {
  d->xml = texto;
  d->lido.reset();
}

// For a caller that has already checked and parsed the text as a CT-e: keeping both lets TriaXML
// skip a second parse. The text must be the very one the document was read from, or TriaXML will
// not use the document.
void TF_ImportacaoXML::CarregaXML(const std::string& texto, std::shared_ptr<platform::xml::TXMLDocument> lido) {
  d->xml = texto;
  d->lido = std::move(lido);
}

// Fills doc from the loaded text, parsing it only if the document handed over at loading cannot
// serve. The move empties d->lido, so that document is used once at most and a second call parses
// the text through Triagem.
TriagemResult TF_ImportacaoXML::TriaXML(platform::xml::TXMLDocument& doc, TipoDocumento tipo) {
  const std::shared_ptr<platform::xml::TXMLDocument> lido = std::move(d->lido);
  // The ready document is taken only if it would equal a fresh parse: a CT-e, active, never
  // modified, read from exactly this text and with the same node and white-space options as doc.
  // Swap then hands over the content without copying, and others who share the document are left
  // with what doc held before. The default result stands for a check that was already passed.
  if (lido && tipo == TipoDocumento::CTe && lido->Active() && !lido->Modified() && lido->OriginalXML() == d->xml &&
      lido->NodeAutoCreate() == doc.NodeAutoCreate() && lido->PreserveWhiteSpace() == doc.PreserveWhiteSpace()) {
    doc.Swap(*lido);
    return {};
  }
  return Triagem(doc, d->xml, tipo);
}
const std::string& TF_ImportacaoXML::TextoXML() const { return d->xml; }

// ---- creation, show, keys ----------------------------------------------------------------------

void TF_ImportacaoXML::FormCreate(TObject* Sender) {
  TF_DetailGrid5::FormCreate(Sender);
  // Resets the flags, since DefineRegraCFOP leaves ExisteRegraNFE as it finds it for a V3 CT-e and
  // would otherwise keep an old value.
  Confere = ExisteRegraCTE = ExisteRegraNFE = false;
  // The form owns the rules window it opens (the item editor's shared one is left alone).
  if (d->regras) d->regras->Free();
  d->regras = Create<entry_invoice::TF_Nota_Entrada_Detalhe_Item_RegrasImposto>(nullptr);
}

void TF_ImportacaoXML::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  // The tax mode is settled before the invoice data are loaded, so the loading can already rely on
  // vImpostoEntradaAutomatico and the columns are locked or open by then.
  HabilitaDesabilitaImpostoEntradaAutomatico();
  CarregaDadosNotaFiscal();
}

// Reacts to Insert alone; with Shift, Ctrl or Alt held the key passes on, so clipboard shortcuts
// keep working. Setting Key to 0 stops the focused control from handling the same key press.
void TF_ImportacaoXML::FormKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  if (Key != VK_INSERT || Shift != 0) return;
  Key = 0;
  B_NovoClick(B_Novo);
}

void TF_ImportacaoXML::B_GravaClick(TObject*) { core::Indisponivel("A importação da nota"); }

void TF_ImportacaoXML::edt_CategoriaEntradaExit(TObject*) {}

void TF_ImportacaoXML::b_PesquisaClick(TObject*) {
  const Variant v = abrePesquisa(
      "SELECT SEQUENCIAL_CATEGORIA_ENTRADA \"Código\", DESCRICAO \"Descrição\" "
      "FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA ORDER BY DESCRICAO");
  // A cancelled search arrives here as an empty string and leaves the category as it was.
  if (v.AsString().empty()) return;
  edt_CategoriaEntrada->SetText(v.AsString());
  // Setting the text from code does not make the field lose focus, so the exit handler is called
  // by hand to treat a picked category like a typed one.
  edt_CategoriaEntradaExit(edt_CategoriaEntrada);
}

// The notice stays while the date is empty or the category is not a number other than zero: "",
// "0" and "abc" all count as not filled in.
void TF_ImportacaoXML::AtualizaPreenchimento() {
  lbPreenchimento->SetVisible(edt_Data->Text().empty() || platform::StrToIntDef(edt_CategoriaEntrada->Text(), 0) == 0);
}

void TF_ImportacaoXML::edt_DataPropertiesEditValueChanged(TObject*) {
  AtualizaPreenchimento();
  // Both generations decide the mode again, so the mapping reads the date the clerk typed.
  HabilitaDesabilitaImpostoEntradaAutomatico();
}

// Decides afresh on each call whether entry taxes are filled automatically. The setting is read
// again first, so a date that switched the mode off does not keep it off after the clerk corrects
// the date.
void TF_ImportacaoXML::HabilitaDesabilitaImpostoEntradaAutomatico() {
  vImpostoEntradaAutomatico = entry_invoice::ImpostoEntradaAutomatico();
  if (vImpostoEntradaAutomatico) {
    vDataImpostoEntradaAutomatico = entry_invoice::InicioImpostoEntradaAutomatico();
    // Compares whole days, and the starting day itself counts as automatic: with a start of 1
    // March, an entry on 28 February is manual and one on 1 March is automatic. Without a start
    // date the setting alone decides.
    if (!vDataImpostoEntradaAutomatico.IsClear() &&
        platform::DateOf(edt_Data->Date()) < platform::DateOf(vDataImpostoEntradaAutomatico.AsDateTime()))
      vImpostoEntradaAutomatico = false;
  }
  btnVisualizaRegrasImpostos->SetVisible(vImpostoEntradaAutomatico);
  HabilitaDesabilitaColunasImpostoAuto();
}

// Opens the tax columns for typing in manual mode and locks them in automatic mode. ReducaoIcms
// and the ICMS ST columns are not in the list and so stay as they were created. A field without a
// column is passed over.
void TF_ImportacaoXML::HabilitaDesabilitaColunasImpostoAuto() {
  for (const char* campo : {"CfopPara", "IcmsPara", "AliquotaIcms", "IpiPara", "AliquotaIPI", "CofinsPara",
                            "AliquotaPis", "AliquotaCofins", "CfopDe", "IcmsDe", "IpiDe", "CofinsDe"})
    if (TcxGridColumn* c = ColunaItem(campo)) c->Options.Editing = !vImpostoEntradaAutomatico;
}

// ---- lookups -------------------------------------------------------------------------------

Variant TF_ImportacaoXML::abrePesquisa(const std::string& SQL, int CampoPadrao) {
  // A null answer becomes an empty string, so callers test for a cancelled search with empty() and
  // need not handle null separately.
  Variant v = core::F_PesquisaGlobal5->Open(SQL, 1, CampoPadrao, 3, core::pgStyle::pgWordSearch, "");
  return v.IsNull() ? Variant(std::string()) : v;
}

// Collects what most lookups need from the form and the current item. Without an item row the
// material keeps its default, and a ProdutoPara that is not a number counts as 0. The order,
// cost-object and state values are added by pesquisaCodigo.
ContextoPesquisa TF_ImportacaoXML::contextoPesquisa() const {
  ContextoPesquisa c;
  c.CodigoEmpresa = CodigoEmpresa;
  c.CodigoFornecedor = codigo_fornecedor;
  if (RxMemoryData->Active() && !RxMemoryData->IsEmpty())
    c.Material = core::TextoParaValor(RxMemoryData->FieldByName("ProdutoPara").AsString(), 0);
  return c;
}

platform::db::TField& TF_ImportacaoXML::itemPorNome(const char* nome) const { return RxMemoryData->FieldByName(nome); }

// Copies the memo's orders to CLAUSULA_IN, where the statements read them with an IN subselect.
// The key is cleared first, so orders removed from the memo no longer count. Lines are trimmed and
// blank ones skipped, and the result is false if none remain. A line must match year and number as
// Oracle prints them: "2024/123" is found, "2024/0123" is not.
bool TF_ImportacaoXML::ordensDoMemoNaClausula() {
  core::LimpaClausulaIn(kClausulaOrdensMemo);
  bool alguma = false;
  const platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    const std::string linha = platform::Trim(linhas[i]);
    if (linha.empty()) continue;
    core::InsereClausulaIn(kClausulaOrdensMemo, Variant(linha));
    alguma = true;
  }
  return alguma;
}

// Runs one lookup and returns the chosen code. An empty result means either a cancelled search or
// an unknown number, and callers treat both as nothing to change.
std::string TF_ImportacaoXML::pesquisaCodigo(int Tipo) {
  ContextoPesquisa c = contextoPesquisa();
  SqlPesquisa p;
  // For the entry CFOP the supplier is looked up by the issuer's tax number instead of taken from
  // codigo_fornecedor, because the state is needed too. If none is found, code 0 and an empty
  // state go into the context.
  if (Tipo == 1) {
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "SELECT F.CODIGO_FORNECEDOR, E.UF       FROM TALVO_MAT.FORNECEDOR F,              TALVO_VEN.ENTIDADE E "
        "          WHERE F.ID_ENTIDADE = E.ID_ENTIDADE    AND  E.CPF_CNPJ = :CGC            ");
    q->ParamByName("CGC").SetAsString(CNPJEmitente);
    q->Open();
    c.CodigoFornecedor = q->IsEmpty() ? 0 : q->FieldByName("CODIGO_FORNECEDOR").AsFloat();
    c.UfFornecedor = q->IsEmpty() ? "" : q->FieldByName("UF").AsString();
    // Works out the rule from the current row just before it is read. If the supplier's CFOP
    // demands a scope, the list is limited to that first digit; otherwise the choice is made by
    // the states.
    DefineRegraCFOP();
    p.sql = ExisteRegraNFE ? SQLRegraCFOPNFE : SqlNaturezaOperacaoEntrada(c);
  } else {
    // Must run before MontaSqlPesquisa: it fills the rows that the statement with orders reads and
    // tells whether that statement should be used at all.
    if (Tipo == 0) c.ComOrdens = ordensDoMemoNaClausula();
    // Counts the cost objects linked to the account of the current distribution row. The row's
    // CodigoContaContabil holds an EMPENHO code, which is why it is bound to codigo_empenho; the
    // real account number comes back from CONTA_CONTABIL. The account may belong to this company
    // or to the one it is a branch of. With no match, the cost objects are not narrowed by
    // account.
    if (Tipo == 9 && RxMDistribuicaoCusto->Active() && !RxMDistribuicaoCusto->IsEmpty()) {
      auto q = core::NovaQuery();
      q->SQL.SetText(
          "SELECT (SELECT COUNT(1) FROM TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO "
          "         WHERE CO.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO, "
          "       C.CODIGO_CONTA_CONTABIL "
          "  FROM TALVO_GER.EMPENHO E, TALVO_FIS.CONTA_CONTABIL C "
          " WHERE E.CODIGO_EMPENHO = C.CONTA AND E.CODIGO_EMPENHO = :codigo_empenho "
          "   AND ((C.CODIGO_EMPRESA = :codigo_empresa) OR (C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA "
          "        FROM TALVO_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :codigo_empresa)))");
      q->ParamByName("codigo_empenho").SetValue(RxMDistribuicaoCusto->FieldByName("CodigoContaContabil").Value());
      q->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
      q->Open();
      if (!q->IsEmpty()) {
        c.PossuiObjetoCusto = q->FieldByName("POSSUI_OBJETO_CUSTO").AsFloat();
        c.ContaContabil = q->FieldByName("CODIGO_CONTA_CONTABIL").AsFloat();
      }
    }
    p = MontaSqlPesquisa(Tipo, c);
  }
  if (p.sql.empty()) return {};
  return abrePesquisa(p.sql, p.campoPadrao).AsString();
}

// ---- CFOP scope --------------------------------------------------------------------------

namespace {

/// The field read as a number and written back: its first character is its first significant digit.
std::string cfopComoNumero(const platform::db::TDataSet& t, const char* campo) {
  // Trims the text and drops leading zeros, so " 5102" and "05102" both give "5102". The result is
  // never empty, which lets ValidaCFOPPara look at its first character without a test.
  return std::to_string(platform::StrToInt(platform::Trim(t.FieldByName(campo).AsString())));
}

/// The entry CFOP's first digit a supplier CFOP asks for: '1', '2', '3', or 0 for none.
char escopoCFOP(const std::string& de) {
  // An empty code is read as a blank and falls to the default. The match pairs an outgoing scope
  // with its incoming one: 5102 asks for an entry CFOP starting with 1, 6102 for 2 and 7102 for 3,
  // while a code such as 1102 asks for nothing.
  switch (de.empty() ? ' ' : de[0]) {
    case '5': return '1';
    case '6': return '2';
    case '7': return '3';
    default: return 0;
  }
}

// The end of the refusal message. It starts with a blank because ValidaCFOPPara puts the refused
// code in front. Scope '1' and '2' name their own use, and the remaining scope '3' gets the export
// wording.
std::string caudaCFOP(char exigido) {
  const char* onde = exigido == '1' ? "Dentro do Estado" : exigido == '2' ? "Fora do Estado" : nullptr;
  return onde ? std::string(" está inválido para esta operação! Somente é permitido gravar CFOP de Entrada para "
                            "utilização ") +
                    onde + "! Por favor, verifique!"
              : std::string(" está inválido para esta operação! Somente é permitido gravar CFOP de Entrada para "
                            "utilização em Exportação! Por favor, verifique!");
}

}  // namespace

void TF_ImportacaoXML::DefineRegraCFOP() {
  // A CT-e of generation 3 leaves the rule as it is (false in a CT-e form).
  if (m_geracao == Geracao::V3 && nEspecie != "NFE") return;
  // With a supplier CFOP of 6102 the list shows entry CFOPs starting with 2. When nothing is
  // demanded the flag turns false but SQLRegraCFOPNFE keeps its earlier text, so that text may be
  // used only while ExisteRegraNFE is true.
  const char exigido = escopoCFOP(cfopComoNumero(*RxMemoryData, "CfopDe"));
  ExisteRegraNFE = exigido != 0;
  if (ExisteRegraNFE)
    SQLRegraCFOPNFE =
        "Select CODIGO_NATUREZA_OPERACAO \"Código\", nome \"Descrição\" From TALVO_MAT.NATUREZA_OPERACAO  Where "
        "Operacao = 'E' AND SUBSTR(CODIGO_NATUREZA_OPERACAO, 1,1) = '" +
        std::string(1, exigido) + "' ";
}

// Refuses an entry CFOP whose first digit does not fit the operation. It checks the current item
// row, so a caller going through all the items has to move the cursor itself.
void TF_ImportacaoXML::ValidaCFOPPara() {
  const std::string de = cfopComoNumero(*RxMemoryData, "CfopDe");
  const std::string para = cfopComoNumero(*RxMemoryData, "CfopPara");
  const std::string texto = RxMemoryData->FieldByName("CfopPara").AsString();
  char exigido = 0;
  // An NF-e, and anything in V2, is judged by the supplier's CFOP. A V3 CT-e is judged by the
  // states: equal states ask for '1', except that two equal to RO ask for nothing, and different
  // states ask for '2'.
  if (m_geracao == Geracao::V2 || nEspecie == "NFE")
    exigido = escopoCFOP(de);
  else if (UF == UfDestinatario)
    exigido = UfDestinatario == "RO" ? 0 : '1';
  else
    exigido = '2';
  // For a supplier CFOP of 5102, an entry CFOP of 1102 passes and 2102 is refused.
  if (!exigido || para[0] == exigido) return;
  // V3 raises the message with the note's number in front, so the caller receives the text and
  // knows which note it concerns. V2 shows it to the user at once and then stops silently with
  // Abort.
  if (m_geracao == Geracao::V3) throw platform::Exception(nNF + " - O CFOP informado " + texto + caudaCFOP(exigido));
  MessageDlg("O CFOP informado " + texto + caudaCFOP(exigido), TMsgDlgType::mtWarning, mbOK);
  platform::Abort();
}

// ---- column buttons and F3 ---------------------------------------------------------------------

void TF_ImportacaoXML::BotaoColunaItem(const std::string& campo) {
  // Without a row there is nothing to write the chosen code into, so the click is ignored.
  if (!RxMemoryData->Active() || RxMemoryData->IsEmpty()) return;
  // The columns for which a lookup simply fills the field, each with its number in
  // MontaSqlPesquisa. imposto marks those that automatic entry taxes fill, whose lookup is then
  // blocked. ProdutoPara is absent because choosing a material has further effects, handled below.
  const struct {
    const char* campo;
    int tipo;
    bool imposto;
  } botoes[] = {{"CfopPara", 1, true}, {"IcmsPara", 2, true}, {"IpiPara", 3, true}, {"CofinsPara", 4, true},
                {"NotaRemessa", 10, false}, {"CodigoAlmoxarifado", 5, false}, {"UnidadeMaterial", 7, false}};
  for (const auto& b : botoes) {
    if (campo != b.campo) continue;
    // Abort ends the click without a message, before any search is opened.
    if (b.imposto && vImpostoEntradaAutomatico) platform::Abort();
    const std::string codigo = pesquisaCodigo(b.tipo);
    if (codigo.empty()) return;
    RxMemoryData->Edit();
    RxMemoryData->FieldByName(campo).SetAsString(codigo);
    RxMemoryData->Post();
    return;
  }
  if (campo != "ProdutoPara") return;
  const std::string codigo = pesquisaCodigo(0);
  if (codigo.empty()) return;
  // The row stays in edit until the Post below, so the material and its AplicacaoDireta are saved
  // together and no row is posted with a new material and the old flag.
  RxMemoryData->Edit();
  RxMemoryData->FieldByName("ProdutoPara").SetAsString(codigo);
  auto q = core::NovaQuery();
  q->SQL.SetText("select aplicacao_direta from talvo_mat.material where codigo_material = :codigo_material");
  q->ParamByName("codigo_material").SetAsFloat(core::TextoParaValor(codigo, 0));
  q->Open();
  int aplicacao = q->IsEmpty() ? 0 : q->FieldByName("APLICACAO_DIRETA").AsInteger();
  // A material not marked for direct application still counts as such if an order in the memo,
  // from this supplier, came from a purchase request of TIPO 2 for it. The memo is copied to
  // CLAUSULA_IN as the last part of the condition, so that work is skipped when the earlier tests
  // already fail.
  if (aplicacao == 0 && !RxMemoryOrdemCompra->IsEmpty() && ordensDoMemoNaClausula()) {
    auto s = core::NovaQuery();
    s->SQL.SetText(
        "SELECT 1 FROM TALVO_MAT.ORDEM_COMPRA O, TALVO_MAT.SOLICITACAO_COMPRA S "
        " WHERE S.NUMERO_PROCESSO_COMPRA = O.NUMERO_PROCESSO_COMPRA AND S.ANO_PROCESSO_COMPRA = O.ANO_PROCESSO_COMPRA "
        "   AND S.TIPO = 2 AND S.CODIGO_MATERIAL = :material AND O.CODIGO_FORNECEDOR = :fornecedor "
        "   AND TO_CHAR(O.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(O.NUMERO_ORDEM_COMPRA) IN "
        "       (SELECT CARACTER FROM TALVO.CLAUSULA_IN WHERE CHAVE = " +
        std::to_string(kClausulaOrdensMemo) + ")");
    s->ParamByName("material").SetAsFloat(core::TextoParaValor(codigo, 0));
    s->ParamByName("fornecedor").SetAsFloat(codFornec);
    s->Open();
    if (!s->IsEmpty()) aplicacao = 1;
  }
  RxMemoryData->FieldByName("AplicacaoDireta").SetAsInteger(aplicacao);
  RxMemoryData->Post();
  if (aplicacao == 1) {
    // Seeds the cost split from the orders if there are any. This comes after Post because the
    // amounts are read from the current item row.
    if (!RxMemoryOrdemCompra->IsEmpty()) carregaDistribuicaoOrdemCompra(core::TextoParaValor(codigo, 0));
    // The filter is set here as well because the seeding, which sets the same one, is skipped when
    // there are no orders. Without it the grid would show the cost rows of other materials.
    RxMDistribuicaoCusto->SetFilter("ProdutoPara = '" + numeroSql(core::TextoParaValor(codigo, 0)) + "'");
    RxMDistribuicaoCusto->SetFiltered(true);
  }
  GBDistribuicao->SetVisible(aplicacao == 1);
}

// Lets F3 in a cell do what the cell's button does. It is stricter than the button: it works for
// an NF-e only, and in automatic tax mode it is off for all columns, whereas the button blocks
// just the tax ones. Key is cleared so that F3 is not handled twice.
void TF_ImportacaoXML::cxGrid1DBBandedTableView1EditKeyDown(TcxGridColumn* coluna, WORD& Key) {
  if (Key != VK_F3 || nEspecie != "NFE" || vImpostoEntradaAutomatico || !coluna) return;
  if (!coluna->Properties.OnButtonClick) return;
  Key = 0;
  coluna->Properties.OnButtonClick(coluna, 0);
}

// A percentage reduction is accepted with ICMS codes 020 and 070 alone. The comparison is on the
// three-character text, so "20" would be refused. An empty value always passes, which lets the
// user remove a reduction whatever the code is.
void TF_ImportacaoXML::ValidaReducaoIcms(const Variant& valor) {
  if (valor.IsClear() || platform::Trim(valor.AsString()).empty()) return;
  const std::string icms = RxMemoryData->FieldByName("IcmsPara").AsString();
  const char* erro = nullptr;
  if (icms.empty())
    erro = "Para informar uma % Redução é necessário informar o ICMS. Por Favor, Verifique!";
  else if (icms != "020" && icms != "070")
    erro = "Não é possível informar o % Redução para o ICMS Informado. Por Favor, Verifique!";
  if (!erro) return;
  // When several CT-e are imported at once the refusal is raised as an exception carrying the
  // text, with no dialog to hold up the run. In that case the field is not cleared, since the
  // lines below are not reached.
  if (entry_invoice::ImportacaoMultiCTe) throw platform::Exception(erro);
  MessageDlg(erro, TMsgDlgType::mtError, mbOK);
  RxMemoryData->FieldByName("ReducaoIcms").Clear();
  platform::Abort();
}

// ---- purchase orders ---------------------------------------------------------------------------

std::string SqlPesquisaOrdensCompra() {
  // The factor that converts an order's currency index. NULLIF turns 0 into null and NVL turns
  // null into 1, so an order with no index, or with one that has no value on the date, keeps its
  // amounts: a total of 100 gives 520 at an index of 5.2 and stays 100 at 0.
  const std::string indice = "NVL(NULLIF(TALVO_FIN.VALOR_INDICE(O.CODIGO_INDICE, :data_emissao), 0), 1)";
  const std::string mascara = "'999G999G999G999D99'";
  // Lists orders of the company that are sent, approved and not closed, and that have at least one
  // approved item not fully received. The pending value sums those same items, so 10 ordered, 4
  // received at 5.00 add 30.00. The supplier subselect widens the tax number to its head office,
  // to the branches of that head office and to its own branches.
  return "SELECT SUBSTR(O.Ano_Ordem_Compra||'/'||O.Numero_Ordem_Compra,0,12) \"Ordem Compra\",\n"
         "       O.Numero_Ordem \"Documento\", O.DATA_EMISSAO \"Data\",\n"
         "       DECODE(P.NUMERO_PROCESSO_COMPRA, NULL, NULL, P.ANO_PROCESSO_COMPRA||'/'||P.NUMERO_PROCESSO_COMPRA) "
         "\"Processo Compra\",\n"
         "       O.PREVISAO_ENTREGA \"Previsão Entrega\", TRUNC(SYSDATE) - O.PREVISAO_ENTREGA \"Atraso\",\n"
         "       TO_CHAR(O.VALOR_TOTAL * " + indice + ", " + mascara + ") \"Valor\",\n"
         "       TO_CHAR(SUM((I.QUANTIDADE - NVL(I.QUANTIDADE_RECEBIDA, 0)) * I.VALOR_UNITARIO) * " + indice + ", " +
         mascara + ") \"Vr.Pendente\",\n"
         "       X.DESCRICAO \"Índice\", " + indice + " \"Valor Índice\"\n"
         "  FROM TALVO_FIN.INDICE X, TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.ORDEM_COMPRA O, TALVO_MAT.PROCESSO_COMPRA P,\n"
         "       TALVO_MAT.MATERIAL M, TALVO_MAT.GRUPO G\n"
         " WHERE I.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA AND I.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA\n"
         "   AND P.ANO_PROCESSO_COMPRA(+) = O.ANO_PROCESSO_COMPRA AND P.NUMERO_PROCESSO_COMPRA(+) = "
         "O.NUMERO_PROCESSO_COMPRA\n"
         "   AND X.CODIGO_INDICE(+) = O.CODIGO_INDICE AND M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
         "   AND G.CODIGO_FAMILIA(+) = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO(+) = M.CODIGO_GRUPO\n"
         "   AND NVL(I.QUANTIDADE_RECEBIDA, 0) < I.QUANTIDADE AND O.Enviada = 1 AND I.APROVADO = 1\n"
         "   AND O.data_baixa IS NULL AND O.aprovado = 'S' AND O.CODIGO_EMPRESA = :codigo_empresa\n"
         "   AND O.CODIGO_FORNECEDOR IN (SELECT F.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR F\n"
         "                                WHERE F.CGC = :fornecedor\n"
         "                                   OR F.CGC_MATRIZ IN (SELECT CGC_MATRIZ FROM TALVO_MAT.FORNECEDOR\n"
         "                                                        WHERE CGC = :fornecedor)\n"
         "                                   OR F.CGC IN (SELECT CGC_MATRIZ FROM TALVO_MAT.FORNECEDOR\n"
         "                                                 WHERE CGC = :fornecedor)\n"
         "                                   OR F.CGC_MATRIZ = :fornecedor)\n"
         "   /* Filter */\n"
         " GROUP BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA, O.NUMERO_ORDEM, O.DATA_EMISSAO, "
         "P.ANO_PROCESSO_COMPRA, P.NUMERO_PROCESSO_COMPRA,\n"
         "          O.PREVISAO_ENTREGA, O.VALOR_TOTAL, O.CODIGO_INDICE, X.DESCRICAO\n"
         " ORDER BY 1";
}

Variant TF_ImportacaoXML::pesquisaOrdemCompra() {
  // The next line uses the window without a test, so Indisponivel must not return here.
  if (!core::F_PesquisaGlobal) core::Indisponivel("A pesquisa de ordens de compra");
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  // The search window is shared, so its statement, parameters and options are all set again on
  // each call instead of relying on what an earlier search left behind.
  p.Query->Close();
  p.Query->SQL.SetText(SqlPesquisaOrdensCompra());
  p.Query->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
  p.Query->ParamByName("fornecedor").SetAsString(CNPJEmitente);
  // The date is the one on which the index is valued. Without an entry date yet, today's is used
  // so that the amounts can still be converted.
  p.Query->ParamByName("data_emissao").SetAsDateTime(edt_Data->Text().empty() ? platform::Date() : edt_Data->Date());
  p.ResultField = 2;
  p.WordSearch = false;
  p.SetWidth(750);
  return p.Open();
}

// Merges the order numbers typed in the memo with those of the order table and writes the result
// back. Typed lines go to CLAUSULA_IN under key 98 and the table's orders under 99, and the final
// query joins both. With no rows in the table the memo is left untouched.
void TF_ImportacaoXML::atualizaOrdensCompra() {
  if (!RxMemoryOrdemCompra->Active() || RxMemoryOrdemCompra->IsEmpty()) return;
  RxMemoryOrdemCompra->First();
  // Both keys are cleared first, or orders from an earlier call would come back into the memo.
  core::LimpaClausulaIn(99);
  core::LimpaClausulaIn(98);
  platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    const std::string linha = platform::Trim(linhas[i]);
    if (!linha.empty()) core::InsereClausulaIn(98, Variant(linha));
  }
  // linhas is the memo's own list, not a copy. It may be emptied only now that the typed lines are
  // stored under key 98.
  linhas.Clear();
  for (RxMemoryOrdemCompra->First(); !RxMemoryOrdemCompra->Eof(); RxMemoryOrdemCompra->Next()) {
    // V3 rows hold the year apart: the same "year/number" text.
    platform::db::TField* ano = RxMemoryOrdemCompra->FindField("ANO_ORDEM_COMPRA");
    const std::string numeroOrdem = RxMemoryOrdemCompra->FieldByName("NUMERO_ORDEM_COMPRA").AsString();
    const std::string texto =
        ano && !ano->IsNull() ? numeroSql(ano->AsFloat()) + "/" + numeroOrdem : numeroOrdem;
    const std::size_t barra = texto.find('/');
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "select Numero_Ordem from talvo_mat.ordem_compra where ano_ordem_compra = :ano and Numero_Ordem_Compra = "
        ":numero");
    // Takes a four-digit year followed by one separator: "2024/123" gives 2024 and, from position
    // 5, 123. Text without a slash gets number 0. The min keeps substr within the text when it is
    // shorter than five characters, as with "1/2", where it would otherwise throw.
    q->ParamByName("ano").SetAsFloat(core::TextoParaValor(texto.substr(0, 4), 0));
    q->ParamByName("numero").SetAsFloat(
        barra == std::string::npos ? 0 : core::TextoParaValor(texto.substr(std::min<std::size_t>(5, texto.size())), 0));
    q->Open();
    const std::string numero = q->IsEmpty() ? "" : q->FieldByName("NUMERO_ORDEM").AsString();
    if (!numero.empty()) core::InsereClausulaIn(99, Variant(numero));
  }
  auto q = core::NovaQuery();
  // GROUP BY removes an order that is present under both keys. The statement has no ORDER BY, so
  // the memo's lines may come back in another order than they were typed.
  q->SQL.SetText(
      "SELECT CARACTER ORDEM_COMPRA \n  FROM TALVO.CLAUSULA_IN     \n WHERE CHAVE in(98,99)       \n  GROUP BY "
      "CARACTER          ");
  q->Open();
  for (; !q->Eof(); q->Next()) linhas.Add(q->FieldByName("ORDEM_COMPRA").AsString());
}

// Seeds the cost split of the current item from the orders in the memo. The item table must stand
// on the row of CodigoMaterial, since the amounts and id_item are read from there. Rows already
// present for the material end the method, so a split that exists is neither doubled nor
// overwritten. On return the distribution stays filtered to this material.
void TF_ImportacaoXML::carregaDistribuicaoOrdemCompra(double CodigoMaterial) {
  RxMDistribuicaoCusto->SetFilter("ProdutoPara = '" + numeroSql(CodigoMaterial) + "'");
  RxMDistribuicaoCusto->SetFiltered(true);
  if (!RxMDistribuicaoCusto->IsEmpty()) return;
  if (!ordensDoMemoNaClausula()) return;
  // A direct order keeps its costs on the order items' cost split; other orders on their purchase requests.
  const std::string ordens = "(SELECT CARACTER FROM TALVO.CLAUSULA_IN WHERE CHAVE = " +
                             std::to_string(kClausulaOrdensMemo) + ")";
  auto q = core::NovaQuery();
  // Both statements return the same columns, so the loop below serves either. RATEIO is the
  // group's sum over the sum of all groups, worked out by the window function after grouping:
  // groups of 300 and 100 give 0.75 and 0.25.
  if (ordemCompraDireta != 0)
    q->SQL.SetText(
        "SELECT I.CODIGO_MATERIAL, C.CODIGO_EMPENHO, E.DESCRICAO DESC_EMPENHO, C.CODIGO_OBJETO_CUSTO, "
        "       O.DESCRICAO DESC_OBJETO_CUSTO, SUM(C.VALOR) VALOR, SUM(C.VALOR) / SUM(SUM(C.VALOR)) OVER() RATEIO "
        "  FROM TALVO_MAT.ITEM_COMPRA_CUSTO C, TALVO_MAT.ITEM_COMPRA I, TALVO_GER.EMPENHO E, TALVO_GER.OBJETO_CUSTO O "
        " WHERE C.ID_ITEM_COMPRA = I.ID_ITEM_COMPRA AND E.CODIGO_EMPENHO(+) = C.CODIGO_EMPENHO "
        "   AND O.CODIGO_OBJETO_CUSTO(+) = C.CODIGO_OBJETO_CUSTO AND I.CODIGO_MATERIAL = :material "
        "   AND TO_CHAR(I.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(I.NUMERO_ORDEM_COMPRA) IN " + ordens +
        " GROUP BY I.CODIGO_MATERIAL, C.CODIGO_EMPENHO, E.DESCRICAO, C.CODIGO_OBJETO_CUSTO, O.DESCRICAO");
  else
    q->SQL.SetText(
        "SELECT I.CODIGO_MATERIAL, S.CODIGO_EMPENHO, E.DESCRICAO DESC_EMPENHO, S.CODIGO_OBJETO_CUSTO, "
        "       O.DESCRICAO DESC_OBJETO_CUSTO, SUM(I.VALOR_TOTAL) VALOR, "
        "       SUM(I.VALOR_TOTAL) / SUM(SUM(I.VALOR_TOTAL)) OVER() RATEIO "
        "  FROM TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.SOLICITACAO_COMPRA S, TALVO_GER.EMPENHO E, "
        "       TALVO_GER.OBJETO_CUSTO O "
        " WHERE S.ID_ITEM_COMPRA(+) = I.ID_ITEM_COMPRA AND E.CODIGO_EMPENHO(+) = S.CODIGO_EMPENHO "
        "   AND O.CODIGO_OBJETO_CUSTO(+) = S.CODIGO_OBJETO_CUSTO AND I.CODIGO_MATERIAL = :material "
        "   AND TO_CHAR(I.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(I.NUMERO_ORDEM_COMPRA) IN " + ordens +
        " GROUP BY I.CODIGO_MATERIAL, S.CODIGO_EMPENHO, E.DESCRICAO, S.CODIGO_OBJETO_CUSTO, O.DESCRICAO");
  q->ParamByName("material").SetAsFloat(CodigoMaterial);
  q->Open();
  auto e = [](double x) { return core::TruncaDecimais(x, 2); };
  // The number of groups is needed before the loop starts, because the last one is treated
  // differently from the others.
  const int grupos = q->RecordCount();
  double distribuido = 0;
  for (int grupo = 1; !q->Eof(); q->Next(), ++grupo) {
    // The last group takes the rest, so the rows add up to the item (thirds of 100.00: 33.33, 33.33, 33.34).
    const double rateio = grupo == grupos ? 1 : q->FieldByName("RATEIO").AsFloat();
    // The group's part of one item amount, cut to cents. Each amount is cut by itself before the
    // sum, so the parts can fall a few cents short of the item until the last group makes up for
    // it.
    auto p = [&](const char* campo) { return e(rateio * RxMemoryData->FieldByName(campo).AsFloat()); };
    RxMDistribuicaoCusto->Append();
    RxMDistribuicaoCusto->FieldByName("Valor").SetAsFloat(0);
    RxMDistribuicaoCusto->FieldByName("id_item").SetValue(RxMemoryData->FieldByName("id_item").Value());
    RxMDistribuicaoCusto->FieldByName("ProdutoPara").SetAsString(q->FieldByName("CODIGO_MATERIAL").AsString());
    RxMDistribuicaoCusto->FieldByName("CodigoAlmoxarifado")
        .SetValue(RxMemoryData->FieldByName("CodigoAlmoxarifado").Value());
    RxMDistribuicaoCusto->FieldByName("CodigoContaContabil").SetValue(q->FieldByName("CODIGO_EMPENHO").Value());
    RxMDistribuicaoCusto->FieldByName("ContaContabil").SetAsString(q->FieldByName("DESC_EMPENHO").AsString());
    // A group without a cost object leaves the field null instead of storing "0", which would read
    // as a code.
    if (q->FieldByName("CODIGO_OBJETO_CUSTO").AsFloat() > 0)
      RxMDistribuicaoCusto->FieldByName("CodigoObjetoCusto").SetAsString(q->FieldByName("CODIGO_OBJETO_CUSTO").AsString());
    RxMDistribuicaoCusto->FieldByName("ObjetoCusto").SetAsString(q->FieldByName("DESC_OBJETO_CUSTO").AsString());
    double valor = p("ProdutoValor") - p("DescontoItem") + p("DespesasAcessorias") + p("ValorFrete");
    // V3 also spreads the IPI and the retained ICMS ST. The test is required as well as intended:
    // VALOR_ICMS_ST_RETIDO is not defined in a V2 item table.
    if (m_geracao == Geracao::V3) valor += p("ValorIPI") + p("VALOR_ICMS_ST_RETIDO");
    // For the last group the share is 1, so valor is the whole item and the earlier rows are taken
    // off. With 99.99 split 0.75 and 0.25, the first row gets 74.99 (cut from 74.9925) and the
    // last 25.00. Rounding removes the tiny remainder that subtracting doubles can leave.
    if (grupo == grupos) valor = std::round((valor - distribuido) * 100) / 100;
    distribuido += valor;
    RxMDistribuicaoCusto->FieldByName("Valor").SetAsFloat(valor);
    RxMDistribuicaoCusto->Post();
  }
}

// ---- divergence report -------------------------------------------------------------------------

void TF_ImportacaoXML::B_NovoClick(TObject*) {
  // The query is closed before the new values are bound and then opened again, so each press
  // prints the divergences recorded up to that moment for the company and the current day.
  d->divergencia.Close();
  d->divergencia.ParamByName("CODIGO_EMPRESA").SetAsFloat(CodigoEmpresa);
  d->divergencia.ParamByName("DATA_IMPORTACAO").SetAsDateTime(platform::Date());
  d->divergencia.Open();
  ppRDivergencia->DeviceType = "Screen";
  auto* preview = Create<core::TF_Preview>(this);
  // Frees the preview when the method is left, also if Execute throws. Without it each print would
  // leave another preview attached to the form until the form itself is closed.
  platform::UndoGuard libera([preview] { preview->Free(); });
  preview->Execute(ppRDivergencia);
}

}  // namespace xml_import
