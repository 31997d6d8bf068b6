// U_Nota_Entrada_Detalhe_Novo_Cabecalho.cpp - the header fields of the
// entry-invoice editor: their controls and lists, the category exit that
// switches the screen by the entry category, its lookup, the company
// parameters and model defaults, the own and the return numbering, and the
// small shared checks (tax-authority query switch, new financial return rule,
// the party placeholders).
//
// The parties are in U_Nota_Entrada_Detalhe_Novo_Partes.cpp, the document
// fields and the totals in U_Nota_Entrada_Detalhe_Novo_Documento.cpp, the
// transport, currency, commission and requester fields in
// U_Nota_Entrada_Detalhe_Novo_Transporte.cpp.
#include "core/RotinasTela.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/ConsultaSefaz.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Cabecalho_p.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace cabecalho {

// Warns and then aborts by exception, so no statement after a call to it runs. Use Aviso where the
// caller has to go on.
void Advertencia(const std::string& texto) {
  MessageDlg(texto, TMsgDlgType::mtWarning, mbOK);
  platform::Abort();
}

// Shows the same warning box as Advertencia but returns to the caller.
void Aviso(const std::string& texto) { MessageDlg(texto, TMsgDlgType::mtWarning, mbOK); }

// Accepts a null control and skips one that cannot take the focus, since setting the focus to a
// hidden or disabled control raises an error in the VCL.
void Foca(TWinControl* c) {
  if (c && c->CanFocus()) c->SetFocus();
}

}  // namespace cabecalho

using namespace cabecalho;

namespace {

// Edit mask for the plate: three letters, a blank, a digit, a letter or digit, and two digits.
// Both "ABC 1234" and "ABC 1D23" fit it. DBEdit28Exit sets it while the transport tab is in use
// and empties it otherwise.
constexpr const char* kPlaca = "LLL 0A00";

/// The categories the user may pick: active, and without or with a permission row for USER.
constexpr const char* kCategoriaPermitida =
    "   AND T.ATIVA = 1\n"
    "   AND (NVL(T.UTILIZA_PERMISSAO_USUARIO, 0) = 0 OR EXISTS\n"
    "        (SELECT 1 FROM TALVO_MAT.CATEGORIA_ENTRADA_USUARIO CU\n"
    "          WHERE CU.SEQUENCIAL_CATEGORIA_ENTRADA = T.SEQUENCIAL_CATEGORIA_ENTRADA\n"
    "            AND CU.USUARIO = USER))";

// One row of settings for the invoice's company. A missing XML version reads as '3.10', the same
// value the freight list falls back to when the company has no row at all.
std::string sqlParametros() {
  return "SELECT /*PRG #1754*/ serie_materia_prima, especie_materia_prima, controla_numeracao_nota,\n"
         "       especie_devolucao_saida, serie_devolucao_saida, fechamento_frete_faturamento,\n"
         "       gera_desc_tit_acordo_comercial, serie_nfe_ent_produtor_rural, serie_nfe_sai_produtor_rural,\n"
         "       especie_nfe_ent_produtor_rural, especie_nfe_sai_produtor_rural, LIMITE_QUEBRA_PESO,\n"
         "       NVL(versao_xml_nfe, '3.10') VERSAO_XML_NFE\n"
         "  FROM TALVO_VEN.PARAMETROS\n"
         " WHERE codigo_empresa = :codigo_empresa";
}

// SERIE_FORMATADA is the default series in its own format: '1' with the format '000' gives '001'.
// LTRIM drops the blank TO_CHAR keeps for the sign. Without a format the result is null, which is
// why the callers test FORMATO_SERIE before using it.
std::string sqlEspecieSerie() {
  return "SELECT /*PRG #1754*/ EF.ESPECIE_PADRAO, EF.SERIE_PADRAO, EF.FORMATO_SERIE,\n"
         "       LTRIM(TO_CHAR(TO_NUMBER(EF.SERIE_PADRAO), EF.FORMATO_SERIE)) SERIE_FORMATADA\n"
         "  FROM TALVO_FIS.MODELO_DOCUMENTO_EFD EF\n"
         " WHERE EF.CODIGO = :CODIGO";
}

// CODIGO is what the invoice stores in TIPO_FRETE: modality 0 becomes 'C', 1 becomes 'F', and the
// others keep their own number. The first digit of the XML version decides the list: '3.10' gives
// 3, so only the six listed modalities appear, while '4.00' gives 4 and lets all of them through.
std::string sqlModalidadeFrete() {
  return "SELECT /*PRG #1754*/ M.CODIGO_MODALIDADE_FRETE,\n"
         "       SUBSTR(M.CODIGO_MODALIDADE_FRETE || ' - ' || M.DESCRICAO, 1, 120) DESCRICAO,\n"
         "       DECODE(M.CODIGO_MODALIDADE_FRETE, 0, 'C', 1, 'F', TO_CHAR(M.CODIGO_MODALIDADE_FRETE)) CODIGO\n"
         "  FROM TALVO_FIS.MODALIDADE_FRETE_NFE M\n"
         " WHERE M.CODIGO_MODALIDADE_FRETE IN (0, 1, 2, 3, 4, 9)\n"
         "    OR TO_NUMBER(SUBSTR(:VERSAO_XML_NFE, 1, 1)) > 3\n"
         " ORDER BY M.CODIGO_MODALIDADE_FRETE";
}

/// The category's switches and its model (step 6 of the category exit).
std::string sqlCategoria() {
  // Nearly all switches read null as 0, so the exit can compare them as plain numbers.
  // CREDITO_CIAP, EXIGE_OS_MNT_APLICACAO_DIRETA and OBRIGATORIO_ORDEM_COMPRA keep their nulls: the
  // first two are copied as they are, and the last leaves the current setting alone when null. The
  // outer join keeps a category that has no document model.
  return "SELECT /*PRG #1754*/ NVL(CN.FRETE, 0) FRETE, NVL(CN.ESTOQUE, 0) ESTOQUE,\n"
         "       NVL(CN.LIVRO_FISCAL, 0) LIVRO_FISCAL, NVL(CN.CONTA_DEBITO, 0) CONTA_DEBITO,\n"
         "       NVL(CN.INCLUIR_ESC_PIS_COFINS, 0) INCLUIR_ESC_PIS_COFINS,\n"
         "       NVL(CN.SOLICITA_NUMERO_RECEPCAO, 0) SOLICITA_NUMERO_RECEPCAO,\n"
         "       NVL(CN.EFD_REGISTROC100, 0) EFD_REGISTROC100, NVL(CN.DEVOLUCAO, 0) DEVOLUCAO,\n"
         "       NVL(CN.IMPRIME_NOTA_DEVOLUCAO, 0) IMPRIME_NOTA_DEVOLUCAO,\n"
         "       NVL(CN.INFORMAR_EQUIPAMENTO_ITEM, 0) INFORMAR_EQUIPAMENTO_ITEM,\n"
         "       NVL(CN.NOTA_COMPLEMENTO, 0) NOTA_COMPLEMENTO, NVL(CN.UTILIZA_INVOICE, 0) UTILIZA_INVOICE,\n"
         "       NVL(CN.SOLICITAR_BOLETIM_OCORRENCIA, 0) SOLICITAR_BOLETIM_OCORRENCIA,\n"
         "       NVL(CN.REGISTRO_88_GRF, 0) REGISTRO_88_GRF, NVL(CN.IMPORTACAO, 0) IMPORTACAO,\n"
         "       NVL(CN.NFE_ESTORNO, 0) NFE_ESTORNO, NVL(CN.VALIDA_COMISSAO, 0) VALIDA_COMISSAO,\n"
         "       NVL(CN.VALIDA_COMISSAO_COMPRA, 0) VALIDA_COMISSAO_COMPRA,\n"
         "       NVL(CN.VALIDA_FECHAMENTO_FRETE_COMPRA, 0) VALIDA_FECHAMENTO_FRETE_COMPRA,\n"
         "       NVL(CN.EXIGE_ORDEM_COMPRA_ANIMAIS, 0) EXIGE_ORDEM_COMPRA_ANIMAIS,\n"
         "       NVL(CN.RELACIONAR_DOCUMENTOS, 0) RELACIONAR_DOCUMENTOS,\n"
         "       CN.ID_MODELO_DOCUMENTO_EFD, MDE.CODIGO, MDE.DESCRICAO,\n"
         "       CASE WHEN MDE.FORMATO_SERIE IS NOT NULL\n"
         "            THEN (SELECT LTRIM(TO_CHAR(TO_NUMBER(EF.SERIE_PADRAO), EF.FORMATO_SERIE))\n"
         "                    FROM TALVO_FIS.MODELO_DOCUMENTO_EFD EF\n"
         "                   WHERE EF.ID_MODELO_DOCUMENTO_EFD = CN.ID_MODELO_DOCUMENTO_EFD)\n"
         "            ELSE MDE.SERIE_PADRAO END SERIE_PADRAO,\n"
         "       NVL(CN.CREDITO_ICMS_ATIVO_PERMANENTE, 0) CREDITO_ICMS_ATIVO_PERMANENTE,\n"
         "       NVL(CN.POSSUI_RECEPCAO_FISICA, 0) POSSUI_RECEPCAO_FISICA,\n"
         "       NVL(CN.POSSUI_RECEPCAO_MATERIAL, 0) POSSUI_RECEPCAO_MATERIAL,\n"
         "       NVL(CN.UTILIZA_QUANTIDADE_CAIXA, 0) UTILIZA_QUANTIDADE_CAIXA,\n"
         "       NVL(CN.EXIGE_ORDEM_ABASTECIMENTO, 0) EXIGE_ORDEM_ABASTECIMENTO,\n"
         "       CN.CREDITO_CIAP, CN.EXIGE_OS_MNT_APLICACAO_DIRETA, NVL(CN.CONTRATO_DESPESA, 0) CONTRATO_DESPESA,\n"
         "       NVL(CN.INFORMAR_QTDE_AUX_MOV_ESTOQUE, 0) INFORMAR_QTDE_AUX_MOV_ESTOQUE,\n"
         "       NVL(CN.OBRIGATORIO_TITULO_PAGAR, 0) OBRIGATORIO_TITULO_PAGAR,\n"
         "       NVL(CN.REALIZAR_APONTAMENTO_RET_REM, 0) REALIZAR_APONTAMENTO_RET_REM,\n"
         "       NVL(CN.NFE_PRODUTOR_RURAL, 0) NFE_PRODUTOR_RURAL,\n"
         "       NVL(CN.NOTA_TRANSFERENCIA_ICMS, 0) NOTA_TRANSFERENCIA_ICMS, CN.OBRIGATORIO_ORDEM_COMPRA,\n"
         "       NVL(CN.PORTARIA_CAT108_2013, 0) PORTARIA_CAT108_2013\n"
         "  FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA CN, TALVO_FIS.MODELO_DOCUMENTO_EFD MDE\n"
         " WHERE CN.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA\n"
         "   AND MDE.ID_MODELO_DOCUMENTO_EFD(+) = CN.ID_MODELO_DOCUMENTO_EFD";
}

// Shortens CriaControle with the usual field size, 80 by 21, for controls that give none.
template <class T>
T* novo(TComponent* owner, TWinControl* parent, const char* nome, int x, int y, int w = 80, int h = 21) {
  return CriaControle<T>(owner, parent, nome, x, y, w, h);
}

// Compares the whole text, so the caller must pass the model code already trimmed.
bool transporte(const std::string& modelo) { return modelo == "57" || modelo == "63" || modelo == "67"; }

}  // namespace

