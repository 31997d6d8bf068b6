// MapeamentoCategoria.cpp - the generation-1 import's entry category and item
// mapping: the category step, the learned DE-PARA lookups, the grid's lookup
// kinds, the material handler, the conversion factor and the code checks.
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"

#include "core/RotinasBanco.h"
#include "core/forms/NumEdit.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/utils/Valores.h"
#include "documents/cte/procCTe_v104.h"
#include "documents/nfe_legacy/procNFe_v200.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "xml_import/MapeamentoComum.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation1/LeitoresImposto.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace xml_import::generation1 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

namespace {

// Writes up to ten decimals and drops trailing zeros, so a code held as a double enters the SQL
// text as a plain integer: 12.0 becomes 12.
std::string numeroSql(double v) { return platform::FormatFloat("0.##########", v); }

/// The first row's first column of a query opened with its parameters; Null when none.
Variant primeiro(TQuery& q) {
  // The value is taken before Close, and the query is left closed so that the next lookup can set
  // its parameters. A missing row and a null column look the same to the caller.
  q.Open();
  Variant v = q.IsEmpty() ? Variant::Null() : q.Fields(0).Value();
  q.Close();
  return v;
}

// Thrown while the document's numbers are converted; buscaDeParaCategoria catches it and raises
// EImportacaoXML with the access key in the message.
struct Falha {
  std::string motivo;
};

/// A required number of the document; the element is named (onde + nome) only when it does not convert.
double numero(const std::string& texto, std::string_view onde, const char* nome) {
  std::optional<double> v = NumeroXML(texto);
  if (!v) throw Falha{"valor inválido em " + std::string(onde) + nome + ": \"" + texto + "\""};
  return *v;
}
/// An optional number: nullopt for "".
std::optional<double> opcional(const std::string& texto, std::string_view onde, const char* nome) {
  // Keeps absent apart from zero: "" becomes nullopt, which poeSe later skips, while "0" becomes a
  // real 0. A text that is present but does not convert still throws.
  if (texto.empty()) return std::nullopt;
  return numero(texto, onde, nome);
}

/// One item as the mapping writes it, every number already converted.
struct ItemV1 {
  // An NF-e item fills the whole struct. The CT-e branch uses one ItemV1 just as a holder for its
  // single ICMS group and the numbers converted from it.
  std::string ProdutoDe, ProdutoDescricao, UnidadeMedida, CfopDe;
  double ProdutoQtde = 0, ProdutoUnitario = 0, ProdutoValor = 0;
  ICMSLido icms;
  TributoLido ipi, cofins, pis;
  // Without a value here the document had no text for the element, and the row's field is left
  // alone. The texts they come from stay in the readers' structs above, whose Situacao is still
  // needed for the lookups.
  std::optional<double> aliqIcms, aliqIcmsST, aliqIpi, baseIcms, baseIcmsST, baseIpi, valorIcms, valorIcmsST, valorIpi;
  std::optional<double> aliqCofins, baseCofins, valorCofins, aliqPis, basePis, valorPis;
  std::optional<double> frete, desconto, outras;
};

// onde is the path so far and must end in "/", as the names are appended directly. Tax groups that
// were not read hold empty texts and convert to nullopt, which lets the CT-e branch call this with
// ICMS alone. The readers merge several groups into one struct, so a message names the tax and the
// value but not the group, as in det[2]/imposto/ICMS/vBC.
void converteImpostos(ItemV1& it, std::string_view onde) {
  it.aliqIcms = opcional(it.icms.Aliquota, onde, "ICMS/Aliquota");
  it.aliqIcmsST = opcional(it.icms.AliquotaST, onde, "ICMS/AliquotaST");
  it.baseIcms = opcional(it.icms.Base, onde, "ICMS/vBC");
  it.baseIcmsST = opcional(it.icms.BaseST, onde, "ICMS/vBCST");
  it.valorIcms = opcional(it.icms.Valor, onde, "ICMS/vICMS");
  it.valorIcmsST = opcional(it.icms.ValorST, onde, "ICMS/vICMSST");
  it.aliqIpi = opcional(it.ipi.Aliquota, onde, "IPI/pIPI");
  it.baseIpi = opcional(it.ipi.Base, onde, "IPI/vBC");
  it.valorIpi = opcional(it.ipi.Valor, onde, "IPI/vIPI");
  it.aliqCofins = opcional(it.cofins.Aliquota, onde, "COFINS/pCOFINS");
  it.baseCofins = opcional(it.cofins.Base, onde, "COFINS/vBC");
  it.valorCofins = opcional(it.cofins.Valor, onde, "COFINS/vCOFINS");
  it.aliqPis = opcional(it.pis.Aliquota, onde, "PIS/pPIS");
  it.basePis = opcional(it.pis.Base, onde, "PIS/vBC");
  it.valorPis = opcional(it.pis.Valor, onde, "PIS/vPIS");
}

/// The item table's fields by name, each looked up once per fill (names are literals: their address is the key).
class Campos {
 public:
  explicit Campos(platform::db::TDataSet& t) : m_t(t) {}
  platform::db::TField& operator()(const char* nome) {
    // A new key starts as a null pointer, so the first use resolves the field and later uses take
    // the stored pointer. Equal literals at two addresses merely cost a second lookup, but a name
    // built in a reused buffer could return the field of an earlier name.
    platform::db::TField*& f = m_achados[nome];
    if (!f) f = &m_t.FieldByName(nome);
    return *f;
  }

 private:
  // Table and cached fields are borrowed: an instance must not outlive the table or a rebuild of
  // its fields.
  platform::db::TDataSet& m_t;
  mapeamento::Campos m_achados;
};

// Skipping the write leaves the field of a freshly appended row as it was, so an absent element is
// not turned into 0.
void poeSe(Campos& c, const char* campo, const std::optional<double>& v) {
  if (v) c(campo).SetAsFloat(*v);
}

}  // namespace

// ---- statements ----------------------------------------------------------------------------

