#pragma once
// Late-bound automation as a program starts it: CreateObject and GetObject by ProgID. What they
// return is a Dispatch; the calls on it go to a server process through an AutomationChannel.

#include <QString>
#include <functional>

#include "platform/dispatch.h"
#include "platform/runtime_error.h"

namespace qn {

// A new instance of the class registered for `progId` (its LocalServer, a server executable,
// from this user's registry or else the machine-wide one), in a fresh or reused server process.
// Throws 429 "ActiveX component can't create object" when the class is not registered or the
// server cannot start.
Dispatch CreateObject(const QString& progId);

// With an empty path: the live instance of `progId` from the running-object table; never starts
// anything. Throws 429 when none is live. A non-empty path (open a file) is not supported: 429.
Dispatch GetObject(const QString& path, const QString& progId);

// An in-process class object for `progId`, which CreateObject uses before the registry (as a
// class registered by the running program takes precedence), and an active object that
// GetObject finds before the running-object table. Empty functions revoke them. For tests that
// stand in for the word processor.
void RegisterClassObject(const QString& progId, std::function<Dispatch()> factory);
void RegisterActiveObject(const QString& progId, std::function<Dispatch()> running);

}  // namespace qn
