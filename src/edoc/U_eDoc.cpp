// U_eDoc.cpp - the document manager's frame: controls, queries, the entry
// points, the selection of each list, the connection and the progress log.
//
// Marking and inverting locate each shown row by its invoice id, so two
// documents of the same number are each marked once. The set-up keeps the
// password in the cookie only (ClienteManager.h); no log line names it.
#include "edoc/U_eDoc.h"
#include "edoc/printing/U_eDocCertificados.h"
#include "edoc/printing/U_eDocComprovantes.h"

#include "core/ConexaoEDoc.h"
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/utils/Texto.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/http/Http.h"
#include "platform/os/Paths.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <map>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using core::CriaCampo;
using core::CriaControle;
using platform::Variant;
using platform::db::TDataSource;
using platform::db::TQuery;

// Runs the window in which a user picks fiscal documents and acts on them through the document
// manager. An opener such as gerenciarRomaneio sets the visible tab, opens its list, loads the
// company's parameters, sets up the panels and connection, and shows the form modally. The button
// handlers store the ticked ids in TALVO.CLAUSULA_IN, reopen Q_NFeSelecionada over them and pass
// that work set on. Visible tab and active page decide which query, grid and reply format apply,
// so they have to be set before anything else runs.
TF_eDoc* F_eDoc = nullptr;

