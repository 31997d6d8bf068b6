// CriaControle.h - the control builders of core/forms/CriaControle.h under
// this directory's namespace, for its screens that build controls in code.
#pragma once

#include "core/forms/CriaControle.h"

namespace entry_invoice {

using core::CriaCampo;
using core::CriaControle;
using core::CriaVisao;

}  // namespace entry_invoice