// ---- controls and lists ------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::montaCamposCabecalho() {
  // The data controls made below are bound to this one source, so what the user types lands in the
  // current row of Q_Nota_Entrada. The order of the method counts: panels come before the controls
  // placed on them, and events are attached last, when the controls they name exist.
  platform::db::TDataSource* ds = m_lista->DS_Nota_Entrada;
  auto campo = [&](TWinControl* p, const char* nome, const char* field, int x, int y, int w = 80) {
    return CriaCampo<TDBEdit>(this, p, nome, ds, field, x, y, w, 21);
  };
  auto texto = [&](TWinControl* p, const char* nome, const char* field, int x, int y, int w = 200) {
    return CriaCampo<TDBText>(this, p, nome, ds, field, x, y, w, 17);
  };
  auto rotulo = [&](TWinControl* p, const char* nome, const char* caption, int x, int y, int w = 100) {
    auto* l = novo<TLabel>(this, p, nome, x, y, w, 16);
    l->SetCaption(caption);
    return l;
  };
  auto lupa = [&](TWinControl* p, const char* nome, int x, int y) {
    return novo<TSpeedButton>(this, p, nome, x, y, 23, 22);
  };
  // The combo takes its rows from the lista source and writes to the header: it shows the column
  // mostra and stores the column chave in field. The two sources must not be swapped, or a choice
  // would not reach the invoice.
  auto combo = [&](TWinControl* p, const char* nome, const char* field, platform::db::TDataSource* lista,
                   const char* chave, const char* mostra, int x, int y, int w) {
    auto* c = novo<TDBLookupComboBox>(this, p, nome, x, y, w);
    c->SetDataSource(ds);
    c->SetDataField(field);
    c->ListSource = lista;
    c->KeyField = chave;
    c->ListField = mostra;
    return c;
  };

  // lists
  Q_Parametros = &d->parametros;
  // These pointers refer to queries that are members of d. They live and end with it, so they must
  // not be deleted through the pointers.
  Q_EspecieSerie = &d->especieSerie;
  Q_UF = &d->uf;
  Q_ModalidadeFrete = &d->modalidadeFrete;
  Q_ModalidadeTransporte = &d->modalidadeTransporte;
  qryGrupoTensao = &d->grupoTensao;
  qryTipoLigacao = &d->tipoLigacao;
  const std::pair<TQuery*, std::pair<const char*, std::string>> qs[] = {
      {Q_Parametros, {"Q_Parametros", sqlParametros()}},
      {Q_EspecieSerie, {"Q_EspecieSerie", sqlEspecieSerie()}},
      {Q_UF, {"Q_UF", "SELECT /*PRG #1754*/ UF FROM TALVO_MAT.ESTADO UNION SELECT NULL UF FROM DUAL ORDER BY 1"}},
      {Q_ModalidadeFrete, {"Q_ModalidadeFrete", sqlModalidadeFrete()}},
      {Q_ModalidadeTransporte,
       {"Q_ModalidadeTransporte",
        "SELECT /*PRG #1754*/ sequencial_categoria_entrada, tipo_frete, id_modalidade_transporte\n"
        "  FROM TALVO_MAT.categoria_nota_entrada\n"
        " WHERE sequencial_categoria_entrada = :sequencial_categoria_entrada\n"
        "   AND (tipo_frete IS NOT NULL OR id_modalidade_transporte IS NOT NULL)"}},
      {qryGrupoTensao, {"qryGrupoTensao", "SELECT CODIGO, DESCRICAO FROM TALVO_FIS.V_GRUPO_TENSAO ORDER BY CODIGO"}},
      {qryTipoLigacao, {"qryTipoLigacao", "SELECT CODIGO, DESCRICAO FROM TALVO_FIS.V_TIPO_LIGACAO ORDER BY CODIGO"}},
  };
  // Gives each query its name, database and text in one place. A new list needs its pointer set
  // above this loop and an entry in the table, or it would open without SQL.
  for (const auto& [q, def] : qs) {
    q->Name = def.first;
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(def.second);
  }
  // Binds the XML version at each opening, so closing and opening the list is enough to refresh
  // it. The company parameters are opened first if nobody has done so, and a company without a
  // parameter row gets '3.10'.
  Q_ModalidadeFrete->BeforeOpen = [this](platform::db::TDataSet&) {
    if (!Q_Parametros->Active()) ReabreParametros();
    Q_ModalidadeFrete->ParamByName("VERSAO_XML_NFE")
        .SetAsString(Q_Parametros->IsEmpty() ? "3.10" : Q_Parametros->FieldByName("VERSAO_XML_NFE").AsString());
  };
  // Takes the category from the current header row at each opening, so the query must be closed
  // and opened again after the category changes.
  Q_ModalidadeTransporte->BeforeOpen = [this](platform::db::TDataSet&) {
    Q_ModalidadeTransporte->ParamByName("sequencial_categoria_entrada")
        .SetValue(m_lista->Q_Nota_Entrada->FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").Value());
  };
  DBLookupComboBox1->ListSource = &d->dsUF;
  DBLookupComboBox1->KeyField = "UF";
  DBLookupComboBox1->ListField = "UF";

  // the Transporte tab
  Panel4 = novo<TPanel>(this, PnlTransporte, "Panel4", 0, 0, 1000, 24);
  Pn_ModalidadeFrete = novo<TPanel>(this, Panel4, "Pn_ModalidadeFrete", 0, 0, 300, 24);
  Label17 = rotulo(Pn_ModalidadeFrete, "Label17", "Modalidade Frete", 0, 4);
  // Picking a row stores its CODIGO, so choosing modality 0 writes 'C' to TIPO_FRETE and choosing
  // 4 writes '4'.
  DBLookupComboBox2 = combo(Pn_ModalidadeFrete, "DBLookupComboBox2", "TIPO_FRETE", &d->dsModalidadeFrete, "CODIGO",
                            "DESCRICAO", 100, 2, 190);
  Pn_ModalidadeTransporte = novo<TPanel>(this, Panel4, "Pn_ModalidadeTransporte", 300, 0, 340, 24);
  Label20 = rotulo(Pn_ModalidadeTransporte, "Label20", "Modalidade Transporte", 0, 4, 120);
  // The pattern repeats for the other looked-up codes: an edit for the code, a button that opens
  // the search, and a text showing the description from the same header row.
  DBEdit17 = campo(Pn_ModalidadeTransporte, "DBEdit17", "CODIGO_MODALIDADE_TRANSPORTE", 122, 2, 40);
  b_modalidade = lupa(Pn_ModalidadeTransporte, "b_modalidade", 164, 2);
  DBText19 = texto(Pn_ModalidadeTransporte, "DBText19", "DESCRICAO_MODALIDADE_TRANSP", 190, 4, 150);
  Label16 = rotulo(Panel4, "Label16", "Transportadora", 640, 4);
  DBEdit13 = campo(Panel4, "DBEdit13", "SEQUENCIAL_TRANSPORTADORA", 720, 2, 50);
  b_transportadora = lupa(Panel4, "b_transportadora", 772, 2);
  DBText18 = texto(Panel4, "DBText18", "RAZAO_SOCIAL", 798, 4, 200);
  Label18 = rotulo(PnlTransporte, "Label18", "Placa Veículo / UF", 0, 28);
  DBEdit14 = campo(PnlTransporte, "DBEdit14", "PLACA_VEICULO", 100, 26, 70);
  DBEdit15 = campo(PnlTransporte, "DBEdit15", "UF_PLACA", 172, 26, 30);
  lblCidadeOrigem = rotulo(PnlTransporte, "lblCidadeOrigem", "Município Origem", 210, 28);
  DBEdit19 = campo(PnlTransporte, "DBEdit19", "ORIGEM_FRETE", 310, 26, 60);
  btnCidadeOrigem = lupa(PnlTransporte, "btnCidadeOrigem", 372, 26);
  DBText3 = texto(PnlTransporte, "DBText3", "CID_ORIG_DESC", 398, 28, 120);
  lblCidadeDestino = rotulo(PnlTransporte, "lblCidadeDestino", "Município Destino", 520, 28);
  DBEdit22 = campo(PnlTransporte, "DBEdit22", "DESTINO_FRETE", 620, 26, 60);
  btnCidadeDestino = lupa(PnlTransporte, "btnCidadeDestino", 682, 26);
  DBText20 = texto(PnlTransporte, "DBText20", "CID_DEST_DESC", 708, 28, 120);
  lblQtdVolumes = rotulo(PnlQuantVol, "lblQtdVolumes", "Qtde. Volumes", 0, 6, 80);
  DBEdit12 = campo(PnlQuantVol, "DBEdit12", "QUANTIDADE_VOLUMES", 80, 4, 70);
  lblEspVol = rotulo(PnlQuantVol, "lblEspVol", "Espécie", 160, 6, 50);
  DBEdit18 = campo(PnlQuantVol, "DBEdit18", "ESPECIE_VOLUMES", 210, 4, 100);

  // the Energia tab
  cmbTipoLigacao = combo(pnlNotaEnergiaEletrica, "cmbTipoLigacao", "CODIGO_TIPO_LIGACAO", &d->dsTipoLigacao,
                         "CODIGO", "DESCRICAO", 0, 4, 200);
  cmbGrupoTensao = combo(pnlNotaEnergiaEletrica, "cmbGrupoTensao", "CODIGO_GRUPO_TENSAO", &d->dsGrupoTensao,
                         "CODIGO", "DESCRICAO", 210, 4, 260);

  // currency, commissions, requester
  DBText10 = texto(pnTopoEsquerdo, "DBText10", "DESCRICAO_INDICE", 568, 20, 70);
  DBContaCorrente = campo(PnlContaCorrente, "DBContaCorrente", "ID_CONTA_CORRENTE_AGENTE", 170, 2, 80);
  SbtContaCorrente = lupa(PnlContaCorrente, "SbtContaCorrente", 252, 2);
  DBE_ComissaoEntidade = campo(Pnl_FechamentoComissaEntidade, "DBE_ComissaoEntidade", "ID_CONTA_CORRENTE_ENTIDADE",
                               170, 2, 80);
  b_comissaoentidade = lupa(Pnl_FechamentoComissaEntidade, "b_comissaoentidade", 252, 2);
  DBEdit11 = campo(panel_Solicitante, "DBEdit11", "CODIGO_FUNCIONARIO", 0, 0, 40);
  b_solicitante = lupa(panel_Solicitante, "b_solicitante", 42, 0);
  DBText16 = texto(panel_Solicitante, "DBText16", "NOME", 66, 2, 60);

  // the amounts, beside IPI and discounts
  DBEdit7 = campo(pnBottom, "DBEdit7", "TOTAL_PRODUTOS", 192, 18, 90);
  DBEdit6 = campo(pnBottom, "DBEdit6", "FRETE", 288, 18, 76);
  DBEdit29 = campo(pnBottom, "DBEdit29", "VALOR_SERVICO", 370, 18, 80);
  DBEdit9 = campo(pnBottom, "DBEdit9", "DESPESAS_ACESSORIAS", 456, 18, 104);
  DBEdit26 = campo(pnBottom, "DBEdit26", "SUBSTITUICAO_ICMS", 566, 18, 96);
  DBEdit10 = campo(pnBottom, "DBEdit10", "VALOR_TOTAL", 668, 18, 90);
  SetDataCaptions({{DBEdit7, "Total Produtos"},
                   {DBEdit6, "Frete"},
                   {DBEdit29, "Valor Serviço"},
                   {DBEdit9, "Despesas Acessórias"},
                   {DBEdit26, "Substituição ICMS"},
                   {DBEdit10, "Valor Total"}});

  // taxes and reception groups
  GrOutrosImpostos = novo<TGroupBox>(this, TabSheetImpostos, "GrOutrosImpostos", 0, 150, 1000, 110);
  GrOutrosImpostos->SetCaption("Outros Impostos");
  // DBEdit28Exit decides by the category whether this group shows.
  grpRecepcaoFisica = novo<TGroupBox>(this, TabSheetConferencia, "grpRecepcaoFisica", 0, 0, 1000, 30);
  grpRecepcaoFisica->SetCaption("Recepção Física");

  // events
  // The check's buttons act with the editor's state of the check (the header validation reads it).
  SBConsultaSEFAZ->OnClick = [this](TObject* s) {
    comConsultaSefaz([s](TConsultaSefaz& c) { c.SBConsultaSEFAZClick(s); });
  };
  SBSinconizaSEFAZ->OnClick = [this](TObject* s) {
    comConsultaSefaz([s](TConsultaSefaz& c) { c.SBSinconizaSEFAZClick(s); });
  };
  DBEdit28->OnExit = [this](TObject* s) { DBEdit28Exit(s); };
  b_categoria->OnClick = [this](TObject* s) { b_categoriaClick(s); };
  // The party's code and its CNPJ share the enter and change handlers, but each has its own exit,
  // because each is looked up by a different value.
  for (TDBEdit* e : {DBEdit1, DBEdtCNPJPessoa}) {
    e->OnEnter = [this](TObject* s) { DBEdit1Enter(s); };
    e->OnChange = [this](TObject* s) { DBEdit1Change(s); };
  }
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdtCNPJPessoa->OnExit = [this](TObject* s) { DBEdtCNPJPessoaExit(s); };
  b_fornecedor->OnClick = [this](TObject* s) { b_fornecedorClick(s); };
  edtCodTransparente->OnEnter = [this](TObject* s) { edtCodTransparenteEnter(s); };
  edtCNPJTransparente->OnEnter = [this](TObject* s) { edtCNPJTransparenteEnter(s); };
  for (TEdit* e : {edtCodTransparente, edtCNPJTransparente})
    e->OnExit = [this](TObject* s) { edtCodTransparenteExit(s); };
  b_empresa->OnClick = [this](TObject* s) { b_empresaClick(s); };
  DBEdit5->OnExit = [this](TObject* s) { DBEdit5Exit(s); };
  b_propriedade->OnClick = [this](TObject* s) { b_propriedadeClick(s); };
  DBEdit32->OnExit = [this](TObject* s) { DBEdit32Exit(s); };
  DBEdtModeloDocumento->OnExit = [this](TObject* s) { DBEdtModeloDocumentoExit(s); };
  DBEdit3->OnExit = [this](TObject* s) { DBEdit3Exit(s); };
  DBEdit_ChaveAcessoNFe->OnExit = [this](TObject* s) { DBEdit_ChaveAcessoNFeExit(s); };
  DBDateEdit1->OnEnter = [this](TObject* s) { DBDateEdit1Enter(s); };
  DBDateEdit1->OnExit = [this](TObject* s) { DBDateEdit1Exit(s); };
  dbDataEmissao->OnEnter = [this](TObject* s) { dbDataEmissaoEnter(s); };
  // These four amounts take part in the total, so leaving one of them recalculates it. The edit
  // test keeps a mere walk through the fields of an invoice being viewed from starting a
  // calculation.
  for (TDBEdit* e : {DBEdit6, DBEdit27, DBEdit29, DBEdit26})
    e->OnExit = [this](TObject* s) {
      if (EmEdicao(*m_lista->Q_Nota_Entrada)) Valor_Total(s);
    };
  // Recalculates on entering the total, so the user starts from a value that agrees with the other
  // amounts.
  DBEdit10->OnEnter = [this](TObject* s) { Valor_Total(s); };
  DBEdit7->OnEnter = [this](TObject* s) { DBEdit7Enter(s); };
  DBEdit7->OnExit = [this](TObject* s) { DBEdit7Exit(s); };
  DBEdit8->OnExit = [this](TObject* s) { DBEdit8Exit(s); };
  DBEdit9->OnEnter = [this](TObject* s) { DBEdit9Enter(s); };
  DBEdit9->OnExit = [this](TObject* s) { DBEdit9Exit(s); };
  b_transportadora->OnClick = [this](TObject* s) { b_transportadoraClick(s); };
  DBEdit13->OnExit = [this](TObject* s) { DBEdit13Exit(s); };
  b_modalidade->OnClick = [this](TObject* s) { b_modalidadeClick(s); };
  DBEdit17->OnExit = [this](TObject* s) { DBEdit17Exit(s); };
  btnCidadeOrigem->OnClick = [this](TObject* s) { btnCidadeOrigemClick(s); };
  btnCidadeDestino->OnClick = [this](TObject* s) { btnCidadeDestinoClick(s); };
  DBEdit19->OnExit = [this](TObject* s) { DBEdit19Exit(s); };
  DBEdit22->OnExit = [this](TObject* s) { DBEdit22Exit(s); };
  b_moeda->OnClick = [this](TObject* s) { b_moedaClick(s); };
  DBEdit31->OnExit = [this](TObject* s) { DBEdit31Exit(s); };
  SbtContaCorrente->OnClick = [this](TObject* s) { SbtContaCorrenteClick(s); };
  DBContaCorrente->OnExit = [this](TObject* s) { DBContaCorrenteExit(s); };
  b_comissaoentidade->OnClick = [this](TObject* s) { b_comissaoentidadeClick(s); };
  DBE_ComissaoEntidade->OnExit = [this](TObject* s) { DBE_ComissaoEntidadeExit(s); };
  b_solicitante->OnClick = [this](TObject* s) { b_solicitanteClick(s); };
  DBEdit11->OnExit = [this](TObject* s) { DBEdit11Exit(s); };
  // F3 clicks the field's button: when it is enabled, or always for the commission closings.
  for (auto [edit, botao, sempre] :
       {std::tuple{DBEdit13, b_transportadora, false}, std::tuple{DBEdit17, b_modalidade, false},
        std::tuple{DBEdit19, btnCidadeOrigem, false}, std::tuple{DBEdit22, btnCidadeDestino, false},
        std::tuple{DBEdit31, b_moeda, false}, std::tuple{DBEdit11, b_solicitante, false},
        std::tuple{DBContaCorrente, SbtContaCorrente, true}, std::tuple{DBE_ComissaoEntidade, b_comissaoentidade, true}})
    edit->OnKeyDown = [b = botao, s = sempre](TObject*, WORD& key, TShiftState) {
      // The handler runs long after the loop has ended, so it holds its own copies of the button
      // and the flag. Without the flag, F3 respects a disabled button; with it, the click is sent
      // regardless.
      if (key == VK_F3 && (s || b->Enabled())) b->Click();
    };
}

