// Soap.cpp - SOAP 1.1 RPC calls: the envelope written as text with every
// value escaped, the reply read with pugixml (local names, multi-references
// resolved), a WSDL's address, and the remote-invocation object over TIdHTTP.
#include "platform/soap/Soap.h"

#include "platform/SysUtils.h"
#include "platform/http/Http.h"

#include <pugixml.hpp>

#include <map>
#include <set>

namespace platform::soap {

namespace {

// Turns an operation and its parameters into envelope text, posts it, and turns the reply into a
// tree of values that owns its strings. A call builds the envelope first, so text that cannot be
// sent fails before any request; post() then finds the address, applies the TLS rule, sets the
// action header and sends. The reply is parsed, checked for a Fault and only then searched for the
// response element, whose first element child is expanded with references followed. Parsed nodes
// are handles into their document, so each document is kept in a local while its nodes are in use.
constexpr const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kEncodingNs = "http://schemas.xmlsoap.org/soap/encoding/";
/// Nesting a reply may have, and values it may expand to (shared references
/// count each time): larger ones are refused rather than walked.
constexpr int kProfundidadeMaxima = 64;
constexpr std::size_t kValoresMaximos = 100000;

// Cuts at the first colon: "soap:address" gives "address", and a name without a colon comes back
// whole. The view points into the caller's string, so it must not outlive the node it came from.
std::string_view localName(const char* qualified) {
  std::string_view n(qualified);
  const std::size_t c = n.find(':');
  return c == std::string_view::npos ? n : n.substr(c + 1);
}

// Looks at direct children only and skips text and comments. A null node has no children, so
// lookups can be chained without a check between them.
pugi::xml_node child(pugi::xml_node n, std::string_view local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && localName(c.name()) == local) return c;
  return {};
}

pugi::xml_node firstElement(pugi::xml_node n) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return c;
  return {};
}

/// An attribute by local name ("xsi:nil" as "nil").
pugi::xml_attribute attribute(pugi::xml_node n, std::string_view local) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
    if (localName(a.name()) == local) return a;
  return {};
}

bool latin1(const TSoapInterface& intf) {
  return platform::SameText(intf.Encoding, "ISO-8859-1") || platform::SameText(intf.Encoding, "latin1");
}

/// UTF-8 text as Latin-1 bytes, other characters as character references; text
/// that is not UTF-8 is refused rather than sent garbled.
std::string paraLatin1(std::string_view t) {
  // Works on the finished envelope, after escape(): done earlier, the ampersand of each character
  // reference written here would itself be escaped.
  std::string r;
  r.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      r += char(c);
      ++i;
      continue;
    }
    // Sequence length from the lead byte. Stray continuation bytes (0x80 to 0xBF) and 0xC0, 0xC1
    // and 0xF8 upward give 0, which is refused below.
    const int n = c >= 0xF8 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > t.size()) throw platform::Exception("SOAP: o texto a enviar não é UTF-8 válido");
    // The shift leaves the lead byte's payload: mask 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. "ã" is C3 A3: C3 gives 3, then (3 << 6) | 0x23 is 0xE3, one Latin-1 byte. "–" is E2 80
    // 93: it gives 0x2013, sent as "&#8211;".
    unsigned cp = c & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(t[i + k]);
      if ((b & 0xC0) != 0x80) throw platform::Exception("SOAP: o texto a enviar não é UTF-8 válido");
      cp = (cp << 6) | (b & 0x3F);
    }
    i += n;
    if (cp < 0x100) r += char(cp);
    else r += "&#" + std::to_string(cp) + ";";
  }
  return r;
}

// Appends to out, and serves element text and double-quoted attribute values alike, hence the
// quotes. A carriage return goes as a reference because XML parsers turn a raw one into a line
// feed. The cast to unsigned keeps UTF-8 bytes above 0x7F, negative where char is signed, from
// being taken for control characters. On a throw, out holds the text up to the refused character.
void escape(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\r': out += "&#13;"; break;
      default:
        // XML 1.0 cannot carry the other control characters, escaped or not.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
          throw platform::Exception("SOAP: o texto a enviar tem um caractere de controle (código " +
                                    std::to_string(int(c)) + ")");
        out += c;
    }
  }
}

