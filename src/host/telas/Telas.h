// Telas.h - every form the library registers, and how a person reaches it on
// the demo database: the table the crawler (Rastreador_test.cpp) and the
// legibility test walk.
//
// A form is one line: its Name, the export that opens the first form, and
// the way from there, one entry per form on it, "FORM: command; command",
// whose commands open the next form (the last entry's the form itself; no
// entry: the export opens it). The commands are the host console's words:
//
//   click NAME            a button, a menu item, a check box
//   dblclick NAME         a double click (a grid's row opens its editor)
//   tab SHEET             a tab brought forward
//   select NAME INDEX     a combo's or list's item, a grid's row
//   type NAME TEXT        text typed into a control (the rest of the line; "{hoje}" is today's date,
//                         "{hoje-N}" the date N days before)
//   focus NAME            the focus moved to a control (the previous one's exit runs)
//   key KEY               a key on the focused control ("Enter", "F3", "Ins")
//   linha GRID COL VALUE  the grid's row whose column COL holds VALUE made current
//   button GRID FIELD     the "[...]" of the grid's current row in the column of FIELD
//   cell GRID FIELD       a click on the grid's current row in the column of FIELD (a check cell flips)
//   expande GRID          the grid's current row expanded (its detail level shown)
//   marca NAME            a check box ticked (left as it is when it already is)
//   empresa N             the list's company box set to company N
//   sim                   the next question the way meets answered Yes (any other: No or Cancel)
//
// A form seen again with another of its tabs forward is a line of its own
// with that tab sheet as its last field (its tests are named FORM_SHEET).
//
// A form of a new area: its export's header below, its library in TELAS_AREAS
// (src/host/CMakeLists.txt) and one line in kTelas. Both tests then run it:
// the crawler wants no fault and every data control captioned, the legibility
// test no finding beyond what janelas/conhecidos.txt still lists for it.
#pragma once

#include "banking/boleto/U_EdocImpressaoBoleto.h"
#include "banking/boleto/U_MensagemNossoNumero.h"
#include "banking/boleto/U_Rel_DivergenciaHomologacao.h"
#include "banking/cadastro/U_Banco.h"
#include "core/RotinasBanco.h"
#include "core/forms/C_FiltroGlobal2.h"
#include "core/forms/C_Print_Form5.h"
#include "core/forms/U_Erro.h"
#include "edoc/U_eDoc.h"
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"
#include "edoc/printing/U_LayoutNotaFiscal.h"
#include "edoc/printing/U_eDocComprovantes.h"
#include "edoc/templates/U_ImprimeDocumento.h"
#include "edoc/templates/U_eDocImpressaoDocumentos.h"
#include "edoc/dialogs/U_eDocContingenciaEPEC.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"
#include "edoc/nfe_txt/U_NFe.h"
#include "edoc/nfe_txt/U_NFe_Msg.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "integrations/notifications/U_Notify.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "platform/SysUtils.h"
#include "platform/db/DBTypes.h"
#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "print_layouts/forms/U_Nota_Entrada_Impressao.h"
#include "print_layouts/forms/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "print_layouts/forms/U_Rel_Nota_Entrada_Unica.h"
#include "suite/DemoImportacao.h"
#include "xml_import/U_Dados_XML_Novo.h"
#include "xml_import/U_ImportacaoXML.h"
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"
#include "xml_import/generation3/U_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace telas {

struct Tela {
  const char* nome;           ///< the form's Name
  void (*abre)();             ///< the export a person starts from (it shows its form modally)
  std::vector<std::string> caminho;  ///< "FORM: commands" for each form on the way
  const char* aba = nullptr;  ///< a tab sheet of the form brought forward once it is reached, or none
};

/// The entry-invoice list, as the host opens it, with what the library's other areas register on it (the
/// e-Doc button's manager, the due-date buttons' payable editor) linked in as the library links them.
inline void Lista() {
  static void (*volatile gerenciador)(platform::vcl::TComponent*, int) = &edoc::AbreGerenciador;
  (void)gerenciador;
  (void)payables::VencimentosRegistrados();
  entry_invoice::Ex_F_Nota_Entrada_Novo(true);
}
/// The bank registry, as its export opens it.
inline void Bancos() { banking::AbreCadastroBancos(); }
/// The pre-printed invoice layouts, as the menu opens them.
inline void LayoutsNotaFiscal() { edoc::AbreLayoutsNotaFiscal(); }
/// The error form, as the library's exception handler shows it for a refused delete.
inline void Erro() {
  if (!core::F_Erro) platform::vcl::Application->CreateForm(core::F_Erro);
  core::F_Erro->Translate(nullptr, platform::db::EDatabaseError(
                                       "ORA-02292: integrity constraint (TALVO_MAT.FK_ITEM_NOTA) violated - "
                                       "child record found"));
}

/// A command of the entry-invoice list that no control is bound to, run as the list runs it on its current
/// (first) invoice: the list created and shown, `comando` run, the list released.
template <class F>
void ComandoDaLista(F comando) {
  auto* l = platform::vcl::Create<entry_invoice::TF_Nota_Entrada_Novo>(nullptr);
  struct Libera {
    entry_invoice::TF_Nota_Entrada_Novo* l;
    ~Libera() { l->Free(); }
  } libera{l};
  l->Show();
  comando(*l);
}
/// The print dialog, as the list's print command shows it before the layout.
inline void DialogoImpressao() {
  ComandoDaLista([](entry_invoice::TF_Nota_Entrada_Novo& l) { (void)print_layouts::MostraDialogoImpressao(l); });
}
/// The single entry-invoice report's parameter form, as the list's command opens it.
inline void NotaEntradaUnica() {
  ComandoDaLista([](entry_invoice::TF_Nota_Entrada_Novo& l) { print_layouts::MostraRelatorioNotaEntradaUnica(l); });
}
/// The certificate and transit-guide form as the document manager's "Certificados" opens it, on an NF-e of
/// company 1 whose outgoing note has no products.
inline void CertificadoInspecao() {
  print_layouts::MostraCertificadoInspecao(nullptr, {0, 0, 1, "EMPRESA DEMONSTRACAO", "SAO PAULO - SP"});
}