namespace {

// kSqlSelecionada holds this key as the literal CHAVE = 1, so the two must change together.
constexpr int kChaveSelecao = 1;
// Holds the receivable of the chosen NFS-e; selecionarNFe clears it together with the invoice key.
constexpr int kChaveTitulos = 10;
// Written as the literal CHAVE = 14 in kSqlRomaneio and in the re-delivery count of Q_Romaneio.
constexpr int kChaveRomaneios = 14;
// kSqlNFe compares :PAIS with the same number as a literal.
constexpr int kPaisParaguai = 5860;
// The question asked in marca spells out this number too, so a new limit needs a new text.
constexpr int kLimiteRomaneio = 50;

const char* const kSemComunicacao =
    "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo.";

// The situation letters a list presets as selected.
constexpr const char* kSelPD = "DECODE(NF.SITUACAO, 'P', 1, 'D', 1, 0) SEL";

// A note normally shows only when the view marks it VISUALIZAR = 1; country 5860 lifts that test,
// but the note must still have a row in the view. A null FORMA_EMISSAO is described as form 1.
constexpr const char* kSqlNFe =
    "SELECT NF.ID_NOTA_FISCAL, DECODE(NF.TIPO_DOCUMENTO, 1, 'Saída', 'Entrada') TIPO,\n"
    "       NF.NUMERO_DOCUMENTO, NF.ID_ENTIDADE_DEST, NF.NOME_DEST, NF.DATA_EMISSAO, NF.VALOR_TOTAL,\n"
    "       NF.CHAVE_ACESSO, NF.SITUACAO, SUBSTR(TALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       TALVO_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)) MODO,\n"
    "       NF.PROTOCOLO || ' - ' || TO_CHAR(NF.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') PROTOCOLO,\n"
    "       NF.USUARIO_CRIACAO,\n"
    "       NF.PROTOCOLO_CANCELAMENTO || ' - ' || TO_CHAR(NF.DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')\n"
    "         PROTOCOLO_CANCELAMENTO,\n"
    "       NF.USUARIO_CANCELAMENTO, NF.CODIGO_EMPRESA, NF.ORIGEM, NF.SEQUENCIAL_NOTA, NF.FORMA_EMISSAO,\n"
    "       NF.SERIE, NF.ESPECIE, NF.TIPO_DOCUMENTO, V.CNPJ_EMIT,\n"
    "       TALVO_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(NF.SEQUENCIAL_NOTA) LINHA_DIGITAVEL\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_NFE.VW_NFE2 V\n"
    " WHERE V.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "   AND NF.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND (V.VISUALIZAR = 1 OR :PAIS = 5860)";

// The columns every NF-e list shows, after SEL.
constexpr const char* kColunasLista =
    "       NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO,\n"
    "       SUBSTR(TALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO), 1, 100) SITUACAO_NOTA, NF.NOME_DEST,\n"
    "       NF.DATA_EMISSAO, NF.VALOR_TOTAL, NF.FORMA_EMISSAO, NF.CODIGO_EMPRESA, NF.CHAVE_ACESSO";

// The manifest numbers come from CLAUSULA_IN, so they have to be stored under key 14 before this
// is opened; otherwise the list is empty. The outer join keeps notes that have no sales order.
constexpr const char* kSqlRomaneio =
    "  FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_NFE.NOTA_FISCAL NF, TALVO_VEN.PEDIDO P\n"
    " WHERE NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO(+) = NS.SEQUENCIAL_PEDIDO\n"
    "   AND NS.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 14)\n"
    " ORDER BY NS.SEQUENCIAL_ROMANEIO, NF.NUMERO_DOCUMENTO, NF.ID_NOTA_FISCAL";

// Goes from the order to its invoices through ACERTO, ACERTO_NOTA_FISCAL and NOTA_ENTRADA. The
// joins are inner, so an invoice not tied to a settlement of this order is not listed.
constexpr const char* kSqlOrdemCompra =
    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_MAT.NOTA_ENTRADA NE, TALVO_PEC.ACERTO_NOTA_FISCAL AN,\n"
    "       TALVO_PEC.ACERTO A\n"
    " WHERE NE.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "   AND AN.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA\n"
    "   AND A.ID_ACERTO = AN.ID_ACERTO\n"
    "   AND A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO\n"
    " ORDER BY NF.NUMERO_DOCUMENTO, NF.ID_NOTA_FISCAL";

// The work set behind the NF-e operations: one query for whichever tab stored ids under key 1.
// Company, sales parameters, outgoing note and order are outer joined, so an incoming note without
// them is still returned. Rows come in order of creation, which is the order a loop over the set
// handles them in.
constexpr const char* kSqlSelecionada =
    "SELECT NF.ID_NOTA_FISCAL, NF.SERIE, NF.ESPECIE, NF.NUMERO_DOCUMENTO, NF.SITUACAO, NF.CHAVE_ACESSO,\n"
    "       SUBSTR(TALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO), 1, 100) SITUACAO_NOTA,\n"
    "       TALVO_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NF.FORMA_EMISSAO, 1)) MODO, NF.ID_ENTIDADE_DEST,\n"
    "       NF.NOME_DEST, NF.SEQUENCIAL_NOTA, NF.TIPO_DOCUMENTO, NF.FORMA_EMISSAO, NF.CODIGO_EMPRESA,\n"
    "       TALVO_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(NF.SEQUENCIAL_NOTA) LINHA_DIGITAVEL,\n"
    "       E.RAZAO_SOCIAL NOME_EMPRESA, E.CIDADE || ' - ' || E.UF CIDADE,\n"
    "       NVL(PV.NFE_TARJA_CANCELADA, 0) NFE_TARJA_CANCELADA, PV.IMPRIME_DOCUMENTO_PDF,\n"
    "       (SELECT COUNT(*) FROM TALVO_VEN.PEDIDO PL WHERE PL.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "           AND EXISTS (SELECT 1 FROM TALVO_VEN.ITEM_PEDIDO IL WHERE IL.SEQUENCIAL_PEDIDO = PL.SEQUENCIAL_PEDIDO\n"
    "                          AND IL.MODO_EMBARQUE = 'L')) QTD_ITENS_LEITOR,\n"
    "       DECODE(P.REENTREGA, 1, 'Sim', 'Não') REENTREGA, NS.SEQUENCIAL_PEDIDO,\n"
    "       0 CTE_IMPORTADO_TERCEIRO, 0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO,\n"
    "       0 FINALIZADA_TRANFERENCIA_PEDIDO, 0 BOTAO_TRANFERENCIA_PEDIDO\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_FIS.EMPRESA E, TALVO_VEN.PARAMETROS PV,\n"
    "       TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.PEDIDO P\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "   AND E.CODIGO_EMPRESA(+) = NF.CODIGO_EMPRESA\n"
    "   AND PV.CODIGO_EMPRESA(+) = NF.CODIGO_EMPRESA\n"
    "   AND NS.ID_NOTA_FISCAL(+) = NF.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO(+) = NS.SEQUENCIAL_PEDIDO\n"
    " ORDER BY NF.DATA_CRIACAO, NF.SERIE, NF.ESPECIE, NF.NUMERO_DOCUMENTO";

// One row of settings for one company, with defaults for nulls, such as 2 for the environment and
// 50 for the notification days. The contingency server follows the state: a company in PR gets
// SVC-RS, one in SP gets SVC-AN.
constexpr const char* kSqlParametros =
    "SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_SERIE_SCAN,\n"
    "       P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, TALVO.SO_NUMERO(E.CGC) CNPJ,\n"
    "       P.IMPRESSORAS_EDOC, P.VERSAO_CTE_MODAL,\n"
    "       CASE WHEN E.UF IN ('AM', 'BA', 'CE', 'GO', 'MA', 'MS', 'MT', 'PA', 'PE', 'PI', 'PR')\n"
    "            THEN 'SVC-RS' ELSE 'SVC-AN' END SVC,\n"
    "       NVL(P.QTD_DIAS_NOTIFICACAO, 50) QTD_DIAS_NOTIFICACAO, E.CIDADE,\n"
    "       NVL(FP.ENVIAR_EMAIL_BOLETO, 0) ENVIAR_EMAIL_BOLETO, E.CODIGO_EMPRESA,\n"
    "       NVL(P.IDENTIFICACAO_AMBIENTE_NFE, 2) IDENTIFICACAO_AMBIENTE_NFE, P.ID_CSRT_RESP_TECNICO,\n"
    "       NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO,\n"
    "       NVL(P.ATIVA_CONTROLE_EPEC, 0) ATIVA_CONTROLE_EPEC,\n"
    "       NVL(P.CONTROLE_EPEC_INTERVALO, 0) CONTROLE_EPEC_INTERVALO\n"
    "  FROM TALVO_NFE.PARAMETROS P, TALVO_FIS.EMPRESA E, TALVO_FIN.PARAMETROS FP\n"
    " WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA\n"
    "   AND FP.CODIGO_EMPRESA(+) = E.CODIGO_EMPRESA\n"
    "   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA";

// Serves invoices, CT-e and MDF-e with one text. A parameter left null matches no row, because a
// comparison with NULL is not true in SQL, so only the kind whose id is given returns anything;
// TIPO tells which table it came from.
constexpr const char* kSqlObservacoes =
    "SELECT 'ne' TIPO, NE.OBSERVACOES_ADICIONAIS OBSERVACOES, NE.ID_NOTA_FISCAL ID\n"
    "  FROM TALVO_MAT.NOTA_ENTRADA NE WHERE NE.ID_NOTA_FISCAL = :ID_NE\n"
    "UNION ALL\n"
    "SELECT 'ns' TIPO, NS.OBSERVACOES_CORPO OBSERVACOES, NS.ID_NOTA_FISCAL ID\n"
    "  FROM TALVO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = :ID_NS\n"
    "UNION ALL\n"
    "SELECT 'ct' TIPO, CT.OBSERVACOES_GERAIS OBSERVACOES, CT.ID_CTE ID\n"
    "  FROM TALVO_FIS.CTE CT WHERE CT.ID_CTE = :ID_CTE\n"
    "UNION ALL\n"
    "SELECT 'mdf' TIPO, M.INFORMACAO_COMPLEMENTAR OBSERVACOES, M.ID_MDFE ID\n"
    "  FROM TALVO_FIS.MDFE M WHERE M.ID_MDFE = :ID_MDFE";

/// SEL, the list's columns, `extra` (", column ...") and the FROM part.
std::string lista(const char* corpo, const char* extra = "") {
  return std::string("SELECT ") + kSelPD + ",\n" + kColunasLista + extra + "\n" + corpo;
}

// A closed or empty query gives null, so a caller may read a column before its list was opened, as
// FormShow does with Q_NFe while another tab is in use.
Variant campo(TQuery& q, const char* nome) {
  return q.Active() && !q.IsEmpty() ? q.FieldByName(nome).Value() : Variant::Null();
}

/// The integer of a column of the current row, 0 for none or null.
int inteiro(TQuery& q, const char* nome) {
  const Variant v = campo(q, nome);
  return v.IsClear() ? 0 : v.AsInteger();
}

// Tests the tab's own flag, not whether it is the active page; the two differ when several tabs
// are shown at once.
bool visivel(TTabSheet* t) { return t->TabVisible(); }

}  // namespace

// IdHTTP1 and m_conexao both refer to the http object in here, so it must stay alive for as long
// as they are used.
struct TF_eDoc::Impl {
  platform::http::TIdHTTP http;
  std::map<std::string, std::unique_ptr<TQuery>> tx2;  ///< the TX2 builder's queries by text
};

TF_eDoc::TF_eDoc(TComponent* owner)
    : TF_Single_Form5(owner),
      Q_NFe(core::NovaQuery()),
      DS_NFe(std::make_unique<TDataSource>()),
      Q_Romaneio(core::NovaQuery()),
      DS_Romaneio(std::make_unique<TDataSource>()),
      Q_OrdemCompra(core::NovaQuery()),
      DS_OrdemCompra(std::make_unique<TDataSource>()),
      Q_NFeSelecionada(core::NovaQuery()),
      Q_Parametros(core::NovaQuery()),
      Q_ParametrosVendas(core::NovaQuery()),
      Q_Observacoes(core::NovaQuery()),
      DS_Observacoes(std::make_unique<TDataSource>()),
      d(std::make_unique<Impl>()) {
  SetName("F_eDoc");
  SetCaption("Gerenciador e-Doc");
  SetBounds(0, 0, 900, 605);
  // Another name for the object in Impl, not a second client: settings made through m_conexao
  // apply to it as well.
  IdHTTP1 = &d->http;
  m_conexao = std::make_unique<TConexaoManager>(d->http);

  // Name and text of each query stand side by side, and one loop applies them. The text is a
  // std::string because lista builds some of them at run time.
  const struct {
    TQuery* q;
    const char* nome;
    std::string sql;
  } consultas[] = {
      {Q_NFe.get(), "Q_NFe", kSqlNFe},
      {Q_Romaneio.get(), "Q_Romaneio",
       lista(kSqlRomaneio,
             ",\n       DECODE(P.REENTREGA, 1, 'Sim', 'Não') REENTREGA, NS.SEQUENCIAL_ROMANEIO, NS.SEQUENCIAL_PEDIDO,\n"
             "       NS.SEQUENCIAL_NOTA_SAIDA, NS.PESO_BRUTO, NF.DATA_SAIDA_ENTRADA,\n"
             "       (SELECT COUNT(*) FROM TALVO_MAT.NOTA_SAIDA NS2, TALVO_VEN.PEDIDO P2\n"
             "         WHERE P2.SEQUENCIAL_PEDIDO = NS2.SEQUENCIAL_PEDIDO AND P2.REENTREGA = 1\n"
             "           AND NS2.ID_NOTA_FISCAL IS NOT NULL\n"
             "           AND NS2.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 14))\n"
             "         QTDE_REENTREGA")},
      {Q_OrdemCompra.get(), "Q_OrdemCompra", lista(kSqlOrdemCompra)},
      {Q_NFeSelecionada.get(), "Q_NFeSelecionada", kSqlSelecionada},
      {Q_Parametros.get(), "Q_Parametros", kSqlParametros},
      {Q_ParametrosVendas.get(), "Q_ParametrosVendas",
       "SELECT PV.UTILIZA_NFE,\n"
       "       DECODE(NVL(PV.UTILIZA_MONITORAMENTO_VIAGEM, 0), 1, DECODE(PV.LAYOUT_INTEGRACAO, 'R', 1, 0), 0)\n"
       "         UTILIZA_MONITORAMENTO_VIAGEM,\n"
       "       NVL(PV.INTEGRA_SAFE_TRACE, 0) INTEGRA_SAFE_TRACE, PV.ID_DOCUMENTO_TERMO_COMPROMISSO\n"
       "  FROM TALVO_VEN.PARAMETROS PV WHERE PV.CODIGO_EMPRESA = :CODIGO_EMPRESA"},
      {Q_Observacoes.get(), "Q_Observacoes", kSqlObservacoes},
  };
  for (const auto& c : consultas) {
    c.q->Name = c.nome;
    c.q->SQL.SetText(c.sql);
  }
  // The lists and the work set are edited in memory only (SEL and the work columns).
  for (TQuery* q : {Q_Romaneio.get(), Q_OrdemCompra.get(), Q_NFeSelecionada.get(), Q_Observacoes.get()})
    q->SetCachedUpdates(true);
  // The display format belongs to a field, so it is set after each opening. FindField is used so
  // that a result without VALOR_TOTAL is passed over.
  Q_NFe->AfterOpen = [](platform::db::TDataSet& ds) {
    if (platform::db::TField* f = ds.FindField("VALOR_TOTAL")) f->DisplayFormat = "#,0.00";
  };
  // The handler can be shared because it works on the dataset passed to it and captures nothing.
  Q_OrdemCompra->AfterOpen = Q_NFe->AfterOpen;
  DS_NFe->SetDataSet(Q_NFe.get());
  DS_Romaneio->SetDataSet(Q_Romaneio.get());
  DS_OrdemCompra->SetDataSet(Q_OrdemCompra.get());
  DS_Observacoes->SetDataSet(Q_Observacoes.get());
  // montaAbas comes first, since PageControl1 and its tabs have to exist before other parts can be
  // placed on them.
  montaAbas();
  montaListasDocumentos();
  montaBotoes();
  montaFaturamento();
  montaRomaneio();
  montaImpressao();
  montaModos();
  OnClose = [this](TObject* s, TCloseAction&) { FormClose(s); };
}

// Defaulted here, where Impl is a complete type, as the unique_ptr that holds it needs that to
// delete it.
TF_eDoc::~TF_eDoc() = default;

// Keeps one query per SQL text and hands out the same object again for the same text. A caller
// must therefore be done with a result before asking for that text once more.
TQuery& TF_eDoc::consultaTX2(const std::string& sql) {
  // An unknown text gets an empty slot here, filled just below. The map holds pointers, so
  // references given out earlier stay valid when it grows.
  std::unique_ptr<TQuery>& q = d->tx2[sql];
  if (!q) {
    q = core::NovaQuery();
    q->SQL.SetText(sql);
  }
  // Closed on each call, so the caller sets the parameters and opens it afresh rather than reading
  // the rows of an earlier use.
  q->Close();
  return *q;
}

// ---- controls -----------------------------------------------------------------------------

void TF_eDoc::montaAbas() {
  PageControl1 = CriaControle<TPageControl>(this, this, "PageControl1", 0, 37, 900, 250);
  auto aba = [&](const char* nome, const char* caption) { return core::CriaAba(this, PageControl1, nome, caption); };
  TabSheetNFe = aba("TabSheetNFe", "NFe");
  TabSheetCTe = aba("TabSheetCTe", "CTe");
  TabSheetNFSe = aba("TabSheetNFSe", "NFSe");
  TabSheetRomaneio = aba("TabSheetRomaneio", "Romaneio");
  TabSheetOrdemCompra = aba("TabSheetOrdemCompra", "Ordem de Compra");
  TabSheetViagem = aba("TabSheetViagem", "Viagem");
  TabSheetMDFe = aba("TabSheetMDFe", "MDFe");

  // The NF-e tab: caption and data-aware label per field, in two columns.
  const struct {
    const char* caption;
    const char* nome;
    const char* campo;
    int x, y, w;
  } rotulos[] = {
      {"ID", "DBText1", "ID_NOTA_FISCAL", 10, 8, 120},
      {"Tipo", "DBText2", "TIPO", 10, 30, 120},
      {"Documento", "DBText3", "NUMERO_DOCUMENTO", 10, 52, 120},
      {"Entidade", "DBText5", "ID_ENTIDADE_DEST", 10, 74, 120},
      {"Razão Social", "DBText6", "NOME_DEST", 10, 96, 320},
      {"Data Emissão", "DBText7", "DATA_EMISSAO", 10, 118, 140},
      {"Valor", "DBText8", "VALOR_TOTAL", 10, 140, 140},
      {"Chave de Acesso", "DBText4", "CHAVE_ACESSO", 450, 8, 340},
      {"Situação", "DBText9", "SITUACAO_NOTA", 450, 30, 300},
      {"Modo", "DBText10", "MODO", 450, 52, 300},
      {"Protocolo", "DBText11", "PROTOCOLO", 450, 74, 300},
      {"Feito por", "DBText12", "USUARIO_CRIACAO", 450, 96, 200},
  };
  for (const auto& r : rotulos) {
    // The caption label takes its name from the field label, for instance "lblDBText4" beside
    // "DBText4".
    auto* l = CriaControle<TLabel>(this, TabSheetNFe, (std::string("lbl") + r.nome).c_str(), r.x, r.y, 95, 16);
    l->SetCaption(r.caption);
    auto* t = CriaCampo<TDBText>(this, TabSheetNFe, r.nome, DS_NFe.get(), r.campo, r.x + 100, r.y, r.w, 16);
    t->SetHint(r.caption);
    // The access key's label is the one kept in a member, because the copy menu and the click
    // handler are attached to it below.
    if (std::string_view(r.nome) == "DBText4") DBText4 = t;
  }
  // Built for each NF-e, but gerenciarNFe shows it only for a note in situation "C";
  // reselecionarDocumentos shows it when a note becomes cancelled while the form is open.
  GroupCancelamento = CriaControle<TGroupBox>(this, TabSheetNFe, "GroupCancelamento", 450, 120, 420, 60);
  GroupCancelamento->SetCaption("Cancelamento");
  const struct {
    const char* caption;
    const char* nome;
    const char* campo;
    int y;
  } cancelamento[] = {{"Protocolo", "DBText13", "PROTOCOLO_CANCELAMENTO", 18},
                      {"Feito por", "DBText14", "USUARIO_CANCELAMENTO", 40}};
  for (const auto& r : cancelamento) {
    auto* l = CriaControle<TLabel>(this, GroupCancelamento, (std::string("lbl") + r.nome).c_str(), 8, r.y, 90, 16);
    l->SetCaption(r.caption);
    CriaCampo<TDBText>(this, GroupCancelamento, r.nome, DS_NFe.get(), r.campo, 100, r.y, 300, 16)->SetHint(r.caption);
  }
  ppChaveAcesso = new TPopupMenu(this);
  ppChaveAcesso->SetName("ppChaveAcesso");
  CopiarChaveAcesso1 = new TMenuItem(this);
  CopiarChaveAcesso1->SetName("CopiarChaveAcesso1");
  CopiarChaveAcesso1->Caption = "Copiar Chave Acesso";
  CopiarChaveAcesso1->OnClick = [this](TObject* s) { CopiarChaveAcesso1Click(s); };
  ppChaveAcesso->Items().Add(CopiarChaveAcesso1);
  DBText4->SetPopupMenu(ppChaveAcesso);
  // A plain click opens the same menu that is assigned as the label's popup menu.
  DBText4->OnClick = [this](TObject* s) { DBText4Click(s); };

  // the manifest's and the purchase order's invoices, the manifest's with its re-delivery flag
  std::vector<ColunaGrade> notas = {{"SEL", "Sel"},          {"ID_NOTA_FISCAL", "ID"},
                                    {"NUMERO_DOCUMENTO", "Documento"}, {"SERIE", "Série"},
                                    {"SITUACAO_NOTA", "Situação"}, {"NOME_DEST", "Razão Social"},
                                    {"DATA_EMISSAO", "Data Emissão"}, {"VALOR_TOTAL", "Valor"}};
  DBTVOrdemCompra = montaGrade(TabSheetOrdemCompra, "cxGridOrdemCompra", "DBTVOrdemCompra", DS_OrdemCompra.get(),
                               notas, cxGridOrdemCompra);
  // Added after the purchase-order grid is built, since only the manifest's query selects
  // REENTREGA. selecionarNFe relies on this by testing for the column.
  notas.push_back({"REENTREGA", "Reentrega"});
  DBTVRomaneio = montaGrade(TabSheetRomaneio, "cxGridRomaneio", "DBTVRomaneio", DS_Romaneio.get(), notas,
                            cxGridRomaneio);
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
}

void TF_eDoc::montaBotoes() {
  Panel4 = CriaControle<TPanel>(this, this, "Panel4", 0, 287, 900, 30);
  // Builds a button with its caption as the hint and its action already attached; a button that
  // needs another hint sets it afterwards.
  auto botao = [&](TWinControl* pai, const char* nome, const char* caption, int x, int y, int w,
                   std::function<void(TObject*)> acao) {
    auto* b = CriaControle<TBitBtn>(this, pai, nome, x, y, w, 25);
    b->SetCaption(caption);
    b->SetHint(caption);
    b->OnClick = std::move(acao);
    return b;
  };
  b_SelecionarTodos = botao(Panel4, "b_SelecionarTodos", "Selecionar Todos", 4, 2, 120,
                            [this](TObject* s) { b_SelecionarTodosClick(s); });
  b_DesmarcarTodos = botao(Panel4, "b_DesmarcarTodos", "Desmarcar Todos", 128, 2, 120,
                           [this](TObject* s) { b_DesmarcarTodosClick(s); });
  b_InverterSelecao = botao(Panel4, "b_InverterSelecao", "Inverter Seleção", 252, 2, 120,
                            [this](TObject* s) { b_InverterSelecaoClick(s); });

  Panel1 = CriaControle<TPanel>(this, this, "Panel1", 0, 317, 900, 110);
  auto rotulo = [&](TWinControl* pai, const char* nome, const char* caption, int x, int y) {
    auto* l = CriaControle<TLabel>(this, pai, nome, x, y, 120, 16);
    l->SetCaption(caption);
    return l;
  };
  rotulo(Panel1, "lblOperacoes", "Operações", 4, 2);
  LblDanfeDacte = rotulo(Panel1, "LblDanfeDacte", "DANFE", 4, 48);
  lblExtras = rotulo(Panel1, "lblExtras", "Extras", 450, 48);
  // The returned handler keeps the pointer, not a copy of the text, so only literals or other text
  // that outlives the form may be passed.
  const auto indisponivel = [](const char* oQue) {
    return [oQue](TObject*) { core::Indisponivel(oQue); };
  };
  btnEnvia = botao(Panel1, "btnEnvia", "Envia", 4, 20, 80, [this](TObject* s) { btnEnviaClick(s); });
  btnResolve = botao(Panel1, "btnResolve", "Resolve", 88, 20, 80, [this](TObject* s) { btnResolveClick(s); });
  btnCancela = botao(Panel1, "btnCancela", "Cancela", 172, 20, 80, [this](TObject* s) { btnCancelaClick(s); });
  btnInutiliza = botao(Panel1, "btnInutiliza", "Inutiliza", 256, 20, 80, [this](TObject* s) { btnInutilizaClick(s); });
  btnAtualizaStatus = botao(Panel1, "btnAtualizaStatus", "Atualiza", 340, 20, 80,
                            indisponivel("A consulta de status do serviço"));
  btnAtualizaStatus->SetHint("Consulta e Atualiza Status Serviço");
  btnEncerra = botao(Panel1, "btnEncerra", "Encerra", 424, 20, 80, [this](TObject*) { encerrarFacade(); });
  btnImprime = botao(Panel1, "btnImprime", "Imprime", 4, 66, 80, [this](TObject*) { imprimeFacade(); });
  btnPreview = botao(Panel1, "btnPreview", "Preview", 88, 66, 80, [this](TObject*) { previewFacade(); });
  btnReenvia = botao(Panel1, "btnReenvia", "Reenvia Email", 172, 66, 90, [this](TObject* s) { btnReenviaClick(s); });
  btnExporta = botao(Panel1, "btnExporta", "Exporta XML", 266, 66, 90, [this](TObject* s) { btnExportaClick(s); });
  siSelecionaPasta = new TFolderDialog(this);
  siSelecionaPasta->SetName("siSelecionaPasta");
  btnDocumentos = botao(Panel1, "btnDocumentos", "Documentos", 450, 66, 90, [this](TObject* s) { btnDocumentosClick(s); });
  BtnCertificados = botao(Panel1, "BtnCertificados", "Certificados", 544, 66, 90,
                          [this](TObject* s) { ImprimeCertificados(*this, s); });
  btnComprovante = botao(Panel1, "btnComprovante", "Comprovantes", 638, 66, 90,
                         [this](TObject* s) { ImprimeComprovantes(*this, s); });
  // Shares its place and its handler with btnObservacoesCompraGado. FormShow shows each one by its
  // own tab, and the openers hide the other's tab, so they do not overlap on screen.
  btnObservacoesRomaneio = botao(Panel1, "btnObservacoesRomaneio", "Observações", 732, 66, 80,
                                 [this](TObject* s) { observacoes(s); });
  btnObservacoesCompraGado = botao(Panel1, "btnObservacoesCompraGado", "Observações", 732, 66, 80,
                                   [this](TObject* s) { observacoes(s); });
  btnDesfazer = botao(Panel1, "btnDesfazer", "Desfazer Faturamento", 560, 20, 130,
                      [this](TObject* s) { btnDesfazerClick(s); });
  btnTermoCompromisso = botao(Panel1, "btnTermoCompromisso", "Termo Compromisso", 694, 20, 120,
                              [this](TObject* s) { btnTermoCompromissoClick(s); });
  BtnMonitoramento = botao(Panel1, "BtnMonitoramento", "Monitoramento", 818, 20, 80,
                           [this](TObject* s) { BtnMonitoramentoClick(s); });
  btnExportaRomaneioExcel = botao(Panel1, "btnExportaRomaneioExcel", "Exportar para Excel", 560, 44, 130,
                                  [this](TObject* s) { btnExportaRomaneioExcelClick(s); });

  // Stands at the same top as Panel1 and starts hidden; preparaPaineis shows one of the two,
  // depending on whether the company issues NF-e.
  Pnl_Impressao = CriaControle<TPanel>(this, this, "Pnl_Impressao", 0, 317, 900, 60);
  Pnl_Impressao->SetVisible(false);
  btnImprimeNota = botao(Pnl_Impressao, "btnImprimeNota", "Imprime", 4, 20, 80,
                         [this](TObject* s) { btnImprimeNotaClick(s); });
  BtnCancelaIntegral = botao(Pnl_Impressao, "BtnCancelaIntegral", "Integral", 88, 20, 80,
                             [this](TObject* s) { BtnCancelaIntegralClick(s); });
  BtnCancelaFormulario = botao(Pnl_Impressao, "BtnCancelaFormulario", "Formulário", 172, 20, 80,
                               [this](TObject* s) { BtnCancelaFormularioClick(s); });

  GroupBoxEdoc = CriaControle<TGroupBox>(this, this, "GroupBoxEdoc", 0, 427, 300, 80);
  GroupBoxEdoc->SetCaption("Gerenciador e-Doc");
  // Each row also carries the address of the member that receives its value label, so the loop
  // fills lblAmbiente, lblSefaz and lblScan.
  const struct {
    const char* caption;
    const char* nome;
    int y;
    TLabel** alvo;
  } status[] = {{"Ambiente", "lblAmbiente", 16, &lblAmbiente},
                {"Situação SEFAZ", "lblSefaz", 36, &lblSefaz},
                {"Situação SCAN", "lblScan", 56, &lblScan}};
  for (const auto& s : status) {
    rotulo(GroupBoxEdoc, (std::string(s.nome) + "Titulo").c_str(), s.caption, 8, s.y)->SetWidth(88);
    *s.alvo = rotulo(GroupBoxEdoc, s.nome, "", 98, s.y);
    (*s.alvo)->SetWidth(94);
  }
  rotulo(GroupBoxEdoc, "lblModo", "Modo", 200, 16)->SetWidth(90);
  comboModo = CriaControle<TComboBox>(this, GroupBoxEdoc, "comboModo", 200, 34, 90, 21);
  comboModo->SetHint("Modo");
  GroupBoxMotivoContingencia =
      CriaControle<TGroupBox>(this, GroupBoxEdoc, "GroupBoxMotivoContingencia", 8, 76, 280, 40);
  GroupBoxMotivoContingencia->SetCaption("Motivo da Contingência");
  GroupBoxMotivoContingencia->SetVisible(false);
  cbMotivoContingencia =
      CriaControle<TComboBox>(this, GroupBoxMotivoContingencia, "cbMotivoContingencia", 4, 16, 270, 21);
  cbMotivoContingencia->SetHint("Motivo da Contingência");

  GroupBoxProgresso = CriaControle<TGroupBox>(this, this, "GroupBoxProgresso", 300, 427, 600, 140);
  GroupBoxProgresso->SetCaption("Progresso");
  RichProgresso = CriaControle<TRichEdit>(this, GroupBoxProgresso, "RichProgresso", 4, 16, 590, 120);
  RichProgresso->SetReadOnly(true);
  RichProgresso->SetHint("Progresso");

  pnlStatusComunicacaoManager = CriaControle<TPanel>(this, this, "pnlStatusComunicacaoManager", 0, 567, 900, 20);
  // Stays hidden until verificarModoManager fails to reach the manager.
  pnlStatusComunicacaoManager->SetVisible(false);
  lblStatusComunicacaoManager =
      rotulo(pnlStatusComunicacaoManager, "lblStatusComunicacaoManager", "", 4, 2);
  pnlVerificaCertificado = CriaControle<TPanel>(this, this, "pnlVerificaCertificado", 0, 507, 300, 20);
  pnlAlerta = CriaControle<TPanel>(this, this, "pnlAlerta", 0, 527, 300, 20);
  pnlAlerta->SetHint("Visualizar e Transmitir Documentos EPEC não Autorizados");
}

// ---- life -----------------------------------------------------------------------------------

void TF_eDoc::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  // verificarModoManager sets this flag when its check fails, and sending and resolving are then
  // refused.
  FSemControle = false;
  V_ExistGuiaRecolhimento = false;
  vParametroDataFaturamento = 0;
  vDataFaturamento.clear();
  vCodigoEmpresa = 0;
}

