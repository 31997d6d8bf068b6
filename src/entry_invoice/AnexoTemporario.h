// AnexoTemporario.h - a stored attachment written where the opener can read it.
//
// The copy goes to the user's private temporary folder (PrivateTempDir: 0700,
// owned by the user, never a link), under the stored name without any folder
// part. It is written 0600 into a temporary name beside it and renamed over
// an older copy, so a link planted under the name is replaced, never followed.
#pragma once

#include "platform/Variant.h"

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

/// The whole content of the file chosen to attach; platform::os::EInOutError naming it when it
/// cannot be read.
std::string LeAnexo(const std::string& caminho);

/// The attachments of the invoice :SEQUENCIAL_NOTA_ENTRADA: its own (TIPO "N"), those of its titles
/// (TIPO "T": the titles of the invoice when it has no due-date links and they are in no settlement,
/// the titles linked to it, the titles of settlements that include it); DESCRICAO, NOME_ARQUIVO and
/// ID_ANEXO (the key in its table). The content is read only to open one.
std::string SqlAnexosNota();

/// The stored content of an attachment of the invoice (`daNota`) or of a title, copied by
/// GravaAnexoTemporario and opened by the shell; nothing for an unknown key.
void AbreAnexo(bool daNota, const platform::Variant& id);

}  // namespace entry_invoice
