// U_eDocNFCe.cpp - the life of a point of sale's coupon at the tax
// authority through the manager: send (NFC-e, or the sale as NF-e), send
// again, resolve, consult, cancel, print, e-mail, the XML and discard, the
// coupon's log and the states it writes.
//
// States of TALVO_PDV.CUPOM.SITUACAO: D typing -> P in process (a send
// starts) -> A authorised, G denied (keeps the authorised data), back to D
// for any other reply or a failed resolve; A -> C by a cancellation the
// manager confirms; B when a coupon in I is absent at the manager. Each
// setter is one committed block on the calling program's connection; the
// cancellation runs in one transaction, rolled back unless confirmed.
#include "edoc/U_eDoc.h"

#include "edoc/pdv/Global_Library.h"
#include "edoc/pdv/U_eDocCupom_p.h"
#include "edoc/pdv/U_SAT.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/os/Shell.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

namespace {

using Parametros = std::initializer_list<std::pair<const char*, Variant>>;

// Both consults whose replies go through converterRetornoConsumidor ask for this list, so a change
// here has to be checked against that conversion.
constexpr const char* kCamposConsulta =
    "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,"
    "xmldestinatario";

// Works byte by byte; the cast avoids undefined behaviour for accented bytes, which the default C
// locale leaves as they are.
std::string maiusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// The search is case sensitive, so callers convert the text with maiusculas first when the letter
// case of a reply may vary.
bool contem(const std::string& t, const char* s) { return t.find(s) != std::string::npos; }

// Binds by name and runs on the default connection. It does not commit: the blocks that must stand
// alone carry a COMMIT in their text, and those that belong to a cancellation leave it out.
void executa(const std::string& sql, Parametros ps) {
  auto q = Global_Library::NovaQuery(sql);
  for (const auto& [nome, valor] : ps) q->ParamByName(nome).SetValue(valor);
  q->ExecSQL();
}
/// A state block; a failure raised as prefix + the database's text.
void estado(const std::string& prefixo, const std::string& sql, Parametros ps) {
  // Only database errors of type platform::Exception get the prefix; any other exception passes
  // through unchanged.
  try {
    executa(sql, ps);
  } catch (const platform::Exception& e) {
    throw platform::Exception(prefixo + e.what());
  }
}

// Everything that is not teNFCE is handled as NF-e by the helpers built on this test, both in the
// label and in the service path.
bool nfce(TTipoEnvioNFCe t) { return t == TTipoEnvioNFCe::teNFCE; }
std::string rotulo(TTipoEnvioNFCe t) { return nfce(t) ? "NFCe" : "NFe"; }
// Builds the service address from kind and operation: teNFCE with "envia" gives
// "/ManagerAPIWeb/nfce/envia".
std::string caminho(TTipoEnvioNFCe t, const char* operacao) {
  return std::string("/ManagerAPIWeb/") + (nfce(t) ? "nfce/" : "nfe/") + operacao;
}

// Null reads as "", so comparisons such as SITUACAO against "A" simply fail on an unfilled column.
std::string texto(TQuery& q, const char* nome) {
  const Variant v = q.FieldByName(nome).Value();
  return v.IsClear() ? std::string() : v.AsString();
}

}  // namespace