/// The form in `global` freed and the global cleared when an opener ends, however it ends.
template <class F>
struct LiberaGlobal {
  F*& global;
  ~LiberaGlobal() { platform::vcl::FreeAndNil(global); }
};

/// The generation-5 filter as a generation-5 list's "Filtro" opens it, no criteria stored yet: the list's
/// query the payable titles.
inline void FiltroGeracao5() {
  auto titulos = core::NovaQuery("MainTable",
                                 "SELECT SEQUENCIAL_TITULO_PAGAR, NUMERO_TITULO, VALOR, DATA_VENCIMENTO\n"
                                 "  FROM TALVO_FIN.TITULO_PAGAR\n/* Clausula WHERE */\n/* Clausula ORDER BY */\n"
                                 "ORDER BY NUMERO_TITULO");
  titulos->Open();
  auto* f = platform::vcl::Create<core::TF_FiltroGlobal2>(nullptr);
  struct Libera {
    core::TF_FiltroGlobal2* f;
    ~Libera() { f->Free(); }
  } libera{f};
  f->Filtro(*titulos);
}
/// The error form as the library's exception handler shows a failed on-line accounting run: the run's
/// inconsistency kept with the session as the accounting leaves it.
inline void InconsistenciaContabil() {
  auto q = core::NovaQuery(
      "Q_Pendente",
      "INSERT INTO TALVO_FIS.INCONSISTENCIA_CONTABIL_PENDENTE (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, "
      "DESCRICAO_ERRO) VALUES (2, TRUNC(SYSDATE), '2001', 'NFE', '3101', 'Conta contábil não parametrizada para o "
      "fornecedor')");
  q->ExecSQL();
  if (!core::F_Erro) platform::vcl::Application->CreateForm(core::F_Erro);
  core::F_Erro->Translate(nullptr, platform::db::EDatabaseError(
                                       "ORA-20001: CTB_ONLINE - a contabilização da nota 3101 não foi concluída"));
}

/// The invoice list, a row staged first unless the database holds it already (the demo data leaves
/// these rows out: the invoice and MDe tests count what the demo holds).
inline void ListaCom(const char* existe, const char* linha) {
  auto tem = core::NovaQuery();
  tem->SQL.Add(existe);
  tem->Open();
  if (tem->IsEmpty()) core::NovaQuery("Q_Demo", linha)->ExecSQL();
  Lista();
}
/// The list, 3204 (2104) holding its item of the order 2024/372 it delivered.
inline void ListaItemOC() {
  ListaCom("SELECT 1 FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 210401",
           "INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
           "CODIGO_ALMOXARIFADO, UNIDADE_ENTRADA, QUANTIDADE, QUANTIDADE_UND, VALOR_UNITARIO, VALOR_UNITARIO_ITEM, "
           "VALOR_TOTAL, ICMS, CODIGO_NATUREZA_OPERACAO) "
           "VALUES (210401, 2104, 7101, 72, 'CX', 4, 4, 189.9, 189.9, 759.6, 12, 1556)");
}
/// The list, an NF-e 3301 of BOA VISTA to company 2 reported by the tax authority the day before,
/// pending its manifest.
inline void ListaMDe() {
  ListaCom("SELECT 1 FROM TALVO_FIS.MDE_CONSULTARETORNO WHERE ID_MDECONSULTARETORNO = 31",
           "INSERT INTO TALVO_FIS.MDE_CONSULTARETORNO (ID_MDECONSULTARETORNO, CODIGO_EMPRESA, CHAVE, SERIE, NNF, "
           "HANDLE, SITUACAO_NFE, CNPJ_EMITENTE, NOME_EMITENTE, VALOR_TOTAL, DHEMI, DATA_AUTORIZACAO, "
           "DOC_DESTINATARIO, NOME_DESTINATARIO, TIPO_CONSULTA, XML_DOWNLOAD, XML_EXPORTADO, ARQUIVO_XML_INVALIDO, "
           "CIENCIAOPERACAO_CONFIRMADA) VALUES (31, 2, '35241211222333000181550010000033011123456784', '1', 3301, "
           "'H31', 'AUTORIZADA', '11222333000181', 'AGROPECUARIA BOA VISTA LTDA', 1840, "
           "TRUNC(SYSDATE) - 1 + 10 / 24, TRUNC(SYSDATE) - 1 + 11 / 24, '98765432000110', 'Frigorífico Modelo S/A', "
           "'NFE', 'N', 'N', 'N', 'N')");
}

/// The payable list shown on its own: every company's titles, open, settled and overdue.
inline void TitulosPagar() {
  auto* l = platform::vcl::Create<payables::TF_Titulo_Pagar>(nullptr);
  struct Libera {
    payables::TF_Titulo_Pagar* l;
    ~Libera() { l->Free(); }
  } libera{l};
  l->ShowModal();
}
/// The payment date the list's receipt of layouts C and D asks, today's in it.
inline void ReciboDataPagamento() {
  auto* l = platform::vcl::Create<payables::TF_Titulo_Pagar>(nullptr);
  struct Libera {
    payables::TF_Titulo_Pagar* l;
    ~Libera() {
      l->Free();
      payables::F_Titulo_Pagar_DataPagamento = nullptr;
    }
  } libera{l};
  auto* d = platform::vcl::Create<payables::TF_Titulo_Pagar_DataPagamento>(l);
  payables::F_Titulo_Pagar_DataPagamento = d;
  d->data_pagamento->SetText(platform::FormatDateTime("dd/mm/yyyy", platform::Date()));
  d->ShowModal();
}

