// U_Nota_Entrada_Novo_MultiCTe.cpp - the list's "Multi CTe" tab: Q_MultiCTE
// and its grid, the import of the current CT-e and the jump to its invoice.
//
// The stored CT-e is outside data: it reaches a form only after the import's
// check (size, DOCTYPE, well-formed, root), and keys and protocols reach SQL
// only as bound values.
#include "entry_invoice/U_Nota_Entrada_Novo_MultiCTe.h"

#include "core/RotinasBanco.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/ImportacaoDocumento.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo_ImportaXML.h"
#include "entry_invoice/items/U_RegraImpostoEntrada.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"
#include "platform/xml/XMLDocument.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;

namespace {

constexpr const char* kVersaoNaoSuportada =
    "Versão de XML não suportada! Apenas permitida versão 4.00 do layout da NFe!";
// Upper case because both comparisons pass TIPO through AnsiUpperCase first. It must stay equal,
// letter for letter, to the literal 'MultiCTe Complementar' in the second half of kSqlMultiCTE. If
// the two drift apart, a complementary row is taken for an ordinary one, with the wrong category
// and the wrong table for its error.
constexpr const char* kComplementar = "MULTICTE COMPLEMENTAR";

/// The tab's statement (tag "PRG#1753"): the company's CT-e and complementary CT-e not
/// finished, of the period; the search's condition at each /*FILTRO*/.
constexpr const char* kSqlMultiCTE =
    "SELECT /*PRG#1753*/ 'MultiCTe' TIPO, I.ID_ITEM_MULTICTE, I.SEQUENCIAL_ROMANEIO, I.SEQUENCIAL_PEDIDO,\n"
    "       I.INTEGRADO, I.PROTOCOLO_INTEGRACAO, I.PROTOCOLO_INTEGRACAO_CARGA, I.TOKEN_NF, I.CTE_NUMERO,\n"
    "       I.CTE_SERIE, I.CTE_CHAVE_ACESSO, I.CTE_DATA_EMISSAO, I.CTE_SITUACAO,\n"
    "       DECODE(I.CTE_SITUACAO, 'A', 'Autorizada', 'C', 'Cancelada', 'G', 'Denegada', 'D', 'Digitação',\n"
    "              'P', 'Processamento', 'R', 'Rejeitada', 'T', 'Transmitida', 'V', 'Validada',\n"
    "              'I', 'Incompleta') DESCRICAO_CTE_SITUACAO,\n"
    "       I.CTE_XML, I.CTE_PDF, I.CTE_LOG_ERROS, I.CTE_FINALIZADO,\n"
    "       MDE.ID_MDECONSULTARETORNO, MDE.SERIE, MDE.NNF, MDE.SITUACAO_NFE SITUACAO, MDE.CNPJ_EMITENTE CNPJ,\n"
    "       MDE.NOME_EMITENTE NOMEEMITENTE, MDE.VALOR_TOTAL VALORTOTAL, MDE.DHEMI DTEMISSAO,\n"
    "       MDE.TIPO_CONSULTA ESPECIE, DECODE(MDE.XML_DOWNLOAD, 'S', 'Sim', 'Não') XML,\n"
    "       NVL(F.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE) CODIGO_CLIENTE_FORNECEDOR,\n"
    "       DECODE(F.CGC, NULL, C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) RAZAO_SOCIAL_EMITENTE,\n"
    "       N.SEQUENCIAL_NOTA_ENTRADA, N.SITUACAO SITUACAO_NOTA_ENTRADA, N.NUMERO_DOCUMENTO DOCUMENTO_NOTA_ENTRADA,\n"
    "       N.DATA_EMISSAO EMISSAO_NOTA_ENTRADA, N.SERIE SERIE_NOTA_ENTRADA\n"
    "  FROM TALVO_VEN.ITEM_MULTICTE I, TALVO_FIS.MDE_CONSULTARETORNO MDE, TALVO_MAT.FORNECEDOR F,\n"
    "       TALVO_FIN.CLIENTE C,\n"
    "       (SELECT NE.SEQUENCIAL_NOTA_ENTRADA, NE.SITUACAO, NE.NOTA_ENTRADA NUMERO_DOCUMENTO, NE.DATA_EMISSAO,\n"
    "               NE.SERIE, NE.CHAVE_ACESSO_NFE, NE.CODIGO_EMPRESA, NE.CODIGO_CLIENTE, NE.CODIGO_FORNECEDOR\n"
    "          FROM TALVO_MAT.NOTA_ENTRADA NE) N\n"
    " WHERE I.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND NVL(I.CTE_FINALIZADO, 0) = 0\n"
    "   AND (TRUNC(I.CTE_DATA_EMISSAO) BETWEEN :DATA_INICIAL AND :DATA_FINAL OR :ELIMINAR_FILTRO_DATA = 1)\n"
    "   AND MDE.CHAVE(+) = I.CTE_CHAVE_ACESSO\n"
    "   AND MDE.CODIGO_EMPRESA(+) = I.CODIGO_EMPRESA\n"
    "   AND F.CGC(+) = SUBSTR(I.CTE_CHAVE_ACESSO, 7, 14)\n"
    "   AND C.CGC(+) = SUBSTR(I.CTE_CHAVE_ACESSO, 7, 14)\n"
    "   AND N.CHAVE_ACESSO_NFE(+) = I.CTE_CHAVE_ACESSO\n"
    "   AND N.CODIGO_EMPRESA(+) = I.CODIGO_EMPRESA\n"
    "   /*FILTRO*/\n"
    "UNION ALL\n"
    "SELECT 'MultiCTe Complementar' TIPO, I.ID_MULTICTE_COMPLEMENTAR ID_ITEM_MULTICTE, NULL SEQUENCIAL_ROMANEIO,\n"
    "       NULL SEQUENCIAL_PEDIDO, I.INTEGRADO, I.PROTOCOLO_INTEGRACAO, NULL PROTOCOLO_INTEGRACAO_CARGA,\n"
    "       NULL TOKEN_NF, I.CTE_NUMERO, I.CTE_SERIE, I.CTE_CHAVE_ACESSO, I.CTE_DATA_EMISSAO, I.CTE_SITUACAO,\n"
    "       DECODE(I.CTE_SITUACAO, 'A', 'Autorizada', 'C', 'Cancelada', 'G', 'Denegada', 'D', 'Digitação',\n"
    "              'P', 'Processamento', 'R', 'Rejeitada', 'T', 'Transmitida', 'V', 'Validada',\n"
    "              'I', 'Incompleta') DESCRICAO_CTE_SITUACAO,\n"
    "       I.CTE_XML, NULL CTE_PDF, I.CTE_LOG_ERROS, I.CTE_FINALIZADO,\n"
    "       MDE.ID_MDECONSULTARETORNO, MDE.SERIE, MDE.NNF, MDE.SITUACAO_NFE SITUACAO, MDE.CNPJ_EMITENTE CNPJ,\n"
    "       MDE.NOME_EMITENTE NOMEEMITENTE, MDE.VALOR_TOTAL VALORTOTAL, MDE.DHEMI DTEMISSAO,\n"
    "       MDE.TIPO_CONSULTA ESPECIE, DECODE(MDE.XML_DOWNLOAD, 'S', 'Sim', 'Não') XML,\n"
    "       NVL(F.CODIGO_FORNECEDOR, C.CODIGO_CLIENTE) CODIGO_CLIENTE_FORNECEDOR,\n"
    "       DECODE(F.CGC, NULL, C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) RAZAO_SOCIAL_EMITENTE,\n"
    "       N.SEQUENCIAL_NOTA_ENTRADA, N.SITUACAO SITUACAO_NOTA_ENTRADA, N.NUMERO_DOCUMENTO DOCUMENTO_NOTA_ENTRADA,\n"
    "       N.DATA_EMISSAO EMISSAO_NOTA_ENTRADA, N.SERIE SERIE_NOTA_ENTRADA\n"
    "  FROM TALVO_VEN.MULTICTE_COMPLEMENTAR I, TALVO_FIS.MDE_CONSULTARETORNO MDE, TALVO_MAT.FORNECEDOR F,\n"
    "       TALVO_FIN.CLIENTE C,\n"
    "       (SELECT NE.SEQUENCIAL_NOTA_ENTRADA, NE.SITUACAO, NE.NOTA_ENTRADA NUMERO_DOCUMENTO, NE.DATA_EMISSAO,\n"
    "               NE.SERIE, NE.CHAVE_ACESSO_NFE, NE.CODIGO_EMPRESA, NE.CODIGO_CLIENTE, NE.CODIGO_FORNECEDOR\n"
    "          FROM TALVO_MAT.NOTA_ENTRADA NE) N\n"
    " WHERE I.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND NVL(I.CTE_FINALIZADO, 0) = 0\n"
    "   AND (TRUNC(I.CTE_DATA_EMISSAO) BETWEEN :DATA_INICIAL AND :DATA_FINAL OR :ELIMINAR_FILTRO_DATA = 1)\n"
    "   AND MDE.CHAVE = I.CTE_CHAVE_ACESSO\n"
    "   AND MDE.CODIGO_EMPRESA = I.CODIGO_EMPRESA\n"
    "   AND F.CGC(+) = MDE.CNPJ_EMITENTE\n"
    "   AND C.CGC(+) = MDE.CNPJ_EMITENTE\n"
    "   AND N.CHAVE_ACESSO_NFE(+) = I.CTE_CHAVE_ACESSO\n"
    "   AND N.CODIGO_EMPRESA(+) = I.CODIGO_EMPRESA\n"
    "   /*FILTRO*/\n"
    " ORDER BY 2 DESC";

/// The company's integration parameters, its own row before a parent's.
constexpr const char* kSqlParametroMultiCte =
    "SELECT NVL(P.MULTICTE_CATEGORIA, 0) MULTICTE_CATEGORIA, NVL(P.MULTICTE_COMP_CATEGORIA, 0) MULTICTE_COMP_CATEGORIA,\n"
    "       NVL(P.MULTICTE_CONTA_CONTABIL, 0) MULTICTE_CONTA_CONTABIL,\n"
    "       NVL(P.MULTICTE_OBJETO_CUSTO, 0) MULTICTE_OBJETO_CUSTO,\n"
    "       CC.DESCRICAO DESCR_CONTA_CONTABIL_MC, NVL(CC.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO, CC.CONTA,\n"
    "       OC.DESCRICAO DESCR_OBJETO_CUSTO_MC\n"
    "  FROM TALVO_VEN.PARAMETROS P, TALVO_FIS.CONTA_CONTABIL CC, TALVO_GER.OBJETO_CUSTO OC\n"
    " WHERE (P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "        OR P.CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM TALVO_FIS.FILIAL FI\n"
    "                                 WHERE FI.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))\n"
    "   AND CC.CONTA(+) = P.MULTICTE_CONTA_CONTABIL\n"
    "   AND CC.CODIGO_EMPRESA(+) = P.CODIGO_EMPRESA\n"
    "   AND OC.CODIGO_OBJETO_CUSTO(+) = P.MULTICTE_OBJETO_CUSTO\n"
    " ORDER BY DECODE(P.CODIGO_EMPRESA, :CODIGO_EMPRESA, 0, 1)";

// There is no condition on the invoice's SITUACAO, so an invoice in any state counts as existing.
// The order matters because only the first row is read: the lowest SEQUENCIAL_NOTA_ENTRADA is the
// one named in the message.
constexpr const char* kSqlConsultaNota =
    "SELECT NOTA_ENTRADA, DATA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA\n"
    " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND CHAVE_ACESSO_NFE = :CHAVE_ACESSO\n"
    " ORDER BY SEQUENCIAL_NOTA_ENTRADA";

// One grid column as montaGrade builds it. The table below fills it by position, so a new member
// goes at the end or every row has to change.
struct Coluna {
  const char* caption;
  const char* campo;
  int largura;
  int banda;  ///< 0 "Multi CTe", 1 "Nota Entrada"; -1 hidden
};
// Columns are created in this order, whatever their band. Captions may repeat ("Documento" stands
// for both CTE_NUMERO and DOCUMENTO_NOTA_ENTRADA), but campo must be unique because the column's
// component name is built from it.
constexpr Coluna kColunas[] = {
    {"Documento", "CTE_NUMERO", 70, 0},
    {"Série", "CTE_SERIE", 40, 0},
    {"Chave de Acesso", "CTE_CHAVE_ACESSO", 290, 0},
    {"Data Emissão", "CTE_DATA_EMISSAO", 110, 0},
    {"Erro", "CTE_LOG_ERROS", 300, 0},
    {"Série", "SERIE_NOTA_ENTRADA", 40, 1},
    {"Documento", "DOCUMENTO_NOTA_ENTRADA", 70, 1},
    {"Data Emissão", "EMISSAO_NOTA_ENTRADA", 90, 1},
    {"Situação", "DESCRICAO_CTE_SITUACAO", 90, 0},
    {"Tipo", "TIPO", 130, 0},
    {"ID_ITEM_MULTICTE", "ID_ITEM_MULTICTE", 40, -1},
    {"PROTOCOLO_INTEGRACAO", "PROTOCOLO_INTEGRACAO", 40, -1},
    {"CTE_SITUACAO", "CTE_SITUACAO", 40, -1},
    {"NNF", "NNF", 40, -1},
    {"SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", 40, -1},
    {"SITUACAO_NOTA_ENTRADA", "SITUACAO_NOTA_ENTRADA", 40, -1},
    {"CODIGO_CLIENTE_FORNECEDOR", "CODIGO_CLIENTE_FORNECEDOR", 40, -1},
    {"RAZAO_SOCIAL_EMITENTE", "RAZAO_SOCIAL_EMITENTE", 200, -1},
};

// A free function, so that a single registration serves every list: the list comes in as the
// argument and its own tab is looked up. A list without the tab is left alone.
void pesquisa(TF_Nota_Entrada_Novo& lista) {
  if (TMultiCTe* aba = MultiCTeDa(lista)) aba->Pesquisa();
}

/// A refusal already recorded on the row: it ends the import without another record.
class ERecusaRegistrada : public platform::EAbort {};

std::string texto(const std::exception& e) { return e.what(); }

}  // namespace

