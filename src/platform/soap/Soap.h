// Soap.h - SOAP 1.1 calls in RPC style with SOAP encoding, or in document
// style with literal parts, over TIdHTTP.
//
// Document/literal (InvokeLiteral): the body holds <operation xmlns="namespace">
// with one element per parameter; a record holds its fields as elements, a
// nil one is <name xsi:nil="true"/>. Its reply is read as below.
//
// A call is one POST of an envelope to the endpoint, with the interface's
// SOAP action in the SOAPAction header:
//
//   <SOAP-ENV:Envelope ...><SOAP-ENV:Body SOAP-ENV:encodingStyle="...">
//     <NS1:operation xmlns:NS1="namespace">
//       <param xsi:type="xsd:string">text, escaped</param> ...
//   </NS1:operation></SOAP-ENV:Body></SOAP-ENV:Envelope>
//
// The reply's body holds <operationResponse> whose first element child is
// the result. Elements are matched by local name, whatever their prefix;
// a value with href="#id" is the element of that id anywhere in the body
// (multi-references), so arrays and records read alike inline or by
// reference. A reference that loops or names no element is a reply error.
//
// Failures, each a platform::Exception:
//   ERemotableException  the reply is a Fault (any status): faultstring as message
//   ESOAPHTTPException   any other status outside 2xx, or no endpoint to call
//   ESOAPReplyError      a 2xx reply that is not XML, not an envelope, or lacks the result
//   platform::http::EIdException  the request did not complete (refused, timed out)
#pragma once

#include "platform/Exception.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {
class TIdHTTP;
}

namespace platform::soap {

/// The service answered with a Fault.
class ERemotableException : public platform::Exception {
 public:
  ERemotableException(std::string faultString, std::string faultCode, std::string detail)
      : Exception(std::move(faultString)), FaultCode(std::move(faultCode)), Detail(std::move(detail)) {}
  std::string FaultCode;
  std::string Detail;  ///< the detail element's text ("" when absent)
};
/// No endpoint, or an HTTP status outside 2xx without a Fault.
class ESOAPHTTPException : public platform::Exception {
 public:
  ESOAPHTTPException(std::string message, int statusCode = 0)
      : Exception(std::move(message)), StatusCode(statusCode) {}
  int StatusCode;  ///< 0 when nothing was sent
};
/// A reply that cannot be read as the operation's answer.
class ESOAPReplyError : public platform::Exception {
 public:
  using Exception::Exception;
};

/// One parameter of a call: written as <Name xsi:type="XsdType">Value</Name>.
struct TSoapParam {
  std::string Name;
  std::string XsdType;  ///< "xsd:string", "xsd:int", ...
  std::string Value;
};

/// A value of a reply, references resolved: its element's local name, its
/// text (leaves) and its element children in document order.
struct TSoapValue {
  std::string Name;
  std::string Text;
  bool Nil = false;  ///< xsi:nil="true"
  std::vector<TSoapValue> Items;
  /// The first child of that local name; nullptr when none.
  const TSoapValue* Find(std::string_view name) const;
  /// Its text; "" when absent or nil.
  std::string ChildText(std::string_view name) const;
};

/// One element of a document/literal body: a leaf's text, nil, or a record's elements.
struct TSoapElemento {
  std::string Name{};
  std::string Text{};
  bool Nil = false;
  bool Registro = false;  ///< holds Items (possibly none) instead of text
  std::vector<TSoapElemento> Items{};
};

/// How an interface is addressed (the invokable registration).
struct TSoapInterface {
  std::string Namespace;     ///< the operation element's namespace
  std::string SoapAction;    ///< "%operationName%" is replaced by the operation
  /// The request's text encoding: "utf-8", or "ISO-8859-1" (a character
  /// outside Latin-1 then travels as a character reference).
  std::string Encoding = "utf-8";
};

/// The request envelope of a call (pure).
std::string SoapEnvelope(const TSoapInterface& intf, std::string_view operation,
                         std::span<const TSoapParam> params);
/// The document/literal request envelope of a call (pure).
std::string SoapEnvelopeLiteral(const TSoapInterface& intf, std::string_view operation,
                                std::span<const TSoapElemento> params);
/// The result of an operation's reply text (pure); throws as the header says.
TSoapValue LeRespostaSoap(std::string_view xml, std::string_view operation);
/// The address of a WSDL's service and port (soap:address location); ESOAPReplyError otherwise.
std::string EnderecoDoWsdl(std::string_view wsdl, std::string_view service, std::string_view port);

/// The remote-invocation object: an endpoint, or a WSDL with its service and
/// port, and the HTTP client that carries the calls.
class THTTPRIO {
 public:
  THTTPRIO();
  ~THTTPRIO();
  THTTPRIO(const THTTPRIO&) = delete;
  THTTPRIO& operator=(const THTTPRIO&) = delete;

  std::string URL;           ///< the endpoint, when no WSDL is given
  std::string WSDLLocation;  ///< read once, at the first call
  std::string Service;
  std::string Port;
  platform::http::TIdHTTP& HTTP();

  /// URL, or the WSDL's address for Service and Port; ESOAPHTTPException when neither is set.
  std::string Endpoint();
  /// Posts the call and returns its result; with Credenciais (a password among the
  /// parameters) only over https unless the HTTP client allows plain http
  /// (ECredenciaisSemTLS, nothing sent).
  TSoapValue Invoke(const TSoapInterface& intf, std::string_view operation,
                    std::span<const TSoapParam> params, bool Credenciais = false);

  /// Posts a document/literal call; with Credenciais (a password in the body) only over
  /// https unless the HTTP client allows plain http (ECredenciaisSemTLS, nothing sent).
  TSoapValue InvokeLiteral(const TSoapInterface& intf, std::string_view operation,
                           std::span<const TSoapElemento> params, bool Credenciais);

 private:
  TSoapValue post(const TSoapInterface& intf, std::string_view operation, const std::string& envelope,
                  bool credenciais);
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace platform::soap
