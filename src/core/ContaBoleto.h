// ContaBoleto.h - whether boleto printing is admitted for a bank account.
#pragma once

#include <string_view>

namespace core {

/// True when TALVO_FIN.HOMOLOGACAO_BOLETO has a row for the account and collection
/// type; otherwise shows the warning (Conta names the account in it) and returns false.
bool ContaBoletoHomologada(std::string_view Conta, double SeqContaCorrente,
                           double IdEspecieCobranca);

}  // namespace core
