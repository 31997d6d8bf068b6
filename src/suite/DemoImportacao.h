// DemoImportacao.h - the demo data set's supplier documents for the XML
// import forms (see DemoImportacao.cpp); the demo supplier 10 issued it.
#pragma once

#include <string>

namespace suite {

/// The access key of the demo NF-e 2001 (a pending document of the "Importação XML" tab).
const char* DemoChaveImportacao();
/// NF-e 2001 of AGROPECUARIA BOA VISTA to company 1 as its issuer sent it, in layout `versao` ("3.10" or "4.00").
std::string DemoNFeImportacao(const std::string& versao);

}  // namespace suite