// The returned node belongs to doc, which has to stay alive while the node is used.
pugi::xml_node body(const pugi::xml_document& doc) {
  const pugi::xml_node env = firstElement(doc);
  if (!env || localName(env.name()) != "Envelope")
    throw ESOAPReplyError("SOAP: a resposta não é um envelope SOAP");
  const pugi::xml_node b = child(env, "Body");
  if (!b) throw ESOAPReplyError("SOAP: o envelope da resposta não tem Body");
  return b;
}

pugi::xml_document parse(std::string_view xml, const char* what) {
  pugi::xml_document doc;
  // load_buffer copies the text, so the document does not depend on xml afterwards. With
  // encoding_auto the encoding is detected from the data, and pugixml hands names and text back as
  // UTF-8, also for a reply in ISO-8859-1.
  const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
  if (!r)
    throw ESOAPReplyError(std::string("SOAP: ") + what + " não é XML (" + r.description() +
                          ", posição " + std::to_string(r.offset) + ")");
  return doc;
}

/// The Fault of a body as an exception, when the body holds one.
void throwFault(pugi::xml_node b) {
  // Returns quietly when there is no Fault. A Fault lacking faultstring or faultcode still throws,
  // with "" in its place, since a null pugixml node reads as empty text.
  const pugi::xml_node f = child(b, "Fault");
  if (!f) return;
  const pugi::xml_node detail = child(f, "detail");
  throw ERemotableException(child(f, "faultstring").text().get(), child(f, "faultcode").text().get(),
                            detail ? detail.text().get() : "");
}

// Expands one reply into TSoapValue trees. The constructor indexes ids over the whole body,
// because referenced elements usually stand beside the response element and may come after the
// reference to them. The path set and the value counter live as long as the object, so the limit
// covers the reply as a whole.
class Leitor {
 public:
  explicit Leitor(pugi::xml_node b) {
    struct Ids : pugi::xml_tree_walker {
      std::map<std::string, pugi::xml_node>* ids;
      bool for_each(pugi::xml_node& n) override {
        // emplace keeps the first element when an id occurs twice. Returning true carries the walk
        // on through the rest of the body.
        if (n.type() == pugi::node_element)
          if (const pugi::xml_attribute id = n.attribute("id")) ids->emplace(id.value(), n);
        return true;
      }
    } walker;
    walker.ids = &m_ids;
    b.traverse(walker);
  }

  // Depth-first: resolves the element, reads nil and content from its target, and recurses into
  // the target's element children. The result starts at depth 0, so depth 64 is still read and 65
  // is refused.
  TSoapValue valor(pugi::xml_node n, int profundidade) {
    if (profundidade > kProfundidadeMaxima) throw ESOAPReplyError("SOAP: resposta aninhada demais");
    if (++m_valores > kValoresMaximos) throw ESOAPReplyError("SOAP: resposta grande demais");
    TSoapValue v;
    // The name comes from the referring element, not from the target: <item href="#2"/> stays
    // "item" whatever the element with id 2 is called.
    v.Name = std::string(localName(n.name()));
    const pugi::xml_node alvo = resolve(n);
    const std::string nil = attribute(alvo, "nil").value();
    v.Nil = nil == "true" || nil == "1";
    bool elementos = false;
    for (pugi::xml_node c = alvo.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      elementos = true;
      v.Items.push_back(valor(c, profundidade + 1));
    }
    // Text is kept for leaves only, so the whitespace between a record's fields does not end up in
    // its Text.
    if (!elementos) v.Text = alvo.text().get();
    // Leaves the path once the subtree is done. The set therefore holds ancestors only, and two
    // siblings may refer to the same element without being taken for a loop.
    m_caminho.erase(alvo.internal_object());
    return v;
  }

 private:
  /// The element a value stands for: itself, or the one its href names.
  pugi::xml_node resolve(pugi::xml_node n) {
    pugi::xml_node alvo = n;
    const pugi::xml_attribute href = n.attribute("href");
    if (href) {
      const std::string_view ref = href.value();
      if (ref.empty() || ref[0] != '#') throw ESOAPReplyError("SOAP: referência externa não suportada: " + std::string(ref));
      auto it = m_ids.find(std::string(ref.substr(1)));
      if (it == m_ids.end()) throw ESOAPReplyError("SOAP: a referência " + std::string(ref) + " não existe na resposta");
      alvo = it->second;
    }
    // The insertion fails when the target is already being expanded further up, which is how a
    // loop is recognised before it recurses.
    if (!m_caminho.insert(alvo.internal_object()).second)
      throw ESOAPReplyError("SOAP: referência circular na resposta");
    return alvo;
  }

