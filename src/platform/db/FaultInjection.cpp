// FaultInjection.cpp - the "fail the Nth write" seam and the counted write.
#include "platform/db/FaultInjection.h"

#include "platform/db/DBTypes.h"
#include "platform/db/Write_p.h"

namespace platform::db {

namespace {

int g_failAt = 0;
int g_seen = 0;

}  // namespace

void FailNthWrite(int n) {
  g_failAt = n;
  g_seen = 0;
}

int WritesSeen() { return g_seen; }

std::int64_t ExecuteWrite(oracle::Session& session, std::string_view sql, oracle::Binds& binds) {
  ++g_seen;
  if (g_failAt > 0 && g_seen == g_failAt) {
    g_failAt = 0;
    throw EDatabaseError("Simulated write failure");
  }
  try {
    return session.Execute(sql, binds);
  } catch (const oracle::OracleError& e) {
    throw EDatabaseError(e.what());
  }
}

}  // namespace platform::db
