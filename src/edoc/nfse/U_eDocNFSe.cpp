// U_eDocNFSe.cpp - the NFS-e tab of the document manager: the RPS batch sent,
// its reply lines, the resolve by integration id and then by RPS number, the
// discard at the manager, the status stand-in and the e-mail of the selected
// NFS-e. Cancellation goes the NF-e way (U_eDocCancelamentoNFe.cpp).
//
// One invoice of services (TALVO_NFE.NOTA_FISCAL.SITUACAO):
//   D --send--> P --consult A--> A (date, protocol)    --G--> G    --C--> C
//                 --REGISTRADA or PENDENTE--> P (the city has not answered yet)
//                 --REJEITADA--> D (discarded at the manager first)
//   P --resolve, not found by id nor by RPS--> D, to be sent again
//
// Reply lines of "envia", each handled on its own (an error is a red line):
//   ...EspdManNFSeJaExiste... rps(N) ... série(S) ...   the RPS consulted by number
//   handle D idintegracao D ...                         the key dialog for that RPS,
//                                                       resolve, consult by handle
//   a line without a handle                             skipped
// The handle's line names its invoice by its integration id (the invoice
// id); without one the line's place in the batch does. A consult line that
// names an invoice outside the work set changes nothing.
//
// Every request names the company's own city (NomeCidade).
#include "edoc/U_eDoc.h"
#include "edoc/U_eDocEnvio_p.h"

#include "core/RotinasBanco.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;

using envio::linhas;

namespace {

constexpr const char* kCamposNFSe =
    "nprotocolo,idintegracao,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nrps,serie,nprotcanc";

/// Upper case of the ASCII letters and of "é".
std::string maiusculas(std::string s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    if (s[i] == '\xC3' && i + 1 < s.size() && s[i + 1] == '\xA9') s[++i] = '\x89';
  }
  return s;
}

bool contem(const std::string& texto, const std::string& trecho) {
  return maiusculas(texto).find(maiusculas(trecho)) != std::string::npos;
}

/// The text between `abre` (any case) and the next ")"; "" without them.
std::string entre(const std::string& linha, const std::string& abre) {
  const std::string m = maiusculas(linha);
  const std::size_t a = m.find(maiusculas(abre));
  if (a == std::string::npos) return {};
  const std::size_t ini = a + abre.size();
  const std::size_t b = linha.find(')', ini);
  return b == std::string::npos ? std::string() : platform::Trim(linha.substr(ini, b - ini));
}

std::string texto(TDataSet& q, const char* campo) { return platform::Trim(q.FieldByName(campo).AsString()); }

/// A value of the manager's reply that goes into a consult's filter: letters, digits, "-" and "_" only, so
/// that it cannot widen the filter.
const std::string& termo(const std::string& v, const char* oQue) {
  bool ok = !v.empty();
  for (char c : v)
    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
  if (!ok) throw platform::Exception(std::string("Retorno do Manager e-Doc com ") + oQue + " inválido: " + v.substr(0, 40));
  return v;
}

}  // namespace

// ---- settings and consults ------------------------------------------------------------------

std::string TF_eDoc::cidadeNFSe() {
  if (!Q_Parametros->Active() || Q_Parametros->IsEmpty()) return {};
  return platform::Trim(Q_Parametros->FieldByName("CIDADE").AsString());
}

namespace {

std::string cnpjEmpresa(TF_eDoc& f) {
  return f.Q_Parametros->Active() && !f.Q_Parametros->IsEmpty()
             ? platform::Trim(f.Q_Parametros->FieldByName("CNPJ").AsString())
             : std::string();
}

std::string consulta(TF_eDoc& f, const char* visao, const std::string& filtro) {
  return f.Conexao().Consulta("/ManagerAPIWeb/nfse/consulta",
                              {{"Campos", kCamposNFSe}, {visao, "TspdNFSe"}, {"Filtro", filtro}});
}

}  // namespace

std::string TF_eDoc::consultarNFSePorHandle(const std::string& handle) {
  return consulta(*this, "visao", "handle=" + handle);
}

std::string TF_eDoc::consultarNFSePorIdIntegracao(int id) {
  return consulta(*this, "visao", "idintegracao=" + std::to_string(id));
}

std::string TF_eDoc::consultarNFSePorRps(const std::string& cnpj, const std::string& nrps, const std::string& serie) {
  return consulta(*this, "Visao", "cnpj=" + cnpj + " and nrps=" + nrps + " and serie=" + serie);
}

