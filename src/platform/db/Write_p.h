// Write_p.h - every database write of the dataset layer passes here.
#pragma once

#include "platform/oracle/Session.h"

#include <cstdint>
#include <string_view>

namespace platform::db {

/// Session::Execute behind the fault seam; engine errors become EDatabaseError.
std::int64_t ExecuteWrite(oracle::Session& session, std::string_view sql, oracle::Binds& binds);

}  // namespace platform::db
