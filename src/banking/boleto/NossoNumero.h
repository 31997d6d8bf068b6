// NossoNumero.h - a receivable's nosso número, as the boleto run takes it:
// only the suite's package assigns it (talvo_fin.pkg_titulo_receber.
// geranossonumero), in a transaction of its own committed at once; the run
// reads it back.
#pragma once

#include <string>

namespace banking {

/// Runs the package for the receivable under a transaction guard (a
/// savepoint inside an open transaction), then reads NUMERO_TITULO_BANCO back
/// ("" for none). The package's error reaches the caller, nothing written.
std::string GeraNossoNumero(double SequencialTitulo);

}  // namespace banking