std::string TF_eDoc::buscarHandleNFSe(int id) {
  const std::string cnpj = cnpjEmpresa(*this);
  const std::string r = platform::Trim(
      m_conexao->Consulta("/ManagerAPIWeb/nfse/consulta", {{"limite", "1"},
                                                            {"Campos", "handle"},
                                                            {"Visao", "TspdNFSe"},
                                                            {"Filtro", "cnpj=" + cnpj + " and idintegracao=" +
                                                                           std::to_string(id)}}));
  validaException(r);
  // a handle is what names the RPS in the requests after it: nothing else is taken for one
  if (contem(r, "NENHUM") || r.empty())
    throw platform::Exception("NFSe não encontrada no Manager e-Doc! CNPJ " + cnpj +
                              "Código Integração: " + std::to_string(id));
  return r;
}

// ---- replies and state ----------------------------------------------------------------------

TRetornoManager TF_eDoc::converterRetornoNFSe(const std::string& linha) {
  // The NFS-e consult has no status code: an empty one in its place lines its
  // fields up with the common reader's.
  const std::string& d = m_conexao->Delimitador();
  std::string comum = linha;
  const std::size_t a = linha.find(d);
  const std::size_t b = a == std::string::npos ? a : linha.find(d, a + d.size());
  if (b != std::string::npos) comum = linha.substr(0, b) + d + linha.substr(b);
  TRetornoManager r = converterRetornoManager(comum, 0);
  if (!r.chaveAcesso.empty()) r.id_documento = platform::StrToIntDef(platform::Trim(r.chaveAcesso), 0);
  const std::string palavra = maiusculas(platform::Trim(r.situacao));
  // registered or pending at the city: still in process, never discarded
  if (palavra == "REGISTRADA" || palavra == "PENDENTE") r.situacao = r.descricaoSituacao = "P";
  if (r.descricaoRetorno.empty()) r.descricaoRetorno = r.descricaoSituacao;
  return r;
}

void TF_eDoc::setarNFSeAutorizada(const TRetornoManager& r) {
  envio::estado("Problemas ao setar a NFe para Autorizada",
                "UPDATE TALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A',\n"
                "       DATA_AUTORIZACAO = TO_DATE(:DATA, 'dd/MM/YYYY HH24:MI:ss'), PROTOCOLO = :PROTOCOLO\n"
                " WHERE ID_NOTA_FISCAL = :ID_NOTA",
                {{"DATA", Variant(r.dataAutorizacao)}, {"PROTOCOLO", Variant(r.protocolo)},
                 {"ID_NOTA", Variant(r.id_documento)}});
}

void TF_eDoc::atualizarSituacaoNFSe(const TRetornoManager& r) {
  const std::string& s = r.situacao;
  if (s == "A") {
    setarNFSeAutorizada(r);
  } else if (s == "G") {
    setarNFeDenegada(r.id_documento);
  } else if (s == "C") {
    setarSituacaoNFeCancelada(r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento,
                              static_cast<int>(r.id_documento));
  } else if (s == "P") {
    setarNFeProcessamento(r.id_documento);
  } else if (s == "D") {
    descartarNFSe(static_cast<int>(r.id_documento));
    setarNFeDigitacao(r.id_documento);
  }
}

namespace {

/// The converted line applied when it names an invoice of the work set (`id` when it names none).
void aplica(TF_eDoc& f, TQuery& trabalho, const std::string& linha, int id = 0) {
  f.validaException(linha);
  TRetornoManager r = f.converterRetornoNFSe(linha);
  if (r.id_documento <= 0) r.id_documento = id;
  if (r.id_documento <= 0 || !trabalho.Locate("ID_NOTA_FISCAL", Variant(static_cast<int>(r.id_documento))))
    throw platform::Exception("Retorno do Manager e-Doc sem NFSe da seleção: " + linha.substr(0, 100));
  if (r.numero_documento.empty()) r.numero_documento = texto(trabalho, "NUMERO_DOCUMENTO");
  f.atualizarSituacaoNFSe(r);
  f.exibirRetornoDocumento("NFS-e", r);
}

}  // namespace

// ---- send -----------------------------------------------------------------------------------

void TF_eDoc::enviarNFSe(TQuery& trabalho) {
  if (!validarSelecaoNFe(trabalho, "E")) return;
  try {
    if (!trabalho.IsEmpty()) atualizarStatusNFSe();
    RichProgresso->Clear();
    enviarLoteNFSe(trabalho);
    exibirLog("", clBlack);
    gerenciarBoletosEnvio(trabalho);
    reselecionarDocumentos(trabalho);
  } catch (const platform::EAbort&) {
    reselecionarDocumentos(trabalho);
  } catch (const std::exception& e) {
    reselecionarDocumentos(trabalho);
    exibirLog(e.what(), clRed);
  }
}

