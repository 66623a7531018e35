#pragma once
// Ends the program at once, from wherever it is (also from inside a nested wait): every child
// process group is killed first, so nothing outlives the program, then our unfinished files are
// removed. Settings need no saving: each is written when it changes, and every registry write
// is its own transaction.

namespace qn {

[[noreturn]] void EndProgram(int exitCode = 0);

}  // namespace qn
