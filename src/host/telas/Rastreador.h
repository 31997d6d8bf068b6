// Rastreador.h - a modal driver that opens a form as a person reaches it and
// uses all of it: every enabled button, menu item and tab is clicked, each
// once, whatever each click enables next; a form a click opens is left with
// its own cancel (or closed), every question answered cancel (no when it has
// none; on the way, the one after "sim" Yes), every input and file dialog refused.
//
//   telas::Rastreador r(tela);   // installed while it lives
//   r.Executa();                 // r.falhas: what a person would have met
//
// A fault is a database error, an exception the program left unhandled (one
// outside the error family, or a programming error inside it: conversion,
// list index, invalid operation), or a message that names an internal
// identifier (a column, a component, a statement's parameter) or an
// engine's words.
#pragma once

#include "host/telas/Telas.h"
#include "platform/vcl/Dialogs.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform::vcl {
class TComponent;
class TCustomForm;
}  // namespace platform::vcl

namespace telas {

/// The internal identifier or engine's words a text shows, "" when it shows none.
std::string NomeInterno(const std::string& texto, const platform::vcl::TCustomForm* form = nullptr);

class Rastreador : public platform::vcl::TModalDriver {
 public:
  explicit Rastreador(const Tela& tela);
  ~Rastreador() override;
  Rastreador(const Rastreador&) = delete;
  Rastreador& operator=(const Rastreador&) = delete;

  /// Opens the way to the form through its export and uses the form until nothing new is left.
  void Executa();

  bool Step(platform::vcl::TCustomForm& form) override;
  platform::vcl::DialogAnswer Answer(const platform::vcl::DialogRequest& request) override;
  void FormHidden(platform::vcl::TCustomForm& form) override;

  /// One line each: what was done on the form when it went wrong, and what it was.
  std::vector<std::string> falhas;
  /// Everything used on the form, in order ("click B_Grava", "tab TabSheetItens").
  std::vector<std::string> feitos;
  /// The forms its clicks opened.
  std::set<std::string> abertos;
  /// Data controls of the form that showed with nothing naming them (Captions.h).
  std::set<std::string> semLegenda;
  /// When set, the form is handed to it once reached instead of being used, then left.
  std::function<void(platform::vcl::TCustomForm& form)> aoAlcancar;
  /// The form was reached along its way.
  bool alcancado = false;
  /// The form, once reached, offered nothing to click (a progress window, a report's frame).
  bool nadaAUsar = false;

 private:
  struct Passo {
    std::string form;
    std::string comandos;
  };
  void falha(const std::string& texto);
  /// The form's next action done; false when nothing new is left.
  bool proxima(platform::vcl::TCustomForm& form);
  void confereLegendas(platform::vcl::TCustomForm& form);
  void comandos(platform::vcl::TCustomForm& form, const std::string& linha);
  void comando(platform::vcl::TCustomForm& form, const std::string& cmd, const std::string& verbo,
               const std::string& nome, std::string resto);
  void fecha(platform::vcl::TCustomForm& form);
  void excecao(const std::exception& e);

  const Tela& m_tela;
  std::vector<Passo> m_caminho;
  std::set<std::string> m_feitos;       ///< component names used
  std::vector<int> m_idas;              ///< feitos.size() when each form of the way last walked on; -1 never
  std::vector<platform::vcl::TCustomForm*> m_pilha;  ///< the forms of the way now open, in order
  std::map<platform::vcl::TCustomForm*, int> m_tentativas;  ///< closes tried on each open form
  std::map<std::string, int> m_reabas;  ///< times a tab seen before was brought forward again
  platform::vcl::TCustomForm* m_form = nullptr;  ///< the form, while it is open
  bool m_terminado = false;
  platform::vcl::TCustomForm* m_fechando = nullptr;  ///< being closed: "Dados alterados?" is answered No
  bool m_naExcecao = false;             ///< an error being shown: its text was judged already
  bool m_sim = false;                   ///< the way's "sim": its next question is answered Yes
  std::string m_acao = "abrir";         ///< what is being done, for the fault's line
  platform::vcl::TModalDriver* m_anterior = nullptr;
};

}  // namespace telas