namespace cupom {

// The manager object keeps one query for all callers and the returned reference is that same
// query. A later call moves it to another row or refreshes it, so values needed afterwards must be
// copied out first, as ReenviarNFCe does.
TQuery& abreCupom(TF_eDoc& f, double id) {
  if (!f.Q_NFCe)
    f.Q_NFCe = Global_Library::NovaQuery(
        "SELECT SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, CRIACAO_USER, TIPO_EMISSAO_NFCE, SITUACAO_CUPOM_IGNORADO,\n"
        "       ID_CUPOM\n"
        "  FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM");
  // Reopening is what makes the state written by the setters visible; a query left open would go
  // on showing the earlier one.
  f.Q_NFCe->Close();
  f.Q_NFCe->ParamByName("P_ID_CUPOM").SetValue(Variant(id));
  f.Q_NFCe->Open();
  // Callers may therefore read fields straight away, without testing for an empty result.
  if (f.Q_NFCe->IsEmpty()) throw platform::Exception("Cupom " + platform::FloatToStr(id) + " não encontrado.");
  return *f.Q_NFCe;
}

// Goes to the database on each call, which is how EnviarNFCe learns what the send has written.
std::string situacaoCupom(TF_eDoc& f, double id) { return texto(abreCupom(f, id), "SITUACAO"); }

// Hands the converter a function instead of a table; each call of it runs one query for one
// letter, and a null description becomes "".
TDescricaoSituacao descricaoCupom() {
  return [](const std::string& letra) {
    auto q = Global_Library::NovaQuery("SELECT TALVO_PDV.DESCRICAO_SITUACAO(:S) FROM DUAL");
    q->ParamByName("S").SetAsString(letra);
    q->Open();
    return q->Fields(0).IsNull() ? std::string() : q->Fields(0).AsString();
  };
}

// ---- the coupon setters ---------------------------------------------------------------------------

void setarCupomSituacao(double id, const char* letra, const std::string& erro) {
  // The row count is not examined, so an unknown id changes nothing and raises nothing. The
  // previous state is not tested either: callers decide whether the move is allowed.
  estado(erro,
         "BEGIN\n"
         "  UPDATE TALVO_PDV.CUPOM SET SITUACAO = :SITUACAO WHERE ID_CUPOM = :ID_CUPOM;\n"
         "  COMMIT;\n"
         "END;",
         {{"SITUACAO", Variant(std::string(letra))}, {"ID_CUPOM", Variant(id)}});
}
void setarCupomProcessamento(double id) {
  setarCupomSituacao(id, "P", "Problemas ao setar a situação da NFCe para Em Processamento!\r");
}
void setarCupomDigitacao(double id) {
  setarCupomSituacao(id, "D", "Problemas ao setar a situação da NFCe para Digitação\r");
}
void setarCupomNaoTransmitido(double id) {
  setarCupomSituacao(id, "B", "Problemas ao setar a situação da NFCe para Não Transmitido\r");
}
namespace {

/// The authorised data of the reply with the letter, in one block.
void gravaAutorizacao(const TRetornoManager& r, const char* letra, const std::string& erro) {
  // Letter, protocol, date and key are written together, for the row named by r.id_documento,
  // which must be filled beforehand. When the converted date is null the database clock is used.
  estado(erro,
         "BEGIN\n"
         "  UPDATE TALVO_PDV.CUPOM SET SITUACAO = :SITUACAO, NUMERO_PROTOCOLO = :PROTOCOLO,\n"
         "         DATA_AUTORIZACAO = NVL(TALVO_PDV.FORMAT_DATE_PDV(:DATA_AUTORIZACAO), SYSDATE),\n"
         "         CHAVE_ACESSO = :CHAVE\n"
         "   WHERE ID_CUPOM = :ID_CUPOM;\n"
         "  COMMIT;\n"
         "END;",
         {{"SITUACAO", Variant(std::string(letra))},
          {"PROTOCOLO", Variant(r.protocolo)},
          {"DATA_AUTORIZACAO", Variant(r.dataAutorizacao)},
          {"CHAVE", Variant(r.chaveAcesso)},
          {"ID_CUPOM", Variant(r.id_documento)}});
}

}  // namespace

void setarCupomAutorizado(const TRetornoManager& r) {
  gravaAutorizacao(r, "A", "Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: ");
}
// One block: a failure never leaves a denied coupon recorded as authorised.
void setarCupomDenegado(const TRetornoManager& r) {
  gravaAutorizacao(r, "G", "Problemas ao setar a situação da NFCe para Denegada!\r");
}
void gravarTX2Cupom(double id, const std::string& lote) {
  try {
    executa("BEGIN UPDATE TALVO_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID_CUPOM; COMMIT; END;",
            {{"TXT2", Variant(lote)}, {"ID_CUPOM", Variant(id)}});
  } catch (const platform::Exception&) {
    // The stored batch is a copy for the support; the send goes on without it.
  }
}
void atualizarDataEmissaoCupom(double id) {
  // The date moves to now only while the coupon has no authorisation date and both dates fall in
  // the same month. A coupon issued on the 5th and sent on the 10th gets the new date; one issued
  // on the 31st and sent on the 1st keeps the old.
  executa("BEGIN\n"
          "  UPDATE TALVO_PDV.CUPOM SET DATA_EMISSAO = SYSDATE\n"
          "   WHERE ID_CUPOM = :ID_CUPOM AND DATA_AUTORIZACAO IS NULL\n"
          "     AND TO_CHAR(DATA_EMISSAO, 'MMYYYY') = TO_CHAR(SYSDATE, 'MMYYYY');\n"
          "  COMMIT;\n"
          "END;",
          {{"ID_CUPOM", Variant(id)}});
}
// The receipts go again to the financial side when a payment form of code 05 is active.
void gravarCancelamentoCupom(double id, const std::string& data, const std::string& motivo, const std::string& usuario,
                             bool confirma) {
  // With `confirma` false no COMMIT enters the block, so cancelarCupom can still undo both updates
  // if the service refuses. ReenviarNFCe passes true, because there the service has already
  // cancelled the document.
  executa(std::string("BEGIN\n")+
          "  UPDATE TALVO_PDV.CUPOM SET SITUACAO = 'C', CANCELAMENTO_DATA = TALVO_PDV.FORMAT_DATE_PDV(:DATA),\n"
          "         CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_USER = :USUARIO, SITUACAO_WS_OFFLINE = 'P'\n"
          "   WHERE ID_CUPOM = :ID_CUPOM;\n"
          "  UPDATE TALVO_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0\n"
          "   WHERE ID_CUPOM = :ID_CUPOM\n"
          "     AND EXISTS (SELECT 1 FROM TALVO_PDV.FORMA_PAGAMENTO F WHERE F.ATIVO = 1 AND F.CODIGO_NFCE = '05');\n" +
              (confirma ? "  COMMIT;\n" : "") + "END;",
          {{"DATA", Variant(data)}, {"MOTIVO", Variant(motivo)}, {"USUARIO", Variant(usuario)}, {"ID_CUPOM", Variant(id)}});
}

// Uses a query of its own, apart from the one of abreCupom, so reading the coupon elsewhere does
// not move the row that a cancellation is working on.
TQuery& abreCancelamento(TF_eDoc& f, double id) {
  if (!f.Q_Cancelamento_NFCe)
    f.Q_Cancelamento_NFCe = Global_Library::NovaQuery(
        "SELECT C.CANCELAMENTO_DATA, C.SITUACAO, C.CANCELAMENTO_MOTIVO, C.NUMERO_CUPOM, C.DATA_EMISSAO,\n"
        "       C.CHAVE_ACESSO, C.CRIACAO_DATA, C.SEQUENCIAL_PDV, C.ID_CUPOM\n"
        "  FROM TALVO_PDV.CUPOM C WHERE C.ID_CUPOM = :P_ID_CUPOM");
  TQuery& q = *f.Q_Cancelamento_NFCe;
  q.Close();
  q.ParamByName("P_ID_CUPOM").SetValue(Variant(id));
  q.Open();
  return q;
}

bool existeFechamentoCaixa(const Variant& pdv, const Variant& criacao) {
  // The comparison includes equality, so a closing at the very moment of creation counts. A null
  // point of sale or date matches no row and gives false.
  auto q = Global_Library::NovaQuery(
      "SELECT COUNT(*) FROM TALVO_PDV.FECHAMENTO F WHERE F.SEQUENCIAL_PDV = :PDV AND F.DATA_FECHAMENTO >= :CRIACAO");
  q->ParamByName("PDV").SetValue(pdv);
  q->ParamByName("CRIACAO").SetValue(criacao);
  q->Open();
  return q->Fields(0).AsInteger() > 0;
}

}  // namespace cupom

using namespace cupom;

