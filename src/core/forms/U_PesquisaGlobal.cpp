// U_PesquisaGlobal.cpp - the shared lookup dialogs' construction.
//
// Builds each dialog with its caption and its query on "Data_Base"; the
// search and selection behaviour lives with the screens that open them.
#include "core/forms/U_PesquisaGlobal.h"

#include "platform/db/Query.h"

namespace core {

using platform::vcl::TComponent;
using platform::vcl::TForm;

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

static std::unique_ptr<platform::db::TQuery> consultaDoDialogo() {
  auto q = std::make_unique<platform::db::TQuery>();
  q->Name = "Query";
  q->DatabaseName = "Data_Base";
  return q;
}

TF_PesquisaGlobal::TF_PesquisaGlobal(TComponent* owner)
    : TForm(owner), Query(consultaDoDialogo()) {
  SetName("F_PesquisaGlobal");
  SetCaption("Pesquisa ");
}
TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(TComponent* owner)
    : TForm(owner), Query(consultaDoDialogo()) {
  SetName("F_PesquisaGlobal2");
  SetCaption("Pesquisa ");
}
TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(TComponent* owner)
    : TForm(owner), Query(consultaDoDialogo()) {
  SetName("F_PesquisaGlobal5");
  SetCaption("Pesquisa ");
}
TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(TComponent* owner)
    : TForm(owner), Query(consultaDoDialogo()) {
  SetName("F_PesquisaGlobal5Report");
  SetCaption("Pesquisa ");
}
TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

}  // namespace core