std::string SqlPesquisaDePara(int tipo, double empresa, double material, bool comOrdens) {
  // Kind 1, the CFOP search, is not here because it needs the supplier's code;
  // PesquisaCodigoDePara builds it. The company matters to kind 5 alone, the material to kinds 5
  // and 7, comOrdens to kind 0.
  switch (tipo) {
    case 0:
      if (!comOrdens)
        return "Select codigo_material \"Código\", nome \"Descrição\" From TALVO_MAT.V_MATERIAL   Where Situacao = 'D' "
               "ORDER BY 1";
      // Reads the order list stored under kClausulaOrdens, so ordensNaClausula must have filled it
      // first. Oracle treats '' as null and sorts nulls last, so ORDER BY 2,1 puts the materials
      // of the listed orders on top and the full list of materials after them; a material on an
      // order therefore shows up in both parts.
      return "select m.codigo_material \"Código\", substr(i.ano_ordem_compra||'/'||i.numero_ordem_compra,1,15) "
             "\"Ordem Compra\", m.nome \"Descrição\"  from talvo_mat.item_compra i, talvo_mat.v_material m  where "
             "m.codigo_material = i.codigo_material   and i.ano_ordem_compra||'/'||i.numero_ordem_compra in "
             "(select c.caracter from talvo.clausula_in c where c.chave = " +
             std::to_string(kClausulaOrdens) +
             ")    and m.situacao = 'D' UNION ALL Select codigo_material \"Código\",        '' \"Ordem Compra\",  "
             "      nome \"Descrição\"   From TALVO_MAT.V_MATERIAL   Where Situacao = 'D' ORDER BY 2,1";
    case 2:
      return "select codigo_situacao_tributaria \"Código\", descricao \"Descrição\" From talvo_fis.situacao_tributaria "
             "ORDER BY 1";
    case 3:
      return "Select codigo_situacao_ipi \"Código\", descricao \"Descrição\" From talvo_fis.situacao_tributaria_ipi "
             "Where Operacao = 'E'ORDER BY 1";
    case 4:
      return "Select codigo_situacao_pis_cofins \"Código\", descricao \"Descrição\" From "
             "talvo_fis.situacao_tributaria_pis_cofins Where Operacao = 'E'ORDER BY 1";
    case 5:
      // Offers the company's warehouses that have a stock record of this material, whatever the
      // quantity. With material 0, passed when there is no current row, the list has no such
      // record to match.
      return "select codigo_almoxarifado \"Código\", nome \"Descrição\" from talvo_mat.v_almoxarifado a where "
             "codigo_empresa = " +
             numeroSql(empresa) +
             "  and exists (select 1             from talvo_mat.estoque e             where e.codigo_material = " +
             numeroSql(material) + "             and e.codigo_almoxarifado = a.codigo_almoxarifado) order by 1";
    case 6:
      return "select a.codigo_fornecedor \"Código\",        a.razao_social \"Razão Social\"   from "
             "talvo_mat.fornecedor a  order by 1";
    case 7:
      // Offers the units for which this material has a conversion, not the whole unit table.
      return "SELECT Unidade_Medida.codigo_unidade_medida \"Código\",        Unidade_Medida.descricao \"Descrição\"   "
             "FROM TALVO_MAT.Unidade_Medida, TALVO_MAT.Conversao_Unidade  WHERE "
             "(Conversao_Unidade.Unidade_Medida_Conversao = Unidade_Medida.Codigo_Unidade_Medida)    AND "
             "(Conversao_Unidade.Codigo_Material = " +
             numeroSql(material) + ")  ORDER BY Unidade_Medida.codigo_unidade_medida ";
    // An unknown kind gives an empty statement, which the caller takes as a sign to open no
    // search.
    default:
      return {};
  }
}