void TF_eDoc::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  pnlAlerta->SetVisible(false);
  pnlAlerta->SetEnabled(false);
  // Skipped for a print-only company, which has no manager connection. It has to run before the
  // next test, as it may set FSemControle.
  if (Panel1->Visible()) verificarModoManager();
  // The NF-e contingency set-up needs a manager that answered and does not apply while a CT-e,
  // MDF-e or NFS-e tab is active.
  if (Panel1->Visible() && !FSemControle && !abaCTeAtiva() && !abaMDFeAtiva() && !abaNFSeAtiva()) {
    try {
      HabilitarControleContingenciaEPEC(true);
      TrataIndicadoresContingencia(obterFormaEmissaoNFe());
      vPermiteContigenciaFSDA = permiteContingenciaFSDA(campo(*Q_NFe, "CODIGO_EMPRESA"));
    } catch (const platform::EAbort&) {
      // no EPEC interval: the rest of the set-up is skipped
    }
  }
  const bool nfe = visivel(TabSheetNFe);
  // Certificates are offered only for the single-note tab, and there only for a note of origin "A"
  // in situation "A"; on other tabs the first test already hides the button.
  BtnCertificados->SetVisible(nfe && campo(*Q_NFe, "ORIGEM").AsString() == "A" &&
                              campo(*Q_NFe, "SITUACAO").AsString() == "A");
  btnDocumentos->SetVisible(nfe || visivel(TabSheetRomaneio) || visivel(TabSheetViagem) || visivel(TabSheetCTe) ||
                            visivel(TabSheetNFSe));
  btnTermoCompromisso->SetVisible(visivel(TabSheetRomaneio));
  btnObservacoesRomaneio->SetVisible(visivel(TabSheetRomaneio));
  btnObservacoesCompraGado->SetVisible(visivel(TabSheetOrdemCompra));
  btnDesfazer->SetVisible(visivel(TabSheetRomaneio));
  // The counterpart is in FormClose, which stores the preferences again.
  carregarPreferenciasImpressao();
  btnImprimeNota->SetEnabled(true);
  BtnMonitoramento->SetVisible(utilizaSistemaMonitoramento);
}

