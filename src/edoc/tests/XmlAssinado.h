// XmlAssinado.h - authorised NF-e and CT-e XML signed as the manager gives it, for the
// tests: a throw-away RSA key and self-signed certificate made by openssl in
// a private temporary folder (once per test binary), the nfeProc (cteProc) signed over
// its infNFe (infCte) by xmlsec1 (enveloped, C14N, RSA-SHA256), and the check that a
// stored text still verifies against that certificate.
//
// For tests only: it runs the two Debian tools through the shell with
// arguments it builds itself (paths of its own folder; no outside text).
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace edoc::teste {

/// The folder holding k.pem and c.pem.
inline const std::string& PastaAssinatura() {
  static const std::string pasta = [] {
    char modelo[] = "/tmp/edoc_xmlsec_XXXXXX";
    if (!mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
    const std::string p = modelo;
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + p + "/k.pem -out " + p +
                            "/c.pem -days 2 -subj /CN=Teste-NFe >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl req");
    return p;
  }();
  return pasta;
}

inline void EscreveArquivo(const std::string& caminho, const std::string& texto) {
  std::ofstream o(caminho, std::ios::binary);
  o << texto;
}

inline std::string LeArquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The template signed by xmlsec1 over its element `id` ("namespace:element"),
/// from "<raiz" through "</raiz>".
inline std::string Assina(const std::string& modelo, const std::string& id, const std::string& raiz) {
  const std::string& p = PastaAssinatura();
  EscreveArquivo(p + "/modelo.xml", modelo);
  const std::string cmd = "xmlsec1 --sign --privkey-pem " + p + "/k.pem," + p + "/c.pem --id-attr:Id " + id +
                          " --output " + p + "/assinado.xml " + p + "/modelo.xml >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("xmlsec1 --sign");
  std::string xml = LeArquivo(p + "/assinado.xml");
  const std::size_t ini = xml.find("<" + raiz);
  const std::size_t fim = xml.rfind("</" + raiz + ">");
  return xml.substr(ini, fim + raiz.size() + 3 - ini);
}

/// The signed nfeProc of this 44-digit key, from "<nfeProc" through "</nfeProc>";
/// with a recipient's name (UTF-8) when `destinatario` is not empty.
inline std::string XmlAssinado(const std::string& chave, const std::string& destinatario = {}) {
  const std::string modelo =
      "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe><infNFe Id=\"NFe" + chave +
      "\" versao=\"4.00\"><ide><nNF>" + chave.substr(25, 9) +
      "</nNF></ide>" +
      (destinatario.empty() ? std::string() : "<dest><xNome>" + destinatario + "</xNome></dest>") +
      "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
      "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
      "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><Reference URI=\"#NFe" +
      chave +
      "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
      "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
      "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference></SignedInfo>"
      "<SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature></NFe>"
      "<protNFe versao=\"4.00\"><infProt><chNFe>" +
      chave + "</chNFe></infProt></protNFe></nfeProc>";
  return Assina(modelo, "http://www.portalfiscal.inf.br/nfe:infNFe", "nfeProc");
}

/// The signed cteProc of this 44-digit key (signed over its infCte, as the NF-e's),
/// with the sender's name (UTF-8) `remetente`.
inline std::string XmlAssinadoCTe(const std::string& chave, const std::string& remetente) {
  // declared UTF-8, so that xmlsec1 writes the name's letters as they are
  const std::string modelo =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><CTe><infCte Id=\"CTe" + chave +
      "\" versao=\"3.00\"><ide><nCT>" + chave.substr(25, 9) + "</nCT></ide><rem><xNome>" + remetente +
      "</xNome></rem></infCte><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
      "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
      "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><Reference URI=\"#CTe" +
      chave +
      "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
      "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
      "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/></Reference></SignedInfo>"
      "<SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature></CTe>"
      "<protCTe versao=\"3.00\"><infProt><chCTe>" +
      chave + "</chCTe></infProt></protCTe></cteProc>";
  return Assina(modelo, "http://www.portalfiscal.inf.br/cte:infCte", "cteProc");
}

/// xmlsec1 --verify of a stored text against the fixture's certificate; `id`
/// names the signed element ("namespace:element").
inline bool XmlVerifica(const std::string& xml, const std::string& id = "http://www.portalfiscal.inf.br/nfe:infNFe") {
  const std::string& p = PastaAssinatura();
  EscreveArquivo(p + "/verifica.xml", xml);
  const std::string cmd = "xmlsec1 --verify --pubkey-cert-pem " + p + "/c.pem --id-attr:Id " + id + " " + p +
                          "/verifica.xml >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace edoc::teste