// Builds the queries of the mapping in one allocation and defines their statements. It must run
// before the category step and the material handler, which use these pointers.
void TF_Nota_Entrada_DE_PARA_Produtos::criaConsultasMapeamento() {
  struct Consultas {
    TQuery categoria, material, natureza, icms, ipi, piscofins, parametro, materialPara;
  };
  auto* c = new Consultas;
  struct Dono : TComponent {
    std::unique_ptr<Consultas> c;
    Dono(TComponent* o, Consultas* x) : TComponent(o), c(x) {}
  };
  // The form owns this small component and so frees it, and the queries with it, when the form
  // itself is destroyed. The members assigned below are plain pointers into that allocation and
  // must not be deleted.
  new Dono(this, c);
  q_CategoriaEntrada = &c->categoria;
  Q_MaterialFornecedor = &c->material;
  Q_NatOperacao = &c->natureza;
  Q_STIcmsPara = &c->icms;
  Q_IPIPara = &c->ipi;
  Q_PISCofinsPara = &c->piscofins;
  Q_BuscaParametroImport = &c->parametro;
  // preencheDadosMaterial reads this statement's columns by position, 0 to 5, so a change in the
  // select list has to be repeated there. The SITUACAO filter makes a blocked material return no
  // row, exactly like an unknown one.
  m_material = &c->materialPara;
  // the material, its warehouse in the company (its own when the company holds it, else the lowest of
  // its stock there) and the factor of the supplier's unit: one statement per material
  DefineSql(*m_material, "Q_Material",
            {"SELECT M.NOME, M.CODIGO_UNIDADE_MEDIDA, M.APLICACAO_DIRETA, MT.CODIGO_ALMOXARIFADO,",
             "       CASE WHEN EXISTS (SELECT 1 FROM TALVO_MAT.V_ALMOXARIFADO X",
             "                          WHERE X.CODIGO_ALMOXARIFADO = MT.CODIGO_ALMOXARIFADO AND X.CODIGO_EMPRESA = :E)",
             "            THEN MT.CODIGO_ALMOXARIFADO",
             "            ELSE NVL((SELECT MIN(E.CODIGO_ALMOXARIFADO) FROM TALVO_MAT.ESTOQUE E, TALVO_MAT.V_ALMOXARIFADO A",
             "                       WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO",
             "                         AND E.CODIGO_MATERIAL = M.CODIGO_MATERIAL",
             "                         AND (A.CODIGO_EMPRESA = :E OR A.CODIGO_EMPRESA IS NULL)),",
             "                     MT.CODIGO_ALMOXARIFADO) END ALMOXARIFADO_EMPRESA,",
             "       (SELECT C.FATOR_CONVERSAO FROM TALVO_MAT.V_CONVERSAO_UNIDADE C",
             "         WHERE C.CODIGO_MATERIAL = M.CODIGO_MATERIAL AND C.UNIDADE_MEDIDA_CONVERSAO = :U) FATOR_CONVERSAO",
             "  FROM TALVO_MAT.V_MATERIAL M, TALVO_MAT.MATERIAL MT",
             " WHERE M.CODIGO_MATERIAL = MT.CODIGO_MATERIAL AND M.SITUACAO = 'D' AND M.CODIGO_MATERIAL = :CODIGO"});
  DefineSql(*q_CategoriaEntrada, "q_CategoriaEntrada",
            {"SELECT SEQUENCIAL_CATEGORIA_ENTRADA \"Código\", DESCRICAO \"Descrição\", RELACIONAR_DOCUMENTOS, DEVOLUCAO",
             "  FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA", " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL"});
  // The supplier's own item code is unique per supplier only, hence the second condition on the
  // issuer's CNPJ. The material code has to stay the first column, as primeiro returns that one.
  DefineSql(*Q_MaterialFornecedor, "Q_MaterialFornecedor",
            {"SELECT MF.CODIGO_MATERIAL, M.NOME DESCRICAO", "  FROM TALVO_MAT.MATERIAL_FORNECEDOR MF, TALVO_MAT.MATERIAL M",
             " WHERE MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL",
             "   AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR",
             "   AND MF.CODIGO_FORNECEDOR = (SELECT F.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR F WHERE F.CGC = :CGC)"});
  // This query and the next three share one contract that mapeia depends on: parameters named
  // SEQUENCIAL and DE, and the translated code in the first column.
  DefineSql(*Q_NatOperacao, "Q_NatOperacao",
            {"SELECT CODIGO_NATUREZA_OPERACAO_PARA FROM TALVO_MAT.DEPARA_NATUREZA_OPERACAO",
             " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL AND CODIGO_NATUREZA_OPERACAO_DE = :DE"});
  DefineSql(*Q_STIcmsPara, "Q_STIcmsPara",
            {"SELECT CODIGO_ST_PARA FROM TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA",
             " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL AND CODIGO_ST_DE = :DE"});
  DefineSql(*Q_IPIPara, "Q_IPIPara",
            {"SELECT CODIGO_SITUACAO_IPI_PARA FROM TALVO_MAT.DEPARA_SITUACAO_TRIBUTARIA_IPI",
             " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL AND CODIGO_SITUACAO_IPI_DE = :DE"});
  DefineSql(*Q_PISCofinsPara, "Q_PISCofinsPara",
            {"SELECT CODIGO_ST_PIS_COFINS_PARA FROM TALVO_MAT.DEPARA_ST_PIS_COFINS",
             " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL AND CODIGO_ST_PIS_COFINS_DE = :DE"});
  // Finds the carrier service by its description within the category, ignoring case. The columns
  // are read by name, so their order is free.
  DefineSql(*Q_BuscaParametroImport, "Q_BuscaParametroImport",
            {"SELECT * FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE",
             " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL AND UPPER(MATERIAL_DESCRICAO_DE) = UPPER(:DESCRICAO)"});
}

// Looks the issuer up by CNPJ on each call, without keeping the answer; 0 stands for an issuer
// that is not registered as a supplier.
double TF_Nota_Entrada_DE_PARA_Produtos::fornecedorDoEmitente() {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT CODIGO_FORNECEDOR, UF FROM TALVO_MAT.FORNECEDOR WHERE CGC = :CGC");
  q->ParamByName("CGC").SetAsString(CNPJEmitente);
  q->Open();
  return q->IsEmpty() ? 0 : q->FieldByName("CODIGO_FORNECEDOR").AsFloat();
}

// ---- category ------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::edt_CategoriaEntradaExit(TObject*) {
  // The label is refreshed first, so that it is also cleared for a code without a description; a
  // category of 0 or less then ends the step without mapping or titles.
  const double categoria = static_cast<double>(edt_CategoriaEntrada->Value());
  const Variant descricao = core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "DESCRICAO",
                                                  "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(numeroSql(categoria)));
  lblCategoria->SetCaption(descricao.IsNull() ? "" : descricao.AsString());
  if (categoria <= 0) return;
  // The mapping appends rows, so running it again would double the items. It runs while
  // old_Categoria is 0; leaving the field later refreshes just the label and the titles.
  if (old_Categoria == 0) {
    q_CategoriaEntrada->Close();
    q_CategoriaEntrada->ParamByName("SEQUENCIAL").SetAsFloat(categoria);
    q_CategoriaEntrada->Open();
    if (q_CategoriaEntrada->IsEmpty()) {
      Application->MessageBox("Categoria de entrada não cadastrada", ".:: Informação ::.", MB_ICONINFORMATION);
      // SetFocus raises on a control that is hidden or disabled, hence the CanFocus test. Abort
      // then leaves the handler before old_Categoria is set, so the next exit checks the category
      // again.
      if (edt_CategoriaEntrada->CanFocus()) edt_CategoriaEntrada->SetFocus();
      platform::Abort();
    }
    // Has to precede the mapping, which takes the category from SeqCategoriaEntrada and not from
    // the edit.
    SetSeqCategoriaEntrada(categoria);
    old_Categoria = categoria;
    // Every lookup of the mapping reads one snapshot and the mapping writes nothing but the session's IN-list,
    // so a material another item already resolved is answered without the database.
    platform::db::TransactionGuard leitura(*platform::db::TDatabase::FindDatabase("Data_Base"));
    // Its scope is that of the read transaction, so remembered answers do not outlast the snapshot
    // they came from. An exception in the mapping skips the Commit and leaves the ending of the
    // transaction to the guard.
    mapeamento::MemoLeitura memo;
    buscaDeParaCategoria();
    leitura.Commit();
  }
  geraTitulosAutomaticos();
}

