// U_ModelosDocumento.h - what both template forms do with a document template
// (TALVO.MODELO_DOCUMENTO): its data queries built from
// TALVO.MODELO_DOCUMENTO_QUERY, the office suite started and finished, and
// one document per row of each master query with every "<<COLUMN>>" of the
// row replaced (the column's name in upper case).
//
// Office documents go through the mail-merge stand-in (platform/print/
// Office.h): the template's file is written to the user's private temporary
// folder under the last part of NOME_ARQUIVO; before the next document of a
// run opens, the previous is saved there as name + n + ".doc". Printing waits
// for our own spooler job, bounded, never for the whole queue.
#pragma once

#include "platform/Variant.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::db {
class TDataSource;
class TQuery;
}  // namespace platform::db
namespace platform::print {
class TOfficeApplication;
class TOfficeDocument;
}  // namespace platform::print

namespace edoc {

class TModelosDocumento {
 public:
  TModelosDocumento();
  ~TModelosDocumento();

  /// "WORD", "OPENOFFICE" or "NENHUM": what can be started, Word first.
  static std::string verificarSoftware();

  /// The data queries (PESQUISA not 1) of the template, masters first; with
  /// `padroes` each parameter takes its type and, unless internal, its default
  /// from the parameter rows; a detail reads its master's current row.
  void criarQueries(double idModelo, bool padroes);
  void liberarQueries();
  /// The data queries by name, masters first.
  const std::vector<std::string>& Nomes() const { return m_ordem; }
  platform::db::TQuery* Query(const std::string& nome) const;
  /// The masters' names (no ID_QUERY_MASTER).
  const std::vector<std::string>& Mestres() const { return m_mestres; }

  /// Word or OpenOffice started (finishing what was open); false after its message.
  bool iniciar(const std::string& software);
  /// Every document closed (failures ignored) and the suite let go.
  void finalizarOffice();
  bool Iniciado() const { return static_cast<bool>(m_office); }

  /// The template's file (MODELO) written to the private temporary folder under the
  /// last part of NOME_ARQUIVO + `sufixo`; its path.
  std::string gravarModelo(double idModelo, const std::string& sufixo = {});
  /// One document per row of every master query, each placeholder replaced
  /// (one pass over the text: a value holding its placeholder stays); a
  /// template without master gives one document as it stands. `mostrar`
  /// opens each with the desktop's opener.
  void preencherDocumentos(const std::string& arquivo, bool mostrar);
  std::vector<std::unique_ptr<platform::print::TOfficeDocument>>& Documentos() { return m_documentos; }
  /// Each document printed (`copias`), its failure ignored, closed and let go.
  void imprimirDocumentos(int copias);

  /// A report template (TIPO "R"): `texto` read over the data queries (each
  /// named "RBpp_" + its name), the queries opened masters first, then the
  /// report previewed or sent to `impressora` ("" the default) `copias` times.
  void produzirRelatorio(const std::string& texto, const std::string& titulo, bool imprimir, int copias = 1,
                         const std::string& impressora = {});

  /// How long a print waits for the spooler to take our job.
  static constexpr int kEsperaImpressaoMs = 30000;

 private:
  void abrirDocumento(const std::string& arquivo, std::size_t n);
  struct Dados;
  std::map<std::string, std::unique_ptr<Dados>> m_dados;
  std::vector<std::string> m_ordem, m_mestres;
  std::unique_ptr<platform::print::TOfficeApplication> m_office;
  std::vector<std::unique_ptr<platform::print::TOfficeDocument>> m_documentos;
};

/// The message of a template failure: two lines, caption ".:: Advertência ::.", warning icon.
void AvisoModelo(const std::string& linha1, const std::string& linha2, bool erro = false);
/// "Processo Concluído!" (".:: Aviso ::.", information icon).
void ProcessoConcluido();

}  // namespace edoc