  std::map<std::string, pugi::xml_node> m_ids;
  std::set<const void*> m_caminho;
  std::size_t m_valores = 0;
};

}  // namespace

// Compares exactly, case included. The pointer goes into Items, so it is valid only while this
// value exists and Items is unchanged.
const TSoapValue* TSoapValue::Find(std::string_view name) const {
  for (const TSoapValue& i : Items)
    if (i.Name == name) return &i;
  return nullptr;
}

std::string TSoapValue::ChildText(std::string_view name) const {
  const TSoapValue* v = Find(name);
  return v && !v->Nil ? v->Text : std::string();
}

std::string SoapEnvelope(const TSoapInterface& intf, std::string_view operation,
                         std::span<const TSoapParam> params) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"" + std::string(latin1(intf) ? "ISO-8859-1" : "utf-8") + "\"?>\n"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"";
  s += kEnvelopeNs;
  s += "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:SOAP-ENC=\"";
  s += kEncodingNs;
  s += "\"><SOAP-ENV:Body SOAP-ENV:encodingStyle=\"";
  s += kEncodingNs;
  // The operation carries the NS1 prefix while the parameters are written without one; as no
  // default namespace is declared, the parameters are in no namespace.
  s += "\"><NS1:";
  s += operation;
  s += " xmlns:NS1=\"";
  escape(s, intf.Namespace);
  s += "\">";
  for (const TSoapParam& p : params) {
    s += "<" + p.Name + " xsi:type=\"" + p.XsdType + "\">";
    escape(s, p.Value);
    s += "</" + p.Name + ">";
  }
  s += "</NS1:";
  s += operation;
  s += "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return latin1(intf) ? paraLatin1(s) : s;
}

namespace {
// Nil is tested first, so a nil element drops its text and its Items. Registro, not the size of
// Items, decides between record and text: an empty record is written as <Lista></Lista>.
void escreveLiteral(std::string& s, const TSoapElemento& e) {
  s += "<" + e.Name;
  if (e.Nil) {
    s += " xsi:nil=\"true\"/>";
    return;
  }
  s += ">";
  if (e.Registro)
    for (const TSoapElemento& i : e.Items) escreveLiteral(s, i);
  else
    escape(s, e.Text);
  s += "</" + e.Name + ">";
}
}  // namespace

std::string SoapEnvelopeLiteral(const TSoapInterface& intf, std::string_view operation,
                                std::span<const TSoapElemento> params) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<soap:Envelope xmlns:soap=\"";
  s += kEnvelopeNs;
  s += "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body><";
  // The namespace is declared as the default one, so the unprefixed parameter and field elements
  // inside inherit it.
  s += operation;
  s += " xmlns=\"";
  escape(s, intf.Namespace);
  s += "\">";
  for (const TSoapElemento& p : params) escreveLiteral(s, p);
  s += "</";
  s += operation;
  s += "></soap:Body></soap:Envelope>";
  return s;
}

TSoapValue LeRespostaSoap(std::string_view xml, std::string_view operation) {
  const pugi::xml_document doc = parse(xml, "a resposta");
  const pugi::xml_node b = body(doc);
  // Comes before the search for the response element: a Fault sent with status 200 would otherwise
  // be reported as a missing response.
  throwFault(b);
  const pugi::xml_node resposta = child(b, std::string(operation) + "Response");
  if (!resposta) throw ESOAPReplyError("SOAP: a resposta não traz " + std::string(operation) + "Response");
  const pugi::xml_node resultado = firstElement(resposta);
  if (!resultado) throw ESOAPReplyError("SOAP: a resposta de " + std::string(operation) + " não traz resultado");
  // The reader gets the whole body rather than the result, so that references to elements outside
  // the response are found.
  return Leitor(b).valor(resultado, 0);
}

