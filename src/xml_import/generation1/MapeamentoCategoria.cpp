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
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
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

std::string numeroSql(double v) { return platform::FormatFloat("0.##########", v); }

/// The text with every "-1" removed.
std::string semMenosUm(std::string s) {
  for (std::size_t p; (p = s.find("-1")) != std::string::npos;) s.erase(p, 2);
  return s;
}

/// ASCII letters upper-cased; every other byte as it stands.
std::string maiusculasAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

/// The first row's first column of a query opened with its parameters; Null when none.
Variant primeiro(TQuery& q) {
  q.Open();
  Variant v = q.IsEmpty() ? Variant::Null() : q.Fields(0).Value();
  q.Close();
  return v;
}

struct Falha {
  std::string motivo;
};

/// A required number of the document.
double numero(const std::string& texto, const std::string& elemento) {
  std::optional<double> v = NumeroXML(texto);
  if (!v) throw Falha{"valor inválido em " + elemento + ": \"" + texto + "\""};
  return *v;
}
/// An optional number: nullopt for "".
std::optional<double> opcional(const std::string& texto, const std::string& elemento) {
  if (texto.empty()) return std::nullopt;
  return numero(texto, elemento);
}

/// One item as the mapping writes it, every number already converted.
struct ItemV1 {
  std::string ProdutoDe, ProdutoDescricao, UnidadeMedida, CfopDe;
  double ProdutoQtde = 0, ProdutoUnitario = 0, ProdutoValor = 0;
  ICMSLido icms;
  TributoLido ipi, cofins, pis;
  std::optional<double> aliqIcms, aliqIcmsST, aliqIpi, baseIcms, baseIcmsST, baseIpi, valorIcms, valorIcmsST, valorIpi;
  std::optional<double> aliqCofins, baseCofins, valorCofins, aliqPis, basePis, valorPis;
  std::optional<double> frete, desconto, outras;
};

void converteImpostos(ItemV1& it, const std::string& onde) {
  it.aliqIcms = opcional(it.icms.Aliquota, onde + "ICMS/Aliquota");
  it.aliqIcmsST = opcional(it.icms.AliquotaST, onde + "ICMS/AliquotaST");
  it.baseIcms = opcional(it.icms.Base, onde + "ICMS/vBC");
  it.baseIcmsST = opcional(it.icms.BaseST, onde + "ICMS/vBCST");
  it.valorIcms = opcional(it.icms.Valor, onde + "ICMS/vICMS");
  it.valorIcmsST = opcional(it.icms.ValorST, onde + "ICMS/vICMSST");
  it.aliqIpi = opcional(it.ipi.Aliquota, onde + "IPI/pIPI");
  it.baseIpi = opcional(it.ipi.Base, onde + "IPI/vBC");
  it.valorIpi = opcional(it.ipi.Valor, onde + "IPI/vIPI");
  it.aliqCofins = opcional(it.cofins.Aliquota, onde + "COFINS/pCOFINS");
  it.baseCofins = opcional(it.cofins.Base, onde + "COFINS/vBC");
  it.valorCofins = opcional(it.cofins.Valor, onde + "COFINS/vCOFINS");
  it.aliqPis = opcional(it.pis.Aliquota, onde + "PIS/pPIS");
  it.basePis = opcional(it.pis.Base, onde + "PIS/vBC");
  it.valorPis = opcional(it.pis.Valor, onde + "PIS/vPIS");
}

void poeSe(platform::db::TDataSet& t, const char* campo, const std::optional<double>& v) {
  if (v) t.FieldByName(campo).SetAsFloat(*v);
}

}  // namespace

// ---- statements ----------------------------------------------------------------------------