// ---- mapping -------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::buscaDeParaCategoria() {
  const double seq = core::TextoParaValor(SeqCategoriaEntrada().AsString(), 0);
  // one lookup per table and DE code: the items of a document repeat their codes
  std::map<std::pair<const TQuery*, std::string>, Variant> aprendidos;
  // Translates a document code by one of the learned tables. The key is the query's address plus
  // the code, so CFOP 5102 on 40 items costs one statement while the same text in another table is
  // looked up separately. A missing translation is remembered as Null and is not asked again
  // either.
  auto mapeia = [&](TQuery& q, const std::string& de) {
    auto [it, novo] = aprendidos.try_emplace({&q, de});
    if (novo) {
      q.Close();
      platform::db::TParams& ps = q.Params();
      ps.ParamByName("SEQUENCIAL").SetAsFloat(seq);
      ps.ParamByName("DE").SetAsString(de);
      it->second = primeiro(q);
    }
    return it->second;
  };
  auto texto = [](const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); };
  platform::db::TRxMemoryData& t = *RxMemoryData;
  // Rows already in an open table stay; the mapping adds to them.
  if (!t.Active()) t.Open();
  Campos campo(t);
  // The grid shows the rows once they are all in.
  t.DisableControls();
  // Covers the early returns and the exceptions below as well as the normal end; a missed
  // EnableControls would leave the grid frozen.
  platform::UndoGuard mostra([&t] { t.EnableControls(); });

  if (TipoDocumentoXML == "NFe") {
    if (!DocXML) return;
    // every number converted before the first row
    std::vector<ItemV1> itens;
    // Two passes on purpose: with a bad number in the last of 30 items, the failure comes before
    // any row of the document is appended, so the grid is not left half filled.
    try {
      auto* dets = DocXML->Get_NFe()->Get_infNFe()->Get_det();
      const int n = dets->Count();
      itens.reserve(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        auto* det = dets->Get_Item(i);
        auto* prod = det->Get_prod();
        // Counts from 1, as the document's reader would: the third item with a bad quantity is
        // reported as det[3]/prod/qCom.
        const std::string onde = "det[" + std::to_string(i + 1) + "]/";
        ItemV1 it;
        it.ProdutoDe = prod->Get_cProd();
        it.ProdutoDescricao = prod->Get_xProd();
        it.UnidadeMedida = prod->Get_uCom();
        it.CfopDe = prod->Get_CFOP();
        it.ProdutoQtde = numero(prod->Get_qCom(), onde, "prod/qCom");
        it.ProdutoUnitario = numero(prod->Get_vUnCom(), onde, "prod/vUnCom");
        it.ProdutoValor = numero(prod->Get_vProd(), onde, "prod/vProd");
        auto* imposto = det->Get_imposto();
        it.icms = retornaICMSNFe(*imposto->Get_ICMS());
        it.ipi = retornaIPI(*imposto->Get_IPI());
        it.cofins = retornaCOFINS(*imposto->Get_COFINS());
        it.pis = retornaPIS(*imposto->Get_PIS());
        converteImpostos(it, onde + "imposto/");
        // These three are optional in the layout, so they are read as child texts, "" when
        // missing, and end up as nullopt.
        it.frete = opcional(prod->FindChildText("vFrete"), onde, "prod/vFrete");
        it.desconto = opcional(prod->FindChildText("vDesc"), onde, "prod/vDesc");
        it.outras = opcional(prod->FindChildText("vOutro"), onde, "prod/vOutro");
        itens.push_back(std::move(it));
      }
    } catch (const Falha& f) {
      throw EImportacaoXML(MensagemErroImportacao(f.motivo, nChaveAcesso));
    }
    for (const ItemV1& it : itens) {
      // Writes to some fields fire the handlers set by ligaEventosItens, so the order below
      // matters: quantity and unit must be in the row before ProdutoPara, whose handler reads the
      // unit and may set the factor that multiplies the quantity.
      t.Append();
      campo("ProdutoDe").SetAsString(it.ProdutoDe);
      campo("ProdutoDescricao").SetAsString(it.ProdutoDescricao);
      campo("ProdutoQtde").SetAsFloat(it.ProdutoQtde);
      campo("UnidadeMedida").SetAsString(it.UnidadeMedida);
      campo("ProdutoUnitario").SetAsFloat(it.ProdutoUnitario);
      campo("ProdutoValor").SetAsFloat(it.ProdutoValor);
      campo("CfopDe").SetAsString(it.CfopDe);
      // With Confere on, the validator of CfopPara can put the CFOP's default into IpiPara. The
      // learned IPI code is written further down and therefore decides.
      campo("CfopPara").SetAsString(texto(mapeia(*Q_NatOperacao, it.CfopDe)));
      // The column shows the code as SemMenosUm returns it, while the lookup uses the code as the
      // document has it. The Cst members are overwritten per item and keep the last one's codes
      // after the loop.
      CstICMS = it.icms.Situacao;
      campo("IcmsDe").SetAsString(mapeamento::SemMenosUm(CstICMS));
      campo("IcmsPara").SetAsString(texto(mapeia(*Q_STIcmsPara, CstICMS)));
      CstIPI = it.ipi.Situacao;
      campo("IpiDe").SetAsString(mapeamento::SemMenosUm(CstIPI));
      // The lookup wants the code without dots and with at least three digits: "50" is searched as
      // "050", and an item without an IPI group as "000". IpiDe above keeps the unpadded form.
      std::string ipi = CstIPI;
      ipi.erase(std::remove(ipi.begin(), ipi.end(), '.'), ipi.end());
      if (ipi.size() < 3) ipi.insert(0, 3 - ipi.size(), '0');
      campo("IpiPara").SetAsString(texto(mapeia(*Q_IPIPara, ipi)));
      CstCOFINS = it.cofins.Situacao;
      // Kept in the member but not looked up: PIS and COFINS share one target column, CofinsPara,
      // and the COFINS code decides it.
      CstPIS = it.pis.Situacao;
      // the column shows the COFINS code, the one the mapping looks up
      campo("CofinsDe").SetAsString(mapeamento::SemMenosUm(CstCOFINS));
      poeSe(campo, "AliquotaCofins", it.aliqCofins);
      poeSe(campo, "BaseCalculoCofins", it.baseCofins);
      poeSe(campo, "ValorCofins", it.valorCofins);
      poeSe(campo, "AliquotaPis", it.aliqPis);
      poeSe(campo, "BaseCalculoPIS", it.basePis);
      poeSe(campo, "ValorPIS", it.valorPis);
      campo("CofinsPara").SetAsString(texto(mapeia(*Q_PISCofinsPara, CstCOFINS)));
      poeSe(campo, "AliquotaIcms", it.aliqIcms);
      poeSe(campo, "AliquotaIcmsST", it.aliqIcmsST);
      poeSe(campo, "AliquotaIPI", it.aliqIpi);
      poeSe(campo, "BaseCalculoIcms", it.baseIcms);
      poeSe(campo, "BaseCalculoIcmsST", it.baseIcmsST);
      poeSe(campo, "BaseCalculoIPI", it.baseIpi);
      poeSe(campo, "ValorIcms", it.valorIcms);
      poeSe(campo, "ValorIcmsST", it.valorIcmsST);
      poeSe(campo, "ValorIPI", it.valorIpi);
      poeSe(campo, "ValorFrete", it.frete);
      poeSe(campo, "DescontoItem", it.desconto);
      poeSe(campo, "DespesasAcessorias", it.outras);
      campo("UnidadeMedida").SetAsString(it.UnidadeMedida);
      // the material last: its handler (name, unit, warehouse, factor) posts the row
      Q_MaterialFornecedor->Close();
      platform::db::TParams& ps = Q_MaterialFornecedor->Params();
      ps.ParamByName("CODIGO_MATERIAL_FORNECEDOR").SetAsString(it.ProdutoDe);
      ps.ParamByName("CGC").SetAsString(CNPJEmitente);
      const Variant material = primeiro(*Q_MaterialFornecedor);
      if (!material.IsNull()) {
        // This assignment runs preencheDadosMaterial, which normally fills the material's fields
        // and posts the row. If the material is blocked or unknown, it clears the code and leaves
        // the row open.
        campo("ProdutoPara").SetAsString(material.AsString());
      } else {
        for (const char* c : {"ProdutoPara", "DescricaoProdutoPara", "CodigoAlmoxarifado", "AplicacaoDireta"})
          campo(c).Clear();
      }
      // Posts just the rows that the handler did not: those without a learned material and those
      // whose material was refused.
      if (t.State() != platform::db::TDataSetState::dsBrowse) t.Post();
    }
    return;
  }

  // From here on the document is a CT-e: its price components become the items, one row each.
  if (!DocXMLCTe) return;
  auto* inf = DocXMLCTe->Get_CTe()->Get_infCte();
  struct Componente {
    std::string descricao;
    double valor = 0;
  };
  std::vector<Componente> comps;
  ItemV1 icms;
  try {
    auto* lista = inf->Get_vPrest()->Get_Comp();
    for (int i = 0; i < lista->Count(); ++i)
      comps.push_back({lista->Get_Item(i)->Get_xNome(),
                       numero(lista->Get_Item(i)->Get_vComp(), "vPrest/Comp[" + std::to_string(i + 1) + "]/", "vComp")});
    // A CT-e without components still needs an item, so the whole service value becomes one line
    // named FRETE.
    if (comps.empty()) comps.push_back({"FRETE", numero(inf->Get_vPrest()->Get_vTPrest(), "vPrest/", "vTPrest")});
    // The CT-e has one ICMS group for the whole service, so it is read once, before the loop, and
    // its situation applies to each component row.
    icms.icms = retornaICMSCTe(*inf->Get_imp());
    converteImpostos(icms, "imp/");
  } catch (const Falha& f) {
    throw EImportacaoXML(MensagemErroImportacao(f.motivo, nChaveAcesso));
  }
  const std::string cfop = inf->Get_ide()->Get_CFOP();
  for (const Componente& c : comps) {
    t.Append();
    // Components have a name but no product code, which is why the parameter is found by
    // description.
    campo("ProdutoDe").SetAsString("");
    campo("ProdutoDescricao").SetAsString(c.descricao);
    campo("ProdutoUnitario").SetAsFloat(c.valor);
    campo("ProdutoValor").SetAsFloat(c.valor);
    TQuery& p = *Q_BuscaParametroImport;
    p.Close();
    p.ParamByName("SEQUENCIAL").SetAsFloat(seq);
    p.ParamByName("DESCRICAO").SetAsString(mapeamento::MaiusculasAscii(c.descricao));
    p.Open();
    // A component counts as one unit, so its unit price equals its value. Set before ProdutoPara,
    // whose handler may compute the converted quantity from it.
    campo("ProdutoQtde").SetAsFloat(1);
    CstICMS = icms.icms.Situacao;
    // A parameter supplies unit, material, codes and rates. The unit goes in before the material
    // because the handler searches the conversion factor by it.
    if (!p.IsEmpty()) {
      campo("UnidadeMedida").SetAsString(p.FieldByName("UNIDADE_MEDIDA").AsString());
      campo("ProdutoPara").SetAsString(p.FieldByName("CODIGO_MATERIAL").AsString());
      // The material's handler has normally posted the row by now; it is reopened so that the
      // remaining fields can be written. The description set next replaces the material name the
      // handler put there.
      if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
      campo("DescricaoProdutoPara").SetAsString(p.FieldByName("MATERIAL_DESCRICAO_DE").AsString());
      campo("IcmsPara").SetAsString(p.FieldByName("CST_ICMS").AsString());
      campo("IpiPara").SetAsString(p.FieldByName("CST_IPI").AsString());
      campo("CofinsPara").SetAsString(p.FieldByName("CST_PIS_COFINS").AsString());
      // Copied as variants and not through AsFloat, so a rate left null in the parameter stays
      // null instead of turning into 0.
      campo("AliquotaIPI").SetValue(p.FieldByName("ALIQUOTA_IPI").Value());
      campo("AliquotaPis").SetValue(p.FieldByName("ALIQUOTA_PIS").Value());
      campo("AliquotaCofins").SetValue(p.FieldByName("ALIQUOTA_COFINS").Value());
      campo("AliquotaIcms").SetValue(p.FieldByName("ALIQUOTA_ICMS").Value());
      campo("CfopDe").SetAsString(cfop);
      campo("CfopPara").SetAsString(texto(mapeia(*Q_NatOperacao, cfop)));
      campo("IcmsDe").SetAsString(mapeamento::SemMenosUm(CstICMS));
      const Variant icmsPara = mapeia(*Q_STIcmsPara, CstICMS);
      // The learned translation of the CT-e's own ICMS situation wins over the parameter's code;
      // without one, the parameter's code stays.
      if (!icmsPara.IsNull()) campo("IcmsPara").SetAsString(icmsPara.AsString());
    } else {
      for (const char* f : {"UnidadeMedida", "ProdutoPara", "DescricaoProdutoPara", "AplicacaoDireta"})
        campo(f).Clear();
      campo("CfopDe").SetAsString(cfop);
      campo("CfopPara").SetAsString(texto(mapeia(*Q_NatOperacao, cfop)));
      campo("IcmsDe").SetAsString(mapeamento::SemMenosUm(CstICMS));
      campo("IcmsPara").SetAsString(texto(mapeia(*Q_STIcmsPara, CstICMS)));
      AliquotaIPI = BaseIPI = ValorIPI = "0";
      // Without a parameter the row gets this fixed IPI code, already in the three-digit form of
      // the lookup table, so it needs no padding.
      CstIPI = "053";
      campo("IpiDe").SetAsString("053");
      const Variant ipiPara = mapeia(*Q_IPIPara, "053");
      if (!ipiPara.IsNull()) campo("IpiPara").SetAsString(ipiPara.AsString());
      CstCOFINS.clear();
      CstPIS.clear();
      campo("CofinsDe").SetAsString("");
      campo("CofinsPara").SetAsString("");
      // These are written as explicit zeros, unlike the optional values of an NF-e item, which
      // stay untouched when absent.
      for (const char* f : {"AliquotaCofins", "BaseCalculoCofins", "ValorCofins", "AliquotaPis", "BaseCalculoPIS",
                            "ValorPIS", "AliquotaIPI", "BaseCalculoIPI", "ValorIPI", "ValorFrete", "DescontoItem",
                            "DespesasAcessorias"})
        campo(f).SetAsFloat(0);
      // ICMS is the tax the CT-e does state, so its own values go in; elements it left out are
      // skipped, not zeroed.
      poeSe(campo, "AliquotaIcms", icms.aliqIcms);
      poeSe(campo, "AliquotaIcmsST", icms.aliqIcmsST);
      poeSe(campo, "BaseCalculoIcms", icms.baseIcms);
      poeSe(campo, "BaseCalculoIcmsST", icms.baseIcmsST);
      poeSe(campo, "ValorIcms", icms.valorIcms);
      poeSe(campo, "ValorIcmsST", icms.valorIcmsST);
      campo("UnidadeMedida").SetAsString("");
    }
    // A row whose material handler did not run to its end, or that was reopened after it, is still
    // in insert or edit state and is posted here.
    if (t.State() != platform::db::TDataSetState::dsBrowse) t.Post();
  }
}