// ---- company parameters and model defaults ------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::ReabreParametros() {
  // The query is closed before the company is bound, so that opening it reads the new company's
  // row. Callers come here again before using the settings because the user can change the company
  // while editing. A null company matches no row and leaves the query empty.
  Q_Parametros->Close();
  Q_Parametros->ParamByName("codigo_empresa").SetValue(m_lista->Q_Nota_Entrada->FieldByName("CODIGO_EMPRESA").Value());
  Q_Parametros->Open();
}

void TF_Nota_Entrada_Detalhe_Novo::ReabreEspecieSerie() {
  // Reads the defaults for the model code now on the header, so the model must be set before this
  // call. A code without a row in the table leaves the query empty.
  Q_EspecieSerie->Close();
  Q_EspecieSerie->ParamByName("CODIGO")
      .SetAsString(m_lista->Q_Nota_Entrada->FieldByName("CODIGO_MODELO_DOCUMENTO").AsString());
  Q_EspecieSerie->Open();
}

// Keeps the last number taken, together with the invoice key, company and type it was taken for.
// The category exit can run several times on one new invoice, and without this memory each run
// would query again and might change the number. Only one set is kept: asking for "DS", then "NE",
// then "DS" again queries three times.
Variant TF_Nota_Entrada_Detalhe_Novo::Impl::SorteiaNumeroNFe(TQuery& q, double chave, double empresa,
                                                               const std::string& tipo) {
  if (!sorteado || sorteado->chave != chave || sorteado->empresa != empresa || sorteado->tipo != tipo) {
    q.Close();
    q.ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
    q.ParamByName("TIPO_NOTA").SetAsString(tipo);
    q.Open();
    // Stored after the query has succeeded, so a failure in it leaves the earlier memory as it
    // was.
    sorteado = NumeroSorteado{chave, empresa, tipo, q.FieldByName("NUMERO_NOTA").Value()};
  }
  return sorteado->numero;
}