/// The boleto range warning as the boleto issue checks a range: Bradesco's account 3, near its end
/// (src/suite/DemoBoletos.cpp).
inline void FaixaNossoNumero() { (void)banking::VerificaFaixaNossoNumero(platform::Variant(237), platform::Variant(3)); }
/// The notification composer as a caller opens it: the boleto process 10 (src/suite/DemoNotificacoes.cpp) for
/// company 1's supplier BOA VISTA and customer JOAO, their names as the texts' <NOME>.
inline void Notificacoes() {
  integrations::TListaObjetos<integrations::TEntidade> entidades;
  for (auto [id, nome] : {std::pair{110, "BOA VISTA"}, std::pair{120, "JOAO"}}) {
    auto e = std::make_shared<integrations::TEntidade>();
    e->idEntidade = platform::Variant(id);
    e->adicionarTag(platform::Variant("<NOME>"), platform::Variant(nome));
    entidades.Add(std::to_string(id), e);
  }
  auto* f = platform::vcl::Create<integrations::TF_Notify>(nullptr);
  f->gerenciarNotificacoes(10, "TALVO_FIN.TITULO_RECEBER", entidades, 1, true);
  f->ShowModal();
  delete f;
}

/// The generation-3 import form as the XML tab opens it: the demo NF-e 2001 of BOA VISTA in layout 4.00
/// (src/suite/DemoImportacao.cpp), for company 1.
inline void ImportacaoV3() {
  xml_import::generation3::ImportaNFe(nullptr,
                                      {1, "SP", suite::DemoChaveImportacao(), suite::DemoNFeImportacao("4.00")});
}
/// The demo NF-e 2001 of BOA VISTA in layout `versao` bound to an import form of company 1 as the XML data
/// dialog binds it, given its supplier (the demo's 10, AGROPECUARIA BOA VISTA).
inline void CarregaNFeDemo(xml_import::TF_ImportacaoXML& f, const std::string& versao) {
  f.CodigoEmpresa = 1;
  f.UfEmpresa = "SP";
  f.nEspecie = "NFE";
  f.nChaveAcesso = suite::DemoChaveImportacao();
  f.CarregaXML(suite::DemoNFeImportacao(versao));
  f.ExecutaWS("NFE");
  f.codigo_fornecedor = 10;
}
/// An import form of class F on the demo NF-e in layout `versao`, shown as the XML data dialog shows it.
template <class F>
void MostraImportacao(const std::string& versao) {
  auto* f = platform::vcl::Create<F>(nullptr);
  try {
    CarregaNFeDemo(*f, versao);
    f->ShowModal();
  } catch (...) {
    f->Free();
    throw;
  }
  f->Free();
}
/// The generation-2 import form on the NF-e in layout 3.10.
inline void ImportacaoV2() {
  MostraImportacao<xml_import::generation2::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>("3.10");
}
/// The generation-1 import form, as the XML data dialog opens a layout-2.00 NF-e: the same NF-e so written.
inline void ImportacaoV1() { MostraImportacao<xml_import::generation1::TF_Nota_Entrada_DE_PARA_Produtos>("2.00"); }

/// The EPEC notes still waiting, as the manager's banner button opens them in normal mode, for company 1.
inline void ContingenciaEPEC() {
  platform::vcl::Application->CreateForm(edoc::F_eDoc);
  LiberaGlobal<edoc::TF_eDoc> gerenciador{edoc::F_eDoc};
  LiberaGlobal<edoc::TF_eDocContingenciaEPEC> libera{edoc::F_eDocContingenciaEPEC};
  // the manager's parameters of company 1, as its opening reads them
  edoc::F_eDoc->Q_Parametros->Close();
  edoc::F_eDoc->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(platform::Variant(1));
  edoc::F_eDoc->Q_Parametros->Open();
  edoc::F_eDocContingenciaEPEC = platform::vcl::Create<edoc::TF_eDocContingenciaEPEC>(*edoc::F_eDoc);
  edoc::F_eDocContingenciaEPEC->ShowModal();
}
/// The observations dialog as the manager opens it on its first selected document: the demo NF-e of 1010
/// (src/suite/DemoEDoc.cpp), its observations read as the manager reads them.
inline void ObservacoesEDoc() {
  platform::vcl::Application->CreateForm(edoc::F_eDoc);
  LiberaGlobal<edoc::TF_eDoc> gerenciador{edoc::F_eDoc};
  LiberaGlobal<edoc::TF_eDocObservacao> libera{edoc::F_eDocObservacao};
  platform::db::TQuery& q = *edoc::F_eDoc->Q_Observacoes;
  q.Close();
  for (const char* p : {"ID_NE", "ID_NS"}) q.ParamByName(p).SetValue(platform::Variant(1));
  for (const char* p : {"ID_CTE", "ID_MDFE"}) q.ParamByName(p).SetValue(platform::Variant::Null());
  q.Open();
  edoc::F_eDocObservacao = platform::vcl::Create<edoc::TF_eDocObservacao>(*edoc::F_eDoc);
  edoc::F_eDocObservacao->ShowModal();
}
/// The NFS-e key typed by hand, as the NFS-e send shows it for an RPS the city hall returned no key for.
inline void ChaveNFSe() {
  edoc::F_eDocSetaChaveNFSe = platform::vcl::Create<edoc::TF_eDocSetaChaveNFSe>(nullptr);
  LiberaGlobal<edoc::TF_eDocSetaChaveNFSe> libera{edoc::F_eDocSetaChaveNFSe};
  edoc::F_eDocSetaChaveNFSe->edNFSe->SetText("77");
  edoc::F_eDocSetaChaveNFSe->ShowModal();
}
/// The number of the first invoice to print on pre-printed forms, as the printing caller asks it: the demo's 77.
inline void ConfirmaNumeroNota() {
  edoc::F_eDocValidaNumeroNota = platform::vcl::Create<edoc::TF_eDocValidaNumeroNota>(nullptr);
  LiberaGlobal<edoc::TF_eDocValidaNumeroNota> libera{edoc::F_eDocValidaNumeroNota};
  edoc::F_eDocValidaNumeroNota->v_numero_nota = 77;
  edoc::F_eDocValidaNumeroNota->ShowModal();
}

