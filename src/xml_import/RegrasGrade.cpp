// RegrasGrade.cpp - the item grid's rules both import forms share: a typed
// CFOP must be an entry CFOP of the item's rule (or of the supplier's
// state), a typed ICMS, IPI or PIS/COFINS situation must exist, and a
// situation's change decides its rate columns (for a CT-e by the situation's
// taxation type); and the item checks the saves call (the warehouse stocks
// the material, the unit exists, the auxiliary quantity). The typed-code
// checks are silent until the load set Confere. Generation 3 raises its
// refusals and takes the PIS/COFINS rates of the situation; generation 2
// shows them in a box prefixed with nNF and aborts, and keeps the state
// restriction for a supplier from RO.
#include "core/RotinasBanco.h"
#include "core/utils/Valores.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/MapeamentoComum.h"
#include "xml_import/U_ImportacaoXML.h"

#include <vector>

namespace xml_import {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TField;
using platform::db::TQuery;
using platform::db::TRxMemoryData;

namespace {

/// The kept query of slot `q`, made for `sql` the first time, closed.
TQuery* preparada(std::unique_ptr<TQuery>& q, std::string_view sql) {
  if (!q) {
    q = std::make_unique<TQuery>();
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(sql);
  }
  q->Close();
  return q.get();
}

}  // namespace

TQuery* TF_ImportacaoXML::consultaRegra(const char* sql) { return preparada(m_regras[sql], sql); }

TcxGridColumn* TF_ImportacaoXML::colunaAliquota(const char* campo) {
  // The grid's columns live as long as the form: each is looked up once.
  auto [it, novo] = m_colunasAliquota.try_emplace(std::string(campo), nullptr);
  if (novo) it->second = ColunaItem(campo);
  return it->second;
}

TQuery* TF_ImportacaoXML::consultaRegra(const std::string& sql) {
  // A rule's statement differs by the CFOP rule found: the few texts stay prepared.
  if (m_regrasTexto.size() > 16 && !m_regrasTexto.count(sql)) {
    m_regrasTexto.clear();
    // a new query may take a freed one's address
    if (mapeamento::MemoLeitura* memo = mapeamento::MemoLeitura::Atual()) memo->Esquece();
  }
  return preparada(m_regrasTexto[sql], sql);
}

void TF_ImportacaoXML::recusaRegra(const std::string& texto, const char* caption) {
  if (m_geracao == Geracao::V3) throw platform::Exception(texto);
  Application->MessageBox(nNF + " - " + texto, caption, MB_OK | MB_ICONINFORMATION);
  platform::Abort();
}

void TF_ImportacaoXML::LigaRegrasSituacoes(const std::string& tipoDocumento) {
  const bool v3 = m_geracao == Geracao::V3;
  TRxMemoryData& t = *RxMemoryData;
  // The CFOP must be an entry CFOP of the item's rule (or of the supplier's state) once the grid is filled.
  t.FieldByName("CfopPara").OnValidate = [this, v3](TField& f) {
    TQuery* fornecedor = consultaRegra("SELECT CODIGO_FORNECEDOR, UF FROM TALVO_MAT.FORNECEDOR WHERE CGC = :CGC");
    fornecedor->ParamByName("CGC").SetAsString(CNPJEmitente);
    const mapeamento::Resposta emitente = mapeamento::Responde(*fornecedor);
    if (!Confere) return;
    DefineRegraCFOP();
    std::string sql;
    if (ExisteRegraNFE) {
      sql = SQLRegraCFOPNFE;
    } else {
      ContextoPesquisa c;
      c.CodigoEmpresa = CodigoEmpresa;
      // CODIGO_FORNECEDOR, UF
      c.CodigoFornecedor = emitente.numero(0);
      // Generation 2 restricts a supplier from RO as any other.
      if (v3) c.UfFornecedor = emitente.texto(1);
      sql = SqlNaturezaOperacaoEntrada(c);
    }
    sql += " AND CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO ";
    TQuery* q = consultaRegra(sql);
    q->ParamByName("CODIGO_NATUREZA_OPERACAO").SetAsFloat(core::TextoParaValor(f.AsString(), -1));
    if (mapeamento::Responde(*q).achou || f.AsString().empty()) return;
    ValidaCFOPPara();
    if (v3) throw platform::Exception("CFOP Inválido, ou não cadastrado!");
    MessageDlg("CFOP Inválido, ou não cadastrado!", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  };
  struct Situacao {
    const char* campo;
    const char* sql;
    const char* erro;
    const char* caption;
  };
  static const Situacao kSituacoes[] = {
      {"IcmsPara",
       "SELECT CODIGO_TIPO_TRIBUTACAO FROM TALVO_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :CST",
       "ICMS inválido.", "ICMS"},
      {"IpiPara",
       "SELECT CODIGO_TIPO_TRIBUTACAO FROM TALVO_FIS.SITUACAO_TRIBUTARIA_IPI WHERE codigo_situacao_ipi = :CST "
       "AND Operacao = 'E'",
       "IPI inválido.", "IPI"},
      {"CofinsPara",
       "SELECT CODIGO_TIPO_TRIBUTACAO, CASE WHEN NVL(CODIGO_TIPO_TRIBUTACAO, 0) <> 1 THEN 0 "
       "ELSE NVL(ALIQ_PIS_NAO_CUMULATIVO, ALIQ_PIS_CUMULATIVO) END aliq_pis, "
       "CASE WHEN NVL(CODIGO_TIPO_TRIBUTACAO, 0) <> 1 THEN 0 "
       "ELSE NVL(ALIQ_COFINS_NAO_CUMULATIVO, ALIQ_COFINS_CUMULATIVO) END aliq_cofins "
       "FROM TALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE codigo_situacao_pis_cofins = :CST AND Operacao = 'E'",
       "PIS/Cofins inválido.", "PIS/Cofins"},
  };
  for (const Situacao& s : kSituacoes) {
    const std::string campo = s.campo;
    auto consulta = [this, s](const std::string& cst) {
      TQuery* q = consultaRegra(s.sql);
      q->ParamByName("CST").SetAsString(cst);
      return mapeamento::Responde(*q);
    };
    t.FieldByName(s.campo).OnValidate = [this, s, campo, consulta, v3](TField& f) {
      if (!Confere || f.AsString().empty()) return;
      const mapeamento::Resposta r = consulta(f.AsString());
      if (!r.achou) recusaRegra(s.erro, s.caption);
      if (!v3 || campo != "CofinsPara") return;
      // Generation 3 takes the situation's PIS and COFINS rates, and the net value as an empty base
      // (columns CODIGO_TIPO_TRIBUTACAO, aliq_pis, aliq_cofins).
      auto taxa = [&](int coluna, const char* aliquota, const char* base) {
        const Variant a = r.valor(coluna);
        if (a.IsClear()) return;
        campoItem(aliquota).SetAsFloat(a.AsFloat());
        TField& b = campoItem(base);
        const Variant vb = b.Value();
        if ((vb.IsClear() || vb.AsFloat() == 0) && a.AsFloat() > 0) b.SetValue(campoItem("ProdutoValorLiquido").Value());
      };
      taxa(1, "AliquotaPis", "BaseCalculoPIS");
      taxa(2, "AliquotaCofins", "BaseCalculoCofins");
    };
    // The tax's rate columns: read-only for an NF-e; for a CT-e editable only under a taxed situation, else 0.
    const std::vector<const char*> aliquotas =
        campo == "IcmsPara"  ? std::vector<const char*>{"AliquotaIcms"}
        : campo == "IpiPara" ? std::vector<const char*>{"AliquotaIPI"}
                             : std::vector<const char*>{"AliquotaPis", "AliquotaCofins"};
    t.FieldByName(s.campo).OnChange = [this, campo, consulta, aliquotas, &tipoDocumento](TField& f) {
      if (campo == "IpiPara" && !Confere) return;
      bool editavel = false;
      if (tipoDocumento == "CTe") {
        editavel = consulta(f.AsString()).texto(0) == "1";
        if (!editavel)
          for (const char* a : aliquotas) campoItem(a).SetAsFloat(0);
      }
      for (const char* a : aliquotas)
        if (TcxGridColumn* c = colunaAliquota(a)) c->Options.Editing = editavel;
      if (permiteAlterarAliqPISCOFINS)
        for (const char* a : {"AliquotaPis", "AliquotaCofins"})
          if (TcxGridColumn* c = colunaAliquota(a)) c->Options.Editing = true;
    };
  }
}

bool TF_ImportacaoXML::verificaAlmoxarifadoMaterial(double Almoxarifado, double Material) {
  TQuery* q = consultaRegra(
      "SELECT 1 FROM TALVO_MAT.ESTOQUE WHERE codigo_almoxarifado = :ALMOXARIFADO AND codigo_material = :MATERIAL");
  q->ParamByName("ALMOXARIFADO").SetAsFloat(Almoxarifado);
  q->ParamByName("MATERIAL").SetAsFloat(Material);
  q->Open();
  if (!q->IsEmpty()) return true;
  const std::string texto = "ATENÇÃO: O almoxarifado " + mapeamento::NumeroSimples(Almoxarifado) +
                            " não está permitido para o material/produto " + mapeamento::NumeroSimples(Material) + "!\r\n" +
                            "Verifique no Cadastro de Materiais, aba Estoque, os almoxarifados permitidos.";
  // Generation 2 does not read the multi-CT-e mode: its box shows there too.
  if (m_geracao == Geracao::V3 && entry_invoice::ImportacaoMultiCTe) throw platform::Exception(texto);
  MessageDlg(texto, TMsgDlgType::mtInformation, mbOK);
  return false;
}

void TF_ImportacaoXML::validaUnidadeMedida(const std::string& unidade_medida) {
  const bool v3 = m_geracao == Geracao::V3;
  TQuery* q = consultaRegra("SELECT 1 FROM TALVO_MAT.UNIDADE_MEDIDA WHERE codigo_unidade_medida = :UNIDADE");
  q->ParamByName("UNIDADE").SetAsString(v3 ? mapeamento::MaiusculasAscii(unidade_medida) : unidade_medida);
  q->Open();
  if (q->IsEmpty()) recusaRegra("Unidade de Medida informada não existe! Por Favor verifique!", "Nota Entrada");
}

double TF_ImportacaoXML::retornaQtd(const std::string& unidade, double codigoMaterial, double produtoQtde,
                                    double qtdeConvertida) {
  if (calcula_qtd != 0) return qtdeConvertida;
  TQuery* q = consultaRegra("SELECT talvo_mat.f_fator_conversao_compra(:MATERIAL, :UNIDADE) FATOR FROM DUAL");
  q->ParamByName("MATERIAL").SetAsFloat(codigoMaterial);
  q->ParamByName("UNIDADE").SetAsString(unidade);
  q->Open();
  return q->FieldByName("FATOR").AsFloat() * produtoQtde;
}

}  // namespace xml_import