// ---- lookups -------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::AbrePesquisaDePara(const std::string& SQL, Variant& Valor) {
  Valor = abrePesquisa(SQL, 2);
}

// Copies the non-blank lines of the order memo, trimmed, into the list that the statements read
// under kClausulaOrdens. They are compared with year/number, so a line has to look like 2012/345.
// A false result means the list was not touched and may hold older orders: statements reading it
// must not run then.
bool TF_Nota_Entrada_DE_PARA_Produtos::ordensNaClausula() {
  const platform::TStringList& memo = Memo_OrdemCompra->Lines();
  bool vazio = true;
  for (std::size_t i = 0; i < memo.Count() && vazio; ++i) vazio = platform::Trim(memo[i]).empty();
  // false reads no key 0 (qryItensCompra rebuilds it itself): nothing to fill
  if (vazio) return false;
  // Emptied first, so that orders since removed from the memo do not stay in the list.
  core::LimpaClausulaIn(kClausulaOrdens);
  bool alguma = false;
  const platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    const std::string linha = platform::Trim(linhas[i]);
    if (linha.empty()) continue;
    core::InsereClausulaIn(kClausulaOrdens, Variant(linha));
    alguma = true;
  }
  return alguma;
}

// Opens the search of one grid column and returns the chosen code, or "" when the kind has no
// search or no value came back.
std::string TF_Nota_Entrada_DE_PARA_Produtos::PesquisaCodigoDePara(int Tipo) {
  // The search may open before there are rows; 0 then stands for no material, as it does for a
  // text that is not a number.
  const double material = RxMemoryData->Active() && !RxMemoryData->IsEmpty()
                              ? core::TextoParaValor(RxMemoryData->FieldByName("ProdutoPara").AsString(), 0)
                              : 0;
  std::string sql;
  if (Tipo == 1) {
    const double fornecedor = fornecedorDoEmitente();
    // DECODE compares the supplier's state with the company's: equal gives the 'DE' operations,
    // different gives 'FE'. The validator of CfopPara applies the same rule, so a change here
    // belongs there too.
    sql = "Select CODIGO_NATUREZA_OPERACAO \"Código\", nome \"Descrição\" From TALVO_MAT.NATUREZA_OPERACAO  Where "
          "Operacao = 'E'And Tipo_Natureza = Decode((select UF from talvo_mat.Fornecedor where codigo_fornecedor = " +
          numeroSql(fornecedor) + "),(Select UF from Talvo_Fis.Empresa where Codigo_empresa = " +
          numeroSql(CodigoEmpresa) + "),'DE','FE') ORDER BY 1";
  } else {
    // The && keeps the order list from being rewritten for other kinds. For kind 0 it is filled
    // here, before the search reads it.
    sql = SqlPesquisaDePara(Tipo, CodigoEmpresa, material, Tipo == 0 && ordensNaClausula());
  }
  if (sql.empty()) return {};
  Variant v;
  AbrePesquisaDePara(sql, v);
  return v.IsNull() ? std::string() : v.AsString();
}

