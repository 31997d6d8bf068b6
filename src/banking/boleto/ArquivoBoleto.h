// ArquivoBoleto.h - a boleto's file read whole, or written whole under its
// name (a temporary beside it, then renamed: a reader never sees a part).
#pragma once

#include <string>

namespace banking {

/// platform::Exception naming the file when it cannot be read.
std::string LeArquivoInteiro(const std::string& Caminho);
/// platform::os::EInOutError naming the file when it cannot be written; the old file stays then.
void GravaArquivoInteiro(const std::string& Caminho, const std::string& Bytes);

}  // namespace banking