/// The NF-e writer's progress window as its run shows it, before its first step.
inline void ProgressoNFe() {
  edoc::F_NFe = platform::vcl::Create<edoc::TF_NFe>(nullptr);
  LiberaGlobal<edoc::TF_NFe> libera{edoc::F_NFe};
  edoc::F_NFe->ShowModal();
}
/// The NF-e writer's list of the invoices it found no records for: the demo's 1010 (number 77, customer 20).
inline void NFeSemRegistros() {
  platform::vcl::Application->CreateForm(edoc::F_NFe_Msg);
  LiberaGlobal<edoc::TF_NFe_Msg> libera{edoc::F_NFe_Msg};
  edoc::TMnota notas{};
  notas[1] = {"1010", "Nota: 000000077", "Série: 001", "Destinatário: 20 - JOAO"};
  edoc::F_NFe_Msg->preencher_grid(notas, 1);
  edoc::F_NFe_Msg->ShowModal();
}
/// The document manager's boleto form for company 1 as the manager creates it, shown (its runs never show it).
inline void BoletosEDoc() {
  platform::vcl::Application->CreateForm(banking::F_eDocImpressaoBoleto);
  LiberaGlobal<banking::TF_eDocImpressaoBoleto> libera{banking::F_eDocImpressaoBoleto};
  banking::F_eDocImpressaoBoleto->Empresa = 1;
  banking::F_eDocImpressaoBoleto->ShowModal();
}
/// The boleto homologation divergence report's form as a boleto run creates it, shown (it only previews).
inline void DivergenciaHomologacao() {
  banking::F_Rel_DivergenciaHomologacao = platform::vcl::Create<banking::TF_Rel_DivergenciaHomologacao>(nullptr);
  LiberaGlobal<banking::TF_Rel_DivergenciaHomologacao> libera{banking::F_Rel_DivergenciaHomologacao};
  banking::F_Rel_DivergenciaHomologacao->ShowModal();
}

/// The generation-3 import's advance picker, as loading the demo NF-e opens it when the supplier has more than
/// one open advance (company 1's 591 and 592 of BOA VISTA: src/suite/DemoTelas.cpp) and the clerk asks to pick.
inline void AdiantamentosV3() {
  namespace g3 = xml_import::generation3;
  auto*& f = g3::F_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
  f = platform::vcl::Create<g3::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(nullptr);
  LiberaGlobal<g3::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo> libera{f};
  CarregaNFeDemo(*f, "4.00");
  f->CarregaDadosNotaFiscal();
  auto*& picker = g3::F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3;
  picker = platform::vcl::Create<g3::TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3>(platform::vcl::Application);
  LiberaGlobal<g3::TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3> liberaPicker{picker};
  picker->rVALOR_TOTAL = f->nValotTotalNF;
  picker->ShowModal();
}

/// The XML data dialog as its ImportaXML opens it, for company 2, whose document-manager settings lead to no
/// manager (src/suite/DemoEDoc.cpp): a document asked for says so.
inline void DadosXML() {
  auto* f = platform::vcl::Create<xml_import::TF_Dados_XML_Novo>(nullptr);
  try {
    f->ImportaXML(nullptr, platform::Variant(2));
  } catch (...) {
    f->Free();
    throw;
  }
  f->Free();
}

/// The document manager created, `abre` run on the demo's document 9001 (src/suite/DemoEDoc.cpp) put alone in
/// set `chave`, the manager released.
inline void GerenciadorSobre(int chave, void (edoc::TF_eDoc::*abre)()) {
  core::LimpaClausulaIn(chave);
  core::InsereClausulaIn(chave, platform::Variant(9001));
  platform::vcl::Application->CreateForm(edoc::F_eDoc);
  struct Libera {
    ~Libera() { platform::vcl::FreeAndNil(edoc::F_eDoc); }
  } libera;
  (edoc::F_eDoc->*abre)();
}
/// The document manager on its CT-e tab, as the CT-e list opens it on its ticked CT-e: the demo's 9001 in
/// work set 15.
inline void GerenciadorCTe() { GerenciadorSobre(15, &edoc::TF_eDoc::gerenciarCTe); }
/// The document manager on its shipping-manifest tab, as a program of the suite opens it on the demo's
/// manifest 9001 in set 14.
inline void GerenciadorRomaneio() { GerenciadorSobre(14, &edoc::TF_eDoc::gerenciarRomaneio); }

/// The document manager on its MDF-e tab, as the MDF-e list opens it: the demo's 9101 in work set 16.
inline void GerenciadorMDFe() {
  core::LimpaClausulaIn(16);
  core::InsereClausulaIn(16, platform::Variant(9101));
  platform::vcl::Application->CreateForm(edoc::F_eDoc);
  struct Libera {
    ~Libera() { platform::vcl::FreeAndNil(edoc::F_eDoc); }
  } libera;
  edoc::F_eDoc->gerenciarMDFe();
}

/// The document manager on its NFS-e tab, as the outgoing invoices open it: the demo's 9201 in work set 20.
inline void GerenciadorNFSe() {
  core::LimpaClausulaIn(20);
  core::InsereClausulaIn(20, platform::Variant(9201));
  platform::vcl::Application->CreateForm(edoc::F_eDoc);
  struct Libera {
    ~Libera() { platform::vcl::FreeAndNil(edoc::F_eDoc); }
  } libera;
  edoc::F_eDoc->gerenciarNFSe(20);
}

/// The document manager on its trip tab, as the trip list opens it on its ticked trips: the demo's 9901
/// (src/suite/DemoEDoc.cpp) in work set 14.
inline void GerenciadorViagem() {
  core::LimpaClausulaIn(14);
  core::InsereClausulaIn(14, platform::Variant(9901));
  platform::vcl::Application->CreateForm(edoc::F_eDoc);
  struct Libera {
    ~Libera() { platform::vcl::FreeAndNil(edoc::F_eDoc); }
  } libera;
  edoc::F_eDoc->gerenciarViagem();
}