// ---- the category --------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_categoriaClick(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Clearing the fields needs the row in edit state. The same call is made again after the search,
  // before the chosen category is written.
  Edita(nota);
  nota.FieldByName("CODIGO_FUNCIONARIO").Clear();
  nota.FieldByName("NOME").Clear();
  // The search is not opened when the category field cannot take the focus.
  if (!DBEdit28->CanFocus()) return;
  DBEdit28->SetFocus();
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  p.Query->SQL.Clear();
  p.Query->SQL.Add("SELECT /*PRG #1754*/ T.DESCRICAO \"Descrição\", T.SEQUENCIAL_CATEGORIA_ENTRADA \"Código\"");
  p.Query->SQL.Add("  FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA T");
  // The condition that is true for each row lets the permission text, which begins with AND, be
  // appended as it stands.
  p.Query->SQL.Add(" WHERE 1 = 1");
  p.Query->SQL.Add(kCategoriaPermitida);
  p.Query->SQL.Add(" ORDER BY 1");
  // The search returns the second column, the category's code, while the list shows and sorts by
  // the description. Changing the order of the selected columns means changing this number too.
  p.ResultField = 2;
  p.WordSearch = false;
  const Variant v = p.Open();
  if (v.IsClear()) return;
  Edita(nota);
  nota.FieldByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetValue(v);
  // Setting the field does not fire its exit, so the exit is run by hand. The sender passed on is
  // the button, not DBEdit28, so the focus move in step 34 is left out.
  DBEdit28Exit(Sender);
}

