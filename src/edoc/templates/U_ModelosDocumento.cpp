// U_ModelosDocumento.cpp - data queries, office suite and mail merge of a
// document template.
#include "edoc/templates/U_ModelosDocumento.h"

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/print/Modelo.h"
#include "platform/print/Office.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <fstream>

namespace edoc {

using platform::Variant;
using platform::db::TQuery;
using platform::print::TOfficeApplication;
using platform::print::TOfficeDocument;
using platform::print::TOfficeKind;

namespace {

// A query without a master gets sort key 0 and comes ahead of its details: query 7 with no master
// sorts by 0, query 9 under it by 7. criarQueries needs this order to find the master already
// created. Rows with PESQUISA = 1 are not loaded as document data.
constexpr const char* kSqlQueries =
    "SELECT /* PRG #7730 */ Q.ID_MODELO_DOCUMENTO_QUERY, Q.NOME, Q.COMANDO_SQL, Q.ID_QUERY_MASTER,\n"
    "       (SELECT M.NOME FROM TALVO.MODELO_DOCUMENTO_QUERY M\n"
    "         WHERE M.ID_MODELO_DOCUMENTO_QUERY = Q.ID_QUERY_MASTER) NOME_MASTER\n"
    "  FROM TALVO.MODELO_DOCUMENTO_QUERY Q\n"
    " WHERE Q.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO AND NVL(Q.PESQUISA, 0) <> 1\n"
    " ORDER BY NVL(Q.ID_QUERY_MASTER, 0), Q.ID_MODELO_DOCUMENTO_QUERY";

// Unlike the panel's statement, this one also returns internal parameters, because they too need a
// data type.
constexpr const char* kSqlParametros =
    "SELECT /* PRG #7730 */ P.NOME, P.TIPO, P.VALOR_DEFAULT, NVL(P.PARAMETRO_INTERNO, 0) PARAMETRO_INTERNO\n"
    "  FROM TALVO.MODELO_DOCUMENTO_PARAMETRO P WHERE P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO";

// The names are matched exactly, capitals and accent included; other types, such as a list of
// values, give ftUnknown.
platform::db::TFieldType tipoDe(const std::string& tipo) {
  if (tipo == "Caracter") return platform::db::TFieldType::ftString;
  if (tipo == "Numérico") return platform::db::TFieldType::ftFloat;
  if (tipo == "Data") return platform::db::TFieldType::ftDateTime;
  return platform::db::TFieldType::ftUnknown;
}

/// The last part of a stored file name (it may name a folder of the machine that stored it).
std::string ultimaParte(const std::string& nome) {
  // Both separators count, so "modelos\carta.doc" and "modelos/carta.doc" both give "carta.doc".
  const std::size_t barra = nome.find_last_of("/\\");
  return barra == std::string::npos ? nome : nome.substr(barra + 1);
}

}  // namespace

// Members are destroyed in reverse order, so the source goes before the query it points to. Keep
// them in this order.
struct TModelosDocumento::Dados {
  std::unique_ptr<TQuery> query;
  std::unique_ptr<platform::db::TDataSource> fonte;
};

TModelosDocumento::TModelosDocumento() = default;

TModelosDocumento::~TModelosDocumento() {
  // The documents go while m_office still exists, since members are destroyed after this body has
  // run.
  m_documentos.clear();
  liberarQueries();
}

// Word wins when both programs are present. The returned texts are compared literally by the form
// and by iniciar.
std::string TModelosDocumento::verificarSoftware() {
  if (TOfficeApplication::Available(TOfficeKind::Word)) return "WORD";
  if (TOfficeApplication::Available(TOfficeKind::OpenOffice)) return "OPENOFFICE";
  return "NENHUM";
}

// Creates the template's data queries without opening them, so that parameters can still be set.
// With padroes, the query parameters also receive their registered type and default value.
void TModelosDocumento::criarQueries(double idModelo, bool padroes) {
  auto queries = core::NovaQuery("qryModeloQueries", kSqlQueries);
  queries->ParamByName("ID_MODELO_DOCUMENTO").SetAsFloat(idModelo);
  queries->Open();
  auto parametros = core::NovaQuery("qryModeloParametros", kSqlParametros);
  parametros->ParamByName("ID_MODELO_DOCUMENTO").SetAsFloat(idModelo);
  parametros->Open();
  for (; !queries->Eof(); queries->Next()) {
    const std::string nome = queries->FieldByName("NOME").AsString();
    if (m_dados.count(nome)) continue;
    auto d = std::make_unique<Dados>();
    d->query = core::NovaQuery("RBqry_" + nome, queries->FieldByName("COMANDO_SQL").AsString());
    const std::string mestre = queries->FieldByName("NOME_MASTER").AsString();
    if (!queries->FieldByName("ID_QUERY_MASTER").Value().IsClear()) {
      // The lookup comes first because operator[] would insert an empty entry for an unknown
      // master. A detail whose master is not loaded gets no source, and it is not listed in
      // m_mestres either.
      if (TQuery* m = Query(mestre)) d->query->DataSource = m_dados[mestre]->fonte.get();
    } else {
      m_mestres.push_back(nome);
    }
    if (padroes) {
      platform::db::TParams& ps = d->query->Params();
      for (int i = 0; i < ps.Count(); ++i)
        for (parametros->First(); !parametros->Eof(); parametros->Next()) {
          if (platform::UpperCase(parametros->FieldByName("NOME").AsString()) != platform::UpperCase(ps[i].Name))
            continue;
          ps[i].DataType = tipoDe(parametros->FieldByName("TIPO").AsString());
          // An internal parameter receives its type but no default value.
          if (parametros->FieldByName("PARAMETRO_INTERNO").AsInteger() == 0)
            ps[i].SetValue(parametros->FieldByName("VALOR_DEFAULT").Value());
          break;
        }
    }
    d->fonte = std::make_unique<platform::db::TDataSource>(d->query.get());
    // m_ordem keeps the creation order: liberarQueries walks it backwards and produzirRelatorio
    // forwards.
    m_ordem.push_back(nome);
    m_dados[nome] = std::move(d);
  }
}

void TModelosDocumento::liberarQueries() {
  // details first: they read their master's source
  for (auto it = m_ordem.rbegin(); it != m_ordem.rend(); ++it) m_dados.erase(*it);
  m_dados.clear();
  m_ordem.clear();
  m_mestres.clear();
}

// The query still belongs to this object, so the pointer is valid until liberarQueries runs. An
// unknown name gives nullptr.
TQuery* TModelosDocumento::Query(const std::string& nome) const {
  auto it = m_dados.find(nome);
  return it == m_dados.end() ? nullptr : it->second->query.get();
}

bool TModelosDocumento::iniciar(const std::string& software) {
  // Ends the previous session first, so documents from an earlier run do not mix with the new
  // ones.
  finalizarOffice();
  const bool word = software == "WORD";
  try {
    m_office = TOfficeApplication::Create(word ? TOfficeKind::Word : TOfficeKind::OpenOffice);
    return true;
  } catch (const platform::Exception&) {
    AvisoModelo(word ? "Não foi possível iniciar o Microsoft Word." : "Não foi possível iniciar o OpenOffice.",
                "Verifique se este software está instalado!");
    return false;
  }
}

void TModelosDocumento::finalizarOffice() {
  // Documents are released before the application that opened them.
  m_documentos.clear();
  m_office.reset();
}

std::string TModelosDocumento::gravarModelo(double idModelo, const std::string& sufixo) {
  auto q = core::NovaQuery("qryModeloArquivo",
                           "SELECT M.NOME_ARQUIVO, M.MODELO FROM TALVO.MODELO_DOCUMENTO M\n"
                           " WHERE M.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO");
  q->ParamByName("ID_MODELO_DOCUMENTO").SetAsFloat(idModelo);
  q->Open();
  if (q->IsEmpty() || q->FieldByName("MODELO").IsNull())
    throw platform::Exception("O modelo " + platform::FloatToStr(idModelo) + " não tem arquivo cadastrado.");
  std::string nome = ultimaParte(q->FieldByName("NOME_ARQUIVO").AsString());
  if (!sufixo.empty()) {
    const std::size_t ponto = nome.rfind('.');
    // The suffix goes before the extension: "carta.doc" with "_2" gives "carta_2.doc". A name with
    // no dot, or with just a leading one, gets it at the end.
    nome = ponto == std::string::npos || ponto == 0 ? nome + sufixo : nome.substr(0, ponto) + sufixo + nome.substr(ponto);
  }
  // Checked after the suffix is added, so the name tested is the one written, directly inside the
  // temporary folder.
  if (!platform::os::IsPlainFileName(nome))
    throw platform::Exception("O nome de arquivo do modelo não é válido: " + nome);
  const std::string caminho = platform::os::JoinPath(platform::os::PrivateTempDir(), nome);
  std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
  out << q->FieldByName("MODELO").AsString();
  out.close();
  // Tested after close, so an error while flushing the last bytes is reported too.
  if (!out) throw platform::Exception("Não foi possível gravar o modelo em " + caminho + ".");
  return caminho;
}

// Opens the template as document n. The previous document is first saved under its own name: for n
// = 1, document 0 of "carta.doc" becomes "carta.doc0.doc". If that save fails, the template is
// opened anyway. Needs a session started by iniciar.
void TModelosDocumento::abrirDocumento(const std::string& arquivo, std::size_t n) {
  if (n > 0 && n - 1 < m_documentos.size() && m_documentos[n - 1]) {
    try {
      // the template's file free again for the next document
      m_documentos[n - 1]->SaveAs(arquivo + std::to_string(n - 1) + ".doc");
    } catch (const platform::Exception&) {
    }
  }
  if (m_documentos.size() <= n) m_documentos.resize(n + 1);
  m_documentos[n] = m_office->Open(arquivo);
}

// Makes one document per row of each master query, with n running on across masters: 2 rows and
// then 3 rows give documents 0 to 4. Marks such as <<NOME>> are replaced by the master's field of
// that name; details are not merged here.
void TModelosDocumento::preencherDocumentos(const std::string& arquivo, bool mostrar) {
  const bool word = m_office->Kind() == TOfficeKind::Word;
  std::size_t n = 0;
  for (const std::string& nome : m_mestres) {
    TQuery& q = *Query(nome);
    if (!q.Active()) q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      abrirDocumento(arquivo, n);
      TOfficeDocument& doc = *m_documentos[n];
      for (int i = 0; i < q.FieldCount(); ++i) {
        const platform::db::TField& f = q.Fields(i);
        const std::string marca = "<<" + platform::UpperCase(f.FieldName()) + ">>";
        const std::string valor = f.AsString();
        if (word)
          while (doc.ReplaceNext(marca, valor)) {
          }
        else
          doc.ReplaceAll(marca, valor);
      }
      ++n;
    }
  }
  // A template without master queries is still opened once, with its marks left as they are.
  if (m_mestres.empty()) abrirDocumento(arquivo, n++);
  if (!mostrar) return;
  for (std::size_t k = 0; k < m_documentos.size(); ++k) {
    if (!m_documentos[k]) continue;
    // A document still on the template's path is saved under its own name before it is shown; the
    // last one may keep that path.
    if (k + 1 < m_documentos.size() && m_documentos[k]->Path() == arquivo)
      m_documentos[k]->SaveAs(arquivo + std::to_string(k) + ".doc");
    m_documentos[k]->Show();
  }
}

