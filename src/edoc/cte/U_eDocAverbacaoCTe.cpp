// U_eDocAverbacaoCTe.cpp - the insurance endorsement of the CT-e tabs: the
// "Averbar Seguro" buttons and the run that follows every send, resolve and
// cancellation. Each selected CT-e is endorsed (a cancelled one has its
// endorsement cancelled), then the cancelled CT-e whose cancellation is still
// pending at an insurer that asks for it are sent again.
//
// Results, each written in one transaction (all of a CT-e's rows or none):
//   endorsed  the carrier insurance rows A with the protocol, reply, user and
//             date; the trip orders' insurance of the same insurer get the
//             number; the first MDF-e insurance listing the CT-e without it
//             gets a link with the number
//   cancelled the rows C with the reply, user and date; the first MDF-e link
//             with the number is removed
//   error     the rows P
//   test      the rows stay P: a test endorsement is no endorsement
// A CT-e without the XML to send is not sent (a red line); a failure of the
// service or of a write stops the run with its text in red.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/U_eDocEnvio_p.h"
#include "edoc/cte/U_AverbacaoSeguro.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <regex>
#include <string>
#include <vector>

namespace edoc {

using namespace platform::vcl;
using envio::executa;
using platform::Variant;
using platform::db::TQuery;

namespace {

constexpr int kChaveSelecao = 1;

constexpr const char* kSqlPendentes =
    "SELECT CT.ID_CTE\n"
    "  FROM TALVO_FIS.CTE CT, TALVO_FIS.CTE_SEGURO CS, TALVO_FIS.SEGURADORA S\n"
    " WHERE CT.SITUACAO = 'C'\n"
    "   AND CS.ID_CTE_SEGURO = (SELECT MIN(X.ID_CTE_SEGURO) FROM TALVO_FIS.CTE_SEGURO X\n"
    "                            WHERE X.ID_CTE = CT.ID_CTE AND X.RESPONSAVEL_SEGURO = 4)\n"
    "   AND CS.SITUACAO_AVERBACAO = 'P'\n"
    "   AND CS.XML_RETORNO_AVERBACAO IS NOT NULL\n"
    "   AND S.ID_SEGURADORA = CS.ID_SEGURADORA\n"
    "   AND S.BO_ENVIAR_AVERBACAO_PENDENTE = 1\n"
    "   AND TRUNC(SYSDATE) - TRUNC(CT.DATA_EMISSAO) <= S.NUMERO_DIA_ENVIO\n"
    " ORDER BY CT.ID_CTE";

/// The carrier insurance rows of the CT-e a result is written on (never one already cancelled).
constexpr const char* kLinhasSeguro =
    " WHERE ID_CTE = :ID AND RESPONSAVEL_SEGURO = 4 AND NVL(SITUACAO_AVERBACAO, 'P') <> 'C'";

std::string texto(TQuery& q, const char* c) {
  const Variant v = q.FieldByName(c).Value();
  return v.IsClear() ? std::string() : platform::Trim(v.AsString());
}

Variant textoOuNulo(const std::string& s) { return s.empty() ? Variant::Null() : Variant(s); }

/// The insurer's date and time as 'DD/MM/YYYY HH24:MI:SS' ("" when it gives none or
/// none that reads as one; the server's time stands in then).
std::string dataInformada(const cte::TXMLAverbacao& x) {
  std::string data = platform::Trim(x.DataAverbacao);
  std::string hora = platform::Trim(x.HoraAverbacao);
  std::smatch m;
  static const std::regex iso(R"((\d{4})-(\d{2})-(\d{2}))");
  if (std::regex_match(data, m, iso)) data = m[3].str() + "/" + m[2].str() + "/" + m[1].str();
  if (hora.empty()) hora = "00:00:00";
  else if (hora.size() == 5) hora += ":00";
  static const std::regex br(R"(\d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2})");
  const std::string d = data + " " + hora;
  return std::regex_match(d, br) ? d : std::string();
}

/// The first row's only column of a query named `nome` (null when it has no row).
Variant primeiro(const char* nome, const std::string& sql,
                 std::initializer_list<std::pair<const char*, Variant>> ps) {
  auto q = core::NovaQuery(nome, sql);
  for (const auto& [p, v] : ps) q->ParamByName(p).SetValue(v);
  q->Open();
  return q->IsEmpty() ? Variant::Null() : q->Fields(0).Value();
}

std::vector<Variant> ids(TQuery& q) {
  std::vector<Variant> r;
  for (q.First(); !q.Eof(); q.Next()) r.push_back(q.FieldByName("ID_CTE").Value());
  return r;
}

}  // namespace

void TF_eDoc::btnAverbarSeguroClick(TObject*) {
  if (FSemControle) {
    MessageDlg("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle.",
               TMsgDlgType::mtWarning, mbOK);
    return;
  }
  try {
    RichProgresso->Clear();
    exibirLog("Iniciando processo de Averbação Seguro CTe...", clBlack);
    averbarSeguroCTe(selecionarCTe());
  } catch (const platform::EAbort&) {
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
  }
}

void TF_eDoc::averbarSeguroCTe(TQuery& selecao, bool status) {
  // The pending run reuses the selection's query: the selection is put back before it is ticked again.
  const bool propria = &selecao == Q_CTeSelecionado.get();
  const std::vector<Variant> selecionados = ids(selecao);
  const auto restaura = [&] {
    if (!propria) return;
    core::LimpaClausulaIn(kChaveSelecao);
    for (const Variant& id : selecionados) core::InsereClausulaIn(kChaveSelecao, id);
    Q_CTeSelecionado->Close();
    Q_CTeSelecionado->Open();
  };
  try {
    if (status && !selecao.IsEmpty()) consultarStatusCTe();
    processarAverbacaoCTe(selecao);
    processarAverbacaoCTe(selecionarCTeAverbacaoPendente());
    restaura();
    reselecionarCTe(selecao);
  } catch (const std::exception& e) {
    try {
      restaura();
    } catch (const std::exception& r) {
      exibirLog(r.what(), clRed);
    }
    reselecionarCTe(selecao);
    exibirLog(e.what(), clRed);
  }
}

TQuery& TF_eDoc::selecionarCTeAverbacaoPendente() {
  core::LimpaClausulaIn(kChaveSelecao);
  auto q = core::NovaQuery("Q_CtePendenteAverbacaoSeguro", kSqlPendentes);
  q->Open();
  for (; !q->Eof(); q->Next()) core::InsereClausulaIn(kChaveSelecao, q->FieldByName("ID_CTE").Value());
  Q_CTeSelecionado->Close();
  Q_CTeSelecionado->Open();
  return *Q_CTeSelecionado;
}

void TF_eDoc::processarAverbacaoCTe(TQuery& selecao) {
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    const bool cancelamento = texto(selecao, "SITUACAO") == "C";
    const char* rotulo = cancelamento ? "Cancelamento Averbação" : "Averbado";
    const double id = selecao.FieldByName("ID_CTE").AsFloat();
    const std::string numero = texto(selecao, "NUMERO_DOCUMENTO");
    cte::TXMLAverbacao x;
    try {
      x = cte::averbarDocumento(cancelamento, id);
    } catch (const std::exception& e) {
      throw platform::Exception("Averbação Seguro. CTe " + numero + ": " + e.what());
    }
    switch (x.tipoRetorno) {
      case cte::kAverbado:
        exibirLog("", clGreen);
        gravarRetornoAverbacao(x, cancelamento, id);
        exibirLog("Averbação Seguro. CTe " + x.NumDoc + " " + rotulo +
                      " com Sucesso! Protocolo Averbação: " + x.ProtocoloAverbacao,
                  clGreen);
        break;
      case cte::kErro:
        exibirLog("", clRed);
        gravarRetornoAverbacao(x, cancelamento, id);
        exibirLog("Averbação Seguro. CTe " + numero + ". Erro: " + x.CodigoErro + " | " + x.DescCompletaErro, clRed);
        break;
      case cte::kTeste:
        exibirLog("", clBlack);
        gravarRetornoAverbacao(x, cancelamento, id);
        exibirLog("Averbação Seguro. CTe " + numero +
                      ": a seguradora respondeu em TESTE (protocolo " + x.ProtocoloAverbacao +
                      "); o seguro segue pendente de averbação.",
                  clBlack);
        break;
      case cte::kSemXml:
        exibirLog("Averbação Seguro. CTe " + numero + ": não há XML " +
                      (cancelamento ? "de cancelamento" : "autorizado") +
                      " gravado no CTe; nada foi enviado à seguradora.",
                  clRed);
        break;
      default:  // the insurer does not use the service, or no carrier insurance row
        break;
    }
  }
}