std::string SqlPesquisaDePara(int tipo, double empresa, double material, bool comOrdens) {
  switch (tipo) {
    case 0:
      if (!comOrdens)
        return "Select codigo_material \"Código\", nome \"Descrição\" From TALVO_MAT.V_MATERIAL   Where Situacao = 'D' "
               "ORDER BY 1";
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
      return "select codigo_almoxarifado \"Código\", nome \"Descrição\" from talvo_mat.v_almoxarifado a where "
             "codigo_empresa = " +
             numeroSql(empresa) +
             "  and exists (select 1             from talvo_mat.estoque e             where e.codigo_material = " +
             numeroSql(material) + "             and e.codigo_almoxarifado = a.codigo_almoxarifado) order by 1";
    case 6:
      return "select a.codigo_fornecedor \"Código\",        a.razao_social \"Razão Social\"   from "
             "talvo_mat.fornecedor a  order by 1";
    case 7:
      return "SELECT Unidade_Medida.codigo_unidade_medida \"Código\",        Unidade_Medida.descricao \"Descrição\"   "
             "FROM TALVO_MAT.Unidade_Medida, TALVO_MAT.Conversao_Unidade  WHERE "
             "(Conversao_Unidade.Unidade_Medida_Conversao = Unidade_Medida.Codigo_Unidade_Medida)    AND "
             "(Conversao_Unidade.Codigo_Material = " +
             numeroSql(material) + ")  ORDER BY Unidade_Medida.codigo_unidade_medida ";
    default:
      return {};
  }
}

void TF_Nota_Entrada_DE_PARA_Produtos::criaConsultasMapeamento() {
  struct Consultas {
    TQuery categoria, material, natureza, icms, ipi, piscofins, parametro, materialPara, almoxarifado, fator;
  };
  auto* c = new Consultas;
  struct Dono : TComponent {
    std::unique_ptr<Consultas> c;
    Dono(TComponent* o, Consultas* x) : TComponent(o), c(x) {}
  };
  new Dono(this, c);
  q_CategoriaEntrada = &c->categoria;
  Q_MaterialFornecedor = &c->material;
  Q_NatOperacao = &c->natureza;
  Q_STIcmsPara = &c->icms;
  Q_IPIPara = &c->ipi;
  Q_PISCofinsPara = &c->piscofins;
  Q_BuscaParametroImport = &c->parametro;
  m_material = &c->materialPara;
  m_almoxarifado = &c->almoxarifado;
  m_fator = &c->fator;
  DefineSql(*m_material, "Q_Material",
            {"SELECT M.NOME, M.CODIGO_UNIDADE_MEDIDA, M.APLICACAO_DIRETA, MT.CODIGO_ALMOXARIFADO",
             "  FROM TALVO_MAT.V_MATERIAL M, TALVO_MAT.MATERIAL MT",
             " WHERE M.CODIGO_MATERIAL = MT.CODIGO_MATERIAL AND M.SITUACAO = 'D' AND M.CODIGO_MATERIAL = :CODIGO"});
  DefineSql(*m_almoxarifado, "Q_Almoxarifado",
            {"SELECT MIN(E.CODIGO_ALMOXARIFADO) FROM TALVO_MAT.ESTOQUE E, TALVO_MAT.V_ALMOXARIFADO A",
             " WHERE E.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO AND E.CODIGO_MATERIAL = :M",
             "   AND (A.CODIGO_EMPRESA = :E OR A.CODIGO_EMPRESA IS NULL)",
             "   AND (:A IS NULL OR NOT EXISTS (SELECT 1 FROM TALVO_MAT.V_ALMOXARIFADO X",
             "        WHERE X.CODIGO_ALMOXARIFADO = :A AND X.CODIGO_EMPRESA = :E))"});
  DefineSql(*m_fator, "Q_FatorConversao",
            {"SELECT FATOR_CONVERSAO FROM TALVO_MAT.CONVERSAO_UNIDADE",
             " WHERE CODIGO_MATERIAL = :M AND UNIDADE_MEDIDA_CONVERSAO = :U"});
  DefineSql(*q_CategoriaEntrada, "q_CategoriaEntrada",
            {"SELECT SEQUENCIAL_CATEGORIA_ENTRADA \"Código\", DESCRICAO \"Descrição\", RELACIONAR_DOCUMENTOS, DEVOLUCAO",
             "  FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA", " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL"});
  DefineSql(*Q_MaterialFornecedor, "Q_MaterialFornecedor",
            {"SELECT MF.CODIGO_MATERIAL, M.NOME DESCRICAO", "  FROM TALVO_MAT.MATERIAL_FORNECEDOR MF, TALVO_MAT.MATERIAL M",
             " WHERE MF.CODIGO_MATERIAL = M.CODIGO_MATERIAL",
             "   AND MF.CODIGO_MATERIAL_FORNECEDOR = :CODIGO_MATERIAL_FORNECEDOR",
             "   AND MF.CODIGO_FORNECEDOR = (SELECT F.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR F WHERE F.CGC = :CGC)"});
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
  DefineSql(*Q_BuscaParametroImport, "Q_BuscaParametroImport",
            {"SELECT * FROM TALVO_MAT.PARAMETRO_IMPORT_XML_CTE",
             " WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL AND UPPER(MATERIAL_DESCRICAO_DE) = UPPER(:DESCRICAO)"});
}