namespace {

// ---- the manager's replies ------------------------------------------------------------------------

TRetornoManager consultarDocumentoConsumidor(TF_eDoc& f, const std::string& chave, double id, TTipoEnvioNFCe tipo) {
  const std::string visao = nfce(tipo) ? "TspdNFCe" : "TspdNFe";
  // Asks by access key for a single document. The coupon id is not part of the filter; it is only
  // handed to the conversion.
  const std::string r = f.Conexao().Consulta(
      caminho(tipo, "consulta"), {{"limite", "1"}, {"Campos", kCamposConsulta}, {"Visao", visao}, {"Filtro", "chave=" + chave}});
  TRetornoManager c = converterRetornoConsumidor(r, id, f.Conexao().Delimitador(), descricaoCupom());
  // For codes 100 and 150 the reply's text is replaced by a fixed sentence. An NFC-e with 150 gets
  // the one that mentions the missed deadline; an NF-e gets the same sentence for both codes.
  if (c.descricaoRetorno == "100" || c.codigoRetorno == "100" || c.codigoRetorno == "150") {
    if (!nfce(tipo)) c.descricaoRetorno = "Autorizado o uso da NFe";
    else if (c.codigoRetorno != "150") c.descricaoRetorno = "Autorizado o uso da NFCe";
    else c.descricaoRetorno = "Autorizado o uso da NFCe, Autorização Fora Do Prazo";
  }
  return c;
}

/// Whether the reply registers the document in the contingency mode `modo`. "FSDA" and
/// "Contingencia Offline" count only a reply that says REGISTRADA.
bool registroContingencia(const std::string& modo, const std::string& texto) {
  // The text is compared in capitals but `modo` exactly as given. FS-DA needs both REGISTRADA and
  // 999, DPEC needs its name, 124 and RECEBIDO, and a mode not listed is never a registration.
  const std::string t = maiusculas(texto);
  if (modo == "FS-DA") return contem(t, "REGISTRADA") && contem(t, "999");
  if (modo == "DPEC") return contem(t, "DPEC") && contem(t, "124") && contem(t, "RECEBIDO");
  if (modo == "OFFLINE" || modo == "FSDA" || modo == "Contingencia Offline") return contem(t, "REGISTRADA");
  return false;
}

// Couples the converted reply with the contingency verdict, since EnviarNFCe needs that verdict
// even when the coupon's state is neither A nor G.
struct Interpretado {
  TRetornoManager r;
  bool registrada = false;
};

Interpretado interpretarRetornoConsumidor(TF_eDoc& f, double id, const std::string& texto, const std::string& modo,
                                          TTipoEnvioNFCe tipo) {
  Interpretado i;
  // Judged on the raw text, before the conversion, because the words it looks for need not survive
  // in the converted fields.
  i.registrada = registroContingencia(modo, texto);
  try {
    i.r = converterRetornoConsumidor(texto, id, f.Conexao().Delimitador(), descricaoCupom());
    // Set explicitly because the state setters use this field to choose the row they update.
    i.r.id_documento = id;
  } catch (const std::exception& e) {
    throw platform::Exception(std::string("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! \r") +
                              e.what());
  }
  // A contingency registration rewrites the converted reply. FS-DA and DPEC fix only the code;
  // OFFLINE sets "R", which atualizarSituacaoCupom later stores as D; the remaining modes keep
  // "REGISTRADA" or, for any other state, become "P".
  if (i.registrada) {
    if (modo == "FS-DA") {
      i.r.codigoRetorno = "999";
    } else if (modo == "DPEC") {
      i.r.codigoRetorno = "124";
    } else if (modo == "OFFLINE") {
      i.r.situacao = "R";
      i.r.descricaoSituacao = "Em Digitação";
    } else if (i.r.situacao != "REGISTRADA") {
      i.r.situacao = "P";
      i.r.descricaoSituacao = "Processamento";
    }
    // The mode is appended to the sentence, so with `modo` OFFLINE an NFC-e reads "NFCe emitida em
    // Contingência OFFLINE".
    i.r.descricaoRetorno = (tipo == TTipoEnvioNFCe::TeNFE ? "NFe emitida em Contingência " : "NFCe emitida em Contingência ") + modo;
    i.r.descricaoFormaEmissao = modo;
  }
  return i;
}

void atualizarSituacaoCupom(TF_eDoc& f, const TRetornoManager& r, TTipoEnvioNFCe tipo) {
  // Translates the reply's state into the coupon's. A state missing from this chain, such as C or
  // REJEITADA, leaves the row as it is; cancellation has its own path.
  const std::string& s = r.situacao;
  if (s == "A") {
    setarCupomAutorizado(r);
  } else if (s == "G") {
    setarCupomDenegado(r);
  } else if (s == "P") {
    setarCupomProcessamento(r.id_documento);
  } else if (s == "D") {
    // The manager's document is discarded before the coupon returns to typing. If the discard
    // throws, the coupon keeps its state, so it is not reopened while the manager still holds the
    // document.
    f.DescartarNFCe(r.id_documento, r.chaveAcesso, nullptr, tipo);
    setarCupomDigitacao(r.id_documento);
  } else if (s == "R" || s == "ENVIADA" || s == "RECEBIDA" || s == "REGISTRADA" || s.empty()) {
    // An empty state also lands here: a reply without one makes the coupon editable again.
    setarCupomDigitacao(r.id_documento);
  }
}

/// The reply's text before the situation letter's description (for the log).
std::string textoRetorno(const TRetornoManager& r) { return r.descricaoRetorno; }

}  // namespace

// ---- the log ------------------------------------------------------------------------------------------

void TF_eDoc::RegistrarLogNFCe(const std::string& Ocorrencia, TRichEdit* mmFita, double idCupom) {
  // "Gravar" is a command, not a message: it forces the write whatever the origin and is not shown
  // on the strip.
  const bool gravar = Ocorrencia == "Gravar";
  if (fOrigemEnvioNota == TOrigemEnvio_Log::oePDV || fOrigemEnvioNota == TOrigemEnvio_Log::oeThreadEnvio || gravar) {
    std::string fluxo = "   ";
    // With a strip, the stored log is its entire text, rewritten on each call and taken before the
    // new line is appended at the end of this method.
    if (mmFita) fluxo = mmFita->Text();
    // Id 0 means that the line belongs to no coupon, and nothing is stored.
    if (idCupom > 0) {
      try {
        // A forced write from the manager's screen puts the stored log in front of the new text;
        // without this the strip's text would replace the history.
        if (fOrigemEnvioNota == TOrigemEnvio_Log::oeGerenciadoreDOC && gravar) {
          auto q = Global_Library::NovaQuery("SELECT LOG_OPERACAO_VENDA FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = :ID");
          q->ParamByName("ID").SetValue(Variant(idCupom));
          q->Open();
          const std::string antes = q->IsEmpty() || q->Fields(0).IsNull() ? std::string() : q->Fields(0).AsString();
          fluxo = antes.empty() ? fluxo : antes + "\r\n" + fluxo;
        }
        // Two columns are in play: with a strip LOG_OPERACAO_VENDA takes the full text, without
        // one LOG_OPERACAO_ENVIO takes just this occurrence, cut to 4000 characters and
        // overwriting the one before.
        if (mmFita)
          executa("UPDATE TALVO_PDV.CUPOM SET LOG_OPERACAO_VENDA = :LOG WHERE ID_CUPOM = :ID",
                  {{"LOG", Variant(fluxo)}, {"ID", Variant(idCupom)}});
        else
          executa("UPDATE TALVO_PDV.CUPOM SET LOG_OPERACAO_ENVIO = :LOG WHERE ID_CUPOM = :ID",
                  {{"LOG", Variant(platform::Copy(Ocorrencia, 1, 4000))}, {"ID", Variant(idCupom)}});
      } catch (const std::exception& e) {
        throw platform::Exception(std::string("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") +
                                  e.what());
      }
    }
  }
  if (mmFita && !gravar) mmFita->AddLine("   " + Ocorrencia);
}

