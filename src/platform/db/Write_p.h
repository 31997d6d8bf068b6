// Write_p.h - every database write, and every query a dataset opens, of the dataset layer passes here.
#pragma once

#include "platform/oracle/Session.h"

#include <cstdint>
#include <string_view>

namespace platform::db {

/// Session::Execute behind the fault seam; engine errors become EDatabaseError.
std::int64_t ExecuteWrite(oracle::Session& session, std::string_view sql, oracle::Binds& binds);
/// Counts a query a dataset opens; EDatabaseError when the query seam says this one fails.
void CountQuery();

}  // namespace platform::db
