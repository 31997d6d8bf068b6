// DocumentosVinculadosV3.cpp - the generation-3 linked documents: the
// direct-order flag and the numbers of the memo's purchase orders, the
// boxes each category shows, and the referenced documents the save writes.
// Memo lines and document texts reach the statements only as bound values.
#include "core/RotinasBanco.h"
#include "core/utils/Valores.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::criaDocumentosVinculados() {
  struct Caixa {
    TGroupBox** caixa;
    const char* nome;
    const char* caption;
    int x;
  };
  const Caixa caixas[] = {{&gbOrdemCompra, "gbOrdemCompra", "Ordem Compra", 700},
                          {&gbBoletimOcorrencia, "gbBoletimOcorrencia", "Boletim Ocorrência", 700},
                          {&gbOrdemCompraAnimais, "gbOrdemCompraAnimais", "Ordem Compra Animais", 700},
                          {&gbContratoDespesas, "gbContratoDespesas", "Contrato Despesas", 700},
                          {&GRB_RegraFinanceira, "GRB_RegraFinanceira", "Regra Financeira", 940}};
  for (const Caixa& c : caixas) {
    auto* g = new TGroupBox(this);
    g->SetName(c.nome);
    g->SetParent(this);
    g->SetBounds(c.x, 40, 230, 130);
    g->SetCaption(c.caption);
    g->SetVisible(false);
    *c.caixa = g;
  }
  gbOrdemCompra->SetVisible(true);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::verificaOrdemCompraDireta() {
  ordemCompraDireta = 0;
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT O.DIRETA FROM TALVO_MAT.ORDEM_COMPRA O "
      " WHERE TO_CHAR(O.ANO_ORDEM_COMPRA) || '/' || TO_CHAR(O.NUMERO_ORDEM_COMPRA) = :ORDEM");
  // The memo's order decides, not the order the database returns rows in.
  const platform::TStringList& linhas = Memo_OrdemCompra->Lines();
  for (int i = 0; i < linhas.Count(); ++i) {
    const std::string linha = platform::Trim(linhas[i]);
    if (linha.empty()) continue;
    q->Close();
    q->ParamByName("ORDEM").SetAsString(linha);
    q->Open();
    if (q->IsEmpty()) continue;
    ordemCompraDireta = q->FieldByName("DIRETA").AsInteger() == 1 ? 1 : 0;
    return;
  }
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::BuscaNumeroOrdemCompra(const std::string& Ordem, std::string& Numero) {
  Numero.clear();
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT O.Numero_Ordem FROM talvo_mat.ordem_compra O WHERE O.ano_ordem_compra = :ANO "
      "AND O.Numero_Ordem_Compra = :NUMERO");
  q->ParamByName("ANO").SetAsFloat(core::TextoParaValor(Ordem.substr(0, 4), 0));
  q->ParamByName("NUMERO").SetAsFloat(core::TextoParaValor(Ordem.size() > 5 ? Ordem.substr(5) : "", 0));
  q->Open();
  if (!q->IsEmpty()) Numero = q->FieldByName("NUMERO_ORDEM").AsString();
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::CategoriaExigeOrdemCompra(double Categoria) {
  const Variant v = core::BuscaValorCampo("TALVO_MAT.CATEGORIA_NOTA_ENTRADA", "OBRIGATORIO_ORDEM_COMPRA",
                                          "SEQUENCIAL_CATEGORIA_ENTRADA", "", Variant(Categoria));
  return !v.IsClear() && v.AsInteger() == 1;
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::NovaDevolucaoFinanceira() {
  const Variant inicio = core::BuscaConfiguracao("INICIO_NOVA_DEV_FINANCEIRA");
  return !inicio.IsClear() && platform::DateOf(edt_Data->Date()) >= platform::DateOf(inicio.AsDateTime());
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::ConfiguraDocumentosCategoria() {
  const bool nfe = TipoDocumentoXML == "NFe";
  solicita_boletim_ocorrencia = contrato_despesa = ordem_compra_animais = 0;
  for (TGroupBox* g : {gbOrdemCompraAnimais, gbContratoDespesas, gbBoletimOcorrencia, GRB_RegraFinanceira})
    g->SetVisible(false);
  gbOrdemCompra->SetVisible(nfe);
  TQuery& c = *q_CategoriaEntrada;
  if (!c.Active() || c.IsEmpty()) return;
  if (c.FieldByName("SOLICITAR_BOLETIM_OCORRENCIA").AsInteger() == 1) {
    solicita_boletim_ocorrencia = 1;
    gbBoletimOcorrencia->SetVisible(true);
    gbOrdemCompra->SetVisible(false);
    GRB_RegraFinanceira->SetVisible(NovaDevolucaoFinanceira());
  } else if (c.FieldByName("CONTRATO_DESPESA").AsInteger() == 1) {
    contrato_despesa = 1;
    gbContratoDespesas->SetVisible(true);
    gbOrdemCompra->SetVisible(false);
  }
  if (c.FieldByName("EXIGE_ORDEM_COMPRA_ANIMAIS").AsInteger() == 1) {
    for (TGroupBox* g : {gbOrdemCompra, gbContratoDespesas, gbBoletimOcorrencia, GRB_RegraFinanceira})
      g->SetVisible(false);
    gbOrdemCompraAnimais->SetVisible(true);
    solicita_boletim_ocorrencia = 0;
    ordem_compra_animais = 1;
  }
}

bool TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::BOPedidoVendaCartao(double Nota) {
  return entry_invoice::BOPedidoCartao(Nota);
}

void TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo::GravaDocumentosReferenciados(double Nota) {
  TQuery& c = *q_CategoriaEntrada;
  if (!c.Active() || c.IsEmpty() || c.FieldByName("RELACIONAR_DOCUMENTOS").AsInteger() != 1) return;
  platform::db::TRxMemoryData& r = *RxMemoryDocRelacionados;
  if (!r.Active()) return;
  auto insere = core::NovaQuery();
  insere->Name = "Q_insereDocReferenciado";
  insere->SQL.SetText(
      "INSERT INTO TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS (ID_NOTA_ENTRADA_DOCUMENTOS, SEQUENCIAL_NOTA_ENTRADA, TIPO, "
      "NOTA_ENTRADA_RELACIONADA, NOTA_SAIDA_RELACIONADA, ID_NOTA_FISCAL_PRODUTOR, MODELO, SERIE, NUMERO_DOCUMENTO, "
      "DATA_EMISSAO, CHAVE_ACESSO) VALUES (:ID, :NOTA, :TIPO, :ENTRADA, :SAIDA, :PRODUTOR, :MODELO, :SERIE, :NUMERO, "
      ":DATA_EMISSAO, :CHAVE_ACESSO)");
  auto nfp = core::NovaQuery();
  for (int linha = 1; linha <= r.RecordCount(); ++linha) {
    auto valor = [&](const char* campo) { return r.RowValue(linha, campo); };
    auto texto = [&](const char* campo) {
      const Variant v = valor(campo);
      return v.IsClear() ? std::string() : v.AsString();
    };
    for (const char* p : {"TIPO", "ENTRADA", "SAIDA", "PRODUTOR", "MODELO", "SERIE", "NUMERO", "DATA_EMISSAO",
                          "CHAVE_ACESSO"})
      insere->ParamByName(p).SetValue(Variant::Null());
    insere->ParamByName("ID").SetAsFloat(core::BuscaSequencia("talvo_mat.sq_nota_entrada_documentos"));
    insere->ParamByName("NOTA").SetAsFloat(Nota);
    const std::string chave = texto("chaveacesso"), mod = texto("Mod");
    if (!chave.empty()) {
      Q_BuscaNfe->Close();
      Q_BuscaNfe->ParamByName("chave_acesso").SetAsString(chave);
      Q_BuscaNfe->ParamByName("codigo_empresa").SetAsFloat(CodigoEmpresa);
      Q_BuscaNfe->Open();
      // Key and model are kept either way: the invoice editor shows such rows by their key.
      insere->ParamByName("MODELO").SetAsString("NFE");
      insere->ParamByName("CHAVE_ACESSO").SetAsString(chave);
      if (Q_BuscaNfe->IsEmpty()) {
        insere->ParamByName("TIPO").SetAsString("I");
      } else if (Q_BuscaNfe->FieldByName("TIPO_DOCUMENTO").AsInteger() != 1) {
        insere->ParamByName("TIPO").SetAsString("E");
        insere->ParamByName("ENTRADA").SetValue(Q_BuscaNfe->FieldByName("SEQUENCIAL_NOTA").Value());
      } else {
        insere->ParamByName("TIPO").SetAsString("S");
        insere->ParamByName("SAIDA").SetValue(Q_BuscaNfe->FieldByName("SEQUENCIAL_NOTA").Value());
      }
    } else if (mod == "1" || mod == "01" || mod == "4" || mod == "04") {
      insere->ParamByName("MODELO").SetAsString(mod == "1" || mod == "01" ? "NF" : "NFP");
      const std::string v = texto("Valor");
      std::optional<double> total = v == "0" ? std::optional<double>(0) : NumeroXML(v);
      platform::TDateTime emissao = 0;
      const bool data = platform::TryStrToDate(texto("DataEmissao"), emissao);
      bool achou = false;
      // A value that is not a number names no producer note.
      if (total && data) {
        nfp->Close();
        nfp->SQL.SetText(std::string("SELECT n.ID_NOTA_FISCAL_PRODUTOR FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR n "
                                     " WHERE n.CHAVE_ACESSO IS NULL AND TRUNC(n.DATA_EMISSAO) = :DATA "
                                     "   AND n.ESPECIE = :ESPECIE AND n.NUMERO = :NUMERO AND n.SERIE = :SERIE") +
                         (v == "0" ? "" : " and n.valor_total = :VALOR"));
        nfp->ParamByName("DATA").SetAsDateTime(emissao);
        nfp->ParamByName("ESPECIE").SetAsString(texto("especie"));
        nfp->ParamByName("NUMERO").SetValue(valor("Nota"));
        nfp->ParamByName("SERIE").SetAsString(texto("serie"));
        if (v != "0") nfp->ParamByName("VALOR").SetAsFloat(*total);
        nfp->Open();
        achou = !nfp->IsEmpty();
      }
      if (achou) {
        insere->ParamByName("PRODUTOR").SetValue(nfp->FieldByName("ID_NOTA_FISCAL_PRODUTOR").Value());
        insere->ParamByName("TIPO").SetAsString("R");
      } else {
        insere->ParamByName("TIPO").SetAsString("I");
        insere->ParamByName("SERIE").SetAsString(texto("serie"));
        insere->ParamByName("NUMERO").SetValue(valor("Nota"));
        if (data) insere->ParamByName("DATA_EMISSAO").SetAsDateTime(emissao);
      }
    }
    insere->ExecSQL();
  }
}

}  // namespace xml_import::generation3