double TF_Nota_Entrada_DE_PARA_Produtos::fornecedorDoEmitente() {
  auto q = core::NovaQuery();
  q->SQL.Add("SELECT CODIGO_FORNECEDOR, UF FROM TALVO_MAT.FORNECEDOR WHERE CGC = :CGC");
  q->ParamByName("CGC").SetAsString(CNPJEmitente);
  q->Open();
  return q->IsEmpty() ? 0 : q->FieldByName("CODIGO_FORNECEDOR").AsFloat();
}

// ---- category ------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::edt_CategoriaEntradaExit(TObject*) {
  const double categoria = static_cast<double>(edt_CategoriaEntrada->Value());
  const Variant descricao = core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "DESCRICAO",
                                                  "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(numeroSql(categoria)));
  lblCategoria->SetCaption(descricao.IsNull() ? "" : descricao.AsString());
  if (categoria <= 0) return;
  if (old_Categoria == 0) {
    q_CategoriaEntrada->Close();
    q_CategoriaEntrada->ParamByName("SEQUENCIAL").SetAsFloat(categoria);
    q_CategoriaEntrada->Open();
    if (q_CategoriaEntrada->IsEmpty()) {
      Application->MessageBox("Categoria de entrada não cadastrada", ".:: Informação ::.", MB_ICONINFORMATION);
      if (edt_CategoriaEntrada->CanFocus()) edt_CategoriaEntrada->SetFocus();
      platform::Abort();
    }
    SetSeqCategoriaEntrada(categoria);
    old_Categoria = categoria;
    buscaDeParaCategoria();
  }
  geraTitulosAutomaticos();
}