// The returned text is also the answer: ImportaMultiCTe treats a non-empty string as "already
// imported" and records it unchanged on the row, so "" must be kept for the case of no invoice.
std::string MensagemNotaExistente(double empresa, const std::string& chave) {
  auto q = core::NovaQuery();
  q->SQL.SetText(kSqlConsultaNota);
  q->ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
  q->ParamByName("CHAVE_ACESSO").SetAsString(chave);
  q->Open();
  if (q->IsEmpty()) return "";
  return "Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema\r\n\r\nDocumento: " +
         q->FieldByName("NOTA_ENTRADA").AsString() + "\r\nData de Entrada: " +
         q->FieldByName("DATA_ENTRADA").AsString() + "\r\nChave de Acesso: " + chave;
}

void RetornaVersaoXML(const std::string& xml, const std::string& especie, std::string& versao,
                      platform::xml::TXMLDocument* lido) {
  // The comparison is exact and case-sensitive. Anything other than "NFE" is read as a CT-e, and
  // only that path fills `lido`; an NF-e leaves the tree untouched.
  if (especie != "NFE") {
    versao = VersaoLayoutCTe()(xml, lido);
    return;
  }
  // A plain text search, tied to no element: it needs double quotes and no spaces around the
  // equals sign. The early return lets 2.00 win even when another version also appears in the
  // text.
  if (xml.find("versao=\"2.00\"") != std::string::npos) {
    versao = "2.00";
    return;
  }
  // Both tests run, so the order decides. A text holding both versao="3.10" and versao="4.00" is
  // first set to "3.10" and then overwritten with "4.00".
  if (xml.find("versao=\"3.10\"") != std::string::npos) versao = "3.10";
  if (xml.find("versao=\"4.00\"") != std::string::npos) versao = "4.00";
}

