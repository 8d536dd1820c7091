/*
 * Checks which addresses IsWebUrl accepts and that OpenWebUrl returns false for others.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/WebLink.h"

namespace {

TEST(WebLink, OnlyHttpAndHttpsAddressesAreWebUrls) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"http://example.com/", true},
        {"https://example.com/pay?user=a&x=1", true},
        {"HTTP://Example.com", true},
        {"http://127.0.0.1:8080/index.html", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"calc.exe", false},
        {"/usr/bin/xterm", false},
        {"www.example.com", false},
        {"http://", false},
        {"http:example.com", false},
        {" http://example.com", false},
        {"http://example.com ", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::IsWebUrl(c.url), c.web) << c.url;
}

// Covers another scheme, a command line and an empty address.
TEST(WebLink, RefusedAddressesAreNotOpened) {
    for (const char* url : {"file:///bin/sh", "sh -c id", ""}) {
        EXPECT_FALSE(Platform::OpenWebUrl(url)) << url;
    }
}

}  // namespace
