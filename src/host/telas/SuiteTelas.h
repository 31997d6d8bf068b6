// SuiteTelas.h - the fixture of the tests over every form of the table
// (Telas.h): the entry-invoice screens' fixture (the demo database, DEMO,
// company 1) and the shared lookups the library's start makes.
#pragma once

#include "core/forms/U_Erro.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/tests/NotaSuite.h"
#include "host/telas/Telas.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <string>

namespace telas {

class SuiteTelas : public entry_invoice::teste::NotaSuite, public ::testing::WithParamInterface<Tela> {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    using platform::vcl::Application;
    Application->CreateForm(core::F_PesquisaGlobal);
    Application->CreateForm(core::F_PesquisaGlobal2);
    Application->CreateForm(core::F_PesquisaGlobal5);
    Application->CreateForm(core::F_PesquisaGlobal5Report);
  }
  void TearDown() override {
    using platform::vcl::FreeAndNil;
    FreeAndNil(core::F_Erro);
    FreeAndNil(core::F_PesquisaGlobal5Report);
    FreeAndNil(core::F_PesquisaGlobal5);
    FreeAndNil(core::F_PesquisaGlobal2);
    FreeAndNil(core::F_PesquisaGlobal);
    NotaSuite::TearDown();
  }
};

/// The test's name: the form's, and the tab sheet brought forward.
inline std::string NomeDoTeste(const ::testing::TestParamInfo<Tela>& i) {
  return i.param.aba ? std::string(i.param.nome) + "_" + i.param.aba : std::string(i.param.nome);
}

}  // namespace telas
