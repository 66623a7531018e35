#pragma once
// A stand-in word-processor server process that lists its live instance in the running-object
// table as the real server does, so tests can tell whose instance a live one is. The test
// program itself serves when started with "--channel-fd=3" (as the pool starts a server).
// Every request that reaches it through the table is written, one line each ("attach", "get
// <name>"), to the file named by $QN_ASKED_LOG when that is set.

#include <QString>
#include <memory>

namespace qn {
class AutomationChannel;
}

namespace qn::test {

// When this process was started as the server, serves until its channel closes and exits;
// otherwise returns false. Call it from a namespace-scope initializer of the test file.
bool RunListedWordServerIfAsked();

// Registers this test program as the server CreateObject starts for "Word.Application".
void RegisterListedWordServer();

// Starts this test program as a server the way another program would, not through our pool,
// and creates an instance in it. The instance lives while the channel is open.
std::shared_ptr<AutomationChannel> StartServerAsAnotherProgram();

}  // namespace qn::test
