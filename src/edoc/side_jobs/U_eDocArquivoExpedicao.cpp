// U_eDocArquivoExpedicao.cpp - the shipping file a customer asked for, built
// for each selected NF-e in the customer's layout and queued by e-mail (one
// notification with the file attached per FA address of the customer).
//
// The data query is built from the layout's rows: each CAMPO must be a
// column of TALVO_VEN.V_DADOS_LAYOUT_ARQUIVO_EXP_REC as the dictionary
// (ALL_TAB_COLUMNS) names it, or no SQL runs; the title is a quoted alias
// with its quotes doubled; the NF-e id and every mask are bound. Values go
// through the database's masks (formatarNumeroMascara, formatarDataMascara,
// completarEspacos) and the edit-mask rule:
//
//   block  value of the field at position n, mask M (the layout's n-th FORMATO)
//   N(x)   numeric column: formatarNumeroMascara(M, x); null with M "9..." a blank
//   S      "Texto Fixo": M; "Data": the text; "HORA": formatarDataMascara;
//          M "0..."/"9...": formatarNumeroMascara(M, value or 0); else completarEspacos
//   S2     "Texto Fixo": M (P: ";" as blanks); "Zeros": M; "HORA": formatarDataMascara;
//          else the text with "," as "."
//   D(v)   a date: M as its date-time format; else M with a "9" (not "Texto Fixo"):
//          v through M as an edit mask (literals put in, blank as fill); else v
//
//   F  N(x) | D(S), one after another, untrimmed
//   P  N(x) | D(S), then ";" + N(x) | D(S2); each piece trimmed
//   T  N(x) | date of S2, then "," + the same with "," as "."; each piece trimmed
//   E  the titles, then N(x) | D(S) trimmed, separated by ";"
//   J  one array; a number (null 0), else "Texto Fixo" M, else the text (a date in M)
//
// The text files are CP1252 with CR LF; the JSON line is ASCII. The file
// lives in the user's private temporary folder only until it is queued.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/nfe_txt/U_NFe_Layout.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/Variant.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Mask.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace edoc {

using platform::Variant;
using platform::db::TDataSet;
using platform::db::TField;
using platform::db::TQuery;
using platform::vcl::clBlack;
using platform::vcl::clRed;

