// FaultInjection.h - test seam: make the Nth database write, or query, fail.
//
// Every statement the dataset layer sends through Session::Execute counts as
// one write. With FailNthWrite(n) the nth write from now throws EDatabaseError
// "Simulated write failure" before reaching the engine; 0 disables.
// FailNthQuery(n) does the same for the nth query a dataset opens
// ("Simulated query failure").
#pragma once

namespace platform::db {

void FailNthWrite(int n);
/// Writes counted since the last FailNthWrite call.
int WritesSeen();

void FailNthQuery(int n);
/// Queries opened since the last FailNthQuery call.
int QueriesSeen();

}  // namespace platform::db