/// The transfer of shipped products free-standing, as the cancellation dialog's owner creates it.
inline void TransferenciaExpedicao() {
  auto* f = platform::vcl::Create<edoc::TF_ExportacaoProdutosExpedidos>(nullptr);
  edoc::F_ExportacaoProdutosExpedidos = f;
  try {
    f->ShowModal();
  } catch (...) {
    delete f;
    throw;
  }
  delete f;
}
/// The NF-e voiding dialog as the manager's "Inutiliza" opens it on its NF-e tab. The demo's companies issue no
/// NF-e, so the list's manager shows them its print panel without that button: the click is the button's own.
inline void InutilizacaoNFe() {
  platform::vcl::Application->CreateForm(edoc::F_eDoc);
  struct Libera {
    ~Libera() { platform::vcl::FreeAndNil(edoc::F_eDoc); }
  } libera;
  edoc::F_eDoc->PageControl1->SetActivePage(edoc::F_eDoc->TabSheetNFe);
  edoc::F_eDoc->btnInutilizaClick(nullptr);
}

/// A dialog of the document manager's printing made free-standing, shown modally and released.
template <class F>
inline void DialogoImpressao() {
  auto* f = platform::vcl::Create<F>(nullptr);
  struct Libera {
    F* f;
    ~Libera() { f->Free(); }
  } libera{f};
  f->ShowModal();
}
/// The CT-e documents dialog as "Documentos" opens it on the CT-e tab's demo 9001 (work set 16).
inline void DocumentosCTe() {
  core::LimpaClausulaIn(15);
  core::InsereClausulaIn(15, platform::Variant(9001));
  core::LimpaClausulaIn(16);
  core::InsereClausulaIn(16, platform::Variant(9001));
  platform::vcl::Application->CreateForm(edoc::F_eDoc);
  struct Libera {
    ~Libera() { platform::vcl::FreeAndNil(edoc::F_eDoc); }
  } libera;
  edoc::DocumentosModeloCTe(edoc::F_eDoc);
}

/// Rows a form needs that the demo data leaves out (the document-manager tests make their own trips, cartas
/// frete and reprint users), each group staged once unless `existe` finds its first row.
inline void Estagia(const char* existe, std::initializer_list<const char*> linhas) {
  auto tem = core::NovaQuery();
  tem->SQL.Add(existe);
  tem->Open();
  if (!tem->IsEmpty()) return;
  for (const char* l : linhas) core::NovaQuery("Q_Demo", l)->ExecSQL();
}
/// The document manager created as its callers create it, work set 14 holding `chave` alone (0: left as it
/// is), opened by `abre` and released.
template <class F>
void NoGerenciador(int chave, F abre) {
  if (chave) {
    core::LimpaClausulaIn(14);
    core::InsereClausulaIn(14, platform::Variant(chave));
  }
  platform::vcl::Application->CreateForm(edoc::F_eDoc);
  LiberaGlobal<edoc::TF_eDoc> libera{edoc::F_eDoc};
  abre(*edoc::F_eDoc);
}
/// The document manager on its purchase-order tab, as the cattle purchase opens it on its order 9453: the
/// settlement that takes the demo's 1010 with its own NF-e.
inline void GerenciadorOrdemCompra() {
  Estagia("SELECT 1 FROM TALVO_PEC.ACERTO WHERE ID_ACERTO = 9453",
          {"INSERT INTO TALVO_PEC.ACERTO (ID_ACERTO, ID_ORDEM_COMPRA_GADO, VALOR_ADIANTAMENTO) VALUES (9453, 9453, 0)",
           "INSERT INTO TALVO_PEC.ACERTO_NOTA_FISCAL (ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA) VALUES (9453, 1010)"});
  NoGerenciador(0, [](edoc::TF_eDoc& f) { f.gerenciarOrdemCompra(9453); });
}
/// The CT-e tab with the demo CT-e 9001's carta frete printed once before and the session's user allowed to
/// reprint it: "Documentos" then asks whether to reprint.
inline void GerenciadorCartaFrete() {
  Estagia("SELECT 1 FROM TALVO_FIS.CTE_CARTA_FRETE WHERE SEQUENCIAL_CARTA_FRETE = 9451",
          {"INSERT INTO TALVO_FIS.CTE_CARTA_FRETE (SEQUENCIAL_CARTA_FRETE, ID_CTE, REGISTRO_CIOT, VALOR_FRETE, "
           "VALOR_ADIANTAMENTO, VALOR_OUTROS) VALUES (9451, 9001, '123456789012', 900, 300, 0)",
           "INSERT INTO TALVO_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, SEQUENCIAL_CARTA_FRETE, "
           "DATA_EMISSAO, USUARIO) VALUES (9451, 9451, TRUNC(SYSDATE) - 1, 'DEMO')",
           "INSERT INTO TALVO_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) SELECT USER FROM DUAL "
           "WHERE NOT EXISTS (SELECT 1 FROM TALVO_FIS.PARAMETROS_USUARIO_2VIA WHERE USUARIO = USER)"});
  GerenciadorCTe();
}
/// The export dialog of a report form as its export opens it: the payable titles to save as a spreadsheet
/// (no report to save as PDF).
inline void ExportacaoRelatorio() {
  auto titulos = core::NovaQuery("Q_Titulos",
                                 "SELECT SEQUENCIAL_TITULO_PAGAR, NUMERO_TITULO, VALOR, DATA_VENCIMENTO\n"
                                 "  FROM TALVO_FIN.TITULO_PAGAR ORDER BY NUMERO_TITULO");
  titulos->Open();
  auto* f = platform::vcl::Create<core::TF_Print_Form5>(nullptr);
  struct Libera {
    core::TF_Print_Form5* f;
    ~Libera() { f->Free(); }
  } libera{f};
  f->exportar_relatorio(titulos.get(), nullptr, 0);
}

// The way to the record editor of an invoice: company 1's 1501 (situation A, open), company 2's areas
// (src/suite/DemoAreas.cpp).
#define TELAS_NOTA(seq) \
  "F_Nota_Entrada_Novo: marca CkbFechadas; click btnLocaliza; linha cxGrid1 SEQUENCIAL_NOTA_ENTRADA " #seq "; dblclick cxGrid1"
#define TELAS_NOTA2(seq) \
  "F_Nota_Entrada_Novo: empresa 2; marca CkbFechadas; click btnLocaliza; linha cxGrid1 SEQUENCIAL_NOTA_ENTRADA " #seq "; dblclick cxGrid1"