void TF_eDoc::enviarLoteNFSe(TQuery& trabalho) {
  exibirLog("Montando lote de envio NFSe...", clBlack);
  std::vector<std::string> lote{"formato=tx2"};
  if (!cidadeBirigui()) lote.push_back("padrao=TecnoNFSe");
  lote.push_back("nomecidade=" + cidadeNFSe());
  std::vector<int> ordem;
  for (trabalho.First(); !trabalho.Eof(); trabalho.Next()) {
    TNFe r;
    r.id_nota = trabalho.FieldByName("ID_NOTA_FISCAL").AsInteger();
    setarNFeProcessamento(r.id_nota);
    atualizarNumeracaoNFe(trabalho, r.id_nota);
    Application->ProcessMessages();
    gerarNFSe(r);
    lote.insert(lote.end(), r.NFe.begin(), r.NFe.end());
    ordem.push_back(r.id_nota);
    exibirLog("NFSe " + texto(trabalho, "NUMERO_DOCUMENTO") + " adicionada ao lote.", clBlack);
  }
  exibirLog("Enviando Lote...aguardando retorno...", clBlack);
  std::string arquivo;
  for (const std::string& l : lote) arquivo += l + "\r\n";
  const std::string resposta = m_conexao->Post("/ManagerAPIWeb/nfse/envia", {{"arquivo", arquivo}});
  const std::string& d = m_conexao->Delimitador();
  std::size_t posicao = 0;
  for (std::string linha : linhas(resposta)) {
    const std::size_t lugar = posicao++;
    try {
      if (contem(linha, "EspdManNFSeJaExiste")) {
        linha = consultarNFSePorRps(cnpjEmpresa(*this), termo(entre(linha, "rps("), "número de RPS"),
                                    termo(entre(linha, "série("), "série de RPS"));
      } else {
        const std::size_t p = linha.find(d);
        const std::string handle = p == std::string::npos ? std::string() : platform::Trim(linha.substr(0, p));
        if (handle.empty()) continue;
        validaException(linha);
        termo(handle, "handle");
        // the RPS the line answers: its integration id, else its place in the batch
        const int id = platform::StrToIntDef(envio::segundoCampo(linha + d, d), 0);
        bool achou = id > 0 && trabalho.Locate("ID_NOTA_FISCAL", Variant(id));
        if (!achou && lugar < ordem.size()) achou = trabalho.Locate("ID_NOTA_FISCAL", Variant(ordem[lugar]));
        F_eDocSetaChaveNFSe = Create<TF_eDocSetaChaveNFSe>(this);
        {
          platform::UndoGuard libera([] { FreeAndNil(F_eDocSetaChaveNFSe); });
          F_eDocSetaChaveNFSe->edNFSe->SetText(achou ? texto(trabalho, "NUMERO_DOCUMENTO") : std::string());
          F_eDocSetaChaveNFSe->ShowModal();
        }
        m_conexao->Post("/ManagerAPIWeb/nfse/resolve", {{"NomeCidade", cidadeNFSe()}, {"Handle", handle}});
        linha = consultarNFSePorHandle(handle);
      }
      aplica(*this, trabalho, linha);
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      exibirLog(e.what(), clRed);
      reselecionarDocumentos(trabalho);
    }
  }
}

// ---- resolve --------------------------------------------------------------------------------

void TF_eDoc::resolverNFSe(TQuery& trabalho) {
  if (!validarSelecaoNFe(trabalho, "R")) return;
  try {
    if (!trabalho.IsEmpty()) atualizarStatusNFSe();
    RichProgresso->Clear();
    resolverLoteNFSe(trabalho);
  } catch (const platform::EAbort&) {
    reselecionarDocumentos(trabalho);
  } catch (const std::exception& e) {
    reselecionarDocumentos(trabalho);
    exibirLog(e.what(), clRed);
  }
}

void TF_eDoc::resolverLoteNFSe(TQuery& trabalho) {
  exibirLog("Resolvendo...", clBlack);
  std::vector<int> ids;
  for (trabalho.First(); !trabalho.Eof(); trabalho.Next()) ids.push_back(trabalho.FieldByName("ID_NOTA_FISCAL").AsInteger());
  for (int id : ids) {
    try {
      if (!trabalho.Locate("ID_NOTA_FISCAL", Variant(id))) continue;
      const std::string numero = texto(trabalho, "NUMERO_DOCUMENTO");
      exibirLog("NFSe " + numero, clBlack);
      exibirLog("Consultando primeira tentativa...", clBlack);
      std::string r = consultarNFSePorIdIntegracao(id);
      validaException(r);
      if (contem(r, "NENHUM")) {
        exibirLog("  NFSe não localizada...", clBlack);
        exibirLog("Consultando segunda tentativa......", clBlack);
        r = consultarNFSePorRps(cnpjEmpresa(*this), numero, texto(trabalho, "SERIE"));
        validaException(r);
      }
      if (contem(r, "NENHUM")) {
        setarNFeDigitacao(id);
        exibirLog("  NFSe não localizada, envie-a novamente...", clBlack);
        continue;
      }
      exibirLog("Resolvendo NFSe...", clBlack);
      const std::vector<std::string> l = linhas(r);
      aplica(*this, trabalho, l.empty() ? std::string() : l.front(), id);
    } catch (const platform::EAbort&) {
      throw;
    } catch (const std::exception& e) {
      exibirLog(e.what(), clRed);
      reselecionarDocumentos(trabalho);
    }
  }
  exibirLog("", clBlack);
  reselecionarDocumentos(trabalho);
}