// Switches the whole screen by the category, in numbered steps whose order counts. Steps 1 and 2
// also run for an invoice only being viewed; the rest needs the row in edit or insert. Defaults go
// to a new invoice (novaNota) or to one whose category has changed (mudou), and later steps
// deliberately write over values set by earlier ones.
void TF_Nota_Entrada_Detalhe_Novo::DBEdit28Exit(TObject* Sender) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> platform::db::TField& { return nota.FieldByName(c); };
  // Taken once at the start. The steps below call other methods that work on the same row, and all
  // defaults must follow one answer.
  const bool novaNota = nota.State() == TDataSetState::dsInsert;
  const Variant categoria = F("SEQUENCIAL_CATEGORIA_ENTRADA").Value();
  // 1, 2
  ReabreParametros();
  {
    // Read ahead of the edit test, so the three flags are also right for an invoice being viewed.
    // IMPRIME_NOTA_DEVOLUCAO of 0 makes v_atualiza_boletim true, and linking a report then also
    // marks its NOTA_ENTRADA. A category that is not found leaves the flags as they were.
    auto q = Consulta({"SELECT /*PRG #1754*/ IMPRIME_NOTA_DEVOLUCAO, NOTA_TRANSFERENCIA_ICMS, NFE_ESTORNO",
                       "  FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :C"},
                      {{"C", categoria}});
    if (!q->IsEmpty()) {
      v_atualiza_boletim = Inteiro(*q, "IMPRIME_NOTA_DEVOLUCAO") == 0;
      NFE_transferenciaICMS = Inteiro(*q, "NOTA_TRANSFERENCIA_ICMS");
      NFeEstorno = Inteiro(*q, "NFE_ESTORNO");
    }
  }
  // 3, 4
  if (!EmEdicao(nota)) return;
  // Hidden now and decided again in step 26, so a category that is not found leaves the tab
  // hidden.
  tsDocumentosRelacionados->SetTabVisible(false);
  // 5
  const bool mudou = novaNota || F("SEQUENCIAL_CATEGORIA_ENTRADA").OldValue().AsString() != F("SEQUENCIAL_CATEGORIA_ENTRADA").AsString();
  // In edit state the comparison is with the value before the pending changes. Going from category
  // 3 to 5 counts as changed on each pass until the row is posted; leaving the field without a
  // change does not. A new invoice counts as changed throughout.
  if (mudou) {
    // The permission condition applies to a typed code as well as to the search list. An inactive
    // category, or one the user may not use, finds no row, and its name and complement flag are
    // blanked.
    auto q = Consulta({"SELECT /*PRG #1754*/ T.DESCRICAO, T.NOTA_COMPLEMENTO FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA T",
                       " WHERE T.SEQUENCIAL_CATEGORIA_ENTRADA = :C", kCategoriaPermitida},
                      {{"C", categoria}});
    // The category's complement flag is the list's CATEGORIA_NOTA_COMPLEMENTO: the header's own
    // NOTA_COMPLEMENTO is the number of the origin invoice.
    if (!q->IsEmpty()) {
      F("NOME_CATEGORIA").SetValue(q->Fields(0).Value());
      F("CATEGORIA_NOTA_COMPLEMENTO").SetValue(q->Fields(1).Value());
    } else {
      F("NOME_CATEGORIA").SetAsString("");
      F("CATEGORIA_NOTA_COMPLEMENTO").Clear();
    }
  }
  // 6, 7
  auto cat = core::NovaQuery();
  cat->SQL.SetText(sqlCategoria());
  cat->ParamByName("SEQUENCIAL_CATEGORIA_ENTRADA").SetValue(categoria);
  cat->Open();
  auto C = [&](const char* c) { return Inteiro(*cat, c); };
  // The category's switch counts only under the "METODO_M" calculation; with any other method the
  // flag is 0 whatever the category says.
  vInformarQtdeAuxMovEstoque = m_lista->vCalculoFaturamento == "METODO_M" ? C("INFORMAR_QTDE_AUX_MOV_ESTOQUE") : 0;
  // 8
  if (!cat->IsEmpty()) {
    // 9
    vNFE_Produtor_Rural = C("NFE_PRODUTOR_RURAL");
    utiliza_registroc100 = C("EFD_REGISTROC100");
    vObrigatorioTituloPagar = C("OBRIGATORIO_TITULO_PAGAR");
    vRealizaApontamentoRetornoNotaRemessa = C("REALIZAR_APONTAMENTO_RET_REM");
    utilizaQuantidadeCaixa = C("UTILIZA_QUANTIDADE_CAIXA");
    // The three commission flags must be set before step 31, where ExibePaineisComissao picks the
    // panel from them.
    valida_comissao = C("VALIDA_COMISSAO") == 1;
    valida_comissao_compra = C("VALIDA_COMISSAO_COMPRA") == 1;
    valida_fechamento_frete_compra = C("VALIDA_FECHAMENTO_FRETE_COMPRA") == 1;
    FsolicitarBoletimOcorrencia = C("SOLICITAR_BOLETIM_OCORRENCIA");
    // 10
    if (novaNota) {
      // Set before step 15, because MostraAbaFrete decides on the freight tab by this field.
      F("EH_FRETE").SetAsInteger(C("FRETE"));
      F("CREDITO_CIAP").SetValue(cat->FieldByName("CREDITO_CIAP").Value());
      F("EXIGE_OS_MNT_APLICACAO_DIRETA").SetValue(cat->FieldByName("EXIGE_OS_MNT_APLICACAO_DIRETA").Value());
    }
    // Follows the category on each pass, for existing invoices too, unlike the defaults around it
    // that are a new invoice's.
    F("IMPRIME_NOTA").SetAsInteger(C("IMPRIME_NOTA_DEVOLUCAO"));
    // 11
    if (novaNota) {
      // The series set here is a first proposal. The rural producer defaults, the return numbering
      // in step 22 and the own numbering in step 24 may each replace it.
      F("CODIGO_MODELO_DOCUMENTO").SetValue(cat->FieldByName("CODIGO").Value());
      F("DESCRICAO_MODELO_DOCUMENTO").SetValue(cat->FieldByName("DESCRICAO").Value());
      F("ID_MODELO_DOCUMENTO_EFD").SetValue(cat->FieldByName("ID_MODELO_DOCUMENTO_EFD").Value());
      F("SERIE").SetValue(cat->FieldByName("SERIE_PADRAO").Value());
      v_codigo_modelo_documento_old = F("CODIGO_MODELO_DOCUMENTO").AsString();
    }
    // 12
    ExibeChaveAcesso();
    v_credito_icms_ativo_permanente = C("CREDITO_ICMS_ATIVO_PERMANENTE");
    // 13
    // The defaults of species and series are a new (or re-categorised) invoice's: showing an
    // existing invoice does not rewrite the series it was entered with.
    auto rural = [&] {
      // Puts back the rural producer's species and series. It is called again after steps 22 and
      // 24 have assigned the model's defaults, since the last assignment wins and those would
      // otherwise remain. It does nothing for other categories or when the category has not
      // changed.
      if (vNFE_Produtor_Rural != 1 || !mudou) return;
      ReabreParametros();
      F("ESPECIE").SetValue(Q_Parametros->FieldByName("especie_nfe_ent_produtor_rural").Value());
      F("SERIE").SetValue(Q_Parametros->FieldByName("serie_nfe_ent_produtor_rural").Value());
    };
    rural();
    // 14
    const bool ativo = v_credito_icms_ativo_permanente == 1;
    // A permanent-asset ICMS credit invoice carries no amounts, so these five are set to 0 and
    // locked. This happens on each pass, for an existing invoice in edit as well. Any other
    // category unlocks them and leaves their values alone.
    for (TDBEdit* e : {DBEdit7, DBEdit8, DBEdit9, DBEdit29, DBEdit10}) {
      if (ativo) F(e->DataField().c_str()).SetAsFloat(0);
      e->SetEnabled(!ativo);
      e->SetColor(ativo ? clMenu : clWindow);
    }
    // The due dates are blocked through the buttons and through the menu items, which have their
    // own Enabled flags. The grid itself stays enabled, so its rows can still be browsed.
    for (TSpeedButton* b : {b_add_vencimento, b_modifica_vencimento, b_exclui_vencimento}) b->SetEnabled(!ativo);
    for (TMenuItem* m : {Adiciona2, Modifica2, Exclui2}) m->Enabled = !ativo;
    grd_Titulo_Pagar->SetEnabled(true);
    // 15
    PnRecepcao->SetVisible(C("SOLICITA_NUMERO_RECEPCAO") == 1);
    Estoque = C("ESTOQUE");
    MostraAbaFrete();  // the freight tab for a freight invoice only (EH_FRETE, step 10)
    // 16
    const bool frete = C("FRETE") == 1;
    // Freight makes this panel visible, but the absence of freight does not hide it: it then stays
    // as it was.
    pnDistribuicaoFinanceiraTopo->SetVisible(frete || pnDistribuicaoFinanceiraTopo->Visible());
    Label63->SetVisible(frete);
    DBLookupComboBox1->SetVisible(frete);
    // The list of states is loaded for a freight invoice only. For any other, the destination
    // state is cleared, so that a value from an earlier category is not saved in a field the user
    // no longer sees.
    Q_UF->Close();
    if (frete) Q_UF->Open();
    else F("UF_DESTINO").Clear();
    // 17
    if (C("LIVRO_FISCAL") == 0 && C("CONTA_DEBITO") == 0) {
      TabSheetImpostos->SetTabVisible(false);
    } else {
      TabSheetImpostos->SetTabVisible(true);
      // Each group has its own condition inside the tab. With LIVRO_FISCAL 0, CONTA_DEBITO 1 and
      // INCLUIR_ESC_PIS_COFINS 0, the tab shows the other taxes alone. INCLUIR_ESC_PIS_COFINS by
      // itself does not bring up the tab.
      GrIcmsIpi->SetVisible(C("LIVRO_FISCAL") == 1 || C("INCLUIR_ESC_PIS_COFINS") == 1);
      GrOutrosImpostos->SetVisible(C("CONTA_DEBITO") == 1);
    }
    // 18
    TabSheetEquipamento->SetTabVisible(C("INFORMAR_EQUIPAMENTO_ITEM") == 1);
    TabInvoice->SetTabVisible(C("UTILIZA_INVOICE") == 1);
    // 19
    if (C("SOLICITAR_BOLETIM_OCORRENCIA") == 1) {
      // The groups share one place, so the chain gives them an order of precedence: occurrence
      // report, fuel order, expense contract, then the default group. A category with both of the
      // first two switches on gets the report group.
      GroupBox6->SetVisible(true);
      GroupBox1->SetVisible(false);
      gbOrdemAbastecimento->SetVisible(false);
      solicita_boletim_ocorrencia = 1;
      exige_ordem_abastecimento = 0;
      // This visibility is more than looks: regraPorCartao returns at once while the group is
      // hidden, so no refund rule is forced on an invoice from before the new rule began.
      GRB_RegraFinanceira->SetVisible(InicioNovaDevolucaoFinanceira());
    } else if (C("EXIGE_ORDEM_ABASTECIMENTO") == 1) {
      for (TGroupBox* g : {GroupBox6, GRB_RegraFinanceira, GroupBox1}) g->SetVisible(false);
      gbOrdemAbastecimento->SetVisible(true);
      solicita_boletim_ocorrencia = 0;
      exige_ordem_abastecimento = 1;
    } else if (C("CONTRATO_DESPESA") == 1) {
      grbContratoDespesas->SetVisible(true);
      for (TGroupBox* g : {GroupBox1, GroupBox6, GRB_RegraFinanceira, gbOrdemAbastecimento, gbCartaFrete,
                           groupOrdemCompraAnimais})
        g->SetVisible(false);
      solicita_boletim_ocorrencia = exige_ordem_abastecimento = 0;
      contrato_despesa = 1;
    } else {
      grbContratoDespesas->SetVisible(false);
      GroupBox1->SetVisible(true);
      for (TGroupBox* g : {GroupBox6, GRB_RegraFinanceira, gbOrdemAbastecimento}) g->SetVisible(false);
      solicita_boletim_ocorrencia = exige_ordem_abastecimento = 0;
      contrato_despesa = 0;
    }
    // Comes after the chain and overrides it: the group chosen above is hidden again. Setting
    // solicita_boletim_ocorrencia to 0 also makes step 32 disable the report buttons.
    if (C("EXIGE_ORDEM_COMPRA_ANIMAIS") == 1) {
      for (TGroupBox* g : {GroupBox6, GRB_RegraFinanceira, GroupBox1}) g->SetVisible(false);
      solicita_boletim_ocorrencia = 0;
      groupOrdemCompraAnimais->SetVisible(true);
    } else {
      groupOrdemCompraAnimais->SetVisible(false);
    }
    // 20
    {
      // A setting that does not exist counts as switched off. It is tested before the conversion,
      // so that AsInteger is not asked of an empty value.
      const Variant objeto = core::BuscaConfiguracao("UTILIZA_OBJETO_CUSTO_ENTRADA");
      tbsContabil->SetTabVisible(!objeto.IsClear() && objeto.AsInteger() == 1);
    }
    // 21
    const std::string modelo = platform::Trim(F("CODIGO_MODELO_DOCUMENTO").AsString());
    // One reason is enough: any of the three switches, or a transport document model. For a new
    // invoice the model comes from step 11, so this must stay after it.
    const bool abaTransporte = C("REGISTRO_88_GRF") == 1 || C("IMPORTACAO") == 1 || C("NFE_ESTORNO") == 1 ||
                               transporte(modelo);
    tbsTransporte->SetTabVisible(abaTransporte);
    F("PLACA_VEICULO").EditMask = abaTransporte ? kPlaca : "";
    // Volumes are asked for on an import or a reversal only, so a tab opened for a transport model
    // alone leaves them hidden.
    PnlQuantVol->SetVisible(abaTransporte && (C("IMPORTACAO") == 1 || NFeEstorno == 1));
    const std::initializer_list<TControl*> onze = {Label18, DBEdit14, DBEdit15, DBEdit13, Label16, b_transportadora,
                                                   Label20, b_modalidade, DBText18, DBText19, DBEdit17};
    // There are three outcomes. With the transport tab, the freight list is reloaded and the
    // eleven controls are shown. With freight but no tab, the panel shows the freight modality and
    // hides the eleven. With neither, nothing is touched. The list is closed and reopened so that
    // its BeforeOpen binds the version again.
    if (!frete || abaTransporte) {
      if (abaTransporte) {
        Q_ModalidadeFrete->Close();
        Q_ModalidadeFrete->Open();
        for (TControl* c : onze) c->SetVisible(true);
      }
    } else {
      PnlTransporte->SetVisible(true);
      Q_ModalidadeFrete->Close();
      Q_ModalidadeFrete->Open();
      for (TControl* c : onze) c->SetVisible(false);
    }
    // 22
    if (C("DEVOLUCAO") == 1) {
      // A return comes from a customer, so the screen switches to the customer and the supplier is
      // cleared; the other branch does the opposite. An invoice thus does not keep both parties
      // after its category changes.
      HabilitaFornecedorOuCliente(1);
      Edita(nota);
      F("CODIGO_FORNECEDOR").Clear();
      if (novaNota && C("IMPRIME_NOTA_DEVOLUCAO") == 1) {
        ReabreParametros();
        // A company that does not control the numbering gets the model's species and series, and
        // the user types the number. With control, both come from the parameters and a number is
        // proposed.
        if (Inteiro(*Q_Parametros, "controla_numeracao_nota") != 1) {
          if (situacao() != "F") {
            ReabreEspecieSerie();
            auto E = [&](const char* c) -> platform::db::TField& { return Q_EspecieSerie->FieldByName(c); };
            // The plain series is set first and replaced by the formatted one when the model has a
            // format: '1' first, then '001' with the format '000'. A model without a default
            // series leaves the current one.
            if (!E("SERIE_PADRAO").IsNull()) F("SERIE").SetValue(E("SERIE_PADRAO").Value());
            F("ESPECIE").SetValue(E("ESPECIE_PADRAO").Value());
            if (!E("FORMATO_SERIE").IsNull()) F("SERIE").SetValue(E("SERIE_FORMATADA").Value());
            rural();
          }
        } else {
          F("SERIE").SetValue(Q_Parametros->FieldByName("serie_materia_prima").Value());
          F("ESPECIE").SetValue(Q_Parametros->FieldByName("especie_materia_prima").Value());
          // A number already on the invoice is kept, so passing through the category again does
          // not propose another.
          if (Vazio(F("NOTA_ENTRADA"))) {
            // A proposal: the save takes it again under the lock of both tables (ConfirmaNumeroDevolucao).
            auto n = Consulta(
                {"SELECT /*PRG #1754*/ NVL(GREATEST(NVL((SELECT MAX(S.NOTA_SAIDA) FROM TALVO_MAT.NOTA_SAIDA S",
                 "                                       WHERE S.CODIGO_EMPRESA = :EMPRESA AND S.ESPECIE = :ESPECIE",
                 "                                         AND S.SERIE = :SERIE), 0),",
                 "                           NVL((SELECT MAX(E.NOTA_ENTRADA) FROM TALVO_MAT.NOTA_ENTRADA E",
                 "                                 WHERE E.CODIGO_EMPRESA = :EMPRESA AND E.ESPECIE = :ESPECIE",
                 "                                   AND E.SERIE = :SERIE AND E.ORIGEM = 'D'), 0)), 0) + 1 NUMERO",
                 "  FROM DUAL"},
                {{"EMPRESA", F("CODIGO_EMPRESA").Value()}, {"ESPECIE", F("ESPECIE").Value()},
                 {"SERIE", F("SERIE").Value()}});
            // The proposal is one above the highest number in either table for the company,
            // species and series. With 120 outgoing and 118 on the entries of origin 'D' it is
            // 121; with no invoice at all it is 1.
            F("NOTA_ENTRADA").SetValue(n->Fields(0).Value());
            // Remembers what was proposed and for which key, company, species and series.
            // ConfirmaNumeroDevolucao compares these with the header at the save to tell a
            // proposal from a number the user typed.
            d->devolucao = Impl::NumeroDevolucao{F("SEQUENCIAL_NOTA_ENTRADA").AsFloat(),
                                                 F("CODIGO_EMPRESA").AsFloat(), n->Fields(0).AsFloat(),
                                                 F("ESPECIE").AsString(), F("SERIE").AsString()};
          }
        }
      }
    } else {
      HabilitaFornecedorOuCliente(0);
      Edita(nota);
      F("CODIGO_CLIENTE").Clear();
    }
    // 23
    const bool complemento = C("NOTA_COMPLEMENTO") == 1;
    for (TControl* c : std::initializer_list<TControl*>{LblNFOrigem, dbNFOrigem, b_NF_Origem, LblSerieComplemento,
                                                        dbSerieOrigem})
      c->SetVisible(complemento);
    // Without a complement category the origin fields are hidden and their values dropped. The
    // null tests avoid writing to fields that are already empty.
    if (!complemento) {
      if (!F("NOTA_COMPLEMENTO").IsNull()) F("NOTA_COMPLEMENTO").Clear();
      if (!F("SERIE_COMPLEMENTO").IsNull()) F("SERIE_COMPLEMENTO").Clear();
    }
    // 24, 25
    const std::initializer_list<TWinControl*> numeros = {DBEdit2, DBEdit3, DBEdit4, DBEdit25, DBEdit30};
    // The own electronic numbering. It comes after step 22 on purpose: for a new return it
    // replaces the series, species and number set there.
    if (m_lista->utiliza_nfe == 1 && C("IMPRIME_NOTA_DEVOLUCAO") == 1) {
      ReabreParametros();
      if (novaNota) {
        const bool devolucao = C("DEVOLUCAO") == 1;
        // A return takes "DS" even when the rural producer switch is on as well. That switch
        // counts for the other categories, giving "NEP" instead of "NE".
        const std::string tipo = devolucao ? "DS" : vNFE_Produtor_Rural == 1 ? "NEP" : "NE";
        F("SERIE").SetValue(Q_Parametros->FieldByName(devolucao ? "serie_devolucao_saida" : "serie_materia_prima").Value());
        F("ESPECIE").SetValue(
            Q_Parametros->FieldByName(devolucao ? "especie_devolucao_saida" : "especie_materia_prima").Value());
        F("NOTA_ENTRADA").SetValue(d->SorteiaNumeroNFe(*Q_NumeroNFe, F("SEQUENCIAL_NOTA_ENTRADA").AsFloat(),
                                                       F("CODIGO_EMPRESA").AsFloat(), tipo));
        F("ORIGEM").SetAsString("D");
        // The number no longer comes from step 22, so that proposal is forgotten.
        // ConfirmaNumeroDevolucao then returns false and leaves the drawn number alone.
        d->devolucao.reset();
      }
      // Locked for existing invoices too, not just new ones, because the system assigned these
      // values. The other branch unlocks the same five controls when the category changes back.
      for (TWinControl* c : numeros) c->SetEnabled(false);
    } else {
      if (novaNota) F("ORIGEM").SetAsString("M");
      for (TWinControl* c : numeros) c->SetEnabled(true);
      if (situacao() != "F") {
        ReabreEspecieSerie();
        auto E = [&](const char* c) -> platform::db::TField& { return Q_EspecieSerie->FieldByName(c); };
        // The series follows each change of category, while the species below follows it for a new
        // invoice only. An existing invoice whose category has not changed keeps the series it was
        // entered with.
        if (mudou && !E("SERIE_PADRAO").IsNull()) F("SERIE").SetValue(E("SERIE_PADRAO").Value());
        if (novaNota && !E("ESPECIE_PADRAO").IsNull()) F("ESPECIE").SetValue(E("ESPECIE_PADRAO").Value());
        if (mudou && !E("FORMATO_SERIE").IsNull() && !E("SERIE_PADRAO").IsNull())
          F("SERIE").SetValue(E("SERIE_FORMATADA").Value());
        rural();
      }
    }
    // 26
    tsDocumentosRelacionados->SetTabVisible(C("RELACIONAR_DOCUMENTOS") == 1);
    grpRecepcaoFisica->SetVisible(C("POSSUI_RECEPCAO_FISICA") == 1 || C("SOLICITAR_BOLETIM_OCORRENCIA") == 1 ||
                                  C("POSSUI_RECEPCAO_MATERIAL") == 1);
    // 27
    v_nf_importacao_cat108 = C("IMPORTACAO") == 1 && C("PORTARIA_CAT108_2013") == 1;
  }
  // 28
  if (!cat->IsEmpty() && !cat->FieldByName("OBRIGATORIO_ORDEM_COMPRA").IsNull())
    obriga_ordem_compra = C("OBRIGATORIO_ORDEM_COMPRA");
  // 29
  {
    // MAX without grouping returns one row even when the table has no match, and NVL turns that
    // into 0, so the field below can be read without an empty test.
    auto q = Consulta({"SELECT NVL(MAX(ATIVO), 0) ATIVO FROM TALVO_GER.GRUPO_WORKFLOW WHERE ID_TABELA_BASE = 1"});
    utiliza_workflow = q->Fields(0).AsInteger();
  }
  // The requester is asked for only when a workflow is active and neither a purchase order nor an
  // expense contract applies. obriga_ordem_compra and contrato_despesa therefore have to be
  // settled by the steps above.
  panel_Solicitante->SetVisible(utiliza_workflow == 1 && obriga_ordem_compra == 0 && contrato_despesa == 0);
  // 30, 31
  Panel1->SetHeight(grbContratoDespesas->Visible() ? 320 : 220);
  // Reads the commission flags set in step 9, so it cannot be moved ahead of them.
  ExibePaineisComissao();
  // 32
  const bool ocorrencia = solicita_boletim_ocorrencia == 1;
  // Follows the category alone and knows nothing of the delete right. HabilitaRegraFinanceira
  // takes the removal away again for a user without it, and SpeedButton9Click tests the right
  // itself.
  SpeedButton8->SetEnabled(ocorrencia);
  SpeedButton9->SetEnabled(ocorrencia);
  // 33
  if (novaNota && platform::Trim(F("CODIGO_MODELO_DOCUMENTO").AsString()) == "55") F("ESPECIE").SetAsString("NFe");
  // 34
  if (Sender == DBEdit28)
    for (TWinControl* c : {static_cast<TWinControl*>(DBEdtCNPJPessoa), static_cast<TWinControl*>(DBEdit4),
                           static_cast<TWinControl*>(DBEdit25), static_cast<TWinControl*>(DBEdit30),
                           static_cast<TWinControl*>(dbNFOrigem), static_cast<TWinControl*>(dbSerieOrigem)})
      if (c->CanFocus()) {
        // The focus goes to the first control in the list that can take it. The number fields may
        // have been locked in step 24, so the list runs on to the next candidates.
        c->SetFocus();
        break;
      }
  // 35
  ConfiguraNotaEnergia();
  exibePageControlInferior();
  ConfiguraPainelTransporte();
  // Recorded at the end, when the screen matches the category, as the value a later change is
  // compared with.
  v_sequencial_categoria_entrada_old = F("SEQUENCIAL_CATEGORIA_ENTRADA").AsString();
  AtualizaConsultaSefaz();
}