// ---- mapping -------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::buscaDeParaCategoria() {
  const double seq = core::TextoParaValor(SeqCategoriaEntrada().AsString(), 0);
  // one lookup per table and DE code: the items of a document repeat their codes
  std::map<std::pair<const TQuery*, std::string>, Variant> aprendidos;
  auto mapeia = [&](TQuery& q, const std::string& de) {
    auto [it, novo] = aprendidos.try_emplace({&q, de});
    if (novo) {
      q.Close();
      q.ParamByName("SEQUENCIAL").SetAsFloat(seq);
      q.ParamByName("DE").SetAsString(de);
      it->second = primeiro(q);
    }
    return it->second;
  };
  auto texto = [](const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); };
  platform::db::TRxMemoryData& t = *RxMemoryData;
  if (!t.Active()) t.Open();

  if (TipoDocumentoXML == "NFe") {
    if (!DocXML) return;
    // every number converted before the first row
    std::vector<ItemV1> itens;
    try {
      auto* dets = DocXML->Get_NFe()->Get_infNFe()->Get_det();
      for (int i = 0; i < dets->Count(); ++i) {
        auto* det = dets->Get_Item(i);
        auto* prod = det->Get_prod();
        const std::string onde = "det[" + std::to_string(i + 1) + "]/";
        ItemV1 it;
        it.ProdutoDe = prod->Get_cProd();
        it.ProdutoDescricao = prod->Get_xProd();
        it.UnidadeMedida = prod->Get_uCom();
        it.CfopDe = prod->Get_CFOP();
        it.ProdutoQtde = numero(prod->Get_qCom(), onde + "prod/qCom");
        it.ProdutoUnitario = numero(prod->Get_vUnCom(), onde + "prod/vUnCom");
        it.ProdutoValor = numero(prod->Get_vProd(), onde + "prod/vProd");
        auto* imposto = det->Get_imposto();
        it.icms = retornaICMSNFe(*imposto->Get_ICMS());
        it.ipi = retornaIPI(*imposto->Get_IPI());
        it.cofins = retornaCOFINS(*imposto->Get_COFINS());
        it.pis = retornaPIS(*imposto->Get_PIS());
        converteImpostos(it, onde + "imposto/");
        it.frete = opcional(prod->FindChildText("vFrete"), onde + "prod/vFrete");
        it.desconto = opcional(prod->FindChildText("vDesc"), onde + "prod/vDesc");
        it.outras = opcional(prod->FindChildText("vOutro"), onde + "prod/vOutro");
        itens.push_back(std::move(it));
      }
    } catch (const Falha& f) {
      throw EImportacaoXML(MensagemErroImportacao(f.motivo, nChaveAcesso));
    }
    for (const ItemV1& it : itens) {
      t.Append();
      t.FieldByName("ProdutoDe").SetAsString(it.ProdutoDe);
      t.FieldByName("ProdutoDescricao").SetAsString(it.ProdutoDescricao);
      t.FieldByName("ProdutoQtde").SetAsFloat(it.ProdutoQtde);
      t.FieldByName("UnidadeMedida").SetAsString(it.UnidadeMedida);
      t.FieldByName("ProdutoUnitario").SetAsFloat(it.ProdutoUnitario);
      t.FieldByName("ProdutoValor").SetAsFloat(it.ProdutoValor);
      t.FieldByName("CfopDe").SetAsString(it.CfopDe);
      Q_MaterialFornecedor->Close();
      Q_MaterialFornecedor->ParamByName("CODIGO_MATERIAL_FORNECEDOR").SetAsString(it.ProdutoDe);
      Q_MaterialFornecedor->ParamByName("CGC").SetAsString(CNPJEmitente);
      const Variant material = primeiro(*Q_MaterialFornecedor);
      if (!material.IsNull()) {
        t.FieldByName("ProdutoPara").SetAsString(material.AsString());
        if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
      } else {
        for (const char* c : {"ProdutoPara", "DescricaoProdutoPara", "CodigoAlmoxarifado", "AplicacaoDireta"})
          t.FieldByName(c).Clear();
      }
      t.FieldByName("CfopPara").SetAsString(texto(mapeia(*Q_NatOperacao, it.CfopDe)));
      CstICMS = it.icms.Situacao;
      t.FieldByName("IcmsDe").SetAsString(semMenosUm(CstICMS));
      t.FieldByName("IcmsPara").SetAsString(texto(mapeia(*Q_STIcmsPara, CstICMS)));
      CstIPI = it.ipi.Situacao;
      t.FieldByName("IpiDe").SetAsString(semMenosUm(CstIPI));
      std::string ipi = CstIPI;
      ipi.erase(std::remove(ipi.begin(), ipi.end(), '.'), ipi.end());
      if (ipi.size() < 3) ipi.insert(0, 3 - ipi.size(), '0');
      t.FieldByName("IpiPara").SetAsString(texto(mapeia(*Q_IPIPara, ipi)));
      CstCOFINS = it.cofins.Situacao;
      CstPIS = it.pis.Situacao;
      // the column shows the COFINS code, the one the mapping looks up
      t.FieldByName("CofinsDe").SetAsString(semMenosUm(CstCOFINS));
      poeSe(t, "AliquotaCofins", it.aliqCofins);
      poeSe(t, "BaseCalculoCofins", it.baseCofins);
      poeSe(t, "ValorCofins", it.valorCofins);
      poeSe(t, "AliquotaPis", it.aliqPis);
      poeSe(t, "BaseCalculoPIS", it.basePis);
      poeSe(t, "ValorPIS", it.valorPis);
      t.FieldByName("CofinsPara").SetAsString(texto(mapeia(*Q_PISCofinsPara, CstCOFINS)));
      poeSe(t, "AliquotaIcms", it.aliqIcms);
      poeSe(t, "AliquotaIcmsST", it.aliqIcmsST);
      poeSe(t, "AliquotaIPI", it.aliqIpi);
      poeSe(t, "BaseCalculoIcms", it.baseIcms);
      poeSe(t, "BaseCalculoIcmsST", it.baseIcmsST);
      poeSe(t, "BaseCalculoIPI", it.baseIpi);
      poeSe(t, "ValorIcms", it.valorIcms);
      poeSe(t, "ValorIcmsST", it.valorIcmsST);
      poeSe(t, "ValorIPI", it.valorIpi);
      poeSe(t, "ValorFrete", it.frete);
      poeSe(t, "DescontoItem", it.desconto);
      poeSe(t, "DespesasAcessorias", it.outras);
      t.FieldByName("UnidadeMedida").SetAsString(it.UnidadeMedida);
      if (t.State() != platform::db::TDataSetState::dsBrowse) t.Post();
    }
    return;
  }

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
                       numero(lista->Get_Item(i)->Get_vComp(), "vPrest/Comp[" + std::to_string(i + 1) + "]/vComp")});
    if (comps.empty()) comps.push_back({"FRETE", numero(inf->Get_vPrest()->Get_vTPrest(), "vPrest/vTPrest")});
    icms.icms = retornaICMSCTe(*inf->Get_imp());
    converteImpostos(icms, "imp/");
  } catch (const Falha& f) {
    throw EImportacaoXML(MensagemErroImportacao(f.motivo, nChaveAcesso));
  }
  const std::string cfop = inf->Get_ide()->Get_CFOP();
  for (const Componente& c : comps) {
    t.Append();
    t.FieldByName("ProdutoDe").SetAsString("");
    t.FieldByName("ProdutoDescricao").SetAsString(c.descricao);
    t.FieldByName("ProdutoUnitario").SetAsFloat(c.valor);
    t.FieldByName("ProdutoValor").SetAsFloat(c.valor);
    TQuery& p = *Q_BuscaParametroImport;
    p.Close();
    p.ParamByName("SEQUENCIAL").SetAsFloat(seq);
    p.ParamByName("DESCRICAO").SetAsString(maiusculasAscii(c.descricao));
    p.Open();
    t.FieldByName("ProdutoQtde").SetAsFloat(1);
    CstICMS = icms.icms.Situacao;
    if (!p.IsEmpty()) {
      t.FieldByName("UnidadeMedida").SetAsString(p.FieldByName("UNIDADE_MEDIDA").AsString());
      t.FieldByName("ProdutoPara").SetAsString(p.FieldByName("CODIGO_MATERIAL").AsString());
      if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
      t.FieldByName("DescricaoProdutoPara").SetAsString(p.FieldByName("MATERIAL_DESCRICAO_DE").AsString());
      t.FieldByName("IcmsPara").SetAsString(p.FieldByName("CST_ICMS").AsString());
      t.FieldByName("IpiPara").SetAsString(p.FieldByName("CST_IPI").AsString());
      t.FieldByName("CofinsPara").SetAsString(p.FieldByName("CST_PIS_COFINS").AsString());
      t.FieldByName("AliquotaIPI").SetValue(p.FieldByName("ALIQUOTA_IPI").Value());
      t.FieldByName("AliquotaPis").SetValue(p.FieldByName("ALIQUOTA_PIS").Value());
      t.FieldByName("AliquotaCofins").SetValue(p.FieldByName("ALIQUOTA_COFINS").Value());
      t.FieldByName("AliquotaIcms").SetValue(p.FieldByName("ALIQUOTA_ICMS").Value());
      t.FieldByName("CfopDe").SetAsString(cfop);
      t.FieldByName("CfopPara").SetAsString(texto(mapeia(*Q_NatOperacao, cfop)));
      t.FieldByName("IcmsDe").SetAsString(semMenosUm(CstICMS));
      const Variant icmsPara = mapeia(*Q_STIcmsPara, CstICMS);
      if (!icmsPara.IsNull()) t.FieldByName("IcmsPara").SetAsString(icmsPara.AsString());
    } else {
      for (const char* f : {"UnidadeMedida", "ProdutoPara", "DescricaoProdutoPara", "AplicacaoDireta"})
        t.FieldByName(f).Clear();
      t.FieldByName("CfopDe").SetAsString(cfop);
      t.FieldByName("CfopPara").SetAsString(texto(mapeia(*Q_NatOperacao, cfop)));
      t.FieldByName("IcmsDe").SetAsString(semMenosUm(CstICMS));
      t.FieldByName("IcmsPara").SetAsString(texto(mapeia(*Q_STIcmsPara, CstICMS)));
      AliquotaIPI = BaseIPI = ValorIPI = "0";
      CstIPI = "053";
      t.FieldByName("IpiDe").SetAsString("053");
      const Variant ipiPara = mapeia(*Q_IPIPara, "053");
      if (!ipiPara.IsNull()) t.FieldByName("IpiPara").SetAsString(ipiPara.AsString());
      CstCOFINS.clear();
      CstPIS.clear();
      t.FieldByName("CofinsDe").SetAsString("");
      t.FieldByName("CofinsPara").SetAsString("");
      for (const char* f : {"AliquotaCofins", "BaseCalculoCofins", "ValorCofins", "AliquotaPis", "BaseCalculoPIS",
                            "ValorPIS", "AliquotaIPI", "BaseCalculoIPI", "ValorIPI", "ValorFrete", "DescontoItem",
                            "DespesasAcessorias"})
        t.FieldByName(f).SetAsFloat(0);
      poeSe(t, "AliquotaIcms", icms.aliqIcms);
      poeSe(t, "AliquotaIcmsST", icms.aliqIcmsST);
      poeSe(t, "BaseCalculoIcms", icms.baseIcms);
      poeSe(t, "BaseCalculoIcmsST", icms.baseIcmsST);
      poeSe(t, "ValorIcms", icms.valorIcms);
      poeSe(t, "ValorIcmsST", icms.valorIcmsST);
      t.FieldByName("UnidadeMedida").SetAsString("");
    }
    if (t.State() != platform::db::TDataSetState::dsBrowse) t.Post();
  }
}

