// DLLSafeTrace.h - the one export of the SafeTrace client library
// (DLLSafeTrace.dll in the host's folder), as the traceability export calls it.
#pragma once

extern "C" {

/// Posts xml (one order's message, lines ended by CR LF) to url with user and
/// password as basic authentication; answers the reply's body, or "FALHA: "
/// and the reason when the request fails or is refused. Texts are
/// zero-terminated, 8-bit; the reply stays valid until the next call or the
/// library's unloading. Never throws.
__attribute__((visibility("default"))) const char* envioXML(const char* url, const char* xml, const char* usuario,
                                                             const char* senha);

/// The export's type, for a caller that looks it up by name.
using EnvioXMLFunc = const char* (*)(const char* url, const char* xml, const char* usuario, const char* senha);
}