namespace cupom {

void linha(TF_eDoc& f, TRichEdit* fita, const std::string& t, std::int32_t cor, double id) {
  // The attributes apply to text inserted afterwards, so they are set before the line is added.
  // Without a strip the line can still reach the coupon's row.
  if (fita) {
    fita->SelAttributes.Color = cor;
    fita->SelAttributes.Style = cor == clBlack ? 0 : fsBold;
  }
  f.RegistrarLogNFCe(t, fita, id);
}

}  // namespace cupom

// A sequence number once drawn is not given back, so a send that fails afterwards leaves a gap in
// the batch numbers.
double TF_eDoc::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) {
  // Both kinds draw the next number of their sequence.
  auto q = Global_Library::NovaQuery(nfce(TipoEnvio) ? "SELECT TALVO_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL FROM DUAL"
                                                     : "SELECT TALVO_PDV.SQ_NUMERO_LOTE_NFE.NEXTVAL FROM DUAL");
  q->Open();
  return q->Fields(0).AsFloat();
}

void TF_eDoc::GravarXMLRetornoSefaz(const std::string& XMLEnvio_RetornadoSEFAZ, const std::string& RetornoSEFAZ,
                                   double id_cupom) {
  std::string xml = XMLEnvio_RetornadoSEFAZ;
  // The nine characters removed are "<![CDATA[", taken from the start of the text. The test also
  // asks for the "<" that follows, which belongs to the XML and is kept.
  if (contem(maiusculas(xml), "<![CDATA[<")) xml = xml.size() > 9 ? xml.substr(9) : std::string();
  // The longer ending goes first; removing "]]>" before it would leave the word \linedelimiter
  // behind in the stored XML.
  for (const char* fim : {"\\linedelimiter]]>", "]]>"}) {
    const std::size_t p = xml.find(fim);
    if (p != std::string::npos) xml.erase(p, std::string(fim).size());
  }
  estado("Ocorreu o seguinte erro ao gravar o XML de retorno: ",
         "BEGIN\n"
         "  UPDATE TALVO_PDV.CUPOM SET XML_SEFAZ = :XML, RETORNO_SEFAZ = :RETORNO WHERE ID_CUPOM = :ID_CUPOM;\n"
         "  COMMIT;\n"
         "END;",
         {{"XML", Variant(xml)}, {"RETORNO", Variant(RetornoSEFAZ)}, {"ID_CUPOM", Variant(id_cupom)}});
}

// ---- send -------------------------------------------------------------------------------------------------

namespace {

// What one send leaves behind: the converted reply, the contingency verdict and the error text. A
// failure after the conversion fills `falha` while `r` keeps the reply.
struct Enviado {
  TRetornoManager r;
  bool registrada = false;
  std::string falha;  ///< the error that ended the send, "" when none
};

/// One coupon to the manager as NFC-e or NF-e; every failure logged and swallowed.
Enviado enviarDocumento(TF_eDoc& f, TRichEdit* fita, const TFormaEmissao& forma, double id, TTipoEnvioNFCe tipo) {
  Enviado e;
  const std::string r = rotulo(tipo);
  auto log = [&](const std::string& t, std::int32_t cor = clBlack) { linha(f, fita, t, cor, id); };
  try {
    // Refused before a batch number is drawn or the coupon is touched, so the coupon stays in
    // typing.
    if (f.consultarNumeracaoAutomatica(nfce(tipo) ? "NFCE" : "NFE") == "1")
      throw platform::Exception(nfce(tipo) ? "Atenção! Operação não permitida!\r    O ducumento NFC-e está com numeração\r"
                                             "      automática ativa no ManagerEdoc."
                                           : "Atenção! Operação não permitida!\r    O ducumento NF-e está com numeração\r"
                                             "      automática ativa no ManagerEdoc.");
    // The batch starts with these two header lines; the document's lines follow, and the optional
    // ignorarmodo line comes last.
    std::vector<std::string> lote{"Formato=tx2", "NumLote=" + platform::FloatToStr(f.GerarNFCeNumeroLote(tipo))};
    if (nfce(tipo)) log("");
    log(kSeparador);
    log("Início do Envio da " + r + " a SEFAZ");
    log(" ");
    // Written before the document is built. An exception raised before atualizarSituacaoCupom has
    // stored the outcome leaves the coupon in P, and ReenviarNFCe later asks the manager what
    // became of it.
    setarCupomProcessamento(id);
    TNFCe bloco;
    bloco.id_NFCe = id;
    bloco.TipoEnvio = tipo;
    f.gerarTX2NFCe(bloco, fita);
    lote.insert(lote.end(), bloco.NFCe.begin(), bloco.NFCe.end());
    // The key is read only after gerarTX2NFCe, from a reopened row, so the consult below filters
    // by the key stored at that moment.
    const std::string chave = texto(abreCupom(f, id), "CHAVE_ACESSO");
    // Position 34, the 35th digit of the access key, is the emission type. A key made for type 9
    // but sent under another form asks the manager to ignore its mode; with form 9 nothing is
    // added. The length test guards the index.
    if (nfce(tipo) && chave.size() >= 35 && chave[34] == '9' && std::to_string(forma.codigo) != "9")
      lote.push_back("ignorarmodo=true");
    std::string corpo;
    for (const std::string& l : lote) corpo += l + "\r\n";
    // Stored before the request, so the batch can be looked up even when the sending fails.
    gravarTX2Cupom(id, corpo);
    log("   Enviando arquivo...");
    log("   Aguardando retorno da SEFAZ...");
    // This reply serves only for error detection further down; the coupon's state is taken from
    // the consult that follows.
    const std::string envio = f.Conexao().Post(caminho(tipo, "envia"), {{"arquivo", corpo}});
    // Sorted by handle in descending order so that the newest record for the key comes first.
    const std::string consulta = f.Conexao().Consulta(caminho(tipo, "consulta"),
                                                      {{"Campos", kCamposConsulta},
                                                       {"Visao", nfce(tipo) ? "TspdNFCe" : "TspdNFe"},
                                                       {"Filtro", "chave=" + chave},
                                                       {"Ordem", "handle desc"}});
    log("   Processando retorno da SEFAZ...");
    Interpretado i = interpretarRetornoConsumidor(f, id, consulta, forma.descricao, tipo);
    e.r = i.r;
    e.registrada = i.registrada;
    // The reply is kept before it is judged, so rejected documents have theirs stored too. If this
    // write fails, the state is not updated and the coupon remains in P.
    f.GravarXMLRetornoSefaz(e.r.xmlDestinatario, consulta, id);
    atualizarSituacaoCupom(f, e.r, tipo);
    // By now the coupon already has its new state, so an exception raised here ends the send
    // without undoing it. An authorised reply goes through the variant that does not raise.
    if (e.r.situacao != "A") f.validaException(consulta + envio);
    else f.validaExceptionSemRetornarExcecao(consulta);
    const std::string& s = e.r.situacao;
    if (s == "A") {
      log("   Autorizado o uso da " + r, clGreen);
      // A printing error falls into the catch below, but the coupon is already A in the database,
      // and EnviarNFCe takes its answer for an NFC-e from there.
      f.ImprimirNFe_NFCeManagerEdoc(platform::FloatToStr(id), e.r.chaveAcesso, tipo, "I");
    } else if (forma.codigo == 1) {
      // In normal emission, form 1, anything short of authorised is shown in red, even a state
      // that a contingency form would show in green.
      log("   " + textoRetorno(e.r), clRed);
    } else if (s == "R" || s == "ENVIADA" || s == "REGISTRADA" || e.registrada) {
      log("   " + textoRetorno(e.r), clGreen);
      // A document registered in contingency is printed as well, since the customer receives it
      // before the authorisation.
      f.ImprimirNFe_NFCeManagerEdoc(platform::FloatToStr(id), e.r.chaveAcesso, tipo, "I");
    } else {
      log("   " + textoRetorno(e.r), clRed);
    }
  } catch (const std::exception& x) {
    // The exception stops here: callers learn of it through `falha`, and the closing lines below
    // are written in both cases.
    log(std::string("   ") + x.what(), clRed);
    e.falha = x.what();
  }
  log(" ", clBlack);
  log("Término do Envio da " + r + " a SEFAZ");
  log(kSeparador);
  return e;
}

}  // namespace

