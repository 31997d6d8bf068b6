// CriaControle.h - the control builders of core/forms/CriaControle.h under
// this area's names.
#pragma once

#include "core/forms/CriaControle.h"

namespace entry_invoice {

using core::CriaCampo;
using core::CriaControle;
using core::CriaVisao;

}  // namespace entry_invoice