namespace {

constexpr const char* kVisaoDados = "V_DADOS_LAYOUT_ARQUIVO_EXP_REC";

constexpr const char* kSqlPreferencia =
    "SELECT C.ENVIAR_ARQUIVO_EXPEDICAO_EMAIL, C.ID_LAYOUT_ARQUIVO_EXP_REC\n"
    "  FROM TALVO_FIN.CLIENTE C, TALVO_VEN.ENTIDADE E\n"
    " WHERE E.ID_ENTIDADE = C.ID_ENTIDADE AND E.ID_ENTIDADE = :ID_ENTIDADE\n"
    " ORDER BY C.CODIGO_CLIENTE";

// 'A' inactive, 'B' active but not of kind shipping, no row otherwise.
constexpr const char* kSqlVerificaLayoutExp =
    "SELECT CASE WHEN NVL(L.ATIVO, 0) = 0 THEN 'A' ELSE 'B' END SITUACAO\n"
    "  FROM TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC L\n"
    " WHERE L.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT\n"
    "   AND (NVL(L.ATIVO, 0) = 0 OR NVL(L.EXPEDICAO, 0) = 0)";

constexpr const char* kSqlLayoutArquivoCampos =
    "SELECT V.CAMPO, V.DESCRICAO, V.FORMATO FROM TALVO_VEN.V_ARQUIVO_EXPEDICAO V\n"
    " WHERE V.ID_LAYOUT_ARQUIVO_EXP_REC = :ID_LAYOUT\n"
    " ORDER BY V.ORDEM";

constexpr const char* kSqlColunaVisao =
    "SELECT C.COLUMN_NAME FROM ALL_TAB_COLUMNS C\n"
    " WHERE C.OWNER = 'TALVO_VEN' AND C.TABLE_NAME = :TABELA AND C.COLUMN_NAME = UPPER(:CAMPO)";

constexpr const char* kSqlNumero =
    "SELECT TRIM(LPAD(TO_CHAR(:NUMERO, :MASCARA), :TAMANHO)) VALOR FROM DUAL";
constexpr const char* kSqlData =
    "SELECT TO_CHAR(TO_DATE(:VALOR, 'DD/MM/YYYY HH24:MI:SS'), :MASCARA) VALOR FROM DUAL";
constexpr const char* kSqlEspacos = "SELECT RPAD(NVL(:VALOR, ' '), LENGTH(:MASCARA)) VALOR FROM DUAL";

// The company's shipping-file template (process 7) and that process's sender.
constexpr const char* kSqlAutoTextoExpedicao =
    "SELECT A.ID_AUTO_TEXTO, A.MENSAGEM, A.ASSUNTO,\n"
    "       (SELECT PN.REMETENTE_DEFAULT FROM TALVO.PROCESSO_NOTIFICACAO PN\n"
    "         WHERE PN.ID_PROCESSO_NOTIFICACAO = 7) REMETENTE_DEFAULT\n"
    "  FROM TALVO_VEN.PARAMETROS P, TALVO.AUTO_TEXTO A\n"
    " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA\n"
    "   AND A.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO_EXPED_FAT_EMAIL";

constexpr const char* kSqlPedidoNota =
    "SELECT NS.NUMERO_PEDIDO FROM TALVO_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA";

constexpr const char* kSqlInserirNotificacao =
    "INSERT INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO, TIPO,\n"
    "       REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)\n"
    "VALUES (TALVO.SQ_NOTIFICACAO.NEXTVAL, 7, SYSDATE, :USUARIO, 'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0,\n"
    "        'TALVO_NFE.NOTA_FISCAL', :CHAVE, :CODIGO_EMPRESA)";
constexpr const char* kSqlInserirAnexo =
    "INSERT INTO TALVO.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO, NOME_ARQUIVO)\n"
    "VALUES (TALVO.SQ_NOTIFICACAO_ANEXO.NEXTVAL, TALVO.SQ_NOTIFICACAO.CURRVAL, :ANEXO, :NOME_ARQUIVO)";

bool comeca(const std::string& s, const char* prefixo) { return s.rfind(prefixo, 0) == 0; }

std::string troca(std::string s, const char* de, const char* para) {
  if (s.find(de) == std::string::npos) return s;
  return platform::StringReplace(s, de, para, platform::ReplaceFlags::ReplaceAll);
}

/// `s` trimmed (as platform::Trim) appended to `t`.
void apara(std::string& t, std::string_view s) {
  const auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t b = 0, e = s.size();
  while (b < e && branco(s[b])) ++b;
  while (e > b && branco(s[e - 1])) --e;
  t.append(s.substr(b, e - b));
}

/// The kind of a field, by its title and its column.
struct Campo {
  std::string titulo, mascara;
  std::string rotulo;  ///< "n - title", as a format problem names the field
  bool textoFixo = false, data = false, hora = false, zeros = false, numerico = false;
  bool colunaData = false;  ///< the column holds dates
  /// A date column's texts by value and its D block by text: the boxes of one file share a few dates.
  mutable std::unordered_map<double, std::string> textos;
  mutable std::unordered_map<std::string, std::string> blocosD;
  /// A numeric column's N block by value.
  mutable std::unordered_map<double, std::string> numeros;
};

std::vector<Campo> camposDe(TDataSet& dados, const std::vector<std::string>& titulos,
                            const std::vector<std::string>& mascaras) {
  std::vector<Campo> r(titulos.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    Campo& c = r[i];
    c.titulo = titulos[i];
    c.mascara = mascaras[i];
    c.rotulo = std::to_string(i + 1) + " - " + c.titulo;
    c.textoFixo = comeca(c.titulo, "Texto Fixo");
    c.data = comeca(c.titulo, "Data");
    c.hora = platform::AnsiUpperCase(c.titulo).find("HORA") != std::string::npos;
    c.zeros = comeca(c.titulo, "Zeros");
    const platform::db::TFieldType tipo = dados.Fields(int(i)).DataType();
    c.numerico = tipo == platform::db::TFieldType::ftFloat;
    c.colunaData = tipo == platform::db::TFieldType::ftDate || tipo == platform::db::TFieldType::ftDateTime;
  }
  return r;
}

/// `bytes` as `arquivo`, a file of the user's private temporary folder that is read back and removed once
/// queued: nothing to flush to the disk, no link followed; raises naming the file.
void gravaTemporario(const std::string& arquivo, const std::string& bytes) {
  const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw platform::Exception("Não foi possível gravar " + arquivo + ": " + std::strerror(errno));
  const char* p = bytes.data();
  std::size_t falta = bytes.size();
  int erro = 0;
  while (falta > 0 && erro == 0) {
    const ssize_t w = ::write(fd, p, falta);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) erro = w < 0 ? errno : ENOSPC;
    else p += w, falta -= std::size_t(w);
  }
  if (::close(fd) != 0 && erro == 0) erro = errno;
  if (erro != 0) {
    ::unlink(arquivo.c_str());
    throw platform::Exception("Não foi possível gravar " + arquivo + ": " + std::strerror(erro));
  }
}