#define TELAS_EDITOR "F_Nota_Entrada_Detalhe_Novo"
// A new invoice of company 1, category 71 (stock, a cost distribution per item: src/suite/DemoItens.cpp),
// its header typed, and a new item of material 7101 typed in its item editor.
#define TELAS_NOVA_NOTA                                                                                    \
  "F_Nota_Entrada_Novo: click B_Novo",                                                                   \
      TELAS_EDITOR ": type DBEdit28 71; focus DBMemo1; type DBEdit1 10; focus DBMemo1; type DBEdit4 9001; " \
                   "focus DBMemo1; type dbDataEmissao {hoje}; focus DBMemo1; type DBEdit7 100; focus DBMemo1; "  \
                   "type DBEdit10 100; focus DBMemo1; click b_add_item"
// The payable editor on the title of company 2's invoice (src/suite/DemoTitulos.cpp), as its due-date
// "Modifica" opens it.
#define TELAS_TITULO(seq) TELAS_NOTA2(seq), TELAS_EDITOR ": tab TabSheetCusto; click b_modifica_vencimento"
#define TELAS_TITULO_EDITOR "F_Titulo_Pagar_Detalhe"
// The bank registry's editor on bank 341 (an electronic-payment bank with a default barcode type:
// src/suite/DemoBancos.cpp).
#define TELAS_BANCO "F_Banco: linha DBGrid1 CODIGO_BANCO 341; click B_Altera"
#define TELAS_NOVO_ITEM \
  "F_Nota_Entrada_Detalhe_Item_Novo: type DBEdit1 7101; focus DBEdit13; type DBEdit13 1; type DBEdit3 100; focus DBEdit11"
// An import item's declaration typed on its "Importação" tab: the declaration, the clearance and its values.
#define TELAS_IMPORTACAO                                                                                      \
  "tab tsDeclaracaoImportacao; select rgTipoDI 0; focus DBEditNumeroDI; type DBEditNumeroDI 2401234567; "    \
  "focus DBEditDataRegistroDI; type DBEditDataRegistroDI {hoje}; focus DBEdit66; type DBEdit66 SP; "          \
  "focus DBEditLocalDesembaraco; type DBEditLocalDesembaraco SANTOS; focus DBEditDataDesembaraco; "           \
  "type DBEditDataDesembaraco {hoje}; focus DBEdtExportador; type DBEdtExportador 10; focus DBEditNumeroDI; " \
  "tab tsValoresImportacao; focus DBEditBaseImportacao; type DBEditBaseImportacao 100; "                      \
  "focus DBEditDespesasAduaneiras; type DBEditDespesasAduaneiras 0; focus DBEditIOF; type DBEditIOF 0; "      \
  "focus DBEditBaseImportacao"

