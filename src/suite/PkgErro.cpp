// PkgErro.cpp - TALVO.PKG_ERRO: user-facing wordings of error messages.
//
// TALVO.MENSAGEM_ERRO maps an error code ("ORA-00001", "ORA-20015") to its
// wording. MENSAGEM_ERRO gives the wording of the first code found in the
// message, else the text a package raised (after "ORA-20nnn: "), else the
// message itself. MENSAGEM_PKG gives a wording only for messages raised by a
// package (codes ORA-20000 to ORA-20999), NULL otherwise. A broken foreign
// key (ORA-02291, ORA-02292) without a wording of its own is worded here,
// with the key's name.
#include "suite/Registry.h"

#include "platform/oracle/Session.h"

namespace suite {

namespace {

using platform::Variant;

/// First "ORA-nnnnn" of the message and where its text starts; npos when none.
std::size_t findCode(const std::string& m, std::string& code) {
  for (std::size_t p = m.find("ORA-"); p != std::string::npos; p = m.find("ORA-", p + 1)) {
    std::size_t e = p + 4;
    while (e < m.size() && std::isdigit(static_cast<unsigned char>(m[e]))) ++e;
    if (e - p == 9) {
      code = m.substr(p, 9);
      return p;
    }
  }
  return std::string::npos;
}

/// The package's own text: after "ORA-20nnn: " up to the next line or ORA- code.
std::string raisedText(const std::string& m, std::size_t at) {
  std::size_t b = at + 9;
  if (b < m.size() && m[b] == ':') ++b;
  while (b < m.size() && m[b] == ' ') ++b;
  std::size_t e = m.find('\n', b);
  const std::size_t next = m.find("ORA-", b);
  if (next < e) e = next;
  return platform::Trim(m.substr(b, e == std::string::npos ? std::string::npos : e - b));
}

Variant wording(Session& s, const std::string& code) {
  platform::oracle::Binds b{{"c", Variant(code)}};
  auto c = s.Query("SELECT MENSAGEM FROM TALVO.MENSAGEM_ERRO WHERE CODIGO = :c", b);
  return c->Next() ? c->Value(0) : Variant::Null();
}

bool isPackageCode(const std::string& code) { return code.rfind("ORA-20", 0) == 0; }

/// Why a delete is refused, by the key that holds the row: the keys of what else needs an invoice, an asset
/// or a lot.
constexpr struct {
  const char* chave;
  const char* motivo;
} kMotivos[] = {
    {"TALVO_MAT.FK_ORDEM_COMPRA_ENTREGUE_NOTA", "a nota possui ordem de compra entregue"},
    {"TALVO_MAT.FK_NOTA_ENTRADA_DOC_REL", "a nota é documento relacionado de outra nota"},
    {"TALVO_MAT.FK_FRETE_NOTA_ENTRADA_NOTA", "a nota está no rateio de frete de outra nota"},
    {"TALVO_MAT.FK_ENTRADA_TRANSFERENCIA_NOTA", "a nota está vinculada a uma transferência"},
    {"TALVO_MAT.FK_ENTRADA_NOTA_DEVOLUCAO_NOTA", "a nota está vinculada a uma nota de devolução"},
    {"TALVO_PEC.FK_ACERTO_NOTA_FISCAL_NOTA", "a nota está vinculada a um acerto"},
    {"TALVO_VEN.FK_BOLETIM_OCORRENCIA_DEV_NOTA", "a nota está vinculada a um boletim de ocorrência"},
    {"TALVO_VEN.FK_DEVOLUCAO_CLIENTE_NOTA", "a nota está vinculada a uma devolução de cliente"},
    {"TALVO_FIS.FK_CTE_VIAGEM_ABAST_NOTA", "a nota está vinculada a um abastecimento de viagem"},
    {"TALVO_FRO.FK_EQUIPAMENTO_BEM", "o bem está cadastrado como equipamento"},
    {"TALVO_MAN.FK_OBJETO_INDUSTRIA_BEM", "o bem está cadastrado como objeto da indústria"},
    {"TALVO_FIS.FK_CTE_VIAGEM_DESPESA_BEM", "o bem está em uma despesa de viagem"},
    {"TALVO_MAT.FK_OBJETO_CUSTO_ITEM_BEM", "o bem está na distribuição financeira de um item"},
    {"TALVO_MAT.FK_HISTORICO_NOTA_EQUIP_BEM", "o bem está no histórico de equipamento de uma nota"},
    {"TALVO_MAT.FK_ITEM_ENTRADA_BEM", "o bem está informado em um item de nota"},
    {"TALVO_FIS.FK_BEM_AGREGADO", "o bem é agregado de outro bem"},
    {"TALVO_MAT.FK_LOTE_VALIDADE_TRANSF_LOTE", "parte do lote foi transferida a outro item"},
};

/// The wording of a broken foreign key, naming the key ("(TALVO_MAT.FK_X)" of the message) and, for a refused
/// delete, why when the key says it; Null for other codes.
Variant keyWording(const std::string& m, std::size_t at, const std::string& code) {
  const bool filho = code == "ORA-02292";
  if (!filho && code != "ORA-02291") return Variant::Null();
  std::string chave;
  const std::size_t open = m.find('(', at), close = m.find(')', at);
  if (open != std::string::npos && close != std::string::npos && open < close && m.find('\n', at) > close)
    chave = m.substr(open + 1, close - open - 1);
  const std::string restricao = chave.empty() ? "" : " (restrição " + chave + ")";
  if (!filho) return Variant("Gravação não permitida: o registro a que este se refere não existe" + restricao + ".");
  for (const auto& k : kMotivos)
    if (chave == k.chave) return Variant(std::string("Exclusão não permitida: ") + k.motivo + restricao + ".");
  return Variant("Exclusão não permitida: existem registros que dependem deste" + restricao + ".");
}

}  // namespace

void PkgErro(RoutineList& list) {
  list.push_back(Function("TALVO.PKG_ERRO.MENSAGEM_ERRO", [](Session& s, Args& a) {
    const std::string m = a.empty() ? "" : a[0].AsString();
    std::string code;
    const std::size_t at = findCode(m, code);
    if (at == std::string::npos) return Variant(m);
    Variant w = wording(s, code);
    if (!w.IsNull()) return w;
    if (isPackageCode(code)) return Variant(raisedText(m, at));
    w = keyWording(m, at, code);
    return w.IsNull() ? Variant(m) : w;
  }));
  list.push_back(Function("TALVO.PKG_ERRO.MENSAGEM_PKG", [](Session& s, Args& a) {
    const std::string m = a.empty() ? "" : a[0].AsString();
    std::string code;
    const std::size_t at = findCode(m, code);
    if (at == std::string::npos || !isPackageCode(code)) return Variant::Null();
    Variant w = wording(s, code);
    return w.IsNull() ? Variant(raisedText(m, at)) : w;
  }));
}

}  // namespace suite