std::string leBytes(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary | std::ios::ate);
  if (!in) throw platform::Exception("Não foi possível ler o arquivo " + arquivo + ".");
  std::string r(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(r.data(), std::streamsize(r.size())))
    throw platform::Exception("Não foi possível ler o arquivo " + arquivo + ".");
  return r;
}

/// A JSON string of UTF-8 text, ASCII only: other characters as \u escapes (pairs above U+FFFF).
std::string jsonTexto(const std::string& s) {
  std::string r = "\"";
  char buf[16];
  const auto escape = [&](unsigned cp) {
    std::snprintf(buf, sizeof buf, "\\u%04x", cp);
    r += buf;
  };
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    unsigned cp = b;
    std::size_t n = 1;
    if (b >= 0x80) {
      n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
      cp = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : n == 4 ? b & 0x07 : 0xFFFD;
      if (i + n > s.size()) n = 1, cp = 0xFFFD;
      for (std::size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
          n = k;
          cp = 0xFFFD;
          break;
        }
        cp = (cp << 6) | (c & 0x3F);
      }
    }
    i += n;
    if (cp == '"') r += "\\\"";
    else if (cp == '\\') r += "\\\\";
    else if (cp == '\n') r += "\\n";
    else if (cp == '\r') r += "\\r";
    else if (cp == '\t') r += "\\t";
    else if (cp < 0x20) escape(cp);
    else if (cp < 0x80) r += char(cp);
    else if (cp <= 0xFFFF) escape(cp);
    else {
      cp -= 0x10000;
      escape(0xD800 + (cp >> 10));
      escape(0xDC00 + (cp & 0x3FF));
    }
  }
  return r + "\"";
}

/// A JSON number: the shortest text that reads back, "." as the decimal point.
std::string jsonNumero(double x) {
  char buf[32];
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, x);
    if (std::strtod(buf, nullptr) == x) break;
  }
  return buf;
}

}  // namespace

/// The three value queries of one file, prepared once.
struct TF_eDoc::Formatadores {
  std::unique_ptr<TQuery> numero = core::NovaQuery(), data = core::NovaQuery(), espacos = core::NovaQuery();
  Formatadores() {
    numero->SQL.SetText(kSqlNumero);
    data->SQL.SetText(kSqlData);
    espacos->SQL.SetText(kSqlEspacos);
  }
  /// The value already asked under `chave` in this file, or null.
  const std::string* visto(const std::string& chave) const {
    const auto it = vistos.find(chave);
    return it == vistos.end() ? nullptr : &it->second;
  }
  /// The query's value, kept under `chave`: one file asks the database once for each mask and value.
  std::string valor(TQuery& q, std::string chave) {
    q.Open();
    std::string r = q.Fields(0).AsString();
    q.Close();
    vistos.emplace(std::move(chave), r);
    return r;
  }
  std::unordered_map<std::string, std::string> vistos;
  /// A number mask as TO_CHAR takes it: "FM", "," as ".".
  std::unordered_map<std::string, std::string> mascarasNumero;
};

