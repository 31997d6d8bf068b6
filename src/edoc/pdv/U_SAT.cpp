// U_SAT.cpp - the CF-e SAT client: its checks, its TX2 up to FIM, the send,
// consult, cancellation and print requests and the three reply readers.
#include "edoc/pdv/U_SAT.h"

#include "core/ConexaoEDoc.h"
#include "core/RotinasBanco.h"
#include "edoc/ClienteManager.h"
#include "edoc/pdv/Global_Library.h"
#include "edoc/pdv/U_SAT_p.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/http/Http.h"
#include "platform/os/Paths.h"
#include "platform/os/Shell.h"

#include <cctype>
#include <string_view>

namespace edoc {

namespace {

// Each letter of the first text becomes the one at the same place of the second (both UTF-8).
constexpr std::string_view kDe = "áçéíóúàèìòùâêîôûãõËÜÁÇÉÍÓÚÀÈÌÒÙÂÊÎÔÛÃÕËÜºª";
// Indexed by the letter's position in kDe, not by its byte offset, so it must stay plain ASCII
// with exactly one character per letter of kDe. For example, é starts at byte 4 of kDe but is its
// third letter, so it takes kPara[2], an e. A letter added to one text needs its partner at the
// same place in the other.
constexpr std::string_view kPara = "aceiouaeiouaeiouaoeuACEIOUAEIOUAEIOUAOEU..";

/// The UTF-8 sequence at i (one byte for anything else).
std::size_t tamanho(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length: 0xC3 shifted right by 5 is 6, so two bytes. A
  // stray continuation byte counts as one, and so does a sequence cut off by the end of the text,
  // which keeps callers from reading past it. The result is never 0, so their loops always
  // advance.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return i + n <= s.size() ? n : 1;
}

}  // namespace

// Walks the text character by character and searches kDe only for multi-byte ones, so ASCII passes
// straight through. "São" becomes "Sao" and "nº" becomes "n."; a multi-byte character not listed
// in kDe is copied unchanged.
std::string TF_SAT::ReplaceCaracteres(const std::string& value) {
  std::string r;
  for (std::size_t i = 0; i < value.size();) {
    const std::size_t n = tamanho(value, i);
    const std::string_view letra(value.data() + i, n);
    bool trocou = false;
    if (n > 1) {
      std::size_t k = 0;
      for (std::size_t j = 0; j < kDe.size(); j += tamanho(kDe, j), ++k)
        if (kDe.substr(j, tamanho(kDe, j)) == letra) {
          r += kPara[k];
          trocou = true;
          break;
        }
    }
    if (!trocou) r.append(letra);
    i += n;
  }
  return r;
}

// Writes the current row as name=value lines in column order, without moving the dataset; the
// caller loops over the rows. A column named FIM, in any case, ends the list, so columns the code
// needs but the document must not show belong after it in the SELECT. A null field gives no line
// at all, while a field holding only blanks still gives its name and the equals sign.
void TF_SAT::GerarTags(std::vector<std::string>& arquivo, platform::db::TDataSet& Q_Tags) {
  for (int i = 0; i < Q_Tags.FieldCount(); ++i) {
    platform::db::TField& f = Q_Tags.Fields(i);
    if (platform::UpperCase(f.FieldName()) == "FIM") break;
    if (f.IsNull()) continue;
    arquivo.push_back(f.FieldName() + "=" + platform::Trim(core::UneLinhas(ReplaceCaracteres(f.AsString()))));
  }
}

// ---- the form ------------------------------------------------------------------------------------

TF_SAT* F_SAT = nullptr;

namespace {

using platform::Variant;
using platform::db::TQuery;

// Only prepares the query and runs nothing, so the form can be created before the point-of-sale
// program has handed in its session. The caller owns the result.
std::unique_ptr<TQuery> consulta(const char* sql, const char* banco = Global_Library::kAliasPDV) {
  auto q = std::make_unique<TQuery>();
  q->DatabaseName = banco;
  q->SQL.SetText(sql);
  return q;
}

/// The query reopened on `parametro`; one of the second connection says so plainly when it is missing.
TQuery& abre(TQuery& q, const char* parametro, const Variant& valor) {
  if (q.DatabaseName == Global_Library::kAliasPDV) Global_Library::DBXConnection();
  // The form's queries are shared and may still be open from an earlier use; closing first makes
  // Open run the statement again with the new value.
  q.Close();
  q.ParamByName(parametro).SetValue(valor);
  q.Open();
  return q;
}

// A missing column, a null and a blank text all come back as an empty string. The constructors can
// therefore test every required setting with empty(), and lePontoDeVenda can read rows of two
// different queries.
std::string texto(TQuery& q, const char* nome) {
  platform::db::TField* f = q.FindField(nome);
  if (!f || f->IsNull()) return {};
  return platform::Trim(f->AsString());
}

const char* kSemComunicacao =
    "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT.";

}  // namespace

// The order of the members matters: conexao is built with http, so http must be declared first and
// is then also destroyed last.
struct TF_SAT::Impl {
  platform::http::TIdHTTP http;
  TConexaoManager conexao{http};
};

TF_SAT::TF_SAT(platform::vcl::TComponent* owner) : TForm(owner), d(std::make_unique<Impl>()) {
  SetName("F_SAT");
  SetCaption("SAT");
  Q_PDV_CUPOM = consulta(sat::kSqlPdvCupom);
  // Same statement as Q_PDV_CUPOM but run on Data_Base. Despite its suffix it is the one the TSAT
  // constructor uses when the connection type is not tcDBE.
  Q_PDV_CUPOM_DBE = consulta(sat::kSqlPdvCupom, "Data_Base");
  Q_TagsSAT = consulta(sat::kSqlTagsSAT);
  Q_TagsSatItem = consulta(sat::kSqlTagsSatItem);
  Q_TagsSAT_Soma_Totais = consulta(sat::kSqlTagsSATSomaTotais);
  Q_TagsRecebCupom = consulta(sat::kSqlTagsRecebCupom);
  Q_PARAMETRO_PDV = consulta(sat::kSqlParametroPdv);
}

TF_SAT::~TF_SAT() = default;

platform::http::TIdHTTP& TF_SAT::IdHTTP1() { return d->http; }
TConexaoManager& TF_SAT::Conexao() { return d->conexao; }

// Closes the queries without freeing them, so the next client can reopen them through abre.
void TF_SAT::FechaConsultas() {
  for (TQuery* q : {Q_PDV_CUPOM.get(), Q_PDV_CUPOM_DBE.get(), Q_TagsSAT.get(), Q_TagsSatItem.get(),
                    Q_TagsSAT_Soma_Totais.get(), Q_TagsRecebCupom.get(), Q_PARAMETRO_PDV.get()})
    q->Close();
}

// ---- the client ----------------------------------------------------------------------------------

namespace {

// Number of live Uso objects, one per TSAT; the last one to go frees the form.
int& clientesVivos() {
  static int n = 0;
  return n;
}

}  // namespace

// Keeps the shared form alive as long as some client exists. Copying is forbidden because a copy
// would count down on destruction without ever having counted up, and the form would be freed too
// early.
struct TSAT::Uso {
  Uso() {
    // The form is made before the count goes up: if its creation raises, the destructor does not
    // run and the count must not have changed.
    form();
    ++clientesVivos();
  }
  ~Uso() {
    if (--clientesVivos() == 0) platform::vcl::FreeAndNil(F_SAT);
  }
  Uso(const Uso&) = delete;
  Uso& operator=(const Uso&) = delete;
  /// The form (made again should someone have freed it meanwhile).
  TF_SAT& form() {
    if (!F_SAT) F_SAT = platform::vcl::Create<TF_SAT>(nullptr);
    return *F_SAT;
  }
};

struct TSAT::Configuracao {
  core::TConfiguracaoEDoc c;
};

// Prepares a client for one coupon: the type picks the database the coupon is read from, the
// settings are checked one by one, and conecta comes last because it uses what lePontoDeVenda
// stored. If a check raises, ~TSAT does not run, but the FUso member is already built and gives
// back its hold on the form.
TSAT::TSAT(double id_cupom, TTipoConexao tipoConexao)
    : FTipoConexao(tipoConexao), FUso(std::make_unique<Uso>()), FConfiguracao(std::make_unique<Configuracao>()) {
  TF_SAT& f = FUso->form();
  TQuery& q = abre(tipoConexao == TTipoConexao::tcDBE ? *f.Q_PDV_CUPOM : *f.Q_PDV_CUPOM_DBE, "ID_CUPOM",
                   Variant(id_cupom));
  if (q.IsEmpty()) throw platform::Exception("Cupom " + platform::FloatToStr(id_cupom) + " não encontrado.");
  lePontoDeVenda(q);
  FNumeroCupom = texto(q, "NUMERO_CUPOM");
  FIdCupom = platform::FloatToStr(id_cupom);
  if (FPortaSat.empty() || FIpSat.empty()) throw platform::Exception(kSemComunicacao);
  if (FDelimitador.empty())
    throw platform::Exception("O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado "
                              "na talvo_pdv.parametros campo sat_delimitador.");
  if (texto(q, "CNPJ_SOFTWARE_HOUSE").empty())
    throw platform::Exception("O CNPJ da Software House não está parametrizado.");
  if (texto(q, "SAT_VERSAO").empty()) throw platform::Exception("A versão do SAT utilizado não está parametrizada.");
  if (texto(q, "SAT_ID_MODELO_DOCUMENTO").empty())
    throw platform::Exception("O modelo de documento utilizado para o SAT não está parametrizado.");
  if (texto(q, "SAT_SIGN_AC").empty()) throw platform::Exception("A assinatura do SAT não está parametrizada.");
  // The address is demanded only when the coupon names a customer; a coupon with any other value
  // here passes without state, city, district or street.
  if (q.FieldByName("INFORMADO_CLIENTE").AsInteger() == 1) {
    if (texto(q, "CLI_UF").empty())
      throw platform::Exception(
          "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado.");
    if (texto(q, "CLI_MUNI").empty())
      throw platform::Exception("O município do cliente não foi informado. Por favor verifique se o município está "
                                "informado no cadastro do cliente.");
    if (texto(q, "CLI_BAIRRO").empty())
      throw platform::Exception("O bairro do cliente não foi informado. Por favor verifique se o bairro está informado "
                                "no cadastro do cliente.");
    if (texto(q, "CLI_END").empty())
      throw platform::Exception("O endereço do cliente não foi informado. Por favor verifique se o endereço está "
                                "informado no cadastro do cliente.");
  }
  conecta(q.FieldByName("CODIGO_EMPRESA").AsFloat());
}

// Prepares a client for a point of sale without a coupon. When no row is found the port and
// address stay empty and the next check raises, so CODIGO_EMPRESA is read only from an existing
// row. FIdCupom is not set on this path.
TSAT::TSAT(double sequencialPDV) : FUso(std::make_unique<Uso>()), FConfiguracao(std::make_unique<Configuracao>()) {
  TQuery& q = abre(*FUso->form().Q_PARAMETRO_PDV, "SEQUENCIAL_PDV", Variant(sequencialPDV));
  if (!q.IsEmpty()) lePontoDeVenda(q);
  if (FPortaSat.empty() || FIpSat.empty()) throw platform::Exception(kSemComunicacao);
  conecta(q.FieldByName("CODIGO_EMPRESA").AsFloat());
}

// Shared by both constructors, so both statements must supply these columns. The texts may be null
// or absent and then become empty; it is up to the callers to decide which of them are required.
void TSAT::lePontoDeVenda(TQuery& q) {
  FPortaSat = texto(q, "SAT_PORTA");
  FIpSat = texto(q, "SAT_IP");
  FSequencialPDV = q.FieldByName("SEQUENCIAL_PDV").AsFloat();
  FNomeImpressora = texto(q, "NFCE_IMPRESSORA");
  FSerie = texto(q, "SAT_SERIE");
  FFormaImpressao = texto(q, "FORMA_IMPRESSAO");
  FDelimitador = texto(q, "SAT_DELIMITADOR");
}

// Runs before the members are destroyed, so the queries are closed while FUso still holds the
// form; the form itself goes afterwards if this was the last client.
TSAT::~TSAT() {
  if (F_SAT) F_SAT->FechaConsultas();
}

// The SAT's address with the manager's login of the company's points of sale; a setting missing raises here.
void TSAT::conecta(double empresa) {
  // Uses the client's own connection type, so the login is read from the same database as the
  // coupon.
  auto q = Global_Library::NovaQuery(sat::kSqlCredenciais, FTipoConexao);
  q->ParamByName("EMPRESA").SetValue(Variant(empresa));
  q->Open();
  core::TConfiguracaoEDoc& c = FConfiguracao->c;
  c.Host = Variant(FIpSat);
  c.Porta = Variant(FPortaSat);
  if (!q->IsEmpty()) {
    c.Grupo = q->FieldByName("EDOC_GRUPO").Value();
    c.Usuario = q->FieldByName("EDOC_USUARIO").Value();
    c.Senha = q->FieldByName("EDOC_SENHA").Value();
    c.Cnpj = texto(*q, "CNPJ");
  }
  c.Delimitador = FDelimitador.empty() ? Variant::Null() : Variant(FDelimitador);
  // Called for its effect of applying the settings at once; the returned connection is not needed
  // here.
  conexao();
}

// The connection belongs to the form and is shared by all clients, so each client applies its own
// settings again before every request. Without that, a request could go out with the address and
// login of the client used last.
TConexaoManager& TSAT::conexao() {
  TConexaoManager& k = FUso->form().Conexao();
  k.Configura(FConfiguracao->c);
  return k;
}

// Splits the reply at each delimiter, which may be longer than one character. Adjacent delimiters
// give an empty field, so with "|" the reply "a||c" gives "a", "" and "c" and the later positions
// hold. A reply without any delimiter raises. The scan advances by the delimiter's length, so the
// delimiter must not be empty.
std::vector<std::string> TSAT::campos(const std::string& r) const {
  if (r.find(FDelimitador) == std::string::npos)
    throw platform::Exception("O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está "
                              "diferente do Delimitador configurado no NeverStop, por favor verifique.");
  std::vector<std::string> v;
  std::size_t i = 0;
  for (std::size_t p; (p = r.find(FDelimitador, i)) != std::string::npos; i = p + FDelimitador.size())
    v.push_back(r.substr(i, p - i));
  v.push_back(r.substr(i));
  return v;
}

namespace {

// Fields are numbered from 1, so n must be at least 1; a field beyond the end of the reply reads
// as empty instead of failing.
std::string campo(const std::vector<std::string>& v, std::size_t n) { return n <= v.size() ? v[n - 1] : std::string(); }

/// The reply from the delimiter that ends field n (that delimiter included); "" without it.
std::string resto(const std::string& r, const std::string& d, int n) {
  std::size_t p = std::string::npos, i = 0;
  // With d "|" and n 3, "P|K|06000|Ok|x" stops at the third delimiter and gives "|Ok|x", so a
  // description that itself contains delimiters stays whole.
  for (int k = 0; k < n; ++k) {
    p = r.find(d, i);
    if (p == std::string::npos) return {};
    i = p + d.size();
  }
  return r.substr(p);
}

}  // namespace

// Takes protocol, access key and status from the first three fields and everything after them as
// the description. The description keeps its leading delimiter: "P|K|06000|Ok" leaves "|Ok" in
// FDescricao.
void TSAT::lerRetornoEnvioSat(const std::string& r) {
  const auto v = campos(r);
  FProtocolo = campo(v, 1);
  FChave = campo(v, 2);
  FStat = campo(v, 3);
  FDescricao = resto(r, FDelimitador, 3);
}

// This reply carries no access key, so the status is the second field here and FChave keeps its
// earlier value.
void TSAT::lerRetornoCancelamentoSat(const std::string& r) {
  const auto v = campos(r);
  FProtocolo = campo(v, 1);
  FStat = campo(v, 2);
  FDescricao = resto(r, FDelimitador, 2);
}

// Field 5 holds the issue date: with its hyphens removed, YYYY-MM-DD becomes YYYYMMDD and is
// rearranged to DD/MM/YYYY; fewer than eight characters leave it empty. The number in the reply
// also replaces FNumeroCupom, which the constructor had read from the coupon.
void TSAT::lerRetornoConsultaSat(const std::string& r) {
  const auto v = campos(r);
  FChave = campo(v, 1);
  FStat = campo(v, 3);
  std::string data;
  for (char c : campo(v, 5))
    if (c != '-') data += c;
  FDataEmissao = data.size() >= 8 ? data.substr(6, 2) + "/" + data.substr(4, 2) + "/" + data.substr(0, 4) : std::string();
  FHoraEmissao = campo(v, 6);
  FNumeroCupomConsulta = campo(v, 7);
  FNumeroCupom = FNumeroCupomConsulta;
  FDescricao = campo(v, 10);
}

// Raises when the word appears anywhere in the reply, in any case. The message is what follows the
// second delimiter, minus the delimiter that resto leaves in front: "EXCEPTION|E1|Falha" raises "
// Falha". It has to run before the reply readers, which would otherwise take such a text for
// ordinary fields.
void TSAT::verificarExcecaoSat(const std::string& r) {
  if (platform::UpperCase(r).find("EXCEPTION") == std::string::npos) return;
  const std::string depois = resto(r, FDelimitador, 2);
  throw platform::Exception(" " + (depois.empty() ? std::string() : depois.substr(FDelimitador.size())));
}

// Fills rCFe.NFCe with the header fields, one ITEM block per item and one PAGAMENTO part per
// receipt, then closes the document. Its three queries belong to the second connection whatever
// the client's type, so abre raises if no session was handed in.
void TSAT::GerarTX2Sat(int, TNFCe& rCFe, platform::db::TDataSet* q_Parametros, platform::vcl::TRichEdit*) {
  try {
    // Replaces any earlier content of the list. IdIntegracao is the value ConsultarCFeSAT later
    // filters by, so both must use FIdCupom.
    rCFe.NFCe = {"Formato=tx2", "IdIntegracao=" + FIdCupom, "INCLUIR"};
    const Variant id(rCFe.id_NFCe);
    TF_SAT& f = FUso->form();
    TQuery& tags = abre(*f.Q_TagsSAT, "P_ID_CUPOM", id);
    if (!tags.IsEmpty()) TF_SAT::GerarTags(rCFe.NFCe, tags);
    TQuery& itens = abre(*f.Q_TagsSatItem, "P_ID_CUPOM", id);
    for (itens.First(); !itens.Eof(); itens.Next()) {
      rCFe.NFCe.push_back("INCLUIRITEM");
      TF_SAT::GerarTags(rCFe.NFCe, itens);
      rCFe.NFCe.push_back("SALVARITEM");
    }
    TQuery& recebimentos = abre(*f.Q_TagsRecebCupom, "P_ID_CUPOM", id);
    for (recebimentos.First(); !recebimentos.Eof(); recebimentos.Next()) {
      rCFe.NFCe.push_back("INCLUIRPARTE=PAGAMENTO");
      TF_SAT::GerarTags(rCFe.NFCe, recebimentos);
      rCFe.NFCe.push_back("SALVARPARTE=PAGAMENTO");
    }
    // The parameters are optional. The printer line is written only when FORMA_IMPRESSAO is
    // exactly "E" and a printer name is present.
    if (q_Parametros && q_Parametros->Active() && !q_Parametros->IsEmpty()) {
      platform::db::TField* forma = q_Parametros->FindField("FORMA_IMPRESSAO");
      platform::db::TField* impressora = q_Parametros->FindField("NFCE_IMPRESSORA");
      if (forma && !forma->IsNull() && forma->AsString() == "E" && impressora && !impressora->IsNull() &&
          !platform::Trim(impressora->AsString()).empty())
        rCFe.NFCe.push_back("Impressora=" + impressora->AsString());
    }
    rCFe.NFCe.push_back("SALVAR");
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
}

// Builds the text, posts it, stores it, judges the reply, then consults and prints. The send reply
// brings only protocol, key and status; the coupon's number, date and time come from the
// consultation, which also updates the coupon's row.
TRetornoManager TSAT::enviarCFESat(int vExisteCST900, TNFCe& rCFe, platform::db::TDataSet* q_Parametros,
                                   platform::vcl::TRichEdit* mmFita) {
  try {
    GerarTX2Sat(vExisteCST900, rCFe, q_Parametros, mmFita);
    std::string tx2;
    for (const std::string& l : rCFe.NFCe) tx2 += l + "\r\n";
    const std::string r = conexao().PostTexto("/ManagerAPIWeb/nfce/envia", tx2);
    // The text is stored before the reply is judged, so it is kept for a refused coupon too. The
    // PL/SQL block commits by itself.
    try {
      auto q = Global_Library::NovaQuery("BEGIN UPDATE TALVO_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID; COMMIT; END;",
                                         FTipoConexao);
      q->ParamByName("TXT2").SetValue(Variant(tx2));
      q->ParamByName("ID").SetValue(Variant(rCFe.id_NFCe));
      q->ExecSQL();
    } catch (const std::exception& e) {
      throw platform::Exception(std::string("Erro ao atualizar o TX2!\r") + e.what());
    }
    verificarExcecaoSat(r);
    // Tested before the reader, because campos would report an empty reply as a wrong delimiter.
    if (platform::Trim(r).empty())
      throw platform::Exception("Problema ao Enviar CFe ao SAT: O retorno não foi preenchido pelo SAT");
    lerRetornoEnvioSat(r);
    if (FStat != "06000") throw platform::Exception("Problema ao Enviar CFe ao SAT: " + r);
    TRetornoManager c = ConsultarCFeSAT();
    // The coupon's row has already been updated by the consultation, so an error while printing
    // reaches the caller but does not undo the recorded authorisation.
    ImprimirCFE(FChave);
    return c;
  } catch (const std::exception& e) {
    // Every error leaves as a plain platform::Exception with its text appended; a
    // TRegistroNaoEncontrado raised by the consultation loses its type here.
    throw platform::Exception(std::string("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\r") +
                              e.what());
  }
}

// Looks the coupon up by its integration id, so it also works when no access key is known yet.
TRetornoManager TSAT::ConsultarCFeSAT() {
  const std::string r = conexao().Consulta("/ManagerAPIWeb/nfce/consultaoffline",
                                            {{"consulta", "sat"}, {"filtro", "idintegracao=" + FIdCupom}});
  if (platform::Trim(r).empty())
    throw platform::Exception("Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT");
  // Raised as a type of its own, so a caller consulting directly can tell an unknown coupon from a
  // failed request.
  if (platform::UpperCase(r).find("NENHUM REGISTRO FOI ENCONTRADO") != std::string::npos)
    throw TRegistroNaoEncontrado("O Cupom Consultado não foi encontrado no SAT.");
  verificarExcecaoSat(r);
  lerRetornoConsultaSat(r);
  TRetornoManager m;
  m.id_documento = platform::StrToFloatDef(FIdCupom, 0);
  m.numero_documento = FNumeroCupomConsulta;
  m.chaveAcesso = FChave;
  // Status 06000 becomes situation A with code 100, and 07000 becomes C with 101. Any other status
  // sets none of these fields, and atualizarCupomSat returns without writing when the situation is
  // empty.
  if (FStat == "06000") {
    m.situacao = "A";
    m.codigoRetorno = "100";
    m.descricaoRetorno = "Autorizado o uso da CFe pelo SAT.";
  } else if (FStat == "07000") {
    m.situacao = "C";
    m.codigoRetorno = "101";
    m.descricaoRetorno = "Cancelamento Homologado pelo SAT.";
  }
  atualizarCupomSat(m.situacao);
  return m;
}

// Writes only when the situation changes, a null one counting as '-', so repeated consultations
// leave the row alone. A coupon at A consulted as C becomes C and keeps its authorisation date;
// one first seen as A gets the issue date only if none was stored.
void TSAT::atualizarCupomSat(const std::string& situacao) {
  if (situacao.empty()) return;
  try {
    auto q = Global_Library::NovaQuery(
        "BEGIN\n"
        "  UPDATE TALVO_PDV.CUPOM SET SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE, NUMERO_DOCUMENTO = :NUMERO,\n"
        "         SERIE_NFE = :SERIE,\n"
        "         DATA_AUTORIZACAO = CASE WHEN :SITUACAO = 'A'\n"
        "                                 THEN NVL(DATA_AUTORIZACAO, TALVO_PDV.FORMAT_DATE_PDV(:EMISSAO))\n"
        "                                 ELSE DATA_AUTORIZACAO END\n"
        "   WHERE ID_CUPOM = :ID_CUPOM AND NVL(SITUACAO, '-') <> :SITUACAO;\n"
        "  COMMIT;\n"
        "END;",
        FTipoConexao);
    q->ParamByName("SITUACAO").SetAsString(situacao);
    q->ParamByName("CHAVE").SetAsString(FChave);
    q->ParamByName("NUMERO").SetValue(FNumeroCupomConsulta.empty() ? Variant::Null() : Variant(FNumeroCupomConsulta));
    q->ParamByName("SERIE").SetAsString(FSerie);
    // Relies on lerRetornoConsultaSat having just filled date and time, as ConsultarCFeSAT does
    // before calling this.
    q->ParamByName("EMISSAO").SetAsString(FDataEmissao + " " + FHoraEmissao);
    q->ParamByName("ID_CUPOM").SetValue(Variant(platform::StrToFloatDef(FIdCupom, 0)));
    q->ExecSQL();
  } catch (const std::exception& e) {
    throw platform::Exception(std::string("Falha ao atualizar o cupom! ") + e.what());
  }
}

// A refusal is not raised: the situation stays unset and descricaoRetorno carries the status and
// its text, so the caller must look at situacao. Only a reply with an exception, or one without
// the delimiter, raises. The coupon's row is not touched here; ConsultarCFeSAT is what records a
// cancellation.
TRetornoManager TSAT::CancelarCFESAT(const std::string& Chave_Acesso, const std::string&) {
  const std::string r = conexao().PostTexto("/ManagerAPIWeb/nfce/cancela", "chavenota=" + Chave_Acesso);
  verificarExcecaoSat(r);
  lerRetornoCancelamentoSat(r);
  TRetornoManager m;
  m.id_documento = platform::StrToFloatDef(FIdCupom, 0);
  if (FStat == "07000") {
    m.situacao = "C";
    m.descricaoRetorno = FDescricao;
  } else {
    m.descricaoRetorno = "\r Problema ao Cancelar CFe pelo SAT. \r" + FStat + ": " + FDescricao;
  }
  return m;
}

// With FFormaImpressao "E" the service prints one copy itself, on the named printer if one is set,
// and its reply is returned. Otherwise the service returns the address of a PDF, which is
// downloaded, printed on this machine and returned as the result.
std::string TSAT::ImprimirCFE(const std::string& chaveAcesso) {
  try {
    TConexaoManager& k = conexao();
    if (FFormaImpressao == "E")
      return k.Get("/ManagerAPIWeb/nfce/imprime?ChaveNota=" + CodificaCampo(chaveAcesso) +
                            "&Url=0&ModoImpressao=impressora" +
                            (FNomeImpressora.empty() ? std::string() : "&Impressora=" + CodificaCampo(FNomeImpressora)) +
                            "&quantidade=1");
    const std::string endereco =
        platform::Trim(k.Get("/ManagerAPIWeb/nfce/imprime?ChaveNota=" + CodificaCampo(chaveAcesso) +
                                      "&Url=1&ModoImpressao=PDF"));
    // Only a file of the SAT service itself is fetched with its cookie.
    const std::string& base = k.ServerURL();
    // The slash is part of the comparison so that a base ending in :80 does not match an address
    // on :8080. An address shorter than the base simply compares as different.
    if (endereco.compare(0, base.size() + 1, base + "/") != 0)
      throw platform::Exception("O endereço do PDF do CF-e não pertence ao serviço do SAT: " + endereco);
    const std::string arquivo = platform::os::PrivateTempDir() + "/" + CodificaCampo(chaveAcesso) + ".pdf";
    GravaArquivoInteiro(arquivo, FUso->form().IdHTTP1().Get(endereco));
    platform::os::Shell().Print(arquivo, "");
    return endereco;
  } catch (const std::exception& e) {
    throw platform::Exception(e.what());
  }
}

}  // namespace edoc
