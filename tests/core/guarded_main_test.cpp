// The top of every program: nothing that escapes ends it with abort().

#include "platform/guarded_main.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/registry_file.h"
#include "platform/registry_types.h"

namespace qn {
namespace {

// GuardedMain returns the body's own status when the body returns normally, without calling the
// clean-up. Anything thrown, whether a RegistryError, a standard exception or an int, becomes the
// given status 3, and the clean-up is called with 3.
TEST(GuardedMain, WhatEscapesGivesTheProgramsStatusAndItsCleanUp) {
    const RegistryError damaged(ERROR_REGISTRY_CORRUPT, "Opening the registry: the file is corrupt",
                                "the settings file \"/x/registry.sqlite3\" is corrupt");
    const struct {
        const char* what;
        std::function<int()> body;
        int status;
        bool cleanedUp;
    } cases[] = {
        {"a normal end", [] { return 5; }, 5, false},
        {"a registry fault", [&]() -> int { throw damaged; }, 3, true},
        {"a standard exception", []() -> int { throw std::runtime_error("boom"); }, 3, true},
        {"anything else", []() -> int { throw 42; }, 3, true},
    };
    for (const auto& c : cases) {
        // -1 shows that the clean-up never ran.
        int cleanedUpWith = -1;
        EXPECT_EQ(GuardedMain("test", 3, c.body, [&](int status) { cleanedUpWith = status; }),
                  c.status)
            << c.what;
        EXPECT_EQ(cleanedUpWith, c.cleanedUp ? 3 : -1) << c.what;
    }
    // TopLevelCause returns the third constructor argument alone, without the operation text that
    // comes before it.
    EXPECT_EQ(TopLevelCause(damaged), "the settings file \"/x/registry.sqlite3\" is corrupt")
        << "the cause alone, naming the file";
    EXPECT_TRUE(IsDamagedRegistry(damaged));
    // Whether a registry counts as damaged depends on the error code: ERROR_REGISTRY_CORRUPT
    // counts, while ERROR_ACCESS_DENIED does not.
    EXPECT_FALSE(IsDamagedRegistry(RegistryError(ERROR_ACCESS_DENIED, "d", "read-only")))
        << "a file one may not write is not damaged: it is never moved aside";
    // The hint drops the message's final period and continues after "; " with a path to the
    // recover command.
    EXPECT_TRUE(WithRecoverHint("the file is corrupt.").startsWith("the file is corrupt; /"))
        << WithRecoverHint("x").toStdString();
    EXPECT_TRUE(
        WithRecoverHint("x").endsWith("/quennivar-reg recover moves it aside and starts "
                                      "afresh"));
}

}  // namespace
}  // namespace qn
