// U_eDocModosPDV.cpp - the points of sale's side of the manager: the
// settings of a company's point of sale, the NFC-e and NF-e service status,
// the NFC-e mode switch, the mode stored on the points of sale and its log.
//
// A mode change is three steps the point of sale runs itself: the manager
// (SetarModoManagerNFCe), every active point of sale of the company
// (AtualizarTipoEmissaoPDVs) and one log row per online point of sale
// (InserirLogTipoEmissao). Every value reaches the database bound.
#include "edoc/U_eDoc.h"

#include "core/ConexaoEDoc.h"
#include "core/utils/Texto.h"
#include "edoc/pdv/Global_Library.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <string>

namespace edoc {

using platform::Variant;
using platform::db::TQuery;

namespace {

// With :SEQUENCIAL_PDV = 0 the filter lets through every point of sale of the company, so a reader
// of the current row gets the lowest number. A null or 0 contingency type comes back as 9 and a
// null reason as the default text. SERIE_NFE is a scalar subquery: two PARAMETROS_VENDA rows for
// one company make the whole query fail.
constexpr const char* kSqlParametrosNFCe =
    "SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_SERIE_SCAN,\n"
    "       P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, P.VERSAO_XML_NFCE, P.VERSAO_XML, P.IMPRESSORAS_EDOC,\n"
    "       TALVO_PDV.SO_NUMERO(E.CGC) CNPJ, V.SEQUENCIAL_PDV, V.NFCE_IMPRESSORA, V.FORMA_IMPRESSAO, V.SERIE_NOTA,\n"
    "       V.CONTINGENCIA_FORMA,\n"
    "       DECODE(NVL(V.TIPO_EMISSAO_CONTINGENCIA, 0), 0, 9, V.TIPO_EMISSAO_CONTINGENCIA) TIPO_EMISSAO_CONTINGENCIA,\n"
    "       NVL(V.CONTINGENCIA_MOTIVO, 'Contingência OFFLINE configurada automaticamente pelo sistema')\n"
    "         CONTINGENCIA_MOTIVO,\n"
    "       (SELECT PV.SERIE_NFE FROM TALVO_PDV.PARAMETROS_VENDA PV WHERE PV.CODIGO_EMPRESA = P.CODIGO_EMPRESA) SERIE_NFE\n"
    "  FROM TALVO_PDV.PARAMETROS P, TALVO_FIS.EMPRESA E, TALVO_PDV.PDV V\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "   AND V.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
    "   AND (V.SEQUENCIAL_PDV = :SEQUENCIAL_PDV OR :SEQUENCIAL_PDV = 0)\n"
    " ORDER BY V.SEQUENCIAL_PDV";

// A column the query does not carry reads as Null instead of failing, which lets
// setarParametrosEDocNFCe take the same names from two different queries.
Variant campo(TQuery& q, const char* nome) {
  platform::db::TField* f = q.FindField(nome);
  return f ? f->Value() : Variant::Null();
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// accented bytes can be. In the default C locale those bytes stay unchanged, so the words compared
// are written without accents.
std::string maiusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

/// Everything through the first `marca` and `salto` characters more; "" without the mark.
std::string depois(const std::string& t, const std::string& marca, std::size_t salto = 0) {
  const std::size_t p = t.find(marca);
  // A missing mark gives "", and since lerStatus cuts its text step by step, every field read
  // after that mark comes out empty too.
  if (p == std::string::npos) return {};
  const std::size_t i = p + marca.size() + salto;
  // The test keeps substr from throwing when the skip runs past the end. With "SCAN=[1] x", mark
  // "SCAN=" and salto 4, i = 0 + 5 + 4 = 9 and the result is "x".
  return i >= t.size() ? std::string() : t.substr(i);
}
// Unlike depois, a missing mark returns the whole text, so the last field of a reply survives
// without its closing mark.
std::string antes(const std::string& t, const std::string& marca) {
  const std::size_t p = t.find(marca);
  return p == std::string::npos ? t : t.substr(0, p);
}
// Separators become spaces before the trim, so one at either end vanishes ("NORMAL;" gives
// "NORMAL") while one in the middle remains as a space.
std::string limpa(std::string s) {
  for (char& c : s)
    if (c == '|' || c == ';') c = ' ';
  return platform::Trim(s);
}

/// The status reply's pieces; `saltoScan` and `saltoNormal` the characters skipped after the marks,
/// `fimModo` the mark that ends the mode word.
TStatusNFCe lerStatus(const std::string& retorno, std::size_t saltoScan, std::size_t saltoNormal,
                      const std::string& fimModo, bool nfe) {
  std::string t;
  for (std::size_t i = 0; i < retorno.size(); ++i) {
    // A CR LF pair becomes a single space and the second character is skipped; a CR or LF standing
    // alone is kept as it is.
    if (retorno[i] == '\r' && i + 1 < retorno.size() && retorno[i + 1] == '\n') {
      t += ' ';
      ++i;
    } else {
      t += retorno[i];
    }
  }
  t = platform::Trim(t);
  TStatusNFCe r;
  // The marks must come in the order AMBIENTE=, MODOATUAL=, SCAN=, NORMAL=, since each step throws
  // away the text before its mark. From "AMBIENTE=2;MODOATUAL=NORMAL;SCAN=..." the environment is
  // "2" and the mode "NORMAL".
  t = depois(t, "AMBIENTE=");
  r.Ambiente = limpa(antes(t, "MODOATUAL"));
  t = depois(t, "MODOATUAL=");
  // The closing mark includes its equals sign, so a mode word that is itself SCAN is not cut:
  // "SCAN;SCAN=..." still yields "SCAN".
  const std::string modo = limpa(antes(t, fimModo));
  t = depois(t, "SCAN=", saltoScan);
  r.SitScan = limpa(antes(t, "NORMAL="));
  t = depois(t, "NORMAL=", saltoNormal);
  r.SitSefaz = limpa(antes(t, "[Estatística]"));
  const std::string m = maiusculas(modo);
  // A word outside this list leaves Modo at the default of TStatusNFCe. Values 4 and 5 exist for
  // the NF-e alone; SVCAN and EPEC share 4.
  if (m == "NORMAL") r.Modo = 0;
  else if (m == "FSDA" || m == "FS") r.Modo = 1;
  else if (m == "DPEC") r.Modo = 2;
  else if (m == "SCAN") r.Modo = 3;
  else if (nfe && (m == "SVCAN" || m == "EPEC")) r.Modo = 4;
  else if (nfe && m == "SVCRS") r.Modo = 5;
  return r;
}

// Runs one statement on the connection chosen by `tipo`, binding by name. It commits nothing
// itself: each block passed in carries its own COMMIT, which also ends a transaction already open
// on that connection.
void executaPDV(TTipoConexao tipo, const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> ps) {
  auto q = Global_Library::NovaQuery(sql, tipo);
  for (const auto& [nome, valor] : ps) q->ParamByName(nome).SetValue(valor);
  q->ExecSQL();
}

}  // namespace

void TF_eDoc::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                      TOrigemEnvio_Log Origem_Envio_log) {
  // Stored before the query runs, so the connection type changes even when the company has no row;
  // the SAT clients are later built with it.
  FtipoConexao = tipoConexao;
  TQuery* q = nullptr;
  if (tipoConexao == TTipoConexao::tcDBE) {
    if (!Q_Parametros_NFCe_DBE) Q_Parametros_NFCe_DBE = Global_Library::NovaQuery(kSqlParametrosNFCe);
    q = Q_Parametros_NFCe_DBE.get();
    // Closed before binding so that the next Open runs with the new company and point of sale
    // instead of keeping the earlier rows.
    q->Close();
    q->ParamByName("CODIGO_EMPRESA").SetValue(Variant(empresa));
    q->ParamByName("SEQUENCIAL_PDV").SetValue(Variant(Sequencial_PDV));
  } else {
    // This query must already exist, as only the other branch creates its own on demand. The point
    // of sale number plays no part here.
    q = Q_Parametros.get();
    q->Close();
    q->ParamByName("CODIGO_EMPRESA").SetValue(Variant(empresa));
  }
  q->Open();
  // Without a row the manager connection keeps its previous settings and the log origin is not
  // changed either.
  if (q->IsEmpty()) return;
  core::TConfiguracaoEDoc c;
  c.Host = campo(*q, "EDOC_HOST");
  c.Porta = campo(*q, "EDOC_PORTA");
  c.Grupo = campo(*q, "EDOC_GRUPO");
  c.Usuario = campo(*q, "EDOC_USUARIO");
  c.Senha = campo(*q, "EDOC_SENHA");
  c.Delimitador = campo(*q, "EDOC_DELIMITADOR");
  const Variant cnpj = campo(*q, "CNPJ");
  c.Cnpj = cnpj.IsClear() ? std::string() : core::SomenteNumeros(cnpj.AsString());
  Conexao().Configura(c);
  // RegistrarLogNFCe decides by this origin whether log lines also go to the coupon's row.
  fOrigemEnvioNota = Origem_Envio_log;
}

bool TF_eDoc::verificarManagerAtivoNFCe() {
  // The manager counts as active when its mode reply is not recognised as an error. An exception
  // raised by the request itself is not caught here and reaches the caller.
  return !validaExceptionSemRetornarExcecao(Conexao().Get("/ManagerAPIWeb/nfce/modo"));
}

TStatusNFCe TF_eDoc::ConsultarStatusNFCe(platform::vcl::TRichEdit* mmFita) {
  try {
    // Id 0 keeps these lines on the screen: RegistrarLogNFCe writes to the database only for an id
    // above zero.
    RegistrarLogNFCe("Consultando Status do Serviço...", mmFita, 0);
    const std::string r = Conexao().Get("/ManagerAPIWeb/nfce/status");
    TStatusNFCe s = ValidarStatusNFCe(r);
    RegistrarLogNFCe("   " + r, mmFita, 0);
    return s;
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
}

TStatusNFCe TF_eDoc::ConsultarStatusNFe(platform::vcl::TRichEdit* mmFita) {
  try {
    const std::string r = Conexao().Get("/ManagerAPIWeb/nfe/status");
    TStatusNFCe s;
    // A reply about an expired certificate skips both the error check and the parsing, so the
    // caller gets a default status while the raw reply is still shown below.
    if (!verificaCertificadoVencido(r)) {
      validaException(r);
      s = ValidarStatusNFeParametros(r);
    }
    if (mmFita) mmFita->AddLine("   " + r);
    return s;
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
}

TStatusNFCe TF_eDoc::ValidarStatusNFCe(const std::string& retorno) {
  // The mode word ends where the SCAN situation begins.
  return lerStatus(retorno, 4, 4, "SCAN=", false);
}

TStatusNFCe TF_eDoc::ValidarStatusNFeParametros(const std::string& retorno) {
  // Skips 13 characters after SCAN= and NORMAL= where the NFC-e reply needs 4, and turns on the
  // NF-e mode words.
  return lerStatus(retorno, 13, 13, "SCAN=", true);
}

void TF_eDoc::SetarModoManagerNFCe(const std::string& modo) {
  const std::string m = platform::Trim(modo);
  // Translates the emission type into the manager's word: " 9 " is trimmed and sent as modo=10,
  // "5" as modo=FSDA, "1" unchanged.
  const std::string palavra = m == "1" ? "1" : m == "5" ? "FSDA" : m == "9" ? "10" : "";
  try {
    Conexao().Get("/ManagerAPIWeb/nfce/modo?modo=" + CodificaCampo(palavra));
  } catch (const std::exception& e) {
    // The failure ends in this dialog and is not raised again, so the caller's following steps
    // still run.
    platform::vcl::MessageDlg(std::string("Problemas ao alterar Modo!\r") + e.what(), platform::vcl::TMsgDlgType::mtError,
                              platform::vcl::mbOK);
  }
}

void TF_eDoc::AtualizarTipoEmissaoPDVs(const std::string& TipoEmissao, TTipoConexao TipoConexao,
                                       double Codigo_Empresa, const std::string& Motivo_Contingencia,
                                       double Data_Contingencia) {
  // A date of 0 or less is bound as Null; otherwise it travels as text, which FORMAT_DATE_PDV
  // converts inside the database.
  const Variant data = Data_Contingencia > 0 ? Variant(platform::FormatDateTime("dd/mm/yyyy hh:nn:ss", Data_Contingencia))
                                             : Variant::Null();
  executaPDV(TipoConexao,
             "BEGIN\n"
             "  UPDATE TALVO_PDV.PDV SET TIPO_EMISSAO = :TIPO_EMISSAO,\n"
             "         CONTINGENCIA_DATA = TALVO_PDV.FORMAT_DATE_PDV(:DATA_CONTINGENCIA),\n"
             "         CONTINGENCIA_MOTIVO = :MOTIVO\n"
             "   WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND ATIVO = 1;\n"
             "  COMMIT;\n"
             "END;",
             {{"TIPO_EMISSAO", Variant(TipoEmissao)},
              {"DATA_CONTINGENCIA", data},
              {"MOTIVO", Variant(Motivo_Contingencia)},
              {"CODIGO_EMPRESA", Variant(Codigo_Empresa)}});
}

void TF_eDoc::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                    const std::string& Motivo, const std::string& Usuario,
                                    const std::string& ContingenciaForma, TTipoConexao TipoConexao) {
  // The other points of sale get a reason that names the one that made the change, for example
  // "...pelo PDV:  3 Motivo: ...", cut to 256 characters.
  const std::string outros =
      platform::Copy("Tipo Emissão Alterado pelo PDV:  " + platform::FloatToStr(SequencialPDV) + " Motivo: " + Motivo, 1,
                     256);
  // One INSERT ... SELECT writes all the rows; DECODE gives the plain reason to the point of sale
  // that made the change and the longer text to the rest. The date is read from PDV, so
  // AtualizarTipoEmissaoPDVs has to run first for the log to carry the new contingency date.
  executaPDV(TipoConexao,
             "BEGIN\n"
             "  INSERT INTO TALVO_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, SEQUENCIAL_PDV, DATA, MOTIVO,\n"
             "         TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA)\n"
             "  SELECT TALVO_PDV.SQ_PDV_LOG_TIPO_EMISSAO.NEXTVAL, V.SEQUENCIAL_PDV, NVL(V.CONTINGENCIA_DATA, SYSDATE),\n"
             "         DECODE(V.SEQUENCIAL_PDV, :SEQUENCIAL_PDV, :MOTIVO, :MOTIVO_OUTROS),\n"
             "         :TIPO_EMISSAO, :USUARIO, :ID_USUARIO, :CONTINGENCIA_FORMA\n"
             "    FROM TALVO_PDV.PDV V\n"
             "   WHERE V.ATIVO = 1 AND V.MODO_INTEGRACAO = 'ONLINE' AND V.CODIGO_EMPRESA = :CODIGO_EMPRESA;\n"
             "  COMMIT;\n"
             "END;",
             {{"SEQUENCIAL_PDV", Variant(SequencialPDV)},
              {"MOTIVO", Variant(platform::Copy(Motivo, 1, 256))},
              {"MOTIVO_OUTROS", Variant(outros)},
              {"TIPO_EMISSAO", Variant(platform::FloatToStr(TipoEmissao))},
              {"USUARIO", Variant(Usuario)},
              {"ID_USUARIO", Variant(IdUsuario)},
              {"CONTINGENCIA_FORMA", Variant(ContingenciaForma)},
              {"CODIGO_EMPRESA", Variant(CodigoEmpresa)}});
}

void TF_eDoc::TratarRejeicaoManagerNFCe(const std::string& retorno, double idCupom) {
  const std::string r = maiusculas(retorno);
  // Only these two rejections matter; both marks are in capitals because the reply was converted
  // above.
  if (r.find("DATA-HORA DE EMISSAO ATRASADA") == std::string::npos &&
      r.find("ESPDMANNFCESTANDBYEXCEPTION") == std::string::npos)
    return;
  // Touches the flag only while it is 1, so a null or another value stays as it was.
  executaPDV(TTipoConexao::tcDBE,
             "BEGIN\n"
             "  UPDATE TALVO_PDV.CUPOM SET RESOLVER_CONTINGENCIA_OFFLINE = 0\n"
             "   WHERE ID_CUPOM = :ID_CUPOM AND RESOLVER_CONTINGENCIA_OFFLINE = 1;\n"
             "  COMMIT;\n"
             "END;",
             {{"ID_CUPOM", Variant(idCupom)}});
}

void TF_eDoc::CarregarMotivosContingenciaNFCe(platform::vcl::TComboBox* Combo) {
  if (!Q_Parametros_NFCe_DBE) Q_Parametros_NFCe_DBE = Global_Library::NovaQuery(kSqlParametrosNFCe);
  if (!Q_Parametros_NFCe_DBE->Active()) Q_Parametros_NFCe_DBE->Open();
  const Variant v = Q_Parametros_NFCe_DBE->IsEmpty() ? Variant::Null() : campo(*Q_Parametros_NFCe_DBE, "EDOC_MOTIVOS_CONTINGENCIA");
  std::string motivos = v.IsClear() ? std::string() : v.AsString();
  std::string peca;
  // Closes the current piece: trimmed, and added only when something is left, so "Falha;; Queda "
  // adds "Falha" and "Queda". Items already in the combo stay.
  auto fecha = [&] {
    const std::string t = platform::Trim(peca);
    if (!t.empty()) Combo->Items().Add(t);
    peca.clear();
  };
  for (char c : motivos) {
    if (c == ';') fecha();
    else peca += c;
  }
  // The last reason has no semicolon after it and would be lost without this call.
  fecha();
  Combo->SetItemIndex(-1);
}

}  // namespace edoc