namespace {

/// What a value query is asked: its kind, the value's type, the mask and the value (a number by its bits).
std::string chaveDe(char tipo, const std::string& mascara, const Variant& v) {
  std::string k{tipo, char('0' + static_cast<int>(v.Type()))};
  k += mascara;
  k += '\0';
  const auto bits = [&k](auto x) { k.append(reinterpret_cast<const char*>(&x), sizeof x); };
  switch (v.Type()) {
    case platform::VarType::Integer:
    case platform::VarType::Int64: bits(v.AsInt64()); break;
    case platform::VarType::Double: bits(v.AsFloat()); break;
    default:
      if (!v.IsClear()) k += v.AsString();
  }
  return k;
}

}  // namespace

// ---- value formatters -----------------------------------------------------------------------------

std::string TF_eDoc::formatarNumeroMascara(const std::string& mascara, const Variant& numero) {
  std::shared_ptr<Formatadores> proprio;
  Formatadores& f = m_formatadores ? *m_formatadores : *(proprio = std::make_shared<Formatadores>());
  // kept as returned: the mask's decimal comma put back
  std::string chave = chaveDe('N', mascara, numero);
  if (const std::string* r = f.visto(chave)) return *r;
  auto [m, nova] = f.mascarasNumero.try_emplace(mascara);
  if (nova) m->second = "FM" + troca(troca(mascara, ",", "."), "FM", "");
  TQuery& q = *f.numero;
  q.ParamByName("NUMERO").SetValue(numero);
  q.ParamByName("MASCARA").SetAsString(m->second);
  q.ParamByName("TAMANHO").SetAsInteger(int(m->second.size()) - 2);
  q.Open();
  std::string r = q.Fields(0).AsString();
  q.Close();
  if (mascara.find(',') != std::string::npos) r = troca(r, ".", ",");
  f.vistos.emplace(std::move(chave), r);
  return r;
}

std::string TF_eDoc::formatarDataMascara(const std::string& valor, const std::string& mascara) {
  std::shared_ptr<Formatadores> proprio;
  Formatadores& f = m_formatadores ? *m_formatadores : *(proprio = std::make_shared<Formatadores>());
  std::string chave = chaveDe('D', mascara, Variant(valor));
  if (const std::string* r = f.visto(chave)) return *r;
  TQuery& q = *f.data;
  q.ParamByName("VALOR").SetAsString(valor);
  q.ParamByName("MASCARA").SetAsString(troca(mascara, ",", "."));
  return f.valor(q, std::move(chave));
}

std::string TF_eDoc::completarEspacos(const std::string& mascara, const std::string& valor) {
  std::shared_ptr<Formatadores> proprio;
  Formatadores& f = m_formatadores ? *m_formatadores : *(proprio = std::make_shared<Formatadores>());
  std::string chave = chaveDe('E', mascara, Variant(valor));
  if (const std::string* r = f.visto(chave)) return *r;
  TQuery& q = *f.espacos;
  q.ParamByName("VALOR").SetAsString(valor);
  q.ParamByName("MASCARA").SetAsString(mascara);
  return f.valor(q, std::move(chave));
}

// ---- the writers ----------------------------------------------------------------------------------

