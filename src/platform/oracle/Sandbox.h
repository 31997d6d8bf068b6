// Sandbox.h - a session whose every change is undone at once, for fuzzing.
//
// The session runs on a private in-memory copy of an image
// (Session::Snapshot) inside one transaction that nothing it runs can end:
// its own transactions, COMMIT included, are savepoints inside it, and
// statements that would reach past it (ATTACH, DETACH, PRAGMA, the
// engine's transaction statements) fail with ORA-01031; no text or blob
// grows past 16 MiB (ORA-01489). ResetSandbox rolls
// all of it back and forgets the session's state (user, roles, routine
// state, sequence marks), keeping the connection and its compiled schema,
// so the next run starts exactly where the first did at little cost.
#pragma once

#include <memory>
#include <string>

namespace platform::oracle {

class Session;

/// A sandbox on a copy of image; no routines are registered.
std::unique_ptr<Session> OpenSandbox(const std::string& image);
/// Back to the image and a new session's state; false for a session that is no sandbox, or whose
/// holding transaction the engine abandoned (open a new one then).
bool ResetSandbox(Session& s);

}  // namespace platform::oracle