// The communication check: the manager's current NF-e mode, or CT-e mode on
// the CT-e tabs. The reply is not read.
void TF_eDoc::verificarModoManager() {
  // Any exception from the request counts as no communication. The form still opens, but with the
  // manager's buttons off, so that the local functions remain usable.
  try {
    if (abaCTeAtiva()) {
      m_conexao->Get("/ManagerAPIWeb/cte/modo");
      // The CT-e side also reads its mode here, inside the same try, so a failure in it is
      // reported as lost communication too.
      retornaModoCTe();
    } else {
      m_conexao->Get("/ManagerAPIWeb/nfe/modo");
    }
    pnlStatusComunicacaoManager->SetVisible(false);
    habilitarBotoesManager(true, false);
  } catch (const std::exception&) {
    FSemControle = true;
    lblStatusComunicacaoManager->SetCaption(kSemComunicacao);
    pnlStatusComunicacaoManager->SetVisible(true);
    // Turns the manager's buttons off, then turns back on the ones that can be used without it.
    habilitarBotoesManager(false, true);
  }
}

void TF_eDoc::FormClose(TObject*) {
  gravarPreferenciasImpressao();
  RichProgresso->Clear();
}

// ---- entry points -----------------------------------------------------------------------------

void TF_eDoc::abreParametros(const Variant& empresa) {
  // Each query is closed before its parameter changes, so neither keeps the rows of the company
  // opened before.
  for (TQuery* q : {Q_Parametros.get(), Q_ParametrosVendas.get()}) {
    q->Close();
    q->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
    q->Open();
  }
  // A missing row or a null counts as 0, which leaves both integrations off.
  utilizaSistemaMonitoramento = inteiro(*Q_ParametrosVendas, "UTILIZA_MONITORAMENTO_VIAGEM") == 1;
  utilizaIntegracaoSafeTrace = inteiro(*Q_ParametrosVendas, "INTEGRA_SAFE_TRACE") == 1;
}

