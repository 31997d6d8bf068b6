// ContratoEDoc.cpp - the document manager's answers, absent until registered.
#include "core/forms/ContratoEDoc.h"

#include <utility>

namespace core {

namespace {

// Calling an empty std::function throws std::bad_function_call, so an answer left unregistered
// reads as false here instead.
bool pergunta(const std::function<bool()>& f) { return f && f(); }

}  // namespace

bool TGerenciadorEDoc::Registra(Entrada entrada) {
  m_entrada = std::move(entrada);
  return true;
}

bool TGerenciadorEDoc::Existe() const { return pergunta(m_entrada.Existe); }
// Existe is asked again on every call and short-circuits, so the registered Mostrando runs only
// while the form exists.
bool TGerenciadorEDoc::Mostrando() const { return Existe() && pergunta(m_entrada.Mostrando); }
bool TGerenciadorEDoc::AbaNFeVisivel() const { return Existe() && pergunta(m_entrada.AbaNFeVisivel); }
bool TGerenciadorEDoc::AbaNFSeVisivel() const { return Existe() && pergunta(m_entrada.AbaNFSeVisivel); }

void TGerenciadorEDoc::ExibirLog(const std::string& texto, std::int32_t cor) const {
  if (Existe() && m_entrada.ExibirLog) m_entrada.ExibirLog(texto, cor);
}

// Built on the first call, so Registra works from another unit's static initialiser whatever order
// the units initialise in.
TGerenciadorEDoc& GerenciadorEDoc() {
  static TGerenciadorEDoc contrato;
  return contrato;
}

}  // namespace core