namespace {

/// The blocks of one field of the current row.
struct Valores {
  TF_eDoc& f;
  const Campo& c;
  TField& campo;
  std::string texto() const {
    if (campo.IsNull()) return std::string();
    if (!c.colunaData) return campo.AsString();
    const auto [it, novo] = c.textos.try_emplace(campo.AsDateTime());
    if (novo) it->second = campo.AsString();
    return it->second;
  }
  std::string N() const {
    if (campo.IsNull() && comeca(c.mascara, "9")) return " ";
    const Variant v = campo.Value();
    if (v.Type() != platform::VarType::Double) return f.formatarNumeroMascara(c.mascara, v);
    const auto [it, novo] = c.numeros.try_emplace(v.AsFloat());
    if (novo) it->second = f.formatarNumeroMascara(c.mascara, v);
    return it->second;
  }
  std::string S() const {
    if (c.textoFixo) return c.mascara;
    if (c.data) return texto();
    if (c.hora) return f.formatarDataMascara(texto(), c.mascara);
    if (comeca(c.mascara, "0") || comeca(c.mascara, "9"))
      return f.formatarNumeroMascara(c.mascara, campo.IsNull() ? Variant(0) : campo.Value());
    return f.completarEspacos(c.mascara, texto());
  }
  std::string S2(bool pontoEVirgula) const {
    if (c.textoFixo) return pontoEVirgula ? troca(c.mascara, ";", " ") : c.mascara;
    if (c.zeros) return c.mascara;
    if (c.hora) return f.formatarDataMascara(texto(), c.mascara);
    return troca(texto(), ",", ".");
  }
  /// `v` in M's date-time format into `r` when it is a date.
  bool data(const std::string& v, std::string& r) const {
    // a date starts with its digits (blanks before them)
    const std::size_t p = v.find_first_not_of(' ');
    if (p == std::string::npos || v[p] < '0' || v[p] > '9') return false;
    platform::TDateTime d = 0;
    if (!platform::TryStrToDate(v, d)) return false;
    r = platform::FormatDateTime(c.mascara, d);
    return true;
  }
  std::string D(const std::string& v) const {
    if (!c.colunaData) return D1(v);
    const auto [it, novo] = c.blocosD.try_emplace(v);
    if (novo) it->second = D1(v);
    return it->second;
  }
  std::string D1(const std::string& v) const {
    std::string r;
    if (data(v, r)) return r;
    if (c.mascara.find('9') != std::string::npos && !c.textoFixo)
      return platform::vcl::FormatMaskText(c.mascara + ";0; ", v);
    return v;
  }
};

}  // namespace

namespace {

/// The layout's fields over the data query's columns: titles and masks in order.
std::vector<Campo> camposDoLayout(TDataSet& dados, int layout) {
  auto q = core::NovaQuery();
  q->SQL.SetText(kSqlLayoutArquivoCampos);
  q->ParamByName("ID_LAYOUT").SetAsInteger(layout);
  q->Open();
  std::vector<std::string> titulos, mascaras;
  for (; !q->Eof(); q->Next()) {
    titulos.push_back(q->FieldByName("DESCRICAO").AsString());
    mascaras.push_back(q->FieldByName("FORMATO").AsString());
  }
  if (int(titulos.size()) != dados.FieldCount())
    throw platform::Exception("O layout " + std::to_string(layout) + " mudou durante a geração do arquivo.");
  return camposDe(dados, titulos, mascaras);
}

}  // namespace

void TF_eDoc::gravarArquivoTextoExpedicao(TDataSet& dados, const std::string& formato, int layout,
                                          const std::string& arquivo) {
  const std::vector<Campo> campos = camposDoLayout(dados, layout);
  std::string t;
  for (dados.First(); !dados.Eof(); dados.Next()) {
    for (std::size_t i = 0; i < campos.size(); ++i) {
      const Campo& c = campos[i];
      m_campoExpedicao = c.rotulo;
      const Valores v{*this, c, dados.Fields(int(i))};
      if (formato == "F") {
        t += c.numerico ? v.N() : v.D(v.S());
      } else if (formato == "P") {
        if (i > 0) t += ";";
        apara(t, c.numerico ? v.N() : i == 0 ? v.D(v.S()) : v.D(v.S2(true)));
      } else {
        std::string p;
        if (c.numerico) {
          p = v.N();
        } else {
          const std::string s2 = v.S2(false);
          if (!v.data(s2, p)) p = s2;
        }
        if (i > 0) t += ",";
        apara(t, i > 0 ? troca(std::move(p), ",", ".") : p);
      }
    }
    t += "\r\n";
  }
  gravaTemporario(arquivo, nfe_txt::ParaWindows1252(t));
}

