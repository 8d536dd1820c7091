// CVerifyCode: the four-digit code that the card and allowance dialogs show and the player
// types back. Each code comes from a freshly seeded generator; checking a typed code uses the
// shown one up and draws the next. The code stays on this machine and is never sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CVerifyCode {
  public:
    // One draw of 0..32767; by default a fresh Utility::CRandom, seeded, stepped once.
    using Draw = std::function<int()>;

    explicit CVerifyCode(Draw draw = {});

    // The code shown: value mod 10000 as four digits with leading zeros; empty before the
    // first draw.
    const std::string& Shown() const { return m_shown; }
    void DrawNew();
    // Whether typed is exactly the shown code; a new code is drawn in either case.
    bool UseUp(const std::string& typed);

    static std::string Format(int value);
    static int FreshDraw();

  private:
    Draw m_draw;
    std::string m_shown;
};
