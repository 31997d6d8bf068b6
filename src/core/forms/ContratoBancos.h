// ContratoBancos.h - the bank registry, a form of the banks area, reached through its contract.
#pragma once

#include "core/forms/Contratos.h"

namespace core {

/// The bank registry (TF_Banco into F_Banco): created, shown modally and released; nothing read back.
TContrato<void(platform::vcl::TComponent* owner)>& CadastroBancos();

}  // namespace core
