// ContratoEDoc.h - what the boleto side reads of the document manager's form
// (F_eDoc) while the manager drives a boleto run: whether the form exists
// and is showing, which of its tab sheets is visible, and its log.
//
// The document manager registers its answers when the library loads; until
// it does, its form counts as absent and the boleto side reports in dialogs
// instead of log lines:
//
//   static const bool kRegistrado = core::GerenciadorEDoc().Registra({...});
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace core {

class TGerenciadorEDoc {
 public:
  struct Entrada {
    std::function<bool()> Existe;          ///< F_eDoc is created
    std::function<bool()> Mostrando;       ///< ... and showing
    std::function<bool()> AbaNFeVisivel;   ///< its NF-e tab sheet is the visible one
    std::function<bool()> AbaNFSeVisivel;  ///< its NFS-e tab sheet is the visible one
    std::function<void(const std::string& texto, std::int32_t cor)> ExibirLog;
  };
  /// Replaces what was registered; true, for a static initialiser.
  bool Registra(Entrada entrada);
  /// False while nothing is registered, as for each answer below.
  bool Existe() const;
  bool Mostrando() const;
  bool AbaNFeVisivel() const;
  bool AbaNFSeVisivel() const;
  /// A line in the manager's log (cor a TColor); nothing when the form is absent.
  void ExibirLog(const std::string& texto, std::int32_t cor) const;

 private:
  Entrada m_entrada;
};

/// The one contract of the library.
TGerenciadorEDoc& GerenciadorEDoc();

}  // namespace core