// ---- lookups -------------------------------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::AbrePesquisaDePara(const std::string& SQL, Variant& Valor) {
  Valor = abrePesquisa(SQL, 2);
}

bool TF_Nota_Entrada_DE_PARA_Produtos::ordensNaClausula() {
  const platform::TStringList& memo = Memo_OrdemCompra->Lines();
  bool vazio = true;
  for (int i = 0; i < memo.Count() && vazio; ++i) vazio = platform::Trim(memo[i]).empty();
  // false reads no key 0 (qryItensCompra rebuilds it itself): nothing to fill
  if (vazio) return false;
  core::LimpaClausulaIn(kClausulaOrdens);
  bool alguma = false;
  const platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (int i = 0; i < linhas.Count(); ++i) {
    const std::string linha = platform::Trim(linhas[i]);
    if (linha.empty()) continue;
    core::InsereClausulaIn(kClausulaOrdens, Variant(linha));
    alguma = true;
  }
  return alguma;
}

std::string TF_Nota_Entrada_DE_PARA_Produtos::PesquisaCodigoDePara(int Tipo) {
  const double material = RxMemoryData->Active() && !RxMemoryData->IsEmpty()
                              ? core::TextoParaValor(RxMemoryData->FieldByName("ProdutoPara").AsString(), 0)
                              : 0;
  std::string sql;
  if (Tipo == 1) {
    const double fornecedor = fornecedorDoEmitente();
    sql = "Select CODIGO_NATUREZA_OPERACAO \"Código\", nome \"Descrição\" From TALVO_MAT.NATUREZA_OPERACAO  Where "
          "Operacao = 'E'And Tipo_Natureza = Decode((select UF from talvo_mat.Fornecedor where codigo_fornecedor = " +
          numeroSql(fornecedor) + "),(Select UF from Talvo_Fis.Empresa where Codigo_empresa = " +
          numeroSql(CodigoEmpresa) + "),'DE','FE') ORDER BY 1";
  } else {
    sql = SqlPesquisaDePara(Tipo, CodigoEmpresa, material, Tipo == 0 && ordensNaClausula());
  }
  if (sql.empty()) return {};
  Variant v;
  AbrePesquisaDePara(sql, v);
  return v.IsNull() ? std::string() : v.AsString();
}

