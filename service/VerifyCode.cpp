/*
 * Holds one four-digit code at a time, drawn from a replaceable number source.
 */
#include "service/VerifyCode.h"

#include "util/Random.h"
#include "util/StringUtil.h"

CVerifyCode::CVerifyCode(Draw draw) : m_draw(draw ? std::move(draw) : Draw(&FreshDraw)) {}

int CVerifyCode::FreshDraw() {
    Utility::CRandom random;
    random.Seed();
    return random.Next();
}

std::string CVerifyCode::Format(int value) {
    std::string out;
    // The remainder keeps the last four digits: 32767 gives 2767, and 42 gives 0042.
    FormatString(out, "%04d", value % 10000);
    return out;
}

void CVerifyCode::DrawNew() { m_shown = Format(m_draw()); }

bool CVerifyCode::UseUp(const std::string& typed) {
    // Copied first, since DrawNew overwrites m_shown before the comparison.
    const std::string shown = m_shown;
    DrawNew();
    return typed == shown;
}