// A company that does not issue NF-e gets the print-only panel and no
// connection; one that does, the operations and the manager's connection.
void TF_eDoc::preparaPaineis(const Variant& empresa, int alturaNFe, bool conecta) {
  const Variant v = core::BuscaValorCampo("TALVO_VEN.PARAMETROS", "UTILIZA_NFE", "CODIGO_EMPRESA", "", empresa);
  // A company without a parameter row is treated like one that does not issue NF-e.
  if (v.IsClear() || v.AsInteger() != 1) {
    Panel1->SetVisible(false);
    pnlVerificaCertificado->SetVisible(false);
    Pnl_Impressao->SetVisible(true);
    // dispoePaineis reads Panel1's visibility, so the panels must be switched before this call.
    dispoePaineis();
    // With the height of 110 that montaBotoes gives Panel1, the form becomes 497 high.
    SetHeight(607 - Panel1->Height());
    BtnCancelaFormulario->SetEnabled(false);
    return;
  }
  // A null CNPJ makes the connection use the one registered for the company.
  if (conecta) configurarConexaoManager(Variant::Null());
  pnlVerificaCertificado->SetVisible(true);
  Panel1->SetVisible(true);
  Pnl_Impressao->SetVisible(false);
  dispoePaineis();
  SetHeight(alturaNFe);
}

// The second row of the operations panel on the manifest and trip tabs: the print heading at 273 and
// "Imprime" at 274 with the print group after it, the list's export at the row's start and the extras (the
// certificates hidden there) after the print group. The other tabs keep the row as the form builds it.
void TF_eDoc::dispoeImpressaoRomaneio() {
  LblDanfeDacte->SetLeft(273);
  // Each button starts 4 after the previous one ends. With widths 80, 80, 90 and 90 they stand at
  // 274, 358, 442 and 536, and the extras begin at 630.
  int x = 274;
  for (TBitBtn* b : {btnImprime, btnPreview, btnReenvia, btnExporta}) {
    b->SetLeft(x);
    x += b->Width() + 4;
  }
  lblExtras->SetLeft(x);
  btnDocumentos->SetLeft(x);
  btnComprovante->SetLeft(x + btnDocumentos->Width() + 4);
  // Both buttons get the same place again, 818 with the standard widths, as only one of them is
  // shown at a time.
  for (TBitBtn* b : {btnObservacoesRomaneio, btnObservacoesCompraGado})
    b->SetLeft(btnComprovante->Left() + btnComprovante->Width() + 4);
  BtnCertificados->SetLeft(btnComprovante->Left());
  // Takes the start of the row, which btnImprime has just left.
  btnExportaRomaneioExcel->SetLeft(4);
  btnExportaRomaneioExcel->SetTop(btnImprime->Top());
}

// The form is shorter by the operations panel's height when the print panel stands in its place. The
// certificate line is hidden then, so the e-Doc group moves into its place and the page control gives up
// only the rest of the print panel's height, and so do the lists on it; everything below moves up.
void TF_eDoc::dispoePaineis() {
  // In print mode, with the heights from montaBotoes, corte is 110, certificado 20 and pagina 60 -
  // 20 = 40. When the operations panel is visible all three are 0 and every control goes back to
  // the place it was built at.
  const bool impressao = !Panel1->Visible();
  const int corte = impressao ? Panel1->Height() : 0;
  const int certificado = impressao ? pnlVerificaCertificado->Height() : 0;
  const int pagina = impressao ? Pnl_Impressao->Height() - certificado : 0;
  // Each position is worked out from the built one rather than from the current one, so repeated
  // calls do not shift the controls further. A change to the positions in montaAbas or montaBotoes
  // must be repeated here.
  PageControl1->SetHeight(250 - pagina);
  // the lists of the tabs that may stand above the print panel keep inside their shorter page
  for (TcxGrid* g : {cxGridRomaneio, cxGridOrdemCompra, cxGridNFSe}) g->SetHeight(220 - pagina);
  Panel4->SetTop(287 - pagina);
  Panel1->SetTop(317 - pagina);
  Pnl_Impressao->SetTop(317 - pagina);
  // In print mode this is 427 - 110 + 20 = 337, which is just where the print panel ends: top 277
  // plus height 60.
  GroupBoxEdoc->SetTop(427 - corte + certificado);
  GroupBoxProgresso->SetTop(427 - corte + certificado);
  pnlVerificaCertificado->SetTop(507 - corte);
  pnlAlerta->SetTop(527 - corte);
  pnlStatusComunicacaoManager->SetTop(567 - corte);
}

