// DemoNotas.h - the demo data set's entry invoices (see DemoNotas.cpp).
#pragma once

namespace platform::oracle {
class Session;
}

namespace suite {

/// Two companies' parties, categories and entry invoices, dated back from
/// today; inside the caller's transaction.
void LoadDemoInvoices(platform::oracle::Session& s);
/// What a demo database made by an earlier version holds differently, set as LoadDemoInvoices sets it now;
/// inside the caller's transaction, any number of times.
void UpdateDemoInvoices(platform::oracle::Session& s);
/// The NF-e of invoice 1010 complete for the document manager (DemoEDoc.cpp); any number of times.
void LoadDemoEDoc(platform::oracle::Session& s);
/// Company 1's documents reported by the tax authority, with their manifests (DemoMde.cpp).
void LoadDemoManifestos(platform::oracle::Session& s);
/// What the multi-CT-e import of those CT-e needs to save them unattended (DemoMde.cpp); once.
void LoadDemoFreteMultiCTe(platform::oracle::Session& s);
/// Commitments, cost objects, accounts and a distribution table of both companies (DemoDistribuicao.cpp).
void LoadDemoDistribuicao(platform::oracle::Session& s);
/// Categories with automatic tax rules and asset control, materials, a warehouse, accounts and a
/// trip's expenses for typing items (DemoItens.cpp).
void LoadDemoItens(platform::oracle::Session& s);
/// The payable titles of company 2's invoices 2001 to 2003 and what the payable screens read (DemoTitulos.cpp).
void LoadDemoTitulos(platform::oracle::Session& s);
/// Company 2's invoices, categories and parameters that show the record editor's optional areas, and the
/// cost system's start (DemoAreas.cpp); a database that holds them keeps them.
void LoadDemoAreas(platform::oracle::Session& s);
/// The notification composer's process, texts and parties' addresses (DemoNotificacoes.cpp); once.
void LoadDemoNotificacoes(platform::oracle::Session& s);
/// The bank registry's demo rows (DemoBancos.cpp); nothing when banks exist.
void LoadDemoBancos(platform::oracle::Session& s);
/// The launch forms and purposes of the database-listed paying banks (DemoModalidadesPagto.cpp); once.
void LoadDemoModalidadesPagto(platform::oracle::Session& s);
/// The receivables, ranges, homologation row and parameters the boleto screens read (DemoBoletos.cpp);
/// loaded by LoadDemoBancos.
void LoadDemoBoletos(platform::oracle::Session& s);
/// A printable invoice for the dot-matrix layouts, on a company of its own (DemoImpressao.cpp): loaded by
/// the host's demo and the print tests, not by LoadDemoData; a database that holds it keeps it.
void LoadDemoImpressao(platform::oracle::Session& s);
/// The rows that bring the screens table's last forms within reach (DemoTelas.cpp); each group once.
void LoadDemoTelas(platform::oracle::Session& s);

}  // namespace suite