// Looks the tab up by the name its constructor sets. The cast also yields nullptr if a component
// of another class carries that name.
TMultiCTe* MultiCTeDa(TF_Nota_Entrada_Novo& lista) {
  return dynamic_cast<TMultiCTe*>(lista.FindComponent("MultiCTe"));
}

TMultiCTe& MontaMultiCTe(TF_Nota_Entrada_Novo& lista) {
  // A function-local static, so the search handler is registered once per process, on the first
  // list, and not again for each list opened later.
  static const bool kRegistrado = PesquisaMultiCTe().Registra(&pesquisa);
  (void)kRegistrado;
  // Not a leak: the constructor passes the list to TComponent as owner, and the list frees the tab
  // with its other components.
  return *new TMultiCTe(lista);
}

// ---- construction ---------------------------------------------------------------------

TMultiCTe::TMultiCTe(TF_Nota_Entrada_Novo& lista) : TComponent(&lista), Lista(lista) {
  // MultiCTeDa finds the tab by this name; change both together.
  SetName("MultiCTe");
  // This object, the data source and the parameter query are created without an owner, so the
  // destructor has to delete them. Q_MultiCTE belongs to the list and is only configured here.
  UpMultiCTE = new platform::db::TUpdateSQL();
  DS_MultiCTE = new platform::db::TDataSource(lista.Q_MultiCTE);
  Q_ParametroMultiCte = new platform::db::TQuery();
  Q_ParametroMultiCte->Name = "Q_ParametroMultiCte";
  Q_ParametroMultiCte->DatabaseName = "Data_Base";
  Q_ParametroMultiCte->SQL.SetText(kSqlParametroMultiCte);
  platform::db::TQuery& q = *lista.Q_MultiCTE;
  q.SQL.SetText(kSqlMultiCTE);
  // The tab never applies it: the rows change only through the error log and the imports.
  UpMultiCTE->ModifySQL.SetText(
      "UPDATE TALVO_VEN.ITEM_MULTICTE SET CTE_LOG_ERROS = :CTE_LOG_ERROS, CTE_FINALIZADO = :CTE_FINALIZADO\n"
      " WHERE ID_ITEM_MULTICTE = :OLD_ID_ITEM_MULTICTE");
  q.UpdateObject = UpMultiCTE;
  q.SetCachedUpdates(true);
  // Runs after DS_MultiCTE exists, since the view takes that pointer while it is being built.
  montaGrade();
  montaControles();
}

