// FaultInjection.h - test seam: make the Nth database write fail.
//
// Every statement the dataset layer sends through Session::Execute counts as
// one write. With FailNthWrite(n) the nth write from now throws EDatabaseError
// "Simulated write failure" before reaching the engine; 0 disables.
#pragma once

namespace platform::db {

void FailNthWrite(int n);
/// Writes counted since the last FailNthWrite call.
int WritesSeen();

}  // namespace platform::db