void TF_eDoc::gravarArquivoCSVExpedicao(TDataSet& dados, int layout, const std::string& arquivo) {
  const std::vector<Campo> campos = camposDoLayout(dados, layout);
  std::string t;
  for (std::size_t i = 0; i < campos.size(); ++i) t += (i ? ";" : "") + campos[i].titulo;
  t += "\r\n";
  for (dados.First(); !dados.Eof(); dados.Next()) {
    for (std::size_t i = 0; i < campos.size(); ++i) {
      const Campo& c = campos[i];
      m_campoExpedicao = c.rotulo;
      const Valores v{*this, c, dados.Fields(int(i))};
      if (i > 0) t += ";";
      if (c.numerico) t += v.N();
      else apara(t, v.D(v.S()));
    }
    t += "\r\n";
  }
  gravaTemporario(arquivo, nfe_txt::ParaWindows1252(t));
}

void TF_eDoc::gravarArquivoJSONExpedicao(TDataSet& dados, int layout, const std::string& arquivo) {
  const std::vector<Campo> campos = camposDoLayout(dados, layout);
  std::string t = "[";
  for (dados.First(); !dados.Eof(); dados.Next()) {
    t += t.size() > 1 ? ",{" : "{";
    for (std::size_t i = 0; i < campos.size(); ++i) {
      const Campo& c = campos[i];
      m_campoExpedicao = c.rotulo;
      TField& campo = dados.Fields(int(i));
      const Valores v{*this, c, campo};
      t += (i ? "," : "") + jsonTexto(c.titulo) + ":";
      if (c.numerico) {
        t += jsonNumero(campo.IsNull() ? 0.0 : campo.AsFloat());
      } else if (c.textoFixo) {
        t += jsonTexto(c.mascara);
      } else {
        std::string d;
        t += jsonTexto(v.data(v.texto(), d) ? d : v.texto());
      }
    }
    t += "}";
  }
  gravaTemporario(arquivo, t + "]\r\n");
}

// ---- the run --------------------------------------------------------------------------------------

std::string TF_eDoc::buscarFormatoLayout(int layout) {
  const Variant v = core::BuscaValorCampo("TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC", "FORMATO", "ID_LAYOUT_ARQUIVO_EXP_REC",
                                          "", Variant(layout));
  return v.IsClear() ? std::string() : platform::Trim(v.AsString());
}

void TF_eDoc::enviarArquivoExpedicao(TQuery& selecao) {
  auto preferencia = core::NovaQuery();
  preferencia->SQL.SetText(kSqlPreferencia);
  auto verifica = core::NovaQuery();
  verifica->SQL.SetText(kSqlVerificaLayoutExp);
  auto campos = core::NovaQuery();
  campos->SQL.SetText(kSqlLayoutArquivoCampos);
  bool configurado = false;
  for (selecao.First(); !selecao.Eof(); selecao.Next()) {
    FcontrolaExibicaoMSGExpedicao = 0;
    const int entidade = selecao.FieldByName("ID_ENTIDADE_DEST").AsInteger();
    preferencia->Close();
    preferencia->ParamByName("ID_ENTIDADE").SetAsInteger(entidade);
    preferencia->Open();
    if (preferencia->IsEmpty()) continue;
    const int layout = preferencia->FieldByName("ID_LAYOUT_ARQUIVO_EXP_REC").AsInteger();
    verifica->Close();
    verifica->ParamByName("ID_LAYOUT").SetAsInteger(layout);
    verifica->Open();
    if (!verifica->IsEmpty()) {
      exibirLog("Arquivo Expedição não enviado porque o Layout " + std::to_string(layout) +
                    " parametrizado nas Preferências do Cliente " + std::to_string(entidade) +
                    (verifica->FieldByName("SITUACAO").AsString() == "A" ? " não está Ativo."
                                                                         : " não é do tipo Expedição."),
                clRed);
      continue;
    }
    if (preferencia->FieldByName("ENVIAR_ARQUIVO_EXPEDICAO_EMAIL").AsInteger() != 1) continue;
    if (!configurado) {
      exibirLog("Configurando Layout Da Expedição para envio de email...", clBlack);
      exibirLog("Carregando parâmetros...", clBlack);
      configurado = true;
    }
    campos->Close();
    campos->ParamByName("ID_LAYOUT").SetAsInteger(layout);
    campos->Open();
    if (campos->IsEmpty()) continue;
    gerarArquivoExpedicao(*campos, platform::Trim(selecao.FieldByName("NUMERO_DOCUMENTO").AsString()),
                          selecao.FieldByName("CODIGO_EMPRESA").Value(), selecao.FieldByName("NOME_DEST").AsString(),
                          layout, selecao.FieldByName("ID_NOTA_FISCAL").AsInteger(), entidade);
  }
  if (FcontrolaExibicaoMSGExpedicao == 1 && vExisteAutoTexto)
    exibirLog("Envio de email com o Layout da Expedição finalizado.", clBlack);
}