// ---- material, factor, code checks ---------------------------------------------------------

void TF_Nota_Entrada_DE_PARA_Produtos::verificaOrdemCompraDireta() {
  ordemCompraDireta = 0;
  const platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (int i = 0; i < linhas.Count(); ++i) {
    const std::string linha = platform::Trim(linhas[i]);
    if (linha.empty()) continue;
    // the memo's first order decides
    auto q = core::NovaQuery();
    q->SQL.Add("SELECT NVL(DIRETA, 0) DIRETA FROM TALVO_MAT.ORDEM_COMPRA WHERE ANO_ORDEM_COMPRA||'/'||NUMERO_ORDEM_COMPRA = :OC");
    q->ParamByName("OC").SetAsString(linha);
    q->Open();
    ordemCompraDireta = !q->IsEmpty() && q->FieldByName("DIRETA").AsInteger() == 1 ? 1 : 0;
    return;
  }
}

void TF_Nota_Entrada_DE_PARA_Produtos::preencheDadosMaterial() {
  platform::db::TRxMemoryData& t = *RxMemoryData;
  const std::string codigo = t.FieldByName("ProdutoPara").AsString();
  if (codigo.empty()) return;
  TQuery* q = m_material;
  q->Close();
  const double material = core::TextoParaValor(codigo, 0);
  q->ParamByName("CODIGO").SetAsFloat(material);
  q->Open();
  if (q->IsEmpty() || material == 0) {
    Application->MessageBox("Material não existe ou está bloqueado!", "Material", MB_ICONINFORMATION);
    if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
    t.FieldByName("ProdutoPara").Clear();
    t.FieldByName("DescricaoProdutoPara").Clear();
    return;
  }
  if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
  t.FieldByName("DescricaoProdutoPara").SetAsString(q->FieldByName("NOME").AsString());
  t.FieldByName("UnidadeMaterial").SetAsString(q->FieldByName("CODIGO_UNIDADE_MEDIDA").AsString());
  verificaOrdemCompraDireta();
  // warehouse and direct application: by the memo's orders, else the material's own
  Variant almox = q->FieldByName("CODIGO_ALMOXARIFADO").Value();
  Variant aplicacao = q->FieldByName("APLICACAO_DIRETA").Value();
  if (ordensNaClausula()) {
    auto o = core::NovaQuery();
    const std::string ordens = " AND I.ANO_ORDEM_COMPRA||'/'||I.NUMERO_ORDEM_COMPRA IN (SELECT C.CARACTER FROM "
                               "TALVO.CLAUSULA_IN C WHERE C.CHAVE = " +
                               std::to_string(kClausulaOrdens) + ")";
    if (ordemCompraDireta == 1) {
      o->SQL.Add("SELECT DECODE(I.TIPO_APLICACAO, 'A', 1, 'E', 0, MT.APLICACAO_DIRETA) APLICACAO, "
                 "MT.CODIGO_ALMOXARIFADO ALMOX FROM TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.MATERIAL MT, "
                 "TALVO_MAT.V_ALMOXARIFADO A WHERE MT.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                 "AND A.CODIGO_ALMOXARIFADO = MT.CODIGO_ALMOXARIFADO AND A.CODIGO_EMPRESA = :E "
                 "AND I.CODIGO_MATERIAL = :M" + ordens);
    } else {
      o->SQL.Add("SELECT DECODE(S.TIPO, NULL, MT.APLICACAO_DIRETA, 2, 1, 0) APLICACAO, "
                 "NVL(S.CODIGO_ALMOXARIFADO, MT.CODIGO_ALMOXARIFADO) ALMOX FROM TALVO_MAT.ITEM_COMPRA I, "
                 "TALVO_MAT.MATERIAL MT, TALVO_MAT.SOLICITACAO_COMPRA S WHERE MT.CODIGO_MATERIAL = I.CODIGO_MATERIAL "
                 "AND S.ID_ITEM_COMPRA(+) = I.ID_ITEM_COMPRA AND I.CODIGO_MATERIAL = :M" + ordens);
    }
    o->ParamByName("M").SetAsFloat(material);
    if (ordemCompraDireta == 1) o->ParamByName("E").SetAsFloat(CodigoEmpresa);
    o->Open();
    if (!o->IsEmpty()) {
      almox = o->FieldByName("ALMOX").Value();
      aplicacao = o->FieldByName("APLICACAO").Value();
    } else if (ordemCompraDireta == 1) {
      almox = aplicacao = Variant(0);
    }
  } else {
    TQuery* empresa = m_almoxarifado;
    empresa->Close();
    empresa->ParamByName("M").SetAsFloat(material);
    empresa->ParamByName("E").SetAsFloat(CodigoEmpresa);
    empresa->ParamByName("A").SetValue(almox);
    empresa->Open();
    if (!empresa->Fields(0).IsNull()) almox = empresa->Fields(0).Value();
  }
  t.FieldByName("CodigoAlmoxarifado").SetValue(almox);
  t.FieldByName("AplicacaoDireta").SetValue(aplicacao);
  t.Post();
  AtualizaFatorConversao(material, t.FieldByName("UnidadeMedida").AsString());
}

