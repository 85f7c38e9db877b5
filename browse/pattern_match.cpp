/*
 * Compares the pattern unit by unit up to its first star, then goes on greedily with one restart
 * point, so a match needs neither recursion nor memory.
 */
#include "browse/pattern_match.h"

namespace rekovo {

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name, bool fold) {
    auto same = [fold](char16_t p, char16_t n) {
        return p == u'?' || (fold ? (p | 0x20) == (n | 0x20) : p == n);
    };
    size_t p = 0, n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') break;
        if (p >= pattern.size() || !same(pattern[p], name[n])) return false;
        ++p;
        ++n;
    }
    // Entered at a "*", which sets both points before they are used.
    size_t restart = 0, retry = 0;
    while (n < name.size()) {
        if (p >= pattern.size()) return true;
        if (pattern[p] == u'*') {
            if (++p >= pattern.size()) return true;
            restart = p;
            retry = n + 1;
        } else if (same(pattern[p], name[n])) {
            ++p;
            ++n;
        } else {
            // The text after the latest star is tried one unit further on: "*bc" on "abbc" fails
            // at the second b and starts over there.
            p = restart;
            n = retry++;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p >= pattern.size();
}

}  // namespace rekovo
