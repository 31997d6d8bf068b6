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

/// The wording of a broken foreign key, naming the key ("(TALVO_MAT.FK_X)" of the message); Null for other codes.
Variant keyWording(const std::string& m, std::size_t at, const std::string& code) {
  const bool filho = code == "ORA-02292";
  if (!filho && code != "ORA-02291") return Variant::Null();
  std::string chave;
  const std::size_t open = m.find('(', at), close = m.find(')', at);
  if (open != std::string::npos && close != std::string::npos && open < close && m.find('\n', at) > close)
    chave = " (restrição " + m.substr(open + 1, close - open - 1) + ")";
  return Variant(filho ? "Exclusão não permitida: existem registros que dependem deste" + chave + "."
                       : "Gravação não permitida: o registro a que este se refere não existe" + chave + ".");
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