void TModelosDocumento::imprimirDocumentos(int copias) {
  for (auto& doc : m_documentos) {
    if (!doc) continue;
    try {
      // A copy count below 1 prints one copy.
      doc->Print("", copias < 1 ? 1 : copias, kEsperaImpressaoMs);
    } catch (const std::exception&) {
      // the next one is printed
    }
    // Released as soon as its turn is over, printed or not, so a second call has nothing left to
    // print.
    doc.reset();
  }
  m_documentos.clear();
}

void AvisoModelo(const std::string& linha1, const std::string& linha2, bool erro) {
  platform::vcl::Application->MessageBox(linha1 + "\n" + linha2, ".:: Advertência ::.",
                                         erro ? platform::vcl::MB_ICONERROR : platform::vcl::MB_ICONWARNING);
}

void ProcessoConcluido() {
  platform::vcl::Application->MessageBox("Processo Concluído!", ".:: Aviso ::.", platform::vcl::MB_ICONINFORMATION);
}

void TModelosDocumento::produzirRelatorio(const std::string& texto, const std::string& titulo, bool imprimir,
                                          int copias, const std::string& impressora) {
  platform::print::TppReport r;
  platform::print::LoadTemplate(r, texto, [this](const std::string& nome) -> platform::db::TDataSet* {
    // Report data names carry the prefix "RBpp_": "RBpp_CLIENTES" is bound to the query CLIENTES.
    // Other names get no data set.
    return nome.rfind("RBpp_", 0) == 0 ? Query(nome.substr(5)) : nullptr;
  });
  // Opened in creation order, so a master that was loaded first is open before its details read
  // from it.
  for (const std::string& n : m_ordem)
    if (platform::db::TQuery* q = Query(n); q && !q->Active()) q->Open();
  r.Title = titulo;
  r.PrinterName = impressora;
  r.Copies = copias;
  // The form has already asked for the number of copies, so the report does not show a second
  // dialog.
  r.ShowPrintDialog = false;
  r.DeviceType = imprimir ? "Printer" : "Screen";
  r.Print();
}

}  // namespace edoc
