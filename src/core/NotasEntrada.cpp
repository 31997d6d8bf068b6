// NotasEntrada.cpp - the shared object's exports and main block.
//
// Loading the object runs every unit's initialisation, then IniciaBiblioteca
// (the link places this file's constructor after those of the linked
// libraries). Nothing else runs until the host calls an export. Unloading
// frees what the library and the form layer still hold.
//
// Exports (C linkage, the only visible symbols):
//   DBSync(a, handle, c)   handle: the host's platform::oracle::Session*; a: the host's
//                          platform::vcl::TWindowSystem* (or nullptr), through which the
//                          library's modal forms show (host and library from the same
//                          tree: the plain structs that cross are not versioned); c ignored.
//                          Errors of the hand-over propagate to the caller as exceptions.
//   DBXConnectionSync(handle)
//                          handle: the calling program's second platform::oracle::Session*
//                          on the suite database, on which the consumer-document operations
//                          of the document manager run (nullptr releases it).
//   LibExit()              releases the window driver, the shared forms and the data module.
//   Ex_F_Nota_Entrada_Novo(a, modal)
//                          the entry-invoice list; a ignored. Errors go to the error form.
//   Ex_F_Banco(a)          the bank registry's list, modal, as the payment-modality
//                          editor opens it; a ignored. Errors go to the error form.
//   NotasEntrada_Estado()  Name=Value lines on the library's state (no secrets);
//                          ConexaoPDV=1 while a DBXConnectionSync session is held.
//   NotasEntrada_Sessao()  Name=Value lines from the library's own routines on its
//                          connection (company, server date, user), or "Erro=...".
// The texts returned stay valid until the next call of the same export.
#include "banking/cadastro/U_Banco.h"
#include "core/Biblioteca.h"
#include "edoc/pdv/Global_Library.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WindowDriver.h"

#include <cstdio>
#include <memory>
#include <string>

#define NOTAS_ENTRADA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string& falhaAoCarregar() {
  static std::string m;
  return m;
}

/// The modal driver over the host's window system, from DBSync to LibExit.
std::unique_ptr<platform::vcl::TWindowDriver>& janelas() {
  static std::unique_ptr<platform::vcl::TWindowDriver> d;
  return d;
}

__attribute__((constructor)) void carregaBiblioteca() {
  try {
    core::IniciaBiblioteca();
  } catch (const std::exception& e) {
    falhaAoCarregar() = e.what();
    std::fprintf(stderr, "NotasEntrada: %s\n", e.what());
  }
}

// Unloading frees what LibExit leaves (F_PesquisaGlobal5Report), then every
// process-wide object of the form layer, so nothing stays allocated after dlclose.
__attribute__((destructor)) void descarregaBiblioteca() {
  janelas().reset();
  edoc::Global_Library::FinalizaDBXConnection();
  core::FinalizaBiblioteca();
  platform::vcl::FinalizaAplicacao();
  platform::db::FinalizaBanco();
}

}  // namespace

NOTAS_ENTRADA_EXPORT void DBSync(void* janelasDoHost, void* handle, void*) {
  if (!falhaAoCarregar().empty()) throw platform::Exception(falhaAoCarregar());
  core::DBSync(static_cast<platform::oracle::Session*>(handle));
  janelas().reset();
  if (janelasDoHost)
    janelas() = std::make_unique<platform::vcl::TWindowDriver>(
        *static_cast<platform::vcl::TWindowSystem*>(janelasDoHost));
}

NOTAS_ENTRADA_EXPORT void DBXConnectionSync(void* handle) {
  edoc::Global_Library::DefineDBXConnection(static_cast<platform::oracle::Session*>(handle));
}

NOTAS_ENTRADA_EXPORT void LibExit() {
  janelas().reset();
  core::LibExit();
}

NOTAS_ENTRADA_EXPORT void Ex_F_Nota_Entrada_Novo(void*, bool Modal) {
  try {
    entry_invoice::Ex_F_Nota_Entrada_Novo(Modal);
  } catch (...) {
    platform::vcl::Application->HandleException(nullptr);
  }
}

NOTAS_ENTRADA_EXPORT void Ex_F_Banco(void*) {
  try {
    banking::AbreCadastroBancos();
  } catch (...) {
    platform::vcl::Application->HandleException(nullptr);
  }
}

NOTAS_ENTRADA_EXPORT const char* NotasEntrada_Estado() {
  static std::string texto;
  texto = core::EstadoBiblioteca();
  texto += std::string("ConexaoPDV=") + (edoc::Global_Library::DBXConnectionInformada() ? "1" : "0") + "\n";
  return texto.c_str();
}

NOTAS_ENTRADA_EXPORT const char* NotasEntrada_Sessao() {
  static std::string texto;
  texto = core::ResumoSessao();
  return texto.c_str();
}