// ---- material, factor, code checks ---------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::verificaOrdemCompraDireta() {
  // Reset first, so an empty memo or an unknown order leaves 0, meaning not direct.
  // preencheDadosMaterial chooses its statement by this flag.
  ordemCompraDireta = 0;
  const platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (std::size_t i = 0; i < linhas.Count(); ++i) {
    const std::string linha = platform::Trim(linhas[i]);
    if (linha.empty()) continue;
    // the memo's first order decides; kept prepared, as every row's material runs this check
    TQuery* q = consultaRegra(
        "SELECT NVL(DIRETA, 0) DIRETA FROM TALVO_MAT.ORDEM_COMPRA WHERE ANO_ORDEM_COMPRA||'/'||NUMERO_ORDEM_COMPRA = :OC");
    q->ParamByName("OC").SetAsString(linha);
    q->Open();
    ordemCompraDireta = !q->IsEmpty() && q->Fields(0).AsInteger() == 1 ? 1 : 0;
    return;
  }
}

// Change handler of ProdutoPara, reached from the mapping as well as from an edit. It reads the
// material once, fills name, unit, warehouse, direct application and factor, and posts the row, so
// callers must check the row's state before they write on.
void TF_Nota_Entrada_DE_PARA_Produtos::preencheDadosMaterial() {
  platform::db::TRxMemoryData& t = *RxMemoryData;
  platform::db::TField& produto = campoItem("ProdutoPara");
  const std::string codigo = produto.AsString();
  // Also ends the nested call: clearing a refused code below changes the field again and re-enters
  // this handler with an empty text.
  if (codigo.empty()) return;
  TQuery* q = m_material;
  q->Close();
  const double material = core::TextoParaValor(codigo, 0);
  platform::db::TParams& ps = q->Params();
  ps.ParamByName("CODIGO").SetAsFloat(material);
  ps.ParamByName("E").SetAsFloat(CodigoEmpresa);
  // Taken from the row, so the supplier's unit must be there before the material is set; otherwise
  // the conversion factor is not found.
  ps.ParamByName("U").SetAsString(campoItem("UnidadeMedida").AsString());
  const mapeamento::Resposta m = mapeamento::Responde(*q);
  platform::db::TField& descricao = campoItem("DescricaoProdutoPara");
  // The second test refuses a text that is not a number, which converts to 0.
  if (!m.achou || material == 0) {
    Application->MessageBox("Material não existe ou está bloqueado!", "Material", MB_ICONINFORMATION);
    if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
    produto.Clear();
    descricao.Clear();
    return;
  }
  // NOME, CODIGO_UNIDADE_MEDIDA, APLICACAO_DIRETA, CODIGO_ALMOXARIFADO, ALMOXARIFADO_EMPRESA, FATOR_CONVERSAO
  if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
  descricao.SetAsString(m.texto(0));
  campoItem("UnidadeMaterial").SetAsString(m.texto(1));
  // Must run before the choice of statement below, which depends on ordemCompraDireta.
  verificaOrdemCompraDireta();
  // warehouse and direct application: by the memo's orders, else the material's own in the company
  Variant almox = m.valor(4);
  Variant aplicacao = m.valor(2);
  // With orders listed, the order item decides and the default becomes the material's own
  // warehouse. A direct order takes the application from the item's type. Otherwise the purchase
  // request decides, and its outer join keeps items without a request, which fall back to the
  // material's values.
  if (ordensNaClausula()) {
    almox = m.valor(3);
    const std::string ordens = " AND I.ANO_ORDEM_COMPRA||'/'||I.NUMERO_ORDEM_COMPRA IN (SELECT C.CARACTER FROM "
                               "TALVO.CLAUSULA_IN C WHERE C.CHAVE = " +
                               std::to_string(kClausulaOrdens) + ")";
    // the two statements stay prepared: every row with orders listed runs one of them
    TQuery* o = consultaRegra(
        ordemCompraDireta == 1
            ? "SELECT DECODE(I.TIPO_APLICACAO, 'A', 1, 'E', 0, MT.APLICACAO_DIRETA) APLICACAO, "
                 "MT.CODIGO_ALMOXARIFADO ALMOX FROM TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.MATERIAL MT, "
                 "TALVO_MAT.V_ALMOXARIFADO A WHERE MT.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                 "AND A.CODIGO_ALMOXARIFADO = MT.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = :E "
                 "AND I.CODIGO_MATERIAL = :M" + ordens
            : "SELECT DECODE(S.TIPO, NULL, MT.APLICACAO_DIRETA, 2, 1, 0) APLICACAO, "
                 "NVL(S.CODIGO_ALMOXARIFADO, MT.CODIGO_ALMOXARIFADO) ALMOX FROM TALVO_MAT.ITEM_COMPRA I, "
                 "TALVO_MAT.MATERIAL MT, TALVO_MAT.SOLICITACAO_COMPRA S WHERE MT.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                 "AND S.ID_ITEM_COMPRA(+) = I.ID_ITEM_COMPRA AND I.CODIGO_MATERIAL = :M" + ordens);
    o->ParamByName("M").SetAsFloat(material);
    // The company parameter exists in the direct statement alone, so it is bound just for that
    // one.
    if (ordemCompraDireta == 1) o->ParamByName("E").SetAsFloat(CodigoEmpresa);
    o->Open();
    if (!o->IsEmpty()) {
      // APLICACAO, ALMOX
      almox = o->Fields(1).Value();
      aplicacao = o->Fields(0).Value();
    } else if (ordemCompraDireta == 1) {
      // A direct order without a matching item sets both to 0. For other orders the defaults
      // assigned above stay.
      almox = aplicacao = Variant(0);
    }
  }
  campoItem("CodigoAlmoxarifado").SetValue(almox);
  campoItem("AplicacaoDireta").SetValue(aplicacao);
  // the factor of the supplier's unit; without a conversion the row keeps the factor it had
  const Variant fator = m.valor(5);
  // Fires the change handler of FatorConversao, which computes QuantidadeConvertida, so it has to
  // happen before the Post.
  if (!fator.IsNull()) campoItem("FatorConversao").SetValue(fator);
  t.Post();
}

namespace {

/// A refused code: the box, then a silent abort (the field keeps its value).
[[noreturn]] void recusa(const char* texto, const char* titulo) {
  Application->MessageBox(texto, titulo, MB_ICONINFORMATION);
  platform::Abort();
}

// True when the statement returns at least one row; the columns are not looked at. Each bind name
// must occur in the statement.
bool existe(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> binds) {
  auto q = core::NovaQuery();
  q->SQL.Add(sql);
  for (const auto& [nome, valor] : binds) q->ParamByName(nome).SetValue(valor);
  q->Open();
  return !q->IsEmpty();
}

}  // namespace

// Connects the item table's fields to their handlers; the fields must exist by then. The checks of
// the codes run while Confere is on and let empty values pass, whereas the material and factor
// handlers work regardless of it.
void TF_Nota_Entrada_DE_PARA_Produtos::ligaEventosItens() {
  platform::db::TRxMemoryData& t = *RxMemoryData;
  for (const char* c : {"AliquotaIcms", "AliquotaIPI", "AliquotaPis", "AliquotaCofins"})
    t.FieldByName(c).DisplayFormat = ",00.00";
  t.FieldByName("ProdutoPara").OnChange = [this](platform::db::TField&) { preencheDadosMaterial(); };
  t.FieldByName("FatorConversao").OnChange = [this](platform::db::TField& f) {
    // A cleared factor leaves the converted quantity as it was.
    if (f.IsNull()) return;
    // ties to even on the decimal value
    const double bruto = campoItem("ProdutoQtde").AsFloat() * f.AsFloat() * 1000;
    double q = std::nearbyint(std::round(bruto * 1e6) / 1e6);
    campoItem("QuantidadeConvertida").SetAsFloat(q / 1000);
  };
  t.FieldByName("CfopPara").OnValidate = [this](platform::db::TField& f) {
    const std::string v = f.AsString();
    if (!Confere || v.empty()) return;
    // A text that is not a number becomes -1, meant to match no operation, so it is refused like
    // an unknown code.
    const double cfop = core::TextoParaValor(v, -1);
    if (!existe("SELECT 1 FROM TALVO_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :C AND OPERACAO = 'E' "
                "AND TIPO_NATUREZA = DECODE((SELECT UF FROM TALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :F), "
                "(SELECT UF FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E), 'DE', 'FE')",
                {{"C", Variant(cfop)}, {"F", Variant(fornecedorDoEmitente())}, {"E", Variant(CodigoEmpresa)}}))
      recusa("CFOP inválido.", "CFOP");
    auto q = core::NovaQuery();
    q->SQL.Add("SELECT CST_PADRAO_IPI FROM TALVO_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :C "
               "AND CST_PADRAO_IPI IS NOT NULL");
    q->ParamByName("C").SetAsFloat(cfop);
    q->Open();
    // Writes a second field from within this validator: the default IPI code replaces what IpiPara
    // held and passes through that field's own check.
    if (!q->IsEmpty()) RxMemoryData->FieldByName("IpiPara").SetAsString(q->Fields(0).AsString());
  };
  t.FieldByName("IcmsPara").OnValidate = [this](platform::db::TField& f) {
    if (!Confere || f.AsString().empty()) return;
    // Tests for existence alone; unlike the IPI and PIS/COFINS checks, it has no entry-operation
    // condition.
    if (!existe("SELECT 1 FROM TALVO_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :C",
                {{"C", Variant(f.AsString())}}))
      recusa("ICMS inválido.", "ICMS");
  };
  auto ipi = [this](platform::db::TField& f) {
    if (!Confere || f.AsString().empty()) return;
    if (!existe("SELECT 1 FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE CODIGO_SITUACAO_IPI = :C AND OPERACAO = 'E'",
                {{"C", Variant(f.AsString())}}))
      recusa("IPI inválido.", "IPI");
  };
  // The same check is attached twice: OnValidate runs before the value is stored and can keep it
  // out, OnChange runs after it is stored.
  t.FieldByName("IpiPara").OnValidate = ipi;
  t.FieldByName("IpiPara").OnChange = ipi;
  // One code serves both taxes, so a single check covers PIS and COFINS.
  t.FieldByName("CofinsPara").OnValidate = [this](platform::db::TField& f) {
    if (!Confere || f.AsString().empty()) return;
    if (!existe("SELECT 1 FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :C "
                "AND OPERACAO = 'E'",
                {{"C", Variant(f.AsString())}}))
      recusa("PIS/Cofins inválido.", "PIS/Cofins");
  };
}

}  // namespace xml_import::generation1