void TF_Nota_Entrada_DE_PARA_Produtos::AtualizaFatorConversao(double CodigoMaterial, const std::string& UnidadeDANFE) {
  TQuery* q = m_fator;
  q->Close();
  q->ParamByName("M").SetAsFloat(CodigoMaterial);
  q->ParamByName("U").SetAsString(UnidadeDANFE);
  q->Open();
  if (q->IsEmpty()) return;
  platform::db::TRxMemoryData& t = *RxMemoryData;
  if (t.State() == platform::db::TDataSetState::dsBrowse) t.Edit();
  t.FieldByName("FatorConversao").SetValue(q->FieldByName("FATOR_CONVERSAO").Value());
  if (t.State() != platform::db::TDataSetState::dsBrowse) t.Post();
}

namespace {

/// A refused code: the box, then a silent abort (the field keeps its value).
[[noreturn]] void recusa(const char* texto, const char* titulo) {
  Application->MessageBox(texto, titulo, MB_ICONINFORMATION);
  platform::Abort();
}

bool existe(const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> binds) {
  auto q = core::NovaQuery();
  q->SQL.Add(sql);
  for (const auto& [nome, valor] : binds) q->ParamByName(nome).SetValue(valor);
  q->Open();
  return !q->IsEmpty();
}

}  // namespace