// clang-format off
inline const std::vector<Tela> kTelas = {
    {"F_Nota_Entrada_Novo",                 Lista, {}},
    {"F_Nota_Entrada_Novo",                 Lista, {}, "tsMultiCTe"},
    {"F_Nota_Entrada_Detalhe_Novo",         Lista, {TELAS_NOTA(1001)}},
    {"F_Nota_Entrada_Detalhe_Item_Novo",    Lista, {TELAS_NOTA2(2101), TELAS_EDITOR ": tab TabSheetItens; click b_add_item"}},
    {"F_Nota_Entrada_ExportarXml",          Lista, {"F_Nota_Entrada_Novo: tab tsImportacaoXML; click b_Exporta_Xml"}},
    {"F_Nota_entrada_Detalhe_Documento_Referenciados_Novo", Lista,
     {TELAS_NOTA2(2102), TELAS_EDITOR ": tab tsDocumentosRelacionados; click b_addDocumentosRelacionados"}},
    {"F_Nota_Entrada_Detalhe_Custo_Novo",   Lista, {TELAS_NOTA2(2110), TELAS_EDITOR ": tab TabSheetCusto; click b_AdicionaCusto"}},
    {"F_Login_Confirmacao",                 Lista, {TELAS_NOTA2(2111), TELAS_EDITOR ": tab TabSheetConferencia; click b_baixar"}},
    {"F_FiltroGlobal",                      Lista, {"F_Nota_Entrada_Novo: click B_Filtro"}},
    {"F_PesquisaGlobal5",                   Lista, {TELAS_NOTA2(2101), TELAS_EDITOR ": click b_fornecedor"}},
    {"F_PesquisaGlobal",                    Lista, {TELAS_NOTA2(2101), TELAS_EDITOR ": click b_empresa"}},
    {"F_Nota_Entrada_Detalhe_Anexos_Novo",  Lista, {TELAS_NOTA2(2101), TELAS_EDITOR ": tab tabAnexos; click B_AdicionaAnexos"}},
    {"F_Nota_Entrada_Detalhe_Outra_Tributacao_Novo", Lista,
     {TELAS_NOTA2(2101), TELAS_EDITOR ": tab TabSheetImpostos; click b_add_tributacao"}},
    {"F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo", Lista,
     {TELAS_NOTA2(2103), TELAS_EDITOR ": tab TabSheetEquipamento; click b_AdicionaHistorico"}},
    {"F_Nota_Entrada_Detalhe_Ordem_Novo",   Lista, {TELAS_NOTA2(2101), TELAS_EDITOR ": click b_add_ordem"}},
    {"F_Nota_Entrada_Detalhe_Item_RegrasImposto", Lista,
     {TELAS_NOTA2(2101), TELAS_EDITOR ": tab TabSheetItens; click b_add_item", "F_Nota_Entrada_Detalhe_Item_Novo: click btnVisualizaRegrasImpostos"}},
    {"F_Nota_Entrada_Detalhe_Tributacao_Novo", Lista,
     {TELAS_NOTA2(2101), TELAS_EDITOR ": tab TabSheetImpostos; type Edit1 1556; click b_adiciona_tributacao"}},
    {"F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo", Lista,
     {TELAS_NOVA_NOTA, TELAS_NOVO_ITEM "; click b_add_obj_custo_empenho"}},
    {"F_Nota_Entrada_Frete_Novo",           Lista, {TELAS_NOTA2(2112), TELAS_EDITOR ": tab TabSheetFrete; click B_Adiciona_Nota"}},
    {"F_Nota_Entrada_Detalhe_Item_Despesa_Novo", Lista,
     {TELAS_NOTA2(2108), TELAS_EDITOR ": tab TabSheetItens; click b_add_item", TELAS_NOVO_ITEM "; click btnDespesa"}},
    {"F_Nota_Entrada_Detalhe_Item_Processos", Lista,
     {TELAS_NOTA2(2108), TELAS_EDITOR ": tab TabSheetItens; click b_add_item",
      TELAS_NOVO_ITEM "; tab tbPrevidencia; marca chkPossuiContribuicao; click lblPrevProcessoPrincipal"}},
    {"F_Erro",                              Erro,  {}},
    {"F_HistoricoManifesto",                Lista,
     {"F_Nota_Entrada_Novo: linha cxGrid1 SEQUENCIAL_NOTA_ENTRADA 1002; button cxGrid1 ULTIMO_EVENTO"}},
    {"F_eDoc",                              Lista,
     {"F_Nota_Entrada_Novo: linha cxGrid1 SEQUENCIAL_NOTA_ENTRADA 1010; click BtneDoc"}},
    {"F_eDoc",                              GerenciadorRomaneio, {}, "TabSheetRomaneio"},
    // the document manager's number-range voiding, the CT-e ticked on its tab
    {"F_Inutilizacao_CTe",                  GerenciadorCTe,
     {"F_eDoc: linha cxGridCTe ID_CTE 9001; cell cxGridCTe SEL; click btnInutiliza"}},
    {"F_Inutilizacao_eDoc",                 InutilizacaoNFe, {}},
    {"F_eDoc",                              GerenciadorMDFe, {}, "TabSheetMDFe"},
    {"F_eDoc",                              GerenciadorNFSe, {}, "TabSheetNFSe"},
    {"F_Titulo_Pagar_Detalhe",              Lista, {TELAS_NOTA2(2001), TELAS_EDITOR ": tab TabSheetCusto; click b_modifica_vencimento"}},
    {"F_Notify",                            Notificacoes, {}},
    {"F_MensagemNossoNumero",               FaixaNossoNumero, {}},
    {"F_Titulo_Pagar_Detalhe_Ocorrencia",   Lista, {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": tab TabSheet5; click b_add_ocorrencia"}},
    {"F_Titulo_Pagar_Detalhe_Anexos",       Lista, {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": tab tabAnexos; click B_AdicionaAnexos"}},
    {"F_Titulo_Pagar_Detalhe_Modalidade",   Lista, {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": tab TabSheet4; click SpeedButton1"}},
    // the demo's payments of title 502 by barcode: a boleto at Banco do Brasil, a bill at Sicoob
    {"F_Titulo_Pagar_Detalhe_Modalidade",   Lista,
     {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": tab TabSheet4; linha DBGrid3 ID_TITULO_PAGAR_MODALIDADE 9001; "
                          "click SpeedButton2"}, "TabDupBancariaBB"},
    {"F_Titulo_Pagar_Detalhe_Modalidade",   Lista,
     {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": tab TabSheet4; linha DBGrid3 ID_TITULO_PAGAR_MODALIDADE 9002; "
                          "click SpeedButton2"}, "TbSContasTributosComCodigoBarrasSicoob"},
    // the reader's port settings, as "Leitor" opens them
    {"F_ConfiguraLeitor",                   Lista,
     {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": tab TabSheet4; click SpeedButton1",
      "F_Titulo_Pagar_Detalhe_Modalidade: click B_Leitor"}},
    {"F_GerarParcelasContasPagar",          Lista, {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": click b_parcela"}},
    {"F_Titulo_Pagar_Detalhe_Custo",        Lista, {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": tab TabSheet2; click b_adiciona"}},
    {"F_Titulo_Pagar_Vencimentos_Notas_Entrada", Lista,
     {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": tab TabSheet6; click SpeedButton6"}},
    {"F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada", Lista,
     {TELAS_TITULO(2002), TELAS_TITULO_EDITOR ": tab TabSheet6; click B_AnexosNotaEntrada"}},
    {"F_Titulo_Pagar",                      TitulosPagar, {}},
    {"F_Titulo_Pagar_DataPagamento",        ReciboDataPagamento, {}},
    {"F_Nota_Entrada_DE_PARA_Produtos_V3_Novo", ImportacaoV3, {}},
    {"F_Nota_Entrada_DE_PARA_Produtos_V2_Novo", ImportacaoV2, {}},
    {"F_Dados_XML_Novo",                    DadosXML, {}},
    {"F_Banco",                             Bancos, {}},
    {"F_LayoutNotaFiscal",                  LayoutsNotaFiscal, {}},
    {"F_LayoutNotaFiscalDetalhe",           LayoutsNotaFiscal, {"F_LayoutNotaFiscal: click B_Novo"}},
    {"F_ExportacaoProdutosExpedidos",       TransferenciaExpedicao, {}},
    {"F_eDoc_Impressao_Comprovantes",       DialogoImpressao<edoc::TF_eDoc_Impressao_Comprovantes>, {}},
    {"F_ImprimeDocumento",                  DialogoImpressao<edoc::TF_ImprimeDocumento>, {}},
    {"F_eDocImpressaoDocumentos",           DocumentosCTe, {}},
    // the cancellation of the demo NF-e's printed invoice (company 1 prints its invoices), its question answered Yes
    {"F_eDocCancelamento",                  Lista,
     {"F_Nota_Entrada_Novo: linha cxGrid1 SEQUENCIAL_NOTA_ENTRADA 1010; click BtneDoc",
      "F_eDoc: sim; click BtnCancelaIntegral"}},
    {"F_Banco_Detalhe",                     Bancos, {TELAS_BANCO}},
    {"F_TipoCodBar",                        Bancos, {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet3; click bt_AdicionaTpCodBar"}},
    {"F_Config_Boleto",                     Bancos,
     {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet3; click bt_ModificaTpCodBar", "F_TipoCodBar: click b_adiciona"}},
    {"F_Copia_Config_Boleto",               Bancos, {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet3; click b_copiaTpCodBar"}},
    {"F_Banco_Detalhe_Extrato_Bancario",    Bancos, {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet4; click b_adiciona"}},
    {"F_Detalhe_Banco_Cheque_Valores",      Bancos, {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet2; click b_valor"}},
    {"F_Detalhe_Banco_Cheque_Extenso",      Bancos, {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet2; click b_extenso1"}},
    {"F_Detalhe_Banco_Cheque_Nominal",      Bancos, {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet2; click b_nominal"}},
    {"F_Detalhe_Banco_Cheque_Data",         Bancos, {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet2; click b_cidade"}},
    {"F_Detalhe_Banco_Cheque_Ano",          Bancos, {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet2; click b_ano"}},
    {"F_Detalhe_Banco_Cheque_Vencimento",   Bancos, {TELAS_BANCO, "F_Banco_Detalhe: tab TabSheet2; click btVencimento"}},
    {"F_Nota_Entrada_Impressao",            DialogoImpressao, {}},
    {"F_Rel_Nota_Entrada_Unica",            NotaEntradaUnica, {}},
    {"F_Rel_Nota_Avulsa_Certificado_Inspecao", CertificadoInspecao, {}},
    {"F_PesquisaGlobal5Report",             Lista, {"F_Nota_Entrada_Novo: select ComboCampo 2; click btnPesquisaEmitente"}},
    {"F_PesquisaGlobal2",                   Lista,
     {TELAS_NOTA2(2110), TELAS_EDITOR ": tab TabSheetCusto; click b_AdicionaCusto",
      "F_Nota_Entrada_Detalhe_Custo_Novo: click b_ContaContabil"}},
    {"F_FiltroGlobal2",                     FiltroGeracao5, {}},
    {"F_ProcessarContabilizacaoInconsistencia", InconsistenciaContabil, {}},
    // the justification of settling company 1's 1503 (warnings), the company settling by justification
    {"F_Consulta_Divergencia_Baixar",       Lista, {TELAS_NOTA(1003), TELAS_EDITOR ": tab TabSheetConferencia; click b_baixar"}},
    {"F_Titulo_Pagar_Ocorrencia",           Lista,
     {TELAS_TITULO(2001), TELAS_TITULO_EDITOR ": tab TabSheet5; cell DBGrid4 DESCRICAO_OCORRENCIA"}},
    // company 2's purchase of goods has no automatic tax rule from São Paulo: the material typed, the notice
    {"F_MsgRegraNaoLocalizada",             Lista,
     {TELAS_NOTA2(2110), TELAS_EDITOR ": tab TabSheetItens; click b_add_item",
      "F_Nota_Entrada_Detalhe_Item_Novo: type DBEdit1 7101; focus DBEdit13"}},
    // the supplier's open advances (src/suite/DemoTelas.cpp) offered for an invoice's titles
    {"F_Nota_Entrada_Detalhe_Titulo_Adiantamento", Lista,
     {TELAS_NOTA(1001), TELAS_EDITOR ": tab TabSheetCusto; click b_add_vencimento"}},
    {"F_Nota_Entrada_DE_PARA_Produtos",     ImportacaoV1, {}},
    {"F_eDocContingenciaEPEC",              ContingenciaEPEC, {}},
    {"F_eDocSetaChaveNFSe",                 ChaveNFSe, {}},
    {"F_eDocValidaNumeroNota",              ConfirmaNumeroNota, {}},
    // company 1's 1501 dated as issued today, after its entry: closed, its warning shown
    {"F_Consulta_Divergencia_Detalhe_Novo", Lista,
     {TELAS_NOTA(1001), TELAS_EDITOR ": type dbDataEmissao {hoje}; focus DBMemo1; click b_conferir_nota"}},
    {"F_NFe",                               ProgressoNFe, {}},
    {"F_NFe_Msg",                           NFeSemRegistros, {}},
    {"F_eDocImpressaoBoleto",               BoletosEDoc, {}},
    {"F_Rel_DivergenciaHomologacao",        DivergenciaHomologacao, {}},
    {"F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3", AdiantamentosV3, {}},
    {"F_NotaEntradaDetalheItemAdicao_Novo", Lista,
     {TELAS_NOTA2(2109), TELAS_EDITOR ": tab TabSheetItens; click b_add_item",
      TELAS_NOVO_ITEM "; tab TS_Importacao; " TELAS_IMPORTACAO "; tab tsAdicao; click SpeedButton12"}},
    // the purchase order 3204 (2104) delivered (src/suite/DemoTelas.cpp), its item's history
    {"F_Nota_Entrada_Detalhe_OC_Novo",      ListaItemOC,
     {TELAS_NOTA2(2104), TELAS_EDITOR ": tab TabSheetItens; expande grd_ItensEntrada; click b_Historico_OC"}},
    // the manifest of company 2's pending document, ticked
    {"F_Notas_Destinadas_Mde",              ListaMDe,
     {"F_Nota_Entrada_Novo: empresa 2; tab tsImportacaoXML; type cxDataInicial {hoje-30}; focus cxDataFinal; click btnLocaliza; "
      "cell cxGridImportaXML Check; click b_mde"}},
    {"F_eDocObservacao",                    ObservacoesEDoc, {}},
    {"F_eDoc",                              GerenciadorCTe, {}, "TabSheetCTe"},
    {"F_eDoc",                              GerenciadorViagem, {}, "TabSheetViagem"},
    {"F_eDoc",                              GerenciadorOrdemCompra, {}, "TabSheetOrdemCompra"},
    // the payable list's listing in the report preview
    {"F_Preview",                           TitulosPagar, {"F_Titulo_Pagar: click B_Print"}},
    {"F_RelatorioExportar",                 ExportacaoRelatorio, {}},
    // the demo CT-e's carta frete, printed before, previewed again from "Documentos"
    {"F_ReimpressaoCartaFrete",             GerenciadorCartaFrete,
     {"F_eDoc: linha cxGridCTe ID_CTE 9001; cell cxGridCTe SEL; click btnDocumentos",
      "F_eDocImpressaoDocumentos: click B_Visualiza"}},
};
// clang-format on

}  // namespace telas
