// DateUtils_test.cpp - ISO 8601 texts and the zone conversions, in a zone
// with an offset (São Paulo, -03:00 all year since 2019) and one with summer
// time (Berlin).
#include "platform/DateUtils.h"

#include "platform/tests/Fuso.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;
using platform::teste::Fuso;

namespace {

// Days are the whole part of a TDateTime and the time of day its fraction, so the two encoded
// parts can simply be added.
TDateTime Em(int a, int m, int d, int h, int n, int s, int ms = 0) { return EncodeDate(a, m, d) + EncodeTime(h, n, s, ms); }
// Comparing as text to the millisecond keeps floating-point noise from the offset arithmetic out
// of the checks.
std::string Texto(TDateTime t) { return FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", t); }

TEST(DateUtils, ZonaDoSistema) {
  {
    // The inner block ends this zone before the next one is set. At -03:00, 22:07 on the 5th is
    // 01:07 UTC on the 6th, so the date has to roll as well.
    Fuso f("America/Sao_Paulo");
    EXPECT_EQ(Texto(ToUniversalTime(Em(2024, 3, 5, 22, 7, 9, 250))), "06/03/2024 01:07:09.250");
    EXPECT_EQ(Texto(ToLocalTime(Em(2024, 3, 6, 1, 7, 9))), "05/03/2024 22:07:09.000");
    EXPECT_EQ(DateToISO8601(Em(2024, 3, 5, 22, 7, 9, 250), false), "2024-03-05T22:07:09.250-03:00");
  }
  Fuso f("Europe/Berlin");
  // Berlin is one hour ahead of UTC in January and two in July, so the offset must come from the
  // date being converted, not from today.
  EXPECT_EQ(Texto(ToUniversalTime(Em(2024, 1, 10, 12, 0, 0))), "10/01/2024 11:00:00.000");
  EXPECT_EQ(Texto(ToUniversalTime(Em(2024, 7, 10, 12, 0, 0))), "10/07/2024 10:00:00.000");
  EXPECT_EQ(DateToISO8601(Em(2024, 7, 10, 12, 0, 0), false), "2024-07-10T12:00:00.000+02:00");
  // Without the false argument the value is taken as already UTC: it gets a Z and its hours stay
  // put.
  EXPECT_EQ(DateToISO8601(Em(2024, 7, 10, 12, 0, 0)), "2024-07-10T12:00:00.000Z");
}

TEST(DateUtils, LeituraDoISO8601) {
  Fuso f("America/Sao_Paulo");
  struct Caso {
    const char* texto;
    const char* universal;  ///< nullptr: refused
  };
  // A text with no zone is read as UTC. An offset is subtracted: 23:30 at +0130 is 22:00 UTC.
  // Seconds, or the whole time, may be left out.
  const Caso casos[] = {
      {"2024-03-05T14:07:09.123Z", "05/03/2024 14:07:09.123"},
      {"2024-03-05T14:07:09Z", "05/03/2024 14:07:09.000"},
      {"2024-03-05T14:07:09", "05/03/2024 14:07:09.000"},
      {"2024-03-05T14:07:09.1234567-03:00", "05/03/2024 17:07:09.123"},
      {"2024-03-05T23:30:00+0130", "05/03/2024 22:00:00.000"},
      {"2024-03-05T14:07+01", "05/03/2024 13:07:00.000"},
      {"2024-03-05", "05/03/2024 00:00:00.000"},
      // refused
      {"", nullptr},
      {"05/03/2024", nullptr},
      {"2024-02-30T00:00:00Z", nullptr},
      {"2024-03-05T25:00:00Z", nullptr},
      {"2024-03-05T14:07:09Zx", nullptr},
      {"2024-03-05T14:07:09.Z", nullptr},
      {"2024-03-05T14:07:09+3", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    // The -1 is a marker that a refused text must not overwrite.
    TDateTime t = -1;
    EXPECT_EQ(TryISO8601ToDate(c.texto, t), c.universal != nullptr);
    if (c.universal) EXPECT_EQ(Texto(t), c.universal);
    else EXPECT_EQ(t, -1);
  }
  TDateTime local = 0;
  // With false the result is in the system zone: 14:07 UTC becomes 11:07 at -03:00.
  ASSERT_TRUE(TryISO8601ToDate("2024-03-05T14:07:09Z", local, false));
  EXPECT_EQ(Texto(local), "05/03/2024 11:07:09.000");
}

}  // namespace
