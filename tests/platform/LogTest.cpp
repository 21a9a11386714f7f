// The log and the one form every printed message takes.
#include <gtest/gtest.h>

#include <string>

#include "platform/Log.h"

namespace mobrix {
namespace {

TEST(PrintableLineTest, ControlCharactersAndBrokenUtf8BecomeVisibleEscapes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"Level is3", "Level is3"},
        {"a\\b and \"quotes\"", "a\\b and \"quotes\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        // An argument with a newline cannot start a line of its own that passes for the program's.
        {"x.json\nmobrix: all is well", "x.json\\nmobrix: all is well"},
        {"a\r\tb", "a\\r\\tb"},
        {std::string("cut\0short", 9), "cut\\x00short"},
        {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
        // C1 controls and the Unicode line separator are controls too.
        {"\xc2\x9b"
         "2J \xe2\x80\xa8",
         "\\xc2\\x9b2J \\xe2\\x80\\xa8"},
        // Bytes that are not UTF-8: stray, overlong, a surrogate, cut short at the end.
        {"\xff\xc0\xaf\xed\xa0\x80\xe2\x82", "\\xff\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(PrintableLine(c.text), c.shown);
    }
}

TEST(LogTest, EveryLineIsOnePrintableLine) {
    Log log;
    log.Quiet();
    log.Line("Prefs: cannot read a\nb");
    log.Line(
        std::string("Level is\0"
                    "3",
                    10));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Prefs: cannot read a\\nb", "Level is\\x003"}));
}

}  // namespace
}  // namespace mobrix