// The list's queries may be gone already: the list frees its components last.
TMultiCTe::~TMultiCTe() {
  // Only the ownerless objects are deleted. The grid, buttons and panel were created with the list
  // as owner, and deleting them here as well would free them twice.
  delete Q_ParametroMultiCte;
  delete DS_MultiCTE;
  delete UpMultiCTE;
}

void TMultiCTe::montaGrade() {
  // The list owns the grid and the tab sheet shows it. The numbers are left, top, width and
  // height: the buttons occupy 4 to 30 vertically, so the grid starts at 34.
  cxGridMultiCTE = CriaControle<TcxGrid>(&Lista, Lista.tsMultiCTe, "cxGridMultiCTE", 4, 34, 988, 486);
  view_MultiCTE = new TcxGridDBBandedTableView(&Lista);
  view_MultiCTE->SetName("view_MultiCTE");
  view_MultiCTE->DataController.DataSource = DS_MultiCTE;
  // Both fields are needed for a unique row key. ID_ITEM_MULTICTE comes from two tables joined by
  // UNION ALL, so the same number can appear once as an ordinary CT-e and once as a complementary
  // one.
  view_MultiCTE->DataController.KeyFieldNames = "TIPO;ID_ITEM_MULTICTE";
  view_MultiCTE->OptionsData.Editing = false;
  view_MultiCTE->OptionsData.Inserting = false;
  view_MultiCTE->OptionsData.Deleting = false;
  view_MultiCTE->OptionsView.GroupByBox = false;
  view_MultiCTE->Bands = {"Multi CTe", "Nota Entrada"};
  for (const Coluna& c : kColunas) {
    TcxGridDBColumn* col = view_MultiCTE->CreateColumn();
    // For example, CTE_NUMERO becomes "view_MultiCTECTE_NUMERO".
    col->SetName(std::string("view_MultiCTE") + c.campo);
    col->Caption = c.caption;
    col->DataBinding.FieldName = c.campo;
    col->Width = c.largura;
    col->Visible = c.banda >= 0;
    // A hidden column has banda -1, which is no valid index into Bands, so it is parked in band 0
    // and kept out of sight by Visible.
    col->BandIndex = c.banda < 0 ? 0 : c.banda;
    col->Options.Editing = false;
  }
  cxGridMultiCTE->AddLevel(view_MultiCTE);
  view_MultiCTE->OnDblClick = [this](TObject* s) { view_MultiCTEDblClick(s); };
  // The view and the grid share the handler, so a double click reported by either one makes the
  // same jump.
  cxGridMultiCTE->OnDblClick = view_MultiCTE->OnDblClick;
}

