// FaultInjection.cpp - the "fail the Nth write" and "Nth query" seams, the counted write and query.
#include "platform/db/FaultInjection.h"

#include "platform/db/DBTypes.h"
#include "platform/db/Write_p.h"

namespace platform::db {

namespace {

// Counts database writes and queries in file-level globals and throws EDatabaseError in place of
// the one whose number equals the armed value.
int g_failAt = 0;
int g_seen = 0;
int g_queryFailAt = 0;
int g_queriesSeen = 0;

}  // namespace

void FailNthWrite(int n) {
  g_failAt = n;
  g_seen = 0;
}

int WritesSeen() { return g_seen; }

void FailNthQuery(int n) {
  g_queryFailAt = n;
  g_queriesSeen = 0;
}

int QueriesSeen() { return g_queriesSeen; }

void CountQuery() {
  ++g_queriesSeen;
  if (g_queryFailAt > 0 && g_queriesSeen == g_queryFailAt) {
    // Disarmed before the throw, so a retry is counted but goes through.
    g_queryFailAt = 0;
    throw EDatabaseError("Simulated query failure");
  }
}

std::int64_t ExecuteWrite(oracle::Session& session, std::string_view sql, oracle::Binds& binds) {
  ++g_seen;
  if (g_failAt > 0 && g_seen == g_failAt) {
    g_failAt = 0;
    throw EDatabaseError("Simulated write failure");
  }
  // Engine errors leave as EDatabaseError, so callers handle one type for real and simulated
  // failures alike.
  try {
    return session.Execute(sql, binds);
  } catch (const oracle::OracleError& e) {
    throw EDatabaseError(e.what());
  }
}

}  // namespace platform::db