std::string EnderecoDoWsdl(std::string_view wsdl, std::string_view service, std::string_view port) {
  const pugi::xml_document doc = parse(wsdl, "o WSDL");
  const pugi::xml_node def = firstElement(doc);
  for (pugi::xml_node s = def.first_child(); s; s = s.next_sibling()) {
    // Service and port names must match exactly, case included. A port without an address, or with
    // an empty location, is passed over and the search goes on.
    if (localName(s.name()) != "service" || s.attribute("name").value() != service) continue;
    for (pugi::xml_node p = s.first_child(); p; p = p.next_sibling()) {
      if (localName(p.name()) != "port" || p.attribute("name").value() != port) continue;
      const pugi::xml_node a = child(p, "address");
      const std::string local = a ? a.attribute("location").value() : "";
      if (!local.empty()) return local;
    }
  }
  throw ESOAPReplyError("SOAP: o WSDL não tem endereço para o serviço " + std::string(service) +
                        " e a porta " + std::string(port));
}

// ---- the remote-invocation object -------------------------------------------------

struct THTTPRIO::Impl {
  platform::http::TIdHTTP http;
  std::string wsdlLido;  ///< the WSDLLocation whose address is below
  std::string enderecoWsdl;
};

THTTPRIO::THTTPRIO() : d(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
THTTPRIO::~THTTPRIO() = default;

platform::http::TIdHTTP& THTTPRIO::HTTP() { return d->http; }

std::string THTTPRIO::Endpoint() {
  // A WSDLLocation takes precedence: URL is not looked at while one is set.
  if (WSDLLocation.empty()) {
    if (URL.empty()) throw ESOAPHTTPException("SOAP: nenhum endereço configurado para o serviço");
    return URL;
  }
  if (d->wsdlLido != WSDLLocation) {
    d->enderecoWsdl = EnderecoDoWsdl(d->http.Get(WSDLLocation), Service, Port);
    // Recorded only after the address was found. If the download or the lookup throws, the
    // location stays unrecorded and the next call tries again.
    d->wsdlLido = WSDLLocation;
  }
  return d->enderecoWsdl;
}

TSoapValue THTTPRIO::Invoke(const TSoapInterface& intf, std::string_view operation,
                            std::span<const TSoapParam> params, bool Credenciais) {
  return post(intf, operation, SoapEnvelope(intf, operation, params), Credenciais);
}

TSoapValue THTTPRIO::InvokeLiteral(const TSoapInterface& intf, std::string_view operation,
                                   std::span<const TSoapElemento> params, bool Credenciais) {
  return post(intf, operation, SoapEnvelopeLiteral(intf, operation, params), Credenciais);
}

TSoapValue THTTPRIO::post(const TSoapInterface& intf, std::string_view operation, const std::string& envelope,
                          bool credenciais) {
  const std::string url = Endpoint();
  const bool tls = url.size() >= 8 && platform::SameText(url.substr(0, 8), "https://");
  if (credenciais && !tls && !d->http.AllowCredentialsOverHttp)
    throw platform::http::ECredenciaisSemTLS("credenciais não são enviadas sem TLS (http) ao serviço " +
                                             std::string(operation));
  std::string acao = intf.SoapAction;
  // The placeholder is 15 characters long, percent signs included, and its first occurrence is
  // replaced: "urn:doc/%operationName%" becomes "urn:doc/Grava".
  if (const std::size_t p = acao.find("%operationName%"); p != std::string::npos)
    acao.replace(p, 15, operation);
  auto& headers = d->http.Request.CustomHeaders;
  // The HTTP client is kept between calls. Without this the header of the previous call would
  // remain and the request would carry two actions.
  std::erase_if(headers, [](const platform::http::TIdHTTPHeader& h) { return h.Name == "SOAPAction"; });
  d->http.Request.AddHeader("SOAPAction", "\"" + acao + "\"");
  std::string resposta;
  try {
    resposta = d->http.Post(url, envelope,
                            latin1(intf) ? "text/xml; charset=ISO-8859-1" : "text/xml; charset=utf-8");
  } catch (const platform::http::EIdHTTPProtocolException& e) {
    // A Fault travels with status 500; anything else is the transport's error.
    try {
      // An ERemotableException thrown here is not an ESOAPReplyError, so it passes the inner
      // handler and reaches the caller. An error page that is no envelope is swallowed there
      // instead, and the HTTP status is reported below.
      const pugi::xml_document doc = parse(e.ErrorMessage, "a resposta");
      throwFault(body(doc));
    } catch (const ESOAPReplyError&) {
    }
    throw ESOAPHTTPException(e.what(), e.ErrorCode);
  }
  return LeRespostaSoap(resposta, operation);
}

}  // namespace platform::soap