void TMultiCTe::montaControles() {
  TTabSheet* aba = Lista.tsMultiCTe;
  // The buttons say what their hints say: the form file gave them glyphs only.
  auto botao = [&](const char* nome, const char* texto, int x, int largura, void (TMultiCTe::*acao)(TObject*)) {
    // The caption doubles as the hint, and top 4 with height 26 puts each button on the same row
    // above the grid.
    auto* b = CriaControle<TSpeedButton>(&Lista, aba, nome, x, 4, largura, 26);
    b->SetCaption(texto);
    b->SetHint(texto);
    b->SetShowHint(true);
    // acao is captured by value because the lambda outlives this call to botao; a reference to the
    // parameter would dangle by the first click.
    b->OnClick = [this, acao](TObject* s) { (this->*acao)(s); };
    return b;
  };
  btnImportarMultiCTE =
      botao("btnImportarMultiCTE", "Importar Multi CTe", 340, 130, &TMultiCTe::btnImportarMultiCTEClick);
  btnPosicinarInconcistencia = botao("btnPosicinarInconcistencia", "Posicionar na Inconsistência", 475, 190,
                                     &TMultiCTe::btnPosicinarInconcistenciaClick);
  // The position given here is provisional: the import centres the panel each time before showing
  // it.
  pnlGerandoNota = CriaControle<TPanel>(&Lista, aba, "pnlGerandoNota", 0, 0, 300, 60);
  pnlGerandoNota->SetCaption("Aguarde, criando nota!");
  pnlGerandoNota->SetVisible(false);
}

// ---- the search ----------------------------------------------------------------------------

void TMultiCTe::Pesquisa() {
  PesquisaAbaImportacao(Lista, *Lista.Q_MultiCTE, TF_Nota_Entrada_Novo::TAbaPesquisa::MultiCTe,
                        *Lista.cxDataInicialMultiCTE, *Lista.cxDataFinalMultiCTE);
}

// ---- the error column ---------------------------------------------------------------------------

void TMultiCTe::GravaLogErroMultiCTE(std::int64_t FProtocoloIntegracao, const std::string& FMessage) {
  platform::db::TQuery& linha = *Lista.Q_MultiCTE;
  // The table follows the row that is current now, not the protocol passed in. A caller must
  // therefore not move Q_MultiCTE between reading the protocol and recording the error. With the
  // query closed or empty, ITEM_MULTICTE is used.
  const bool complementar = linha.Active() && !linha.IsEmpty() &&
                            platform::AnsiUpperCase(linha.FieldByName("TIPO").AsString()) == kComplementar;
  auto q = core::NovaQuery();
  q->SQL.Add(complementar ? "UPDATE TALVO_VEN.MULTICTE_COMPLEMENTAR" : "UPDATE TALVO_VEN.ITEM_MULTICTE");
  q->SQL.Add("   SET CTE_LOG_ERROS = :CTE_LOG_ERROS WHERE PROTOCOLO_INTEGRACAO = :PROTOCOLO_INTEGRACAO");
  // An empty message is written as NULL, which is how a new import clears the previous error.
  q->ParamByName("CTE_LOG_ERROS").SetValue(FMessage.empty() ? Variant::Null() : Variant(FMessage));
  // The protocol is bound as a double, which is exact for whole numbers up to 2^53. Every row of
  // the chosen table with that protocol gets the text.
  q->ParamByName("PROTOCOLO_INTEGRACAO").SetAsFloat(double(FProtocoloIntegracao));
  q->ExecSQL();
}