void TF_Nota_Entrada_DE_PARA_Produtos::ligaEventosItens() {
  platform::db::TRxMemoryData& t = *RxMemoryData;
  for (const char* c : {"AliquotaIcms", "AliquotaIPI", "AliquotaPis", "AliquotaCofins"})
    t.FieldByName(c).DisplayFormat = ",00.00";
  t.FieldByName("ProdutoPara").OnChange = [this](platform::db::TField&) { preencheDadosMaterial(); };
  t.FieldByName("FatorConversao").OnChange = [this](platform::db::TField& f) {
    if (f.IsNull()) return;
    platform::db::TRxMemoryData& t = *RxMemoryData;
    // ties to even on the decimal value
    const double bruto = t.FieldByName("ProdutoQtde").AsFloat() * f.AsFloat() * 1000;
    double q = std::nearbyint(std::round(bruto * 1e6) / 1e6);
    t.FieldByName("QuantidadeConvertida").SetAsFloat(q / 1000);
  };
  t.FieldByName("CfopPara").OnValidate = [this](platform::db::TField& f) {
    const std::string v = f.AsString();
    if (!Confere || v.empty()) return;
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
    if (!q->IsEmpty()) RxMemoryData->FieldByName("IpiPara").SetAsString(q->Fields(0).AsString());
  };
  t.FieldByName("IcmsPara").OnValidate = [this](platform::db::TField& f) {
    if (!Confere || f.AsString().empty()) return;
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
  t.FieldByName("IpiPara").OnValidate = ipi;
  t.FieldByName("IpiPara").OnChange = ipi;
  t.FieldByName("CofinsPara").OnValidate = [this](platform::db::TField& f) {
    if (!Confere || f.AsString().empty()) return;
    if (!existe("SELECT 1 FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :C "
                "AND OPERACAO = 'E'",
                {{"C", Variant(f.AsString())}}))
      recusa("PIS/Cofins inválido.", "PIS/Cofins");
  };
}

}  // namespace xml_import::generation1