void TF_Nota_Entrada_Detalhe_Novo::ExibePaineisComissao() {
  // At most one panel is shown. The sales commission comes first and hides the entity panel even
  // when a purchase switch is on too.
  if (valida_comissao) {
    PnlContaCorrente->SetVisible(true);
    Pnl_FechamentoComissaEntidade->SetVisible(false);
  } else if (valida_comissao_compra || valida_fechamento_frete_compra) {
    PnlContaCorrente->SetVisible(false);
    Pnl_FechamentoComissaEntidade->SetVisible(true);
    // Placed at the top, since the account panel is hidden in this case. If both purchase switches
    // are on, the caption names the commission, not the freight.
    Pnl_FechamentoComissaEntidade->SetTop(0);
    Lb_ComissaoEntidade->SetCaption(valida_comissao_compra ? "Fechamento Comissão Compra" : "Fechamento Frete Compra");
  } else {
    PnlContaCorrente->SetVisible(false);
    Pnl_FechamentoComissaEntidade->SetVisible(false);
  }
}

// Confirms at the save the number proposed in step 22 of DBEdit28Exit. False means there is no
// proposal, or the header no longer matches it because the user changed the number, company,
// species or series; the number is then left untouched. True means the number is free, or has been
// replaced by one that is. Call it inside the transaction of the save, because the lock ends with
// that transaction.
bool TF_Nota_Entrada_Detalhe_Novo::ConfirmaNumeroDevolucao() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  auto F = [&](const char* c) -> platform::db::TField& { return nota.FieldByName(c); };
  const auto& p = d->devolucao;
  if (!p || p->chave != F("SEQUENCIAL_NOTA_ENTRADA").AsFloat() || F("NOTA_ENTRADA").AsFloat() != p->numero ||
      p->empresa != F("CODIGO_EMPRESA").AsFloat() || p->especie != F("ESPECIE").AsString() ||
      p->serie != F("SERIE").AsString())
    return false;
  {
    auto l = core::NovaQuery();
    // Holds off other writers on both tables until the transaction ends, so no one can take the
    // number between the check below and the insert. Other users can still read. A second save
    // that reaches this point waits, and then sees the number the first one stored.
    l->SQL.Add("begin");
    l->SQL.Add("  lock table /*PRG #1753*/ talvo_mat.nota_saida, talvo_mat.nota_entrada in exclusive mode;");
    l->SQL.Add("end;");
    l->ExecSQL();
  }
  // Taken by an outgoing invoice or another entry of the company, species and series.
  auto ocupado = core::NovaQuery();
  // Selecting from DUAL gives 1 when either table holds the number and 0 otherwise. The invoice's
  // own row is left out, or saving it again would find its own number taken. Entries of any origin
  // count here, while the proposal looked at origin 'D' alone, so a proposed number can prove
  // taken at once.
  ocupado->SQL.Add("SELECT /*PRG #1754*/ COUNT(*) FROM DUAL");
  ocupado->SQL.Add(" WHERE EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_SAIDA S WHERE S.CODIGO_EMPRESA = :EMPRESA");
  ocupado->SQL.Add("                  AND S.ESPECIE = :ESPECIE AND S.SERIE = :SERIE AND S.NOTA_SAIDA = :NUMERO)");
  ocupado->SQL.Add("    OR EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA E WHERE E.CODIGO_EMPRESA = :EMPRESA");
  ocupado->SQL.Add("                  AND E.ESPECIE = :ESPECIE AND E.SERIE = :SERIE AND E.NOTA_ENTRADA = :NUMERO");
  ocupado->SQL.Add("                  AND E.SEQUENCIAL_NOTA_ENTRADA <> :CHAVE)");
  ocupado->ParamByName("EMPRESA").SetAsFloat(p->empresa);
  ocupado->ParamByName("ESPECIE").SetAsString(p->especie);
  ocupado->ParamByName("SERIE").SetAsString(p->serie);
  ocupado->ParamByName("CHAVE").SetAsFloat(p->chave);
  double numero = p->numero;
  // Steps up by one until a number is free: with 121 and 122 taken, a proposal of 121 ends at 123.
  // The parameters other than NUMERO stay bound between the rounds.
  for (;; ++numero) {
    ocupado->Close();
    ocupado->ParamByName("NUMERO").SetAsFloat(numero);
    ocupado->Open();
    if (ocupado->Fields(0).AsInteger() == 0) break;
  }
  // Copied before the change below. p refers to the stored proposal itself, so after the new
  // number is written there the message could no longer name the old one.
  const double proposto = p->numero;
  if (numero == proposto) return true;
  F("NOTA_ENTRADA").SetAsFloat(numero);
  // The stored proposal moves along with the header, so if this save fails and is tried again, the
  // two still match and the number is checked once more.
  d->devolucao->numero = numero;
  MessageDlg("O número " + platform::FloatToStr(proposto) + " foi utilizado por outra nota enquanto esta era "
             "digitada. A nota será gravada com o número " + platform::FloatToStr(numero) + ".",
             TMsgDlgType::mtInformation, mbOK);
  return true;
}