void TF_eDoc::enviarNFePDV(TRichEdit* mmFita, const TFormaEmissao& forma, TRetornoManager& r, TTipoEnvioNFCe TipoEnvio,
                           double idCupom) {
  // The progress strip starts empty for each NF-e. Only the error text is handed back through `r`;
  // the resulting state is for the caller to read from the coupon.
  RichProgresso->Clear();
  const Enviado e = enviarDocumento(*this, mmFita, forma, idCupom, TipoEnvio);
  if (!e.falha.empty()) r.descricaoRetorno = e.falha;
}

bool TF_eDoc::EnviarNFCe(double idCupom, TRichEdit* mmFita, TFormaEmissao& FormaEmissaoSelecionada,
                         TTipoEnvioNFCe TipoEnvio) {
  TQuery& q = abreCupom(*this, idCupom);
  // The chosen form is stored only when it differs, and the UPDATE skips coupons with a nonzero
  // ID_TRANSMITIDO. `q` is not used after this test, as the calls below reopen the same query.
  if (q.FieldByName("TIPO_EMISSAO_NFCE").AsInteger() != FormaEmissaoSelecionada.codigo)
    executa("BEGIN\n"
            "  UPDATE TALVO_PDV.CUPOM SET TIPO_EMISSAO_NFCE = :TIPO WHERE ID_CUPOM = :ID AND NVL(ID_TRANSMITIDO, 0) = 0;\n"
            "  COMMIT;\n"
            "END;",
            {{"TIPO", Variant(FormaEmissaoSelecionada.codigo)}, {"ID", Variant(idCupom)}});
  atualizarDataEmissaoCupom(idCupom);
  // Only D may be sent, which stops a second send of a coupon still in process; ReenviarNFCe
  // therefore moves P to D before it calls here.
  if (situacaoCupom(*this, idCupom) != "D") {
    MessageDlg("Atenção! Somente é permitido enviar NFCe em Digitação!\rUtilize o botão resolver caso tenha NFCe em "
               "Processamento.",
               TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  // Every form other than 1 is a contingency and needs a reason; one made of spaces counts as
  // missing.
  if (FormaEmissaoSelecionada.codigo != 1 && platform::Trim(FormaEmissaoSelecionada.MotivoContingencia).empty()) {
    MessageDlg("Atenção! Informe o motivo da Contingência para prosseguir! ", TMsgDlgType::mtWarning, mbOK);
    return false;
  }
  Enviado e;
  if (TipoEnvio == TTipoEnvioNFCe::teNFCE) {
    e = enviarDocumento(*this, mmFita, FormaEmissaoSelecionada, idCupom, TipoEnvio);
  } else if (TipoEnvio == TTipoEnvioNFCe::TeNFE) {
    enviarNFePDV(mmFita, FormaEmissaoSelecionada, e.r, TipoEnvio, idCupom);
  } else {
    return false;
  }
  // A reply or error text containing "Exception" ends as not sent, before the state is looked at.
  if (contem(e.r.descricaoRetorno, "Exception")) return false;
  // Read again because enviarDocumento changes it. G counts as success here as well: the authority
  // has given its final answer.
  const std::string s = situacaoCupom(*this, idCupom);
  if (s == "A" || s == "G") return true;
  // Under a contingency mode only a registration the manager accepted counts as sent.
  return FormaEmissaoSelecionada.codigo != 1 && e.registrada;
}

bool TF_eDoc::ReenviarNFCe(double idCupom, TRichEdit* mmFita, TFormaEmissao& FormaEmissaoSelecionada,
                           const std::string& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente) {
  TQuery& q = abreCupom(*this, idCupom);
  // Copied now, because later steps reopen the shared query behind `q`.
  const std::string chave = texto(q, "CHAVE_ACESSO");
  const std::string ignorado = texto(q, "SITUACAO_CUPOM_IGNORADO");
  std::string atual = texto(q, "SITUACAO");
  // Without a key the manager cannot be asked, so nothing is sent and no state changes.
  if (platform::Trim(chave).empty()) return false;
  auto log = [&](const std::string& t) { linha(*this, mmFita, t, clBlack, idCupom); };
  TRetornoManager r = consultarDocumentoConsumidor(*this, chave, idCupom, TipoEnvio);
  // A reference into `r`: after each new assignment to `r` below, `s` shows the new reply's state.
  const std::string& s = r.situacao;
  if (s == "A") {
    if (atual != "A") {
      log("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema.");
      // The manager's answer wins over the local state: the sale was authorised although the
      // coupon did not record it, so the authorised data is stored without a new send.
      setarCupomAutorizado(r);
      log("Atualização realizada!");
      log(r.descricaoRetorno);
    }
    return true;
  }
  if (s == "C") {
    log("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema.");
    if (atual != "C") {
      // No transaction is opened on this path, so the block commits by itself. The result is
      // false, since a cancelled coupon does not count as sent.
      gravarCancelamentoCupom(idCupom, r.dataCancelamento, "Cancelamento da NFCe", UserName, true);
      log("Atualização realizada!");
      log(r.descricaoRetorno);
    }
    return false;
  }
  if (s == "RECEBIDA" || s == "ENVIADA" || s == "REGISTRADA" || s == "P") {
    // The manager has the document but no final answer: it is resolved, then consulted again, and
    // only the second answer decides state and result.
    const std::string resposta = ResolverNFCe(idCupom, chave, mmFita, TipoEnvio);
    // The resolve text is examined for the two rejections that clear the offline flag only when
    // the caller marks the coupon as pending.
    if (docPendente == 1) TratarRejeicaoManagerNFCe(resposta, idCupom);
    r = consultarDocumentoConsumidor(*this, chave, idCupom, TipoEnvio);
    atualizarSituacaoCupom(*this, r, TipoEnvio);
    return r.situacao == "A";
  }
  // For the other known states nothing is written; the coupon is consulted again and the
  // description tells whether it counts as an error.
  if (!s.empty()) {
    r = consultarDocumentoConsumidor(*this, chave, idCupom, TipoEnvio);
    log(r.descricaoRetorno);
    return !validaExceptionSemRetornarExcecao(r.descricaoRetorno);
  }
  // Absent at the manager.
  if (atual == "P") {
    // The manager has no such document, so the send never arrived. Back to D, the one state that
    // EnviarNFCe accepts.
    setarCupomDigitacao(idCupom);
    atual = "D";
  }
  if (ignorado == "N" && atual == "I") {
    setarCupomNaoTransmitido(idCupom);
    log("Documento Não encontrado. Cupom foi ANULADA");
    return false;
  }
  return EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

std::string TF_eDoc::ResolverNFCe(double id_cupom, const std::string& chave_Acesso, TRichEdit* mmFita,
                                  TTipoEnvioNFCe TipoEnvio) {
  // Id 0 keeps these lines on the strip, without a write to the coupon's log for each of them.
  auto log = [&](const std::string& t, std::int32_t cor = clBlack) { linha(*this, mmFita, t, cor, 0); };
  std::string resultado;
  log(kSeparador);
  log("Consultando a " + rotulo(TipoEnvio) + "...");
  try {
    TRetornoManager r = consultarDocumentoConsumidor(*this, chave_Acesso, id_cupom, TipoEnvio);
    const std::string& s = r.situacao;
    // Other states are only reported: no request is made, the coupon is unchanged and the returned
    // text stays empty.
    if (s != "P" && s != "REGISTRADA" && s != "ENVIADA" && s != "RECEBIDA" && s != "REJEITADA") {
      log("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido podem ser resolvidos!");
    } else {
      log("Resolvendo...");
      const std::string resposta = Conexao().Post(caminho(TipoEnvio, "resolve"), {{"chaveNota", chave_Acesso}});
      // Taken before the check below, so the caller receives the reply's text even when that check
      // raises an error; ReenviarNFCe searches it for rejections.
      resultado = TF_SAT::ReplaceCaracteres(resposta);
      validaException(resposta);
      r = consultarDocumentoConsumidor(*this, chave_Acesso, id_cupom, TipoEnvio);
      atualizarSituacaoCupom(*this, r, TipoEnvio);
      log(r.descricaoRetorno);
    }
  } catch (const std::exception& e) {
    const std::string m = e.what();
    log("   " + m);
    try {
      // The discard is tried unless the message says that the manager lacks the document, works in
      // contingency mode or is on standby.
      if (!contem(m, "EspdManNFCeHandleNotFoundException") && !contem(m, "O ManagerEdoc está em modo de contingência") &&
          !contem(m, "EspdManNFCeStandByException"))
        DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
    } catch (const std::exception& d) {
      log(std::string("   ") + d.what());
    }
    // Runs after every failure, even when the discard failed too, so the coupon does not stay in
    // process and can be corrected and sent again.
    setarCupomDigitacao(id_cupom);
  }
  log(kSeparador);
  return resultado;
}

TRetornoManager TF_eDoc::ConsultarNFCe(double id_Cupom, const std::string& chave_Acesso, TRichEdit* mmFita,
                                       TTipoEnvioNFCe TipoEnvio) {
  auto log = [&](const std::string& t) { linha(*this, mmFita, t, clBlack, id_Cupom); };
  log(kSeparador);
  log("Consultando NFCe...");
  log("   Aguardando retorno da SEFAZ...");
  // A pure query: the reply is logged and returned, and the coupon's state is not changed whatever
  // the manager answers.
  TRetornoManager r = consultarDocumentoConsumidor(*this, chave_Acesso, id_Cupom, TipoEnvio);
  log("   " + r.descricaoRetorno);
  log("Término da Consulta.");
  log(kSeparador);
  return r;
}

namespace cupom {

void cancelarCupom(TF_eDoc& f, double id, TRichEdit* fita, const std::string& rotulo, const std::string& aviso,
                   const std::string& justificativa, const std::string& usuario,
                   const std::function<bool(std::string& recusa)>& pedido) {
  auto log = [&](const std::string& t, std::int32_t cor = clBlack) { linha(f, fita, t, cor, id); };
  log(kSeparador);
  log("Cancelando " + rotulo + "...");
  TQuery& q = abreCancelamento(f, id);
  // Judged by the local state. An unknown coupon and one in any state but A get the same warning,
  // and neither the database nor the service is touched.
  if (q.IsEmpty() || texto(q, "SITUACAO") != "A") {
    MessageDlg(aviso, TMsgDlgType::mtWarning, mbOK);
    log(kSeparador);
    return;
  }
  platform::db::TDatabase& banco = Global_Library::DBXConnection();
  // A transaction is opened only when none is running. Inside a caller's transaction this method
  // neither commits nor rolls back, and the outcome is left to that caller.
  const bool propria = !banco.InTransaction();
  if (propria) banco.StartTransaction();
  try {
    if (existeFechamentoCaixa(q.FieldByName("SEQUENCIAL_PDV").Value(), q.FieldByName("CRIACAO_DATA").Value()))
      throw platform::Exception("Fechamento de caixa já realizado.");
    // Written before the service is asked: a database error then stops the operation while the
    // document is still valid at the authority, since a cancellation there cannot be undone by a
    // rollback.
    gravarCancelamentoCupom(id, platform::FormatDateTime("dd/mm/yyyy hh:nn:ss", f.fDataServidor()), justificativa,
                            usuario);
    std::string recusa;
    // The service is called with the transaction open; true makes the columns permanent, false
    // restores the authorised coupon and shows the reason.
    if (pedido(recusa)) {
      log("   Evento Registrado e Vinculado a " + rotulo + "!", clGreen);
      if (propria) banco.Commit();
    } else {
      log("   " + recusa, clRed);
      if (propria) banco.Rollback();
    }
  } catch (const std::exception& e) {
    // Tested again because a Commit or Rollback in the block above may already have ended the
    // transaction.
    if (propria && banco.InTransaction()) banco.Rollback();
    MessageDlg(std::string("Ocorreu um erro durante o cancelamento do Cupom! ") + e.what(), TMsgDlgType::mtError, mbOK);
    log(std::string("   ") + e.what(), clRed);
    log(kSeparador, clBlack);
    // Raised last, after the rollback and the messages, so that the caller's remaining steps do
    // not run as though the coupon had been cancelled.
    platform::Abort();
  }
  log(kSeparador, clBlack);
}

std::vector<std::string> tresCampos(const std::string& r, const std::string& d) {
  // With "123|101|Feito" and "|", a = 3 and b = 7, giving "123", "101" and "Feito". Without a
  // delimiter the whole text is the first field; with one, the rest goes to the second and the
  // third stays empty. The result has three entries in each case.
  const std::size_t a = r.find(d);
  const std::size_t b = a == std::string::npos ? a : r.find(d, a + d.size());
  std::vector<std::string> v{r.substr(0, a), {}, {}};
  if (a != std::string::npos) v[1] = r.substr(a + d.size(), b == std::string::npos ? b : b - a - d.size());
  if (b != std::string::npos) v[2] = r.substr(b + d.size());
  return v;
}

}  // namespace cupom

void TF_eDoc::CancelarNFCe(double id_Cupom, const std::string& chave_Acesso, const std::string& Justificativa,
                           TRichEdit* mmFita, const std::string& UserName, TTipoEnvioNFCe TipoEnvio) {
  // Supplies only the request; state check, transaction, logging and rollback come from
  // cancelarCupom. An exception inside the function below undoes the columns already written.
  cancelarCupom(
      *this, id_Cupom, mmFita, rotulo(TipoEnvio),
      "Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação \"Autorizada\"!",
      Justificativa, UserName, [&](std::string& recusa) {
        // The key, the justification, the company's CNPJ and group, each value encoded.
        const bool parametros =
            Q_Parametros_NFCe_DBE && Q_Parametros_NFCe_DBE->Active() && !Q_Parametros_NFCe_DBE->IsEmpty();
        // CNPJ and group go out empty when the parameter query is not open or has no row.
        const std::string resposta =
            Conexao().Post(caminho(TipoEnvio, "cancela"),
                           {{"ChaveNota", chave_Acesso},
                            {"Justificativa", Justificativa},
                            {"CNPJ", parametros ? texto(*Q_Parametros_NFCe_DBE, "CNPJ") : std::string()},
                            {"Grupo", parametros ? texto(*Q_Parametros_NFCe_DBE, "EDOC_GRUPO") : std::string()}});
        validaException(resposta);
        // protocol D code D description
        recusa = tresCampos(resposta, Conexao().Delimitador())[2];
        // A reply without an error is not enough: the manager is asked for the document, and only
        // state C confirms the cancellation.
        const TRetornoManager consulta = consultarDocumentoConsumidor(*this, chave_Acesso, id_Cupom, TipoEnvio);
        if (consulta.situacao != "C") return false;
        try {
          // Has no COMMIT, so the protocol is saved or undone together with the cancellation
          // columns.
          executa("UPDATE TALVO_PDV.CUPOM SET CANCELAMENTO_PROTOCOLO = :PROTOCOLO WHERE ID_CUPOM = :ID_CUPOM",
                  {{"PROTOCOLO", Variant(consulta.protocoloCancelamento)}, {"ID_CUPOM", Variant(id_Cupom)}});
        } catch (const std::exception& e) {
          throw platform::Exception(
              std::string("Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: ") + e.what());
        }
        return true;
      });
}

// ---- voiding ---------------------------------------------------------------------------------------------

TRetornoManager TF_eDoc::InutilizarNFCe(const std::string& Serie, const std::string& NotaIni, const std::string& NotaFin,
                                        const std::string& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio) {
  // The year comes from the server's date and is sent with two digits: "2031" gives "31".
  const std::string ano = platform::FormatDateTime("yyyy", fDataServidor()).substr(2, 2);
  const bool parametros = Q_Parametros_NFCe_DBE && Q_Parametros_NFCe_DBE->Active() && !Q_Parametros_NFCe_DBE->IsEmpty();
  const std::string r = Conexao().Post(caminho(TipoEnvio, "inutiliza"),
                                       {{"Ano", ano},
                                        {"Serie", Serie},
                                        {"NFIni", NotaIni},
                                        {"NFFin", NotaFin},
                                        {"CNPJ", parametros ? texto(*Q_Parametros_NFCe_DBE, "CNPJ") : std::string()},
                                        {"Justificativa", motivo}});
  const std::string& d = Conexao().Delimitador();
  // A reply without delimiters lands whole in the first field, leaving code and description empty.
  const std::vector<std::string> v = tresCampos(r, d);
  TRetornoManager m;
  m.retorno_completo = r;
  m.protocolo = v[0];
  m.codigoRetorno = v[1];
  m.descricaoRetorno = v[2];
  // Success requires code 102 between two delimiters; with "|", "123|102|ok" passes. When
  // MostrarExcecao is false nothing is raised here and the caller has to read codigoRetorno.
  if (MostrarExcecao && (contem(r, "EXCEPTION") || contem(maiusculas(r), "REJEICAO") || !contem(r, (d + "102" + d).c_str())))
    // The description; without one, what follows the protocol, or the whole reply.
    throw platform::Exception(!m.descricaoRetorno.empty() ? m.descricaoRetorno
                              : r.find(d) == std::string::npos ? r
                                                               : r.substr(r.find(d) + d.size()));
  return m;
}

// ---- print, e-mail, XML, discard ---------------------------------------------------------------------

std::string TF_eDoc::ImprimirNFe_NFCeManagerEdoc(const std::string&, const std::string& chave_acesso,
                                                 TTipoEnvioNFCe TipoEnvio, const std::string& TipoImpressao) {
  const std::string chave = platform::Trim(chave_acesso);
  if (chave.empty()) return {};
  try {
    // An NF-e is fetched as a PDF and opened on the screen, whatever the print type; the point of
    // sale's print settings concern only the NFC-e.
    if (!nfce(TipoEnvio)) {
      const std::string endereco =
          Conexao().Get("/ManagerAPIWeb/nfe/imprime?chavenota=" + CodificaCampo(chave) + "&url=1&ModoImpressao=PDF");
      platform::os::Shell().Open(baixarPdf(endereco, chave + ".pdf"));
      return {};
    }
    TQuery* p = Q_Parametros_NFCe_DBE && Q_Parametros_NFCe_DBE->Active() && !Q_Parametros_NFCe_DBE->IsEmpty()
                    ? Q_Parametros_NFCe_DBE.get()
                    : nullptr;
    // Without parameters the form is "" and none of the branches below applies. This also means
    // that `p` is not null wherever the form matched a letter.
    const std::string forma = p ? texto(*p, "FORMA_IMPRESSAO") : std::string();
    const bool reimpressao = TipoImpressao == "R";
    if (forma == "E") {
      // Under form E a first copy is not requested from here; only a reprint goes to the manager,
      // which prints it on the configured printer or, without one, gets no printer name.
      if (!reimpressao) return {};
      const std::string impressora = texto(*p, "NFCE_IMPRESSORA");
      return Conexao().Get("/ManagerAPIWeb/nfce/imprime?ChaveNota=" + CodificaCampo(chave) +
                           "&Url=0&ModoImpressao=impressora" +
                           (impressora.empty() ? std::string() : "&Impressora=" + CodificaCampo(impressora)) +
                           "&quantidade=1&TextoLivre=SEGUNDA%20VIA");
    }
    if (forma == "L") {
      // Form L prints both kinds through the local shell: the manager returns the address of a
      // PDF, and only a reprint asks for the second copy text.
      const std::string endereco = Conexao().Get("/ManagerAPIWeb/nfce/imprime?chavenota=" + CodificaCampo(chave) +
                                                 (reimpressao ? "&url=1&TextoLivre=SEGUNDA%20VIA" : "&url=1"));
      platform::os::Shell().Print(baixarPdf(endereco, chave + ".pdf"), "");
      return {};
    }
    if (forma == "P" && reimpressao)
      return Conexao().Post("/ManagerAPIWeb/printmanager",
                            {{"chave", chave}, {"Visao", "TspdNFCe"}, {"sincronizadopm", "0"},
                             {"cnpj", texto(*p, "CNPJ")}, {"grupo", texto(*p, "EDOC_GRUPO")}});
    return {};
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
}

void TF_eDoc::ImprimirNFCe(const std::string& chave_acesso, TRichEdit*) {
  // Goes out as a reprint, since "R" is the value for which forms E and P do anything at all.
  ImprimirNFe_NFCeManagerEdoc("", chave_acesso, TTipoEnvioNFCe::teNFCE, "R");
}

void TF_eDoc::PreviewNFCe(const std::string& chave_acesso, TRichEdit* mmFita) {
  linha(*this, mmFita, kSeparador, clBlack, 0);
  linha(*this, mmFita, "  Gerando PDF...", clBlack, 0);
  // The NF-e kind selects the branch that opens a PDF, so the preview does not depend on the print
  // form or on a printer.
  ImprimirNFe_NFCeManagerEdoc("", chave_acesso, TTipoEnvioNFCe::TeNFE, "I");
  linha(*this, mmFita, kSeparador, clBlack, 0);
}

void TF_eDoc::EnviarEmailNFCe(double idCupom, const std::string& Emails, const std::string& Chave_Acesso,
                              TRichEdit* mmFita, TTipoEnvioNFCe TipoEnvio) {
  if (Emails.empty()) return;
  auto log = [&](const std::string& t) { linha(*this, mmFita, t, clBlack, idCupom); };
  log(kSeparador);
  log("Enviando e-mail...");
  std::string resposta;
  try {
    resposta = Conexao().Post(caminho(TipoEnvio, "email"),
                              {{"EmailDestinatario", Emails}, {"ChaveNota", Chave_Acesso}});
    // A refusal by the manager is raised to the caller, after the catch below has closed the log
    // section.
    validaException(resposta);
  } catch (...) {
    log("   " + resposta);
    log("   E-mail enviado para: " + Emails);
    log(kSeparador);
    throw;
  }
  log("   " + resposta);
  log("   E-mail enviado para: " + Emails);
  log(kSeparador);
}

void TF_eDoc::RecuperarXMLNFCe(const std::string& chave_acesso, TRichEdit* mmFita, double id_Cupom,
                               TTipoEnvioNFCe TipoEnvio) {
  if (platform::Trim(chave_acesso).empty()) return;
  auto log = [&](const std::string& t) { linha(*this, mmFita, t, clBlack, id_Cupom); };
  log(kSeparador);
  log("Recuperando o xml...");
  // Only authorised documents match the filter, so a coupon in another state ends in the message
  // that the XML could not be recovered.
  std::string xml = Conexao().Consulta(caminho(TipoEnvio, "consulta"),
                                       {{"Campos", "xmldestinatario"},
                                        {"Visao", nfce(TipoEnvio) ? "TspdNFCe" : "TspdNFe"},
                                        {"Filtro", "chave=" + chave_acesso + " and situacao=AUTORIZADA"},
                                        {"Limite", "100"},
                                        {"Inicio", "0"},
                                        {"Ordem", "handle desc"}});
  // Checked before the wrapper is cut off, so that an error reply is raised and not saved as an
  // XML file.
  validaException(xml);
  if (contem(maiusculas(xml), "<![CDATA[<")) xml = xml.substr(9);
  // As in GravarXMLRetornoSefaz, the longer ending must be tried before the shorter one it
  // contains.
  for (const char* fim : {"\\linedelimiter]]>", "]]>"}) {
    const std::size_t p = xml.find(fim);
    if (p != std::string::npos) xml.erase(p, std::string(fim).size());
  }
  if (!platform::Trim(xml).empty()) {
    // The key is encoded before it becomes part of the file name. The same key gives the same
    // name, so a later recovery writes to the same path.
    const std::string arquivo = GetNomeDiretorioTemp() + CodificaCampo(chave_acesso) + ".xml";
    GravaArquivoInteiro(arquivo, xml);
    log("   Arquivo xml gerado em: " + arquivo);
    if (MessageDlg("Deseja visualizar o arquivo XML referente ao cupom nº " + platform::FloatToStr(id_Cupom) + "?",
                   TMsgDlgType::mtConfirmation, mbYesNo) == mrYes)
      platform::os::Shell().Open(arquivo);
  } else {
    log("  Não foi possível recuperar o xml.");
  }
  log(kSeparador);
}

void TF_eDoc::DescartarNFCe(double id_cupom, const std::string& chave_Acesso, TRichEdit* mmFita,
                            TTipoEnvioNFCe TipoEnvio) {
  auto log = [&](const std::string& t) { linha(*this, mmFita, t, clBlack, id_cupom); };
  log(kSeparador);
  log("   Descartando " + rotulo(TipoEnvio) + "...");
  std::string resposta;
  try {
    // Acts only at the manager; the coupon's state is left to the callers, which set it to D
    // afterwards.
    resposta = Conexao().Post(caminho(TipoEnvio, "descarta"), {{"chaveNota", chave_Acesso}});
    validaException(resposta);
  } catch (const std::exception& e) {
    // atualizarSituacaoCupom lets this exception pass, which keeps the coupon's state, while
    // ResolverNFCe logs it and goes on.
    throw platform::Exception(std::string("Problemas ao descartar no Manager e-Doc! ") + e.what());
  }
  log("   " + resposta);
  log(kSeparador);
}

}  // namespace edoc
