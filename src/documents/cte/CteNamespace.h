// CteNamespace.h - namespace of the CT-e documents, shared by every layout.
#pragma once

namespace documents::cte {

/// Namespace of the CT-e documents; the same for every layout.
inline constexpr const char* kCTeNamespace = "http://www.portalfiscal.inf.br/cte";

}  // namespace documents::cte