TNFe TF_eDoc::gerenciarNFe(int id_nota_fiscal) {
  for (TTabSheet* t : {TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetViagem, TabSheetRomaneio})
    t->SetTabVisible(false);
  btnExportaRomaneioExcel->SetVisible(false);
  TabSheetNFe->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetNFe);
  // The tab holds a single note, so there is nothing to mark, and the selection buttons are
  // hidden.
  Panel4->SetVisible(false);
  btnComprovante->SetVisible(true);

  const Variant pais = core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA");
  Q_NFe->Close();
  Q_NFe->ParamByName("ID_NOTA_FISCAL").SetAsInteger(id_nota_fiscal);
  // Without a configured country 0 is passed, which keeps the view's VISUALIZAR test in force.
  Q_NFe->ParamByName("PAIS").SetValue(pais.IsClear() ? Variant(0) : pais);
  Q_NFe->Open();
  const Variant empresa = campo(*Q_NFe, "CODIGO_EMPRESA");
  abreParametros(empresa);
  TNFe r;
  // The form is not shown for an empty result; the caller gets a default TNFe.
  if (Q_NFe->IsEmpty()) {
    MessageDlg("Nenhum documento eletrônico (Próprio) a ser gerenciado", TMsgDlgType::mtWarning, mbOK);
    return r;
  }
  GroupCancelamento->SetVisible(Q_NFe->FieldByName("SITUACAO").AsString() == "C");
  preparaPaineis(empresa, 605);
  // preparaPaineis has just decided this: the contingency reasons and the certificate check matter
  // only to a company that works with the manager.
  if (Panel1->Visible()) {
    carregarMotivosContingencia(campo(*Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA").AsString());
    VerificaVencimentoCertificado("nfe");
  }
  V_ExistGuiaRecolhimento = false;
  // Only a note of origin "FE" can lead to a cattle purchase order. The order is found through the
  // settlement that holds the entry note's sequence number, and then tells whether a guide exists.
  if (Q_NFe->FieldByName("ORIGEM").AsString() == "FE") {
    const Variant ordem = core::BuscaValorCampo(
        "TALVO_PEC.ACERTO A, TALVO_PEC.ACERTO_NOTA_FISCAL AN", "A.ID_ORDEM_COMPRA_GADO", "AN.SEQUENCIAL_NOTA_ENTRADA",
        "A.ID_ACERTO = AN.ID_ACERTO", Q_NFe->FieldByName("SEQUENCIAL_NOTA").Value());
    if (!ordem.IsClear()) V_ExistGuiaRecolhimento = existeGuiaRecolhimento(ordem, empresa);
  }
  ShowModal();
  // Read after the modal run, so the result tells the situation of the row as it stands when the
  // user closes the form.
  r.id_nota = Q_NFe->FieldByName("ID_NOTA_FISCAL").AsInteger();
  r.situacao = Q_NFe->FieldByName("SITUACAO").AsString();
  r.descricao_situacao = Q_NFe->FieldByName("SITUACAO_NOTA").AsString();
  V_ExistGuiaRecolhimento = false;
  return r;
}

void TF_eDoc::gerenciarOrdemCompra(int id_ordem_compra) {
  for (TTabSheet* t : {TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetRomaneio, TabSheetViagem, TabSheetNFe})
    t->SetTabVisible(false);
  btnExportaRomaneioExcel->SetVisible(false);
  btnComprovante->SetVisible(false);
  TabSheetOrdemCompra->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetOrdemCompra);
  Panel4->SetVisible(true);
  // Only hidden, not removed: selecionarNFe still reads the invoice id from this column.
  DBTVOrdemCompra->GetColumnByFieldName("ID_NOTA_FISCAL")->Visible = false;
  Q_OrdemCompra->Close();
  Q_OrdemCompra->ParamByName("ID_ORDEM_COMPRA_GADO").SetAsInteger(id_ordem_compra);
  Q_OrdemCompra->Open();
  if (Q_OrdemCompra->IsEmpty()) {
    MessageDlg("Nenhum documento eletrônico (Próprio) a ser gerenciado", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  const Variant empresa = campo(*Q_OrdemCompra, "CODIGO_EMPRESA");
  abreParametros(empresa);
  // Takes the company from the active page's query, so it comes after the page was chosen and the
  // list opened. There is no print-only choice on this path.
  configurarConexaoManager(Variant::Null());
  VerificaVencimentoCertificado("nfe");
  carregarMotivosContingencia(campo(*Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA").AsString());
  // This flag and the next are valid for one modal run and are cleared after it, so that they do
  // not affect the next opening.
  V_ValidaSigSifApuracaoFechamentoAbate = existeApuracaoAbateFechada(id_ordem_compra);
  V_ExistGuiaRecolhimento = existeGuiaRecolhimento(Variant(id_ordem_compra), empresa);
  ShowModal();
  if (Q_OrdemCompra->Active() && !Q_OrdemCompra->IsEmpty()) Q_OrdemCompra->Edit();
  carregarModosNFe();
  V_ValidaSigSifApuracaoFechamentoAbate = false;
  V_ExistGuiaRecolhimento = false;
}

// The company asks for the tax-collection guide of its cattle purchases and the order has one.
bool TF_eDoc::existeGuiaRecolhimento(const Variant& ordem, const Variant& empresa) {
  const Variant informa = core::BuscaValorCampo("TALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO",
                                                "NVL(INFORMAR_GUIA_RECOLHIMENTO, 0)", "CODIGO_EMPRESA", "", empresa);
  // COUNT over the column skips rows whose guide number is null, so an order counts only when a
  // number was entered.
  const Variant guia = core::BuscaValorCampo("TALVO_PEC.ORDEM_COMPRA_GUIA_REC_ICMS", "COUNT(NUMERO_GUIA)",
                                             "ID_ORDEM_COMPRA_GADO", "", ordem);
  return !informa.IsClear() && informa.AsInteger() == 1 && !guia.IsClear() && guia.AsInteger() > 0;
}

void TF_eDoc::gerenciarRomaneio() {
  // Clears the manifest numbers on each way out, including the early return for an empty list and
  // an exception. The destructor swallows errors because throwing while another exception is in
  // flight would end the program.
  struct LimpaChave {
    ~LimpaChave() {
      try {
        core::LimpaClausulaIn(kChaveRomaneios);
      } catch (const std::exception&) {
        // the session is failing already; the list is rebuilt by the next opener
      }
    }
  } limpa;
  for (TTabSheet* t : {TabSheetMDFe, TabSheetCTe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetViagem, TabSheetNFe})
    t->SetTabVisible(false);
  TabSheetRomaneio->SetTabVisible(true);
  PageControl1->SetActivePage(TabSheetRomaneio);
  btnExportaRomaneioExcel->SetVisible(true);
  btnComprovante->SetVisible(true);
  Panel4->SetVisible(true);
  Q_Romaneio->Close();
  // Opened without parameters: the manifest numbers must already be stored under key 14 by the
  // caller.
  Q_Romaneio->Open();
  abreParametros(campo(*Q_Romaneio, "CODIGO_EMPRESA"));
  // An empty manifest returns without a message and without showing the form.
  if (Q_Romaneio->IsEmpty()) return;
  const Variant empresa = campo(*Q_Romaneio, "CODIGO_EMPRESA");
  preparaPaineis(empresa, 600);
  dispoeImpressaoRomaneio();
  if (Panel1->Visible()) carregarMotivosContingencia(campo(*Q_Parametros, "EDOC_MOTIVOS_CONTINGENCIA").AsString());
  // the manifest's trip CT-e and its MDF-e on their tabs
  const int romaneio = inteiro(*Q_Romaneio, "SEQUENCIAL_ROMANEIO");
  // Uses the manifest of the first row. The list is sorted by manifest number, so with several
  // manifests this is the lowest one.
  verificarViagemRomaneio(romaneio);
  verificarMDFeRomaneioViagem(romaneio, 0);
  ShowModal();
  if (Q_Romaneio->Active() && !Q_Romaneio->IsEmpty()) Q_Romaneio->Edit();
  carregarModosNFe();
}

// ---- the connection and the log -------------------------------------------------------------

void TF_eDoc::configurarConexaoManager(const Variant& cnpj) {
  try {
    // The company comes from the active page's query. Without such a query, or with an empty one,
    // it is null and the parameter query returns no row.
    TQuery* ativa = retornarQueryAtiva();
    const Variant empresa = ativa ? campo(*ativa, "CODIGO_EMPRESA") : Variant::Null();
    Q_Parametros->Close();
    Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
    Q_Parametros->Open();
    core::TConfiguracaoEDoc c;
    c.Host = campo(*Q_Parametros, "EDOC_HOST");
    c.Porta = campo(*Q_Parametros, "EDOC_PORTA");
    c.Grupo = campo(*Q_Parametros, "EDOC_GRUPO");
    c.Usuario = campo(*Q_Parametros, "EDOC_USUARIO");
    c.Senha = campo(*Q_Parametros, "EDOC_SENHA");
    c.Delimitador = campo(*Q_Parametros, "EDOC_DELIMITADOR");
    const Variant proprio = campo(*Q_Parametros, "CNPJ");
    // A CNPJ passed in wins over the company's own; either way only its digits are used.
    const Variant& usado = cnpj.IsClear() ? proprio : cnpj;
    c.Cnpj = usado.IsClear() ? std::string() : core::SomenteNumeros(usado.AsString());
    m_conexao->Configura(c);
  } catch (const std::exception& e) {
    // A failure is shown but not raised, so the caller goes on, and the connection keeps the
    // address and delimiter it had before.
    Application->MessageBox(
        std::string("Ocorreu um erro ao configurar os Parâmetros do eDoc. Segue abaixo o erro retornado.\r") + e.what(),
        Caption(), MB_ICONERROR);
  }
}

void TF_eDoc::exibirLog(const std::string& texto, std::int32_t cor) {
  // The attributes apply to text added afterwards, so they are set before AddLine. Black lines are
  // plain, the other colours bold.
  RichProgresso->SelAttributes.Color = cor;
  RichProgresso->SelAttributes.Style = cor == clBlack ? 0 : fsBold;
  RichProgresso->AddLine(texto);
  // Lets the window repaint during a long operation. It also handles waiting input, so a click can
  // start another handler before this call returns.
  Application->ProcessMessages();
  // Under country 5860 an error line is also shown as a warning (progress and success are not).
  if (texto.empty() || cor != clRed) return;
  const Variant pais = core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA");
  if (!pais.IsClear() && pais.AsInteger() == kPaisParaguai)
    MessageDlg("Ocorreu um erro ao tentar executar o processo solicitado. Segue abaixo o erro retornado.\r" + texto,
               TMsgDlgType::mtWarning, mbOK);
}

std::string TF_eDoc::buscarDescricaoSituacao(const std::string& letra) {
  // A query of its own for each call, so that looking up a description during a conversion does
  // not move the rows of the form's other queries.
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT SUBSTR(TALVO_NFE.DESCRICAO_SITUACAO(:SITUACAO), 1, 100) DESCRICAO FROM DUAL");
  q->ParamByName("SITUACAO").SetAsString(letra);
  q->Open();
  return q->FieldByName("DESCRICAO").AsString();
}

TRetornoManager TF_eDoc::converterRetornoManager(const std::string& linha, double id) {
  TAbaRetorno aba = TAbaRetorno::NFe;
  // The MDF-e format needs its tab to be the active page, while a visible CT-e tab is enough for
  // CT-e. The order matters: with both tabs shown and MDF-e in front, the line is read as MDF-e.
  if (visivel(TabSheetMDFe) && PageControl1->ActivePage() == TabSheetMDFe) aba = TAbaRetorno::MDFe;
  else if (visivel(TabSheetCTe) || PageControl1->ActivePage() == TabSheetViagem) aba = TAbaRetorno::CTe;
  else if (visivel(TabSheetNFSe)) aba = TAbaRetorno::NFSe;
  // The namespace is spelled out because the member of the same name would otherwise hide the free
  // function.
  return edoc::converterRetornoManager(linha, id, m_conexao->Delimitador(), aba,
                                       [this](const std::string& l) { return buscarDescricaoSituacao(l); });
}

TRetornoManager TF_eDoc::consultarNFePorChave(const std::string& chave, double id) {
  // Asks for one document. The names in Campos follow the order in which leCampos cuts the line,
  // so a field added or moved here needs the same change there.
  const std::string r = m_conexao->Consulta(
      "/ManagerAPIWeb/nfe/consulta",
      {{"limite", "1"},
       {"Campos", "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,numero,serie,"
                  "nprotcanc"},
       {"Filtro", "chave=" + chave}});
  // Checked before converting, or the text of an error reply would be cut up as if it were fields.
  validaException(r);
  return converterRetornoManager(r, id);
}

TRetornoManager TF_eDoc::interpretarRetornoManager(int id, const std::string& chave, bool consultar,
                                                   const std::string& modo, const std::string& texto) {
  try {
    TRetornoManager convertido;
    // When not consulting, texto is itself the line to convert. Otherwise the document is looked
    // up by its key, and texto serves only to judge the contingency acceptance.
    if (!consultar) {
      convertido = converterRetornoManager(texto, id);
    } else if (abaMDFeAtiva()) {
      convertido = consultarMDFe(chave, id);
    } else if (abaCTeAtiva()) {
      convertido = consultarCTe(chave, id);
    } else if (PageControl1->ActivePage() == TabSheetMDFe) {
      core::Indisponivel("A consulta de MDF-e");
    } else {
      convertido = consultarNFePorChave(chave, id);
    }
    return edoc::interpretarRetornoManager(id, convertido, modo, texto);
  } catch (const platform::EAbort&) {
    // An abort is a silent stop, so it passes unchanged instead of being reworded below as a
    // problem with the note.
    throw;
  } catch (const std::exception& e) {
    throw platform::Exception(std::string("Atenção! O Manager eDoc encontrou problemas com esta NFe! Verifique! \r") +
                              e.what());
  }
}

double TF_eDoc::ServerDate() { return core::BuscaDataServidor(); }

std::string TF_eDoc::GetNomeDiretorioTemp() {
  try {
    // Ends in "/" so a file name can be appended directly. On failure the result is empty, which
    // callers have to test before building a path.
    return platform::os::PrivateTempDir() + "/";
  } catch (const std::exception&) {
    return {};
  }
}

void TF_eDoc::validaException(const std::string& resposta) {
  // Supplies the delimiter of the configured connection. Before Configura it is empty, and the
  // whole error reply then becomes the exception's name.
  edoc::validaException(resposta, m_conexao->Delimitador());
}

bool TF_eDoc::validaExceptionSemRetornarExcecao(const std::string& resposta) {
  return edoc::validaExceptionSemRetornarExcecao(resposta);
}

int TF_eDoc::geraDocSemValidadeFiscal(int id_nota_fiscal) {
  const Variant v = core::BuscaValorCampo(
      "TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.CATEGORIA_PEDIDO C", "NVL(C.GERA_DOC_SEM_VALIDADE_FISCAL, 0)",
      "NS.ID_NOTA_FISCAL", "C.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO", Variant(id_nota_fiscal));
  // A note without an outgoing record or category gives null and counts as an ordinary document,
  // 0.
  return v.IsClear() ? 0 : v.AsInteger();
}

double TF_eDoc::fDataServidor() {
  try {
    return core::BuscaDataServidor();
  } catch (const std::exception&) {
    // Replaces the original error with a fixed text, whereas ServerDate lets the original through.
    throw platform::Exception("Erro ao buscar a Data Servidor");
  }
}

// ---- buttons --------------------------------------------------------------------------------

void TF_eDoc::habilitarBotoesManager(bool e, bool k) {
  for (TBitBtn* b : {btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta, btnInutiliza,
                     btnEncerra, btnAtualizaStatus, btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso,
                     btnObservacoesCompraGado, btnComprovante})
    b->SetEnabled(e);
  // With k set, the second loop switches its buttons on again whatever e was: after (false, true),
  // btnEnvia is off and btnDocumentos is on.
  if (!k) return;
  for (TBitBtn* b :
       {btnObservacoesRomaneio, btnDocumentos, btnTermoCompromisso, btnObservacoesCompraGado, btnComprovante})
    b->SetEnabled(true);
}

void TF_eDoc::btnEnviaClick(TObject*) {
  // Runs before any selection is made, so an exception from the date check stops the sending with
  // nothing stored.
  verificarDatasFaturamento();
  if (FSemControle) {
    MessageDlg("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle.",
               TMsgDlgType::mtWarning, mbOK);
    // Ends the handler silently, as the user has already been told the reason.
    platform::Abort();
  }
  // The active document kind decides first; the NF-e path is reached only when none of these three
  // applies.
  if (abaMDFeAtiva()) return enviarMDFe(selecionarMDFe());
  if (abaCTeAtiva()) return enviarCTe(selecionarCTe());
  if (abaNFSeAtiva()) return enviarNFSe(selecionarNFSe());
  if (!visivel(TabSheetNFe) && !visivel(TabSheetRomaneio) && !visivel(TabSheetOrdemCompra))
    core::Indisponivel("O envio deste documento");
  enviarNFe(selecionarNFe());
  // the carriers of the manifests told and the customers' shipping files, each on a fresh work set
  if (visivel(TabSheetRomaneio)) {
    // selecionarNFe is called again because it reads the ticks anew and reopens the query, so both
    // steps see the situations stored after the sending and start on the first row.
    EnviarEmailTransportadora(selecionarNFe());
    enviarArquivoExpedicao(selecionarNFe());
  }
}

void TF_eDoc::btnResolveClick(TObject*) {
  verificarDatasFaturamento();
  if (FSemControle) {
    MessageDlg("Atenção! \"Não poder ser efetuado o Evento de Resolver\"! Processo sem Controle.",
               TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  // Routed as in btnEnviaClick, but nothing follows the NF-e branch here.
  if (abaMDFeAtiva()) return resolverMDFe(selecionarMDFe());
  if (abaNFSeAtiva()) return resolverNFSe(selecionarNFSe());
  if (abaCTeAtiva()) return resolverCTe(selecionarCTe());
  if (!visivel(TabSheetNFe) && !visivel(TabSheetRomaneio) && !visivel(TabSheetOrdemCompra))
    core::Indisponivel("O evento de resolver deste documento");
  resolverNFeFacade(selecionarNFe());
}

void TF_eDoc::DBText4Click(TObject*) { ppChaveAcesso->Popup(DBText4); }

void TF_eDoc::CopiarChaveAcesso1Click(TObject*) {
  Clipboard().SetAsText(campo(*Q_NFe, "CHAVE_ACESSO").AsString());
}

// ---- selection ------------------------------------------------------------------------------

TcxGridTableView* TF_eDoc::gridAtiva(TcxGridTableView* v) {
  // The single-note tab has no grid, so callers must expect null. For tabs not named here the view
  // passed in comes back unchanged.
  if (visivel(TabSheetNFe)) return nullptr;
  if (visivel(TabSheetOrdemCompra)) return DBTVOrdemCompra;
  if (visivel(TabSheetRomaneio)) return DBTVRomaneio;
  return v;
}

TQuery* TF_eDoc::retornarQueryAtiva() {
  // Goes by the active page, whereas gridAtiva goes by visible tabs, so the two can name different
  // lists when several tabs are shown.
  TTabSheet* a = PageControl1->ActivePage();
  if (a == TabSheetNFe) return Q_NFe.get();
  if (a == TabSheetRomaneio) return Q_Romaneio.get();
  if (a == TabSheetOrdemCompra) return Q_OrdemCompra.get();
  if (a == TabSheetCTe) return Q_Cte.get();
  if (a == TabSheetViagem) return Q_Viagem.get();
  if (a == TabSheetNFSe) return Q_NFSe.get();
  if (a == TabSheetMDFe) return Q_MDFe.get();
  return nullptr;
}

namespace {

/// The shown rows in view order as (record number, document id in `chave`).
std::vector<std::pair<int, Variant>> mostradas(TQuery& q, TcxGridTableView& v, const char* chave) {
  const int n = v.RecordCount();
  for (int i = 0; i < n; ++i) v.SetExpanded(i, true);
  std::vector<std::pair<int, Variant>> r;
  r.reserve(std::size_t(n));
  // View indexes count from 0 and record numbers from 1, so index 0 is record 1. The id is kept
  // with the number because posting a row may move it.
  for (int i : v.ViewOrder()) r.emplace_back(i + 1, q.RowValue(i + 1, chave));
  return r;
}

/// Goes to the row of that document: at its shown position when it is still
/// there, else wherever it is; false when it is gone.
bool vaiPara(TQuery& q, const std::pair<int, Variant>& linha, const char* chave) {
  // For a pair (3, 812), record 3 is used at once if it still holds id 812. If the list has shrunk
  // or been reordered, Locate searches for 812 instead.
  if (linha.first <= q.RecordCount() && q.RowValue(linha.first, chave) == linha.second) {
    q.SetRecNo(linha.first);
    return true;
  }
  return q.Locate(chave, linha.second);
}

// For the manifest and purchase-order lists the constructor turns cached updates on, so this Post
// changes the row in memory only.
void defineSel(TQuery& q, int valor) {
  q.Edit();
  q.FieldByName("SEL").SetAsInteger(valor);
  q.Post();
}

}  // namespace

// Marks the shown rows in view order, each found by its document id; with
// `limite` (the manifest's select-all) past 50 shown rows, asks whether to
// mark only the first 50 and, on Yes, clears every row first, hidden ones too.
void TF_eDoc::marca(TQuery& q, TcxGridTableView& v, int valor, bool reabre, bool limite, const char* chave) {
  // Reopening brings back the preset SEL values, 1 for situations P and D, and drops earlier ticks
  // before the shown rows are set.
  if (reabre) {
    q.Close();
    q.Open();
  }
  q.First();
  // Taken as a snapshot before the first edit, so that rows moving during the loop are neither
  // skipped nor marked twice.
  std::vector<std::pair<int, Variant>> linhas = mostradas(q, v, chave);
  // The question appears only when all the earlier conditions hold. With 73 shown rows, Yes ticks
  // the first 50 and No ticks all 73.
  if (limite && valor == 1 && int(linhas.size()) > kLimiteRomaneio &&
      Application->MessageBox("Deseja selecionar apenas as 50 primeiras NFe´s ?", "Atenção",
                              MB_ICONQUESTION | MB_YESNO) == IDYES) {
    // The filter is lifted so the clearing loop reaches hidden rows too, whose preset ticks would
    // otherwise add to the 50. Its former state is restored afterwards.
    const bool filtrada = q.Filtered();
    q.SetFiltered(false);
    for (q.First(); !q.Eof(); q.Next()) defineSel(q, 0);
    q.SetFiltered(filtrada);
    linhas.resize(kLimiteRomaneio);
  }
  // A row that can no longer be found is passed over without an error.
  for (const auto& l : linhas)
    if (vaiPara(q, l, chave)) defineSel(q, valor);
  q.First();
}

void TF_eDoc::inverte(TQuery& q, TcxGridTableView& v, const char* chave) {
  q.First();
  // Does not reopen the list, so the current ticks are what gets turned round; rows hidden from
  // the view keep theirs.
  for (const auto& l : mostradas(q, v, chave))
    if (vaiPara(q, l, chave)) defineSel(q, q.FieldByName("SEL").AsInteger() == 1 ? 0 : 1);
  q.First();
}

// Reopens the list first and sets no limit of 50, unlike the manifest.
void TF_eDoc::marcarSelecaoOrdemCompra(int valor) { marca(*Q_OrdemCompra, *DBTVOrdemCompra, valor, true, false); }

namespace {

/// The list's controls off while it lives.
struct ControlesDesligados {
  // Pairs the two calls through the object's lifetime, so the controls come back on even when
  // marking throws.
  explicit ControlesDesligados(TQuery& q) : q(q) { q.DisableControls(); }
  ~ControlesDesligados() { q.EnableControls(); }
  TQuery& q;
};

}  // namespace

void TF_eDoc::marcarSelecaoRomaneio(int valor) {
  // Keeps the bound controls from following each single Post while many rows are changed.
  ControlesDesligados desligados(*Q_Romaneio);
  marca(*Q_Romaneio, *DBTVRomaneio, valor, true, true);
}

void TF_eDoc::inverterSelecaoOrdemCompra() { inverte(*Q_OrdemCompra, *DBTVOrdemCompra); }

void TF_eDoc::inverterSelecaoRomaneio() {
  ControlesDesligados desligados(*Q_Romaneio);
  inverte(*Q_Romaneio, *DBTVRomaneio);
}

// The first visible list in this order takes the selection buttons.
void TF_eDoc::b_SelecionarTodosClick(TObject*) {
  if (visivel(TabSheetOrdemCompra)) marcarSelecaoOrdemCompra(1);
  else if (visivel(TabSheetRomaneio)) marcarSelecaoRomaneio(1);
  else if (visivel(TabSheetViagem)) marcarSelecaoViagem(1);
  else if (visivel(TabSheetCTe)) marcarSelecaoCTe(1);
  else if (visivel(TabSheetMDFe)) marcarSelecaoMDFe(1);
}

void TF_eDoc::b_DesmarcarTodosClick(TObject*) {
  if (visivel(TabSheetOrdemCompra)) marcarSelecaoOrdemCompra(0);
  else if (visivel(TabSheetRomaneio)) marcarSelecaoRomaneio(0);
  else if (visivel(TabSheetViagem)) marcarSelecaoViagem(0);
  else if (visivel(TabSheetCTe)) marcarSelecaoCTe(0);
  else if (visivel(TabSheetMDFe)) marcarSelecaoMDFe(0);
}

void TF_eDoc::b_InverterSelecaoClick(TObject*) {
  if (visivel(TabSheetOrdemCompra)) inverterSelecaoOrdemCompra();
  else if (visivel(TabSheetRomaneio)) inverterSelecaoRomaneio();
  else if (visivel(TabSheetViagem)) inverterSelecaoViagem();
  else if (visivel(TabSheetCTe)) inverterSelecaoCTe();
  else if (visivel(TabSheetMDFe)) inverterSelecaoMDFe();
}

TQuery& TF_eDoc::selecionarNFe() {
  // Both keys are emptied first, or ids of an earlier selection would still be in the work set.
  core::LimpaClausulaIn(kChaveSelecao);
  core::LimpaClausulaIn(kChaveTitulos);
  // Stores the ids of the ticked rows in view order. For the manifest it also counts the ticked
  // re-deliveries.
  auto pelaGrade = [&](TcxGridTableView& v, bool contaReentrega) {
    TcxGridColumn* sel = v.GetColumnByFieldName("SEL");
    TcxGridColumn* id = v.GetColumnByFieldName("ID_NOTA_FISCAL");
    TcxGridColumn* reentrega = v.GetColumnByFieldName("REENTREGA");
    // The grid's values, not their display texts: SEL and the id are plain integers.
    for (int i : v.ViewOrder()) {
      const Variant marcado = v.Values(i, sel);
      // A null SEL counts as not ticked, and it is tested before the number is read.
      if (marcado.IsClear() || marcado.AsInteger() != 1) continue;
      core::InsereClausulaIn(kChaveSelecao, Variant(v.Values(i, id).AsInteger()));
      // The column is tested as well as the flag, because a view without REENTREGA gives no column
      // to read.
      if (contaReentrega && reentrega && v.Values(i, reentrega).AsString() == "Sim") ++V_QtdeReentradaSelecionado;
    }
  };
  if (visivel(TabSheetNFe)) {
    // The note on the NF-e tab is always the selection; it needs no tick.
    if (!Q_NFe->IsEmpty()) core::InsereClausulaIn(kChaveSelecao, Variant(inteiro(*Q_NFe, "ID_NOTA_FISCAL")));
  } else if (visivel(TabSheetNFSe)) {
    // the current row and its receivable
    if (Q_NFSe->Active() && !Q_NFSe->IsEmpty()) {
      core::InsereClausulaIn(kChaveSelecao, Variant(inteiro(*Q_NFSe, "ID_NOTA_FISCAL")));
      // The receivable is optional: without one, key 10 stays empty.
      if (!campo(*Q_NFSe, "SEQUENCIAL_TITULO_RECEBER").IsClear())
        core::InsereClausulaIn(kChaveTitulos, Variant(inteiro(*Q_NFSe, "SEQUENCIAL_TITULO_RECEBER")));
    }
  } else if (visivel(TabSheetOrdemCompra)) {
    pelaGrade(*DBTVOrdemCompra, false);
  } else if (visivel(TabSheetRomaneio)) {
    // Set back before counting, so repeated calls, as in btnEnviaClick, do not add up.
    V_QtdeReentradaSelecionado = 0;
    pelaGrade(*DBTVRomaneio, true);
  }
  // Reopened so the query sees the ids just stored. With nothing ticked it is open but empty,
  // which callers test for.
  Q_NFeSelecionada->Close();
  Q_NFeSelecionada->Open();
  // This is the one shared work set: the next call replaces its rows, so a reference from an
  // earlier call then shows the new selection.
  return *Q_NFeSelecionada;
}

void TF_eDoc::reselecionarDocumentos(platform::db::TDataSet& trabalho) {
  try {
    TQuery* lista = retornarQueryAtiva();
    if (!lista) return;
    // Reloading shows the new situations but loses the ticks, so the loop below sets them again
    // from the work set. Rows in P or D come back ticked by the query itself.
    lista->Close();
    lista->Open();
    for (trabalho.First(); !trabalho.Eof(); trabalho.Next()) {
      // A document that has left the list since is skipped.
      if (!lista->Locate("ID_NOTA_FISCAL", trabalho.FieldByName("ID_NOTA_FISCAL").Value())) continue;
      // The single-note query has no SEL column, so only the lists are edited.
      if (lista->FindField("SEL")) {
        lista->Edit();
        lista->FieldByName("SEL").SetAsInteger(1);
        lista->Post();
      }
      if (visivel(TabSheetNFe) && lista->FieldByName("SITUACAO").AsString() == "C") GroupCancelamento->SetVisible(true);
    }
  } catch (const std::exception& e) {
    // A failed refresh does not undo the finished operation, so it is only logged. Black keeps
    // exibirLog from also opening a warning, which it may do for red lines.
    exibirLog(e.what(), clBlack);
  }
}

void TF_eDoc::verificaSelecaoAutorizada(platform::db::TDataSet& q) {
  std::string recusadas;
  bool algum = false;
  // Reads from the current row and leaves the query at its end, so a caller positions it before
  // this call and again before its own loop.
  for (; !q.Eof(); q.Next()) {
    algum = true;
    const std::string s = q.FieldByName("SITUACAO").AsString();
    const bool normal = q.FieldByName("FORMA_EMISSAO").AsInteger() == 1;
    // An authorised note always passes; D and P pass only when the form of emission is not the
    // normal one, 1. So "P" with form 4 may be printed, "P" with form 1 may not, and neither may
    // "C".
    if (s != "A" && ((s != "D" && s != "P") || normal))
      recusadas += (recusadas.empty() ? "" : ",") + q.FieldByName("NUMERO_DOCUMENTO").AsString();
  }
  // The numbers are gathered first, so that one message names all the refused notes; a single one
  // stops the printing of the whole selection.
  if (!recusadas.empty()) {
    MessageDlg("Não é permitido a impressão dos Documentos da(s) nota(s) " + recusadas +
                   " pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas ou Emitidas em "
                   "Contingência! ",
               TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  // Tells an empty selection apart from one in which each note passed, since both leave the
  // refused list empty.
  if (!algum) {
    MessageDlg("Atenção! Selecione uma nota para prosseguir! ", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
}

// The NF-e observations of the manifest and purchase-order tabs: only notes
// still being typed (all of the selection in D) take a new text.
void TF_eDoc::observacoes(TObject*) {
  TQuery& w = selecionarNFe();
  if (w.IsEmpty()) {
    MessageDlg("Selecione uma nota para prosseguir!", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  bool digitacao = true;
  // One note in another situation is enough to refuse the whole selection.
  for (w.First(); !w.Eof(); w.Next()) digitacao = digitacao && w.FieldByName("SITUACAO").AsString() == "D";
  if (!digitacao) {
    MessageDlg("Somente é permitido alterar observações de notas fiscais em digitaçao!", TMsgDlgType::mtWarning,
               mbOK);
    platform::Abort();
  }
  // The loop above ended past the last row, so the cursor has to go back before the id is read.
  w.First();
  abreObservacoes(w.FieldByName("ID_NOTA_FISCAL").Value(), Variant::Null(), Variant::Null());
}

// Q_Observacoes on the first selected document of one kind (the others
// null), and the dialog shown modally and released.
void TF_eDoc::abreObservacoes(const Variant& nota, const Variant& cte, const Variant& mdfe) {
  Q_Observacoes->Close();
  // The note's id goes to both the incoming and the outgoing parameter, because the caller does
  // not say which kind it is; the union returns the one that exists.
  Q_Observacoes->ParamByName("ID_NE").SetValue(nota);
  Q_Observacoes->ParamByName("ID_NS").SetValue(nota);
  Q_Observacoes->ParamByName("ID_CTE").SetValue(cte);
  Q_Observacoes->ParamByName("ID_MDFE").SetValue(mdfe);
  Q_Observacoes->Open();
  F_eDocObservacao = Create<TF_eDocObservacao>(*this);
  // Releases the dialog and clears the global pointer when the function ends, also when ShowModal
  // throws.
  struct Libera {
    ~Libera() { FreeAndNil(F_eDocObservacao); }
  } libera;
  F_eDocObservacao->ShowModal();
}

// ---- the list's e-Doc button ----------------------------------------------------------------

void AbreGerenciador(TComponent*, int idNotaFiscal) {
  // Creates the form in the global F_eDoc, which the guard below releases and sets back to null
  // once the modal run is over.
  Application->CreateForm(F_eDoc);
  struct Libera {
    ~Libera() { FreeAndNil(F_eDoc); }
  } libera;
  // The situation returned by gerenciarNFe is not used here; a caller that needs it has to reload
  // its own row.
  F_eDoc->gerenciarNFe(idNotaFiscal);
}

namespace {
// Exists for the effect of its initialiser: it registers AbreGerenciador while the program starts,
// so the invoice list can open this form through the contract in core without including this unit.
const bool kRegistrado = core::GerenciarNFe().Registra(&AbreGerenciador);
}

}  // namespace edoc
