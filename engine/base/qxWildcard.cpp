// Windows-style file-name wildcard matching.
#include "base/qxWildcard.h"

namespace
{

// Plain glob over upper-cased units: '*' any run, '?' one unit. Iterative with one backtrack point, so a
// pattern full of stars costs linear time per star rather than exponential.
bool Glob(const char16_t* p, int32_t pn, const char16_t* s, int32_t sn)
{
    int32_t pi = 0;
    int32_t si = 0;
    int32_t starP = -1;
    int32_t starS = 0;
    while (si < sn)
    {
        if (pi < pn && (p[pi] == u'?' || p[pi] == s[si]))
        {
            ++pi;
            ++si;
        }
        else if (pi < pn && p[pi] == u'*')
        {
            starP = pi++;
            starS = si;
        }
        else if (starP >= 0)
        {
            pi = starP + 1;
            si = ++starS;
        }
        else
        {
            return false;
        }
    }
    while (pi < pn && p[pi] == u'*')
        ++pi;
    return pi == pn;
}

} // namespace

bool MatchFileWildcard(const qxString& pattern, const qxString& name)
{
    qxString p = pattern;
    qxString s = name;
    p.ToUpper();
    s.ToUpper();
    const bool nameHasDot = s.FindChar(u'.') < s.Length();
    const int32_t pn = p.Length();

    // "X.*": the extension part may also be absent altogether.
    if (pn >= 2 && p[pn - 2] == u'.' && p[pn - 1] == u'*')
    {
        if (Glob(p.c_str(), pn, s.c_str(), s.Length()))
            return true;
        return !nameHasDot && Glob(p.c_str(), pn - 2, s.c_str(), s.Length());
    }
    // "X.": names without an extension only.
    if (pn >= 1 && p[pn - 1] == u'.')
        return !nameHasDot && Glob(p.c_str(), pn - 1, s.c_str(), s.Length());
    return Glob(p.c_str(), pn, s.c_str(), s.Length());
}
