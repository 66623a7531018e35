#include "convert/pdf_page_count.h"

#include <QFile>
#include <climits>
#include <string_view>

namespace qn {

namespace {

using View = std::string_view;
constexpr auto kNone = View::npos;
constexpr std::size_t kMaxDigits = 10;
constexpr std::size_t kHeaderWindow = 1024;  // readers accept junk before "%PDF-"

struct Ref {
    long long number = 0;
    long long generation = 0;
};

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isDelimiter(char c) {
    return isSpace(c) || View("()<>[]{}/%").find(c) != kNone;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skipSpace(View s, std::size_t at) {
    while (at < s.size() && isSpace(s[at])) ++at;
    return at;
}

// A non-negative integer at `at`, which moves past it.
std::optional<long long> integerAt(View s, std::size_t& at) {
    const std::size_t start = at;
    long long value = 0;
    while (at < s.size() && isDigit(s[at]) && at - start < kMaxDigits)
        value = value * 10 + (s[at++] - '0');
    if (at == start || (at < s.size() && isDigit(s[at]))) return std::nullopt;
    return value;
}

// "N G R" after optional white space at `at`.
std::optional<Ref> referenceAt(View s, std::size_t at) {
    at = skipSpace(s, at);
    const auto number = integerAt(s, at);
    if (!number || at >= s.size() || !isSpace(s[at])) return std::nullopt;
    at = skipSpace(s, at);
    const auto generation = integerAt(s, at);
    if (!generation) return std::nullopt;
    at = skipSpace(s, at);
    if (at >= s.size() || s[at] != 'R' || (at + 1 < s.size() && !isDelimiter(s[at + 1])))
        return std::nullopt;
    return Ref{*number, *generation};
}

// Whether the whole name `name` (with its slash) starts at `at`: "/Pages" is not "/PagesX".
bool nameAt(View s, std::size_t at, View name) {
    const std::size_t end = at + name.size();
    return s.substr(at, name.size()) == name && (end >= s.size() || isDelimiter(s[end]));
}

// Where the value after each whole occurrence of `name` starts, first to last.
template <typename Visit>
bool forEachName(View s, View name, Visit visit) {
    for (std::size_t at = s.find(name); at != kNone; at = s.find(name, at + 1))
        if (nameAt(s, at, name) && visit(at + name.size())) return true;
    return false;
}

// The number and generation written before the "obj" keyword at `at`, if any.
std::optional<Ref> objectHeaderBefore(View s, std::size_t at) {
    std::size_t p = at;
    const auto readBack = [&]() -> std::optional<long long> {
        if (p == 0 || !isSpace(s[p - 1])) return std::nullopt;
        while (p > 0 && isSpace(s[p - 1])) --p;
        const std::size_t end = p;
        while (p > 0 && isDigit(s[p - 1]) && end - p < kMaxDigits) --p;
        if (p == end) return std::nullopt;
        std::size_t from = p;
        return integerAt(s, from);
    };
    const auto generation = readBack();
    if (!generation) return std::nullopt;
    const auto number = readBack();
    if (!number || (p > 0 && !isDelimiter(s[p - 1]))) return std::nullopt;
    return Ref{*number, *generation};
}

// The text of object `ref` up to its stream or end; the last definition wins, as an
// incremental update appends its objects.
std::optional<View> objectBody(View pdf, Ref ref) {
    std::size_t found = kNone;
    for (std::size_t at = pdf.find("obj"); at != kNone; at = pdf.find("obj", at + 3)) {
        const std::size_t end = at + 3;
        if ((at >= 3 && pdf.substr(at - 3, 3) == "end") ||
            (end < pdf.size() && !isDelimiter(pdf[end])))
            continue;
        const auto header = objectHeaderBefore(pdf, at);
        if (header && header->number == ref.number && header->generation == ref.generation)
            found = end;
    }
    if (found == kNone) return std::nullopt;
    const View rest = pdf.substr(found);
    return rest.substr(0, std::min(rest.find("endobj"), rest.find("stream")));
}

// The object that the value of `name` in `dictionary` refers to.
std::optional<View> referredObject(View pdf, View dictionary, View name) {
    std::optional<Ref> ref;
    forEachName(dictionary, name, [&](std::size_t value) {
        ref = referenceAt(dictionary, value);
        return ref.has_value();
    });
    return ref ? objectBody(pdf, *ref) : std::nullopt;
}

// The trailer's (or cross-reference stream's) /Root: the last one that is a reference.
std::optional<Ref> rootReference(View pdf) {
    for (std::size_t at = pdf.rfind("/Root"); at != kNone;
         at = at ? pdf.rfind("/Root", at - 1) : kNone)
        if (nameAt(pdf, at, "/Root"))
            if (const auto ref = referenceAt(pdf, at + 5)) return ref;
    return std::nullopt;
}

bool isPagesNode(View dictionary) {
    return forEachName(dictionary, "/Type", [&](std::size_t value) {
        return nameAt(dictionary, skipSpace(dictionary, value), "/Pages");
    });
}

std::optional<int> countOf(View pages) {
    std::optional<int> count;
    forEachName(pages, "/Count", [&](std::size_t value) {
        if (referenceAt(pages, value)) return false;  // an indirect count is not read
        std::size_t at = skipSpace(pages, value);
        const auto number = integerAt(pages, at);
        if (!number || *number > INT_MAX) return false;
        count = int(*number);
        return true;
    });
    return count;
}

}  // namespace

std::optional<int> PdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8) return std::nullopt;
    const uchar* mapped = file.map(0, file.size());
    if (!mapped) return std::nullopt;
    const View pdf(reinterpret_cast<const char*>(mapped), std::size_t(file.size()));
    if (pdf.substr(0, kHeaderWindow).find("%PDF-") == kNone) return std::nullopt;

    const auto root = rootReference(pdf);
    if (!root) return std::nullopt;
    const auto catalog = objectBody(pdf, *root);
    if (!catalog) return std::nullopt;
    const auto pages = referredObject(pdf, *catalog, "/Pages");
    if (!pages || !isPagesNode(*pages)) return std::nullopt;
    return countOf(*pages);
}

}  // namespace qn