void TF_eDoc::gravarRetornoAverbacao(const cte::TXMLAverbacao& x, bool cancelamento, double id) {
  const bool pendente = x.tipoRetorno != cte::kAverbado;
  std::string d = dataInformada(x);
  if (d.empty()) d = platform::FormatDateTime("dd/mm/yyyy hh:nn:ss", core::BuscaDataServidor());
  const std::string numero = platform::Trim(x.ProtocoloAverbacao);
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  if (pendente) {
    executa(std::string("UPDATE TALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P'") + kLinhasSeguro,
            {{"ID", Variant(id)}});
  } else if (!cancelamento) {
    executa(std::string("UPDATE TALVO_FIS.CTE_SEGURO SET ORIGEM_AVERBACAO = 'A', XML_RETORNO_AVERBACAO = :XML,\n"
                        "       NUMERO_AVERBACAO = :NUMERO, USUARIO_AVERBACAO = USER,\n"
                        "       DATA_AVERBACAO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_AVERBACAO = 'A'") +
                kLinhasSeguro,
            {{"XML", Variant(x.XML)}, {"NUMERO", textoOuNulo(numero)}, {"DATA", Variant(d)}, {"ID", Variant(id)}});
    if (!numero.empty()) {
      executa("UPDATE TALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO SET NUMERO_AVERBACAO = :NUMERO\n"
              " WHERE ID_CTE_VIAGEM_PEDIDO IN (SELECT VP.ID_CTE_VIAGEM_PEDIDO FROM TALVO_FIS.CTE_VIAGEM_PEDIDO VP\n"
              "                                 WHERE VP.ID_CTE = :ID\n"
              "                                    OR VP.ID_CTE_VIAGEM_PEDIDO = (SELECT CT.ID_CTE_VIAGEM_PEDIDO\n"
              "                                          FROM TALVO_FIS.CTE CT WHERE CT.ID_CTE = :ID))\n"
              "   AND ID_SEGURADORA IN (SELECT CS.ID_SEGURADORA FROM TALVO_FIS.CTE_SEGURO CS WHERE CS.ID_CTE = :ID)",
              {{"NUMERO", Variant(numero)}, {"ID", Variant(id)}});
      const Variant seguro = primeiro(
          "Q_MDFeSeguroSemAverbacao",
          "SELECT MS.ID_MDFE_SEGURO FROM TALVO_FIS.MDFE_SEGURO MS\n"
          " WHERE MS.ID_MDFE IN (SELECT MD.ID_MDFE FROM TALVO_FIS.MDFE_DOCUMENTO MD WHERE MD.ID_CTE = :ID)\n"
          "   AND NOT EXISTS (SELECT 1 FROM TALVO_FIS.MDFE_SEGURO_AVERBACAO A\n"
          "                    WHERE A.ID_MDFE_SEGURO = MS.ID_MDFE_SEGURO AND A.NUMERO_AVERBACAO = :NUMERO)\n"
          " ORDER BY MS.ID_MDFE_SEGURO",
          {{"ID", Variant(id)}, {"NUMERO", Variant(numero)}});
      if (!seguro.IsClear())
        executa("INSERT INTO TALVO_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO)\n"
                "VALUES (TALVO_FIS.SQ_MDFE_SEGURO_AVERBACAO.NEXTVAL, :ID_MDFE_SEGURO, :NUMERO)",
                {{"ID_MDFE_SEGURO", seguro}, {"NUMERO", Variant(numero)}});
    }
  } else {
    // The link carries the endorsement's number; the cancellation's protocol may repeat it or not.
    const Variant anterior = primeiro(
        "Q_NumeroAverbacao", std::string("SELECT MIN(NUMERO_AVERBACAO) FROM TALVO_FIS.CTE_SEGURO") + kLinhasSeguro,
        {{"ID", Variant(id)}});
    const std::string averbado = anterior.IsClear() ? std::string() : platform::Trim(anterior.AsString());
    executa(std::string("UPDATE TALVO_FIS.CTE_SEGURO SET XML_RETORNO_CANCELAMENTO = :XML,\n"
                        "       NUMERO_AVERBACAO = NVL(:NUMERO, NUMERO_AVERBACAO), USUARIO_CANCELAMENTO = USER,\n"
                        "       DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS'), SITUACAO_AVERBACAO = 'C'") +
                kLinhasSeguro,
            {{"XML", Variant(x.XML)}, {"NUMERO", textoOuNulo(numero)}, {"DATA", Variant(d)}, {"ID", Variant(id)}});
    const Variant vinculo = primeiro(
        "Q_MDFeAverbacaoCTe",
        "SELECT A.ID_MDFE_SEGURO_AVERBACAO FROM TALVO_FIS.MDFE_SEGURO_AVERBACAO A, TALVO_FIS.MDFE_SEGURO MS\n"
        " WHERE MS.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO\n"
        "   AND MS.ID_MDFE IN (SELECT MD.ID_MDFE FROM TALVO_FIS.MDFE_DOCUMENTO MD WHERE MD.ID_CTE = :ID)\n"
        "   AND (A.NUMERO_AVERBACAO = :NUMERO OR A.NUMERO_AVERBACAO = :AVERBADO)\n"
        " ORDER BY A.ID_MDFE_SEGURO_AVERBACAO",
        {{"ID", Variant(id)}, {"NUMERO", textoOuNulo(numero)}, {"AVERBADO", textoOuNulo(averbado)}});
    if (!vinculo.IsClear())
      executa("DELETE FROM TALVO_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO_AVERBACAO = :ID_AVERBACAO",
              {{"ID_AVERBACAO", vinculo}});
  }
  tx.Commit();
}

}  // namespace edoc
