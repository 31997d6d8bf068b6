// U_eDocEmailXml.cpp - the NF-e and CT-e e-mail sent again through the
// manager (one request per FA address of the note's recipient, of the party
// that takes the CT-e's service) and the manager's XML of the selected notes
// or CT-e exported into a folder.
//
// The exported XML is the manager's bytes as served (its UTF-8 declaration
// and signature stay valid), written through a temporary beside the target
// and renamed over it; a key that is not 44 digits names no file. An NFS-e
// is asked for by its own number and the company's city, and saved under its
// number.
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio_p.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/utils/Texto.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/os/AtomicFile.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace edoc {

using namespace platform::vcl;
using platform::db::TDataSet;

namespace {

// Grouping gives each address once even when the entity has it registered twice, and MIN of the
// row id keeps the order of first registration: rows 5 = A, 7 = B, 9 = A give A, B.
constexpr const char* kSqlEmails =
    "SELECT E.EMAIL FROM TALVO_VEN.ENTIDADE_EMAIL E\n"
    " WHERE E.ID_ENTIDADE = :ID_ENTIDADE AND E.TIPO_MAIL = 'FA'\n"
    " GROUP BY E.EMAIL\n"
    " ORDER BY MIN(E.ID_ENTIDADE_EMAIL)";

// the FA addresses of one note's recipient, and of its carrier
constexpr const char* kSqlEmailsDestinatario =
    "SELECT EM.EMAIL, NF.NUMERO_DOCUMENTO\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_VEN.ENTIDADE_EMAIL EM\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA AND EM.ID_ENTIDADE = NF.ID_ENTIDADE_DEST AND EM.TIPO_MAIL = 'FA'\n"
    " ORDER BY EM.ID_ENTIDADE_EMAIL";
// The note holds the carrier's sequence number, so TRANSPORTADORA is joined to reach the entity
// that owns the addresses. The columns and the parameter match the recipient query above, which
// lets buscarEmailsNota run both in one loop.
constexpr const char* kSqlEmailsTransportadora =
    "SELECT EM.EMAIL, NF.NUMERO_DOCUMENTO\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_VEN.TRANSPORTADORA T, TALVO_VEN.ENTIDADE_EMAIL EM\n"
    " WHERE NF.ID_NOTA_FISCAL = :ID_NOTA AND T.SEQUENCIAL_TRANSPORTADORA = NF.SEQUENCIAL_TRANSPORTADORA\n"
    "   AND EM.ID_ENTIDADE = T.ID_ENTIDADE AND EM.TIPO_MAIL = 'FA'\n"
    " ORDER BY EM.ID_ENTIDADE_EMAIL";

// The trimming matters to the export: a key padded with blanks would fail its 44-character test.
std::string texto(TDataSet& q, const char* campo) { return platform::Trim(q.FieldByName(campo).AsString()); }

}  // namespace

// Commit is reached after the last byte is written, so an exception in the loop leaves the target
// file as it was.
void GravaArquivoInteiro(const std::string& arquivo, const std::string& bytes) {
  platform::os::TempFileBeside temp(arquivo);
  const char* p = bytes.data();
  std::size_t falta = bytes.size();
  // write may take fewer bytes than asked: of 10000 it may accept 4096, and the next pass then
  // starts 4096 further on with 5904 left. Empty content skips the loop and commits an empty file.
  while (falta > 0) {
    const ssize_t w = ::write(temp.Fd(), p, falta);
    // A signal that interrupts the call before a byte is taken is no failure; the same span is
    // tried again.
    if (w < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, since the loop could not advance on it.
    if (w <= 0) throw platform::Exception("Não foi possível gravar " + arquivo + ": " + std::strerror(errno));
    p += w;
    falta -= std::size_t(w);
  }
  temp.Commit();
}

// ---- e-mail ---------------------------------------------------------------------------------------

void TF_eDoc::btnReenviaClick(TObject*) {
  reenviarEmailFacade();
  // An exception that leaves the call above ends the click, so these two sends are not reached
  // then.
  if (TabSheetRomaneio->TabVisible()) {
    EnviarEmailTransportadora(selecionarNFe());
    enviarArquivoExpedicao(selecionarNFe());
  }
}

// The active tab picks the document: MDF-e, CT-e and NFS-e each leave through their own method,
// and what remains is the NF-e. This method's guard covers that last case; the CT-e method sets
// its own.
void TF_eDoc::reenviarEmailFacade() {
  if (abaMDFeAtiva()) return reenviarEmailMDFeFacade();
  if (abaCTeAtiva()) return reenviarEmailCTeFacade();
  if (abaNFSeAtiva()) return gerenciaReenvioemailsNFSe(selecionarNFSe());
  // Set before the selection check, so the buttons come back on each way out: a refused selection,
  // an answer of no, or an exception.
  platform::UndoGuard fim([this] { habilitarBotoesManager(true, false); });
  TDataSet& w = selecionarNFe();
  verificaSelecaoReenviarEmail(w);
  if (MessageDlg("Deseja reenviar o email da nota Fiscal eletrônica?", TMsgDlgType::mtConfirmation, mbYesNo) ==
      mrYes) {
    RichProgresso->Clear();
    habilitarBotoesManager(false, false);
    gerenciaReenvioemails(w);
  }
  // Asked apart from the NF-e question, whatever its answer was. The order of the conditions
  // matters: the parameter is read only from an open dataset, and the dialog appears only when the
  // parameter is 1.
  if (Q_Parametros->Active() && Q_Parametros->FieldByName("ENVIAR_EMAIL_BOLETO").AsInteger() == 1 &&
      MessageDlg("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?", TMsgDlgType::mtConfirmation,
                 mbYesNo) == mrYes) {
    RichProgresso->Clear();
    habilitarBotoesManager(false, false);
    gerarBoletosNotas(selecionarNFe(), 1);
  }
}

void TF_eDoc::reenviarEmailCTeFacade() {
  platform::UndoGuard fim([this] { habilitarBotoesManager(true, false); });
  TDataSet& w = selecionarCTe();
  verificaSelecaoReenviarEmailCTe(w);
  // Answering no leaves before the log is cleared; the guard still runs.
  if (MessageDlg("Deseja reenviar o email da CTe?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  RichProgresso->Clear();
  habilitarBotoesManager(false, false);
  gerenciaReenvioEmailsCte(w);
}

void TF_eDoc::verificaSelecaoReenviarEmail(TDataSet& q) {
  // The two e-mail checks and the two export checks go through this one helper with the same state
  // and number columns; only the message texts differ.
  envio::exigeAutorizadasOuCanceladas(q, "SITUACAO", "NUMERO_DOCUMENTO", "Para a(s) nota(s) ",
                                      " selecionada(s) não é permitido envio de email! Somente é permitido enviar "
                                      "e-mail de notas fiscais Autorizadas ou Canceladas! ",
                                      "Atenção! Selecione uma nota para prosseguir! ");
}

void TF_eDoc::gerenciaReenvioemails(TDataSet& q) {
  // First rewinds the set, because earlier steps may have moved the cursor. A note whose e-mail
  // fails is logged inside enviaEmail, so the loop goes on with the next one.
  for (q.First(); !q.Eof(); q.Next())
    reenviarEmailNFe(texto(q, "CHAVE_ACESSO"), texto(q, "NOME_DEST"), texto(q, "NUMERO_DOCUMENTO"),
                     q.FieldByName("ID_ENTIDADE_DEST").AsInteger());
}

namespace {

/// What differs between the NF-e's and the CT-e's e-mail request.
struct ModeloEmail {
  // The callers fill this struct by position, so a change in the order of the fields must be made
  // in both of them as well.
  const char* caminho;
  // semEndereco and rotulo frame the name and the number when no address exists: semEndereco +
  // name X + ", nota :" + 123 makes one red line.
  std::string assunto, texto, semEndereco, rotulo;
  const char* documento;  ///< "Nota", "CTe" in the reply's line
  bool laterais;  ///< the side buttons enabled again after a failure
};

// Sends one request per address and logs each outcome. An exception on the second of three
// addresses skips the third, but it is caught here, so the caller's loop over the documents
// continues.
void enviaEmail(TF_eDoc& f, const ModeloEmail& m, const std::string& chave, const std::string& nome,
                const std::string& numero, int entidade) {
  try {
    f.exibirLog("Configurando envio de email...", clBlack);
    f.exibirLog("Carregando parâmetros...", clBlack);
    const std::vector<std::string> enderecos = f.emailsFaturamento(entidade);
    // Without an FA address nothing is posted; the red line names the recipient and the document.
    if (enderecos.empty()) {
      f.exibirLog(m.semEndereco + nome + m.rotulo + numero, clRed);
      return;
    }
    for (const std::string& endereco : enderecos) {
      // Each address travels in a request of its own, so both copy fields are sent empty.
      const std::string linhas = LinhasCampos({{"EmailDestinatario", endereco},
                                               {"ChaveNota", chave},
                                               {"EmailCCo", ""},
                                               {"EmailCC", ""},
                                               {"Assunto", m.assunto},
                                               {"Texto", m.texto},
                                               {"AnexaPDF", "1"}});
      f.exibirLog("Enviando email...", clBlack);
      const std::string resposta = f.Conexao().PostTexto(m.caminho, linhas);
      f.exibirLog("Recuperando retorno...", clBlack);
      // A reply that raises here goes to the handler below, so the green line is written only for
      // a reply that passed.
      f.validaException(resposta);
      // The "OK," mark is cut from the text shown: for name X and note 123, "OK,ENVIADO" becomes
      // "ENVIADO! Nota: 123 ! Destinatário :X".
      f.exibirLog(platform::StringReplace(resposta, "OK,", "", platform::ReplaceFlags::ReplaceAll) + "! " + m.documento +
                      ": " + numero + " ! Destinatário :" + nome,
                  clGreen);
    }
  } catch (const std::exception& e) {
    f.habilitarBotoesManager(true, m.laterais);
    f.exibirLog(e.what(), clRed);
  }
}

}  // namespace

void TF_eDoc::reenviarEmailNFe(const std::string& chave, const std::string& nome, const std::string& numero,
                               int entidade) {
  // The braces follow the field order of ModeloEmail: path, subject, body, the two pieces of the
  // no-address line, the document word and the side-button flag.
  enviaEmail(*this,
             {"/ManagerAPIWeb/nfe/email", "NOTA FISCAL ELETRÔNICA : " + numero,
              "Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica",
              "Não  existe email cadastrado para destinatário: ", ", nota :", "Nota", true},
             chave, nome, numero, entidade);
}

void TF_eDoc::verificaSelecaoReenviarEmailCTe(TDataSet& q) {
  envio::exigeAutorizadasOuCanceladas(q, "SITUACAO", "NUMERO_DOCUMENTO", "Para a(s) cte(s) ",
                                      " selecionada(s) não é permitido envio de email! Somente é permitido enviar "
                                      "e-mail de CTes Autorizadas ou Canceladas! ",
                                      "Atenção! Selecione uma CTe para prosseguir! ");
}

void TF_eDoc::gerenciaReenvioEmailsCte(TDataSet& q) {
  // As with the NF-e, a failure is logged per document and the loop goes on.
  for (q.First(); !q.Eof(); q.Next()) {
    // the party that takes the service: 0 sender, 1 expeditor, 2 receiver, 3 recipient, 4 the other taker
    static const char* const kNomes[] = {"NOME_REMETENTE", "NOME_EXPEDIDOR", "NOME_RECEBEDOR", "NOME_DESTINATARIO",
                                         "NOME_TOMADOR"};
    const platform::db::TField& papel = q.FieldByName("TOMADOR_PAPEL");
    // Null is tested before the number is read because 0 is itself a valid role, the sender; a
    // missing role must not pass for it.
    const int p = papel.IsNull() ? -1 : papel.AsInteger();
    // Also the bounds check for kNomes, which has five entries.
    const bool conhecido = p >= 0 && p <= 4;
    // Despite its name this column is used as an entity id: it ends up in :ID_ENTIDADE of the
    // address query, not as the id of an address row.
    const platform::db::TField& id = q.FieldByName("ID_ENTIDADE_EMAIL");
    // Role 3 takes the name from NOME_DESTINATARIO. A null role, or one such as 7, gives an empty
    // name and entity 0; a known role with a null id keeps its name and also passes entity 0.
    enviarEmailCTe(texto(q, "CHAVE_ACESSO"), conhecido ? texto(q, kNomes[p]) : std::string(),
                   texto(q, "NUMERO_DOCUMENTO"), conhecido && !id.IsNull() ? id.AsInteger() : 0);
  }
}

void TF_eDoc::enviarEmailCTe(const std::string& chave, const std::string& nome, const std::string& numero,
                             int entidade) {
  // Same sender as the NF-e, but the last flag is false, so a failure does not enable the side
  // buttons.
  enviaEmail(*this,
             {"/ManagerAPIWeb/cte/email", "Envio de Conhecimento Transporte Eletrônico CT-e: " + numero,
              "Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico",
              "Não existe email cadastrado para destinatário: ", ", cte :", "CTe", false},
             chave, nome, numero, entidade);
}

// Gives the addresses in the order of the query. An empty list is a normal result, which
// enviaEmail reports in red.
std::vector<std::string> TF_eDoc::emailsFaturamento(int entidade) {
  auto q = core::NovaQuery();
  q->SQL.SetText(kSqlEmails);
  q->ParamByName("ID_ENTIDADE").SetAsInteger(entidade);
  q->Open();
  std::vector<std::string> r;
  for (; !q->Eof(); q->Next()) r.push_back(texto(*q, "EMAIL"));
  return r;
}

// Joins the addresses of each party with commas, so rows A and B become "A,B", and leaves a party
// without addresses as an empty string.
TF_eDoc::EmailsNota TF_eDoc::buscarEmailsNota(int id) {
  EmailsNota r;
  // Each query is paired with a pointer to the member it fills, so both runs share the loop body.
  for (auto [sql, lista] : {std::pair{kSqlEmailsDestinatario, &r.destinatario},
                            std::pair{kSqlEmailsTransportadora, &r.transportadora}}) {
    platform::db::TQuery& q = consultaTX2(sql);
    q.ParamByName("ID_NOTA").SetAsInteger(id);
    q.Open();
    for (; !q.Eof(); q.Next()) {
      *lista += (lista->empty() ? "" : ",") + texto(q, "EMAIL");
      // The number comes from the address rows, so it stays empty when neither query finds one.
      // The callers return in that case before they use it.
      r.numero = texto(q, "NUMERO_DOCUMENTO");
    }
    q.Close();
  }
  return r;
}

namespace {

/// "EmailDestinatario=" the recipient's (or, without them, the carrier's) addresses, "EmailCCo=" the
/// carrier's beside the recipient's; false when there is no address at all.
bool linhasDestinatarios(std::vector<std::string>& lista, const std::string& d, const std::string& t) {
  // Tested before the first push, so on false the list is untouched. Recipient A and carrier B
  // give EmailDestinatario=A and EmailCCo=B; carrier B alone gives EmailDestinatario=B and no copy
  // line.
  if (d.empty() && t.empty()) return false;
  if (!d.empty()) {
    lista.push_back("EmailDestinatario=" + d);
    if (!t.empty()) lista.push_back("EmailCCo=" + t);
  } else {
    lista.push_back("EmailDestinatario=" + t);
  }
  return true;
}

}  // namespace

void TF_eDoc::incluirEmailsTX2NFe(std::vector<std::string>& lista, int id) {
  const EmailsNota e = buscarEmailsNota(id);
  // Without an address none of the lines below is added: the batch goes out without an e-mail
  // section for this note.
  if (!linhasDestinatarios(lista, e.destinatario, e.transportadora)) return;
  lista.push_back("Assunto=NOTA FISCAL ELETRÔNICA : " + e.numero);
  lista.push_back("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ");
  lista.push_back("AnexaPDF=1");
}

void TF_eDoc::incluirEmailsTX2NFSe(std::vector<std::string>& lista, int id) {
  const EmailsNota e = buscarEmailsNota(id);
  // buscarEmailsNota joins with commas, while the NFS-e lines take semicolons: "A,B" becomes "A;B"
  // before the lines are built.
  const auto pontoEVirgula = [](const std::string& s) {
    return platform::StringReplace(s, ",", ";", platform::ReplaceFlags::ReplaceAll);
  };
  if (!linhasDestinatarios(lista, pontoEVirgula(e.destinatario), pontoEVirgula(e.transportadora))) return;
  lista.push_back("Assunto=NOTA FISCAL DE SERVICO ELETRONICA : " + e.numero);
  lista.push_back("Texto=Segue em anexo o XML e o PDF da Nota Fiscal de Serviço Eletrônica ");
}

// ---- XML export -----------------------------------------------------------------------------------

void TF_eDoc::btnExportaClick(TObject*) { exportarXmlFacade(); }

void TF_eDoc::exportarXmlFacade() {
  if (abaMDFeAtiva()) return exportarXmlMDFeFacade();
  platform::UndoGuard fim([this] { habilitarBotoesManager(true, false); });
  const bool cte = abaCTeAtiva();
  // The cast brings both branches to TDataSet, since the conditional needs one common type.
  TDataSet& w = cte ? static_cast<TDataSet&>(selecionarCTe()) : selecionarNFe();
  if (cte) verificaSelecaoExportaXMLCTe(w);
  else verificaSelecaoExportaXml(w);
  if (MessageDlg("Deseja realmente Exportar o XML?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  // The buttons are already disabled while the folder dialog is open; cancelling it returns here
  // and the guard enables them.
  habilitarBotoesManager(false, false);
  if (!siSelecionaPasta->Execute()) return;
  const std::string pasta = siSelecionaPasta->Directory;
  try {
    RichProgresso->Clear();
    gerenciaExportacao(w, pasta);
    exibirLog("", clGreen);
    // Reached only when the whole selection was exported. The first failing document throws and
    // ends the loop, and the files written before it stay in the folder.
    exibirLog("Xml gerado com Sucesso no caminho: " + pasta, clGreen);
  } catch (const platform::EAbort&) {
    // Caught ahead of the general handler so that an abort passes on without red lines in the log.
    throw;
  } catch (const std::exception& e) {
    exibirLog(" ", clRed);
    exibirLog(e.what(), clRed);
  }
}

void TF_eDoc::verificaSelecaoExportaXml(TDataSet& q) {
  envio::exigeAutorizadasOuCanceladas(q, "SITUACAO", "NUMERO_DOCUMENTO", "A(s) nota(s) ",
                                      " selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de "
                                      "notas fiscais Autorizadas ou Canceladas! ",
                                      "Atenção! Selecione uma nota para prosseguir! ");
}

void TF_eDoc::gerenciaExportacao(TDataSet& q, const std::string& pasta) {
  // The tab is read once for the whole loop. An NFS-e takes the NF-e branch too, and
  // exportarXmlNFe tells it apart; the note id is passed for its sake, as the NF-e is fetched by
  // key.
  const bool cte = abaCTeAtiva();
  for (q.First(); !q.Eof(); q.Next())
    if (cte) exportarXMLCTe(texto(q, "CHAVE_ACESSO"), pasta);
    else exportarXmlNFe(texto(q, "CHAVE_ACESSO"), pasta, q.FieldByName("ID_NOTA_FISCAL").AsInteger());
}

void TF_eDoc::verificaSelecaoExportaXMLCTe(TDataSet& q) {
  envio::exigeAutorizadasOuCanceladas(q, "SITUACAO", "NUMERO_DOCUMENTO", "A(s) CTe(s) ",
                                      " selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de "
                                      "CTes Autorizadas ou Canceladas! ",
                                      "Atenção! Selecione uma CTe para prosseguir! ");
}

void TF_eDoc::exportarXMLCTe(const std::string& chave, const std::string& pasta) {
  try {
    exibirLog("Recuperando XML", clBlack);
    // the key names the file: 44 digits or nothing is written
    if (chave.size() != 44 || core::SomenteNumeros(chave) != chave)
      throw platform::Exception("Chave de acesso inválida: \"" + chave + "\".");
    // The group and the CNPJ of the request come from this dataset, so it is opened when closed.
    if (!Q_Parametros->Active()) Q_Parametros->Open();
    const std::string xml = m_conexao->Consulta(
        "/ManagerAPIWeb/cte/xml",
        {{"Grupo", texto(*Q_Parametros, "EDOC_GRUPO")}, {"CNPJ", texto(*Q_Parametros, "CNPJ")}, {"chavenota", chave}});
    // Checked before the write, so an error reply is not saved under the name of the document.
    validaException(xml);
    GravaArquivoInteiro(pasta + "/" + chave + ".xml", xml);
  } catch (const std::exception& e) {
    MessageDlg(std::string("Problemas ao exportar XML!\r") + e.what(), TMsgDlgType::mtError, mbOK);
    habilitarBotoesManager(true, false);
    // Thrown again after the dialog so that gerenciaExportacao stops and the facade logs the text
    // in red.
    throw platform::Exception(std::string("Problemas ao exportar XML!\r") + e.what());
  }
}

void TF_eDoc::exportarXmlNFe(const std::string& chave, const std::string& pasta, int id) {
  try {
    exibirLog("Recuperando XML", clBlack);
    // Taken before the key check because an NFS-e is found by its id and saved under its number.
    // Being inside the try, its errors get the same dialog and prefix.
    if (abaNFSeAtiva()) {
      exportarXmlNFSe(pasta, id);
      return;
    }
    // the key names the file: 44 digits or nothing is written
    if (chave.size() != 44 || core::SomenteNumeros(chave) != chave)
      throw platform::Exception("Chave de acesso inválida: \"" + chave + "\".");
    // The key is 44 digits by now, so it goes into the query string without escaping.
    const std::string xml = m_conexao->Get("/ManagerAPIWeb/nfe/xml?ChaveNota=" + chave);
    validaException(xml);
    GravaArquivoInteiro(pasta + "/" + chave + ".xml", xml);
  } catch (const std::exception& e) {
    MessageDlg(std::string("Problemas ao exportar XML!\r") + e.what(), TMsgDlgType::mtError, mbOK);
    habilitarBotoesManager(true, true);
    throw platform::Exception(std::string("Problemas ao exportar XML!\r") + e.what());
  }
}

// The NFS-e's XML: asked for its own number and the company's city, the
// address the manager answers downloaded as pasta/number.xml, bytes as served.
void TF_eDoc::exportarXmlNFSe(const std::string& pasta, int id) {
  auto q = core::NovaQuery();
  // The date is turned into text by the query itself, so its form does not depend on the date
  // settings of the session.
  q->SQL.SetText("SELECT NF.NUMERO_DOCUMENTO, TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO\n"
                 "  FROM TALVO_NFE.NOTA_FISCAL NF WHERE NF.ID_NOTA_FISCAL = :ID");
  q->ParamByName("ID").SetAsInteger(id);
  q->Open();
  const std::string numero = q->IsEmpty() ? std::string() : texto(*q, "NUMERO_DOCUMENTO");
  // The number names the file, so only digits pass; a slash in it would point to another folder. A
  // note that was not found arrives here as an empty string and stops before its date is read.
  if (numero.empty() || core::SomenteNumeros(numero) != numero)
    throw platform::Exception("Número de NFS-e inválido: \"" + numero + "\".");
  const std::string data = texto(*q, "DATA_EMISSAO");
  // With no parameter row to read, the city and the CNPJ are sent as empty values.
  const bool parametros = Q_Parametros->Active() && !Q_Parametros->IsEmpty();
  std::string linhas;
  // First and last are given the same date and the same number, which narrows the range to this
  // note: number 123 sends NInicial=123 and NFinal=123.
  for (const auto& [campo, valor] : std::initializer_list<std::pair<const char*, std::string>>{
           {"DtInicial", data},
           {"DtFinal", data},
           {"NInicial", numero},
           {"NFinal", numero},
           {"Tipo", "EMISSAO"},
           {"NomeCidade", parametros ? texto(*Q_Parametros, "CIDADE") : std::string()},
           {"URL", "1"},
           {"CNPJ", parametros ? texto(*Q_Parametros, "CNPJ") : std::string()}})
    linhas += std::string(campo) + "=" + valor + "\r\n";
  const std::string resposta = m_conexao->PostTexto("/ManagerAPIWeb/nfse/exportaxml", linhas);
  // The download is an argument, so it finishes before GravaArquivoInteiro starts; when it throws,
  // no file is begun.
  GravaArquivoInteiro(pasta + "/" + numero + ".xml", baixarArquivo(resposta, numero + ".xml"));
}

}  // namespace edoc