void TMultiCTe::NotificarErroMultiCTE(TObject*, const std::exception& E) {
  platform::db::TQuery& q = *Lista.Q_MultiCTE;
  // The exception arrives without saying which CT-e it concerns, so the current row is assumed to
  // be the one being imported. Without a current row the protocol is 0.
  const std::int64_t protocolo =
      q.Active() && !q.IsEmpty() ? std::int64_t(q.FieldByName("PROTOCOLO_INTEGRACAO").AsFloat()) : 0;
  GravaLogErroMultiCTE(protocolo, texto(E));
}

// ---- the import ------------------------------------------------------------------------------------

void TMultiCTe::btnImportarMultiCTEClick(TObject*) {
  platform::db::TQuery& q = *Lista.Q_MultiCTE;
  if (!q.Active() || q.IsEmpty()) return;
  // Read once, before anything else runs, so every message of this click goes to the same
  // protocol.
  const std::int64_t protocolo = std::int64_t(q.FieldByName("PROTOCOLO_INTEGRACAO").AsFloat());
  auto registra = [&](const std::string& m) { GravaLogErroMultiCTE(protocolo, m); };
  // The order of the handlers below matters. ERecusaRegistrada derives from EAbort, so it has to
  // be caught first; otherwise the precise reason just recorded would be overwritten by the
  // general "interrompida" text.
  try {
    // Clears the error of an earlier attempt, so that a successful import leaves the column empty.
    registra("");
    if (!ImpostoEntradaAutomatico()) {
      registra("É necessário ativar as Regras de Imposto Automático para realizar a importação do Multi Cte");
      throw ERecusaRegistrada();
    }
    const Variant inicio = InicioImpostoEntradaAutomatico();
    const platform::TDateTime emissao = q.FieldByName("CTE_DATA_EMISSAO").AsDateTime();
    // Only the day counts. With the rules activated at 15:00, a CT-e issued at 08:00 that same day
    // passes, and one issued at 23:59 the day before is refused. Without an activation date there
    // is no limit.
    if (!inicio.IsClear() && platform::DateOf(emissao) < platform::DateOf(inicio.AsDateTime())) {
      registra("Data de Emissão é \"anterior\" a data de ativação das Regras de Imposto Automático");
      throw ERecusaRegistrada();
    }
    const double empresa = Lista.EmpresaSelecionada();
    platform::db::TQuery& p = *Q_ParametroMultiCte;
    // Reopened for each import, since the selected company may have changed. It stays open on
    // purpose: ImportaMultiCTe reads the account and the cost object from the same row.
    p.Close();
    p.ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
    p.Open();
    // A company with no parameter row reads as 0 for every setting, so it stops at the category
    // refusal just below.
    auto numero = [&](const char* campo) { return p.IsEmpty() ? 0.0 : p.FieldByName(campo).AsFloat(); };
    const bool complementar = platform::AnsiUpperCase(q.FieldByName("TIPO").AsString()) == kComplementar;
    // Kept in a member because ImportaMultiCTe copies it into the data handed to the form.
    id_categoria_MultiCTe = numero(complementar ? "MULTICTE_COMP_CATEGORIA" : "MULTICTE_CATEGORIA");
    if (id_categoria_MultiCTe == 0) {
      registra("Não foi configurado uma \"Categoria de Entrada\" para a importação do Multi Cte!\r\n"
               "Verifique em: Parâmetros Módulo de Vendas -> Aba \"Multi CTe\" -> \"Categoria CTe\".");
      throw ERecusaRegistrada();
    }
    // The parameters read 0 for a setting left empty.
    if (numero("MULTICTE_CONTA_CONTABIL") == 0) {
      registra("Não foi configurado uma \"Conta Contábil\" para a importação do Multi Cte!\r\n"
               "Verifique em: Parâmetros Módulo de Vendas -> Aba \"Multi CTe\" -> Distribuição Financeira -> "
               "\"Conta Contábil\".");
      throw ERecusaRegistrada();
    }
    // The cost object is required only when the account uses cost centres: flag 0 with object 0
    // passes, flag 1 with object 0 is refused.
    if (numero("POSSUI_CENTRO_CUSTO") == 1 && numero("MULTICTE_OBJETO_CUSTO") == 0) {
      registra("Não foi configurado um \"Objeto de Custo\" para a importação do Multi Cte!\r\n"
               "Verifique em: Parâmetros Módulo de Vendas -> Aba \"Multi CTe\" -> Distribuição Financeira -> "
               "\"Objeto de Custo\".");
      throw ERecusaRegistrada();
    }
    // Centred by the list's size: a list 1000 wide and the panel's 300 give a left of 350.
    pnlGerandoNota->SetLeft((Lista.Width() - pnlGerandoNota->Width()) / 2);
    pnlGerandoNota->SetTop((Lista.Height() - pnlGerandoNota->Height()) / 2);
    pnlGerandoNota->SetVisible(true);
    // Hides the panel however the import ends. It is destroyed while the try block unwinds, so the
    // panel is already gone when a handler records the error.
    platform::UndoGuard esconde([this] { pnlGerandoNota->SetVisible(false); });
    ImportaMultiCTe(Variant(empresa), q.FieldByName("CTE_CHAVE_ACESSO").AsString(), q.FieldByName("NNF").AsString());
  } catch (const ERecusaRegistrada&) {
  } catch (const platform::EAbort&) {
    // A form's silent abort: it showed nothing, so the row says the import stopped.
    registra("Importação do Multi CTe interrompida.");
  } catch (const std::exception& e) {
    registra(texto(e));
  }
  // Reached after success, refusal and failure alike. The error was written to the database only,
  // so the grid shows it, or the new invoice, after this search.
  Lista.btnLocalizaClick(Lista.btnLocaliza);
}