void TF_eDoc::gerarArquivoExpedicao(TDataSet& campos, const std::string& numero, const Variant& empresa,
                                    const std::string& nome, int layout, int id_nota_fiscal, int entidade) {
  (void)nome;
  (void)entidade;
  std::string arquivo;
  platform::UndoGuard limpa([&] {
    m_formatadores.reset();
    if (!arquivo.empty()) std::remove(arquivo.c_str());
  });
  try {
    const std::vector<std::string> enderecos = emailsFaturamento(entidade);

    // the data query: each CAMPO a column of the data view, each title a quoted alias
    auto coluna = core::NovaQuery();
    coluna->SQL.SetText(kSqlColunaVisao);
    coluna->ParamByName("TABELA").SetAsString(kVisaoDados);
    std::string itens;
    int n = 0;
    for (campos.First(); !campos.Eof(); campos.Next()) {
      const std::string titulo = campos.FieldByName("DESCRICAO").AsString();
      m_campoExpedicao = std::to_string(++n) + " - " + titulo;
      const std::string campo = platform::Trim(campos.FieldByName("CAMPO").AsString());
      coluna->Close();
      coluna->ParamByName("CAMPO").SetAsString(campo);
      coluna->Open();
      const std::string nomeColuna = coluna->IsEmpty() ? std::string() : coluna->FieldByName("COLUMN_NAME").AsString();
      if (nomeColuna.empty() || nomeColuna.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
        throw platform::Exception("O campo \"" + campo + "\" não é uma coluna de TALVO_VEN." + kVisaoDados + ".");
      itens += (itens.empty() ? "" : ", ") + std::string("V.") + nomeColuna + " \"" + troca(titulo, "\"", "\"\"") + "\"";
    }
    auto dados = core::NovaQuery();
    dados->SQL.SetText("SELECT " + itens + "\n  FROM (SELECT * FROM TALVO_VEN." + kVisaoDados +
                       " D WHERE D.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) V");
    dados->ParamByName("ID_NOTA_FISCAL").SetAsFloat(id_nota_fiscal);
    dados->Open();
    if (dados->IsEmpty()) {
      exibirLog("Arquivo Layout Da Expedição não foi gerado, pois não existe dados de Expedição por Leitora para "
                "envio do Arquivo por E-mail!",
                clRed);
      FcontrolaExibicaoMSGExpedicao = 0;
      return;
    }
    FcontrolaExibicaoMSGExpedicao = 1;
    const std::string formato = buscarFormatoLayout(layout);
    const char* extensao = formato == "E" ? ".csv" : formato == "J" ? ".json"
                           : (formato == "T" || formato == "P" || formato == "F") ? ".txt" : nullptr;
    const std::string pasta = GetNomeDiretorioTemp();
    if (pasta.empty()) throw platform::Exception("A pasta temporária do usuário não está disponível.");
    const std::string caminho = pasta + "EXPEDICAO_NF" + numero + (extensao ? extensao : "");
    std::remove(caminho.c_str());
    m_formatadores = std::make_shared<Formatadores>();
    if (extensao) {
      arquivo = caminho;
      if (formato == "E") gravarArquivoCSVExpedicao(*dados, layout, arquivo);
      else if (formato == "J") gravarArquivoJSONExpedicao(*dados, layout, arquivo);
      else gravarArquivoTextoExpedicao(*dados, formato, layout, arquivo);
      for (const std::string& endereco : enderecos)
        gerarNotificacaoArquivoExpedicao(arquivo, endereco, empresa, numero, std::to_string(id_nota_fiscal));
    }
    if (enderecos.empty()) {
      exibirLog("Este cliente não possui email parametrizado no cadastro de entidade, para o recebimento do documento " +
                    numero + "!",
                clRed);
      FcontrolaExibicaoMSGExpedicao = 0;
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog("Este cliente está configurado para enviar arquivo da Expedição por e-mail e o Layout configurado "
              "possui o campo " +
                  m_campoExpedicao + " com problema de formato." +
                  " Por favor, verifique o Cadastro de Layout de Arquivo Expedição/Recepção! " + e.what(),
              clRed);
    FcontrolaExibicaoMSGExpedicao = 0;
  }
}

void TF_eDoc::gerarNotificacaoArquivoExpedicao(const std::string& arquivo, const std::string& destinatario,
                                               const Variant& empresa, const std::string& documento,
                                               const std::string& chave) {
  (void)documento;
  auto modelo = core::NovaQuery();
  modelo->SQL.SetText(kSqlAutoTextoExpedicao);
  modelo->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
  modelo->Open();
  vExisteAutoTexto = !modelo->IsEmpty();
  if (!vExisteAutoTexto) {
    exibirLog("Não foi possível enviar o arquivo da Expedição por E-mail, porque o Auto Texto não foi configurado! "
              "Por favor, verifique os Parâmetros Comerciais, aba Faturamento / Arquivo Expedição!",
              clRed);
    return;
  }
  try {
    // the order of the NF-e being mailed
    auto pedido = core::NovaQuery();
    pedido->SQL.SetText(kSqlPedidoNota);
    pedido->ParamByName("ID_NOTA_FISCAL").SetAsString(chave);
    pedido->Open();
    const std::string numeroPedido = pedido->IsEmpty() ? std::string() : pedido->FieldByName("NUMERO_PEDIDO").AsString();
    const auto preenche = [&](const char* coluna) {
      return platform::StringReplace(modelo->FieldByName(coluna).AsString(), "<NUMERO_PEDIDO>", numeroPedido,
                                     platform::ReplaceFlags::ReplaceAllIgnoreCase);
    };
    std::string conteudo = leBytes(arquivo);
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    auto insere = core::NovaQuery();
    insere->SQL.SetText(kSqlInserirNotificacao);
    insere->ParamByName("USUARIO").SetAsString(platform::Trim(core::BuscaUsuarioBanco()));
    insere->ParamByName("REMETENTE").SetValue(modelo->FieldByName("REMETENTE_DEFAULT").Value());
    insere->ParamByName("DESTINATARIO").SetAsString(destinatario);
    insere->ParamByName("ASSUNTO").SetAsString(preenche("ASSUNTO"));
    insere->ParamByName("MENSAGEM").SetAsString(preenche("MENSAGEM"));
    insere->ParamByName("CHAVE").SetAsString(chave);
    insere->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
    insere->ExecSQL();
    auto anexo = core::NovaQuery();
    anexo->SQL.SetText(kSqlInserirAnexo);
    anexo->ParamByName("ANEXO").DataType = platform::db::TFieldType::ftBlob;
    anexo->ParamByName("ANEXO").SetValue(Variant(std::move(conteudo)));
    anexo->ParamByName("NOME_ARQUIVO").SetAsString(arquivo.substr(arquivo.find_last_of('/') + 1));
    anexo->ExecSQL();
    tx.Commit();
  } catch (const std::exception& e) {
    exibirLog(std::string("ocorreu um erro e não foi possível gerar na Notificação o Layout da Expedição Verifique: ") +
                  e.what(),
              clRed);
  }
}

}  // namespace edoc
