// DemoNotas.h - the demo data set's entry invoices (see DemoNotas.cpp).
#pragma once

namespace platform::oracle {
class Session;
}

namespace suite {

/// Two companies' parties, categories and entry invoices, dated back from
/// today; inside the caller's transaction.
void LoadDemoInvoices(platform::oracle::Session& s);

}  // namespace suite