// ---- shared checks ------------------------------------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Novo::ConsultaChaveSefazAtiva() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // Other models are answered without a query.
  if (platform::Trim(nota.FieldByName("CODIGO_MODELO_DOCUMENTO").AsString()) != "55") return false;
  auto q = Consulta({"SELECT NVL(CONSULTA_CHAVE_ACESSO_SEFAZ, 0) FROM TALVO_MAT.NOTA_ENTRADA_PARAMETROS",
                     " WHERE CODIGO_EMPRESA = :E"},
                    {{"E", nota.FieldByName("CODIGO_EMPRESA").Value()}});
  // A company without a parameter row does not use the check, the same as one whose switch is null
  // or 0.
  return !q->IsEmpty() && q->Fields(0).AsFloat() > 0;
}

bool TF_Nota_Entrada_Detalhe_Novo::InicioNovaDevolucaoFinanceira() {
  // The new rule applies from the configured day on, that day included, measured by the entry date
  // and not the issue date. Without the setting, or with no entry date yet, the answer is false
  // and the rule's group stays hidden.
  const Variant inicio = core::BuscaConfiguracao("INICIO_NOVA_DEV_FINANCEIRA");
  if (inicio.IsClear()) return false;
  const Variant data = m_lista->Q_Nota_Entrada->FieldByName("DATA_ENTRADA").Value();
  return !data.IsClear() && data.AsDateTime() >= inicio.AsDateTime();
}

// For calls outside an exit event, where no control is being left and the real focus counts.
void TF_Nota_Entrada_Detalhe_Novo::AlternaCamposFornecedor() { alternaCampos(nullptr); }

void TF_Nota_Entrada_Detalhe_Novo::alternaCampos(TWinControl* saindo) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // During its own exit event a control may still report the focus. The one being left is passed
  // as saindo and counts as unfocused, so its placeholder can come back straight away.
  auto focado = [&](TWinControl* c) { return c != saindo && c->Focused(); };
  // The placeholders need both fields empty and neither in use. A code typed in one of them hides
  // both, and so does putting the cursor in either, which leaves the real field free for typing.
  const bool vazios = Vazio(nota.FieldByName(DBEdit1->DataField().c_str())) &&
                      Vazio(nota.FieldByName(DBEdtCNPJPessoa->DataField().c_str())) && !focado(DBEdit1) &&
                      !focado(DBEdtCNPJPessoa);
  // In front: the placeholders show over the empty fields.
  edtCodTransparente->SetVisible(vazios);
  edtCNPJTransparente->SetVisible(vazios);
  AtualizaPropriedadeRural();
}

}  // namespace entry_invoice
