// AnexoTemporario.h - a stored attachment written where the opener can read it.
//
// The copy goes to the user's private temporary folder (PrivateTempDir: 0700,
// owned by the user, never a link), under the stored name without any folder
// part. It is written 0600 into a temporary name beside it and renamed over
// an older copy, so a link planted under the name is replaced, never followed.
#pragma once

#include <string>
#include <string_view>

namespace entry_invoice {

/// The stored name after its last "/" or "\"; NUL bytes become "_"; an empty,
/// "." or ".." name becomes "anexo".
std::string NomeAnexoSeguro(std::string_view nome);

/// Writes the content whole under NomeAnexoSeguro(nome) and returns the file's
/// full path. platform::os::EInOutError naming the file when it cannot be written;
/// no partial copy is left.
std::string GravaAnexoTemporario(std::string_view nome, std::string_view conteudo);

}  // namespace entry_invoice
