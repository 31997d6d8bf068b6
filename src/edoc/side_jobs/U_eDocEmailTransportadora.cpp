// U_eDocEmailTransportadora.cpp - the carriers told by e-mail which invoices
// of a shipping manifest they take: one notification per carrier address in
// the suite's queue (TALVO.NOTIFICACAO, delivered by the notification
// service), ten invoices at most per e-mail, "CONTINUE..." when the manifest
// has more, the manifests from the highest number down.
//
// Only the manifest's authorised invoices are listed: the others travel with
// no valid NF-e. Each notification is written in its own transaction, so a
// failed one skips that address and leaves nothing half written.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Controls.h"

#include <memory>
#include <string>

namespace edoc {

using platform::Variant;
using platform::db::TQuery;
using platform::vcl::clBlack;

namespace {

// Written again as the literal 15 in the query below; the two must change together.
constexpr int kChaveTransportadora = 15;

// Every authorised invoice of the manifests holding an NF-e of key 15, for
// carriers that are mailed.
constexpr const char* kSqlTransportadora =
    "SELECT NS.SEQUENCIAL_ROMANEIO, T.SEQUENCIAL_TRANSPORTADORA, T.ID_AUTO_TEXTO, T.RAZAO_SOCIAL,\n"
    "       R.PLACA_VEICULO, NS.SEQUENCIAL_PEDIDO, NS.NOTA_SAIDA, NS.PESO_BRUTO, NS.VALOR_TOTAL,\n"
    "       NF.CHAVE_ACESSO, NF.DATA_EMISSAO\n"
    "  FROM TALVO_VEN.ROMANEIO R, TALVO_VEN.TRANSPORTADORA T, TALVO_MAT.NOTA_SAIDA NS, TALVO_NFE.NOTA_FISCAL NF\n"
    " WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT N.SEQUENCIAL_ROMANEIO FROM TALVO_MAT.NOTA_SAIDA N\n"
    "                                  WHERE N.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C\n"
    "                                                              WHERE C.CHAVE = 15))\n"
    "   AND T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA\n"
    "   AND T.ENVIAR_EMAIL_TRANSPORTADORA = 1\n"
    "   AND NS.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
    "   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "   AND NF.SITUACAO = 'A'\n"
    " ORDER BY NS.SEQUENCIAL_ROMANEIO DESC, NS.NOTA_SAIDA, NS.SEQUENCIAL_NOTA_SAIDA";

// The carrier's addresses (any kind) with the company's sender and name.
constexpr const char* kSqlDadosEmailTransp =
    "SELECT EM.EMAIL DESTINO, E.MAIL_FATURAMENTO_SAIDA REMETENTE, E.RAZAO_SOCIAL\n"
    "  FROM TALVO_VEN.TRANSPORTADORA T, TALVO_VEN.ENTIDADE_EMAIL EM, TALVO_FIS.EMPRESA E\n"
    " WHERE T.SEQUENCIAL_TRANSPORTADORA = :SEQUENCIAL_TRANSPORTADORA\n"
    "   AND EM.ID_ENTIDADE = T.ID_ENTIDADE\n"
    "   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    " ORDER BY EM.ID_ENTIDADE_EMAIL";

// One template holds the process, subject and message. Its markers in angle brackets are filled
// for each e-mail further down.
constexpr const char* kSqlAutoTexto =
    "SELECT A.ASSUNTO, A.MENSAGEM, A.ID_PROCESSO_NOTIFICACAO FROM TALVO.AUTO_TEXTO A\n"
    " WHERE A.ID_AUTO_TEXTO = :ID_AUTO_TEXTO";

// ENVIADO starts at 0 because this program only queues the message. TABELA names the NF-e table to
// which CHAVE refers, and DATA_CRIACAO keeps the day without the time.
constexpr const char* kSqlInserirNotificacao =
    "INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, TIPO,\n"
    "       REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)\n"
    "VALUES (TALVO.SQ_NOTIFICACAO.NEXTVAL, :PROCESSO, TRUNC(SYSDATE), :USUARIO, 'E', :REMETENTE, :DESTINATARIO,\n"
    "        :ASSUNTO, :MENSAGEM, 0, 'TALVO_NFE.NOTA_FISCAL', :CHAVE, :CODIGO_EMPRESA)";

std::string texto(TQuery& q, const char* campo) { return q.FieldByName(campo).AsString(); }

// Replaces each occurrence and ignores case, so a template may write <PLACA_VEICULO> as well. A
// marker that is not known stays in the text.
std::string troca(const std::string& s, const char* marca, const std::string& valor) {
  return platform::StringReplace(s, marca, valor, platform::ReplaceFlags::ReplaceAllIgnoreCase);
}

/// A number as a log line writes it: plain, no separators.
std::string numero(TQuery& q, const char* campo) {
  // Also used to compare manifests as text in the loop below, so both sides of that comparison
  // must come from here to have the same format.
  return platform::FloatToStr(static_cast<long double>(q.FieldByName(campo).AsFloat()));
}

}  // namespace

void TF_eDoc::EnviarEmailTransportadora(TQuery& query) {
  // Key 15 is emptied first, so notes of an earlier run do not bring their manifests in again.
  // Only a status of exactly "A" after trimming enters the list.
  core::LimpaClausulaIn(kChaveTransportadora);
  for (query.First(); !query.Eof(); query.Next())
    if (platform::Trim(query.FieldByName("SITUACAO").AsString()) == "A")
      core::InsereClausulaIn(kChaveTransportadora, query.FieldByName("ID_NOTA_FISCAL").Value());
  // the company and the key of the selection's current row (its last, after the walk)
  query.Last();
  // Both values are read once and go into the notifications of the whole run, whichever manifest
  // they are about. An empty selection gives Null.
  const Variant empresa = query.IsEmpty() ? Variant::Null() : query.FieldByName("CODIGO_EMPRESA").Value();
  const Variant chave = query.IsEmpty() ? Variant::Null() : query.FieldByName("ID_NOTA_FISCAL").Value();

  auto notas = core::NovaQuery();
  notas->SQL.SetText(kSqlTransportadora);
  notas->Open();
  // Ends without a log line when no manifest has an authorised note or no carrier has the mailing
  // option on.
  if (notas->IsEmpty()) return;
  auto modelo = core::NovaQuery();
  modelo->SQL.SetText(kSqlAutoTexto);
  auto dados = core::NovaQuery();
  dados->SQL.SetText(kSqlDadosEmailTransp);
  auto insere = core::NovaQuery();
  insere->SQL.SetText(kSqlInserirNotificacao);
  const std::string usuario = platform::Trim(core::BuscaUsuarioBanco());

  exibirLog("Enviando e-mail para Transportadora ...", clBlack);
  // Each pass consumes at least one row in the do loop below, which is what ends this loop. A
  // manifest with 23 invoices takes three passes, of 10, 10 and 3.
  while (!notas->Eof()) {
    // one e-mail: the run of one manifest's invoices, ten at most
    modelo->Close();
    modelo->ParamByName("ID_AUTO_TEXTO").SetValue(notas->FieldByName("ID_AUTO_TEXTO").Value());
    modelo->Open();
    dados->Close();
    dados->ParamByName("SEQUENCIAL_TRANSPORTADORA").SetValue(notas->FieldByName("SEQUENCIAL_TRANSPORTADORA").Value());
    dados->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
    dados->Open();
    // Reads the plate, manifest and carrier from the current row of notas, so it must be called
    // before the inner loop moves on; afterwards the row may belong to the next manifest.
    const auto preenche = [&](std::string s) {
      s = troca(s, "<placa_veiculo>", texto(*notas, "PLACA_VEICULO"));
      s = troca(s, "<sequencial_romaneio>", numero(*notas, "SEQUENCIAL_ROMANEIO"));
      s = troca(s, "<razao_social_empresa>", dados->IsEmpty() ? std::string() : texto(*dados, "RAZAO_SOCIAL"));
      return troca(s, "<razao_social_transportadora>", texto(*notas, "RAZAO_SOCIAL"));
    };
    const bool temModelo = !modelo->IsEmpty();
    const std::string assunto = temModelo ? preenche(texto(*modelo, "ASSUNTO")) : std::string();
    std::string mensagem = temModelo ? preenche(texto(*modelo, "MENSAGEM")) : std::string();
    // Copied now for the same reason: the log lines and the end-of-manifest test need these values
    // after the cursor has moved.
    const std::string romaneio = numero(*notas, "SEQUENCIAL_ROMANEIO");
    const std::string transportadora = texto(*notas, "RAZAO_SOCIAL");

    std::string lista;
    int linhas = 0;
    do {
      lista += "     Pedido: " + texto(*notas, "SEQUENCIAL_PEDIDO") + "\r\n";
      lista += "     Nota: " + texto(*notas, "NOTA_SAIDA") + "\r\n";
      lista += "     Data: " +
               (notas->FieldByName("DATA_EMISSAO").IsNull()
                    ? std::string()
                    : platform::FormatDateTime("dd/mm/yyyy", notas->FieldByName("DATA_EMISSAO").AsDateTime())) +
               "\r\n";
      lista += "     Chave de Acesso: " + texto(*notas, "CHAVE_ACESSO") + "\r\n";
      lista += "     Peso Bruto: " + texto(*notas, "PESO_BRUTO") + " Kg \r\n";
      lista += "     Valor Total: R$ " + texto(*notas, "VALOR_TOTAL") + "\r\n";
      lista += "\r\n";
      ++linhas;
      notas->Next();
    } while (!notas->Eof() && linhas < 10 && numero(*notas, "SEQUENCIAL_ROMANEIO") == romaneio);
    // Written only if the limit of ten stopped the walk and the next row is of the same manifest.
    // A manifest with exactly ten invoices gets no such mark, and one with eleven gets it on the
    // first e-mail only.
    if (linhas == 10 && !notas->Eof() && numero(*notas, "SEQUENCIAL_ROMANEIO") == romaneio) lista += "CONTINUE...";
    // Filled in last, so the invoice data are not searched for the other markers. The subject does
    // not get the list.
    mensagem = troca(mensagem, "<lista_dados_notas>", lista);

    // This test and the next come after the walk on purpose. Skipping the e-mail earlier would
    // leave notas on the same row, and the outer loop would never end.
    if (!temModelo) {
      exibirLog("Texto de E-mail da Transportadora (" + transportadora + ") não configurado!", clBlack);
      continue;
    }
    if (dados->IsEmpty()) {
      exibirLog("Nenhum e-mail da Transportadora (" + transportadora + ") configurado!", clBlack);
      continue;
    }
    bool enviado = false;
    for (dados->First(); !dados->Eof(); dados->Next()) {
      try {
        // Created inside the try block, one per address, so a failure ends this transaction before
        // the message is logged and the next address starts with a new one.
        platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
        insere->ParamByName("PROCESSO").SetValue(modelo->FieldByName("ID_PROCESSO_NOTIFICACAO").Value());
        insere->ParamByName("USUARIO").SetAsString(usuario);
        insere->ParamByName("REMETENTE").SetValue(dados->FieldByName("REMETENTE").Value());
        insere->ParamByName("DESTINATARIO").SetValue(dados->FieldByName("DESTINO").Value());
        insere->ParamByName("ASSUNTO").SetAsString(assunto);
        insere->ParamByName("MENSAGEM").SetAsString(mensagem);
        insere->ParamByName("CHAVE").SetValue(chave);
        insere->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
        insere->ExecSQL();
        tx.Commit();
        // Set only after the commit. One queued address is enough for the success line, even if
        // another address of the same carrier failed.
        enviado = true;
      } catch (const std::exception&) {
        exibirLog("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário", clBlack);
      }
    }
    if (enviado)
      exibirLog("E-mail do Romaneio (" + romaneio + ") enviado para Transportadora (" + transportadora + ").", clBlack);
  }
  exibirLog("Envio de email para Transportadora finalizado.", clBlack);
}

}  // namespace edoc
