#pragma once
// Registers our word-processor server in the current registry, as set-up does for a user.

namespace qn::test {

void RegisterWordServer();

}  // namespace qn::test
