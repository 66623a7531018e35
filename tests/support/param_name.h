#pragma once
// Readable names for parameterised tests, so ctest's output names the case that failed
// (a document's file name) instead of the parameter's bytes.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace qn::test {

// `text` with every character a test name cannot hold replaced by "_".
inline std::string ParamName(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text.empty() ? std::string("_") : text;
}

// Names each case after the file its parameter names (`param.file`, path cut off).
struct FileParamName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        std::string file = info.param.file;
        return ParamName(file.substr(file.rfind('/') + 1));
    }
};

}  // namespace qn::test