// ---- discard and status ---------------------------------------------------------------------

void TF_eDoc::descartarNFSe(int id) {
  std::string handle;
  try {
    handle = buscarHandleNFSe(id);
  } catch (const std::exception& e) {
    throw platform::Exception(std::string("Problemas ao descartar NFse do Manager e-Doc!") + e.what());
  }
  envio::descarta(*this, "/ManagerAPIWeb/nfse/descarta", "NFse", {{"NomeCidade", cidadeNFSe()}, {"handle", handle}});
}

void TF_eDoc::atualizarStatusNFSe() {
  if (!btnAtualizaStatus->Enabled()) return;
  btnAtualizaStatus->SetEnabled(false);
  try {
    verificaCertificadoVencido("");
    lblAmbiente->SetCaption("Produção");
    if (comboModo->Items().Count() > 0) comboModo->SetItemIndex(0);
    comboModo->SetEnabled(false);
    GroupBoxMotivoContingencia->SetVisible(false);
    lblSefaz->SetCaption("-");
    lblScan->SetCaption("-");
    TimerAtualizaStatus->SetEnabled(false);
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
}

// ---- e-mail ---------------------------------------------------------------------------------

void TF_eDoc::verificaSelecaoReenviarEmailNFSe(TDataSet& q) {
  envio::exigeAutorizadasOuCanceladas(q, "SITUACAO", "NUMERO_DOCUMENTO", "Para a(s) NFSe(s) ",
                                      " selecionada(s) não é permitido envio de email! Somente é permitido enviar "
                                      "e-mail de NFSes Autorizadas ou Canceladas! ",
                                      "Atenção! Selecione uma NFS-e para prosseguir! ");
}

void TF_eDoc::gerenciaReenvioemailsNFSe(TDataSet& q) {
  platform::UndoGuard fim([this] { habilitarBotoesManager(true, false); });
  verificaSelecaoReenviarEmailNFSe(q);
  if (MessageDlg("Deseja reenviar o email da NFS-e?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  RichProgresso->Clear();
  gerenciaEnvioemailsNFSe(q);
}

void TF_eDoc::gerenciaEnvioemailsNFSe(TDataSet& q) {
  platform::UndoGuard fim([this] { habilitarBotoesManager(true, false); });
  habilitarBotoesManager(false, false);
  for (q.First(); !q.Eof(); q.Next())
    enviarEmailNFSe(texto(q, "CHAVE_ACESSO"), q.FieldByName("ID_NOTA_FISCAL").AsInteger(),
                    q.FieldByName("ID_ENTIDADE_DEST").AsInteger(), texto(q, "NUMERO_DOCUMENTO"), texto(q, "NOME_DEST"));
}

void TF_eDoc::enviarEmailNFSe(const std::string&, int id, int entidade, const std::string& numero,
                              const std::string& nome) {
  const std::string assunto = "Envio de Nota de Serviço Eletronica - " + numero;
  const std::string mensagem = "Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: " + numero;
  try {
    exibirLog("Configurando envio de email...", clBlack);
    exibirLog("Carregando parâmetros...", clBlack);
    const std::vector<std::string> enderecos = emailsFaturamento(entidade);
    if (enderecos.empty()) {
      exibirLog("Não existe email cadastrado para destinatário: " + nome + ", nota :" + numero, clRed);
      return;
    }
    const std::string handle = buscarHandleNFSe(id);
    for (const std::string& endereco : enderecos) {
      const std::string corpo = LinhasCampos({{"EmailTomador", endereco},
                                              {"Handle", handle},
                                              {"CNPJ", cnpjEmpresa(*this)},
                                              {"NomeCidade", cidadeNFSe()},
                                              {"EmailCCo", ""},
                                              {"EmailCC", ""},
                                              {"Assunto", assunto},
                                              {"Texto", mensagem}});
      exibirLog("Enviando email...", clBlack);
      const std::string resposta = m_conexao->PostTexto("/ManagerAPIWeb/nfse/email", corpo);
      exibirLog("Recuperando retorno...", clBlack);
      validaException(resposta);
      exibirLog(resposta + "! Nota: " + numero + " ! Destinatário :" + nome, clGreen);
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    habilitarBotoesManager(true, false);
    exibirLog(e.what(), clRed);
  }
}

}  // namespace edoc
