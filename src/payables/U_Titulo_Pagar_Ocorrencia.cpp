// U_Titulo_Pagar_Ocorrencia.cpp - the observation window of an occurrence.
#include "payables/U_Titulo_Pagar_Ocorrencia.h"

#include "core/forms/CriaControle.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/StdCtrls.h"

namespace payables {

using namespace platform::vcl;

// Shows one occurrence's observation in a read-only memo that the constructor builds in code and
// FormCreate then blanks.
TF_Titulo_Pagar_Ocorrencia* F_Titulo_Pagar_Ocorrencia = nullptr;

TF_Titulo_Pagar_Ocorrencia::TF_Titulo_Pagar_Ocorrencia(TComponent* owner) : TF_Single_Form5(owner) {
  SetName("F_Titulo_Pagar_Ocorrencia");
  SetCaption("Observação");
  SetBounds(0, 0, 520, 300);
  mObservacao = core::CriaControle<TMemo>(this, this, "mObservacao", 4, 60, 508, 234);
  mObservacao->SetReadOnly(true);
  SetDataCaptions({{mObservacao, "Observação"}});
}

void TF_Titulo_Pagar_Ocorrencia::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  // Text put in the memo before this runs is lost, so the observation has to be set afterwards.
  mObservacao->SetText("");
}

}  // namespace payables
