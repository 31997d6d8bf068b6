// ConsultasMantidas.h - queries kept by statement text for the lookups a save
// or an import runs over and over (the routines of RotinasBanco.h run on them).
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

namespace platform::db {
class TQuery;
}  // namespace platform::db

namespace core {

/// While one lives (they nest), each statement text run through Consulta keeps its
/// query between runs: its parameters are read, its fields and its rows' room made
/// once, and each later run only binds and opens it again. The lookups of RotinasBanco.h
/// run that way. For a save or an import that runs the same lookups over and over;
/// the last scope to end frees the queries.
class ConsultasMantidas {
 public:
  ConsultasMantidas();
  ~ConsultasMantidas();
  ConsultasMantidas(const ConsultasMantidas&) = delete;
  ConsultasMantidas& operator=(const ConsultasMantidas&) = delete;
};
/// The query of one statement text (its lines) on "Data_Base", closed, with the
/// parameters the last run bound: the kept one under ConsultasMantidas (a text in
/// use by another Consulta gets a new query), a new one otherwise. Closed again at
/// the end of the handle's life.
class Consulta {
 public:
  explicit Consulta(std::string_view Sql);
  explicit Consulta(std::initializer_list<std::string_view> Linhas)
      : Consulta(std::span<const std::string_view>(Linhas.begin(), Linhas.size())) {}
  explicit Consulta(std::span<const std::string_view> Linhas);
  ~Consulta();
  Consulta(Consulta&& outra) noexcept;
  Consulta(const Consulta&) = delete;
  Consulta& operator=(const Consulta&) = delete;
  Consulta& operator=(Consulta&&) = delete;
  platform::db::TQuery& operator*() const { return *m_query; }
  platform::db::TQuery* operator->() const { return m_query; }

 private:
  std::unique_ptr<platform::db::TQuery> m_propria;  ///< outside a scope, or its text in use
  platform::db::TQuery* m_query = nullptr;
  bool* m_emUso = nullptr;                          ///< the kept query's mark
};
}  // namespace core