void TMultiCTe::ImportaMultiCTe(const Variant& Empresa, const std::string& Chave, const std::string&) {
  platform::db::TQuery& q = *Lista.Q_MultiCTE;
  const std::int64_t protocolo = std::int64_t(q.FieldByName("PROTOCOLO_INTEGRACAO").AsFloat());
  // Never returns. The code after each call relies on that, for example when it reads the XML
  // without testing for null again.
  auto recusa = [&](const std::string& m) {
    GravaLogErroMultiCTE(protocolo, m);
    throw ERecusaRegistrada();
  };
  platform::db::TQuery& edoc = *Lista.Q_ParametrosEDoc;
  edoc.Close();
  edoc.ParamByName("CODIGO_EMPRESA").SetValue(Empresa);
  edoc.Open();
  codEmpresa = Empresa;

  const Variant xml = q.FieldByName("CTE_XML").Value();
  // Checked before the document is filled in, so a row whose CT-e was never stored gets its own
  // message and not a parsing error.
  if (xml.IsClear()) recusa("Erro ao importar XML do CTe: Chave de Acesso: " + Chave + " não encontrada!");
  TDocumentoImportacao doc;
  doc.CodigoEmpresa = Empresa.AsFloat();
  doc.UfEmpresa = edoc.IsEmpty() ? std::string() : edoc.FieldByName("UF").AsString();
  doc.ChaveAcesso = Chave;
  doc.Especie = "CTE";
  doc.Xml = xml.AsString();
  std::string versao;
  // Tested outside the try below, so that this text is recorded as it is, without the "Erro ao
  // importar XML" prefix.
  if (!VersaoLayoutCTe().Disponivel()) recusa(core::TextoIndisponivel(VersaoLayoutCTe().OQue()));
  // the check parses the text once; the form takes the tree over
  auto lido = std::make_shared<platform::xml::TXMLDocument>();
  try {
    RetornaVersaoXML(doc.Xml, "CTE", versao, lido.get());
    // Thrown inside the try so that the handler below adds the prefix and the access key. An empty
    // version is refused here too.
    if (versao != "3.00" && versao != "4.00") throw platform::Exception(kVersaoNaoSuportada);
  } catch (const platform::EAbort&) {
    // A silent abort keeps its type, so the click handler records it as an interrupted import and
    // not as an XML error.
    throw;
  } catch (const std::exception& e) {
    recusa("Erro ao importar XML: " + texto(e) + " - Chave de Acesso: " + Chave);
  }
  // Set only once the version has been accepted, so a refused CT-e leaves the previous value in
  // place.
  VersaoXMLCTe = versao;
  // `lido` is empty from here on; the parsed tree is reached through doc.Lido.
  doc.Lido = std::move(lido);
  // A key with an invoice is not imported again (a retry after a failure reported past the commit).
  const std::string existente = MensagemNotaExistente(doc.CodigoEmpresa, Chave);
  if (!existente.empty()) recusa(existente);

  TDadosMultiCTe dados;
  platform::db::TQuery& p = *Q_ParametroMultiCte;
  // The parameter query still stands on the row opened by the click handler. It cannot be empty
  // here, because a missing row gives category 0 and is refused before this method is called.
  dados.Emissao = q.FieldByName("CTE_DATA_EMISSAO").AsDateTime();
  dados.Categoria = id_categoria_MultiCTe;
  dados.Conta = p.FieldByName("CONTA").AsFloat();
  dados.ObjetoCusto = p.FieldByName("MULTICTE_OBJETO_CUSTO").AsFloat();
  dados.DescricaoConta = p.FieldByName("DESCR_CONTA_CONTABIL_MC").AsString();
  dados.DescricaoObjetoCusto = p.FieldByName("DESCR_OBJETO_CUSTO_MC").AsString();

  // Only "3.00" and "4.00" get this far, so the else branch means 4.00. V3 and V2 are form
  // generations, not layouts: the newer layout goes to V2.
  TImportaMultiCTe& importa = versao == "3.00" ? ImportaMultiCTeV3() : ImportaMultiCTeV2();
  if (!importa.Disponivel()) recusa(core::TextoIndisponivel(importa.OQue()));
  const TExceptionEvent anterior = Application->OnException;
  // Exceptions raised in a form's event handlers go to the application's handler and never reach
  // the click handler's catches. Replacing it sends them to the row as well.
  Application->OnException = [this](TObject* s, const std::exception& e) { NotificarErroMultiCTE(s, e); };
  // Created before the flag is set, so both the flag and the handler are undone even if the form
  // fails to open. `anterior` is captured by reference and is declared earlier, so it outlives the
  // guard.
  platform::UndoGuard volta([&] {
    Application->OnException = anterior;
    ImportacaoMultiCTe = false;
  });
  // The form's creation clears the flag; the import sets it again once the form exists.
  ImportacaoMultiCTe = true;
  // An exception that leaves this call passes through the guard first and is then recorded by the
  // click handler.
  importa(Lista, doc, dados);
}

