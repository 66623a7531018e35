// The application title: the product name cut before its last word, and shorter than 41.

#include <gtest/gtest.h>

#include "base/app_title.h"

namespace qn {
namespace {

TEST(AppTitle, CutsBeforeTheLastSpaceThenWhileLongerThanForty) {
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"Quennivar", "Quennivar"},  // no space: nothing to cut
        {"Doc To DjVu Converter", "Doc To DjVu"},
        {"Trailing ", "Trailing"},
        {" Leading", ""},
        {"A fairly long product name that keeps going on and on",
         "A fairly long product name that keeps"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AppTitleFor(c.name), c.title) << c.name;
}

TEST(AppTitle, TheProgramTitleIsTheProductName) {
    SetAppTitle();
    EXPECT_EQ(AppTitle(), "Quennivar");
}

}  // namespace
}  // namespace qn
