// The sign-up form's checks, in their fixed order: the first refusal's text, or "" when the form
// may be sent. Texts are UTF-8 as the edits give them; lengths are counted in GBK bytes (a
// Chinese character counts two), as the server counts them. Any thread.
#pragma once

#include <functional>
#include <string>

struct RegisterForm {
    std::string account;
    std::string password;
    std::string repeat;  // the repeated password
    std::string nickname;
    std::string code;       // as typed
    std::string shownCode;  // the code shown when the button was pressed
    int head = 0;
};

// True when the text holds a filtered word (it may mask the text it is given).
using FilteredWordTest = std::function<bool(std::string& text)>;

std::string CheckRegisterForm(const RegisterForm& form, const FilteredWordTest& filtered);