// ---- the jump to the inconsistency ---------------------------------------------------------------

void TMultiCTe::btnPosicinarInconcistenciaClick(TObject*) {
  platform::db::TQuery& q = *Lista.Q_MultiCTE;
  if (!q.Active() || q.IsEmpty()) return;
  const int campo = Lista.ComboCampo->ItemIndex(), operador = Lista.ComboOperador->ItemIndex();
  const std::string busca = Lista.Word_Search->Text();
  // The jump borrows the user's search bar. The guard puts the field, the operator and the text
  // back on leaving, also when the search raises.
  platform::UndoGuard volta([&] {
    Lista.ComboCampo->SetItemIndex(campo);
    Lista.ComboOperador->SetItemIndex(operador);
    Lista.Word_Search->SetText(busca);
  });
  // The row's values are read before the page changes and the search runs, because the decisions
  // below must rest on the row the user chose.
  const bool semNota = q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").IsNull();
  const std::string situacao = q.FieldByName("SITUACAO_NOTA_ENTRADA").AsString();
  Lista.ComboCampo->SetItemIndex(1);
  Lista.ComboOperador->SetItemIndex(3);
  Lista.Word_Search->SetText(q.FieldByName("CTE_CHAVE_ACESSO").AsString());
  // A CT-e without an invoice is looked up on the XML import tab, one with an invoice on the
  // invoice list. The page has to be switched before the search button's handler is called.
  Lista.pgPrincipal->SetActivePage(semNota ? Lista.tsImportacaoXML : Lista.tsNotasEntrada);
  Lista.pgPrincipalChange(Lista.pgPrincipal);
  Lista.btnLocalizaClick(Lista.btnLocaliza);
  // Opens the invoice for editing only in situation "A" or "D" and only if the search found
  // something; otherwise the jump ends with the list positioned. The search bar is restored after
  // this click returns.
  if (!semNota && (situacao == "A" || situacao == "D") && !Lista.Q_Nota_Entrada->IsEmpty()) Lista.B_Altera->Click();
}

// Goes through the button, so a double click and the button follow one path.
void TMultiCTe::view_MultiCTEDblClick(TObject*) { btnPosicinarInconcistencia->Click(); }

// ---- the contracts the XML import area registers -------------------------------------------------

core::TContrato<std::string(const std::string&, platform::xml::TXMLDocument*)>& VersaoLayoutCTe() {
  // Built on first use, so a unit that registers during static initialisation finds it ready
  // whatever the order in which units are initialised. Returning a reference makes the registering
  // side and the caller share one instance.
  static core::TContrato<std::string(const std::string&, platform::xml::TXMLDocument*)> c("A leitura do CT-e");
  return c;
}

TImportaMultiCTe& ImportaMultiCTeV3() {
  // Used for layout 3.00. ImportaMultiCTe tests Disponivel before calling it and records the
  // unavailability on the row.
  static TImportaMultiCTe c("A importação de CT-e 3.00");
  return c;
}

TImportaMultiCTe& ImportaMultiCTeV2() {
  // Used for layout 4.00, with the same signature as the one above, so ImportaMultiCTe can choose
  // between them through one reference.
  static TImportaMultiCTe c("A importação de CT-e 4.00");
  return c;
}

core::TContrato<void(TF_Nota_Entrada_Novo&, const TDocumentoImportacao&,
                     const std::function<double(const std::string&)>&)>&
GeraEntradaV3() {
  // A single shared instance, as with the contracts above. Its signature differs: it takes a
  // callback from a string to a number in place of the TDadosMultiCTe.
  static core::TContrato<void(TF_Nota_Entrada_Novo&, const TDocumentoImportacao&,
                              const std::function<double(const std::string&)>&)>
      c("A geração de notas de entrada a partir do XML");
  return c;
}

}  // namespace entry_invoice
